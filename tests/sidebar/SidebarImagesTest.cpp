// Thumbnails and chits: drawn on a worker from a snapshot taken on the main
// thread, delivered on the main thread (never after cancel), at a whole
// device-pixel factor.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "DravelShapes/Group.h"
#include "DravelShapes/GraphicCopier.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDStyleKinds.h"
#include "DravelShapes/ZDSubgraphGrouping.h"
#include "DravelShapes/ZDLayer.h"
#include "kit/ImageRegistry.h"
#include "tests/sidebar/SidebarHost.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/ZDSidebarImages.h"

using canvashost::addBox;

namespace {

TEST(SidebarImageScale, RoundsTheDevicePixelRatioUpToAWholeFactor) {
    const std::pair<double, int> cases[] = {{0, 1},   {0.5, 1}, {1, 1},  {1.25, 2}, {1.5, 2},
                                            {2, 2},   {2.01, 3}, {3, 3}, {4, 3},    {-1, 1}};
    for (auto [ratio, scale] : cases) EXPECT_EQ(ZDWholeImageScale(ratio), scale) << ratio;
}

TEST(SidebarChits, StrokesAreThinnedByWidth) {
    const std::pair<double, double> cases[] = {{0, 0}, {-1, 0}, {0.5, 1}, {1, 1}, {7.9, 1},
                                               {8, 2}, {14.9, 2}, {15, 3}, {40, 3}};
    for (auto [width, chit] : cases) EXPECT_EQ(ZDChitStrokeWidth(width), chit) << width;
}

class SidebarImagesTest : public sidebarhost::SidebarHostTest {
protected:
    // An edit of a table of them, by what it does.
    struct Edit {
        const char* what;
        std::function<void()> apply;
    };
    // Every graphic of the canvas's layers, layer by layer.
    static std::vector<std::shared_ptr<Graphic>> graphicsOf(ZDModel* m) {
        std::vector<std::shared_ptr<Graphic>> all;
        for (const auto& layer : m->layers())
            for (const auto& g : layer->graphics()) all.push_back(g);
        return all;
    }
    // Edits made as one step of undo.
    static void asOneStep(fnd::UndoManager* um, const std::function<void()>& edit) {
        um->beginUndoGrouping();
        edit();
        um->endUndoGrouping();
    }
    // Bounded: the worker finishes, then one turn delivers the completions.
    void deliver(ZDSidebarImageRenderer& r) {
        r.waitUntilIdle();
        fnd::RunLoop::main().processPending();
    }
    // The canvas's icon as a renderer that never drew it draws it.
    draw::Image::Ptr freshCanvasIcon(ZDModel& m, draw::Size size, int scale) {
        ZDSidebarImageRenderer fresh;
        fresh.canvasIcon(m, 1, size, scale, {});
        deliver(fresh);
        return fresh.canvasIcon(m, 1, size, scale, {});
    }
};

TEST_F(SidebarImagesTest, AThumbnailArrivesOnTheMainThreadAtTheScaleAsked) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    addBox(m, 10, 10);
    ZDSidebarImageRenderer r;
    int ready = 0;
    bool onMain = false;
    EXPECT_EQ(r.canvasIcon(*m, 1, {60, 40}, 2, [&] {
        ++ready;
        onMain = fnd::RunLoop::isMainThread();
    }),
              nullptr);
    // Asking again while it is drawn starts nothing new.
    r.canvasIcon(*m, 1, {60, 40}, 2, {});
    EXPECT_EQ(r.drawingsStarted(), 1);
    deliver(r);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(onMain);
    draw::Image::Ptr image = r.canvasIcon(*m, 1, {60, 40}, 2, {});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 120);
    // A new generation draws again once it settled; the old picture is shown meanwhile.
    EXPECT_EQ(r.canvasIcon(*m, 2, {60, 40}, 2, {}), image);
    EXPECT_EQ(r.drawingsStarted(), 1);
    clock->advance(r.settleDelay());
    fnd::RunLoop::main().processPending();
    EXPECT_EQ(r.canvasIcon(*m, 2, {60, 40}, 2, {}), image);
    EXPECT_EQ(r.drawingsStarted(), 2);
    deliver(r);
    EXPECT_NE(r.canvasIcon(*m, 2, {60, 40}, 2, {}), image);
}

TEST_F(SidebarImagesTest, NothingArrivesAfterCancel) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    auto box = addBox(m, 10, 10);
    ZDSidebarImageRenderer r;
    int ready = 0;
    r.canvasIcon(*m, 1, {60, 40}, 1, [&] { ++ready; });
    r.chit(*box, 1, [&] { ++ready; });
    r.cancelAll();
    deliver(r);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(r.imagesDelivered(), 0);
}

// A drawing that yields no picture (a bitmap too large to be made) leaves
// nothing under way: the next request of the key at that size is drawn, and
// its callers are not told of a picture that never came.
TEST_F(SidebarImagesTest, ADrawingWithoutAPictureLeavesTheKeyFreeToDrawAgain) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    addBox(m, 10, 10);
    ZDSidebarImageRenderer r;
    r.setSettleDelay(0);
    const draw::Size tooWide{40000, 30};
    int ready = 0;
    EXPECT_EQ(r.canvasIcon(*m, 1, tooWide, 1, [&] { ++ready; }), nullptr);
    deliver(r);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(r.imagesDelivered(), 0);
    for (unsigned long generation : {1ul, 2ul}) {
        SCOPED_TRACE(generation);
        const long started = r.drawingsStarted();
        EXPECT_EQ(r.canvasIcon(*m, generation, tooWide, 1, {}), nullptr);
        EXPECT_EQ(r.drawingsStarted(), started + 1) << "drawn again, not waiting for the drawing that yielded none";
        deliver(r);
    }
    EXPECT_EQ(ready, 0);
}

TEST_F(SidebarImagesTest, ChitsAreEighteenPointsAtTheScale) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    auto box = addBox(d->canvas(0), 10, 10);
    ZDSidebarImageRenderer r;
    for (int scale : {1, 2, 3}) {
        r.chit(*box, scale, {});
        deliver(r);
        draw::Image::Ptr chit = r.chit(*box, scale, {});
        ASSERT_NE(chit, nullptr) << scale;
        EXPECT_EQ(chit->pixelWidth(), 18 * scale);
        EXPECT_EQ(chit->size().width, 18);
    }
    // The live graphic is not touched by the chit's thinned copy.
    auto thick = box->strokeStyle()->styleWithLineWidth(20);
    box->setStrokeStyle(thick, nullptr);
    r.chit(*box, 1, {});
    deliver(r);
    EXPECT_EQ(box->strokeStyle()->lineWidth(), 20);
}

TEST_F(SidebarImagesTest, CanvasRowsShowTheirThumbnailAndObjectRowsTheirChit) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
    auto box = addBox(a, 10, 10);
    fnd::RunLoop::main().processPending();
    o->expandItem(a->combinedLayers().front().get());
    o->tile();
    auto* canvasCell = dynamic_cast<ZDCanvasSlabCellView*>(o->viewAtColumn(0, o->rowForItem(a), false));
    auto* boxCell = dynamic_cast<ZDListGraphicCellView*>(o->viewAtColumn(0, o->rowForItem(box.get()), false));
    ASSERT_NE(canvasCell, nullptr);
    ASSERT_NE(boxCell, nullptr);
    EXPECT_EQ(canvasCell->pageCountText(), "1 page");
    deliver(cc->imageRenderer());
    EXPECT_NE(canvasCell->thumbnail(), nullptr);
    EXPECT_NE(boxCell->chit(), nullptr);
    // An edit draws the thumbnail again.
    draw::Image::Ptr before = canvasCell->thumbnail();
    box->setBounds({100, 100, 80, 80}, nullptr);
    fnd::RunLoop::main().processPending();
    deliver(cc->imageRenderer());
    EXPECT_EQ(canvasCell->thumbnail(), before) << "drawn once the edits settle";
    clock->advance(cc->imageRenderer().settleDelay());
    fnd::RunLoop::main().processPending();
    deliver(cc->imageRenderer());
    EXPECT_NE(canvasCell->thumbnail(), before);
    a->setHorizontalPages(2, 2, nullptr);
    EXPECT_EQ(canvasCell->pageCountText(), "4 pages");
}

}  // namespace

namespace {

// A shape's text stands in its chit as one "A" in the text's font at 10 points;
// the graphic itself keeps its text.
TEST_F(SidebarImagesTest, AChitShowsTextAsOneLetterAtTenPoints) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    auto box = addBox(d->canvas(0), 10, 10, "Quarterly figures");
    ASSERT_NE(box->textArea(), nullptr);
    box->textArea()->setFont(draw::Font::systemFont(24), nullptr);
    auto p = ZDChitPrototype(*box);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->textArea(), nullptr);
    EXPECT_EQ(p->textArea()->contents().string(), "A");
    EXPECT_DOUBLE_EQ(p->textArea()->contents().attributesAtIndex(0).font->pointSize(), 10);
    EXPECT_EQ(p->textArea()->contents().attributesAtIndex(0).font->familyName(),
              box->textArea()->contents().attributesAtIndex(0).font->familyName());
    EXPECT_EQ(box->textArea()->contents().string(), "Quarterly figures");
    // No text, no letter.
    auto plain = addBox(d->canvas(0), 40, 10);
    auto q = ZDChitPrototype(*plain);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(!q->textArea() || q->textArea()->isEmpty());
}

// Groups, tables and subgraphs show a fixed image each, chosen table first
// and subgraph next (both are groups too); nothing is drawn for them.
TEST_F(SidebarImagesTest, GroupsTablesAndSubgraphsShowTheirNamedChits) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
    auto group = Group::groupGraphics({addBox(a, 10, 10), addBox(a, 70, 10)});
    auto subgraph = groupGraphicsAsSubgraph({addBox(a, 10, 100), addBox(a, 70, 100)}, nullptr);
    std::vector<std::shared_ptr<Graphic>> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {200.0 + 50 * (i % 2), 200.0 + 30 * (i / 2), 50, 30}));
    auto table = TableGroup::tableWithGraphics(cells, {200, 200, 100, 60}, 2, {30, 30}, 2, {50, 50});
    ASSERT_NE(group, nullptr);
    ASSERT_NE(subgraph, nullptr);
    ASSERT_NE(table, nullptr);
    a->addGraphic(table, nullptr);
    fnd::RunLoop::main().processPending();
    o->expandItem(a->combinedLayers().front().get());
    o->tile();
    const int started = cc->imageRenderer().drawingsStarted();
    const std::pair<std::shared_ptr<Graphic>, const char*> cases[] = {
        {group, "OutlineGroupChit"}, {subgraph, "OutlineSubgraphChit"}, {table, "OutlineTableChit"}};
    for (auto& [g, name] : cases) {
        SCOPED_TRACE(name);
        ASSERT_NE(ZDGroupChitImageName(*g), nullptr);
        EXPECT_STREQ(ZDGroupChitImageName(*g), name);
        auto* cell = dynamic_cast<ZDListGraphicCellView*>(o->viewAtColumn(0, o->rowForItem(g.get()), true));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->chit(), nullptr) << "there at once, not drawn later";
        EXPECT_EQ(cell->chit(), kit::ImageRegistry::shared().render(name, {ZDChitSize, ZDChitSize}, cc->imageScale()));
        EXPECT_EQ(cell->chit()->size(), draw::Size(ZDChitSize, ZDChitSize));
    }
    EXPECT_EQ(cc->imageRenderer().drawingsStarted(), started);
    EXPECT_EQ(ZDGroupChitImageName(*cells[0]), nullptr);
}

// What a solid's chit draws: a graphic of an artboard layer as a 1-point
// outline without fill or shadow, a solid without a shape as a rectangle;
// otherwise its own fill, shadow and thinned stroke.
TEST_F(SidebarImagesTest, AChitsPrototypeFollowsTheGraphicsLayerAndKind) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    m->addLayerAtCombinedIndex(0, nullptr);
    ZDLayer* artboards = m->combinedLayers()[0].get();
    artboards->setIsArtboardLayer(true, nullptr);
    ZDLayer* plain = m->combinedLayers()[1].get();
    auto styled = [&](std::shared_ptr<Graphic> g, double strokeWidth, ZDLayer* layer) {
        g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
        g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
        auto stroke = g->strokeStyle() ? g->strokeStyle() : std::make_shared<const StrokeStyleElement>();
        g->setStrokeStyle(stroke->styleWithLineWidth(strokeWidth)->styleWithDraws(true), nullptr);
        m->setActiveLayer(layer);
        m->addGraphic(g, nullptr);
        EXPECT_EQ(g->layer(), layer);
        return g;
    };
    auto box = [] { return std::static_pointer_cast<Graphic>(ShapedGraphic::graphicWithShapeName("Circle", {10, 10, 60, 40})); };
    auto solid = [] {
        auto s = std::make_shared<SolidGraphic>();
        s->setBounds({10, 10, 60, 40}, nullptr);
        return std::static_pointer_cast<Graphic>(s);
    };
    struct Case {
        const char* what;
        std::shared_ptr<Graphic> graphic;
        bool fill, shadow;
        double stroke;
        const char* shape;
    } cases[] = {
        {"a shape", styled(box(), 10, plain), true, true, 2, "Circle"},
        {"a shape on an artboard layer", styled(box(), 10, artboards), false, false, 1, "Circle"},
        {"a thick stroke on an artboard layer", styled(box(), 20, artboards), false, false, 1, "Circle"},
        {"a solid without a shape", styled(solid(), 20, plain), true, true, 3, "Rectangle"},
        {"a solid on an artboard layer", styled(solid(), 0.5, artboards), false, false, 1, "Rectangle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = ZDChitPrototype(*c.graphic);
        ASSERT_NE(p, nullptr);
        auto* shaped = dynamic_cast<ShapedGraphic*>(p.get());
        ASSERT_NE(shaped, nullptr);
        EXPECT_EQ(shaped->shape()->shapeName(), c.shape);
        EXPECT_EQ(p->geometricBounds(), draw::Rect(1, 1, 16, 16));
        ASSERT_NE(p->fillStyle(), nullptr);
        EXPECT_EQ(p->fillStyle()->draws(), c.fill);
        if (c.fill) {
            EXPECT_EQ(p->fillStyle()->color(), draw::Color::redColor());
        }
        EXPECT_EQ(p->shadowStyle() && p->shadowStyle()->draws(), c.shadow);
        ASSERT_NE(p->strokeStyle(), nullptr);
        EXPECT_TRUE(p->strokeStyle()->draws());
        EXPECT_EQ(p->strokeStyle()->lineWidth(), c.stroke);
        // The graphic itself keeps its look.
        EXPECT_TRUE(c.graphic->fillStyle()->draws());
    }
}

