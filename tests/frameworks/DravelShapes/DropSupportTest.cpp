// What drags, drops and pastes ask of the model: bounds with or without
// shadows and hidden graphics, a colour's target part under a point, the
// grid snapping of one graphic, and images held as aliases or dropped once
// nothing shows them.

#include <gtest/gtest.h>

#include <fstream>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "ZDModelTestSupport.h"
#include "foundation/UndoManager.h"

namespace {

// Adds the rectangle to the canvas without an undo record. The canvas shares ownership with the
// returned pointer.
std::shared_ptr<ShapedGraphic> box(ZDModel& canvas, draw::Rect r) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    canvas.addGraphic(g, nullptr);
    return g;
}

TEST(DropSupport, DrawingBoundsWithAndWithoutShadowsAndHiddenGraphics) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    // The fractional x makes the integral bounds differ from the exact ones, and it explains the
    // offset of 100 - 0.25 = 99.75 expected between the two boxes below.
    auto plain = box(*canvas, {0.25, 0, 10, 10});
    auto shadowed = box(*canvas, {100, 0, 10, 10});
    shadowed->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    auto hiddenLayer = canvas->addLayerAtCombinedIndex(0, nullptr);
    // The hidden box lies far from the others, so including it by mistake would enlarge the union
    // plainly.
    auto hidden = ShapedGraphic::graphicWithShapeName("Rectangle", {500, 500, 10, 10});
    hiddenLayer->addGraphic(hidden, nullptr);
    hiddenLayer->setIsVisible(false, nullptr);

    EXPECT_EQ(shadowed->drawingBoundsWithoutShadow(), draw::offsetRect(plain->drawingBoundsWithoutShadow(), 99.75, 0));
    EXPECT_TRUE(draw::containsRect(shadowed->drawingBounds(), shadowed->drawingBoundsWithoutShadow()));
    EXPECT_NE(shadowed->drawingBounds(), shadowed->drawingBoundsWithoutShadow());
    EXPECT_EQ(plain->drawingBounds(), plain->drawingBoundsWithoutShadow());

    const std::vector<std::shared_ptr<Graphic>> all = {plain, shadowed, hidden};
    struct Case {
        bool includeHidden, withShadow, integral;
        draw::Rect expected;
    };
    // The expected rectangles are built from each graphic's own bounds, so the cases test which
    // graphics and which bounds are chosen, not the size of a stroke or shadow.
    const draw::Rect visibleNoShadow = draw::unionRect(plain->drawingBoundsWithoutShadow(),
                                                       shadowed->drawingBoundsWithoutShadow());
    const draw::Rect visibleShadow = draw::unionRect(plain->drawingBounds(), shadowed->drawingBounds());
    const Case cases[] = {
        {false, false, false, visibleNoShadow},
        {false, true, false, visibleShadow},
        {false, true, true, draw::integralRect(visibleShadow)},
        {true, false, false, draw::unionRect(visibleNoShadow, hidden->drawingBoundsWithoutShadow())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZDModel::drawingBoundsForGraphics(all, c.includeHidden, c.withShadow, c.integral), c.expected)
            << c.includeHidden << c.withShadow << c.integral;
    // Leaving out the second argument must mean the same as passing true.
    EXPECT_EQ(ZDModel::integralDrawingBoundsForGraphics(all, true), ZDModel::integralDrawingBoundsForGraphics(all));
    // An empty list gives an empty rectangle even when all three flags are set.
    EXPECT_EQ(ZDModel::drawingBoundsForGraphics({}, true, true, true), draw::Rect{});
    // Graphics on no canvas count as shown.
    auto loose = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 4, 4});
    EXPECT_EQ(ZDModel::drawingBoundsForGraphics({loose}, false, true, false), loose->drawingBounds());
}

TEST(DropSupport, AColourTargetsTheTextTheStrokeOrTheWhole) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    auto g = box(*canvas, {0, 0, 100, 60});
    g->setTextContents("Hello", nullptr);
    auto bare = box(*canvas, {200, 0, 100, 60});
    bare->setStrokeStyleDraws(false, nullptr);
    struct Case {
        const Graphic* graphic;
        draw::Point at;
        int expected;
    };
    // The text sits in the middle of the 100 by 60 box, so (50, 30) hits it. A point 0.2 from the
    // left edge is on the stroke, and (5, 5) is inside but on neither. On bare the point at the
    // edge falls back to the whole graphic.
    const Case cases[] = {
        {g.get(), {50, 30}, Graphic::HighlightText},
        {g.get(), {0.2, 50}, Graphic::HighlightStroke},
        {g.get(), {5, 5}, Graphic::HighlightWhole},
        {bare.get(), {200.2, 50}, Graphic::HighlightWhole},  // no stroke drawn
    };
    for (const Case& c : cases) EXPECT_EQ(c.graphic->highlightStyleForPoint(c.at), c.expected) << c.at.x;
    EXPECT_TRUE(g->gridEdges());
    EXPECT_STREQ(TableStyleKey, "TableStyle");
}

