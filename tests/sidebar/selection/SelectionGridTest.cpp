// The Selection view in a window of its own: grid clicks (plain, Shift,
// Command, a dragged block), focus, badges, Delete, the filter matrix's
// gestures, the bars' separators and the view's layout.
#include <cairo.h>

#include "tests/sidebar/SidebarHost.h"
#include "draw/Context.h"
#include "DravelShapes/StyleElements.h"
#include "ZorvFoundation/ZFPreference.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "gadgets.subproj/ZDModeController.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "kit/DraggingSession.h"
#include "kit/Pasteboard.h"
#include "foundation/UndoManager.h"
#include "kit/Event.h"
#include "kit/PopUpButton.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "sidebar/selection/ZDFilterMatrix.h"
#include "sidebar/selection/ZDSelectionViewController.h"
#include "sidebar/selection/ZDSidebarBars.h"

using canvashost::addBox;

namespace {

// Drives the selection grid with synthetic mouse, key and drag events in a real window and
// compares cell states with the canvas's own selection. Graphics go onto a canvas, refresh() runs
// the queued updates that rebuild or recount the bins, and press() then plays a gesture against
// the cells. The controller's counts of big and little updates tell a rebuild from a recount. A
// derived fixture adds style drops and drags out of the grid, while a separate one runs the filter
// matrix on its own with a counting target. The last tests lay out the bars and the background
// view without any window.
class SelectionGridTest : public sidebarhost::SidebarHostTest {
protected:
    // The order matters: the stored filter is reset before the controller exists, the canvas and
    // tool modes are in place before the controller gets its window, and the view is in the window
    // before the two appear calls, the first of which leads to the bins being built.
    void SetUp() override {
        SidebarHostTest::SetUp();
        // The filter is a user default: every test starts from the default
        // filter, whatever an earlier test or run left stored.
        ZFPreference::preferenceForKey(SelectionFilterPreferenceKey)->restoreDefaultValue();
        open(1);
        // The window's tool modes: a grid's click may ask them for the selection tool.
        toolModes = std::make_shared<ZDModeController>(&host);
        toolModes->setViewModel(&host.model);
        useToolModes(toolModes);
        toolModes->switchToSelectionMode();
        window()->makeKeyAndOrderFront();
        controller = std::make_unique<ZDSelectionViewController>();
        controller->setDocumentWindow(host);
        // The content view takes over the view, so the fixture keeps only the controller and
        // reaches the grid through it.
        window()->contentView()->addSubview(controller->takeView());
        controller->viewWillAppear();
        controller->viewDidAppear();
    }
    // The controller is invalidated and the tool modes let go of the model while the host is still
    // up, because the base TearDown comes after them. The null checks matter when SetUp stops
    // early, since GoogleTest runs TearDown even then. The filter is restored last, so what a test
    // stored does not outlive it.
    void TearDown() override {
        if (controller) controller->invalidate();
        if (toolModes) toolModes->setViewModel(nullptr);
        SidebarHostTest::TearDown();
        ZFPreference::preferenceForKey(SelectionFilterPreferenceKey)->restoreDefaultValue();
    }
    // n boxes of n different fills: n bins.
    std::vector<std::shared_ptr<Graphic>> boxes(int n) {
        std::vector<std::shared_ptr<Graphic>> out;
        for (int i = 0; i < n; ++i) {
            // The boxes stand 60 points apart in one row, and a second call puts its boxes at the
            // same places.
            auto g = addBox(canvasAt(0), 60.0 * i, 10);
            auto f = g->fillStyle() ? g->fillStyle() : std::make_shared<const FillStyleElement>();
            // The gray is i / n, so three boxes get 0, 1/3 and 2/3. Two calls with the same n give
            // the same grays, which is how a test gets several members into a bin.
            g->setFillStyle(f->styleWithColor(draw::Color::calibratedGray(i / double(n), 1))->styleWithDraws(true), nullptr);
            out.push_back(g);
        }
        return out;
    }
    // Updates are queued on the main run loop rather than done at once, so bins and counts are
    // stale until this runs. Three passes also pick up work that was queued while an earlier pass
    // was being handled.
    void refresh() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
    // The one member of each bin, in cell order (the canvas lists its
    // graphics front first, so this is not the order they were added in).
    std::vector<std::shared_ptr<Graphic>> inCellOrder() {
        std::vector<std::shared_ptr<Graphic>> out;
        // Blank cells at the end of the last row have no bin and are skipped. As they come after
        // the filled ones, an index into the result is also the cell's index, provided that the
        // bins have one member apiece.
        for (GraphicCell* cell : grid()->cells())
            if (auto bin = cell->bin()) out.push_back(bin->sharedSampleGraphic());
        return out;
    }
    GraphicMatrix* grid() { return controller->selectionMatrix(); }
    std::shared_ptr<ZDModeController> toolModes;
    // This is the selection of the first canvas only; a test with more canvases has to ask the
    // model for the others.
    ZDSelection* selection() { return (&host.model)->selectionForModel(canvasAt(0)).get(); }
    draw::Point cellPoint(int row, int column) {
        draw::Rect f = grid()->cellFrameAtRow(row, column);
        // With 70-point cells the point lies 25 points below the cell's top, inside the picture
        // area and clear of the badge. The null view converts it to window coordinates, which
        // mouse events carry.
        return grid()->convertPointToView({f.midX(), f.midY() - 10}, nullptr);
    }
    // A press at (row, column) with modifiers, dragged over the given cells, released at the last.
    void press(int row, int column, unsigned modifiers = 0, int clicks = 1,
               std::vector<std::pair<int, int>> over = {}) {
        // The release happens where the last drag ended, or on the pressed cell when there was no
        // drag.
        draw::Point last = cellPoint(row, column);
        for (auto [r, c] : over) {
            last = cellPoint(r, c);
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, last, window(), modifiers));
        }
        // Drags and release are queued before mouseDown() is called, because the grid follows the
        // mouse inside that call and takes the later events from the queue. Posted afterwards,
        // they would come too late for it.
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, last, window(), modifiers));
        grid()->mouseDown(
            kit::Event::mouse(kit::EventType::LeftMouseDown, cellPoint(row, column), window(), modifiers, clicks));
        // A press that only moves the focus may leave its drags and release unread; they must not
        // reach the next press.
        app->discardEventsMatchingMask(kit::EventMasks::Any);
    }
    // Indices run row by row: in a grid of 5 columns, cell (1, 2) is 1 * 5 + 2 = 7.
    std::vector<int> onCells() {
        std::vector<int> out;
        auto cells = grid()->cells();
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i]->state()) out.push_back(int(i));
        return out;
    }

    // Declared after toolModes and so destroyed before it, when the fixture itself goes away after
    // TearDown.
    std::unique_ptr<ZDSelectionViewController> controller;
};

