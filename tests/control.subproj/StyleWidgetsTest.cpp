// The window's style widgets: the toolbar's Styles item and the widget over
// the canvas area, which shows while the inspector sidebar (with its own) is
// hidden. Both follow the window's selection while they are on screen.
#include "ControlTestSupport.h"
#include "control.subproj/ZDWindowToolbar.h"

#include "control.subproj/GraphicViewController.h"
#include "foundation/OperationQueue.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "kit/QtInputTesting.h"
#include "kit/Toolbar.h"
#include "kit/WindowHostView.h"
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
    EXPECT_EQ(wc->toolbarHelper().toolbarStyleWidget(), nullptr) << "made with the first item";

    bar->insertItemWithItemIdentifier("StyleTray", 0);
    kit::ToolbarItem* item = bar->itemWithIdentifier("StyleTray");
    ASSERT_NE(item, nullptr);
    ZDStyleWidgetController* widget = wc->toolbarHelper().toolbarStyleWidget();
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(item->view(), nullptr);
    ASSERT_NE(dynamic_cast<kit::WindowHostView*>(item->view()), nullptr);
    EXPECT_EQ(static_cast<kit::WindowHostView*>(item->view())->hostedView(), widget->view());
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
    EXPECT_EQ(wc->toolbarHelper().toolbarStyleWidget(), nullptr);
    wc->viewModel()->currentSelection()->clearSelection();
    display();
    fnd::RunLoop::main().processPending();

    // Put back: a new widget in the new item.
    bar->insertItemWithItemIdentifier("StyleTray", 0);
    ASSERT_NE(wc->toolbarHelper().toolbarStyleWidget(), nullptr);
    auto* host = dynamic_cast<kit::WindowHostView*>(bar->itemWithIdentifier("StyleTray")->view());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->hostedView(), wc->toolbarHelper().toolbarStyleWidget()->view());
}

// The road a user takes: the bar's menu, Customize Toolbar..., the Styles
// box. The item then shows in the bar, follows the selection by itself and
// takes clicks on its chits, as it does when restored at the next launch.
TEST_F(StyleWidgetsTest, AStylesItemAddedByCustomizingTheToolbarShowsAndTakesClicks) {
    using namespace kit::qtinput::testing;
    constexpr const char* Sheet = "kitToolbarCustomization";
    wc = open(1);
    wc->window()->makeKeyAndOrderFront();
    app->processEvents();
    kit::Toolbar* bar = toolbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(openToolbarContextMenu(*wc->window()).empty());
    ASSERT_TRUE(chooseFromOpenPopUpMenu("Customize Toolbar\u2026"));
    // Room for it first: an item the bar has no room for waits in its overflow.
    for (const char* label : {"New Canvas", "New Layer", "Tool", "Rulers", "Group", "Lock", "Stencils", "Present",
                              "Inspectors", "Search", "Snap to Grid", "Smart Guides", "Tools", "Combine"})
        ASSERT_TRUE(clickDialogCheckBox(Sheet, label)) << label;
    ASSERT_TRUE(clickDialogCheckBox(Sheet, "Styles"));
    closeDialog(Sheet);
    app->processEvents();
    kit::ToolbarItem* item = bar->itemWithIdentifier("StyleTray");
    ASSERT_NE(item, nullptr);
    ZDStyleWidgetController* widget = wc->toolbarHelper().toolbarStyleWidget();
    ASSERT_NE(widget, nullptr);
    // On screen in the bar, at the widget's size.
    const std::optional<draw::Rect> place = bar->rectOfItemInContentView(*item);
    ASSERT_TRUE(place.has_value()) << "the item shows nothing of the widget";
    EXPECT_EQ(place->size, widget->view()->bounds().size);

    // A selected box: its chits come without anyone saying the widget shows.
    auto box = addBox(doc->canvas(0), 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(box);
    display();
    for (int i = 0; i < 3; ++i) {
        fnd::RunLoop::main().processPending();
        ZDStyleWidgetController::cellStyleOperationQueue().waitUntilAllOperationsAreFinished();
        app->processEvents();
    }
    ZDStyleMatrix* styles = widget->stylesMatrixView();
    ASSERT_GT(styles->shownChitCount(), 1u) << "no chits in the bar";

    // A click on the first chit, through the bar's widget, selects it.
    kit::Window* hosted = widget->view()->window();
    ASSERT_NE(hosted, nullptr);
    const draw::Rect chit = styles->convertRectToView(styles->bounds(), nullptr);
    const draw::Point at{chit.minX() + 8, chit.midY()};
    sendMouse(*hosted, QtMouse::Press, QtButton::Left, at, 0);
    sendMouse(*hosted, QtMouse::Release, QtButton::Left, at, 0);
    app->processEvents();
    EXPECT_EQ(styles->selectedChits().size(), 1u);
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
