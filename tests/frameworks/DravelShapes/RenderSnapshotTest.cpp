// Render snapshots: drawn on worker threads while the main thread changes
// and deletes the live graphics, they draw what the canvas was when taken.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "DravelShapes/Connection.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/GraphicCopier.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "ZDModelTestSupport.h"
#include "draw/Targets.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"

namespace {

// Renders a canvas directly and through a snapshot into equal bitmaps and counts the pixels that
// differ, so zero means the snapshot matches the canvas. Tests usually draw the live reference
// first, take the snapshot on the thread that owns the document, change or drop the live objects,
// and let a worker draw the snapshot before joining it. The second measure is
// fnd::backtraceRecordCount, which grows when a placed graphic is touched from the wrong thread.
// It is a running count, so tests compare it with a value read just before. The last test draws
// nothing and compares the property lists of style elements.
constexpr double kScale = 1.5;

// The background is white because nonWhitePixels counts whatever departs from it. Pictures to be
// compared must all come from here, since another scale, orientation or background would show up
// as differing pixels.
std::unique_ptr<draw::BitmapTarget> bitmap(draw::Size size) {
    draw::BitmapOptions o;
    o.scale = kScale;
    o.flipped = true;  // canvas coordinates: y down
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create(size, o);
    EXPECT_TRUE(t.ok());
    return std::move(*t);
}

// pixelsPerPoint has to match the scale bitmap gives its target, which is why both read kScale.
// The caller gets a value of its own and may alter it, as the selection test does.
ZDDrawingViewProperties printProperties() {
    ZDDrawingViewProperties p;
    p.pixelsPerPoint = kScale;
    p.isScreen = false;
    return p;
}

// Pixels that differ between two pictures of the same size.
long differingPixels(const draw::BitmapTarget& a, const draw::BitmapTarget& b) {
    draw::BitmapView va = a.pixels(), vb = b.pixels();
    // The -1 for unequal sizes fails both kinds of check made on the result: it is not equal to 0,
    // and it is not greater than 0 or 1000.
    if (va.width != vb.width || va.height != vb.height) return -1;
    long n = 0;
    // Each comparison adds 0 or 1, with no tolerance: a pixel off by one step in a single channel
    // counts as much as one of another colour.
    for (int y = 0; y < va.height; ++y)
        for (int x = 0; x < va.width; ++x) n += va.premultipliedAt(x, y) != vb.premultipliedAt(x, y);
    return n;
}

// A picture with nothing drawn on it gives 0, since opaque white is 0xFFFFFFFF with all four
// channels full. Tests use this to make sure they are not comparing two blank pictures.
long nonWhitePixels(const draw::BitmapTarget& a) {
    draw::BitmapView v = a.pixels();
    long n = 0;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) n += v.premultipliedAt(x, y) != 0xFFFFFFFFu;
    return n;
}

// Reads the live graphics, so call it on the thread the document belongs to; elsewhere it raises
// the backtrace count. The result is plain pixels, which later edits to the model do not alter.
std::unique_ptr<draw::BitmapTarget> drawLive(const ZDModel& model, draw::Size size, const ZDModelDrawingOptions& options = {}) {
    auto t = bitmap(size);
    drawModel(model, t->context(), printProperties(), options);
    return t;
}

// Each call draws into a target of its own, so workers calling it at the same time share nothing
// but the snapshot. Without a dirty rectangle the whole snapshot is drawn. The number of graphics
// drawn is dropped here; a test that needs it calls draw itself.
std::unique_ptr<draw::BitmapTarget> drawSnapshot(const ZDRenderSnapshot& s, draw::Size size,
                                                 const std::optional<draw::Rect>& dirty = std::nullopt) {
    auto t = bitmap(size);
    s.draw(t->context(), printProperties(), dirty);
    return t;
}

// A snapshot of the canvas taken now, drawn on a worker, draws what the
// canvas draws.
void expectSnapshotDrawsTheCanvas(const ZDModel& canvas, draw::Size size, const std::string& step) {
    auto live = drawLive(canvas, size);
    auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
    std::unique_ptr<draw::BitmapTarget> picture;
    std::thread([&] { picture = drawSnapshot(*snap, size); }).join();
    EXPECT_EQ(differingPixels(*live, *picture), 0) << step;
}

// Changes every graphic of the canvas in ways that show, then deletes them all.
void editAndDeleteEverything(ZDModel& model, fnd::UndoManager& um, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        // With three rounds each listed graphic is asked to move by 9 and 6 in total, and the red
        // part of its fill goes through 0, 0.1 and 0.2, so the picture keeps changing while a
        // worker may be drawing.
        for (Graphic* g : model.allGraphics()) {
            g->moveBy(3, 2, &um);
            g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.1 * r, 0.8, 0.3)), &um);
            if (auto* solid = dynamic_cast<SolidGraphic*>(g)) solid->setTextContents("changed " + std::to_string(r), &um);
        }
    }
    for (const auto& layer : model.layers()) {
        // Iterates over a copy, because deleting a graphic takes it out of the layer's own list.
        // The copied pointers also keep each graphic alive until its call has returned.
        auto graphics = layer->graphics();
        for (const auto& g : graphics) g->deleteGraphicWithUndoManager(&um);
    }
}

// SetUp runs ahead of each test body, so the main run loop is claimed by the test thread before
// any worker exists.
struct RenderSnapshotTest : ::testing::Test {
    void SetUp() override { fnd::RunLoop::main(); }  // this thread is the main thread
};

}  // namespace

TEST_F(RenderSnapshotTest, WorkerDrawsTheSnapshotWhileTheMainThreadEditsAndDeletes) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto before = drawLive(canvas, size);
    ASSERT_GT(nonWhitePixels(*before), 1000);
    std::size_t faults = fnd::backtraceRecordCount();

    auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
    // Both flags cross threads, hence atomic. `started` holds the edits back until the worker is
    // running, so that they can overlap its first picture; `gone` holds the second picture back
    // until the portfolio has been released.
    std::atomic<bool> started{false}, gone{false};
    std::unique_ptr<draw::BitmapTarget> fromWorker[2];
    // Keep ASSERT macros out of the stretch between here and the join: they return from the test,
    // and destroying a thread that was not joined ends the process.
    std::thread worker([&] {
        started = true;
        // The first picture while the main thread edits, the second once the document is gone.
        fromWorker[0] = drawSnapshot(*snap, size);
        // The deadline keeps the worker from spinning forever if the main thread never gets to set
        // `gone`. Once it passes, the second picture is drawn anyway and the join can finish.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!gone && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        fromWorker[1] = drawSnapshot(*snap, size);
    });
    while (!started) std::this_thread::yield();
    fnd::UndoManager um;
    zdtest::undoStep(um, [&] { editAndDeleteEverything(canvas, um, 3); });
    auto after = drawLive(canvas, size);
    // `canvas` refers to a model reached through a raw pointer in `doc`, so `after` has to be
    // drawn before this and the model left alone from here on.
    doc.portfolio.reset();
    gone = true;
    worker.join();

    // Shows that the edits were visible at all. Without it, the zero differences checked next
    // would also come out if the edits had changed nothing.
    EXPECT_GT(differingPixels(*before, *after), 1000) << "the edits change the picture";
    for (auto& picture : fromWorker) EXPECT_EQ(differingPixels(*before, *picture), 0);
    EXPECT_EQ(fnd::backtraceRecordCount(), faults) << "no live graphic was touched off the main thread";
}

// The worker draws each snapshot after the last, moving or rebuilding the
// last one's graphics, while the main thread goes on nudging and refilling
// the live ones and drawing them: each picture is the canvas when taken.
TEST_F(RenderSnapshotTest, AWorkerTakesTheLastSnapshotsGraphicsOverWhileTheMainThreadEdits) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    const std::size_t faults = fnd::backtraceRecordCount();
    constexpr int Rounds = 9;
    std::vector<std::shared_ptr<const ZDRenderSnapshot>> snapshots(Rounds);
    std::vector<std::unique_ptr<draw::BitmapTarget>> expected(Rounds), pictures(Rounds);
    std::atomic<int> taken{0};
    std::thread worker([&] {
        for (int r = 0; r < Rounds; ++r) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (taken.load() <= r && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            if (taken.load() <= r) return;
            pictures[r] = drawSnapshot(*snapshots[r], size);
            snapshots[r].reset();
        }
    });
    for (int r = 0; r < Rounds; ++r) {
        // Everything nudged; every third round one shape refilled as well.
        bool refill = r % 3 == 2;
        for (const auto& layer : canvas.layers())
            for (const auto& g : layer->graphics()) {
                g->moveBy(r % 2 ? -3 : 2, 1, nullptr);
                if (refill && !g->isLineGraphic() && !g->isGroup() && g->fillStyle()) {
                    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.1 * r, 0.5, 0.9)), nullptr);
                    refill = false;
                }
            }
        expected[r] = drawLive(canvas, size);
        snapshots[r] = ZDRenderSnapshot::snapshotOfModel(canvas);
        taken = r + 1;
        drawLive(canvas, size);
    }
    worker.join();
    for (int r = 0; r < Rounds; ++r) {
        ASSERT_NE(pictures[r], nullptr) << "round " << r;
        EXPECT_EQ(differingPixels(*expected[r], *pictures[r]), 0) << "round " << r;
    }
    EXPECT_EQ(fnd::backtraceRecordCount(), faults) << "no live graphic was touched off the main thread";
}

