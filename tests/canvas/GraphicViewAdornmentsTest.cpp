// What the canvas draws beside the graphics: the ruler origin being dragged,
// the image handles of a crop being edited, the graphic being created above
// the others of its layer, knobs in their own colour whatever the focus, and
// the target outline around a graphic's text with its path's cap and join.

#include "support/CanvasHost.h"

#include <cmath>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "tests/canvas/ViewBitmapSupport.h"
#include "canvas/OverlayView.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "kit/Layer.h"
#include "kit/Window.h"

namespace {

using canvashost::CanvasHostTest;
using canvastest::drawView;

// Each channel must exceed 245, so slight rounding still passes as white. Alpha is not looked at:
// a transparent black pixel counts as ink.
bool white(draw::Rgba8 p) { return p.r > 245 && p.g > 245 && p.b > 245; }

// Nothing is drawn here: the bitmap's background option gives the colour, and the image is taken
// straight from it.
draw::Image::Ptr solidImage(double width, double height, const draw::Color& colour) {
    draw::BitmapOptions options;
    options.background = colour;
    auto bitmap = draw::BitmapTarget::create({width, height}, options);
    EXPECT_TRUE(bitmap);
    return *(*bitmap)->makeImage();
}

// The graphic is added to the layer at once, so the order of calls is the stacking order: a later
// box lies in front of an earlier one.
std::shared_ptr<Graphic> filledBox(ZDLayer& layer, const draw::Rect& frame, const draw::Color& colour) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", frame);
    g->setFillStyle(FillStyleElement::fillWithColor(colour), nullptr);
    layer.addGraphic(g, nullptr);
    return g;
}

TEST(GraphicViewAdornments, TheRulerOriginBeingDraggedShowsAsAPaleCrossHair) {
    ZDPortfolio portfolio;
    auto m = portfolio.addModelAtIndex(0, nullptr);
    GraphicView view;
    view.setGraphModel(m.get());
    view.setZoom(1);
    // The pixel checks read canvas coordinates directly, which works because the zoom is 1 and the
    // drawn rectangle starts at 0, 0. This first pass is the baseline without an origin.
    auto none = drawView(view, {0, 0, 40, 40});
    EXPECT_TRUE(white(none->pixelAt(20, 30)));
    // The fractions matter: 20.2 and 10.4 are expected to snap to units 20 and 10, so the vertical
    // line crosses pixel (20, 30) and the horizontal one pixel (5, 10).
    view.showTemporaryOrigin({20.2, 10.4});
    EXPECT_TRUE(view.drawsTemporaryOrigin());
    auto out = drawView(view, {0, 0, 40, 40});
    // Blue at half strength over the white sheet, on the snapped unit.
    const draw::Rgba8 onLine = out->pixelAt(20, 30);
    // Blue at half strength over white leaves blue near 255 and brings red to about 255 / 2 = 128.
    // The tolerance of 12 allows for rounding in the blend.
    EXPECT_GT(onLine.b, 240);
    EXPECT_NEAR(onLine.r, 128, 12);
    // Three pixels beside the line the sheet is still white, so the line is thin and not a filled
    // band.
    EXPECT_TRUE(white(out->pixelAt(23, 30)));
    EXPECT_NEAR(out->pixelAt(5, 10).r, 128, 12);
    view.endTemporaryOrigin();
    EXPECT_TRUE(white(drawView(view, {0, 0, 40, 40})->pixelAt(20, 30)));
}

