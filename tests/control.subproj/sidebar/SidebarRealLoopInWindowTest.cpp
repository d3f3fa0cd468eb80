// The sidebar on the real event loop (real clock, bounded waits): a model
// change comes back as one reload pass, and a thumbnail drawn on the worker
// arrives in its row.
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
};

TEST_F(SidebarRealLoopTest, AChangeReloadsOnceAndTheThumbnailArrives) {
    DravelWindowController* wc = open(1);
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    const long passes = cc->reloadPasses();
    addBox(a, 10, 10);
    addBox(a, 90, 10);
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return !cc->isPreparingToReload(); }, fnd::DefaultRunLoopMode, 5, 5));
    EXPECT_EQ(cc->reloadPasses(), passes + 1);
    o->tile();
    auto* cell = dynamic_cast<ZDCanvasSlabCellView*>(o->viewAtColumn(0, o->rowForItem(a), true));
    ASSERT_NE(cell, nullptr);
    cell->update();
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return cell->thumbnail() != nullptr; }, fnd::DefaultRunLoopMode, 5, 5));
}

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
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return cell->thumbnail() != nullptr; }, fnd::DefaultRunLoopMode, 5, 5))
        << "the thumbnail never arrived";
    // The canvas row's picture and its layer row's, each asked for once.
    EXPECT_EQ(r.drawingsStarted(), 2);
}

