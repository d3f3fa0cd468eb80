// kit's outline and table views: items and rows through the data source and
// delegate, expansion and reloads that keep the selection by item, variable
// row heights, mouse and keyboard selection, in-place editing, type-ahead on
// the manual clock, drops and their retargeting, drags out, and views made
// only for the visible rows.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Image.h"
#include "foundation/RunLoop.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/OutlineView.h"
#include "kit/Pasteboard.h"
#include "kit/QtInputTesting.h"
#include "kit/ScrollView.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

struct Node {
    std::string name;
    std::vector<std::unique_ptr<Node>> kids;
    bool expandable = false;
    bool group = false;
    double height = 0;
    Node* add(std::string n, bool canExpand = false) {
        kids.push_back(std::make_unique<Node>());
        kids.back()->name = std::move(n);
        kids.back()->expandable = canExpand;
        expandable = true;
        return kids.back().get();
    }
};

// The data source and delegate of the tests: a tree of nodes; it counts
// what the outline asked and made.
class Tree : public OutlineViewDataSource, public OutlineViewDelegate {
public:
    Node root;
    long viewsAsked = 0;
    long selectionChanges = 0;
    std::vector<std::pair<const Node*, std::string>> edits;
    std::vector<std::pair<const Node*, std::string>> values;  // setObjectValue
    std::shared_ptr<Menu> rowMenu = std::make_shared<Menu>("Row");
    const Node* menuAskedFor = nullptr;
    // Drops: what was proposed, and an optional retarget.
    const Node* proposedItem = nullptr;
    long proposedIndex = -2;
    std::function<void(OutlineView&)> retarget;
    bool accepted = false;

    static const Node* node(OutlineItem i) { return static_cast<const Node*>(i); }
    const Node* of(OutlineItem i) const { return i ? node(i) : &root; }

    long numberOfChildrenOfItem(OutlineView&, OutlineItem item) override {
        return static_cast<long>(of(item)->kids.size());
    }
    OutlineItem childOfItem(OutlineView&, long index, OutlineItem item) override {
        return of(item)->kids.at(static_cast<std::size_t>(index)).get();
    }
    bool isItemExpandable(OutlineView&, OutlineItem item) override { return of(item)->expandable; }
    fnd::Value objectValueForTableColumn(OutlineView&, const TableColumn*, OutlineItem item) override {
        return fnd::Value(of(item)->name);
    }
    void setObjectValue(OutlineView&, const fnd::Value& v, const TableColumn*, OutlineItem item) override {
        values.emplace_back(node(item), v.stringValue());
    }
    bool writeItems(OutlineView&, const std::vector<OutlineItem>& items, Pasteboard& pb) override {
        std::string names;
        for (OutlineItem i : items) names += node(i)->name + ";";
        pb.declareTypes({"com.example.nodes"}, nullptr);
        return pb.setString(names, "com.example.nodes");
    }
    DragOperation validateDrop(OutlineView& o, DraggingInfo&, OutlineItem item, long index) override {
        proposedItem = item ? node(item) : nullptr;
        proposedIndex = index;
        if (retarget) retarget(o);
        return DragOperationMove;
    }
    bool acceptDrop(OutlineView&, DraggingInfo&, OutlineItem, long) override { return accepted = true; }

    std::unique_ptr<View> viewForTableColumn(OutlineView& o, const TableColumn* c, OutlineItem item) override {
        ++viewsAsked;
        return OutlineViewDelegate::viewForTableColumn(o, c, item);
    }
    double heightOfRowByItem(OutlineView&, OutlineItem item) override { return node(item)->height; }
    bool isGroupItem(OutlineView&, OutlineItem item) override { return node(item)->group; }
    bool shouldSelectItem(OutlineView&, OutlineItem item) override { return !node(item)->group; }
    void selectionDidChange(OutlineView&) override { ++selectionChanges; }
    void textDidEndEditing(OutlineView&, const TableColumn*, OutlineItem item, const std::string& text) override {
        edits.emplace_back(node(item), text);
    }
    std::shared_ptr<Menu> menuForItem(OutlineView&, OutlineItem item) override {
        menuAskedFor = node(item);
        return rowMenu;
    }
};

// A drag over a view, as the destination sees it.
struct Info : DraggingInfo {
    Point at;
    Pasteboard* pb;
    Info(Point p, Pasteboard* b) : at(p), pb(b) {}
    Point draggingLocation() const override { return at; }
    Pasteboard* draggingPasteboard() const override { return pb; }
    DragOperation draggingSourceOperationMask() const override { return DragOperationEvery; }
    View* draggingSource() const override { return nullptr; }
};

class OutlineViewTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 300, 200));
        scroll = window->contentView()->addSubview(std::make_unique<ScrollView>(Rect(0, 0, 300, 200)));
        auto o = std::make_unique<OutlineView>(Rect(0, 0, 300, 200));
        outline = o.get();
        scroll->setDocumentView(std::move(o));
        outline->addTableColumn({"name", "Name", 300, true});
        outline->setDataSource(&tree);
        outline->setDelegate(&tree);
    }
    void TearDown() override {
        outline->setDataSource(nullptr);
        outline->setDelegate(nullptr);
        cancelDraggingSession();
        KitTest::TearDown();
    }
    // Fruits (a group of three), Trees (two, the first with children), one more.
    void fillFruitsAndTrees() {
        Node* fruits = tree.root.add("Fruits", true);
        apple = fruits->add("apple");
        banana = fruits->add("banana");
        cherry = fruits->add("cherry");
        Node* trees = tree.root.add("Trees", true);
        oak = trees->add("oak", true);
        acorn = oak->add("acorn");
        birch = trees->add("birch");
        stone = tree.root.add("stone");
        this->fruits = fruits;
        this->trees = trees;
    }
    // A point of the outline in window coordinates.
    Point inWindow(Point p) const { return outline->convertPointToView(p, nullptr); }
    Point rowCenter(long row) const {
        Rect r = outline->rectOfRow(row);
        return inWindow({r.midX(), r.midY()});
    }
    void click(long row, unsigned flags = 0, int count = 1) {
        window->sendEvent(Event::mouse(EventType::LeftMouseDown, rowCenter(row), window.get(), flags, count));
        window->sendEvent(Event::mouse(EventType::LeftMouseUp, rowCenter(row), window.get(), flags, count));
    }
    void key(char32_t c, unsigned flags = 0) {
        std::string s = utf8FromCodePoint(c);
        if (c >= 0xF700) flags |= EventModifierFlags::Function;
        window->sendEvent(Event::key(EventType::KeyDown, s, s, flags, 0, false, window.get()));
    }
    std::vector<std::string> selectedNames() const {
        std::vector<std::string> out;
        for (OutlineItem i : outline->selectedItems()) out.push_back(Tree::node(i)->name);
        return out;
    }

    Tree tree;
    std::unique_ptr<Window> window;
    ScrollView* scroll = nullptr;
    OutlineView* outline = nullptr;
    Node *fruits = nullptr, *trees = nullptr, *apple = nullptr, *banana = nullptr, *cherry = nullptr, *oak = nullptr,
         *acorn = nullptr, *birch = nullptr, *stone = nullptr;
};

TEST_F(OutlineViewTest, ItemsRowsLevelsAndParentsComeFromTheDataSource) {
    fillFruitsAndTrees();
    outline->reloadData();
    ASSERT_EQ(outline->numberOfRows(), 3);  // nothing expanded yet
    EXPECT_EQ(outline->itemAtRow(1), trees);
    EXPECT_EQ(outline->itemAtRow(3), nullptr);
    EXPECT_FALSE(outline->isItemExpanded(trees));

    outline->expandItem(trees);
    outline->expandItem(oak);
    // Fruits, Trees, oak, acorn, birch, stone.
    ASSERT_EQ(outline->numberOfRows(), 6);
    struct Case {
        const Node* item;
        long row, level;
        const Node* parent;
    } cases[] = {{fruits, 0, 0, nullptr}, {trees, 1, 0, nullptr}, {oak, 2, 1, trees},
                 {acorn, 3, 2, oak},      {birch, 4, 1, trees},   {stone, 5, 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item->name);
        EXPECT_EQ(outline->rowForItem(c.item), c.row);
        EXPECT_EQ(outline->itemAtRow(c.row), c.item);
        EXPECT_EQ(outline->levelForItem(c.item), c.level);
        EXPECT_EQ(outline->parentForItem(c.item), c.parent);
    }
    EXPECT_EQ(outline->rowForItem(apple), -1);  // inside a collapsed item
    EXPECT_EQ(outline->levelForItem(apple), -1);

    // The cells show the data source's values, indented by level.
    window->display();
    auto* cell = dynamic_cast<TableCellView*>(outline->viewAtColumn(0, 3));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->stringValue(), "acorn");
    EXPECT_GT(outline->frameOfCellAtColumn(0, 3).origin.x, outline->frameOfCellAtColumn(0, 2).origin.x);

    // Collapsing with children closes the grandchildren too.
    outline->collapseItem(trees, true);
    EXPECT_EQ(outline->numberOfRows(), 3);
    outline->expandItem(trees);
    EXPECT_EQ(outline->numberOfRows(), 5);  // oak stayed collapsed
    outline->expandItem(nullptr, true);      // everything
    EXPECT_EQ(outline->numberOfRows(), 9);
    EXPECT_TRUE(outline->isItemExpanded(oak));
}