TEST_F(SelectionGridTest, CellsFillTheWidthAndTheFirstShowingBinsTheCurrentCanvas) {
    // 260 points wide: cells of 52 x 70 in 5 columns.
    EXPECT_EQ(grid()->cellSize(), (draw::Size{52, 70}));
    // At 260 points, 260 / 52 gives 5 columns, and 7 bins then need 2 rows with three blank cells
    // at the end.
    boxes(7);
    refresh();
    EXPECT_EQ(grid()->numberOfColumns(), 5);
    EXPECT_EQ(grid()->numberOfRows(), 2);
    EXPECT_EQ(controller->selectionHelper().selectionBins().size(), 7u);
    // All Canvases is entry 0 and the separator entry 1, so the first canvas is entry 2.
    EXPECT_EQ(controller->modelNamesButton()->indexOfSelectedItem(), 2) << "the current canvas's entry";
    EXPECT_TRUE(controller->emptySelectionTitle()->isHidden());
}

TEST_F(SelectionGridTest, APlainClickSelectsTheBinAndLeavesTheFocusUntilTheCellIsOn) {
    boxes(3);
    refresh();
    auto g = inCellOrder();
    ASSERT_EQ(g.size(), 3u);
    // Kept for comparison, as a single click on a cell that is off must not move the focus.
    kit::Responder* before = window()->firstResponder();
    press(0, 1);
    EXPECT_TRUE(selection()->graphicIsSelected(g[1].get()));
    EXPECT_EQ(selection()->count(), 1u);
    EXPECT_EQ(window()->firstResponder(), before) << "the canvas keeps the focus";
    refresh();
    EXPECT_EQ(onCells(), std::vector<int>{1});
    // A second click on the cell that is on only gives the grid the focus.
    press(0, 1);
    EXPECT_EQ(window()->firstResponder(), grid());
    EXPECT_EQ(host.lastKeyView(), grid()) << "the grid is the window's last key view now";
    // The count is unchanged, so the second press neither toggled the bin nor selected anything
    // anew.
    EXPECT_EQ(selection()->count(), 1u);
}

TEST_F(SelectionGridTest, ADoubleClickOnAnOffCellTakesTheFocusAndSelects) {
    boxes(2);
    refresh();
    auto g = inCellOrder();
    ASSERT_EQ(g.size(), 2u);
    // Only one mouse-down with a click count of 2 is sent, with no single click before it, so this
    // one event has to do both the focusing and the selecting.
    press(0, 0, 0, 2);
    EXPECT_EQ(window()->firstResponder(), grid());
    EXPECT_TRUE(selection()->graphicIsSelected(g[0].get()));
}

TEST_F(SelectionGridTest, ShiftExtendsFromTheFirstCellThatIsOn) {
    boxes(10);
    refresh();
    auto g = inCellOrder();
    ASSERT_EQ(g.size(), 10u);
    ASSERT_EQ(grid()->numberOfRows(), 2);
    // The first case runs backwards, from anchor 7 to cell 2, and fills 2 to 7; the second runs
    // forwards from 1 to 4. With no cell on there is no anchor, and just the clicked cell is
    // turned on.
    struct Case {
        int anchor;  // -1: none on
        int clicked;
        std::vector<int> on;
    } cases[] = {{7, 2, {2, 3, 4, 5, 6, 7}}, {1, 4, {1, 2, 3, 4}}, {-1, 3, {3}}};
    for (auto& c : cases) {
        (&host.model)->deselectAllGraphics();
        // No refresh() runs between the cases, so the cells are turned off here as well as the
        // canvas's selection; otherwise a cell left on by the previous case could act as the
        // anchor.
        grid()->deselectAllCells();
        // Turning the anchor cell on also selects its bin's graphic, which is why the count below
        // can include it.
        if (c.anchor >= 0) grid()->cells()[std::size_t(c.anchor)]->setState(1);
        press(c.clicked / 5, c.clicked % 5, kit::EventModifierFlags::Shift);
        EXPECT_EQ(onCells(), c.on) << "anchor " << c.anchor << " click " << c.clicked;
        for (int i : c.on) EXPECT_TRUE(selection()->graphicIsSelected(g[std::size_t(i)].get()));
        // With one graphic per bin, the number of selected graphics equals the number of cells
        // that are on.
        EXPECT_EQ(selection()->count(), c.on.size());
    }
}

TEST_F(SelectionGridTest, CommandTogglesOneBin) {
    boxes(3);
    refresh();
    auto g = inCellOrder();
    ASSERT_EQ(g.size(), 3u);
    press(0, 0);
    press(0, 2, kit::EventModifierFlags::Command);
    EXPECT_EQ(onCells(), (std::vector<int>{0, 2}));
    // Cell 0 is already on. A plain press there could merely take the focus, while Command turns
    // the cell off and leaves cell 2 alone.
    press(0, 0, kit::EventModifierFlags::Command);
    EXPECT_EQ(onCells(), std::vector<int>{2});
    EXPECT_FALSE(selection()->graphicIsSelected(g[0].get()));
    EXPECT_TRUE(selection()->graphicIsSelected(g[2].get()));
}

TEST_F(SelectionGridTest, DraggingSelectsTheBlockAndShrinksItBack) {
    boxes(10);
    refresh();
    auto g = inCellOrder();
    ASSERT_EQ(g.size(), 10u);
    // The block spans the rectangle between the pressed cell and the one under the mouse: rows 0
    // to 1 and columns 0 to 2 give cells 0, 1, 2 and 5, 6, 7. Cell 2 is included although the
    // mouse never passed over it.
    press(0, 0, 0, 1, {{0, 1}, {1, 2}});
    EXPECT_EQ(onCells(), (std::vector<int>{0, 1, 2, 5, 6, 7}));
    EXPECT_EQ(selection()->count(), 6u);
    for (int i : {0, 1, 2, 5, 6, 7}) EXPECT_TRUE(selection()->graphicIsSelected(g[std::size_t(i)].get())) << i;
    // The grid has no focus yet and (0, 0) is on: that press only focuses.
    press(0, 0, 0, 1, {{1, 2}, {0, 1}});
    EXPECT_EQ(window()->firstResponder(), grid());
    // Had the queued drag been followed, the block would have shrunk to two cells, so a count of 6
    // shows that it was ignored.
    EXPECT_EQ(selection()->count(), 6u);
    // Focused, the same drag out to (1, 2) and back to (0, 1) leaves the first two.
    press(0, 0, 0, 1, {{1, 2}, {0, 1}});
    // At (1, 2) the block again covers six cells; going back to (0, 1) leaves row 0, columns 0 to
    // 1, and the four cells it no longer covers are turned off.
    EXPECT_EQ(onCells(), (std::vector<int>{0, 1}));
    EXPECT_EQ(selection()->count(), 2u);
    EXPECT_TRUE(selection()->graphicIsSelected(g[1].get()));
}

