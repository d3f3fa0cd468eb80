// The Line pane and the corner radius it shares with the Shape pane: what
// they show for mixed selections, typed and stepped end scales within
// their limits, ends chosen from the pop-ups, and each change as one named
// step that leaves locked lines alone.
#include <gtest/gtest.h>

#include "../PaneTestSupport.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/StyleElements.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/object/ZDILine.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Stepper.h"
#include "kit/SystemColors.h"
#include "draw/Image.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {

// Builds a real inspector group around one Line pane and drives that pane as its controls would: a
// test sets a control's value, calls the matching action with that control, then reads the lines
// and the undo stack. Lines come from lineWith, inspect hands them to the group, and done closes
// the undo group an action has opened, so it has to run before stack depths are compared.
class LinePaneTest : public panetest::PaneFixture {
protected:
    void SetUp() override {
        PaneFixture::SetUp();
        // The group's dictionary names the pane's class only as a string, so the panes are
        // registered before the group is built from it.
        registerGeometryInspectorPanes();
        group = ZDContainingInspector::fromDictionary(panetest::groupDictionary(
            "com.zorvworks.ZorvDravel.inspectorGroup.object",
            {fnd::dict({{"class", "ZDILine"}, {"identifier", "com.zorvworks.ZorvDravel.LineInspector"}})}));
        ASSERT_TRUE(group);
        // Borrowed from the group, which owns the pane; the pointer must not be used once TearDown
        // has reset the group.
        pane = dynamic_cast<ZDILine*>(group->inspectors().at(0).get());
        ASSERT_TRUE(pane);
        // The tests index the first two line ends directly. A fatal failure here keeps the test
        // body from running, so ends[1] is not read out of range.
        ASSERT_GE(LineEnd::allLineEnds().size(), 2u);
    }
    void TearDown() override {
        group.reset();
        PaneFixture::TearDown();
    }
    // Passes nullptr where an undo manager could go, so preparing lines leaves no steps on the
    // stack and a test can count from 0. The lock is set last, once the line is in the layer.
    std::shared_ptr<LineGraphic> lineWith(std::vector<draw::Point> points, bool locked = false) {
        auto l = LineGraphic::lineWithPoints(std::move(points));
        layer->addGraphic(l, nullptr);
        if (locked) l->setIsLocked(true, nullptr);
        return l;
    }
    // Closing the group here keeps whatever selecting may have opened apart from the first change
    // a test makes.
    void inspect(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        group->inspectObjects(setOf(graphics));
        undo.endAutomaticGroupIfOpen();
    }
    void done() { undo.endAutomaticGroupIfOpen(); }

    std::unique_ptr<ZDContainingInspector> group;
    ZDILine* pane = nullptr;
};

TEST_F(LinePaneTest, TypedEndScalesStayWithinTheirLimits) {
    auto a = lineWith({{0, 0}, {50, 0}});
    inspect({a});
    // The field shows percent while the style stores a factor, so an untouched scale of 1 reads
    // "100".
    EXPECT_EQ(pane->headScaleField->stringValue(), "100");
    struct Case {
        const char* text;
        // The lower limit is the float 0.1 widened to double, written out because the comparison
        // below is exact. Typed "5" means 0.05 and is raised to it; "2000" means 20 and is lowered
        // to 10.
        double scale;
    } cases[] = {{"250", 2.5}, {"5", 0.10000000149011612}, {"2000", 10.0}, {"100", 1.0}};
    for (const Case& c : cases) {
        pane->headScaleField->setStringValue(c.text);
        pane->headScaleFieldAction(pane->headScaleField);
        done();
        EXPECT_EQ(a->lineStyle()->headScale(), c.scale) << c.text;
        EXPECT_EQ(undo.undoActionName(), "Line End Scale");
    }
    const std::size_t steps = undo.undoStackDepth();
    // The application object is shared by all tests in the process, so only the difference from
    // this count means anything.
    const int beeps = kit::Application::shared().beepCount();
    pane->headScaleField->setStringValue("--");
    pane->headScaleFieldAction(pane->headScaleField);
    pane->tailScaleField->setStringValue("big");
    pane->tailScaleFieldAction(pane->tailScaleField);
    done();
    EXPECT_EQ(undo.undoStackDepth(), steps) << "the mixed mark and unreadable text change nothing";
    // Two entries are refused but only one beep is counted; the total alone does not tell which
    // entry caused it.
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 1);
}