// Delete pressed on object rows, each press through the window's own
// dispatch: the rows and the canvas show the same selection after each
// press, and Delete only takes what both show.
TEST_F(SidebarRealLoopTest, DeleteFromObjectRowsKeepsTheRowsAndTheCanvasInStep) {
    // Two canvases: a Delete that reached a canvas row would remove a canvas.
    DravelWindowController* wc = open(2);
    wc->window()->orderFront();
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    kit::Application& app = kit::Application::shared();
    // Rows front first: Line, Box A, T1, Rectangle.
    auto rectangle = addBox(a, 10, 10);
    auto t1 = addBox(a, 80, 10, "Hello");
    auto boxA = addBox(a, 150, 10);
    auto line = addBox(a, 220, 10);
    // At most five seconds for the events and the reload pass.
    auto settled = [&] {
        for (int i = 0; i < 100; ++i) {
            if (!cc->isPreparingToReload() && app.queuedEventCount() == 0) return true;
            app.runFor(0.05);
        }
        return false;
    };
    ASSERT_TRUE(settled());
    o->expandItem(a);
    o->expandItem(a->combinedLayers().front().get());
    o->tile();
    wc->window()->display();
    // The first click selects the row, the second (on the selected row) gives the sidebar the keys.
    auto click = [&](Graphic* g) {
        const draw::Rect r = o->rectOfRow(o->rowForItem(g));
        const draw::Point p = o->convertPointToView({r.midX(), r.midY()}, nullptr);
        for (int i = 0; i < 2; ++i) {
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, wc->window()));
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, wc->window()));
            app.runFor(0.1);
            ASSERT_TRUE(settled());
        }
        ASSERT_EQ(wc->window()->firstResponder(), o);
    };
    auto pressDelete = [&] {
        const std::string del = "\x7f";
        app.postEvent(kit::Event::key(kit::EventType::KeyDown, del, del, 0, 0, false, wc->window()));
        app.postEvent(kit::Event::key(kit::EventType::KeyUp, del, del, 0, 0, false, wc->window()));
        app.runFor(0.1);
        ASSERT_TRUE(settled());
    };
    // The graphics of the selected rows, and those selected on the canvas.
    auto rowGraphics = [&] {
        std::vector<Graphic*> out;
        for (long row : o->selectedRowIndexes())
            if (Graphic* g = o->graphicOfItem(o->itemAtRow(row))) out.push_back(g);
        return out;
    };
    auto canvasGraphics = [&] {
        std::vector<Graphic*> out;
        for (const auto& g : wc->viewModel()->currentSelection()->selectedGraphics()) out.push_back(g.get());
        return out;
    };
    auto remaining = [&] {
        std::vector<Graphic*> out;
        for (const auto& g : a->graphics()) out.push_back(g.get());
        return out;
    };

    click(boxA.get());
    ASSERT_EQ(rowGraphics(), std::vector<Graphic*>{boxA.get()});
    ASSERT_EQ(canvasGraphics(), std::vector<Graphic*>{boxA.get()});
    pressDelete();
    EXPECT_EQ(remaining(), (std::vector<Graphic*>{line.get(), t1.get(), rectangle.get()}));
    EXPECT_EQ(rowGraphics(), canvasGraphics()) << "the rows and the canvas agree";
    EXPECT_TRUE(rowGraphics().empty()) << "a graphic that was not its layer's last: no row stays selected";
    pressDelete();
    EXPECT_EQ(remaining(), (std::vector<Graphic*>{line.get(), t1.get(), rectangle.get()}))
        << "nothing is shown selected, so nothing goes";
    EXPECT_EQ(doc->portfolio.models().size(), 2u) << "nor a canvas";

    // The last graphic of the layer: the row above is selected, on the canvas too.
    click(rectangle.get());
    pressDelete();
    EXPECT_EQ(remaining(), (std::vector<Graphic*>{line.get(), t1.get()}));
    EXPECT_EQ(rowGraphics(), std::vector<Graphic*>{t1.get()});
    EXPECT_EQ(canvasGraphics(), std::vector<Graphic*>{t1.get()});
    pressDelete();
    EXPECT_EQ(remaining(), std::vector<Graphic*>{line.get()});
    EXPECT_EQ(rowGraphics(), std::vector<Graphic*>{line.get()});
    EXPECT_EQ(canvasGraphics(), std::vector<Graphic*>{line.get()});
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Delete Graphic");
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
        auto settled = [&] {
            for (int i = 0; i < 100; ++i) {
                if (!cc->isPreparingToReload() && app.queuedEventCount() == 0) return true;
                app.runFor(0.05);
            }
            return false;
        };
        ASSERT_TRUE(settled());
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
            ASSERT_TRUE(settled());
        }
        ASSERT_EQ(wc->window()->firstResponder(), o);
        auto pressDelete = [&] {
            const std::string del = "\x7f";
            app.postEvent(kit::Event::key(kit::EventType::KeyDown, del, del, 0, 0, false, wc->window()));
            app.postEvent(kit::Event::key(kit::EventType::KeyUp, del, del, 0, 0, false, wc->window()));
            app.runFor(0.1);
            ASSERT_TRUE(settled());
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

// Clicks and right-clicks on rows through the window's own dispatch, with
// the keyboard focus in the canvas: a click that only selects a row leaves
// the focus in the canvas; a click on the selected row, a double click or an
// Alt-click gives the sidebar the focus; a right-click on a row not
// selected selects it, on the canvas too, before its menu shows.
TEST_F(SidebarRealLoopTest, ClicksOnRowsSelectThemAndMoveTheFocusOnlyWhenAsked) {
    DravelWindowController* wc = open(1);
    // The active window: the click that activates a window gives the outline the keys.
    wc->window()->makeKeyAndOrderFront(nullptr);
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    kit::Application& app = kit::Application::shared();
    auto one = addBox(a, 10, 10);
    auto two = addBox(a, 80, 10);
    auto three = addBox(a, 150, 10);
    auto settled = [&] {
        for (int i = 0; i < 100; ++i) {
            if (!cc->isPreparingToReload() && app.queuedEventCount() == 0) return true;
            app.runFor(0.05);
        }
        return false;
    };
    ASSERT_TRUE(settled());
    o->expandItem(a);
    o->expandItem(a->combinedLayers().front().get());
    o->tile();
    wc->window()->display();
    kit::View* canvasView = wc->graphicView();
    ASSERT_NE(canvasView, nullptr);
    wc->window()->makeFirstResponder(canvasView);
    ASSERT_EQ(wc->window()->firstResponder(), canvasView);
    auto rowPoint = [&](Graphic* g) {
        const draw::Rect r = o->rectOfRow(o->rowForItem(g));
        return o->convertPointToView({r.midX(), r.midY()}, nullptr);
    };
    auto click = [&](Graphic* g, unsigned modifiers, int count) {
        const draw::Point p = rowPoint(g);
        kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, p, wc->window());
        kit::Event up = kit::Event::mouse(kit::EventType::LeftMouseUp, p, wc->window());
        down.modifierFlags = up.modifierFlags = modifiers;
        down.clickCount = up.clickCount = count;
        app.postEvent(down);
        app.postEvent(up);
        app.runFor(0.1);
        ASSERT_TRUE(settled());
    };
    auto selectedOnCanvas = [&] {
        std::vector<Graphic*> out;
        for (const auto& g : wc->viewModel()->currentSelection()->selectedGraphics()) out.push_back(g.get());
        return out;
    };
    struct Step {
        Graphic* row;
        unsigned modifiers;
        int clickCount;
        bool sidebarFocused;  // afterwards
    };
    const unsigned alt = kit::EventModifierFlags::Option;
    const Step steps[] = {
        {one.get(), 0, 1, false},    // selects only
        {one.get(), 0, 1, true},     // the selected row again
        {two.get(), 0, 1, true},     // the focus stays where it is
        {three.get(), 0, 2, true},   // a double click
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(o->rowForItem(s.row));
        click(s.row, s.modifiers, s.clickCount);
        EXPECT_EQ(selectedOnCanvas(), std::vector<Graphic*>{s.row});
        auto* focused = dynamic_cast<kit::View*>(wc->window()->firstResponder());
        EXPECT_EQ(focused && focused->isDescendantOf(o), s.sidebarFocused) << "a double click also renames";
    }
    // Back in the canvas, a click on a row that is not selected leaves it there; an Alt-click takes it.
    wc->window()->makeFirstResponder(canvasView);
    click(one.get(), 0, 1);
    EXPECT_EQ(wc->window()->firstResponder(), canvasView);
    click(two.get(), alt, 1);
    EXPECT_EQ(wc->window()->firstResponder(), o);

    // A right-click on a row that is not selected: that row alone, on the canvas too, when the menu shows.
    std::vector<Graphic*> shownWith;
    bool shown = false;
    kit::Menu::setPopUpHandler([&](kit::Menu&) {
        shown = true;
        shownWith = selectedOnCanvas();
        return -1L;
    });
    kit::Event right = kit::Event::mouse(kit::EventType::RightMouseDown, rowPoint(three.get()), wc->window());
    app.postEvent(right);
    app.postEvent(kit::Event::mouse(kit::EventType::RightMouseUp, rowPoint(three.get()), wc->window()));
    app.runFor(0.1);
    ASSERT_TRUE(settled());
    kit::Menu::setPopUpHandler(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(shownWith, std::vector<Graphic*>{three.get()});
    std::vector<Graphic*> rows;
    for (long row : o->selectedRowIndexes()) rows.push_back(o->graphicOfItem(o->itemAtRow(row)));
    EXPECT_EQ(rows, std::vector<Graphic*>{three.get()});
}

// The sidebar's selection is never empty, through the window's own
// dispatch: a Ctrl-click on the only selected row, and a click on the
// triangle of the layer that holds the selected graphic, each leave the
// current canvas's row selected, and the canvas keeps its selection.
TEST_F(SidebarRealLoopTest, ClearingTheRowsLeavesTheCurrentCanvasRowSelected) {
    DravelWindowController* wc = open(2);
    wc->window()->makeKeyAndOrderFront(nullptr);
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    kit::Application& app = kit::Application::shared();
    auto box = addBox(a, 10, 10);
    auto settled = [&] {
        for (int i = 0; i < 100; ++i) {
            if (!cc->isPreparingToReload() && app.queuedEventCount() == 0) return true;
            app.runFor(0.05);
        }
        return false;
    };
    ASSERT_TRUE(settled());
    ZDLayer* layer = a->combinedLayers().front().get();
    o->expandItem(a);
    o->expandItem(layer);
    o->tile();
    wc->window()->display();
    auto clickAt = [&](draw::Point p, unsigned modifiers) {
        kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, p, wc->window());
        kit::Event up = kit::Event::mouse(kit::EventType::LeftMouseUp, p, wc->window());
        down.modifierFlags = up.modifierFlags = modifiers;
        app.postEvent(down);
        app.postEvent(up);
        app.runFor(0.1);
        ASSERT_TRUE(settled());
    };
    auto clickRow = [&](kit::OutlineItem item, unsigned modifiers) {
        const draw::Rect r = o->rectOfRow(o->rowForItem(item));
        clickAt(o->convertPointToView({r.midX(), r.midY()}, nullptr), modifiers);
    };
    auto selectedOnCanvas = [&] {
        std::vector<Graphic*> out;
        for (const auto& g : wc->viewModel()->currentSelection()->selectedGraphics()) out.push_back(g.get());
        return out;
    };
    const kit::IndexSet canvasRow{o->rowForItem(a)};

    clickRow(box.get(), 0);
    ASSERT_EQ(o->selectedRowIndexes(), kit::IndexSet{o->rowForItem(box.get())});
    ASSERT_EQ(selectedOnCanvas(), std::vector<Graphic*>{box.get()});
    clickRow(box.get(), kit::EventModifierFlags::Command);
    EXPECT_EQ(o->selectedRowIndexes(), canvasRow) << "Ctrl-click on the only selected row";
    EXPECT_EQ(selectedOnCanvas(), std::vector<Graphic*>{box.get()});
    EXPECT_EQ(wc->viewModel()->currentModel().get(), a);
    // No click or key chose that row: Delete, Cut and Duplicate leave the
    // canvas alone, which still shows the shape selected.
    ASSERT_TRUE(o->isFallbackSelection());
    const int beeps = app.beepCount();
    for (const char* key : {"\x7f", "\x7f"}) {
        app.postEvent(kit::Event::key(kit::EventType::KeyDown, key, key, 0, 0, false, wc->window()));
        app.postEvent(kit::Event::key(kit::EventType::KeyUp, key, key, 0, 0, false, wc->window()));
        app.runFor(0.1);
        ASSERT_TRUE(settled());
    }
    EXPECT_EQ(doc->portfolio.models().size(), 2u);
    EXPECT_EQ(box->model(), a);
    EXPECT_EQ(app.beepCount(), beeps + 2);
    for (const char* action : {"delete:", "duplicate:", "cut:"}) {
        kit::MenuItem item(action, kit::Selector(action), "");
        EXPECT_FALSE(o->validateMenuItem(item)) << action;
    }
    o->tryToPerform(kit::Selector("duplicate:"), nullptr);
    o->tryToPerform(kit::Selector("cut:"), nullptr);
    EXPECT_EQ(doc->portfolio.models().size(), 2u);
    // A press on a disclosure triangle chooses no row.
    {
        const draw::Rect t = o->disclosureRectOfRow(o->rowForItem(layer));
        clickAt(o->convertPointToView({t.midX(), t.midY()}, nullptr), 0);
        EXPECT_TRUE(o->isFallbackSelection());
        kit::MenuItem item("Delete", kit::Selector("delete:"), "");
        EXPECT_FALSE(o->validateMenuItem(item));
        clickAt(o->convertPointToView({t.midX(), t.midY()}, nullptr), 0);  // open again
    }
    // A click on the canvas row chooses it.
    clickRow(a, 0);
    EXPECT_FALSE(o->isFallbackSelection());
    kit::MenuItem deleteItem("Delete", kit::Selector("delete:"), "");
    EXPECT_TRUE(o->validateMenuItem(deleteItem));

    clickRow(box.get(), 0);
    ASSERT_EQ(o->selectedRowIndexes(), kit::IndexSet{o->rowForItem(box.get())});
    const draw::Rect triangle = o->disclosureRectOfRow(o->rowForItem(layer));
    clickAt(o->convertPointToView({triangle.midX(), triangle.midY()}, nullptr), 0);
    ASSERT_FALSE(o->isItemExpanded(layer));
    EXPECT_EQ(o->selectedRowIndexes(), canvasRow) << "the collapse hid the selected row";
    EXPECT_EQ(selectedOnCanvas(), std::vector<Graphic*>{box.get()});

    // Deselecting everything by hand does the same.
    o->deselectAll();
    EXPECT_EQ(o->selectedRowIndexes(), canvasRow);
    o->selectRowIndexes({}, false);
    EXPECT_EQ(o->selectedRowIndexes(), canvasRow);
    EXPECT_EQ(selectedOnCanvas(), std::vector<Graphic*>{box.get()});
}

}  // namespace