// A line's chit is its style chit (all its styles, in the sidebar's compact
// form), there at once; the shared chit cell does not keep the line.
TEST_F(SidebarImagesTest, ALinesChitIsItsStyleChit) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    auto line = LineGraphic::lineWithPoints({{0, 0}, {300, 200}});
    line->setStrokeStyle(line->strokeStyle()->styleWithLineWidth(12)->styleWithColor(draw::Color::blueColor()), nullptr);
    d->canvas(0)->addGraphic(line, nullptr);
    ZDSidebarImageRenderer r;
    draw::Image::Ptr chit = r.chit(*line, 1, {});
    ASSERT_NE(chit, nullptr);
    EXPECT_EQ(r.drawingsStarted(), 0);
    EXPECT_EQ(chit->size(), draw::Size(ZDChitSize, ZDChitSize));
    ZDStyleCell cell;
    cell.setCellStyle(ZDStyleKind::All, line);
    draw::Image::Ptr expected = cell.styleChitImage(true);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(chit->pixelWidth(), expected->pixelWidth());
    ASSERT_EQ(chit->pixelHeight(), expected->pixelHeight());
    int blue = 0;
    for (int y = 0; y < chit->pixelHeight(); ++y)
        for (int x = 0; x < chit->pixelWidth(); ++x) {
            const auto p = chit->colorAt(x, y), q = expected->colorAt(x, y);
            ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a) << x << "," << y;
            blue += p.a > 128 && p.b > 2 * p.r;
        }
    EXPECT_GT(blue, 0) << "the line's blue stroke is drawn";
    // The same drawing until the line changes.
    EXPECT_EQ(r.chit(*line, 1, {}), chit);
    line->setStrokeStyle(line->strokeStyle()->styleWithColor(draw::Color::redColor()), nullptr);
    EXPECT_NE(r.chit(*line, 1, {}), chit);
    cell.setCellStyle(ZDStyleKind::All, nullptr);
    std::weak_ptr<Graphic> gone = line;
    d->canvas(0)->removeGraphics({line.get()}, nullptr);
    line.reset();
    EXPECT_TRUE(gone.expired()) << "nothing keeps the line";
}

// Each kind of layer has its image, and each image is there to draw.
TEST_F(SidebarImagesTest, EachKindOfLayerHasItsIcon) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    auto master = d->portfolio.addMasterModelWithUndoManager(nullptr);
    struct Case {
        const char* what;
        std::shared_ptr<ZDLayer> layer;
        bool artboard;
        const char* image;
    } cases[] = {
        {"a canvas's own layer", ZDLayer::create("Own"), false, "LayerTemplate"},
        {"an artboard layer", ZDLayer::create("Artboards"), true, "GuideLayerTemplate"},
        {"a shared layer", ZDLayerClone::create(master), false, "SharedLayerTemplate"},
        {"a shared artboard layer", ZDLayerClone::create(master), true, "SharedGuideLayerTemplate"},
        {"no layer", nullptr, false, "LayerTemplate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.layer) c.layer->setIsArtboardLayer(c.artboard, nullptr);
        EXPECT_EQ(ZDLayerKindImageName(c.layer.get()), c.image);
        EXPECT_NE(kit::ImageRegistry::shared().render(c.image, draw::Size(16, 16), 2), nullptr);
    }
}

// A layer row shows the layer's thumbnail on its kind's frame; with small
// icons, the kind's icon instead.
TEST_F(SidebarImagesTest, LayerRowsShowTheirThumbnailOrWithSmallIconsTheirKind) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
    addBox(a, 10, 10)->setBounds({0, 0, 400, 400}, nullptr);
    a->addLayerAtCombinedIndex(0, nullptr);
    ZDLayer* artboards = a->combinedLayers()[0].get();
    artboards->setIsArtboardLayer(true, nullptr);
    ZDLayer* plain = a->combinedLayers()[1].get();
    fnd::RunLoop::main().processPending();
    auto cell = [&](ZDLayer* l) {
        o->tile();
        return dynamic_cast<ZDListObjectCellView*>(o->viewAtColumn(0, o->rowForItem(l), true));
    };
    for (auto [l, border] : {std::pair{plain, 1}, std::pair{artboards, 2}}) {
        ZDListObjectCellView* c = cell(l);
        ASSERT_NE(c, nullptr);
        // The window is not on screen: its rows ask for their pictures in
        // the turn after a display pass, and the pictures come in the next.
        fnd::RunLoop::main().processPending();
        deliver(cc->imageRenderer());
        ZDLayerImageView* v = c->layerImageView();
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->showsThumbnail());
        ASSERT_NE(v->image(), nullptr) << "the thumbnail arrived";
        EXPECT_EQ(v->borderType(), border);
        // The box of the plain layer is drawn in its picture; the artboard layer has none.
        int painted = 0;
        for (int y = 0; y < v->image()->pixelHeight(); ++y)
            for (int x = 0; x < v->image()->pixelWidth(); ++x) painted += v->image()->colorAt(x, y).a > 128;
        EXPECT_EQ(painted > 0, l == plain) << painted;
        EXPECT_GT(v->frame().size.width, 16);
    }
    cc->setUseSmallIcons(true);
    fnd::RunLoop::main().processPending();
    for (ZDLayer* l : {plain, artboards}) {
        ZDListObjectCellView* c = cell(l);
        ASSERT_NE(c, nullptr);
        ZDLayerImageView* v = c->layerImageView();
        EXPECT_FALSE(v->showsThumbnail());
        ASSERT_NE(v->image(), nullptr);
        EXPECT_EQ(v->image()->pixelWidth(), c->iconForLayerType()->pixelWidth());
        EXPECT_EQ(v->frame().size, draw::Size(16, 16));
    }
    cc->setUseSmallIcons(false);
}

// With small icons the kind icon takes the row's text colour: light on a
// selected row, dark again as soon as the row is no longer selected (a light
// icon on an unselected row cannot be seen).
TEST_F(SidebarImagesTest, ASmallKindIconFollowsItsRowsSelection) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
    a->addLayerAtCombinedIndex(0, nullptr);
    auto box = addBox(a, 10, 10);
    // The row looked at is the box's layer; the other layer is another row to select.
    ZDLayer* bottom = box->layer();
    ZDLayer* top = a->combinedLayers()[0].get() == bottom ? a->combinedLayers()[1].get() : a->combinedLayers()[0].get();
    ASSERT_NE(bottom, nullptr);
    cc->setUseSmallIcons(true);
    fnd::RunLoop::main().processPending();
    o->expandItem(bottom);
    o->tile();
    auto cell = [&] { return dynamic_cast<ZDListObjectCellView*>(o->viewAtColumn(0, o->rowForItem(bottom), true)); };
    ASSERT_NE(cell(), nullptr);
    // The mean brightness of the icon's inked pixels.
    auto ink = [&] {
        draw::Image::Ptr image = cell()->layerImageView()->image();
        EXPECT_NE(image, nullptr);
        if (!image) return -1.0;
        double sum = 0;
        int n = 0;
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                auto p = image->colorAt(x, y);
                if (p.a < 128) continue;
                // Premultiplied or not, a light pixel stays light against its alpha.
                sum += (p.r + p.g + p.b) / (3.0 * p.a);
                ++n;
            }
        EXPECT_GT(n, 0);
        return n ? sum / n : -1.0;
    };
    const double plain = ink();
    // A refresh while the row is selected (a reload that restores the
    // selection, a model change) draws the light icon; the row then stops
    // being selected with no refresh of its own.
    cell()->updateForSelection(true);
    cell()->update();
    EXPECT_GT(ink(), 0.9);
    cell()->updateForSelection(false);
    EXPECT_NEAR(ink(), plain, 0.05) << "dark again once the row is not selected";
    o->selectRowIndexes({o->rowForItem(bottom)}, false);
    fnd::RunLoop::main().processPending();
    ASSERT_TRUE(cell()->isRowSelected());
    EXPECT_GT(ink(), 0.9) << "light on the selection";
    // Another row is selected (the layer's own graphic, or another layer):
    // this row's icon is dark again.
    for (kit::OutlineItem other : {kit::OutlineItem(box.get()), kit::OutlineItem(top)}) {
        o->selectRowIndexes({o->rowForItem(bottom)}, false);
        fnd::RunLoop::main().processPending();
        o->selectRowIndexes({o->rowForItem(other)}, false);
        fnd::RunLoop::main().processPending();
        ASSERT_FALSE(cell()->isRowSelected());
        EXPECT_NEAR(ink(), plain, 0.05);
        EXPECT_LT(ink(), 0.6);
    }
    cc->setUseSmallIcons(false);
}

// A layer's picture: its graphics in the canvas's rectangle, never enlarged.
TEST_F(SidebarImagesTest, ALayersPictureShowsItsGraphicsInTheCanvasNeverEnlarged) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({40, 40}, nullptr);
    auto box = addBox(m, 0, 0);
    box->setBounds({0, 0, 20, 20}, nullptr);
    ZDLayer* layer = m->combinedLayers().front().get();
    ZDSidebarImageRenderer r;
    r.layerIcon(*layer, 1, {62, 62}, 1, {});
    deliver(r);
    draw::Image::Ptr image = r.layerIcon(*layer, 1, {62, 62}, 1, {});
    ASSERT_NE(image, nullptr);
    // The 40-point canvas at scale 1 in the middle of the 60-point picture: the box fills its top-left quarter.
    auto opaque = [&](int x, int y) { return image->colorAt(x, y).a > 128; };
    EXPECT_TRUE(opaque(21, 21)) << "inside the box";
    EXPECT_TRUE(opaque(29, 29));
    EXPECT_FALSE(opaque(45, 45)) << "the canvas beside the box";
    EXPECT_FALSE(opaque(5, 5)) << "outside the canvas";
}

}  // namespace

namespace {

// The darkest channel of any pixel of the image.
int darkest(const draw::Image& image) {
    auto bitmap = image.bitmap();
    int d = 255;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            const draw::Rgba8 c = bitmap.colorAt(x, y);
            if (c.a == 0) continue;
            d = std::min({d, int(c.r), int(c.g), int(c.b)});
        }
    return d;
}

}  // namespace

// A layer of ordinary 1-point outlines on a page-sized canvas: at thumbnail
// scale the outlines are far under a pixel, and they must still show.
TEST_F(SidebarImagesTest, ALayerThumbnailKeepsThinOutlinesVisible) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    for (double x : {40.0, 200.0, 400.0}) addBox(m, x, 100);
    ASSERT_FALSE(m->layers().empty());
    ZDLayer& layer = *m->layers().front();
    ASSERT_EQ(layer.graphics().size(), 3u);
    ZDSidebarImageRenderer r;
    r.layerIcon(layer, 1, {40, 30}, 1, {});
    deliver(r);
    draw::Image::Ptr image = r.layerIcon(layer, 1, {40, 30}, 1, {});
    ASSERT_NE(image, nullptr);
    EXPECT_LT(darkest(*image), 0xC0) << "the outlines are drawn at least 0.4 pt wide";
}


#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "sidebar/ZDLayerSidebarIcon.h"

