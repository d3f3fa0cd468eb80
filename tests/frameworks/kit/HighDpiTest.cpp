// Drawing on high-ratio screens: the backing store's pixels, what Qt shows of
// it, ruler ticks and text at 2x and 1.5x, and the notice of a changed scale.
//
// Qt reads QT_SCALE_FACTOR once, when it starts, so a test that needs a
// scaled screen runs itself again in a child process with the variable set
// (offscreen, like every kit test) and passes when the child passes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "KitTestEnvironment.h"
#include "support/ChildProcess.h"
#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "draw/TextLayout.h"
#include "foundation/NotificationCenter.h"
#include "kit/ImageView.h"
#include "kit/Layer.h"
#include "kit/QtBridge.h"
#include "kit/RulerView.h"
#include "kit/Screen.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

using testsupport::inChildProcess;
constexpr const char* ChildVariable = testsupport::ChildProcessVariable;

// Runs the current test in a child whose Qt scales by factor (see inChildProcess).
bool inScaledProcess(const char* factor) { return inChildProcess({std::string("QT_SCALE_FACTOR=") + factor}); }

// A one-page PDF (a vector image) of the given size, black from its left edge to blackWidth.
std::shared_ptr<const draw::Image> vectorImage(double w, double h, double blackWidth) {
    auto pdf = std::move(draw::PDFTarget::create(draw::OutputDestination::memory())).value();
    draw::Context& ctx = pdf->beginPage(draw::Size(w, h));
    ctx.fillRect(Rect(0, 0, blackWidth, h), draw::Color::blackColor());
    pdf->endPage();
    EXPECT_TRUE(pdf->finish());
    return draw::Image::fromData(pdf->data()).value();
}

int red(const draw::Image& img, int x, int y) { return img.bitmap().colorAt(x, y).r; }

// A bilinear resampling of a bitmap to scale times its pixels, as a 1x
// backing store stretched by the window system would show it.
std::shared_ptr<const draw::Image> stretched(const draw::Image& src, double scale) {
    const auto bm = src.bitmap();
    const int w = int(std::ceil(bm.width * scale)), h = int(std::ceil(bm.height * scale));
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    auto at = [&](int x, int y) {
        return bm.premultipliedAt(std::clamp(x, 0, bm.width - 1), std::clamp(y, 0, bm.height - 1));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double sx = (x + 0.5) / scale - 0.5, sy = (y + 0.5) / scale - 0.5;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            std::uint32_t out = 0;
            for (int c = 0; c < 32; c += 8) {
                auto ch = [&](std::uint32_t v) { return double((v >> c) & 0xff); };
                const double top = ch(at(x0, y0)) * (1 - fx) + ch(at(x0 + 1, y0)) * fx;
                const double bottom = ch(at(x0, y0 + 1)) * (1 - fx) + ch(at(x0 + 1, y0 + 1)) * fx;
                out |= std::uint32_t(std::lround(top * (1 - fy) + bottom * fy)) << c;
            }
            px[std::size_t(y) * w + x] = out;
        }
    return draw::Image::fromBitmap(w, h, w * 4, reinterpret_cast<const std::uint8_t*>(px.data())).value();
}

// A window with a scroll view and a horizontal ruler in inches over a document.
struct RulerWindow {
    RulerWindow() {
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        auto* scroll = window->contentView()->addSubview(std::make_unique<ScrollView>(Rect(0, 0, 400, 300)));
        scroll->contentView()->addSubview(std::make_unique<View>(Rect(0, 0, 2000, 2000)));
        scroll->setHasHorizontalRuler(true);
        scroll->setRulersVisible(true);
        ruler = scroll->horizontalRulerView();
        ruler->setMeasurementUnits("Inches");
    }
    // The device pixel (column, row) of the inch tick at one inch, near the
    // ruler's edge beside the content, at scale pixels per point.
    std::pair<int, int> tickPixel(double scale) const {
        const Point w = ruler->convertPointToView(Point(72, ruler->bounds().maxY() - 3), nullptr);
        return {int(std::floor(w.x * scale + 1e-6)), int(std::floor((300 - w.y) * scale + 1e-6))};
    }
    std::unique_ptr<Window> window;
    RulerView* ruler = nullptr;
};