// Escape in a topic's field, pressed through the window's own dispatch:
// what was typed stays as the topic's text, one "Typing" step that undoes
// to the old text (and the row shows it again), and the outline keeps the focus. Escape on an unchanged
// topic adds no step; on a canvas row it still cancels.
TEST_F(SidebarRealLoopTest, EscapeInATopicsFieldKeepsTheTypedText) {
    DravelWindowController* wc = open(1);
    wc->window()->orderFront();
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    kit::Application& app = kit::Application::shared();
    auto box = addBox(a, 10, 10, "Old");
    fnd::UndoManager* um = doc->undoManager();
    cc->setViewType(2);
    auto settled = [&] {
        for (int i = 0; i < 100; ++i) {
            if (!cc->isPreparingToReload() && app.queuedEventCount() == 0) return true;
            app.runFor(0.05);
        }
        return false;
    };
    ASSERT_TRUE(settled());
    o->expandItem(a);
    o->tile();
    wc->window()->display();
    auto textOfBox = [&] { return static_cast<SolidGraphic*>(box.get())->textArea()->string(); };
    auto topicRow = [&] {
        for (long row = 0; row < o->numberOfRows(); ++row)
            if (o->kindOfItem(o->itemAtRow(row)) == ZDSidebarItemKind::Topic && o->graphicOfItem(o->itemAtRow(row)) == box.get())
                return row;
        return -1L;
    };
    auto press = [&](const std::string& chars) {
        app.postEvent(kit::Event::key(kit::EventType::KeyDown, chars, chars, 0, 0, false, wc->window()));
        app.postEvent(kit::Event::key(kit::EventType::KeyUp, chars, chars, 0, 0, false, wc->window()));
        app.runFor(0.05);
        ASSERT_TRUE(settled());
    };
    um->removeAllActions();
    ASSERT_GE(topicRow(), 0);
    o->editColumn(0, topicRow(), nullptr, true);
    ASSERT_TRUE(o->isEditingTitle());
    for (char c : std::string("New")) press(std::string(1, c));
    press("\x1b");
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(textOfBox(), "New");
    EXPECT_EQ(wc->window()->firstResponder(), o);
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), "Typing");
    auto* cell = dynamic_cast<ZDGenericCanvasCellView*>(o->viewAtColumn(0, topicRow(), false));
    ASSERT_NE(cell, nullptr);
    const long refreshes = cell->updates();
    um->undo();
    ASSERT_TRUE(settled());
    EXPECT_EQ(textOfBox(), "Old");
    EXPECT_GT(cell->updates(), refreshes) << "the row shows the text the undo put back";
    um->redo();
    EXPECT_EQ(textOfBox(), "New");

    // Unchanged: nothing to undo is added.
    um->removeAllActions();
    ASSERT_TRUE(settled());
    o->editColumn(0, topicRow(), nullptr, true);
    ASSERT_TRUE(o->isEditingTitle());
    press("\x1b");
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(textOfBox(), "New");
    EXPECT_FALSE(um->canUndo());

    // A canvas row's title is a name: Escape drops what was typed.
    o->editColumn(0, o->rowForItem(a), nullptr, true);
    ASSERT_TRUE(o->isEditingTitle());
    for (char c : std::string("Nope")) press(std::string(1, c));
    press("\x1b");
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(a->sheetTitle(), "Canvas 1");
}

