// A window that repaints a region of several rectangles apart, with a
// translucent view over all of it in the overlay plane, on a real X server:
// what the X server shows afterwards (read back from it) is, inside the
// region, the backing store with the overlay blended over it once, and
// outside the region, what it showed before, though the backing store holds
// other pixels there. Runs through key_window_settles_on_x.sh (xcb platform),
// also at a device scale of 1.5; under the offscreen platform it is skipped
// (that platform repaints a window as one rectangle).

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "kit/QtBridge.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

namespace kit {
cairo_surface_t* windowBackingSurface(Window& w);
}

using namespace kit;
using draw::Rect;

namespace {

class Plain : public View {
public:
    using View::View;
    bool isOpaque() const override { return true; }
    void drawRect(const Rect& dirty, draw::Context& ctx) override { ctx.fillRect(dirty, color); }
    draw::Color color = draw::Color::deviceRGB(0.9, 0.8, 0.2);
};

// Half-transparent blue over everything, in the overlay plane.
class Veil : public View {
public:
    using View::View;
    void drawRect(const Rect& dirty, draw::Context& ctx) override {
        ctx.fillRect(dirty, draw::Color::deviceRGB(0, 0.2, 0.8, 0.5));
    }
};

struct Px {
    int r, g, b;
};

Px unpack(std::uint32_t argb) { return {int(argb >> 16 & 0xff), int(argb >> 8 & 0xff), int(argb & 0xff)}; }

bool near(const Px& a, const Px& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class BackingStoreRegionOnX : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        if (!kittest::onRealXServer()) GTEST_SKIP() << "needs a real X server";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    void settle(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) app->runFor(0.02);
    }
    // The window's content as the X server holds it, device pixels, top row first.
    static std::vector<Px> onScreen(Window& w, int width, int height) {
        auto img = qtbridge::grabShownContent(w.nativeWindow());
        std::vector<Px> out;
        if (!img) ADD_FAILURE() << "no picture from the X server";
        if (!img || img->bitmap().width != width || img->bitmap().height != height) {
            if (img) ADD_FAILURE() << "the X server's picture is " << img->bitmap().width << " x " << img->bitmap().height;
            return out;
        }
        const draw::BitmapView bm = img->bitmap();
        out.reserve(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(unpack(bm.premultipliedAt(x, y)));
        return out;
    }
};

TEST_F(BackingStoreRegionOnX, ARegionOfSeveralRectanglesIsPaintedEachOnceAndNothingBeyondIt) {
    const double W = 300, H = 200;
    Window window(Rect(120, 120, W, H));
    auto* base = window.contentView()->addSubview(std::make_unique<Plain>(Rect(0, 0, W, H)));
    auto* veil = window.contentView()->addSubview(std::make_unique<Veil>(Rect(0, 0, W, H)));
    veil->setDrawsInOverlay(true);
    window.makeKeyAndOrderFront(nullptr);
    settle(0.8);
    ASSERT_FALSE(window.viewsNeedDisplay());
    const double scale = window.backingScaleFactor();
    const int dw = int(std::lround(W * scale)), dh = int(std::lround(H * scale));
    const std::vector<Px> before = onScreen(window, dw, dh);
    ASSERT_EQ(before.size(), std::size_t(dw) * dh) << "the X server's picture of the window at scale " << scale;

    // Behind Qt's back: the backing store is another colour everywhere, so a
    // paint beyond the region (Qt asked to repaint more than the window
    // drew) would show it.
    cairo_surface_t* surface = windowBackingSurface(window);
    cairo_surface_flush(surface);
    {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 0, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_mark_dirty(surface);

    // Three rectangles that share no rows (a region Qt keeps as three), in a
    // new colour; points that are whole device pixels at 1.5 too.
    const std::vector<Rect> areas = {Rect(20, 20, 60, 40), Rect(200, 90, 60, 30), Rect(110, 150, 40, 30)};
    base->color = draw::Color::deviceRGB(0.1, 0.7, 0.3);
    base->setNeedsDisplayInRects(areas);
    settle(0.8);
    ASSERT_FALSE(window.viewsNeedDisplay());

    const std::vector<std::uint32_t> store = kit::testing::backingStorePixels(window);
    const std::vector<std::uint32_t> overlay = kit::testing::overlayPlanePixels(window);
    ASSERT_EQ(store.size(), std::size_t(dw) * dh);
    ASSERT_EQ(overlay.size(), std::size_t(dw) * dh);
    auto inRegion = [&](int x, int y) {
        const double px = (x + 0.5) / scale, py = H - (y + 0.5) / scale;
        return std::any_of(areas.begin(), areas.end(), [&](const Rect& r) {
            return px > r.minX() && px < r.maxX() && py > r.minY() && py < r.maxY();
        });
    };
    // Rectangles drawn whole once the X server has them all: wait for it a while.
    std::vector<Px> after;
    int wrongInside = 0, wrongOutside = 0, inside = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    do {
        settle(0.1);
        after = onScreen(window, dw, dh);
        ASSERT_EQ(after.size(), before.size());
        wrongInside = wrongOutside = inside = 0;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                const std::size_t i = std::size_t(y) * dw + x;
                if (inRegion(x, y)) {
                    ++inside;
                    // The overlay (premultiplied) over the opaque backing store, once.
                    const Px o = unpack(overlay[i]), s = unpack(store[i]);
                    const int keep = 255 - int(overlay[i] >> 24);
                    const Px want{o.r + s.r * keep / 255, o.g + s.g * keep / 255, o.b + s.b * keep / 255};
                    if (!near(after[i], want, 3)) ++wrongInside;
                } else if (!near(after[i], before[i], 0)) {
                    ++wrongOutside;
                }
            }
    } while ((wrongInside || wrongOutside) && std::chrono::steady_clock::now() < end);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(wrongInside, 0) << "pixels of the region not as a whole repaint draws them, of " << inside
                              << ", at scale " << scale;
    EXPECT_EQ(wrongOutside, 0) << "pixels painted outside the region, at scale " << scale;
}

}  // namespace
