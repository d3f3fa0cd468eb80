// Switching the sidebar's view type: the view type shown chosen again
// ends the canvas's text editing, reloads the rows and shows the canvas
// selection in them as any switch does; presentation mode starts and ends
// on the current canvas's row; the stencil browser embedded in the sidebar
// has no button to detach it.
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/ControlTestSupport.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/UserDefaults.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilBarButton.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"

using namespace controltest;

namespace {

class SidebarViewTypeTest : public ControlTest {
protected:
    void TearDown() override {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("StencilBrowserDisplayPreference");
        ControlTest::TearDown();
    }
    void turn() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
};

TEST_F(SidebarViewTypeTest, TheViewTypeShownChosenAgainEndsTheTextAndShowsTheCanvasSelectionAgain) {
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    GraphicView* gv = wc->graphicView();
    auto box = addBox(doc->canvas(0), 10, 10);
    turn();
    o->expandItem(box->layer());
    gv->selection()->clearAndSelectGraphic(box);
    turn();
    ASSERT_EQ(::selectedItems(*o), std::vector<kit::OutlineItem>{box.get()});
    // The rows show something else for a moment, and the box's text is typed in.
    o->selectItems({doc->canvas(0)}, {});
    ASSERT_TRUE(gv->startEditingText(std::dynamic_pointer_cast<ShapedGraphic>(box)->textArea()));
    ASSERT_NE(wc->window()->firstResponder(), wc->window());
    const long reloads = o->reloadCount();
    cc->setViewType(0);
    EXPECT_EQ(gv->editingGraphic(), nullptr);
    EXPECT_EQ(wc->window()->firstResponder(), wc->window());
    EXPECT_GT(o->reloadCount(), reloads);
    EXPECT_EQ(::selectedItems(*o), std::vector<kit::OutlineItem>{box.get()});
    EXPECT_EQ(gv->selection()->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{box});
}

TEST_F(SidebarViewTypeTest, PresentationModeStartsAndEndsOnTheCurrentCanvasRow) {
    DravelWindowController* wc = open(2);
    wc->showWindow(nullptr);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    ZDModel* current = wc->currentModel();
    ASSERT_TRUE(current);
    ZDModel* other = doc->canvas(0) == current ? doc->canvas(1) : doc->canvas(0);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Another canvas's layer row selected: the rows start from the current canvas.
        cc->setPresentationMode(false);
        o->selectItems({}, {other->layers().front().get()});
        ASSERT_EQ(o->selectedLayers().size(), 1u);
        cc->setPresentationMode(on);
        EXPECT_EQ(::selectedItems(*o), std::vector<kit::OutlineItem>{current});
        EXPECT_EQ(wc->currentModel(), current);
    }
}

TEST_F(SidebarViewTypeTest, TheStencilBrowserInTheSidebarHasNoDetachButton) {
    fnd::UserDefaults::standardUserDefaults().setInteger("StencilBrowserDisplayPreference", 3);
    DravelWindowController* wc = open(1);
    ZDCanvasController* cc = wc->canvasController();
    cc->setViewType(4);
    ZDIAllStencils* browser = cc->stencilBrowser();
    ASSERT_TRUE(browser);
    ASSERT_TRUE(browser->detachButton());
    EXPECT_TRUE(browser->detachButton()->isHidden());
    // Shown again later, it still has none.
    cc->setViewType(0);
    cc->setViewType(4);
    EXPECT_TRUE(cc->stencilBrowser()->detachButton()->isHidden());
}

}  // namespace
