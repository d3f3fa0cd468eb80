#pragma once
// Filters of what is already drawn beneath an area: blur, pixelate and
// magnify the backdrop inside a path, as a shape with a filtering fill
// shows it. Works on bitmap targets (screen, thumbnails, bitmap exports);
// on vector targets there are no pixels to filter and nothing happens.

#include "draw/BezierPath.h"

namespace draw {

class Context;

enum class BackdropFilter : int { None = 0, Blur = 1, Pixelate = 2, Magnify = 3 };

// amount: blur radius (points), pixel size (points) or magnification (1 and
// more), in the current user space. magnifyCenter is in the current user
// space. Answers whether any pixels were changed.
bool filterBackdrop(Context& context, const BezierPath& path, BackdropFilter filter, double amount,
                    Point magnifyCenter);

}  // namespace draw
