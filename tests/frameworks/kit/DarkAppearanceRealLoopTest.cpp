// The dark appearance on Qt's real event loop and the real clock: what the
// window shows (read back from Qt) after the switch, for labels shown only
// then. Every wait is bounded by a deadline of a few seconds.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "KitTestEnvironment.h"
#include "draw/Image.h"
#include "foundation/RunLoop.h"
#include "kit/QtBridge.h"
#include "kit/SystemColors.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

constexpr double Bound = 3.0;  // seconds of real time for any one wait

class DarkRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    void TearDown() override {
        setDarkAppearance(false);
        window.reset();
        KitTest::TearDown();
    }
    bool runUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Bound);
        while (std::chrono::steady_clock::now() < end) {
            app->processEvents();
            if (done()) return true;
        }
        return false;
    }
    // The lightest grey Qt shows inside r (base coordinates): a label's text on a dark ground.
    int lightestIn(const Rect& r) {
        auto img = qtbridge::grabContentWidget(window->nativeWindow());
        if (!img) return -1;
        const double s = window->backingScaleFactor();
        const double h = window->contentView()->frame().size.height;
        int lightest = -1;
        for (int y = int((h - r.maxY()) * s); y < int((h - r.minY()) * s); ++y)
            for (int x = int(r.minX() * s); x < int(r.maxX() * s); ++x) {
                const draw::Rgba8 c = img->bitmap().colorAt(x, y);
                lightest = std::max(lightest, (c.r + c.g + c.b) / 3);
            }
        return lightest;
    }
    std::unique_ptr<Window> window;
};

}  // namespace

TEST_F(DarkRealLoop, ALabelShownFirstAfterTheSwitchPaintsLightText) {
    window = std::make_unique<Window>(Rect(100, 100, 300, 200));
    auto* pane = window->contentView()->addSubview(std::make_unique<View>(Rect(0, 0, 300, 100)));
    pane->setHidden(true);
    View* early = pane->addSubview(TextField::labelWithString({10, 40, 140, 20}, "Padding"));
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(runUntil([&] { return !window->viewsNeedDisplay(); }));

    setDarkAppearance(true);
    ASSERT_TRUE(runUntil([&] { return !window->viewsNeedDisplay(); }));
    pane->setHidden(false);
    View* late = pane->addSubview(TextField::labelWithString({10, 10, 140, 20}, "Natural size"));
    ASSERT_TRUE(runUntil([&] { return !window->viewsNeedDisplay(); }));
    const Rect earlyRect = early->convertRectToView(early->bounds(), nullptr);
    const Rect lateRect = late->convertRectToView(late->bounds(), nullptr);
    EXPECT_GT(lightestIn(earlyRect), 170) << "made before the switch, shown after it";
    EXPECT_GT(lightestIn(lateRect), 170) << "made and shown after the switch";
}
