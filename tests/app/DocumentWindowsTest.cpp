// The document's windows and its own state: the front and active document
// windows, the stencil editor's window, revert, outline styles found by
// name, colour profiles, the load-warning sheet, reopening at launch and the
// undo steps that bring back the changed canvas.

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZAColorSpaceManager.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDPaletteEditorWindowController.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/Storyboard.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace fs = std::filesystem;

namespace {

// Makes documents, shows their windows and closes them again. Tests that need a window go through
// show(); those that build a document by hand and show it add it to `opened` themselves.
class DocumentWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
    }
    // These hooks are static and the tests' lambdas hold local variables by reference, so they are
    // taken out before the documents close: nothing met while closing can then call into variables
    // that are gone.
    void TearDown() override {
        ZDAbstractDocument::setTemplateFinder(nullptr);
        ZDDravelDocument::setImportLayout(nullptr);
        kit::testing::setAlertResponder(nullptr);
        for (auto& d : opened) d->close();
    }
    // `canvases` is a minimum: canvases are added until there are that many, and those the empty
    // document came with count too.
    std::shared_ptr<ZDDravelDocument> makeDocument(const char* type = fnd::TypeDravel, std::size_t canvases = 1) {
        auto doc = ZDDravelDocument::makeEmptyDocument(type);
        while (doc->portfolio()->models().size() < canvases) doc->portfolio()->addModelWithUndoManager(nullptr);
        opened.push_back(doc);
        return doc;
    }
    // Makes the controllers, shows them, then lets the application handle what is waiting, since
    // some work is done on a later turn and not in showWindows(). The result can be null, so
    // callers check it before use.
    DravelWindowController* show(ZDDravelDocument& doc) {
        doc.makeWindowControllers();
        doc.showWindows();
        kit::Application::shared().processEvents();
        return doc.frontDravelWindowController();
    }

    // Members are destroyed in reverse order, so the documents below are let go before the
    // temporary home.
    apptest::TempHome home;
    std::vector<std::shared_ptr<ZDDravelDocument>> opened;
};

TEST_F(DocumentWindowsTest, OneDocumentWindowAndTheActiveControllerFollowsTheMainWindow) {
    auto first = makeDocument(), second = makeDocument();
    DravelWindowController* firstWindow = show(*first);
    ASSERT_TRUE(firstWindow);
    // A second call must not add a second window: the count stays at one.
    first->makeWindowControllers();
    EXPECT_EQ(first->windowControllers().size(), 1u);
    EXPECT_EQ(first->windowForSheet(), firstWindow->window());

    DravelWindowController* secondWindow = show(*second);
    ASSERT_TRUE(secondWindow);
    // Puts the second document's window in front, so that the first document has to find its own
    // window while another one is main.
    secondWindow->window()->makeKeyAndOrderFront(nullptr);
    kit::Application::shared().processEvents();
    // The main window shows the second document: the first answers its own window.
    EXPECT_EQ(second->currentlyActiveController(), secondWindow);
    EXPECT_EQ(first->currentlyActiveController(), firstWindow);
}

// Sheets go on the window a command came from: a second window of the same
// document opened later does not take them once the user has gone back to
// the first one, even where only the main window changed and not kit's
// order of windows.
TEST_F(DocumentWindowsTest, TheSheetGoesOnTheDocumentsActiveWindow) {
    auto doc = makeDocument();
    DravelWindowController* one = show(*doc);
    ASSERT_TRUE(one);
    one->newEditorWindow(nullptr);
    kit::Application::shared().processEvents();
    ASSERT_EQ(doc->windowControllers().size(), 2u);
    auto* two = DravelWindowController::fromWindowController(doc->windowControllers().back().get());
    // The cast gives null for another kind of controller, and the newest one must not be the
    // window already held.
    ASSERT_TRUE(two && two != one);
    two->window()->makeKeyAndOrderFront(nullptr);
    kit::Application::shared().processEvents();
    EXPECT_EQ(doc->windowForSheet(), two->window());
    // Sets the main and key window without reordering anything: `two` is still in front in kit's
    // order, so an answer taken from that order would be wrong here.
    kit::Application::shared().setMainWindow(one->window());
    kit::Application::shared().setKeyWindow(one->window());
    EXPECT_EQ(doc->windowForSheet(), one->window());
}

