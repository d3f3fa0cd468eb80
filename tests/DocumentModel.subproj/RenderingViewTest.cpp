// The offscreen view that draws graphics for vector output and printing:
// which layers take part, when the grid is drawn, its pixels per point and
// the background it paints; and the renderer's PDF drawn through it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "DocumentModel.subproj/RenderingView.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Image.h"
#include "draw/Targets.h"

namespace {

// The fill is set to pure calibrated red so that tests can recognise the square by its pixels. The
// rectangle used here, {10, 10, 20, 20}, runs from 10 to 30 on both axes, so its centre is at (20,
// 20), ten points from any edge and clear of stroke and smoothing.
std::shared_ptr<Graphic> redSquare(const draw::Rect& r) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    return g;
}

// The view drawn over its bounds into a 1x bitmap of its frame's size (y down).
std::unique_ptr<draw::BitmapTarget> drawn(RenderingView& view) {
    draw::BitmapOptions options;
    options.flipped = true;
    auto bitmap = draw::BitmapTarget::create(view.frame().size, options);
    // The helper returns a value, so it can't use an ASSERT macro, which needs a void function.
    // The failure is recorded here and null goes back; callers stop on it with ASSERT_TRUE before
    // they read a pixel.
    EXPECT_TRUE(bitmap);
    if (!bitmap) return nullptr;
    draw::Context& context = (*bitmap)->context();
    const draw::Rect b = view.bounds();
    // The later call acts on points first: a point has the bounds' origin taken off, then is
    // scaled to the frame. With a frame of 200 x 100 over bounds of 100 x 50 the factor is 2 on
    // both axes, so the whole bounds fill the bitmap. Swapping the two calls would move the
    // drawing by unscaled distances.
    context.scale(view.frame().width() / b.width(), view.frame().height() / b.height());
    context.translate(-b.minX(), -b.minY());
    view.drawRect(b, context);
    // The move is written out because `*bitmap` is not a plain local variable: without it the
    // return would try to copy a unique_ptr, which does not compile.
    return std::move(*bitmap);
}

// Each call makes a new image from the bitmap's current pixels, so a colour read here never comes
// from an earlier state of the drawing. Coordinates are pixels, which at 1x are also points of the
// view's frame.
draw::Rgba8 pixel(draw::BitmapTarget& bitmap, int x, int y) {
    auto image = draw::Image::fromBitmap(bitmap.pixels());
    return image ? (*image)->bitmap().colorAt(x, y) : draw::Rgba8{};
}

}  // namespace

