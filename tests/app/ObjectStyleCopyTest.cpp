// The canvas context menu's Copy Object Style copies the style of the one
// graphic it is about, in the window where it was chosen, even while the
// application inspects another window of the document (its first).
#include "tests/control.subproj/helpers/CanvasCommandsTestSupport.h"

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "app/DravelAppDelegate.h"
#include "draw/Color.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Pasteboard.h"

namespace {

class ObjectStyleCopyTest : public canvastest::CanvasCommandsTest {
protected:
    void SetUp() override {
        CanvasCommandsTest::SetUp();
        app = &kit::Application::shared();
        previousDelegate = app->delegate();
        app->setDelegate(&controller);  // the end of the responder chain
        kit::Pasteboard::general().clearContents();
    }
    void TearDown() override {
        app->setDelegate(previousDelegate);
        DravelAppDelegate::setInspectableGraphicsProvider(nullptr);
        CanvasCommandsTest::TearDown();
    }
    static void fill(const std::shared_ptr<Graphic>& g, const draw::Color& c) {
        std::static_pointer_cast<ShapedGraphic>(g)->setFillStyle(FillStyleElement::fillWithColor(c), nullptr);
    }
    static draw::Color fillOf(const std::shared_ptr<Graphic>& g) {
        return std::static_pointer_cast<ShapedGraphic>(g)->fillStyle()->color();
    }

    kit::Application* app = nullptr;
    kit::ApplicationDelegate* previousDelegate = nullptr;
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller{defaults, nullptr, "", "", ""};
};

TEST_F(ObjectStyleCopyTest, TheContextMenuCopiesTheGraphicOfItsOwnWindow) {
    openCanvas();
    const auto red = draw::Color::calibratedRGB(1, 0, 0, 1), blue = draw::Color::calibratedRGB(0, 0, 1, 1);
    auto first = box(0, 0), second = box(100, 0), target = box(200, 0);
    fill(first, red);
    fill(second, blue);
    select({first});
    DravelWindowController* other = attach();
    ASSERT_TRUE(other && other->graphicView());
    other->viewModel()->currentSelection()->clearAndSelectGraphics({second});
    // The application inspects the document's first window.
    DravelAppDelegate::setInspectableGraphicsProvider([this] { return wc->viewModel()->inspectableGraphics(); });

    kit::MenuItem item("Copy Object Style", "copyObjectStyle:");
    other->graphicView()->perform("copyObjectStyle:", &item);
    ASSERT_FALSE(kit::Pasteboard::general().availableTypeFromArray({GraphicStyleType}).empty());

    DravelAppDelegate::setInspectableGraphicsProvider([target] { return DravelAppDelegate::Graphics{target}; });
    controller.pasteGraphicStyle(nullptr);
    EXPECT_EQ(fillOf(target), blue) << "the style of the other window's selection was copied";
}

}  // namespace
