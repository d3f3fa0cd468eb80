// The window's automatic layout through the layout manager: a canvas with
// automatic layout on is laid out once per burst of structural changes, each
// layout one undo step; Lay Out Now; a layout still running when the window
// closes applies nothing.

#include "ControlTestSupport.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLayoutFlags.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "ZorvFoundation/ZFQueueSelectorOnce.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Menu.h"
#include "control.subproj/ZDWindowLayoutCommands.h"

using namespace controltest;

namespace {

class LayoutManagerWindowTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ZDWindowLayoutCommands::setAutomaticLayoutStarter(nullptr);  // the layout manager
        fnd::UserDefaults::standardUserDefaults().setDouble("LMGraphVizLayoutDelay", 0.5);
    }
    void TearDown() override {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("LMGraphVizLayoutDelay");
        ControlTest::TearDown();
    }
    // A chain of three boxes piled up at one place.
    void buildChain(ZDModel* m) {
        for (int i = 0; i < 3; ++i) boxes.push_back(addBox(m, 10, 10 + i));
        for (int i = 0; i < 2; ++i) join(m, boxes[i].get(), boxes[i + 1].get());
    }
    std::shared_ptr<LineGraphic> join(ZDModel* m, Graphic* a, Graphic* b) {
        auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
        m->addGraphic(line, nullptr);
        line->setTail(a, nullptr);
        line->setHead(b, nullptr);
        return line;
    }
    // Runs turns (and the delay) until no layout is in flight; bounded by the loop's limits.
    void runLayouts() {
        for (int i = 0; i < 3; ++i) {
            app->processEvents();
            clock->advance(1);
            app->processEvents();
            fnd::RunLoop::main().runUntil([] { return LayoutManager::layoutsInFlight() == 0; }, fnd::DefaultRunLoopMode,
                                          30, 10);
        }
    }
    std::vector<std::shared_ptr<Graphic>> boxes;
};

TEST_F(LayoutManagerWindowTest, AStructuralChangeBurstGivesOneLayoutAndOneUndoStep) {
    open(1);
    ZDModel* m = doc->canvas(0);
    buildChain(m);
    LayoutSettings(*m).setAutoLayout(LayoutInfo::AutoLayoutOn, nullptr);
    runLayouts();  // the first layout pass
    auto manager = LayoutManager::layoutManagerForModel(*m);
    ASSERT_EQ(manager->layoutsApplied(), 1u) << manager->status();
    EXPECT_TRUE(m->layoutInfo().didFirstLayoutPass);
    EXPECT_GT(boxes[1]->geometricBounds().origin.y, boxes[0]->geometricBounds().origin.y + 40);  // top to bottom
    doc->undoManager()->removeAllActions();

    // Three graphics and their lines added in one turn: one layout.
    doc->undoManager()->beginUndoGrouping();
    for (int i = 0; i < 3; ++i) {
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 50, 40});
        m->addGraphic(box, doc->undoManager());
        join(m, boxes[2].get(), box.get());
    }
    doc->undoManager()->endUndoGrouping();
    doc->undoManager()->setActionName("Add Boxes");
    const fnd::Value added = snapshotForUndoIncludeLayoutInfo(*m, false);
    runLayouts();
    EXPECT_EQ(manager->layoutsApplied(), 2u);
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Automatic Layout");
    doc->undoManager()->undo();  // the layout alone
    EXPECT_TRUE(added == snapshotForUndoIncludeLayoutInfo(*m, false));
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Add Boxes");
    // Undone, the canvas is not laid out again: the redo stays.
    runLayouts();
    EXPECT_EQ(manager->layoutsApplied(), 2u);
    EXPECT_TRUE(added == snapshotForUndoIncludeLayoutInfo(*m, false));
    ASSERT_TRUE(doc->undoManager()->canRedo());
    doc->undoManager()->undo();  // the boxes
    doc->undoManager()->redo();
    runLayouts();
    EXPECT_EQ(manager->layoutsApplied(), 2u);
    EXPECT_TRUE(doc->undoManager()->canRedo());
}

