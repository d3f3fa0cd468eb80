/*
 * Draws a scrolling list whose cells are real views, made for the rows in sight and pooled for
 * reuse when they scroll away. Row heights sit in a tree of partial sums, which turns a row into
 * an offset and back in logarithmic time. tile compares the visible rectangle with the laid-out
 * rows, recycles what left and asks the delegate for what came in. Selection changes from the
 * mouse, the keys and callers end in changeSelection. The data source, the delegate and cell hooks
 * may reload the table while they run, so loops over cells work on snapshots and recheck each
 * entry.
 */
#include "kit/TableView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

#include <QLineEdit>

#include "draw/AttributedString.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/PaletteColors.h"
#include "kit/Pasteboard.h"
#include "kit/ScrollView.h"
#include "kit/SystemColors.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace kit {

// ---- the default cell -------------------------------------------------------------

struct TableCellView::Cache {
    std::string text;
    bool bold = false, selected = false;
    draw::Color ink;
    draw::TextLayout layout;
};

TableCellView::TableCellView(const draw::Rect& frame) : View(frame) {}

void TableCellView::setObjectValue(fnd::Value v) {
    value_ = std::move(v);
    setNeedsDisplay(true);
}

std::string TableCellView::stringValue() const {
    if (value_.isString()) return value_.stringValue();
    if (value_.isInteger()) return std::to_string(value_.integerValue());
    if (value_.isReal()) {
        char buf[64];
        // %g keeps six significant digits: 0.5 reads "0.5" and 1234567.0 reads "1.23457e+06".
        std::snprintf(buf, sizeof buf, "%g", value_.realValue());
        return buf;
    }
    return {};
}

void TableCellView::setBold(bool on) {
    if (bold_ == on) return;
    bold_ = on;
    setNeedsDisplay(true);
}

void TableCellView::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    setNeedsDisplay(true);
}

void TableCellView::drawRect(const draw::Rect&, draw::Context& context) {
    const std::string text = stringValue();
    if (text.empty()) return;
    // The layout is kept while the text and its look stay the same: reused
    // cells that scroll by lay out each new text once.
    // Selected rows draw white text; the others the list's text colour of
    // the appearance (dark on a light list, light on a dark one).
    const draw::Color ink = selected_ ? draw::Color::calibratedGray(1, 1) : paletteColor(PaletteRole::Text);
    if (!cache_ || cache_->text != text || cache_->bold != bold_ || cache_->selected != selected_ || !(cache_->ink == ink)) {
        if (!cache_) cache_ = std::make_shared<Cache>();
        // The two looks (plain and bold) are made once: finding a font by
        // family is not free. The ink is set per cell.
        static const auto looks = [] {
            std::array<draw::TextAttributes, 2> out;
            for (int i = 0; i < 2; ++i) {
                draw::TextAttributes a = draw::AttributedString::defaultAttributes();
                a.font = i ? draw::Font::boldSystemFont(12) : draw::Font::systemFont(12);
                draw::ParagraphStyle p;
                p.lineBreakMode = draw::LineBreakMode::TruncatingTail;
                a.paragraphStyle = p;
                out[static_cast<std::size_t>(i)] = a;
            }
            return out;
        }();
        draw::TextAttributes a = looks[bold_ ? 1u : 0u];
        a.foregroundColor = ink;
        cache_->layout = draw::TextLayout(draw::AttributedString(text, a), std::max(1.0, bounds().size.width - 4));
        cache_->text = text;
        cache_->bold = bold_;
        cache_->selected = selected_;
        cache_->ink = ink;
    }
    const double h = cache_->layout.usedRect().size.height;
    context.drawTextLayout(cache_->layout, {2, std::max(0.0, (bounds().size.height - h) / 2)});
}

std::unique_ptr<View> TableViewDelegate::viewForTableColumn(TableView& table, const TableColumn* column, long row) {
    return table.makeDefaultViewForCell(column, row);
}

// ---- editing ----------------------------------------------------------------------

namespace {

// A laid-out cell as it stood when a walk began.
struct WalkedCell {
    long row;
    std::size_t column;
    View* view;
    bool group;
};

template <class LaidOut>
std::vector<WalkedCell> cellsAsTheyStand(const LaidOut& laidOut) {
    // A flat copy, taken before code outside the table runs: a cell's setFrame or setSelected may
    // change laidOut_, which would break an iteration over the map itself. The views are plain
    // pointers, so each entry must pass stillLaidOut before its view is used.
    std::vector<WalkedCell> out;
    for (const auto& [row, laid] : laidOut)
        for (std::size_t c = 0; c < laid.cells.size(); ++c) out.push_back({row, c, laid.cells[c], laid.group});
    return out;
}

// Whether a walked cell is still where it was (else it may be freed).
template <class LaidOut>
bool stillLaidOut(const LaidOut& laidOut, const WalkedCell& w) {
    auto it = laidOut.find(w.row);
    return it != laidOut.end() && w.column < it->second.cells.size() && it->second.cells[w.column] == w.view;
}

// The editing field. Its text starts selected when asked: the first typing
// (or Delete) replaces it.
class EditingField : public TextField {
public:
    using TextField::TextField;
    // While this is set, insertText and deleteBackward replace the whole text. Commands other than
    // cancelOperation clear it, so after an arrow key typing goes through the ordinary insertion.
    bool textSelected = false;
    void insertText(const std::string& text) override {
        if (textSelected && isEditing()) {
            textSelected = false;
            replaceEditedText(text);
            return;
        }
        textSelected = false;
        TextField::insertText(text);
    }
    void doCommandBySelector(Selector sel) override {
        if (sel.name() == "deleteBackward:" && textSelected && isEditing()) {
            textSelected = false;
            replaceEditedText({});
            return;
        }
        if (sel.name() != "cancelOperation:") textSelected = false;
        TextField::doCommandBySelector(sel);
    }
};

}  // namespace