TEST(DropSupport, ImagesFromFilesAreEmbeddedOrHeldAsAliases) {
    const fnd::Bytes png = zdtest::makePNG(4, 4, 10, 20, 30);
    const std::string path = ::testing::TempDir() + "/drop-support.png";
    // The stream is a temporary, destroyed at the end of this statement. The file is therefore
    // flushed and closed before the image is read from it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
    auto image = draw::Image::fromFile(path);
    ASSERT_TRUE(image);
    ZDPortfolio p;
    auto embedded = p.addImage(*image, path, false);
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(embedded->linkedPath().empty());
    ASSERT_TRUE(embedded->originalData());
    EXPECT_EQ(*embedded->originalData(), png);  // the file's own bytes
    EXPECT_EQ(embedded->extension(), "png");
    // Adding the same file again returns the existing reference instead of storing the picture
    // twice.
    EXPECT_EQ(p.addImage(*image, path, false), embedded);

    // The last argument asks for an alias, which keeps the path. The same file can thus be held
    // both ways, and the two references must stay distinct.
    auto alias = p.addImage(*image, path, true);
    ASSERT_NE(alias, nullptr);
    EXPECT_NE(alias, embedded);
    EXPECT_EQ(alias->linkedPath(), path);
    EXPECT_EQ(p.addImage(*image, path, true), alias);
    // Four calls have left two references, one embedded and one alias. The count is taken before
    // the in-memory image below is added.
    EXPECT_EQ(p.imageReferences().size(), 2u);
    EXPECT_NE(p.addImage(*image, "", false), nullptr);  // made in memory
    EXPECT_EQ(p.addImage(nullptr, path, true), nullptr);
    std::remove(path.c_str());
}

TEST(DropSupport, AnImageNothingShowsLeavesTheDocumentUndoably) {
    ZDPortfolio p;
    fnd::UndoManager um;
    // Grouping by event is off, so the test opens and closes the undo group itself and a single
    // undo reverts just the removal.
    um.setGroupsByEvent(false);
    auto canvas = p.addModelWithUndoManager(nullptr);
    auto ref = p.addImageReference(*ImageReference::referenceWithData(zdtest::makePNG(4, 4, 1, 2, 3), "png"));
    auto g = box(*canvas, {0, 0, 10, 10});
    g->setImageReference(ref, nullptr);
    // The shape still uses the image, so this call must leave the reference in the portfolio.
    p.removeImageReferenceIfUnused(ref, &um);
    EXPECT_EQ(p.imageReferenceForIdentifier(ref->identifier()), ref) << "still shown";
    g->setImageReference(nullptr, nullptr);
    um.beginUndoGrouping();
    // Now that no graphic shows the image, the reference goes. Undo must bring back the same
    // object, not a copy, since the shape or others may hold a pointer to it.
    p.removeImageReferenceIfUnused(ref, &um);
    um.endUndoGrouping();
    EXPECT_EQ(p.imageReferenceForIdentifier(ref->identifier()), nullptr);
    um.undo();
    EXPECT_EQ(p.imageReferenceForIdentifier(ref->identifier()), ref);
    um.redo();
    EXPECT_EQ(p.imageReferenceForIdentifier(ref->identifier()), nullptr);
}

}  // namespace

#include "DravelShapes/AsynchronousGraphicsAccumulator.h"
#include "foundation/RunLoop.h"