TEST_F(SelectionGridTest, AClickPastTheLastRowSelectsTheBinAboveAndAnEmptySpotSelectsNothing) {
    boxes(7);
    refresh();
    auto g = inCellOrder();
    ASSERT_EQ(g.size(), 7u);
    ASSERT_EQ(grid()->numberOfRows(), 2);
    // Below the grid's cells under column 1: its last-row cell shows bin 6.
    const draw::Rect f = grid()->cellFrameAtRow(1, 1);
    // The point is 20 points under the last row and inside no cell, so press(), which aims at
    // cells, cannot be used. The row is capped to the last one and the column is still 1, which
    // makes cell 1 * 5 + 1 = 6.
    const draw::Point below = grid()->convertPointToView({f.midX(), f.maxY() + 20}, nullptr);
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, below, window()));
    grid()->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, below, window()));
    app->discardEventsMatchingMask(kit::EventMasks::Any);
    EXPECT_EQ(onCells(), std::vector<int>{6});
    EXPECT_TRUE(selection()->graphicIsSelected(g[6].get()));
    // Column 3 of the last row is past the last bin: the selection is cleared.
    press(1, 3);
    EXPECT_TRUE(onCells().empty());
    EXPECT_EQ(selection()->count(), 0u);
}

TEST_F(SelectionGridTest, IndicesArePastTheEdgesOrCapped) {
    boxes(3);
    refresh();
    // An x of exactly 0 already counts as left of the first column. Callers therefore have to
    // expect -1 on this side, and cellAtRow() answers a negative row with null.
    EXPECT_EQ(grid()->columnUnderPoint({0, 10}), -1);
    EXPECT_EQ(grid()->rowUnderPoint({10, -5}), -1);
    EXPECT_EQ(grid()->cellAtRow(-1, 0), nullptr);
    // Past the far edges the last index is returned instead of -1, here column 4 of 5. This is
    // what lets a click below the grid reach the last row.
    EXPECT_EQ(grid()->columnUnderPoint({1000, 10}), grid()->numberOfColumns() - 1);
    EXPECT_EQ(grid()->rowUnderPoint({10, 1000}), grid()->numberOfRows() - 1);
}

TEST_F(SelectionGridTest, BadgesCountSelectedAndAllMembers) {
    // Two digits on both sides of a three-digit total is where the badge breaks: "12/120" goes
    // onto two lines in the small size, while "9/120", one character shorter, stays on one line in
    // the normal size.
    struct Case {
        unsigned long selected, all;
        const char* text;
        bool small;
    } cases[] = {{1, 3, "1/3", false}, {12, 120, "12/\n120", true}, {9, 120, "9/120", false}};
    for (auto& c : cases) {
        auto bin = std::make_shared<ZDSelectionSlabBin>();
        // The second argument tells whether the member counts as selected, so 1 of 3 marks only
        // the first one.
        for (unsigned long i = 0; i < c.all; ++i)
            bin->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 5, 5}), i < c.selected);
        // This cell refers to the grid but is not one of its cells, so no update touches the bin
        // it is given.
        GraphicCell cell(grid());
        cell.setBin(bin);
        bool small = false;
        EXPECT_EQ(cell.badgeText(&small), c.text);
        EXPECT_EQ(small, c.small) << c.text;
        cell.resetState();
        // The state is on only when the whole bin is selected. None of the three cases gets there,
        // so 0 is expected although the background is coloured.
        EXPECT_EQ(cell.state(), c.selected == c.all ? 1 : 0);
        EXPECT_NE(cell.backgroundColor().alpha(), 0.0) << "a partly selected bin shows the colour";
    }
    GraphicCell unbound(grid());
    unbound.setBin(std::make_shared<ZDSelectionSlabBin>());
    EXPECT_EQ(unbound.backgroundColor().alpha(), 0.0);
}

TEST_F(SelectionGridTest, PictureGeometry) {
    // The well is inset by 2 points and square: 50 - 2 * 2 = 46, whatever the cell's height. The
    // picture lies another 4 points in, at (16, 26), with a side of 46 - 2 * 4 = 38.
    EXPECT_EQ(GraphicCell::imageWellFrameForCellFrame({10, 20, 50, 70}), (draw::Rect{12, 22, 46, 46}));
    EXPECT_EQ(GraphicCell::pictureFrameForCellFrame({10, 20, 50, 70}), (draw::Rect{16, 26, 38, 38}));
    // The line picture's points, in the half-scale space.
    auto straight = GraphicCell::linePicturePoints({38, 38}, 0);
    auto other = GraphicCell::linePicturePoints({38, 38}, 2);
    // At half scale, a 38-point picture is a space of 76 by 76. The middle point (38, 38) is thus
    // its centre, and the start (6, 70) lies 6 points from the left and bottom edges. The other
    // line type moves the middle point to x = 19.
    EXPECT_EQ(straight[1], (draw::Point{38, 38}));
    EXPECT_EQ(other[1], (draw::Point{19, 38}));
    EXPECT_EQ(straight[0], (draw::Point{6, 70}));
    // 0.13 * 200 = 26, which is 12 points less than the picture's 38, so the longer side decides
    // and a margin is kept. The 10-point group would fit at a larger scale but stays at 1: groups
    // are shrunk, not enlarged.
    EXPECT_NEAR(GraphicCell::groupPictureScale({0, 0, 200, 100}, {0, 0, 38, 38}), 0.13, 1e-9);
    EXPECT_EQ(GraphicCell::groupPictureScale({0, 0, 10, 10}, {0, 0, 38, 38}), 1.0);
    EXPECT_EQ(GraphicCell::letterSize(24), 14);
    EXPECT_EQ(GraphicCell::letterSize(10), 10);
}

TEST_F(SelectionGridTest, TheCachedPictureIsRedrawnOnlyAfterTheSampleChanged) {
    auto g = boxes(1);
    refresh();
    // The picture is cached when the cell is first drawn, so the window has to be displayed before
    // the cache can be looked at.
    window()->display();
    GraphicCell* cell = grid()->cells().front();
    ASSERT_NE(cell->cachedImage(), nullptr);
    const long redraws = cell->cacheRedraws();
    // A plain redraw of the grid must reuse the cached picture; otherwise scrolling or a selection
    // change would render the sample again.
    grid()->setNeedsDisplay(true);
    window()->display();
    EXPECT_EQ(cell->cacheRedraws(), redraws);
    g[0]->setFillStyle(g[0]->fillStyle()->styleWithColor(draw::Color::redColor()), nullptr);
    // The change to the fill reaches the cell through a queued update, so this comes before the
    // display; drawing first would still show the old picture.
    refresh();
    window()->display();
    EXPECT_GT(cell->cacheRedraws(), redraws);
}

