// The pasteboard helper: graphics through their property list and onto a
// pasteboard, and images read from pasteboards.

#include <gtest/gtest.h>

#include <set>

#include "DravelScale/ZDScale.h"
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

// Nothing is drawn on the target. The background option alone colours the image, and callers
// depend just on its size.
draw::Image::Ptr solid(double w, double h) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.9, 0.5, 0.1, 1);
    return *(*draw::BitmapTarget::create({w, h}, options))->makeImage();
}

// The same plain bitmap as in solid(), but as encoded file bytes. They are returned in a string
// because that is the form the image test hands to setData.
std::string encoded(double w, double h, draw::ImageFormat format) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.9, 0.5, 0.1, 1);
    auto bitmap = draw::BitmapTarget::create({w, h}, options);
    auto bytes = draw::encodeImage((*bitmap)->pixels(), format);
    return std::string(bytes->begin(), bytes->end());
}

// Makes a one-page document in memory. The page has to be finished before the bytes are taken,
// since a PDF is complete only once its closing parts are written. The page size is the size
// expected of an image read from it.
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
    // An index equal to the number of combined layers appends the new layer after the existing
    // ones.
    canvas->addLayerAtCombinedIndex(canvas->combinedLayers().size(), nullptr);
    ASSERT_EQ(canvas->layers().size(), 2u);
    // The portfolio's return value is kept and given to the circle, so that the graphic refers to
    // the image the source document holds.
    auto ref = source.addImageReference(ImageReference::referenceWithImage(solid(6, 3)));
    auto front = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto back = ShapedGraphic::graphicWithShapeName("Circle", {30, 0, 10, 10});
    back->setImageReference(ref, nullptr);
    // Both graphics go in at index 0, so the later one pushes the earlier one back. Inserting the
    // circle first leaves the rectangle at index 0 and the circle at index 1, the order checked
    // after loading.
    canvas->layers()[1]->insertGraphic(back, 0, nullptr);
    canvas->layers()[1]->insertGraphic(front, 0, nullptr);
    const auto graphics = canvas->graphics();
    ASSERT_EQ(graphics.size(), 2u);

    auto helper = PasteboardHelper::pasteboardHelper();
    fnd::Value plist = helper->propertyListForGraphics(graphics, canvas.get());
    EXPECT_EQ(plist[ZDModel::GraphicsListKey].size(), 2u);
    // Just the circle has an image, so two graphics carry one image entry.
    EXPECT_EQ(plist[ImageListKey].size(), 1u);
    EXPECT_TRUE(plist["Scale"].isString());
    EXPECT_TRUE(plist["Origin"].isString());

    ZDPortfolio target;
    auto into = target.addModelWithUndoManager(nullptr);
    // The target gets a second layer like the source's, because the graphics are expected on
    // layers()[1] below.
    into->addLayerAtCombinedIndex(into->combinedLayers().size(), nullptr);
    auto reader = PasteboardHelper::pasteboardHelper();
    // With the last argument true the graphics are expected in the canvas itself as well as in the
    // reader's own list.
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
    // Source and target hold separate reference objects, so they are compared by content and not
    // by pointer.
    EXPECT_TRUE(target.imageReferences().front()->isEqualToReference(*ref));

    // Something that is not a graphics list makes nothing and says so.
    reader->unloadFromPropertyList(fnd::Value("junk"), nullptr, into.get(), false, false, false);
    // The reader still held two graphics from the load before. A failed load must clear them, so
    // that a caller does not take old graphics for new ones.
    EXPECT_TRUE(reader->graphics().empty());
    EXPECT_EQ(reader->loadProblems().size(), 1u);
}