namespace {

// Return, Tab and Shift+Tab typed into a topic's field, as the desktop types
// them into its line edit: each commits the typed text, then adds a topic
// after the edited one (Shift+Return: before it), indents or outdents it, and
// editing goes on in the topic it leads to. The commit and the new topic are
// separate undo steps. Ctrl+Return only ends the editing.
TEST_F(SidebarRealLoopTest, ReturnAndTabInATopicsFieldCommitThenGoOnOutlining) {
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
    auto two = addBox(a, 10, 90, "Two");
    fnd::UndoManager* um = doc->undoManager();
    cc->setViewType(2);
    auto settled = [&] {
        for (int i = 0; i < 100; ++i) {
            if (!cc->isPreparingToReload() && app.queuedEventCount() == 0) return true;
            app.runFor(0.05);
        }
        return false;
    };
    ASSERT_TRUE(settled());
    o->expandItem(a);
    o->tile();
    w->display();
    auto textOf = [](Graphic* g) { return static_cast<SolidGraphic*>(g)->textArea()->string(); };
    auto nodeOf = [&](Graphic* g) -> ZDOutlineNode* {
        for (long row = 0; row < o->numberOfRows(); ++row)
            if (o->kindOfItem(o->itemAtRow(row)) == ZDSidebarItemKind::Topic && o->graphicOfItem(o->itemAtRow(row)) == g)
                return const_cast<ZDOutlineNode*>(kit::itemAs<ZDOutlineNode>(o->itemAtRow(row)));
        return nullptr;
    };
    auto topics = [&] {
        std::vector<Graphic*> out;
        for (long row = 0; row < o->numberOfRows(); ++row)
            if (o->kindOfItem(o->itemAtRow(row)) == ZDSidebarItemKind::Topic) out.push_back(o->graphicOfItem(o->itemAtRow(row)));
        return out;
    };
    auto edited = [&]() -> Graphic* { return o->isEditingTitle() ? o->graphicOfItem(o->editedItem()) : nullptr; };
    auto edit = [&](Graphic* g) {
        ZDOutlineNode* n = nodeOf(g);
        ASSERT_NE(n, nullptr);
        cc->selectAndEditItem(n);
        ASSERT_TRUE(settled());
        ASSERT_EQ(edited(), g);
        ASSERT_TRUE(keys::hasQtFocus(*w, o->editingField()));
    };
    auto type = [&](const std::string& text) {
        keys::typeText(*w, text);
        ASSERT_TRUE(settled());
    };
    auto press = [&](keys::Key k, bool shift = false) {
        keys::typeKey(*w, k, shift);
        ASSERT_TRUE(settled());
    };

    // Return: "Zwei" stays, and a new topic right after it is being edited.
    um->removeAllActions();
    ASSERT_NO_FATAL_FAILURE(edit(two.get()));
    type("Zwei");
    press(keys::Key::Return);
    EXPECT_EQ(textOf(two.get()), "Zwei");
    ASSERT_EQ(topics().size(), 3u);
    Graphic* added = edited();
    ASSERT_NE(added, nullptr) << "the new topic is being edited";
    ASSERT_NE(added, two.get());
    ZDOutlineNode* twoNode = nodeOf(two.get());
    ASSERT_NE(twoNode, nullptr);
    ASSERT_NE(nodeOf(added), nullptr);
    EXPECT_EQ(nodeOf(added)->parentNode(), twoNode->parentNode());
    EXPECT_EQ(twoNode->parentNode()->indexOfChild(nodeOf(added)), twoNode->parentNode()->indexOfChild(twoNode) + 1);

    // Ctrl+Return ends the editing and adds nothing.
    keys::typeCommandKey(*w, keys::Key::Return);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(topics().size(), 3u);
    EXPECT_EQ(w->firstResponder(), o);

    // The new topic and the typed text undo one at a time.
    ASSERT_TRUE(um->canUndo());
    um->undo();
    ASSERT_TRUE(settled());
    EXPECT_EQ(topics().size(), 2u);
    EXPECT_EQ(textOf(two.get()), "Zwei");
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), "Typing");
    um->undo();
    EXPECT_EQ(textOf(two.get()), "Two");
    um->redo();
    um->redo();
    ASSERT_TRUE(settled());
    ASSERT_EQ(topics().size(), 3u);
    const std::vector<Graphic*> afterRedo = topics();
    Graphic* three = nullptr;
    for (Graphic* g : afterRedo)
        if (g != one.get() && g != two.get()) three = g;
    ASSERT_NE(three, nullptr);

    // Tab: the text stays, the topic becomes Zwei's child, and is still edited.
    ASSERT_NO_FATAL_FAILURE(edit(three));
    type("Drei");
    press(keys::Key::Tab);
    EXPECT_EQ(textOf(three), "Drei");
    ASSERT_NE(nodeOf(three), nullptr);
    EXPECT_EQ(nodeOf(three)->parentNode(), nodeOf(two.get()));
    EXPECT_EQ(edited(), three);

    // Shift+Tab: back beside Zwei, still edited.
    type("Vier");
    press(keys::Key::Tab, true);
    EXPECT_EQ(textOf(three), "Vier");
    ASSERT_NE(nodeOf(three), nullptr);
    EXPECT_EQ(nodeOf(three)->parentNode(), nodeOf(two.get())->parentNode());
    EXPECT_EQ(edited(), three);

    // Shift+Return: a new sibling (placed before the edited one; the rows
    // then show siblings in their order of places), being edited.
    type("Drei");
    press(keys::Key::Return, true);
    EXPECT_EQ(textOf(three), "Drei");
    ASSERT_EQ(topics().size(), 4u);
    Graphic* before = edited();
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before, three);
    ASSERT_NE(nodeOf(before), nullptr);
    EXPECT_EQ(nodeOf(before)->parentNode(), nodeOf(three)->parentNode());
    {
        const std::vector<Graphic*> rows = topics();
        const auto at = std::find(rows.begin(), rows.end(), before);
        ASSERT_NE(at, rows.end());
        ASSERT_NE(at + 1, rows.end()) << "the new topic's row comes last";
        EXPECT_EQ(*(at + 1), three) << "the new topic's row is not right before the edited one";
    }
    press(keys::Key::Escape);
    EXPECT_FALSE(o->isEditingTitle());
}

}  // namespace

