// The pasteboard helper: graphics through their property list and onto a
// pasteboard, and images read from pasteboards.

#include <gtest/gtest.h>

#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/LiveLink.h"
#include "kit/Pasteboard.h"

namespace {

draw::Image::Ptr solid(double w, double h) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.9, 0.5, 0.1, 1);
    return *(*draw::BitmapTarget::create({w, h}, options))->makeImage();
}

std::string encoded(double w, double h, draw::ImageFormat format) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.9, 0.5, 0.1, 1);
    auto bitmap = draw::BitmapTarget::create({w, h}, options);
    auto bytes = draw::encodeImage((*bitmap)->pixels(), format);
    return std::string(bytes->begin(), bytes->end());
}

std::string pdfOf(double w, double h) {
    auto pdf = draw::PDFTarget::create(draw::OutputDestination::memory());
    (*pdf)->beginPage({w, h}).fillRect({0, 0, w, h}, draw::Color::calibratedRGB(0, 0, 1, 1));
    (void)(*pdf)->finish();
    return std::string((*pdf)->data().begin(), (*pdf)->data().end());
}

}  // namespace

TEST(PasteboardHelper, GraphicsComeBackInOrderWithTheirImagesAndLayers) {
    ZDPortfolio source;
    auto canvas = source.addModelWithUndoManager(nullptr);
    canvas->addLayerAtCombinedIndex(canvas->combinedLayers().size(), nullptr);
    ASSERT_EQ(canvas->layers().size(), 2u);
    auto ref = source.addImageReference(ImageReference::referenceWithImage(solid(6, 3)));
    auto front = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto back = ShapedGraphic::graphicWithShapeName("Circle", {30, 0, 10, 10});
    back->setImageReference(ref, nullptr);
    canvas->layers()[1]->insertGraphic(back, 0, nullptr);
    canvas->layers()[1]->insertGraphic(front, 0, nullptr);
    const auto graphics = canvas->graphics();
    ASSERT_EQ(graphics.size(), 2u);

    auto helper = PasteboardHelper::pasteboardHelper();
    fnd::Value plist = helper->propertyListForGraphics(graphics, canvas.get());
    EXPECT_EQ(plist[ZDModel::GraphicsListKey].size(), 2u);
    EXPECT_EQ(plist[ImageListKey].size(), 1u);
    EXPECT_TRUE(plist["Scale"].isString());
    EXPECT_TRUE(plist["Origin"].isString());

    ZDPortfolio target;
    auto into = target.addModelWithUndoManager(nullptr);
    into->addLayerAtCombinedIndex(into->combinedLayers().size(), nullptr);
    auto reader = PasteboardHelper::pasteboardHelper();
    reader->unloadFromPropertyList(plist, nullptr, into.get(), false, false, true);
    ASSERT_EQ(reader->graphics().size(), 2u);
    EXPECT_TRUE(reader->loadProblems().empty());
    EXPECT_EQ(into->graphics().size(), 2u);
    EXPECT_EQ(into->graphics()[0]->frame(), front->frame());
    EXPECT_EQ(into->graphics()[1]->frame(), back->frame());
    EXPECT_EQ(into->graphics()[0]->layer(), into->layers()[1].get());
    // The image now belongs to the target document.
    ASSERT_EQ(target.imageReferences().size(), 1u);
    ASSERT_TRUE(into->graphics()[1]->imageFill());
    EXPECT_EQ(into->graphics()[1]->imageFill()->imageReference(), target.imageReferences().front());
    EXPECT_TRUE(target.imageReferences().front()->isEqualToReference(*ref));

    // Something that is not a graphics list makes nothing and says so.
    reader->unloadFromPropertyList(fnd::Value("junk"), nullptr, into.get(), false, false, false);
    EXPECT_TRUE(reader->graphics().empty());
    EXPECT_EQ(reader->loadProblems().size(), 1u);
}

TEST(PasteboardHelper, LoadedGraphicsCarryTheLiveLinkData) {
    auto canvas = ZDModel::makeModel();
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), nullptr);
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    pb.declareTypes({GraphicsPasteboardType}, nullptr);
    PasteboardHelper::pasteboardHelper()->loadGraphics(canvas->graphics(), std::nullopt, 1.0, pb);
    fnd::Value graphics = pb.propertyListForType(GraphicsPasteboardType);
    fnd::Value link = pb.propertyListForType(kit::LiveLinkPasteboardType);
    EXPECT_EQ(graphics[ZDModel::GraphicsListKey].size(), 1u);
    EXPECT_EQ(link[kit::LiveLinkBundleIdentifierKey].stringValue(), PasteboardHelper::applicationBundleIdentifier());
    EXPECT_EQ(link[kit::LiveLinkApplicationNameKey].stringValue(), PasteboardHelper::applicationName());
    EXPECT_EQ(link[kit::LiveLinkServerDataKey], graphics);

    auto into = ZDModel::makeModel();
    auto reader = PasteboardHelper::pasteboardHelper();
    reader->unloadFromPasteboard(pb, into.get(), false);
    EXPECT_EQ(into->graphics().size(), 1u);
    pb.releaseGlobally();
}

TEST(PasteboardHelper, ImagesComeFromBitmapsFirstThenPDF) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> contents;
        std::optional<draw::Size> size;
    } cases[] = {
        {{{kit::PasteboardTypePNG, encoded(7, 5, draw::ImageFormat::PNG)}}, draw::Size{7, 5}},
        {{{kit::PasteboardTypeTIFF, encoded(4, 9, draw::ImageFormat::TIFF)}}, draw::Size{4, 9}},
        {{{kit::PasteboardTypePDF, pdfOf(30, 20)}, {kit::PasteboardTypePNG, encoded(7, 5, draw::ImageFormat::PNG)}},
         draw::Size{7, 5}},
        {{{kit::PasteboardTypePDF, pdfOf(30, 20)}}, draw::Size{30, 20}},
        // Unreadable image data is passed over for the next type.
        {{{kit::PasteboardTypePNG, "not a png"}, {kit::PasteboardTypePDF, pdfOf(30, 20)}}, draw::Size{30, 20}},
        {{{kit::PasteboardTypeString, "text"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        std::vector<std::string> types;
        for (const auto& [type, data] : c.contents) types.push_back(type);
        pb.declareTypes(types, nullptr);
        for (const auto& [type, data] : c.contents) pb.setData(data, type);
        auto image = PasteboardHelper::newImageFromPasteboard(pb);
        EXPECT_EQ(static_cast<bool>(image), c.size.has_value());
        if (image && c.size) {
            EXPECT_EQ(image->size(), *c.size);
        }
        pb.releaseGlobally();
    }
}