TEST(PasteboardHelper, LoadedGraphicsCarryTheLiveLinkData) {
    auto canvas = ZDModel::makeModel();
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), nullptr);
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    // Just the graphics type is declared here. The live link type read further down has to be
    // added by loadGraphics.
    pb.declareTypes({GraphicsPasteboardType}, nullptr);
    PasteboardHelper::pasteboardHelper()->loadGraphics(canvas->graphics(), std::nullopt, 1.0, pb);
    fnd::Value graphics = pb.propertyListForType(GraphicsPasteboardType);
    fnd::Value link = pb.propertyListForType(kit::LiveLinkPasteboardType);
    EXPECT_EQ(graphics[ZDModel::GraphicsListKey].size(), 1u);
    EXPECT_EQ(link[kit::LiveLinkBundleIdentifierKey].stringValue(), PasteboardHelper::applicationBundleIdentifier());
    EXPECT_EQ(link[kit::LiveLinkApplicationNameKey].stringValue(), PasteboardHelper::applicationName());
    // The link carries the whole graphics list as its server data, so what a linking application
    // hands back is the same list that a paste reads.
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
        // No value means that no image is expected from the pasteboard.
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
    // The sizes show which data was used: the PDF is 30 by 20 and the PNG 7 by 5. In the case
    // holding both, the PDF is declared first and 7 by 5 is still expected, so the order of
    // declaration does not decide.
    for (const Case& c : cases) {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        // The types are collected in the order of the case and declared together before any data
        // is set.
        std::vector<std::string> types;
        for (const auto& [type, data] : c.contents) types.push_back(type);
        pb.declareTypes(types, nullptr);
        for (const auto& [type, data] : c.contents) pb.setData(data, type);
        auto image = PasteboardHelper::newImageFromPasteboard(pb);
        EXPECT_EQ(static_cast<bool>(image), c.size.has_value());
        // The check above does not stop the test when it fails, so both sides are tested again
        // before they are dereferenced.
        if (image && c.size) {
            EXPECT_EQ(image->size(), *c.size);
        }
        pb.releaseGlobally();
    }
}

namespace {

// Starting from an explicit empty dictionary matters, because a default value stands for no data
// at all and is read differently: the case "nothing at all" below expects no problem.
fnd::Value dict(std::initializer_list<std::pair<const char*, fnd::Value>> entries) {
    fnd::Value d = fnd::Value(fnd::Dictionary{});
    for (auto& [k, v] : entries) d.set(k, v);
    return d;
}

}  // namespace

TEST(PasteboardHelper, DamagedAndHostileListsAreReadEntryByEntry) {
    ZDPortfolio source;
    auto from = source.addModelWithUndoManager(nullptr);
    auto good = ShapedGraphic::graphicWithShapeName("Rectangle", {5, 6, 10, 10});
    from->addGraphic(good, nullptr);
    const fnd::Value valid = PasteboardHelper::pasteboardHelper()->propertyListForGraphics({good}, from.get());
    // One real entry is cut out of a valid list and reused in the cases, so a graphic missing from
    // a result is due to the damage around it.
    const fnd::Value goodEntry = valid[ZDModel::GraphicsListKey][0];

    struct Case {
        const char* what;
        fnd::Value plist;
        // Counts the entries that become graphics, while the next field counts what is reported.
        // In "entries of every kind" five entries give two graphics; the number, the text and the
        // unknown class give three problems.
        std::size_t graphics;
        std::size_t problems;
    };
    fnd::Value withBadLayer = goodEntry;
    // Text in place of an index is reported, yet the graphic is kept and goes to the first layer.
    withBadLayer.set(LayerIndexKey, "two");
    fnd::Value withHugeLayer = goodEntry;
    // The cast comes before the shift because shifting an int by 40 places is undefined where int
    // has 32 bits. The result is a proper integer that no layer has, so the graphic lands on the
    // first layer and no problem is reported.
    withHugeLayer.set(LayerIndexKey, static_cast<long long>(1) << 40);
    // Bad values are not all reported. A null list gives no problem while an empty array gives
    // one, and a scale or origin of the wrong kind is passed over silently. A damaged image list
    // counts per entry, but once if it is no list at all.
    const Case cases[] = {
        {"not a dictionary", fnd::Value(fnd::Array{}), 0, 1},
        {"nothing at all", fnd::Value(), 0, 0},
        {"graphics list not a list", dict({{"GraphicsList", fnd::Value("x")}}), 0, 1},
        {"entries of every kind",
         dict({{"GraphicsList", fnd::Value(fnd::Array{fnd::Value(3), goodEntry, fnd::Value("junk"),
                                                      dict({{"Class", fnd::Value("NoSuchGraphic")}}), goodEntry})}}),
         2, 3},
        {"image list of junk",
         dict({{"GraphicsList", fnd::Value(fnd::Array{goodEntry})},
               {ImageListKey, fnd::Value(fnd::Array{fnd::Value(1), dict({{ImageReferenceIDKey, fnd::Value("a")}})})}}),
         1, 2},
        {"image list not a list", dict({{"GraphicsList", fnd::Value(fnd::Array{goodEntry})}, {ImageListKey, fnd::Value(7)}}),
         1, 1},
        {"layer index of the wrong kind", dict({{"GraphicsList", fnd::Value(fnd::Array{withBadLayer})}}), 1, 1},
        {"layer index out of range", dict({{"GraphicsList", fnd::Value(fnd::Array{withHugeLayer})}}), 1, 0},
        {"zoom and colour of the wrong kind",
         dict({{"GraphicsList", fnd::Value(fnd::Array{goodEntry})}, {"ZoomLevel", fnd::Value("big")},
               {"Color", fnd::Value(12)}}),
         1, 2},
        {"layers not a list", dict({{"GraphicsList", fnd::Value(fnd::Array{goodEntry})}, {LayersKey, fnd::Value(1)}}), 1, 1},
        {"scale and origin of the wrong kind",
         dict({{"GraphicsList", fnd::Value(fnd::Array{goodEntry})}, {"Scale", fnd::Value(3)}, {"Origin", fnd::Value("{a")}}),
         1, 0},
    };
    for (const Case& c : cases) {
        ZDPortfolio target;
        auto into = target.addModelWithUndoManager(nullptr);
        // A graphic is already in the canvas before each load, which is why the canvas is expected
        // to hold one more than the reader.
        auto kept = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 4, 4});
        into->addGraphic(kept, nullptr);
        auto reader = PasteboardHelper::pasteboardHelper();
        reader->unloadFromPropertyList(c.plist, nullptr, into.get(), true, false, true);
        EXPECT_EQ(reader->graphics().size(), c.graphics) << c.what;
        EXPECT_EQ(reader->loadProblems().size(), c.problems) << c.what;
        EXPECT_EQ(into->graphics().size(), c.graphics + 1) << c.what;  // nothing already there is lost
        // Holds for the zoom given as "big" too: an unusable zoom falls back to 1.0 and does not
        // become zero.
        EXPECT_EQ(reader->pixelsPerPoint(), 1.0) << c.what;
        for (const auto& g : reader->graphics()) EXPECT_EQ(g->layer(), into->layers().front().get()) << c.what;
    }
}

