// The overlay plane and copy on scroll on Qt's real event loop and the real
// clock: what the content widget paints (read back from Qt) shows the layer
// over the views, and a scroll repaints only the exposed strip. Every wait is
// bounded by a deadline of a few seconds.

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "foundation/RunLoop.h"
#include "kit/DirtyRects.h"
#include "kit/Layer.h"
#include "kit/QtBridge.h"
#include "kit/ScrollView.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

constexpr double Bound = 3.0;  // seconds of real time for any one wait

// Stripes of 20 points fixed to the view's own coordinates.
class Striped : public View {
public:
    using View::View;
    bool isOpaque() const override { return true; }
    void drawRect(const Rect& dirty, draw::Context& ctx) override {
        ++draws;
        for (double y = std::floor(dirty.minY() / 20) * 20; y < dirty.maxY(); y += 20) {
            const bool odd = int(std::lround(y / 20)) % 2 != 0;
            ctx.fillRect(Rect(dirty.minX(), y, dirty.size.width, 20),
                         odd ? draw::Color::deviceRGB(0, 0.5, 0) : draw::Color::deviceRGB(1, 1, 1));
        }
    }
    int draws = 0;
};

// One colour, and work asked for the turn after each pass that draws it.
class Plain : public View {
public:
    using View::View;
    bool isOpaque() const override { return true; }
    void drawRect(const Rect& dirty, draw::Context& ctx) override {
        ctx.fillRect(dirty, color);
        if (afterDrawing) fnd::RunLoop::main().performOnNextTurn(afterDrawing);
    }
    draw::Color color = draw::Color::deviceRGB(1, 1, 1);
    std::function<void()> afterDrawing;
};

class DisplayRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    void TearDown() override {
        window.reset();
        KitTest::TearDown();
    }
    // Runs the application's loop until done answers true or the bound passes.
    bool runUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Bound);
        while (std::chrono::steady_clock::now() < end) {
            app->processEvents();
            if (done()) return true;
        }
        return false;
    }
    // Qt's own loop alone, as the program runs: kit's turns come as Qt
    // calls them.
    bool runQtUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Bound);
        while (std::chrono::steady_clock::now() < end) {
            qtbridge::processQtEvents();
            if (done()) return true;
        }
        return false;
    }
    // The colour the screen holds at a point of the window, as Qt last put it there.
    draw::Rgba8 onScreenAt(Point p) {
        auto img = qtbridge::grabShownContent(window->nativeWindow());
        if (!img) return {};
        const double s = window->backingScaleFactor();
        return img->bitmap().colorAt(int(p.x * s), int((window->frame().size.height - p.y) * s));
    }
    // The colour Qt shows at a point of the window (base coordinates, y up).
    draw::Rgba8 shownAt(Point p) {
        auto img = qtbridge::grabContentWidget(window->nativeWindow());
        if (!img) return {};
        const double s = window->backingScaleFactor();
        return img->bitmap().colorAt(int(p.x * s), int((window->frame().size.height - p.y) * s));
    }
    std::unique_ptr<Window> window;
};

TEST_F(DisplayRealLoop, TheOverlayIsCompositedOverTheViewsAndMovesWithoutRepaintingThem) {
    window = std::make_unique<Window>(Rect(100, 100, 300, 200));
    auto* view = window->contentView()->addSubview(std::make_unique<Striped>(Rect(0, 0, 300, 200)));
    view->setWantsLayer(true);
    auto handle = std::make_shared<ShapeLayer>();
    handle->setBounds(Rect(0, 0, 10, 10));
    handle->setPosition(Point(50, 50));
    handle->setPath(std::make_shared<draw::BezierPath>(draw::BezierPath::rect(Rect(0, 0, 10, 10))));
    handle->setFillColor(draw::Color::deviceRGB(1, 0, 0));
    view->layer()->addSublayer(handle);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(runUntil([&] { return view->draws > 0 && !window->viewsNeedDisplay(); }));
    const draw::Rgba8 red{255, 0, 0, 255}, white{255, 255, 255, 255};
    EXPECT_EQ(shownAt(Point(55, 55)), red);
    EXPECT_EQ(shownAt(Point(155, 5)), white);

    const int drawsBefore = view->draws;
    handle->setPosition(Point(150, 50));
    ASSERT_TRUE(runUntil([&] { return !window->viewsNeedDisplay(); }));
    EXPECT_EQ(view->draws, drawsBefore);
    EXPECT_TRUE(window->lastDisplayedRects().empty());
    EXPECT_EQ(shownAt(Point(155, 55)), red);
    EXPECT_NE(shownAt(Point(55, 55)), red);
}

