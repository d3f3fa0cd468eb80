#include <set>

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "kit/Menu.h"
#include "kit/Window.h"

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