namespace {

// A click on the "No Topics" row of an empty canvas, then typing at once, as
// the desktop delivers them: the click makes the first topic and edits it,
// so the typed text becomes that topic's text and nothing is lost.
TEST_F(SidebarRealLoopTest, AClickOnTheNoTopicsRowMakesATopicThatTakesTheTyping) {
    namespace keys = kit::keyboard::testing;
    DravelWindowController* wc = open(1);
    kit::Window* w = wc->window();
    w->makeKeyAndOrderFront();
    w->display();
    ZDModel* a = doc->canvas(0);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    kit::Application& app = kit::Application::shared();
    cc->setViewType(2);
    // A pass waits while a topic's text is typed.
    auto settled = [&] {
        for (int i = 0; i < 100; ++i) {
            if ((!cc->isPreparingToReload() || o->isEditingTitle()) && app.queuedEventCount() == 0) return true;
            app.runFor(0.05);
        }
        return false;
    };
    ASSERT_TRUE(settled());
    ASSERT_TRUE(a->graphics().empty());
    o->expandItem(a);
    o->tile();
    w->display();
    auto rowsOf = [&](ZDSidebarItemKind kind) {
        std::vector<long> out;
        for (long row = 0; row < o->numberOfRows(); ++row)
            if (o->kindOfItem(o->itemAtRow(row)) == kind) out.push_back(row);
        return out;
    };
    const std::vector<long> placeholders = rowsOf(ZDSidebarItemKind::Placeholder);
    ASSERT_EQ(placeholders.size(), 1u);

    const draw::Rect r = o->rectOfRow(placeholders.front());
    const draw::Point p = o->convertPointToView({r.midX(), r.midY()}, nullptr);
    app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, w));
    app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, w));
    app.runFor(0.1);
    ASSERT_TRUE(settled());

    ASSERT_EQ(a->graphics().size(), 1u) << "the click made the canvas's first topic";
    Graphic* made = a->graphics().front().get();
    EXPECT_TRUE(rowsOf(ZDSidebarItemKind::Placeholder).empty());
    ASSERT_EQ(rowsOf(ZDSidebarItemKind::Topic).size(), 1u);
    ASSERT_TRUE(o->isEditingTitle());
    EXPECT_EQ(o->graphicOfItem(o->editedItem()), made);
    const auto selected = wc->viewModel()->currentSelection()->selectedGraphics();
    EXPECT_TRUE(selected.size() == 1 && selected.front().get() == made) << "the canvas shows the new topic selected";

    keys::typeText(*w, "First");
    ASSERT_TRUE(settled());
    keys::typeCommandKey(*w, keys::Key::Return);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(static_cast<SolidGraphic*>(made)->textArea()->string(), "First");
    EXPECT_EQ(a->graphics().size(), 1u);
}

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
    auto settled = [&] {
        for (int i = 0; i < 100; ++i) {
            if (!cc->isPreparingToReload() && app.queuedEventCount() == 0) return true;
            app.runFor(0.05);
        }
        return false;
    };
    ASSERT_TRUE(settled());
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
        ASSERT_TRUE(settled());
        const std::size_t before = a->graphics().size();
        ASSERT_TRUE(app.sendAction(kit::Selector(action), nullptr, nullptr));  // as the menu item sends it
        ASSERT_TRUE(settled());
        ASSERT_GT(a->graphics().size(), before);
        Graphic* made = nullptr;
        for (const auto& g : a->graphics())
            if (!g->isLineGraphic() && g != one && g != two) made = g.get();
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(o->isEditingTitle()) << "the new topic is being edited";
        EXPECT_EQ(o->graphicOfItem(o->editedItem()), made);
        EXPECT_TRUE(keys::hasQtFocus(*w, o->editingField()));
        keys::typeText(*w, "Typed");
        ASSERT_TRUE(settled());
        keys::typeCommandKey(*w, keys::Key::Return);
        ASSERT_TRUE(settled());
        EXPECT_FALSE(o->isEditingTitle());
        EXPECT_EQ(textOf(made), "Typed");
        EXPECT_EQ(textOf(one.get()), "One");
        EXPECT_EQ(textOf(two.get()), "Two");
        // Back to One -> Two for the next command: the text, then the topic.
        while (um->canUndo()) um->undo();
        ASSERT_TRUE(settled());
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
    auto settled = [&] {
        for (int i = 0; i < 100; ++i) {
            if (!cc->isPreparingToReload() && app.queuedEventCount() == 0) return true;
            app.runFor(0.05);
        }
        return false;
    };
    wc->displayModel(second);
    auto box = addBox(second, 10, 10);
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(box);
    ASSERT_TRUE(settled());
    ZDTabbedInspector* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_NE(tabbed, nullptr);
    auto inspectsBox = [&] {
        for (const auto& g : tabbed->inspectedObjects())
            if (g == box) return true;
        return false;
    };
    wc->updateInspectorSidebar();
    ASSERT_TRUE(settled());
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
        ASSERT_TRUE(settled());
    }
    ASSERT_EQ(wc->window()->firstResponder(), o);
    ASSERT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{second});
    ASSERT_FALSE(o->isFallbackSelection());
    const std::string del = "\x7f";
    app.postEvent(kit::Event::key(kit::EventType::KeyDown, del, del, 0, 0, false, wc->window()));
    app.postEvent(kit::Event::key(kit::EventType::KeyUp, del, del, 0, 0, false, wc->window()));
    app.runFor(0.1);
    ASSERT_TRUE(settled());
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