class TableView::Editing : public TextFieldDelegate {
public:
    explicit Editing(TableView* table) : table_(table) {}
    // The table sees each command first through doCommandWhileEditing. Of the rest,
    // cancelOperation is taken here and ends the editing without storing the text; others answer
    // false and stay with the field.
    bool controlTextViewDoCommandBySelector(Control&, Responder*, Selector sel) override {
        if (table_->doCommandWhileEditing(sel)) return true;
        if (sel.name() != "cancelOperation:") return false;
        table_->endEditing(false);
        return true;
    }
    void controlTextDidEndEditing(TextField& field, int movement) override {
        TableView* t = table_;
        // A negative row means the table has closed the editing itself, as endEditing(false) does
        // before it aborts the field; the text is then not stored.
        if (t->editedRow_ < 0) return;
        const long row = t->editedRow_, column = t->editedColumn_;
        // Reset before editingEnded calls the data source and the delegate, so that a second end
        // notice arriving during those calls stops at the check above and the text is stored once.
        // The local row and column still name the cell.
        t->editedRow_ = t->editedColumn_ = -1;
        field.setHidden(true);
        const TableColumn* col =
            column >= 0 && column < static_cast<long>(t->columns_.size()) ? &t->columns_[column] : nullptr;
        t->editingEnded(col, row, field.stringValue());
        // Return leaves the focus with the table; focus that moved elsewhere stays there.
        if (movement == TextMovement::Return) t->restoreFocusAfterEditing();
        t->setNeedsDisplay(true);
    }

private:
    TableView* table_;
};

// ---- the table --------------------------------------------------------------------

TableView::TableView(const draw::Rect& frame) : View(frame) {}

TableView::~TableView() {
    // The field is a subview and lives until the View base is destroyed, which is after the
    // members of this class, editing_ among them. Without this line it could call a delegate that
    // is gone.
    if (field_) field_->setDelegate(nullptr);
    if (session_ && !session_->hasEnded() && session_->source() == this) cancelDraggingSession();
}

draw::Color TableView::selectionColor() { return draw::Color::calibratedRGB(0.22, 0.46, 0.84, 1); }
// A group row is a tenth of the way from the list's background to its text:
// light grey on a light list, a raised grey on a dark one.
draw::Color TableView::groupRowColor() {
    const draw::Color base = paletteColor(PaletteRole::Base);
    return base.blended(0.10, paletteColor(PaletteRole::Text)).value_or(base);
}

void TableView::addTableColumn(TableColumn column) {
    columns_.push_back(std::move(column));
    invalidateLaidOutViews();
}

void TableView::setTitleOfTableColumn(long column, std::string title) {
    if (column >= 0 && column < static_cast<long>(columns_.size())) columns_[static_cast<std::size_t>(column)].title = std::move(title);
}

long TableView::columnWithIdentifier(const std::string& identifier) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].identifier == identifier) return static_cast<long>(i);
    return -1;
}

// ---- heights (a Fenwick tree of row heights) ----------------------------------------

void TableView::rebuildHeights() {
    const long n = std::max(0L, rowCountFromSource());
    // Filled with the default first, so that the list has its full length while the delegate is
    // asked row by row. An answer of 0 or less keeps the default, which is also what a table
    // without a delegate gets.
    heights_.assign(static_cast<std::size_t>(n), rowHeight_);
    heightsAsked_ += n;
    for (long i = 0; i < n; ++i) {
        const double h = heightOfRowFromSource(i);
        heights_[static_cast<std::size_t>(i)] = h > 0 ? h : rowHeight_;
    }
    rebuildOffsets();
}

void TableView::rebuildOffsets() {
    const long n = static_cast<long>(heights_.size());
    // tree_ is one-based: entry i holds the sum of the i & -i rows that end at row i - 1. Each
    // entry adds itself to its parent at i + (i & -i), which builds the tree in one pass. Heights
    // 20, 30, 20, 40 give entries 20, 50, 20, 110 and a total_ of 110.
    tree_.assign(heights_.size() + 1, 0);
    total_ = 0;
    for (long i = 1; i <= n; ++i) {
        tree_[static_cast<std::size_t>(i)] += heights_[static_cast<std::size_t>(i - 1)];
        total_ += heights_[static_cast<std::size_t>(i - 1)];
        const long j = i + (i & -i);
        if (j <= n) tree_[static_cast<std::size_t>(j)] += tree_[static_cast<std::size_t>(i)];
    }
    updateFrameHeight();
    // The rows the desktop lists may have changed.
    accessibilityPostChildrenChanged();
}

// Walks the tree by dropping the lowest set bit. With heights 20, 30, 20, 40, row 3 adds entry 3
// (20) and entry 2 (50), an offset of 70 below the inset. A row past the end gives the bottom of
// the last row.
double TableView::offsetOfRow(long row) const {
    // The sum of the heights of the rows above row.
    double sum = 0;
    for (long i = std::min(row, numberOfRows()); i > 0; i -= i & -i) sum += tree_[static_cast<std::size_t>(i)];
    return topInset_ + sum;
}

// Answers -1 in the top inset, below the last row and for an empty table. A y exactly on a border
// belongs to the row that starts there, because the comparison below is <=.
long TableView::rowAtOffset(double y) const {
    y -= topInset_;
    const long n = numberOfRows();
    if (y < 0 || y >= total_ || n == 0) return -1;
    // The largest prefix whose sum stays at or below y.
    long pos = 0;
    // Steps are powers of two, starting at the largest that fits n. With heights 20, 30, 20, 40
    // and y 60, entry 4 (110) is too large, entry 2 (50) fits and leaves 10, and entry 3 (20) is
    // too large, so row 2 is found.
    long step = 1;
    while (step * 2 <= n) step *= 2;
    for (; step > 0; step /= 2) {
        const long next = pos + step;
        if (next <= n && tree_[static_cast<std::size_t>(next)] <= y) {
            pos = next;
            y -= tree_[static_cast<std::size_t>(next)];
        }
    }
    return pos < n ? pos : n - 1;
}

// Updates the total and just the tree entries that cover the row: in a table of four rows, a
// change of row 1 touches entries 2 and 4. Callers must pass an existing row, and call
// updateFrameHeight afterwards for the frame to follow.
void TableView::setHeightOfRow(long row, double h) {
    const double delta = h - heights_[static_cast<std::size_t>(row)];
    if (delta == 0) return;
    heights_[static_cast<std::size_t>(row)] = h;
    total_ += delta;
    for (long i = row + 1; i <= numberOfRows(); i += i & -i) tree_[static_cast<std::size_t>(i)] += delta;
}

void TableView::updateFrameHeight() {
    // As a scroll view's document the table is as tall as its rows (at
    // least as tall as the clip view) and as wide as the clip view; anywhere
    // else its frame is its superview's to set.
    auto* clip = dynamic_cast<ClipView*>(superview());
    if (!clip) return;
    const double height = std::max(topInset_ + total_, clip->bounds().size.height);
    const double width = clip->bounds().size.width;
    // Set on a real difference alone: this runs on each scroll and before drawing, and setFrame
    // lays rows out again, all of the laid-out ones when the width changed.
    if (frame().size.height != height || frame().size.width != width) setFrame({frame().origin, {width, height}});
}

