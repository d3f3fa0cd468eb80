// The Tool popover's list: its rows, picking a style, the favourite
// commands, drops inside the list and the press carried in from the toolbar.

#include <gtest/gtest.h>

#include <algorithm>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDArtboardTool.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDToolInspectorViewController.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/ScrollView.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Popover.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "support/AccessibilityAudit.h"

namespace {

std::shared_ptr<Graphic> box(double x) {
    return ShapedGraphic::graphicWithShapeName("Rectangle", {x, 10, 40, 30});
}

std::shared_ptr<Graphic> withStroke(std::shared_ptr<Graphic> g, double width) {
    auto* solid = dynamic_cast<SolidGraphic*>(g.get());
    solid->setStrokeStyle(solid->strokeStyle()->styleWithLineWidth(width), nullptr);
    return g;
}

class FakeDrag : public kit::DraggingInfo {
public:
    explicit FakeDrag(kit::Pasteboard& pb) : pb_(pb) {}
    draw::Point draggingLocation() const override { return {}; }
    kit::Pasteboard* draggingPasteboard() const override { return &pb_; }
    kit::DragOperation draggingSourceOperationMask() const override { return kit::DragOperationEvery; }
    kit::View* draggingSource() const override { return nullptr; }

private:
    kit::Pasteboard& pb_;
};

class ToolInspector : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // A stored list of the current style alone: no favourites (the
        // shipped presets come only when nothing is stored).
        fnd::UserDefaults::standardUserDefaults().setObject(
            tool.prototypesDefaultsKey(),
            fnd::Value(fnd::Array{ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 72})
                                      ->propertyListRepresentation(nullptr)}));
        canvas = portfolio.addModelWithUndoManager(nullptr);
    }
    void TearDown() override {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(tool.prototypesDefaultsKey());
        board.releaseGlobally();
    }
    // The controller with its list loaded, showing the tool over the canvas.
    std::unique_ptr<ZDToolInspectorViewController> open() {
        auto c = std::make_unique<ZDToolInspectorViewController>();
        c->setCurrentModel(canvas.get());
        c->setTheTool(&tool);
        c->view();
        c->setCloseHandler([this] { ++closed; });
        return c;
    }
    // Drags row `from` of the list and validates a drop at (row, op).
    kit::DragOperation propose(ZDToolInspectorViewController& c, long from, long row, kit::TableViewDropOperation op) {
        board.clearContents();
        if (!c.writeRowsWithIndexes(*c.protoTable(), {from}, board)) return kit::DragOperationNone;
        FakeDrag drag(board);
        return c.validateDrop(*c.protoTable(), drag, row, op);
    }
    ZDShapeTool tool;  // reads its list at its first use, after SetUp
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> canvas;
    kit::Pasteboard& board = kit::Pasteboard::withUniqueName();
    int closed = 0;
};

TEST_F(ToolInspector, RowsAreTheCurrentStyleTheFavouritesAndTheCanvasStyles) {
    {
        auto c = open();
        ASSERT_EQ(c->rowCount(), 3);
        EXPECT_EQ(c->labelOfRow(0), "Current Style");
        EXPECT_EQ(c->graphicOfRow(1), tool.prototype());
        EXPECT_EQ(c->labelOfRow(2), "Favorite Styles");
        EXPECT_EQ(c->protoTable()->numberOfRows(), 3);
        EXPECT_DOUBLE_EQ(c->heightOfRow(*c->protoTable(), 0), 21);
        EXPECT_DOUBLE_EQ(c->heightOfRow(*c->protoTable(), 1), 34);
        EXPECT_FALSE(c->shouldSelectRow(*c->protoTable(), 0));
        EXPECT_TRUE(c->shouldSelectRow(*c->protoTable(), 1));
        EXPECT_EQ(c->protoTable()->selectedRow(), 1);  // the current style, not picked
        EXPECT_EQ(closed, 0);
    }
    // Canvas styles: one per look, visible layers only, shapes only.
    auto thin = box(0), sameLook = box(60), thick = withStroke(box(120), 6);
    canvas->addGraphic(thin, nullptr);
    canvas->addGraphic(sameLook, nullptr);
    canvas->addGraphic(thick, nullptr);
    canvas->addGraphic(LineGraphic::lineWithPoints({{0, 0}, {50, 50}}), nullptr);
    tool.addPrototypeFromGraphic(*withStroke(box(0), 3), 1);
    auto c = open();
    ASSERT_EQ(c->canvasStyles().size(), 2u);
    // n = 2 prototypes, c = 2 canvas styles: 2 + 2 + 2 + 1 rows.
    ASSERT_EQ(c->rowCount(), 7);
    EXPECT_EQ(c->graphicOfRow(3), tool.favorites()[0]);
    EXPECT_EQ(c->labelOfRow(4), "Canvas Styles");
    EXPECT_EQ(c->graphicOfRow(6).get(), c->canvasStyles()[1].get());
    EXPECT_EQ(c->graphicOfRow(7), nullptr);
    // Rows describe their styles (in the canvas's order, frontmost first).
    const std::string described = c->objectValueForTableColumn(*c->protoTable(), nullptr, 5).stringValue() + " / " +
                                  c->objectValueForTableColumn(*c->protoTable(), nullptr, 6).stringValue();
    EXPECT_NE(described.find("6 pt Line"), std::string::npos) << described;
    EXPECT_NE(described.find("1 pt Line"), std::string::npos) << described;
}