// On the real loop, the desktop activates (and raises) the windows the user
// goes to. Of a document's windows, the one the user went to last is its
// front window, and printing, export and sheets act on it, also once the
// window of another document and then a panel were raised over it.
TEST_F(DocumentWindowsTest, TheFrontWindowIsTheOneTheUserWentToLast) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    kit::Application* app = &kit::Application::shared();
    auto drawing = makeDocument(), other = makeDocument();
    DravelWindowController* one = show(*drawing);
    ASSERT_TRUE(one);
    one->newEditorWindow(nullptr);
    app->processEvents();
    ASSERT_EQ(drawing->windowControllers().size(), 2u);
    auto* two = DravelWindowController::fromWindowController(drawing->windowControllers().back().get());
    ASSERT_TRUE(two && two != one);
    two->window()->makeKeyAndOrderFront(nullptr);
    DravelWindowController* elsewhere = show(*other);
    ASSERT_TRUE(elsewhere);
    elsewhere->window()->makeKeyAndOrderFront(nullptr);
    // A window that belongs to no document. The steps below hold it by reference, so it has to
    // outlive the run of the loop.
    kit::Window panel({900, 100, 240, 200}, kit::WindowStyle::Titled | kit::WindowStyle::Closable);
    panel.setTitle("Panel");

    // What the desktop does for a click on a window (kit asks nothing).
    const auto activate = [](kit::Window& w) { kit::testing::activateAsTheDesktop(w); };
    // The three ways to ask for the drawing's window must agree on `one`, while the other document
    // keeps its own. `when` names the step in a failure.
    const auto expectTheFirstWindow = [&](const char* when) {
        EXPECT_EQ(drawing->frontDravelWindowController(), one) << when;
        EXPECT_EQ(drawing->currentlyActiveController(), one) << when;
        EXPECT_EQ(drawing->windowForSheet(), one->window()) << when;
        EXPECT_EQ(other->frontDravelWindowController(), elsewhere) << when;
    };
    // Each step raises a window and the next one checks the result, so the loop runs in between
    // and can deliver the activation. A failed ASSERT leaves only the step it stands in.
    testsupport::runRealLoopSteps(
        app, {[&] { activate(*one->window()); },
              [&] {
                  ASSERT_EQ(app->mainWindow(), one->window());
                  expectTheFirstWindow("the first window is the main one");
                  activate(*elsewhere->window());
              },
              [&] {
                  ASSERT_EQ(app->mainWindow(), elsewhere->window());
                  expectTheFirstWindow("the other document's window was raised");
                  panel.orderFront(nullptr);
              },
              [&] { activate(panel); },
              [&] {
                  // The panel takes the keyboard, yet it must not count as a document window the
                  // user went to.
                  EXPECT_EQ(app->keyWindow(), &panel);
                  expectTheFirstWindow("a panel was raised");
                  panel.orderOut(nullptr);
              }},
        // Each step long after the echoes of kit's own requests to activate.
        1.2);
}

TEST_F(DocumentWindowsTest, StencilWindowShowsOnlyWhileOpenForEditing) {
    // The fixture registers only the drawing window's storyboard; the stencil's editor window has
    // its own.
    ZDPaletteEditorWindowController::registerStoryboardController();
    auto stencil = makeDocument(fnd::TypeStencil);
    stencil->makeWindowControllers();
    ASSERT_EQ(stencil->windowControllers().size(), 1u);
    auto* editor = dynamic_cast<ZDPaletteEditorWindowController*>(stencil->windowControllers().front().get());
    ASSERT_TRUE(editor);
    stencil->showWindows();
    kit::Application::shared().processEvents();
    // The controller exists although nothing is shown. Whether the window is loaded is asked
    // first, so window() is not called when it is not.
    EXPECT_FALSE(editor->isWindowLoaded() && editor->window()->isVisible());

    // The mark is set before showWindows() is called again, since that call is what shows the
    // editor.
    stencil->setShouldEditPalette(true);
    stencil->showWindows();
    kit::Application::shared().processEvents();
    ASSERT_TRUE(editor->isWindowLoaded());
    EXPECT_TRUE(editor->window()->isVisible());

    // No new or duplicated canvases from the menu in a stencil.
    for (const char* action : {"newWorksheet:", "duplicateWorksheet:"}) {
        // The item has no title, so the answer can depend only on its action.
        kit::MenuItem item("", kit::Selector(action), "");
        EXPECT_FALSE(editor->validateMenuItem(item)) << action;
    }
    // Drawings keep the ordinary window.
    auto drawing = makeDocument();
    drawing->makeWindowControllers();
    EXPECT_FALSE(dynamic_cast<ZDPaletteEditorWindowController*>(drawing->windowControllers().front().get()));
}