TEST_F(SelectionGridTest, DeleteRemovesTheSelectedMembersWithUndoButNotInAReadOnlyDocument) {
    boxes(2);
    refresh();
    auto g = inCellOrder();
    ASSERT_EQ(g.size(), 2u);
    press(0, 0);
    // The bin's selected count is brought up to date by the queued update, not by the press
    // itself, and the assertion below relies on it.
    refresh();
    ASSERT_EQ(grid()->cells()[0]->selectedCount(), 1u);
    // The forward Delete key arrives as a function-key code point with the Function flag; the next
    // test sends the plain DEL character without flags. The grid handles both.
    const std::string del = kit::utf8FromCodePoint(kit::FunctionKey::Delete);
    // The key event is sent twice with the selection unchanged, so only the read-only flag can
    // account for the different results.
    portfolio.setReadOnly(true);
    grid()->keyDown(kit::Event::key(kit::EventType::KeyDown, del, del, kit::EventModifierFlags::Function));
    EXPECT_NE(g[0]->layer(), nullptr) << "read-only: nothing is deleted";
    portfolio.setReadOnly(false);
    grid()->keyDown(kit::Event::key(kit::EventType::KeyDown, del, del, kit::EventModifierFlags::Function));
    // A graphic taken off its canvas has no layer. The vector g still owns it, so it can be
    // examined here and again after the undo.
    EXPECT_EQ(g[0]->layer(), nullptr);
    EXPECT_NE(g[1]->layer(), nullptr);
    refresh();
    EXPECT_EQ(controller->selectionHelper().selectionBins().size(), 1u) << "the emptied bin is dropped";
    undo->undo();
    EXPECT_NE(g[0]->layer(), nullptr);
    refresh();
    EXPECT_EQ(controller->selectionHelper().selectionBins().size(), 2u) << "the graphic back gets its bin back";
}

TEST_F(SelectionGridTest, DeleteTakesTheSelectedMembersOfEveryPartlySelectedBin) {
    // Two bins of two boxes each; one member of each selected.
    auto a = boxes(2);
    // The grays 0 and 0.5 come round again, so a[0] and b[0] share one bin and a[1] and b[1] the
    // other.
    auto b = boxes(2);
    refresh();
    ASSERT_EQ(controller->selectionHelper().selectionBins().size(), 2u);
    selection()->selectGraphic(a[0]);
    // Both bins are now at 1 of 2, so neither cell is on. Delete therefore has to go by the
    // selected members and not by the cells' states.
    selection()->selectGraphic(b[1]);
    refresh();
    const std::string del(1, char(0x7F));
    grid()->keyDown(kit::Event::key(kit::EventType::KeyDown, del, del, 0));
    EXPECT_EQ(a[0]->layer(), nullptr);
    EXPECT_EQ(b[1]->layer(), nullptr);
    EXPECT_NE(a[1]->layer(), nullptr);
    EXPECT_NE(b[0]->layer(), nullptr);
}

TEST_F(SelectionGridTest, TurningACellOnOrOffAgainFollowsTheBinsSelectedCount) {
    // One bin of three boxes alike, two of them selected.
    std::vector<std::shared_ptr<Graphic>> three;
    // The boxes keep the fill they were created with and differ only in position, which does not
    // separate bins.
    for (int i = 0; i < 3; ++i) three.push_back(addBox(canvasAt(0), 60.0 * i, 10));
    refresh();
    ASSERT_EQ(controller->selectionHelper().selectionBins().size(), 1u);
    GraphicCell* cell = grid()->cells()[0];
    EXPECT_EQ(cell->backgroundColor().alpha(), 0.0) << "nothing selected: no background";
    selection()->selectGraphic(three[0]);
    selection()->selectGraphic(three[1]);
    refresh();
    EXPECT_EQ(cell->badgeText(), "2/3");
    EXPECT_EQ(cell->state(), 0);
    EXPECT_NE(cell->backgroundColor().alpha(), 0.0) << "partly selected: the selected colour";
    // Focused, the cell takes the focus colour.
    const draw::Color unfocused = cell->backgroundColor();
    grid()->forceFirstResponder();
    EXPECT_TRUE(cell->hasFocus());
    EXPECT_NE(cell->backgroundColor(), unfocused);
    // Off again while two are selected: those two are deselected.
    cell->setState(0);
    EXPECT_EQ(selection()->count(), 0u);
    // On in a one-canvas document: every member through the canvas's
    // selection; the count waits for the next update.
    cell->setState(1);
    EXPECT_EQ(selection()->count(), 3u);
    // This is still the figure from the last refresh(), before both setState() calls; it shows
    // neither the 0 nor the 3 that the canvas's selection went through since then.
    EXPECT_EQ(cell->selectedCount(), 2u);
    refresh();
    EXPECT_EQ(cell->selectedCount(), 3u);
    EXPECT_EQ(cell->state(), 1);
    // On again: nothing happens.
    sidebarhost::NotificationCounter changes(GraphicSelectionDidChangeNotification);
    cell->setState(1);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(toolModes->currentTool(), toolModes->toolWithLabel("Selection"));
}

TEST_F(SelectionGridTest, AllCanvasesBinsEveryCanvasAndSelectsWithOneChangePerCanvas) {
    portfolio.addModelAtIndex(1, nullptr)->setSheetTitle("Canvas 2", nullptr);
    refresh();
    EXPECT_EQ(controller->modelNamesButton()->numberOfItems(), 4u) << "All Canvases, a separator, two canvases";
    auto a = addBox(canvasAt(0), 10, 10);
    auto b = addBox(canvasAt(1), 10, 10);
    auto c = addBox(canvasAt(1), 80, 10);
    controller->modelNamesButton()->selectItemAtIndex(0);
    // Choosing an entry in code does not run the pop-up's action, so the test calls it itself.
    controller->updateCurrentCanvas(controller->modelNamesButton());
    refresh();
    ASSERT_EQ(controller->selectionHelper().selectionBins().size(), 1u);
    auto bin = controller->selectionHelper().selectionBins()[0];
    EXPECT_EQ(bin->count(), 3u) << "the graphics of both canvases";
    // Each canvas's own selection counts.
    auto second = (&host.model)->selectionForModel(canvasAt(1));
    second->selectGraphic(c);
    refresh();
    EXPECT_EQ(bin->selectionCount(), 1u);
    // Turning the cell on: one selection change on each canvas.
    auto first = (&host.model)->selectionForModel(canvasAt(0));
    // The second argument limits the counter to notifications sent by that canvas's selection, so
    // the two canvases are counted apart.
    sidebarhost::NotificationCounter onFirst(GraphicSelectionDidChangeNotification, first.get());
    sidebarhost::NotificationCounter onSecond(GraphicSelectionDidChangeNotification, second.get());
    grid()->cells()[0]->setState(1);
    EXPECT_EQ(onFirst.count, 1);
    // The second canvas already has c selected and gains b, which is one change; the first gains
    // a. A canvas's members are selected together, not one notification at a time.
    EXPECT_EQ(onSecond.count, 1);
    EXPECT_TRUE(first->graphicIsSelected(a.get()));
    EXPECT_TRUE(second->graphicIsSelected(b.get()));
    // No refresh() is needed here, unlike in a document with one canvas, where the count keeps its
    // old value until the next update.
    EXPECT_EQ(bin->selectionCount(), 3u) << "set at once with several canvases";
    // Renaming or adding a canvas rebuilds the pop-up and keeps All Canvases.
    canvasAt(1)->setSheetTitle("Renamed", nullptr);
    portfolio.addModelAtIndex(2, nullptr)->setSheetTitle("Canvas 3", nullptr);
    refresh();
    EXPECT_EQ(controller->modelNamesButton()->indexOfSelectedItem(), 0);
    EXPECT_EQ(controller->modelNamesButton()->numberOfItems(), 5u);
    // Canvas entries start at index 2, after All Canvases and the separator, so the second canvas
    // is entry 3.
    EXPECT_EQ(controller->modelNamesButton()->itemAtIndex(3)->title(), "Renamed");
    // Choosing a canvas's entry covers the current canvas only.
    controller->modelNamesButton()->selectItemAtIndex(2);
    controller->updateCurrentCanvas(controller->modelNamesButton());
    refresh();
    EXPECT_EQ(controller->modelsForSelectionMatrix(), std::vector<ZDModel*>{host.currentModel()});
    EXPECT_EQ(controller->selectionHelper().selectionBins()[0]->count(), 1u);
}