namespace {

// The icon scale: the smaller of the two ratios, never above 1; a canvas
// that would be drawn under 5 points either way has nothing worth drawing.
TEST(LayerIconScale, TheSmallerRatioNeverAboveOneAndNothingUnderFivePoints) {
    struct Case {
        draw::Size canvas, icon;
        double scale;
        bool tooSmall;
    };
    const Case cases[] = {
        {{612, 792}, {60, 40}, 40.0 / 792, false},    // height limits
        {{800, 100}, {60, 40}, 60.0 / 800, false},    // width limits
        {{40, 40}, {62, 62}, 1, false},               // never enlarged
        {{62, 62}, {62, 62}, 1, false},
        {{4, 40}, {62, 62}, 1, true},                 // 4 points wide at scale 1
        {{5, 5}, {62, 62}, 1, false},                 // exactly 5: drawn
        {{10000, 10}, {60, 40}, 0.006, true},         // 0.06 points high
        {{1000, 100}, {50, 40}, 0.05, false},         // 5 points high: drawn
        {{0, 0}, {60, 40}, 1, true},                  // a layer without a canvas
        {{612, 0}, {60, 40}, 60.0 / 612, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvas.width << " x " << c.canvas.height << " in " << c.icon.width << " x "
                                        << c.icon.height);
        EXPECT_DOUBLE_EQ(ZDLayerIconScale(c.canvas, c.icon), c.scale);
        EXPECT_EQ(ZDLayerIconCanvasTooSmall(c.canvas, c.icon), c.tooSmall);
    }
}

std::vector<std::string> shapeNames(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<std::string> out;
    for (const auto& g : graphics)
        if (auto* s = dynamic_cast<ShapedGraphic*>(g.get())) out.push_back(s->shape()->shapeName());
    return out;
}

// The snapshot holds the graphics worth drawing in drawing order; each
// rebuild makes separate graphics, keeping none of the originals'
// identifiers, and leaves the layer's graphics alone; a canvas too small to
// show gives none.
TEST_F(SidebarImagesTest, ALayersIconSnapshotRebuildsSeparateGraphicsInDrawingOrder) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    auto back = addBox(m, 10, 10);
    auto front = ShapedGraphic::graphicWithShapeName("Circle", {100, 100, 50, 40});
    m->addGraphic(front, nullptr);
    auto tiny = ShapedGraphic::graphicWithShapeName("Diamond", {300, 300, 2, 2});  // under a point in the icon
    m->addGraphic(tiny, nullptr);
    ZDLayer& layer = *m->combinedLayers().front();
    ASSERT_EQ(layer.graphics().size(), 3u);
    sidebarhost::NotificationCounter changes(ModelDidChangeNotification);
    const fnd::Value dictionary = ZDLayerGraphicsDictionaryForIconDrawing(layer, {60, 40});
    ASSERT_TRUE(dictionary.isDictionary());
    ASSERT_EQ(dictionary.dictionaryValue().size(), 1u);
    ASSERT_TRUE(dictionary["GraphicsList"].isArray());
    EXPECT_EQ(dictionary["GraphicsList"].arrayValue().size(), 3u) << "a graphic under a point at the icon's scale leaves its ink";
    auto first = ZDLayerRestoreGraphicsFromDictionary(layer, dictionary);
    auto second = ZDLayerRestoreGraphicsFromDictionary(layer, dictionary);
    EXPECT_EQ(shapeNames(first), (std::vector<std::string>{"Rectangle", "Circle", "Diamond"})) << "back first";
    EXPECT_EQ(shapeNames(ZDLayerIconGraphics(layer, {60, 40})), shapeNames(first)) << "what the rows' pictures show";
    ASSERT_EQ(second.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(first[i], second[i]);
        for (const auto& g : layer.graphics()) EXPECT_NE(first[i]->uniqueID(), g->uniqueID());
        EXPECT_EQ(first[i]->bounds(), second[i]->bounds());
        EXPECT_EQ(first[i]->layer(), nullptr);
    }
    EXPECT_EQ(layer.graphics().size(), 3u);
    EXPECT_EQ(changes.count, 0) << "reading the layer changes nothing";
    // A canvas 4 points high at scale 1: no candidates.
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({400, 4}, nullptr);
    EXPECT_TRUE(ZDLayerGraphicsDictionaryForIconDrawing(layer, {60, 40})["GraphicsList"].arrayValue().empty());
}

// The icon's look follows the layer's kind: a shared layer's colour and a
// stack (dashed when it is an artboard too), an artboard's colour dashed,
// white otherwise; graphics of a hidden layer are drawn too; never enlarged.
TEST_F(SidebarImagesTest, ALayersIconTakesItsKindsLookAndDrawsHiddenGraphics) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({40, 40}, nullptr);
    auto box = addBox(m, 0, 0);
    box->setBounds({0, 0, 20, 20}, nullptr);
    ZDLayer& layer = *m->combinedLayers().front();
    EXPECT_EQ(ZDLayerIconBorderType(layer), 1);
    EXPECT_EQ(ZDLayerIconBackground(layer), draw::Color::whiteColor().withAlpha(0.3));
    layer.setIsVisible(false, nullptr);
    auto graphics = ZDLayerRestoreGraphicsFromDictionary(layer, ZDLayerGraphicsDictionaryForIconDrawing(layer, {62, 62}));
    ASSERT_EQ(graphics.size(), 1u);
    draw::Image::Ptr icon = ZDLayerDrawCanvasSidebarIcon(layer, {62, 62}, graphics, 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixelWidth(), 40) << "the 40-point canvas at scale 1";
    EXPECT_GT(icon->colorAt(10, 10).a, 200) << "the hidden layer's box";
    EXPECT_LT(icon->colorAt(30, 30).a, 200) << "the background at alpha 0.3";
    layer.setIsArtboardLayer(true, nullptr);
    EXPECT_EQ(ZDLayerIconBorderType(layer), 2);
    EXPECT_EQ(ZDLayerIconBackground(layer), ZDAbstractDrawingView::artboardLayerColor().withAlpha(0.3));

    auto master = d->portfolio.addMasterModelWithUndoManager(nullptr);
    m->addMasterModel(master, 0, nullptr);
    ZDLayer* shared = nullptr;
    for (auto& l : m->combinedLayers())
        if (l->isLayerClone()) shared = l.get();
    ASSERT_NE(shared, nullptr);
    shared->setIsArtboardLayer(false, nullptr);
    EXPECT_EQ(ZDLayerIconBorderType(*shared), 3);
    shared->setIsArtboardLayer(true, nullptr);
    EXPECT_EQ(ZDLayerIconBorderType(*shared), 4);
    EXPECT_EQ(ZDLayerIconBackground(*shared), ZDAbstractDrawingView::masterLayerColor().withAlpha(0.3))
        << "a shared artboard layer takes the shared layer's colour";
}

}  // namespace

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "draw/Targets.h"

namespace {

// The whole canvas drawn live into a picture of the icon's size, placed as
// the canvas icon places it: what the icon is to look like.
draw::Image::Ptr fullDrawingAtIconSize(const ZDModel& m, draw::Size size, int scale, bool textsAsInk = false) {
    draw::BitmapOptions o;
    o.scale = scale;
    o.flipped = true;
    auto target = draw::BitmapTarget::create(size, o);
    if (!target) return nullptr;
    draw::Context& cx = (*target)->context();
    const draw::Rect fit{1, 1, size.width - 2, size.height - 2};
    const draw::Rect src = m.finiteCanvasRect();
    const double s = std::min(fit.size.width / src.size.width, fit.size.height / src.size.height);
    cx.translate(fit.origin.x + (fit.size.width - src.size.width * s) / 2,
                 fit.origin.y + (fit.size.height - src.size.height * s) / 2);
    cx.scale(s, s);
    cx.translate(-src.origin.x, -src.origin.y);
    ZDDrawingViewProperties p;
    p.pixelsPerPoint = s * scale;
    p.backingScale = scale;
    p.isScreen = true;
    p.drawShadows = false;
    p.textsUnderAPixelAsInk = textsAsInk;
    drawModel(m, cx, p);
    auto image = (*target)->makeImage();
    return image ? *image : nullptr;
}

// Pixels of two pictures of one size whose channels differ by more than tolerance.
long pixelsApart(const draw::Image& a, const draw::Image& b, int tolerance) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return -1;
    long n = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const draw::Rgba8 p = a.colorAt(x, y), q = b.colorAt(x, y);
            n += std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance ||
                 std::abs(p.b - q.b) > tolerance || std::abs(p.a - q.a) > tolerance;
        }
    return n;
}

// A channel's level laid over white.
double onWhite(int level, int alpha) { return level * alpha / 255.0 + 255.0 - alpha; }

// The largest difference, in levels, of a channel's mean over a block of
// block x block pixels between two pictures of one size.
double worstBlockApart(const draw::Image& a, const draw::Image& b, int block) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return 1e9;
    double worst = 0;
    for (int by = 0; by + block <= a.pixelHeight(); by += block)
        for (int bx = 0; bx + block <= a.pixelWidth(); bx += block) {
            double d[4] = {0, 0, 0, 0};
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) {
                    const draw::Rgba8 p = a.colorAt(x, y), q = b.colorAt(x, y);
                    d[0] += onWhite(p.r, p.a) - onWhite(q.r, q.a), d[1] += onWhite(p.g, p.a) - onWhite(q.g, q.a);
                    d[2] += onWhite(p.b, p.a) - onWhite(q.b, q.a), d[3] += p.a - q.a;
                }
            for (double v : d) worst = std::max(worst, std::fabs(v) / (block * block));
        }
    return worst;
}

// The mean level of a picture's colour channels.
double meanLevel(const draw::Image& a) {
    double sum = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const draw::Rgba8 p = a.colorAt(x, y);
            sum += onWhite(p.r, p.a) + onWhite(p.g, p.a) + onWhite(p.b, p.a);
        }
    return sum / (3.0 * a.pixelWidth() * a.pixelHeight());
}

}  // namespace

// Edits that come faster than a picture is drawn (a held arrow key, a drag)
// make one drawing once they stop, never two at once, and it shows the last.
TEST_F(SidebarImagesTest, QuickEditsMakeOneThumbnailAfterTheySettleShowingTheLast) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    auto box = addBox(m, 10, 10, "Moving");
    box->setBounds({20, 20, 300, 200}, nullptr);
    ZDSidebarImageRenderer r;
    unsigned long generation = 1;
    int asked = 0;
    // As a row does: when told, it asks again for the newest picture.
    std::function<void()> reask = [&] {
        ++asked;
        r.canvasIcon(*m, generation, {80, 60}, 1, {});
    };
    r.canvasIcon(*m, generation, {80, 60}, 1, reask);
    deliver(r);
    ASSERT_NE(r.canvasIcon(*m, generation, {80, 60}, 1, {}), nullptr);
    const long first = r.drawingsStarted();
    for (int i = 0; i < 20; ++i) {
        box->moveBy(10, 5, nullptr);
        r.canvasIcon(*m, ++generation, {80, 60}, 1, reask);
        clock->advance(r.settleDelay() / 4);
        fnd::RunLoop::main().processPending();
        r.waitUntilIdle();
        fnd::RunLoop::main().processPending();
    }
    EXPECT_EQ(r.drawingsStarted(), first) << "nothing drawn while the edits keep coming";
    // The edits stop: one drawing, and the row is told when it is in.
    clock->advance(r.settleDelay());
    fnd::RunLoop::main().processPending();
    EXPECT_EQ(r.drawingsStarted(), first + 1);
    box->moveBy(1, 0, nullptr);  // an edit while it is drawn waits for it
    r.canvasIcon(*m, generation, {80, 60}, 1, reask);
    EXPECT_EQ(r.drawingsStarted(), first + 1);
    box->moveBy(-1, 0, nullptr);
    const int askedBefore = asked;
    deliver(r);
    EXPECT_GT(asked, askedBefore) << "the row hears that the picture is in";
    draw::Image::Ptr shown = r.canvasIcon(*m, generation, {80, 60}, 1, {});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(r.drawingsStarted(), first + 1);
    draw::Image::Ptr expected = freshCanvasIcon(*m, {80, 60}, 1);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(pixelsApart(*shown, *expected, 0), 0) << "the last edit is what is shown";
}

