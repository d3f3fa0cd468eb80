// The sidebar in a document window on the real event loop (real clock,
// bounded waits), where the window itself takes part: the canvas rows'
// pictures of a window being opened wait for its first display, the window
// refuses the removal of a canvas's last layer, forwards the outline
// commands to its canvas view whatever has the focus, and removes a chosen
// canvas with what its inspector panes show of it.
#include <algorithm>

#include "control.subproj/ControlTestSupport.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/UndoManager.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/KeyboardTesting.h"
#include "kit/TextField.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/ZDSidebarImages.h"
#include "sidebar/ZDOutlineCommands.h"
#include "tests/sidebar/OutlineTestSupport.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"

using namespace controltest;

namespace {

class SidebarRealLoopTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    // Runs the real loop until the sidebar has reloaded and no event waits
    // (five seconds at most); false when it never settles.
    static bool settled(ZDCanvasController* cc) {
        kit::Application& app = kit::Application::shared();
        for (int i = 0; i < 100; ++i) {
            if (!cc->isPreparingToReload() && app.queuedEventCount() == 0) return true;
            app.runFor(0.05);
        }
        return false;
    }
};

// A document's window is built with its canvas rows before it is shown; the
// canvas row's picture copies the whole canvas, so it is taken in the turn
// after the window's first display pass, and it still arrives.
TEST_F(SidebarRealLoopTest, AWindowBeingOpenedDrawsItsCanvasBeforeTheThumbnailIsTaken) {
    doc = std::make_shared<TestDocument>(1);
    ZDModel* a = doc->canvas(0);
    addBox(a, 10, 10);
    addBox(a, 90, 10);
    DravelWindowController* wc = attach();
    ZDCanvasController* cc = wc->canvasController();
    ZDSidebarImageRenderer& r = cc->imageRenderer();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    o->tile();
    auto* cell = dynamic_cast<ZDCanvasSlabCellView*>(o->viewAtColumn(0, o->rowForItem(a), false));
    ASSERT_NE(cell, nullptr);
    cell->update();
    ZDLayer* layer = a->combinedLayers().front().get();
    o->expandItem(a);
    o->tile();
    auto* layerCell = dynamic_cast<ZDListObjectCellView*>(o->viewAtColumn(0, o->rowForItem(layer), false));
    ASSERT_NE(layerCell, nullptr);
    layerCell->update();
    EXPECT_EQ(r.drawingsStarted(), 0) << "the thumbnail was taken while the window was being built";
    // The layer's picture waits, but its place is kept: the name is drawn after it.
    EXPECT_GT(layerCell->layerImageView()->frame().size.width, 0) << "the name would be drawn under the picture";
    doc->showWindows();
    ASSERT_TRUE(wc->window()->isVisible());
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    // The pass that draws the window first.
    for (int i = 0; i < 20 && (gv->needsDisplay() || wc->window()->viewsNeedDisplay()) && r.drawingsStarted() == 0; ++i)
        fnd::RunLoop::main().processPending();
    EXPECT_FALSE(gv->needsDisplay()) << "the canvas was not drawn";
    EXPECT_EQ(r.drawingsStarted(), 0) << "the thumbnail was taken before the window's first display";
    // Once the window system has painted the window.
    kit::Application& app = kit::Application::shared();
    // The loop's clock runs by itself here, so runFor only takes what is
    // waiting: the window system's events and the loop's turns are taken in
    // turn, five seconds at most, while the worker draws.
    auto arrived = [&] { return cell->thumbnail() != nullptr; };
    for (int i = 0; i < 250 && !arrived(); ++i) {
        app.runFor(0);
        fnd::RunLoop::main().runUntil(arrived, fnd::DefaultRunLoopMode, 0.02);
    }
    EXPECT_NE(cell->thumbnail(), nullptr) << "the thumbnail never arrived";
    // The canvas row's picture and its layer row's, each asked for once.
    EXPECT_EQ(r.drawingsStarted(), 2);
}

// On Qt's own loop, as a document opens: the window's first pass is on the
// screen before the canvas row's picture copies the canvas.
TEST_F(SidebarRealLoopTest, AWindowBeingOpenedShowsItsFirstPassBeforeTheThumbnailIsTaken) {
    doc = std::make_shared<TestDocument>(1);
    ZDModel* a = doc->canvas(0);
    addBox(a, 10, 10);
    DravelWindowController* wc = attach();
    ZDCanvasController* cc = wc->canvasController();
    ZDSidebarImageRenderer& r = cc->imageRenderer();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    o->tile();
    auto* cell = dynamic_cast<ZDCanvasSlabCellView*>(o->viewAtColumn(0, o->rowForItem(a), false));
    ASSERT_NE(cell, nullptr);
    cell->update();
    ASSERT_EQ(r.drawingsStarted(), 0);
    long takenAtFirstPaint = -1;
    kit::Application& app = kit::Application::shared();
    kit::testing::watchContentPaints(
        *wc->window(),
        [&] {
            if (takenAtFirstPaint < 0) takenAtFirstPaint = r.drawingsStarted();
        },
        [&] {
            doc->showWindows();
            for (int i = 0; i < 100 && (takenAtFirstPaint < 0 || r.drawingsStarted() == 0); ++i) app.runFor(0.05);
        });
    EXPECT_EQ(takenAtFirstPaint, 0) << "the thumbnail was taken before the window's pixels were shown";
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return cell->thumbnail() != nullptr; }, fnd::DefaultRunLoopMode, 5, 5))
        << "the thumbnail never arrived";
}