// Observers of the revert notification can ask isReverting() to tell a revert from other changes,
// so the mark must be set while it is posted and cleared once the revert returns.
TEST_F(DocumentWindowsTest, RevertIsMarkedWhileItsNotificationIsPosted) {
    const fs::path path = home.root() / "revert.dravel";
    auto doc = makeDocument();
    ASSERT_TRUE(doc->writeSafelyToURL(path.string(), fnd::TypeDravel, kit::SaveOperation::SaveAs));
    // Starts as false, so the test also fails if the notification is not posted at all.
    bool markedDuringNotification = false;
    // Only the address is used, as the observer's identity for adding and removing. The removal
    // matters because the lambda writes to a local variable.
    int token = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(&token, ZDAbstractDocument::RevertedNotification, doc.get(),
                                                         [&](const fnd::Notification&) {
                                                             markedDuringNotification = doc->isReverting();
                                                         });
    ASSERT_TRUE(doc->revertToContentsOfURL(path.string(), fnd::TypeDravel));
    fnd::NotificationCenter::defaultCenter().removeObserver(&token);
    EXPECT_TRUE(markedDuringNotification);
    EXPECT_FALSE(doc->isReverting());
}

TEST_F(DocumentWindowsTest, CanvasesNamingTheirOutlineStyleGetTheInstalledTemplate) {
    const fs::path path = home.root() / "outline.dravel";
    {
        // Four cases, in canvas order: a style name alone, a name with a URL of its own, a name no
        // template has, and no style at all.
        ZDPortfolio p;
        auto named = p.addModelWithUndoManager(nullptr);
        named->setOutlineStyleName("Org Chart", nullptr);
        auto kept = p.addModelWithUndoManager(nullptr);
        kept->setOutlineStyleName("Org Chart", nullptr);
        kept->setOutlineStyleURL("/somewhere/Mine.dvtemplate", nullptr);
        auto unknown = p.addModelWithUndoManager(nullptr);
        unknown->setOutlineStyleName("No Such Template", nullptr);
        p.addModelWithUndoManager(nullptr);  // no outline style at all
        ASSERT_TRUE(writePortfolio(p, path.string(), {NativeFileTypeSingleFile, false}));
    }
    std::vector<std::string> asked;
    // Set before the file is read, because the names are looked up during the read. An empty
    // string means that no template was found.
    ZDAbstractDocument::setTemplateFinder([&](const std::string& title) {
        asked.push_back(title);
        return title == "Org Chart" ? std::string("/templates/Org Chart.dvtemplate") : std::string();
    });
    ZDDravelDocument doc;
    ASSERT_TRUE(doc.readFromURL(path.string(), fnd::TypeDravel));
    const auto& models = doc.portfolio()->models();
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(models[0]->outlineStyleURL(), "/templates/Org Chart.dvtemplate");
    EXPECT_EQ(models[1]->outlineStyleURL(), "/somewhere/Mine.dvtemplate");
    EXPECT_EQ(models[2]->outlineStyleURL(), "");
    EXPECT_EQ(models[3]->outlineStyleURL(), "");
    // Two canvases name "Org Chart" but it is asked for once: the second already has a URL, which
    // is kept. The canvas without a name asks nothing.
    EXPECT_EQ(asked, (std::vector<std::string>{"Org Chart", "No Such Template"}));
    // Setting it is no change of the document.
    EXPECT_FALSE(doc.undoManager()->canUndo());
}