TEST_F(DisplayRealLoop, AScrollRepaintsOnlyTheExposedStrip) {
    window = std::make_unique<Window>(Rect(100, 100, 300, 200));
    auto sv = std::make_unique<ScrollView>(Rect(0, 0, 300, 200));
    ScrollView* scroll = sv.get();
    window->contentView()->addSubview(std::move(sv));
    auto d = std::make_unique<Striped>(Rect(0, 0, 300, 4000));
    Striped* doc = d.get();
    scroll->setDocumentView(std::move(d));
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(runUntil([&] { return doc->draws > 0 && !window->viewsNeedDisplay(); }));
    const draw::Rgba8 green{0, 128, 0, 255}, white{255, 255, 255, 255};
    EXPECT_EQ(shownAt(Point(10, 10)), white);  // document y 10: a white stripe
    EXPECT_EQ(shownAt(Point(10, 30)), green);

    scroll->contentView()->scrollToPoint(Point(0, 10));
    ASSERT_TRUE(runUntil([&] { return !window->viewsNeedDisplay(); }));
    EXPECT_DOUBLE_EQ(totalArea(window->lastDisplayedRects()), 300 * 10);
    EXPECT_EQ(window->lastDisplayedRects().front(), Rect(0, 190, 300, 10));
    // The pixels moved down by ten points: document y 20..40 is green at window y 10..30.
    EXPECT_EQ(shownAt(Point(10, 5)), white);
    EXPECT_EQ(shownAt(Point(10, 15)), green);
    EXPECT_EQ(shownAt(Point(10, 185)), green);  // document y 195, moved from window y 195
    EXPECT_EQ(shownAt(Point(10, 195)), white);  // document y 205, in the strip just drawn
}

// A turn that draws a change puts it on the screen before the work of the
// turns after it (panes brought up to date after a selection, timers due):
// Qt's paint waits behind every event posted meanwhile.
TEST_F(DisplayRealLoop, ATurnsDrawingIsOnTheScreenBeforeTheNextTurnsWork) {
    window = std::make_unique<Window>(Rect(100, 100, 300, 200));
    auto* view = window->contentView()->addSubview(std::make_unique<Plain>(Rect(0, 0, 300, 200)));
    window->makeKeyAndOrderFront();
    const draw::Rgba8 red{255, 0, 0, 255}, white{255, 255, 255, 255};
    ASSERT_TRUE(runUntil([&] { return !window->viewsNeedDisplay() && onScreenAt(Point(150, 100)) == white; }));

    // The work of the next turns: each looks at the screen and asks for one
    // more turn, as a pane's stages do, while it has turns left.
    std::vector<draw::Rgba8> seen;
    std::function<void()> look = [&] {
        seen.push_back(onScreenAt(Point(150, 100)));
        if (seen.size() < 3) fnd::RunLoop::main().performOnNextTurn(look);
    };
    view->afterDrawing = [&] {
        view->afterDrawing = nullptr;
        look();
    };
    fnd::RunLoop::main().performOnNextTurn([&] {
        view->color = draw::Color::deviceRGB(1, 0, 0);
        view->setNeedsDisplay(true);
    });
    ASSERT_TRUE(runQtUntil([&] { return seen.size() == 3; }));
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], red) << "turn " << i + 1 << " after the drawing";
}

}  // namespace
