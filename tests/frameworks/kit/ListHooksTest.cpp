// Lists kit walks while it calls code a subclass or delegate supplies: a
// stack view's arranged views as it lays them out, a table's laid-out cells
// as they move or change selection and its rows as their cells are made,
// and a document's window controllers. The code called may remove or add
// entries of the very list being walked.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/Document.h"
#include "kit/StackView.h"
#include "kit/TableView.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

using namespace kit;
using draw::Rect;

namespace {

// Starts three kinds of walk inside kit and changes the walked list from within a call the walk
// itself makes. Each test builds its objects while a shared walk struct is disarmed, arms it,
// starts the walk and disarms it again. Overrides in the subclasses report to that struct, which
// makes its change once, when the chosen view, row or controller comes up. The test then compares
// what is left with the container's own answers and with the record of what was reached. Each walk
// struct is declared before its container, so it outlives it.
enum class Change { RemovesItself, RemovesAnother, AddsSome, ClearsAll };

const char* changeName(Change c) {
    switch (c) {
        case Change::RemovesItself: return "RemovesItself";
        case Change::RemovesAnother: return "RemovesAnother";
        case Change::AddsSome: return "AddsSome";
        case Change::ClearsAll: return "ClearsAll";
    }
    return "";
}

// GoogleTest puts this result into the test's name, so each value needs a distinct one made of
// letters, digits or underscores.
std::string nameOf(const ::testing::TestParamInfo<Change>& info) { return changeName(info.param); }

// Compares addresses without following them, so v may point to a view that has already been freed.
bool contains(const std::vector<View*>& list, const View* v) {
    for (View* x : list)
        if (x == v) return true;
    return false;
}

// ---- stack view -----------------------------------------------------------------------

struct StackWalk;

// An arranged view that, the first time the stack places it while armed
// (the first view only), changes the stack's arranged views.
class Arranged : public View {
public:
    // Each view gets its own width, 20, 25, 30 and 35 for numbers 0 to 3, so a view laid out in
    // another's place shows up in the frames.
    Arranged(StackWalk* w, int n) : View(Rect(0, 0, 20 + 5 * n, 10)), walk(w), number(n) {}
    void setFrame(const Rect& f) override;
    StackWalk* walk;
    int number;
};

struct StackWalk {
    Change change = Change::AddsSome;
    StackView* stack = nullptr;
    bool armed = false, changed = false;
    // A set, not a count: a view may be placed more than once in a layout, and the test asks just
    // whether it was placed at all.
    std::set<int> reached;
    std::vector<std::unique_ptr<View>> keptAlive;  // a view removed during its own placing

    // Records each armed placing, then lets view 0 make the change once. The changed flag is set
    // before the switch because the change may itself cause view 0 to be placed again, which would
    // otherwise start a second change.
    void placed(Arranged* a) {
        if (!armed) return;
        reached.insert(a->number);
        if (a->number != 0 || changed) return;
        changed = true;
        // This is a copy, so the loop in ClearsAll can go through all the views while each removal
        // shortens the stack's own list.
        auto arranged = stack->arrangedSubviews();
        switch (change) {
            // View 0 is still inside its own setFrame here, so the returned owner is stored;
            // dropping it would free the object under the running call.
            case Change::RemovesItself: keptAlive.push_back(a->removeFromSuperview()); break;
            // The returned owner is dropped at once, so view 1 is freed while the stack is still
            // in the middle of its layout.
            case Change::RemovesAnother: arranged[1]->removeFromSuperview(); break;
            case Change::AddsSome:
                // The new ones are plain views without a hook, so they never appear in reached.
                // The list grows from 4 views to 12 during the walk.
                for (int i = 0; i < 8; ++i) stack->addArrangedSubview(std::make_unique<View>(Rect(0, 0, 7, 10)));
                break;
            case Change::ClearsAll:
                for (View* v : arranged) {
                    auto gone = v->removeFromSuperview();
                    // Views 1 to 3 are freed at the end of their round of the loop; view 0 is kept
                    // because its setFrame has yet to return.
                    if (gone.get() == a) keptAlive.push_back(std::move(gone));
                }
                break;
        }
    }
};

void Arranged::setFrame(const Rect& f) {
    // The base class stores the frame first, so the change happens with view 0 already in its new
    // place.
    View::setFrame(f);
    walk->placed(this);
}

// WithParamInterface is mixed in rather than using TestWithParam, which would bring in a second
// ::testing::Test base beside the one KitTest has.
class StackViewHooks : public kittest::KitTest, public ::testing::WithParamInterface<Change> {};

}  // namespace

