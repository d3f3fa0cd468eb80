// The mode controller and the tools reach their document window only
// through what its owner hands in: the mode controller is given the window,
// the tools find it on the canvas view they work in. Here a view of its own,
// in a window of its own, is handed a fake document window.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "gadgets.subproj/ZDArtboardTool.h"
#include "gadgets.subproj/ZDBezierPointsTool.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "support/FakeDocumentWindow.h"

namespace {

int count(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

class ModeControllerDocumentWindow : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        portfolio.addModelAtIndex(0, nullptr);
        host.model.setPortfolio(&portfolio);
        host.model.setCurrentModel(portfolio.models()[0]);
        auto* scroll =
            host.window()->contentView()->addSubview(std::make_unique<ZoomScrollView>(draw::Rect{0, 0, 600, 400}));
        auto owned = std::make_unique<GraphicView>();
        gv = owned.get();
        scroll->setDocumentView(std::move(owned));
        gv->setDocumentWindow(&host, nullptr);
        gv->setViewModel(&host.model);
        host.canvasView = gv;
    }
    kit::Event press() {
        return kit::Event::mouse(kit::EventType::LeftMouseDown, {50, 50}, host.window(), 0, 1);
    }

    ZDPortfolio portfolio;
    FakeDocumentWindow host;
    GraphicView* gv = nullptr;
};

struct Presser : ZDTool {
    Presser() : ZDTool("Presser") {}
    bool mouseDown(const kit::Event&, GraphicView& view) override {
        pressedIn = &view;
        return true;
    }
    GraphicView* pressedIn = nullptr;
};

TEST_F(ModeControllerDocumentWindow, APressClosesTheGivenWindowsPopoverBeforeTheToolRuns) {
    ZDModeController modes(&host);
    auto* presser = static_cast<Presser*>(modes.addTool(std::make_unique<Presser>()));
    modes.setCurrentTool(presser, true);
    host.calls.clear();
    EXPECT_TRUE(modes.mouseDown(press(), *gv));
    EXPECT_EQ(presser->pressedIn, gv);
    EXPECT_EQ(count(host.calls, "closePopover"), 1);

    // Let go of its window (at the end of the program), it still hands the
    // press to its tool and asks no window.
    modes.setController(nullptr);
    host.calls.clear();
    presser->pressedIn = nullptr;
    EXPECT_TRUE(modes.mouseDown(press(), *gv));
    EXPECT_EQ(presser->pressedIn, gv);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ModeControllerDocumentWindow, ToolsThatFollowThePointerAskTheViewsWindowForTheCursor) {
    ZDArtboardTool artboard;
    ZDBezierPointsTool points;
    ZDTool* tools[] = {&artboard, &points};
    const kit::Event moved = kit::Event::mouse(kit::EventType::MouseMoved, {60, 60}, host.window(), 0, 0);
    for (ZDTool* tool : tools) {
        host.modes->calls.clear();
        tool->mouseMoved(moved, *gv);
        EXPECT_EQ(count(host.modes->calls, "setCurrentCursor"), 1) << tool->label();

        // A view out of its window asks nothing.
        gv->setDocumentWindow(nullptr, nullptr);
        host.modes->calls.clear();
        tool->mouseMoved(moved, *gv);
        EXPECT_TRUE(host.modes->calls.empty()) << tool->label();
        gv->setDocumentWindow(&host, nullptr);
    }
}

}  // namespace
