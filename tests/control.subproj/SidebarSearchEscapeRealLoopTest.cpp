// Escape in the sidebar's search field on the real event loop, with keys as
// the desktop delivers them to the field, while a shape's text is edited on
// the canvas: the first Escape takes back the query only, and the canvas
// keeps its editing and its selection (the sidebar does not put the layer in
// their place); in the empty field Escape gives the keys back to the text
// editor. An alarm bounds a run that stalls.
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qi = kit::qtinput::testing;

class SidebarSearchEscapeRealLoopTest : public controltest::RealLoopControlTest {};

TEST_F(SidebarSearchEscapeRealLoopTest, EscapeClearsTheQueryAndLeavesTheCanvasEditing) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    ASSERT_TRUE(wc->isShowingOutlineSidebar());
    wc->canvasController()->setViewType(0);
    kit::Window* window = wc->window();
    GraphicView* gv = wc->graphicView();
    kit::SearchField* field = wc->canvasController()->searchField();
    ASSERT_TRUE(gv && field);
    auto shape = controltest::addBox(doc->canvas(0), 60, 60, "helo there");

    GraphTextView* editor = nullptr;
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        kit::testing::activateFromWindowSystem(*window);
        gv->selection()->clearAndSelectGraphic(shape);
        editor = gv->startEditingText(shape->textArea());
        ASSERT_NE(editor, nullptr);
    });
    steps.push_back([&] {
        ASSERT_EQ(window->firstResponder(), editor);
        // The search field is clicked and the query typed, the editor left open.
        window->makeFirstResponder(field);
    });
    steps.push_back([&] {
        for (char c : std::string("helo")) qi::sendKeyToNativeWidget(*field, qi::QtKey::Character, 0, std::string(1, c), c);
    });
    steps.push_back([&] {
        ASSERT_EQ(field->stringValue(), "helo");
        ASSERT_EQ(gv->editorView(), editor) << "the search selected the edited shape, whose editing goes on";
        qi::sendKeyToNativeWidget(*field, qi::QtKey::Escape, 0);
    });
    steps.push_back([&] {
        EXPECT_EQ(field->stringValue(), "");
        EXPECT_EQ(window->firstResponder(), field) << "the field keeps the keys";
        EXPECT_EQ(gv->editorView(), editor) << "the canvas's editing goes on";
        EXPECT_TRUE(shape->textArea()->isEditing());
        EXPECT_EQ(gv->selection()->selectedGraphics().size(), 1u);
        EXPECT_TRUE(gv->selection()->graphicIsSelected(shape.get())) << "the edited shape stays selected";
        qi::sendKeyToNativeWidget(*field, qi::QtKey::Escape, 0);
    });
    steps.push_back([&] {
        EXPECT_EQ(window->firstResponder(), gv->editorView()) << "the empty field gives the keys back to the editor";
        EXPECT_EQ(gv->editorView(), editor);
        EXPECT_TRUE(gv->selection()->graphicIsSelected(shape.get()));
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
}

}  // namespace
