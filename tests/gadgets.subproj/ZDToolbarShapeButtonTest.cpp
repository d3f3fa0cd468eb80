// The toolbar's combine button: its tinted picture, dimmed when disabled and
// while its window is not key, smaller in a small tool bar.

#include <gtest/gtest.h>

#include "draw/Color.h"
#include "draw/Image.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDToolbarShapeButton.h"
#include "kit/Window.h"

namespace {

// The largest alpha of the painted pixels, and whether any pixel within
// `border` of an edge is painted.
struct Coverage {
    // On a scale of 0 to 1, so it can be compared with an opacity directly.
    double maxAlpha = 0;
    bool paintedAtEdge = false;
    int painted = 0;
};

// Scans the whole image once for all three figures. With a border of 0 no pixel counts as being at
// the edge, so callers that want only alpha or count pass 0.
Coverage coverage(const draw::Image& image, int border) {
    Coverage c;
    const int w = image.pixelWidth(), h = image.pixelHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double a = image.colorAt(x, y).a / 255.0;
            if (a <= 0) continue;
            ++c.painted;
            c.maxAlpha = std::max(c.maxAlpha, a);
            // With a width of 32 and a border of 2, columns 0, 1, 30 and 31 are the edge, and rows
            // likewise.
            if (x < border || y < border || x >= w - border || y >= h - border) c.paintedAtEdge = true;
        }
    return c;
}

class ToolbarShapeButton : public ::testing::Test {
protected:
    // The tint lives in the process-wide defaults, where a value left by one test would colour the
    // buttons of the next.
    void TearDown() override { fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ZDToolbarShapeButton::TintDefaultsKey); }
};

}  // namespace