// A snapshot taken after a nudge, drawn only after a later snapshot of a
// real change was drawn and the snapshot before the nudge let go: it still
// draws the graphics as they were when it was taken (the list its graphic's
// was made from by the nudge is not mistaken for the later one's, wherever
// the allocator puts that).
TEST_F(RenderSnapshotTest, ASnapshotDrawnAfterALaterOneDrawsTheCanvasAsItWasTaken) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto drawOnAWorker = [&](const ZDRenderSnapshot& snap) {
        std::unique_ptr<draw::BitmapTarget> picture;
        std::thread([&] { picture = drawSnapshot(snap, size); }).join();
        return picture;
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        auto before = ZDRenderSnapshot::snapshotOfModel(canvas);
        drawOnAWorker(*before);
        for (const auto& layer : canvas.layers())
            for (const auto& g : layer->graphics()) g->moveBy(3, 2, nullptr);
        auto expected = drawLive(canvas, size);
        auto nudged = ZDRenderSnapshot::snapshotOfModel(canvas);
        before.reset();
        for (const auto& layer : canvas.layers())
            for (const auto& g : layer->graphics())
                if (!g->isLineGraphic() && !g->isGroup() && g->fillStyle())
                    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.07 * round, 0.3, 0.8)),
                                    nullptr);
        auto refilled = ZDRenderSnapshot::snapshotOfModel(canvas);
        EXPECT_EQ(differingPixels(*drawLive(canvas, size), *drawOnAWorker(*refilled)), 0);
        refilled.reset();
        EXPECT_EQ(differingPixels(*expected, *drawOnAWorker(*nudged)), 0);
    }
}

TEST_F(RenderSnapshotTest, TwoWorkersDrawOneSnapshotAtOnce) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.second;  // background colour, grid, shared layer
    draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto before = drawLive(canvas, size);
    auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
    std::unique_ptr<draw::BitmapTarget> pictures[2];
    // Each lambda fills its own slot of the array and draws through a const reference to the one
    // snapshot. Drawing must therefore not change anything in the snapshot without
    // synchronisation.
    std::thread a([&] { pictures[0] = drawSnapshot(*snap, size); });
    std::thread b([&] { pictures[1] = drawSnapshot(*snap, size); });
    a.join();
    b.join();
    for (auto& picture : pictures) EXPECT_EQ(differingPixels(*before, *picture), 0);
}

// The snapshot draws what drawModel draws, for the options it was taken with.
TEST_F(RenderSnapshotTest, DrawsWhatTheCanvasDrawsForEachOption) {
    auto doc = zdtest::buildRichDocument();
    doc.first->setBackgroundColor(draw::Color::calibratedRGB(0.9, 0.95, 1), nullptr);
    doc.first->setCanvasSizeIsMeasuredInPages(true, nullptr);
    GridInfo grid;
    grid.showsGrid = true;
    grid.gridSpacing = 12;
    grid.gridAbove = true;
    doc.first->setGridInfo(grid, nullptr);
    struct Case {
        const char* name;
        ZDModelDrawingOptions options;
    };
    ZDModelDrawingOptions printing;
    printing.printing = true;
    ZDModelDrawingOptions noMasters;
    noMasters.includeMasters = false;
    noMasters.drawPageBreaks = true;
    ZDModelDrawingOptions bare;
    bare.drawBackground = false;
    bare.drawGrid = false;
    // Starts as a copy of `printing`, so this case has both flags set, unlike the one that prints
    // without the non-printing layers.
    ZDModelDrawingOptions nonPrinting = printing;
    nonPrinting.includeNonPrintingLayers = true;
    const Case cases[] = {{"default", {}}, {"printing", printing}, {"no masters, page breaks", noMasters},
                          {"no background or grid", bare}, {"non-printing layers", nonPrinting}};
    // Two canvases with five sets of options give ten comparisons. The options go in when the
    // snapshot is taken; its draw call receives none, so it has to remember them.
    for (ZDModel* canvas : {doc.first, doc.second})
        for (const Case& c : cases) {
            draw::Size size = canvas->drawingRectWithPageSize(canvas->pageSize(), false).size;
            auto live = drawLive(*canvas, size, c.options);
            auto snap = ZDRenderSnapshot::snapshotOfModel(*canvas, c.options);
            EXPECT_EQ(differingPixels(*live, *drawSnapshot(*snap, size)), 0) << c.name << " on " << canvas->sheetTitle();
        }
}

TEST_F(RenderSnapshotTest, HiddenLayersAreLeftOutAsTheyWereWhenTaken) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    ZDLayer* own = canvas.layers()[0].get();
    own->setIsVisible(false, nullptr);
    auto hidden = ZDRenderSnapshot::snapshotOfModel(canvas);
    own->setIsVisible(true, nullptr);
    auto shown = ZDRenderSnapshot::snapshotOfModel(canvas);
    // The layer's own list holds a group as one entry, so graphicCount must count a group once and
    // not add its members.
    EXPECT_EQ(shown->graphicCount(), hidden->graphicCount() + own->graphics().size());
    draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    // Puts the canvas back into the state `hidden` was taken in, so that the live picture is a
    // fair reference. The layer has been shown in between, which the snapshot must not have
    // noticed.
    own->setIsVisible(false, nullptr);
    EXPECT_EQ(differingPixels(*drawLive(canvas, size), *drawSnapshot(*hidden, size)), 0);
}

TEST_F(RenderSnapshotTest, GraphicsAreDrawnInTheOrderGivenAndOnlyWhereDirty) {
    // Red spans 10 to 50 and blue 30 to 70 on both axes, so (40, 40) lies in both and (15, 15) in
    // red alone. Strokes are turned off so that the sampled points show pure fill.
    auto red = zdtest::shape("Rectangle", {10, 10, 40, 40});
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    red->setStrokeStyleDraws(false, nullptr);
    auto blue = zdtest::shape("Rectangle", {30, 30, 40, 40});
    blue->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1)), nullptr);
    blue->setStrokeStyleDraws(false, nullptr);
    auto far = zdtest::shape("Circle", {150, 150, 20, 20}, "far");

    auto snap = ZDRenderSnapshot::snapshotOfGraphics({red, blue, far});
    EXPECT_FALSE(snap->isOfModel());
    EXPECT_EQ(snap->graphicCount(), 3u);
    EXPECT_TRUE(draw::containsRect(snap->drawingBounds(), draw::unionRect(red->drawingBounds(), far->drawingBounds())));
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 1, 0)), nullptr);  // after: not seen

    std::size_t drawn = 0;
    std::unique_ptr<draw::BitmapTarget> picture;
    std::thread worker([&] {
        picture = bitmap({200, 200});
        // The far circle starts at 150 and this rectangle ends at 100, so two of the three
        // graphics are drawn.
        drawn = snap->draw(picture->context(), printProperties(), draw::Rect{0, 0, 100, 100});
    });
    worker.join();
    EXPECT_EQ(drawn, 2u) << "the far circle does not meet the dirty rectangle";
    draw::Rgba8 overlap = picture->colorAtPoint({40, 40});
    // The limits of 200 and 60 leave room for colour conversion while still telling full from
    // absent.
    EXPECT_GT(overlap.b, 200) << "the later graphic is in front";
    EXPECT_LT(overlap.r, 60);
    draw::Rgba8 redOnly = picture->colorAtPoint({15, 15});
    EXPECT_GT(redOnly.r, 200) << "the colour when taken";
    EXPECT_LT(redOnly.g, 60);
    // Of the three graphics only the circle, at 150 to 170, reaches into 140 to 180. Pixels here
    // show that it is in the snapshot and was merely skipped before.
    EXPECT_GT(nonWhitePixels(*drawSnapshot(*snap, {200, 200}, draw::Rect{140, 140, 40, 40})), 0);
}

TEST_F(RenderSnapshotTest, SelectionOfTheViewIsNotDrawn) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
    ZDDrawingViewProperties withSelection = printProperties();
    withSelection.drawSelection = true;
    // Claims that every graphic is selected. Both pictures come from one snapshot, so a selection
    // mark would be the difference between them.
    withSelection.isSelected = [](const Graphic&) { return true; };
    auto plain = drawSnapshot(*snap, size);
    auto selected = bitmap(size);
    std::thread worker([&] { snap->draw(selected->context(), withSelection); });
    worker.join();
    EXPECT_EQ(differingPixels(*plain, *selected), 0);
}