// A row's description is drawn as the list's text: light while its row is
// selected, the list's text colour otherwise.
TEST_F(ToolInspector, ASelectedRowsDescriptionTakesTheSelectedTextColour) {
    canvas->addGraphic(withStroke(box(0), 5), nullptr);
    auto c = open();
    ASSERT_EQ(c->rowCount(), 5);
    kit::TableView* table = c->protoTable();
    // The description's view in the row's cell.
    auto description = [&](long row) -> kit::TableCellView* {
        kit::View* cell = table->viewAtColumn(0, row, true);
        if (!cell) return nullptr;
        for (const auto& v : cell->subviews())
            if (auto* text = dynamic_cast<kit::TableCellView*>(v.get()); text && !text->stringValue().empty()) return text;
        return nullptr;
    };
    struct Case {
        long selected;
        long row;
        bool light;
    };
    for (const Case& k : {Case{1, 1, true}, Case{1, 4, false}, Case{4, 4, true}, Case{4, 1, false}}) {
        table->selectRowIndexes({k.selected}, false);
        kit::TableCellView* text = description(k.row);
        ASSERT_NE(text, nullptr) << k.row;
        EXPECT_EQ(text->stringValue(), c->objectValueForTableColumn(*table, nullptr, k.row).stringValue()) << k.row;
        EXPECT_EQ(text->isSelected(), k.light) << "row " << k.row << " with row " << k.selected << " selected";
    }
}

TEST_F(ToolInspector, PickingARowMakesItTheCurrentStyleKeptForTheNextLaunch) {
    canvas->addGraphic(withStroke(box(0), 5), nullptr);
    auto c = open();
    ASSERT_EQ(c->rowCount(), 5);
    c->protoTable()->selectRowIndexes({4}, false);
    EXPECT_EQ(closed, 1);
    ASSERT_NE(tool.prototype(), nullptr);
    EXPECT_NE(tool.prototype(), c->canvasStyles()[0]);  // a copy
    EXPECT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), 5);
    EXPECT_EQ(tool.prototype()->model(), nullptr);  // a copy on no canvas
    ZDShapeTool relaunched;
    EXPECT_DOUBLE_EQ(relaunched.prototype()->strokeStyle()->lineWidth(), 5);
}

TEST_F(ToolInspector, FavouriteCommandsActOnlyOnTheirRows) {
    canvas->addGraphic(withStroke(box(0), 4), nullptr);
    auto c = open();
    kit::Application& app = kit::Application::shared();
    // Menus: none for the first rows and the label, one item otherwise.
    ASSERT_EQ(c->rowCount(), 5);  // current, label, label, canvas label, one canvas style
    for (long r : {0L, 1L, 2L, 3L}) EXPECT_EQ(c->contextMenuForRow(r), nullptr) << r;
    auto add = c->contextMenuForRow(4);
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->numberOfItems(), 1);
    EXPECT_EQ(add->itemAt(0)->title(), "Add to Favorites");
    // Add to Favorites from the canvas style: the first favourite, selected.
    add->itemAt(0)->target()->tryToPerform(add->itemAt(0)->action(), add->itemAt(0));
    ASSERT_EQ(tool.favorites().size(), 1u);
    EXPECT_DOUBLE_EQ(tool.favorites()[0]->strokeStyle()->lineWidth(), 4);
    EXPECT_EQ(c->protoTable()->selectedRow(), 3);
    EXPECT_EQ(closed, 0);
    auto remove = c->contextMenuForRow(3);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->itemAt(0)->title(), "Remove from Favorites");
    // Not on the current style or a label.
    const int beeps = app.beepCount();
    c->protoTable()->selectRowIndexes({1}, false);
    closed = 0;
    c->deleteFavorite(nullptr);
    c->addToFavorites(nullptr);
    EXPECT_EQ(app.beepCount(), beeps + 2);
    EXPECT_EQ(tool.favorites().size(), 1u);
    // Removing the only favourite selects the current style.
    c->deleteFavorite(remove->itemAt(0));
    EXPECT_TRUE(tool.favorites().empty());
    EXPECT_EQ(c->protoTable()->selectedRow(), 1);
}

