// The grid and ruler units panes over the canvases of a document.
#include <functional>

#include "CanvasPaneFixture.h"
#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnits.h"
#include "DravelShapes/GridSettings.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "inspectors.subproj/canvas/ZDIGrid.h"
#include "inspectors.subproj/canvas/ZDIRulerUnits.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDPopUpButton.h"
#include "inspectors.subproj/controls/ZDScaleUIController.h"
#include "kit/Event.h"
#include "inspectors.subproj/controls/ZDTextField.h"

using namespace canvaspanetest;

namespace {

// Drives the grid pane and the ruler units pane the way a user would and checks what reaches the
// canvases. A test usually prepares the canvases directly, calls inspect() so that the pane reads
// them, puts a value in a control, calls that control's action itself and closes the step with
// endStep(). It then reads the canvases and the undo stack, which the tests share through the base
// fixture. Because the action is called directly, it also runs when the control is disabled, and
// some tests rely on that. The archive test needs no pane and works on property lists alone.
class GridPaneTest : public CanvasPaneFixture {
protected:
    void SetUp() override {
        CanvasPaneFixture::SetUp();
        pane = makePane<ZDIGrid>("ZDIGrid", "GridInspector", "canvas");
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to use
        // a null pane.
        ASSERT_TRUE(pane);
    }
    void setGrid(ZDModel* m, double spacing, int steps, bool shows = true) {
        GridInfo g = m->gridInfo();
        g.gridSpacing = spacing;
        g.majorGridSpacing = steps;
        g.showsGrid = shows;
        m->setGridInfo(g, nullptr);
    }
    ZDIGrid* pane = nullptr;
};

// Typing a new number of steps must move the minor lines and leave the major ones where they are.
// In the first row 72 / 5 gives a minor spacing of 14.4, and typing 4 makes it 72 / 4 = 18. With
// one step the minor and major lines coincide, so drawing major lines is expected to go off.
TEST_F(GridPaneTest, StepsKeepTheMajorDistance) {
    // steps typed, major distance, steps before -> minor spacing, steps, major
    // lines drawn
    const struct {
        double major;
        int before;
        const char* typed;
        double spacing;
        int steps;
        bool drawMajor;
    } cases[] = {{72, 5, "4", 18, 4, true},
                 {72, 4, "8", 9, 8, true},
                 {72, 4, "1", 72, 1, false},
                 {90, 3, "100", 0.9, 100, true}};
    for (const auto& c : cases) {
        setGrid(canvases[0], c.major / c.before, c.before);
        setGrid(canvases[1], c.major / c.before, c.before);
        // Each row starts with major lines on, so the false expected for one step can only come
        // from the action, and the undo has a true to return to.
        GridSettings(*canvases[0]).setDrawMajorGrid(true, nullptr);
        GridSettings(*canvases[1]).setDrawMajorGrid(true, nullptr);
        // Drops whatever the preparation may have registered, so the single undo below can only
        // take back the typed change.
        undo()->removeAllActions();
        inspect();
        pane->gridIntervalField->setStringValue(c.typed);
        pane->gridIntervalAction(pane->gridIntervalField);
        endStep();
        for (ZDModel* m : canvases) {
            // Compared with a tolerance because values such as 14.4 and 0.9 have no exact binary
            // form.
            EXPECT_NEAR(m->gridInfo().gridSpacing, c.spacing, 1e-5) << c.typed;
            EXPECT_EQ(m->gridInfo().majorGridSpacing, c.steps);
            EXPECT_EQ(m->gridInfo().drawMajorGrid, c.drawMajor);
            EXPECT_NEAR(m->gridInfo().gridSpacing * m->gridInfo().majorGridSpacing, c.major, 1e-4);
        }
        EXPECT_EQ(undo()->undoActionName(), "Grid Spacing");
        // One undo must restore both canvases. The steps are checked on the first and the major
        // line flag on the second, which matters most in the row that turned the flag off.
        undo()->undo();
        EXPECT_EQ(canvases[0]->gridInfo().majorGridSpacing, c.before) << "one step undoes the whole change";
        EXPECT_TRUE(canvases[1]->gridInfo().drawMajorGrid);
    }
}

// The spacing field shows the major distance, not the stored minor spacing. Typing 144 is divided
// by each canvas's own steps: 144 / 4 = 36 for the first and 144 / 3 = 48 for the second.
TEST_F(GridPaneTest, DistanceKeepsEachCanvasSteps) {
    setGrid(canvases[0], 18, 4);  // 72 apart
    setGrid(canvases[1], 24, 3);  // 72 apart
    inspect();
    EXPECT_NEAR(pane->gridSpacingField->doubleValue(), 72, 1e-6) << "the same major distance shows";
    EXPECT_EQ(pane->gridIntervalField->stringValue(), "--");
    pane->gridSpacingField->setDoubleValue(144);
    pane->gridSpacingFieldAction(pane->gridSpacingField);
    endStep();
    EXPECT_NEAR(canvases[0]->gridInfo().gridSpacing, 36, 1e-9);
    EXPECT_NEAR(canvases[1]->gridInfo().gridSpacing, 48, 1e-9);
    EXPECT_EQ(undo()->undoActionName(), "Grid Spacing");

    // The steps committed unchanged as "--" write nothing.
    undo()->removeAllActions();
    // The steps are still 4 and 3, so the field shows the marker again. The action has to
    // recognise it instead of reading it as a number, or both canvases would end up with the same
    // steps.
    inspect();
    pane->gridIntervalAction(pane->gridIntervalField);
    endStep();
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_EQ(canvases[0]->gridInfo().majorGridSpacing, 4);
    EXPECT_EQ(canvases[1]->gridInfo().majorGridSpacing, 3);
}

// Hiding the grid changes only what the pane shows. The printing flag stays true in the canvas
// while its checkbox reads off, and that stored value brings the checkbox back on once the grid is
// visible.
TEST_F(GridPaneTest, HiddenGridDisablesPrintingAndMajorLines) {
    setGrid(canvases[0], 18, 4, false);
    GridSettings(*canvases[0]).setPrintsGrid(true, nullptr);
    inspect({canvases[0]});
    EXPECT_FALSE(pane->printGridCheckbox->isEnabled());
    EXPECT_FALSE(pane->majorMinorButton->isEnabled());
    EXPECT_EQ(pane->printGridCheckbox->state(), kit::ControlState::Off)
        << "printing shows off while the grid is hidden";
    // Snapping does not depend on the grid being visible, so its checkbox stays usable.
    EXPECT_TRUE(pane->snapsToGridCheckbox->isEnabled());

    pane->showsGridCheckbox->setState(kit::ControlState::On);
    pane->showsGridCheckboxAction(pane->showsGridCheckbox);
    endStep();
    EXPECT_EQ(undo()->undoActionName(), "Show Grid Change");
    // Has the controls read the canvas again, so the checks below see the state that follows from
    // the visible grid.
    group->setNeedsUpdate();
    EXPECT_TRUE(pane->printGridCheckbox->isEnabled());
    EXPECT_EQ(pane->printGridCheckbox->state(), kit::ControlState::On);
}

TEST_F(GridPaneTest, EachFlagIsOneNamedStep) {
    inspect();
    struct Case {
        // Pointers to members let one loop pair each control with its action and the flag it must
        // change.
        kit::Button* ZDIGrid::*box;
        void (ZDIGrid::*action)(kit::Object*);
        bool GridInfo::*flag;
        const char* undoName;
    };
    // Two rows share the name "Grid Change", so the undo name alone could not tell a mixed-up pair
    // of actions apart; the flag check does.
    const Case cases[] = {
        {&ZDIGrid::snapsToGridCheckbox, &ZDIGrid::snapsToGridCheckboxAction, &GridInfo::snapsToGrid,
         "Snap To Grid Change"},
        {&ZDIGrid::gridInFrontCheckbox, &ZDIGrid::gridInFrontAction, &GridInfo::gridAbove, "Grid Change"},
        {&ZDIGrid::printGridCheckbox, &ZDIGrid::printsGridCheckboxAction, &GridInfo::printsGrid, "Grid Change"},
        {&ZDIGrid::majorMinorButton, &ZDIGrid::majorMinorButtonAction, &GridInfo::drawMajorGrid, "Major Grid Change"}};
    for (const auto& c : cases) {
        kit::Button* box = pane->*c.box;
        const bool before = canvases[0]->gridInfo().*c.flag;
        // No click happens here, so the test flips the state itself. The value before is taken
        // from the first canvas only, which requires both canvases to start with the same flags.
        box->setState(before ? kit::ControlState::Off : kit::ControlState::On);
        // Through std::invoke: in (pane->*c.action)(box), with pane a member
        // of the fixture, GCC 12's undefined-behaviour checks test a wrong
        // address as the fixture and report a misaligned access.
        std::invoke(c.action, pane, box);
        endStep();
        for (ZDModel* m : canvases) EXPECT_EQ(m->gridInfo().*c.flag, !before) << c.undoName;
        EXPECT_EQ(undo()->undoActionName(), c.undoName);
        // Besides checking the undo, this gives the next row the same starting canvases.
        undo()->undo();
        for (ZDModel* m : canvases) EXPECT_EQ(m->gridInfo().*c.flag, before) << c.undoName;
    }
}

// The clear colour passes through the colour well's ordinary action, so it is stored in gridColor
// on both canvases like a colour the user picked.
TEST_F(GridPaneTest, HideMinorSetsTheClearColour) {
    inspect();
    pane->minorGridColorWell->setSelectedColor(draw::Color::clearColor());
    pane->minorGridColorWellAction(pane->minorGridColorWell);
    endStep();
    for (ZDModel* m : canvases) EXPECT_EQ(m->gridInfo().gridColor, draw::Color::clearColor());
    EXPECT_EQ(undo()->undoActionName(), "Grid Color Change");
}

TEST_F(GridPaneTest, ReadOnlyCanvasesAreNeitherShownNorChanged) {
    portfolio->setReadOnly(true);
    inspect();
    EXPECT_FALSE(pane->showsGridCheckbox->isEnabled());
    EXPECT_FALSE(pane->gridSpacingField->isEnabled());
    // The action is called although its checkbox is disabled, so the refusal must hold in the
    // action too and not only in the control. The check below relies on the canvases starting with
    // a hidden grid.
    pane->showsGridCheckbox->setState(kit::ControlState::On);
    pane->showsGridCheckboxAction(pane->showsGridCheckbox);
    endStep();
    EXPECT_FALSE(canvases[0]->gridInfo().showsGrid);
    EXPECT_FALSE(undo()->canUndo());
}

// Both flags are set to the opposite of their defaults before the round trip. If either key were
// lost in writing or reading, the default would come back and the check would fail.
TEST(GridInfoArchive, NewFlagsSurviveAndOldFilesReadDefaults) {
    GridInfo g;
    g.printsGrid = true;
    g.drawMajorGrid = false;
    const GridInfo back = GridInfo::fromPropertyList(g.propertyListRepresentation());
    EXPECT_TRUE(back.printsGrid);
    EXPECT_FALSE(back.drawMajorGrid);
    EXPECT_EQ(back, g);
    // A file from before the two flags.
    const GridInfo old = GridInfo::fromPropertyList(fnd::dict({{"ShowsGrid", true}, {"GridSpacing", 12.0}}));
    EXPECT_FALSE(old.printsGrid);
    EXPECT_TRUE(old.drawMajorGrid);
    EXPECT_TRUE(old.showsGrid);
    // Wrong types read as the defaults.
    const GridInfo odd =
        GridInfo::fromPropertyList(fnd::dict({{"PrintsGrid", "yes"}, {"DrawMajorGrid", fnd::array({1})}}));
    // The text "yes" is not converted to true, and an array does not count as a value for the
    // major lines either.
    EXPECT_FALSE(odd.printsGrid);
    EXPECT_TRUE(odd.drawMajorGrid);
}

class RulerUnitsPaneTest : public CanvasPaneFixture {
protected:
    void SetUp() override {
        CanvasPaneFixture::SetUp();
        pane = makePane<ZDIRulerUnits>("ZDIRulerUnits", "RulerUnitsInspector", "canvas");
        ASSERT_TRUE(pane);
    }
    ZDIRulerUnits* pane = nullptr;
};

// The origin's two coordinates are edited apart. Typing 72 for the shared x writes only x, so the
// canvases end at (72, 10) and (72, 20) and keep their different y values.
TEST_F(RulerUnitsPaneTest, SharedXAndMixedYThenTypingXMovesBoth) {
    canvases[0]->setRulerOrigin({36, 10}, nullptr);
    canvases[1]->setRulerOrigin({36, 20}, nullptr);
    inspect();
    EXPECT_NEAR(pane->canvasOriginXTextField->doubleValue(), 36, 1e-9);
    EXPECT_EQ(pane->canvasOriginYTextField->stringValue(), "--");
    pane->canvasOriginXTextField->setDoubleValue(72);
    // One action serves both origin fields and takes the edited coordinate from the sender, so the
    // right field must be passed.
    pane->setCanvasOrigin(pane->canvasOriginXTextField);
    endStep();
    EXPECT_EQ(canvases[0]->rulerOrigin(), (draw::Point{72, 10}));
    EXPECT_EQ(canvases[1]->rulerOrigin(), (draw::Point{72, 20}));
    EXPECT_EQ(undo()->undoActionName(), "Change Origin");

    // The mixed marker committed unchanged writes nothing; a huge value beeps.
    undo()->removeAllActions();
    pane->setCanvasOrigin(pane->canvasOriginYTextField);
    // The count is taken after the marker was committed, so the one extra beep belongs to the huge
    // value. That value is refused and not cut to a limit: the origin stays at (72, 10).
    const int beeps = app->beepCount();
    pane->canvasOriginXTextField->setDoubleValue(2e10);
    pane->setCanvasOrigin(pane->canvasOriginXTextField);
    endStep();
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_EQ(canvases[0]->rulerOrigin(), (draw::Point{72, 10}));
}

// A preset chosen from the pane's Scale pop-up: every change the choice
// makes refreshes the pane, which sets its canvases anew while the choice is
// still going through them. Each canvas takes the scale and keeps its
// switch, in one "Scale" step; a canvas whose scale was off shows the preset
// once switched on.
TEST_F(RulerUnitsPaneTest, APresetChosenFromThePopUpGoesToEachCanvasAndKeepsItsSwitch) {
    canvases[0]->displayScale()->setScaleEnabled(true, nullptr);
    canvases[1]->displayScale()->setScaleEnabled(false, nullptr);
    inspect();
    ZDPopUpButton* scales = nullptr;
    // Walks the view tree with an explicit stack until a pop-up of the wanted class turns up. The
    // cast gives null for other views, which keeps the loop going.
    std::vector<kit::View*> views{pane->view()};
    while (!views.empty() && !scales) {
        kit::View* v = views.back();
        views.pop_back();
        scales = dynamic_cast<ZDPopUpButton*>(v);
        for (const auto& s : v->subviews()) views.push_back(s.get());
    }
    ASSERT_TRUE(scales);
    const std::string preset = "1 in = 8 ft";
    long index = -1;
    for (long i = 0; i < long(scales->numberOfItems()); ++i)
        if (scales->itemAtIndex(i)->title() == preset) index = i;
    // The index stays -1 when no item has the preset's title, so the test stops here before the
    // handler can return a bad index.
    ASSERT_GE(index, 0);
    // The handler answers in place of the user when the pop-up opens. It is static and so serves
    // every pop-up, which is why it is cleared right after the press.
    kit::PopUpButton::setChoiceHandler([index](kit::PopUpButton&) { return index; });
    scales->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {4, 4}, nullptr));
    kit::PopUpButton::setChoiceHandler(nullptr);
    endStep();
    EXPECT_EQ(canvases[0]->displayScale()->scaleString(), preset);
    EXPECT_TRUE(canvases[0]->displayScale()->scaleEnabled());
    EXPECT_FALSE(canvases[1]->displayScale()->scaleEnabled()) << "the switch stays off";
    // Reads the scale a canvas would use if switched on, so the preset can be checked while the
    // switch is off.
    EXPECT_EQ(canvases[1]->displayScale()->enabledScaleString(), preset);
    EXPECT_EQ(undo()->undoStackDepth(), 1u);
    EXPECT_EQ(undo()->undoActionName(), "Scale");
    EXPECT_EQ(scales->titleOfSelectedItem(), preset);
    EXPECT_TRUE(pane->scaleController()->mixedEnabled());

    canvases[1]->displayScale()->setScaleEnabled(true, nullptr);
    EXPECT_EQ(canvases[1]->displayScale()->scaleString(), preset);
    // Puts the switch back where it began, so the last check can expect it off after the undo.
    canvases[1]->displayScale()->setScaleEnabled(false, nullptr);
    undo()->undo();
    for (ZDModel* m : canvases) EXPECT_EQ(m->displayScale()->enabledScaleString(), "1 in = 1 in");
    EXPECT_TRUE(canvases[0]->displayScale()->scaleEnabled());
    EXPECT_FALSE(canvases[1]->displayScale()->scaleEnabled());
}

