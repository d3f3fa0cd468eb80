#pragma once
// What the model's notices name for a graphic: where it is drawn and the
// frame its knobs sit on (the views add their handles' margin round it).

#include <optional>

#include "DravelShapes/Graphic.h"
#include "draw/Geometry.h"

// The handles' margin Graphic::invalidationBounds adds round it (points).
constexpr double kNoticeHandlesMargin = 6;

// The box round the magnets of a graphic (and of a group's members) that
// lie off its box, where a canvas showing magnets draws them: a file or an
// import may put a magnet there, the magnet tool never does. None when every
// magnet lies on or inside its graphic's box.
std::optional<draw::Rect> magnetsOffTheBox(const Graphic& graphic);

inline draw::Rect noticeAreaOf(const Graphic& graphic) {
    const draw::Rect r = draw::unionRect(graphic.drawingBounds(), graphic.frame());
    if (!graphic.isMagneticGraphic() && !graphic.isGroup()) return r;
    const std::optional<draw::Rect> far = magnetsOffTheBox(graphic);
    return far ? draw::unionRect(r, *far) : r;
}
