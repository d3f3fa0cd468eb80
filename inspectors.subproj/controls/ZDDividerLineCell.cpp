/*
 * Finds the enclosing table by walking up the superviews, clips a one-point line to that table's
 * width in cell coordinates, and fills whatever remains.
 */
#include "inspectors.subproj/controls/ZDDividerLineCell.h"

#include <cmath>

#include "draw/Context.h"

draw::Color ZDDividerLineCell::lineColor() { return draw::Color::darkGrayColor(); }

draw::Rect ZDDividerLineCell::lineRect() const {
    const draw::Rect b = bounds();
    // The floor puts the line on a whole coordinate: a 17-point cell starting at 0 gives floor(8.5
    // - 2) = 6.
    const draw::Rect line{b.minX(), std::floor(b.minY() + b.size.height / 2 - 2), b.size.width, 1};
    const kit::View* table = superview();
    while (table && !dynamic_cast<const kit::TableView*>(table)) table = table->superview();
    // Without a table there is nothing to clip to.
    if (!table) return {};
    const draw::Rect tb = table->bounds();
    const draw::Rect clip = convertRectFromView({tb.minX() + 7, tb.minY(), tb.size.width - 14, tb.size.height}, table);
    return draw::intersectionRect(clip, line);
}

void ZDDividerLineCell::drawRect(const draw::Rect&, draw::Context& context) {
    // Empty when no table encloses the cell.
    const draw::Rect r = lineRect();
    if (!r.isEmpty()) context.fillRect(r, lineColor());
}