TEST_F(RulerUnitsPaneTest, NoCanvasDisablesTheOrigin) {
    // An empty list leaves the pane with no canvas, unlike inspect() without an argument, which
    // shows the fixture's canvases.
    inspect({});
    EXPECT_FALSE(pane->canvasOriginXTextField->isEnabled());
    EXPECT_EQ(pane->canvasOriginXTextField->stringValue(), "");
    // A cleared field shows the value again and writes nothing.
    inspect();
    pane->canvasOriginXTextField->setStringValue("");
    pane->setCanvasOrigin(pane->canvasOriginXTextField);
    // The action itself refills the field, with no inspect() in between, from the canvases'
    // untouched origin.
    EXPECT_NEAR(pane->canvasOriginXTextField->doubleValue(), 0, 1e-9);
    EXPECT_FALSE(undo()->canUndo());
}

}  // namespace

namespace {

// The unit is changed on the canvas and not through the pane, and inspect() is not called
// afterwards, so the pane has to notice the change by itself and rewrite the field's text.
TEST_F(GridPaneTest, DistancesFollowTheUnits) {
    inspect({canvases[0]});
    const std::string before = pane->gridSpacingField->stringValue();
    canvases[0]->displayScale()->setRepresentativeFractionUnits(ZDScaleUnits::Centimeters, nullptr);
    EXPECT_NE(pane->gridSpacingField->stringValue(), before);
    EXPECT_NE(pane->gridSpacingField->stringValue().find("cm"), std::string::npos)
        << pane->gridSpacingField->stringValue();
}

}  // namespace