// Creation changes the drawing order for as long as it lasts. The same pixel is read before,
// during and after, and must go from red to blue and back to red without the layer's own order
// being touched.
TEST(GraphicViewAdornments, TheGraphicBeingCreatedIsDrawnAboveTheOthersOfItsLayer) {
    ZDPortfolio portfolio;
    auto m = portfolio.addModelAtIndex(0, nullptr);
    ZDLayer& layer = *m->layers()[0];
    // Added first: behind the red box that overlaps it.
    auto created = filledBox(layer, {10, 10, 40, 40}, draw::Color::deviceRGB(0, 0, 1));
    // The boxes span 10 to 50 and 30 to 70 both ways, so they overlap from 30 to 50 and pixel (40,
    // 40) belongs to both. Its colour tells which one is in front.
    filledBox(layer, {30, 30, 40, 40}, draw::Color::deviceRGB(1, 0, 0));
    GraphicView view;
    view.setGraphModel(m.get());
    view.setZoom(1);
    auto before = drawView(view, {0, 0, 80, 80});
    EXPECT_GT(before->pixelAt(40, 40).r, 200) << "red in front";
    view.directEditing().beginCreatingGraphic(created.get());
    auto during = drawView(view, {0, 0, 80, 80});
    EXPECT_GT(during->pixelAt(40, 40).b, 200) << "the one being created in front";
    EXPECT_LT(during->pixelAt(40, 40).r, 50);
    // A count of 3 would mean that the created graphic was painted at its usual place and again on
    // top, which would show with translucent fills.
    EXPECT_EQ(view.graphicsDrawnInLastPass(), 2u) << "drawn once";
    view.directEditing().endCreatingGraphic();
    EXPECT_GT(drawView(view, {0, 0, 80, 80})->pixelAt(40, 40).r, 200);
}

// A pass draws the graphics whose drawing bounds meet its rectangle, and
// only those, whether or not the magnets' margin widens what it looks at.
TEST(GraphicViewAdornments, APassDrawsTheGraphicsWhoseDrawingBoundsMeetItsRect) {
    ZDPortfolio portfolio;
    auto m = portfolio.addModelAtIndex(0, nullptr);
    ZDLayer& layer = *m->layers()[0];
    // Three boxes of 20 units at three corners of a square leave the middle free for the rectangle
    // that is to meet none of them.
    const std::vector<std::shared_ptr<Graphic>> boxes{filledBox(layer, {10, 10, 20, 20}, draw::Color::deviceRGB(1, 0, 0)),
                                                      filledBox(layer, {60, 10, 20, 20}, draw::Color::deviceRGB(0, 0, 1)),
                                                      filledBox(layer, {10, 60, 20, 20}, draw::Color::deviceRGB(0, 1, 0))};
    // A shadow can carry the drawing bounds past the frame, which is why the expected count below
    // is taken from drawingBounds() and not from the frames.
    boxes[1]->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    GraphicView view;
    view.setGraphModel(m.get());
    view.setZoom(1);
    struct Case {
        const char* what;
        draw::Rect rect;
    };
    // The third rectangle starts at x = 32, two units past the first box's right edge at 30. The
    // last one spans x from 20 to 70 and so cuts the boxes at 10 to 30 and 60 to 80.
    const Case cases[] = {
        {"all of them", {0, 0, 100, 100}},
        {"the first alone", {5, 5, 30, 30}},
        {"beside the first, within the magnets' margin", {32, 12, 6, 6}},
        {"between all three", {40, 40, 8, 8}},
        {"across the two on top", {20, 15, 50, 5}},
    };
    // The expected count does not depend on the magnets, so a pass that looks further because of
    // their margin must still leave out what it finds there.
    for (bool magnets : {false, true}) {
        portfolio.setMagnetsVisible(magnets, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (magnets ? ", magnets shown" : ""));
            std::size_t meeting = 0;
            // The boolean adds 0 or 1. Computing the number from the bounds keeps the table valid
            // if the size of the shadow changes.
            for (const auto& b : boxes) meeting += draw::intersectsRect(b->drawingBounds(), c.rect);
            // The bitmap is dropped: the pass is run for the count it leaves in the view, which
            // must be read before another pass replaces it.
            drawView(view, c.rect);
            EXPECT_EQ(view.graphicsDrawnInLastPass(), meeting);
        }
    }
}