// A canvas icon looks as the whole canvas scaled down does; graphics under
// a device pixel are drawn too (each leaves its ink, and a dense canvas of
// them is a texture, not an empty canvas).
TEST_F(SidebarImagesTest, ACanvasIconLooksLikeTheCanvasScaledDown) {
    struct Case {
        const char* what;
        std::function<void(ZDModel&)> fill;
        int scale;
        long taken;  // graphics the icon's snapshot takes
        bool textsAsInk = false;  // the whole drawing's texts under a pixel as their ink, as the icon's
        int tolerance = 2;  // levels a channel may be apart from the whole drawing's
        // Graphics drawn as their ink: compared, laid over white, by the mean
        // of each block of block x block pixels (0: pixel by pixel).
        int block = 0;
    };
    const Case cases[] = {
        {"large shapes with text",
         [](ZDModel& m) {
             auto a = addBox(&m, 10, 10, "Quarterly figures");
             a->setBounds({40, 40, 300, 200}, nullptr);
             a->textArea()->setFont(draw::Font::systemFont(24), nullptr);
             auto b = addBox(&m, 10, 10, "Second");
             b->setBounds({300, 400, 200, 300}, nullptr);
             b->textArea()->setFont(draw::Font::systemFont(24), nullptr);
         },
         1, 2},
        {"a line and a group",
         [](ZDModel& m) {
             m.addGraphic(LineGraphic::lineWithPoints({{50, 50}, {500, 700}}), nullptr);
             auto a = ShapedGraphic::graphicWithShapeName("Circle", {100, 300, 150, 150});
             auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 350, 150, 150});
             m.addGraphic(Group::groupWithGraphics({a, b}), nullptr);
         },
         2, 2},
        {"graphics under a pixel beside a large one",
         [](ZDModel& m) {
             addBox(&m, 10, 10)->setBounds({40, 40, 300, 200}, nullptr);
             for (int i = 0; i < 30; ++i) addBox(&m, 10, 10)->setBounds({20.0 + i * 15, 600, 4, 4}, nullptr);
         },
         1, 31},
        {"a graphic a pixel wide at a double scale",
         [](ZDModel& m) { addBox(&m, 10, 10)->setBounds({100, 100, 8, 8}, nullptr); }, 2, 1},
        {"the same graphic under a pixel at a single scale",
         [](ZDModel& m) { addBox(&m, 10, 10)->setBounds({100, 100, 8, 8}, nullptr); }, 1, 1},
        {"a dense canvas of labelled shapes and lines, each under a pixel",
         [](ZDModel& m) {
             m.setCanvasSize({2400, 3200}, nullptr);  // the icon at 0.019 points a point
             for (int i = 0; i < 1200; ++i) {
                 const double x = 10 + 60.0 * (i % 40), y = 10 + 106.0 * (i / 40);
                 if (i % 5 == 4) {
                     m.addGraphic(LineGraphic::lineWithPoints({{x, y}, {x + 15, y + 12}, {x + 18, y}}), nullptr);
                     continue;
                 }
                 addBox(&m, x, y, "Item " + std::to_string(i))->setBounds({x, y, 17, 17}, nullptr);
             }
         },
         1, 1200, true},
        {"a canvas of more than 50,000 graphics, each under a pixel",
         [](ZDModel& m) {
             m.setCanvasSize({1500, 1400}, nullptr);  // the icon at 0.04 points a point
             const auto blue = FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.1, 0.2, 0.8));
             for (int i = 0; i < 50400; ++i) {
                 auto box = addBox(&m, 10, 10);
                 box->setBounds({2 + 6.2 * (i % 240), 2 + 6.5 * (i / 240), 8, 8}, nullptr);
                 box->setFillStyle(blue, nullptr);
             }
         },
         1, 50400, false, 6, 4},
        {"a dense canvas of labelled shapes of every kind and lines beneath a large shape",
         [](ZDModel& m) {
             m.setCanvasSize({4800, 3600}, nullptr);  // the icon at 0.0125 points a point
             addBox(&m, 10, 10, "Large")->setBounds({2000, 1500, 900, 700}, nullptr);
             const char* kinds[] = {"Rectangle", "Circle", "RoundedRectangle", "Diamond", "Hexagon", "Cloud"};
             for (int i = 0; i < 9000; ++i) {
                 const double x = 10 + 60.0 * (i % 80), y = 10 + 32.0 * (i / 80);
                 if (i % 5 == 4) {
                     m.addGraphic(LineGraphic::lineWithPoints({{x, y}, {x + 15, y + 12}, {x + 18, y}}), nullptr);
                     continue;
                 }
                 auto g = ShapedGraphic::graphicWithShapeName(kinds[i % 6], {x, y, 17, 17});
                 g->setTextContents("Item " + std::to_string(i), nullptr);
                 m.addGraphic(g, nullptr);
             }
         },
         1, 9001, true, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = std::make_shared<sidebarhost::Canvases>(2);
        ZDModel* m = d->canvas(0);
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({600, 800}, nullptr);
        c.fill(*m);
        // The same canvas without its graphics.
        ZDModel* empty = d->canvas(1);
        empty->setCanvasSizeIsMeasuredInPages(false, nullptr);
        empty->setCanvasSize(m->finiteCanvasRect().size, nullptr);
        const draw::Size size{62, 62};
        EXPECT_EQ(long(ZDRenderSnapshot::snapshotOfModelForIcon(*m, 60.0 / 800, c.scale)->graphicCount()), c.taken);
        ZDSidebarImageRenderer r;
        r.canvasIcon(*m, 1, size, c.scale, {});
        deliver(r);
        draw::Image::Ptr icon = r.canvasIcon(*m, 1, size, c.scale, {});
        draw::Image::Ptr full = fullDrawingAtIconSize(*m, size, c.scale, c.textsAsInk);
        draw::Image::Ptr blank = fullDrawingAtIconSize(*empty, size, c.scale);
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(full, nullptr);
        ASSERT_NE(blank, nullptr);
        if (c.block > 0) {
            EXPECT_LE(worstBlockApart(*icon, *full, c.block), c.tolerance);
            EXPECT_NEAR(meanLevel(*icon), meanLevel(*full), 1.0);
        } else {
            EXPECT_EQ(pixelsApart(*icon, *full, c.tolerance), 0);
        }
        EXPECT_GT(pixelsApart(*icon, *blank, 2), 0) << "the graphics show";
    }
    // A canvas that would be under 5 points high in the icon shows none of its graphics.
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({6000, 400}, nullptr);
    addBox(m, 10, 10)->setBounds({0, 0, 3000, 400}, nullptr);
    EXPECT_EQ(ZDRenderSnapshot::snapshotOfModelForIcon(*m, 60.0 / 6000, 1)->graphicCount(), 0u);
    EXPECT_EQ(ZDRenderSnapshot::snapshotOfModelForIcon(*m, 60.0 / 4000, 1)->graphicCount(), 1u);
}

namespace {

// How a picture's texts compare with the same texts in another: the ink
// they add to the picture without them (each channel's levels below it,
// summed), and the largest difference of the mean level of a block of
// 4 x 4 pixels.
struct TextInk {
    double ratio = 0;  // this picture's text ink over the other's
    double worstBlock = 0;
};

double levelsBelow(const draw::Image& picture, const draw::Image& without) {
    double sum = 0;
    for (int y = 0; y < picture.pixelHeight(); ++y)
        for (int x = 0; x < picture.pixelWidth(); ++x) {
            const draw::Rgba8 p = picture.colorAt(x, y), q = without.colorAt(x, y);
            sum += (q.r - p.r) + (q.g - p.g) + (q.b - p.b);
        }
    return sum;
}

TextInk compareTextInk(const draw::Image& icon, const draw::Image& full, const draw::Image& withoutTexts) {
    TextInk t;
    const double fullInk = levelsBelow(full, withoutTexts);
    t.ratio = fullInk > 0 ? levelsBelow(icon, withoutTexts) / fullInk : 0;
    constexpr int Block = 4;
    for (int by = 0; by + Block <= icon.pixelHeight(); by += Block)
        for (int bx = 0; bx + Block <= icon.pixelWidth(); bx += Block) {
            double d = 0;
            for (int y = by; y < by + Block; ++y)
                for (int x = bx; x < bx + Block; ++x) {
                    const draw::Rgba8 p = icon.colorAt(x, y), q = full.colorAt(x, y);
                    d += (p.r - q.r) + (p.g - q.g) + (p.b - q.b);
                }
            t.worstBlock = std::max(t.worstBlock, std::abs(d) / (Block * Block * 3));
        }
    return t;
}

}  // namespace

// A canvas icon draws a text whose lines are all under a device pixel high
// as the ink its glyphs leave at that size: as dark as the whole canvas
// scaled down, within a quarter, and no block of 4 x 4 pixels more than 14
// levels apart on average; any other text is drawn as the canvas draws it.
TEST_F(SidebarImagesTest, ACanvasIconDrawsTextsUnderAPixelAsTheirInk) {
    auto grid = [](ZDModel& m, double size, const std::function<void(TextArea&, int)>& style) {
        for (int i = 0; i < 120; ++i) {
            auto box = addBox(&m, 10, 10, "Item " + std::to_string(i));
            box->setBounds({20.0 + 95 * (i % 12), 40.0 + 150 * (i / 12), 80, 60}, nullptr);
            box->textArea()->setFont(draw::Font::systemFont(size), nullptr);
            if (style) style(*box->textArea(), i);
        }
    };
    auto colour = [](draw::Color c) { return [c](TextArea& t, int) { t.setTextColor(c, nullptr); }; };
    auto attribute = [](std::function<void(draw::TextAttributes&)> set) {
        return [set](TextArea& t, int) {
            draw::AttributedString text = t.contents();
            draw::TextAttributes a;
            set(a);
            text.addAttributes(a, {0, 2});
            t.setContents(text, nullptr);
        };
    };
    struct Case {
        const char* what;
        std::function<void(ZDModel&)> fill;
        int scale;
        bool asInk;
    };
    const Case cases[] = {
        {"labels of 12 points", [&](ZDModel& m) { grid(m, 12, {}); }, 1, true},
        {"notes of 8 points wrapped in narrow boxes",
         [&](ZDModel& m) {
             for (int i = 0; i < 30; ++i) {
                 auto box = addBox(&m, 10, 10, "Notes under a pixel, wrapped over a few lines");
                 box->setBounds({40.0 + 200 * (i % 5), 100.0 + 250 * (i / 5), 60, 120}, nullptr);
                 box->textArea()->setFont(draw::Font::systemFont(8), nullptr);
             }
         },
         1, true},
        {"red labels", [&](ZDModel& m) { grid(m, 12, colour(draw::Color::calibratedRGB(0.9, 0.1, 0.1))); }, 1, true},
        {"translucent labels", [&](ZDModel& m) { grid(m, 12, colour(draw::Color::calibratedRGB(0, 0, 0.6, 0.5))); }, 1,
         true},
        {"bold labels of 20 points",
         [&](ZDModel& m) {
             grid(m, 20, [](TextArea& t, int) { t.setFont(draw::Font::boldSystemFont(20), nullptr); });
         },
         1, true},
        {"labels a pixel high or more at a double scale", [&](ZDModel& m) { grid(m, 12, {}); }, 2, false},
        {"labels of 30 points", [&](ZDModel& m) { grid(m, 30, {}); }, 1, false},
        {"underlined labels",
         [&](ZDModel& m) { grid(m, 12, attribute([](draw::TextAttributes& a) { a.underlineStyle = draw::UnderlineStyle::Single; })); },
         1, false},
        {"labels of two colours",
         [&](ZDModel& m) {
             grid(m, 12, attribute([](draw::TextAttributes& a) { a.foregroundColor = draw::Color::calibratedRGB(0, 0.5, 0); }));
         },
         1, false},
        {"struck-through labels",
         [&](ZDModel& m) {
             grid(m, 12, attribute([](draw::TextAttributes& a) { a.strikethroughStyle = draw::UnderlineStyle::Single; }));
         },
         1, false},
        {"labels on a background colour",
         [&](ZDModel& m) {
             grid(m, 12, attribute([](draw::TextAttributes& a) { a.backgroundColor = draw::Color::calibratedRGB(1, 1, 0); }));
         },
         1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = std::make_shared<sidebarhost::Canvases>(1);
        ZDModel* m = d->canvas(0);
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({1200, 1600}, nullptr);  // 0.0375 icon points a point
        c.fill(*m);
        const draw::Size size{62, 62};
        ZDSidebarImageRenderer r;
        r.canvasIcon(*m, 1, size, c.scale, {});
        deliver(r);
        draw::Image::Ptr icon = r.canvasIcon(*m, 1, size, c.scale, {});
        draw::Image::Ptr full = fullDrawingAtIconSize(*m, size, c.scale);
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(full, nullptr);
        if (!c.asInk) {
            EXPECT_EQ(pixelsApart(*icon, *full, 2), 0);
            continue;
        }
        for (const auto& g : m->layers().front()->graphics())
            if (g->textArea()) g->textArea()->setTextContents("", nullptr);
        draw::Image::Ptr withoutTexts = fullDrawingAtIconSize(*m, size, c.scale);
        ASSERT_NE(withoutTexts, nullptr);
        ASSERT_GT(pixelsApart(*full, *withoutTexts, 2), 0) << "the texts show in the whole drawing";
        const TextInk ink = compareTextInk(*icon, *full, *withoutTexts);
        EXPECT_GT(pixelsApart(*icon, *full, 2), 0) << "drawn as ink, not glyph by glyph";
        EXPECT_NEAR(ink.ratio, 1, 0.25);
        EXPECT_LE(ink.worstBlock, 14);
    }
}

// After each edit the kept thumbnail (its snapshot taking the last one's
// graphics and layouts over, its texts under a pixel drawn as their ink)
// is what the edited canvas draws live at that size, pixel for pixel.
TEST_F(SidebarImagesTest, TheThumbnailAfterEachEditIsWhatTheEditedCanvasDraws) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    fnd::UndoManager* um = d->undoManager();
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({1200, 1600}, nullptr);
    for (int i = 0; i < 60; ++i)
        addBox(m, 20.0 + 95 * (i % 12), 40.0 + 150 * (i / 12), "Item " + std::to_string(i))
            ->setBounds({20.0 + 95 * (i % 12), 40.0 + 150 * (i / 12), 80, 60}, nullptr);
    m->addLayerAtCombinedIndex(0, nullptr);
    ZDLayer* top = m->combinedLayers()[0].get();
    m->setActiveLayer(top);
    for (int i = 0; i < 4; ++i) addBox(m, 100.0 + 250 * i, 1000, "Upper " + std::to_string(i))->setBounds({100.0 + 250 * i, 1000, 200, 150}, nullptr);
    auto graphics = [&] { return graphicsOf(m); };
    auto inGroup = [&](const std::function<void()>& edit) { asOneStep(um, edit); };
    const Edit edits[] = {
        {"everything nudged", [&] { inGroup([&] { for (const auto& g : graphics()) g->moveBy(1, 0, um); }); }},
        {"everything nudged again", [&] { inGroup([&] { for (const auto& g : graphics()) g->moveBy(0, 1, um); }); }},
        {"the nudge undone", [&] { um->undo(); }},
        {"one shape moved far over others", [&] { inGroup([&] { graphics()[5]->moveBy(-300, -140, um); }); }},
        {"the far move undone", [&] { um->undo(); }},
        {"one shape moved between rows", [&] { inGroup([&] { graphics()[6]->moveBy(0, 75, um); }); }},
        {"a fill changed",
         [&] {
             inGroup([&] { graphics()[7]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), um); });
         }},
        {"a text changed", [&] { inGroup([&] { graphics()[9]->textArea()->setTextContents("Renamed item", um); }); }},
        {"a text's colour changed",
         [&] { inGroup([&] { graphics()[11]->textArea()->setTextColor(draw::Color::calibratedRGB(0, 0, 1), um); }); }},
        {"a shape deleted", [&] { inGroup([&] { m->removeGraphics({graphics()[3].get()}, um); }); }},
        {"the upper layer hidden", [&] { inGroup([&] { top->setIsVisible(false, um); }); }},
        {"the hiding undone", [&] { um->undo(); }},
        {"the deletion undone", [&] { um->undo(); }},
    };
    const draw::Size size{62, 62};
    ZDSidebarImageRenderer kept;
    kept.setSettleDelay(0);
    unsigned long generation = 1;
    kept.canvasIcon(*m, generation, size, 1, {});
    deliver(kept);
    ASSERT_NE(kept.canvasIcon(*m, generation, size, 1, {}), nullptr);
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.apply();
        ++generation;
        kept.canvasIcon(*m, generation, size, 1, {});
        deliver(kept);
        draw::Image::Ptr shown = kept.canvasIcon(*m, generation, size, 1, {});
        draw::Image::Ptr expected = fullDrawingAtIconSize(*m, size, 1, true);
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(pixelsApart(*shown, *expected, 0), 0);
    }
}

