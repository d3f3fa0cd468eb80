#pragma once
// The rectangles a graphics change notice carries (canvas points): the old
// and the new bounds of what changed. Empty and unreadable ones are left out.

#include <vector>

#include "DravelShapes/ModelNotifications.h"
#include "draw/Geometry.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"

inline std::vector<draw::Rect> notifiedDrawingBounds(const fnd::Notification& n) {
    std::vector<draw::Rect> out;
    const fnd::Value& rects = n.info(DrawingBoundsKey);
    if (!rects.isArray()) return out;
    for (const auto& v : rects.arrayValue()) {
        fnd::RectValue rv;
        if (!v.isString() || !fnd::rectFromString(v.stringValue(), rv)) continue;
        const draw::Rect r = draw::rectFromValue(rv);
        if (!r.isEmpty()) out.push_back(r);
    }
    return out;
}