TEST_F(OutlineViewTest, ExpansionAndReloadsKeepTheSelectionByItem) {
    fillFruitsAndTrees();
    outline->reloadData();
    outline->expandItem(trees);
    outline->selectItems({birch});
    ASSERT_EQ(outline->selectedRow(), 3);
    const long changes = tree.selectionChanges;

    // Rows open above the selection: the item stays selected in its new row.
    outline->expandItem(fruits);
    EXPECT_EQ(outline->selectedRow(), 6);
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"birch"});
    EXPECT_EQ(tree.selectionChanges, changes) << "the same items: no change to tell";

    // A new child before it, read by reloading the parent with its children.
    auto pine = std::make_unique<Node>();
    pine->name = "pine";
    trees->kids.insert(trees->kids.begin(), std::move(pine));
    trees->name = "Forest";
    window->display();
    outline->reloadItem(trees);  // without children: the cached ones stay, its value is read again
    EXPECT_EQ(outline->numberOfRows(), 8);
    window->display();
    auto* treesCell = dynamic_cast<TableCellView*>(outline->viewAtColumn(0, outline->rowForItem(trees)));
    ASSERT_NE(treesCell, nullptr);
    EXPECT_EQ(treesCell->stringValue(), "Forest");
    outline->reloadItem(trees, true);
    EXPECT_EQ(outline->numberOfRows(), 9);
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"birch"});
    EXPECT_EQ(outline->selectedRow(), 7);

    // A reload of everything keeps expansion and selection of the items still there...
    outline->selectItems({apple, birch});
    fruits->kids.erase(fruits->kids.begin() + 1);  // banana goes
    outline->reloadData();
    EXPECT_TRUE(outline->isItemExpanded(fruits));
    EXPECT_EQ(outline->numberOfRows(), 8);
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"apple", "birch"}));
    // ...and the selected items that went leave the selection (the change is told).
    trees->kids.pop_back();  // birch goes
    const long before = tree.selectionChanges;
    outline->reloadData();
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"apple"});
    EXPECT_EQ(tree.selectionChanges, before + 1);

    // Collapsing hides a selected row: it leaves the selection.
    outline->collapseItem(fruits);
    EXPECT_TRUE(outline->selectedItems().empty());
}

TEST_F(OutlineViewTest, VariableRowHeightsPlaceRowsAndFindTheRowAtAPoint) {
    for (int i = 0; i < 6; ++i) tree.root.add("row" + std::to_string(i))->height = i == 2 ? 50 : 0;
    tree.root.kids[4]->height = 5;
    outline->setRowHeight(20);
    outline->reloadData();
    // Heights 20, 20, 50, 20, 5, 20: tops 0, 20, 40, 90, 110, 115.
    struct Case {
        double y;
        long row;
    } cases[] = {{0, 0}, {19.9, 0}, {20, 1}, {40, 2}, {89.9, 2}, {90, 3}, {112, 4}, {115, 5}, {134.9, 5}, {135, -1}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(outline->rowAtPoint({10, c.y}), c.row);
    }
    EXPECT_EQ(outline->rectOfRow(3), Rect(0, 90, 300, 20));
    EXPECT_EQ(outline->rowAtPoint({-5, 30}), -1);

    // A height changes: the rows below move, nothing else is asked again.
    tree.root.kids[2]->height = 10;
    outline->noteHeightOfRowsWithIndexesChanged({2});
    EXPECT_EQ(outline->rectOfRow(3).origin.y, 50);
    EXPECT_EQ(outline->rowAtPoint({10, 55}), 3);
    EXPECT_EQ(outline->rowsInRect({0, 30, 10, 25}), (std::pair<long, long>{1, 3}));
}

