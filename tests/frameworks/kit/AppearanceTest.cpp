// The program's own dark palette: announced as a palette change, and light
// puts the desktop's palette back.
#include "KitTestEnvironment.h"
#include "foundation/NotificationCenter.h"
#include "kit/SystemColors.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Image.h"

using namespace kit;

namespace {
class AppearanceTest : public kittest::KitTest {};
}  // namespace

TEST_F(AppearanceTest, TheDarkAppearanceIsAnnouncedAndUndone) {
    int seen = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(SystemColorsDidChangeNotification, nullptr,
                                                                      [&](const fnd::Notification&) { ++seen; });
    watchSystemColors();
    EXPECT_FALSE(isDarkAppearance());
    setDarkAppearance(true);
    EXPECT_TRUE(isDarkAppearance());
    // No turn runs between the switch and this check, so the notification has to arrive inside
    // setDarkAppearance, and only once.
    EXPECT_EQ(seen, 1);
    setDarkAppearance(false);
    EXPECT_FALSE(isDarkAppearance());
    EXPECT_EQ(seen, 2) << "back to the desktop's palette: a change as well";
}

TEST_F(AppearanceTest, KitDrawnGroundsFollowTheDarkAppearance) {
    // A window's own background, and a view drawing with a system colour,
    // are drawn again in the dark colours and back.
    struct Ground : View {
        using View::View;
        // Asks for the system colour at each drawing. One kept from construction would stay light
        // after the switch.
        void drawRect(const draw::Rect&, draw::Context& ctx) override {
            ctx.fillRect(bounds(), draw::Color::controlBackgroundColor());
        }
    };
    Window window(draw::Rect(0, 0, 100, 60));
    // Covers x from 50 to 100 only, so the left half still shows the window's own background and
    // one snapshot can test both.
    window.contentView()->addSubview(std::make_unique<Ground>(draw::Rect(50, 0, 50, 60)));
    window.makeKeyAndOrderFront();
    // Samples one pixel in each half, at x 10 and x 80, and scales its green value to between 0
    // and 1.
    auto greys = [&] {
        window.displayIfNeeded();
        auto shot = window.snapshot(1);
        EXPECT_TRUE(shot);
        // Zeros would pass the dark checks below, so it is the expectation above that reports a
        // missing snapshot.
        if (!shot) return std::pair<double, double>{0, 0};
        const draw::Rgba8 left = shot->colorAt(10, 30), right = shot->colorAt(80, 30);
        return std::pair<double, double>{left.g / 255.0, right.g / 255.0};
    };
    const auto light = greys();
    EXPECT_GT(light.first, 0.8);
    EXPECT_GT(light.second, 0.8);
    // Nothing here marks the window or the view for drawing; the switch itself must, or
    // displayIfNeeded would leave the light pixels.
    setDarkAppearance(true);
    const auto dark = greys();
    setDarkAppearance(false);
    EXPECT_LT(dark.first, 0.3) << "the window's background";
    EXPECT_LT(dark.second, 0.3) << "a view's system colour, drawn again";
    const auto back = greys();
    EXPECT_DOUBLE_EQ(back.first, light.first);
    EXPECT_DOUBLE_EQ(back.second, light.second);
}