TEST_F(DocumentWindowsTest, ColourProfilesAreStoredOnlyWhenThereAreAny) {
    auto doc = makeDocument();
    // With no profiles the key is absent or null, not an empty list.
    EXPECT_TRUE(doc->documentPropertyListRepresentation()["ColorProfiles"].isNull());

    fnd::Value profile;
    profile.set("Name", "Coated FOGRA39");
    doc->colorSpaceManager()->addProfile(profile);
    const fnd::Value written = doc->documentPropertyListRepresentation();
    ASSERT_EQ(written["ColorProfiles"].arrayValue().size(), 1u);

    ZDDravelDocument reread;
    // The round trip goes through the property list in memory; no file is written.
    ASSERT_TRUE(reread.loadPropertyListRepresentation(written));
    ASSERT_EQ(reread.colorSpaceManager()->propertyListRepresentations().size(), 1u);
    EXPECT_EQ(reread.colorSpaceManager()->propertyListRepresentations()[0]["Name"].stringValue(), "Coated FOGRA39");

    // A file without profiles gives a new, empty manager.
    const ZAColorSpaceManager* before = reread.colorSpaceManager();
    ASSERT_TRUE(reread.loadPropertyListRepresentation(ZDDravelDocument().documentPropertyListRepresentation()));
    EXPECT_NE(reread.colorSpaceManager(), before);
    EXPECT_TRUE(reread.colorSpaceManager()->propertyListRepresentations().empty());
}

TEST_F(DocumentWindowsTest, LoadWarningsOfTwoReportsShowInOneSheetWithTheWindow) {
    std::vector<std::pair<std::string, std::string>> sheets;
    // Answers each alert in place of a user and records its texts, so the number of entries is the
    // number of alerts shown.
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        sheets.emplace_back(a.messageText(), a.informativeText());
        return kit::AlertFirstButtonReturn;
    });
    auto doc = makeDocument();
    // An empty report leaves nothing pending, so a load without problems brings no sheet.
    doc->possiblyCreateLoadWarning({});
    EXPECT_FALSE(doc->hasPendingLoadWarning());
    doc->possiblyCreateLoadWarning({fnd::Error("Test", 1, "An image is missing.")});
    // Added to the report before it, not put in its place: the sheet joins all three messages with
    // line breaks, in the order they came.
    doc->possiblyCreateLoadWarning({fnd::Error("Test", 2, "A font was replaced."), fnd::Error("Test", 3, "A link was lost.")});
    EXPECT_TRUE(sheets.empty());  // nothing before the window is there
    show(*doc);
    kit::Application::shared().processEvents();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, "There was a problem while loading \"" + doc->displayName() + "\".");
    EXPECT_EQ(sheets[0].second, "An image is missing.\nA font was replaced.\nA link was lost.");
    // Showing the windows again must not bring the sheet back: the warnings were used up the first
    // time.
    doc->showWindows();
    kit::Application::shared().processEvents();
    EXPECT_EQ(sheets.size(), 1u);

    // The window's own set-up shows the sheet: made without showing, on its next turn, once.
    auto other = makeDocument();
    other->possiblyCreateLoadWarning({fnd::Error("Test", 4, "A layer was hidden.")});
    // showWindows() is left out on purpose here; the sheet has to come from the window's set-up,
    // on the next turn of events.
    other->makeWindowControllers();
    kit::Application::shared().processEvents();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[1].second, "A layer was hidden.");
    EXPECT_FALSE(other->hasPendingLoadWarning());
    other->showWindows();
    kit::Application::shared().processEvents();
    EXPECT_EQ(sheets.size(), 2u);
}

