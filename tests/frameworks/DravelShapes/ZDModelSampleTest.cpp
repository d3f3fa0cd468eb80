// The sample document resources/samples/AllGraphics.dravel: one canvas with
// every kind of graphic and every standard shape. Run with
// ZD_WRITE_SAMPLES=1 to (re)write it and its picture AllGraphics.png; the
// tests read the shipped sample, check its contents and draw it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/DocumentReader.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "ZDModelTestSupport.h"
#include "draw/Targets.h"

using namespace zdtest;

namespace {

const char* kSamplePath = ZD_SOURCE_DIR "/resources/samples/AllGraphics.dravel";

std::unique_ptr<ZDPortfolio> buildSample() {
    auto p = std::make_unique<ZDPortfolio>();
    auto m = p->addModelAtIndex(0, nullptr);
    m->setSheetTitle("All Graphics", nullptr);
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({960, 720}, nullptr);
    m->setBackgroundColor(draw::Color::whiteColor(), nullptr);
    ZDLayer* layer = m->layers()[0].get();
    std::vector<std::shared_ptr<Graphic>> list;

    // Every standard shape, in rows of eight.
    auto names = Shape::allShapeNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        double x = 20 + static_cast<double>(i % 8) * 115, y = 20 + static_cast<double>(i / 8) * 80;
        auto g = shape(names[i].c_str(), {x, y, 95, 60}, names[i].c_str());
        g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedHSB(static_cast<double>(i) / names.size(), 0.25, 1.0)), nullptr);
        list.push_back(g);
    }
    double top = 40 + static_cast<double>((names.size() + 7) / 8) * 80;

    // A gradient with a shadow, rotated.
    auto gradient = shape("RoundedRectangle", {20, top, 150, 80}, "Gradient, shadow, 15°");
    gradient->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.3, 0.6, 1.0))
                               ->styleWithFillType(FillStyleElement::LinearGradient)
                               ->styleWithGradientColor(draw::Color::whiteColor()),
                           nullptr);
    gradient->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    gradient->setRotation(15, nullptr);
    list.push_back(gradient);

    // A plain solid graphic holding text only.
    auto text = std::make_shared<SolidGraphic>();
    text->setBounds({200, top, 150, 60}, nullptr);
    text->setTextContents("A text graphic: plain words on no fill", nullptr);
    text->setFillStyleDraws(false, nullptr);
    text->setStrokeStyleDraws(false, nullptr);
    list.push_back(text);

    // A line with arrowheads and a connected arrow shape.
    auto line = LineGraphic::lineWithPoints({{380, top + 10}, {470, top + 70}, {560, top + 10}});
    // The arrows belong to the stroke style, so they are set after it.
    line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2)->styleWithColor(draw::Color::calibratedRGB(0.8, 0.1, 0.1)), nullptr);
    auto ends = LineEnd::allLineEnds();
    if (ends.size() > 1) line->setHeadArrow(ends[1], nullptr);
    if (ends.size() > 2) line->setTailArrow(ends[2], nullptr);
    list.push_back(line);
    auto connected = std::make_shared<ConnectedGraphic>();
    connected->setShape(Shape::shapeWithShapeName("HorizontalArrow"), {0, 0, 100, 24}, nullptr);
    connected->setTailPoint({590, top + 60}, {700, top + 10}, nullptr);
    list.push_back(connected);

    // An image.
    auto image = *ImageReference::referenceWithData(makePNG(48, 36, 250, 180, 40), "png");
    image = p->addImageReference(image);
    auto pic = shape("Rectangle", {730, top, 96, 72});
    pic->setImageReference(image, nullptr);
    list.push_back(pic);

    double row = top + 110;
    // A group, a subgraph and a 3 x 2 table.
    auto group = Group::groupWithGraphics({shape("Circle", {20, row, 60, 60}, "G1"), shape("Diamond", {90, row, 60, 60}, "G2")});
    list.push_back(group);
    auto sub = std::make_shared<Subgraph>();
    sub->setGraphics({shape("Rectangle", {190, row + 10, 60, 40}, "S1"), shape("Circle", {260, row + 10, 60, 40}, "S2")}, nullptr);
    list.push_back(sub);
    auto table = std::make_shared<TableGroup>();
    std::vector<std::shared_ptr<Graphic>> cells;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            cells.push_back(shape("Rectangle", {360.0 + c * 70, row + r * 30, 70, 30},
                                  (std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1)).c_str()));
    table->setGraphics(cells, nullptr);
    table->setGrid(2, 3);
    list.push_back(table);

    // Notes, a link and user data on one more shape.
    auto noted = shape("Cloud", {600, row, 140, 70}, "Notes and a link");
    noted->setNotesString("Every kind of graphic on one canvas.", nullptr);
    noted->setLink(Link::linkWithURLString("https://example.com/"), nullptr);
    noted->setUserData(fnd::dict({{"sample", true}}), nullptr);
    list.push_back(noted);

    layer->addGraphics(list, nullptr);
    return p;
}

