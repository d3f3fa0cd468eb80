#pragma once
// What the model's notices name for a graphic: where it is drawn and the
// frame its knobs sit on (the views add their handles' margin round it).

#include "DravelShapes/Graphic.h"
#include "draw/Geometry.h"

// The handles' margin Graphic::invalidationBounds adds round it (points).
constexpr double kNoticeHandlesMargin = 6;

inline draw::Rect noticeAreaOf(const Graphic& graphic) { return draw::unionRect(graphic.drawingBounds(), graphic.frame()); }
