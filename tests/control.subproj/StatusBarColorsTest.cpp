// The canvas's status bar draws its strip and its text in the palette's
// colours, and a light/dark switch redraws it.
#include <algorithm>

#include "tests/control.subproj/ControlTestSupport.h"

#include "control.subproj/GraphicViewController.h"
#include "draw/Context.h"
#include "draw/Targets.h"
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

}  // namespace