// A layer's icon draws its graphics however small: a dense layer's
// graphics, each under a pixel, are what its picture shows (the icon is not
// blank), as they draw live at the icon's place and with its settings,
// pixel for pixel while they are built, within the ink's tolerance (the
// mean of 4 x 4 pixel blocks, and of the whole picture: the layer's
// thinnest lines, 0.4 points, are several times the canvas icon's) where so
// many are under a pixel that they are drawn as their ink.
TEST_F(SidebarImagesTest, ADenseLayersIconShowsItsGraphicsUnderAPixel) {
    struct Case {
        const char* what;
        int graphics;
        int block;  // 0: pixel by pixel
        int tolerance;
        double meanTolerance;  // levels the whole picture's mean may be apart, where compared by blocks
    };
    const Case cases[] = {{"1,200 graphics", 1200, 0, 2, 0}, {"5,400 graphics", 5400, 4, 6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = std::make_shared<sidebarhost::Canvases>(1);
        ZDModel* m = d->canvas(0);
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({4800, 3600}, nullptr);
        for (int i = 0; i < c.graphics; ++i) {
            const double x = 10 + 60.0 * (i % 80), y = 10 + 53.0 * (i / 80);
            if (i % 5 == 4) {
                m->addGraphic(LineGraphic::lineWithPoints({{x, y}, {x + 15, y + 12}, {x + 18, y}}), nullptr);
                continue;
            }
            addBox(m, x, y, "Item " + std::to_string(i))->setBounds({x, y, 17, 17}, nullptr);
        }
        ZDLayer& layer = *m->layers().front();
        const draw::Size size{62, 62};
        const int scale = 1;
        ZDSidebarImageRenderer r;
        r.layerIcon(layer, 1, size, scale, {});
        deliver(r);
        draw::Image::Ptr icon = r.layerIcon(layer, 1, size, scale, {});
        ASSERT_NE(icon, nullptr);
        // The layer's graphics drawn live, back first, where the icon puts them.
        draw::BitmapOptions o;
        o.scale = scale;
        o.flipped = true;
        auto target = draw::BitmapTarget::create(size, o);
        ASSERT_TRUE(target);
        draw::Context& cx = (*target)->context();
        const draw::Rect fit{1, 1, size.width - 2, size.height - 2};
        const draw::Rect src = m->finiteCanvasRect();
        const double s = std::min({fit.size.width / src.size.width, fit.size.height / src.size.height, 1.0});
        cx.translate(fit.origin.x + (fit.size.width - src.size.width * s) / 2,
                     fit.origin.y + (fit.size.height - src.size.height * s) / 2);
        cx.scale(s, s);
        cx.translate(-src.origin.x, -src.origin.y);
        ZDDrawingViewProperties p;
        p.pixelsPerPoint = s * scale;
        p.backingScale = scale;
        p.isScreen = true;
        p.drawShadows = false;
        p.thinnestPossibleLine = 0.4;
        p.textsUnderAPixelAsInk = true;
        const auto& graphics = layer.graphics();
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) (*it)->drawWithViewSettings(cx, p);
        auto live = (*target)->makeImage();
        ASSERT_TRUE(live);
        auto empty = draw::BitmapTarget::create(size, o);
        ASSERT_TRUE(empty);
        auto blank = (*empty)->makeImage();
        ASSERT_TRUE(blank);
        if (c.block > 0) {
            EXPECT_LE(worstBlockApart(*icon, **live, c.block), c.tolerance);
            EXPECT_NEAR(meanLevel(*icon), meanLevel(**live), c.meanTolerance);
        } else {
            EXPECT_EQ(pixelsApart(*icon, **live, c.tolerance), 0);
        }
        EXPECT_GT(pixelsApart(*icon, **blank, 2), 100) << "the graphics show";
    }
}

// A dense canvas's icon, whose graphics under a pixel are drawn as their
// ink: after each edit the picture the renderer keeps and draws from its
// earlier ones (an undo answered by a kept picture, copies drawn on top, the
// area of a changed graphic drawn again) is the one its snapshot draws whole.
TEST_F(SidebarImagesTest, ADenseCanvasIconDrawnFromEarlierPicturesIsTheWholeDrawing) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    fnd::UndoManager* um = d->undoManager();
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({4800, 3600}, nullptr);
    auto large = addBox(m, 10, 10, "Large");
    large->setBounds({2000, 1500, 900, 700}, nullptr);
    for (int i = 0; i < 5400; ++i) {
        const double x = 10 + 60.0 * (i % 80), y = 10 + 53.0 * (i / 80);
        if (i % 9 == 8) {
            m->addGraphic(LineGraphic::lineWithPoints({{x, y}, {x + 15, y + 12}, {x + 18, y}}), nullptr);
            continue;
        }
        addBox(m, x, y, "Item " + std::to_string(i))->setBounds({x, y, 17, 17}, nullptr);
    }
    auto graphics = [&] { return graphicsOf(m); };
    auto inGroup = [&](const std::function<void()>& edit) { asOneStep(um, edit); };
    ZDLayer& layer = *m->layers().front();
    // Copies 10 points down and right at the layer's front, as a Duplicate
    // makes them; the first ones kept.
    std::vector<std::shared_ptr<Graphic>> firstCopies;
    auto duplicateOnTop = [&](const std::vector<std::shared_ptr<Graphic>>& originals) {
        std::vector<std::shared_ptr<Graphic>> copies;
        for (const auto& g : originals) {
            copies.push_back(g->copy());
            copies.back()->moveBy(10, 10, nullptr);
        }
        layer.addGraphics(copies, um);
        if (firstCopies.empty()) firstCopies = copies;
    };
    const Edit edits[] = {
        {"everything nudged", [&] { inGroup([&] { for (const auto& g : graphics()) g->moveBy(1, 0, um); }); }},
        {"the nudge undone", [&] { um->undo(); }},
        {"the large shape's fill changed",
         [&] { inGroup([&] { large->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), um); }); }},
        {"a small shape grown large", [&] { inGroup([&] { graphics()[200]->setBounds({300, 300, 1200, 900}, um); }); }},
        {"the growth undone", [&] { um->undo(); }},
        {"large copies added on top",
         [&] {
             inGroup([&] {
                 for (int i = 0; i < 3; ++i) {
                     auto copy = large->copy();
                     copy->moveBy(200.0 * (i + 1), 300, nullptr);
                     m->addGraphic(copy, um);
                 }
             });
         }},
        {"the copies undone", [&] { um->undo(); }},
        {"everything duplicated on top", [&] { inGroup([&] { duplicateOnTop(graphics()); }); }},
        {"a copy's text changed right after",
         [&] {
             for (const auto& g : firstCopies)
                 if (g->textArea() && !g->textArea()->isEmpty()) {
                     inGroup([&] { g->textArea()->setTextContents("Renamed", um); });
                     break;
                 }
         }},
        {"the text change undone", [&] { um->undo(); }},
        {"the copies duplicated", [&] { inGroup([&] { duplicateOnTop(firstCopies); }); }},
        {"that Duplicate undone", [&] { um->undo(); }},
        {"the first Duplicate undone", [&] { um->undo(); }},
    };
    const draw::Size size{62, 62};
    const draw::Rect fit{1, 1, size.width - 2, size.height - 2};
    const draw::Rect src = m->finiteCanvasRect();
    const double s = std::min(fit.size.width / src.size.width, fit.size.height / src.size.height);
    // What the canvas's snapshot for the icon draws whole, where the icon puts it.
    auto whole = [&]() -> draw::Image::Ptr {
        auto snapshot = ZDRenderSnapshot::snapshotOfModelForIcon(*m, s, 1);
        draw::BitmapOptions o;
        o.flipped = true;
        auto target = draw::BitmapTarget::create(size, o);
        if (!target) return nullptr;
        draw::Context& cx = (*target)->context();
        cx.translate(fit.origin.x + (fit.size.width - src.size.width * s) / 2,
                     fit.origin.y + (fit.size.height - src.size.height * s) / 2);
        cx.scale(s, s);
        cx.translate(-src.origin.x, -src.origin.y);
        ZDDrawingViewProperties p;
        p.pixelsPerPoint = s;
        p.backingScale = 1;
        p.isScreen = true;
        p.drawShadows = false;
        p.textsUnderAPixelAsInk = true;
        snapshot->draw(cx, p);
        auto image = (*target)->makeImage();
        return image ? *image : nullptr;
    };
    // What the layer's snapshot for its icon draws whole, where its icon
    // puts it (never enlarged, hairlines kept visible).
    auto wholeLayer = [&]() -> draw::Image::Ptr {
        const double ls = std::min(s, 1.0);
        auto snapshot = ZDRenderSnapshot::snapshotOfGraphicsForIcon(ZDLayerIconGraphics(layer, fit.size),
                                                                    ZDLayerIconScale(src.size, fit.size));
        draw::BitmapOptions o;
        o.flipped = true;
        auto target = draw::BitmapTarget::create(size, o);
        if (!target) return nullptr;
        draw::Context& cx = (*target)->context();
        cx.translate(fit.origin.x + (fit.size.width - src.size.width * ls) / 2,
                     fit.origin.y + (fit.size.height - src.size.height * ls) / 2);
        cx.scale(ls, ls);
        cx.translate(-src.origin.x, -src.origin.y);
        ZDDrawingViewProperties p;
        p.pixelsPerPoint = ls;
        p.backingScale = 1;
        p.isScreen = true;
        p.drawShadows = false;
        p.thinnestPossibleLine = 0.4;
        p.textsUnderAPixelAsInk = true;
        snapshot->draw(cx, p);
        auto image = (*target)->makeImage();
        return image ? *image : nullptr;
    };
    ZDSidebarImageRenderer kept;
    kept.setSettleDelay(0);
    unsigned long generation = 1;
    kept.canvasIcon(*m, generation, size, 1, {});
    kept.layerIcon(layer, generation, size, 1, {});
    deliver(kept);
    ASSERT_NE(kept.canvasIcon(*m, generation, size, 1, {}), nullptr);
    ASSERT_NE(kept.layerIcon(layer, generation, size, 1, {}), nullptr);
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.apply();
        ++generation;
        kept.canvasIcon(*m, generation, size, 1, {});
        kept.layerIcon(layer, generation, size, 1, {});
        deliver(kept);
        draw::Image::Ptr shown = kept.canvasIcon(*m, generation, size, 1, {});
        draw::Image::Ptr expected = whole();
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(pixelsApart(*shown, *expected, 0), 0);
        draw::Image::Ptr shownLayer = kept.layerIcon(layer, generation, size, 1, {});
        draw::Image::Ptr expectedLayer = wholeLayer();
        ASSERT_NE(shownLayer, nullptr);
        ASSERT_NE(expectedLayer, nullptr);
        EXPECT_EQ(pixelsApart(*shownLayer, *expectedLayer, 0), 0) << "the layer's icon";
    }
}

