#pragma once
// The body view of the geometry, alignment, shape and line panes: laid out
// top down (flipped), as their layout factories place the controls; and
// the pictures of their buttons, drawn in the label colour of the
// appearance (light or dark).
#include <memory>
#include <string>

#include "draw/Color.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/View.h"

class ZDPaneBody : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
};

inline std::shared_ptr<const draw::Image> paneTemplateImage(const std::string& name, draw::Size size, double scale = 2.0) {
    kit::Image::RenderOptions o;
    o.size = size;
    o.scale = scale;
    o.tint = draw::Color::labelColor();
    return kit::ImageRegistry::shared().render(name, o);
}