// A table whose Rows x Columns does not match its cells is read without its
// grid, and the user is told once, when the window opens; the document opens
// as it was read.
TEST_F(DocumentWindowsTest, ProblemsMetWhileReadingAFileShowInOneAlertWithTheWindow) {
    const fs::path path = home.root() / "table.dravel";
    {
        ZDPortfolio p;
        auto canvas = p.addModelWithUndoManager(nullptr);
        std::vector<std::shared_ptr<Graphic>> cells;
        for (int i = 0; i < 4; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 60, 30}));
        // Two rows of 30 and two columns of 60 fill the 120 by 60 frame, and 2 x 2 matches the
        // four cells, so the table is sound until the file is edited below.
        auto table = TableGroup::tableWithGraphics(cells, {10, 10, 120, 60}, 2, {30, 30}, 2, {60, 60});
        ASSERT_TRUE(table);
        canvas->addGraphic(table, nullptr);
        ASSERT_TRUE(writePortfolio(p, path.string(), {NativeFileTypeSingleFile, false}));
    }
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    // "$01" is the two-digit form of group 1. Written as "$1", it would run into the next digit
    // and be read as group 11. Columns goes from 2 to 1000000, so two rows would need 2000000
    // cells where there are 4.
    const std::string edited = std::regex_replace(text.str(), std::regex("(<key>Columns</key>\\s*<integer>)2(</integer>)"),
                                                  "$011000000$2");
    // If the written form of the key changed, the pattern would match nothing and the file would
    // stay sound; the test stops here instead of going on with it.
    ASSERT_NE(edited, text.str());
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before it is read.
    std::ofstream(path, std::ios::trunc) << edited;

    std::vector<std::pair<std::string, std::string>> alerts;
    std::vector<std::vector<std::string>> buttons;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        alerts.emplace_back(a.messageText(), a.informativeText());
        buttons.push_back(a.buttonTitles());
        return kit::AlertFirstButtonReturn;
    });
    auto doc = std::make_shared<ZDDravelDocument>();
    // This document does not come from makeDocument(), so it is added by hand for TearDown() to
    // close.
    opened.push_back(doc);
    ASSERT_TRUE(doc->readFromURL(path.string(), fnd::TypeDravel));
    doc->setFileURL(path.string());
    EXPECT_TRUE(alerts.empty());  // nothing before the window is there
    show(*doc);
    kit::Application::shared().processEvents();
    ASSERT_EQ(alerts.size(), 1u);
    // Problems met by the reader have their own wording and curly quotes, unlike the sheet made by
    // possiblyCreateLoadWarning().
    EXPECT_EQ(alerts[0].first, "Some parts of \u201c" + doc->displayName() + "\u201d could not be read.");
    EXPECT_EQ(alerts[0].second, "A table's rows and columns do not match its cells.");
    EXPECT_EQ(buttons[0], std::vector<std::string>{"OK"});
    // The document is open as it was read: the table is there, without its grid.
    ASSERT_EQ(doc->portfolio()->models().size(), 1u);
    auto* table = dynamic_cast<TableGroup*>(doc->portfolio()->models()[0]->graphics().front().get());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->graphics().size(), 4u);
    // Zero columns is how a table without a grid shows itself; its four cells are kept as its
    // graphics.
    EXPECT_EQ(table->numberOfColumns(), 0);
    // Once.
    doc->showWindows();
    kit::Application::shared().processEvents();
    EXPECT_EQ(alerts.size(), 1u);
}

// A document made by code and not shown has no loaded window, so it is not brought back at launch;
// once show() has loaded its window, it is.
TEST_F(DocumentWindowsTest, OnlyDocumentsWithALoadedWindowReopenAtLaunch) {
    auto scripted = makeDocument(), shown = makeDocument();
    EXPECT_FALSE(scripted->shouldReopenAtNextLaunch());
    show(*shown);
    EXPECT_TRUE(shown->shouldReopenAtNextLaunch());
}