// A thumbnail drawn from an earlier one (the graphics added on top drawn
// over it, or the area where a few graphics changed drawn again into it)
// is what the edited canvas draws live at that size, pixel for pixel, after
// each edit of a table made one after the other, at one and two pixels a
// point, on a canvas with a grid beneath its graphics and then above them.
TEST_F(SidebarImagesTest, AThumbnailDrawnFromAnEarlierOneIsWhatTheEditedCanvasDraws) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        auto d = std::make_shared<sidebarhost::Canvases>(1);
        ZDModel* m = d->canvas(0);
        fnd::UndoManager* um = d->undoManager();
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({1200, 900}, nullptr);
        GridInfo grid = m->gridInfo();
        grid.showsGrid = true;
        grid.gridSpacing = 50;
        m->setGridInfo(grid, nullptr);
        for (int i = 0; i < 48; ++i)
            addBox(m, 20.0 + 95 * (i % 12), 40.0 + 180 * (i / 12), "Item " + std::to_string(i))
                ->setBounds({20.0 + 95 * (i % 12), 40.0 + 180 * (i / 12), 80, 60}, nullptr);
        ZDLayer* bottom = m->layers().front().get();
        auto graphics = [&] { return bottom->graphics(); };
        auto inGroup = [&](const std::function<void()>& edit) { asOneStep(um, edit); };
        // Copies of graphics moved by (dx, dy), at the layer's front.
        auto addCopies = [&](const std::vector<std::shared_ptr<Graphic>>& of, double dx, double dy) {
            std::vector<std::shared_ptr<Graphic>> copies;
            for (const auto& g : of) {
                copies.push_back(g->copy());
                copies.back()->moveBy(dx, dy, nullptr);
            }
            inGroup([&] { bottom->addGraphics(copies, um); });
        };
        const Edit edits[] = {
            {"everything duplicated on top", [&] { addCopies(graphics(), 10, 10); }},
            {"the Duplicate undone", [&] { um->undo(); }},
            {"the Duplicate redone", [&] { um->redo(); }},
            {"one shape pasted on top of others", [&] { addCopies({graphics().back()}, 30, 25); }},
            {"a fill changed",
             [&] {
                 inGroup([&] {
                     graphics()[7]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), um);
                 });
             }},
            {"a shape nudged over its neighbour", [&] { inGroup([&] { graphics()[20]->moveBy(40, 1, um); }); }},
            {"a shape sent to the back",
             [&] {
                 inGroup([&] {
                     auto g = graphics()[3];
                     bottom->removeGraphics({g.get()}, um);
                     bottom->insertGraphic(g, bottom->graphics().size(), um);
                 });
             }},
            {"a shape added beneath all", [&] {
                 auto box = graphics()[12]->copy();
                 box->moveBy(15, 20, nullptr);
                 inGroup([&] { bottom->insertGraphic(box, bottom->graphics().size(), um); });
             }},
            {"a shape deleted", [&] { inGroup([&] { bottom->removeGraphics({graphics()[9].get()}, um); }); }},
            {"the deletion undone", [&] { um->undo(); }},
            {"a text changed", [&] { inGroup([&] { graphics()[14]->textArea()->setTextContents("Renamed", um); }); }},
            // Copies drawn from their originals' pictures must still be
            // the copies' own drawing: one with another fill, one narrower,
            // copies in another order than their originals, a group's copy.
            {"copies, one of them with another fill",
             [&] {
                 std::vector<std::shared_ptr<Graphic>> copies;
                 for (int k : {16, 17, 18}) {
                     copies.push_back(graphics()[k]->copy());
                     copies.back()->moveBy(8, 6, nullptr);
                 }
                 copies[1]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::greenColor()), nullptr);
                 inGroup([&] { bottom->addGraphics(copies, um); });
             }},
            {"a copy narrower than its original",
             [&] {
                 auto copy = graphics()[21]->copy();
                 const draw::Rect b = copy->bounds();
                 copy->setBounds({b.origin.x + 30, b.origin.y + 20, b.size.width / 2, b.size.height}, nullptr);
                 inGroup([&] { bottom->addGraphics({copy}, um); });
             }},
            {"copies in the reverse order of their originals",
             [&] {
                 std::vector<std::shared_ptr<Graphic>> of;
                 for (int k = 30; k < 36; ++k) of.push_back(graphics()[k]);
                 std::reverse(of.begin(), of.end());
                 addCopies(of, -14, 9);
             }},
            {"two shapes grouped", [&] { inGroup([&] { Group::groupGraphics({graphics()[25], graphics()[26]}, um); }); }},
            {"the group and every other graphic duplicated on top", [&] { addCopies(graphics(), 6, -7); }},
            {"the grid put above the graphics", [&] {
                 GridInfo above = m->gridInfo();
                 above.gridAbove = true;
                 m->setGridInfo(above, um);
             }},
            {"shapes duplicated under the grid", [&] { addCopies({graphics()[0], graphics()[1]}, 12, 12); }},
            {"a fill changed under the grid",
             [&] {
                 inGroup([&] {
                     graphics()[5]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::blueColor()), um);
                 });
             }},
        };
        const draw::Size size{62, 48};
        ZDSidebarImageRenderer kept;
        kept.setSettleDelay(0);
        unsigned long generation = 1;
        kept.canvasIcon(*m, generation, size, scale, {});
        deliver(kept);
        ASSERT_NE(kept.canvasIcon(*m, generation, size, scale, {}), nullptr);
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.what);
            e.apply();
            ++generation;
            kept.canvasIcon(*m, generation, size, scale, {});
            deliver(kept);
            draw::Image::Ptr shown = kept.canvasIcon(*m, generation, size, scale, {});
            draw::Image::Ptr expected = fullDrawingAtIconSize(*m, size, scale, true);
            ASSERT_NE(shown, nullptr);
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(pixelsApart(*shown, *expected, 0), 0);
        }
    }
}

namespace {
// Copies of the graphics 10 points down and right, as a Duplicate makes them.
std::vector<std::shared_ptr<Graphic>> duplicated(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<std::shared_ptr<Graphic>> copies;
    for (const auto& g : graphics) {
        copies.push_back(g->copy());
        copies.back()->moveBy(10, 10, nullptr);
    }
    return copies;
}
}  // namespace

// Right after a Duplicate its copies of shapes draw as their originals
// moved, and are made only when a later edit's thumbnail takes them over:
// after each edit of a table, each made on a fresh canvas right after a
// Duplicate of everything (shapes with and without text, rounded and
// straight outlines, a group, a line), and after its undo, the thumbnail is
// what the edited canvas draws live at that size, pixel for pixel, at one
// and two pixels a point.
TEST_F(SidebarImagesTest, AThumbnailAfterEditsOfADuplicatesCopiesAndOriginalsIsWhatTheCanvasDraws) {
    struct Case {
        const char* what;
        // The originals' layer, the originals and their copies.
        std::function<void(ZDLayer*, fnd::UndoManager*, const std::vector<std::shared_ptr<Graphic>>&,
                           const std::vector<std::shared_ptr<Graphic>>&)>
            edit;
    };
    using Graphics = std::vector<std::shared_ptr<Graphic>>;
    auto fill = [](const std::shared_ptr<Graphic>& g, const draw::Color& c, fnd::UndoManager* um) {
        g->setFillStyle(FillStyleElement::fillWithColor(c), um);
    };
    const Case cases[] = {
        {"nothing more", [](ZDLayer*, fnd::UndoManager*, const Graphics&, const Graphics&) {}},
        {"everything nudged",
         [](ZDLayer* layer, fnd::UndoManager* um, const Graphics&, const Graphics&) {
             for (const auto& g : layer->graphics()) g->moveBy(1, 0, um);
         }},
        {"the copies nudged",
         [](ZDLayer*, fnd::UndoManager* um, const Graphics&, const Graphics& copies) {
             for (const auto& g : copies) g->moveBy(0, 1, um);
         }},
        {"the copies duplicated",
         [](ZDLayer* layer, fnd::UndoManager* um, const Graphics&, const Graphics& copies) {
             layer->addGraphics(duplicated(copies), um);
         }},
        {"a run of the copies moved off the canvas, then the copies duplicated",
         [](ZDLayer* layer, fnd::UndoManager* um, const Graphics&, const Graphics& copies) {
             for (std::size_t k = 3; k < 13 && k < copies.size(); ++k) copies[k]->moveBy(3000, 0, um);
             layer->addGraphics(duplicated(copies), um);
         }},
        {"the copies nudged, then duplicated",
         [](ZDLayer* layer, fnd::UndoManager* um, const Graphics&, const Graphics& copies) {
             for (const auto& g : copies) g->moveBy(1, 0, um);
             layer->addGraphics(duplicated(copies), um);
         }},
        {"the originals moved",
         [](ZDLayer*, fnd::UndoManager* um, const Graphics& originals, const Graphics&) {
             for (const auto& g : originals) g->moveBy(-7, 3, um);
         }},
        {"the originals' fills changed, their copies' not",
         [&](ZDLayer*, fnd::UndoManager* um, const Graphics& originals, const Graphics&) {
             for (const auto& g : originals)
                 if (!g->isLineGraphic() && !g->isGroup()) fill(g, draw::Color::redColor(), um);
         }},
        {"one copy's fill changed",
         [&](ZDLayer*, fnd::UndoManager* um, const Graphics&, const Graphics& copies) {
             fill(copies[2], draw::Color::greenColor(), um);
         }},
        {"an original deleted",
         [](ZDLayer* layer, fnd::UndoManager* um, const Graphics& originals, const Graphics&) {
             layer->removeGraphics({originals[1].get()}, um);
         }},
        {"every original deleted",
         [](ZDLayer* layer, fnd::UndoManager* um, const Graphics& originals, const Graphics&) {
             std::vector<Graphic*> doomed;
             for (const auto& g : originals) doomed.push_back(g.get());
             layer->removeGraphics(doomed, um);
         }},
        {"one copy's text changed",
         [](ZDLayer*, fnd::UndoManager* um, const Graphics&, const Graphics& copies) {
             for (const auto& g : copies)
                 if (!g->isLineGraphic() && !g->isGroup() && g->textArea() && !g->textArea()->isEmpty()) {
                     g->textArea()->setTextContents("Renamed copy", um);
                     break;
                 }
         }},
        {"an original's text changed",
         [](ZDLayer*, fnd::UndoManager* um, const Graphics& originals, const Graphics&) {
             for (const auto& g : originals)
                 if (!g->isLineGraphic() && !g->isGroup() && g->textArea() && !g->textArea()->isEmpty()) {
                     g->textArea()->setTextContents("Renamed original", um);
                     break;
                 }
         }},
        {"a copy moved far",
         [](ZDLayer*, fnd::UndoManager* um, const Graphics&, const Graphics& copies) {
             copies[3]->moveBy(-200, 150, um);
         }},
        {"the originals' layer hidden",
         [](ZDLayer* layer, fnd::UndoManager* um, const Graphics&, const Graphics&) {
             layer->setIsVisible(false, um);
         }},
    };
    const draw::Size size{62, 48};
    for (int scale : {1, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", scale " << scale);
            auto d = std::make_shared<sidebarhost::Canvases>(1);
            ZDModel* m = d->canvas(0);
            fnd::UndoManager* um = d->undoManager();
            m->setCanvasSizeIsMeasuredInPages(false, nullptr);
            m->setCanvasSize({1200, 900}, nullptr);
            for (int i = 0; i < 24; ++i) {
                auto box = addBox(m, 30.0 + 140 * (i % 8), 60.0 + 250 * (i / 8), i % 3 ? "Item " + std::to_string(i) : "");
                box->setBounds({30.0 + 140 * (i % 8), 60.0 + 250 * (i / 8), 90 + 3.3 * i, 60}, nullptr);
                if (i % 4 == 1) fill(box, draw::Color::calibratedRGB(0.2, 0.5, 0.8), nullptr);
            }
            for (int i = 0; i < 3; ++i) {
                auto oval = ShapedGraphic::graphicWithShapeName("Circle", {100.0 + 300 * i, 700, 120, 80});
                if (TextArea* text = oval->textArea()) text->setTextContents("Oval " + std::to_string(i), nullptr);
                m->addGraphic(oval, nullptr);
            }
            auto line = std::make_shared<LineGraphic>();
            line->setPoints({{40, 40}, {1100, 820}}, nullptr);
            m->addGraphic(line, nullptr);
            ZDLayer* bottom = m->layers().front().get();
            {
                const Graphics all = bottom->graphics();
                Group::groupGraphics({all[all.size() - 6], all[all.size() - 7]}, nullptr);
            }
            // A second layer above, which stays as it is.
            m->addLayerAtCombinedIndex(0, nullptr);
            m->setActiveLayer(m->combinedLayers()[0].get());
            addBox(m, 500, 400, "Above")->setBounds({500, 400, 200, 120}, nullptr);
            bottom = m->combinedLayers()[1].get();

            ZDSidebarImageRenderer kept;
            kept.setSettleDelay(0);
            unsigned long generation = 1;
            auto shownMatches = [&] {
                ++generation;
                kept.canvasIcon(*m, generation, size, scale, {});
                deliver(kept);
                draw::Image::Ptr shown = kept.canvasIcon(*m, generation, size, scale, {});
                draw::Image::Ptr expected = fullDrawingAtIconSize(*m, size, scale, true);
                ASSERT_NE(shown, nullptr);
                ASSERT_NE(expected, nullptr);
                EXPECT_EQ(pixelsApart(*shown, *expected, 0), 0);
            };
            shownMatches();
            // Duplicate: copies 10 points off, at the layer's front.
            const Graphics originals = bottom->graphics();
            Graphics copies;
            for (const auto& g : originals) {
                copies.push_back(g->copy());
                copies.back()->moveBy(10, 10, nullptr);
            }
            asOneStep(um, [&] { bottom->addGraphics(copies, um); });
            {
                SCOPED_TRACE("the Duplicate");
                shownMatches();
            }
            asOneStep(um, [&] { c.edit(bottom, um, originals, copies); });
            {
                SCOPED_TRACE("the edit");
                shownMatches();
            }
            um->undo();
            {
                SCOPED_TRACE("its undo");
                shownMatches();
            }
        }
}

