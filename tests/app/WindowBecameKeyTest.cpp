// When another window of a document becomes key, text editing in the
// document's other windows ends and their canvases take the focus back;
// windows of other documents are left alone.

#include "tests/control.subproj/ControlTestSupport.h"

#include "app/DravelAppDelegate.h"
#include "canvas/GraphicView.h"
#include "foundation/UserDefaults.h"
#include "kit/Window.h"

namespace {

using controltest::ControlTest;

class WindowBecameKeyTest : public ControlTest {};

TEST_F(WindowBecameKeyTest, EditingEndsInTheDocumentsOtherWindowsOnly) {
    DravelWindowController* first = open();
    auto box = controltest::addBox(doc->canvas(0), 20, 20, "Label");
    DravelWindowController* second = attach();
    ASSERT_TRUE(first->window() && second->window());

    // Another document, editing too.
    auto otherDoc = std::make_shared<controltest::TestDocument>();
    auto otherBox = controltest::addBox(otherDoc->canvas(0), 20, 20, "Other");
    auto otherWC = kit::Storyboard::instantiate<DravelWindowController>(DravelWindowController::StoryboardName,
                                                                        DravelWindowController::StoryboardIdentifier);
    DravelWindowController* other = otherWC.get();
    otherDoc->addWindowController(std::move(otherWC));
    ASSERT_TRUE(other->window());

    for (DravelWindowController* wc : {first, second, other}) wc->window()->orderFront();
    ASSERT_TRUE(first->graphicView() && other->graphicView());
    ASSERT_NE(first->graphicView()->startEditingText(box->textArea()), nullptr);
    ASSERT_NE(other->graphicView()->startEditingText(otherBox->textArea()), nullptr);

    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller(defaults, nullptr, "", "", "");
    controller.observeWindowNotifications();
    second->window()->makeKeyWindow();
    EXPECT_EQ(first->graphicView()->editingGraphic(), nullptr);
    EXPECT_EQ(first->window()->firstResponder(), first->graphicView());
    EXPECT_EQ(other->graphicView()->editingGraphic(), otherBox.get()) << "another document's window is untouched";

    // A window that is no document window changes nothing.
    kit::Window plain(draw::Rect(0, 0, 100, 100));
    controller.windowDidBecomeKey(plain);
    EXPECT_EQ(other->graphicView()->editingGraphic(), otherBox.get());
    other->graphicView()->endEditing();
    otherDoc->close();
}

}  // namespace