void TableView::setRowHeight(double h) {
    if (h <= 0 || h == rowHeight_) return;
    rowHeight_ = h;
    reloadData();
}

void TableView::setTopInset(double inset) {
    topInset_ = std::max(0.0, inset);
    updateFrameHeight();
    invalidateLaidOutViews();
}

// Growing asks the delegate for the heights of the added indexes alone: from 3 to 5 rows it asks
// for rows 3 and 4. Heights of earlier rows are taken as still right, so rows inserted in the
// middle need reloadData when heights differ. Shrinking asks for all of them again.
void TableView::noteNumberOfRowsChanged() {
    const long old = numberOfRows();
    const long n = std::max(0L, rowCountFromSource());
    if (n < old) {
        rebuildHeights();
    } else {
        for (long i = old; i < n; ++i) {
            const double h = heightOfRowFromSource(i);
            heights_.push_back(h > 0 ? h : rowHeight_);
        }
        // The tree is rebuilt from the heights kept (no question asked again).
        rebuildOffsets();
    }
    IndexSet kept;
    for (long r : selection_)
        if (r < n) kept.insert(r);
    if (kept != selection_) changeSelection(kept);
    if (editedRow_ >= n) endEditing(false);
    invalidateLaidOutViews();
}

void TableView::noteHeightOfRowsWithIndexesChanged(const IndexSet& rows) {
    for (long r : rows) {
        if (r < 0 || r >= numberOfRows()) continue;
        const double h = heightOfRowFromSource(r);
        setHeightOfRow(r, h > 0 ? h : rowHeight_);
    }
    updateFrameHeight();
    // Rows below moved: place the laid-out cells again (a cell's setFrame
    // may reload the table: only cells still laid out are placed).
    for (const WalkedCell& w : cellsAsTheyStand(laidOut_)) {
        if (!stillLaidOut(laidOut_, w)) continue;
        if (w.group) {
            if (w.column == 0) w.view->setFrame(rectOfRow(w.row));
            continue;
        }
        w.view->setFrame(frameOfCellAtColumn(static_cast<long>(w.column), w.row));
    }
    // The editing field is no laid-out cell, so the loop above does not reach it.
    if (isEditing()) field_->setFrame(frameOfCellAtColumn(editedColumn_, editedRow_));
    setNeedsDisplay(true);
    tile();
}

// Heights come first because the row count and the geometry used below rest on them. The selection
// and the edited cell are kept by index, not by content: with rows 1 and 4 selected and 3 rows
// left, row 1 stays selected. An open edit stays at its row index, or is dropped when that row is
// gone.
void TableView::reloadData() {
    rebuildHeights();
    const long n = numberOfRows();
    IndexSet kept;
    for (long r : selection_)
        if (r < n) kept.insert(r);
    if (kept != selection_) changeSelection(kept);
    if (isEditing()) {
        if (editedRow_ < n) moveEditingToRow(editedRow_);
        else endEditing(false);
    }
    invalidateLaidOutViews();
}

// Gives back the cells of these rows and lets tile make new ones for those in sight. A row that is
// not laid out needs nothing, as its cells are asked for when it appears. Heights are not asked
// again.
void TableView::reloadRows(const IndexSet& rows) {
    for (long r : rows) {
        auto it = laidOut_.find(r);
        if (it == laidOut_.end()) continue;
        recycleRow(it->second);
        laidOut_.erase(it);
    }
    tile();
}

// ---- geometry -----------------------------------------------------------------------

draw::Rect TableView::rectOfRow(long row) const {
    if (row < 0 || row >= numberOfRows()) return {};
    return {0, offsetOfRow(row), bounds().size.width, heights_[static_cast<std::size_t>(row)]};
}

// For columns 100 and 50 wide in a table 200 wide, column 0 spans 0 to 100 and column 1 spans 100
// to 200. An indentation of 16 makes column 0 start at 16 and narrows it to 84, so that the next
// column keeps its place. An invalid row or column gives an empty rectangle.
draw::Rect TableView::frameOfCellAtColumn(long column, long row) const {
    const draw::Rect r = rectOfRow(row);
    if (r.isEmpty() || column < 0 || column >= static_cast<long>(columns_.size())) return {};
    double x = 0;
    for (long c = 0; c < column; ++c) x += columns_[static_cast<std::size_t>(c)].width;
    double w = columns_[static_cast<std::size_t>(column)].width;
    // The last column fills the rest of the width.
    if (column == static_cast<long>(columns_.size()) - 1) w = r.size.width - x;
    if (column == 0) {
        const double indent = indentationOfRow(row);
        x += indent;
        w -= indent;
    }
    return {x, r.origin.y, std::max(0.0, w), r.size.height};
}

long TableView::rowAtPoint(draw::Point p) const {
    if (p.x < 0 || p.x > bounds().size.width) return -1;
    return rowAtOffset(p.y);
}

long TableView::columnAtPoint(draw::Point p) const {
    if (p.x < 0 || p.x > bounds().size.width || columns_.empty()) return -1;
    double x = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        x += columns_[c].width;
        if (p.x < x) return static_cast<long>(c);
    }
    return static_cast<long>(columns_.size()) - 1;
}

std::pair<long, long> TableView::rowsInRect(const draw::Rect& r) const {
    const long n = numberOfRows();
    if (n == 0 || r.isEmpty()) return {0, 0};
    long first = rowAtOffset(std::max(r.origin.y, topInset_));
    if (first < 0) return {0, 0};
    // The tiny step back leaves out a row whose top the rectangle merely touches: with rows 20
    // high, no inset and a rectangle from 0 to 40, 39.999999 falls in row 1 and the answer is
    // first row 0, count 2.
    long last = rowAtOffset(std::min(r.maxY(), topInset_ + total_) - 1e-6);
    if (last < 0) last = n - 1;
    return {first, std::max(0L, last - first + 1)};
}

void TableView::scrollRowToVisible(long row) {
    const draw::Rect r = rectOfRow(row);
    if (!r.isEmpty()) scrollRectToVisible(r);
}

// ---- views of cells -------------------------------------------------------------------

std::unique_ptr<View> TableView::makeViewWithIdentifier(const std::string& identifier) {
    // Tries the pool of recycled views first, then the registered factory, then a plain
    // TableCellView. A pooled view comes back as it was last used, so the caller has to set its
    // whole content again. The caller owns the result.
    auto& pool = reuse_[identifier];
    if (!pool.empty()) {
        std::unique_ptr<View> v = std::move(pool.back());
        pool.pop_back();
        return v;
    }
    std::unique_ptr<View> v;
    if (auto it = factories_.find(identifier); it != factories_.end()) v = it->second();
    if (!v) v = std::make_unique<TableCellView>();
    ++viewsMade_;
    // Remembered by address, so that recycleRow can find the pool the view belongs to.
    identifiers_[v.get()] = identifier;
    return v;
}

