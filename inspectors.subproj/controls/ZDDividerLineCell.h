#pragma once
// ZDDividerLineCell: a table cell that stands for a divider row: a dark grey
// line across the row, stopping 7 points short of the table's edges, and no
// text (the divider rows of the tools preferences' tool order).

#include "kit/TableView.h"

class ZDDividerLineCell : public kit::TableCellView {
public:
    using kit::TableCellView::TableCellView;
    // The line in the cell's own (flipped) coordinates, clipped to the table.
    draw::Rect lineRect() const;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    static draw::Color lineColor();
};
