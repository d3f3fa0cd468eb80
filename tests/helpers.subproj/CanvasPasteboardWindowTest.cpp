// The canvas view's pasteboard commands and context menu where they ask their
// window: its canvas sidebar, the canvas it shows, its favourites and its
// controller, run in a view handed a window of its own (tests/support's fakes).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/CanvasCommands.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "support/FakeDocumentWindow.h"
#include "support/FakeWindowCommands.h"

namespace {

class CanvasPasteboardWindow : public ::testing::Test {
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

    std::shared_ptr<Graphic> box(double x, double y) {
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 50, 40});
        canvas->addGraphic(shape, nullptr);
        return shape;
    }
    std::shared_ptr<kit::Menu> menuAt(draw::Point p) {
        return canvascommands::contextMenuForEvent(
            *gv, kit::Event::mouse(kit::EventType::RightMouseDown, gv->convertPointToView(p, nullptr), host.window()));
    }

    fnd::UndoManager undo;
    ZDPortfolio portfolio;
    FakeDocumentWindow host;
    FakeWindowCommands commands;
    ZDModel* canvas = nullptr;
    GraphicView* gv = nullptr;
};

// Pasted canvases are told to the sidebar around the paste, and the first of
// them is shown; a window without a sidebar still gets and shows them.
TEST_F(CanvasPasteboardWindow, PastedCanvasesAreToldToTheSidebarAndTheFirstIsShown) {
    for (const bool sidebar : {true, false}) {
        host.hasSidebar = sidebar;
        host.sidebar.calls.clear();
        host.sidebar.addedModels.clear();
        host.displayed.clear();
        host.model.setCurrentModel(portfolio.models()[0]);
        PasteboardHelper::pasteboardHelper()->loadModels({canvas}, kit::Pasteboard::general());
        const std::size_t before = portfolio.models().size();
        GraphicViewPasteboard::paste(*gv, false, false);
        ASSERT_EQ(portfolio.models().size(), before + 1) << sidebar;
        ZDModel* pasted = portfolio.models()[before].get();
        EXPECT_EQ(host.displayed, std::vector<ZDModel*>{pasted}) << sidebar;
        if (sidebar) {
            EXPECT_EQ(host.sidebar.calls, (std::vector<std::string>{"willAddModel", "didAddModels"}));
            EXPECT_EQ(host.sidebar.addedModels, std::vector<ZDModel*>{pasted});
        } else {
            EXPECT_TRUE(host.sidebar.calls.empty());
        }
    }
}

// With topics picked in the sidebar's focused outline, a copy takes them and
// the lines running between them, not the canvas's selection.
TEST_F(CanvasPasteboardWindow, ACopyTakesTheOutlinesTopicsAndTheLinesBetweenThem) {
    auto a = box(0, 0), b = box(100, 0), c = box(200, 0);
    auto connect = [&](const std::shared_ptr<Graphic>& from, const std::shared_ptr<Graphic>& to) {
        auto line = LineGraphic::lineWithPoints({{0, 0}, {10, 10}});
        canvas->addGraphic(line, nullptr);
        line->setTail(from.get(), nullptr);
        line->setHead(to.get(), nullptr);
        return line;
    };
    auto ab = connect(a, b);
    connect(a, c);  // to a topic left out
    host.model.currentSelection()->clearAndSelectGraphics({c});
    host.sidebar.topics = {b.get(), a.get()};
    EXPECT_EQ(GraphicViewPasteboard::graphicsToCopy(*gv), (std::vector<std::shared_ptr<Graphic>>{b, a, ab}));
    host.sidebar.topics.clear();
    EXPECT_EQ(GraphicViewPasteboard::graphicsToCopy(*gv), std::vector<std::shared_ptr<Graphic>>{c});
}

// A graphic's menu offers the favourites entry the window names for it; the
// canvas's menu sends Choose Diagram Style to the window's controller.
TEST_F(CanvasPasteboardWindow, TheContextMenuAsksTheWindowForFavouritesAndTargetsItsController) {
    auto shape = box(10, 10);
    const char* favourite = "Add to Favorite Shape Styles";
    auto menu = menuAt({20, 20});
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->itemWithTitle(favourite), nullptr);

    GraphicView::WindowServices services;
    services.favoritesEntryTitle = [&](const std::shared_ptr<Graphic>& g) {
        return g == shape ? std::string(favourite) : std::string();
    };
    gv->setWindowServices(services);
    menu = menuAt({20, 20});
    ASSERT_TRUE(menu);
    kit::MenuItem* item = menu->itemWithTitle(favourite);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->action(), kit::Selector("copyTargetToToolbar:"));

    kit::WindowController controller;
    host.window()->setWindowController(&controller);
    menu = menuAt({400, 300});
    ASSERT_TRUE(menu);
    item = menu->itemWithTitle("Choose Diagram Style\u2026");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->target(), &controller);
    host.window()->setWindowController(nullptr);
}

}  // namespace