TEST_F(OutlineViewTest, MouseSelectsExtendsAndTogglesRows) {
    for (int i = 0; i < 6; ++i) tree.root.add("row" + std::to_string(i));
    outline->reloadData();
    window->display();
    click(1);
    EXPECT_EQ(outline->selectedRowIndexes(), (IndexSet{1}));
    EXPECT_EQ(outline->clickedRow(), 1);
    EXPECT_EQ(window->firstResponder(), outline);
    click(4, EventModifierFlags::Shift);
    EXPECT_EQ(outline->selectedRowIndexes(), (IndexSet{1, 2, 3, 4}));
    click(2, EventModifierFlags::Command);
    EXPECT_EQ(outline->selectedRowIndexes(), (IndexSet{1, 3, 4}));
    click(5, EventModifierFlags::Command);
    EXPECT_EQ(outline->selectedRowIndexes(), (IndexSet{1, 3, 4, 5}));
    // A plain click on a row of the selection leaves just that row.
    click(3);
    EXPECT_EQ(outline->selectedRowIndexes(), (IndexSet{3}));
    // A click below the last row clears the selection.
    window->sendEvent(Event::mouse(EventType::LeftMouseDown, inWindow({10, 190}), window.get()));
    EXPECT_TRUE(outline->selectedRowIndexes().empty());
    EXPECT_EQ(outline->clickedRow(), -1);
    // Without multiple selection, Shift and Command select one row.
    outline->setAllowsMultipleSelection(false);
    click(1);
    click(3, EventModifierFlags::Shift);
    EXPECT_EQ(outline->selectedRowIndexes(), (IndexSet{3}));
}

TEST_F(OutlineViewTest, KeyboardMovesTheSelectionAndCollapsesAndExpands) {
    fillFruitsAndTrees();
    fruits->group = true;  // a section header: stepped over by the keys
    outline->reloadData();
    outline->expandItem(fruits);
    window->makeFirstResponder(outline);
    outline->selectItems({apple});
    key(FunctionKey::DownArrow);
    key(FunctionKey::DownArrow);
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"cherry"});
    key(FunctionKey::UpArrow, EventModifierFlags::Shift);
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"banana", "cherry"}));
    outline->selectItems({apple});
    key(FunctionKey::UpArrow);  // the group row above is not selectable
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"apple"});

    // Right expands, right again goes to the first child; left goes back up
    // and left again collapses.
    outline->selectItems({trees});
    key(FunctionKey::RightArrow);
    EXPECT_TRUE(outline->isItemExpanded(trees));
    key(FunctionKey::RightArrow);
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"oak"});
    key(FunctionKey::RightArrow, EventModifierFlags::Option);  // with children
    EXPECT_TRUE(outline->isItemExpanded(oak));
    key(FunctionKey::LeftArrow);
    EXPECT_FALSE(outline->isItemExpanded(oak));
    key(FunctionKey::LeftArrow);
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"Trees"});
    key(FunctionKey::LeftArrow);
    EXPECT_FALSE(outline->isItemExpanded(trees));
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"Trees"});

    // A click on the disclosure triangle opens the item without selecting it.
    window->display();
    Rect r = outline->rectOfRow(outline->rowForItem(trees));
    window->sendEvent(Event::mouse(EventType::LeftMouseDown, inWindow({8, r.midY()}), window.get()));
    EXPECT_TRUE(outline->isItemExpanded(trees));
}

