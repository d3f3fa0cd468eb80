/*
 * Draws the tool's picture and a small triangle into one 28 by 28 point bitmap for the button to
 * show, falls back to the bare picture if that fails, and sends the action on the press itself.
 */
#include "gadgets.subproj/ZDToolInspectorButton.h"

#include <cmath>

#include "draw/BezierPath.h"
#include "draw/Targets.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/TextField.h"

ZDToolInspectorButton::ZDToolInspectorButton(const draw::Rect& frame) : kit::Button(frame) {
    setImagePosition(kit::ImagePosition::ImageOnly);  // borderless: the tool's picture alone
    setImageSize({28, 28});                            // the picture with its triangle, whole
}

void ZDToolInspectorButton::mouseDown(const kit::Event& e) {
    if (!isEnabled() || e.type != kit::EventType::LeftMouseDown) return;
    sendAction(action(), target());
}

void ZDToolInspectorButton::setToolImage(std::shared_ptr<const draw::Image> picture) {
    // With no picture now or before, the call still goes on if the button has an image, so that it
    // gets cleared.
    if (picture == toolImage_ && (picture || !image())) return;
    toolImage_ = picture;
    if (!picture) {
        setImage(nullptr);
        return;
    }
    // The picture centred in the upper part, the triangle at the bottom centre.
    const draw::Size size{28, 28};
    draw::BitmapOptions options;
    options.scale = 2;
    options.flipped = true;
    auto target = draw::BitmapTarget::create(size, options);
    if (!target.ok()) {
        setImage(picture);
        return;
    }
    draw::Context& c = target.value()->context();
    const draw::Size p = picture->size();
    // A picture 21 wide starts at x = 3: the 3.5 is rounded down to a whole point.
    c.drawImage(*picture, {std::floor((size.width - p.width) / 2), 1, p.width, p.height});
    const double x0 = std::floor(size.width / 2), b = size.height;
    draw::BezierPath triangle;
    // With x0 = 14 and b = 28 the tip is at (14, 26) and the base runs from (10, 22) to (18, 22).
    triangle.moveTo({x0, b - 2});
    triangle.lineTo({x0 - 4, b - 6});
    triangle.lineTo({x0 + 4, b - 6});
    triangle.closePath();
    triangle.setLineWidth(1);
    // Stroked first, so the fill covers the inner half of the line and leaves a thin outline.
    c.stroke(triangle, draw::Color::controlBackgroundColor());
    c.fill(triangle, draw::Color::controlTextColor());
    auto made = target.value()->makeImage();
    setImage(made.ok() ? std::shared_ptr<const draw::Image>(made.value()) : picture);
}
