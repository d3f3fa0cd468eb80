// Loading a live link's drawing into an untitled canvas: layers, scale,
// colour, placement on the layers, size and centring.

#include <gtest/gtest.h>

#include <set>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "helpers.subproj/LinkBackHelper.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/LiveLink.h"

namespace {

// Stroke and shadow are switched off so that nothing is drawn outside the rectangle. The placement
// numbers in these tests then follow from the rectangle alone.
std::shared_ptr<Graphic> plainBox(const draw::Rect& r) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    g->setStrokeStyleDraws(false, nullptr);
    g->setShadowStyleDraws(false, nullptr);
    return g;
}

// The portfolio holds the canvas and the struct keeps a plain pointer to it, so the canvas may be
// used only while the Untitled object lives. The page size of 612 by 792 is what the expected
// positions and widths below are worked out from.
struct Untitled {
    ZDPortfolio portfolio;
    ZDModel* canvas = nullptr;
    Untitled() {
        canvas = portfolio.addModelWithUndoManager(nullptr).get();
        canvas->setPageSize({612, 792}, nullptr);
    }
};

}  // namespace

TEST(LinkBackLoader, WithoutALayerListEverythingGoesToTheFirstLayerAndTheDrawingIsCentred) {
    ZDPortfolio source;
    auto from = source.addModelWithUndoManager(nullptr);
    auto second = from->addLayerAtCombinedIndex(1, nullptr);
    auto g = plainBox({10, 20, 100, 50});
    // The graphic starts on the source's second layer, so finding it on the first layer of the
    // target shows that the loader chose the layer itself.
    second->insertGraphic(g, 0, nullptr);
    fnd::Value data = PasteboardHelper::pasteboardHelper()->propertyListForGraphics({g}, from.get());
    ASSERT_TRUE(data[LayerIndexKey].isNull());
    Untitled u;
    const auto layersBefore = u.canvas->layers().size();
    EXPECT_TRUE(LinkBackHelper::loadLinkBackData(data, *u.canvas).empty());
    ASSERT_EQ(u.canvas->graphics().size(), 1u);
    EXPECT_EQ(u.canvas->layers().size(), layersBefore);
    EXPECT_EQ(u.canvas->graphics()[0]->layer(), u.canvas->layers()[0].get());
    // Centring puts x at (612 - 100) / 2 = 256 and y at (792 - 50) / 2 = 371. The box started at
    // (10, 20), which gives the move noted here.
    EXPECT_EQ(u.canvas->graphics()[0]->geometricBounds(), (draw::Rect{256, 371, 100, 50}));  // moved by (246, 351)
    EXPECT_EQ(u.canvas->autosizingBehavior(), 15);
}

TEST(LinkBackLoader, AWideDrawingWidensTheCanvas) {
    ZDPortfolio source;
    auto from = source.addModelWithUndoManager(nullptr);
    auto g = plainBox({30, 20, 1000, 50});
    from->addGraphic(g, nullptr);
    // The loader is held to the drawn bounds, which may differ from the geometric ones, so they
    // are measured here and not written as 1000.
    const draw::Rect drawn = ZDModel::integralDrawingBoundsForGraphics({g});
    ASSERT_GT(drawn.size.width, 612);
    Untitled u;
    LinkBackHelper::loadLinkBackData(PasteboardHelper::pasteboardHelper()->propertyListForGraphics({g}, from.get()),
                                     *u.canvas);
    // The width grows to fit the drawing, while the height stays at 792 because a 50 high box fits
    // the page.
    EXPECT_EQ(u.canvas->finiteCanvasRect().size, (draw::Size{drawn.size.width, 792}));
    // Moved by -x of its drawing: the drawing starts at the canvas's left edge.
    EXPECT_EQ(u.canvas->graphics()[0]->geometricBounds().origin.x, 30 - drawn.origin.x);
}

TEST(LinkBackLoader, ThreeLayersReplaceTheUntitledCanvasesLayerAndTakeTheirGraphics) {
    ZDPortfolio source;
    auto from = source.addModelWithUndoManager(nullptr);
    fnd::Array layers;
    std::vector<std::shared_ptr<Graphic>> graphics;
    for (long i = 0; i < 3; ++i) {
        auto layer = ZDLayer::create("Layer " + std::string(1, char('A' + i)));
        layers.push_back(layer->propertyListRepresentation());
        graphics.push_back(plainBox({10.0 * i, 0, 5, 5}));
    }
    from->addGraphic(graphics[0], nullptr);
    from->addGraphic(graphics[1], nullptr);
    from->addGraphic(graphics[2], nullptr);
    fnd::Value data = PasteboardHelper::pasteboardHelper()->propertyListForGraphics(graphics, from.get());
    data.set(LayersKey, fnd::Value(layers));
    fnd::Array list = data[ZDModel::GraphicsListKey].arrayValue();
    // Entries 0, 1 and 2 get layer indexes 2, 1 and 0. Each index occurs once, which is what the
    // count of one graphic per layer below rests on.
    for (std::size_t i = 0; i < list.size(); ++i) list[i].set(LayerIndexKey, static_cast<long long>(2 - i));
    // The list was taken out as a separate array, so the changed entries reach the loader only
    // once it is set back into the data.
    data.set(ZDModel::GraphicsListKey, fnd::Value(list));
    data.set("Color", colorPropertyList(draw::Color::calibratedRGB(0, 0.5, 0, 1)));

    Untitled u;
    const std::string oldName = u.canvas->layers().front()->name();
    LinkBackHelper::loadLinkBackData(data, *u.canvas);
    // Three and not four: the layer the untitled canvas started with must give way to the ones in
    // the list.
    ASSERT_EQ(u.canvas->layers().size(), 3u);
    EXPECT_EQ(u.canvas->layers()[0]->name(), "Layer A");
    EXPECT_EQ(u.canvas->layers()[2]->name(), "Layer C");
    for (const auto& l : u.canvas->layers()) EXPECT_EQ(l->graphicCount(), 1u) << l->name();
    ASSERT_TRUE(u.canvas->backgroundColor());
    EXPECT_NEAR(u.canvas->backgroundColor()->green(), 0.5, 1e-6);
}

TEST(LinkBackLoader, ScaleIsTakenWhenGivenAndDamagedDataIsReported) {
    Untitled u;
    fnd::Value data = fnd::Value(fnd::Dictionary{});
    data.set("Scale", "1 in = 2 ft");
    data.set(LayersKey, fnd::Value(7));
    data.set("Color", fnd::Value(3));
    // The number 7 as layer list and the number 3 as colour make one problem each. The scale
    // string beside them is well formed and must still take effect, so damage in one entry does
    // not stop the others.
    const auto problems = LinkBackHelper::loadLinkBackData(data, *u.canvas);
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_TRUE(u.canvas->displayScale()->scaleEnabled());
    EXPECT_FALSE(u.canvas->backgroundColor());
    // Data that is no dictionary at all counts as a single problem, and the call returns normally.
    EXPECT_EQ(LinkBackHelper::loadLinkBackData(fnd::Value("junk"), *u.canvas).size(), 1u);
}

TEST(LinkBackLoader, EightIdentifiersThisApplicationsFirst) {
    const auto ids = LinkBackHelper::bundleIdentifiers();
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids.front(), PasteboardHelper::applicationBundleIdentifier());
    // A set drops repeats, so eight entries in it mean that no identifier occurs twice.
    std::set<std::string> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), 8u);
}
