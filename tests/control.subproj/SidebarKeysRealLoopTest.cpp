// Where the keys go around the canvas sidebar, on the real event loop with
// keys and clicks as the window system delivers them. Choosing another view
// type with the header's tab buttons ends the text being typed on the
// canvas, so a tool's hot key typed next does not land in it. With a
// sidebar row focused, a hot key chooses its tool as on the canvas, and its
// release keeps the tool. An alarm bounds a run that stalls.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/TextArea.h"
#include "canvas/GraphicView.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Button.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qi = kit::qtinput::testing;

// Each test opens a window with show(), then hands runRealLoopSteps a list of lambdas that send
// input in one step and read its effect in a later one. The steps write what they see into the
// test's locals, captured by reference, and the expectations check these once the loop has ended.
// show() has to run first, because it sets the window that type() and the clicks use.
class SidebarKeysRealLoopTest : public controltest::RealLoopControlTest {
protected:
    // Sends a press and a release for each character. The text keeps its case while the last
    // argument is lowered: 'H' goes out as "H" with 'h'.
    void type(const std::string& text) {
        for (char c : text) {
            const std::string k(1, c);
            qi::sendKey(*window, qi::QtKey::Character, true, 0, k, char(std::tolower(c)));
            qi::sendKey(*window, qi::QtKey::Character, false, 0, k, char(std::tolower(c)));
        }
    }
    // The middle is taken from the view's own bounds, then converted with a null view into the
    // window's base coordinates, which the click takes.
    static draw::Point middleOf(kit::View* v) {
        const draw::Rect r = v->bounds();
        return v->convertPointToView({r.midX(), r.midY()}, nullptr);
    }
    // The sidebar check is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value.
    DravelWindowController* show() {
        DravelWindowController* wc = open(1);
        wc->showWindow(nullptr);
        window = wc->window();
        window->makeKeyAndOrderFront(nullptr);
        kit::testing::activateFromWindowSystem(*window);
        EXPECT_TRUE(wc->isShowingOutlineSidebar());
        return wc;
    }
    // Null until show() has run.
    kit::Window* window = nullptr;
};

TEST_F(SidebarKeysRealLoopTest, ATabButtonClickedEndsTheCanvasTextSoTheNextKeyIsNotTypedIntoIt) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = show();
    GraphicView* gv = wc->graphicView();
    ZDCanvasController* cc = wc->canvasController();
    auto shape = controltest::addBox(doc->canvas(0), 40, 40);
    TextArea* text = std::dynamic_pointer_cast<ShapedGraphic>(shape)->textArea();
    ASSERT_TRUE(text);
    std::string typedBefore;
    // Starts as true, so the test fails if the step that reads it never runs.
    bool editingAfterTabs = true;
    kit::Responder* focusAfterTabs = nullptr;
    EXPECT_TRUE(testsupport::runRealLoopSteps(
        app, {
                 [&] {
                     wc->viewModel()->currentSelection()->clearAndSelectGraphic(shape);
                     // A failed ASSERT in a lambda leaves that step only; the later steps still
                     // run.
                     ASSERT_NE(gv->startEditingText(text), nullptr);
                     type("Hello");
                 },
                 [&] {
                     // Read a step after the typing, before any tab is clicked: it proves that the
                     // keys did reach the text.
                     typedBefore = text->string();
                     kit::testing::sendWindowSystemClick(*window, middleOf(cc->guidesTabButton()));
                 },
                 [&] { kit::testing::sendWindowSystemClick(*window, middleOf(cc->layersTabButton())); },
                 [&] {
                     // Both values are read before the next key is sent, so they show what the tab
                     // clicks alone did.
                     editingAfterTabs = gv->editingGraphic() != nullptr;
                     focusAfterTabs = window->firstResponder();
                     // If the text were still being edited it would end as "Hellor". The empty
                     // step that follows gives the key a turn to arrive before the loop ends.
                     type("r");
                 },
                 [&] {},
             }));
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(typedBefore, "Hello");
    EXPECT_FALSE(editingAfterTabs);
    EXPECT_EQ(focusAfterTabs, window) << "no view keeps the focus";
    // Guides and then Layers were clicked, so the type is back at 0.
    EXPECT_EQ(cc->viewType(), 0);
    EXPECT_EQ(text->string(), "Hello");
}

TEST_F(SidebarKeysRealLoopTest, AHotKeyTypedWithASidebarRowFocusedChoosesItsTool) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = show();
    ZDCanvasOutlineView* o = wc->canvasController()->canvasOutlineView();
    ZDModeController* mc = wc->modeController();
    // Without a tool of this label the comparisons below could never hold, so the test stops here.
    ASSERT_TRUE(mc && mc->toolWithLabel("Shape"));
    // Called inside the step, so the row's place is worked out when the click is sent.
    auto rowPoint = [&] {
        const draw::Rect r = o->rectOfRow(o->rowForItem(doc->canvas(0)));
        return o->convertPointToView({r.midX(), r.midY()}, nullptr);
    };
    bool outlineFocused = false;
    std::string toolAfterPress, toolAfterRelease;
    bool temporaryAfterRelease = true;
    EXPECT_TRUE(testsupport::runRealLoopSteps(
        app, {
                 [&] {
                     // Starting from selection mode means that "Shape" seen later comes from the
                     // key.
                     mc->switchToSelectionMode();
                     // An Alt-click on the row selects it and gives the outline the focus.
                     kit::testing::sendWindowSystemClick(*window, rowPoint(), qi::QtModifier::Alt);
                 },
                 [&] {
                     outlineFocused = window->firstResponder() == o;
                     // The press and the release go in separate steps, so that the tool can be
                     // read between them.
                     qi::sendKey(*window, qi::QtKey::Character, true, 0, "s", 's');
                 },
                 [&] {
                     // With no current tool the label stays empty, and the comparison fails
                     // instead of reading a null pointer.
                     toolAfterPress = mc->currentTool() ? mc->currentTool()->label() : "";
                     qi::sendKey(*window, qi::QtKey::Character, false, 0, "s", 's');
                 },
                 [&] {
                     toolAfterRelease = mc->currentTool() ? mc->currentTool()->label() : "";
                     // This is also false when there is no tool; the label check above tells that
                     // case apart.
                     temporaryAfterRelease = mc->currentTool() && mc->currentTool()->isTemporary();
                 },
             }));
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_TRUE(outlineFocused);
    EXPECT_EQ(toolAfterPress, "Shape");
    EXPECT_EQ(toolAfterRelease, "Shape") << "a tap keeps the tool";
    EXPECT_FALSE(temporaryAfterRelease);
}

}  // namespace
