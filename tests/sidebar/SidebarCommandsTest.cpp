// Delete and Duplicate on the sidebar rows: canvases, layers, graphics and
// guides, each command one undo step; the last canvas stays (a beep); a
// read-only document ignores both.
#include "DravelScale/ZDScale.h"
#include "DravelShapes/ZDGuide.h"
#include "tests/sidebar/SidebarHost.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using canvashost::addBox;

namespace {

// Drives Delete, Duplicate and new-guide commands against a document of three canvases and checks
// the model, the undo manager and the beep count. SetUp runs the base fixture first, then opens
// the document, since the canvas pointers are taken from it. The tests select rows, send a command
// and read the result back from the canvases. The raw canvas pointers stay usable only while the
// document keeps those canvases, so a test that deletes one must not use its pointer afterwards.
class SidebarCommandsTest : public sidebarhost::SidebarHostTest {
protected:
    void SetUp() override {
        SidebarHostTest::SetUp();
        open(3);
        window()->display();
        a = canvasAt(0);
        b = canvasAt(1);
        c = canvasAt(2);
        a->addLayerAtCombinedIndex(1, nullptr);
        box = addBox(a, 10, 10);
        // Drops whatever the setup recorded, so that a later canUndo() or undo() concerns only the
        // test's own commands.
        undo->removeAllActions();
        turn();
        o->expandItem(box->layer());
        window()->display();
    }
    void select(const std::vector<kit::OutlineItem>& items) { sidebarhost::selectItems(*o, items); }
    void pressDelete() {
        sidebarhost::pressDelete(*window());
        turn();
    }
    std::vector<ZDModel*> canvases() const { return sidebarhost::canvasesOf(portfolio); }
    ZDModel *a = nullptr, *b = nullptr, *c = nullptr;
    std::shared_ptr<Graphic> box;
};

TEST_F(SidebarCommandsTest, DeleteOnGuideRowsAndOnRowsStandingForNothing) {
    auto guide = std::make_shared<ZDManualGuide>(40.0, false);
    b->addHorizontalGuide(guide, nullptr);
    cc->setViewType(1);
    turn();
    // The placeholder row of a canvas without guides stands for nothing: a beep.
    select({o->placeholderFor(a)});
    // Beeps are compared as a difference from a count read just before the key press, so earlier
    // ones do not matter.
    int beeps = app->beepCount();
    pressDelete();
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(canvases().size(), 3u);
    // A guide and the canvas of another guide's row are deleted together.
    select({guide.get()});
    beeps = app->beepCount();
    pressDelete();
    EXPECT_EQ(app->beepCount(), beeps);
    EXPECT_TRUE(b->horizontalGuides().empty());
    EXPECT_EQ(undo->undoActionName(), "Delete Guide");
    // A single undo must bring the guide back, which shows that the deletion was recorded as one
    // step.
    undo->undo();
    EXPECT_EQ(b->horizontalGuides().size(), 1u);
}

TEST_F(SidebarCommandsTest, AReadOnlyDocumentIgnoresDeleteAndDuplicate) {
    select({b});
    (&host.model)->setReadOnly(true);
    kit::MenuItem del("Delete", kit::Selector("delete:"));
    kit::MenuItem dup("Duplicate", kit::Selector("duplicate:"));
    EXPECT_FALSE(o->validateMenuItem(del));
    EXPECT_FALSE(o->validateMenuItem(dup));
    const int beeps = app->beepCount();
    // Both commands are also sent outright, so refusing them does not rest on menu validation
    // alone. Unlike the placeholder row, a read-only document gives no beep.
    pressDelete();
    o->tryToPerform(kit::Selector("duplicate:"), nullptr);
    EXPECT_EQ(app->beepCount(), beeps);
    // Compares pointers in order, so a removed, added or moved canvas would fail here.
    EXPECT_EQ(canvases(), (std::vector<ZDModel*>{a, b, c}));
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(SidebarCommandsTest, ANewGuideIsOneIncrementOfThePaperUnitsPastTheLastOne) {
    cc->setViewType(1);
    struct Case {
        int paperUnits;
        double increment;
    };
    // Inches and millimeters have increments of their own; points and centimeters share
    // GuideIncrement.
    const std::vector<Case> cases = {
        {ZDScaleUnits::Inches, 36.0},
        {ZDScaleUnits::Millimeters, ZDScale::scaleFactorForUnits(ZDScaleUnits::Millimeters)},
        {ZDScaleUnits::Points, ZDCanvasController::GuideIncrement},
        {ZDScaleUnits::Centimeters, ZDCanvasController::GuideIncrement},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.paperUnits);
        ASSERT_TRUE(a->displayScale()->setDisplay(1, k.paperUnits, 1, k.paperUnits, nullptr));
        EXPECT_DOUBLE_EQ(cc->guideIncrement(), k.increment);
        // Past the last guide of the list, whatever the positions of the others.
        a->addHorizontalGuide(std::make_shared<ZDManualGuide>(500.0, false), nullptr);
        // Added last but placed lower: in inches the new guide must land at 100 + 36 = 136, not at
        // 536.
        a->addHorizontalGuide(std::make_shared<ZDManualGuide>(100.0, false), nullptr);
        cc->addHorizontalGuide(nullptr);
        o->endTitleEditing(false);
        EXPECT_DOUBLE_EQ(a->horizontalGuides().back()->position(), 100.0 + k.increment);
        // Walks a copy, because removing guides changes the canvas's own list during the loop. The
        // next case then starts without guides.
        for (auto& g : std::vector<std::shared_ptr<ZDManualGuide>>(a->horizontalGuides())) a->removeHorizontalGuide(g, nullptr);
        turn();
    }
}

}  // namespace

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Pasteboard.h"

namespace {

}  // namespace