TEST_F(SelectionGridTest, TheGridFollowsTheSidebarsWidth) {
    boxes(3);
    refresh();
    kit::View* root = controller->slabContentView();
    ASSERT_NE(root, nullptr);
    // Narrower than two cells: two columns all the same, scrolling sideways.
    root->setFrame({0, 0, 80, 400});
    // 80 / 52 would leave room for a single column, but two is the minimum; the grid is then 104
    // points wide inside 80.
    EXPECT_EQ(grid()->numberOfColumns(), 2);
    EXPECT_EQ(grid()->frame().size.width, 2 * grid()->cellSize().width);
    // Under 5 points wide: the bins are emptied; wider again: rebuilt.
    root->setFrame({0, 0, 4, 400});
    refresh();
    EXPECT_TRUE(controller->selectionHelper().selectionBins().empty());
    // Read while the view is too narrow, so that the rebuild on widening can be seen as exactly
    // one big update.
    const long big = controller->bigUpdates();
    root->setFrame({0, 0, 260, 400});
    refresh();
    EXPECT_EQ(controller->selectionHelper().selectionBins().size(), 3u);
    EXPECT_EQ(controller->bigUpdates(), big + 1);
    EXPECT_EQ(grid()->numberOfColumns(), 5);
    // The filter matrix's spacing: 4 columns of 30-point cells.
    struct Case {
        double width, spacing;
    } cases[] = {{100, -5}, {80, -6}, {200, 1}};
    // Four 30-point columns need 120 points. At 100 the 20 missing points are shared by the four
    // columns, giving -5. At 80 the same sum would give -10, but the result stops at -6, and at
    // 200 the spare room opens the gaps by no more than 1.
    for (auto& k : cases) EXPECT_EQ(ZDSelectionViewController::filterSpacing(k.width, 4, 30), k.spacing) << k.width;
}

TEST_F(SelectionGridTest, DraggingBelowTheVisibleAreaScrollsTheGrid) {
    boxes(30);
    refresh();
    // Thirty bins in 5 columns make 6 rows of 70 points, 420 in all. If that fitted into the
    // visible area there would be nothing to scroll and the test would prove nothing.
    ASSERT_GT(grid()->frame().size.height, grid()->visibleRect().size.height);
    EXPECT_EQ(grid()->visibleRect().origin.y, 0);
    const draw::Rect visible = grid()->visibleRect();
    const draw::Point below = grid()->convertPointToView({visible.midX(), visible.maxY() + 30}, nullptr);
    // The drag and the release lie 30 points below the visible area; the grid has to scroll while
    // it follows the press that is sent last.
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, below, window()));
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, below, window()));
    grid()->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, cellPoint(0, 0), window()));
    app->discardEventsMatchingMask(kit::EventMasks::Any);
    EXPECT_GT(grid()->visibleRect().origin.y, 0);
}

TEST_F(SelectionGridTest, ACellDrawsNothingForAnEmptyBinAndNoBackgroundWhileNothingIsSelected) {
    auto g = boxes(1);
    refresh();
    // The pixels a cell paints at (0, 0) of a 52 x 70 bitmap.
    auto paint = [](GraphicCell& cell) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 52, 70);
        cairo_t* cr = cairo_create(surface);
        {
            // The inner scope ends the drawing context before the cairo context it was given is
            // destroyed.
            draw::Context context(cr);
            cell.drawWithFrame({0, 0, 52, 70}, context);
        }
        cairo_destroy(cr);
        // Cairo requires a flush before an image surface's bytes are read directly, so that
        // pending drawing has reached them.
        cairo_surface_flush(surface);
        std::vector<std::uint32_t> px(52 * 70);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // A row in memory may be longer than 52 * 4 bytes, so the pixels are copied row by row
        // using the surface's own stride.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 52; ++x)
                px[std::size_t(y * 52 + x)] = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
        cairo_surface_destroy(surface);
        return px;
    };
    // In this format the top eight bits of a pixel are its alpha, so any paint at all, even
    // translucent, counts as opaque here.
    auto opaqueAt = [](const std::vector<std::uint32_t>& px, int x, int y) { return (px[std::size_t(y * 52 + x)] >> 24) != 0; };
    GraphicCell empty(grid());
    empty.setBin(std::make_shared<ZDSelectionSlabBin>());
    for (std::uint32_t p : paint(empty)) ASSERT_EQ(p, 0u) << "an empty bin draws nothing";
    GraphicCell* cell = grid()->cells()[0];
    auto unselected = paint(*cell);
    EXPECT_TRUE(opaqueAt(unselected, 26, 24)) << "the picture";
    // In a 52-point cell the picture begins at x = 6 and the background's frame at x = 3. The
    // pixel at x = 4 lies between them, so it is painted only when there is a background.
    EXPECT_FALSE(opaqueAt(unselected, 4, 35)) << "no background or border at the left edge";
    selection()->selectGraphic(g[0]);
    refresh();
    auto selected = paint(*cell);
    EXPECT_TRUE(opaqueAt(selected, 4, 35)) << "the selected colour fills the rounded frame";
    EXPECT_FALSE(opaqueAt(selected, 1, 1)) << "outside the 3-point inset";
}

TEST_F(SelectionGridTest, ChangesToGraphicsOfACanvasNotCoveredQueueNoUpdate) {
    boxes(1);
    auto other = portfolio.addModelAtIndex(1, nullptr);
    auto elsewhere = addBox(other.get(), 10, 10);
    refresh();
    // The test means something only while the second canvas is outside the grid's cover.
    ASSERT_EQ(controller->modelsForSelectionMatrix(), std::vector<ZDModel*>{canvasAt(0)});
    const long little = controller->littleUpdates(), big = controller->bigUpdates();
    elsewhere->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    // Both kinds of change are tried on the other canvas, a new fill and a new graphic, since one
    // could queue a recount and the other a rebuild.
    addBox(other.get(), 80, 10);
    refresh();
    EXPECT_EQ(controller->littleUpdates(), little);
    EXPECT_EQ(controller->bigUpdates(), big);
    EXPECT_EQ(controller->selectionHelper().selectionBins().size(), 1u);
}

// ---- a style dropped on a cell, a bin's sample dragged out ---------------------------