TEST_F(LayoutManagerWindowTest, AChangeMadeWhileALayoutIsOnItsWayIsLaidOutAfterIt) {
    DravelWindowController* wc = open(1);
    ZDModel* m = doc->canvas(0);
    buildChain(m);
    LayoutSettings(*m).setAutoLayout(LayoutInfo::AutoLayoutOn, nullptr);
    runLayouts();  // the first layout pass
    // A layout of the chain as it is now is on its way when a child joins its last box.
    ASSERT_TRUE(wc->tryToPerform("autoLayout:", nullptr));
    ASSERT_NE(LayoutManager::layoutOperationInQueue(*m), nullptr);
    auto child = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 10, 50, 40});
    m->addGraphic(child, doc->undoManager());
    join(m, boxes[2].get(), child.get());
    cancelQueuedSelectors(wc);  // only the request made here counts
    wc->layoutCommands().layoutCurrentModel();
    EXPECT_FALSE(wc->layoutCommands().hasPendingAutomaticLayout()) << "no second layout starts while one is on its way";
    runLayouts();
    EXPECT_EQ(LayoutManager::layoutOperationInQueue(*m), nullptr);
    EXPECT_GT(child->geometricBounds().origin.y, boxes[2]->geometricBounds().origin.y + 40)
        << "the child is laid out below its parent once the layout on its way has applied";
    EXPECT_NEAR(child->center().x, boxes[2]->center().x, 1);
}

// The two snapshots are equal, or both are shown.
::testing::AssertionResult same(const fnd::Value& a, const fnd::Value& b) {
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.debugDescription() << "\n  vs\n" << b.debugDescription();
}

TEST_F(LayoutManagerWindowTest, TheFirstLayoutPassUndoesInOneStepWithItsLayoutInfo) {
    DravelWindowController* wc = open(1);
    ZDModel* m = doc->canvas(0);
    buildChain(m);
    fnd::UndoManager* um = doc->undoManager();
    um->removeAllActions();
    const fnd::Value off = snapshotForUndoIncludeLayoutInfo(*m, true);
    // Turning automatic layout on is a step of its own, before the first pass.
    ASSERT_TRUE(wc->tryToPerform("toggleAutomaticLayout:", nullptr));
    EXPECT_EQ(um->undoActionName(), "Automatic Layout");
    const fnd::Value before = snapshotForUndoIncludeLayoutInfo(*m, true);
    runLayouts();  // the first layout pass
    auto manager = LayoutManager::layoutManagerForModel(*m);
    ASSERT_EQ(manager->layoutsApplied(), 1u) << manager->status();
    const fnd::Value laidOut = snapshotForUndoIncludeLayoutInfo(*m, true);
    ASSERT_FALSE(before == laidOut);
    EXPECT_TRUE(m->hasHadFirstLayoutPass());
    EXPECT_EQ(um->undoStackDepth(), 2u);

    um->undo();
    EXPECT_TRUE(same(before, snapshotForUndoIncludeLayoutInfo(*m, true))) << "the canvas and its layout settings as they were";
    EXPECT_FALSE(m->hasHadFirstLayoutPass());
    EXPECT_EQ(um->undoStackDepth(), 1u) << "one step";
    // For a moment the canvas's changes start no layout of their own.
    EXPECT_TRUE(m->isUndoingFirstLayoutPass());
    clock->advance(0.23);
    app->processEvents();
    EXPECT_TRUE(m->isUndoingFirstLayoutPass());
    clock->advance(0.02);
    app->processEvents();
    EXPECT_FALSE(m->isUndoingFirstLayoutPass());
    runLayouts();
    EXPECT_EQ(manager->layoutsApplied(), 1u) << "undone, the canvas is not laid out again";
    EXPECT_TRUE(same(before, snapshotForUndoIncludeLayoutInfo(*m, true)));

    // Redo lays it out again, and the step undoes again.
    ASSERT_TRUE(um->canRedo());
    um->redo();
    EXPECT_TRUE(same(laidOut, snapshotForUndoIncludeLayoutInfo(*m, true)));
    EXPECT_TRUE(m->hasHadFirstLayoutPass());
    clock->advance(1);
    app->processEvents();
    EXPECT_FALSE(m->isUndoingFirstLayoutPass());
    um->undo();
    EXPECT_TRUE(same(before, snapshotForUndoIncludeLayoutInfo(*m, true)));
    um->undo();
    EXPECT_TRUE(same(off, snapshotForUndoIncludeLayoutInfo(*m, true)));
    EXPECT_FALSE(um->canUndo());
}