TEST_F(OutlineViewTest, GroupRowsSpanTheOutlineAndAreNotSelected) {
    fillFruitsAndTrees();
    fruits->group = true;
    outline->reloadData();
    outline->expandItem(fruits);
    window->display();
    View* header = outline->viewAtColumn(-1, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_GT(header->frame().size.width, 250);
    EXPECT_EQ(outline->viewAtColumn(0, 0), header);
    click(0);
    EXPECT_TRUE(outline->selectedRowIndexes().empty());
}

TEST_F(OutlineViewTest, EditingCommitsWithReturnOrLeavingAndCancelsWithEscape) {
    fillFruitsAndTrees();
    outline->reloadData();
    outline->expandItem(fruits);
    window->makeFirstResponder(outline);
    auto type = [&](const std::string& s) {
        for (char c : s) window->sendEvent(Event::key(EventType::KeyDown, std::string(1, c), std::string(1, c), 0, 0, false, window.get()));
    };

    // The field lies over the cell, its text selected: typing replaces it.
    outline->editColumn(0, 2, nullptr, true);
    ASSERT_TRUE(outline->isEditing());
    TextField* field = outline->editingField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->frame(), outline->frameOfCellAtColumn(0, 2));
    EXPECT_EQ(field->stringValue(), "banana");
    EXPECT_EQ(window->firstResponder(), field);
    type("kiwi");
    key('\r');
    EXPECT_FALSE(outline->isEditing());
    EXPECT_TRUE(field->isHidden());
    ASSERT_EQ(tree.edits.size(), 1u);
    EXPECT_EQ(tree.edits[0], (std::pair<const Node*, std::string>{banana, "kiwi"}));
    EXPECT_EQ(tree.values.size(), 1u);  // the data source got the value too
    EXPECT_EQ(window->firstResponder(), outline);

    // Escape: nothing is sent; the focus comes back to the outline.
    outline->editColumn(0, 1, nullptr, false);
    type("x");
    EXPECT_EQ(field->stringValue(), "applex");
    key(0x1b);
    EXPECT_FALSE(outline->isEditing());
    EXPECT_EQ(tree.edits.size(), 1u);
    EXPECT_EQ(window->firstResponder(), outline);

    // Leaving the field (focus elsewhere) commits.
    auto* other = window->contentView()->addSubview(std::make_unique<TextField>(Rect(0, 0, 50, 20)));
    outline->editColumn(0, 3, nullptr, true);
    type("plum");
    EXPECT_TRUE(window->makeFirstResponder(other));
    ASSERT_EQ(tree.edits.size(), 2u);
    EXPECT_EQ(tree.edits[1], (std::pair<const Node*, std::string>{cherry, "plum"}));
    EXPECT_EQ(window->firstResponder(), other);

    // The editing follows its item when rows move, and ends when it goes.
    outline->editColumn(0, 3, nullptr, true);
    outline->collapseItem(fruits);
    EXPECT_FALSE(outline->isEditing());
    EXPECT_EQ(tree.edits.size(), 2u);
    outline->expandItem(fruits);
    outline->editColumn(0, 3, nullptr, true);
    outline->expandItem(trees);  // below: the row stays
    EXPECT_EQ(outline->editedRow(), 3);
    outline->endEditing(false);

    // A double click edits the clicked cell; with a double action it sends that instead.
    window->display();
    click(1, 0, 1);
    window->sendEvent(Event::mouse(EventType::LeftMouseDown, rowCenter(1), window.get(), 0, 2));
    ASSERT_TRUE(outline->isEditing());
    EXPECT_EQ(outline->editedRow(), 1);
    EXPECT_EQ(window->firstResponder(), outline->editingField());
    outline->endEditing(false);
    EXPECT_EQ(window->firstResponder(), outline);

    // A column that is not editable does not edit.
    TableColumn fixed{"fixed", "Fixed", 50, false};
    outline->addTableColumn(fixed);
    outline->editColumn(1, 1, nullptr, true);
    EXPECT_FALSE(outline->isEditing());
}

TEST_F(OutlineViewTest, TypeAheadSelectsTheNextMatchWithinTheInterval) {
    for (const char* n : {"apple", "banana", "blueberry", "cherry", "Blackberry"}) tree.root.add(n);
    outline->reloadData();
    window->makeFirstResponder(outline);
    outline->setTypeSelectInterval(1.0);
    key('b');
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"banana"});
    clock->advance(0.5);
    key('l');  // "bl" within the interval
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"blueberry"});
    clock->advance(0.5);
    key('a');  // "bla", case folded
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"Blackberry"});
    clock->advance(1.5);  // past the interval: a new search
    key('c');
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"cherry"});
    // The same letter again steps to the next match (wrapping round).
    clock->advance(1.5);
    key('b');
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"Blackberry"});
    clock->advance(1.5);
    key('b');
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"banana"});
    const int beeps = app->beepCount();
    clock->advance(1.5);
    key('z');
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"banana"});
}

