// The sidebar on the real event loop (real clock, bounded waits), beside a
// canvas view of its own: a model change comes back as one reload pass, a
// thumbnail drawn on the worker arrives in its row, and presses, clicks and
// keys posted into the application's queue reach the rows, their fields and
// the canvas selection as the desktop delivers them.
#include <algorithm>

#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/KeyboardTesting.h"
#include "kit/Menu.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/ZDSidebarImages.h"
#include "support/OnRealLoop.h"
#include "tests/sidebar/SidebarHost.h"

using canvashost::addBox;

namespace {

class SidebarRealLoopTest : public testsupport::OnRealLoop<sidebarhost::SidebarHostTest> {
protected:
    // The host starts on the manual clock: the real one from here.
    void open(int n = 1) {
        SidebarHostTest::open(n);
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    // At most five seconds for the events and the reload pass.
    bool settled() {
        for (int i = 0; i < 100; ++i) {
            if (!cc->isPreparingToReload() && app->queuedEventCount() == 0) return true;
            app->runFor(0.05);
        }
        return false;
    }
    std::vector<Graphic*> selectedOnCanvas() {
        std::vector<Graphic*> out;
        for (const auto& g : viewModel()->currentSelection()->selectedGraphics()) out.push_back(g.get());
        return out;
    }
    // How many times the sidebar sent the window this command.
    long sentCount(const std::string& command) const {
        return std::count(commands.sent.begin(), commands.sent.end(), command);
    }
};

TEST_F(SidebarRealLoopTest, AChangeReloadsOnceAndTheThumbnailArrives) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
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

// Delete pressed on object rows, each press through the window's event
// dispatch: the rows and the canvas show the same selection after each
// press, and Delete only takes what both show.
TEST_F(SidebarRealLoopTest, DeleteFromObjectRowsKeepsTheRowsAndTheCanvasInStep) {
    // Two canvases: a Delete that reached a canvas row would remove a canvas.
    open(2);
    window()->orderFront();
    window()->display();
    ZDModel* a = canvasAt(0);
    // Rows front first: Line, Box A, T1, Rectangle.
    auto rectangle = addBox(a, 10, 10);
    auto t1 = addBox(a, 80, 10, "Hello");
    auto boxA = addBox(a, 150, 10);
    auto line = addBox(a, 220, 10);
    ASSERT_TRUE(settled());
    o->expandItem(a);
    o->expandItem(a->combinedLayers().front().get());
    o->tile();
    window()->display();
    // The first click selects the row, the second (on the selected row) gives the sidebar the keys.
    auto click = [&](Graphic* g) {
        const draw::Rect r = o->rectOfRow(o->rowForItem(g));
        const draw::Point p = o->convertPointToView({r.midX(), r.midY()}, nullptr);
        for (int i = 0; i < 2; ++i) {
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, window()));
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, window()));
            app->runFor(0.1);
            ASSERT_TRUE(settled());
        }
        ASSERT_EQ(window()->firstResponder(), o);
    };
    auto pressDelete = [&] {
        const std::string del = "\x7f";
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, del, del, 0, 0, false, window()));
        app->postEvent(kit::Event::key(kit::EventType::KeyUp, del, del, 0, 0, false, window()));
        app->runFor(0.1);
        ASSERT_TRUE(settled());
    };
    // The graphics of the selected rows, and those selected on the canvas.
    auto rowGraphics = [&] {
        std::vector<Graphic*> out;
        for (long row : o->selectedRowIndexes())
            if (Graphic* g = o->graphicOfItem(o->itemAtRow(row))) out.push_back(g);
        return out;
    };
    auto canvasGraphics = [&] { return selectedOnCanvas(); };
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
    EXPECT_EQ(portfolio.models().size(), 2u) << "nor a canvas";
    EXPECT_EQ(sentCount("removeCanvases"), 0) << "nor a canvas";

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
    EXPECT_EQ(undo->undoActionName(), "Delete Graphic");
}

