#pragma once
// What the canvas drawing tests share: a white, flipped bitmap, and the
// view's drawing pass over a rectangle of the canvas into one.

#include <gtest/gtest.h>

#include <memory>

#include "canvas/GraphicView.h"
#include "draw/Context.h"
#include "draw/Targets.h"

namespace canvastest {

// A white bitmap with y down, of the size in points at the scale.
inline std::unique_ptr<draw::BitmapTarget> whiteBitmap(draw::Size size, double scale = 1) {
    draw::BitmapOptions options;
    options.scale = scale;
    options.flipped = true;
    options.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create(size, options);
    EXPECT_TRUE(target);
    return std::move(*target);
}

// The view's pass over r into a bitmap of the canvas at zoom z.
inline std::unique_ptr<draw::BitmapTarget> drawView(GraphicView& view, const draw::Rect& r, double zoom = 1) {
    auto target = whiteBitmap(r.size, zoom);
    draw::Context& cx = target->context();
    cx.saveGState();
    cx.translate(-r.origin.x, -r.origin.y);
    view.drawRect(r, cx);
    cx.restoreGState();
    return target;
}

}  // namespace canvastest