TEST(RenderingView, LayersTakePartByTheOutputsRules) {
    // The first four flags set up the view, the next three the layer, and the last is the expected
    // result. Paper and export share one rule: the layer must be visible, must not be an artboard
    // and must print unless printability is ignored; ignoring visibility does not bring a hidden
    // layer back there. On screen, artboards and layers that do not print are drawn, and ignoring
    // visibility does show a hidden layer.
    struct Case {
        const char* what;
        bool printing, exporting, ignoreVisibility, ignorePrintable;
        bool visible, printable, artboard;
        bool drawn;
    } cases[] = {
        {"printing: an artboard layer", true, false, false, false, true, true, true, false},
        {"printing: a hidden layer, visibility ignored", true, false, true, false, false, true, false, false},
        {"printing: a visible layer that does not print", true, false, false, false, true, false, false, false},
        {"printing: a layer that does not print, printability ignored", true, false, false, true, true, false, false, true},
        {"printing: a visible printing layer", true, false, false, false, true, true, false, true},
        {"exporting: a layer that does not print", false, true, false, false, true, false, false, false},
        {"exporting: a hidden layer, visibility ignored", false, true, true, true, false, true, false, false},
        {"exporting: an artboard layer, printability ignored", false, true, false, true, true, true, true, false},
        {"screen: a hidden layer", false, false, false, false, false, true, false, false},
        {"screen: a hidden layer, visibility ignored", false, false, true, false, false, true, false, true},
        {"screen: a visible layer that does not print", false, false, false, false, true, false, false, true},
        {"screen: an artboard layer", false, false, false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto canvas = ZDModel::makeModel();
        auto square = redSquare({10, 10, 20, 20});
        canvas->addGraphic(square, nullptr);
        // The flags are set on the canvas's first layer after the square was added to the canvas,
        // and the test relies on the square lying on that layer. On another layer the flags would
        // not reach it and the pixel check would disagree with the table.
        ZDLayer& layer = *canvas->layers().front();
        layer.setIsVisible(c.visible, nullptr);
        layer.setIsPrintable(c.printable, nullptr);
        layer.setIsArtboardLayer(c.artboard, nullptr);
        RenderingView view({0, 0, 40, 40}, canvas->graphics());
        view.setBounds({0, 0, 40, 40});
        view.setIsPrinting(c.printing);
        view.setIsExporting(c.exporting);
        view.setIgnoreVisibility(c.ignoreVisibility);
        view.setIgnorePrintableSetting(c.ignorePrintable);
        // The rule is checked twice: by asking the view about the layer, then by drawing and
        // reading the middle of the square. The two would part if drawing stopped using the same
        // rule as the query.
        EXPECT_EQ(view.drawsGraphicsOfLayer(&layer), c.drawn);
        auto bitmap = drawn(view);
        ASSERT_TRUE(bitmap);
        const draw::Rgba8 centre = pixel(*bitmap, 20, 20);
        // Drawn means that both alpha and red are above 200 of 255, so neither an empty pixel nor
        // an opaque dark one passes. Comparing the whole condition with the expected flag covers
        // both the drawn and the left-out cases.
        EXPECT_EQ(centre.a > 200 && centre.r > 200, c.drawn) << "alpha " << int(centre.a);
    }
    // A graphic on no layer is drawn whatever the view is set to.
    RenderingView printing({0, 0, 40, 40}, {redSquare({10, 10, 20, 20})});
    printing.setIsPrinting(true);
    auto bitmap = drawn(printing);
    ASSERT_TRUE(bitmap);
    EXPECT_GT(pixel(*bitmap, 20, 20).r, 200);
}

TEST(RenderingView, AGridThatDoesNotPrintIsLeftOutOfPrintingOnly) {
    GridInfo grid;
    grid.showsGrid = true;
    grid.printsGrid = false;
    grid.gridSpacing = 10;
    grid.gridColor = draw::Color::calibratedRGB(0, 0.6, 0, 1);
    // Major lines get the same green as the others, so the count below does not depend on which
    // lines the view treats as major.
    grid.majorGridColor = grid.gridColor;
    // Counts the green pixels along row 5, halfway between horizontal lines at 0 and 10, so that
    // just the vertical lines are met. Asking for more green than red leaves out white, grey and
    // black pixels. The lines at 10, 20 and 30 give at least three hits, hence the test for more
    // than 2.
    auto greenIn = [](draw::BitmapTarget& bitmap) {
        int count = 0;
        for (int x = 0; x < 40; ++x)
            if (draw::Rgba8 p = pixel(bitmap, x, 5); p.a > 0 && p.g > p.r) ++count;
        return count;
    };
    for (bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "printing" : "on screen");
        RenderingView view({0, 0, 40, 40}, {});
        view.setGrid(grid);
        view.setIsPrinting(printing);
        auto bitmap = drawn(view);
        ASSERT_TRUE(bitmap);
        if (printing) EXPECT_EQ(greenIn(*bitmap), 0);
        else EXPECT_GT(greenIn(*bitmap), 2) << "the lines at x = 10, 20 and 30";
    }
    // A grid that prints is printed.
    grid.printsGrid = true;
    // This is the other half of the rule: printing alone does not remove the grid, it takes
    // printing together with `printsGrid` being false.
    RenderingView printed({0, 0, 40, 40}, {});
    printed.setGrid(grid);
    printed.setIsPrinting(true);
    auto bitmap = drawn(printed);
    ASSERT_TRUE(bitmap);
    EXPECT_GT(greenIn(*bitmap), 2);
}

TEST(RenderingView, PixelsPerPointAreTheExportScaleOnlyWhileExportingWithOne) {
    // A frame twice the size of its bounds: two of the view's points per canvas point.
    RenderingView view({0, 0, 200, 100}, {});
    view.setBounds({0, 0, 100, 50});
    EXPECT_DOUBLE_EQ(view.pixelsPerPoint(), 2);
    // Exporting without a scale keeps the ratio of frame to bounds, 200 / 100 = 2. Once a scale of
    // 3 is set it replaces that ratio and is not multiplied by it.
    view.setIsExporting(true);
    EXPECT_DOUBLE_EQ(view.pixelsPerPoint(), 2) << "an export scale of 0";
    view.setExportScale(3);
    EXPECT_DOUBLE_EQ(view.pixelsPerPoint(), 3);
    view.setBackingScale(2);
    // The backing scale enters the drawing properties and not `pixelsPerPoint()`: 3 pixels per
    // point times a backing scale of 2 gives 6. After exporting is switched off, the view answers
    // 2 again although the export scale of 3 is still set.
    EXPECT_DOUBLE_EQ(view.drawingProperties().pixelsPerPoint, 6);
    EXPECT_DOUBLE_EQ(view.drawingProperties().backingScale, 2);
    view.setIsExporting(false);
    EXPECT_DOUBLE_EQ(view.pixelsPerPoint(), 2);
}