TEST(PasteboardHelper, ColourZoomAndDocumentSettingsTravelWithTheFullList) {
    ZDPortfolio source;
    auto from = source.addModelWithUndoManager(nullptr);
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    from->addGraphic(g, nullptr);
    auto helper = PasteboardHelper::pasteboardHelper();
    fnd::Value full = helper->propertyListDictionaryForGraphics({g}, from.get(), draw::Color::calibratedRGB(1, 0, 0, 1), 2.0);
    // Either form of a colour's property list is accepted here. What counts is that the colour can
    // be read back, which is checked on the reader below.
    EXPECT_TRUE(full["Color"].isDictionary() || full["Color"].isString());
    EXPECT_EQ(full["ZoomLevel"].realValue(0), 2.0);
    EXPECT_TRUE(full["DocumentSettings"].isDictionary());
    auto reader = PasteboardHelper::pasteboardHelper();
    // The list is read back against its own canvas with the last argument false, because the
    // checks that follow look at the reader's zoom and colour and not at the canvas.
    reader->unloadFromPropertyList(full, nullptr, from.get(), false, false, false);
    EXPECT_EQ(reader->pixelsPerPoint(), 2.0);
    ASSERT_TRUE(reader->backgroundColor());
    EXPECT_NEAR(reader->backgroundColor()->red(), 1.0, 1e-6);
    // The second portfolio is made inside the lambda just for its identifier. Two documents must
    // differ in it even when both are newly made.
    EXPECT_NE(PasteboardHelper::pasteboardDictionary(*from)["DocumentIdentifier"],
              [] {
                  ZDPortfolio other;
                  auto m = other.addModelWithUndoManager(nullptr);
                  return PasteboardHelper::pasteboardDictionary(*m)["DocumentIdentifier"];
              }());
}