void TableView::registerViewFactory(const std::string& identifier, std::function<std::unique_ptr<View>()> factory) {
    factories_[identifier] = std::move(factory);
}

// A null column stands for a group row: its cell comes from the "group" pool and is bold. Value
// and boldness are set on each call because the view may be a reused one.
std::unique_ptr<View> TableView::makeDefaultViewForCell(const TableColumn* column, long row) {
    std::unique_ptr<View> v = makeViewWithIdentifier(column ? column->identifier : std::string("group"));
    if (auto* cell = dynamic_cast<TableCellView*>(v.get())) {
        cell->setObjectValue(valueForCell(column, row));
        cell->setBold(column == nullptr);
    }
    return v;
}

// A row out of sight can be made on demand, but the next tile recycles it again, so the pointer is
// for immediate use and not for keeping. A group row has one cell, answered for column 0 or a
// negative column.
View* TableView::viewAtColumn(long column, long row, bool makeIfNecessary) {
    auto it = laidOut_.find(row);
    if (it == laidOut_.end()) {
        if (!makeIfNecessary || row < 0 || row >= numberOfRows()) return nullptr;
        it = laidOut_.emplace(row, LaidOutRow{}).first;
        layoutRow(row, it->second);
    }
    const LaidOutRow& laid = it->second;
    if (laid.group) return column <= 0 && !laid.cells.empty() ? laid.cells[0] : nullptr;
    if (column < 0 || column >= static_cast<long>(laid.cells.size())) return nullptr;
    return laid.cells[static_cast<std::size_t>(column)];
}

// Asks for the row's cells, adds them as subviews and notes them in laid, which does not own them.
// In an ordinary row cells[c] belongs to column c; viewAtColumn and the code that moves cells rely
// on this.
void TableView::layoutRow(long row, LaidOutRow& laid) {
    laid.group = isGroupRowFromSource(row);
    const bool selected = isRowSelected(row);
    auto place = [&](std::unique_ptr<View> v, const draw::Rect& frame) {
        if (!v) return;
        v->setFrame(frame);
        if (auto* cell = dynamic_cast<TableCellView*>(v.get())) cell->setSelected(selected && !laid.group);
        laid.cells.push_back(addSubview(std::move(v)));
    };
    if (laid.group) {
        const draw::Rect r = rectOfRow(row);
        place(viewForCell(nullptr, row), {r.origin.x + 8, r.origin.y, std::max(0.0, r.size.width - 8), r.size.height});
        return;
    }
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        std::unique_ptr<View> v = viewForCell(&columns_[c], row);
        if (!v) v = std::make_unique<View>();  // a column without a view keeps its place
        place(std::move(v), frameOfCellAtColumn(static_cast<long>(c), row));
    }
}

void TableView::recycleRow(LaidOutRow& laid) {
    // Views made by makeViewWithIdentifier go back to their pool; a view the delegate built on its
    // own has no identifier and is destroyed when owned goes out of scope. The counter tells a
    // running tile that rows were recycled under it.
    ++rowsRecycled_;
    // Taken out first: leaving the table runs the cells' own hooks.
    const std::vector<View*> cells = std::move(laid.cells);
    laid.cells.clear();
    for (View* v : cells) {
        std::unique_ptr<View> owned = v->removeFromSuperview();
        auto it = identifiers_.find(v);
        if (it != identifiers_.end()) reuse_[it->second].push_back(std::move(owned));
    }
}

void TableView::recycleAll() {
    // Moved out before recycling, so that a hook run by a leaving cell finds laidOut_ empty rather
    // than half cleared.
    std::map<long, LaidOutRow> rows = std::move(laidOut_);
    laidOut_.clear();
    for (auto& [row, laid] : rows) recycleRow(laid);
}

void TableView::invalidateLaidOutViews() {
    recycleAll();
    setNeedsDisplay(true);
    tile();
}

void TableView::tile() {
    if (tiling_) return;
    tiling_ = true;
    // Making a row's cells asks the delegate, which may reload the table or
    // change its rows meanwhile (its own tile is refused while this one
    // runs): a row made across such a change is made again, and passes go
    // on until the rows laid out are the visible ones.
    for (int pass = 0; pass < 4; ++pass) {
        // Asked anew in each pass, since a delegate call may have changed heights or the row
        // count. With rows 10 to 19 visible and 5 to 14 laid out, rows 5 to 9 are recycled and 15
        // to 19 are made.
        auto [first, count] = rowsInRect(visibleRect());
        // Rows that left the visible rectangle give their views back for reuse.
        std::vector<long> gone;
        for (const auto& [row, laid] : laidOut_)
            if (row < first || row >= first + count) gone.push_back(row);
        // extract takes the row out of the map before its hooks run, and finds nothing if a hook
        // has removed it meanwhile.
        for (long row : gone)
            if (auto node = laidOut_.extract(row)) recycleRow(node.mapped());
        bool changed = false;
        for (long row = first; row < first + count && !changed; ++row) {
            if (laidOut_.count(row)) continue;
            const unsigned long recycledBefore = rowsRecycled_;
            const long rowsBefore = numberOfRows();
            LaidOutRow laid;
            layoutRow(row, laid);
            // Three signs that the row just made may be stale: rows were recycled, the row count
            // changed, or the delegate had this same row laid out through viewAtColumn. The row is
            // not in laidOut_ yet, so it is recycled here; otherwise its views would stay in the
            // table unknown to later passes.
            changed = rowsRecycled_ != recycledBefore || numberOfRows() != rowsBefore || laidOut_.count(row);
            if (changed) recycleRow(laid);
            else laidOut_.emplace(row, std::move(laid));
        }
        // When four passes in a row are disturbed the loop gives up, so a delegate that reloads on
        // each call cannot keep it going forever.
        if (!changed) break;
    }
    tiling_ = false;
}

void TableView::observeClipView() {
    auto* clip = dynamic_cast<ClipView*>(superview());
    // Runs on each move to a superview or window. While the clip view stays the same nothing is
    // done, which keeps a single observer; outside a clip view the old observer is dropped and
    // none takes its place.
    if (clip == observedClip_) return;
    observedClip_ = clip;
    clipObserver_.reset();
    if (!clip) return;
    // Scrolling lays out the rows that come into sight before they are drawn.
    clipObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ViewBoundsDidChangeNotification, clip, [this](const fnd::Notification&) {
            updateFrameHeight();
            tile();
        });
}

