// The canvas view's commands that tell its window's canvas sidebar, run in a
// view handed a window of its own (tests/support's fakes).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "DravelShapes/ModelNotifications.h"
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
#include "kit/Pasteboard.h"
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
            EXPECT_EQ(host.sidebar.calls, (std::vector<std::string>{"willAddLayer", "didAddLayer", "reloadLayers"}));
            EXPECT_EQ(host.sidebar.addedLayers, std::vector<ZDLayer*>{made});
        } else {
            EXPECT_TRUE(host.sidebar.calls.empty());
        }
    }
}

// The sidebar is asked to show again the layers the graphics came from,
// each once, whatever layers the selection spans.
TEST_F(CanvasDocumentWindowCommands, ANewLayerFromTheSelectionReloadsTheLayersTheGraphicsLeft) {
    ZDLayer* first = canvas->combinedLayers().front().get();
    ZDLayer* second = canvas->addLayerAtCombinedIndex(1, nullptr).get();
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 50, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {80, 10, 50, 40});
    auto c = ShapedGraphic::graphicWithShapeName("Rectangle", {150, 10, 50, 40});
    first->addGraphic(a, nullptr);
    first->addGraphic(b, nullptr);
    second->addGraphic(c, nullptr);
    struct Case {
        std::vector<std::shared_ptr<Graphic>> selected;
        std::vector<ZDLayer*> reloaded;
    } cases[] = {{{a, b}, {first}}, {{a, b, c}, {first, second}}};
    for (const Case& k : cases) {
        // Back on their layers before each case.
        canvas->moveGraphicsToLayer({a.get(), b.get()}, first, nullptr);
        canvas->moveGraphicsToLayer({c.get()}, second, nullptr);
        host.sidebar.reloadedLayers.clear();
        host.model.currentSelection()->clearAndSelectGraphics(k.selected);
        perform("newLayerFromSelection:");
        ASSERT_EQ(host.sidebar.reloadedLayers.size(), 1u) << k.selected.size();
        auto reloaded = host.sidebar.reloadedLayers.front();
        std::sort(reloaded.begin(), reloaded.end());
        auto expected = k.reloaded;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(reloaded, expected) << k.selected.size();
        for (const auto& g : k.selected) EXPECT_EQ(g->layer(), canvas->combinedLayers().front().get());
    }
}

// Paste Style is the window's answer, not the pasteboard's own.
TEST_F(CanvasDocumentWindowCommands, PasteStyleFollowsTheWindowsAnswer) {
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 50, 40});
    canvas->addGraphic(shape, nullptr);
    host.model.currentSelection()->clearAndSelectGraphics({shape});
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.clearContents();
    pb.declareTypes({GraphicStyleType}, nullptr);
    pb.setData(std::string("style"), GraphicStyleType);
    kit::MenuItem item("Paste Style", "pasteObjectStyle:");
    for (const bool answer : {false, true}) {
        host.styleOnPasteboard = answer;
        EXPECT_EQ(gv->validateMenuItem(item), answer);
    }
    pb.clearContents();
    EXPECT_TRUE(gv->validateMenuItem(item));
    // Nothing to paste onto: off whatever the window says.
    shape->setIsLocked(true, nullptr);
    EXPECT_FALSE(gv->validateMenuItem(item));
    // A view out of its window has no window to ask.
    shape->setIsLocked(false, nullptr);
    gv->setDocumentWindow(nullptr, nullptr);
    EXPECT_FALSE(gv->validateMenuItem(item));
}

}  // namespace