TEST(GraphicViewAdornments, TextOverflowingItsShapeIsDrawnWhereOnlyTheTextMeetsTheRect) {
    ZDPortfolio portfolio;
    auto m = portfolio.addModelAtIndex(0, nullptr);
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 20, 10});
    // Five lines cannot fit a shape 10 units high, so with the overflow flow set next they run on
    // below it.
    box->textArea()->setTextContents("Overflowing\nOverflowing\nOverflowing\nOverflowing\nOverflowing", nullptr);
    // The static cast is unchecked and relies on the shaped graphic being a SolidGraphic.
    std::static_pointer_cast<SolidGraphic>(std::shared_ptr<Graphic>(box))->setTextFlow(TextPositionStyle::FlowOverflow, nullptr);
    m->layers()[0]->addGraphic(box, nullptr);
    GraphicView view;
    view.setGraphModel(m.get());
    // Below the shape, where only its text lies.
    const draw::Rect below{0, 28, 40, 20};
    // The shape ends at y = 20 and the strip starts at 28. If the two met, a count of 1 would say
    // nothing about the text.
    ASSERT_FALSE(draw::intersectsRect(box->frame(), below));
    auto out = drawView(view, below);
    EXPECT_EQ(view.graphicsDrawnInLastPass(), 1u);
    // Pixels are counted from the strip's own corner, so the loops run over its 40 by 20 size and
    // not over canvas coordinates.
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ink += !white(out->pixelAt(x, y));
    EXPECT_GT(ink, 10) << "the overflowing lines";
}

// Fixture for what is drawn through a hosted canvas view: one box with text, and the overlay of
// that view.
class Adornments : public CanvasHostTest {
protected:
    void SetUp() override {
        // The base set-up must run first, since the canvas and the view used on the next lines
        // come from it.
        CanvasHostTest::SetUp();
        box = canvashost::addBox(canvas, 100, 100, "Hello");
        overlay = gv->overlayView();
        ASSERT_NE(overlay, nullptr);
    }
    // Borrowed from the canvas view and never deleted here.
    OverlayView* overlay = nullptr;
    std::shared_ptr<Graphic> box;
};

TEST_F(Adornments, ACropBeingEditedShowsItsWholeImageAndItsCornerKnobs) {
    box->setBounds({100, 100, 40, 40}, nullptr);
    auto* solid = static_cast<SolidGraphic*>(box.get());
    auto image = ImageReference::referenceWithImage(solidImage(80, 60, draw::Color::deviceRGB(0, 0.6, 0)));
    solid->setImageFill(std::make_shared<ImageFill>(image, ImageFill::Natural), nullptr);
    gv->selection()->clearAndSelectGraphic(box);
    const draw::Rect imageRect = solid->imageFill()->imageRectInBounds(box->geometricBounds());
    // If the image did not reach past the shape, the samples at its corner and top edge could fall
    // on the shape itself and prove nothing about the adornments.
    ASSERT_GT(imageRect.width(), box->geometricBounds().width()) << "the image reaches past its shape";
    const draw::Rect r{60, 60, 120, 120};
    // Inked pixels around the image's top-left corner and along its top edge (above the shape).
    const int cx = int(imageRect.minX() - r.minX()), cy = int(imageRect.minY() - r.minY());
    // Both ends are included: a range of 5 either side of a point covers 11 by 11 pixels.
    auto inked = [&](const draw::BitmapTarget& b, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += !white(b.pixelAt(x, y));
        return n;
    };
    // The graphic is already selected here, so the zero counts show that selection alone leaves
    // the image's corner and edge bare. What appears later comes from crop editing.
    auto plain = drawView(*gv, r);
    EXPECT_EQ(inked(*plain, cx - 5, cy - 5, cx + 5, cy + 5), 0);
    EXPECT_EQ(inked(*plain, cx + 10, cy, cx + 30, cy), 0);
    gv->directEditing().setCropEditingGraphic(solid);
    EXPECT_EQ(gv->directEditing().cropImageBounds(), imageRect);
    auto editing = drawView(*gv, r);
    EXPECT_GT(inked(*editing, cx - 5, cy - 5, cx + 5, cy + 5), 12) << "the corner knob";
    // Two rows are sampled because a line lying on the edge can ink the pixels on either side of
    // it.
    const int dashes = inked(*editing, cx + 10, cy - 1, cx + 30, cy);
    EXPECT_GT(dashes, 5) << "the image's outline";
    // The strip holds 21 columns by 2 rows, 42 pixels. Fewer inked ones than that mean gaps in the
    // line.
    EXPECT_LT(dashes, 42) << "dashed";
    // While it is edited any change redraws the whole view.
    window()->displayIfNeeded();
    // The window was displayed just before, so the dirty rectangles read next stem from this move.
    // It is one unit wide, yet the single rectangle must cover all that is visible.
    box->setBounds({101, 100, 40, 40}, nullptr);
    EXPECT_TRUE(gv->needsDisplay());
    EXPECT_EQ(gv->dirtyRects().size(), 1u);
    EXPECT_TRUE(draw::containsRect(gv->dirtyRects().front(), gv->visibleRect()));
    // Passing null ends the crop editing, after which the image bounds must be empty again.
    gv->directEditing().setCropEditingGraphic(nullptr);
    EXPECT_TRUE(gv->directEditing().cropImageBounds().isEmpty());
}