TEST_P(StackViewHooks, EveryViewStillArrangedEndsWhereAFreshLayoutPutsIt) {
    StackWalk walk;
    walk.change = GetParam();
    auto stack = std::make_unique<StackView>(Rect(0, 0, 400, 30));
    walk.stack = stack.get();
    for (int i = 0; i < 4; ++i) stack->addArrangedSubview(std::make_unique<Arranged>(&walk, i));
    const std::vector<View*> original = stack->arrangedSubviews();

    // Placings made while the stack was being filled went unrecorded, so reached holds just those
    // of the layout below.
    walk.armed = true;
    stack->layout();
    walk.armed = false;

    ASSERT_TRUE(walk.reached.count(0)) << "the stack never placed its first view";
    for (int i = 1; i < 4; ++i) {
        // After a removal some of these pointers are stale. The address test comes first, and a
        // view that is gone is not required to have been reached.
        if (contains(stack->arrangedSubviews(), original[i])) {
            EXPECT_TRUE(walk.reached.count(i)) << "view " << i << " was skipped";
        }
    }
    // View 1 goes while view 0 is being placed, before its own turn, so any record of it means the
    // walk used an outdated list.
    if (GetParam() == Change::RemovesAnother || GetParam() == Change::ClearsAll) {
        EXPECT_FALSE(walk.reached.count(1)) << "a removed view was placed";
    }
    // The layout the walk left is the one the stack makes of its views as they are now.
    std::vector<Rect> left;
    for (View* v : stack->arrangedSubviews()) left.push_back(v->frame());
    // This second layout is disarmed and serves as the reference. After ClearsAll both lists are
    // empty and the comparison loop does nothing.
    stack->layout();
    ASSERT_EQ(left.size(), stack->arrangedSubviews().size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i], stack->arrangedSubviews()[i]->frame()) << "arranged view " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Layout, StackViewHooks,
                         ::testing::Values(Change::RemovesItself, Change::RemovesAnother, Change::AddsSome,
                                           Change::ClearsAll),
                         nameOf);

// ---- table view -----------------------------------------------------------------------

namespace {

// Where a table calls out while it walks its rows or cells.
enum class TableHook { CellMoves, CellSelected, CellMade };
enum class TableChange { Reloads, LosesRows, ReloadsOneRow };

struct TableCase {
    const char* name;
    TableHook hook;
    TableChange change;
};

struct TableWalk;

// A cell of the delegate's own (freed when its row is recycled, as it was
// not made through the table's reuse pool).
class HookCell : public TableCellView {
public:
    HookCell(TableWalk* w, long r) : walk(w), row(r) {}
    void setFrame(const Rect& f) override;
    void setSelected(bool on) override;
    TableWalk* walk;
    long row;
};

// Data source, delegate and record of one table in one object. Lowering rows therefore changes
// both the count the table is told and the limit that askedPastTheEnd is checked against.
struct TableWalk : TableViewDataSource, TableViewDelegate {
    TableCase c;
    TableView* table = nullptr;
    long rows = 6;
    bool armed = false, changed = false;
    std::set<long> askedPastTheEnd;

    long numberOfRowsInTableView(TableView&) override { return rows; }
    fnd::Value objectValueForTableColumn(TableView&, const TableColumn*, long r) override {
        return fnd::Value("row " + std::to_string(r));
    }
    std::unique_ptr<View> viewForTableColumn(TableView&, const TableColumn*, long r) override {
        if (r >= rows) askedPastTheEnd.insert(r);
        auto cell = std::make_unique<HookCell>(this, r);
        // Goes through table, which must be set before the first reload. The null column is
        // harmless as objectValueForTableColumn uses just the row.
        cell->setObjectValue(objectValueForTableColumn(*table, nullptr, r));
        // Runs while the new cell still belongs to this function and the table has not received
        // it. A reload from here asks for row 1 again, and the changed flag ends that nested call
        // without another change.
        if (c.hook == TableHook::CellMade && r == 1) ran();
        return cell;
    }

    void ran() {
        if (!armed || changed) return;
        changed = true;
        switch (c.change) {
            case TableChange::Reloads: table->reloadData(); break;
            case TableChange::LosesRows:
                // The count drops before the table is told, so a table that asks for it during the
                // call gets 2, and a request for rows 2 to 5 from then on is recorded as past the
                // end.
                rows = 2;
                table->noteNumberOfRowsChanged();
                break;
            case TableChange::ReloadsOneRow: table->reloadRows({0, 2}); break;
        }
    }
};

void HookCell::setFrame(const Rect& f) {
    TableCellView::setFrame(f);
    // Stands last because the change may free this very cell; no member is touched after it
    // returns.
    if (walk->c.hook == TableHook::CellMoves && row == 0) walk->ran();
}

void HookCell::setSelected(bool on) {
    TableCellView::setSelected(on);
    if (walk->c.hook == TableHook::CellSelected && row == 0) walk->ran();
}

class TableViewHooks : public kittest::KitTest, public ::testing::WithParamInterface<TableCase> {};

}  // namespace