// Touching a live graphic from another thread is recorded; a graphic of no
// document belongs to whoever holds it.
TEST_F(RenderSnapshotTest, LiveGraphicsTouchedOffTheMainThreadAreRecorded) {
    auto doc = zdtest::buildRichDocument();
    std::shared_ptr<Graphic> live = doc.first->layers()[0]->graphics()[0];
    auto loose = zdtest::shape("Circle", {0, 0, 30, 30}, "mine");
    auto t = bitmap({100, 100});
    struct Touch {
        const char* name;
        std::function<void(Graphic&)> touch;
    };
    const Touch touches[] = {
        {"draw", [&](Graphic& g) { g.drawWithViewSettings(t->context(), printProperties()); }},
        {"move", [](Graphic& g) { g.moveBy(1, 1, nullptr); }},
        {"archive", [](Graphic& g) { (void)g.propertyListRepresentation(nullptr); }},
    };
    for (const Touch& c : touches) {
        std::size_t before = fnd::backtraceRecordCount();
        fnd::LogCapture capture;
        std::thread([&] { c.touch(*live); }).join();
        EXPECT_GE(fnd::backtraceRecordCount(), before + 1) << c.name;
        EXPECT_TRUE(capture.contains("off its document's thread")) << c.name;
        before = fnd::backtraceRecordCount();
        std::thread([&] { c.touch(*loose); }).join();
        EXPECT_EQ(fnd::backtraceRecordCount(), before) << c.name << " of a graphic on no canvas";
        // On the main thread: no fault of the document's thread. (A text the
        // worker laid out above is laid out again here, which is recorded too.)
        fnd::LogCapture onMain;
        c.touch(*live);
        EXPECT_FALSE(onMain.contains("off its document's thread")) << c.name << " on the main thread";
    }
    std::size_t before = fnd::backtraceRecordCount();
    fnd::LogCapture capture;
    std::thread([&] { drawModel(*doc.first, t->context(), printProperties()); }).join();
    EXPECT_GT(fnd::backtraceRecordCount(), before) << "drawing a live canvas";
}

// Identifiers may repeat across canvases: a label on a shared layer's line
// is placed on that line in the snapshot, not on the canvas's graphic that
// carries the same identifier.
TEST_F(RenderSnapshotTest, SharedLayerLabelsStayOnTheirOwnCanvasLines) {
    ZDPortfolio p;
    p.disallowNotifications();
    auto master = p.addMasterModelWithUndoManager(nullptr);
    auto canvas = p.addModelAtIndex(0, nullptr);
    auto line = LineGraphic::lineWithPoints({{40, 300}, {320, 300}});
    master->layers()[0]->addGraphic(line, nullptr);
    auto label = zdtest::shape("Rectangle", {0, 0, 30, 14});
    label->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    master->layers()[0]->addGraphic(label, nullptr);
    // The label is attached at x 180, halfway along the line from 40 to 320.
    label->setLabelConnection(line->createConnectionAtPoint({180, 300}, -1), nullptr);
    canvas->addMasterModel(master, 1, nullptr);
    auto other = LineGraphic::lineWithPoints({{40, 60}, {320, 60}});
    canvas->layers()[0]->addGraphic(other, nullptr);
    // Copied once both lines are on their canvases. They lie at y 300 and y 60, so a label placed
    // on the wrong one would be 240 away and the pictures would differ.
    other->setUniqueID(line->getUID());  // the same identifier on the two canvases
    p.allowNotifications();
    draw::Size size = canvas->drawingRectWithPageSize(canvas->pageSize(), false).size;
    auto live = drawLive(*canvas, size);
    auto snap = ZDRenderSnapshot::snapshotOfModel(*canvas);
    std::unique_ptr<draw::BitmapTarget> picture;
    std::thread([&] { picture = drawSnapshot(*snap, size); }).join();
    EXPECT_EQ(differingPixels(*live, *picture), 0);
}

// A document a worker makes is the worker's: it draws it freely, and once it
// hands the document over, the receiving thread does.
TEST_F(RenderSnapshotTest, ADocumentBelongsToTheThreadThatMadeItUntilHandedOver) {
    std::unique_ptr<zdtest::RichDocument> doc;
    std::size_t before = fnd::backtraceRecordCount();
    auto picture = bitmap({600, 800});
    std::thread([&] {
        doc = std::make_unique<zdtest::RichDocument>(zdtest::buildRichDocument());
        drawModel(*doc->first, picture->context(), printProperties());
        doc->first->layers()[0]->graphics()[0]->moveBy(5, 5, nullptr);
    }).join();
    EXPECT_EQ(fnd::backtraceRecordCount(), before) << "the worker's own document";

    fnd::LogCapture capture;
    drawModel(*doc->first, picture->context(), printProperties());
    EXPECT_GT(fnd::backtraceRecordCount(), before) << "not handed over yet";

    // Called by the receiving thread, since that is the one that becomes the owner. The baseline
    // is read again afterwards because the draw before the handover raised it.
    doc->portfolio->moveToCurrentThread();
    before = fnd::backtraceRecordCount();
    drawModel(*doc->first, picture->context(), printProperties());
    auto snap = ZDRenderSnapshot::snapshotOfModel(*doc->first);
    EXPECT_EQ(fnd::backtraceRecordCount(), before) << "handed over to this thread";
    std::thread([&] { doc->first->layers()[0]->graphics()[0]->moveBy(5, 5, nullptr); }).join();
    EXPECT_EQ(fnd::backtraceRecordCount(), before + 1) << "the worker gave it away";
}

// Text tags take their values from the document; the snapshot draws them as
// they were when it was taken, and the tag's value changing later does not show.
TEST_F(RenderSnapshotTest, TextTagsAreDrawnAsTheyReadWhenTaken) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    auto titled = zdtest::shape("Rectangle", {40, 300, 200, 40}, "<%Canvas Title%>");
    // Puts a tag inside a group, so that tags of nested members have to be resolved for the
    // snapshot too.
    auto group = Group::groupWithGraphics({zdtest::shape("Rectangle", {40, 360, 200, 40}, "on <%Layer Name%>")});
    canvas.layers()[0]->addGraphics({titled, group}, nullptr);
    draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto live = drawLive(canvas, size);
    auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
    canvas.setSheetTitle("Renamed afterwards", nullptr);
    std::unique_ptr<draw::BitmapTarget> picture;
    std::thread([&] { picture = drawSnapshot(*snap, size); }).join();
    EXPECT_EQ(differingPixels(*live, *picture), 0);
    EXPECT_GT(differingPixels(*live, *drawLive(canvas, size)), 0) << "the new title shows on the canvas";
}

// A snapshot taken from the same graphics as a finished one takes its built
// graphics over; any change, to the graphics, their resolved text tags or
// their order, gives graphics built afresh, and two snapshots alive at once
// never share theirs.
// A snapshot drawn a band of rows at a time (only the graphics that meet
// each band, unclipped) draws within each band what it draws whole: for the first
// snapshot of a canvas, one that takes the last one's graphics over as
// they are, one that moves them over after a move across the bands, and
// one that builds a changed graphic anew.
TEST_F(RenderSnapshotTest, ASnapshotDrawnInBandsDrawsWhatItDrawsWhole) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    auto mover = zdtest::shape("Rectangle", {40, 20, 120, 30}, "moves across the bands");
    mover->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    canvas.layers()[0]->addGraphic(mover, nullptr);
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    const double bandRows = 40;  // 60 pixels at the test's scale
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
        std::unique_ptr<draw::BitmapTarget> whole;
        std::vector<std::unique_ptr<draw::BitmapTarget>> bands;
        std::thread([&] {
            for (double top = 0; top < size.height; top += bandRows) {
                const draw::Rect band{0, top, size.width, bandRows};
                auto t = bitmap(size);
                snap->draw(t->context(), printProperties(), band);
                bands.push_back(std::move(t));
            }
            whole = drawSnapshot(*snap, size);
        }).join();
        const draw::BitmapView w = whole->pixels();
        long differing = 0;
        for (int y = 0; y < w.height; ++y) {
            const draw::BitmapView b = bands[std::min<std::size_t>(bands.size() - 1, y / (bandRows * kScale))]->pixels();
            for (int x = 0; x < w.width; ++x) differing += w.premultipliedAt(x, y) != b.premultipliedAt(x, y);
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(nonWhitePixels(*whole), 0);
    };
    check("first");
    check("taken over unchanged");
    mover->moveBy(10, 2 * bandRows + 7, nullptr);
    check("moved across two bands");
    check("taken over after the move");
    mover->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.2, 0.4, 1)), nullptr);
    mover->moveBy(0, -bandRows, nullptr);
    check("changed and moved back a band");
}

TEST_F(RenderSnapshotTest, LaterSnapshotsDrawTheGraphicsAsTheyAreNow) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    auto titled = zdtest::shape("Rectangle", {40, 300, 200, 40}, "<%Canvas Title%>");
    canvas.layers()[0]->addGraphic(titled, nullptr);
    // Wrapped texts, whose layouts a later snapshot takes over where they still fit.
    auto wrapped = zdtest::shape("Rectangle", {260, 300, 90, 70}, "a text that wraps in its shape");
    auto other = zdtest::shape("Rectangle", {360, 300, 90, 70}, "another one, wrapped too");
    canvas.layers()[0]->addGraphic(wrapped, nullptr);
    canvas.layers()[0]->addGraphic(other, nullptr);
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto sameAsLive = [&](const char* step) { expectSnapshotDrawsTheCanvas(canvas, size, step); };
    sameAsLive("first");
    sameAsLive("again, unchanged");
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"text", [&] { titled->setTextContents("Another text", nullptr); }},
        {"fill", [&] { titled->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0.5, 1)), nullptr); }},
        {"moved", [&] { titled->moveBy(30, 10, nullptr); }},
        {"tag", [&] {
             titled->setTextContents("<%Canvas Title%>", nullptr);
             sameAsLive("tag before");
             canvas.setSheetTitle("A new title", nullptr);
         }},
        {"wrapped text narrower", [&] { wrapped->setBounds({260, 300, 60, 70}, nullptr); }},
        {"wrapped text larger", [&] { wrapped->textArea()->scaleText(1.4, nullptr); }},
        {"wrapped texts exchanged", [&] {
             const draw::AttributedString a = wrapped->textArea()->contents();
             wrapped->textArea()->setContents(other->textArea()->contents(), nullptr);
             other->textArea()->setContents(a, nullptr);
         }},
        {"wrapped texts moved", [&] {
             wrapped->moveBy(-20, 30, nullptr);
             other->moveBy(15, 25, nullptr);
         }},
        {"order", [&] { canvas.layers()[0]->moveGraphic(*titled, canvas.layers()[0]->graphicCount() - 1, nullptr); }},
        {"deleted", [&] { titled->deleteGraphicWithUndoManager(nullptr); }},
    };
    for (const Step& s : steps) {
        s.change();
        sameAsLive(s.name);
        sameAsLive(s.name);
    }

    // Two snapshots of the same graphics drawn at once on two workers.
    auto live = drawLive(canvas, size);
    sameAsLive("warm");
    auto a = ZDRenderSnapshot::snapshotOfModel(canvas);
    auto b = ZDRenderSnapshot::snapshotOfModel(canvas);
    std::unique_ptr<draw::BitmapTarget> pa, pb;
    for (int round = 0; round < 3; ++round) {
        std::thread ta([&] { pa = drawSnapshot(*a, size); });
        std::thread tb([&] { pb = drawSnapshot(*b, size); });
        ta.join();
        tb.join();
        EXPECT_EQ(differingPixels(*live, *pa), 0);
        EXPECT_EQ(differingPixels(*live, *pb), 0);
    }
}

