/*
 * Draws the layer's path with cairo, fill first and stroke over it, each only when its colour is
 * set.
 */
#include <cairo.h>

#include "draw/BezierPath.h"
#include "kit/Layer.h"

namespace kit {

void ShapeLayer::drawContents(cairo_t* cr) const {
    if (!path_) return;
    cairo_new_path(cr);
    path_->appendToCairo(cr);
    if (fill_) {
        cairo_set_source_rgba(cr, fill_->red(), fill_->green(), fill_->blue(), fill_->alpha());
        // cairo_fill consumes the current path, so the preserving form keeps it for the stroke
        // that follows.
        if (stroke_) cairo_fill_preserve(cr);
        else cairo_fill(cr);
    }
    if (stroke_) {
        cairo_set_line_width(cr, lineWidth_);
        cairo_set_line_cap(cr, cap_ == draw::LineCapStyle::Round    ? CAIRO_LINE_CAP_ROUND
                               : cap_ == draw::LineCapStyle::Square ? CAIRO_LINE_CAP_SQUARE
                                                                    : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, join_ == draw::LineJoinStyle::Round   ? CAIRO_LINE_JOIN_ROUND
                                : join_ == draw::LineJoinStyle::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                      : CAIRO_LINE_JOIN_MITER);
        if (!dash_.empty()) cairo_set_dash(cr, dash_.data(), int(dash_.size()), 0);
        cairo_set_source_rgba(cr, stroke_->red(), stroke_->green(), stroke_->blue(), stroke_->alpha());
        cairo_stroke(cr);
    }
    // With neither fill nor stroke the appended path would still be current on the context and
    // join whatever is drawn next. After a fill or stroke this changes nothing.
    cairo_new_path(cr);
}

}  // namespace kit
