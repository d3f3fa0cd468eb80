#pragma once
// Cleared pixels for window-sized pictures, made ahead while the canvas
// rests: a drag's first pass makes several pictures the size of the
// window's pixels, and memory the process never touched costs a page fault
// a page (several milliseconds for a window's worth of pictures). Spares
// made in idle turns are mapped and zeroed already; a picture that finds
// none of its size is made as before.

#include <cairo.h>

#include <cstddef>
#include <vector>

namespace sparepixels {

class Spares {
public:
    Spares() = default;
    ~Spares();
    Spares(const Spares&) = delete;
    Spares& operator=(const Spares&) = delete;

    // The size of the pictures to come (the window's pixels); spares of
    // another size are let go.
    void setSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // One more spare made, when fewer than count are held; false when
    // none was (count held, no size, or no memory).
    bool makeOne(std::size_t count);
    std::size_t held() const { return held_.size(); }
    void drop();

    // A new image surface of a 32-bit format (ARGB32 or RGB24), every pixel
    // zero, as cairo_image_surface_create gives: over a spare when one of
    // this size is held, else cairo's own. Never null (an error surface
    // on failure, as cairo's).
    cairo_surface_t* imageSurface(cairo_format_t format, int width, int height);

    // Surfaces made over spares, in every view (for tests).
    static std::size_t surfacesOverSpares();

private:
    std::size_t bytes() const;
    int width_ = 0, height_ = 0;
    std::vector<void*> held_;
};

}  // namespace sparepixels
