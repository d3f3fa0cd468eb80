/*
 * Translates between outline items and row indexes, so callers can handle a selection as items
 * while the view itself works in rows.
 */
#include "ZorvAppKit/ZAOutlineViewExtensions.h"

std::vector<kit::OutlineItem> selectedItems(const kit::OutlineView& outline) {
    std::vector<kit::OutlineItem> out;
    for (long row : outline.selectedRowIndexes())
        if (kit::OutlineItem item = outline.itemAtRow(row)) out.push_back(item);
    return out;
}

void setSelectedItems(kit::OutlineView& outline, const std::vector<kit::OutlineItem>& items) {
    kit::IndexSet rows;
    for (kit::OutlineItem item : items) {
        const long row = outline.rowForItem(item);
        // A negative row means the view has no row for the item, and it must stay out of the index
        // set.
        if (row >= 0) rows.insert(row);
    }
    outline.selectRowIndexes(rows, false);
}

void setSelectedItem(kit::OutlineView& outline, kit::OutlineItem item) {
    std::vector<kit::OutlineItem> items;
    if (item) items.push_back(item);
    setSelectedItems(outline, items);
}

void expandItemAndChildren(kit::OutlineView& outline, kit::OutlineItem item) { outline.expandItem(item, true); }
