// The drawing context, checked by the pixels it leaves in bitmap targets.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Gradient.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "draw/TextLayout.h"

namespace draw {
namespace {

// Width and height are in points; scale is pixels per point, so 100 x 50 at scale 2 has 200 x 100
// pixels. The caller owns the target and must keep it while using its context.
std::unique_ptr<BitmapTarget> makeBitmap(double w = 100, double h = 100, double scale = 1, bool flipped = false) {
    BitmapOptions o;
    o.scale = scale;
    o.flipped = flipped;
    auto r = BitmapTarget::create({w, h}, o);
    EXPECT_TRUE(r.ok());
    return std::move(r).value();
}

const Color Red = Color::calibratedRGB(1, 0, 0);
const Color Green = Color::calibratedRGB(0, 1, 0);
const Color Blue = Color::calibratedRGB(0, 0, 1);

::testing::AssertionResult near(Rgba8 got, Rgba8 want, int tol = 2) {
    // The channels are taken as int so that a difference can go below zero before abs.
    auto d = [](int a, int b) { return std::abs(a - b); };
    if (d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol && d(got.a, want.a) <= tol)
        return ::testing::AssertionSuccess();
    // The casts make the channels print as numbers, not as characters.
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                         << int(got.a) << ") want (" << int(want.r) << "," << int(want.g) << ","
                                         << int(want.b) << "," << int(want.a) << ")";
}

// Expected values are compared with colour not multiplied by alpha: half-transparent red is {255,
// 0, 0, 128}. An untouched pixel must read as zero in all four channels.
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kGreen{0, 255, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};
constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kClear{0, 0, 0, 0};

TEST(Context, FilledPathInsideAndOutsideInTheDefaultBottomLeftSpace) {
    auto t = makeBitmap();
    Context& c = t->context();
    c.setFillColor(Red);
    c.fill(BezierPath::rect({10, 10, 30, 20}));
    // The rectangle covers x 10..40 and y 10..30, so (25, 35) lies just 5 points above its top
    // edge.
    EXPECT_TRUE(near(t->colorAtPoint({25, 20}), kRed));
    EXPECT_TRUE(near(t->colorAtPoint({50, 50}), kClear));
    EXPECT_TRUE(near(t->colorAtPoint({25, 35}), kClear));
    // y grows upward: the rectangle sits near the bottom rows of the image.
    EXPECT_TRUE(near(t->pixelAt(25, 100 - 20), kRed));
    // Row 20 from the top is about y 80. It would be red if the y axis ran downward.
    EXPECT_TRUE(near(t->pixelAt(25, 20), kClear));
    EXPECT_FALSE(c.isFlipped());
    EXPECT_FALSE(c.hasError());
}

TEST(Context, FlippedTargetHasItsOriginAtTheTop) {
    auto t = makeBitmap(100, 100, 1, true);
    Context& c = t->context();
    EXPECT_TRUE(c.isFlipped());
    c.fillRect({10, 10, 30, 20}, Red);
    // pixelAt counts rows from the top in either kind of target, while colorAtPoint follows the
    // target's own space. Here both name the same pixel.
    EXPECT_TRUE(near(t->pixelAt(25, 20), kRed));
    EXPECT_TRUE(near(t->pixelAt(25, 80), kClear));
    EXPECT_TRUE(near(t->colorAtPoint({25, 20}), kRed));
}

TEST(Context, WindingRulesDecideHoles) {
    BezierPath ring;
    ring.appendRect({10, 10, 80, 80});
    ring.appendRect({30, 30, 40, 40});  // same direction as the outer one
    struct Case {
        WindingRule rule;
        Rgba8 centre;
    } cases[] = {{WindingRule::EvenOdd, kClear}, {WindingRule::NonZero, kBlue}};
    // A ray from (50, 50) crosses both outlines in the same direction and counts 2: even, so a
    // hole under even-odd, but not zero, so filled under non-zero. From (20, 50) leftward it
    // crosses one outline, which fills under both rules.
    for (const auto& k : cases) {
        auto t = makeBitmap();
        t->context().setFillColor(Blue);
        t->context().fill(ring, k.rule);
        EXPECT_TRUE(near(t->colorAtPoint({50, 50}), k.centre)) << static_cast<int>(k.rule);
        EXPECT_TRUE(near(t->colorAtPoint({20, 50}), kBlue));
        EXPECT_TRUE(near(t->colorAtPoint({5, 5}), kClear));
    }
    // The path's own rule is the default.
    ring.setWindingRule(WindingRule::EvenOdd);
    auto t = makeBitmap();
    t->context().fill(ring, Blue);
    EXPECT_TRUE(near(t->colorAtPoint({50, 50}), kClear));
}

TEST(Context, ClipLimitsDrawingUntilRestored) {
    auto t = makeBitmap();
    Context& c = t->context();
    // The save has to come before the clip, since the restore is what lifts it. Only then can the
    // green fill reach x 60..100, where the red one was cut off.
    c.saveGState();
    c.clipToRect({0, 0, 50, 100});
    c.fillRect({0, 0, 100, 100}, Red);
    EXPECT_TRUE(near(t->colorAtPoint({25, 50}), kRed));
    EXPECT_TRUE(near(t->colorAtPoint({75, 50}), kClear));
    // Measured while the clip is in force: x 0..50 of a bitmap 100 wide.
    EXPECT_NEAR(c.clipBoundingBox().width(), 50, 1e-9);
    c.restoreGState();
    c.fillRect({60, 0, 40, 100}, Green);
    EXPECT_TRUE(near(t->colorAtPoint({75, 50}), kGreen));

    // An even-odd path clip leaves the hole unpainted.
    auto t2 = makeBitmap();
    BezierPath ring;
    ring.appendRect({10, 10, 80, 80});
    ring.appendRect({30, 30, 40, 40});
    t2->context().clip(ring, WindingRule::EvenOdd);
    t2->context().fillRect({0, 0, 100, 100}, Blue);
    EXPECT_TRUE(near(t2->colorAtPoint({50, 50}), kClear));
    EXPECT_TRUE(near(t2->colorAtPoint({20, 20}), kBlue));
    EXPECT_TRUE(near(t2->colorAtPoint({5, 5}), kClear));
}

TEST(Context, StateStackRestoresColoursTransformAndIgnoresExtraRestores) {
    auto t = makeBitmap();
    Context& c = t->context();
    c.setFillColor(Red);
    c.saveGState();
    c.setFillColor(Green);
    c.translate(10, 20);
    c.setAlpha(0.5);
    // The depth counts open saves. The second restore below finds none and must leave the depth at
    // 0, not -1.
    EXPECT_EQ(c.gStateDepth(), 1);
    c.restoreGState();
    c.restoreGState();  // unbalanced: ignored
    EXPECT_EQ(c.gStateDepth(), 0);
    EXPECT_TRUE(c.getTransform().isIdentity());
    EXPECT_EQ(c.alpha(), 1.0);
    // Without a colour argument the fill takes the current fill colour, so red shows that the
    // green was undone. Had the translation survived, the square would start at (10, 20) and miss
    // (5, 5).
    c.fillRect({0, 0, 10, 10});
    EXPECT_TRUE(near(t->colorAtPoint({5, 5}), kRed));
}

TEST(Context, TransformIsRelativeToTheDefaultSpaceAndConvertsToDevice) {
    auto t = makeBitmap(100, 50, 2);  // 200 x 100 pixels
    Context& c = t->context();
    EXPECT_DOUBLE_EQ(c.deviceScale(), 2);
    EXPECT_TRUE(c.getTransform().isIdentity());
    c.translate(10, 20);
    c.scale(2, 2);
    // Later calls act on points first: (x, y) is doubled, then moved by (10, 20).
    EXPECT_TRUE(nearlyEqual(c.getTransform(), AffineTransform(2, 0, 0, 2, 10, 20)));
    // (5, 5) in user space is (20, 30) in points: pixel (40, 100 - 60).
    EXPECT_TRUE(nearlyEqual(c.convertPointToDevice({5, 5}), Point(40, 40)));
    EXPECT_TRUE(nearlyEqual(c.convertPointFromDevice({40, 40}), Point(5, 5)));
    // Two from the current scale times two pixels per point.
    EXPECT_NEAR(c.userToDeviceScale(), 4, 1e-9);
    // Setting replaces the earlier translation and scale but keeps the default space beneath: the
    // user origin goes to (1, 1) in points, which is pixel (2, 100 - 2).
    c.setTransform(AffineTransform::translation(1, 1));
    EXPECT_TRUE(nearlyEqual(c.convertPointToDevice({0, 0}), Point(2, 98)));
    c.concat(AffineTransform::rotationDegrees(90));
    // The rotation goes inside the translation: (1, 0) turns to (0, 1), then moves by (1, 1) to
    // (1, 2).
    EXPECT_TRUE(nearlyEqual(c.getTransform().transformPoint({1, 0}), Point(1, 2), 1e-9));
    // Singular transforms are refused; the context keeps drawing.
    const AffineTransform before = c.getTransform();
    // Each of the three has a zero determinant and so no inverse. Passed on to cairo, such a
    // matrix would put the cairo_t into a lasting error state in which later drawing does nothing.
    c.setTransform(AffineTransform(0, 0, 0, 0, 5, 5));
    c.concat(AffineTransform::scaling(0, 1));
    c.scale(0, 0);
    EXPECT_TRUE(nearlyEqual(c.getTransform(), before));
    EXPECT_FALSE(c.hasError());
}

TEST(Context, ShadowFallsAtItsOffsetBelowTheShape) {
    auto t = makeBitmap();
    Context& c = t->context();
    // The shape covers 20..40 x 40..60 and its shadow 30..50 x 30..50. With blur 0 the shadow's
    // edges are hard, so a point is either fully in it or out of it.
    c.setShadow({Size(10, -10), 0, Color::blackColor()});
    c.fillRect({20, 40, 20, 20}, Blue);
    EXPECT_TRUE(near(t->colorAtPoint({30, 50}), kBlue));       // the shape is above its shadow
    EXPECT_TRUE(near(t->colorAtPoint({45, 35}), kBlack));      // shadow only, right and below
    EXPECT_TRUE(near(t->colorAtPoint({15, 65}), kClear));      // away from both
    EXPECT_TRUE(near(t->colorAtPoint({25, 35}), kClear, 10));  // below the shape, left of the shadow

    // The offset is in the default space whatever the current transform.
    auto t2 = makeBitmap();
    Context& c2 = t2->context();
    c2.scale(2, 2);
    // The shadow again covers 30..50 x 30..50. Were the offset scaled with the shape to (20, -20),
    // it would cover 40..60 x 20..40 and blacken (55, 25), which must be clear.
    c2.setShadow({Size(10, -10), 0, Color::blackColor()});
    c2.fillRect({10, 20, 10, 10}, Blue);  // 20..40 x 40..60 in points
    EXPECT_TRUE(near(t2->colorAtPoint({45, 35}), kBlack));
    EXPECT_TRUE(near(t2->colorAtPoint({55, 25}), kClear));
}

TEST(Context, ShadowsOnASurfaceWithADeviceScaleAreDrawnAtItsPixels) {
    // A window's backing store on a 2x screen: cairo's device scale, an
    // identity transform. A hard shadow's edge at a half point must fall
    // between two pixels, not be smeared over a point-sized block.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    // The surface's 200 pixels now stand for 100 units, though the cairo_t's own matrix remains
    // the identity. Code that looks only at the matrix would miss the factor of 2.
    cairo_surface_set_device_scale(surface, 2, 2);
    cairo_t* cr = cairo_create(surface);
    {
        // The inner block ends the wrapper before its cairo_t is released below.
        Context c(cr, ContextInfo{});
        c.setShadow({Size(10, 10), 0, Color::blackColor()});
        c.fillRect({20.5, 20, 20, 20}, Blue);  // shadow from x = 30.5 to 50.5 points
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels of a surface are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // ARGB32 holds each pixel as a native-endian 32-bit word with alpha in the top byte, which is
    // byte 3 on a little-endian machine.
    auto alphaAt = [&](int px, int py) { return data[py * stride + px * 4 + 3]; };
    const int row = 2 * 45;  // inside the shadow, below the shape
    // The shadow's edges at 30.5 and 50.5 points are pixels 61 and 101, so columns 61 to 100 are
    // covered whole. Drawn at one pixel per point and enlarged, the edge columns would be half
    // covered.
    EXPECT_EQ(alphaAt(60, row), 0) << "left of the shadow";
    EXPECT_EQ(alphaAt(61, row), 255) << "the shadow's first pixel is whole";
    EXPECT_EQ(alphaAt(100, row), 255);
    EXPECT_EQ(alphaAt(101, row), 0) << "right of the shadow";
    cairo_surface_destroy(surface);
}

TEST(Context, BlurredShadowFadesAtItsEdgeAndClearsWithTheState) {
    auto t = makeBitmap();
    Context& c = t->context();
    c.saveGState();
    // The shadow belongs to the saved state, so the restore after the fill removes it without a
    // separate call.
    c.setShadow({Size(0, -30), 6, Color::blackColor()});
    c.fillRect({30, 50, 40, 30}, Red);  // shadow covers 30..70 x 20..50
    c.restoreGState();
    EXPECT_FALSE(c.shadow().has_value());
    EXPECT_TRUE(near(t->colorAtPoint({50, 65}), kRed));
    const Rgba8 inside = t->colorAtPoint({50, 35});
    const Rgba8 edge = t->colorAtPoint({30, 35});
    const Rgba8 beyond = t->colorAtPoint({50, 5});
    // (50, 35) is the middle of the shadow, at least 15 points from its edges, so the blur hardly
    // reaches it. (30, 35) is on the left edge, where a blur leaves about half of the alpha, hence
    // the wide band around 128. (50, 5) is 15 points below the shadow, where the fade must have
    // ended.
    EXPECT_GT(inside.a, 200);
    EXPECT_GT(edge.a, 60);
    EXPECT_LT(edge.a, 190);
    EXPECT_EQ(beyond.a, 0);
    // Without the shadow a new shape casts none.
    c.fillRect({0, 85, 10, 10}, Red);
    EXPECT_EQ(t->colorAtPoint({5, 80}).a, 0);
}

TEST(Context, LinearAndRadialGradientsShowTheirEndColours) {
    const Gradient g(Red, Blue);
    auto t = makeBitmap(100, 20);
    Context& c = t->context();
    c.fillWithLinearGradient(BezierPath::rect({0, 0, 100, 10}), g, {0, 0}, {100, 0});
    // The first pixel's centre lies 0.5% along the gradient, so red is about 254 and not quite
    // 255; the last pixel is the same for blue.
    EXPECT_TRUE(near(t->colorAtPoint({0.5, 5}), kRed, 4));
    EXPECT_TRUE(near(t->colorAtPoint({99.5, 5}), kBlue, 4));
    const Rgba8 mid = t->colorAtPoint({50, 5});
    // Halfway, each colour contributes 0.5 * 255, about 128.
    EXPECT_NEAR(mid.r, 128, 6);
    EXPECT_NEAR(mid.b, 128, 6);
    EXPECT_EQ(t->colorAtPoint({50, 15}).a, 0);  // outside the path

    auto r = makeBitmap(100, 100);
    r->context().drawRadialGradient(g, {50, 50}, 0, {50, 50}, 40);
    // The sampled pixel's centre is about 0.7 points from the gradient's centre, or 1.8% of the
    // radius 40. That already mixes in 4 or 5 levels of blue, so the tolerance is larger.
    EXPECT_TRUE(near(r->colorAtPoint({50, 50}), kRed, 8));
    EXPECT_TRUE(near(r->colorAtPoint({50, 95}), kBlue, 4));  // beyond the end circle: extended
    auto r2 = makeBitmap(100, 100);
    // The last argument turns off the extension past the end circle. (50, 95) is 45 from the
    // centre, beyond the radius 40, and stays unpainted.
    r2->context().drawRadialGradient(g, {50, 50}, 0, {50, 50}, 40, false);
    EXPECT_EQ(r2->colorAtPoint({50, 95}).a, 0);
}

std::shared_ptr<const Image> quadrantImage() {
    // 2 x 2 pixels, top row red green, bottom row blue black (opaque).
    const std::uint32_t px[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xff000000u};
    // The 8 is the row length in bytes: two pixels of four bytes each. The words read as alpha,
    // red, green, blue from the top byte down.
    auto r = Image::fromBitmap(2, 2, 8, reinterpret_cast<const std::uint8_t*>(px));
    EXPECT_TRUE(r.ok());
    return r.value();
}

TEST(Context, ImageDrawnAtDoubleScaleStaysUprightAndSharp) {
    auto image = quadrantImage();
    for (bool flipped : {false, true}) {
        auto t = makeBitmap(40, 40, 2, flipped);  // 80 x 80 pixels
        ImageDrawing o;
        // Any smoothing would mix neighbouring quadrants around the edge checked below.
        o.interpolation = InterpolationQuality::None;
        t->context().drawImage(*image, {0, 0, 40, 40}, o);
        // Each source pixel becomes a block of 40 x 40, so columns 0..39 are red and 40..79 green
        // in the top half. The expected pixels are the same for both orientations, because the
        // image must be upright in either.
        EXPECT_TRUE(near(t->pixelAt(10, 10), kRed)) << flipped;
        EXPECT_TRUE(near(t->pixelAt(70, 10), kGreen)) << flipped;
        EXPECT_TRUE(near(t->pixelAt(10, 70), kBlue)) << flipped;
        EXPECT_TRUE(near(t->pixelAt(70, 70), kBlack)) << flipped;
        // Without smoothing the quadrant edge is a hard step.
        EXPECT_TRUE(near(t->pixelAt(39, 10), kRed)) << flipped;
        EXPECT_TRUE(near(t->pixelAt(40, 10), kGreen)) << flipped;
    }
}

TEST(Context, ImageFractionAndSourceRect) {
    auto image = quadrantImage();
    auto t = makeBitmap(20, 20);
    ImageDrawing o;
    // The fraction scales the image's alpha only: 0.5 * 255 gives about 128, while green still
    // reads 255.
    o.fraction = 0.5;
    o.interpolation = InterpolationQuality::None;
    // The image's top-right point (unflipped: x 1..2, y 1..2) only.
    o.sourceRect = Rect(1, 1, 1, 1);
    t->context().drawImage(*image, {0, 0, 20, 20}, o);
    EXPECT_TRUE(near(t->colorAtPoint({10, 10}), Rgba8{0, 255, 0, 128}, 3));
}

TEST(Context, TransparencyLayerAppliesItsAlphaOnce) {
    auto layered = makeBitmap();
    Context& c = layered->context();
    // The layer takes over the alpha in force when it begins. Inside it drawing is opaque, and the
    // finished layer is blended once at 0.5, so the overlap of the two squares ends at 128 like
    // the rest.
    c.setAlpha(0.5);
    c.beginTransparencyLayer();
    EXPECT_EQ(c.alpha(), 1.0);
    c.fillRect({10, 10, 50, 50}, Red);
    c.fillRect({30, 30, 50, 50}, Red);
    c.endTransparencyLayer();
    EXPECT_EQ(c.transparencyLayerDepth(), 0);
    EXPECT_EQ(c.alpha(), 0.5);
    EXPECT_NEAR(layered->colorAtPoint({20, 20}).a, 128, 2);
    EXPECT_NEAR(layered->colorAtPoint({40, 40}).a, 128, 2);  // overlap: no darker

    auto plain = makeBitmap();
    plain->context().setAlpha(0.5);
    plain->context().fillRect({10, 10, 50, 50}, Red);
    plain->context().fillRect({30, 30, 50, 50}, Red);
    // Without a layer each square is blended separately, and the overlap reaches 1 - 0.5 * 0.5 =
    // 0.75, which is 191 of 255.
    EXPECT_NEAR(plain->colorAtPoint({40, 40}).a, 191, 2);
}

TEST(Context, TransparencyLayerCastsOneShadowAndRestoresState) {
    auto t = makeBitmap();
    Context& c = t->context();
    c.setShadow({Size(20, 0), 0, Color::blackColor()});
    // Beginning the layer takes the shadow over and clears it inside, so that shapes in the layer
    // cast none of their own; the shadow is drawn for the layer as a whole at its end.
    c.beginTransparencyLayer();
    EXPECT_FALSE(c.shadow().has_value());
    c.saveGState();  // left open: the end closes it
    c.translate(5, 5);
    c.fillRect({0, 0, 20, 20}, Red);  // 5..25
    // Ending the layer also undoes the save left open inside it, so the translation is gone and
    // the depth is back at 0.
    c.endTransparencyLayer();
    EXPECT_TRUE(c.getTransform().isIdentity());
    EXPECT_EQ(c.gStateDepth(), 0);
    EXPECT_TRUE(near(t->colorAtPoint({15, 15}), kRed));
    // The square at 5..25 casts its shadow at 25..45, which holds x 35.
    EXPECT_TRUE(near(t->colorAtPoint({35, 15}), kBlack));

    // Bounds limit the layer (and its shadow) to them.
    auto b = makeBitmap();
    Context& cb = b->context();
    cb.setShadow({Size(20, 0), 0, Color::blackColor()});
    // The bounds cut the square from 5..25 to 5..15, so its shadow covers 25..35 instead of
    // 25..45. That is why x 30 is black and x 40 is clear.
    cb.beginTransparencyLayer(Rect(0, 0, 15, 100));
    cb.fillRect({5, 5, 20, 20}, Red);
    cb.endTransparencyLayer();
    EXPECT_TRUE(near(b->colorAtPoint({10, 15}), kRed));
    EXPECT_EQ(b->colorAtPoint({20, 15}).r, 0);  // cut off at x 15 and shadowed
    EXPECT_TRUE(near(b->colorAtPoint({30, 15}), kBlack));
    EXPECT_EQ(b->colorAtPoint({40, 15}).a, 0);
}

TEST(Context, CopyReplacesWhereOverBlends) {
    const Color halfRed = Color::calibratedRGB(1, 0, 0, 0.5);
    struct Case {
        CompositingOperation op;
        Rgba8 expected;
    } cases[] = {
        {CompositingOperation::SourceOver, {128, 0, 127, 255}},
        {CompositingOperation::Copy, {255, 0, 0, 128}},
        {CompositingOperation::Clear, {0, 0, 0, 0}},
        {CompositingOperation::DestinationOver, {0, 0, 255, 255}},
    };
    // Half red over blue mixes to {128, 0, 127}; Copy discards the blue and keeps red's own alpha;
    // Clear erases whatever the source colour is; DestinationOver paints beneath opaque blue, so
    // nothing shows.
    for (const auto& k : cases) {
        auto t = makeBitmap();
        Context& c = t->context();
        c.fillRect({0, 0, 100, 100}, Blue);
        // Set after the blue ground is painted, which must go down with the default operator in
        // each case.
        c.setCompositingOperation(k.op);
        c.fillRect({20, 20, 40, 40}, halfRed);
        EXPECT_TRUE(near(t->colorAtPoint({40, 40}), k.expected, 3)) << static_cast<int>(k.op);
        // Outside the shape the blue stays (these operators are bounded).
        EXPECT_TRUE(near(t->colorAtPoint({80, 80}), kBlue)) << static_cast<int>(k.op);
    }
}

TEST(Context, GlobalAlphaMultipliesColours) {
    auto t = makeBitmap();
    t->context().setAlpha(0.25);
    t->context().fillRect({0, 0, 50, 50}, Color::calibratedRGB(0, 1, 0, 0.5));
    // The two alphas multiply: 0.25 * 0.5 * 255 is about 32.
    EXPECT_NEAR(t->colorAtPoint({25, 25}).a, 32, 2);
    t->context().setAlpha(7);  // clamped
    EXPECT_EQ(t->context().alpha(), 1.0);
}

TEST(Context, PatternColourTilesFromTheOrigin) {
    const std::uint32_t px[2] = {0xffff0000u, 0xff00ff00u};  // red, green
    auto image = Image::fromBitmap(2, 1, 8, reinterpret_cast<const std::uint8_t*>(px));
    ASSERT_TRUE(image.ok());
    auto t = makeBitmap(10, 4);
    Context& c = t->context();
    c.setShouldAntialias(false);
    c.fill(BezierPath::rect({0, 0, 10, 4}), Color::patternWithImage(image.value()));
    // The tile is 2 wide, so even columns are red and odd ones green: 6.5 lies in column 6, 9.5 in
    // column 9. The tile is 1 high, so y makes no difference.
    EXPECT_TRUE(near(t->colorAtPoint({0.5, 1}), kRed));
    EXPECT_TRUE(near(t->colorAtPoint({1.5, 1}), kGreen));
    EXPECT_TRUE(near(t->colorAtPoint({6.5, 3}), kRed));
    EXPECT_TRUE(near(t->colorAtPoint({9.5, 2}), kGreen));
    // A translated path keeps the tiles where they were.
    auto t2 = makeBitmap(10, 4);
    // The path now covers x 1..5. If the tiles moved with it, its first column would be red; it is
    // green, because column 1 is odd in the default space.
    t2->context().translate(1, 0);
    t2->context().fill(BezierPath::rect({0, 0, 4, 4}), Color::patternWithImage(image.value()));
    EXPECT_TRUE(near(t2->colorAtPoint({1.5, 1}), kGreen));
    EXPECT_TRUE(near(t2->colorAtPoint({2.5, 1}), kRed));
}

TEST(Context, StrokeTakesLineStyleFromThePathOrTheContext) {
    BezierPath line = BezierPath::line({10, 50}, {90, 50});
    line.setLineWidth(10);
    auto t = makeBitmap();
    Context& c = t->context();
    c.setStrokeColor(Red);
    c.setLineWidth(2);
    // The path's width of 10 wins over the context's 2, so the line covers y 45..55. At width 2 it
    // would cover 49..51 and miss y 54.
    c.stroke(line);
    EXPECT_TRUE(near(t->colorAtPoint({50, 54}), kRed));

    auto t2 = makeBitmap();
    t2->context().setLineWidth(2);
    // Here the context's width is used, so y 50.5 is covered and y 54 is not.
    t2->context().stroke(line, Red, LineStyleSource::Context);
    EXPECT_TRUE(near(t2->colorAtPoint({50, 50.5}), kRed));
    EXPECT_EQ(t2->colorAtPoint({50, 54}).a, 0);

    // Width 0 is the thinnest line the device shows: one pixel.
    auto t3 = makeBitmap(100, 100, 4);
    // At 4 pixels per point, y 50.125 is 200.5 pixels up and so 199.5 down from the top, the
    // middle of row 199. The loop searches rows 190 to 209 around it and allows a second row to be
    // touched.
    BezierPath hair = BezierPath::line({0, 50.125}, {100, 50.125});
    hair.setLineWidth(0);
    t3->context().stroke(hair, Red);
    int covered = 0;
    for (int y = 190; y < 210; ++y) covered += t3->pixelAt(50, y).a > 0;
    EXPECT_GE(covered, 1);
    EXPECT_LE(covered, 2);
}

TEST(Context, DashesLeaveGaps) {
    auto t = makeBitmap();
    Context& c = t->context();
    c.setLineWidth(4);
    // Ten on and ten off from the line's start at x 0: 0..10 and 20..30 are drawn, 10..20 is a
    // gap.
    c.setLineDash({10, 10});
    c.setStrokeColor(Blue);
    c.strokeLine({0, 50}, {100, 50});
    EXPECT_TRUE(near(t->colorAtPoint({5, 50}), kBlue));
    EXPECT_EQ(t->colorAtPoint({15, 50}).a, 0);
    EXPECT_TRUE(near(t->colorAtPoint({25, 50}), kBlue));
}

TEST(Context, AntialiasingOffGivesWholePixels) {
    for (bool aa : {true, false}) {
        auto t = makeBitmap();
        t->context().setShouldAntialias(aa);
        // The fractional position and curved outline make sure that some pixels are only partly
        // covered.
        t->context().fill(BezierPath::oval({10.3, 10.3, 50.4, 50.4}), Red);
        bool partial = false;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const auto a = t->pixelAt(x, y).a;
                partial = partial || (a != 0 && a != 255);
            }
        // Comparing with aa tests both directions: smoothing must produce partial pixels when on,
        // and none when off.
        EXPECT_EQ(partial, aa);
    }
}

TEST(Context, FlagsAndLinksOnABitmap) {
    auto t = makeBitmap();
    Context& c = t->context();
    EXPECT_FALSE(c.isDrawingToScreen());
    EXPECT_FALSE(c.isPrinting());
    // The bitmap does not set the printing flag itself, but a caller may, and it then reads back
    // as set.
    c.setPrinting(true);
    EXPECT_TRUE(c.isPrinting());
    // Links need a PDF; elsewhere they are ignored without error.
    c.addLinkToURL({0, 0, 10, 10}, "https://example.com/");
    c.addDestination("here", {1, 1});
    EXPECT_FALSE(c.hasError());
    EXPECT_EQ(t->colorAtPoint({5, 5}).a, 0);
}

TEST(Context, WrappedCairoContextKeepsItsMatrixAsDefaultSpace) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 50);
    cairo_t* cr = cairo_create(s);
    // Moved before wrapping, so that this matrix becomes the default space and getTransform
    // reports the identity.
    cairo_translate(cr, 10, 10);
    {
        Context c(cr);
        EXPECT_TRUE(c.isFlipped());
        EXPECT_TRUE(c.getTransform().isIdentity());
        EXPECT_DOUBLE_EQ(c.deviceScale(), 1);
        // The callback draws in the default space, so its square at 0..5 lands on pixels 10..15
        // both ways.
        c.drawWithCairo([](cairo_t* k) {
            cairo_rectangle(k, 0, 0, 5, 5);
            cairo_set_source_rgb(k, 0, 1, 0);
            cairo_fill(k);
        });
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    // Divided by 4 because px steps over 32-bit words while cairo gives the stride in bytes.
    const int stride = cairo_image_surface_get_stride(s) / 4;
    EXPECT_EQ(px[12 * stride + 12], 0xff00ff00u);
    // Pixel (2, 2) would lie inside the square if the outer translation had been lost.
    EXPECT_EQ(px[2 * stride + 2], 0u);
    cairo_surface_destroy(s);
}

// Counts pixels of a region (default-space points) whose colour passes a test.
template <class F>
int countPixels(const BitmapTarget& t, const Rect& r, F test) {
    int n = 0;
    // Samples start half a point in, so with whole-number edges and scale 1 each hits the centre
    // of one pixel. A true result from the test adds 1.
    for (double y = r.minY() + 0.5; y < r.maxY(); y += 1)
        for (double x = r.minX() + 0.5; x < r.maxX(); x += 1) n += test(t.colorAtPoint({x, y}));
    return n;
}

TEST(Context, TextLayoutsTakeTheShadowAndTheAlpha) {
    TextAttributes a;
    a.font = Font::withFamily("Helvetica", 24);
    a.foregroundColor = Color::blackColor();
    TextLayout layout(AttributedString("Hello", a));
    // The bands are 40 points high and 40 apart, like the shadow's offset: glyphs within 60..95
    // cast their shadow within 20..55, and neither can spill into the other's band.
    const Rect textBand(0, 60, 200, 40), shadowBand(0, 20, 200, 40);

    auto t = makeBitmap(200, 100);
    Context& c = t->context();
    c.setShadow({Size(0, -40), 0, Red});
    layout.draw(c, {10, 95});  // top-left at y 95: the glyphs lie in 60..95
    // Both tests ask for alpha above 200, which leaves out the faint pixels at the glyph edges.
    auto dark = [](Rgba8 p) { return p.a > 200 && p.r < 60; };
    auto red = [](Rgba8 p) { return p.a > 200 && p.r > 200 && p.g < 60; };
    EXPECT_GT(countPixels(*t, textBand, dark), 50);
    EXPECT_EQ(countPixels(*t, textBand, red), 0);
    EXPECT_GT(countPixels(*t, shadowBand, red), 50);

    auto half = makeBitmap(200, 100);
    half->context().setAlpha(0.5);
    half->context().drawTextLayout(layout, {10, 95});
    EXPECT_GT(countPixels(*half, textBand, [](Rgba8 p) { return p.a > 100; }), 50);
    // Solid parts of the glyphs should come to about 128. Alpha above 140 would mean that the
    // context's alpha was ignored or that text was painted twice.
    EXPECT_EQ(countPixels(*half, textBand, [](Rgba8 p) { return p.a > 140; }), 0);
}

// A paragraph of one colour draws in it whatever colour the context was set
// to; runs of different colours each keep theirs.
TEST(Context, TextIsDrawnInTheColoursOfItsRuns) {
    TextAttributes a;
    a.font = Font::withFamily("Helvetica", 30);
    a.foregroundColor = Color::calibratedRGB(0, 1, 0);
    auto red = [](Rgba8 p) { return p.a > 200 && p.r > 200 && p.g < 60 && p.b < 60; };
    auto green = [](Rgba8 p) { return p.a > 200 && p.g > 200 && p.r < 60 && p.b < 60; };
    auto blue = [](Rgba8 p) { return p.a > 200 && p.b > 200 && p.r < 60 && p.g < 60; };

    auto one = makeBitmap(300, 60);
    // Red appears nowhere in the text, so any red pixel would have to come from the context's own
    // colours.
    one->context().setFillColor(Red);
    one->context().setStrokeColor(Red);
    TextLayout uniform(AttributedString("MMMM\nMMMM", a));
    uniform.draw(one->context(), {5, 55});
    EXPECT_GT(countPixels(*one, {0, 0, 300, 60}, green), 100);
    EXPECT_EQ(countPixels(*one, {0, 0, 300, 60}, red), 0);

    AttributedString mixed("MMMMMMMM", a);
    // A range is a start and a length. The two together replace green on all eight letters, which
    // is why no green may remain at the end.
    mixed.setForegroundColor(Red, {0, 4});
    mixed.setForegroundColor(Color::calibratedRGB(0, 0, 1), {4, 4});
    TextLayout layout(mixed);
    // The right edge of the fourth letter. The layout is drawn at x 0, so this is also the x in
    // the bitmap where red gives way to blue.
    const double half = layout.boundingRectForRange({0, 4}).maxX();
    auto two = makeBitmap(300, 60);
    layout.draw(two->context(), {0, 55});
    EXPECT_GT(countPixels(*two, {0, 0, half, 60}, red), 100);
    // The 2 points left out beside the boundary, here and in the red check below, allow for glyph
    // edges that reach slightly across it.
    EXPECT_EQ(countPixels(*two, {0, 0, half - 2, 60}, blue), 0);
    EXPECT_GT(countPixels(*two, {half, 0, 300 - half, 60}, blue), 100);
    EXPECT_EQ(countPixels(*two, {half + 2, 0, 298 - half, 60}, red), 0);
    EXPECT_EQ(countPixels(*two, {0, 0, 300, 60}, green), 0);
}

}  // namespace
}  // namespace draw