// Delete pressed again and again from the bottom row of a canvas, each press
// through the window's own dispatch: a layer the canvas keeps (its last) is
// refused with a beep and its row stays selected, so no press ever reaches
// the canvas row, whichever row the presses started from.
class SidebarBottomDeleteTest : public SidebarRealLoopTest {
protected:
    // fromLayer: from the bottom layer row of two; else from a layer's only graphic.
    void pressDeleteThriceFromTheBottom(bool fromLayer) {
        DravelWindowController* wc = open(2);
        wc->window()->orderFront();
        wc->window()->display();
        ZDModel* a = doc->canvas(0);
        ZDCanvasController* cc = wc->canvasController();
        ZDCanvasOutlineView* o = cc->canvasOutlineView();
        kit::Application& app = kit::Application::shared();
        auto box = addBox(a, 10, 10);
        if (fromLayer) a->addLayerAtCombinedIndex(0, nullptr);
        ASSERT_TRUE(settled(cc));
        ZDLayer* bottom = a->combinedLayers().back().get();
        o->expandItem(a);
        o->expandItem(bottom);
        o->tile();
        wc->window()->display();
        const draw::Rect r = o->rectOfRow(fromLayer ? o->rowForItem(bottom) : o->rowForItem(box.get()));
        const draw::Point p = o->convertPointToView({r.midX(), r.midY()}, nullptr);
        for (int i = 0; i < 2; ++i) {  // selects the row, then gives the sidebar the keys
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, wc->window()));
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, wc->window()));
            app.runFor(0.1);
            ASSERT_TRUE(settled(cc));
        }
        ASSERT_EQ(wc->window()->firstResponder(), o);
        auto pressDelete = [&] {
            const std::string del = "\x7f";
            app.postEvent(kit::Event::key(kit::EventType::KeyDown, del, del, 0, 0, false, wc->window()));
            app.postEvent(kit::Event::key(kit::EventType::KeyUp, del, del, 0, 0, false, wc->window()));
            app.runFor(0.1);
            ASSERT_TRUE(settled(cc));
        };
        pressDelete();  // the graphic, or the bottom layer of two, goes
        ASSERT_EQ(a->combinedLayers().size(), 1u);
        EXPECT_TRUE(a->graphics().empty());
        const kit::IndexSet left = o->selectedRowIndexes();
        EXPECT_EQ(left, kit::IndexSet{o->rowForItem(a->combinedLayers().front().get())})
            << "the row above: the layer left";
        const std::string step = doc->undoManager()->undoActionName();
        const int beeps = app.beepCount();
        pressDelete();
        pressDelete();
        EXPECT_EQ(doc->portfolio.models().size(), 2u) << "no canvas goes";
        EXPECT_EQ(a->combinedLayers().size(), 1u);
        EXPECT_EQ(o->selectedRowIndexes(), left) << "the refused layer's row stays selected";
        EXPECT_EQ(app.beepCount(), beeps + 2);
        EXPECT_EQ(doc->undoManager()->undoActionName(), step) << "no step";
    }
};

TEST_F(SidebarBottomDeleteTest, FromALayersOnlyGraphic) { pressDeleteThriceFromTheBottom(false); }
TEST_F(SidebarBottomDeleteTest, FromTheBottomLayerOfTwo) { pressDeleteThriceFromTheBottom(true); }

