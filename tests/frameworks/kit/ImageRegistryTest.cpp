// kit::ImageRegistry and kit::Image: named images drawn at a device scale,
// cached, tinted, the icon theme first with our drawing as the fallback;
// image cursors and their hot spots at 2x.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "kit/Cursor.h"
#include "kit/CursorTesting.h"
#include "kit/ImageRegistry.h"

using namespace kit;
using draw::Point;
using draw::Rect;
using draw::Size;

namespace {

// Checks named images by rendering them through the registry and reading single pixels back, so
// each source drawing has a colour and edges that tell where a rendering came from. The fixture
// makes a scratch folder per process and registers TestSquare; tests add further images, files or
// an icon theme on top. The registry is one shared object that outlives each test, so SetUp
// registers TestSquare afresh, which also undoes the cache test's swap to the red disc. The cursor
// test goes through the same names, while the light ink test renders an image directly without the
// registry.
const char* kBlueSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <rect x="2" y="2" width="12" height="12" fill="#0000ff"/></svg>)";
// Covers the centre as the square does, so a read at the middle pixel tells the two drawings apart
// by colour alone.
const char* kRedDisc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <circle cx="8" cy="8" r="7" fill="#ff0000"/></svg>)";

// The length comes from strlen, so the terminating null is left out and the text must not hold a
// null of its own.
fnd::Bytes bytes(const char* s) { return fnd::Bytes(s, s + std::strlen(s)); }

// Counts pixels with alpha above 0, so a faint edge pixel counts as much as a solid one.
int opaquePixels(const draw::Image& img) {
    int n = 0;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) n += img.colorAt(x, y).a > 0;
    return n;
}

class ImageRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("zd-images-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Images");
        reg = &ImageRegistry::shared();
        reg->registerImage(Image::fromSVG("TestSquare", bytes(kBlueSquare)));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // An icon theme "ZDTestTheme" holding one scalable icon, zd-test-icon (a red disc).
    void makeTheme() {
        auto theme = dir / "icons" / "ZDTestTheme";
        // The path below the theme must match the Directories entry in index.theme, or the icon
        // would not be found.
        std::filesystem::create_directories(theme / "scalable" / "actions");
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before setIconTheme is called. The size range of 8 to 512 takes in the
        // 16-point icon at 2x, which is 32 pixels.
        std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=ZDTestTheme\nDirectories=scalable/actions\n\n"
                                                "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n";
        std::ofstream(theme / "scalable" / "actions" / "zd-test-icon.svg") << kRedDisc;
        // The search path is the folder that holds the theme's folder, not the theme's folder
        // itself.
        reg->setIconTheme("ZDTestTheme", {(dir / "icons").string()});
    }
    std::filesystem::path dir;
    ImageRegistry* reg = nullptr;
};

}  // namespace