// Clicks and right-clicks on rows through the window's event dispatch, with
// the keyboard focus in the canvas: a click that only selects a row leaves
// the focus in the canvas; a click on the selected row, a double click or an
// Alt-click gives the sidebar the focus; a right-click on a row not
// selected selects it, on the canvas too, before its menu shows.
TEST_F(SidebarRealLoopTest, ClicksOnRowsSelectThemAndMoveTheFocusOnlyWhenAsked) {
    open(1);
    // The active window: the click that activates a window gives the outline the keys.
    window()->makeKeyAndOrderFront(nullptr);
    window()->display();
    ZDModel* a = canvasAt(0);
    auto one = addBox(a, 10, 10);
    auto two = addBox(a, 80, 10);
    auto three = addBox(a, 150, 10);
    ASSERT_TRUE(settled());
    o->expandItem(a);
    o->expandItem(a->combinedLayers().front().get());
    o->tile();
    window()->display();
    kit::View* canvasView = gv;
    ASSERT_NE(canvasView, nullptr);
    window()->makeFirstResponder(canvasView);
    ASSERT_EQ(window()->firstResponder(), canvasView);
    auto rowPoint = [&](Graphic* g) {
        const draw::Rect r = o->rectOfRow(o->rowForItem(g));
        return o->convertPointToView({r.midX(), r.midY()}, nullptr);
    };
    auto click = [&](Graphic* g, unsigned modifiers, int count) {
        const draw::Point p = rowPoint(g);
        kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, p, window());
        kit::Event up = kit::Event::mouse(kit::EventType::LeftMouseUp, p, window());
        down.modifierFlags = up.modifierFlags = modifiers;
        down.clickCount = up.clickCount = count;
        app->postEvent(down);
        app->postEvent(up);
        app->runFor(0.1);
        ASSERT_TRUE(settled());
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
        auto* focused = dynamic_cast<kit::View*>(window()->firstResponder());
        EXPECT_EQ(focused && focused->isDescendantOf(o), s.sidebarFocused) << "a double click also renames";
    }
    // Back in the canvas, a click on a row that is not selected leaves it there; an Alt-click takes it.
    window()->makeFirstResponder(canvasView);
    click(one.get(), 0, 1);
    EXPECT_EQ(window()->firstResponder(), canvasView);
    click(two.get(), alt, 1);
    EXPECT_EQ(window()->firstResponder(), o);

    // A right-click on a row that is not selected: that row alone, on the canvas too, when the menu shows.
    std::vector<Graphic*> shownWith;
    bool shown = false;
    kit::Menu::setPopUpHandler([&](kit::Menu&) {
        shown = true;
        shownWith = selectedOnCanvas();
        return -1L;
    });
    kit::Event right = kit::Event::mouse(kit::EventType::RightMouseDown, rowPoint(three.get()), window());
    app->postEvent(right);
    app->postEvent(kit::Event::mouse(kit::EventType::RightMouseUp, rowPoint(three.get()), window()));
    app->runFor(0.1);
    ASSERT_TRUE(settled());
    kit::Menu::setPopUpHandler(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(shownWith, std::vector<Graphic*>{three.get()});
    std::vector<Graphic*> rows;
    for (long row : o->selectedRowIndexes()) rows.push_back(o->graphicOfItem(o->itemAtRow(row)));
    EXPECT_EQ(rows, std::vector<Graphic*>{three.get()});
}

// The sidebar's selection is never empty, through the window's event
// dispatch: a Ctrl-click on the only selected row, and a click on the
// triangle of the layer that holds the selected graphic, each leave the
// current canvas's row selected, and the canvas keeps its selection.
TEST_F(SidebarRealLoopTest, ClearingTheRowsLeavesTheCurrentCanvasRowSelected) {
    open(2);
    window()->makeKeyAndOrderFront(nullptr);
    window()->display();
    ZDModel* a = canvasAt(0);
    auto box = addBox(a, 10, 10);
    ASSERT_TRUE(settled());
    ZDLayer* layer = a->combinedLayers().front().get();
    o->expandItem(a);
    o->expandItem(layer);
    o->tile();
    window()->display();
    auto clickAt = [&](draw::Point p, unsigned modifiers) {
        kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, p, window());
        kit::Event up = kit::Event::mouse(kit::EventType::LeftMouseUp, p, window());
        down.modifierFlags = up.modifierFlags = modifiers;
        app->postEvent(down);
        app->postEvent(up);
        app->runFor(0.1);
        ASSERT_TRUE(settled());
    };
    auto clickRow = [&](kit::OutlineItem item, unsigned modifiers) {
        const draw::Rect r = o->rectOfRow(o->rowForItem(item));
        clickAt(o->convertPointToView({r.midX(), r.midY()}, nullptr), modifiers);
    };
    const kit::IndexSet canvasRow{o->rowForItem(a)};

    clickRow(box.get(), 0);
    ASSERT_EQ(o->selectedRowIndexes(), kit::IndexSet{o->rowForItem(box.get())});
    ASSERT_EQ(selectedOnCanvas(), std::vector<Graphic*>{box.get()});
    clickRow(box.get(), kit::EventModifierFlags::Command);
    EXPECT_EQ(o->selectedRowIndexes(), canvasRow) << "Ctrl-click on the only selected row";
    EXPECT_EQ(selectedOnCanvas(), std::vector<Graphic*>{box.get()});
    EXPECT_EQ(viewModel()->currentModel().get(), a);
    // No click or key chose that row: Delete, Cut and Duplicate leave the
    // canvas alone, which still shows the shape selected.
    ASSERT_TRUE(o->isFallbackSelection());
    const int beeps = app->beepCount();
    for (const char* key : {"\x7f", "\x7f"}) {
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, key, key, 0, 0, false, window()));
        app->postEvent(kit::Event::key(kit::EventType::KeyUp, key, key, 0, 0, false, window()));
        app->runFor(0.1);
        ASSERT_TRUE(settled());
    }
    EXPECT_EQ(portfolio.models().size(), 2u);
    EXPECT_EQ(sentCount("removeCanvases"), 0);
    EXPECT_EQ(box->model(), a);
    EXPECT_EQ(app->beepCount(), beeps + 2);
    for (const char* action : {"delete:", "duplicate:", "cut:"}) {
        kit::MenuItem item(action, kit::Selector(action), "");
        EXPECT_FALSE(o->validateMenuItem(item)) << action;
    }
    o->tryToPerform(kit::Selector("duplicate:"), nullptr);
    o->tryToPerform(kit::Selector("cut:"), nullptr);
    EXPECT_EQ(portfolio.models().size(), 2u);
    EXPECT_EQ(sentCount("removeCanvases") + sentCount("duplicateWorksheet"), 0);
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

