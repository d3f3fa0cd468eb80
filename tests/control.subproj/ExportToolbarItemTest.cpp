// The toolbar's Export item: enabled, and it opens the export sheet.

#include "ControlTestSupport.h"
#include "DravelDocument/GraphDocument.h"
#include "export/ExportViewController.h"
#include "kit/Application.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

// Puts a storyboard-made window controller into a document, checks the Export item's action, image
// and validation, then calls the export action directly and follows the sheet from opening to
// cancelling.
class ExportToolbarItemTest : public ControlTest {};

TEST_F(ExportToolbarItemTest, TheExportItemIsEnabledAndOpensTheSheet) {
    auto graph = std::make_shared<GraphDocument>();
    auto made = DravelWindowController::makeFromStoryboard();
    auto* wc = DravelWindowController::fromWindowController(made.get());
    ASSERT_NE(wc, nullptr);
    // The document takes over the controller here, so wc, fetched before the move, is the pointer
    // used from now on.
    graph->addWindowController(std::move(made));
    wc->window()->setFrame({0, 0, 1400, 900});
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_NE(toolbar, nullptr);
    auto item = wc->toolbarItemForItemIdentifier(*toolbar, "Export", false);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->action(), kit::Selector("export:"));
    EXPECT_TRUE(item->image());
    EXPECT_TRUE(wc->validateToolbarItem(*item));
    ASSERT_EQ(wc->exportViewController(), nullptr);
    wc->exportDocument(nullptr);
    ExportViewController* sheet = wc->exportViewController();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->typeButtons().size(), 13u);
    sheet->cancel();
    // Events are processed before the controller is looked for again, and the sheet pointer is not
    // used after cancel.
    kit::Application::shared().processEvents();
    EXPECT_EQ(wc->exportViewController(), nullptr);
    graph->close();
}

}  // namespace