TEST(PasteboardHelper, WithDocumentInformationAScratchDocumentTakesTheSourcesCanvasPlace) {
    ZDPortfolio source;
    // Five canvases with the source at index 3 leave neighbours on both sides, so a wrong count
    // and a wrong index show up separately.
    for (int i = 0; i < 5; ++i) source.addModelWithUndoManager(nullptr);
    ZDModel* from = source.models()[3].get();
    from->setSheetTitle("Fourth", nullptr);
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    from->addGraphic(g, nullptr);
    const fnd::Value full = PasteboardHelper::pasteboardHelper()->propertyListDictionaryForGraphics(
        {g}, from, std::nullopt, 1.0);
    // Returns a copy of the full list with one document setting replaced. The nested dictionary is
    // changed as a separate value and then set back, so the full list stays intact for the other
    // cases.
    auto settings = [&full](const char* key, fnd::Value v) {
        fnd::Value changed = full;
        fnd::Value s = changed["DocumentSettings"];
        s.set(key, std::move(v));
        changed.set("DocumentSettings", s);
        return changed;
    };
    struct Case {
        const char* what;
        fnd::Value plist;
        bool useDocumentInformation;
        std::size_t canvases;
        // The place of the scratch document's first canvas after loading. It is found by its
        // pointer, so the canvas itself has to end up there and not a new one.
        long index;
        // Empty means that the canvas keeps the title it had before.
        std::string title;
        std::size_t problems;
    };
    // Index and count are brought into range and not refused. With five canvases an index of 99
    // becomes 4 and -4 becomes 0. A count given as text leaves the one canvas, so index 3 becomes
    // 0, and the title is still taken. Values out of range are no problem; values of the wrong
    // kind are one each.
    const Case cases[] = {
        {"as the source", full, true, 5, 3, "Fourth", 0},
        {"without document information", full, false, 1, 0, "", 0},
        {"a huge count is capped", settings("ModelCount", fnd::Value(1000000LL)), true, 64, 3, "Fourth", 0},
        {"an index past the end", settings("ModelIndex", fnd::Value(99LL)), true, 5, 4, "Fourth", 0},
        {"a negative index", settings("ModelIndex", fnd::Value(-4LL)), true, 5, 0, "Fourth", 0},
        {"a count that is text", settings("ModelCount", fnd::Value("five")), true, 1, 0, "Fourth", 1},
        {"a title that is a number", settings("SheetTitle", fnd::Value(7LL)), true, 5, 3, "", 1},
    };
    for (const Case& c : cases) {
        ZDPortfolio scratch;
        auto canvas = scratch.addModelWithUndoManager(nullptr);
        // Taken before loading, since the test does not assume what title a new canvas has.
        const std::string before = canvas->sheetTitle();
        auto reader = PasteboardHelper::pasteboardHelper();
        reader->unloadFromPropertyList(c.plist, nullptr, canvas.get(), c.useDocumentInformation, false, false);
        EXPECT_EQ(reader->graphics().size(), 1u) << c.what;
        EXPECT_EQ(scratch.models().size(), c.canvases) << c.what;
        EXPECT_EQ(scratch.indexOfModel(canvas.get()), c.index) << c.what;
        EXPECT_EQ(canvas->sheetTitle(), c.title.empty() ? before : c.title) << c.what;
        EXPECT_EQ(reader->loadProblems().size(), c.problems) << c.what;
    }
}

TEST(PasteboardHelper, LayerIndexesAreKeptOnlyWithinTheSameDocument) {
    ZDPortfolio source;
    auto canvas = source.addModelWithUndoManager(nullptr);
    auto second = canvas->addLayerAtCombinedIndex(1, nullptr);
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    second->insertGraphic(g, 0, nullptr);
    const long secondIndex = canvas->indexOfLayer(second.get());
    fnd::Value full = PasteboardHelper::pasteboardHelper()->propertyListDictionaryForGraphics({g}, canvas.get(),
                                                                                              std::nullopt, 1.0);
    // The layer that is not the graphic's own is made active. If the graphic then lands on the
    // second layer, that comes from its index and not from the active layer.
    canvas->setActiveLayer(canvas->combinedLayers()[secondIndex == 0 ? 1 : 0].get());
    auto same = PasteboardHelper::pasteboardHelper();
    same->unloadFromPropertyList(full, nullptr, canvas.get(), false, false, true);
    ASSERT_EQ(same->graphics().size(), 1u);
    // The list is pasted into the document it was copied from, so the stored index still means the
    // same layer.
    EXPECT_EQ(same->graphics()[0]->layer(), second.get());
    // A hidden layer takes nothing: the graphic goes to the active layer.
    second->setIsVisible(false, nullptr);
    auto hidden = PasteboardHelper::pasteboardHelper();
    hidden->unloadFromPropertyList(full, nullptr, canvas.get(), false, false, true);
    EXPECT_EQ(hidden->graphics()[0]->layer(), canvas->activeLayer());

    ZDPortfolio target;
    auto into = target.addModelWithUndoManager(nullptr);
    // The other document also gets a second layer, so the stored index would fit there. The
    // graphic must go to the active layer all the same.
    into->addLayerAtCombinedIndex(1, nullptr);
    // Set explicitly, so that the expected layer does not depend on which one is active after a
    // layer is added.
    into->setActiveLayer(into->combinedLayers()[0].get());
    auto other = PasteboardHelper::pasteboardHelper();
    other->unloadFromPropertyList(full, nullptr, into.get(), false, false, true);
    EXPECT_EQ(other->graphics()[0]->layer(), into->combinedLayers()[0].get());
}

