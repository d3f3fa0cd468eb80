#include <gtest/gtest.h>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "app/ZDPasteboardServices.h"
#include "draw/Image.h"
#include "kit/Application.h"

namespace {

// A shape copied from a layer that does not print still gives a picture on
// the pasteboard; a renderer that keeps the printing setting (exports) leaves
// it out.
TEST(PasteboardImages, GraphicsOnANonPrintingLayerAreDrawnInEveryRenderedType) {
    kit::Application::shared();
    ZDPortfolio portfolio;
    auto canvas = portfolio.addModelWithUndoManager(nullptr);
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 30});
    canvas->addGraphic(shape, nullptr);
    ASSERT_TRUE(shape->layer());
    const_cast<ZDLayer*>(shape->layer())->setIsPrintable(false, nullptr);

    GraphicViewPasteboard::RenderRequest request;
    request.graphics = {shape};
    request.model = canvas.get();
    auto middleAlpha = [](const std::optional<std::string>& data) {
        if (!data) return -1;
        auto image = draw::Image::fromData(fnd::Bytes(data->begin(), data->end()));
        if (!image || !*image) return -1;
        return int((*image)->colorAt((*image)->pixelWidth() / 2, (*image)->pixelHeight() / 2).a);
    };
    // The default shape is filled: its middle is opaque in both bitmap types.
    for (int type : {0, 4}) {
        request.exportType = type;
        EXPECT_GT(middleAlpha(renderPasteboardImage(request)), 200) << type;
    }
    request.exportType = 8;
    auto pdf = renderPasteboardImage(request);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->substr(0, 4), "%PDF");

    // A renderer that keeps the printing setting leaves the shape out.
    ZDGraphic2Image exporter({shape}, canvas.get());
    auto kept = exporter.dataRepresentationOfType(0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(middleAlpha(std::string(kept->begin(), kept->end())), 0);
}

}  // namespace