void TableView::viewDidMoveToSuperview() {
    observeClipView();
    updateFrameHeight();
}

void TableView::viewDidMoveToWindow() {
    observeClipView();
    tile();
}

void TableView::setFrame(const draw::Rect& frame) {
    // Read before View::setFrame replaces the old width. A new width changes the last column and
    // the group rows, so the cells are made again; a new height or origin merely changes which
    // rows are in sight.
    const bool widthChanged = frame.size.width != this->frame().size.width;
    View::setFrame(frame);
    if (widthChanged) invalidateLaidOutViews();
    else tile();
}

void TableView::viewWillDraw() {
    // The clip view may have been resized since (that posts no bounds change).
    updateFrameHeight();
    tile();
}

View* TableView::hitTest(draw::Point pointInSuperview) {
    // The loop below climbs from the hit view to the table. A TableCellView on the way, or a plain
    // View placed directly in the table, hands the click to the table. typeid matches the exact
    // class, so a View subclass that is no TableCellView keeps its clicks.
    View* hit = View::hitTest(pointInSuperview);
    if (!hit || hit == this) return hit;
    // A default cell, or a placeholder, passes the click on to the table.
    for (View* v = hit; v && v != this; v = v->superview())
        if (dynamic_cast<TableCellView*>(v) || (typeid(*v) == typeid(View) && v->superview() == this)) return this;
    return hit;
}

// ---- drawing --------------------------------------------------------------------------

void TableView::drawRowBackground(long row, const draw::Rect& rowRect, draw::Context& context) {
    if (isGroupRowFromSource(row)) {
        context.fillRect(rowRect, groupRowColor());
        const draw::Color base = paletteColor(PaletteRole::Base);
        context.fillRect({rowRect.origin.x, rowRect.maxY() - 1, rowRect.size.width, 1},
                         base.blended(0.20, paletteColor(PaletteRole::Text)).value_or(base));
    }
    if (isRowSelected(row)) context.fillRect(rowRect, selectionColor());
}

void TableView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    context.fillRect(dirty, paletteColor(PaletteRole::Base));  // the list background, light or dark
    auto [first, count] = rowsInRect(dirty);
    for (long row = first; row < first + count; ++row) {
        const draw::Rect r = rectOfRow(row);
        drawRowBackground(row, r, context);
        drawRowDecoration(row, r, context);
    }
    if (dropRow_ >= 0 || dropping_) drawDropHighlight(context);
}

draw::Rect TableView::dropHighlightRect() const {
    if (!dropping_) return {};
    const long n = numberOfRows();
    if (dropRow_ < 0) return bounds();
    if (dropOp_ == TableViewDropOperation::On) return rectOfRow(dropRow_);
    const double y = dropRow_ < n ? offsetOfRow(dropRow_) : topInset_ + total_;
    return {0, y - 1, bounds().size.width, 2};
}

void TableView::drawDropHighlight(draw::Context& context) {
    const draw::Rect r = dropHighlightRect();
    if (r.isEmpty()) return;
    if (r.size.height <= 2) {
        context.fillRect(r, selectionColor());
        return;
    }
    const draw::Color c = selectionColor();
    context.fillRect({r.origin.x, r.origin.y, r.size.width, 2}, c);
    context.fillRect({r.origin.x, r.maxY() - 2, r.size.width, 2}, c);
    context.fillRect({r.origin.x, r.origin.y, 2, r.size.height}, c);
    context.fillRect({r.maxX() - 2, r.origin.y, 2, r.size.height}, c);
}

// ---- selection ------------------------------------------------------------------------

void TableView::changeSelection(IndexSet rows) {
    // Selecting and deselecting end here. An equal set returns at once, so the delegate and the
    // observers hear of real changes alone.
    if (rows == selection_) return;
    for (long r : selection_)
        if (!rows.count(r)) setNeedsDisplayInRect(rectOfRow(r));
    for (long r : rows)
        if (!selection_.count(r)) setNeedsDisplayInRect(rectOfRow(r));
    selection_ = std::move(rows);
    // A cell's setSelected may reload the table: only cells still laid out are told.
    for (const WalkedCell& w : cellsAsTheyStand(laidOut_)) {
        if (!stillLaidOut(laidOut_, w)) continue;
        if (auto* cell = dynamic_cast<TableCellView*>(w.view)) cell->setSelected(!w.group && isRowSelected(w.row));
    }
    // last_ must name a selected row or be -1: when it was 5 and rows 2 and 9 remain, it becomes
    // 9, the highest.
    if (last_ >= 0 && !selection_.count(last_)) last_ = selection_.empty() ? -1 : *selection_.rbegin();
    // Comes last, when selection_ and last_ already agree, because the delegate may read the
    // selection or change it again.
    selectionChanged();
}

// Clicks and keys pass their selection through selectionForProposedSelection, which can alter it;
// selectRowIndexes, deselectRow and deselectAll skip that step.
void TableView::proposeSelection(IndexSet rows) { changeSelection(selectionForProposedSelection(std::move(rows))); }

IndexSet TableView::selectionForProposedSelection(IndexSet proposed) { return proposed; }

// Rows outside the table are not added, and shouldSelectRow is not asked. Extending row 1 by row 3
// selects both; with multiple_ off just row 3, the highest given, remains. The highest given row
// also becomes the anchor for later Shift selections.
void TableView::selectRowIndexes(const IndexSet& rows, bool byExtendingSelection) {
    IndexSet next = byExtendingSelection ? selection_ : IndexSet{};
    for (long r : rows)
        if (r >= 0 && r < numberOfRows()) next.insert(r);
    if (!multiple_ && next.size() > 1) next = {rows.empty() ? *next.rbegin() : *rows.rbegin()};
    if (!rows.empty()) last_ = anchor_ = *rows.rbegin();
    changeSelection(std::move(next));
}

void TableView::deselectRow(long row) {
    IndexSet next = selection_;
    next.erase(row);
    changeSelection(std::move(next));
}

void TableView::deselectAll() { changeSelection({}); }

long TableView::selectedRow() const {
    if (selection_.empty()) return -1;
    return last_ >= 0 && selection_.count(last_) ? last_ : *selection_.rbegin();
}

void TableView::selectionChanged() {
    if (delegate_) delegate_->selectionDidChange(*this);
    fnd::NotificationCenter::defaultCenter().post(TableViewSelectionDidChangeNotification, this);
}

// ---- the source's answers (the table's) -------------------------------------------------