TEST(PasteboardHelper, ARefusedLiveLinkTypeIsForcedInAndTheOldDataKept) {
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    pb.declareTypes({GraphicsPasteboardType, kit::PasteboardTypeString}, nullptr);
    // Set before the graphics are loaded, because the point is whether this text outlives the
    // forced adding of the link type.
    pb.setString("beside");
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    // The switch belongs to the class and not to one pasteboard, so it is turned off right after
    // the one call that needs it. Left on, it would reach the tests that run later in the same
    // process.
    kit::Pasteboard::setRefusesAddedTypesForTesting(true);
    PasteboardHelper::pasteboardHelper()->loadGraphics({g}, std::nullopt, 1.0, pb);
    kit::Pasteboard::setRefusesAddedTypesForTesting(false);
    // Forcing a type in can disturb what is already there, so the graphics type must still be
    // offered and the graphics, the link and the text must each still have their data.
    EXPECT_FALSE(pb.availableTypeFromArray({GraphicsPasteboardType}).empty());
    EXPECT_FALSE(pb.propertyListForType(GraphicsPasteboardType).isNull());
    EXPECT_FALSE(pb.propertyListForType(kit::LiveLinkPasteboardType).isNull());
    EXPECT_EQ(pb.stringForType(), std::optional<std::string>("beside"));
    pb.releaseGlobally();
}

TEST(PasteboardHelper, RescalingFollowsTheRepresentativeFractions) {
    ZDPortfolio source;
    auto from = source.addModelWithUndoManager(nullptr);
    ASSERT_TRUE(from->displayScale());
    // The scale has to be set before the property list is made below, as the list carries the
    // source's scale with it.
    ASSERT_TRUE(from->displayScale()->setScaleString("1 in = 2 ft", nullptr));
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 20, 30, 40});
    from->addGraphic(g, nullptr);
    fnd::Value plist = PasteboardHelper::pasteboardHelper()->propertyListForGraphics({g}, from.get());

    struct Case {
        const char* destination;  // scale string of the destination; "" leaves it off
        draw::Rect expected;
    };
    // The source scale is 1/24, since 2 ft are 24 in. Into 1 in = 1 ft, which is 1/12, the factor
    // is (1/12) / (1/24) = 2, so (10, 20, 30, 40) becomes (20, 40, 60, 80): the position scales
    // along with the size. Equal scales give a factor of 1, and a destination without a scale
    // string leaves the graphic as it was.
    for (const Case& c : {Case{"1 in = 1 ft", {20, 40, 60, 80}}, Case{"1 in = 2 ft", {10, 20, 30, 40}},
                          Case{"", {10, 20, 30, 40}}}) {
        ZDPortfolio target;
        auto into = target.addModelWithUndoManager(nullptr);
        if (*c.destination) {
            ASSERT_TRUE(into->displayScale()->setScaleString(c.destination, nullptr));
        }
        auto reader = PasteboardHelper::pasteboardHelper();
        reader->unloadFromPropertyList(plist, nullptr, into.get(), false, false, false);
        ASSERT_EQ(reader->graphics().size(), 1u);
        EXPECT_EQ(reader->graphics()[0]->geometricBounds(), c.expected) << c.destination;
    }
}

