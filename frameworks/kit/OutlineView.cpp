/*
 * Presents a tree of items as the flat rows of a table, a null item being the root. Children are
 * asked of the source when first needed and cached in children_; flatten walks the open items in
 * expanded_ into rows_, and rowOf_ maps items back to rows. A change to the tree or to what is
 * open ends in rebuildRows, which carries selection and editing over by item because row numbers
 * move. Row questions from the table go, by item, to the delegate or source. For drops,
 * validateDropAtPoint stores a target that the highlight and the acceptance read.
 */
#include "kit/OutlineView.h"

#include <algorithm>

#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"

namespace kit {

std::unique_ptr<View> OutlineViewDelegate::viewForTableColumn(OutlineView& outline, const TableColumn* column,
                                                              OutlineItem item) {
    return outline.makeDefaultViewForCell(column, outline.rowForItem(item));
}

OutlineView::OutlineView(const draw::Rect& frame) : TableView(frame) {}
OutlineView::~OutlineView() {
    // The opening animation's timer calls back into the outline.
    if (openingTimer_) openingTimer_->invalidate();
}

// ---- the tree ---------------------------------------------------------------------

const std::vector<OutlineItem>& OutlineView::children(OutlineItem item) {
    // An empty list is cached as well, even one made without a source, so the source is not asked
    // again until the entry is dropped by forgetChildren or reloadData.
    auto it = children_.find(item);
    if (it != children_.end()) return it->second;
    std::vector<OutlineItem> kids;
    if (source_) {
        const long n = source_->numberOfChildrenOfItem(*this, item);
        // A negative count is taken as none; reserve would otherwise get a huge size.
        kids.reserve(static_cast<std::size_t>(std::max(0L, n)));
        for (long i = 0; i < n; ++i) kids.push_back(source_->childOfItem(*this, i, item));
    }
    return children_.emplace(item, std::move(kids)).first->second;
}

void OutlineView::flatten(OutlineItem item, long level, std::vector<Row>& out) {
    // A copy: asking for grandchildren may grow the cache.
    const std::vector<OutlineItem> kids = children(item);
    for (OutlineItem child : kids) {
        // A parent comes right before its whole subtree, which drawDropHighlight relies on. With A
        // open over A1 and then B, the rows are A at level 0, A1 at level 1, B at level 0.
        out.push_back({child, item, level});
        if (expanded_.count(child)) flatten(child, level + 1, out);
    }
}

void OutlineView::forgetChildren(OutlineItem item) {
    auto it = children_.find(item);
    if (it == children_.end()) return;
    // The list is taken out of the cache before its children are visited, so the loop runs over
    // its own copy while the cache shrinks. Branches that were not cached end the walk at once.
    const std::vector<OutlineItem> kids = std::move(it->second);
    children_.erase(it);
    for (OutlineItem child : kids) forgetChildren(child);
}

void OutlineView::rebuildRows() {
    // What is selected and edited, by item, before the rows move.
    std::vector<OutlineItem> selected = selectedItems();
    OutlineItem lastItem = itemAtRow(selectedRow());
    OutlineItem edited = isEditing() ? itemAtRow(editedRow()) : nullptr;
    const bool wasEditing = isEditing();

    rows_.clear();
    flatten(nullptr, 0, rows_);
    rowOf_.clear();
    // emplace keeps the first row of an item that appears more than once. The clean-up that
    // follows goes by this map, so an open item hidden under a closed parent is forgotten too and
    // comes back closed.
    for (std::size_t i = 0; i < rows_.size(); ++i) rowOf_.emplace(rows_[i].item, static_cast<long>(i));
    // Expanded items that left the tree are forgotten.
    std::erase_if(expanded_, [&](OutlineItem i) { return !rowOf_.count(i) && i != nullptr; });

    // Holds back selectionChanged while the table's selection is emptied and refilled, so
    // listeners do not see the steps between.
    rebuilding_ = true;
    rebuildHeights();
    IndexSet rows;
    for (OutlineItem i : selected)
        if (auto it = rowOf_.find(i); it != rowOf_.end()) rows.insert(it->second);
    TableView::selectRowIndexes({}, false);  // row numbers changed: start again
    if (!rows.empty()) {
        // The selected row stays last so the keyboard goes on from it.
        TableView::selectRowIndexes(rows, false);
        if (long r = rowForItem(lastItem); r >= 0) TableView::selectRowIndexes({r}, true);
    }
    rebuilding_ = false;
    // Items are compared, not rows: one selected item that moves from row 2 to row 5 announces
    // nothing, one that was hidden or removed does.
    if (selectedItems() != selected) selectionChanged();
    if (wasEditing) moveEditingToRow(rowForItem(edited));
    invalidateLaidOutViews();
}

void OutlineView::reloadData() {
    // Only the cache is emptied; expanded_ stays, so open items that the source still returns stay
    // open.
    children_.clear();
    rebuildRows();
}

void OutlineView::reloadItem(OutlineItem item, bool reloadChildren) {
    // With children, the cached subtree is dropped and asked for anew; a null item reloads from
    // the root. Otherwise only the item's own row is refreshed, and an item not shown is left
    // alone.
    if (reloadChildren) {
        forgetChildren(item);
        rebuildRows();
        return;
    }
    const long row = rowForItem(item);
    if (row < 0) return;
    noteHeightOfRowsWithIndexesChanged({row});
    reloadRows({row});
}

// Gives -1 for an item not shown now, such as one under a closed parent, though it may be in the
// tree.
long OutlineView::rowForItem(OutlineItem item) const {
    auto it = rowOf_.find(item);
    return it == rowOf_.end() ? -1 : it->second;
}

// Null here means no such row, while elsewhere a null item is the root, so code about to act on
// the result needs to test it.
OutlineItem OutlineView::itemAtRow(long row) const {
    if (row < 0 || row >= static_cast<long>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(row)].item;
}

long OutlineView::levelForRow(long row) const {
    if (row < 0 || row >= static_cast<long>(rows_.size())) return -1;
    return rows_[static_cast<std::size_t>(row)].level;
}

long OutlineView::levelForItem(OutlineItem item) const { return levelForRow(rowForItem(item)); }

// Null is the answer both for a top-level item and for one not shown.
OutlineItem OutlineView::parentForItem(OutlineItem item) const {
    const long row = rowForItem(item);
    return row < 0 ? nullptr : rows_[static_cast<std::size_t>(row)].parent;
}

std::vector<OutlineItem> OutlineView::childrenOfItem(OutlineItem item) { return children(item); }

OutlineItem OutlineView::lastChildOfItem(OutlineItem item) {
    const std::vector<OutlineItem>& kids = children(item);
    return kids.empty() ? nullptr : kids.back();
}

// ---- expansion --------------------------------------------------------------------

bool OutlineView::isExpandable(OutlineItem item) {
    if (!item) return true;
    return source_ && source_->isItemExpandable(*this, item);
}

bool OutlineView::isItemExpanded(OutlineItem item) const { return !item || expanded_.count(item) > 0; }

void OutlineView::expandItem(OutlineItem item, bool expandChildren) {
    std::vector<OutlineItem> expandedNow;
    auto expand = [&](auto&& self, OutlineItem i) -> void {
        if (i && !isExpandable(i)) return;
        // insert tells whether the item was closed before; only such items are reported. An open
        // one is still walked through when expandChildren is set.
        if (i && expanded_.insert(i).second) expandedNow.push_back(i);
        if (!expandChildren) return;
        const std::vector<OutlineItem> kids = children(i);
        for (OutlineItem k : kids) self(self, k);
    };
    expand(expand, item);
    if (expandedNow.empty()) return;
    // One rebuild serves all the opened items, and the delegate hears of them only after it, when
    // row numbers are valid again.
    rebuildRows();
    if (odelegate_)
        for (OutlineItem i : expandedNow) odelegate_->itemDidExpand(*this, i);
}

void OutlineView::expandItems(const std::vector<OutlineItem>& items) {
    std::vector<OutlineItem> expandedNow;
    for (OutlineItem i : items)
        if (i && isExpandable(i) && expanded_.insert(i).second) expandedNow.push_back(i);
    if (expandedNow.empty()) return;
    rebuildRows();
    if (odelegate_)
        for (OutlineItem i : expandedNow) odelegate_->itemDidExpand(*this, i);
}

void OutlineView::collapseItem(OutlineItem item, bool collapseChildren) {
    std::vector<OutlineItem> collapsedNow;
    auto collapse = [&](auto&& self, OutlineItem i) -> void {
        if (i && expanded_.erase(i)) collapsedNow.push_back(i);
        if (!collapseChildren) return;
        // Only cached children are visited, so closing a branch does not make the source produce
        // items not yet asked for. With a null item and collapseChildren, the open items under the
        // root close.
        auto it = children_.find(i);
        if (it == children_.end()) return;
        const std::vector<OutlineItem> kids = it->second;
        for (OutlineItem k : kids) self(self, k);
    };
    collapse(collapse, item);
    if (collapsedNow.empty()) return;
    // Selected rows that the collapse hides leave the selection.
    rebuildRows();
    if (odelegate_)
        for (OutlineItem i : collapsedNow) odelegate_->itemDidCollapse(*this, i);
}

// ---- selection by item ------------------------------------------------------------

void OutlineView::selectItems(const std::vector<OutlineItem>& items, bool byExtendingSelection) {
    IndexSet rows;
    for (OutlineItem i : items)
        if (long r = rowForItem(i); r >= 0) rows.insert(r);
    selectRowIndexes(rows, byExtendingSelection);
}

std::vector<OutlineItem> OutlineView::selectedItems() const {
    std::vector<OutlineItem> out;
    for (long r : selectedRowIndexes())
        if (OutlineItem i = itemAtRow(r)) out.push_back(i);
    return out;
}

// ---- the row engine's answers -----------------------------------------------------

long OutlineView::rowCountFromSource() { return static_cast<long>(rows_.size()); }

double OutlineView::heightOfRowFromSource(long row) {
    const double h = odelegate_ ? odelegate_->heightOfRowByItem(*this, itemAtRow(row)) : 0;
    return opening_.empty() ? h : openingHeight(itemAtRow(row), h);
}

std::unique_ptr<View> OutlineView::viewForCell(const TableColumn* column, long row) {
    if (odelegate_) return odelegate_->viewForTableColumn(*this, column, itemAtRow(row));
    return makeDefaultViewForCell(column, row);
}

bool OutlineView::isGroupRowFromSource(long row) {
    return odelegate_ && odelegate_->isGroupItem(*this, itemAtRow(row));
}

bool OutlineView::shouldSelectRowFromSource(long row) {
    return !odelegate_ || odelegate_->shouldSelectItem(*this, itemAtRow(row));
}

IndexSet OutlineView::selectionForProposedSelection(IndexSet proposed) {
    return odelegate_ ? odelegate_->selectionIndexesForProposedSelection(*this, proposed) : proposed;
}

void OutlineView::selectionChanged() {
    // Row numbers change while rows are rebuilt; the items' selection is told once after.
    if (rebuilding_) return;
    if (odelegate_) odelegate_->selectionDidChange(*this);
    fnd::NotificationCenter::defaultCenter().post(TableViewSelectionDidChangeNotification, this);
}

bool OutlineView::shouldEditCell(const TableColumn* column, long row) {
    return !odelegate_ || odelegate_->shouldEditTableColumn(*this, column, itemAtRow(row));
}

fnd::Value OutlineView::valueForCell(const TableColumn* column, long row) {
    if (!source_) return {};
    // A null column falls back to the first one; it stays null when the table has no columns, and
    // the source gets it so.
    if (!column && !tableColumns().empty()) column = &tableColumns()[0];
    return source_->objectValueForTableColumn(*this, column, itemAtRow(row));
}

void OutlineView::editingEnded(const TableColumn* column, long row, const std::string& text) {
    // Looked up first, since the source or delegate may reload the rows and make the number stale.
    OutlineItem item = itemAtRow(row);
    if (source_) source_->setObjectValue(*this, fnd::Value(text), column, item);
    if (odelegate_) odelegate_->textDidEndEditing(*this, column, item, text);
}

std::shared_ptr<Menu> OutlineView::menuForRowFromSource(long row) {
    return odelegate_ ? odelegate_->menuForItem(*this, itemAtRow(row)) : nullptr;
}

std::string OutlineView::typeSelectStringForRow(long row) {
    const TableColumn* column = tableColumns().empty() ? nullptr : &tableColumns()[0];
    // The delegate's text wins unless it is empty; then the first column's value is used if it is
    // a string.
    if (odelegate_) {
        std::string s = odelegate_->typeSelectString(*this, column, itemAtRow(row));
        if (!s.empty()) return s;
    }
    fnd::Value v = valueForCell(column, row);
    return v.isString() ? v.stringValue() : std::string();
}

bool OutlineView::writeRowsToPasteboard(const IndexSet& rows, Pasteboard& pasteboard) {
    if (!source_) return false;
    std::vector<OutlineItem> items;
    for (long r : rows) items.push_back(itemAtRow(r));
    return source_->writeItems(*this, items, pasteboard);
}

// ---- indentation and disclosure ---------------------------------------------------

double OutlineView::indentationOfRow(long row) const {
    // Level 0 keeps room for its disclosure triangle.
    return (static_cast<double>(std::max(0L, levelForRow(row))) + 1) * indentationPerLevel();
}

// The box fills the level just left of the content: at 16 per level, a row of level 2 has it from
// x 32 to 48, and indentationOfRow gives 48. It is as high as the row, so a click above or below
// the drawn triangle counts too.
draw::Rect OutlineView::disclosureRect(long row) const {
    const draw::Rect r = rectOfRow(row);
    const double x = static_cast<double>(std::max(0L, levelForRow(row))) * indentationPerLevel();
    return {x, r.origin.y, indentationPerLevel(), r.size.height};
}

void OutlineView::drawRowDecoration(long row, const draw::Rect&, draw::Context& context) {
    OutlineItem item = itemAtRow(row);
    if (!item || isGroupRowFromSource(row) || !isExpandable(item)) return;
    const draw::Rect d = disclosureRect(row);
    const double cx = d.midX(), cy = d.midY();
    draw::BezierPath triangle;
    if (isItemExpanded(item)) {  // pointing down (the view is flipped)
        triangle.moveTo({cx - 4, cy - 2});
        triangle.lineTo({cx + 4, cy - 2});
        triangle.lineTo({cx, cy + 3});
    } else {  // pointing right
        triangle.moveTo({cx - 2, cy - 4});
        triangle.lineTo({cx + 3, cy});
        triangle.lineTo({cx - 2, cy + 4});
    }
    triangle.closePath();
    context.fill(triangle, isRowSelected(row) ? draw::Color::calibratedGray(1, 1) : draw::Color::calibratedGray(0.45, 1));
}

bool OutlineView::mouseDownInRow(long row, draw::Point p, const Event& e) {
    OutlineItem item = itemAtRow(row);
    // The same test as in drawRowDecoration, so a row without a triangle takes no click there.
    if (!item || isGroupRowFromSource(row) || !isExpandable(item)) return false;
    if (!draw::pointInRect(p, disclosureRect(row))) return false;
    const bool withChildren = e.has(EventModifierFlags::Option);
    if (isItemExpanded(item)) collapseItem(item, withChildren);
    else expandItem(item, withChildren);
    return true;
}

void OutlineView::moveLeft(bool withChildren) {
    const long row = selectedRow();
    OutlineItem item = itemAtRow(row);
    if (!item) return;
    if (isExpandable(item) && isItemExpanded(item)) {
        collapseItem(item, withChildren);
        return;
    }
    // A collapsed row hands the selection to its parent.
    if (OutlineItem parent = parentForItem(item)) {
        selectItems({parent});
        scrollRowToVisible(rowForItem(parent));
    }
}

void OutlineView::moveRight(bool withChildren) {
    OutlineItem item = itemAtRow(selectedRow());
    if (!item || !isExpandable(item)) return;
    // With withChildren an open item is expanded again, to open what is closed beneath it, instead
    // of moving on.
    if (!isItemExpanded(item) || withChildren) {
        expandItem(item, withChildren);
        return;
    }
    // An expanded row hands the selection to its first child.
    const std::vector<OutlineItem>& kids = children(item);
    if (!kids.empty()) {
        selectItems({kids.front()});
        scrollRowToVisible(rowForItem(kids.front()));
    }
}

// ---- drops ------------------------------------------------------------------------

void OutlineView::setDropItem(OutlineItem item, long childIndex) {
    dropItem_ = item;
    dropChildIndex_ = childIndex;
}

DragOperation OutlineView::validateDropAtPoint(DraggingInfo& info, draw::Point p) {
    const long row = rowAtPoint(p);
    OutlineItem item = nullptr;
    // A point on no row means the end of the root's children.
    long index = static_cast<long>(children(nullptr).size());
    if (row >= 0) {
        OutlineItem at = itemAtRow(row);
        OutlineItem parent = rows_[static_cast<std::size_t>(row)].parent;
        const auto& siblings = children(parent);
        const long pos = static_cast<long>(std::find(siblings.begin(), siblings.end(), at) - siblings.begin());
        const draw::Rect r = rectOfRow(row);
        // For a row 20 high at y 100, a y under 105 drops before the item, a y over 115 after it,
        // and one between onto it, with index -1. Positions count among the parent's children, not
        // rows.
        const double quarter = r.size.height / 4;
        if (p.y < r.origin.y + quarter) {
            item = parent;
            index = pos;
        } else if (p.y > r.maxY() - quarter) {
            if (isExpandable(at) && isItemExpanded(at) && !children(at).empty()) {
                item = at;  // the gap above its first child
                index = 0;
            } else {
                item = parent;
                index = pos + 1;
            }
        } else {
            item = at;
            index = -1;
        }
    }
    // Stored before the source is asked, so a setDropItem call made inside validateDrop replaces
    // it and is what drawDropHighlight and acceptDropFromSource use.
    setDropItem(item, index);
    if (!source_) return DragOperationNone;
    return source_->validateDrop(*this, info, item, index);
}

bool OutlineView::acceptDropFromSource(DraggingInfo& info) {
    return source_ && source_->acceptDrop(*this, info, dropItem_, dropChildIndex_);
}

void OutlineView::drawDropHighlight(draw::Context& context) {
    if (!dropping_) return;
    const draw::Color c = selectionColor();
    auto frame = [&](const draw::Rect& r) {
        context.fillRect({r.origin.x, r.origin.y, r.size.width, 2}, c);
        context.fillRect({r.origin.x, r.maxY() - 2, r.size.width, 2}, c);
        context.fillRect({r.origin.x, r.origin.y, 2, r.size.height}, c);
        context.fillRect({r.maxX() - 2, r.origin.y, 2, r.size.height}, c);
    };
    if (dropChildIndex_ < 0) {
        // Onto an item (the whole outline for the root).
        frame(dropItem_ ? rectOfRow(rowForItem(dropItem_)) : bounds());
        return;
    }
    // Between items: a line where the child would go, indented to its level.
    const std::vector<OutlineItem>& kids = children(dropItem_);
    double y;
    if (dropChildIndex_ < static_cast<long>(kids.size()) && rowForItem(kids[static_cast<std::size_t>(dropChildIndex_)]) >= 0) {
        y = rectOfRow(rowForItem(kids[static_cast<std::size_t>(dropChildIndex_)])).origin.y;
    } else {
        // After the last row of the item's subtree.
        long last = dropItem_ ? rowForItem(dropItem_) : -1;
        // Deeper rows that follow belong to the item: with levels 0, 1, 2, 0 and the first row as
        // target, last stops at row 2. For the root the level is -1, so the last row of all is
        // reached.
        const long level = dropItem_ ? levelForRow(last) : -1;
        while (last + 1 < numberOfRows() && levelForRow(last + 1) > level) ++last;
        y = last >= 0 ? rectOfRow(last).maxY() : topInset();
    }
    const double x = static_cast<double>(dropItem_ ? levelForItem(dropItem_) + 1 : 0) * indentationPerLevel();
    // Two high and centred on y, with a dot on its left end; the width does not go below 0 when
    // the indent passes the view's edge.
    context.fillRect({x, y - 1, std::max(0.0, bounds().size.width - x), 2}, c);
    context.fill(draw::BezierPath::oval({x - 3, y - 3, 6, 6}), c);
}

}  // namespace kit
