/*
 * Builds graphics, writes them to a property list that carries their images beside them, reads
 * that back and checks what survived. Most tests go through writeAll and then readAll. The writing
 * context gathers image references while the graphics are written; the reading context must know
 * the images before the graphics are read, and binds jumps and layer names afterwards. Other tests
 * hand a single damaged or unusual value straight to the reader, to pin down what it falls back to
 * and what it reports in the context's errors.
 */
#include "ModelTestSupport.h"

#include "DravelShapes/PropertyListContext.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/PropertyList.h"

namespace {

// Draws a red 4 by 4 bitmap and encodes it as PNG, so the image tests have real decodable data
// without a file on disk. A refused reference is recorded as a failure and gives null, because
// EXPECT_TRUE does not stop the function.
std::shared_ptr<ImageReference> smallPNG() {
    auto t = draw::BitmapTarget::create({4, 4});
    (*t)->context().fillRect({0, 0, 4, 4}, draw::Color::redColor());
    auto png = draw::encodePNG((*t)->pixels());
    auto ref = ImageReference::referenceWithData(*png, "png");
    EXPECT_TRUE(ref.ok());
    return ref.ok() ? *ref : nullptr;
}

// Writes graphics the way an envelope does: each graphic and the images used.
fnd::Value writeAll(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    PropertyListExportContext ctx;
    fnd::Array list;
    // The graphics are written before the images are asked for: the shared context learns which
    // images are in use from these calls. With the two loops swapped, ImageList would be written
    // too early.
    for (auto& g : graphics) list.push_back(g->propertyListRepresentation(&ctx));
    fnd::Array images;
    for (auto& r : ctx.imageReferences()) images.push_back(r->propertyListRepresentation());
    return fnd::dict({{"GraphicsList", fnd::Value(list)}, {"ImageList", fnd::Value(images)}});
}

// Rebuilds graphics from what writeAll made. Images go into the context first under their ImageID,
// because a graphic holds just that number and looks the image up while it is read. An entry that
// gives no graphic is left out, so the result can be shorter than GraphicsList; callers compare
// sizes before they index it.
std::vector<std::shared_ptr<Graphic>> readAll(const fnd::Value& env, PropertyListImportContext& ctx) {
    for (const auto& i : env["ImageList"].arrayValue()) {
        auto r = ImageReference::fromPropertyList(i);
        ctx.setImageReference(r, i["ImageID"].integerValue());
    }
    std::vector<std::shared_ptr<Graphic>> out;
    // The last argument, true, asks for the written unique IDs to be kept, which jumps between
    // graphics and the ID check in the content test rely on.
    for (const auto& e : env["GraphicsList"].arrayValue())
        if (auto g = Graphic::graphicWithPropertyListRepresentation(e, &ctx, true)) out.push_back(g);
    // Runs in a loop of its own, once all the graphics exist, so that a reference may lead to a
    // graphic that stands later in the list.
    for (auto& g : out) g->restoreFromArchiveWithContext(&ctx);
    ctx.finishModelImport();
    return out;
}

}  // namespace

TEST(Archiving, EveryClassRoundTripsToTheSamePropertyList) {
    auto graphics = graphicsOfEveryClass(smallPNG());
    fnd::Value first = writeAll(graphics);
    // Through the XML codec too, so every value is one a file can hold.
    auto xml = fnd::writeXMLPropertyList(first);
    ASSERT_TRUE(xml.ok()) << xml.error().message();
    auto parsed = fnd::readPropertyList(*xml);
    ASSERT_TRUE(parsed.ok());
    PropertyListImportContext ctx;
    auto read = readAll(*parsed, ctx);
    EXPECT_TRUE(ctx.errors().empty()) << ctx.errorsDescription();
    ASSERT_EQ(read.size(), graphics.size());
    // Writing the read graphics again and comparing the two lists covers each written value
    // without naming it. The comparison is with the list from before the XML step, so a value
    // changed by the codec shows up as well.
    fnd::Value second = writeAll(read);
    EXPECT_EQ(first, second) << first.debugDescription() << "\n---\n" << second.debugDescription();
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        EXPECT_STREQ(read[i]->className(), graphics[i]->className());
        // Bounds are compared with a tolerance of 1e-9, while the property lists above must match
        // exactly.
        EXPECT_TRUE(draw::nearlyEqual(read[i]->geometricBounds(), graphics[i]->geometricBounds(), 1e-9)) << i;
    }
}