TEST(PasteboardHelper, CanvasesAndLayersTravelWithTheirGraphics) {
    ZDPortfolio source;
    auto a = source.addModelWithUndoManager(nullptr);
    auto b = source.addModelWithUndoManager(nullptr);
    a->setSheetTitle("North", nullptr);
    b->setSheetTitle("South", nullptr);
    a->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), nullptr);
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    // No types are declared, so loadModels has to add its own.
    pb.declareTypes({}, nullptr);
    PasteboardHelper::pasteboardHelper()->loadModels({a.get(), b.get()}, pb);
    EXPECT_TRUE(pb.propertyListForType(LayerPasteboardType).empty());

    ZDPortfolio target;
    // One canvas is there beforehand, and the copied ones are expected behind it at 1 and 2, in
    // the order they were copied.
    target.addModelWithUndoManager(nullptr);
    auto reader = PasteboardHelper::pasteboardHelper();
    reader->unloadModelsFromPasteboard(pb, target, nullptr);
    ASSERT_EQ(reader->copiedModels().size(), 2u);
    ASSERT_EQ(target.models().size(), 3u);
    EXPECT_EQ(target.models()[1]->sheetTitle(), "North");
    EXPECT_EQ(target.models()[2]->sheetTitle(), "South");
    EXPECT_EQ(target.models()[1]->graphics().size(), 1u);

    a->addLayerAtCombinedIndex(1, nullptr);
    // Reuses the pasteboard that still holds the canvases. The next check wants that list gone, so
    // that a paste does not find both kinds at once.
    PasteboardHelper::pasteboardHelper()->loadLayers({a->layers()[0].get(), a->layers()[1].get()}, pb);
    EXPECT_TRUE(pb.propertyListForType(ModelPasteboardType).empty());
    ZDModel* into = target.models()[0].get();
    const auto before = into->layers().size();
    auto added = PasteboardHelper::pasteboardHelper()->unloadLayersFromPasteboard(pb, *into, 0, true);
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(into->layers().size(), before + 2);
    // The receiving canvas was empty, and of the two copied layers one holds a rectangle, so one
    // graphic arrives.
    EXPECT_EQ(into->graphics().size(), 1u);
    // Names are unique within the canvas.
    std::set<std::string> names;
    for (const auto& l : into->layers()) names.insert(l->name());
    // A copied layer sharing a name with another layer here would make the set smaller than the
    // list.
    EXPECT_EQ(names.size(), into->layers().size());
    pb.releaseGlobally();

    // No list changes nothing.
    kit::Pasteboard& empty = kit::Pasteboard::withUniqueName();
    // The pasteboard has no types at all. Both readers must then return without adding a canvas or
    // a layer.
    auto none = PasteboardHelper::pasteboardHelper();
    none->unloadModelsFromPasteboard(empty, target, nullptr);
    EXPECT_EQ(target.models().size(), 3u);
    EXPECT_TRUE(none->unloadLayersFromPasteboard(empty, *into, std::nullopt, true).empty());
    empty.releaseGlobally();
}

