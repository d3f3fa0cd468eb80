// The state and drop-target drawing of a row of the stencil detail pane.

#include "stencils/ZDStencilDetailOutlineRowView.h"

#include "draw/Context.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailView.h"

// The new state is stored before the controller is told, so the row it receives already answers
// with it. An unchanged value asks for no redraw, yet the controller still gets its call.
void ZDStencilDetailOutlineRowView::setTargetForDropOperation(bool on) {
    const bool changed = target_ != on;
    target_ = on;
    if (!outline_) return;
    if (changed) outline_->rowViewNeedsDisplay(row_);
    outline_->controller().dropTargetUpdated(*this);
}

void ZDStencilDetailOutlineRowView::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    if (outline_) outline_->rowViewNeedsDisplay(row_);
}

// Without the early return, feeding the same focus state to the rows on each drawing pass would
// ask for redraws of rows that look the same.
void ZDStencilDetailOutlineRowView::setEmphasized(bool on) {
    if (emphasized_ == on) return;
    emphasized_ = on;
    if (outline_) outline_->rowViewNeedsDisplay(row_);
}

draw::Color ZDStencilDetailOutlineRowView::highlightColor() const {
    return emphasized_ ? draw::Color::selectedControlColor() : draw::Color::secondarySelectedControlColor();
}

// For a row 100 by 20 at (0, 50) the closed piece is {1.5, 51.5, 97, 17}, whose 3-point stroke
// stays just inside the row. The open-bottom piece is 3 higher, so its lower edge lies at 71.5 and
// its stroke covers 70 to 73, past the row's end at 70.
bool ZDStencilDetailOutlineRowView::dropTargetPiece(long type, const draw::Rect& r, draw::Rect& piece) {
    switch (type) {
        case StencilRowDropTargetOutlineAll:
            piece = draw::insetRect(r, 1.5, 1.5);
            return true;
        case StencilRowDropTargetOutlineTop:
            piece = draw::insetRect(r, 1.5, 1.5);
            piece.size.height += 3.0;
            return true;
        case StencilRowDropTargetOutlineBottom:
            piece = draw::insetRect(r, 1.5, 1.5);
            piece.origin.y -= 3.0;
            piece.size.height += 3.0;
            return true;
        case StencilRowDropTargetOutlineSides:
            piece = draw::insetRect(r, 1.5, -1.5);
            return true;
        default:
            return false;
    }
}

void ZDStencilDetailOutlineRowView::drawDraggingDestinationFeedbackInRect(draw::Context& context,
                                                                           const draw::Rect& r) const {
    if (!outline_) return;
    draw::Rect piece;
    if (!dropTargetPiece(outline_->controller().dropTargetOutlineType(*this), r, piece)) return;
    // An edge that lies outside the row falls outside the clip: that is
    // what leaves a piece open.
    context.saveGState();
    context.clipToRect(r);
    context.setStrokeColor(draw::Color::selectedControlColor());
    context.setLineWidth(DropTargetLineWidth);
    context.strokeRect(piece);
    context.restoreGState();
}

void ZDStencilDetailOutlineRowView::drawSeparatorInRect(draw::Context& context, const draw::Rect& r,
                                                        const draw::Color& color) const {
    // The line takes the last point inside r: for a row at 50 that is 20 high it fills 69 to 70.
    if (drawSeparator_) context.fillRect({r.origin.x, r.origin.y + r.size.height - 1, r.size.width, 1}, color);
}