// Each command that makes one topic from the Outline view's selection leaves
// the new topic being edited, with the keys: what is typed next is its text.
TEST_F(SidebarRealLoopTest, TheTopicACommandMakesTakesTheTyping) {
    namespace keys = kit::keyboard::testing;
    installOutlineModeCommands(DravelWindowController::forwardAction);  // as the program does at launch
    DravelWindowController* wc = open(1);
    kit::Window* w = wc->window();
    w->makeKeyAndOrderFront();
    w->display();
    ZDModel* a = doc->canvas(0);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    kit::Application& app = kit::Application::shared();
    auto one = addBox(a, 10, 10, "One");
    auto two = addBox(a, 10, 120, "Two");
    outlinetest::join(a, one.get(), two.get());
    fnd::UndoManager* um = doc->undoManager();
    um->removeAllActions();
    cc->setViewType(2);
    ASSERT_TRUE(settled(cc));
    auto textOf = [](const Graphic* g) {
        auto* s = dynamic_cast<const SolidGraphic*>(g);
        return s && s->textArea() ? s->textArea()->string() : std::string();
    };
    auto rowOf = [&](const Graphic* g) {
        for (long row = 0; row < o->numberOfRows(); ++row)
            if (o->kindOfItem(o->itemAtRow(row)) == ZDSidebarItemKind::Topic && o->graphicOfItem(o->itemAtRow(row)) == g)
                return row;
        return -1L;
    };
    for (const char* action : {"addParents:", "addChildren:", "addSiblings:", "newItem:"}) {
        SCOPED_TRACE(action);
        ::expandItemAndChildren(*o, a);
        o->tile();
        const long row = rowOf(two.get());
        ASSERT_GE(row, 0);
        ::setSelectedItems(*o, {o->itemAtRow(row)});
        w->makeFirstResponder(o);
        ASSERT_TRUE(settled(cc));
        const std::size_t before = a->graphics().size();
        ASSERT_TRUE(app.sendAction(kit::Selector(action), nullptr, nullptr));  // as the menu item sends it
        ASSERT_TRUE(settled(cc));
        ASSERT_GT(a->graphics().size(), before);
        Graphic* made = nullptr;
        for (const auto& g : a->graphics())
            if (!g->isLineGraphic() && g != one && g != two) made = g.get();
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(o->isEditingTitle()) << "the new topic is being edited";
        EXPECT_EQ(o->graphicOfItem(o->editedItem()), made);
        EXPECT_TRUE(keys::hasQtFocus(*w, o->editingField()));
        keys::typeText(*w, "Typed");
        ASSERT_TRUE(settled(cc));
        keys::typeCommandKey(*w, keys::Key::Return);
        ASSERT_TRUE(settled(cc));
        EXPECT_FALSE(o->isEditingTitle());
        EXPECT_EQ(textOf(made), "Typed");
        EXPECT_EQ(textOf(one.get()), "One");
        EXPECT_EQ(textOf(two.get()), "Two");
        // Back to One -> Two for the next command: the text, then the topic.
        while (um->canUndo()) um->undo();
        ASSERT_TRUE(settled(cc));
        ASSERT_EQ(a->graphics().size(), before);
    }
}

}  // namespace

namespace {

// Delete on a chosen canvas row whose canvas has a graphic selected, through
// the window's own dispatch: the canvas goes, and the inspector panes show
// nothing of it afterwards (its graphic is in no document now).
TEST_F(SidebarRealLoopTest, DeletingAChosenCanvasRowLeavesNothingOfItInThePanes) {
    DravelWindowController* wc = open(2);
    wc->showWindow(nullptr);
    wc->window()->makeKeyAndOrderFront(nullptr);
    wc->window()->display();
    ZDModel* second = doc->canvas(1);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    kit::Application& app = kit::Application::shared();
    wc->displayModel(second);
    auto box = addBox(second, 10, 10);
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(box);
    ASSERT_TRUE(settled(cc));
    ZDTabbedInspector* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_NE(tabbed, nullptr);
    auto inspectsBox = [&] {
        for (const auto& g : tabbed->inspectedObjects())
            if (g == box) return true;
        return false;
    };
    wc->updateInspectorSidebar();
    ASSERT_TRUE(settled(cc));
    ASSERT_TRUE(inspectsBox()) << "the panes show the selected box";
    o->tile();
    wc->window()->display();
    // The first click selects the row, the second gives the sidebar the keys.
    const draw::Rect r = o->rectOfRow(o->rowForItem(second));
    const draw::Point p = o->convertPointToView({r.midX(), r.midY()}, nullptr);
    for (int i = 0; i < 2; ++i) {
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, wc->window()));
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, wc->window()));
        app.runFor(0.1);
        ASSERT_TRUE(settled(cc));
    }
    ASSERT_EQ(wc->window()->firstResponder(), o);
    ASSERT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{second});
    ASSERT_FALSE(o->isFallbackSelection());
    const std::string del = "\x7f";
    app.postEvent(kit::Event::key(kit::EventType::KeyDown, del, del, 0, 0, false, wc->window()));
    app.postEvent(kit::Event::key(kit::EventType::KeyUp, del, del, 0, 0, false, wc->window()));
    app.runFor(0.1);
    ASSERT_TRUE(settled(cc));
    app.runFor(0.2);
    ASSERT_EQ(doc->portfolio.models().size(), 1u) << "the chosen canvas goes";
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Delete Canvas");
    EXPECT_FALSE(inspectsBox()) << "the panes let the deleted canvas's graphic go";
    ZDShownObjectSet set;
    wc->addInspectedObjects(set);
    for (ZDModel* m : set.canvases()) EXPECT_NE(m, second);
    for (const auto& g : set.graphics()) EXPECT_NE(g, box);
}

}  // namespace
