#pragma once
// For tests: what a window shows (its backing store with the overlay plane
// over it) against a fresh rendering of all of it, so a test can tell a
// partial redraw that left stale pixels from a correct one.

#include <cstdint>
#include <vector>

#include "draw/Geometry.h"

namespace kit {
class Window;
}  // namespace kit

namespace kit::testing {

// The device pixels where the window's shown pixels differ from a fresh
// rendering of its whole content by more than a few levels in any channel
// (an edge drawn at another offset may differ by a sample row; a stale
// pixel differs by far more); -1 when the window has no pixels yet.
int pixelsDifferingFromFreshRender(Window& window);
// The pixels of the backing store (overlay false) or of the overlay plane
// that differ from a fresh drawing of that plane whole by more than
// tolerance levels in a channel (0: any difference; no compositing stands
// between the two); -1 when the window has no pixels yet.
int planePixelsDifferingFromFreshDrawing(Window& window, bool overlay, int tolerance = 0);
// The backing store's pixels as they stand (premultiplied ARGB, row by
// row), to compare two states of a window exactly; empty when it has none.
std::vector<std::uint32_t> backingStorePixels(Window& window);
// The same of the overlay plane.
std::vector<std::uint32_t> overlayPlanePixels(Window& window);

// How far the window's title bar and its own bars reach above its content,
// in points, as the window keeps itself on the screen with: the desktop's
// once the window manager has framed the window, a usual height before.
double chromeHeightAbove(Window& window);

// Every display pass of a window while the log lives, whoever ran it (the
// run loop's end of a turn, a tracking loop's wait, a test): lastDisplayedRects
// keeps only the latest pass, which may be one that drew something else.
class DisplayLog {
public:
    explicit DisplayLog(Window& window);
    ~DisplayLog();
    DisplayLog(const DisplayLog&) = delete;
    DisplayLog& operator=(const DisplayLog&) = delete;
    // The backing-store rectangles of each pass since the last take, oldest first.
    std::vector<std::vector<draw::Rect>> take();

private:
    Window& window_;
    std::vector<std::vector<draw::Rect>> passes_;
};

}  // namespace kit::testing
