/*
 * Opens a document window on a GraphDocument and checks that the two stay in step. The fixture
 * builds the document with a given number of canvases, makes the controller from the storyboard
 * and hands it to the document. The tests then change one side and read the other: the shown
 * canvas and zoom go into the document's property list, and a replaced portfolio reaches the
 * window.
 */
#include "ControlTestSupport.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "canvas/GraphicView.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

class GraphDocumentWindowTest : public ControlTest {
protected:
    void TearDown() override {
        // A test may end before openGraph() has made the document, hence the null check.
        if (graph) graph->close();
        graph.reset();
        ControlTest::TearDown();
    }
    DravelWindowController* openGraph(int canvases) {
        graph = std::make_shared<GraphDocument>();
        // Counts from the canvases a new document already has, so only the missing ones are added.
        for (int i = static_cast<int>(graph->portfolio()->models().size()); i < canvases; ++i)
            graph->portfolio()->addModelAtIndex(static_cast<std::size_t>(i), nullptr);
        auto wc = DravelWindowController::makeFromStoryboard();
        // The plain pointer is taken before the move, since wc is empty afterwards; the document
        // then owns the controller.
        auto* raw = DravelWindowController::fromWindowController(wc.get());
        graph->addWindowController(std::move(wc));
        return raw;
    }
    std::shared_ptr<GraphDocument> graph;
};

TEST_F(GraphDocumentWindowTest, TheModelsDocumentGetsItsWindowAndStoresTheWindowInformation) {
    DravelWindowController* wc = openGraph(2);
    ASSERT_NE(wc, nullptr);
    ASSERT_NE(wc->viewModel(), nullptr);
    EXPECT_EQ(wc->portfolio(), graph->portfolio().get());
    wc->displayModel(graph->portfolio()->models()[1].get());
    EXPECT_EQ(graph->currentModel(), graph->portfolio()->models()[1].get());  // the document follows the window
    wc->viewModel()->setZoomLevel(2.0);
    fnd::Value plist = graph->documentPropertyListRepresentation();
    // The written window information is the window controller's.
    const fnd::Value& written = plist[WindowInfoKey];
    ASSERT_TRUE(written.isDictionary());
    EXPECT_EQ(written, wc->propertyListRepresentation());
    // The zoom was set while the canvas at index 1 was shown, so it is in the entry at index 1, as
    // that entry's second element.
    EXPECT_DOUBLE_EQ(written["ZoomValues"][1][1].realValue(), 2.0);
}

TEST_F(GraphDocumentWindowTest, ReplacedContentsStartTheWindowAgain) {
    DravelWindowController* wc = openGraph(2);
    ASSERT_NE(wc, nullptr);
    ASSERT_NE(wc->viewModel(), nullptr);
    auto fresh = std::make_shared<ZDPortfolio>();
    fresh->addModelAtIndex(0, nullptr);
    fresh->addModelAtIndex(1, nullptr);
    fresh->addModelAtIndex(2, nullptr);
    graph->setPortfolio(fresh);
    EXPECT_EQ(wc->viewModel()->portfolio(), fresh.get());
    EXPECT_EQ(wc->currentModelArray().size(), 3u);
    ASSERT_NE(wc->currentModel(), nullptr);
    EXPECT_EQ(wc->currentModel()->portfolio(), fresh.get());
    wc->canvasController()->canvasOutlineView()->reloadData();  // rows come from the new contents
    // The window starts on the first canvas of the new portfolio, so one step leads to index 1.
    wc->nextWorksheet(nullptr);
    EXPECT_EQ(wc->currentModel(), fresh->models()[1].get());
}

// A window document resolver taken away is put back the next time the
// window is registered, so the model's documents still get their contents.
TEST_F(GraphDocumentWindowTest, TheWindowRegisteredAgainAfterTheResolverWasRemovedStillShowsTheDocument) {
    setWindowDocumentResolver(nullptr);
    DravelWindowController::registerStoryboardController();
    DravelWindowController* wc = openGraph(1);
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->portfolio(), graph->portfolio().get());
}

}  // namespace