// The tick's column is fully the tick's colour, its neighbours fully the
// ruler's: no half-grey smear on either side.
::testing::AssertionResult sharpTick(const draw::Image& img, std::pair<int, int> at) {
    const auto [x, y] = at;
    const int left = red(img, x - 1, y), mid = red(img, x, y), right = red(img, x + 1, y);
    // The tick is 0.35 grey (89), the ruler 0.96 (245).
    if (mid <= 95 && left >= 238 && right >= 238) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "columns " << x - 1 << ".." << x + 1 << " at row " << y << ": " << left
                                         << " " << mid << " " << right;
}

class TextSample : public View {
public:
    using View::View;
    void drawRect(const Rect&, draw::Context& ctx) override {
        ctx.fillRect(bounds(), draw::Color::whiteColor());
        draw::TextAttributes attrs;
        attrs.font = draw::Font::systemFont(24);
        attrs.foregroundColor = draw::Color::blackColor();
        draw::TextLayout(draw::AttributedString("Hamburg", attrs)).draw(ctx, Point(10, 10));
    }
};

// The bounding box of the dark pixels (red below 128) of an image, in pixels.
Rect inkBox(const draw::Image& img) {
    int x0 = img.pixelWidth(), y0 = img.pixelHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x)
            if (red(img, x, y) < 128) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    return x1 < 0 ? Rect() : Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Checks, in a process at the given ratio, that the window's backing store and
// what Qt shows of it have points x ratio pixels, and that Qt shows the
// backing store's pixels unchanged (nothing scaled afterwards).
void expectBackingStoreAtRatio(double ratio, double width, double height, int pixelWidth, int pixelHeight) {
    ASSERT_DOUBLE_EQ(Screen::mainScreen().backingScaleFactor(), ratio) << "Qt did not take QT_SCALE_FACTOR";
    auto window = std::make_unique<Window>(Rect(50, 50, width, height));
    window->contentView()->addSubview(std::make_unique<TextSample>(Rect(0, 0, width, height)));
    EXPECT_DOUBLE_EQ(window->backingScaleFactor(), ratio);  // known before it is shown, from its screen
    window->makeKeyAndOrderFront();
    window->displayIfNeeded();
    EXPECT_DOUBLE_EQ(window->backingScaleFactor(), ratio);
    EXPECT_DOUBLE_EQ(window->screen().backingScaleFactor(), ratio);
    EXPECT_EQ(window->impl().surfaceWidth, pixelWidth);
    EXPECT_EQ(window->impl().surfaceHeight, pixelHeight);

    auto shown = qtbridge::grabContentWidget(window->nativeWindow());
    auto snap = window->snapshot();
    ASSERT_TRUE(shown && snap);
    EXPECT_EQ(shown->pixelWidth(), pixelWidth);
    EXPECT_EQ(shown->pixelHeight(), pixelHeight);
    EXPECT_EQ(snap->pixelWidth(), pixelWidth);
    EXPECT_EQ(snap->pixelHeight(), pixelHeight);
    EXPECT_NEAR(snap->size().width, width, 1.0 / ratio);  // still the content's size in points
    // Every whole pixel of the content (a last column or row that the content
    // only half covers at 1.5 is left to the window system).
    const int fullWidth = int(std::floor(width * ratio)), fullHeight = int(std::floor(height * ratio));
    int differing = 0;
    for (int y = 0; y < fullHeight; ++y)
        for (int x = 0; x < fullWidth; ++x)
            if (shown->bitmap().premultipliedAt(x, y) != snap->bitmap().premultipliedAt(x, y)) ++differing;
    EXPECT_EQ(differing, 0) << "Qt resampled the backing store";

    // A snapshot at another scale is made at that scale.
    auto one = window->snapshot(1.0);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pixelWidth(), int(std::ceil(width - 1e-6)));
    EXPECT_DOUBLE_EQ(one->size().width, std::ceil(width - 1e-6));
}

}  // namespace

