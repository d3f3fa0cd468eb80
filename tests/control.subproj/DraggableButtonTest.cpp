// A button that is also a handle of its window: a press that becomes a drag
// moves the window and sends nothing, a click sends the button's action and
// leaves the window where it is. The document window's selection summary
// is such a button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/control.subproj/ControlTestSupport.h"

#include "control.subproj/GraphicViewController.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/controls/ZDDraggableButton.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Responder.h"
#include "kit/Window.h"

using draw::Point;
using draw::Rect;
using kit::EventType;

namespace {

struct Clicks : kit::Responder {
    int count = 0;
    void clicked(kit::Object*) { ++count; }
    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable t =
            kit::ActionTable::of<Clicks>(kit::Responder::actionTable(), {{"clicked:", &Clicks::clicked}});
        return t;
    }
};

// A press at p, then a drag of dx points (none when 0), then the release.
void press(kit::Window& window, Point p, double dx) {
    auto& app = kit::Application::shared();
    app.postEvent(kit::Event::mouse(EventType::LeftMouseDown, p, &window, 0, 1));
    if (dx != 0) app.postEvent(kit::Event::mouse(EventType::LeftMouseDragged, {p.x + dx, p.y}, &window, 0, 1));
    app.postEvent(kit::Event::mouse(EventType::LeftMouseUp, {p.x + dx, p.y}, &window, 0, 1));
    app.processEvents();
}

class DraggableButtonTest : public controltest::ControlTest {};

TEST_F(DraggableButtonTest, ADragMovesTheWindowAndAClickSendsTheAction) {
    kit::Window window(Rect(100, 100, 400, 200), kit::WindowStyle::Titled);
    auto* button = window.contentView()->addSubview(std::make_unique<ZDDraggableButton>(Rect(20, 20, 120, 22), "Summary"));
    button->setBordered(false);
    Clicks target;
    button->setTarget(&target);
    button->setAction(kit::Selector("clicked:"));
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(button->mouseDownCanMoveWindow());
    const struct {
        const char* gesture;
        double dx;
        int drags, clicks;
        double x;  // the window's left edge afterwards
    } cases[] = {
        {"a click", 0, 0, 1, 100},
        {"a drag 40 points right", 40, 1, 1, 140},
        {"a drag back", -40, 2, 1, 100},
        {"another click", 0, 2, 2, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gesture);
        press(window, button->convertPointToView({60, 11}, nullptr), c.dx);
        EXPECT_EQ(window.windowDragCount(), c.drags);
        EXPECT_EQ(target.count, c.clicks);
        EXPECT_DOUBLE_EQ(window.frame().origin.x, c.x);
    }
    // A disabled one is a plain button: nothing moves, nothing is sent.
    button->setEnabled(false);
    press(window, button->convertPointToView({60, 11}, nullptr), 40);
    EXPECT_EQ(window.windowDragCount(), 2);
    EXPECT_EQ(target.count, 2);
}

TEST_F(DraggableButtonTest, TheSelectionSummaryOfTheDocumentWindowMovesItsWindow) {
    DravelWindowController* wc = open(1);
    kit::Button* summary = wc->graphicViewController()->selectionButton();
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(dynamic_cast<ZDDraggableButton*>(summary), nullptr);
    // With a selection it shows its summary.
    wc->viewModel()->currentSelection()->selectGraphic(controltest::addBox(doc->canvas(0), 10, 10));
    kit::Window* window = summary->window();
    ASSERT_NE(window, nullptr);
    window->makeKeyAndOrderFront();
    display();
    ASSERT_FALSE(summary->isHiddenOrHasHiddenAncestor());
    const Point at = summary->convertPointToView({20, summary->bounds().size.height / 2}, nullptr);
    ASSERT_EQ(window->contentView()->hitTest(at), summary)
        << summary->frame().size.width;
    const int before = window->windowDragCount();
    press(*window, at, 30);
    EXPECT_EQ(window->windowDragCount(), before + 1);
}

}  // namespace