// Copies of texts (their strings sharing runs with their originals') and
// their originals, one of them in a group: after each edit of either side
// every snapshot draws each graphic's own text, as the canvas does.
TEST_F(RenderSnapshotTest, CopiesOfTextsAndTheirOriginalsDrawTheirOwnTextsAfterEachEdit) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    ZDLayer& layer = *canvas.layers()[0];
    fnd::UndoManager um;
    auto first = zdtest::shape("Rectangle", {40, 300, 120, 40}, "first text");
    auto second = zdtest::shape("Circle", {180, 300, 120, 60}, "second, a text that wraps");
    auto member = zdtest::shape("Rectangle", {320, 300, 100, 40}, "in a group");
    layer.addGraphics({first, second, Group::groupWithGraphics({member})}, nullptr);
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto sameAsLive = [&](const std::string& step) { expectSnapshotDrawsTheCanvas(canvas, size, step); };
    sameAsLive("first");
    std::vector<std::shared_ptr<Graphic>> copies;
    auto copyOf = [&](std::size_t i) { return std::static_pointer_cast<SolidGraphic>(copies.at(i)); };
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"duplicated", [&] {
             zdtest::undoStep(um, [&] {
                 // Copied as Duplicate copies them.
                 GraphicCopier copier;
                 for (const auto& g : std::vector<std::shared_ptr<Graphic>>(layer.graphics())) {
                     auto c = g->copiesDirectly() ? g->copiedDirectly(copier, nullptr) : g->copy();
                     ASSERT_NE(c, nullptr);
                     c->moveBy(0, 90, nullptr);
                     copies.push_back(c);
                 }
                 layer.addGraphics(copies, &um);
             });
         }},
        {"a copy's text", [&] { copyOf(0)->setTextContents("the copy's own", &um); }},
        {"an original's text", [&] { second->setTextContents("second, edited", &um); }},
        {"a copy restyled", [&] {
             copyOf(1)->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.2, 0.1)), &um);
         }},
        {"a copy moved", [&] { copyOf(1)->moveBy(25, 5, &um); }},
        {"the move undone", [&] { um.undo(); }},
        {"the restyle and the texts undone", [&] {
             um.undo();
             um.undo();
             um.undo();
         }},
        {"a copy deleted", [&] { copyOf(0)->deleteGraphicWithUndoManager(&um); }},
        {"the delete undone", [&] { um.undo(); }},
        {"the duplicate undone", [&] { um.undo(); }},
    };
    for (const Step& s : steps) {
        s.change();
        sameAsLive(s.name);
        sameAsLive(std::string(s.name) + ", again");
    }
}

// Shapes and a line copied as Duplicate copies them, then changed, or their
// originals changed, before the first snapshot that takes the copies: a
// copy that has only moved since it was made is taken as its original's
// list with its own identifier and place; any other change on either side
// makes the copy's list its own. Each snapshot, drawn on a worker (taking the
// last one's graphics over), draws what the canvas draws.
TEST_F(RenderSnapshotTest, CopiesChangedBeforeTheirFirstSnapshotDrawAsTheyAreNow) {
    auto doc = zdtest::buildRichDocument();
    const std::vector<std::shared_ptr<Graphic>> originals{zdtest::shape("Rectangle", {40, 300, 120, 40}, "first"),
                                                          zdtest::shape("Circle", {180, 300, 120, 60}, "second"),
                                                          zdtest::shape("Diamond", {320, 300, 100, 60}),
                                                          LineGraphic::lineWithPoints({{40, 380}, {200, 350}, {300, 390}})};
    auto& first = static_cast<ShapedGraphic&>(*originals[0]);
    auto& second = static_cast<ShapedGraphic&>(*originals[1]);
    auto& third = static_cast<ShapedGraphic&>(*originals[2]);
    auto& line = static_cast<LineGraphic&>(*originals[3]);
    ZDModel& canvas = *doc.first;
    ZDLayer& layer = *canvas.layers()[0];
    layer.addGraphics(originals, nullptr);
    fnd::UndoManager um;
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto sameAsLive = [&](const std::string& step) { expectSnapshotDrawsTheCanvas(canvas, size, step); };
    sameAsLive("first");
    auto red = [] { return FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.2, 0.1)); };
    std::vector<std::shared_ptr<Graphic>> copies;
    auto copyOf = [&](std::size_t i) { return std::static_pointer_cast<ShapedGraphic>(copies.at(i)); };
    auto lineCopy = [&] { return std::static_pointer_cast<LineGraphic>(copies.at(3)); };
    struct Row {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"nothing but the Duplicate's move", [] {}},
        {"a copy moved again", [&] { copies[0]->moveBy(15, 5, &um); }},
        {"a copy refilled", [&] { copyOf(1)->setFillStyle(red(), &um); }},
        {"an original refilled", [&] { second.setFillStyle(red(), &um); }},
        {"a copy resized", [&] { copies[2]->setBounds({330, 400, 160, 30}, &um); }},
        {"a copy rotated", [&] { copies[0]->setRotation(30, &um); }},
        {"a copy's text changed", [&] { copyOf(1)->setTextContents("the copy's", &um); }},
        {"the line's copy moved again", [&] { lineCopy()->moveBy(-20, 10, &um); }},
        {"the line's copy reshaped", [&] { lineCopy()->setPoints({{50, 470}, {120, 500}, {310, 440}}, &um); }},
        {"the line's copy restroked", [&] {
             lineCopy()->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(5), &um);
         }},
        {"the line reshaped", [&] { line.setPoints({{40, 380}, {150, 330}, {300, 400}}, &um); }},
        {"an original's text changed", [&] { first.setTextContents("first, edited", &um); }},
        {"an original moved", [&] { third.moveBy(0, -20, &um); }},
        {"a copy locked", [&] { copies[2]->setIsLocked(true, &um); }},
        {"an original deleted", [&] { second.deleteGraphicWithUndoManager(&um); }},
    };
    for (const Row& row : rows) {
        zdtest::undoStep(um, [&] {
            GraphicCopier copier;
            std::vector<std::shared_ptr<Graphic>> made;
            for (const auto& g : originals) {
                ASSERT_TRUE(g->copiesDirectly());
                auto c = g->copiedDirectly(copier, nullptr);
                ASSERT_NE(c, nullptr);
                c->moveBy(10, 90, nullptr);
                made.push_back(c);
                copies.push_back(c);
            }
            layer.addGraphics(made, &um);
        });
        zdtest::undoStep(um, row.change);
        sameAsLive(row.name);
        sameAsLive(std::string(row.name) + ", again");
        while (um.canUndo()) um.undo();
        copies.clear();
        sameAsLive(std::string(row.name) + ", undone");
    }
}