TEST_F(ToolInspector, DropsInsideTheListCopyReplaceOrRefuse) {
    canvas->addGraphic(withStroke(box(0), 7), nullptr);
    tool.addPrototypeFromGraphic(*withStroke(box(0), 2), 1);
    auto c = open();
    // Rows: 0 label, 1 current, 2 label, 3 favourite, 4 label, 5 canvas style.
    ASSERT_EQ(c->rowCount(), 6);
    using Op = kit::TableViewDropOperation;
    struct Case {
        long from, row;
        Op op;
        kit::DragOperation expected;
        long retargetedRow;
        Op retargetedOp;
    } cases[] = {
        {5, 0, Op::On, kit::DragOperationNone, -1, Op::On},      // onto the label
        {5, 1, Op::On, kit::DragOperationNone, -1, Op::On},      // onto the current style
        {5, 2, Op::On, kit::DragOperationCopy, 3, Op::Above},    // the first favourite
        {1, 3, Op::On, kit::DragOperationCopy, 3, Op::On},       // current style replaces a favourite
        {1, 4, Op::On, kit::DragOperationCopy, 4, Op::Above},    // after the last favourite
        {3, 3, Op::On, kit::DragOperationMove, 3, Op::Above},    // a favourite moves
        {5, 5, Op::On, kit::DragOperationNone, -1, Op::On},      // among the canvas styles
    };
    for (const Case& k : cases) {
        const kit::DragOperation got = propose(*c, k.from, k.row, k.op);
        EXPECT_EQ(got, k.expected) << k.from << " onto " << k.row;
        if (got != kit::DragOperationNone && (k.retargetedRow != k.row || k.retargetedOp != k.op)) {
            EXPECT_EQ(c->protoTable()->dropRow(), k.retargetedRow) << k.from << " onto " << k.row;
            EXPECT_EQ(c->protoTable()->dropOperation(), k.retargetedOp) << k.from << " onto " << k.row;
        }
    }
    // The current style dropped on the favourite replaces it with a copy.
    board.clearContents();
    ASSERT_TRUE(c->writeRowsWithIndexes(*c->protoTable(), {1}, board));
    FakeDrag drag(board);
    ASSERT_TRUE(c->acceptDrop(*c->protoTable(), drag, 3, Op::On));
    ASSERT_EQ(tool.favorites().size(), 1u);
    EXPECT_NE(tool.favorites()[0], tool.prototype());
    EXPECT_DOUBLE_EQ(tool.favorites()[0]->strokeStyle()->lineWidth(), tool.prototype()->strokeStyle()->lineWidth());
    // The canvas style dropped between: inserted as the first favourite.
    board.clearContents();
    ASSERT_TRUE(c->writeRowsWithIndexes(*c->protoTable(), {5}, board));
    ASSERT_TRUE(c->acceptDrop(*c->protoTable(), drag, 2, Op::On));
    ASSERT_EQ(tool.favorites().size(), 2u);
    EXPECT_DOUBLE_EQ(tool.favorites()[0]->strokeStyle()->lineWidth(), 7);
    EXPECT_EQ(c->protoTable()->selectedRow(), 3);
    EXPECT_EQ(closed, 0);
    // Payloads naming nothing shown, or nothing at all, are refused.
    for (const char* text : {"(999999)", "junk", "()", ""}) {
        board.declareTypes({StyleInspectorPasteboardType}, nullptr);
        board.setString(text, StyleInspectorPasteboardType);
        EXPECT_EQ(c->validateDrop(*c->protoTable(), drag, 3, Op::On), kit::DragOperationNone) << text;
        EXPECT_FALSE(c->acceptDrop(*c->protoTable(), drag, 3, Op::On)) << text;
    }
    EXPECT_EQ(tool.favorites().size(), 2u);
}