TEST_F(OutlineViewTest, ContextMenuAndDeleteKeyGoToTheClickedRowAndTheTarget) {
    fillFruitsAndTrees();
    outline->reloadData();
    window->display();
    Menu* m = outline->menuForEvent(Event::mouse(EventType::RightMouseDown, rowCenter(1), window.get()));
    EXPECT_EQ(m, tree.rowMenu.get());
    EXPECT_EQ(tree.menuAskedFor, trees);
    EXPECT_EQ(outline->clickedRow(), 1);
    EXPECT_EQ(outline->menuForEvent(Event::mouse(EventType::RightMouseDown, inWindow({10, 150}), window.get())), nullptr);
    EXPECT_EQ(outline->clickedRow(), -1);

    struct Target : Responder {
        int deletes = 0;
        void remove(Object*) { ++deletes; }
        const ActionTable& actionTable() const override {
            static const ActionTable t = ActionTable::of<Target>(Responder::actionTable(), {{"delete:", &Target::remove}});
            return t;
        }
    } target;
    outline->setTarget(&target);
    window->makeFirstResponder(outline);
    const int beeps = app->beepCount();
    key(0x7f);  // nothing selected: a beep
    EXPECT_EQ(app->beepCount(), beeps + 1);
    outline->selectRowIndexes({0}, false);
    key(0x7f);
    key(FunctionKey::Delete);
    EXPECT_EQ(target.deletes, 2);
    outline->setTarget(nullptr);

    // Without a target that takes it, a delete never reaches past the window:
    // what stands behind the window would delete its own selection instead.
    Target behind;
    Responder* was = window->nextResponder();
    window->setNextResponder(&behind);
    const int before = app->beepCount();
    key(0x7f);
    EXPECT_EQ(behind.deletes, 0);
    EXPECT_EQ(app->beepCount(), before + 1);
    window->setNextResponder(was);
}

// Where a drop is proposed for a point of a row, and how the data source retargets it.
TEST_F(OutlineViewTest, DropsAreProposedBetweenOrOntoItemsAndRetargeted) {
    fillFruitsAndTrees();
    outline->reloadData();
    outline->expandItem(trees);  // Fruits, Trees, oak, birch, stone
    outline->registerForDraggedTypes({"com.example.nodes"});
    window->display();
    Pasteboard& pb = Pasteboard::withUniqueName();
    pb.declareTypes({"com.example.nodes"}, nullptr);
    pb.setString("x", "com.example.nodes");

    auto at = [&](long row, double fraction) {
        Rect r = outline->rectOfRow(row);
        return inWindow({100, r.origin.y + r.size.height * fraction});
    };
    struct Case {
        long row;
        double fraction;
        const Node* item;
        long index;
    } cases[] = {
        {0, 0.1, nullptr, 0},  // above Fruits: the root's first child
        {0, 0.5, fruits, -1},  // onto Fruits
        {0, 0.9, nullptr, 1},  // below collapsed Fruits: after it
        {1, 0.9, trees, 0},    // below expanded Trees: its first child
        {3, 0.9, trees, 2},    // below birch: the end of Trees
        {2, 0.2, trees, 0},    // above oak
        {4, 0.5, stone, -1},   // onto stone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << " at " << c.fraction);
        EXPECT_EQ(kit::testing::simulateDragOver(*window, at(c.row, c.fraction), pb, DragOperationEvery), DragOperationMove);
        EXPECT_EQ(tree.proposedItem, c.item);
        EXPECT_EQ(tree.proposedIndex, c.index);
    }
    // Below the last row: the end of the root.
    kit::testing::simulateDragOver(*window, inWindow({100, 180}), pb, DragOperationEvery);
    EXPECT_EQ(tree.proposedItem, nullptr);
    EXPECT_EQ(tree.proposedIndex, 3);

    // The data source retargets a drop between rows onto their parent; the
    // drop lands where it was retargeted, and the highlight frames that row.
    tree.retarget = [&](OutlineView& o) {
        if (o.dropChildIndex() >= 0 && o.dropItem() == trees) o.setDropItem(trees, -1);
    };
    EXPECT_EQ(kit::testing::simulateDrop(*window, at(3, 0.9), pb, DragOperationEvery), DragOperationMove);
    EXPECT_TRUE(tree.accepted);
    EXPECT_EQ(outline->dropItem(), trees);
    EXPECT_EQ(outline->dropChildIndex(), -1);

    // While the drag is over the outline, the retargeted row is framed in
    // the selection colour; between rows a line shows; nothing after it left.
    auto pixel = [&](Point inOutline) {
        auto snap = window->snapshot();
        draw::BitmapView px = snap->bitmap();
        const double scale = px.width / 300.0;
        const Point w = outline->convertPointToView(inOutline, nullptr);
        return px.colorAt(int(w.x * scale), int((200 - w.y) * scale));
    };
    auto isHighlight = [](draw::Rgba8 c) { return c.b > c.r + 80; };
    const Rect treesRow = outline->rectOfRow(1);
    Info over(at(3, 0.9), &pb);
    outline->draggingUpdated(over);
    EXPECT_TRUE(isHighlight(pixel({treesRow.midX(), treesRow.origin.y + 0.5})));
    tree.retarget = nullptr;
    Info between(at(2, 0.1), &pb);  // above oak: Trees, child 0
    outline->draggingUpdated(between);
    EXPECT_FALSE(isHighlight(pixel({treesRow.midX(), treesRow.origin.y + 0.5})));
    EXPECT_TRUE(isHighlight(pixel({treesRow.midX(), treesRow.maxY()})));
    outline->draggingExited(nullptr);
    EXPECT_FALSE(isHighlight(pixel({treesRow.midX(), treesRow.maxY()})));
}