TEST(RenderingView, TheBackgroundIsLaidOverWhiteOnlyWhenItIsDrawn) {
    const draw::Color halfBlue = draw::Color::calibratedRGB(0, 0, 1, 0.5);
    // Half blue over white gives red 255 * 0.5 = 127 and blue 255, fully opaque. Without white the
    // alpha stays near 128 and red is 0, while blue is left unchecked because its value depends on
    // whether the channels are multiplied by alpha. In the last case the white setting is on and
    // still nothing is painted, so white comes with the background and not on its own.
    struct Case {
        const char* what;
        bool drawBackground, white;
        int alpha, red, blue;  // at the centre; -1: any
    } cases[] = {
        {"over white", true, true, 255, 127, 255},
        {"without white", true, false, 128, 0, -1},
        {"no background", false, true, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderingView view({0, 0, 20, 20}, {});
        view.setBackgroundColor(halfBlue);
        view.setDrawBackground(c.drawBackground);
        view.setFillVoidSpaceWithWhite(c.white);
        auto bitmap = drawn(view);
        ASSERT_TRUE(bitmap);
        const draw::Rgba8 p = pixel(*bitmap, 10, 10);
        // A tolerance of 2 absorbs rounding, since half of 255 may come out as 127 or 128.
        EXPECT_NEAR(p.a, c.alpha, 2);
        if (c.red >= 0) {
            EXPECT_NEAR(p.r, c.red, 2);
        }
        if (c.blue >= 0) {
            EXPECT_NEAR(p.b, c.blue, 2);
        }
    }
}

TEST(RenderingView, TheRendererHandsItsSettingsToTheView) {
    auto canvas = ZDModel::makeModel();
    canvas->addGraphic(redSquare({10, 10, 20, 20}), nullptr);
    // The third argument marks the renderer as one for export. It turns on both the view's
    // exporting state and the white fill; the renderer below leaves it out and gets neither.
    ZDGraphic2Image renderer(canvas->graphics(), canvas.get(), true);
    renderer.setBounds({5, 5, 30, 40});
    renderer.setScale(2);
    renderer.setBackingScale(1.5);
    renderer.setIgnorePrintableSetting(true);
    auto view = renderer.pdfRenderingView();
    ASSERT_TRUE(view);
    // The bounds of 30 x 40 at scale 2 give a frame of 60 x 80 starting at the origin, while the
    // view's own bounds keep their offset of (5, 5). The backing scale does not enlarge the frame;
    // it goes into the export scale, 1.5 * 2 = 3.
    EXPECT_EQ(view->frame(), (draw::Rect{0, 0, 60, 80})) << "the bounds' size at the scale";
    EXPECT_EQ(view->bounds(), (draw::Rect{5, 5, 30, 40}));
    EXPECT_TRUE(view->isExporting());
    EXPECT_DOUBLE_EQ(view->exportScale(), 3) << "backing scale times scale";
    EXPECT_TRUE(view->ignorePrintableSetting());
    EXPECT_TRUE(view->fillVoidSpaceWithWhite()) << "the background of an export goes over white";
    EXPECT_EQ(view->displayModel(), canvas.get());
    EXPECT_EQ(view->graphics().size(), 1u);
    // Not for export: nothing over white, no export scale.
    ZDGraphic2Image plain(canvas->graphics(), canvas.get());
    auto screen = plain.pdfRenderingView();
    EXPECT_FALSE(screen->isExporting());
    EXPECT_FALSE(screen->fillVoidSpaceWithWhite());
    EXPECT_DOUBLE_EQ(screen->exportScale(), 0);
}

TEST(RenderingView, ThePDFOfGraphicsOnALayerThatDoesNotPrintFollowsTheView) {
    // On the main thread the PDF is drawn by the view: a layer that does not
    // print is left out of an export and kept in a picture for the pasteboard.
    auto canvas = ZDModel::makeModel();
    canvas->addGraphic(redSquare({10, 10, 20, 20}), nullptr);
    canvas->layers().front()->setIsPrintable(false, nullptr);
    // At a scale of 1 a pixel is a point, so (10, 10) is the middle of a page of 20 x 20. Blue
    // must be below 60 because white paper has full red too and would otherwise count as a red
    // page.
    auto pageHasRed = [](const fnd::Bytes& pdf) {
        auto image = draw::Image::fromData(pdf);
        if (!image || !*image) return false;
        auto raster = (*image)->rasterize(1.0);
        if (!raster || !*raster) return false;
        const draw::Rgba8 p = (*raster)->bitmap().colorAt(10, 10);
        return p.a > 200 && p.r > 200 && p.b < 60;
    };
    ZDGraphic2Image forPasteboard(canvas->graphics(), canvas.get());
    auto picture = forPasteboard.dataRepresentationOfType(ExportTypePDF);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(pageHasRed(*picture));
    ZDGraphic2Image forExport(canvas->graphics(), canvas.get(), true);
    // The bounds are those of the square, so pixel (10, 10) is its centre and would be red if the
    // layer had been drawn.
    forExport.setBounds({10, 10, 20, 20});
    auto exported = forExport.dataRepresentationOfType(ExportTypePDF);
    ASSERT_TRUE(exported);
    EXPECT_FALSE(pageHasRed(*exported));
}

TEST(RenderingView, TheDrawingPropertiesSayWhatTheOutputIs) {
    // The flags go in through the view's setters and must come out unchanged in its drawing
    // properties. One of them feeds two properties: rendering vector graphics also sets
    // `isRenderingPDF`, and does so for the EPS page as well.
    struct Case {
        const char* what;
        bool vector, eps, exporting, chits, downscaled, background;
    } cases[] = {
        {"a plain picture without its background", false, false, false, false, false, false},
        {"a PDF export", true, false, true, false, false, true},
        {"an EPS page", true, true, false, false, false, true},
        {"chits from downscaled images", false, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderingView view({0, 0, 20, 20}, {});
        view.setIsRenderingVectorGraphics(c.vector);
        view.setIsEPS(c.eps);
        view.setIsExporting(c.exporting);
        view.setUseChitImages(c.chits);
        view.setUseDownscaledImages(c.downscaled);
        view.setDrawBackground(c.background);
        const ZDDrawingViewProperties p = view.drawingProperties();
        EXPECT_EQ(p.isRenderingVectorGraphics, c.vector);
        EXPECT_EQ(p.isRenderingPDF, c.vector);
        EXPECT_EQ(p.isEPS, c.eps);
        EXPECT_EQ(p.isExporting, c.exporting);
        EXPECT_EQ(p.useChitImages, c.chits);
        EXPECT_EQ(p.useDownscaledImages, c.downscaled);
        EXPECT_EQ(p.drawBackground, c.background);
        EXPECT_TRUE(p.toCache) << "a view in no window keeps what its graphics make";
    }
}

TEST(RenderingView, AVectorPageDrawnOnAWorkerShowsTheGridAsTheViewDrawsIt) {
    // Lines 3.5 points apart at scale 1: a bitmap leaves them out (closer
    // than 4 pixels); a PDF page shows them, whichever thread draws it.
    auto canvas = ZDModel::makeModel();
    GridInfo grid;
    grid.showsGrid = true;
    grid.printsGrid = true;
    grid.gridSpacing = 3.5;
    grid.majorGridSpacing = 0;
    grid.gridColor = draw::Color::calibratedRGB(0, 0.6, 0, 1);
    grid.majorGridColor = grid.gridColor;
    auto pdfOf = [&](bool onWorker) {
        auto renderer = std::make_unique<ZDGraphic2Image>(canvas->graphics(), canvas.get(), true);
        renderer->setBounds({0, 0, 40, 40});
        renderer->setGrid(grid);
        std::optional<fnd::Bytes> pdf;
        if (onWorker) {
            // The snapshot is taken on the calling thread before the worker starts, so that the
            // worker has what it draws from. The join comes before `pdf` is read, so the captured
            // variable needs no lock.
            renderer->takeSnapshot();
            std::thread worker([&] { pdf = renderer->dataRepresentationOfType(ExportTypePDF); });
            worker.join();
        } else {
            pdf = renderer->dataRepresentationOfType(ExportTypePDF);
        }
        return pdf;
    };
    auto greenColumns = [](const fnd::Bytes& pdf) {
        auto image = draw::Image::fromData(pdf);
        if (!image || !*image) return -1;
        auto raster = (*image)->rasterize(4.0);
        if (!raster || !*raster) return -1;
        const draw::BitmapView b = (*raster)->bitmap();
        // Runs of green along a row between the lines' crossings: one per line.
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < b.width; ++x) {
            const draw::Rgba8 p = b.colorAt(x, b.height / 2 + 3);
            const bool green = p.a > 60 && p.g > p.r + 40;
            // A run is counted where green begins, so a line several pixels wide counts once.
            // `inRun` starts false, which lets a line at the left edge count too.
            if (green && !inRun) ++runs;
            inRun = green;
        }
        return runs;
    };
    auto main = pdfOf(false);
    auto worker = pdfOf(true);
    ASSERT_TRUE(main);
    ASSERT_TRUE(worker);
    const int onMain = greenColumns(*main);
    // 40 / 3.5 is about 11.4, so eleven lines fall inside the page; a minimum of 10 leaves room
    // for one lost near an edge. The worker's page must then have exactly the same number.
    EXPECT_GE(onMain, 10) << "a line every 3.5 points across 40";
    EXPECT_EQ(greenColumns(*worker), onMain);
}