long TableView::rowCountFromSource() { return dataSource_ ? dataSource_->numberOfRowsInTableView(*this) : 0; }

double TableView::heightOfRowFromSource(long row) { return delegate_ ? delegate_->heightOfRow(*this, row) : 0; }

std::unique_ptr<View> TableView::viewForCell(const TableColumn* column, long row) {
    if (delegate_) return delegate_->viewForTableColumn(*this, column, row);
    return makeDefaultViewForCell(column, row);
}

bool TableView::isGroupRowFromSource(long row) { return delegate_ && delegate_->isGroupRow(*this, row); }

bool TableView::shouldSelectRowFromSource(long row) {
    return !delegate_ || delegate_->shouldSelectRow(*this, row);
}

bool TableView::shouldEditCell(const TableColumn* column, long row) {
    return !delegate_ || delegate_->shouldEditTableColumn(*this, column, row);
}

fnd::Value TableView::valueForCell(const TableColumn* column, long row) {
    if (!dataSource_) return {};
    if (!column && !columns_.empty()) column = &columns_[0];
    return dataSource_->objectValueForTableColumn(*this, column, row);
}

void TableView::editingEnded(const TableColumn* column, long row, const std::string& text) {
    if (dataSource_) dataSource_->setObjectValue(*this, fnd::Value(text), column, row);
    if (delegate_) delegate_->textDidEndEditing(*this, column, row, text);
}

std::shared_ptr<Menu> TableView::menuForRowFromSource(long row) {
    return delegate_ ? delegate_->menuForRow(*this, row) : nullptr;
}

std::string TableView::typeSelectStringForRow(long row) {
    const TableColumn* column = columns_.empty() ? nullptr : &columns_[0];
    if (delegate_) {
        // The delegate's text wins unless it is empty; then the first column's value counts if it
        // is a string. An empty result matches no typing, as insertText searches for at least one
        // character.
        std::string s = delegate_->typeSelectString(*this, column, row);
        if (!s.empty()) return s;
    }
    fnd::Value v = valueForCell(column, row);
    return v.isString() ? v.stringValue() : std::string();
}

bool TableView::writeRowsToPasteboard(const IndexSet& rows, Pasteboard& pasteboard) {
    return dataSource_ && dataSource_->writeRowsWithIndexes(*this, rows, pasteboard);
}

// ---- mouse ------------------------------------------------------------------------------

void TableView::mouseDown(const Event& e) {
    if (Window* w = window(); w && acceptsFirstResponder() && w->firstResponder() != this) w->makeFirstResponder(this);
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    const long row = rowAtPoint(p);
    clickedRow_ = row;
    clickedColumn_ = row >= 0 ? columnAtPoint(p) : -1;
    mayDrag_ = false;
    if (row < 0) {
        // A click beside the rows clears the selection; with Shift or Command held it changes
        // nothing, so a miss while extending does not lose the selected rows.
        if (allowsEmpty_ && !e.has(EventModifierFlags::Shift) && !e.has(EventModifierFlags::Command)) deselectAll();
        return;
    }
    // A true answer means the press was used up there: no selection, drag or action follows.
    if (mouseDownInRow(row, p, e)) return;
    if (!shouldSelectRowFromSource(row)) return;
    if (e.has(EventModifierFlags::Command) && multiple_) {
        IndexSet next = selection_;
        if (next.count(row)) {
            // The last remaining row can be toggled off just when an empty selection is allowed.
            if (next.size() > 1 || allowsEmpty_) next.erase(row);
        } else {
            next.insert(row);
            last_ = anchor_ = row;
        }
        proposeSelection(std::move(next));
    } else if (e.has(EventModifierFlags::Shift) && multiple_ && anchor_ >= 0 && anchor_ < numberOfRows()) {
        // The anchor stays while Shift moves the other end: with anchor 3, a Shift-click on 7
        // selects 3 to 7, and a further one on 1 selects 1 to 3. Rows the delegate refuses are
        // left out of the range.
        IndexSet next;
        for (long r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r)
            if (shouldSelectRowFromSource(r)) next.insert(r);
        last_ = row;
        proposeSelection(std::move(next));
    } else if (!isRowSelected(row) || selection_.size() == 1) {
        last_ = anchor_ = row;
        proposeSelection({row});
    } else {
        // A click into a selection of several rows may start a drag of them
        // all; without a drag the release selects the one row.
        last_ = anchor_ = row;
    }
    mayDrag_ = true;
    downPoint_ = p;
    if (e.clickCount >= 2 && doubleAction_) {
        Application::shared().sendAction(doubleAction_, target_, this);
    } else if (e.clickCount == 2 && clickedColumn_ >= 0) {
        // Without a double action, a double click edits the cell (when it may be edited).
        mayDrag_ = false;
        editColumn(clickedColumn_, row, &e, true);
    } else if (e.clickCount < 2 && action_) Application::shared().sendAction(action_, target_, this);
}

void TableView::mouseDragged(const Event& e) {
    if (!mayDrag_) return;
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    if (std::hypot(p.x - downPoint_.x, p.y - downPoint_.y) < 4) return;
    // Cleared so that one press starts at most one drag, and so that mouseUp then leaves a
    // selection of several rows alone.
    mayDrag_ = false;
    // A Command-click may just have deselected the row under the pointer; dragging it selects that
    // row alone.
    if (clickedRow_ >= 0 && !isRowSelected(clickedRow_)) changeSelection({clickedRow_});
    IndexSet rows = selection_;
    if (rows.empty()) return;
    // The data source writes to a pasteboard of the table's; the session
    // puts what it wrote on the drag pasteboard.
    static Pasteboard& scratch = Pasteboard::withUniqueName();
    scratch.clearContents();
    const bool wrote = writeRowsToPasteboard(rows, scratch);
    // A refusal and an empty pasteboard both end in an empty list, and no drag starts.
    std::vector<std::string> types = wrote ? scratch.types() : std::vector<std::string>{};
    if (types.empty()) return;
    // The rows are the dragged items; the first carries the written data.
    std::vector<DraggingItem> items;
    for (long r : rows) {
        DraggingItem item;
        item.draggingFrame = rectOfRow(r);
        items.push_back(std::move(item));
    }
    for (const std::string& type : types)
        if (auto data = scratch.dataForType(type)) items.front().pasteboardData.emplace_back(type, *data);
    scratch.clearContents();
    session_ = beginDraggingSession(*this, std::move(items), e, this);
}