// Copies made as Duplicate makes them of graphics whose drawing depends on
// more than their own lists (a group holding a line, a line attached to
// shapes, a shape others attach to, a jump), then edits that leave them in
// place or move what lines are attached to: each snapshot, drawn on a
// worker twice a step (the second taking the first one's graphics over
// with nothing changed), draws what the canvas draws.
TEST_F(RenderSnapshotTest, DuplicatesOfLinesGroupsAndAttachedShapesDrawWhatTheCanvasDraws) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    ZDLayer& layer = *canvas.layers()[0];
    fnd::UndoManager um;
    auto inGroup = LineGraphic::lineWithPoints({{40, 320}, {140, 360}});
    auto grouped = Group::groupWithGraphics({inGroup, zdtest::shape("Circle", {150, 320, 40, 40}, "g")});
    auto crossing = LineGraphic::lineWithPoints({{90, 290}, {90, 390}});
    auto from = zdtest::shape("Rectangle", {220, 300, 60, 40}, "from");
    auto to = zdtest::shape("Rectangle", {340, 330, 60, 40}, "to");
    auto joining = LineGraphic::lineWithPoints({{280, 320}, {340, 350}});
    layer.addGraphics({grouped, crossing, from, to, joining}, nullptr);
    joining->setTail(from.get(), nullptr);
    joining->setHead(to.get(), nullptr);
    std::vector<std::shared_ptr<Graphic>> alone;
    for (const auto& g : layer.graphics())
        if (g != crossing && g != from && g != to && g != joining) alone.push_back(g);
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto sameAsLive = [&](const std::string& step) { expectSnapshotDrawsTheCanvas(canvas, size, step); };
    sameAsLive("first");
    // Copies of those graphics, as Duplicate makes them, moved by an offset.
    auto duplicate = [&](const std::vector<std::shared_ptr<Graphic>>& originals, double dx, double dy) {
        zdtest::undoStep(um, [&] {
            GraphicCopier copier;
            std::vector<std::shared_ptr<Graphic>> copies;
            for (const auto& g : originals) {
                auto c = g->copiesDirectly() ? g->copiedDirectly(copier, nullptr) : g->copy();
                ASSERT_NE(c, nullptr);
                c->moveBy(dx, dy, nullptr);
                copies.push_back(c);
            }
            layer.addGraphics(copies, &um);
        });
    };
    auto jump = zdtest::shape("Rectangle", {420, 300, 60, 40}, "jump");
    jump->setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithModel(doc.second)), nullptr);
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"the graphics nothing is attached to duplicated", [&] { duplicate(alone, 0, 120); }},
        {"a shape a line is attached to moved", [&] { zdtest::undoStep(um, [&] { from->moveBy(0, 15, &um); }); }},
        {"the group's line reshaped",
         [&] { zdtest::undoStep(um, [&] { inGroup->setPoints({{40, 330}, {120, 380}, {140, 330}}, &um); }); }},
        {"the attached shapes duplicated without their line", [&] { duplicate({from, to}, 30, 60); }},
        {"the attached line duplicated alone", [&] { duplicate({joining}, 10, 10); }},
        {"the crossing line duplicated over the group's copy", [&] { duplicate({crossing}, 0, 120); }},
        {"a jump added and duplicated", [&] {
             zdtest::undoStep(um, [&] { layer.addGraphic(jump, &um); });
             duplicate({jump}, 0, 60);
         }},
        {"the jump and the crossing line's copy undone", [&] {
             for (int k = 0; k < 3; ++k) um.undo();
         }},
        {"the first edits undone", [&] {
             for (int k = 0; k < 5; ++k) um.undo();
         }},
    };
    for (const Step& s : steps) {
        s.change();
        sameAsLive(s.name);
        sameAsLive(std::string(s.name) + ", again");
    }
}

// A line that hops over the lines it crosses draws its hops in a snapshot
// as on the canvas, wherever it sits: at the top of its layer or inside
// groups, a subgraph or a table, with the lines it crosses inside the same
// group or outside it.
TEST_F(RenderSnapshotTest, LinesWithHopsDrawTheirHopsAsOnTheCanvas) {
    const int Every = 100, Beneath = 1;
    auto hopping = [](int type) {
        auto l = LineGraphic::lineWithPoints({{40, 340}, {300, 340}});
        l->setHopType(type, nullptr);
        return l;
    };
    auto crossing = [](double x) { return LineGraphic::lineWithPoints({{x, 300}, {x, 380}}); };
    auto circle = [] { return zdtest::shape("Circle", {320, 320, 40, 40}); };
    struct Case {
        const char* name;
        // The graphics of the layer, back to front, and the hopping line.
        std::function<std::vector<std::shared_ptr<Graphic>>(std::shared_ptr<LineGraphic>)> graphics;
        int hopType;
    } cases[] = {
        {"at the top, over every line", [&](auto l) { return std::vector<std::shared_ptr<Graphic>>{crossing(100), l, crossing(200)}; }, Every},
        {"at the top, over the lines beneath it", [&](auto l) { return std::vector<std::shared_ptr<Graphic>>{crossing(100), l, crossing(200)}; }, Beneath},
        {"in a group, over the lines outside it", [&](auto l) {
             return std::vector<std::shared_ptr<Graphic>>{crossing(100), Group::groupWithGraphics({l, circle()}), crossing(200)};
         }, Every},
        {"in a group with the lines it crosses", [&](auto l) {
             return std::vector<std::shared_ptr<Graphic>>{crossing(100), Group::groupWithGraphics({crossing(150), l, crossing(250)})};
         }, Every},
        {"in a group in a group", [&](auto l) {
             auto inner = Group::groupWithGraphics({l, circle()});
             return std::vector<std::shared_ptr<Graphic>>{crossing(100), Group::groupWithGraphics({inner, crossing(250)}), crossing(200)};
         }, Every},
        {"in a subgraph", [&](auto l) {
             auto sub = std::make_shared<Subgraph>();
             sub->setGraphics({l, crossing(150)}, nullptr);
             return std::vector<std::shared_ptr<Graphic>>{crossing(100), sub, crossing(200)};
         }, Every},
        {"in a table", [&](auto l) {
             auto table = TableGroup::tableWithGraphics({zdtest::shape("Rectangle", {0, 0, 10, 10}), l},
                                                        {30, 300, 300, 80}, 1, {80}, 2, {40, 260});
             return std::vector<std::shared_ptr<Graphic>>{crossing(100), table, crossing(200)};
         }, Every},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = zdtest::buildRichDocument();
        ZDModel& canvas = *doc.first;
        ZDLayer& layer = *canvas.layers()[0];
        auto line = hopping(c.hopType);
        auto graphics = c.graphics(line);
        ASSERT_TRUE(std::all_of(graphics.begin(), graphics.end(), [](const auto& g) { return g != nullptr; }));
        layer.addGraphics(graphics, nullptr);
        // A line of another layer (beneath) crossing it: hopped over by none.
        auto other = canvas.addLayerAtCombinedIndex(canvas.combinedLayers().size(), nullptr);
        ASSERT_NE(other, nullptr);
        other->addGraphic(crossing(280), nullptr);
        const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
        expectSnapshotDrawsTheCanvas(canvas, size, "canvas");
        // The hops are drawn at all: without them the canvas differs.
        auto withHops = drawLive(canvas, size);
        line->setHopType(0, nullptr);
        auto without = drawLive(canvas, size);
        line->setHopType(c.hopType, nullptr);
        EXPECT_GT(differingPixels(*withHops, *without), 0) << "no hop drawn on the canvas";
        // The canvas's graphics back to front, as an export takes them: kept
        // and streamed.
        std::vector<std::shared_ptr<Graphic>> order;
        const auto& layers = canvas.combinedLayers();
        for (std::size_t k = layers.size(); k-- > 0;)
            order.insert(order.end(), layers[k]->graphics().rbegin(), layers[k]->graphics().rend());
        const std::pair<const char*, std::shared_ptr<const ZDRenderSnapshot>> ofGraphics[] = {
            {"graphics", ZDRenderSnapshot::snapshotOfGraphics(order)},
            {"graphics, streamed", ZDRenderSnapshot::snapshotOfGraphicsForExport(order)}};
        for (const auto& [name, snap] : ofGraphics) {
            std::unique_ptr<draw::BitmapTarget> picture;
            std::thread([&, snap = snap] { picture = drawSnapshot(*snap, size); }).join();
            EXPECT_EQ(differingPixels(*withHops, *picture), 0) << name;
        }
        // A line added on top of a kept picture of the canvas, crossing the
        // hopping one: the picture drawn from the kept one (as the sidebar
        // draws it) is the canvas.
        auto keptPicture = [&] {
            auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
            std::unique_ptr<draw::BitmapTarget> made;
            std::function<draw::Image::Ptr(const ZDRenderSnapshot::PictureStart*)> make =
                [&](const ZDRenderSnapshot::PictureStart* start) -> draw::Image::Ptr {
                made = bitmap(size);
                if (start && start->earlier && !start->changed) {
                    cairo_t* cr = cairo_create(made->cairoSurface());
                    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                    cairo_set_source_surface(cr, start->earlier->cairoSurface(), 0, 0);
                    cairo_paint(cr);
                    cairo_destroy(cr);
                    cairo_surface_mark_dirty(made->cairoSurface());
                    EXPECT_TRUE(snap->drawGraphicsFrom(made->context(), printProperties(), start->drawnGraphics,
                                                       start->drawnInks));
                } else {
                    snap->draw(made->context(), printProperties());
                }
                auto image = made->makeImage();
                return image ? *image : nullptr;
            };
            std::thread([&] { snap->picture("hops", make); }).join();
            return std::move(made);
        };
        ASSERT_NE(keptPicture(), nullptr);
        layer.addGraphic(crossing(260), nullptr);
        auto drawnOn = keptPicture();
        ASSERT_NE(drawnOn, nullptr);
        EXPECT_EQ(differingPixels(*drawLive(canvas, size), *drawnOn), 0) << "a line added on top";
    }
}

