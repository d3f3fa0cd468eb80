#pragma once
// The baseline the desktop layer's benchmark compares with: a plain Qt
// widget that paints a cairo image, driven by synthetic mouse moves, and a
// way to make Qt repaint a kit window's content now. Linked only into the
// benchmark; the header names no Qt type.

#include <cstdint>
#include <functional>
#include <memory>

typedef struct _cairo cairo_t;

namespace kit {
class Window;
}

namespace kit::benchmarking {

class BareQtWidget {
public:
    // A shown widget of width x height pixels. draw paints the whole image
    // (cleared by it); moved runs on each mouse move, before the image is
    // painted again.
    BareQtWidget(int width, int height, std::function<void(cairo_t*)> draw, std::function<void()> moved);
    ~BareQtWidget();
    BareQtWidget(const BareQtWidget&) = delete;
    BareQtWidget& operator=(const BareQtWidget&) = delete;

    // One frame: a synthetic mouse move is sent to the widget, which paints
    // its image again, and Qt repaints the widget at once.
    void frame(double x, double y);

    int width() const;
    int height() const;
    // Row y of the image, premultiplied ARGB words.
    const std::uint32_t* row(int y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Makes Qt repaint the window's content widget from kit's backing store now.
void repaintWindowContent(kit::Window& window);

}  // namespace kit::benchmarking
