#pragma once
// ZDUtilityWindowTableView: a table for utility windows: a click in the
// table of an inactive window acts at once, and type-ahead lists the rows'
// labels.

#include <string>
#include <vector>

#include "kit/TableView.h"

class ZDUtilityWindowTableView : public kit::TableView {
public:
    using kit::TableView::TableView;
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    // The type-ahead label of every row from the first to the last, rows without one left out.
    std::vector<std::string> typeAheadSelectionItems();
};