class SelectionGridDragTest : public SelectionGridTest {
protected:
    // n boxes alike (one bin) of the given fill.
    std::vector<std::shared_ptr<Graphic>> alike(int n, const draw::Color& fill, double y = 10) {
        std::vector<std::shared_ptr<Graphic>> out;
        for (int i = 0; i < n; ++i) {
            auto g = addBox(canvasAt(0), 60.0 * i, y);
            auto f = g->fillStyle() ? g->fillStyle() : std::make_shared<const FillStyleElement>();
            g->setFillStyle(f->styleWithColor(fill)->styleWithDraws(true), nullptr);
            out.push_back(g);
        }
        return out;
    }
    // A uniquely named pasteboard keeps the test away from the shared ones. The style written to
    // it holds a fill and nothing else, so a drop can be checked by the fill colour.
    kit::Pasteboard& bluePasteboard() {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        StyleDictionary style;
        style[FillElementName] = FillStyleElement::fillWithColor(draw::Color::blueColor());
        ZDWriteStylePropertyList(styleDictionaryPropertyList(style), pb);
        return pb;
    }
    static draw::Color fillOf(const std::shared_ptr<Graphic>& g) { return g->fillStyle()->color(); }
    // Points of cell (0, column) in window coordinates: its image well, its badge strip.
    draw::Point wellPoint(int column) {
        const draw::Rect f = grid()->cellFrameAtRow(0, column);
        return grid()->convertPointToView({f.midX(), f.minY() + 20}, nullptr);
    }
    // In a 70-point cell this is 62 points down, below the image well, which ends at 50.
    draw::Point badgePoint(int column) {
        const draw::Rect f = grid()->cellFrameAtRow(0, column);
        return grid()->convertPointToView({f.midX(), f.maxY() - 8}, nullptr);
    }
};

TEST_F(SelectionGridDragTest, AStyleOnTheImageWellRestylesTheUnlockedMembersAsOneSetStyleStep) {
    auto three = alike(3, draw::Color::redColor());
    three[1]->setIsLocked(true, nullptr);
    refresh();
    ASSERT_EQ(controller->selectionHelper().selectionBins().size(), 1u);
    // With the undo stack emptied, canUndo() at the end speaks for the drop alone.
    undo->removeAllActions();
    kit::Pasteboard& pb = bluePasteboard();
    // Over the badge strip: refused, nothing changes.
    EXPECT_EQ(kit::testing::simulateDragOver(*window(), badgePoint(0), pb, kit::DragOperationCopy),
              kit::DragOperationNone);
    EXPECT_EQ(kit::testing::simulateDrop(*window(), badgePoint(0), pb, kit::DragOperationCopy),
              kit::DragOperationNone);
    EXPECT_EQ(fillOf(three[0]), draw::Color::redColor());
    // On the image well: the two unlocked boxes turn blue, in one named step.
    EXPECT_EQ(kit::testing::simulateDragOver(*window(), wellPoint(0), pb, kit::DragOperationCopy),
              kit::DragOperationCopy);
    EXPECT_EQ(kit::testing::simulateDrop(*window(), wellPoint(0), pb, kit::DragOperationCopy),
              kit::DragOperationCopy);
    EXPECT_EQ(fillOf(three[0]), draw::Color::blueColor());
    EXPECT_EQ(fillOf(three[2]), draw::Color::blueColor());
    EXPECT_EQ(fillOf(three[1]), draw::Color::redColor()) << "the locked box keeps its style";
    EXPECT_EQ(undo->undoActionName(), "Set Style");
    undo->undo();
    EXPECT_EQ(fillOf(three[0]), draw::Color::redColor());
    EXPECT_EQ(fillOf(three[2]), draw::Color::redColor());
    EXPECT_FALSE(undo->canUndo()) << "one step";
}

TEST_F(SelectionGridDragTest, AStyleIsRefusedByABinOfGroupsOrOfLockedGraphicsAndByJunkData) {
    auto locked = alike(2, draw::Color::greenColor());
    for (auto& g : locked) g->setIsLocked(true, nullptr);
    auto members = alike(2, draw::Color::redColor(), 200);
    // The members go into the group, so the canvas now shows one group beside the two locked
    // boxes: two bins, both of which must refuse a style.
    auto group = Group::groupGraphics(members, nullptr);
    ASSERT_NE(group, nullptr);
    refresh();
    ASSERT_EQ(controller->selectionHelper().selectionBins().size(), 2u);
    kit::Pasteboard& pb = bluePasteboard();
    undo->removeAllActions();
    // Both columns are tried because the order of the bins is not relied upon.
    for (int column : {0, 1})
        EXPECT_EQ(kit::testing::simulateDrop(*window(), wellPoint(column), pb, kit::DragOperationCopy),
                  kit::DragOperationNone)
            << column;
    EXPECT_EQ(fillOf(locked[0]), draw::Color::greenColor());
    EXPECT_EQ(fillOf(members[0]), draw::Color::redColor());
    EXPECT_FALSE(undo->canUndo());
    // Data that is no property list, on a bin that would take a style.
    auto open = alike(1, draw::Color::yellowColor(), 400);
    refresh();
    ASSERT_EQ(controller->selectionHelper().selectionBins().size(), 3u);
    kit::Pasteboard& junk = kit::Pasteboard::withUniqueName();
    // The pasteboard announces the style type, so the drop is not turned down for its type and the
    // failure comes from reading the data.
    junk.declareTypes({GraphicStyleType}, nullptr);
    junk.setData(std::string("not a property list"), GraphicStyleType);
    // The capture has to exist before the drops, as it is asked afterwards for the message they
    // logged.
    fnd::LogCapture log;
    for (int column : {0, 1, 2})
        kit::testing::simulateDrop(*window(), wellPoint(column), junk, kit::DragOperationCopy);
    EXPECT_EQ(fillOf(open[0]), draw::Color::yellowColor());
    EXPECT_TRUE(log.contains("Data is not a property list: "));
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(SelectionGridDragTest, OptionDragSelectsTheWholeBinAndCarriesItsSampleAlone) {
    auto five = alike(5, draw::Color::redColor());
    alike(1, draw::Color::blueColor(), 200);
    refresh();
    ASSERT_EQ(controller->selectionHelper().selectionBins().size(), 2u);
    // Pictures for other programs come from the renderer the application installs.
    std::vector<int> rendered;
    // The renderer is set for the whole program and captures a local vector by reference, so it
    // must not outlast this test.
    GraphicViewPasteboard::setImageRenderer([&](const GraphicViewPasteboard::RenderRequest& r) {
        rendered.push_back(r.exportType);
        return std::optional<std::string>("picture of " + std::to_string(r.graphics.size()));
    });
    struct ResetRenderer {
        // The destructor also runs when a failed ASSERT leaves the test early, and it runs before
        // the captured vector is destroyed, as that was declared first.
        ~ResetRenderer() { GraphicViewPasteboard::setImageRenderer(nullptr); }
    } resetRenderer;
    const int column = grid()->cells()[0]->bin()->containsGraphic(five[0].get()) ? 0 : 1;
    const draw::Point p = wellPoint(column);
    // No drag or release is queued: with Option held, mouseDown() starts the dragging session
    // straight away and returns.
    grid()->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, p, window(), kit::EventModifierFlags::Option));
    for (auto& g : five) EXPECT_TRUE(selection()->graphicIsSelected(g.get()));
    EXPECT_EQ(selection()->count(), 5u);
    kit::DraggingSession* session = kit::currentDraggingSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->sourceView(), grid());
    ASSERT_EQ(session->draggingItems().size(), 1u);
    const auto& data = session->draggingItems()[0].pasteboardData;
    auto it = std::find_if(data.begin(), data.end(), [](auto& d) { return d.first == GraphicsPasteboardType; });
    ASSERT_NE(it, data.end());
    auto plist = fnd::readPropertyList(it->second);
    ASSERT_TRUE(plist);
    const fnd::Value* list = plist->find(ZDModel::GraphicsListKey);
    ASSERT_NE(list, nullptr);
    // All five members are selected, but the dragged data holds one graphic. The selection
    // therefore cannot be the source of the dragged list.
    EXPECT_EQ(list->size(), 1u) << "only the sample";
    EXPECT_GT(data.size(), 1u) << "and the live-link data";
    for (const char* type : {kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF}) {
        auto picture = std::find_if(data.begin(), data.end(), [&](auto& d) { return d.first == type; });
        ASSERT_NE(picture, data.end()) << type;
        EXPECT_EQ(picture->second, "picture of 1") << type;
    }
    // PDF, PNG and TIFF are rendered once apiece, and the text "picture of 1" shows that the
    // renderer too was given the sample alone.
    EXPECT_EQ(rendered.size(), 3u);
    EXPECT_EQ(grid()->sourceOperationMaskForDraggingContext(*session, kit::DraggingContext::OutsideApplication),
              kit::DragOperationCopy);
    kit::cancelDraggingSession();
}