TEST(Archiving, ReadGraphicsKeepTheirContent) {
    auto graphics = graphicsOfEveryClass(smallPNG());
    PropertyListImportContext ctx;
    auto read = readAll(writeAll(graphics), ctx);
    // The checks below take graphics by position, up to index 7, so they depend on the order in
    // which graphicsOfEveryClass returns them. Adding a class in the middle of that list shifts
    // the indexes here.
    ASSERT_GE(read.size(), 8u);
    auto* shape = dynamic_cast<ShapedGraphic*>(read[0].get());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->shape()->shapeName(), "Circle");
    EXPECT_EQ(shape->textArea()->string(), "Hello <%Page%>");
    EXPECT_EQ(shape->notesString(), "a note");
    EXPECT_EQ(shape->userData()["key"].stringValue(), "value");
    EXPECT_EQ(shape->graphicName(), "First");
    ASSERT_TRUE(shape->link());
    EXPECT_EQ(shape->link()->url(), "https://example.com/");
    EXPECT_DOUBLE_EQ(shape->rotation(), 30);
    EXPECT_EQ(shape->fillStyle()->fillType(), FillStyleElement::LinearGradient);
    EXPECT_EQ(shape->strokeStyle()->linePattern(), 4);
    EXPECT_EQ(shape->magnetPositions().size(), 2u);
    EXPECT_EQ(shape->uniqueID(), graphics[0]->uniqueID());  // preserved when asked

    auto* image = dynamic_cast<SolidGraphic*>(read[1].get());
    ASSERT_TRUE(image && image->imageFill());
    ASSERT_TRUE(image->imageFill()->imageReference());
    // A non-null image shows that the PNG bytes were decoded again after the trip, not just that
    // the reference was found.
    EXPECT_NE(image->imageFill()->imageReference()->image(), nullptr);
    EXPECT_EQ(image->imageFill()->imageSizing(), ImageFill::Fit);
    EXPECT_TRUE(image->isLocked());
    EXPECT_EQ(image->link()->linkType(), Link::JumpLink);
    EXPECT_EQ(image->link()->documentJump()->type(), DocumentJump::PointJump);

    EXPECT_NE(dynamic_cast<const BezierShape*>(dynamic_cast<ShapedGraphic*>(read[2].get())->shape().get()), nullptr);
    auto* line = dynamic_cast<LineGraphic*>(read[3].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pointCount(), 3u);
    EXPECT_EQ(line->lineStyle()->headArrow()->lineEndName(), "FilledArrow");
    EXPECT_EQ(line->lineStyle()->tailArrow()->lineEndName(), "Ball");
    auto* group = dynamic_cast<Group*>(read[5].get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->graphics().size(), 2u);
    // The members must point back to the newly read group, not to the one that was written.
    EXPECT_EQ(group->graphics()[0]->group(), group);
    auto* table = dynamic_cast<TableGroup*>(read[7].get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_NE(table->graphicAtRow(1, 1), nullptr);
}

TEST(Archiving, WithoutPreserveUniqueIDCopiesTakeFreshIdentifiers) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    long id = g->getUID();
    auto copy = g->copy();
    ASSERT_TRUE(copy);
    // The copy has to report 0 before getUID is called on it; the number that call then gives must
    // differ from the original's.
    EXPECT_EQ(copy->uniqueID(), 0);
    EXPECT_NE(copy->getUID(), id);
}

TEST(Archiving, BadEntriesGiveNoGraphicAndAnError) {
    struct Case {
        const char* what;
        fnd::Value plist;
    };
    std::vector<Case> cases = {
        {"not a dictionary", fnd::Value("ShapedGraphic")},
        {"no class", fnd::dict({{"Bounds", "{{0, 0}, {1, 1}}"}})},
        {"unknown class", fnd::dict({{"Class", "NoSuchGraphic"}})},
    };
    for (const auto& c : cases) {
        // A new context for each case keeps the error count to that case: one bad entry gives one
        // error, whether the class is missing, unknown or there is no dictionary at all.
        PropertyListImportContext ctx;
        EXPECT_EQ(Graphic::graphicWithPropertyListRepresentation(c.plist, &ctx, false), nullptr) << c.what;
        EXPECT_EQ(ctx.errors().size(), 1u) << c.what;
    }
}

