// The canvas view's rulers: the canvas's units on them (spacing and labels),
// the echo of a moved rect and points, and the commands of the rulers' menu.

#include <cmath>

#include "support/CanvasHost.h"

#include "DravelScale/ZDScale.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

using canvashost::CanvasHostTest;

// A span becomes floor(origin), the rounded middle and ceil(origin + length). Where two lines
// coincide, the slot given up holds -1, so the array keeps three slots and each place keeps its
// meaning.
TEST(GraphicViewRulerLines, ASpanGivesItsFloorRoundedMiddleAndCeiling) {
    struct Case {
        double origin, length;
        std::array<double, 3> lines;
    };
    // In the last row 99.6 floors to 99, the middle is 100 and 100.4 rounds up to 101. The -1 in
    // the row starting at -3.5 is a real position, the ceiling of -1.5, and not the mark of a
    // dropped line.
    const Case cases[] = {
        {10, 20, {10, 20, 30}},
        {10.4, 0.2, {10, 11, -1}},    // 10.5 rounds up and meets the end: the end line goes
        {10, 0, {10, -1, -1}},        // all three alike: only the start is left
        {10.2, 0.5, {10, 10, 11}},    // only a middle equal to the end is dropped
        {-3.5, 2, {-4, -3, -1}},      // -2.5 rounds away from zero
        {99.6, 0.8, {99, 100, 101}},
    };
    for (const Case& c : cases) {
        const auto got = GraphicView::rulerLinesForSpan(c.origin, c.length);
        EXPECT_EQ(got, c.lines) << c.origin << " + " << c.length;
    }
}

// Fixture with both rulers showing. The base SetUp runs first because showRulers works through the
// base's gv and scroll; the ruler views are fetched only after that. A failed ASSERT in SetUp
// keeps the test body from running, so the tests use sv, h and v without checking them for null.
class GraphicViewRulersTest : public CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        showRulers();
        sv = gv->enclosingScrollView();
        ASSERT_NE(sv, nullptr);
        h = sv->horizontalRulerView();
        v = sv->verticalRulerView();
        ASSERT_TRUE(h && v);
    }
    // Rulers shown as the window shows them.
    void showRulers() {
        scroll->setHasHorizontalRuler(true);
        scroll->setHasVerticalRuler(true);
        viewModel()->setRulersVisible(true);
        gv->setRulersVisible(true);
        scroll->setRulersVisible(true);
    }
    ZDScale& scale() { return *canvas->displayScale(); }
    // Works on its own copy, so the caller's order stays as it was. Inside this function v is the
    // parameter and hides the vertical ruler of the same name.
    std::vector<double> sorted(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // Finds the first item whose title starts with the prefix, or null. A prefix is needed because
    // a title can end in a changing value, as "Ruler Units    Inches" does. The menu owns the
    // item, so look it up again after a refill.
    kit::MenuItem* itemTitled(kit::Menu& menu, const std::string& prefix) {
        for (auto& item : menu.items())
            if (item->title().rfind(prefix, 0) == 0) return item.get();
        return nullptr;
    }
    kit::ScrollView* sv = nullptr;
    kit::RulerView* h = nullptr;
    kit::RulerView* v = nullptr;
};