// Escape in a topic's field, pressed through the window's event dispatch:
// what was typed stays as the topic's text, one "Typing" step that undoes
// to the old text (and the row shows it again), and the outline keeps the
// focus. Escape on an unchanged topic adds no step; on a canvas row it
// still cancels.
TEST_F(SidebarRealLoopTest, EscapeInATopicsFieldKeepsTheTypedText) {
    open(1);
    window()->orderFront();
    window()->display();
    ZDModel* a = canvasAt(0);
    auto box = addBox(a, 10, 10, "Old");
    fnd::UndoManager* um = undo;
    cc->setViewType(2);
    ASSERT_TRUE(settled());
    o->expandItem(a);
    o->tile();
    window()->display();
    auto textOfBox = [&] { return static_cast<SolidGraphic*>(box.get())->textArea()->string(); };
    auto topicRow = [&] {
        for (long row = 0; row < o->numberOfRows(); ++row)
            if (o->kindOfItem(o->itemAtRow(row)) == ZDSidebarItemKind::Topic && o->graphicOfItem(o->itemAtRow(row)) == box.get())
                return row;
        return -1L;
    };
    auto press = [&](const std::string& chars) {
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, chars, chars, 0, 0, false, window()));
        app->postEvent(kit::Event::key(kit::EventType::KeyUp, chars, chars, 0, 0, false, window()));
        app->runFor(0.05);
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
    EXPECT_EQ(window()->firstResponder(), o);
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

// Return, Tab and Shift+Tab typed into a topic's field, as the desktop types
// them into its line edit: each commits the typed text, then adds a topic
// after the edited one (Shift+Return: before it), indents or outdents it, and
// editing goes on in the topic it leads to. The commit and the new topic are
// separate undo steps. Ctrl+Return only ends the editing.
TEST_F(SidebarRealLoopTest, ReturnAndTabInATopicsFieldCommitThenGoOnOutlining) {
    namespace keys = kit::keyboard::testing;
    open(1);
    kit::Window* w = window();
    w->makeKeyAndOrderFront();
    w->display();
    ZDModel* a = canvasAt(0);
    auto one = addBox(a, 10, 10, "One");
    auto two = addBox(a, 10, 90, "Two");
    fnd::UndoManager* um = undo;
    cc->setViewType(2);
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

// A click on the "No Topics" row of an empty canvas, then typing at once, as
// the desktop delivers them: the click makes the first topic and edits it,
// so the typed text becomes that topic's text and nothing is lost.
TEST_F(SidebarRealLoopTest, AClickOnTheNoTopicsRowMakesATopicThatTakesTheTyping) {
    namespace keys = kit::keyboard::testing;
    open(1);
    kit::Window* w = window();
    w->makeKeyAndOrderFront();
    w->display();
    ZDModel* a = canvasAt(0);
    cc->setViewType(2);
    // A pass waits while a topic's text is typed.
    auto settledWhileTyping = [&] {
        for (int i = 0; i < 100; ++i) {
            if ((!cc->isPreparingToReload() || o->isEditingTitle()) && app->queuedEventCount() == 0) return true;
            app->runFor(0.05);
        }
        return false;
    };
    ASSERT_TRUE(settledWhileTyping());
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
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, w));
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, w));
    app->runFor(0.1);
    ASSERT_TRUE(settledWhileTyping());

    ASSERT_EQ(a->graphics().size(), 1u) << "the click made the canvas's first topic";
    Graphic* made = a->graphics().front().get();
    EXPECT_TRUE(rowsOf(ZDSidebarItemKind::Placeholder).empty());
    ASSERT_EQ(rowsOf(ZDSidebarItemKind::Topic).size(), 1u);
    ASSERT_TRUE(o->isEditingTitle());
    EXPECT_EQ(o->graphicOfItem(o->editedItem()), made);
    const auto selected = viewModel()->currentSelection()->selectedGraphics();
    EXPECT_TRUE(selected.size() == 1 && selected.front().get() == made) << "the canvas shows the new topic selected";

    keys::typeText(*w, "First");
    ASSERT_TRUE(settledWhileTyping());
    keys::typeCommandKey(*w, keys::Key::Return);
    ASSERT_TRUE(settledWhileTyping());
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(static_cast<SolidGraphic*>(made)->textArea()->string(), "First");
    EXPECT_EQ(a->graphics().size(), 1u);
}

}  // namespace