// A favourite dropped between favourites moves there and stays selected.
TEST_F(ToolInspector, AFavouriteDroppedAmongTheFavouritesMovesThere) {
    for (double w : {2.0, 3.0, 4.0}) tool.addPrototypeFromGraphic(*withStroke(box(0), w), tool.prototypes().size());
    auto c = open();
    auto widths = [&] {
        std::vector<double> out;
        for (const auto& g : tool.favorites()) out.push_back(g->strokeStyle()->lineWidth());
        return out;
    };
    using Op = kit::TableViewDropOperation;
    FakeDrag drag(board);
    // Row 3 (the first favourite) dropped above row 6 (past the last): the end.
    board.clearContents();
    ASSERT_TRUE(c->writeRowsWithIndexes(*c->protoTable(), {3}, board));
    ASSERT_TRUE(c->acceptDrop(*c->protoTable(), drag, 6, Op::Above));
    EXPECT_EQ(widths(), (std::vector<double>{3, 4, 2}));
    EXPECT_EQ(c->protoTable()->selectedRow(), 5);
    // The last one dropped above the first.
    board.clearContents();
    ASSERT_TRUE(c->writeRowsWithIndexes(*c->protoTable(), {5}, board));
    ASSERT_TRUE(c->acceptDrop(*c->protoTable(), drag, 3, Op::Above));
    EXPECT_EQ(widths(), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(c->protoTable()->selectedRow(), 3);
    EXPECT_EQ(tool.favorites().size(), 3u);
}

// A press on the toolbar button dragged more than ten points down goes on
// into the list and picks the row it is released over; ten points or less
// is a click that leaves the popover open.
TEST_F(ToolInspector, APressDraggedDownIntoTheListPicksOnRelease) {
    tool.addPrototypeFromGraphic(*withStroke(box(0), 9), 1);
    kit::Application& app = kit::Application::shared();
    kit::Window toolbar({0, 400, 300, 100});
    for (double down : {10.0, 11.0}) {
        closed = 0;
        auto c = open();
        kit::Window popover({0, 100, ZDToolInspectorViewController::ListWidth, 300});
        popover.setContentView(c->takeView());
        // The press, taken the way the button's action sees it.
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, {20, 50}, &toolbar));
        ASSERT_TRUE(app.nextEventMatchingMask(kit::EventMasks::LeftMouseDown, 0.0));
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {20, 50 - down}, &toolbar));
        if (down <= 10) app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {20, 50 - down}, &toolbar));
        c->trackMouse();
        if (down <= 10) {
            EXPECT_FALSE(c->isTracking());
            EXPECT_FALSE(app.nextEventMatchingMask(kit::EventMasks::LeftMouseDown, 0.0));
            EXPECT_EQ(closed, 0);
            continue;
        }
        ASSERT_TRUE(c->isTracking());
        auto carried = app.nextEventMatchingMask(kit::EventMasks::LeftMouseDown, 0.0);
        ASSERT_TRUE(carried);
        EXPECT_EQ(carried->window, &popover);
        // Released over the favourite's row (row 3).
        const draw::Rect favourite = c->protoTable()->rectOfRow(3);
        const draw::Point over = c->protoTable()->convertPointToView(favourite.center(), nullptr);
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, over, &popover));
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, over, &popover));
        c->protoTable()->mouseDown(*carried);
        EXPECT_FALSE(c->isTracking());
        EXPECT_EQ(closed, 1);
        EXPECT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), 9);
    }
}

