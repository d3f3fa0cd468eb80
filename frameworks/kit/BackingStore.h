#pragma once
// Whether a cairo surface is a window's backing store: the surface its
// display passes draw the views into (a snapshot, a print or a test's fresh
// drawing draws into others). For views that keep pictures of their own
// pixels between passes.

typedef struct _cairo_surface cairo_surface_t;

namespace kit {
class Window;
bool isBackingStoreOfWindow(const Window& window, const cairo_surface_t* surface);
// Whether a surface is a fresh drawing of the whole window into a surface of
// the backing store's size (a test's): drawn as a display pass over the whole
// window draws, without what the views keep between passes.
bool isFreshDrawingOfWindow(const Window& window, const cairo_surface_t* surface);
}  // namespace kit