void TableView::mouseUp(const Event& e) {
    // The delayed half of a plain click into a selection of several: with rows 2, 3 and 4
    // selected, pressing row 3 keeps all of them for a possible drag, and a release without one
    // selects row 3 alone.
    if (mayDrag_ && e.clickCount < 2 && !e.has(EventModifierFlags::Shift) && !e.has(EventModifierFlags::Command) &&
        clickedRow_ >= 0 && selection_.size() > 1 && isRowSelected(clickedRow_))
        proposeSelection({clickedRow_});
    mayDrag_ = false;
}

Menu* TableView::menuForEvent(const Event& e) {
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    clickedRow_ = rowAtPoint(p);
    clickedColumn_ = clickedRow_ >= 0 ? columnAtPoint(p) : -1;
    if (clickedRow_ >= 0) {
        if (std::shared_ptr<Menu> m = menuForRowFromSource(clickedRow_)) {
            // Kept until the next context menu: the caller shows it after we return.
            rowMenu_ = std::move(m);
            return rowMenu_.get();
        }
    }
    return View::menuForEvent(e);
}

// ---- keys ---------------------------------------------------------------------------------

void TableView::keyDown(const Event& e) {
    // Letters type-select; everything else goes through the key bindings.
    const char32_t c = e.firstCharacterIgnoringModifiers();
    // The test is strictly above 0x20, so Space is left to the key bindings along with the control
    // characters.
    if (!e.has(EventModifierFlags::Command) && !e.has(EventModifierFlags::Control) && c > 0x20 && c != 0x7f &&
        (c < 0xF700 || c > 0xF8FF)) {
        insertText(e.characters);
        return;
    }
    // Tab and Shift+Tab leave the list: up the chain to the window's key-view loop.
    if ((c == '\t' || c == 25) && !e.has(EventModifierFlags::Command) && !e.has(EventModifierFlags::Control) &&
        !e.has(EventModifierFlags::Option)) {
        Responder::keyDown(e);
        return;
    }
    if (c == FunctionKey::LeftArrow || c == FunctionKey::RightArrow) {
        const bool withChildren = e.has(EventModifierFlags::Option);
        if (c == FunctionKey::LeftArrow) moveLeft(withChildren);
        else moveRight(withChildren);
        return;
    }
    interpretKeyEvents(e);
}

