/*
 * Draws small canvases with known shapes and colours into pictures and icon dictionaries, then
 * checks pixels, sizes and restored graphics. Most tests build a canvas in a local portfolio, call
 * one of the ZDModel picture functions and, where pixels matter, redraw the returned image into a
 * bitmap that can be read back. The portfolio must live as long as the canvas reference taken from
 * it. Picture sizes are given in points while pixel counts may follow the main screen's backing
 * scale, so pixel tests derive their dimensions from the image or the screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModelIconGraphics.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "draw/BezierPath.h"
#include "app/ZDModelImages.h"
#include "draw/Targets.h"
#include "kit/Screen.h"
#include "support/StarOutline.h"

namespace {

// Replaces just the fill, so the shape keeps the stroke it was created with, and a test that needs
// bare ink has to remove that itself. Layer 0 comes with a new canvas; a caller passing 1 must
// have added that layer first.
std::shared_ptr<Graphic> filled(ZDModel& canvas, draw::Rect r, draw::Color colour, std::size_t layer = 0) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    g->setFillStyle(FillStyleElement::fillWithColor(colour), nullptr);
    canvas.addGraphic(g, layer, nullptr);
    return g;
}

// The shared pointer from the portfolio is gone when the statement ends, so the returned reference
// is good only while the portfolio keeps the canvas.
ZDModel& squareCanvas(ZDPortfolio& p, double side) {
    ZDModel& canvas = *p.addModelWithUndoManager(nullptr);
    // Page measuring goes off before the size is set, so that side is a length in points and the
    // scales worked out in the tests hold.
    canvas.setCanvasSizeIsMeasuredInPages(false, nullptr);
    canvas.setCanvasSize({side, side}, nullptr);
    return canvas;
}

// The picture's pixels, row by row from the top.
std::vector<draw::Rgba8> pixelsOf(const draw::Image& image) {
    // Pixel dimensions, not points: a 100 point icon made for a backing scale of 2 is read back as
    // 200 by 200.
    const int w = image.pixelWidth(), h = image.pixelHeight();
    // Without a target the result is empty, which the callers notice through a count or a size
    // check.
    auto target = draw::BitmapTarget::createWithPixels(w, h);
    if (!target) return {};
    (*target)->context().drawImage(image, {0, 0, double(w), double(h)});
    std::vector<draw::Rgba8> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back((*target)->pixelAt(x, y));
    return out;
}

// Counts nearly opaque pixels close to a colour, each channel less than 40 away. For blue, (30,
// 20, 230) counts and (60, 0, 255) does not, so blended edge pixels mostly drop out.
int countOf(const std::vector<draw::Rgba8>& pixels, int r, int g, int b) {
    return int(std::count_if(pixels.begin(), pixels.end(), [&](const draw::Rgba8& p) {
        return p.a > 200 && std::abs(p.r - r) < 40 && std::abs(p.g - g) < 40 && std::abs(p.b - b) < 40;
    }));
}

// Two squares lie exactly on each other and a green one sits on a hidden layer, so a wrong drawing
// order shows as red and a wrongly drawn layer as green.
TEST(ModelImages, CanvasPicturesShowTheFrontGraphicOnTopAndLeaveHiddenLayersOut) {
    ZDPortfolio p;
    ZDModel& canvas = squareCanvas(p, 200);
    auto hidden = canvas.addLayerAtCombinedIndex(1, nullptr);
    hidden->setIsVisible(false, nullptr);
    // Both squares start red and the front one is recoloured afterwards, so the test need not know
    // at which end a new graphic is inserted.
    filled(canvas, {20, 20, 100, 100}, draw::Color::calibratedRGB(1, 0, 0));
    filled(canvas, {20, 20, 100, 100}, draw::Color::calibratedRGB(1, 0, 0));
    // Whichever the canvas puts in front is blue: it covers the red one.
    canvas.graphics().front()->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1)), nullptr);
    filled(canvas, {130, 130, 50, 50}, draw::Color::calibratedRGB(0, 1, 0), 1);
    // Guards the setup: if the front graphic were the hidden one, the colours would say nothing
    // about the drawing order.
    ASSERT_FALSE(canvas.graphics().front()->layer() == hidden.get());

    struct Case {
        const char* picture;
        std::function<fnd::Result<draw::Image::Ptr>()> make;
    };
    // This list is not filtered by visibility, so the sidebar icon itself has to leave out what
    // lies on the hidden layer.
    const std::vector<std::shared_ptr<Graphic>> all(canvas.graphics().begin(), canvas.graphics().end());
    const Case cases[] = {
        {"canvas image", [&] { return ZDModelGenerateImage(canvas, {200, 200}, true, false); }},
        {"canvas image with background", [&] { return ZDModelGenerateImage(canvas, {100, 100}, false, true); }},
        {"sidebar icon", [&] { return ZDModelCanvasSidebarIcon(canvas, {100, 100}, all); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        auto image = c.make();
        ASSERT_TRUE(image.ok());
        const auto pixels = pixelsOf(**image);
        // The icon shows the 200 point canvas at scale 0.5, so the blue square covers about 50 by
        // 50 pixels at backing scale 1, some 2500 and far above the bound.
        EXPECT_GT(countOf(pixels, 0, 0, 255), 100);
        EXPECT_EQ(countOf(pixels, 255, 0, 0), 0);
        EXPECT_EQ(countOf(pixels, 0, 255, 0), 0);
    }
}

// Makes the icon twice for each canvas, without and with a grid, and compares the pixels. A
// difference is expected for the master canvas behind a shared layer and not for an ordinary one.
TEST(ModelImages, SidebarIconIsFramedAndASharedLayersCanvasShowsItsGrid) {
    ZDPortfolio p;
    ZDModel& canvas = squareCanvas(p, 200);
    auto layer = canvas.addLayerAtCombinedIndex(1, nullptr);
    filled(canvas, {10, 10, 20, 20}, draw::Color::calibratedRGB(0, 0, 1), 1);
    // Converting moves the layer's content behind a clone; the canvas that holds it is reached
    // through masterModel and has its own size and grid.
    auto clone = canvas.convertLayerToShared(layer.get(), nullptr);
    ASSERT_TRUE(clone && clone->masterModel());
    ZDModel& master = *clone->masterModel();
    ASSERT_TRUE(master.isMasterModel());
    // The master gets the same measure and size as the first canvas, so both icons are drawn at
    // scale 0.5 and one set of expected numbers serves both cases.
    master.setCanvasSizeIsMeasuredInPages(false, nullptr);
    master.setCanvasSize({200, 200}, nullptr);

    struct Case {
        const char* canvas;
        ZDModel* model;
        bool gridShows;
    };
    for (const Case& c : {Case{"own canvas", &canvas, false}, Case{"shared layer's canvas", &master, true}}) {
        SCOPED_TRACE(c.canvas);
        ZDModel& m = *c.model;
        const std::vector<std::shared_ptr<Graphic>> graphics(m.graphics().begin(), m.graphics().end());
        // Writes the grid settings into the model before drawing. Spacing and colours are the same
        // in both calls, so the pictures can differ only through showsGrid.
        auto icon = [&](bool grid) {
            GridInfo info = m.gridInfo();
            info.showsGrid = grid;
            info.gridSpacing = 40;  // 20 pixels apart at the icon's scale
            info.gridColor = info.majorGridColor = draw::Color::calibratedRGB(0, 0.6, 0, 1);
            m.setGridInfo(info, nullptr);
            auto made = ZDModelCanvasSidebarIcon(m, {100, 100}, graphics);
            return made.ok() ? pixelsOf(**made) : std::vector<draw::Rgba8>{};
        };
        const auto plain = icon(false);
        // 100 points a side times the backing scale, squared: scale 1 gives 10000 pixels, scale 2
        // gives 40000. An icon that failed comes back empty and stops here, before the corners are
        // indexed.
        ASSERT_EQ(plain.size(), 100u * 100u * std::size_t(std::pow(kit::Screen::mainScreen().backingScaleFactor(), 2)));
        // The icon is square, so the root of the pixel count is its side: 40000 gives 200, and the
        // corners checked below are at 0, 199, 39800 and 39999.
        const int side = int(std::lround(std::sqrt(double(plain.size()))));
        // A grey one-pixel frame around the canvas.
        for (int at : {0, side - 1, side * (side - 1), side * side - 1}) {
            EXPECT_EQ(plain[at].a, 255) << at;
            EXPECT_NEAR(plain[at].r, 128, 8) << at;
            // Equal red and blue, together with the middle value above, tell the grey frame from
            // the blue graphic and the green grid.
            EXPECT_EQ(plain[at].r, plain[at].b) << at;
        }
        EXPECT_EQ(icon(true) != plain, c.gridShows);
    }
}

// An outline far thinner than a pixel at the picture's scale.
std::shared_ptr<Graphic> hairline(ZDModel& canvas, draw::Rect r) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    // With the fill off, the line alone can leave ink, so a lost hairline cannot be hidden by the
    // shape's inside.
    g->setFillStyleDraws(false, nullptr);
    g->setStrokeStyle(g->strokeStyle()->styleWithLineWidth(0.02), nullptr);
    canvas.addGraphic(g, 0, nullptr);
    return g;
}

// Shrunk to 40 points, the 0.02 point line is well under a hundredth of a pixel wide. Drawn at its
// true width it would have almost no alpha, so the check passes only if the pictures widen thin
// lines.
TEST(ModelImages, SmallCanvasPicturesKeepHairlinesVisible) {
    ZDPortfolio p;
    ZDModel& canvas = squareCanvas(p, 400);
    auto outline = hairline(canvas, {50, 50, 300, 300});
    const std::vector<std::shared_ptr<Graphic>> graphics{outline};
    struct Case {
        const char* picture;
        std::function<fnd::Result<draw::Image::Ptr>()> make;
        int frame;  // pixels of frame around the picture
    };
    const Case cases[] = {
        {"canvas image", [&] { return ZDModelGenerateImage(canvas, {40, 40}, true, false); }, 0},
        {"sidebar icon", [&] { return ZDModelCanvasSidebarIcon(canvas, {40, 40}, graphics); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        auto image = c.make();
        ASSERT_TRUE(image.ok());
        const int w = (*image)->pixelWidth(), h = (*image)->pixelHeight();
        const auto pixels = pixelsOf(**image);
        // The strongest alpha is enough, since the line may fall on any pixel row or column.
        int strongest = 0;
        // The icon's own frame is opaque and would pass the check without the hairline, so its
        // pixels are skipped.
        for (int y = c.frame; y < h - c.frame; ++y)
            for (int x = c.frame; x < w - c.frame; ++x) strongest = std::max<int>(strongest, pixels[std::size_t(y * w + x)].a);
        EXPECT_GT(strongest, 80);
    }
}

// A white star of twelve sharp tips about centre, 170 points to a tip, every
// side in eight pieces.
std::shared_ptr<ShapedGraphic> sharpStar(draw::Point centre, double tipDegrees, std::shared_ptr<const StrokeStyleElement> stroke) {
    // The outline is moved from the origin to the centre before its bounds are taken below, so the
    // bounds describe the final place.
    draw::BezierPath star = testsupport::starOutline(12, tipDegrees, 170, 8);
    star.transform(draw::AffineTransform::translation(centre.x, centre.y));
    auto shape = std::make_shared<ShapedGraphic>();
    // The same rectangle is given for the path and for the graphic, which keeps the star at its
    // own size and angles instead of stretching it.
    shape->setShape(BezierShape::shapeWithPath(star, star.bounds()), star.bounds(), nullptr);
    shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor()), nullptr);
    shape->setStrokeStyle(std::move(stroke), nullptr);
    return shape;
}

// Compares the icon with a second drawing set up by hand, for several tip angles, line widths,
// stroke positions and canvas sizes.
TEST(ModelImages, SidebarIconOfSharpStarsShowsWhatAnUnsnappedDrawingOfItShows) {
    // At an icon's scale half a device pixel may be a large share of an
    // outline's short pieces: snapped to the pixels the corners of a sharp
    // star turn by tens of degrees and their mitres shoot out as wedges. The
    // icon shows the star as a drawing of it not snapped to the pixels does.
    struct Case {
        double tipDegrees, width;
        int position;
        double canvasSide;  // the icon is 100 points square
    };
    const Case cases[] = {
        {11, 24, StrokeStyleElement::StrokeOutside, 1600}, {20, 24, StrokeStyleElement::StrokeOutside, 1600},
        {11, 24, StrokeStyleElement::StrokeCentered, 1600}, {11, 12, StrokeStyleElement::StrokeOutside, 1000},
        {20, 12, StrokeStyleElement::StrokeCentered, 2000}, {11, 24, StrokeStyleElement::StrokeOutside, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tipDegrees << " degrees, width " << c.width << ", position " << c.position
                                        << ", canvas " << c.canvasSide);
        ZDPortfolio p;
        ZDModel& canvas = squareCanvas(p, c.canvasSide);
        const auto stroke = StrokeStyleElement::defaultStroke()
                                ->styleWithLineWidth(c.width)
                                ->styleWithLineJoin(draw::LineJoinStyle::Miter)
                                ->styleWithOutlinePosition(c.position);
        // The uneven offsets keep the centre off whole points, so the corners do not meet the
        // pixel grid symmetrically.
        auto star = sharpStar({c.canvasSide / 2 + 0.3, c.canvasSide / 2 + 0.2}, c.tipDegrees, stroke);
        canvas.addGraphic(star, 0, nullptr);
        const std::vector<std::shared_ptr<Graphic>> graphics{star};
        auto icon = ZDModelCanvasSidebarIcon(canvas, {100, 100}, graphics);
        ASSERT_TRUE(icon.ok());
        // The same drawing, not snapped.
        const double scale = 100 / c.canvasSide;
        // These settings have to follow those of the sidebar icon, background, border and thinnest
        // line included. If the icon's change, these must change too, or the comparison measures
        // that instead of the snapping.
        ZDGraphic2Image plain(graphics, &canvas);
        plain.setDrawBackground(true);
        plain.setScale(scale);
        plain.setBounds(canvas.finiteCanvasRect());
        plain.setThinnestPossibleLine(0.4f);
        plain.setBackgroundGraphic(canvas.canvasBackgroundGraphic());
        plain.setBorderType(ZDGraphic2Image::SolidBorder);
        plain.setShouldDefuzz(false);
        // Uses the screen's backing scale as the icon does, so pixel i means the same place in
        // both pictures.
        const draw::Image::Ptr unsnapped = plain.screenImage(kit::Screen::mainScreen().backingScaleFactor());
        ASSERT_TRUE(unsnapped);
        // With an empty graphics list the icon still has its background and frame, so subtracting
        // it leaves the star's part alone.
        auto empty = ZDModelCanvasSidebarIcon(canvas, {100, 100}, {});
        ASSERT_TRUE(empty.ok());
        const auto a = pixelsOf(**icon), b = pixelsOf(*unsnapped), none = pixelsOf(**empty);
        ASSERT_EQ(a.size(), b.size());
        // The loop below reads the three pictures with one index, so their lengths must agree
        // first.
        ASSERT_EQ(a.size(), none.size());
        // How far the icon lies from the unsnapped drawing, against how far
        // that lies from the empty icon (the star's own part), in darkness
        // summed over the pixels; and the pixels far apart.
        auto darkness = [](const draw::Rgba8& q) {  // over white
            // 765 is three channels of 255. Opaque black gives 1, white or a fully transparent
            // pixel gives 0, and opaque grey of 128 gives (765 - 384) / 765, about 0.5.
            const double alpha = q.a / 255.0;
            return alpha * (765 - q.r - q.g - q.b) / 765.0;
        };
        double off = 0, own = 0;
        int apart = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            off += std::fabs(darkness(a[i]) - darkness(b[i]));
            own += std::fabs(darkness(b[i]) - darkness(none[i]));
            apart += std::fabs(darkness(a[i]) - darkness(b[i])) > 0.5;
        }
        // The error is measured against the star's own ink: if that sums to 200, the icon may be
        // off by less than 10. With no star in the reference, own would be 0 and the strict
        // comparison would fail.
        EXPECT_LT(off, 0.05 * own);
        // A narrow wedge could be too small to matter in the sum, so one pixel more than 0.5 apart
        // is already a failure.
        EXPECT_EQ(apart, 0);
    }
}

// The rectangle's 84 points and 8 on either side make 100, and the range up to 110 leaves room for
// its stroke. The picture's flag then decides whether this may be enlarged to the 400 points
// offered.
TEST(ModelImages, CanvasImageFitsItsGraphicsAndCapsTheScale) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 84, 34}), nullptr);
    // Bounds: the graphic's drawing bounds plus 8 points all round.
    auto capped = ZDModelGenerateImage(*canvas, {400, 400}, true, false);
    ASSERT_TRUE(capped.ok());
    auto enlarged = ZDModelGenerateImage(*canvas, {400, 400}, false, false);
    ASSERT_TRUE(enlarged.ok());
    const double width = (*capped)->size().width;
    EXPECT_GE(width, 100);
    EXPECT_LT(width, 110);
    EXPECT_NEAR((*capped)->pixelWidth(), width, 1);      // at most scale 1
    // Width is the limiting side: about 100 by 50 points fits into 400 by 400 at a scale near 4.
    EXPECT_NEAR((*enlarged)->pixelWidth(), 400, 2);      // fitted into the size
}

TEST(ModelImages, StyleCanvasComesFromTheFirstCanvasAndErrorsAreReported) {
    apptest::TempHome home;
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    canvas->setSheetTitle("Styles", nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 20, 20}), nullptr);
    const std::string path = (home.root() / "Style.dvtemplate").string();
    ASSERT_TRUE(writePortfolio(p, path, {NativeFileTypeSingleFile, false}));
    auto model = ZDModelStyleModelForURL(path);
    ASSERT_TRUE(model.ok());
    EXPECT_EQ((*model)->graphics().size(), 1u);
    // The model comes back on its own, without a portfolio, so users of it cannot count on
    // reaching one through it.
    EXPECT_EQ((*model)->portfolio(), nullptr);
    // Content that is no document must give a failed result and not an empty model.
    apptest::writeFile(home.root() / "junk.dvtemplate", "junk");
    EXPECT_FALSE(ZDModelStyleModelForURL((home.root() / "junk.dvtemplate").string()).ok());
}

// Takes a canvas through the dictionary and back, checking which graphics survive, their order and
// geometry, and that the copies get identifiers of their own.
TEST(ModelImages, IconDictionaryKeepsVisibleGraphicsAndRestoresThemWithNewIdentifiers) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    auto hidden = canvas->addLayerAtCombinedIndex(1, nullptr);
    hidden->setIsVisible(false, nullptr);
    auto first = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 40});
    auto second = ShapedGraphic::graphicWithShapeName("Circle", {80, 10, 40, 40});
    canvas->addGraphic(first, 0, nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {200, 10, 40, 40}), 1, nullptr);
    canvas->addGraphic(second, 0, nullptr);
    // Noted before anything is restored, to compare with the identifiers of the copies.
    const long firstID = first->uniqueID(), secondID = second->uniqueID();

    const fnd::Value dictionary = ZDModelGraphicsDictionaryForIconDrawing(*canvas, {128, 128});
    ASSERT_EQ(dictionary["GraphicsList"].arrayValue().size(), 2u);  // the hidden layer's graphic is left out

    auto restored = ZDModelRestoreGraphicsFromDictionary(*canvas, dictionary);
    ASSERT_EQ(restored.size(), 2u);
    // In the canvas's order of graphics.
    std::vector<draw::Rect> expected;
    // Built before the loop below adds the restored graphics to the same canvas, which would
    // otherwise turn up in this list as well.
    for (const auto& g : canvas->graphics())
        if (g->layer()->isVisible()) expected.push_back(g->geometricBounds());
    for (std::size_t i = 0; i < restored.size(); ++i) {
        EXPECT_EQ(restored[i]->geometricBounds(), expected[i]);
        // Identifiers are compared after adding, when the copies live beside the originals and a
        // clash would matter.
        canvas->addGraphic(restored[i], 0, nullptr);
        EXPECT_NE(restored[i]->uniqueID(), firstID);
        EXPECT_NE(restored[i]->uniqueID(), secondID);
    }
    EXPECT_NE(restored[0]->uniqueID(), restored[1]->uniqueID());

    // A size at which the canvas would be under 5 points draws nothing.
    const draw::Size tiny{canvas->finiteCanvasRect().size.width * 4 / canvas->finiteCanvasRect().size.width, 400};
    EXPECT_TRUE(ZDModelGraphicsDictionaryForIconDrawing(*canvas, tiny)["GraphicsList"].arrayValue().empty());
}

TEST(ModelImages, IconDictionaryTakesSharedLayersAndTheGraphicsOnTheCanvasHoweverSmall) {
    ZDPortfolio p;
    ZDModel& canvas = squareCanvas(p, 200);
    auto layer = canvas.addLayerAtCombinedIndex(1, nullptr);
    filled(canvas, {100, 10, 40, 40}, draw::Color::calibratedRGB(0, 0, 1), 1);
    // From here the blue square belongs to a shared layer, so finding it in the dictionary shows
    // that such layers are followed.
    ASSERT_TRUE(canvas.convertLayerToShared(layer.get(), nullptr));
    filled(canvas, {10, 10, 40, 40}, draw::Color::calibratedRGB(1, 0, 0));
    filled(canvas, {-300, 10, 40, 40}, draw::Color::calibratedRGB(1, 0, 0));  // off the canvas
    auto tiny = filled(canvas, {10, 150, 0.2, 0.2}, draw::Color::calibratedRGB(1, 0, 0));
    // Without a stroke the graphic's ink is the 0.2 point square alone; a line would make it
    // larger than the case intends.
    tiny->setStrokeStyle(nullptr, nullptr);

    struct Case {
        draw::Size size;
        std::vector<draw::Rect> drawn;
    };
    const Case cases[] = {
        // Scale 0.1: the tiny graphic is well under a point, and still leaves its ink.
        {{20, 20}, {{10, 10, 40, 40}, {10, 150, 0.2, 0.2}, {100, 10, 40, 40}}},
        // Scale 1 (never enlarged): its drawing shows.
        {{400, 400}, {{10, 10, 40, 40}, {10, 150, 0.2, 0.2}, {100, 10, 40, 40}}},
        // The canvas under 5 points high: nothing.
        {{100, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width);
        const fnd::Value dictionary = ZDModelGraphicsDictionaryForIconDrawing(canvas, c.size);
        auto restored = ZDModelRestoreGraphicsFromDictionary(canvas, dictionary);
        std::vector<draw::Rect> bounds;
        for (const auto& g : restored) bounds.push_back(g->geometricBounds());
        // Sorted by x, then y, so the test does not depend on the order across layers. The
        // expected lists are written in that order: (10, 10), (10, 150), (100, 10).
        std::sort(bounds.begin(), bounds.end(), [](const draw::Rect& a, const draw::Rect& b) {
            return std::pair(a.origin.x, a.origin.y) < std::pair(b.origin.x, b.origin.y);
        });
        EXPECT_EQ(bounds, c.drawn);
    }

    // A canvas of more graphics than an icon builds apart leaves those under
    // a pixel out again, at the bound and past it.
    std::vector<std::shared_ptr<Graphic>> candidates(canvas.layers().front()->graphics().begin(),
                                                     canvas.layers().front()->graphics().end());
    // Layers after the front one are appended, and the front one is skipped by address because its
    // graphics are already in the list.
    for (const auto& layer : canvas.layers())
        if (layer.get() != canvas.layers().front().get())
            candidates.insert(candidates.end(), layer->graphics().begin(), layer->graphics().end());
    for (const std::size_t onCanvas : {ZDCanvasIconTakesGraphicsUnderAPixelUpTo, ZDCanvasIconTakesGraphicsUnderAPixelUpTo + 1}) {
        SCOPED_TRACE(onCanvas);
        std::vector<std::shared_ptr<Graphic>> chosen;
        // The number of graphics is passed in, so both sides of the bound can be tried without
        // filling a canvas. At scale 0.1 the tiny square measures 0.02 and the 40 point ones 4.
        ZDModelAddCanvasIconGraphics(canvas, candidates, chosen, 0.1, onCanvas);
        // Found by pointer, which works because the chosen list holds the candidates themselves
        // and not copies.
        const bool tinyTaken = std::find(chosen.begin(), chosen.end(), tiny) != chosen.end();
        EXPECT_EQ(tinyTaken, onCanvas <= ZDCanvasIconTakesGraphicsUnderAPixelUpTo);
        // The graphic a reader sees at this scale is taken either way.
        EXPECT_TRUE(std::any_of(chosen.begin(), chosen.end(), [](const auto& g) {
            return g->geometricBounds() == draw::Rect{10, 10, 40, 40};
        }));
    }
}

}  // namespace

namespace {

// When the background's stroke draws, the picture has the background's size with no margin;
// otherwise it falls back to the graphics' bounds plus 16, 8 on each side.
TEST(ModelImages, CanvasImageOfABackgroundWithAStrokeIsExactlyTheBackground) {
    ZDPortfolio p;
    ZDModel& canvas = squareCanvas(p, 300);
    filled(canvas, {100, 100, 20, 20}, draw::Color::calibratedRGB(1, 0, 0));
    auto back = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 240, 180});
    back->setStrokeStyle(StrokeStyleElement::defaultStroke(), nullptr);
    canvas.setCanvasBackgroundGraphic(back, nullptr);
    struct Case {
        bool strokeDraws;
        draw::Size size;  // of the picture at scale 1
    } cases[] = {
        {true, {240, 180}},
        // Without a drawn stroke: the graphics' drawing bounds and 8 points around.
        {false, {ZDModel::integralDrawingBoundsForGraphics({canvas.graphics().front()}).size.width + 16,
                 ZDModel::integralDrawingBoundsForGraphics({canvas.graphics().front()}).size.height + 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strokeDraws);
        // The canvas already has this graphic as its background, and changing it in place is meant
        // to reach the next picture.
        back->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithDraws(c.strokeDraws), nullptr);
        // Far more room than needed, with enlarging capped, so the picture stays at scale 1 and
        // its size can be compared in points.
        auto image = ZDModelGenerateImage(canvas, {1000, 1000}, true, true);
        ASSERT_TRUE(image.ok());
        EXPECT_NEAR((*image)->size().width, c.size.width, 1);
        EXPECT_NEAR((*image)->size().height, c.size.height, 1);
    }
}

// Making the dictionary has to be free of lasting effects: the graphics count, the notification
// state and the shared graphic's display model are compared with their values before.
TEST(ModelImages, IconDictionaryLeavesTheCanvasAndItsNotificationsAsTheyWere) {
    ZDPortfolio p;
    ZDModel& canvas = squareCanvas(p, 200);
    auto layer = canvas.addLayerAtCombinedIndex(1, nullptr);
    auto shared = filled(canvas, {100, 10, 40, 40}, draw::Color::calibratedRGB(0, 0, 1), 1);
    ASSERT_TRUE(canvas.convertLayerToShared(layer.get(), nullptr));
    filled(canvas, {10, 10, 40, 40}, draw::Color::calibratedRGB(1, 0, 0));
    // Counted after the layer was converted and the red square added, so the dictionary is the one
    // step between this and the later count.
    const std::size_t ownGraphics = canvas.graphics().size();
    ZDModel* sharedHome = ZDDisplayModelOfGraphic(*shared);
    const fnd::Value dictionary = ZDModelGraphicsDictionaryForIconDrawing(canvas, {100, 100});
    EXPECT_EQ(dictionary["GraphicsList"].arrayValue().size(), 2u);
    EXPECT_TRUE(p.notificationsAllowed()) << "stopped only while the dictionary is made";
    EXPECT_EQ(canvas.graphics().size(), ownGraphics);
    EXPECT_EQ(ZDDisplayModelOfGraphic(*shared), sharedHome) << "the shared graphics are shown as before";
}

}  // namespace