TEST_P(TableViewHooks, TheCellsLeftAreTheVisibleRowsAndNothingFreedIsTouched) {
    TableWalk walk;
    walk.c = GetParam();
    Window window(Rect(0, 0, 300, 200));
    auto* table = window.contentView()->addSubview(std::make_unique<TableView>(Rect(0, 0, 300, 200)));
    walk.table = table;
    table->addTableColumn({"a", "A", 150, true});
    table->addTableColumn({"b", "B", 150, true});
    table->setDataSource(&walk);
    table->setDelegate(&walk);
    table->reloadData();
    // All six rows fit in the table's height, which lets the later check expect every row to be
    // laid out, not just some.
    ASSERT_EQ(table->numberOfRowsLaidOut(), 6);

    walk.armed = true;
    switch (walk.c.hook) {
        case TableHook::CellMoves: table->noteHeightOfRowsWithIndexesChanged({0, 1, 2}); break;
        case TableHook::CellSelected: table->selectRowIndexes({0, 3}, false); break;
        case TableHook::CellMade: table->reloadData(); break;
    }
    walk.armed = false;
    // Without this, a hook that was never called would let all the checks below pass on an
    // undisturbed table.
    ASSERT_TRUE(walk.changed) << "the hook never ran";

    EXPECT_TRUE(walk.askedPastTheEnd.empty()) << "a cell was asked for a row that is gone";
    // Each row there has its two cells, each a subview of the table; no other
    // cell is left behind in the table.
    const long n = table->numberOfRows();
    // Expects 2 after LosesRows and 6 after the other changes.
    EXPECT_EQ(n, walk.rows);
    EXPECT_EQ(table->numberOfRowsLaidOut(), n);
    std::set<const View*> cells;
    for (long r = 0; r < n; ++r) {
        for (long col = 0; col < 2; ++col) {
            View* v = table->viewAtColumn(col, r);
            ASSERT_TRUE(v) << "row " << r << " column " << col << " has no cell";
            EXPECT_EQ(v->superview(), table);
            EXPECT_EQ(v->frame(), table->frameOfCellAtColumn(col, r)) << "row " << r << " column " << col;
            auto* cell = dynamic_cast<HookCell*>(v);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->row, r);
            EXPECT_EQ(cell->isSelected(), table->isRowSelected(r)) << "row " << r;
            cells.insert(v);
        }
    }
    // The loop above proves that no cell is missing; this one proves that none is extra. With 2
    // rows left, 4 cells are known, and a fifth HookCell among the subviews fails.
    for (const auto& s : table->subviews()) {
        if (dynamic_cast<HookCell*>(s.get())) {
            EXPECT_TRUE(cells.count(s.get())) << "a cell of no row is left in the table";
        }
    }
}