class HighDpi : public kittest::KitTest {};

TEST_F(HighDpi, BackingStoreIsPointsTimesRatioAt2x) {
    if (!inScaledProcess("2")) return;
    expectBackingStoreAtRatio(2, 300, 200, 600, 400);
}

TEST_F(HighDpi, BackingStoreIsPointsTimesRatioAtOneAndAHalf) {
    if (!inScaledProcess("1.5")) return;
    // Odd sizes round up to whole pixels.
    expectBackingStoreAtRatio(1.5, 301, 201, 452, 302);
}

TEST_F(HighDpi, RulerTickIsOneSharpColumnOnScreenAt2x) {
    if (!inScaledProcess("2")) return;
    RulerWindow rw;
    rw.window->makeKeyAndOrderFront();
    rw.window->displayIfNeeded();
    ASSERT_DOUBLE_EQ(rw.window->backingScaleFactor(), 2.0);
    auto shown = qtbridge::grabContentWidget(rw.window->nativeWindow());
    ASSERT_TRUE(shown);
    // Two pixels a point (the 400-point window fits the 400-point screen less its borders).
    ASSERT_EQ(shown->pixelWidth(), int(2 * rw.window->frame().size.width));
    EXPECT_TRUE(sharpTick(*shown, rw.tickPixel(2)));
    // The same screen from a 1x backing store stretched to 2x smears the tick.
    auto old = stretched(*rw.window->snapshot(1.0), 2);
    ASSERT_EQ(old->pixelWidth(), shown->pixelWidth());
    EXPECT_FALSE(sharpTick(*old, rw.tickPixel(2)));
}

TEST_F(HighDpi, ImageViewShowsAVectorImageAtTheScreensPixels) {
    if (!inScaledProcess("2")) return;
    Window window(Rect(50, 50, 100, 60));
    // A page 20 x 10 points, black to 10.25, shown twice its size: the edge at
    // 20.5 points falls between 1x pixels but on a 2x one.
    auto* view = window.contentView()->addSubview(std::make_unique<ImageView>(Rect(10, 10, 40, 20)));
    view->setImageScaling(ImageScaling::ProportionallyUpOrDown);
    view->setImage(vectorImage(20, 10, 10.25));
    window.makeKeyAndOrderFront();
    window.displayIfNeeded();
    auto shown = qtbridge::grabContentWidget(window.nativeWindow());
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->pixelWidth(), 200);
    const int y = (60 - 20) * 2;  // the middle row of the image, from the top
    const int edge = (10 + 20) * 2 + 1;  // the first device column right of the black
    EXPECT_LT(red(*shown, edge - 1, y), 10);
    EXPECT_GT(red(*shown, edge, y), 200);
}

TEST_F(HighDpi, RulerTickAndTextAtOneAndAHalf) {
    if (!inScaledProcess("1.5")) return;
    RulerWindow rw;
    rw.window->makeKeyAndOrderFront();
    rw.window->displayIfNeeded();
    auto shown = qtbridge::grabContentWidget(rw.window->nativeWindow());
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->pixelWidth(), 600);
    // A hairline on a fractional ratio still fills one pixel column exactly.
    EXPECT_TRUE(sharpTick(*shown, rw.tickPixel(1.5)));
    EXPECT_FALSE(sharpTick(*stretched(*rw.window->snapshot(1.0), 1.5), rw.tickPixel(1.5)));

    // Text is laid out in points and rendered at the device's pixels: its ink
    // is 1.5 times as large, and has more solid pixels than the 1x text stretched.
    Window text(Rect(50, 50, 200, 60));
    text.contentView()->addSubview(std::make_unique<TextSample>(Rect(0, 0, 200, 60)));
    auto native = text.snapshot(), one = text.snapshot(1.0);
    ASSERT_EQ(native->pixelWidth(), 300);
    const Rect a = inkBox(*native), b = inkBox(*one);
    ASSERT_GT(b.size.width, 40);
    EXPECT_NEAR(a.size.width / b.size.width, 1.5, 0.08);
    EXPECT_NEAR(a.size.height / b.size.height, 1.5, 0.15);
    auto solid = [](const draw::Image& img) {
        int n = 0;
        for (int y = 0; y < img.pixelHeight(); ++y)
            for (int x = 0; x < img.pixelWidth(); ++x) n += red(img, x, y) < 40;
        return n;
    };
    EXPECT_GT(solid(*native), solid(*stretched(*one, 1.5)));
}