TEST_F(OutlineViewTest, DraggingRowsOutWritesThemToTheDragPasteboard) {
    fillFruitsAndTrees();
    outline->reloadData();
    outline->expandItem(fruits);
    window->display();
    outline->selectItems({apple, cherry});
    // A press on a selected row and a drag: both selected rows go.
    window->sendEvent(Event::mouse(EventType::LeftMouseDown, rowCenter(1), window.get()));
    Point moved = rowCenter(1);
    moved.x += 12;
    window->sendEvent(Event::mouse(EventType::LeftMouseDragged, moved, window.get()));
    ASSERT_NE(outline->lastDraggingSession(), nullptr);
    EXPECT_EQ(outline->lastDraggingSession()->draggingItems().size(), 2u);
    EXPECT_EQ(Pasteboard::withName(PasteboardNameDrag).stringForType("com.example.nodes"), "apple;cherry;");
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"apple", "cherry"}));
    cancelDraggingSession();
    window->sendEvent(Event::mouse(EventType::LeftMouseUp, moved, window.get()));
}

TEST_F(OutlineViewTest, TenThousandRowsMakeViewsOnlyForTheVisibleRowsAndReuseThem) {
    for (int i = 0; i < 10000; ++i) tree.root.add("row " + std::to_string(i));
    outline->setRowHeight(20);
    outline->reloadData();
    window->display();
    // 200 points show ten rows of 20.
    EXPECT_EQ(outline->numberOfRows(), 10000);
    EXPECT_EQ(outline->numberOfRowsLaidOut(), 10);
    EXPECT_EQ(outline->numberOfViewsMade(), 10);
    EXPECT_EQ(outline->frame().size.height, 200000);

    // Scrolling far lays out the rows that come into sight with the views
    // of the rows that left: no new views.
    scroll->contentView()->scrollToPoint({0, 100000 + 10});
    window->displayIfNeeded();
    EXPECT_EQ(outline->numberOfRowsLaidOut(), 11);  // a partial row at each end
    EXPECT_LE(outline->numberOfViewsMade(), 11);
    auto* cell = dynamic_cast<TableCellView*>(outline->viewAtColumn(0, 5000));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->stringValue(), "row 5000");
    EXPECT_EQ(outline->viewAtColumn(0, 0), nullptr);
    const long asked = tree.viewsAsked;
    scroll->contentView()->scrollToPoint({0, 100000 + 30});
    window->displayIfNeeded();
    EXPECT_LE(tree.viewsAsked - asked, 2) << "only the rows that came into sight";
    EXPECT_LE(outline->numberOfViewsMade(), 12);
    EXPECT_EQ(outline->rowAtPoint({10, 100000 + 30}), 5001);

    // A narrower scroll view: the outline and its cells follow at the next display.
    scroll->setFrame(Rect(0, 0, 200, 200));
    window->displayIfNeeded();
    EXPECT_EQ(outline->frame().size.width, scroll->contentView()->bounds().size.width);
    View* narrow = outline->viewAtColumn(0, 5001);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->frame(), outline->frameOfCellAtColumn(0, 5001));
    EXPECT_LE(narrow->frame().maxX(), 200);
}

