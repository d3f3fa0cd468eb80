#include "Preferences/PreferenceCell.h"

#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"

PreferenceCell::PreferenceCell() : kit::ButtonCell({}, kit::ButtonType::MomentaryPushIn) {
    setImagePosition(kit::ImagePosition::ImageOnly);
}

void PreferenceCell::setGraphic(std::shared_ptr<Graphic> graphic) {
    graphic_ = std::move(graphic);
    graphics_.clear();
    if (graphic_) graphics_.push_back(graphic_);
}

draw::Point PreferenceCell::translationForFrame(const draw::Rect& frame, const draw::Rect& bounds) {
    return {std::floor(frame.origin.x + frame.size.width / 2 - (bounds.origin.x + bounds.size.width / 2)) + 0.5,
            std::floor(frame.origin.y + frame.size.height / 2 - (bounds.origin.y + bounds.size.height / 2)) + 0.5};
}

void PreferenceCell::drawInteriorWithFrame(const draw::Rect& frame, draw::Context& context) const {
    if (!graphic_) return;
    const draw::Point by = translationForFrame(frame, graphic_->drawingBounds());
    const ZDDrawingViewProperties properties;
    context.saveGState();
    context.translate(by.x, by.y);
    graphic_->drawShadow(context, properties);
    graphic_->drawWithViewSettingsAndNoShadow(context, properties);
    context.restoreGState();
}

std::shared_ptr<const draw::Image> PreferenceCell::renderedImage(draw::Size size, double scale) const {
    if (!graphic_) return nullptr;
    draw::BitmapOptions options;
    options.scale = scale;
    options.flipped = true;  // as the canvas: y grows downwards
    auto target = draw::BitmapTarget::create(size, options);
    if (!target.ok()) return nullptr;
    drawInteriorWithFrame({0, 0, size.width, size.height}, (*target)->context());
    auto image = (*target)->makeImage();
    return image.ok() ? std::shared_ptr<const draw::Image>(*image) : nullptr;
}
