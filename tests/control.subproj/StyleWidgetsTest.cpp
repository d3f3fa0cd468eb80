// The window's style widgets: the toolbar's Styles item and the widget over
// the canvas area, which shows while the inspector sidebar (with its own) is
// hidden. Both follow the window's selection while they are on screen.
#include "ControlTestSupport.h"

#include "control.subproj/GraphicViewController.h"
#include "foundation/OperationQueue.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

class StyleWidgetsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        clock->advance(1.0);  // no script command just ran: refreshes are not put off
    }
    void TearDown() override {
        ZDStyleWidgetController::cellStyleOperationQueue().waitUntilAllOperationsAreFinished();
        if (wc && wc->isWindowLoaded()) wc->window()->orderOut();
        ControlTest::TearDown();
    }
    kit::Toolbar* toolbar() const { return kit::windowToolbar(*wc->window()); }
    DravelWindowController* wc = nullptr;
};

TEST_F(StyleWidgetsTest, TheToolbarOffersTheStyleTrayWhoseWidgetFollowsTheSelection) {
    wc = open(1);
    wc->window()->makeKeyAndOrderFront();
    kit::Toolbar* bar = toolbar();
    ASSERT_NE(bar, nullptr);
    const auto allowed = wc->toolbarAllowedItemIdentifiers(*bar);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), "StyleTray"), allowed.end());
    EXPECT_EQ(wc->toolbarStyleWidget(), nullptr) << "made with the first item";

    bar->insertItemWithItemIdentifier("StyleTray", 0);
    kit::ToolbarItem* item = bar->itemWithIdentifier("StyleTray");
    ASSERT_NE(item, nullptr);
    ZDStyleWidgetController* widget = wc->toolbarStyleWidget();
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(item->view(), nullptr);
    EXPECT_TRUE(widget->view()->isDescendantOf(item->view()));
    EXPECT_EQ(item->minSize(), widget->view()->bounds().size);

    // The widget shows the window's selection.
    auto box = addBox(doc->canvas(0), 0, 0);
    widget->setShowingForTesting(true);
    const std::size_t before = widget->classificationCount();
    wc->viewModel()->currentSelection()->selectGraphic(box);
    display();
    fnd::RunLoop::main().processPending();
    EXPECT_GT(widget->classificationCount(), before);

    // Taking the item out lets go of the widget with its view.
    bar->removeItem(*item);
    EXPECT_EQ(wc->toolbarStyleWidget(), nullptr);
    wc->viewModel()->currentSelection()->clearSelection();
    display();
    fnd::RunLoop::main().processPending();

    // Put back: a new widget in the new item.
    bar->insertItemWithItemIdentifier("StyleTray", 0);
    ASSERT_NE(wc->toolbarStyleWidget(), nullptr);
    EXPECT_TRUE(wc->toolbarStyleWidget()->view()->isDescendantOf(bar->itemWithIdentifier("StyleTray")->view()));
}

TEST_F(StyleWidgetsTest, TheCanvasAreaWidgetShowsOnlyWhileTheInspectorSidebarIsHidden) {
    wc = open(1);
    wc->window()->makeKeyAndOrderFront();
    GraphicViewController* area = wc->graphicViewController();
    ZDStyleWidgetController* widget = area->alternateStyleWidget();
    ASSERT_NE(widget, nullptr) << "the canvas area has its own widget";
    ASSERT_NE(area->styleWidgetHost(), nullptr);
    EXPECT_TRUE(widget->view()->isDescendantOf(area->view()));
    auto box = addBox(doc->canvas(0), 0, 0);
    for (bool inspectors : {true, false, true}) {
        SCOPED_TRACE(inspectors);
        wc->setIsShowingInspectorSidebar(inspectors);
        fnd::RunLoop::main().processPending();
        EXPECT_EQ(widget->stylesMatrixView()->isHidden(), inspectors);
        EXPECT_EQ(widget->allStylesMatrixView()->isHidden(), inspectors);
        EXPECT_EQ(widget->isShowing(), !inspectors) << "on screen in the window exactly when the sidebar is hidden";
        // A selection change refreshes it only while it shows.
        const std::size_t before = widget->classificationCount();
        wc->viewModel()->currentSelection()->clearSelection();
        wc->viewModel()->currentSelection()->selectGraphic(box);
        fnd::RunLoop::main().processPending();
        EXPECT_EQ(widget->classificationCount() > before, !inspectors);
    }
}

}  // namespace
