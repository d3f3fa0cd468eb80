// What the thumbnail draws: graphics of hidden layers are left out (the
// picture equals the canvas without them), the grid shows behind or in
// front of the graphics, and a major grid still shows when the minor
// spacing is too small to draw.

#include <gtest/gtest.h>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "ZDThumbnailer.h"
#include "frameworks/DravelShapes/ZDModelTestSupport.h"

namespace {

fnd::Bytes png(const ZDModel& canvas) {
    auto bytes = ZDCanvasPNG(canvas, 0.5);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.value() : fnd::Bytes{};
}

TEST(ThumbnailDrawing, HiddenLayersAreLeftOut) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    const fnd::Bytes all = png(canvas);
    for (const auto& layer : canvas.layers()) layer->setIsVisible(false, nullptr);
    const fnd::Bytes hidden = png(canvas);
    EXPECT_NE(all, hidden);
    // Hidden is as if the graphics were not there at all.
    for (const auto& layer : canvas.layers()) {
        auto graphics = layer->graphics();
        for (const auto& g : graphics) g->deleteGraphicWithUndoManager(nullptr);
    }
    EXPECT_EQ(hidden, png(canvas));
}

TEST(ThumbnailDrawing, GridBehindOrInFrontAndTheMajorGridAlone) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    const fnd::Bytes none = png(canvas);
    GridInfo grid = canvas.gridInfo();
    grid.showsGrid = true;
    grid.gridSpacing = 10;
    grid.majorGridSpacing = 5;
    grid.gridColor = draw::Color::calibratedRGB(1, 0, 0, 1);
    grid.majorGridColor = draw::Color::calibratedRGB(0, 0, 1, 1);
    canvas.setGridInfo(grid, nullptr);
    const fnd::Bytes behind = png(canvas);
    grid.gridAbove = true;
    canvas.setGridInfo(grid, nullptr);
    const fnd::Bytes front = png(canvas);
    EXPECT_NE(behind, none);
    EXPECT_NE(front, behind);
    // A minor spacing of 3 draws no minor lines, but the major grid (6) still shows.
    grid.gridAbove = false;
    grid.gridSpacing = 3;
    grid.majorGridSpacing = 2;
    grid.drawMajorGrid = false;
    canvas.setGridInfo(grid, nullptr);
    const fnd::Bytes tinyMinorOnly = png(canvas);
    grid.drawMajorGrid = true;
    canvas.setGridInfo(grid, nullptr);
    const fnd::Bytes tinyWithMajor = png(canvas);
    EXPECT_NE(tinyWithMajor, tinyMinorOnly);
}

}  // namespace