TEST_F(SelectionGridTest, TheFilterMatrixStoresItsBitsAndRebinsInABigWay) {
    auto g = boxes(2);
    refresh();
    ASSERT_EQ(controller->selectionHelper().selectionBins().size(), 2u);
    const long bigBefore = controller->bigUpdates();
    // Fill off: the two boxes share one bin.
    ZDFilterMatrix* m = controller->filterMatrix();
    m->cellWithTag(1)->setState(kit::ControlState::Off);
    // Setting a cell's state in code does not send the action, so it is called by hand; it reads
    // the cells and stores the filter.
    controller->filterMatrixAction(m);
    refresh();
    EXPECT_EQ(controller->bigUpdates(), bigBefore + 1);
    EXPECT_EQ(controller->selectionHelper().selectionBins().size(), 1u);
    EXPECT_EQ(ZFPreference::preferenceForKey(SelectionFilterPreferenceKey)->integerValue() & 1, 0);
    // Line ends stores both of its bits.
    m->cellWithTag(192)->setState(kit::ControlState::On);
    controller->filterMatrixAction(m);
    EXPECT_EQ(ZFPreference::preferenceForKey(SelectionFilterPreferenceKey)->integerValue() & 192, 192);
    EXPECT_EQ(ZDSelectionViewController::toolTipForFilterTag(192), "Differentiate by line ending");
    // No filter cell has the tag 3, so the general text is returned.
    EXPECT_EQ(ZDSelectionViewController::toolTipForFilterTag(3), "Filter");
}

TEST_F(SelectionGridTest, NoBinsShowTheEmptyTitleAndHidingClearsTheBins) {
    refresh();
    EXPECT_FALSE(controller->emptySelectionTitle()->isHidden());
    boxes(1);
    refresh();
    EXPECT_TRUE(controller->emptySelectionTitle()->isHidden());
    controller->viewDidDisappear();
    EXPECT_TRUE(controller->selectionHelper().selectionBins().empty());
    const long bigBefore = controller->bigUpdates();
    // Only the first of the two appear calls is made, and it is enough to queue the rebuild of the
    // bins.
    controller->viewWillAppear();
    refresh();
    EXPECT_EQ(controller->bigUpdates(), bigBefore + 1);
    EXPECT_EQ(controller->selectionHelper().selectionBins().size(), 1u);
}

TEST_F(SelectionGridTest, ASelectionChangeIsALittleUpdateThatRecountsOncePerTurn) {
    boxes(2);
    refresh();
    auto g = inCellOrder();
    ASSERT_EQ(g.size(), 2u);
    const long little = controller->littleUpdates(), big = controller->bigUpdates();
    selection()->selectGraphic(g[0]);
    selection()->selectGraphic(g[1]);
    refresh();
    // Two selection changes before the run loop turns are merged into one recount, and the bins
    // are not rebuilt.
    EXPECT_EQ(controller->littleUpdates(), little + 1);
    EXPECT_EQ(controller->bigUpdates(), big);
    EXPECT_EQ(onCells(), (std::vector<int>{0, 1}));
}

// ---- filter matrix ----------------------------------------------------------------------

class FilterMatrixTest : public sidebarhost::SidebarHostTest {
protected:
    void SetUp() override {
        SidebarHostTest::SetUp();
        open(1);
        auto m = std::make_unique<ZDFilterMatrix>(draw::Rect{0, 0, 180, 60});
        m->setPrototype(std::make_shared<kit::ButtonCell>("", kit::ButtonType::PushOnPushOff));
        // The content view owns the matrix; the fixture keeps a plain pointer, valid as long as
        // the window keeps the view.
        matrix = static_cast<ZDFilterMatrix*>(window()->contentView()->addSubview(std::move(m)));
        matrix->setIntercellSpacing({0, 0});
        // Without gaps, column c spans 30 * c to 30 * c + 30, and the tests work out their points
        // from that.
        matrix->setCellSize({30, 30});
        matrix->setTarget(&counter);
        matrix->setAction(kit::Selector("count:"));
    }
    // Needs rows * columns entries in states, given row by row, since the index is not checked.
    void setStates(int rows, int columns, std::vector<int> states) {
        matrix->renewRows(rows, columns);
        auto cells = matrix->cells();
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i]->setState(states[i] ? kit::ControlState::On : kit::ControlState::Off);
    }
    std::vector<int> states() {
        std::vector<int> out;
        for (auto* c : matrix->cells()) out.push_back(c->state() == kit::ControlState::On ? 1 : 0);
        return out;
    }
    draw::Point at(double x, double y) { return matrix->convertPointToView({x, y}, nullptr); }
    void click(draw::Point p, unsigned modifiers, std::vector<draw::Point> drags = {}) {
        for (auto d : drags) app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, d, window()));
        // As in the grid, the events after the press are queued first, because the matrix follows
        // the mouse inside mouseDown(). Only the press carries the modifiers.
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, drags.empty() ? p : drags.back(), window()));
        matrix->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, p, window(), modifiers));
        app->discardEventsMatchingMask(kit::EventMasks::Any);
    }
    struct Counter : kit::Responder {
        int count = 0;
        void hit(kit::Object*) { ++count; }
        const kit::ActionTable& actionTable() const override {
            static const kit::ActionTable t = kit::ActionTable::of<Counter>(kit::Responder::actionTable(), {{"count:", &Counter::hit}});
            return t;
        }
    } counter;
    ZDFilterMatrix* matrix = nullptr;
};