draw::Rgba8 pixelAtCanvasPoint(const draw::BitmapTarget& target, draw::Point p, double scale) {
    return target.pixelAt(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
}

std::unique_ptr<draw::BitmapTarget> render(const ZDModel& m, double scale) {
    draw::Rect r = m.finiteCanvasRect();
    draw::BitmapOptions options;
    options.scale = scale;
    options.flipped = true;
    options.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create(r.size, options);
    EXPECT_TRUE(target);
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = scale;
    props.isScreen = false;
    drawModel(m, (*target)->context(), props);
    return std::move(*target);
}

}  // namespace

TEST(ZDModelSample, WritesTheSampleWhenAsked) {
    const char* write = std::getenv("ZD_WRITE_SAMPLES");
    if (!write || !*write) GTEST_SKIP() << "set ZD_WRITE_SAMPLES=1 to rewrite the sample document";
    // Only the built-in shapes, whatever other tests registered.
    Shape::LibraryScope keepLibrary;
    Shape::resetShapeLibraryToBuiltInShapes();
    auto p = buildSample();
    std::filesystem::create_directories(std::filesystem::path(kSamplePath).parent_path());
    NativeDocumentInfo info;
    ASSERT_TRUE(writePortfolio(*p, kSamplePath, {NativeFileTypeSingleFile, false}, &info));
    auto target = render(*p->models()[0], 1.0);
    auto image = target->makeImage();
    ASSERT_TRUE(image);
    auto png = draw::encodeImage(**image, draw::ImageFormat::PNG);
    ASSERT_TRUE(png);
    std::string pngPath = std::filesystem::path(kSamplePath).replace_extension(".png").string();
    FILE* f = std::fopen(pngPath.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(png->data(), 1, png->size(), f);
    std::fclose(f);
}

TEST(ZDModelSample, ShippedSampleHoldsEveryKindOfGraphic) {
    auto reader = DocumentReader::readDocumentAtPath(kSamplePath);
    ASSERT_TRUE(reader) << reader.error().message();
    const auto& models = (*reader)->portfolio()->models();
    ASSERT_EQ(models.size(), 1u);
    std::set<std::string> classes;
    for (Graphic* g : models[0]->allGraphics()) classes.insert(g->className());
    for (const char* c : {"SolidGraphic", "ShapedGraphic", "LineGraphic", "ConnectedGraphic", "Group", "Subgraph", "TableGroup"})
        EXPECT_TRUE(classes.count(c)) << c;
    // The standard shapes are there (at least those of the first sample),
    // each with its name as text; rewrite the sample when shapes are added.
    auto texts = (*reader)->textContent();
    auto known = Shape::allShapeNames();
    std::size_t shapes = 0;
    for (const auto& t : texts) shapes += std::find(known.begin(), known.end(), t) != known.end();
    EXPECT_GE(shapes, 27u);
    for (const char* name : {"Rectangle", "Circle", "Diamond", "Star", "Cloud", "Cylinder", "Document"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
    ASSERT_EQ((*reader)->portfolio()->imageReferences().size(), 1u);
    EXPECT_TRUE((*reader)->portfolio()->imageReferences()[0]->image());
    EXPECT_GE(models[0]->allGraphics().size(), 27u + 17u);
}

TEST(ZDModelSample, DrawsAt1xAnd3x) {
    // What a thumbnailer does: read the file with no window and draw it.
    auto reader = DocumentReader::readDocumentAtPath(kSamplePath);
    ASSERT_TRUE(reader) << reader.error().message();
    const ZDModel& m = *(*reader)->portfolio()->models()[0];
    for (double scale : {1.0, 3.0}) {
        SCOPED_TRACE(scale);
        auto target = render(m, scale);
        EXPECT_EQ(target->pixelWidth(), static_cast<int>(960 * scale));
        // Inside the first shape: its fill, not the white page.
        const Graphic& first = *m.graphics()[0];
        draw::Point inside{first.frame().minX() + 6, first.frame().midY()};
        draw::Rgba8 px = pixelAtCanvasPoint(*target, inside, scale);
        EXPECT_FALSE(px.r == 255 && px.g == 255 && px.b == 255) << "shape fill missing";
        // Empty canvas far from every graphic stays white.
        draw::Rgba8 empty = pixelAtCanvasPoint(*target, {950, 710}, scale);
        EXPECT_EQ(empty.r, 255);
        EXPECT_EQ(empty.g, 255);
        EXPECT_EQ(empty.b, 255);
        // The image's own colour shows inside its graphic.
        for (Graphic* g : m.allGraphics())
            if (g->imageFill()) {
                draw::Rgba8 ip = pixelAtCanvasPoint(*target, {g->frame().minX() + 4, g->frame().maxY() - 10}, scale);
                EXPECT_GT(ip.r, 200);
                EXPECT_LT(ip.b, 100);
            }
    }
}