// A snapshot is the canvas as it was when taken: after each kind of live
// edit its picture stays the one taken, whether it drew before the edit,
// first draws after it, or first draws after a later snapshot of the edited
// canvas drew and went (its graphics left for the next snapshot to take over).
TEST_F(RenderSnapshotTest, ALiveEditAfterASnapshotLeavesItsPictureAsItWasTaken) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    ZDLayer& layer = *canvas.layers()[0];
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto titled = zdtest::shape("Rectangle", {40, 300, 200, 40}, "<%Canvas Title%>");
    auto wrapped = zdtest::shape("Rectangle", {260, 300, 90, 70}, "a text that wraps in its shape");
    layer.addGraphic(titled, nullptr);
    layer.addGraphic(wrapped, nullptr);
    Group* group = nullptr;
    SolidGraphic* picture = nullptr;
    SolidGraphic* box = nullptr;
    for (const auto& g : layer.graphics()) {
        if (auto* gr = dynamic_cast<Group*>(g.get())) group = gr;
        if (auto* s = dynamic_cast<SolidGraphic*>(g.get()); s && s->imageFill()) picture = s;
        if (auto* s = dynamic_cast<SolidGraphic*>(g.get()); s && s->textArea() && s->textArea()->string() == "Start") box = s;
    }
    ASSERT_NE(group, nullptr);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(box, nullptr);
    // Each edit shows again when made again (the table runs once per case).
    int n = 0, fills = 0, images = 0, backgrounds = 0;
    std::shared_ptr<Graphic> added;
    struct Edit {
        const char* name;
        std::function<void()> change;
    } edits[] = {
        {"text", [&] { box->setTextContents("Start " + std::to_string(++n), nullptr); }},
        {"text larger", [&] { wrapped->textArea()->scaleText(1.2, nullptr); }},
        {"wrapped text narrower", [&] {
             draw::Rect r = wrapped->bounds();
             r.size.width -= 12;
             wrapped->setBounds(r, nullptr);
         }},
        {"tag's value", [&] { canvas.setSheetTitle("Title " + std::to_string(++n), nullptr); }},
        {"fill", [&] { box->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.3 * (++fills % 4), 0.2, 0.1)), nullptr); }},
        {"stroke wider", [&] { box->setStrokeStyle(box->strokeStyle()->styleWithLineWidth(box->strokeStyle()->lineWidth() + 3), nullptr); }},
        {"shadow drawn or not", [&] { box->setShadowStyleDraws(!(box->shadowStyle() && box->shadowStyle()->draws()), nullptr); }},
        {"moved", [&] { box->moveBy(35, 20, nullptr); }},
        {"everything nudged", [&] { for (const auto& g : layer.graphics()) g->moveBy(2, -1, nullptr); }},
        {"rotated", [&] { box->setRotation(box->rotation() + 25, nullptr); }},
        {"a group's member moved", [&] { group->graphics()[0]->moveBy(20, 10, nullptr); }},
        {"image replaced", [&] {
             auto other = *ImageReference::referenceWithData(zdtest::makePNG(16, 12, 20, 60 * (++images % 4), 60), "png");
             picture->setImageReference(doc.portfolio->addImageReference(other), nullptr);
         }},
        {"background", [&] { canvas.setBackgroundColor(draw::Color::calibratedRGB(0.2 * (++backgrounds % 5), 0.8, 1), nullptr); }},
        {"layer hidden", [&] { layer.setIsVisible(false, nullptr); }},
        {"added", [&] {
             added = zdtest::shape("Hexagon", {120, 320, 90, 60}, "New");
             layer.addGraphic(added, nullptr);
         }},
        {"deleted", [&] { added->deleteGraphicWithUndoManager(nullptr); }},
    };
    enum class When { DrawnBefore, FirstDrawnAfter, AfterALaterSnapshot };
    for (When when : {When::DrawnBefore, When::FirstDrawnAfter, When::AfterALaterSnapshot})
        for (const Edit& e : edits) {
            SCOPED_TRACE(::testing::Message() << e.name << ", case " << static_cast<int>(when));
            if (!layer.isVisible()) layer.setIsVisible(true, nullptr);
            const auto taken = drawLive(canvas, size);
            auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
            auto layerSnap = ZDRenderSnapshot::snapshotOfGraphics(
                std::vector<std::shared_ptr<Graphic>>(layer.graphics().rbegin(), layer.graphics().rend()));
            std::unique_ptr<draw::BitmapTarget> layerTaken;
            {
                auto t = bitmap(size);
                for (auto it = layer.graphics().rbegin(); it != layer.graphics().rend(); ++it)
                    (*it)->drawWithViewSettings(t->context(), printProperties());
                layerTaken = std::move(t);
            }
            if (when == When::DrawnBefore)
                std::thread([&] {
                    drawSnapshot(*snap, size);
                    drawSnapshot(*layerSnap, size);
                }).join();
            e.change();
            EXPECT_GT(differingPixels(*taken, *drawLive(canvas, size)), 0) << "the edit shows";
            if (when == When::AfterALaterSnapshot) {
                auto later = ZDRenderSnapshot::snapshotOfModel(canvas);
                auto laterLayer = ZDRenderSnapshot::snapshotOfGraphics(
                    std::vector<std::shared_ptr<Graphic>>(layer.graphics().rbegin(), layer.graphics().rend()));
                std::thread([&] {
                    drawSnapshot(*later, size);
                    drawSnapshot(*laterLayer, size);
                }).join();
            }
            std::unique_ptr<draw::BitmapTarget> now, layerNow;
            std::thread([&] {
                now = drawSnapshot(*snap, size);
                layerNow = drawSnapshot(*layerSnap, size);
            }).join();
            EXPECT_EQ(differingPixels(*taken, *now), 0);
            EXPECT_EQ(differingPixels(*layerTaken, *layerNow), 0);
        }
}

// A changed style element archives its own values, not those its
// original kept.
TEST_F(RenderSnapshotTest, AChangedStyleElementWritesItsOwnList) {
    auto red = FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0));
    // Asked for before `green` is derived, so that `red` already keeps a list that a careless copy
    // would carry along.
    const fnd::Value first = red->keptPropertyListRepresentation();
    EXPECT_EQ(first, red->propertyListRepresentation());
    auto green = red->styleWithColor(draw::Color::calibratedRGB(0, 1, 0));
    EXPECT_EQ(green->keptPropertyListRepresentation(), green->propertyListRepresentation());
    EXPECT_NE(green->keptPropertyListRepresentation(), first);
    EXPECT_EQ(red->keptPropertyListRepresentation(), first);
}