TEST_F(OutlineViewTest, TableViewRowsComeFromItsDataSourceAndDropsRetarget) {
    struct Rows : TableViewDataSource, TableViewDelegate {
        std::vector<std::string> names{"one", "two", "three"};
        long row = -2;
        TableViewDropOperation op{};
        bool retargetOn = false;
        long numberOfRowsInTableView(TableView&) override { return static_cast<long>(names.size()); }
        fnd::Value objectValueForTableColumn(TableView&, const TableColumn*, long r) override {
            return fnd::Value(names.at(static_cast<std::size_t>(r)));
        }
        DragOperation validateDrop(TableView& t, DraggingInfo&, long r, TableViewDropOperation o) override {
            row = r;
            op = o;
            if (retargetOn) t.setDropRow(r, TableViewDropOperation::On);
            return DragOperationCopy;
        }
        bool isGroupRow(TableView&, long r) override { return r == 0; }
    } rows;
    auto* table = window->contentView()->addSubview(std::make_unique<TableView>(Rect(0, 0, 300, 200)));
    table->addTableColumn({"name", "Name", 300, true});
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->reloadData();
    table->registerForDraggedTypes({"public.utf8-plain-text"});
    window->display();
    ASSERT_EQ(table->numberOfRows(), 3);
    auto* cell = dynamic_cast<TableCellView*>(table->viewAtColumn(0, 1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->stringValue(), "two");
    EXPECT_TRUE(dynamic_cast<TableCellView*>(table->viewAtColumn(-1, 0))->isBold()) << "a group row's header";

    // Rows added at the end: only their heights are asked; rows removed leave the selection.
    table->selectRowIndexes({2}, false);
    rows.names.push_back("four");
    table->noteNumberOfRowsChanged();
    EXPECT_EQ(table->numberOfRows(), 4);
    EXPECT_EQ(table->selectedRow(), 2);
    rows.names.resize(2);
    table->noteNumberOfRowsChanged();
    EXPECT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(table->selectedRow(), -1);
    rows.names = {"one", "two", "three"};
    table->reloadData();
    window->display();

    Pasteboard& pb = Pasteboard::withUniqueName();
    pb.setString("dropped");
    auto at = [&](long r, double f) {
        Rect rr = table->rectOfRow(r);
        return table->convertPointToView({50, rr.origin.y + rr.size.height * f}, nullptr);
    };
    struct Case {
        long r;
        double f;
        long row;
        TableViewDropOperation op;
    } cases[] = {{1, 0.1, 1, TableViewDropOperation::Above},
                 {1, 0.5, 1, TableViewDropOperation::On},
                 {1, 0.9, 2, TableViewDropOperation::Above},
                 {2, 0.95, 3, TableViewDropOperation::Above}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        kit::testing::simulateDragOver(*window, at(c.r, c.f), pb, DragOperationEvery);
        EXPECT_EQ(rows.row, c.row);
        EXPECT_EQ(rows.op, c.op);
    }
    // Retargeted onto the row: the highlight is the row's rectangle while the drag is over it.
    rows.retargetOn = true;
    Info info(at(1, 0.1), &pb);
    table->draggingUpdated(info);
    EXPECT_EQ(table->dropOperation(), TableViewDropOperation::On);
    EXPECT_EQ(table->dropHighlightRect(), table->rectOfRow(1));
    table->draggingExited(nullptr);
    EXPECT_TRUE(table->dropHighlightRect().isEmpty());
    table->setDataSource(nullptr);
    table->setDelegate(nullptr);
}

// The real event loop: a shown window on the real clock, Qt's wheel and
// mouse events translated by kit; bounded in time.
TEST_F(OutlineViewTest, RealEventLoopScrollsAndClicksARow) {
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    for (int i = 0; i < 2000; ++i) tree.root.add("row " + std::to_string(i));
    outline->setRowHeight(20);
    outline->reloadData();
    window->makeKeyAndOrderFront();
    app->processEvents();
    using namespace kit::qtinput::testing;
    auto runUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) app->processEvents();
        return done();
    };
    // A wheel turn of three notches down scrolls the outline.
    sendWheel(*window, {150, 100}, {0, 0}, {0, -360}, ScrollPhase::None);
    ASSERT_TRUE(runUntil([&] { return outline->visibleRect().origin.y > 0; }));
    const long row = outline->rowAtPoint(outline->convertPointFromView({150, 100}, nullptr));
    ASSERT_GT(row, 0);
    EXPECT_NE(outline->viewAtColumn(0, row), nullptr);
    sendMouse(*window, QtMouse::Press, QtButton::Left, {150, 100}, 0);
    sendMouse(*window, QtMouse::Release, QtButton::Left, {150, 100}, 0);
    ASSERT_TRUE(runUntil([&] { return outline->selectedRow() == row; }));
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"row " + std::to_string(row)});
    window->orderOut();
}

}  // namespace