TEST_F(DocumentWindowsTest, UndoAndRedoShowTheCanvasTheChangeWasMadeOn) {
    auto doc = makeDocument(fnd::TypeDravel, 2);
    DravelWindowController* window = show(*doc);
    ASSERT_TRUE(window);
    ZDModel* first = doc->portfolio()->models()[0].get();
    ZDModel* second = doc->portfolio()->models()[1].get();
    window->displayModel(second);
    ASSERT_EQ(window->currentModel(), second);

    fnd::UndoManager* um = doc->undoManager();
    // One group holds both the added shape and the step that shows the canvas, so a single undo()
    // or redo() does both.
    um->beginUndoGrouping();
    second->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 20}), um);
    // Called while the window still shows the second canvas, the one to come back to, and before
    // the group is closed.
    doc->prepareUndoToDisplayTheActiveDocument();
    um->endUndoGrouping();

    // Goes to the other canvas first, so that undo has to switch back. The same is done before
    // redo, which must show the canvas as well.
    window->displayModel(first);
    ASSERT_EQ(window->currentModel(), first);
    um->undo();
    EXPECT_EQ(window->currentModel(), second);
    EXPECT_TRUE(second->graphics().empty());
    window->displayModel(first);
    um->redo();
    EXPECT_EQ(window->currentModel(), second);
    EXPECT_EQ(second->graphics().size(), 1u);

    // Without a document window nothing is registered.
    auto windowless = makeDocument();
    windowless->prepareUndoToDisplayTheActiveDocument();
    EXPECT_FALSE(windowless->undoManager()->canUndo());
}

TEST_F(DocumentWindowsTest, ImportWithoutPositionsIsSpreadOutAndLaidOutOnce) {
    // The second canvas stays empty and is not expected among those laid out.
    auto doc = makeDocument(fnd::TypeDravel, 2);
    ZDModel& canvas = *doc->portfolio()->models()[0];
    std::vector<std::shared_ptr<Graphic>> shapes;
    for (int i = 0; i < 3; ++i) {
        shapes.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {200.0 + 50 * i, 300, 30 + 10.0 * i, 20}));
        canvas.addGraphic(shapes.back(), nullptr);
    }
    auto line = LineGraphic::lineWithPoints({{10, 10}, {400, 400}});
    canvas.addGraphic(line, nullptr);
    // Taken before the window is shown, to prove that the line is not moved with the shapes.
    const draw::Rect lineBounds = line->geometricBounds();
    doc->setShouldScrambleAndLayout(true);

    std::vector<ZDModel*> laidOut;
    std::vector<draw::Rect> seenByLayout;
    // Notes the bounds at the moment of the call, so the test can tell that the shapes were spread
    // out before the layout ran and not after it. The line is noted too, which keeps the indexes
    // in step with the canvas's graphics.
    ZDDravelDocument::setImportLayout([&](ZDModel& c) {
        laidOut.push_back(&c);
        for (const auto& g : c.graphics()) seenByLayout.push_back(g->geometricBounds());
    });
    show(*doc);
    ASSERT_EQ(laidOut, std::vector<ZDModel*>{&canvas});
    EXPECT_FALSE(doc->shouldScrambleAndLayout());
    // In the canvas's order, each shape one step further, keeping its size; the line stays.
    double step = 0;
    std::size_t i = 0;
    for (const auto& g : canvas.graphics()) {
        if (g == line) {
            EXPECT_EQ(g->geometricBounds(), lineBounds);
        } else {
            // Shape n goes to (n, 2n), counted from 0: the third, first placed at (300, 300) and
            // 50 wide, ends at (2, 4).
            const draw::Rect expected{step, 2 * step, g->geometricBounds().size.width, 20};
            EXPECT_EQ(g->geometricBounds(), expected);
            EXPECT_EQ(seenByLayout[i], expected);
            // `step` counts shapes only, while `i` counts every graphic, the line included, to
            // match what the layout noted.
            ++step;
        }
        ++i;
    }
    EXPECT_EQ(step, 3);

    // The mark was cleared by the first showing, so showing the windows again does not scatter
    // shapes the user may have arranged since.
    doc->showWindows();
    EXPECT_EQ(laidOut.size(), 1u);

    // The mark is not written: the saved drawing opens as it was saved.
    const fs::path path = home.root() / "imported.dravel";
    ASSERT_TRUE(doc->writeSafelyToURL(path.string(), fnd::TypeDravel, kit::SaveOperation::SaveAs));
    ZDDravelDocument reread;
    doc->setShouldScrambleAndLayout(true);
    ASSERT_TRUE(reread.readFromURL(path.string(), fnd::TypeDravel));
    EXPECT_FALSE(reread.shouldScrambleAndLayout());
}

}  // namespace