TEST(Archiving, MalformedValuesFallBackToSafeDefaults) {
    // Each entry is wrong in its own way, yet the graphic must still be read. The x in Bounds
    // gives an empty rectangle at the origin, not just a zero x; a rotation in words gives 0; an
    // outline that starts with a line of one coordinate gives a Rectangle; width -4 becomes 1 and
    // cap 9 becomes Butt; image 42 was never registered; and a run at 5 of length 9 lies beyond
    // the two characters of the text, which stays.
    fnd::Value plist = fnd::dict({{"Class", "ShapedGraphic"},
                                  {"Bounds", "{{x, 0}, {1, 1}}"},
                                  {"Rotation", "ninety"},
                                  {"Shape", fnd::dict({{"Name", "Bezier"}, {"Path", fnd::array({fnd::array({"L", 1})})}})},
                                  {"Style", fnd::dict({{"Stroke", fnd::dict({{"Element", "Stroke"}, {"Width", -4}, {"Cap", 9}})}})},
                                  {"ImageFill", fnd::dict({{"ImageID", 42}})},
                                  {"Text", fnd::dict({{"String", "ab"}, {"Runs", fnd::array({fnd::dict({{"Location", 5}, {"Length", 9}})})}})}});
    PropertyListImportContext ctx;
    auto g = Graphic::graphicWithPropertyListRepresentation(plist, &ctx, false);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->geometricBounds(), draw::Rect(0, 0, 0, 0));
    EXPECT_EQ(g->rotation(), 0);
    EXPECT_EQ(dynamic_cast<ShapedGraphic&>(*g).shape()->shapeName(), "Rectangle");
    EXPECT_EQ(g->strokeStyle()->lineWidth(), 1);
    EXPECT_EQ(g->strokeStyle()->lineCap(), draw::LineCapStyle::Butt);
    EXPECT_EQ(g->imageFill(), nullptr);  // a missing image is reported, not invented
    EXPECT_FALSE(ctx.errors().empty());
    EXPECT_EQ(g->textArea()->string(), "ab");
}

TEST(Archiving, JumpsToGraphicsAreBoundAfterTheRead) {
    auto target = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto source = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    source->setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithSelectedGraphic(target.get(), nullptr)), nullptr);
    PropertyListImportContext ctx;
    auto read = readAll(writeAll({target, source}), ctx);
    ASSERT_EQ(read.size(), 2u);
    ASSERT_TRUE(read[1]->link() && read[1]->link()->documentJump());
    // The original target is still alive at this point, so this tells a jump bound to the new
    // graphic from one that still leads to the old one.
    EXPECT_EQ(read[1]->link()->documentJump()->graphic(), read[0].get());
}

TEST(Archiving, ImagesAreSharedByIdentifier) {
    auto img = smallPNG();
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    a->setImageReference(img, nullptr);
    b->setImageReference(img, nullptr);
    fnd::Value env = writeAll({a, b});
    // Two graphics with the same image give one entry, and after reading both must hold the same
    // reference object, not two equal ones.
    EXPECT_EQ(env["ImageList"].size(), 1u);
    PropertyListImportContext ctx;
    auto read = readAll(env, ctx);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->imageFill()->imageReference(), read[1]->imageFill()->imageReference());
}

TEST(Archiving, UndecodableImageDataIsKeptForTheNextSave) {
    // Five bytes that are no PNG. The reference must still be made, with a null image and the
    // bytes untouched, so that saving the document again does not lose data that could not be
    // decoded.
    fnd::Bytes junk = {1, 2, 3, 4, 5};
    auto ref = ImageReference::fromPropertyList(fnd::dict({{"ImageID", 3}, {"Extension", "png"}, {"Data", fnd::Value(junk)}}));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->image(), nullptr);
    ASSERT_TRUE(ref->originalData());
    EXPECT_EQ(*ref->originalData(), junk);
    EXPECT_EQ(ref->propertyListRepresentation()["Data"].dataValue(), junk);
}

namespace {
// Made-up addresses serve as tokens to compare. The resolver ignores its model argument and looks
// at the name alone, so neither this pointer nor the model address set below is followed by it.
ZDLayer* const fakeLayer = reinterpret_cast<ZDLayer*>(0x10);
ZDLayer* resolveTestLayer(ZDModel*, const std::string& name) { return name == "Background" ? fakeLayer : nullptr; }
}  // namespace

TEST(Archiving, LayerActionsAreBoundByNameAfterTheRead) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto layers = std::make_shared<LayersActionLink>(std::vector<LayersActionLink::Entry>{
        {"Background", LayersActionLink::Toggle, nullptr}, {"Missing", LayersActionLink::Hide, nullptr}});
    g->setLink(Link::linkWithLayersActionLink(layers), nullptr);
    LayersActionLink::setLayerResolver(&resolveTestLayer);
    PropertyListImportContext ctx;
    ctx.setModel(reinterpret_cast<ZDModel*>(0x20));
    auto read = readAll(writeAll({g}), ctx);
    // The resolver is static and would stay set for later tests. It is cleared before the first
    // ASSERT, which could leave the test early.
    LayersActionLink::setLayerResolver(nullptr);
    ASSERT_EQ(read.size(), 1u);
    const auto& entries = read[0]->link()->layersActionLink()->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].layer, fakeLayer);
    EXPECT_EQ(entries[0].type, LayersActionLink::Toggle);
    // A name the resolver does not know leaves the layer null, but the entry stays in its place in
    // the list.
    EXPECT_EQ(entries[1].layer, nullptr);
    EXPECT_FALSE(LayersActionLink::visibilityAfterAction(LayersActionLink::Toggle, true));
    EXPECT_TRUE(LayersActionLink::visibilityAfterAction(LayersActionLink::None, true));
}
