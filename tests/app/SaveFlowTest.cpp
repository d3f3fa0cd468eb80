/*
 * Drives a document's save, export and menu-validation code with scripted replies in place of a
 * user. The fixture installs one responder for save panels and one for alerts; a test sets the
 * fields they answer from, sends a command, lets the application process its events, then checks
 * what the responders recorded and what became of the document. The responders read those fields
 * when they are called, so a test can change its answers between two commands. SaveFlowTest makes
 * a new empty drawing for each test, and TearDown takes the responders away again.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDApplicationSupport.h"
#include "app/ZDDravelDocument.h"
#include "foundation/FileTypes.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"

namespace fs = std::filesystem;

namespace {

class SaveFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        // The panel is counted and its directory noted before the answer is chosen, so a panel
        // that yields no file is still recorded.
        kit::testing::setSavePanelResponder([this](const kit::SavePanel& panel) -> std::optional<std::string> {
            ++panels;
            panelDirectory = panel.directory();
            if (!savePath) return std::nullopt;
            return savePath->string();
        });
        // An alert is kept as its two texts joined by " | ". The checkbox state has to be set
        // before the button is returned, because the code that asked reads the alert once it has
        // its answer.
        kit::testing::setAlertResponder([this](const kit::Alert& alert) {
            alerts.push_back(alert.messageText() + " | " + alert.informativeText());
            kit::testing::setAlertSuppressionState(alert, includeNonPrinting);
            return alertAnswer;
        });
    }
    // The responders are global and hold this fixture's address; left in place, they would be
    // called after the fixture is gone.
    void TearDown() override {
        kit::testing::setSavePanelResponder(nullptr);
        kit::testing::setAlertResponder(nullptr);
    }
    // Changes the first canvas only, which is enough for the empty drawing made in SetUp to count
    // as having no printing layer.
    void noLayerPrints() {
        for (const auto& layer : doc->portfolio()->models().front()->combinedLayers()) layer->setIsPrintable(false, nullptr);
    }

    // Declared first, so it is destroyed last: the temporary home outlives the document.
    apptest::TempHome home;
    std::shared_ptr<ZDDravelDocument> doc;
    int panels = 0;
    std::string panelDirectory;
    // Unset means that the panel gives back no file.
    std::optional<fs::path> savePath;
    std::vector<std::string> alerts;
    long alertAnswer = kit::AlertFirstButtonReturn;
    bool includeNonPrinting = false;
};

// The operation is read after the save is over, so this test shows that it is back at Save. The
// value during the panel is caught in MenuSaveAsRunsTheDocumentsSaveAsAndClearsTheTemplateFolder.
TEST_F(SaveFlowTest, SaveAsRecordsItsKindOnlyWhileThePanelSaves) {
    savePath = home.root() / "named.dravel";
    EXPECT_TRUE(doc->tryToPerform("saveDocumentAs:", nullptr));
    kit::Application::shared().processEvents();
    EXPECT_EQ(panels, 1);
    EXPECT_TRUE(fs::exists(*savePath));
    EXPECT_EQ(doc->fileURL(), savePath->string());
    EXPECT_EQ(doc->saveOperation(), kit::SaveOperation::Save);
}

// Runs the export twice on one document. The second button stops it before any panel; the first
// button, with the checkbox ticked, lets it go on, so the panel count moves from 0 to 1.
TEST_F(SaveFlowTest, SaveToWarnsWhenNoLayerPrints) {
    noLayerPrints();
    savePath = home.root() / "export.dravel";
    alertAnswer = kit::AlertSecondButtonReturn;
    doc->tryToPerform("saveDocumentTo:", nullptr);
    kit::Application::shared().processEvents();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "All layers are set to not print. | The exported document will be empty.");
    EXPECT_EQ(panels, 0);  // cancelled: no panel

    alertAnswer = kit::AlertFirstButtonReturn;
    includeNonPrinting = true;
    doc->tryToPerform("saveDocumentTo:", nullptr);
    kit::Application::shared().processEvents();
    EXPECT_EQ(panels, 1);
    // The alert's checkbox ends up in the portfolio's export settings.
    EXPECT_TRUE(doc->portfolio()->exportSettings()->exportNonPrintingLayers());
    EXPECT_TRUE(fs::exists(*savePath));
    EXPECT_TRUE(doc->fileURL().empty());  // an export leaves the document untitled
    EXPECT_EQ(doc->saveOperation(), kit::SaveOperation::Save);
}

// With printing layers the callback runs at once, before any events are processed, so ran is
// already 1. With none it runs after the alert's first button, making 2. The flag picks the
// wording: true speaks of an exported document, false of a printed one.
TEST_F(SaveFlowTest, PrintableDocumentExportsWithoutAsking) {
    int ran = 0;
    doc->checkForNoPrintingLayers(true, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(alerts.empty());
    noLayerPrints();
    alertAnswer = kit::AlertFirstButtonReturn;
    doc->checkForNoPrintingLayers(false, [&] { ++ran; });
    kit::Application::shared().processEvents();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(alerts.back(), "All layers are set to not print. | The printed document will be empty.");
}

// savePath stays unset, so no file is chosen; the starting folder is recorded all the same. A
// plain drawing has no folder of its own and answers an empty string.
TEST_F(SaveFlowTest, ResourcesStartTheirPanelInTheirFolder) {
    auto stencil = ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil);
    stencil->tryToPerform("saveDocumentAs:", nullptr);
    kit::Application::shared().processEvents();
    EXPECT_EQ(panelDirectory, zd::userStencilsFolder());
    EXPECT_TRUE(fs::is_directory(zd::userStencilsFolder()));

    auto templ = ZDDravelDocument::makeEmptyDocument(fnd::TypeDiagramStyle);
    fnd::Error error;
    EXPECT_EQ(templ->saveDirectory(&error), zd::userTemplatesFolder());
    EXPECT_EQ(doc->saveDirectory(&error), "");
}

TEST_F(SaveFlowTest, MenuValidationOfTheDocument) {
    kit::MenuItem save("Save", kit::Selector("saveDocument:"));
    EXPECT_TRUE(doc->validateMenuItem(save));
    doc->setReadOnly(true);
    EXPECT_FALSE(doc->validateMenuItem(save));

    kit::MenuItem undo("Undo", kit::Selector("documentUndo:"));
    EXPECT_FALSE(doc->validateMenuItem(undo));
    fnd::UndoManager* um = doc->undoManager();
    auto canvas = doc->portfolio()->models().front();
    // The action name is set while the group is open, so it belongs to the step that adds the
    // rectangle.
    um->beginUndoGrouping();
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), um);
    um->setActionName("Add Shape");
    um->endUndoGrouping();
    // The document is still read-only here: that turns Save off but not Undo. Validation also
    // rewrites the item's title, from "Undo" to one that holds "Add Shape".
    EXPECT_TRUE(doc->validateMenuItem(undo));
    EXPECT_EQ(undo.title(), um->undoMenuItemTitle());
    EXPECT_NE(undo.title().find("Add Shape"), std::string::npos);
    kit::MenuItem redo("Redo", kit::Selector("documentRedo:"));
    EXPECT_FALSE(doc->validateMenuItem(redo));
}

TEST_F(SaveFlowTest, MenuSaveAsRunsTheDocumentsSaveAsAndClearsTheTemplateFolder) {
    savePath = home.root() / "menu.dravel";
    doc->setTemplateFolder((home.root() / "Templates").string());
    std::optional<kit::SaveOperation> duringPanel;
    // Replaces the fixture's responder, because the operation must be read while the panel is up;
    // by the time events have been processed it is Save again.
    kit::testing::setSavePanelResponder([&](const kit::SavePanel&) -> std::optional<std::string> {
        ++panels;
        duringPanel = doc->saveOperation();
        return savePath->string();
    });
    EXPECT_TRUE(doc->tryToPerform("zorvSaveDocumentAs:", nullptr));
    kit::Application::shared().processEvents();
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(duringPanel, kit::SaveOperation::SaveAs);
    EXPECT_EQ(doc->fileURL(), savePath->string());
    EXPECT_EQ(doc->saveOperation(), kit::SaveOperation::Save);
    EXPECT_TRUE(doc->templateFolder().empty());
}


// The close question of a read-only document given up unasked (it waited
// behind another question on the window, whose answer closed the document):
// nothing is left to save, so a quit waiting on it goes on; while the
// document is still open, giving the question up cancels as before.
TEST_F(SaveFlowTest, AReadOnlyDocumentsQuestionGivenUpAfterItClosedLetsTheCloseGoOn) {
    // A read-only document with a counted change is what brings up the close question. The path is
    // only a name here; no file is written to it.
    doc->setFileURL((home.root() / "read-only.dravel").string());
    doc->setReadOnly(true);
    doc->updateChangeCount(kit::ChangeDone);
    alertAnswer = kit::ModalResponseAbort;
    // The first pass leaves the document out of the controller's list, which is how it counts as
    // closed; the second adds it. The expected answers are therefore true, then false.
    for (const bool stillOpen : {false, true}) {
        SCOPED_TRACE(stillOpen ? "still open" : "closed meanwhile");
        if (stillOpen) kit::DocumentController::shared().addDocument(doc);
        // Optional, so that a callback that never ran is told apart from one that answered false.
        std::optional<bool> closes;
        doc->canCloseDocument([&](bool ok) { closes = ok; });
        kit::Application::shared().processEvents();
        ASSERT_TRUE(closes.has_value());
        EXPECT_EQ(*closes, !stillOpen);
        if (stillOpen) kit::DocumentController::shared().removeDocument(doc.get());
    }
    EXPECT_EQ(alerts.size(), 2u);
}

}  // namespace
