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
        if (stroke_) cairo_fill_preserve(cr);
        else cairo_fill(cr);
    }
    if (stroke_) {
        cairo_set_line_width(cr, lineWidth_);
        if (!dash_.empty()) cairo_set_dash(cr, dash_.data(), int(dash_.size()), 0);
        cairo_set_source_rgba(cr, stroke_->red(), stroke_->green(), stroke_->blue(), stroke_->alpha());
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

}  // namespace kit
