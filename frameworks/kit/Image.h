#pragma once
// kit::Image: a named, resolution-independent picture (toolbar items,
// cursors, row icons), drawn from a vector source at any scale.
//
// An image has a name, a size in points and a source: an SVG document
// (rendered through Qt's SVG renderer inside kit) or a drawing function that
// paints with draw::Context into a rectangle. A template image is a shape
// whose colour comes from where it is shown: tinted, its painted pixels take
// the tint and keep their coverage. An image may also name an icon of the
// desktop's icon theme (freedesktop names such as "document-save"); the
// theme's icon is then preferred where the theme has one, and the image's own
// drawing is the fallback.
//
// Bitmaps are made by render() (or ImageRegistry::render) at a size in points
// and a device scale: the bitmap is size * scale pixels with a resolution of
// 72 * scale dots per inch, so its point size stays the requested one.
// Renderings are cached by the registry per name, size, scale and tint.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"  // fnd::Bytes

namespace draw {
class Context;
class Image;
}  // namespace draw

namespace kit {

class Image {
public:
    // Paints the image into rect (points of an unflipped user space, y up).
    using Drawing = std::function<void(draw::Context&, const draw::Rect& rect)>;

    // An image drawn from SVG text; size is its size in points (the
    // document's own size when empty).
    static std::shared_ptr<Image> fromSVG(std::string name, fnd::Bytes svg, draw::Size size = {});
    // An image drawn by code.
    static std::shared_ptr<Image> fromDrawing(std::string name, draw::Size size, Drawing drawing);

    const std::string& name() const { return name_; }
    draw::Size size() const { return size_; }
    bool isTemplate() const { return template_; }
    void setTemplate(bool on) { template_ = on; }
    // The freedesktop icon-theme name tried first (empty: none).
    const std::string& themeIconName() const { return themeName_; }
    void setThemeIconName(std::string n) { themeName_ = std::move(n); }
    // Whether the image has a source of its own (SVG that parsed, or a drawing).
    bool isValid() const;

    struct RenderOptions {
        draw::Size size{};                 // points; the image's size when empty
        double scale = 1.0;                // device pixels per point
        std::optional<draw::Color> tint;   // fills the painted pixels with this colour
        bool useTheme = true;              // prefer the icon theme's icon
        // For a dark appearance: our own drawing's dark grey ink turns light
        // (coloured parts stay); the theme's icons follow the theme already.
        bool lightInk = false;
    };
    // A fresh rendering (not cached; ImageRegistry::render caches); null
    // when nothing could be drawn.
    std::shared_ptr<const draw::Image> render(const RenderOptions& options) const;
    // The rendering of the image's own source only (never the theme).
    std::shared_ptr<const draw::Image> renderOwn(draw::Size size, double scale) const;

private:
    Image() = default;
    std::string name_, themeName_;
    draw::Size size_{};
    bool template_ = false;
    fnd::Bytes svg_;
    Drawing drawing_;
};

}  // namespace kit
