// The canvas's own cursors: dragging guides and the ruler origin.

#include "canvas/GraphicView.h"
#include "kit/Cursor.h"

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const kit::Cursor& GraphicView::horizontalGuideCursor() {
    static const kit::Cursor cursor = kit::Cursor::named("HorizontalGuideCursor", {7, 7}, {16, 16});
    return cursor;
}

const kit::Cursor& GraphicView::verticalGuideCursor() {
    static const kit::Cursor cursor = kit::Cursor::named("VerticalGuideCursor", {7, 7}, {16, 16});
    return cursor;
}

const kit::Cursor& GraphicView::originDragCursor() {
    // Must stay static: a plain local would leave callers with a dangling reference.
    static const kit::Cursor cursor = kit::Cursor::named("BiDirectional", {7, 7}, {16, 16});
    return cursor;
}
