// A Graphviz graph opened as File > Open does shows its graphics: once the
// layout has placed them, placing the canvas in its window scrolls it so
// that they lie in the visible rectangle from its top-left, not at the page
// its rounding added above and left of them (real event loop, offscreen,
// bounded).

#include <filesystem>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ImportTestSupport.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/GraphicViewController.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/TestHooks.h"
#include "kit/Storyboard.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

class DotOpenScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        DravelWindowController::setScreenFramesForTesting({});
        apptest::installImportPlugin(home, ZD_GRAPHVIZ_PLUGIN_BUNDLE);
    }
    void TearDown() override {
        for (auto& d : controller.documents()) d->close();
        apptest::uninstallImportPlugins();
    }
    apptest::TempHome home;
    ZDDocumentController controller;
};

class DotOpenScrollCases : public DotOpenScrollTest, public ::testing::WithParamInterface<int> {};

TEST_P(DotOpenScrollCases, TheLaidOutGraphOpensInView) {
    // Wider than the window, and one narrower than it.
    const int nodes = GetParam();
    std::string text = "digraph { graph [layout=dot; rankdir=LR]; ";
    for (int i = 0; i < nodes; ++i) {
        text.append("n").append(std::to_string(i)).append(" -> n").append(std::to_string(i + 1)).append("; ");
    }
    text += "}";
    const fs::path path = home.root() / "wide.gv";
    apptest::writeFile(path, text);
    std::shared_ptr<kit::Document> doc;
    controller.openDocumentWithContentsOfURL(path.string(), false,
                                             [&](std::shared_ptr<kit::Document> d, bool, std::optional<fnd::Error>) { doc = d; });
    kit::Application::shared().processEvents();
    ASSERT_TRUE(doc);
    // The window comes up before the layout has placed the graph, as it does
    // when the program opens the file.
    auto owned = kit::Storyboard::instantiate<DravelWindowController>(DravelWindowController::StoryboardName,
                                                                      DravelWindowController::StoryboardIdentifier);
    ASSERT_TRUE(owned);
    DravelWindowController* wc = owned.get();
    doc->addWindowController(std::move(owned));
    ASSERT_TRUE(wc->window());
    wc->window()->orderFront();
    for (int i = 0; i < 4 && fnd::RunLoop::main().hasBeforeDisplayBlocks(); ++i) fnd::RunLoop::main().runBeforeDisplayBlocks();
    ZDModel& m = *dynamic_cast<GraphDocument&>(*doc).portfolio()->models()[0];
    auto manager = LayoutManager::layoutManagerForModel(m);
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return manager->layoutsApplied() > 0; }, fnd::DefaultRunLoopMode, 30, 10));
    GraphicView* gv = wc->graphicView();
    ASSERT_TRUE(gv);
    // Placed as a window places its canvas (the window's own placement may
    // have come before or after the layout, depending on the worker).
    ASSERT_TRUE(wc->graphicViewController());
    wc->graphicViewController()->scrollCanvasToVisible();
    // A few turns of the loop for the display and what runs before it.
    for (int i = 0; i < 5; ++i) {
        kit::Application::shared().processEvents();
        if (gv->window()) gv->window()->displayIfNeeded();
    }
    draw::Rect content;
    for (const auto& g : m.layers()[0]->graphics()) content = content.isEmpty() ? g->frame() : draw::unionRect(content, g->frame());
    const draw::Rect v = gv->visibleRect();
    ASSERT_FALSE(content.isEmpty());
    EXPECT_TRUE(draw::intersectsRect(v, content)) << "visible " << v.x() << "," << v.y() << " " << v.width() << "x"
                                                  << v.height() << " graphics " << content.x() << "," << content.y() << " "
                                                  << content.width() << "x" << content.height();
    // The graph's top-left is in view, near the visible rectangle's top-left.
    EXPECT_TRUE(draw::pointInRect({content.minX() + 1, content.minY() + 1}, v));
    EXPECT_LT(content.minX() - v.minX(), 20) << "bounds " << gv->bounds().x() << " d "
                                             << gv->canvasDrawingRectWithoutInfiniteCanvasPadding().x() << " flags "
                                             << m.autosizingBehavior();
    EXPECT_LT(content.minY() - v.minY(), 20);
}

INSTANTIATE_TEST_SUITE_P(Widths, DotOpenScrollCases, ::testing::Values(30, 3));

}  // namespace