namespace {

TEST(AsynchronousGraphicsAccumulator, CompletesOnceWhenAllReportOrAtTheTimeOut) {
    auto clock = std::make_shared<fnd::ManualClock>(100);
    // The main run loop is shared by the whole process, so the manual clock set here is replaced
    // by a steady one at the end of the test.
    fnd::RunLoop::main().setClock(clock);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 1, 1});
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 1, 1});
    struct Case {
        const char* what;
        std::size_t count;
        int reports;          // each report gives one graphic (a, then b)
        double wait;          // seconds of the clock after the reports
        int completions;
        std::size_t graphics;
    };
    // The time-out is 6 seconds, so a wait of 5.9 completes nothing and 6.0 does. With one report
    // counted, the first of two completes the accumulator and the second is ignored, leaving one
    // graphic. A count of zero completes with an empty list.
    const Case cases[] = {
        {"all report", 2, 2, 0, 1, 2},
        {"one missing, before the time-out", 2, 1, 5.9, 0, 0},
        {"one missing, at the time-out", 2, 1, 6.0, 1, 1},
        {"more reports than counted", 1, 2, 10, 1, 1},
        {"nothing counted", 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        int completions = 0;
        std::size_t got = 0;
        // Watches the accumulator's lifetime without extending it.
        std::weak_ptr<AsynchronousGraphicsAccumulator> weak;
        {
            // The callback captures locals of this loop pass by reference, so it must have run
            // before the pass ends. The second advance of the clock sees to that for the
            // unfinished case.
            auto acc = AsynchronousGraphicsAccumulator::accumulator(6.0, c.count, [&](auto graphics) {
                ++completions;
                got = graphics.size();
            });
            weak = acc;
            // The explicit conversion gives both branches of the conditional a common pointer
            // type.
            for (int i = 0; i < c.reports; ++i) acc->accumulateGraphics({i == 0 ? std::shared_ptr<Graphic>(a) : b});
        }
        // The test's own pointer is gone by now, yet the time-out cases must still complete, so
        // the accumulator has to be kept alive until then by something other than its creator.
        clock->advance(c.wait);
        fnd::RunLoop::main().processPending();
        EXPECT_EQ(completions, c.completions) << c.what;
        EXPECT_EQ(got, c.graphics) << c.what;
        if (c.completions) {
            EXPECT_TRUE(weak.expired()) << c.what << ": kept after completing";
        }
        // For the case that waited 5.9 seconds this passes the time-out and brings its one
        // completion. For the others it shows that no late timer completes them again.
        clock->advance(10);
        fnd::RunLoop::main().processPending();
        EXPECT_EQ(completions, 1) << c.what << ": completes exactly once";
    }
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
}

}  // namespace

#include "DravelShapes/PropertyListContext.h"

namespace {

TEST(LayerContexts, LayersAreWrittenPerCanvasAndReadBackByIndex) {
    ZDPortfolio p;
    auto one = p.addModelWithUndoManager(nullptr);
    auto two = p.addModelWithUndoManager(nullptr);
    auto top = one->addLayerAtCombinedIndex(0, nullptr);
    top->setName("Top", nullptr);
    box(*one, {0, 0, 10, 10});  // on the active layer
    auto onTop = ShapedGraphic::graphicWithShapeName("Circle", {5, 5, 10, 10});
    top->addGraphic(onTop, nullptr);
    box(*two, {20, 20, 10, 10});
    PropertyListExportContext out(one.get(), true, true);
    for (const auto& l : one->layers()) out.beginLayerExport(l.get());
    out.beginLayerExport(two->layers().front().get());
    // The top layer was already exported in the loop over the first canvas. Repeating it must not
    // add a layer, which the size check below confirms.
    out.beginLayerExport(top.get());  // once only
    fnd::Value list;
    out.finishLayerExport(list);
    const fnd::Value& sheets = list["Sheets"];
    ASSERT_EQ(sheets.arrayValue().size(), 2u);
    EXPECT_EQ(sheets.arrayValue()[0][LayersKey].arrayValue().size(), one->layers().size());
    EXPECT_EQ(sheets.arrayValue()[1][LayersKey].arrayValue().size(), 1u);
    // Layer numbers count from 0 within each canvas, so the second canvas starts at 0 again. The
    // fallback of -1 makes a missing key fail.
    for (const fnd::Value& entry : sheets.arrayValue()[1][ZDModel::GraphicsListKey].arrayValue())
        EXPECT_EQ(entry["Layer"].integerValue(-1), 0);

    PropertyListImportContext in;
    in.setupLayerImport(list);
    ASSERT_GE(one->layers().size(), 2u);
    ZDLayer* a = one->layers()[0].get();
    ZDLayer* b = one->layers()[1].get();
    ZDLayer* shared = two->layers()[0].get();
    const std::vector<ZDLayer*> sharedLayers = {shared};
    // The canvas's own layers take the first numbers and the shared ones follow: 0 is a, 1 is b
    // and 2 is shared. A number past the end gives null.
    in.setLayersByIndex({a, b}, &sharedLayers);
    EXPECT_EQ(in.layerFromIdentifier(0, nullptr), a);
    EXPECT_EQ(in.layerFromIdentifier(1, nullptr), b);
    EXPECT_EQ(in.layerFromIdentifier(2, nullptr), shared);
    EXPECT_EQ(in.layerFromIdentifier(3, nullptr), nullptr);
    // Setting the layers replaces the former table, so b moves from 1 to 0 and number 1 no longer
    // finds anything.
    in.setLayersByIndex({b}, nullptr);  // a new sheet starts over
    EXPECT_EQ(in.layerFromIdentifier(0, nullptr), b);
    EXPECT_EQ(in.layerFromIdentifier(1, nullptr), nullptr);
}

}  // namespace