// The list in its popover on the desktop: a click anywhere on a style's
// row (its picture or its description) picks that style, as the window
// system delivers the click to the pop-up, which is never the key window;
// the context menu of a row is the list's, not the description's text menu.
TEST_F(ToolInspector, ClicksOnAStyleRowInTheShownPopoverPickIt) {
    tool.addPrototypeFromGraphic(*withStroke(box(0), 7), 1);
    canvas->addGraphic(withStroke(box(0), 5), nullptr);
    kit::Application& app = kit::Application::shared();
    kit::Window host({100, 100, 500, 400});
    host.makeKeyAndOrderFront();
    for (double x : {20.0, 60.0, 200.0}) {  // the picture, the start and the end of the description
        closed = 0;
        tool.setCurrentPrototype(*tool.prototypes()[0]);
        std::shared_ptr<ZDToolInspectorViewController> c = open();
        kit::Popover popover;
        popover.setBehavior(kit::PopoverBehavior::Transient);
        popover.setContentViewController(c);
        c->setCloseHandler([&] {
            ++closed;
            popover.close();
        });
        popover.showRelativeToRect({200, 300, 40, 40}, host.contentView(), draw::RectEdge::MinY);
        kit::testing::processNativeEvents();
        app.processEvents();
        ASSERT_TRUE(popover.isShown());
        kit::Window& shown = *popover.popoverWindow();
        kit::TableView& table = *c->protoTable();
        const draw::Rect favourite = table.rectOfRow(3);
        const draw::Point at =
            table.convertPointToView({x, favourite.midY()}, nullptr);
        // The row's context menu, wherever in the row it is asked for.
        kit::Event right = kit::Event::mouse(kit::EventType::RightMouseDown, at, &shown);
        kit::View* hit = shown.contentView()->hitTest(at);
        ASSERT_NE(hit, nullptr);
        kit::Menu* menu = hit->menuForEvent(right);
        ASSERT_NE(menu, nullptr) << x;
        ASSERT_EQ(menu->numberOfItems(), 1);
        EXPECT_EQ(menu->items()[0]->title(), "Remove from Favorites");

        kit::testing::sendWindowSystemClick(shown, at);
        kit::testing::processNativeEvents();
        app.processEvents();
        EXPECT_EQ(closed, 1) << x;
        EXPECT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), 7) << x;
        popover.close();
    }
}

// Alt held while a row is clicked also shows the picked style in the
// inspectors; Alt-clicking the current style does only that and stores nothing.
TEST_F(ToolInspector, AnAltClickedRowIsPickedAndInspectedAndTheCurrentStyleOnlyInspected) {
    tool.addPrototypeFromGraphic(*withStroke(box(0), 7), 1);
    kit::Application& app = kit::Application::shared();
    kit::Window host({100, 100, 500, 400});
    host.makeKeyAndOrderFront();
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    struct Case {
        const char* name;
        long row;        // 1: the current style, 3: the favourite
        unsigned keys;   // 4: Alt
        double width;    // the current style's line width after the click
        bool inspecting;
        bool stores;
    };
    const Case cases[] = {
        {"a favourite", 3, 0, 7, false, true},
        {"a favourite with Alt", 3, 4, 7, true, true},
        // The current style's row is selected already: the click still picks it.
        {"the current style", 1, 0, 1, false, false},
        {"the current style with Alt", 1, 4, 1, true, false},
    };
    for (const Case& k : cases) {
        tool.setCurrentPrototype(*box(0));  // a 1-point line again
        tool.setInspectTool(false);
        ASSERT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), 1) << k.name;
        const fnd::Value before = defaults.objectForKey(tool.prototypesDefaultsKey());
        closed = 0;
        std::shared_ptr<ZDToolInspectorViewController> c = open();
        kit::Popover popover;
        popover.setBehavior(kit::PopoverBehavior::Transient);
        popover.setContentViewController(c);
        c->setCloseHandler([&] {
            ++closed;
            popover.close();
        });
        popover.showRelativeToRect({200, 300, 40, 40}, host.contentView(), draw::RectEdge::MinY);
        kit::testing::processNativeEvents();
        app.processEvents();
        ASSERT_TRUE(popover.isShown()) << k.name;
        kit::Window& shown = *popover.popoverWindow();
        kit::TableView& table = *c->protoTable();
        const draw::Rect row = table.rectOfRow(k.row);
        const draw::Point at = table.convertPointToView({120, row.midY()}, nullptr);
        ASSERT_NE(c->graphicOfRow(k.row), nullptr) << k.name;
        kit::testing::sendWindowSystemClick(shown, at, k.keys);
        kit::testing::processNativeEvents();
        app.processEvents();
        EXPECT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), k.width) << k.name;
        EXPECT_EQ(tool.isInspecting(), k.inspecting) << k.name;
        EXPECT_EQ(defaults.objectForKey(tool.prototypesDefaultsKey()) != before, k.stores) << k.name;
        EXPECT_EQ(closed, 1) << k.name << ": the pick closes the popover";
        popover.close();
        kit::testing::processNativeEvents();
        app.processEvents();
    }
    // The current style picked again with Alt held (the list's current row
    // gets no new selection, so it is asked for directly, in an Alt event's turn).
    tool.setInspectTool(false);
    const double width = tool.prototype()->strokeStyle()->lineWidth();
    const fnd::Value before = defaults.objectForKey(tool.prototypesDefaultsKey());
    const std::int64_t selection = defaults.integerForKey(tool.selectionDefaultsKey());
    auto pickCurrentWith = [&](unsigned modifiers) {
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, {50, 50}, &host, modifiers));
        app.processEvents();
        ASSERT_NE(app.currentEvent(), nullptr);
        tool.setCurrentPrototype(*tool.prototype());
    };
    pickCurrentWith(0);
    EXPECT_FALSE(tool.isInspecting()) << "without Alt";
    pickCurrentWith(kit::EventModifierFlags::Option);
    EXPECT_TRUE(tool.isInspecting()) << "the current style with Alt";
    EXPECT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), width);
    EXPECT_EQ(defaults.objectForKey(tool.prototypesDefaultsKey()), before) << "nothing is written";
    EXPECT_EQ(defaults.integerForKey(tool.selectionDefaultsKey()), selection);
    tool.setInspectTool(false);
}

