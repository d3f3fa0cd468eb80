// A window shown again after it was moved and resized while hidden shows at
// the frame it was given, not where it was last shown.

#include "KitTestEnvironment.h"
#include "kit/Menu.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"

using draw::Rect;

namespace {
struct WindowReshow : kittest::KitTest {};
}  // namespace

TEST_F(WindowReshow, AWindowShownAgainKeepsTheFrameSetWhileItWasHidden) {
    if (!kit::Screen::canPositionWindows()) GTEST_SKIP() << "the desktop places windows itself";
    auto menu = std::make_shared<kit::Menu>("Main");
    menu->addItem("File", {});
    kit::Application::shared().setMainMenu(menu);
    for (unsigned style : {kit::WindowStyle::Borderless, kit::WindowStyle::Titled}) {
        kit::Window w(Rect(300, 200, 226, 102), style);
        w.orderFront();
        kit::Application::shared().processEvents();
        w.orderOut();
        w.setFrame(Rect(4, 500, 149, 60));
        w.orderFront();
        EXPECT_EQ(w.frame(), Rect(4, 500, 149, 60)) << style;
        EXPECT_EQ(w.contentView()->frame().size, draw::Size(149, 60)) << style;
        w.orderOut();
    }
    kit::Application::shared().setMainMenu(nullptr);
}