TEST_F(LinePaneTest, MixedEndsShowAnEmptyTitleAndTheFirstItemRemovesEnds) {
    auto a = lineWith({{0, 0}, {50, 0}});
    auto b = lineWith({{0, 10}, {50, 10}});
    auto locked = lineWith({{0, 20}, {50, 20}}, true);
    const auto& ends = LineEnd::allLineEnds();
    a->setHeadArrow(ends[0], nullptr);
    b->setHeadArrow(ends[1], nullptr);
    for (auto& l : {a, b, locked}) l->setTailArrow(ends[0], nullptr);
    inspect({a, b, locked});
    // The heads differ, so no item is selected; -1 is what leaves the title empty.
    EXPECT_EQ(pane->headPopUp->indexOfSelectedItem(), -1);
    // Item 0 stands for no end, so ends[i] sits at item i + 1. All three lines carry ends[0] as
    // their tail, which gives 1.
    EXPECT_EQ(pane->tailPopUp->indexOfSelectedItem(), 1) << "their common tail end";
    EXPECT_EQ(pane->headPopUp->numberOfItems(), ends.size() + 1);
    pane->tailPopUp->selectItemAtIndex(0);
    pane->tailPopUpAction(pane->tailPopUp);
    done();
    EXPECT_EQ(a->lineStyle()->tailArrow(), nullptr);
    EXPECT_EQ(b->lineStyle()->tailArrow(), nullptr);
    EXPECT_NE(locked->lineStyle()->tailArrow(), nullptr) << "locked lines are left alone";
    EXPECT_EQ(undo.undoActionName(), "Set Line End");
    // Item 2 is ends[1] by the same shift. The ends are compared by name below, so the test does
    // not depend on the line holding the very same object.
    pane->headPopUp->selectItemAtIndex(2);
    pane->headPopUpAction(pane->headPopUp);
    EXPECT_EQ(a->lineStyle()->headArrow()->lineEndName(), ends[1]->lineEndName());
    EXPECT_EQ(ZDILine::indexForLineEnd(nullptr), 0);
    EXPECT_EQ(ZDILine::indexForLineEnd(ends[1]), 2);
}