// What a screen reader finds in the shown popover: the styles list and every
// control of the inspector under it go by a name.
TEST_F(ToolInspector, TheShownPopoverNamesEachOfItsControls) {
    tool.addPrototypeFromGraphic(*withStroke(box(0), 7), 1);
    canvas->addGraphic(withStroke(box(0), 5), nullptr);
    kit::Application& app = kit::Application::shared();
    kit::Window host({100, 100, 500, 400});
    host.makeKeyAndOrderFront();
    std::shared_ptr<ZDToolInspectorViewController> c = open();
    kit::Popover popover;
    popover.setBehavior(kit::PopoverBehavior::Transient);
    popover.setContentViewController(c);
    popover.showRelativeToRect({200, 300, 40, 40}, host.contentView(), draw::RectEdge::MinY);
    kit::testing::processNativeEvents();
    app.processEvents();
    ASSERT_TRUE(popover.isShown());
    kit::Window& shown = *popover.popoverWindow();
    std::set<std::string> found;
    testsupport::auditObjects(testsupport::ax::windowObject(shown), "popover", found);
    testsupport::auditViews(*shown.contentView(), found);
    EXPECT_TRUE(found.empty()) << testsupport::joined(found);
    EXPECT_EQ(testsupport::ax::name(testsupport::ax::viewObject(*c->protoTable())), "Tool styles");
    popover.close();
}

}  // namespace

