// The sidebar outline and the keyboard focus on the real event loop, with
// clicks and activations as the window system delivers them. The click on
// a row that brings another window forward gives that window's outline the
// focus, so Copy and Cut then act on the rows and not on the graphics the
// canvas has selected. In the window already active, a click that only
// selects another row leaves the focus where it was. An alarm bounds a run
// that stalls.
#include <unistd.h>

#include <vector>

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "support/RealLoopSteps.h"

namespace {

class SidebarFocusRealLoopTest : public controltest::RealLoopControlTest {
protected:
    static ZDCanvasOutlineView* outline(DravelWindowController* wc) {
        return wc->canvasController()->canvasOutlineView();
    }
    // The middle of a canvas's row, in its window's base coordinates.
    static draw::Point rowPoint(DravelWindowController* wc, ZDModel* canvas) {
        ZDCanvasOutlineView* o = outline(wc);
        const draw::Rect r = o->rectOfRow(o->rowForItem(canvas));
        return o->convertPointToView({r.midX(), r.midY()}, nullptr);
    }
};

TEST_F(SidebarFocusRealLoopTest, TheClickThatActivatesTheWindowGivesTheClickedOutlineTheFocus) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* a = open(3);
    DravelWindowController* b = attach();
    for (DravelWindowController* wc : {a, b}) {
        wc->showWindow(nullptr);
        ASSERT_TRUE(wc->isShowingOutlineSidebar());
        ASSERT_GE(outline(wc)->rowForItem(doc->canvas(1)), 0);
    }
    kit::Window* wa = a->window();
    kit::Window* wb = b->window();
    auto shape = controltest::addBox(doc->canvas(0), 100, 100);

    kit::Responder *afterActivatingClick = nullptr, *afterPlainClick = nullptr;
    std::vector<ZDModel*> selectedAfterActivatingClick, selectedAfterPlainClick;
    bool aKeyAfterActivatingClick = false;
    testsupport::runRealLoopSteps(
        app, {
                 [&] {
                     // A graphic selected in A's canvas, which has the focus.
                     kit::testing::activateFromWindowSystem(*wa);
                     a->graphicView()->selection()->selectGraphics({shape});
                     wa->makeFirstResponder(a->graphicView());
                 },
                 [&] { kit::testing::activateFromWindowSystem(*wb); },
                 [&] {
                     ASSERT_TRUE(wb->isKeyWindow());
                     ASSERT_EQ(wa->firstResponder(), a->graphicView());
                     // The user clicks the second canvas's row in A: the desktop
                     // activates A, then hands it the press.
                     kit::testing::activateFromWindowSystem(*wa);
                     kit::testing::sendWindowSystemClick(*wa, rowPoint(a, doc->canvas(1)));
                 },
                 [&] {
                     aKeyAfterActivatingClick = wa->isKeyWindow();
                     afterActivatingClick = wa->firstResponder();
                     selectedAfterActivatingClick = outline(a)->selectedCanvases();
                     // In the window now active, the focus goes back to the canvas
                     // and a click selects another row only.
                     wa->makeFirstResponder(a->graphicView());
                 },
                 [&] { kit::testing::sendWindowSystemClick(*wa, rowPoint(a, doc->canvas(2))); },
                 [&] {
                     afterPlainClick = wa->firstResponder();
                     selectedAfterPlainClick = outline(a)->selectedCanvases();
                 },
             });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_TRUE(aKeyAfterActivatingClick);
    EXPECT_EQ(selectedAfterActivatingClick, std::vector<ZDModel*>{doc->canvas(1)});
    EXPECT_EQ(afterActivatingClick, outline(a));
    EXPECT_EQ(selectedAfterPlainClick, std::vector<ZDModel*>{doc->canvas(2)});
    EXPECT_EQ(afterPlainClick, a->graphicView());
}

}  // namespace