TEST_F(GraphicViewRulersTest, TheRulersMeasureInTheCanvasUnitsAtEveryZoom) {
    struct Case {
        int units;
        const char* scale;  // empty: no scale
        double zoom;
        // Distance between two labelled marks, counted in the ruler's units and not in points.
        double labelUnits;
        std::vector<std::string> firstLabels;
    };
    // The label step follows the size on screen: 20 mm at zoom 1 and 5 mm at zoom 4 both take
    // about 57 points. With a foot drawn as an inch, zoom 0.25 leaves 18 points per foot, so
    // labels come every 4 feet, 72 points apart.
    const Case cases[] = {
        {ZDScaleUnits::Inches, "", 1, 1, {"0", "1", "2"}},
        {ZDScaleUnits::Millimeters, "", 1, 20, {"0", "20", "40"}},     // 2.83 pt per mm: 1, 2, 5, 10, 20
        {ZDScaleUnits::Millimeters, "", 4, 5, {"0", "5", "10"}},
        {ZDScaleUnits::Meters, "", 1, 0.05, {"0", "0.05", "0.1"}},
        {ZDScaleUnits::Feet, "", 1, 0.0625, {"0", "0.0625", "0.125"}},  // 864 pt per foot, halved four times
        {ZDScaleUnits::Feet, "1 in = 1 ft", 1, 1, {"0", "1", "2"}},   // a foot takes an inch on paper
        {ZDScaleUnits::Feet, "1 in = 1 ft", 0.25, 4, {"0", "4", "8"}},
        {ZDScaleUnits::Pixels, "", 1, 50, {"0", "50", "100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " " + c.scale + " at " + std::to_string(c.zoom));
        // All cases share one canvas, so each must replace the scale left by the one before. A
        // scale string brings its units with it, which the ASSERT on displayUnits below confirms.
        if (*c.scale) {
            ASSERT_TRUE(scale().setScaleString(c.scale, nullptr).ok());
        } else {
            // Without this the Pixels case would still run under the "1 in = 1 ft" scale of the
            // cases before it.
            scale().setScaleEnabled(false, nullptr);
            scale().setRepresentativeFractionUnits(c.units, nullptr);
        }
        gv->setZoom(c.zoom);
        sv->tile();
        ASSERT_EQ(scale().displayUnits(), c.units);
        EXPECT_EQ(h->measurementUnits(), GraphicView::rulerUnitsForScale(scale()));
        EXPECT_EQ(v->measurementUnits(), h->measurementUnits());
        EXPECT_DOUBLE_EQ(h->labelSpacingInUnits(), c.labelUnits);
        // The labelled marks from the canvas's zero on.
        const double start = h->locationForClientCoordinate(0);
        std::vector<std::string> labels;
        // Starting half a point early keeps the zero mark in range despite rounding. The widest
        // step here, 0.05 m, is about 142 points, so 2000 points hold the three labels wanted.
        for (const kit::RulerHashMark& m : h->hashMarksInRange(start - 0.5, start + 2000))
            if (m.level == 0 && labels.size() < c.firstLabels.size()) labels.push_back(m.label);
        EXPECT_EQ(labels, c.firstLabels);
        // One labelled interval spans the unit's canvas points at this zoom.
        const kit::RulerUnit* unit = kit::RulerView::unitNamed(h->measurementUnits());
        ASSERT_NE(unit, nullptr);
        const double expected = unit->unitToPoints * c.labelUnits * c.zoom;
        // Taking the difference of two locations cancels the scroll position and any ruler offset,
        // leaving only units times zoom.
        EXPECT_NEAR(h->locationForClientCoordinate(unit->unitToPoints * c.labelUnits) -
                        h->locationForClientCoordinate(0),
                    expected, 1e-6);
    }
}

TEST_F(GraphicViewRulersTest, TheEchoMarksTheRectAndPointsOnBothRulersAtEachZoom) {
    const draw::Rect rect{40, 30, 50, 20};
    for (double zoom : {1.0, 2.0, 0.5, 3.0}) {
        SCOPED_TRACE(zoom);
        gv->setZoom(zoom);
        sv->tile();
        // A zoom keeps the middle of the view in place; the rect is brought into sight.
        gv->scrollRectToVisible(draw::insetRect(rect, -20, -20));
        // Begun only after the zoom and scroll have settled, because the lines are stored as ruler
        // locations and the expected values below are read from the same state.
        gv->beginEchoingMoveToRulers(rect);
        const double x0 = h->locationForClientCoordinate(rect.minX()), x1 = h->locationForClientCoordinate(rect.maxX());
        const double y0 = v->locationForClientCoordinate(rect.minY()), y1 = v->locationForClientCoordinate(rect.maxY());
        // The expected lines use the view's own rounding, which the first test pins with literal
        // numbers. What is checked here is the conversion to ruler locations and the order: three
        // horizontal positions, then three vertical.
        const auto hx = GraphicView::rulerLinesForSpan(x0, x1 - x0);
        const auto vy = GraphicView::rulerLinesForSpan(y0, y1 - y0);
        const std::array<double, 6> want{hx[0], hx[1], hx[2], vy[0], vy[1], vy[2]};
        EXPECT_EQ(gv->rulerLinePositions(), want);
        // At zoom 0.5 the 50-point width should span about 25. An end line dropped to -1 would
        // fail here too.
        EXPECT_NEAR(hx[2] - hx[0], rect.size.width * zoom, 1.0);
        // Sorted on both sides, since the order in which a ruler holds its lines doesn't matter.
        EXPECT_EQ(sorted(h->rulerlineLocations()), sorted({hx[0], hx[1], hx[2]}));
        EXPECT_EQ(sorted(v->rulerlineLocations()), sorted({vy[0], vy[1], vy[2]}));

        // A point and its control points add their lines.
        gv->continueEchoingMoveToRulers(rect, {45, 35}, {60, 42}, {});
        const auto& p = gv->rulerLinePointPositions();
        // Each point gives one floored line per ruler, x values in slots 0 to 2 and y values in 3
        // to 5. The empty third point is {0, 0} and gives -1 on both axes.
        EXPECT_EQ(p[0], std::floor(h->locationForClientCoordinate(45)));
        EXPECT_EQ(p[1], std::floor(h->locationForClientCoordinate(60)));
        EXPECT_EQ(p[2], -1);  // the zero point
        EXPECT_EQ(p[3], std::floor(v->locationForClientCoordinate(35)));
        EXPECT_EQ(p[4], std::floor(v->locationForClientCoordinate(42)));
        EXPECT_EQ(p[5], -1);
        // Three lines for the rect and two for the points; the zero point adds none.
        EXPECT_EQ(h->rulerlineLocations().size(), 5u);
        EXPECT_EQ(v->rulerlineLocations().size(), 5u);

        // Stopping clears the lines on the rulers as well as the positions kept by the view, so
        // the next zoom starts with nothing left over.
        gv->stopEchoingMoveToRulers();
        EXPECT_TRUE(h->rulerlineLocations().empty());
        EXPECT_TRUE(v->rulerlineLocations().empty());
        for (double l : gv->rulerLinePositions()) EXPECT_EQ(l, -1);
        for (double l : gv->rulerLinePointPositions()) EXPECT_EQ(l, -1);
    }
}

TEST_F(GraphicViewRulersTest, AnUnchangedStepMovesNoRulerLine) {
    const draw::Rect rect{10, 10, 30, 30};
    gv->beginEchoingMoveToRulers(rect);
    // Drawing now clears the request left by the first echo; otherwise needsDisplay would already
    // be true and the checks below could not tell whether a step moved a line.
    h->displayIfNeeded();
    v->displayIfNeeded();
    ASSERT_FALSE(h->needsDisplay());
    gv->continueEchoingMoveToRulers(rect);
    EXPECT_FALSE(h->needsDisplay());
    EXPECT_FALSE(v->needsDisplay());
    EXPECT_EQ(h->rulerlineLocations().size(), 3u);
    // A move along x alone leaves the vertical ruler alone.
    gv->continueEchoingMoveToRulers(draw::Rect{20, 10, 30, 30});
    EXPECT_TRUE(h->needsDisplay());
    EXPECT_FALSE(v->needsDisplay());
    // Still three: the new lines replace the old ones instead of joining them.
    EXPECT_EQ(h->rulerlineLocations().size(), 3u);
    gv->stopEchoingMoveToRulers();
}

TEST_F(GraphicViewRulersTest, TheMenuOffersHideRulersTheGuideToggleAndTheUnits) {
    ZDPortfolio* p = canvas->portfolio();
    ASSERT_NE(p, nullptr);
    // Fixes the starting state, since the title of the second item depends on it.
    p->setShowGuides(false, nullptr);
    kit::Menu menu("Ruler Menu");
    gv->fillRulerMenu(menu);
    ASSERT_GE(menu.numberOfItems(), 4u);
    EXPECT_EQ(menu.itemAt(0)->title(), "Hide Rulers");
    EXPECT_EQ(menu.itemAt(1)->title(), "Show Guides");
    EXPECT_TRUE(menu.itemAt(2)->isSeparatorItem());
    EXPECT_EQ(menu.itemAt(3)->title(), "Ruler Units    Inches");
    ASSERT_NE(menu.itemAt(3)->submenu(), nullptr);

    // Show Guides shows them; the menu then offers Hide Guides, which hides them.
    menu.performActionForItemAt(1);
    EXPECT_TRUE(p->showGuides());
    gv->fillRulerMenu(menu);
    EXPECT_EQ(menu.itemAt(1)->title(), "Hide Guides");
    EXPECT_EQ(menu.itemAt(0)->title(), "Hide Rulers");  // refilled, not appended
    menu.performActionForItemAt(1);
    EXPECT_FALSE(p->showGuides());

    // The current unit is checked.
    kit::MenuItem* inches = menu.itemAt(3)->submenu()->itemWithTag(ZDScaleUnits::Inches);
    ASSERT_NE(inches, nullptr);
    EXPECT_EQ(inches->state(), kit::ControlState::On);
}

TEST_F(GraphicViewRulersTest, ChoosingAUnitChangesTheScaleAndTheRulersAndUndoes) {
    kit::Menu menu("Ruler Menu");
    gv->fillRulerMenu(menu);
    kit::MenuItem* units = itemTitled(menu, "Ruler Units");
    ASSERT_TRUE(units && units->submenu());
    kit::Menu& sub = *units->submenu();
    const long cm = sub.indexOfItemWithTag(ZDScaleUnits::Centimeters);
    // Checked before the cast below, where a negative index would turn into a huge std::size_t.
    ASSERT_GE(cm, 0);
    fnd::UndoManager* um = gv->undoManager();
    ASSERT_NE(um, nullptr);
    // The explicit group gathers what the choice records, so the single undo below takes all of it
    // back.
    um->beginUndoGrouping();
    sub.performActionForItemAt(std::size_t(cm));
    um->endUndoGrouping();
    EXPECT_EQ(scale().displayUnits(), ZDScaleUnits::Centimeters);
    EXPECT_EQ(h->measurementUnits(), "Centimeters");
    EXPECT_EQ(v->measurementUnits(), "Centimeters");
    EXPECT_EQ(um->undoActionName(), "Ruler Units");
    gv->fillRulerMenu(menu);
    EXPECT_EQ(itemTitled(menu, "Ruler Units")->title(), "Ruler Units    Centimeters");

    // Undo restores the scale, and the rulers must follow it without the test telling them to.
    um->undo();
    EXPECT_EQ(scale().displayUnits(), ZDScaleUnits::Inches);
    EXPECT_EQ(h->measurementUnits(), "Inches");
    EXPECT_EQ(v->measurementUnits(), "Inches");
}

TEST_F(GraphicViewRulersTest, HideRulersAsksTheWindowAndAnUnknownUnitChangesNothing) {
    kit::MenuItem bogus("Bogus", kit::Selector("unitsMenuItemChosen:"));
    // The handler goes by the item's tag, and 99 matches no unit. A null sender must likewise
    // leave the scale alone.
    bogus.setTag(99);
    gv->unitsMenuItemChosen(&bogus);
    EXPECT_EQ(scale().displayUnits(), ZDScaleUnits::Inches);
    gv->unitsMenuItemChosen(nullptr);
    EXPECT_EQ(scale().displayUnits(), ZDScaleUnits::Inches);

    kit::Menu menu("Ruler Menu");
    gv->fillRulerMenu(menu);
    menu.performActionForItemAt(0);
    // The view only sends the command, exactly once.
    EXPECT_EQ(commands.sent, std::vector<std::string>{"toggleRulers"}) << "the window hides them";
}

}  // namespace

namespace {

TEST_F(GraphicViewRulersTest, TheRulersCountFromTheRulerOrigin) {
    fnd::UndoManager* um = gv->undoManager();
    // Different x and y values would expose swapped axes: x belongs to the horizontal ruler, y to
    // the vertical.
    canvas->setRulerOrigin({72, 36}, um);
    EXPECT_EQ(h->originOffset(), 72);
    EXPECT_EQ(v->originOffset(), 36);
    // The zero label sits at the origin.
    const double at = h->locationForClientCoordinate(72);
    bool zeroAtOrigin = false;
    for (const kit::RulerHashMark& m : h->hashMarksInRange(at - 1, at + 1)) zeroAtOrigin |= m.label == "0";
    EXPECT_TRUE(zeroAtOrigin);
    um->undo();
    EXPECT_EQ(h->originOffset(), 0);
    EXPECT_EQ(v->originOffset(), 0);
}

// Overrides the host's canvas count, so the inherited SetUp runs with two canvases.
class GraphicViewRulersOfTwoCanvases : public GraphicViewRulersTest {
protected:
    int canvasCount() const override { return 2; }
};

TEST_F(GraphicViewRulersOfTwoCanvases, AnotherCanvasBringsItsOwnUnits) {
    canvasAt(1)->displayScale()->setRepresentativeFractionUnits(ZDScaleUnits::Millimeters, nullptr);
    // The second canvas isn't current yet, so its change to millimeters must not reach the rulers;
    // making it current must.
    EXPECT_EQ(sv->horizontalRulerView()->measurementUnits(), "Inches");
    viewModel()->setCurrentModel(portfolio.models().at(1));
    EXPECT_EQ(sv->horizontalRulerView()->measurementUnits(), "Millimeters");
    EXPECT_EQ(sv->verticalRulerView()->measurementUnits(), "Millimeters");
}

}  // namespace