TEST_F(LayoutManagerWindowTest, LayOutNowIsOneStepNamedLayout) {
    DravelWindowController* wc = open(1);
    ZDModel* m = doc->canvas(0);
    buildChain(m);
    doc->undoManager()->removeAllActions();
    const fnd::Value before = snapshotForUndoIncludeLayoutInfo(*m, false);
    kit::MenuItem item("Lay Out Now", "autoLayout:");
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_TRUE(wc->tryToPerform("autoLayout:", &item));
    EXPECT_EQ(wc->currentLayoutManager(), LayoutManager::layoutManagerForModel(*m));
    runLayouts();
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Layout");
    doc->undoManager()->undo();
    EXPECT_TRUE(before == snapshotForUndoIncludeLayoutInfo(*m, false));

    // The menu command turns automatic layout on and off, undoably.
    EXPECT_TRUE(wc->tryToPerform("toggleAutomaticLayout:", nullptr));
    EXPECT_TRUE(ZDLayoutIsAutomatic(m->layoutInfo()));
    doc->undoManager()->undo();
    EXPECT_FALSE(ZDLayoutIsAutomatic(m->layoutInfo()));
}

// A layout moves the graphics: the text being edited is closed first, and
// what was typed stays in the text.
TEST_F(LayoutManagerWindowTest, LayingOutClosesTheTextEditorFirst) {
    for (const char* action : {"autoLayout:", "autoLayoutSelection:"}) {
        SCOPED_TRACE(action);
        TearDown();
        SetUp();
        boxes.clear();
        DravelWindowController* wc = open(1);
        ZDModel* m = doc->canvas(0);
        buildChain(m);
        GraphicView* gv = wc->graphicView();
        ASSERT_TRUE(gv && boxes[0]->textArea());
        wc->viewModel()->currentSelection()->clearAndSelectGraphics(boxes);
        gv->startEditingText(boxes[0]->textArea());
        ASSERT_EQ(gv->editingGraphic(), boxes[0].get());
        kit::MenuItem item(action, action);
        EXPECT_TRUE(wc->tryToPerform(action, &item));
        EXPECT_EQ(gv->editingGraphic(), nullptr);
        runLayouts();
        EXPECT_EQ(gv->editingGraphic(), nullptr);
    }
}

// Locked graphics stay where they are: a selection of only locked ones
// offers no Lay Out Selection.
TEST_F(LayoutManagerWindowTest, LayOutSelectionNeedsAnUnlockedGraphic) {
    DravelWindowController* wc = open(1);
    ZDModel* m = doc->canvas(0);
    buildChain(m);
    kit::MenuItem item("Lay Out Selection", "autoLayoutSelection:");
    wc->viewModel()->currentSelection()->clearAndSelectGraphics(boxes);
    EXPECT_TRUE(wc->validateMenuItem(item));
    for (const auto& b : boxes) b->setIsLocked(true, nullptr);
    EXPECT_FALSE(wc->validateMenuItem(item));
    boxes[1]->setIsLocked(false, nullptr);
    EXPECT_TRUE(wc->validateMenuItem(item));
}

TEST_F(LayoutManagerWindowTest, ALayoutRunningWhenTheWindowClosesAppliesNothing) {
    DravelWindowController* wc = open(1);
    ZDModel* m = doc->canvas(0);
    buildChain(m);
    std::shared_ptr<ZDModel> keep = m->shared_from_this();
    const fnd::Value before = snapshotForUndoIncludeLayoutInfo(*m, false);
    EXPECT_TRUE(wc->tryToPerform("autoLayout:", nullptr));
    auto manager = LayoutManager::layoutManagerForModel(*m);
    EXPECT_TRUE(manager->isLayingOut());
    doc->close();
    fnd::RunLoop::main().runUntil([] { return LayoutManager::layoutsInFlight() == 0; }, fnd::DefaultRunLoopMode, 30, 10);
    EXPECT_TRUE(before == snapshotForUndoIncludeLayoutInfo(*m, false));
    EXPECT_EQ(manager->layoutsApplied(), 0u);
    doc.reset();
}


TEST_F(LayoutManagerWindowTest, AnimateLayoutSwitchesTheSlidePreferenceWithItsCheckMark) {
    DravelWindowController* wc = open(1);
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(LayoutAnimationTypePreferenceKey);
    kit::MenuItem item("Animate Layout", "toggleLayoutAnimation:");
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::On);  // slides unless turned off
    EXPECT_TRUE(wc->tryToPerform("toggleLayoutAnimation:", &item));
    EXPECT_EQ(LayoutManager::animationType(), 0);
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::Off);
    EXPECT_FALSE(doc->undoManager()->canUndo());  // a preference, not an edit
    EXPECT_TRUE(wc->tryToPerform("toggleLayoutAnimation:", &item));
    EXPECT_EQ(LayoutManager::animationType(), 1);
    defaults.removeObjectForKey(LayoutAnimationTypePreferenceKey);
}

}  // namespace
