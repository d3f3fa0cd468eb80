#pragma once
// A cairo context's clip as rectangles of whole device pixels.

#include <cairo.h>

#include <cmath>
#include <optional>
#include <vector>

namespace draw {

struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
};

// The clip's rectangles in the pixels of the surface drawn into, device
// pixel = scale * (cairo's device space) + offset, in cairo's order (empty
// ones included). None when cairo cannot list the clip as rectangles or an
// edge falls between pixels (or beyond any surface).
inline std::optional<std::vector<PixelBox>> clipPixelBoxes(cairo_t* cr, double scaleX, double scaleY, double offsetX = 0,
                                                           double offsetY = 0) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    std::optional<std::vector<PixelBox>> boxes;
    if (list->status == CAIRO_STATUS_SUCCESS) {
        boxes.emplace();
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            const double v[4] = {r.x * scaleX + offsetX, r.y * scaleY + offsetY, (r.x + r.width) * scaleX + offsetX,
                                 (r.y + r.height) * scaleY + offsetY};
            int p[4];
            for (int k = 0; k < 4; ++k) {
                if (!(std::fabs(v[k] - std::round(v[k])) < 1e-6) || !(std::fabs(v[k]) < 1e8)) {
                    boxes.reset();
                    break;
                }
                p[k] = static_cast<int>(std::round(v[k]));
            }
            if (!boxes) break;
            boxes->push_back({p[0], p[1], p[2], p[3]});
        }
    }
    cairo_rectangle_list_destroy(list);
    return boxes;
}

}  // namespace draw
