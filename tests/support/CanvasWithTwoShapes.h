#pragma once

// A canvas with two rectangles side by side, red and blue, for the tests of
// what graphics turn into (images, pasteboard data).

#include <memory>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Color.h"

namespace testsupport {

inline std::shared_ptr<ZDModel> canvasWithTwoShapes() {
    auto canvas = ZDModel::makeModel();
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 20});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {60, 10, 40, 20});
    a->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    b->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1)), nullptr);
    canvas->addGraphic(a, nullptr);
    canvas->addGraphic(b, nullptr);
    return canvas;
}

}  // namespace testsupport
