// The canvas's status bar draws its strip and its text in the palette's
// colours, and a light/dark switch redraws it.
#include <algorithm>

#include "tests/control.subproj/ControlTestSupport.h"

#include "control.subproj/GraphicViewController.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "kit/Button.h"
#include "kit/PaletteColors.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

class StatusBarColorsTest : public ControlTest {
protected:
    void TearDown() override {
        kit::setDarkAppearance(false);
        ControlTest::TearDown();
    }
    struct Shades {
        int background = 0;  // the strip away from the text
        int darkest = 255, lightest = 0;
    };
    // Draws the bar on black and reads the strip's shade and the text's extremes.
    static Shades draw(StatusBarView& bar) {
        draw::BitmapOptions options;
        options.background = draw::Color::blackColor();
        const draw::Rect b = bar.bounds();
        auto target = draw::BitmapTarget::create(b.size, options);
        EXPECT_TRUE(target);
        Shades s;
        if (!target) return s;
        bar.drawRect(b, (*target)->context());
        s.background = (*target)->pixelAt(int(b.size.width) - 2, int(b.size.height / 2)).g;
        for (int y = 2; y < int(b.size.height) - 2; ++y)
            for (int x = 8; x < 120; ++x) {
                const int g = (*target)->pixelAt(x, y).g;
                s.darkest = std::min(s.darkest, g);
                s.lightest = std::max(s.lightest, g);
            }
        return s;
    }
};

TEST_F(StatusBarColorsTest, TheSeparatorIsTheSidebarsHairline) {
    DravelWindowController* wc = open(1);
    auto* bar = dynamic_cast<StatusBarView*>(wc->graphicViewController()->statusBar());
    ASSERT_NE(bar, nullptr);
    for (bool dark : {false, true}) {
        kit::setDarkAppearance(dark);
        const auto named = draw::Color::named("inspectorHeaderSeparator");
        const draw::Color expected = named ? *named : draw::Color::tertiaryLabelColor();
        draw::BitmapOptions options;
        options.background = draw::Color::blackColor();
        auto target = draw::BitmapTarget::create(bar->bounds().size, options);
        ASSERT_TRUE(target);
        bar->drawRect(bar->bounds(), (*target)->context());
        const draw::Rect line = bar->separatorFrame();
        // Bitmap rows run top down; the view may count from its bottom.
        const int row = bar->isFlipped() ? int(line.midY()) : int(bar->bounds().size.height - line.midY());
        const auto seen = (*target)->pixelAt(int(line.midX()), row);
        // The hairline lies over the strip: its shade is the colour over the strip's.
        const auto strip = (*target)->pixelAt(int(bar->bounds().size.width) - 2, int(bar->bounds().size.height / 2));
        const double shade = 255 * expected.green() * expected.alpha() + strip.g * (1 - expected.alpha());
        EXPECT_NEAR(seen.g, shade, 3) << dark;
    }
}

TEST_F(StatusBarColorsTest, TextAndStripFollowTheAppearance) {
    DravelWindowController* wc = open(1);
    auto* shown = dynamic_cast<StatusBarView*>(wc->graphicViewController()->statusBar());
    ASSERT_NE(shown, nullptr);
    StatusBarView& bar = *shown;
    bar.setLeftText("Canvas selected");
    const Shades light = draw(bar);
    EXPECT_GT(light.background, 180) << "a light strip";
    EXPECT_LT(light.darkest, light.background - 100) << "dark text on it";

    wc->window()->display();
    ASSERT_FALSE(bar.needsDisplay());
    kit::setDarkAppearance(true);
    EXPECT_TRUE(bar.needsDisplay()) << "the switch redraws the bar";
    const Shades dark = draw(bar);
    EXPECT_LT(dark.background, 100) << "a dark strip";
    EXPECT_GT(dark.lightest, dark.background + 100) << "light text on it";

    kit::setDarkAppearance(false);
    EXPECT_EQ(draw(bar).background, light.background) << "and back";
}

// The Zoom to Fit button's picture is line art: dark on the light bar, light
// on the dark one, whether the switch comes while the window is open or
// before it opens.
TEST_F(StatusBarColorsTest, ZoomToFitPictureFollowsTheAppearance) {
    // The lightest and darkest grey among the picture's clearly painted pixels.
    struct Ink {
        int darkest = 255, lightest = -1;
    };
    auto ink = [](DravelWindowController* wc) {
        Ink k;
        kit::Button* fit = wc->graphicViewController()->fitInWindowButton();
        EXPECT_NE(fit, nullptr);
        if (!fit || !fit->image()) return k;
        const draw::Image& img = *fit->image();
        for (int y = 0; y < img.pixelHeight(); ++y)
            for (int x = 0; x < img.pixelWidth(); ++x) {
                const draw::Rgba8 c = img.colorAt(x, y);
                if (c.a < 200) continue;
                k.darkest = std::min<int>(k.darkest, c.g);
                k.lightest = std::max<int>(k.lightest, c.g);
            }
        return k;
    };
    DravelWindowController* wc = open(1);
    const Ink light = ink(wc);
    ASSERT_GE(light.lightest, 0) << "the picture paints something";
    EXPECT_LT(light.lightest, 110) << "dark ink on the light bar";

    kit::setDarkAppearance(true);
    EXPECT_GT(ink(wc).darkest, 150) << "light ink once switched while open";
    kit::setDarkAppearance(false);
    EXPECT_LT(ink(wc).lightest, 110) << "and back";

    // A fresh window (the fixture's open() replaces the one before).
    kit::setDarkAppearance(true);
    EXPECT_GT(ink(open(1)).darkest, 150) << "light ink in a window opened in the dark";
}

}  // namespace