TEST_F(Adornments, ACroppedImageAtNaturalSizeOrTiledShowsTheEightKnobsOfItsBox) {
    box->setBounds({100, 100, 40, 40}, nullptr);
    auto* solid = static_cast<SolidGraphic*>(box.get());
    auto image = ImageReference::referenceWithImage(solidImage(80, 60, draw::Color::deviceRGB(0, 0.6, 0)));
    const draw::Rect r{40, 40, 160, 160};
    // Counts ink in the 7 by 7 square around a canvas point, 49 pixels, after taking off the
    // origin of the drawn rectangle.
    auto inked = [&](const draw::BitmapTarget& b, draw::Point p) {
        int n = 0;
        for (int y = int(p.y - r.minY()) - 3; y <= int(p.y - r.minY()) + 3; ++y)
            for (int x = int(p.x - r.minX()) - 3; x <= int(p.x - r.minX()) + 3; ++x) n += !white(b.pixelAt(x, y));
        return n;
    };
    for (int sizing : {ImageFill::Natural, ImageFill::Tile}) {
        solid->setImageFill(std::make_shared<ImageFill>(image, sizing), nullptr);
        // The two scales differ, so a mix-up of the axes would misplace the knobs. The image
        // rectangle is read after this call, because the expected positions depend on it.
        solid->setComputedScale(1.5, 1.25, nullptr);
        gv->directEditing().setCropEditingGraphic(solid);
        const draw::Rect i = solid->imageFill()->imageRectInBounds(box->geometricBounds());
        auto out = drawView(*gv, r);
        // The side knobs' middles lie on the dashed outline: a filled knob inks most of its square.
        for (draw::Point k : {draw::Point{i.midX(), i.minY()}, draw::Point{i.maxX(), i.midY()}, draw::Point{i.midX(), i.maxY()},
                              draw::Point{i.minX(), i.midY()}, draw::Point{i.maxX(), i.maxY()}}) {
            // A line one pixel wide crossing the square inks about 7 of its 49 pixels, so a count
            // above 12 needs more than the outline.
            EXPECT_GT(inked(*out, k), 12) << sizing << " at " << k.x << "," << k.y;
        }
        // Ended before the next sizing, so that each round enters crop editing afresh.
        gv->directEditing().setCropEditingGraphic(nullptr);
    }
}

