// The shapes the bare cairo baselines draw, as paths appended to the
// current one: an ellipse of four Bezier quarters, and a closed wave.
#pragma once

#include <cairo.h>

namespace bench {

inline constexpr double EllipseKappa = 0.5522847498;

// The ellipse inscribed in the rectangle, starting at its right.
inline void cairoEllipse(cairo_t* cr, double x, double y, double w, double h) {
    const double cx = x + w / 2, cy = y + h / 2, rx = w / 2, ry = h / 2;
    const double kx = rx * EllipseKappa, ky = ry * EllipseKappa;
    cairo_move_to(cr, cx + rx, cy);
    cairo_curve_to(cr, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cairo_curve_to(cr, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cairo_curve_to(cr, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cairo_curve_to(cr, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    cairo_close_path(cr);
}

// A wave across the rectangle's middle and back along its lower part.
inline void cairoWave(cairo_t* cr, double x, double y, double w, double h) {
    cairo_move_to(cr, x, y + h * 0.5);
    cairo_curve_to(cr, x + w * 0.3, y - h * 0.2, x + w * 0.7, y + h * 1.2, x + w, y + h * 0.5);
    cairo_curve_to(cr, x + w * 1.1, y + h * 1.1, x + w * 0.1, y + h, x, y + h * 0.5);
    cairo_close_path(cr);
}

}  // namespace bench
