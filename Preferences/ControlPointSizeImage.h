#pragma once
// What a segment of the Appearance pane's control point size shows: a
// selected rectangle with the knobs the canvas draws at that size (0 small,
// 1 medium, 2 large).

#include <memory>

#include "draw/Geometry.h"

namespace draw {
class Image;
}

inline constexpr draw::Size ZDControlPointSizeImageSize{46, 28};
std::shared_ptr<const draw::Image> ZDControlPointSizeImage(long size, double scale);