TEST_F(Adornments, KnobsKeepTheirColourWhileTheCanvasIsNotFocused) {
    gv->selection()->clearAndSelectGraphic(box);
    // Draws the handles alone into a new bitmap, so the pixel read back holds the knob and neither
    // the sheet nor the box.
    auto knobColourAt = [&](draw::Point p) {
        draw::BitmapOptions options;
        options.flipped = true;
        auto bitmap = draw::BitmapTarget::create({300, 300}, options);
        EXPECT_TRUE(bitmap);
        overlay->drawHandlesForSelectedGraphics((*bitmap)->context(), gv->selection()->selectedGraphics(), nullptr,
                                                nullptr, gv->selection(), 1);
        return (*bitmap)->pixelAt(int(p.x), int(p.y));
    };
    const draw::Point knob{box->frame().minX(), box->frame().minY()};
    window()->makeFirstResponder(gv);
    const draw::Rgba8 focused = knobColourAt(knob);
    // Without this check two blank bitmaps would compare equal and the test would pass with no
    // knob drawn at all.
    ASSERT_GT(focused.a, 200);
    window()->makeFirstResponder(nullptr);
    const draw::Rgba8 unfocused = knobColourAt(knob);
    EXPECT_EQ(unfocused.r, focused.r);
    EXPECT_EQ(unfocused.g, focused.g);
    EXPECT_EQ(unfocused.b, focused.b);
    EXPECT_EQ(unfocused.a, focused.a);
    // The selection highlight does turn pale.
    window()->makeFirstResponder(gv);
    // Taken while the view is first responder. Unlike the knobs, this colour must differ once the
    // focus is gone.
    const draw::Color on = gv->selectionHighlightColor();
    window()->makeFirstResponder(nullptr);
    EXPECT_NE(gv->selectionHighlightColor(), on);
}

TEST_F(Adornments, TheTextHighlightModesOutlineTheTextWithThePathsCapAndJoin) {
    // The shape is made 200 wide so that its outline and that of the short text cannot be confused
    // by width: one is above 190, the other below 100.
    box->setBounds({100, 100, 200, 80}, nullptr);
    const draw::BezierPath text = GraphicView::boundingPathOfText(*box);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_LT(text.bounds().width(), 100) << "the text is narrower than its shape";
    struct Case {
        std::uint64_t mode;
        bool aroundText;
    };
    // Mode 0x4 is expected to follow the shape, 0x20 and 0x40 the text.
    for (const Case& c : {Case{0x4, false}, Case{0x20, true}, Case{0x40, true}}) {
        SCOPED_TRACE(c.mode);
        gv->setTargetHighlightMode(c.mode);
        overlay->animateTargetGraphic(box.get());
        // Checked in each round: the outline of the round before must have been replaced, not
        // joined by a second one.
        ASSERT_EQ(overlay->animationLayerCount(), 1u);
        auto outline = std::dynamic_pointer_cast<kit::ShapeLayer>(overlay->layer()->sublayers().front());
        ASSERT_NE(outline, nullptr);
        ASSERT_NE(outline->path(), nullptr);
        // Both widths are brought to the overlay's coordinates before they are compared. The
        // text's bounds start in the canvas view and pass through the window, for which the null
        // view stands.
        const double width = overlay->convertRectFromView(outline->path()->bounds(), nullptr).width();
        const double textWidth = overlay->convertRectFromView(gv->convertRectToView(text.bounds(), nullptr), nullptr).width();
        if (c.aroundText) {
            EXPECT_NEAR(width, textWidth, 1.0);
            EXPECT_EQ(outline->lineJoin(), text.lineJoinStyle());
        } else {
            EXPECT_GT(width, 190);
            // The join is compared with that of the path being outlined, so a fixed join on the
            // layer would not do.
            EXPECT_EQ(outline->lineJoin(), box->selectionHighlightPath().lineJoinStyle());
        }
    }
    // A graphic without text keeps its own outline in the text modes.
    box->textArea()->setTextContents("", nullptr);
    EXPECT_TRUE(GraphicView::boundingPathOfText(*box).isEmpty());
}

