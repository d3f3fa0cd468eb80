// What a screen reader is told of a window that blocks others: a sheet on its
// document window, the window of a modal session and a modal dialog of Qt's
// own are modal dialogs while they block, the windows behind them are not, and
// a window that blocks nothing any longer is a frame again.

#include "KitTestEnvironment.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Window.h"

using namespace kit;
namespace ax = kit::accessibility::testing;
using draw::Rect;

namespace {

class ModalWindowAccessibility : public kittest::KitTest {
protected:
    void TearDown() override {
        ax::closeQtDialog();
        KitTest::TearDown();
    }
    // The window's role and whether it says it is modal, as one string to compare.
    static std::string seen(Window& w) {
        const ax::ObjectId o = ax::windowObject(w);
        if (!o) return "no object";
        return ax::role(o) + (ax::hasState(o, "modal") ? " modal" : "");
    }
};

TEST_F(ModalWindowAccessibility, ASheetIsAModalDialogWhileItIsUpAndItsWindowIsNot) {
    Window document(Rect(100, 100, 600, 400));
    Window sheet(Rect(0, 0, 300, 200));
    document.makeKeyAndOrderFront();
    app->processEvents();
    EXPECT_EQ(seen(document), "Window");

    document.beginSheet(&sheet, {});
    app->processEvents();
    ASSERT_TRUE(sheet.isSheet());
    EXPECT_EQ(seen(sheet), "Dialog modal");
    EXPECT_EQ(seen(document), "Window");

    document.endSheet(&sheet, ModalResponseCancel);
    app->processEvents();
    sheet.makeKeyAndOrderFront();  // shown on its own now, blocking nothing
    app->processEvents();
    EXPECT_EQ(seen(sheet), "Window");
    sheet.orderOut();
}

TEST_F(ModalWindowAccessibility, TheWindowOfAModalSessionIsAModalDialogUntilTheSessionEnds) {
    Window document(Rect(100, 100, 600, 400));
    Window panel(Rect(200, 200, 300, 200));
    document.makeKeyAndOrderFront();
    app->processEvents();
    std::string during, documentDuring;
    app->setIdleHandler([&] {
        if (during.empty()) {
            during = seen(panel);
            documentDuring = seen(document);
        }
        app->stopModalWithCode(ModalResponseOK);
        app->postEvent(Event::other(EventType::ApplicationDefined, 0, 0, 0, &panel));
        return true;
    });
    EXPECT_EQ(app->runModalForWindow(&panel), ModalResponseOK);
    app->setIdleHandler(nullptr);
    EXPECT_EQ(during, "Dialog modal");
    EXPECT_EQ(documentDuring, "Window");
    EXPECT_EQ(seen(panel), "Window");
    panel.orderOut();
}

TEST_F(ModalWindowAccessibility, AQtDialogSaysItIsModalOnlyWhenItIs) {
    const ax::ObjectId modal = ax::showQtDialog(true);
    ASSERT_NE(modal, 0u);
    EXPECT_EQ(ax::role(modal), "Dialog");
    EXPECT_TRUE(ax::hasState(modal, "modal"));

    const ax::ObjectId modeless = ax::showQtDialog(false);
    ASSERT_NE(modeless, 0u);
    EXPECT_EQ(ax::role(modeless), "Dialog");
    EXPECT_FALSE(ax::hasState(modeless, "modal"));
}

}  // namespace
