/*
 * Collects the table's non-empty type-select labels in row order, so an item's index can differ
 * from its row.
 */
#include "inspectors.subproj/framework/ZDUtilityWindowTableView.h"

std::vector<std::string> ZDUtilityWindowTableView::typeAheadSelectionItems() {
    std::vector<std::string> items;
    for (long row = 0; row < numberOfRows(); ++row)
        if (std::string label = typeSelectStringForRow(row); !label.empty()) items.push_back(std::move(label));
    return items;
}