// A fixed tint wins over the appearance: "Dark" stays dark in a dark one. An empty or unknown
// value such as "Purple" behaves like "Automatic" and takes the colour that contrasts with the
// appearance.
TEST_F(ToolbarShapeButton, TheTintNamesTheToolColourForThePalette) {
    struct Case {
        const char* tint;
        bool dark;
        const char* color;
    } cases[] = {
        {"", false, "DarkToolColor"},          {"", true, "LightToolColor"},
        {"Automatic", false, "DarkToolColor"}, {"Automatic", true, "LightToolColor"},
        {"Dark", true, "DarkToolColor"},       {"Light", false, "LightToolColor"},
        {"Purple", false, "DarkToolColor"},    {"Purple", true, "LightToolColor"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ZDToolbarShapeButton::tintColorName(c.tint, c.dark), c.color) << c.tint << " dark " << c.dark;
}

TEST_F(ToolbarShapeButton, ThePictureRendersAtOneAndTwoTimesAndTheSmallOneKeepsItsInset) {
    for (double scale : {1.0, 2.0}) {
        auto full = ZDToolbarShapeButton::picture({32, 32}, scale, "DarkToolColor", 1, false);
        ASSERT_TRUE(full) << scale;
        EXPECT_EQ(full->pixelWidth(), static_cast<int>(32 * scale));
        const Coverage c = coverage(*full, 0);
        // A blank bitmap would have the right size too, so some pixels must be painted.
        EXPECT_GT(c.painted, 20) << scale;
        EXPECT_NEAR(c.maxAlpha, 1.0, 0.02);
        auto small = ZDToolbarShapeButton::picture({32, 32}, scale, "DarkToolColor", 1, true);
        ASSERT_TRUE(small);
        // The inset is two points, so 2 pixels at scale 1 and 4 at scale 2. An empty picture would
        // pass this check, which is why the next one counts pixels.
        EXPECT_FALSE(coverage(*small, static_cast<int>(2 * scale)).paintedAtEdge) << scale;
        EXPECT_GT(coverage(*small, 0).painted, 20);
    }
    // An empty size gives no picture at all, so callers have to allow for null.
    EXPECT_EQ(ZDToolbarShapeButton::picture({0, 0}, 1, "DarkToolColor", 1, false), nullptr);
}

// Compares the first nearly opaque pixel, one with alpha above 230 of 255, with the named colour;
// fainter pixels are passed over.
TEST_F(ToolbarShapeButton, ThePictureTakesTheTintColour) {
    auto picture = ZDToolbarShapeButton::picture({32, 32}, 1, "LightToolColor", 1, false);
    ASSERT_TRUE(picture);
    const draw::Color light = draw::Color::named("LightToolColor").value_or(draw::Color::whiteColor());
    // Ends both loops at the first match, and shows afterwards that the colour checks ran at all.
    bool found = false;
    for (int y = 0; y < picture->pixelHeight() && !found; ++y)
        for (int x = 0; x < picture->pixelWidth() && !found; ++x) {
            const draw::Rgba8 c = picture->colorAt(x, y);
            if (c.a > 230) {
                found = true;
                EXPECT_NEAR(c.r / 255.0, light.usingRGB()->red(), 0.02);
                EXPECT_NEAR(c.g / 255.0, light.usingRGB()->green(), 0.02);
                EXPECT_NEAR(c.b / 255.0, light.usingRGB()->blue(), 0.02);
            }
        }
    EXPECT_TRUE(found);
}

// Being disabled and being in a window that is not key each multiply the opacity by 0.4, so both
// together give 0.4 x 0.4 = 0.16. The rest of the test looks for the same values in the painted
// button.
TEST_F(ToolbarShapeButton, DisabledAndNotKeyDimThePicture) {
    struct Case {
        bool enabled, key;
        double opacity;
    } cases[] = {{true, true, 1.0}, {false, true, 0.4}, {true, false, 0.4}, {false, false, 0.16}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ZDToolbarShapeButton::pictureOpacity(c.enabled, c.key), c.opacity);

    // A button that has no window yet is drawn at full strength, not dimmed as if its window were
    // not key.
    ZDToolbarShapeButton button({0, 0, 32, 32});
    ASSERT_TRUE(button.image());
    const double bright = coverage(*button.image(), 0).maxAlpha;
    EXPECT_NEAR(bright, 1.0, 0.02);
    button.setEnabled(false);
    EXPECT_NEAR(coverage(*button.image(), 0).maxAlpha, 0.4, 0.02);
    // Enabled again so that the next dimming comes from the window alone; otherwise 0.16 would be
    // expected there.
    button.setEnabled(true);
    // The window's key notices reach the button.
    kit::Window window({0, 0, 200, 100});
    button.setWindow(&window);
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Posted by hand with the window as sender, so the test needs no real change of focus.
    center.post(kit::WindowDidResignKeyNotification, &window);
    EXPECT_FALSE(button.windowIsKey());
    EXPECT_NEAR(coverage(*button.image(), 0).maxAlpha, 0.4, 0.02);
    kit::Window other({0, 0, 200, 100});
    // The button has to look at the sender: a notice from another window must leave it dimmed.
    center.post(kit::WindowDidBecomeKeyNotification, &other);  // another window's
    EXPECT_FALSE(button.windowIsKey());
    center.post(kit::WindowDidBecomeKeyNotification, &window);
    EXPECT_TRUE(button.windowIsKey());
    EXPECT_NEAR(coverage(*button.image(), 0).maxAlpha, 1.0, 0.02);
}

TEST_F(ToolbarShapeButton, ATintChangeInTheDefaultsRepaintsAtOnce) {
    ZDToolbarShapeButton button({0, 0, 32, 32});
    auto& d = fnd::UserDefaults::standardUserDefaults();
    // The button already exists, so it has to notice the change itself; nothing here tells it to
    // redraw.
    d.setString(ZDToolbarShapeButton::TintDefaultsKey, "Light");
    EXPECT_EQ(button.colorName(), "LightToolColor");
    auto first = button.image();
    d.setString(ZDToolbarShapeButton::TintDefaultsKey, "Dark");
    EXPECT_EQ(button.colorName(), "DarkToolColor");
    // Compares the image objects, not their pixels: the change of tint must have produced a new
    // picture.
    EXPECT_NE(button.image(), first);
}