namespace {

class CountingView : public View {
public:
    using View::View;
    void viewDidChangeBackingProperties() override {
        ++changes;
        scaleSeen = window() ? window()->backingScaleFactor() : 0;
    }
    int changes = 0;
    double scaleSeen = 0;
};


}  // namespace

TEST_F(HighDpi, ChangeOfScaleIsAnnouncedAndRedrawsAtTheNewScale) {
    Window window(Rect(100, 100, 200, 100));
    auto* outer = window.contentView()->addSubview(std::make_unique<CountingView>(Rect(0, 0, 200, 100)));
    auto* inner = outer->addSubview(std::make_unique<CountingView>(Rect(10, 10, 50, 50)));
    auto layer = std::make_shared<ImageLayer>();
    layer->setBounds(Rect(0, 0, 20, 10));
    layer->setImage(vectorImage(20, 10, 10));
    inner->setLayer(layer);
    window.displayIfNeeded();
    ASSERT_DOUBLE_EQ(window.backingScaleFactor(), 1.0);
    ASSERT_TRUE(layer->cachedRaster());
    EXPECT_EQ(layer->cachedRaster()->pixelWidth(), 20);
    EXPECT_FALSE(window.viewsNeedDisplay());

    // (old, new) scale of each notice; observers already see the new one.
    std::vector<std::pair<double, double>> notices;
    auto& nc = fnd::NotificationCenter::defaultCenter();
    auto token = nc.addObserver(WindowDidChangeBackingPropertiesNotification, &window, [&](const fnd::Notification& n) {
        notices.emplace_back(n.info(WindowOldScaleFactorKey).realValue(), window.backingScaleFactor());
    });
    using Notices = std::vector<std::pair<double, double>>;

    // The window moved to a 2x screen (as Qt reports it).
    window.impl().setBackingScale(2.0);
    EXPECT_EQ(notices, (Notices{{1.0, 2.0}}));
    EXPECT_EQ(outer->changes, 1);
    EXPECT_EQ(inner->changes, 1);
    EXPECT_DOUBLE_EQ(inner->scaleSeen, 2.0);
    EXPECT_TRUE(window.viewsNeedDisplay());  // everything is redrawn
    window.displayIfNeeded();
    EXPECT_EQ(window.impl().surfaceWidth, 400);
    EXPECT_EQ(window.impl().surfaceHeight, 200);
    EXPECT_DOUBLE_EQ(layer->contentsScale(), 2.0);
    ASSERT_TRUE(layer->cachedRaster());
    EXPECT_EQ(layer->cachedRaster()->pixelWidth(), 40);  // the layer's image, rebuilt at 2x
    EXPECT_EQ(window.snapshot()->pixelWidth(), 400);

    // The same ratio again is no change; a broken one falls back to 1.
    window.impl().setBackingScale(2.0);
    EXPECT_EQ(notices.size(), 1u);
    window.impl().setBackingScale(std::nan(""));
    EXPECT_EQ(notices, (Notices{{1.0, 2.0}, {2.0, 1.0}}));
    EXPECT_DOUBLE_EQ(window.backingScaleFactor(), 1.0);
    EXPECT_EQ(inner->changes, 2);

    // Shown on the (1x) offscreen screen, the window takes that screen's ratio.
    ASSERT_DOUBLE_EQ(Screen::mainScreen().backingScaleFactor(), 1.0);
    window.impl().setBackingScale(2.0);
    window.orderFront(nullptr);
    EXPECT_DOUBLE_EQ(window.backingScaleFactor(), 1.0);
    EXPECT_EQ(notices, (Notices{{1.0, 2.0}, {2.0, 1.0}, {1.0, 2.0}, {2.0, 1.0}}));
}