// A Duplicate's copies draw as their originals moved until they or their
// originals change: after a Duplicate, each step of a table of style edits
// of copies and originals (fresh elements made and let go, equal ones made
// apart, a copy changed and changed back) and each undo, the thumbnail is
// what the canvas draws.
TEST_F(SidebarImagesTest, AThumbnailAfterEachStyleEditOfADuplicatesCopiesAndOriginalsIsWhatTheCanvasDraws) {
    using Graphics = std::vector<std::shared_ptr<Graphic>>;
    using Step = std::function<void(fnd::UndoManager*, const Graphics&, const Graphics&)>;
    auto fill = [](const std::shared_ptr<Graphic>& g, const draw::Color& c, fnd::UndoManager* um) {
        g->setFillStyle(FillStyleElement::fillWithColor(c), um);
    };
    auto stroke = [](const std::shared_ptr<Graphic>& g, const draw::Color& c, fnd::UndoManager* um) {
        if (auto s = g->strokeStyle()) g->setStrokeStyle(s->styleWithColor(c), um);
    };
    auto shade = [](int k) { return draw::Color::calibratedRGB(0.1 * k, 1 - 0.12 * k, 0.5, 1); };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    std::vector<Step> cycled, copyThenOriginal, allCopies, apartAndBack;
    // One copy's fill made afresh again and again: each earlier element,
    // and its list, let go.
    for (int k = 0; k < 6; ++k)
        cycled.push_back([=](fnd::UndoManager* um, const Graphics&, const Graphics& copies) { fill(copies[1], shade(k), um); });
    copyThenOriginal = {
        [=](fnd::UndoManager* um, const Graphics&, const Graphics& copies) { stroke(copies[0], shade(2), um); },
        [=](fnd::UndoManager* um, const Graphics& originals, const Graphics&) { stroke(originals[0], shade(2), um); },
        [=](fnd::UndoManager* um, const Graphics& originals, const Graphics&) { stroke(originals[0], shade(4), um); },
    };
    allCopies = {
        [=](fnd::UndoManager* um, const Graphics&, const Graphics& copies) {
            const auto one = FillStyleElement::fillWithColor(shade(3));
            for (const auto& g : copies)
                if (!g->isLineGraphic() && !g->isGroup()) g->setFillStyle(one, um);
        },
        // An equal element made apart for one original, then another.
        [=](fnd::UndoManager* um, const Graphics& originals, const Graphics&) { fill(originals[2], shade(3), um); },
        [=](fnd::UndoManager* um, const Graphics& originals, const Graphics&) { fill(originals[2], shade(5), um); },
    };
    apartAndBack = {
        [=](fnd::UndoManager* um, const Graphics& originals, const Graphics& copies) {
            fill(copies[3], shade(1), um);
            fill(originals[3], shade(1), um);
        },
        [=](fnd::UndoManager* um, const Graphics&, const Graphics& copies) { fill(copies[3], shade(6), um); },
        [=](fnd::UndoManager* um, const Graphics&, const Graphics& copies) { fill(copies[3], shade(1), um); },
    };
    const Case cases[] = {
        {"one copy's fill made afresh six times", cycled},
        {"a copy's stroke, then its original's to the same, then another", copyThenOriginal},
        {"every copy's fill one element, an original's an equal one, then another", allCopies},
        {"a copy and its original filled alike apart, the copy changed and back", apartAndBack},
    };
    const draw::Size size{62, 48};
    for (int scale : {1, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", scale " << scale);
            auto d = std::make_shared<sidebarhost::Canvases>(1);
            ZDModel* m = d->canvas(0);
            fnd::UndoManager* um = d->undoManager();
            m->setCanvasSizeIsMeasuredInPages(false, nullptr);
            m->setCanvasSize({1200, 900}, nullptr);
            for (int i = 0; i < 16; ++i) {
                auto box = addBox(m, 30.0 + 140 * (i % 8), 60.0 + 250 * (i / 8), i % 3 ? "Item " + std::to_string(i) : "");
                box->setBounds({30.0 + 140 * (i % 8), 60.0 + 250 * (i / 8), 90 + 3.3 * i, 60}, nullptr);
                fill(box, draw::Color::calibratedRGB(0.2, 0.5, 0.8), nullptr);
            }
            ZDLayer* layer = m->layers().front().get();
            ZDSidebarImageRenderer kept;
            kept.setSettleDelay(0);
            unsigned long generation = 1;
            auto shownMatches = [&] {
                ++generation;
                kept.canvasIcon(*m, generation, size, scale, {});
                deliver(kept);
                draw::Image::Ptr shown = kept.canvasIcon(*m, generation, size, scale, {});
                draw::Image::Ptr expected = fullDrawingAtIconSize(*m, size, scale, true);
                ASSERT_NE(shown, nullptr);
                ASSERT_NE(expected, nullptr);
                EXPECT_EQ(pixelsApart(*shown, *expected, 0), 0);
            };
            shownMatches();
            const Graphics originals = layer->graphics();
            const Graphics copies = duplicated(originals);
            asOneStep(um, [&] { layer->addGraphics(copies, um); });
            {
                SCOPED_TRACE("the Duplicate");
                shownMatches();
            }
            for (std::size_t k = 0; k < c.steps.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "step " << k);
                asOneStep(um, [&] { c.steps[k](um, originals, copies); });
                shownMatches();
            }
            for (std::size_t k = 0; k < c.steps.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "undo " << k);
                um->undo();
                shownMatches();
            }
        }
}

// A picture that takes long to draw makes the edits wait longer for one
// another: twice the time the last one took, when that is over the delay.
TEST_F(SidebarImagesTest, EditsWaitTwiceAsLongAsTheLastPictureTook) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    auto box = addBox(m, 10, 10);
    ZDSidebarImageRenderer r;
    r.canvasIcon(*m, 1, {80, 60}, 1, {});
    r.waitUntilIdle();
    clock->advance(1.0);  // the picture arrives a second after it was asked for
    fnd::RunLoop::main().processPending();
    ASSERT_NE(r.canvasIcon(*m, 1, {80, 60}, 1, {}), nullptr);
    box->moveBy(10, 0, nullptr);
    r.canvasIcon(*m, 2, {80, 60}, 1, {});
    for (double wait : {r.settleDelay(), 1.0}) {
        clock->advance(wait);
        fnd::RunLoop::main().processPending();
        r.canvasIcon(*m, 2, {80, 60}, 1, {});
        EXPECT_EQ(r.drawingsStarted(), 1) << "after " << wait << " s";
    }
    clock->advance(2.0);
    fnd::RunLoop::main().processPending();
    r.canvasIcon(*m, 2, {80, 60}, 1, {});
    EXPECT_EQ(r.drawingsStarted(), 2);
}

// An edit that comes after a quiet spell (no edit and no picture for twice
// the time the last picture took) is drawn once the settle delay is over,
// however long that picture took; one that comes sooner waits as before.
TEST_F(SidebarImagesTest, AnEditAfterAQuietSpellWaitsOnlyTheSettleDelay) {
    struct Case {
        const char* what;
        double drawing;  // seconds the last picture took
        double quiet;    // seconds from its arrival to the edit
        double drawnAfter;  // seconds from the edit to its drawing
    };
    const Case cases[] = {
        {"a slow picture, then quiet", 1.0, 2.5, ZDSidebarImageRenderer::DefaultSettleDelay},
        {"a slow picture, then quiet just long enough", 1.0, 2.0, ZDSidebarImageRenderer::DefaultSettleDelay},
        {"a slow picture, an edit soon after it", 1.0, 1.5, 2.0},
        {"a quick picture, an edit soon after it", 0.1, 0.1, ZDSidebarImageRenderer::DefaultSettleDelay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = std::make_shared<sidebarhost::Canvases>(1);
        ZDModel* m = d->canvas(0);
        auto box = addBox(m, 10, 10);
        ZDSidebarImageRenderer r;
        r.canvasIcon(*m, 1, {80, 60}, 1, {});
        r.waitUntilIdle();
        clock->advance(c.drawing);
        fnd::RunLoop::main().processPending();
        ASSERT_NE(r.canvasIcon(*m, 1, {80, 60}, 1, {}), nullptr);
        clock->advance(c.quiet);
        box->moveBy(10, 0, nullptr);
        r.canvasIcon(*m, 2, {80, 60}, 1, {});
        clock->advance(c.drawnAfter - 0.01);
        fnd::RunLoop::main().processPending();
        r.canvasIcon(*m, 2, {80, 60}, 1, {});
        EXPECT_EQ(r.drawingsStarted(), 1) << "not before " << c.drawnAfter << " s";
        clock->advance(0.02);
        fnd::RunLoop::main().processPending();
        r.canvasIcon(*m, 2, {80, 60}, 1, {});
        EXPECT_EQ(r.drawingsStarted(), 2) << "drawn after " << c.drawnAfter << " s";
    }
}

// A settled picture's snapshot holds the main thread: it waits while an
// event is queued (a key the user pressed meanwhile is handled first), and
// two settled at once are taken a gap apart, so events that came during
// the first are read before the second; events that keep coming hold it
// back only so long.
TEST_F(SidebarImagesTest, SettledPicturesWaitForQueuedEventsAndTakeTheirSnapshotsAGapApart) {
    auto d = std::make_shared<sidebarhost::Canvases>(2);
    ZDModel* first = d->canvas(0);
    ZDModel* second = d->canvas(1);
    addBox(first, 10, 10);
    addBox(second, 20, 20);
    struct Case {
        const char* what;
        int queuedTurns;       // turns with an event queued once both settled
        double turnSeconds;    // the clock's advance at each such turn
        int takenWhileQueued;  // drawings started while the event is queued
    };
    const Case cases[] = {
        {"nothing queued", 0, 0, 0},
        {"an event queued for three turns", 3, 0.01, 0},
        {"events queued past the longest wait, still a gap apart", 3, ZDSidebarImageRenderer::MaxInputWait, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZDSidebarImageRenderer r;
        unsigned long generation = 1;
        // As each canvas's row does: when told, it asks again for its picture.
        auto reaskFirst = [&] { r.canvasIcon(*first, generation, {60, 40}, 1, {}); };
        auto reaskSecond = [&] { r.canvasIcon(*second, generation, {60, 40}, 1, {}); };
        reaskFirst();
        reaskSecond();
        deliver(r);
        ASSERT_NE(r.canvasIcon(*first, generation, {60, 40}, 1, {}), nullptr);
        ASSERT_NE(r.canvasIcon(*second, generation, {60, 40}, 1, {}), nullptr);
        const long before = r.drawingsStarted();
        ++generation;
        r.canvasIcon(*first, generation, {60, 40}, 1, reaskFirst);
        r.canvasIcon(*second, generation, {60, 40}, 1, reaskSecond);
        clock->advance(r.settleDelay() * 4);
        if (c.queuedTurns > 0) {
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, "a", "a"));
            for (int i = 0; i < c.queuedTurns; ++i) {
                fnd::RunLoop::main().processPending();
                clock->advance(c.turnSeconds);
            }
            EXPECT_EQ(r.drawingsStarted() - before, c.takenWhileQueued) << "while the event waits";
            app->discardEventsMatchingMask(~kit::EventMask(0));
        }
        // Once nothing waits, one snapshot, and the other a gap later.
        fnd::RunLoop::main().processPending();
        EXPECT_EQ(r.drawingsStarted() - before, std::max(1, c.takenWhileQueued));
        fnd::RunLoop::main().processPending();
        EXPECT_EQ(r.drawingsStarted() - before, std::max(1, c.takenWhileQueued)) << "not in the turn right after";
        clock->advance(ZDSidebarImageRenderer::SnapshotGap);
        fnd::RunLoop::main().processPending();
        EXPECT_EQ(r.drawingsStarted() - before, 2);
        deliver(r);
        deliver(r);
        EXPECT_EQ(r.drawingsStarted() - before, 2) << "each drawn once";
        for (ZDModel* m : {first, second}) {
            draw::Image::Ptr shown = r.canvasIcon(*m, generation, {60, 40}, 1, {});
            ASSERT_NE(shown, nullptr);
            draw::Image::Ptr expected = freshCanvasIcon(*m, {60, 40}, 1);
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(pixelsApart(*shown, *expected, 0), 0) << "the picture is the canvas's";
        }
    }
}

