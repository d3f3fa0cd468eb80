#pragma once
// kit::OutlineView: a table whose rows are the items of a tree.
//
// Items are opaque handles (OutlineItem, the address of a model object the
// data source keeps alive); the root is null. The data source answers the
// children of an item; the outline caches them until reloadData or
// reloadItem(item, true). Expansion is by item (expandItem, collapseItem,
// with or without their children) and survives reloads for items still
// present. Selection survives reloads by item: a reload keeps the selected
// items selected wherever their rows move.
//
// The first column is the outline column: its cells are indented by level,
// with a disclosure triangle for expandable items (a click on it, or the
// left and right arrows, collapse and expand; Option does it with children).
//
// Drops are proposed as an item and a child index (the position among its
// children, or -1 meaning onto the item); the data source may retarget with
// setDropItem.

#include <unordered_map>
#include <unordered_set>

#include "kit/TableView.h"

namespace fnd {
class Timer;
}

namespace kit {

class OutlineView;
using OutlineItem = const void*;

// Casts an item back to the model object it is the address of.
template <class T>
T* itemAs(OutlineItem item) {
    return static_cast<T*>(const_cast<void*>(item));
}

class OutlineViewDataSource {
public:
    virtual ~OutlineViewDataSource() = default;
    // item null: the root.
    virtual long numberOfChildrenOfItem(OutlineView&, OutlineItem /*item*/) { return 0; }
    virtual OutlineItem childOfItem(OutlineView&, long /*index*/, OutlineItem /*item*/) { return nullptr; }
    virtual bool isItemExpandable(OutlineView&, OutlineItem /*item*/) { return false; }
    virtual fnd::Value objectValueForTableColumn(OutlineView&, const TableColumn*, OutlineItem) { return {}; }
    virtual void setObjectValue(OutlineView&, const fnd::Value&, const TableColumn*, OutlineItem) {}
    virtual bool writeItems(OutlineView&, const std::vector<OutlineItem>&, Pasteboard&) { return false; }
    // May retarget with OutlineView::setDropItem; None refuses.
    virtual DragOperation validateDrop(OutlineView&, DraggingInfo&, OutlineItem /*item*/, long /*childIndex*/) {
        return DragOperationNone;
    }
    virtual bool acceptDrop(OutlineView&, DraggingInfo&, OutlineItem /*item*/, long /*childIndex*/) { return false; }
};

class OutlineViewDelegate {
public:
    virtual ~OutlineViewDelegate() = default;
    // The view of a cell (column null for a group item). The default is a
    // TableCellView (made through makeViewWithIdentifier with the column's
    // identifier) showing the data source's value.
    virtual std::unique_ptr<View> viewForTableColumn(OutlineView& outline, const TableColumn* column, OutlineItem item);
    // 0 or less: the outline's rowHeight.
    virtual double heightOfRowByItem(OutlineView&, OutlineItem) { return 0; }
    // Group items are drawn as section headers across the outline.
    virtual bool isGroupItem(OutlineView&, OutlineItem) { return false; }
    virtual bool shouldSelectItem(OutlineView&, OutlineItem) { return true; }
    // The rows to select for rows the user asks to select.
    virtual IndexSet selectionIndexesForProposedSelection(OutlineView&, const IndexSet& proposed) { return proposed; }
    virtual void selectionDidChange(OutlineView&) {}
    virtual bool shouldEditTableColumn(OutlineView&, const TableColumn*, OutlineItem) { return true; }
    virtual void textDidEndEditing(OutlineView&, const TableColumn*, OutlineItem, const std::string& /*text*/) {}
    virtual std::shared_ptr<Menu> menuForItem(OutlineView&, OutlineItem) { return nullptr; }
    virtual std::string typeSelectString(OutlineView&, const TableColumn*, OutlineItem) { return {}; }
    virtual void itemDidExpand(OutlineView&, OutlineItem) {}
    virtual void itemDidCollapse(OutlineView&, OutlineItem) {}
};

class OutlineView : public TableView {
public:
    explicit OutlineView(const draw::Rect& frame = {});
    ~OutlineView() override;

    OutlineViewDataSource* outlineDataSource() const { return source_; }
    void setDataSource(OutlineViewDataSource* d) { source_ = d; }
    OutlineViewDelegate* outlineDelegate() const { return odelegate_; }
    void setDelegate(OutlineViewDelegate* d) { odelegate_ = d; }