void TableView::insertText(const std::string& text) {
    if (text.empty() || numberOfRows() == 0) return;
    const double now = fnd::RunLoop::main().now();
    // A pause longer than typeInterval_ starts a new word; otherwise the letters add up, so "a"
    // and then "b" looks for "ab".
    if (now - typedAt_ > typeInterval_) typed_.clear();
    typedAt_ = now;
    typed_ += text;
    auto lower = [](std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    const std::string wanted = lower(typed_);
    // The search starts at the selected row while the typed text still
    // matches it, else after it; it wraps around once.
    const long n = numberOfRows();
    const long current = selectedRow();
    // True when typed_ was empty before this text, which makes it a new search. That one starts
    // after the current row, so the same letter typed after a pause goes on to the next match.
    // Added letters start at the current row, which may still match.
    const bool oneLetter = typed_.size() == text.size();
    long start = current < 0 ? 0 : (oneLetter ? current + 1 : current);
    for (long i = 0; i < n; ++i) {
        // With 5 rows and row 4 current, a new search has start 5 and begins at row 0; the current
        // row is then tried last.
        const long row = (start + i) % n;
        if (isGroupRowFromSource(row) || !shouldSelectRowFromSource(row)) continue;
        if (lower(typeSelectStringForRow(row)).rfind(wanted, 0) == 0) {
            last_ = anchor_ = row;
            proposeSelection({row});
            scrollRowToVisible(row);
            return;
        }
    }
    Application::shared().beep();
}

void TableView::moveSelection(int direction, bool extend) {
    const long n = numberOfRows();
    if (n == 0) return;
    // Without a usable last_ the highest selected row counts. With nothing selected, moving down
    // begins at the first row and moving up at the last.
    long from = last_ >= 0 && last_ < n ? last_ : (selection_.empty() ? -1 : *selection_.rbegin());
    long row = from < 0 ? (direction > 0 ? 0 : n - 1) : from + direction;
    // Group rows and rows the delegate keeps out are stepped over.
    while (row >= 0 && row < n && !shouldSelectRowFromSource(row)) row += direction;
    if (row < 0 || row >= n) return;
    // The range is rebuilt from the anchor, so it can shrink as well as grow: with anchor 2 and
    // rows 2 to 4 selected, extending upwards from row 4 leaves 2 to 3.
    if (extend && multiple_ && anchor_ >= 0) {
        IndexSet next;
        for (long r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r)
            if (shouldSelectRowFromSource(r)) next.insert(r);
        last_ = row;
        proposeSelection(std::move(next));
    } else {
        last_ = anchor_ = row;
        proposeSelection({row});
    }
    scrollRowToVisible(row);
}

void TableView::sendDelete() {
    if (selection_.empty()) {
        Application::shared().beep();
        return;
    }
    // To the target, else to the first of the views and view controllers
    // around the table that takes it. The window and its controller are not
    // asked: they hand a delete to the document's own view, which would
    // remove what is selected there rather than the table's rows.
    const Selector sel("delete:");
    if (target_ && target_->respondsTo(sel) && target_->perform(sel, this)) return;
    int steps = 0;
    // Bounded, so that a responder chain that loops back on itself still comes to an end.
    for (Responder* r = nextResponder(); r && steps < 256; r = r->nextResponder(), ++steps) {
        if (dynamic_cast<Window*>(r) || dynamic_cast<WindowController*>(r)) break;
        if (r->respondsTo(sel)) {
            if (r->perform(sel, this)) return;
            // The first responder that knows the selector decides: if its perform answers false,
            // nobody further up is asked and the beep sounds.
            break;
        }
    }
    Application::shared().beep();
}

void TableView::doCommandBySelector(Selector sel) {
    const std::string& n = sel.name();
    if (n == "moveUp:") moveSelection(-1, false);
    else if (n == "moveDown:") moveSelection(1, false);
    else if (n == "moveUpAndModifySelection:") moveSelection(-1, true);
    else if (n == "moveDownAndModifySelection:") moveSelection(1, true);
    else if (n == "moveLeft:") moveLeft(false);
    else if (n == "moveRight:") moveRight(false);
    else if (n == "deleteBackward:" || n == "deleteForward:") sendDelete();
    else if (n == "scrollToBeginningOfDocument:") scrollRowToVisible(0);
    else if (n == "scrollToEndOfDocument:") scrollRowToVisible(numberOfRows() - 1);
    else View::doCommandBySelector(sel);
}

// ---- editing ------------------------------------------------------------------------------

void TableView::editColumn(long column, long row, const Event*, bool select) {
    if (row < 0 || row >= numberOfRows() || column < 0 || column >= static_cast<long>(columns_.size())) return;
    if (isGroupRowFromSource(row)) return;
    const TableColumn* col = &columns_[static_cast<std::size_t>(column)];
    if (!col->editable || !shouldEditCell(col, row)) return;
    const draw::Rect frame = frameOfCellAtColumn(column, row);
    // Asking again for the cell being edited must not restart the editing, which would put the
    // stored value over the typed text.
    if (isEditing() && editedRow_ == row && editedColumn_ == column && field_->isEditing()) {
        field_->setFrame(frame);  // the same editing, its row moved
        return;
    }
    if (isEditing()) endEditing(true);
    // Made on first use and then kept hidden between edits; editing_ is its delegate and has to
    // stay alive with it.
    if (!field_) {
        editing_ = std::make_shared<Editing>(this);
        auto field = std::make_unique<EditingField>(frame);
        field->setDelegate(editing_.get());
        field_ = addSubview(std::move(field));
    }
    field_->setFrame(frame);
    fnd::Value v = valueForCell(col, row);
    field_->setStringValue(v.isString() ? v.stringValue() : std::string());
    static_cast<EditingField*>(field_)->textSelected = select;
    field_->setHidden(false);
    // Recorded before the focus moves, so that an end notice from the field finds its cell; undone
    // below when the field does not start editing.
    editedRow_ = row;
    editedColumn_ = column;
    scrollRowToVisible(row);
    const bool started = window() ? window()->makeFirstResponder(field_) : field_->beginEditing();
    if (!started) {
        editedRow_ = editedColumn_ = -1;
        field_->setHidden(true);
    } else if (auto* line = static_cast<QLineEdit*>(field_->nativeWidget()); line && select) {
        // Typing into the line edit itself replaces the selected text too.
        line->selectAll();
    }
    setNeedsDisplay(true);
}

// Answers false when the field refuses to end, and the cell then stays open. Without commit the
// typed text is dropped.
bool TableView::endEditing(bool commit) {
    if (!isEditing() || !field_) return true;
    if (commit) {
        // Ends as Return does, through the field (which tells Editing).
        if (!field_->endEditing(TextMovement::Return)) return false;
        // controlTextDidEndEditing has normally stored the text and reset the cell by now. If it
        // has not, the code below closes the field without storing.
        if (!isEditing()) return true;
    }
    Window* w = window();
    // Read before the field is aborted, which may change the first responder. Focus that was
    // elsewhere is left there.
    const bool hadFocus = w && w->firstResponder() == field_;
    // Reset before abortEditing, so that an end notice it may cause is ignored by
    // controlTextDidEndEditing.
    editedRow_ = editedColumn_ = -1;
    field_->abortEditing();
    field_->setHidden(true);
    if (hadFocus) restoreFocusAfterEditing();
    setNeedsDisplay(true);
    return true;
}

void TableView::moveEditingToRow(long row) {
    // Moves an open edit to another row index and leaves the typed text alone, for when rows shift
    // under it. A row outside the table abandons the edit.
    if (!isEditing()) return;
    if (row < 0 || row >= numberOfRows()) {
        endEditing(false);
        return;
    }
    editedRow_ = row;
    field_->setFrame(frameOfCellAtColumn(editedColumn_, row));
}

void TableView::restoreFocusAfterEditing() {
    if (Window* w = window()) w->makeFirstResponder(this);
}

// ---- drag and drop --------------------------------------------------------------------------

void TableView::setDraggingSourceOperationMask(DragOperation mask, bool local) {
    (local ? localMask_ : externalMask_) = mask;
}

DragOperation TableView::sourceOperationMaskForDraggingContext(DraggingSession&, DraggingContext context) {
    return context == DraggingContext::WithinApplication ? localMask_ : externalMask_;
}

void TableView::draggingSessionEnded(DraggingSession&, draw::Point, DragOperation) {}

void TableView::setDropRow(long row, TableViewDropOperation op) {
    dropRow_ = row;
    dropOp_ = op;
}

DragOperation TableView::validateDropAtPoint(DraggingInfo& info, draw::Point p) {
    // The upper and lower quarters of a row mean between rows, the middle half means on it. For
    // row 3 from 60 to 80, y 63 gives Above 3, 70 gives On 3 and 78 gives Above 4. A point on no
    // row targets the end of the list, Above the row count.
    const long n = numberOfRows();
    long row = rowAtPoint(p);
    TableViewDropOperation op = TableViewDropOperation::On;
    if (row < 0) {
        row = n;
        op = TableViewDropOperation::Above;
    } else {
        const draw::Rect r = rectOfRow(row);
        const double quarter = r.size.height / 4;
        if (p.y < r.origin.y + quarter) op = TableViewDropOperation::Above;
        else if (p.y > r.maxY() - quarter) {
            op = TableViewDropOperation::Above;
            ++row;
        }
    }
    // Set before the data source is asked, so that a setDropRow made during validateDrop holds and
    // is what acceptDrop receives.
    setDropRow(row, op);
    if (!dataSource_) return DragOperationNone;
    return dataSource_->validateDrop(*this, info, row, op);
}

bool TableView::acceptDropFromSource(DraggingInfo& info) {
    return dataSource_ && dataSource_->acceptDrop(*this, info, dropRow_, dropOp_);
}

DragOperation TableView::draggingEntered(DraggingInfo& info) { return draggingUpdated(info); }

DragOperation TableView::draggingUpdated(DraggingInfo& info) {
    const draw::Point p = convertPointFromView(info.draggingLocation(), nullptr);
    const DragOperation op = validateDropAtPoint(info, p);
    const bool was = dropping_;
    dropping_ = op != DragOperationNone;
    // Also drawn when the drop has just been refused, to wipe the old highlight.
    if (dropping_ || was) setNeedsDisplay(true);
    return op;
}

void TableView::draggingExited(DraggingInfo*) {
    dropping_ = false;
    dropRow_ = -1;
    setNeedsDisplay(true);
}

bool TableView::performDragOperation(DraggingInfo& info) {
    // Must run before the reset below, because it passes dropRow_ and dropOp_ on to the data
    // source.
    const bool done = acceptDropFromSource(info);
    dropping_ = false;
    dropRow_ = -1;
    setNeedsDisplay(true);
    return done;
}

void TableView::concludeDragOperation(DraggingInfo*) {
    dropping_ = false;
    dropRow_ = -1;
}

}  // namespace kit