// The hook's name is turned into a string and joined to the change's, so CellMoves yields
// CellMovesReloads and so on. Three hooks with three changes make nine tests.
#define TABLE_CASES(H)                                                                                   \
    TableCase{#H "Reloads", TableHook::H, TableChange::Reloads},                                          \
        TableCase{#H "LosesRows", TableHook::H, TableChange::LosesRows},                                  \
        TableCase{#H "ReloadsRows", TableHook::H, TableChange::ReloadsOneRow}

INSTANTIATE_TEST_SUITE_P(Walks, TableViewHooks,
                         ::testing::Values(TABLE_CASES(CellMoves), TABLE_CASES(CellSelected), TABLE_CASES(CellMade)),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// ---- document ---------------------------------------------------------------------------

namespace {

enum class DocHook { ShowsWindow, SynchronizesTitle };

struct DocCase {
    const char* name;
    DocHook hook;
    Change change;
};

struct DocWalk;

class HookController : public WindowController {
public:
    HookController(DocWalk* w, int n) : walk(w), number(n) {}
    void showWindow(Object* sender) override;
    void synchronizeWindowTitleWithDocumentName() override;
    DocWalk* walk;
    int number;
};

struct DocWalk {
    DocCase c;
    Document* doc = nullptr;
    bool armed = false, changed = false;
    // A multiset, as a controller must be reached exactly once and a second visit has to show.
    std::multiset<int> reached;

    void ran(DocHook h, HookController* wc) {
        // One hook's work may call the other, so calls of the hook not under test are left out of
        // the counts.
        if (h != c.hook || !armed) return;
        reached.insert(wc->number);
        if (wc->number != 0 || changed) return;
        changed = true;
        std::vector<WindowController*> all;
        // Plain pointers are gathered first because the removals below change the document's own
        // list. All four controllers are still there at this point, so all[1] is number 1.
        for (auto& w : doc->windowControllers()) all.push_back(w.get());
        switch (c.change) {
            case Change::RemovesItself: doc->removeWindowController(wc); break;
            case Change::RemovesAnother: doc->removeWindowController(all[1]); break;
            case Change::AddsSome:
                // Numbers 10 to 17 keep the new controllers apart from 0 to 3. They report to the
                // same walk but, not being number 0, change nothing.
                for (int i = 0; i < 8; ++i) doc->addWindowController(std::make_unique<HookController>(this, 10 + i));
                break;
            case Change::ClearsAll:
                for (WindowController* w : all) doc->removeWindowController(w);
                break;
        }
    }
};

void HookController::showWindow(Object* sender) {
    // The base call comes after the change, which may have taken this controller out of the
    // document. The walk keeps no owner for it, so the object has to stay alive through the
    // document's walk.
    walk->ran(DocHook::ShowsWindow, this);
    WindowController::showWindow(sender);
}

void HookController::synchronizeWindowTitleWithDocumentName() {
    walk->ran(DocHook::SynchronizesTitle, this);
    WindowController::synchronizeWindowTitleWithDocumentName();
}

class DocumentControllerHooks : public kittest::KitTest, public ::testing::WithParamInterface<DocCase> {};

}  // namespace

TEST_P(DocumentControllerHooks, EveryControllerStillThereIsReachedOnceAndNoneGoneIsTouched) {
    DocWalk walk;
    walk.c = GetParam();
    auto doc = std::make_shared<Document>();
    walk.doc = doc.get();
    for (int i = 0; i < 4; ++i) doc->addWindowController(std::make_unique<HookController>(&walk, i));
    std::vector<WindowController*> original;
    for (auto& w : doc->windowControllers()) original.push_back(w.get());

    walk.armed = true;
    switch (walk.c.hook) {
        case DocHook::ShowsWindow: doc->showWindows(); break;
        case DocHook::SynchronizesTitle: doc->setFileURL("/tmp/Walked.txt"); break;
    }
    walk.armed = false;

    ASSERT_TRUE(walk.reached.count(0)) << "the hook never ran";
    for (int i = 1; i < 4; ++i) {
        bool stillThere = false;
        for (auto& w : doc->windowControllers()) stillThere = stillThere || w.get() == original[i];
        // The pointers in original are compared but never followed. With RemovesAnother,
        // controller 1 must have count 0 while 2 and 3 have count 1; with ClearsAll all three have
        // 0.
        if (stillThere) {
            EXPECT_EQ(walk.reached.count(i), 1u) << "controller " << i;
        } else {
            EXPECT_EQ(walk.reached.count(i), 0u) << "controller " << i << " was reached after its removal";
        }
    }
    // Controllers added meanwhile: shown too (they belong to the document
    // being shown); a new controller takes its title when its window loads.
    const std::size_t added = walk.c.hook == DocHook::ShowsWindow ? 1u : 0u;
    for (int i = 10; i < 18; ++i) {
        if (walk.c.change == Change::AddsSome) {
            EXPECT_EQ(walk.reached.count(i), added) << "controller " << i;
        }
    }
    // Closes the document and handles the events still queued while the document and walk are
    // alive, before the fixture discards the rest.
    doc->close();
    app->processEvents();
}

// Two hooks with four changes make eight tests, named like ShowsWindowClearsAll.
#define DOC_CASES(H)                                                                                     \
    DocCase{#H "RemovesItself", DocHook::H, Change::RemovesItself},                                      \
        DocCase{#H "RemovesAnother", DocHook::H, Change::RemovesAnother},                                \
        DocCase{#H "AddsSome", DocHook::H, Change::AddsSome}, DocCase{#H "ClearsAll", DocHook::H, Change::ClearsAll}

INSTANTIATE_TEST_SUITE_P(Walks, DocumentControllerHooks,
                         ::testing::Values(DOC_CASES(ShowsWindow), DOC_CASES(SynchronizesTitle)),
                         [](const ::testing::TestParamInfo<DocCase>& info) { return std::string(info.param.name); });
