#pragma once
// The text tool's default prototype, inline so that code outside the tools
// (the resource generator's presets) makes the same shape.

#include <memory>

#include "DravelShapes/ShapedGraphic.h"

namespace textshape {

inline constexpr draw::Rect kDefaultBounds{10, 10, 40, 30};

// A borderless, unfilled shape without shadow showing the sample letter "A";
// no padding, wrapping on, fitting its text (autosizing 1), its text at the
// default scale and offset. No undo, no notices.
inline std::shared_ptr<ShapedGraphic> defaultTextShape(std::string_view sample = "A") {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", kDefaultBounds);
    g->disallowNotifications();
    g->setFillStyleDraws(false, nullptr);
    g->setStrokeStyleDraws(false, nullptr);
    g->setShadowStyleDraws(false, nullptr);
    g->setVerticalPadding(0, nullptr);
    g->setPaddingAroundTextInPixels(0, nullptr);
    g->setAutoWrap(true, nullptr);
    g->setTextContents(sample, nullptr);
    g->setAutosizing(1, nullptr);
    g->setTextUseDefaultTextScaleAndOffset(true, nullptr);
    g->allowNotifications();
    return g;
}

}  // namespace textshape
