// The canvas view's commands that tell its window's canvas sidebar, run in a
// view handed a window of its own (tests/support's fakes).

#include <gtest/gtest.h>

#include <memory>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/CanvasCommands.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "support/FakeDocumentWindow.h"
#include "support/FakeWindowCommands.h"

namespace {

class CanvasDocumentWindowCommands : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        installCanvasCommands();
        canvas = portfolio.addModelAtIndex(0, nullptr).get();
        host.model.setPortfolio(&portfolio);
        host.model.setCurrentModel(portfolio.models()[0]);
        host.undo = &undo;
        auto* scroll =
            host.window()->contentView()->addSubview(std::make_unique<kit::ScrollView>(draw::Rect{0, 0, 600, 400}));
        auto owned = std::make_unique<GraphicView>();
        gv = owned.get();
        scroll->setDocumentView(std::move(owned));
        gv->setDocumentWindow(&host, &commands);
        gv->setViewModel(&host.model);
        host.canvasView = gv;
    }
    void perform(const char* action) {
        kit::MenuItem item(action, action);
        gv->perform(action, &item);
        undo.endAutomaticGroupIfOpen();
    }

    fnd::UndoManager undo;
    ZDPortfolio portfolio;
    FakeDocumentWindow host;
    FakeWindowCommands commands;
    ZDModel* canvas = nullptr;
    GraphicView* gv = nullptr;
};

// The sidebar hears of the layer before it is made and is handed it after;
// a window without a sidebar still gets its layer.
TEST_F(CanvasDocumentWindowCommands, ANewLayerFromTheSelectionIsToldToTheWindowsSidebar) {
    for (const bool sidebar : {true, false}) {
        host.hasSidebar = sidebar;
        host.sidebar.calls.clear();
        host.sidebar.addedLayers.clear();
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 50, 40});
        canvas->addGraphic(shape, nullptr);
        host.model.currentSelection()->clearAndSelectGraphics({shape});
        const std::size_t layers = canvas->combinedLayers().size();
        perform("newLayerFromSelection:");
        ASSERT_EQ(canvas->combinedLayers().size(), layers + 1) << sidebar;
        ZDLayer* made = shape->layer();
        EXPECT_EQ(made, canvas->combinedLayers().front().get()) << sidebar;
        if (sidebar) {
            EXPECT_EQ(host.sidebar.calls, (std::vector<std::string>{"willAddLayer", "didAddLayer"}));
            EXPECT_EQ(host.sidebar.addedLayers, std::vector<ZDLayer*>{made});
        } else {
            EXPECT_TRUE(host.sidebar.calls.empty());
        }
    }
}

}  // namespace
