// The canvas view's drawing pass takes the graphics of its own layers from
// the canvas's spatial index: for a random scene (fixed seed) of shapes with
// thick strokes, shadows, text and rotation, lines, groups, an artboard layer
// and a shared layer, every rectangle drawn gives the same pixels and draws
// the same number of graphics as the full scan, also with magnets shown and
// after the scene changes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "IndexedSceneSupport.h"
#include "canvas/GraphicView.h"
#include "ViewBitmapSupport.h"
#include "draw/Context.h"
#include "draw/Targets.h"

namespace {

using canvastest::IndexSwitch;
using canvastest::drawView;
using canvastest::Random;

std::shared_ptr<Graphic> randomGraphic(Random& r) {
    if (r.chance(20)) {
        draw::Point a{r.uniform(0, 400), r.uniform(0, 400)};
        auto line = LineGraphic::lineWithPoints({a, {a.x + r.uniform(-80, 80), a.y + r.uniform(-80, 80)}});
        if (r.chance(50)) line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(r.uniform(2, 12)), nullptr);
        return line;
    }
    auto g = ShapedGraphic::graphicWithShapeName(r.chance(50) ? "Rectangle" : "Circle",
                                                 {r.uniform(0, 400), r.uniform(0, 400), r.uniform(2, 70), r.uniform(2, 70)});
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(r.uniform(0, 1), r.uniform(0, 1), 0.5)), nullptr);
    // Thick strokes and shadows reach past the frame: a rectangle beside a
    // graphic still has to draw it.
    if (r.chance(40)) g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(r.uniform(3, 16)), nullptr);
    if (r.chance(30)) g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    if (r.chance(30)) g->setRotation(r.uniform(0, 360), nullptr);
    if (r.chance(25)) g->setTextContents("Label", nullptr);
    return g;
}

int differingPixels(const draw::BitmapTarget& a, const draw::BitmapTarget& b) {
    int n = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const draw::Rgba8 p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            n += p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a;
        }
    return n;
}

}  // namespace

TEST(GraphicViewIndexedDrawing, EveryRectangleDrawsWhatTheFullScanDraws) {
    Random r(777);
    ZDPortfolio portfolio;
    auto model = portfolio.addModelAtIndex(0, nullptr);
    model->setCanvasSizeIsMeasuredInPages(false, nullptr);
    model->setCanvasSize({500, 500}, nullptr);
    auto master = portfolio.addMasterModelWithUndoManager(nullptr);
    for (int i = 0; i < 15; ++i) master->layers()[0]->addGraphic(randomGraphic(r), nullptr);
    model->addLayerAtCombinedIndex(0, nullptr);
    model->addMasterModel(master, 1, nullptr);
    auto own = model->layers();
    own[1]->setIsArtboardLayer(true, nullptr);
    for (int i = 0; i < 150; ++i) own[r.below(own.size())]->addGraphic(randomGraphic(r), nullptr);
    for (int k = 0; k < 5; ++k) {
        auto list = own[0]->graphics();
        if (list.size() < 2) break;
        const std::size_t a = r.below(list.size()), b = (a + 1 + r.below(list.size() - 1)) % list.size();
        Group::groupGraphics({list[a], list[b]});
    }
    GraphicView view{{0, 0, 500, 500}};
    view.setGraphModel(model.get());

    std::size_t drawn = 0;
    auto compare = [&](const std::string& when) {
        for (int q = 0; q < 40; ++q) {
            draw::Rect rect{std::floor(r.uniform(-20, 460)), std::floor(r.uniform(-20, 460)), std::floor(r.uniform(4, 120)),
                            std::floor(r.uniform(4, 120))};
            if (q % 3 == 0) {
                // A thin strip just beside a graphic: only its stroke or shadow reaches in.
                const auto& list = model->graphics();
                const draw::Rect f = list[r.below(list.size())]->frame();
                rect = {std::floor(f.maxX()) + 1, std::floor(f.minY()), 6, std::ceil(f.size.height) + 2};
            }
            std::unique_ptr<draw::BitmapTarget> scanned, indexed;
            std::size_t scannedCount = 0, indexedCount = 0;
            {
                IndexSwitch off(false);
                scanned = drawView(view, rect);
                scannedCount = view.graphicsDrawnInLastPass();
            }
            {
                IndexSwitch on(true);
                indexed = drawView(view, rect);
                indexedCount = view.graphicsDrawnInLastPass();
            }
            ASSERT_EQ(indexedCount, scannedCount) << when << " in " << rect.origin.x << "," << rect.origin.y;
            ASSERT_EQ(differingPixels(*indexed, *scanned), 0) << when << " in " << rect.origin.x << "," << rect.origin.y;
            drawn += scannedCount;
        }
    };
    compare("as built");
    if (HasFatalFailure()) return;
    portfolio.setMagnetsVisible(true, nullptr);
    compare("with magnets");
    if (HasFatalFailure()) return;
    portfolio.setMagnetsVisible(false, nullptr);
    for (int i = 0; i < 30; ++i) {
        auto list = model->graphics();
        auto g = list[r.below(list.size())];
        if (r.chance(60))
            g->moveBy(r.uniform(-150, 150), r.uniform(-150, 150), nullptr);
        else
            own[r.below(own.size())]->insertGraphic(randomGraphic(r), r.below(4), nullptr);
    }
    compare("after moves and adds");
    // The rectangles met graphics: the comparison is not between empty pictures.
    EXPECT_GT(drawn, 200u);
}