// A shared layer copied with an own layer: pasted with new masters or with
// the document's own, each at its place in the copied combined order.
TEST(PasteboardHelper, SharedLayersTravelInTheirCombinedOrder) {
    ZDPortfolio doc;
    auto canvas = doc.addModelWithUndoManager(nullptr);
    canvas->addLayerAtCombinedIndex(1, nullptr);
    canvas->layers()[1]->setName("Top", nullptr);
    canvas->layers()[1]->insertGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), 0, nullptr);
    // Combined: own layer 0, a shared layer holding a circle, "Top".
    canvas->layers()[0]->insertGraphic(ShapedGraphic::graphicWithShapeName("Circle", {5, 5, 10, 10}), 0, nullptr);
    auto shared = canvas->convertLayerToShared(canvas->layers()[0].get(), nullptr);
    ASSERT_TRUE(shared);
    // Inserted at index 0, which moves the shared layer to 1 and "Top" to 2. The shared layer then
    // has an own layer on each side, and a paste that loses the order shows.
    canvas->addLayerAtCombinedIndex(0, nullptr)->setName("Bottom", nullptr);
    ASSERT_EQ(canvas->combinedLayers().size(), 3u);
    const std::string sharedTitle = shared->masterModel()->sheetTitle();
    const long sharedID = shared->masterModel()->uniqueID();

    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    pb.declareTypes({}, nullptr);
    std::vector<ZDLayer*> copied;
    // The pointers are borrowed from the canvas, which has to keep its layers until loadLayers has
    // returned.
    for (const auto& l : canvas->combinedLayers()) copied.push_back(l.get());
    PasteboardHelper::pasteboardHelper()->loadLayers(copied, pb);
    const fnd::Value plist = pb.propertyListForType(LayerPasteboardType);
    ASSERT_TRUE(plist[ZDPortfolio::MasterModelsKey].isArray());
    ASSERT_EQ(plist[ZDPortfolio::MasterModelsKey].arrayValue().size(), 1u);
    // The master is written out with its unique ID, which ties the copied layer to the document's
    // own master. The combined list names the same layer by title, at entry 1 between the own
    // layers.
    EXPECT_EQ(plist[ZDPortfolio::MasterModelsKey][0][ZDModel::UniqueIDKey].integerValue(0), sharedID);
    ASSERT_EQ(plist[CombinedLayersKey].arrayValue().size(), 3u);
    EXPECT_EQ(plist[CombinedLayersKey][1].stringValue(), sharedTitle);

    struct Case {
        bool duplicate;
        std::size_t masters;  // in the document afterwards
        bool sameMaster;
    } cases[] = {{false, 1, true}, {true, 2, false}};
    // Both cases run on the same document and their order matters. Without duplicating, the one
    // master is reused and the count stays 1; duplicating then adds a second. The other way round
    // the first case would already leave 2.
    for (const Case& c : cases) {
        ZDPortfolio* portfolio = &doc;
        auto into = portfolio->addModelWithUndoManager(nullptr);
        const std::size_t ownBefore = into->combinedLayers().size();
        // Pasting at index 0 puts the three layers at 0, 1 and 2, ahead of those the new canvas
        // already has.
        auto added = PasteboardHelper::pasteboardHelper()->unloadLayersFromPasteboard(pb, *into, 0, c.duplicate);
        ASSERT_EQ(added.size(), 3u) << c.duplicate;
        ASSERT_EQ(into->combinedLayers().size(), ownBefore + 3);
        // The shared layer lands between the two own layers, as copied.
        ZDLayer* middle = into->combinedLayers()[1].get();
        ASSERT_TRUE(middle->isLayerClone()) << c.duplicate;
        // The cast is unchecked and relies on the assertion above that this layer is a clone.
        auto master = static_cast<ZDLayerClone*>(middle)->masterModel();
        EXPECT_EQ(master == shared->masterModel(), c.sameMaster);
        // A duplicated master must bring its circle along and not arrive empty.
        EXPECT_EQ(master->graphics().size(), 1u);
        EXPECT_EQ(doc.masterModels().size(), c.masters);
        EXPECT_EQ(into->combinedLayers()[0]->name(), "Bottom");
        EXPECT_EQ(into->combinedLayers()[2]->name(), "Top");
    }
    pb.releaseGlobally();
}

// Graphics lists carrying shared layers add them at the active layer's place.
TEST(PasteboardHelper, GraphicsListsAddTheSharedLayersTheyCarry) {
    ZDPortfolio doc;
    auto canvas = doc.addModelWithUndoManager(nullptr);
    canvas->layers()[0]->insertGraphic(ShapedGraphic::graphicWithShapeName("Circle", {5, 5, 10, 10}), 0, nullptr);
    auto shared = canvas->convertLayerToShared(canvas->layers()[0].get(), nullptr);
    ASSERT_TRUE(shared);
    fnd::Value plist = fnd::Value(fnd::Dictionary{});
    // The graphics list is empty, so a layer that appears in the canvas can come only from the
    // masters.
    plist.set(ZDModel::GraphicsListKey, fnd::Value(fnd::Array{}));
    fnd::Array masters{shared->masterModel()->propertyListRepresentation(nullptr)};
    // A damaged entry follows the good one. It must be reported and must not keep the good one
    // from being added.
    masters.push_back(fnd::Value("not a canvas"));
    plist.set(ZDPortfolio::MasterModelsKey, fnd::Value(std::move(masters)));

    auto into = doc.addModelWithUndoManager(nullptr);
    const std::size_t before = into->combinedLayers().size();
    auto reader = PasteboardHelper::pasteboardHelper();
    reader->unloadFromPropertyList(plist, nullptr, into.get(), false, false, false);
    // One more and not two, as the text entry makes no layer.
    ASSERT_EQ(into->combinedLayers().size(), before + 1);
    EXPECT_TRUE(into->combinedLayers()[0]->isLayerClone());
    // The list is read into the document it came from, and still a second master is made and the
    // existing one is not reused. The new one is at index 1 and has its own circle.
    EXPECT_EQ(doc.masterModels().size(), 2u);
    EXPECT_EQ(doc.masterModels()[1]->graphics().size(), 1u);
    EXPECT_FALSE(reader->loadProblems().empty());
}