namespace {

// With nothing stored, a graphic tool takes the shipped presets of its
// canvas: the backmost is the current style (the tool's default), the others
// its favourites; a stored list wins over them.
TEST(ToolPresets, ToolsWithNothingStoredTakeTheShippedPresets) {
    kit::Application::shared();
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    std::vector<std::string> builtIn;
    {
        Shape::LibraryScope scope;
        Shape::resetShapeLibraryToBuiltInShapes();
        builtIn = Shape::allShapeNames();
    }
    ASSERT_GT(builtIn.size(), 20u);
    // The shape tool: one preset per built-in shape.
    struct Case {
        const char* label;
        std::size_t favourites;
    } cases[] = {{"Shape", builtIn.size() - 1}, {"Line", 4}, {"Text", 0}, {"Artboard", 0}};
    ZDShapeTool shape;
    ZDLineTool line;
    ZDTextTool text;
    ZDArtboardTool artboard;
    ZDGraphicTool* tools[] = {&shape, &line, &text, &artboard};
    for (int i = 0; i < 4; ++i) {
        ZDGraphicTool& tool = *tools[i];
        ASSERT_EQ(tool.label(), cases[i].label);
        defaults.removeObjectForKey(tool.prototypesDefaultsKey());
        tool.resetDefaults();
        EXPECT_EQ(tool.favorites().size(), cases[i].favourites) << tool.label();
        ASSERT_NE(tool.prototype(), nullptr) << tool.label();
        EXPECT_EQ(tool.prototype()->model(), nullptr) << tool.label();
        EXPECT_FALSE(tool.prototype()->isLocked()) << tool.label();
    }
    // Artboards sit on a layer drawn above the drawing: the tool's board is an
    // outline with no fill, so it never hides what it is drawn over.
    {
        auto fill = artboard.prototype()->fillStyle();
        auto stroke = artboard.prototype()->strokeStyle();
        EXPECT_TRUE(fill && !fill->draws());
        EXPECT_TRUE(!stroke || stroke->draws());
    }
    // The shape tool's current style is the plain rectangle it makes by default.
    EXPECT_EQ(shape.prototype()->geometricBounds().size, (draw::Size{32, 32}));
    for (const auto& g : shape.prototypes()) {
        EXPECT_EQ(g->geometricBounds(), (draw::Rect{0, 0, 32, 32})) << "every preset is made by the tool's loader";
        EXPECT_TRUE(!g->textArea() || g->textArea()->isEmpty());
    }
    // Every built-in shape once, the rectangle first.
    std::vector<std::string> shown;
    for (const auto& g : shape.prototypes())
        if (auto* sg = dynamic_cast<ShapedGraphic*>(g.get()); sg && sg->shape()) shown.push_back(sg->shape()->shapeName());
    ASSERT_EQ(shown.size(), builtIn.size());
    EXPECT_EQ(shown.front(), "Rectangle");
    std::sort(shown.begin(), shown.end());
    std::sort(builtIn.begin(), builtIn.end());
    EXPECT_EQ(shown, builtIn);
    EXPECT_EQ(shape.descriptionForPrototype(*shape.prototype()).substr(0, 9), "Rectangle");
    // A stored list (even of the current style alone) replaces the presets.
    defaults.setObject(shape.prototypesDefaultsKey(), fnd::Value(fnd::Array{shape.prototype()->propertyListRepresentation(nullptr)}));
    shape.resetDefaults();
    EXPECT_TRUE(shape.favorites().empty());
    for (ZDGraphicTool* t : tools) defaults.removeObjectForKey(t->prototypesDefaultsKey());
}

}  // namespace

// The inspector below the list shows the current style, follows a pick,
// and an edit made in it is the tool's to store.
TEST_F(ToolInspector, TheEmbeddedInspectorShowsTheCurrentStyleAndItsEditsAreStored) {
    tool.addPrototypeFromGraphic(*withStroke(box(0), 3), 1);
    auto c = open();
    ZDTabbedInspector* inspector = c->tabbedInspector();
    ASSERT_NE(inspector, nullptr);
    ASSERT_NE(c->inspectorContentView(), nullptr);
    EXPECT_EQ(c->inspectorContentView()->superview(), c->view());
    EXPECT_EQ(inspector->tabIdentifiers(), (std::vector<std::string>{"Object", "Type"}));
    ASSERT_EQ(inspector->inspectedObjects().size(), 1u);
    EXPECT_EQ(inspector->inspectedObjects()[0], tool.prototype());
    EXPECT_FALSE(inspector->shownGroups().empty());
    // The list sits above the inspector.
    EXPECT_LE(c->protoTable()->enclosingScrollView()->frame().maxY(), c->inspectorContentView()->frame().minY());

    // Picking the favourite: the inspector shows the new current style.
    c->protoTable()->selectRowIndexes({3}, false);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(inspector->inspectedObjects().size(), 1u);
    EXPECT_EQ(inspector->inspectedObjects()[0], tool.prototype());
    auto* shown = dynamic_cast<SolidGraphic*>(inspector->inspectedObjects()[0].get());
    ASSERT_NE(shown, nullptr);
    EXPECT_DOUBLE_EQ(shown->strokeStyle()->lineWidth(), 3);

    // An edit of what it shows reaches the stored list.
    shown->setStrokeStyle(shown->strokeStyle()->styleWithLineWidth(8), nullptr);
    const fnd::Value stored = fnd::UserDefaults::standardUserDefaults().objectForKey(tool.prototypesDefaultsKey());
    ASSERT_TRUE(stored.isArray());
    ZDShapeTool reader;
    EXPECT_DOUBLE_EQ(dynamic_cast<SolidGraphic&>(*reader.prototypes().at(0)).strokeStyle()->lineWidth(), 8);
}
