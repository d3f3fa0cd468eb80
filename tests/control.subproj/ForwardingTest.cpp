#include <set>

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "kit/Menu.h"
#include "kit/Application.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

using ForwardingTest = ControlTest;

TEST_F(ForwardingTest, TheListHoldsTheHundredAndTwentyEightCanvasActionsOnce) {
    const auto& list = DravelWindowController::forwardedActions();
    EXPECT_EQ(list.size(), 128u);
    std::set<std::string> names;
    for (auto& s : list) names.insert(s.name());
    EXPECT_EQ(names.size(), 128u);
    DravelWindowController wc;
    for (auto& s : list) EXPECT_TRUE(wc.respondsTo(s)) << s.name();
}

TEST_F(ForwardingTest, ActionsReachTheCanvasViewWhateverHasFocus) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    addBox(a, 0, 0);
    addBox(a, 100, 0);
    // Focus in the sidebar: the action still reaches the canvas through the controller.
    kit::MenuItem item("Select All", "selectAll:");
    EXPECT_TRUE(wc->tryToPerform("selectAll:", &item));
    EXPECT_EQ(wc->viewModel()->currentSelection()->count(), 2u);

    wc->tryToPerform("delete:", &item);
    EXPECT_TRUE(a->graphics().empty());

    // Zoom goes to the canvas view too, one step of the zoom list.
    wc->tryToPerform("zoomIn:", &item);
    EXPECT_DOUBLE_EQ(wc->graphicView()->zoom(), 1.5);
    EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), 1.5);
}

// The canvas view gets the very sender of the command (the menu item with its
// tag and represented object), also when the action reaches the controller
// by the responder chain from a view of the sidebar that has the focus.
TEST_F(ForwardingTest, TheCanvasViewGetsTheSameSender) {
    static std::vector<kit::Object*> received;
    received.clear();
    GraphicView::registerCommand("spreadColumn:", [](GraphicView&, kit::Object* sender) { received.push_back(sender); });
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    ASSERT_TRUE(wc->graphicView() && wc->window());
    kit::MenuItem item("Spread Column", "spreadColumn:");
    item.setTag(7);
    kit::Object toolbarSender;

    wc->graphicViewAction("spreadColumn:", &item);
    EXPECT_TRUE(wc->tryToPerform("spreadColumn:", &toolbarSender));
    ASSERT_TRUE(wc->canvasController() && wc->canvasController()->canvasOutlineView());
    ASSERT_TRUE(wc->isShowingOutlineSidebar());
    ASSERT_TRUE(wc->window()->makeFirstResponder(wc->canvasController()->canvasOutlineView()));
    EXPECT_NE(wc->window()->firstResponder(), wc->graphicView());
    EXPECT_TRUE(kit::Application::shared().sendAction("spreadColumn:", nullptr, &item));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], &item);
    EXPECT_EQ(received[1], &toolbarSender);
    EXPECT_EQ(received[2], &item);
}

TEST_F(ForwardingTest, ActionsNobodyAnswersAreDroppedSilently) {
    DravelWindowController* wc = open(1);
    addBox(doc->canvas(0), 0, 0);
    kit::MenuItem item("Align", "alignLeftEdges:");
    EXPECT_TRUE(wc->respondsTo("alignLeftEdges:"));
    EXPECT_NO_FATAL_FAILURE(wc->graphicViewAction("alignLeftEdges:", &item));
    EXPECT_EQ(doc->canvas(0)->graphics().size(), 1u);

    // Before any canvas view exists every forwarded action is dropped.
    DravelWindowController bare;
    EXPECT_NO_FATAL_FAILURE(bare.graphicViewAction("selectAll:", &item));
    EXPECT_EQ(bare.graphicView(), nullptr);
}

}  // namespace