TEST_F(LinePaneTest, EveryActionIsOneNamedStep) {
    // The point (25, 0) lies on the straight run from (0, 0) to (50, 0), while (50, 0) is a real
    // corner. Removing extra points therefore takes four points to three. The locked line has such
    // a point too, at (25, 20).
    auto a = lineWith({{0, 0}, {25, 0}, {50, 0}, {50, 40}});
    auto b = lineWith({{0, 10}, {50, 10}});
    auto locked = lineWith({{0, 20}, {25, 20}, {50, 20}}, true);
    inspect({a, b, locked});
    EXPECT_TRUE(pane->removeMidpointsButton->isEnabled());
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"Set Line", [&] { pane->linePopUp->selectItemAtIndex(1); pane->linePopUpAction(pane->linePopUp); }},
        {"Line Hop Type", [&] { pane->hopTypePopUp->selectItemWithTag(101); pane->hopTypeAction(pane->hopTypePopUp); }},
        {"Labels Clip Line Drawing",
         [&] { pane->labelsClipDrawingPopUp->selectItemWithTag(1); pane->labelsClipDrawingAction(pane->labelsClipDrawingPopUp); }},
        {"Reverse Line", [&] { pane->reverseAction(pane->reverseButton); }},
        {"Remove Points", [&] { pane->removeMidpointsAction(pane->removeMidpointsButton); }},
        {"Line End Scale", [&] { pane->tailScaleStepper->setDoubleValue(2); pane->tailScaleStepperAction(pane->tailScaleStepper); }},
        {"Set Corner Radius", [&] { pane->cornerRadiusStepper->setDoubleValue(4); pane->cornerRadiusAction(pane->cornerRadiusStepper); }},
    };
    // The cases run in order on the same selection and are not undone, so their effects add up and
    // the checks after the loop see the sum of them.
    for (const Case& c : cases) {
        const std::size_t before = undo.undoStackDepth();
        c.act();
        done();
        EXPECT_EQ(undo.undoStackDepth(), before + 1) << c.name;
        EXPECT_EQ(undo.undoActionName(), c.name);
        // Asks the pane to catch up with the change just made before the next case uses its
        // controls.
        group->setNeedsUpdate();
    }
    EXPECT_EQ(a->lineStyle()->lineType(), 1);
    EXPECT_EQ(b->lineStyle()->hopType(), 101);
    EXPECT_TRUE(a->labelsClipDrawing());
    EXPECT_EQ(a->pointCount(), 3u) << "the point on the straight run is gone";
    // The stepper counts in the stored factor, not in percent like the field: 2 is stored as 2,
    // where a typed "250" is stored as 2.5.
    EXPECT_EQ(a->lineStyle()->tailScale(), 2);
    EXPECT_EQ(a->lineStyle()->headScale(), 1) << "without Command only the tail";
    EXPECT_EQ(b->lineStyle()->cornerRadius(), 4);
    EXPECT_EQ(locked->pointCount(), 3u);
    EXPECT_EQ(locked->lineStyle()->lineType(), 0);
    EXPECT_FALSE(locked->labelsClipDrawing());
    // Line a has lost its extra point and b never had one, so only the locked line can keep the
    // button on: its enabled state counts locked lines although the action skips them.
    EXPECT_TRUE(pane->removeMidpointsButton->isEnabled()) << "the locked line still has a point to remove";
    inspect({a, b});
    EXPECT_FALSE(pane->removeMidpointsButton->isEnabled()) << "nothing left to remove";
    // The hop pop-up's headings are no choices.
    EXPECT_FALSE(pane->hopTypePopUp->itemAtIndex(1)->isEnabled());
}

TEST_F(LinePaneTest, CornerRadiusShowsMixedAndStoresNoNegative) {
    auto a = lineWith({{0, 0}, {50, 0}, {50, 50}});
    auto b = lineWith({{0, 10}, {50, 10}, {50, 60}});
    // A style is not changed in place: styleWithCornerRadius gives back another style, which is
    // then set on the line.
    b->setStrokeStyle(b->strokeStyle()->styleWithCornerRadius(10), nullptr);
    inspect({a, b});
    EXPECT_EQ(pane->cornerRadiusTextField->stringValue(), "--");
    // The stepper cannot show a mixed state, so it holds one real radius while the field shows the
    // mark.
    EXPECT_EQ(pane->cornerRadiusStepper->doubleValue(), 0) << "the first one's radius";
    pane->cornerRadiusTextField->setStringValue("--");
    pane->cornerRadiusAction(pane->cornerRadiusTextField);
    done();
    // Preparing the lines recorded nothing, so a depth of 0 shows that the mixed mark, sent back
    // unchanged, wrote nothing.
    EXPECT_EQ(undo.undoStackDepth(), 0u);
    pane->cornerRadiusStepper->setDoubleValue(-3);
    pane->cornerRadiusAction(pane->cornerRadiusStepper);
    done();
    EXPECT_EQ(b->lineStyle()->cornerRadius(), 0) << "stored as 0";
    EXPECT_EQ(undo.undoStackDepth(), 1u);
    undo.undo();
    // The radii were 0 and 10 before the step made both 0. Undo has to give each line its own old
    // value, not one common value.
    EXPECT_EQ(b->lineStyle()->cornerRadius(), 10) << "one step for both";
    EXPECT_EQ(a->lineStyle()->cornerRadius(), 0);
}