TEST_F(FilterMatrixTest, ShiftClickRunsToTheNearestOppositeCell) {
    // In the first case cell 3 is off and the nearest cells that are on, 1 and 5, are both two
    // away: the run goes to the earlier one and fills 2 and 3. With no opposite cell, only the
    // clicked one changes. In the last case the run reaches from 5 back to 0.
    struct Case {
        std::vector<int> before;
        int clicked;
        std::vector<int> after;
    } cases[] = {{{1, 1, 0, 0, 0, 1}, 3, {1, 1, 1, 1, 0, 1}},
                 {{0, 0, 0, 0, 0, 0}, 1, {0, 1, 0, 0, 0, 0}},
                 {{1, 0, 0, 0, 0, 0}, 5, {1, 1, 1, 1, 1, 1}}};
    for (auto& c : cases) {
        setStates(1, 6, c.before);
        counter.count = 0;
        click(at(c.clicked * 30 + 15, 15), kit::EventModifierFlags::Shift);
        EXPECT_EQ(states(), c.after) << "click " << c.clicked;
        // However many cells the run changes, the action is sent once.
        EXPECT_EQ(counter.count, 1);
    }
}

TEST_F(FilterMatrixTest, CommandFlipsOneCellAndAShortPressFlipsTheClickedOne) {
    setStates(1, 6, {1, 0, 1, 0, 1, 0});
    click(at(45, 15), kit::EventModifierFlags::Command);
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 1, 0, 1, 0}));
    counter.count = 0;
    // The press hits cell 2, since 75 / 30 is 2.5. So small a movement still counts as a click and
    // does not start painting.
    click(at(75, 15), 0, {at(77, 16)});  // moved 2 points only
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(counter.count, 1);
}

TEST_F(FilterMatrixTest, DraggingPaintsTheRectangleAndRestoresWhatItLeaves) {
    setStates(2, 3, {1, 1, 1, 1, 1, 1});
    // The first cell is on, so the drag paints off. From (0, 0) to (85, 45), which is row 1,
    // column 2, the rectangle covers all six cells.
    click(at(15, 15), 0, {at(40, 20), at(85, 45)});
    EXPECT_EQ(states(), (std::vector<int>(6, 0)));
    setStates(2, 3, {1, 1, 1, 1, 1, 1});
    click(at(15, 15), 0, {at(85, 45), at(14, 14)});
    // Back at (14, 14) the rectangle is cell (0, 0) alone; the other five get back the states they
    // had before the press.
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 1, 1, 1, 1}));
}

TEST_F(FilterMatrixTest, PointsMapToTheEarlierCellOnALineAndTheNearestEdgeOutside) {
    setStates(2, 3, {0, 0, 0, 0, 0, 0});
    int r = 0, c = 0;
    struct Case {
        // The point 30 is the line between cells 0 and 1 and goes to 0, while 31 is in cell 1.
        // Unlike the grid's -1, points outside are pulled to the nearest cell, so (500, 500) gives
        // row 1, column 2, and the call still succeeds.
        draw::Point p;
        int row, column;
    } cases[] = {{{30, 30}, 0, 0}, {{31, 31}, 1, 1}, {{-20, -20}, 0, 0}, {{500, 500}, 1, 2}};
    for (auto& k : cases) {
        EXPECT_TRUE(matrix->getRow(r, c, k.p));
        EXPECT_EQ(r, k.row);
        EXPECT_EQ(c, k.column);
    }
}

TEST_F(FilterMatrixTest, TheCanvasPopUpChoosesByIndexEvenWithRepeatedTitles) {
    portfolio.addModelAtIndex(1, nullptr)->setSheetTitle("Canvas 1", nullptr);
    kit::PopUpButton button({0, 0, 100, 22});
    ZDCanvasPopupController popup(&button, [this]() -> ZDDocumentWindow* { return &host; });
    popup.willPopUp();
    ASSERT_EQ(button.numberOfItems(), 2u);
    // A lookup by title could stop at the first canvas of that name, so the entry's index has to
    // decide.
    button.selectItemAtIndex(1);
    popup.popUpAction();
    EXPECT_EQ(host.currentModel(), canvasAt(1));
    popup.documentChanged();
    EXPECT_EQ(popup.lastString(), "Canvas 1");
    ZDCanvasPopupController outside(&button, [] { return static_cast<ZDDocumentWindow*>(nullptr); });
    outside.willPopUp();  // no window controller: nothing changes
    EXPECT_EQ(button.numberOfItems(), 2u);
}

// ---- bars and layout --------------------------------------------------------------------

TEST(SidebarBars, HeaderSeparatorsSitBelowTheTopAndOnTheLastRow) {
    auto header = ZDCanvasOutlineHeader::make({0, 0, 200, 60});
    auto s = header->separators();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->frame(), (draw::Rect{0, 32, 200, 1}));
    // The second line always takes the last row, 60 - 1 = 59, and moves to 79 when the header
    // grows to 80; the first is placed from the top, at 32.
    EXPECT_EQ(s[1]->frame(), (draw::Rect{0, 59, 200, 1}));
    header->setFrame({0, 0, 300, 80});
    EXPECT_EQ(header->separators()[1]->frame(), (draw::Rect{0, 79, 300, 1}));
    // The named colour may not be found, in which case the system's tertiary label colour is used.
    EXPECT_EQ(ZDHairlineSeparator::separatorColor(), draw::Color::named("inspectorHeaderSeparator")
                                                         .value_or(draw::Color::tertiaryLabelColor()));
    // A filter bar from its factory has its bottom separator; a corner view made in code has none.
    auto bar = ZDStyleSelectionFilter::make({0, 0, 100, 30});
    ASSERT_EQ(bar->subviews().size(), 1u);
    EXPECT_EQ(bar->separators()[0]->frame(), (draw::Rect{0, 29, 100, 1}));
    EXPECT_EQ(bar->material(), ZDStyleSelectionFilter::Material::Sidebar);
    ZDStyleSelectionCornerView corner(draw::Rect{});
    EXPECT_TRUE(corner.subviews().empty());
    EXPECT_EQ(corner.material(), ZDStyleSelectionFilter::Material::Default);
}

TEST(SelectionBackgroundView, TheScrollViewTakesWhatTheHeaderLeaves) {
    ZDSelectionBackgroundView root({0, 0, 200, 200});
    root.addSubview(std::make_unique<kit::View>(draw::Rect{0, 0, 200, 20}));
    auto* scroll = root.addSubview(std::make_unique<kit::ScrollView>(draw::Rect{0, 0, 200, 100}));
    root.setFrame({0, 0, 200, 100});
    // Of 100 points the header takes 20 and another 3 stay free, which leaves 77. At a height of
    // 23 nothing is left, so the scroll view is hidden rather than given an empty frame.
    EXPECT_EQ(scroll->frame(), (draw::Rect{0, 0, 200, 77}));
    EXPECT_FALSE(scroll->isHidden());
    root.setFrame({0, 0, 200, 23});
    EXPECT_TRUE(scroll->isHidden());
}

}  // namespace
