// A window controller can hold its window's drawing back: the dirty areas
// stay and are drawn once the controller lets them.
#include <memory>

#include "KitTestEnvironment.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace {

class CountingView : public kit::View {
public:
    using kit::View::View;
    void drawRect(const draw::Rect&, draw::Context&) override { ++draws; }
    int draws = 0;
};

class HoldingController : public kit::WindowController {
public:
    using kit::WindowController::WindowController;
    bool windowShouldDeferDisplay() override {
        ++asked;
        return hold;
    }
    bool hold = false;
    int asked = 0;
};

using WindowDisplayDeferral = kittest::KitTest;

TEST_F(WindowDisplayDeferral, DirtyViewsWaitWhileTheControllerHoldsTheDrawing) {
    HoldingController controller(std::make_unique<kit::Window>(draw::Rect(0, 0, 200, 100)));
    kit::Window* window = controller.window();
    auto owned = std::make_unique<CountingView>(draw::Rect(10, 10, 50, 50));
    CountingView* view = owned.get();
    window->contentView()->addSubview(std::move(owned));
    window->display();  // the pixels exist: from now on the controller is asked
    ASSERT_GE(view->draws, 1);
    int drawn = view->draws;
    const int askedBefore = controller.asked;

    controller.hold = true;
    view->setNeedsDisplay(true);
    window->displayIfNeeded();
    window->displayIfNeeded();
    EXPECT_EQ(view->draws, drawn);
    EXPECT_TRUE(window->viewsNeedDisplay()) << "the dirty area is kept";
    EXPECT_GT(controller.asked, askedBefore);

    // display() draws whatever the controller says.
    window->display();
    EXPECT_GT(view->draws, drawn);
    EXPECT_FALSE(window->viewsNeedDisplay());
    drawn = view->draws;

    view->setNeedsDisplay(true);
    controller.hold = false;
    window->displayIfNeeded();
    EXPECT_GT(view->draws, drawn);
    EXPECT_FALSE(window->viewsNeedDisplay());
    // Nothing dirty: the controller is not asked.
    const int asked = controller.asked;
    window->displayIfNeeded();
    EXPECT_EQ(controller.asked, asked);
}

}  // namespace