TEST_F(ImageRegistryTest, RendersAtScaleOneAndTwoWithTheSamePointSize) {
    struct Case {
        Size size;
        double scale;
        // Expected pixels on a side are points times scale, for example 24 x 1.5 = 36.
        int pixels;
    } cases[] = {{{16, 16}, 1, 16}, {{16, 16}, 2, 32}, {{32, 32}, 1, 32}, {{32, 32}, 2, 64}, {{24, 24}, 1.5, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width << "@" << c.scale);
        auto img = reg->render("TestSquare", c.size, c.scale);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->pixelWidth(), c.pixels);
        EXPECT_EQ(img->pixelHeight(), c.pixels);
        EXPECT_DOUBLE_EQ(img->size().width, c.size.width);  // points stay points
        // The resolution carries the scale: 36 pixels at 108 dpi are still 24 points.
        EXPECT_DOUBLE_EQ(img->dpiX(), 72 * c.scale);
    }
    // Drawn, not blown up: at 2x the square's edge is as sharp as at 1x.
    auto two = reg->render("TestSquare", {16, 16}, 2);
    // The square runs from 2 to 14 points, so at 2x it covers pixels 4 to 27. Reading 3, 4, 27 and
    // 28 pins both edges to the exact pixel; a stretched 1x bitmap could blur them.
    EXPECT_EQ(two->colorAt(4, 4), (draw::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(two->colorAt(3, 3).a, 0);
    EXPECT_EQ(two->colorAt(27, 27), (draw::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(two->colorAt(28, 28).a, 0);
}

TEST_F(ImageRegistryTest, RenderingsAreCachedPerNameSizeScaleAndTint) {
    // The count below is exact, and earlier tests may have left renderings in the shared registry.
    reg->clearCache();
    auto a = reg->render("TestSquare", {16, 16}, 1);
    EXPECT_EQ(reg->render("TestSquare", {16, 16}, 1), a);  // the same bitmap
    EXPECT_NE(reg->render("TestSquare", {16, 16}, 2), a);
    // Two entries, one for each scale; the repeated 1x request added none.
    EXPECT_EQ(reg->cachedRenderingCount(), 2u);
    // Registering the name again drops its renderings.
    reg->registerImage(Image::fromSVG("TestSquare", bytes(kRedDisc)));
    auto b = reg->render("TestSquare", {16, 16}, 1);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->colorAt(8, 8), (draw::Rgba8{255, 0, 0, 255}));
}

TEST_F(ImageRegistryTest, TintFillsTheTemplateKeepingItsCoverage) {
    Image::RenderOptions o;
    o.size = {16, 16};
    o.tint = draw::Color::deviceRGB(0, 1, 0);
    auto plain = reg->render("TestSquare", {16, 16}, 1);
    auto green = reg->render("TestSquare", o);
    ASSERT_TRUE(plain && green);
    EXPECT_EQ(plain->colorAt(8, 8), (draw::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(green->colorAt(8, 8), (draw::Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(green->colorAt(0, 0).a, 0);  // unpainted stays clear
    // The square lies on whole pixels, so both counts should be 12 x 12 = 144. A tint that spilled
    // into the clear border or lost edge pixels would change the count.
    EXPECT_EQ(opaquePixels(*green), opaquePixels(*plain));
    o.tint = draw::Color::deviceRGB(1, 0, 0, 0.5);
    auto halfRed = reg->render("TestSquare", o);
    // Half of 255 is 127.5, so the tolerance accepts rounding either way.
    EXPECT_NEAR(halfRed->colorAt(8, 8).a, 128, 1);
    // The red reads 255 and not about 128 because colorAt gives the colour without alpha
    // multiplied in.
    EXPECT_EQ(halfRed->colorAt(8, 8).r, 255);
}

TEST_F(ImageRegistryTest, DrawingsInCodeAndFilesFromTheSearchFolders) {
    // Only the left half of the rectangle is painted, so the pixel checks also show that the
    // drawing is neither mirrored nor stretched over the whole image.
    reg->registerImage(Image::fromDrawing("TestDot", {10, 10}, [](draw::Context& ctx, const Rect& r) {
        ctx.fill(draw::BezierPath::rect(draw::Rect(r.minX(), r.minY(), r.size.width / 2, r.size.height)),
                 draw::Color::deviceRGB(1, 0, 0));
    }));
    // An empty size asks for the image's own 10 points, which makes 20 pixels at 2x; the paint
    // then ends at column 10, between the two columns read below.
    auto dot = reg->render("TestDot", {}, 2);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->pixelWidth(), 20);
    EXPECT_EQ(dot->colorAt(2, 10), (draw::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(dot->colorAt(17, 10).a, 0);

    // The contents are the same plain square as TestSquare, so nothing inside the file marks it as
    // a template; only its name does.
    std::ofstream(dir / "Images" / "FileArrowTemplate.svg") << kBlueSquare;
    std::ofstream(dir / "Images" / "Broken.svg") << "<svg this is not";
    reg->addSearchDirectory((dir / "Images").string());
    auto file = reg->imageNamed("FileArrowTemplate");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isTemplate());
    EXPECT_EQ(file->size(), Size(16, 16));
    // The file exists but does not parse, and the answer is the same null as for a name that is
    // not there.
    EXPECT_EQ(reg->imageNamed("Broken"), nullptr);
    // The application's own images come from resources/Images.
    EXPECT_TRUE(reg->imageNamed("ToolbarSidebar"));
}

TEST_F(ImageRegistryTest, UnknownNamesAnswerNone) {
    // Names are not paths. ToolbarSidebar is found by its plain name in the test above, so here it
    // is the path in front of it that makes the lookup fail.
    for (const char* name : {"NoSuchImage", "", "../Images/ToolbarSidebar", "/etc/passwd", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reg->imageNamed(name), nullptr);
        EXPECT_EQ(reg->render(name, {16, 16}, 1), nullptr);
    }
    EXPECT_EQ(reg->render("TestSquare", {16, 16}, 0), nullptr);  // no scale, no bitmap
}

TEST_F(ImageRegistryTest, ThemeIconFirstAndOurDrawingWhenTheThemeHasNone) {
    makeTheme();
    // Stops here if the theme was not picked up, since the fallback would otherwise make the later
    // colour checks misleading.
    ASSERT_TRUE(reg->themeHasIcon("zd-test-icon"));
    EXPECT_FALSE(reg->themeHasIcon("zd-no-such-icon"));
    // Both images have the blue square as their own drawing, so a red centre can only come from
    // the theme.
    auto themed = Image::fromSVG("TestThemed", bytes(kBlueSquare));
    themed->setThemeIconName("zd-test-icon");
    reg->registerImage(themed);
    auto missing = Image::fromSVG("TestUnthemed", bytes(kBlueSquare));
    missing->setThemeIconName("zd-no-such-icon");
    reg->registerImage(missing);

    auto fromTheme = reg->render("TestThemed", {16, 16}, 2);
    ASSERT_TRUE(fromTheme);
    EXPECT_EQ(fromTheme->pixelWidth(), 32);
    auto centre = fromTheme->colorAt(16, 16);
    EXPECT_EQ(centre.r, 255);  // the theme's red disc
    EXPECT_EQ(centre.b, 0);

    auto fallback = reg->render("TestUnthemed", {16, 16}, 2);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->colorAt(16, 16), (draw::Rgba8{0, 0, 255, 255}));  // our own square

    // Asking for our drawing, or a tint, passes the theme by.
    Image::RenderOptions own;
    own.size = {16, 16};
    own.useTheme = false;
    EXPECT_EQ(reg->render("TestThemed", own)->colorAt(8, 8), (draw::Rgba8{0, 0, 255, 255}));
    // No theme at all (a bare machine): our drawing.
    reg->setIconTheme("");
    EXPECT_FALSE(reg->themeHasIcon("zd-test-icon"));
    // The same name gave the red disc while the theme was set.
    EXPECT_EQ(reg->render("TestThemed", {16, 16}, 1)->colorAt(8, 8), (draw::Rgba8{0, 0, 255, 255}));
}

TEST_F(ImageRegistryTest, ImageCursorHotSpotScalesWithTheScreen) {
    Cursor c = Cursor::named("TestSquare", Point(3, 5));
    ASSERT_TRUE(c.isImageCursor());
    EXPECT_EQ(c.kind(), Cursor::Kind::Image);
    EXPECT_EQ(c.size(), Size(16, 16));
    struct Case {
        double scale;
        int pixels, hotX, hotY;
    } cases[] = {{1, 16, 3, 5}, {2, 32, 6, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        auto img = c.imageAtScale(k.scale);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->pixelWidth(), k.pixels);
        // The hot spot is given in points and answered in pixels: (3, 5) at 2x is (6, 10).
        EXPECT_EQ(c.hotSpotAtScale(k.scale), Point(k.hotX, k.hotY));
        kit::cursors::testing::QtCursorInfo q = kit::cursors::testing::qtCursorInfo(c, k.scale);
        EXPECT_TRUE(q.isBitmap);
        EXPECT_EQ(q.pixelWidth, k.pixels);
        EXPECT_EQ(q.pixelHeight, k.pixels);
        // With the ratio equal to the scale, 32 pixels at 2x still show as 16 points on screen.
        EXPECT_DOUBLE_EQ(q.devicePixelRatio, k.scale);
        EXPECT_EQ(q.hotX, k.hotX);
        EXPECT_EQ(q.hotY, k.hotY);
    }
    // A picture cursor of a 1x bitmap is redrawn to 2x pixels; the hot spot
    // stays inside the picture.
    auto bitmap = reg->render("TestSquare", {16, 16}, 1);
    Cursor fromImage(bitmap, Point(40, -2));
    EXPECT_EQ(fromImage.imageAtScale(2)->pixelWidth(), 32);
    // (40, -2) doubles to (80, -4) and is held to the pixels 0 to 31, giving (31, 0). Limiting it
    // to the last whole point before scaling would give 30 instead.
    EXPECT_EQ(fromImage.hotSpotAtScale(2), Point(31, 0));
    // The same picture and hot spot is the same cursor; an unknown image gives the arrow.
    EXPECT_EQ(Cursor(c), c);
    EXPECT_EQ(Cursor::named("TestSquare", Point(3, 5)), c);
    EXPECT_FALSE(Cursor::named("TestSquare", Point(4, 5)) == c);
    EXPECT_FALSE(c == Cursor::arrow());
    EXPECT_EQ(Cursor::named("NoSuchImage", Point(1, 1)), Cursor::arrow());
    EXPECT_FALSE(kit::cursors::testing::qtCursorInfo(Cursor::arrow(), 2).isBitmap);
}

namespace {

// For a dark appearance our own line art's dark grey ink turns light, its
// coloured parts and its transparency stay; a tint still wins.
TEST(ImageLightInk, DarkGreyInkTurnsLightColoursStay) {
    // Two halves of 10 x 10, read at their middles (5, 5) and (15, 5) to stay clear of the seam.
    // The ink is grey 32 and the red 224, which the limits 60 and 200 below allow for.
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
        "<rect x='0' y='0' width='10' height='10' fill='#202020'/>"
        "<rect x='10' y='0' width='10' height='10' fill='#e00000'/></svg>";
    auto image = kit::Image::fromSVG("LightInkTest", fnd::Bytes(svg.begin(), svg.end()));
    ASSERT_TRUE(image);
    kit::Image::RenderOptions o;
    o.size = {20, 10};
    auto plain = image->render(o);
    o.lightInk = true;
    auto light = image->render(o);
    ASSERT_TRUE(plain && light);
    const draw::Rgba8 inkBefore = plain->colorAt(5, 5), ink = light->colorAt(5, 5), red = light->colorAt(15, 5);
    EXPECT_LT(inkBefore.r, 60);
    EXPECT_GT(ink.r, 200);
    // Equal channels show that the lightened ink has not picked up a red or green cast.
    EXPECT_EQ(ink.r, ink.g);
    EXPECT_EQ(ink.a, 255);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 30);
    EXPECT_EQ(light->colorAt(0, 0).a, plain->colorAt(0, 0).a);
    // lightInk is still on here, so the blue result shows that the tint takes precedence over it.
    o.tint = draw::Color::calibratedRGB(0, 0, 1, 1);
    auto tinted = image->render(o);
    ASSERT_TRUE(tinted);
    EXPECT_GT(tinted->colorAt(5, 5).b, 200);
    EXPECT_LT(tinted->colorAt(5, 5).r, 30);
}

}  // namespace