namespace {

// A snapshot takes the lists of the graphics that did not change since the
// last snapshot of the same canvas over; after each kind of change, made to
// a graphic, inside a group, on a shared layer or through undo, the
// snapshot still draws what the canvas draws, for the canvas and for a
// layer's graphics alike.
TEST_F(RenderSnapshotTest, SnapshotsAfterEachChangeDrawWhatTheCanvasDraws) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    ZDLayer& layer = *canvas.layers()[0];
    fnd::UndoManager um;
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto layerGraphics = [&] {
        const auto& all = layer.graphics();
        return std::vector<std::shared_ptr<Graphic>>(all.rbegin(), all.rend());
    };
    auto liveLayer = [&] {
        auto t = bitmap(size);
        for (const auto& g : layerGraphics()) g->drawWithViewSettings(t->context(), printProperties());
        return t;
    };
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
        auto layerSnap = ZDRenderSnapshot::snapshotOfGraphics(layerGraphics());
        std::unique_ptr<draw::BitmapTarget> picture, layerPicture;
        std::thread([&] {
            picture = drawSnapshot(*snap, size);
            layerPicture = drawSnapshot(*layerSnap, size);
        }).join();
        EXPECT_EQ(differingPixels(*drawLive(canvas, size), *picture), 0);
        EXPECT_EQ(differingPixels(*liveLayer(), *layerPicture), 0);
    };
    Group* group = nullptr;
    SolidGraphic* picture = nullptr;
    for (const auto& g : layer.graphics()) {
        if (auto* gr = dynamic_cast<Group*>(g.get())) group = gr;
        if (auto* s = dynamic_cast<SolidGraphic*>(g.get()); s && s->imageFill()) picture = s;
    }
    ASSERT_NE(group, nullptr);
    ASSERT_NE(picture, nullptr);
    LineGraphic* line = nullptr;
    std::vector<Graphic*> shapes;
    for (const auto& g : layer.graphics()) {
        if (auto* l = dynamic_cast<LineGraphic*>(g.get())) line = l;
        else if (dynamic_cast<SolidGraphic*>(g.get()) && g.get() != picture) shapes.push_back(g.get());
    }
    ASSERT_NE(line, nullptr);
    ASSERT_GE(shapes.size(), 2u);
    auto nudgeAll = [&](double dx, double dy) {
        for (const auto& g : layer.graphics()) g->moveBy(dx, dy, nullptr);
    };
    std::vector<std::shared_ptr<Graphic>> copies;
    check("first");
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"nothing", [] {}},
        {"a group's member moved", [&] { group->graphics()[0]->moveBy(25, 5, nullptr); }},
        {"a group's member filled",
         [&] { group->graphics()[1]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.8, 0.1, 0.1)), nullptr); }},
        {"a picture's image replaced",
         [&] {
             auto other = *ImageReference::referenceWithData(zdtest::makePNG(16, 12, 20, 60, 240), "png");
             picture->setImageReference(doc.portfolio->addImageReference(other), nullptr);
         }},
        {"a shape on the shared layer's canvas moved", [&] { doc.master->layers()[0]->graphics()[0]->moveBy(0, -40, nullptr); }},
        {"everything moved", [&] { for (const auto& g : layer.graphics()) g->moveBy(7, 3, &um); }},
        {"the move undone", [&] { um.undo(); }},
        {"everything nudged", [&] { nudgeAll(0, 1); }},
        {"everything nudged again", [&] { nudgeAll(-1, 0); }},
        {"a line connected", [&] {
             line->setTail(shapes[0], nullptr);
             line->setHead(shapes[1], nullptr);
         }},
        {"everything nudged with the line connected", [&] { nudgeAll(2, 1); }},
        {"the line's shape nudged alone", [&] { shapes[0]->moveBy(0, 10, nullptr); }},
        {"the line's shape filled",
         [&] { shapes[0]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.2, 0.2, 0.9)), nullptr); }},
        {"the line's shape made wider", [&] {
             draw::Rect r = shapes[0]->bounds();
             r.size.width += 30;
             shapes[0]->setBounds(r, nullptr);
         }},
        {"a shape's text changed and everything nudged", [&] {
             static_cast<SolidGraphic*>(shapes.back())->setTextContents("Other", nullptr);
             nudgeAll(-2, 2);
         }},
        {"a shape rotated", [&] { shapes[1]->setRotation(30, nullptr); }},
        {"everything nudged with a shape rotated", [&] { nudgeAll(1, -3); }},
        {"everything moved apart", [&] {
             double d = 0;
             for (const auto& g : layer.graphics()) {
                 d += 4;
                 g->moveBy(d, -d, nullptr);
             }
         }},
        {"a shape filled, then nudged", [&] {
             shapes[1]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.6, 0.1)), nullptr);
             shapes[1]->moveBy(3, 0, nullptr);
         }},
        {"a shape nudged, then its text changed", [&] {
             shapes[1]->moveBy(0, 3, nullptr);
             static_cast<SolidGraphic*>(shapes[1])->setTextContents("Nudged", nullptr);
         }},
        {"a shape made taller, then nudged twice", [&] {
             draw::Rect r = shapes[1]->bounds();
             r.size.height += 12;
             shapes[1]->setBounds(r, nullptr);
             shapes[1]->moveBy(-2, 0, nullptr);
             shapes[1]->moveBy(-2, 1, nullptr);
         }},
        {"a shape nudged and the nudge undone", [&] {
             zdtest::undoStep(um, [&] { shapes[1]->moveBy(6, 6, &um); });
             um.undo();
         }},
        {"a shape's text changed between two nudges", [&] {
             shapes[1]->moveBy(1, 0, nullptr);
             static_cast<SolidGraphic*>(shapes[1])->setTextContents("Between", nullptr);
             shapes[1]->moveBy(1, 0, nullptr);
         }},
        {"a shape's stroke widened", [&] {
             shapes[1]->setStrokeStyle(shapes[1]->strokeStyle()->styleWithLineWidth(5), nullptr);
         }},
        {"a shape's shadow drawn", [&] { shapes[1]->setShadowStyleDraws(true, nullptr); }},
        {"a shape's text made larger", [&] { static_cast<SolidGraphic*>(shapes[0])->textArea()->scaleText(1.5, nullptr); }},
        {"a shape's text centred differently and narrower", [&] {
             static_cast<SolidGraphic*>(shapes[0])->textArea()->setHorizontalAlignment(draw::TextAlignment::Right, nullptr);
             draw::Rect r = shapes[0]->bounds();
             r.size.width -= 40;
             shapes[0]->setBounds(r, nullptr);
         }},
        {"the canvas's background", [&] { canvas.setBackgroundColor(draw::Color::calibratedRGB(0.9, 0.95, 1), nullptr); }},
        {"a graphic deleted and another added",
         [&] {
             layer.graphics().front()->deleteGraphicWithUndoManager(nullptr);
             layer.addGraphic(zdtest::shape("Hexagon", {120, 320, 90, 60}, "New"), nullptr);
         }},
        {"the shapes duplicated beside themselves, one copy narrower",
         [&] {
             std::vector<std::shared_ptr<Graphic>> shown;
             for (const auto& g : layer.graphics())
                 if (auto* solid = dynamic_cast<SolidGraphic*>(g.get()); solid && solid->textArea() && !solid->textArea()->isEmpty())
                     shown.push_back(g);
             ASSERT_GE(shown.size(), 2u);
             for (const auto& g : shown) {
                 auto c = g->copy();
                 c->moveBy(35, 25, nullptr);
                 layer.addGraphic(c, nullptr);
                 copies.push_back(c);
             }
             draw::Rect r = copies.back()->bounds();
             r.size.width -= 30;
             copies.back()->setBounds(r, nullptr);
         }},
        {"a copy's text changed", [&] { static_cast<SolidGraphic&>(*copies.front()).setTextContents("Copy", nullptr); }},
        {"the copies deleted",
         [&] {
             for (const auto& c : copies) c->deleteGraphicWithUndoManager(nullptr);
         }},
        {"a shape laid over another",
         [&] {
             std::vector<Graphic*> solids;
             for (const auto& g : layer.graphics())
                 if (dynamic_cast<SolidGraphic*>(g.get()) && g.get() != picture) solids.push_back(g.get());
             ASSERT_GE(solids.size(), 2u);
             shapes = {solids[0], solids[1]};  // solids[0] in front
             shapes[1]->setBounds(draw::offsetRect(shapes[0]->bounds(), 12, 8), nullptr);
         }},
        {"the one beneath brought to the front", [&] { layer.moveGraphic(*shapes[1], 0, nullptr); }},
        {"everything nudged and a shape copied",
         [&] {
             nudgeAll(3, 2);
             auto c = shapes[0]->copy();
             c->moveBy(-20, 30, nullptr);
             layer.addGraphic(c, nullptr);
             copies = {c};
         }},
        {"everything nudged and the copy deleted",
         [&] {
             nudgeAll(-3, -2);
             copies.front()->deleteGraphicWithUndoManager(nullptr);
         }},
    };
    for (const Step& s : steps) {
        s.change();
        check(s.name);
    }
}

}  // namespace

// A picture made of a snapshot is answered for a later snapshot of the same
// canvas that draws the same under the same key (an edit undone, redone, a
// text set back), never for one that draws otherwise (lists, resolved
// texts or canvas settings changed, another key): after each step the
// picture answered is the canvas's as drawn now.
TEST_F(RenderSnapshotTest, AKeptPictureIsAnsweredOnlyForASnapshotThatDrawsTheSame) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    ZDLayer& layer = *canvas.layers()[0];
    fnd::UndoManager um;
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    SolidGraphic* text = nullptr;
    for (const auto& g : layer.graphics())
        if (auto* s = dynamic_cast<SolidGraphic*>(g.get()); s && s->textArea() && !s->textArea()->isEmpty()) text = s;
    ASSERT_NE(text, nullptr);
    const auto words = text->textArea()->contents();
    auto edit = [&](const std::function<void()>& change) {
        um.beginUndoGrouping();
        change();
        um.endUndoGrouping();
    };
    auto nudgeAll = [&](double dx) {
        edit([&] {
            for (const auto& g : layer.graphics()) g->moveBy(dx, 0, &um);
        });
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool kept;  // the picture of an earlier step answered
        std::string key = "one";
    } steps[] = {
        {"first", [] {}, false},
        {"nothing changed", [] {}, true},
        {"another key", [] {}, false, "two"},
        {"everything nudged", [&] { nudgeAll(1); }, false},
        {"the nudge undone", [&] { um.undo(); }, true},
        {"the nudge redone", [&] { um.redo(); }, true},
        {"nudged on", [&] { nudgeAll(1); }, false},
        {"the background changed", [&] { edit([&] { canvas.setBackgroundColor(draw::Color::calibratedRGB(0.9, 0.95, 1), &um); }); }, false},
        {"the background change undone", [&] { um.undo(); }, true},
        {"a text changed", [&] { text->textArea()->setTextContents("Other words", nullptr); }, false},
        {"the text set back", [&] { text->textArea()->setContents(words, nullptr); }, true},
        {"a graphic deleted", [&] { edit([&] { canvas.removeGraphics({layer.graphics().front().get()}, &um); }); }, false},
        {"the deletion undone", [&] { um.undo(); }, true},
        {"the layer hidden", [&] { layer.setIsVisible(false, nullptr); }, false},
        {"the layer shown", [&] { layer.setIsVisible(true, nullptr); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
        int made = 0;
        draw::Image::Ptr picture;
        std::thread([&] {
            picture = snap->picture(step.key, [&]() -> draw::Image::Ptr {
                ++made;
                auto image = drawSnapshot(*snap, size)->makeImage();
                return image ? *image : nullptr;
            });
        }).join();
        EXPECT_EQ(made, step.kept ? 0 : 1);
        ASSERT_NE(picture, nullptr);
        auto live = drawLive(canvas, size)->makeImage();
        ASSERT_TRUE(live.ok());
        const draw::BitmapView a = picture->bitmap(), b = (*live)->bitmap();
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        long apart = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) apart += a.premultipliedAt(x, y) != b.premultipliedAt(x, y);
        EXPECT_EQ(apart, 0);
    }
}

// The pictures of a canvas's layers (snapshots of its graphics under keys of
// their own) push none of the canvas's own pictures out: after a few
// pictures of a layer the canvas, unchanged, is answered its kept picture.
TEST_F(RenderSnapshotTest, ALayersPicturesPushNoneOfItsCanvasPicturesOut) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    ZDLayer& layer = *canvas.layers()[0];
    std::vector<std::shared_ptr<Graphic>> graphics(layer.graphics().rbegin(), layer.graphics().rend());
    ASSERT_FALSE(graphics.empty());
    int made = 0;
    auto make = [&]() -> draw::Image::Ptr {
        ++made;
        auto image = draw::BitmapTarget::create({4, 4});
        if (!image) return nullptr;
        auto picture = (*image)->makeImage();
        return picture ? *picture : nullptr;
    };
    ASSERT_NE(ZDRenderSnapshot::snapshotOfModel(canvas)->picture("canvas", make), nullptr);
    for (const char* key : {"layer at 60", "layer at 61", "layer at 62", "layer at 63"})
        ZDRenderSnapshot::snapshotOfGraphics(graphics)->picture(key, make);
    EXPECT_EQ(made, 5);
    ZDRenderSnapshot::snapshotOfModel(canvas)->picture("canvas", make);
    EXPECT_EQ(made, 5) << "the canvas's picture is kept";
}

