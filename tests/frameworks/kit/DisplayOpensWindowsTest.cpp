// The display pass over the windows (drawn off screen, not yet shown) while
// a window's drawing opens and closes other windows.

#include <algorithm>
#include <memory>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

// Checks that a display pass copes with the set of windows changing while it runs. An Opener, once
// armed, destroys one window and creates 24 others from inside its drawRect, while Counter views
// in windows made before and after its own count their draws. The test first runs the loop to get
// the initial drawing done, then arms the Opener, takes the counts, marks three views dirty and
// runs the loop again, so a rise in the counts comes from the run in which the windows changed.
struct Opener : View {
    using View::View;
    std::vector<std::unique_ptr<Window>>* opened = nullptr;
    std::unique_ptr<Window>* toClose = nullptr;
    bool armed = false;
    int draws = 0;
    void drawRect(const Rect&, draw::Context&) override {
        // The increment stands behind the armed test, so draws before arming do not count and the
        // first armed draw still finds 0.
        if (!armed || draws++ > 0) return;
        if (toClose) toClose->reset();
        for (int i = 0; i < 24; ++i) {
            auto w = std::make_unique<Window>(Rect(10.0 * i, 10, 40, 30), WindowStyle::Borderless);
            w->contentView()->setNeedsDisplay(true);
            opened->push_back(std::move(w));
        }
    }
};

struct Counter : View {
    using View::View;
    int draws = 0;
    void drawRect(const Rect&, draw::Context&) override { ++draws; }
};

using DisplayPass = kittest::KitTest;

}  // namespace

TEST_F(DisplayPass, DrawingThatOpensAndClosesWindowsLeavesTheOthersDrawn) {
    std::vector<std::unique_ptr<Window>> opened;
    auto before = std::make_unique<Window>(Rect(0, 0, 100, 80), WindowStyle::Titled);
    auto* counterBefore = before->contentView()->addSubview(std::make_unique<Counter>(Rect(0, 0, 100, 80)));

    auto opener = std::make_unique<Window>(Rect(0, 0, 100, 80), WindowStyle::Titled);
    auto* view = opener->contentView()->addSubview(std::make_unique<Opener>(Rect(0, 0, 100, 80)));
    view->opened = &opened;

    auto closed = std::make_unique<Window>(Rect(0, 0, 100, 80), WindowStyle::Titled);
    closed->contentView()->addSubview(std::make_unique<Counter>(Rect(0, 0, 100, 80)));
    view->toClose = &closed;

    auto after = std::make_unique<Window>(Rect(0, 0, 100, 80), WindowStyle::Titled);
    auto* counterAfter = after->contentView()->addSubview(std::make_unique<Counter>(Rect(0, 0, 100, 80)));

    fnd::RunLoop::main().processPending();
    view->armed = true;
    // Taken after the first run, since the initial drawing has already raised both counts.
    const int beforeDraws = counterBefore->draws, afterDraws = counterAfter->draws;
    counterBefore->setNeedsDisplay(true);
    view->setNeedsDisplay(true);
    counterAfter->setNeedsDisplay(true);
    fnd::RunLoop::main().processPending();  // the turn's display pass draws the windows

    // A second armed draw would return early yet still be counted, so 1 means the view was drawn
    // once.
    EXPECT_EQ(view->draws, 1);
    EXPECT_EQ(closed, nullptr);
    EXPECT_EQ(opened.size(), 24u);
    EXPECT_GT(counterBefore->draws, beforeDraws);
    EXPECT_GT(counterAfter->draws, afterDraws);
    for (auto& w : opened)
        EXPECT_NE(std::find(app->windows().begin(), app->windows().end(), w.get()), app->windows().end());
}