// Covers two ways of having nothing to edit: a selection of locked lines alone, and an empty one.
// In both the fields are blank rather than showing a number or the mixed mark.
TEST_F(LinePaneTest, OnlyLockedLinesShowNothingToEdit) {
    auto locked = lineWith({{0, 0}, {50, 0}}, true);
    inspect({locked});
    EXPECT_EQ(pane->cornerRadiusTextField->stringValue(), "");
    EXPECT_FALSE(pane->cornerRadiusTextField->isEnabled());
    EXPECT_FALSE(pane->linePopUp->isEnabled()) << "the base disables the controls";
    EXPECT_TRUE(pane->skipIfNotEnabled());
    inspect({});
    EXPECT_EQ(pane->linePopUp->indexOfSelectedItem(), -1);
    EXPECT_EQ(pane->headScaleField->stringValue(), "");
    EXPECT_FALSE(pane->reverseButton->isEnabled());
}

// Works on the model without the pane. The flag is set with the undo manager so that undo can take
// it back; the extra point (10, 0) is removed without one, as only the result matters.
TEST_F(LinePaneTest, LabelsClipDrawingAndCanRemoveExtraPointsRoundTrip) {
    auto a = lineWith({{0, 0}, {10, 0}, {20, 0}});
    EXPECT_TRUE(a->canRemoveExtraPoints());
    a->setLabelsClipDrawing(true, &undo);
    done();
    auto copy = std::static_pointer_cast<LineGraphic>(a->copy());
    EXPECT_TRUE(copy->labelsClipDrawing()) << "stored in the archive";
    undo.undo();
    EXPECT_FALSE(a->labelsClipDrawing());
    a->removeExtraPoints(nullptr);
    EXPECT_FALSE(a->canRemoveExtraPoints());
}

}  // namespace

namespace {

class LinePanePictureTest : public LinePaneTest {
protected:
    // The appearance is set for the whole process, so it is put back here, which also happens when
    // an assertion ends the test early.
    void TearDown() override {
        kit::setDarkAppearance(false);
        LinePaneTest::TearDown();
    }
    // The brightest ink of an item's picture (0 black .. 1 white); -1 without ink.
    static double brightest(kit::PopUpButton* p, long index) {
        // An item without a picture skips the loop and yields -1, which no ink can give, since
        // even black ink counts as 0.
        auto image = p->itemAtIndex(index)->image();
        double best = -1;
        for (int y = 0; image && y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                const draw::Rgba8 c = image->colorAt(x, y);
                // Pixels at half opacity or less are skipped, so faint edges do not count as ink.
                // The weights add up to 1: white gives 1, and a grey of 128 about 0.5.
                if (c.a > 128) best = std::max(best, (0.3 * c.r + 0.59 * c.g + 0.11 * c.b) / 255.0);
            }
        return best;
    }
};

TEST_F(LinePanePictureTest, EndPicturesKeepTheirWidthAndTheirInkFollowsTheAppearance) {
    kit::Application::shared();  // which passes the palette's changes on
    inspect({lineWith({{0, 0}, {50, 0}})});
    for (kit::PopUpButton* p : {pane->headPopUp, pane->tailPopUp}) {
        EXPECT_EQ(p->imageSize(), draw::Size(48, 14));
        auto picture = p->itemAtIndex(1)->image();
        ASSERT_TRUE(picture);
        // The picture holds two pixels for each unit of the 48 by 14 size, hence 96 by 28.
        EXPECT_EQ(picture->pixelWidth(), 96);
        EXPECT_EQ(picture->pixelHeight(), 28);
        const double light = brightest(p, 1);
        // Needed beside the upper bound: a picture without ink gives -1 and would pass the test
        // for dark ink.
        EXPECT_GE(light, 0) << "the line and its end are drawn";
        EXPECT_LT(light, 0.5);
    }
    // The selection is not inspected again after the switch, so the pictures have to follow the
    // appearance on their own.
    kit::setDarkAppearance(true);
    for (kit::PopUpButton* p : {pane->headPopUp, pane->tailPopUp}) {
        EXPECT_GT(brightest(p, 0), 0.5) << "no end: the line alone, light on dark";
        EXPECT_GT(brightest(p, 1), 0.5);
    }
}

}  // namespace