TEST_F(Adornments, AMultipleSelectionShowsItsMovementHandleWhenTheDocumentDoes) {
    auto right = canvashost::addBox(canvas, 200, 100);
    gv->selection()->clearAndSelectGraphics({box, right});
    const draw::Point middle{175, 120};  // between the two boxes
    // The handles are drawn alone into a transparent bitmap, so the alpha near the middle is zero
    // unless the movement handle covers it. The sample lies 3 units off the exact middle both
    // ways.
    auto inkAtMiddle = [&] {
        draw::BitmapOptions options;
        options.flipped = true;
        auto bitmap = draw::BitmapTarget::create({300, 300}, options);
        EXPECT_TRUE(bitmap);
        overlay->drawHandlesForSelectedGraphics((*bitmap)->context(), gv->selection()->selectedGraphics(), nullptr,
                                                nullptr, gv->selection(), 1);
        return (*bitmap)->pixelAt(int(middle.x) + 3, int(middle.y) + 3).a;
    };
    ZDPortfolio* portfolio = canvas->portfolio();
    ASSERT_NE(portfolio, nullptr);
    // Hidden explicitly first, so the test does not lean on the document's default.
    portfolio->setMovementHandleVisible(false, nullptr);
    EXPECT_EQ(inkAtMiddle(), 0);
    // Showing it repaints the overlay where the handles are.
    window()->displayIfNeeded();
    // Since the window has just been displayed, the overlay can need display here only because of
    // this change.
    portfolio->setMovementHandleVisible(true, nullptr);
    EXPECT_TRUE(overlay->needsDisplay());
    EXPECT_GT(inkAtMiddle(), 200);
    // One selected graphic has no movement handle of its own.
    gv->selection()->clearAndSelectGraphic(right);
    EXPECT_EQ(inkAtMiddle(), 0);
}

TEST(ShapeLayerStroke, CapAndJoinReachTheStroke) {
    // A thick open corner: a round join leaves the outer corner cut, a miter fills it.
    auto render = [](draw::LineJoinStyle join, draw::LineCapStyle cap) {
        // The layer is rendered on its own, with no view or window, so the pixels depend on
        // nothing but its properties.
        kit::ShapeLayer layer;
        draw::BezierPath p;
        // The path runs right along y = 40 and then turns to (40, 10). It stays open, so it has
        // one join at (40, 40) and a cap at each end.
        p.moveTo({10, 40});
        p.lineTo({40, 40});
        p.lineTo({40, 10});
        layer.setBounds({0, 0, 60, 60});
        layer.setPath(std::make_shared<draw::BezierPath>(p));
        layer.setStrokeColor(draw::Color::blackColor());
        // No fill: otherwise the inside of the corner would be inked too.
        layer.setFillColor(std::nullopt);
        // Six units lie on either side of the path. The miter's tip thus reaches (46, 46) and
        // covers pixel (45, 45), which is about 7.8 from the corner and so outside a round join. A
        // round cap reaches back from x = 10 to x = 4 and covers pixel 6, where a butt end leaves
        // nothing.
        layer.setLineWidth(12);
        layer.setLineJoin(join);
        layer.setLineCap(cap);
        draw::BitmapOptions options;
        options.flipped = true;
        auto bitmap = draw::BitmapTarget::create({60, 60}, options);
        EXPECT_TRUE(bitmap);
        (*bitmap)->context().drawWithCairo([&](cairo_t* cr) { layer.render(cr, 0); });
        // Moves the bitmap out of the result that holds it, so the caller owns it after the lambda
        // ends.
        return std::move(*bitmap);
    };
    auto miter = render(draw::LineJoinStyle::Miter, draw::LineCapStyle::Butt);
    auto round = render(draw::LineJoinStyle::Round, draw::LineCapStyle::Round);
    EXPECT_GT(miter->pixelAt(45, 45).a, 200);   // the miter's outer corner
    EXPECT_LT(round->pixelAt(45, 45).a, 128);   // cut round
    EXPECT_LT(miter->pixelAt(6, 40).a, 50);     // a butt end stops at the point
    EXPECT_GT(round->pixelAt(6, 40).a, 200);    // a round cap goes past it
}

}  // namespace
