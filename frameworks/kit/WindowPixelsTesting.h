#pragma once
// For tests: what a window shows (its backing store with the overlay plane
// over it) against a fresh rendering of all of it, so a test can tell a
// partial redraw that left stale pixels from a correct one.

namespace kit {
class Window;
}  // namespace kit

namespace kit::testing {

// The device pixels where the window's shown pixels differ from a fresh
// rendering of its whole content by more than a few levels in any channel
// (an edge drawn at another offset may differ by a sample row; a stale
// pixel differs by far more); -1 when the window has no pixels yet.
int pixelsDifferingFromFreshRender(Window& window);

}  // namespace kit::testing