// Successive snapshots of one canvas take the earlier ones' graphics, text
// layouts and font map over, whichever thread drew those: drawn by turns on
// workers and on the main thread, while the main thread also draws the live
// canvas with its own fonts, no text layout is ever used with a font map
// other than its own, and each picture is the canvas's.
TEST_F(RenderSnapshotTest, TakenOverTextsStayWithTheirFontMapOnEveryThread) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    auto live = drawLive(canvas, size);
    ASSERT_GT(nonWhitePixels(*live), 1000);
    const std::size_t faults = fnd::backtraceRecordCount();
    for (int round = 0; round < 8; ++round) {
        // The same lists every fourth round (the whole set taken over), a
        // changed text every other round (the unchanged texts' layouts
        // taken over), everything nudged in between (the set moved over).
        if (round % 4 == 2)
            for (const auto& layer : canvas.layers())
                for (const auto& g : layer->graphics()) g->moveBy(1, 2, nullptr);
        if (round % 2 == 1)
            for (Graphic* g : canvas.allGraphics())
                if (auto* solid = dynamic_cast<SolidGraphic*>(g)) {
                    solid->setTextContents("round " + std::to_string(round), nullptr);
                    break;
                }
        auto expected = drawLive(canvas, size);
        auto snap = ZDRenderSnapshot::snapshotOfModel(canvas);
        std::unique_ptr<draw::BitmapTarget> picture, alongside;
        if (round % 3 == 2) {
            picture = drawSnapshot(*snap, size);
        } else {
            std::thread worker([&] { picture = drawSnapshot(*snap, size); });
            alongside = drawLive(canvas, size);
            worker.join();
            EXPECT_EQ(differingPixels(*alongside, *expected), 0) << "round " << round;
        }
        EXPECT_EQ(differingPixels(*picture, *expected), 0) << "round " << round;
    }
    EXPECT_EQ(fnd::backtraceRecordCount(), faults);
}

// An export's snapshot builds each graphic as it draws it and lets it go:
// drawn on a worker after the live graphics changed and went, it draws what
// the snapshot of the same graphics draws, pixel for pixel, for graphics
// that refer to one another (connections, labels, jumps), shadows beneath a
// layer's graphics, groups, images and text tags, whole and within areas.
TEST_F(RenderSnapshotTest, AnExportsSnapshotDrawsWhatTheSnapshotOfTheSameGraphicsDraws) {
    auto doc = zdtest::buildRichDocument();
    ZDModel& canvas = *doc.first;
    ZDLayer& layer = *canvas.layers()[0];
    auto a = zdtest::shape("Circle", {40, 420, 60, 40}, "tail");
    auto b = zdtest::shape("Rectangle", {220, 430, 80, 40}, "head");
    auto line = LineGraphic::lineWithPoints({{100, 440}, {220, 450}});
    auto label = zdtest::shape("Rectangle", {0, 0, 40, 16}, "label");
    layer.addGraphics({a, b, line, label}, nullptr);
    line->setTail(a.get(), nullptr);
    line->setHead(b.get(), nullptr);
    auto at = line->createConnectionAtPoint({160, 445}, -1);
    at->setPosition(0.5);
    at->setOffset(10);
    label->setLabelConnection(at, nullptr);
    auto beneath = [](int level) {
        return ShadowStyleElement::defaultShadow()->styleWithShadowType(level)->styleWithShadowVector({6, 9});
    };
    auto low = zdtest::shape("Rectangle", {320, 300, 60, 60}, "low");
    low->setShadowStyle(beneath(2), nullptr);
    auto over = zdtest::shape("Rectangle", {340, 330, 60, 60});
    over->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.2, 0.6, 0.9)), nullptr);
    over->setShadowStyle(beneath(1), nullptr);
    auto member = zdtest::shape("Circle", {420, 300, 40, 40}, "in");
    member->setShadowStyle(beneath(2), nullptr);
    auto shadowed = Group::groupWithGraphics({member, zdtest::shape("Rectangle", {440, 320, 40, 40})});
    auto tagged = zdtest::shape("Rectangle", {40, 500, 200, 30}, "<%Canvas Title%>");
    layer.addGraphics({low, over, shadowed, tagged}, nullptr);

    struct Case {
        const char* name;
        bool withJump;
        std::optional<draw::Rect> area;
    };
    const Case cases[] = {{"whole", false, std::nullopt},
                          {"an area cutting graphics", false, draw::Rect{90, 280, 300, 200}},
                          {"with a jump", true, std::nullopt},
                          {"with a jump, in an area", true, draw::Rect{0, 400, 250, 80}}};
    const draw::Size size = canvas.drawingRectWithPageSize(canvas.pageSize(), false).size;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Graphic>> order(layer.graphics().rbegin(), layer.graphics().rend());
        if (c.withJump) {
            const auto& other = doc.second->layers()[0]->graphics();
            order.insert(order.end(), other.rbegin(), other.rend());
        }
        auto kept = ZDRenderSnapshot::snapshotOfGraphics(order);
        auto streamed = ZDRenderSnapshot::snapshotOfGraphicsForExport(order);
        EXPECT_EQ(streamed->graphicCount(), kept->graphicCount());
        EXPECT_EQ(streamed->drawingBounds(), kept->drawingBounds());
        // Changed and gone before either is drawn.
        for (const auto& g : order) g->moveBy(7, 5, nullptr);
        canvas.setSheetTitle("Renamed", nullptr);
        std::unique_ptr<draw::BitmapTarget> expected, drawn, again;
        std::size_t drawnCount = 0, expectedCount = 0;
        std::thread([&] {
            expected = bitmap(size);
            expectedCount = kept->draw(expected->context(), printProperties(), c.area);
            drawn = bitmap(size);
            drawnCount = streamed->draw(drawn->context(), printProperties(), c.area);
            // Drawn again (bands, a page's preview): the same.
            again = drawSnapshot(*streamed, size, c.area);
        }).join();
        for (const auto& g : order) g->moveBy(-7, -5, nullptr);
        canvas.setSheetTitle("Overview", nullptr);
        EXPECT_GT(nonWhitePixels(*expected), 2000);
        EXPECT_EQ(drawnCount, expectedCount);
        EXPECT_EQ(differingPixels(*expected, *drawn), 0);
        EXPECT_EQ(differingPixels(*expected, *again), 0);
    }
}

// The icon of a dense canvas draws each graphic under a device pixel as its
// ink; a straight outline's ink has its corners where the outline's are put,
// on pixel centres for a stroke an odd number of pixels wide, on pixel edges
// for an even one. Filled black on white, each ink then covers whole
// pixels, halves or quarters of them, never another share, wherever the
// graphic lies between pixels.
TEST_F(RenderSnapshotTest, AnIconsInkOfAStraightOutlineHasItsCornersOnPixels) {
    struct Case {
        const char* name;
        double lineWidth;  // points, the stroke not drawn
    };
    const Case cases[] = {{"one pixel wide", 1}, {"two pixels wide", 25}};
    const double s = 0.08;  // icon pixels a point: a 10-point box is 0.8 pixels
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mp = ZDModel::makeModel();
        ZDModel& m = *mp;
        m.setCanvasSizeIsMeasuredInPages(false, nullptr);
        m.setCanvasSize({3200, 2800}, nullptr);
        for (int i = 0; i < 80 * 70; ++i) {
            // Each at its own place between pixels.
            const double x = 40.0 * (i % 80) + 1.7 * (i % 7), y = 40.0 * (i / 80) + 1.3 * (i % 11);
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 10, 10});
            g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::blackColor()), nullptr);
            g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(c.lineWidth)->styleWithDraws(false), nullptr);
            m.addGraphic(g, nullptr);
        }
        auto snapshot = ZDRenderSnapshot::snapshotOfModelForIcon(m, s, 1);
        draw::BitmapOptions o;
        o.flipped = true;
        o.background = draw::Color::whiteColor();
        auto target = draw::BitmapTarget::create({3200 * s, 2800 * s}, o);
        ASSERT_TRUE(target.ok());
        draw::Context& cx = (*target)->context();
        cx.scale(s, s);
        // On a screen of scale 1, outlines put on its pixels (the default).
        ZDDrawingViewProperties p;
        p.pixelsPerPoint = s;
        ASSERT_TRUE(p.defuzz && p.isScreen);
        snapshot->draw(cx, p);
        draw::BitmapView v = (*target)->pixels();
        long inked = 0, otherShares = 0;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) {
                const int level = (*target)->pixelAt(x, y).g;
                if (level > 253) continue;
                ++inked;
                const double share = (255 - level) / 255.0;
                bool whole = false;
                for (const double w : {0.25, 0.5, 1.0}) whole = whole || std::fabs(share - w) < 2.5 / 255;
                otherShares += !whole;
            }
        EXPECT_GT(inked, 1000) << "the graphics' ink shows";
        EXPECT_EQ(otherShares, 0) << "pixels covered by another share than a quarter, a half or all";
    }
}