    // ---- items and rows
    void reloadData() override;
    // Asks again for the item's value and height; with children, for its
    // children too (the whole subtree).
    void reloadItem(OutlineItem item, bool reloadChildren = false);
    long rowForItem(OutlineItem item) const;
    // Null outside the rows.
    OutlineItem itemAtRow(long row) const;
    // 0 for the root's children; -1 for an item without a row.
    long levelForItem(OutlineItem item) const;
    long levelForRow(long row) const;
    // Null for the root's children (and items without a row).
    OutlineItem parentForItem(OutlineItem item) const;
    std::vector<OutlineItem> childrenOfItem(OutlineItem item);
    // The item's last child (null when it has none), without copying the list.
    OutlineItem lastChildOfItem(OutlineItem item);

    // Rows added under parent at these child indexes (its children are asked
    // for again). Animated, the new rows open from no height to theirs over
    // InsertionAnimationDuration on the run loop's clock.
    void insertItems(const IndexSet& indexes, OutlineItem parent, bool animate);
    bool isAnimatingInsertion() const { return !opening_.empty(); }
    static constexpr double InsertionAnimationDuration = 0.2;

    // ---- expansion
    void expandItem(OutlineItem item, bool expandChildren = false);
    // Expands each item (not their children) with one rebuild of the rows,
    // however many there are.
    void expandItems(const std::vector<OutlineItem>& items);
    void collapseItem(OutlineItem item, bool collapseChildren = false);
    bool isItemExpanded(OutlineItem item) const;
    bool isExpandable(OutlineItem item);

    // ---- selection by item
    void selectItems(const std::vector<OutlineItem>& items, bool byExtendingSelection = false);
    std::vector<OutlineItem> selectedItems() const;

    // ---- drops
    void setDropItem(OutlineItem item, long childIndex);
    OutlineItem dropItem() const { return dropItem_; }
    long dropChildIndex() const { return dropChildIndex_; }

    AccessibilityRole accessibilityRole() const override;
    void accessibilityStateOfRow(long row, AccessibilityState& state) override;
    void accessibilityToggleRow(long row) override;

protected:
    long rowCountFromSource() override;
    double heightOfRowFromSource(long row) override;
    std::unique_ptr<View> viewForCell(const TableColumn* column, long row) override;
    bool isGroupRowFromSource(long row) override;
    bool shouldSelectRowFromSource(long row) override;
    IndexSet selectionForProposedSelection(IndexSet proposed) override;
    void selectionChanged() override;
    // While the rows are rebuilt the selection passes through states that
    // are never shown (and never told).
    bool isRebuildingRows() const { return rebuilding_; }
    bool shouldEditCell(const TableColumn* column, long row) override;
    fnd::Value valueForCell(const TableColumn* column, long row) override;
    void editingEnded(const TableColumn* column, long row, const std::string& text) override;
    std::shared_ptr<Menu> menuForRowFromSource(long row) override;
    std::string typeSelectStringForRow(long row) override;
    bool writeRowsToPasteboard(const IndexSet& rows, Pasteboard& pasteboard) override;
    DragOperation validateDropAtPoint(DraggingInfo& info, draw::Point p) override;
    bool acceptDropFromSource(DraggingInfo& info) override;
    void drawDropHighlight(draw::Context& context) override;
    double indentationOfRow(long row) const override;
    void drawRowDecoration(long row, const draw::Rect& rowRect, draw::Context& context) override;
    void moveLeft(bool withChildren) override;
    void moveRight(bool withChildren) override;
    bool mouseDownInRow(long row, draw::Point p, const Event& e) override;

private:
    struct Row {
        OutlineItem item;
        OutlineItem parent;
        long level;
    };
    const std::vector<OutlineItem>& children(OutlineItem item);
    void flatten(OutlineItem item, long level, std::vector<Row>& out);
    // Rebuilds the rows from the cached children, keeping selection and editing by item.
    void rebuildRows();
    void forgetChildren(OutlineItem item);
    draw::Rect disclosureRect(long row) const;

    OutlineViewDataSource* source_ = nullptr;
    OutlineViewDelegate* odelegate_ = nullptr;
    std::vector<Row> rows_;
    std::unordered_map<OutlineItem, long> rowOf_;
    std::unordered_map<OutlineItem, std::vector<OutlineItem>> children_;
    std::unordered_set<OutlineItem> expanded_;
    // Rows opening after insertItems: item -> start time on the run loop's clock.
    void stepInsertionAnimation();
    // A row's height while it opens (its full height once open).
    double openingHeight(OutlineItem item, double fullHeight) const;
    std::unordered_map<OutlineItem, double> opening_;
    std::shared_ptr<fnd::Timer> openingTimer_;
    OutlineItem dropItem_ = nullptr;
    long dropChildIndex_ = -1;
    bool rebuilding_ = false;
};

}  // namespace kit