namespace {

// The canvas row's thumbnail follows the document: after nudges (a run of
// arrow keys, one step of undo), a drag, a Delete, and their undos and
// redos, each coming before the last one's picture settled, while the
// worker draws it, or after it came in, the row shows, once the canvas
// rests, what a fresh picture of the canvas shows.
TEST_F(SidebarImagesTest, TheCanvasRowsThumbnailAtRestIsTheCanvasAfterEditsUndosAndRedos) {
    open(1);
    window()->display();
    ZDModel* m = canvasAt(0);
    ZDSidebarImageRenderer& r = cc->imageRenderer();
    // The first picture, of the empty canvas, is under way as the graphics come.
    for (int i = 0; i < 20 && r.drawingsStarted() == 0; ++i) {
        clock->advance(0.05);
        fnd::RunLoop::main().processPending();
        window()->displayIfNeeded();
    }
    ASSERT_GT(r.drawingsStarted(), 0);
    ASSERT_EQ(r.imagesDelivered(), 0);
    std::shared_ptr<Graphic> dragged;
    for (int i = 0; i < 8; ++i) {
        auto box = addBox(m, 30.0 + 60 * (i % 4), 30.0 + 70 * (i / 4), i % 2 ? "Box" : "");
        if (!dragged) dragged = box;
    }
    // Long vertical lines, as the large drawing has them.
    for (double x : {20.0, 300.0}) m->addGraphic(LineGraphic::lineWithPoints({{x, 10}, {x, 500}}), nullptr);
    undo->removeAllActions();
    fnd::RunLoop::main().processPending();
    auto* cell = dynamic_cast<ZDCanvasSlabCellView*>(o->viewAtColumn(0, o->rowForItem(m), false));
    ASSERT_NE(cell, nullptr);
    // Until nothing more is drawn: the edits settled and every picture in.
    auto rest = [&] {
        for (int i = 0; i < 12; ++i) {
            clock->advance(1.0);
            fnd::RunLoop::main().processPending();
            r.waitUntilIdle();
            fnd::RunLoop::main().processPending();
        }
    };
    rest();
    ASSERT_NE(cell->thumbnail(), nullptr);

    enum class Gap {
        Quick,         // the next step before the last one's picture settled
        WhileDrawing,  // after its snapshot was taken, before its picture is in
        AfterItsIn,    // after its picture came in
    };
    // Steps: a Select All, n a Right arrow (the run of them one step of
    // undo), g a drag of the first box from where it is, x Delete, u undo,
    // r redo.
    struct Case {
        const char* steps;
        Gap gap;
    };
    const Case cases[] = {
        {"annn u", Gap::Quick},          {"annn u", Gap::WhileDrawing},          {"annn u", Gap::AfterItsIn},
        {"annn urur u", Gap::Quick},     {"annn urur u", Gap::WhileDrawing},     {"annn urur u", Gap::AfterItsIn},
        {"g u", Gap::Quick},             {"g u", Gap::WhileDrawing},             {"g u", Gap::AfterItsIn},
        {"ax u", Gap::Quick},            {"ax u", Gap::WhileDrawing},            {"ax u", Gap::AfterItsIn},
        {"ggax uuu annn uuu", Gap::WhileDrawing},
    };
    const char* gapNames[] = {"quick", "while the worker draws", "after the picture is in"};
    // What the canvas draws live at the thumbnail's size (no kept picture).
    auto live = [&] { return fullDrawingAtIconSize(*m, cell->thumbnailRect().size, cc->imageScale(), true); };
    const draw::Image::Ptr atStart = live();
    ASSERT_NE(atStart, nullptr);
    EXPECT_EQ(pixelsApart(*cell->thumbnail(), *atStart, 0), 0) << "graphics added while the first picture was drawn";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.steps) + ", " + gapNames[int(c.gap)]);
        bool drawnWhileDrawing = false;
        for (const char* s = c.steps; *s; ++s) {
            const char step = *s;
            if (step == ' ') continue;
            const long started = r.drawingsStarted();
            const long delivered = r.imagesDelivered();
            const bool drawing = started > delivered;
            if (step == 'a') gv->selectAll(nullptr);
            else if (step == 'n') key(kit::FunctionKey::RightArrow);
            else if (step == 'g') {
                const draw::Point at = dragged->bounds().center();
                dragPath(at, {{at.x + 15, at.y + 5}, {at.x + 45, at.y + 25}, {at.x + 80, at.y + 50}});
                EXPECT_NE(dragged->bounds().center(), at) << "the box was dragged";
            }
            else if (step == 'x') key(0x7F);
            else if (step == 'u') undo->undo();
            else if (step == 'r') undo->redo();
            if (step != 'a' && drawing) drawnWhileDrawing = true;
            fnd::RunLoop::main().processPending();
            if (c.gap == Gap::Quick) {
                clock->advance(r.settleDelay() / 4);
                fnd::RunLoop::main().processPending();
                continue;
            }
            // The edit settles and its snapshot is taken.
            for (int i = 0; i < 100 && r.drawingsStarted() == started; ++i) {
                clock->advance(0.05);
                fnd::RunLoop::main().processPending();
            }
            r.waitUntilIdle();  // the worker is done; its picture is not in yet
            if (c.gap == Gap::AfterItsIn) fnd::RunLoop::main().processPending();
        }
        if (c.gap == Gap::WhileDrawing) {
            EXPECT_TRUE(drawnWhileDrawing) << "an edit came while a picture was drawn";
        }
        rest();
        ASSERT_NE(cell->thumbnail(), nullptr);
        const draw::Image::Ptr expected = live();
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(pixelsApart(*cell->thumbnail(), *expected, 0), 0) << "the row shows the canvas at rest";
        EXPECT_EQ(pixelsApart(*expected, *atStart, 0), 0) << "every edit undone";
        sel->clearSelection();
        undo->removeAllActions();
        rest();
    }
}

}  // namespace

namespace {

// A row told that a picture is in asks again: the canvas row without a
// callback, the layer row with a new one. Through edits that each come
// while the last one's picture is drawn, the callers are told at most
// twice a picture for each callback given with the edits (never twice as
// often at each picture), and at rest the last edit is shown.
TEST_F(SidebarImagesTest, RowsAskingAgainWithOrWithoutACallbackFollowEditsWhileAPictureIsDrawn) {
    for (bool withCallback : {false, true}) {
        SCOPED_TRACE(withCallback ? "asking again with a callback" : "asking again without one");
        auto d = std::make_shared<sidebarhost::Canvases>(1);
        ZDModel* m = d->canvas(0);
        auto box = addBox(m, 10, 10);
        ZDSidebarImageRenderer r;
        unsigned long generation = 1;
        int told = 0;
        std::function<void()> reask = [&] {
            ++told;
            r.canvasIcon(*m, generation, {80, 60}, 1, withCallback ? reask : std::function<void()>());
        };
        r.canvasIcon(*m, generation, {80, 60}, 1, reask);
        deliver(r);
        ASSERT_NE(r.canvasIcon(*m, generation, {80, 60}, 1, {}), nullptr);
        for (int edit = 0; edit < 12; ++edit) {
            SCOPED_TRACE(edit);
            const long started = r.drawingsStarted();
            box->moveBy(7, 3, nullptr);
            r.canvasIcon(*m, ++generation, {80, 60}, 1, reask);
            told = 0;
            // The last picture comes in and the edit settles: its picture
            // is drawn, and the next edit comes before it is in.
            for (int i = 0; i < 40 && r.drawingsStarted() == started; ++i) {
                clock->advance(0.05);
                fnd::RunLoop::main().processPending();
            }
            EXPECT_EQ(r.drawingsStarted(), started + 1) << "the edit is drawn once it settled";
            if (r.drawingsStarted() != started + 1) break;
            r.waitUntilIdle();
            EXPECT_LE(told, 2 * (edit + 2)) << "told twice a picture for each callback given";
        }
        for (int i = 0; i < 8; ++i) {
            clock->advance(1.0);
            fnd::RunLoop::main().processPending();
            r.waitUntilIdle();
        }
        fnd::RunLoop::main().processPending();
        draw::Image::Ptr shown = r.canvasIcon(*m, generation, {80, 60}, 1, {});
        ASSERT_NE(shown, nullptr);
        draw::Image::Ptr expected = fullDrawingAtIconSize(*m, {80, 60}, 1, true);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(pixelsApart(*shown, *expected, 0), 0) << "the last edit is what is shown";
    }
}


// The icons of a dense canvas and its layer, whose graphics under a device
// pixel are drawn as their ink, follow the canvas, not which of its texts
// the window has laid out (those it showed, where it was scrolled, and
// their copies): after each step of a session, and of the saved canvas
// opened again with the window scrolled, the canvas row's and the layer
// row's pictures are those a fresh opening of the saved canvas draws, within
// a level, at one and two pixels a point.
TEST_F(SidebarImagesTest, DenseIconsAfterEachStepAreThoseOfTheSavedCanvasOpenedAfresh) {
    auto d = std::make_shared<sidebarhost::Canvases>(1);
    ZDModel* m = d->canvas(0);
    fnd::UndoManager* um = d->undoManager();
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({4800, 3600}, nullptr);
    for (int i = 0; i < 5400; ++i) {
        const double x = 10 + 60.0 * (i % 80), y = 10 + 53.0 * (i / 80);
        if (i % 9 == 8) {
            m->addGraphic(LineGraphic::lineWithPoints({{x, y}, {x + 15, y + 12}, {x + 18, y}}), nullptr);
            continue;
        }
        addBox(m, x, y, "Item " + std::to_string(i))->setBounds({x, y, 17, 17}, nullptr);
    }
    ZDLayer& layer = *m->layers().front();
    // The texts a window showing that part of the canvas lays out.
    auto layOutShown = [](ZDModel& canvas, draw::Rect shown) {
        for (const auto& l : canvas.layers())
            for (const auto& g : l->graphics())
                if (TextArea* t = g->textArea(); t && !t->isEmpty() && draw::intersectsRect(g->frame(), shown))
                    (void)t->layout();
    };
    const draw::Rect topLeft{0, 0, 1400, 900}, middle{2000, 1600, 1400, 900};
    auto graphics = [&] { return graphicsOf(m); };
    std::vector<std::shared_ptr<Graphic>> copies;
    const Edit steps[] = {
        {"opened, the window at the top left", [&] { layOutShown(*m, topLeft); }},
        {"everything duplicated on top",
         [&] {
             asOneStep(um, [&] {
                 GraphicCopier copier;
                 const auto originals = layer.graphics();
                 copier.expectCopies(originals.size());
                 copies.clear();
                 for (const auto& g : originals)
                     if (auto c = g->copiesDirectly() ? g->copiedDirectly(copier, nullptr) : g->copy()) {
                         c->moveBy(10, 10, nullptr);
                         copies.push_back(std::move(c));
                     }
                 layer.addGraphics(copies, um);
             });
             layOutShown(*m, topLeft);
         }},
        {"the Duplicate undone", [&] { um->undo(); }},
        {"everything nudged",
         [&] {
             asOneStep(um, [&] { for (const auto& g : graphics()) g->moveBy(1, 0, um); });
             layOutShown(*m, topLeft);
         }},
        {"the nudge undone", [&] { um->undo(); }},
        {"scrolled to the middle, one shape there refilled",
         [&] {
             layOutShown(*m, middle);
             asOneStep(um, [&] {
                 for (const auto& g : graphics())
                     if (g->textArea() && draw::intersectsRect(g->frame(), middle)) {
                         g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), um);
                         break;
                     }
             });
         }},
        {"every text laid out, everything nudged",
         [&] {
             layOutShown(*m, m->finiteCanvasRect());
             asOneStep(um, [&] { for (const auto& g : graphics()) g->moveBy(1, 0, um); });
         }},
    };
    const draw::Size canvasSize{62, 62}, layerSize{62, 62};
    const int scales[] = {1, 2};
    std::map<int, std::unique_ptr<ZDSidebarImageRenderer>> kept;
    for (int scale : scales) {
        kept[scale] = std::make_unique<ZDSidebarImageRenderer>();
        kept[scale]->setSettleDelay(0);
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zd-dense-icons-" + std::to_string(::getpid()) + ".dravel");
    // The canvas's and its first layer's icons as a renderer has them after
    // asking at this generation.
    auto icons = [&](ZDSidebarImageRenderer& r, ZDModel& canvas, unsigned long generation, int scale) {
        ZDLayer& l = *canvas.layers().front();
        r.canvasIcon(canvas, generation, canvasSize, scale, {});
        r.layerIcon(l, generation, layerSize, scale, {});
        deliver(r);
        return std::pair{r.canvasIcon(canvas, generation, canvasSize, scale, {}),
                         r.layerIcon(l, generation, layerSize, scale, {})};
    };
    // The saved canvas read into a portfolio of its own.
    auto reopened = [&](ZDPortfolio& into) -> ZDModel* {
        EXPECT_TRUE(writePortfolio(d->portfolio, file.string(), NativeWriteOptions{}).ok());
        EXPECT_TRUE(readPortfolio(into, file.string()).ok());
        return into.models().empty() ? nullptr : into.models()[0].get();
    };
    // The most a channel of two pictures of one size differs, in levels.
    auto mostApart = [](const draw::Image& a, const draw::Image& b) {
        int most = 0;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x) {
                const draw::Rgba8 p = a.colorAt(x, y), q = b.colorAt(x, y);
                most = std::max({most, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                                 std::abs(p.a - q.a)});
            }
        return most;
    };
    auto compare = [&](const std::pair<draw::Image::Ptr, draw::Image::Ptr>& shown,
                       const std::pair<draw::Image::Ptr, draw::Image::Ptr>& fresh) {
        ASSERT_TRUE(shown.first && shown.second && fresh.first && fresh.second);
        EXPECT_EQ(pixelsApart(*shown.first, *fresh.first, 1), 0)
            << "the canvas's icon, at most " << mostApart(*shown.first, *fresh.first) << " levels apart";
        EXPECT_EQ(pixelsApart(*shown.second, *fresh.second, 1), 0)
            << "the layer's icon, at most " << mostApart(*shown.second, *fresh.second) << " levels apart";
    };
    unsigned long generation = 0;
    for (const Edit& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        ++generation;
        ZDPortfolio again;
        ZDModel* fresh = reopened(again);
        ASSERT_NE(fresh, nullptr);
        for (int scale : scales) {
            SCOPED_TRACE(scale);
            ZDSidebarImageRenderer afresh;
            compare(icons(*kept[scale], *m, generation, scale), icons(afresh, *fresh, 1, scale));
        }
    }
    // The saved canvas opened with its window scrolled to the middle, and
    // its copy opened with the window at the top left.
    ZDPortfolio scrolled, unscrolled;
    ZDModel* a = reopened(scrolled);
    ZDModel* b = reopened(unscrolled);
    ASSERT_TRUE(a && b);
    layOutShown(*a, middle);
    layOutShown(*b, topLeft);
    for (int scale : scales) {
        SCOPED_TRACE(scale);
        ZDSidebarImageRenderer ra, rb;
        compare(icons(ra, *a, 1, scale), icons(rb, *b, 1, scale));
    }
    std::filesystem::remove(file);
}

}  // namespace