TEST_F(HighDpi, SnapshotTakesAScale) {
    RulerWindow rw;
    auto two = rw.window->snapshot(2.0);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->pixelWidth(), 800);
    EXPECT_EQ(two->pixelHeight(), 600);
    EXPECT_DOUBLE_EQ(two->size().width, 400);
    // Drawn at 2x, not stretched: the tick is one sharp column of pixels.
    EXPECT_TRUE(sharpTick(*two, rw.tickPixel(2)));
    EXPECT_TRUE(sharpTick(*rw.window->snapshot(), rw.tickPixel(1)));
    // The window's own backing store stays at its scale.
    EXPECT_EQ(rw.window->impl().surfaceWidth, 400);
}

// Two offscreen screens side by side, the right one at 2x: a window moved
// across takes the new ratio, redraws at it and says so.
TEST_F(HighDpi, MovingToAScreenOfAnotherRatioIsAnnounced) {
    // Named for the parent process (the child's parent), so parallel runs keep apart.
    const int parent = std::getenv(ChildVariable) ? int(getppid()) : int(getpid());
    const std::string config = ::testing::TempDir() + "zd-two-screens-" + std::to_string(parent) + ".json";
    if (!std::getenv(ChildVariable)) {
        FILE* f = std::fopen(config.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(R"({"screens": [
            {"name": "left", "x": 0, "y": 0, "width": 1000, "height": 800, "dpr": 1},
            {"name": "right", "x": 1000, "y": 0, "width": 1000, "height": 800, "dpr": 2}]})",
                   f);
        std::fclose(f);
    }
    const bool child = inChildProcess({"QT_QPA_PLATFORM=offscreen:configfile=" + config});
    if (!child) {
        std::remove(config.c_str());
        return;
    }
    const auto screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame(), Rect(0, 0, 1000, 800));
    EXPECT_EQ(screens[1].frame(), Rect(1000, 0, 1000, 800));
    EXPECT_DOUBLE_EQ(screens[0].backingScaleFactor(), 1.0);
    EXPECT_DOUBLE_EQ(screens[1].backingScaleFactor(), 2.0);
    EXPECT_EQ(Screen::screenForRect(Rect(1500, 100, 100, 100)).name(), "right");
    EXPECT_EQ(Screen::screenForRect(Rect(900, 100, 300, 100)).name(), "right");  // most of it
    EXPECT_EQ(Screen::screenForRect(Rect(5000, 5000, 10, 10)).name(), "left");   // on none: the main one

    Window window(Rect(100, 100, 200, 100));
    auto* view = window.contentView()->addSubview(std::make_unique<CountingView>(Rect(0, 0, 200, 100)));
    window.makeKeyAndOrderFront();
    window.displayIfNeeded();
    ASSERT_DOUBLE_EQ(window.backingScaleFactor(), 1.0);
    ASSERT_EQ(window.impl().surfaceWidth, 200);

    std::vector<double> oldScales;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        WindowDidChangeBackingPropertiesNotification, &window,
        [&](const fnd::Notification& n) { oldScales.push_back(n.info(WindowOldScaleFactorKey).realValue()); });
    window.setFrameOrigin(Point(1400, 100));
    // Qt moves the window to the other screen in its own events (bounded wait).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (window.backingScaleFactor() != 2.0 && std::chrono::steady_clock::now() < deadline)
        qtbridge::waitForQtEvents(0.05);
    EXPECT_DOUBLE_EQ(window.backingScaleFactor(), 2.0);
    EXPECT_EQ(window.screen().name(), "right");
    EXPECT_EQ(oldScales, std::vector<double>{1.0});
    EXPECT_EQ(view->changes, 1);
    window.displayIfNeeded();
    EXPECT_EQ(window.impl().surfaceWidth, 400);
    auto shown = qtbridge::grabContentWidget(window.nativeWindow());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), 400);
}
