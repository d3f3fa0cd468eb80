#pragma once
// Item-based selection and expansion helpers for kit outline views.

#include <vector>

#include "kit/OutlineView.h"

// The items of the selected rows, in row order.
std::vector<kit::OutlineItem> selectedItems(const kit::OutlineView& outline);
// Selects exactly the rows of these items (items without a row are skipped).
void setSelectedItems(kit::OutlineView& outline, const std::vector<kit::OutlineItem>& items);
// Selects the row of one item alone; null (or an item without a row) clears the selection.
void setSelectedItem(kit::OutlineView& outline, kit::OutlineItem item);
// Expands the item and every descendant of it.
void expandItemAndChildren(kit::OutlineView& outline, kit::OutlineItem item);
