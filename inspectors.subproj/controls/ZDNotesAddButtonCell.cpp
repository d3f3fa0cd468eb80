/*
 * Grows the given button frame by one point on each side and paints the border as four filled
 * strips just inside the enlarged bounds.
 */
#include "inspectors.subproj/controls/ZDNotesAddButtonCell.h"

#include "draw/Color.h"
#include "draw/Context.h"

ZDNotesAddButtonCell::ZDNotesAddButtonCell(const draw::Rect& b)
    : kit::View({b.origin.x - 1, b.origin.y - 1, b.size.width + 2, b.size.height + 2}) {}

draw::Color ZDNotesAddButtonCell::frameColor() { return draw::Color::calibratedGray(0.7, 1); }

void ZDNotesAddButtonCell::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    const draw::Color c = frameColor();
    // The strips overlap at the corners; the colour is opaque, so painting those twice leaves no
    // darker spots.
    context.fillRect({b.origin.x, b.origin.y, b.size.width, 1}, c);
    context.fillRect({b.origin.x, b.origin.y + b.size.height - 1, b.size.width, 1}, c);
    context.fillRect({b.origin.x, b.origin.y, 1, b.size.height}, c);
    context.fillRect({b.origin.x + b.size.width - 1, b.origin.y, 1, b.size.height}, c);
}
