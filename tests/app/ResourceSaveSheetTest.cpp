/*
 * Drives the sheet that asks for a name and folder when a stencil or template is saved, from the
 * request on a document to the file on disk. Each test makes or opens a document, starts a save,
 * an open or a close, then works the sheet's controls directly or through key events. The fixture
 * answers alerts without a user and records their texts, so a test can both steer and check the
 * questions asked. Results are read from the document's file URL, the files under the temporary
 * home and the callbacks that report a cancel or permission to close.
 */
#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDApplicationSupport.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDResourceSaveSheet.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/KeyboardTesting.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace fs = std::filesystem;

namespace {

// Shared ground for the tests: a temporary home, a scripted answer to alerts, and the list of
// alert texts seen so far. gtest builds a new fixture for each test, so neither the answer nor the
// list carries over.
class ResourceSaveSheetTest : public ::testing::Test {
protected:
    // The responder reads alertAnswer when an alert is shown, not when it is installed. A test can
    // therefore change the answer between two steps without installing it again.
    void SetUp() override {
        kit::Application::shared();
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            alerts.push_back(a.messageText());
            return alertAnswer;
        });
    }
    // The responder captures this, so it has to go before the fixture is destroyed; a later alert
    // would otherwise call into a dead object.
    void TearDown() override { kit::testing::setAlertResponder(nullptr); }
    void settle() { kit::Application::shared().processEvents(); }
    // Passing the document's undo manager records the new rectangle as an undoable change. The
    // tests that call this then assert isDocumentEdited, which is what makes closing ask a
    // question.
    void edit(ZDAbstractDocument& doc) {
        doc.portfolio()->models().front()->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 9, 9}),
                                                      doc.undoManager());
        doc.undoManager()->endAutomaticGroupIfOpen();
    }

    // Built before SetUp runs and destroyed after TearDown, so the folders the tests write to last
    // for the whole test.
    apptest::TempHome home;
    // Message texts in the order shown. They pile up within a test, so a count of one holds only
    // for the first alert or after a clear.
    std::vector<std::string> alerts;
    long alertAnswer = kit::AlertFirstButtonReturn;
};

TEST_F(ResourceSaveSheetTest, UntitledStencilIsSavedIntoTheStencilsFolder) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil);
    // Goes through the action name, as a menu command would. The sheet is there as soon as the
    // call returns, with no event processing in between.
    doc->tryToPerform("saveDocument:", nullptr);
    ZDResourceSaveSheet* sheet = doc->resourceSaveSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isMoveVariant());
    EXPECT_EQ(sheet->titleField()->stringValue(), "Save as: ");
    EXPECT_EQ(sheet->saveButton()->title(), "Save");
    EXPECT_EQ(sheet->abortButton()->title(), "Don't Save");
    EXPECT_TRUE(sheet->paneLabel()->isHidden());
    EXPECT_FALSE(sheet->abortButton()->isHidden());
    // Only the Stencils folder: one item, nothing to choose.
    EXPECT_EQ(sheet->folderPopUp()->numberOfItems(), 1u);
    EXPECT_FALSE(sheet->folderPopUp()->isEnabled());

    // The name is typed without an extension; the saved file gets .dvstencil, matching the
    // document's type.
    sheet->nameField()->setStringValue("Arrows");
    sheet->predeterminedSaveLocationSave(nullptr);
    settle();
    const fs::path saved = fs::path(zd::userStencilsFolder()) / "Arrows.dvstencil";
    EXPECT_TRUE(fs::exists(saved));
    // fileURL holds a plain path, so it compares directly with the path string. It was empty while
    // the document was untitled.
    EXPECT_EQ(doc->fileURL(), saved.string());
    EXPECT_FALSE(doc->resourceSaveSheet());
}

TEST_F(ResourceSaveSheetTest, NameThatIsNotOneFileNameIsRefused) {
    // Has to exist before the sheet is made, so that it shows up in the pop-up as the item at
    // index 1.
    fs::create_directories(fs::path(zd::userStencilsFolder()) / "Sub");
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil);
    doc->tryToPerform("saveDocument:", nullptr);
    ZDResourceSaveSheet* sheet = doc->resourceSaveSheet();
    ASSERT_TRUE(sheet);
    // Choose the subfolder, so a name climbing out of it would land elsewhere.
    sheet->folderPopUp()->selectItemAtIndex(1);
    const fs::path stencils = zd::userStencilsFolder();
    // Covers an empty name, a relative path, the parent folder, a climb out of the folder, two
    // dots inside a name and an absolute path. Even "x..y", which holds no separator, is refused.
    for (const std::string name : {"", "a/b", "..", "../Escaped", "x..y", "/tmp/Abs"}) {
        SCOPED_TRACE(name);
        // Cleared on each round so that the count below means exactly one alert for this name.
        alerts.clear();
        sheet->nameField()->setStringValue(name);
        sheet->predeterminedSaveLocationSave(nullptr);
        settle();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(doc->resourceSaveSheet(), sheet);  // still asking
        EXPECT_TRUE(doc->fileURL().empty());
    }
    // With Sub chosen, "../Escaped" would resolve to Sub/../Escaped.dvstencil, which is this path
    // in the Stencils folder itself.
    EXPECT_FALSE(fs::exists(stencils / "Escaped.dvstencil"));
    EXPECT_FALSE(fs::exists(stencils / "Sub/a"));
    EXPECT_FALSE(fs::exists(stencils / "..dvstencil"));

    // The same sheet takes a good name after six refusals, and the file lands in Sub, so the
    // folder choice survived them.
    sheet->nameField()->setStringValue("Arrows");
    sheet->predeterminedSaveLocationSave(nullptr);
    settle();
    EXPECT_EQ(doc->fileURL(), (stencils / "Sub/Arrows.dvstencil").string());
    EXPECT_TRUE(fs::exists(stencils / "Sub/Arrows.dvstencil"));
}

TEST_F(ResourceSaveSheetTest, SubfoldersAreOfferedAndAnExistingFileIsReplacedOnlyWhenAsked) {
    fs::create_directories(fs::path(zd::userTemplatesFolder()) / "Mine");
    // The text "old" is a marker: while it can be read back, the file has not been replaced.
    apptest::writeFile(fs::path(zd::userTemplatesFolder()) / "Mine/Plan.dvtemplate", "old");
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeTemplate);
    doc->saveToContainer(false, {});
    ZDResourceSaveSheet* sheet = doc->resourceSaveSheet();
    // The Templates folder itself comes first, then Mine, indented one level to show that it lies
    // inside.
    ASSERT_EQ(sheet->folderPopUp()->numberOfItems(), 2u);
    EXPECT_TRUE(sheet->folderPopUp()->isEnabled());
    EXPECT_EQ(sheet->folderPopUp()->itemAtIndex(1)->indentationLevel(), 1);
    sheet->folderPopUp()->selectItemAtIndex(1);
    sheet->nameField()->setStringValue("Plan");

    alertAnswer = kit::AlertSecondButtonReturn;  // Cancel: back to the sheet
    sheet->predeterminedSaveLocationSave(nullptr);
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "\"Plan\" already exists. Do you want to replace it?");
    EXPECT_EQ(apptest::readFile(fs::path(zd::userTemplatesFolder()) / "Mine/Plan.dvtemplate"), "old");
    ASSERT_EQ(doc->resourceSaveSheet(), sheet);

    alertAnswer = kit::AlertFirstButtonReturn;  // Replace
    sheet->predeterminedSaveLocationSave(nullptr);
    settle();
    // Only a difference from the marker is checked, so the test does not depend on how a template
    // is encoded.
    EXPECT_NE(apptest::readFile(fs::path(zd::userTemplatesFolder()) / "Mine/Plan.dvtemplate"), "old");
    EXPECT_EQ(doc->fileURL(), (fs::path(zd::userTemplatesFolder()) / "Mine/Plan.dvtemplate").string());
}

TEST_F(ResourceSaveSheetTest, LinkedFoldersAreOfferedWithTheirImageAndGoneOnesLeftOut) {
    const fs::path linked = home.root() / "Team Stencils";
    fs::create_directories(linked);
    fs::create_directories(fs::path(zd::userStencilsFolder()) / "Mine");
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // Two linked folders are stored: one that exists and one that was never created. Only the
    // first may reach the pop-up.
    defaults.setObject("ResourceFolders", fnd::Value(fnd::Array{fnd::Value(linked.string()),
                                                                fnd::Value((home.root() / "Gone").string())}));
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil);
    doc->saveToContainer(false, {});
    ZDResourceSaveSheet* sheet = doc->resourceSaveSheet();
    // The sheet has already filled its pop-up by now. The setting is removed ahead of the
    // assertions, because a failing ASSERT returns at once and would leave it set for later tests.
    defaults.removeObjectForKey("ResourceFolders");
    ASSERT_NE(sheet, nullptr);
    kit::PopUpButton* folders = sheet->folderPopUp();
    ASSERT_EQ(folders->numberOfItems(), 3u);  // Stencils, Mine, Team Stencils (not Gone)
    const auto image = [](const char* name) { return kit::ImageRegistry::shared().render(name, {16, 16}); };
    // Without this check, a missing image could make the comparison below pass as null against
    // null.
    ASSERT_NE(image("ZUIAddLinkedFolderTemplate"), nullptr);
    EXPECT_EQ(folders->itemAtIndex(0)->image(), image("ResourceBrowserSidebarFolderTemplate"));
    EXPECT_EQ(folders->itemAtIndex(1)->image(), image("ResourceBrowserSidebarFolderTemplate"));
    EXPECT_EQ(folders->itemAtIndex(2)->title(), "Team Stencils");
    EXPECT_EQ(folders->itemAtIndex(2)->image(), image("ZUIAddLinkedFolderTemplate"));
    // The title shows just the last path component, while the represented object carries the full
    // path. any_cast throws if the item holds something other than a std::string.
    EXPECT_EQ(std::any_cast<std::string>(folders->itemAtIndex(2)->representedObject()), linked.string());
    sheet->cancelPredeterminedSaveLocationSave(nullptr);
    settle();
}

TEST_F(ResourceSaveSheetTest, ResourceFromElsewhereIsOfferedAMove) {
    const fs::path downloaded = home.root() / "home/Downloads/Found.dvtemplate";
    fs::create_directories(downloaded.parent_path());
    // A portfolio with a single model, written straight to disk, gives a readable file without
    // going through a document.
    ZDPortfolio p;
    p.addModelWithUndoManager(nullptr);
    ASSERT_TRUE(writePortfolio(p, downloaded.string(), {NativeFileTypeSingleFile, false}));

    ZDDocumentController controller;
    std::shared_ptr<kit::Document> opened;
    // The callback keeps a shared pointer in opened, which holds the document alive for the rest
    // of the test.
    controller.openDocumentWithContentsOfURL(downloaded.string(), true,
                                             [&](std::shared_ptr<kit::Document> d, bool, std::optional<fnd::Error>) { opened = d; });
    settle();
    // The cast gives null both when nothing was opened and when the document is of another class,
    // so one assertion covers both.
    auto* doc = dynamic_cast<ZDAbstractDocument*>(opened.get());
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->shouldEditPalette());
    ZDResourceSaveSheet* sheet = doc->resourceSaveSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isMoveVariant());
    EXPECT_EQ(sheet->titleField()->stringValue(), "Move as: ");
    EXPECT_EQ(sheet->saveButton()->title(), "Move and Edit");
    EXPECT_EQ(sheet->cancelButton()->title(), "Edit in Place");
    EXPECT_FALSE(sheet->paneLabel()->isHidden());
    EXPECT_TRUE(sheet->abortButton()->isHidden());  // opening

    // The name field is left alone, so the proposed name is used: Found.dvtemplate keeps its name
    // in the Templates folder.
    sheet->predeterminedSaveLocationSave(nullptr);
    settle();
    const fs::path moved = fs::path(zd::userTemplatesFolder()) / "Found.dvtemplate";
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_EQ(doc->fileURL(), moved.string());
}

TEST_F(ResourceSaveSheetTest, EditInPlaceKeepsTheFileWhereItIs) {
    const fs::path downloaded = home.root() / "home/Downloads/Kept.dvstencil";
    fs::create_directories(downloaded.parent_path());
    ZDPortfolio p;
    p.addModelWithUndoManager(nullptr);
    ASSERT_TRUE(writePortfolio(p, downloaded.string(), {NativeFileTypeSingleFile, false}));
    // Built by hand instead of through a controller, so the type, contents and file URL have to be
    // set here.
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(fnd::TypeStencil);
    ASSERT_TRUE(doc->readFromURL(downloaded.string(), fnd::TypeStencil));
    doc->setFileURL(downloaded.string());
    bool cancelled = false;
    doc->saveToContainer(true, [&](bool c) { cancelled = c; });
    doc->resourceSaveSheet()->cancelPredeterminedSaveLocationSave(nullptr);
    // Checked without settling first: the callback has run by the time the cancel call returns.
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(fs::exists(downloaded));
    EXPECT_EQ(doc->fileURL(), downloaded.string());
}

TEST_F(ResourceSaveSheetTest, ClosingAnUntitledTemplateGoesThroughTheSheet) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeTemplate);
    edit(*doc);
    ASSERT_TRUE(doc->isDocumentEdited());
    // Three states: empty while no answer has come, then true or false. An empty optional does not
    // equal false, so the checks below also fail if the callback never ran.
    std::optional<bool> mayClose;

    alertAnswer = kit::AlertSecondButtonReturn;  // Cancel in the question
    doc->canCloseDocument([&](bool ok) { mayClose = ok; });
    settle();
    EXPECT_EQ(mayClose, false);

    alertAnswer = kit::AlertFirstButtonReturn;  // Save, then cancel the sheet: stays open
    mayClose.reset();
    doc->canCloseDocument([&](bool ok) { mayClose = ok; });
    settle();
    ASSERT_TRUE(doc->resourceSaveSheet());
    // Cancelling the sheet also answers the pending close request, with false.
    doc->resourceSaveSheet()->cancelPredeterminedSaveLocationSave(nullptr);
    EXPECT_EQ(mayClose, false);
    settle();

    mayClose.reset();  // Save, then Don't Save in the sheet: closes
    doc->canCloseDocument([&](bool ok) { mayClose = ok; });
    settle();
    ASSERT_TRUE(doc->resourceSaveSheet());
    // Not saving counts as a decision, so the close goes ahead, whereas cancelling the sheet above
    // stopped it.
    doc->resourceSaveSheet()->abortPredeterminedSaveLocationSave(nullptr);
    EXPECT_EQ(mayClose, true);
}

TEST_F(ResourceSaveSheetTest, ClosingWhenNoFolderCanBeOfferedKeepsTheDocumentAndItsChanges) {
    // The user's Stencils folder cannot be made: a plain file stands in its place.
    const fs::path stencils = zd::userStencilsFolder();
    // With an error code remove_all reports failure instead of throwing; the is_regular_file
    // assertion below catches a folder that is still there.
    std::error_code ec;
    fs::remove_all(stencils, ec);
    // An ofstream creates a file but no folders, so the parent must be in place first.
    fs::create_directories(stencils.parent_path());
    { std::ofstream(stencils) << "not a folder"; }
    ASSERT_TRUE(fs::is_regular_file(stencils));

    DravelWindowController::registerStoryboardController();
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil);
    doc->makeWindowControllers();
    ASSERT_FALSE(doc->windowControllers().empty());
    doc->windowControllers().front()->window()->makeKeyAndOrderFront();
    edit(*doc);
    ASSERT_TRUE(doc->isDocumentEdited());

    std::optional<bool> mayClose;
    doc->canCloseDocument([&](bool ok) { mayClose = ok; });  // Save in the question
    settle();
    ZDResourceSaveSheet* sheet = doc->resourceSaveSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->folderPopUp()->numberOfItems(), 0u);
    sheet->nameField()->setStringValue("Arrows");
    // Presses the real button, so its connection to the save action is tested too.
    sheet->saveButton()->performClick(nullptr);
    settle();

    // The question about saving is recorded in the same list, so the text is searched for rather
    // than expected at a fixed position.
    EXPECT_NE(std::find(alerts.begin(), alerts.end(), "Choose a folder for the resource."), alerts.end());
    ASSERT_TRUE(mayClose.has_value());
    EXPECT_FALSE(*mayClose);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_TRUE(doc->fileURL().empty());
    // The rectangle added by edit is still there, so the failed save cost the user nothing.
    EXPECT_EQ(doc->portfolio()->models().front()->graphics().size(), 1u);
    EXPECT_FALSE(doc->resourceSaveSheet());
    EXPECT_TRUE(fs::is_regular_file(stencils));
    doc->close();
    settle();
}

}  // namespace

namespace {

TEST_F(ResourceSaveSheetTest, EscapeCancelsTheSheetWhichIsTitledForItsQuestion) {
    DravelWindowController::registerStoryboardController();
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil);
    doc->makeWindowControllers();
    ASSERT_FALSE(doc->windowControllers().empty());
    kit::Window* parent = doc->windowControllers().front()->window();
    ASSERT_TRUE(parent);
    parent->makeKeyAndOrderFront();
    std::optional<bool> cancelled;
    doc->saveToContainer(false, [&](bool c) { cancelled = c; });
    ZDResourceSaveSheet* sheet = doc->resourceSaveSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->window()->title(), "Save");
    ASSERT_EQ(parent->attachedSheet(), sheet->window());
    // The event is only queued here and addressed to the sheet's window; settle delivers it.
    kit::Application::shared().postEvent(
        kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b", 0, 53, false, sheet->window()));
    settle();
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(*cancelled);
    EXPECT_TRUE(doc->fileURL().empty());
    doc->close();
    settle();
}

TEST_F(ResourceSaveSheetTest, ANameTypedAtOnceAndReturnSaveTheResource) {
    // On the real loop: keys as the desktop sends them, to whatever has the focus.
    DravelWindowController::registerStoryboardController();
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil);
    doc->makeWindowControllers();
    ASSERT_FALSE(doc->windowControllers().empty());
    kit::Window* parent = doc->windowControllers().front()->window();
    ASSERT_TRUE(parent);
    parent->makeKeyAndOrderFront();
    // Two sources of events are drained in turn: the window system's first, then the application's
    // own queue, so that what the first produces is handled in the same call.
    auto pump = [] {
        kit::testing::processWindowSystemEvents();
        kit::Application::shared().processEvents();
    };
    pump();
    std::optional<bool> cancelled;
    doc->saveToContainer(false, [&](bool c) { cancelled = c; });
    ZDResourceSaveSheet* sheet = doc->resourceSaveSheet();
    ASSERT_TRUE(sheet);
    pump();
    kit::Window* w = sheet->window();
    // Typing goes to whichever control has the focus, so the name field must have it without a
    // click.
    EXPECT_TRUE(kit::keyboard::testing::hasQtFocus(*w, sheet->nameField()));
    // The typed name replaces the whole proposed one.
    kit::keyboard::testing::typeText(*w, "Typed");
    pump();
    kit::keyboard::testing::typeKey(*w, kit::keyboard::testing::Key::Return);
    const fs::path saved = fs::path(zd::userStencilsFolder()) / "Typed.dvstencil";
    // The save finishes through events, so the loop runs until the callback has set cancelled or
    // three seconds have passed. A steady clock keeps the limit right if the system time changes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!cancelled && std::chrono::steady_clock::now() < end) {
        kit::testing::processWindowSystemEvents(0.01);
        kit::Application::shared().processEvents();
    }
    // Fails when the time ran out, since the optional is then still empty. Only after this may its
    // value be read.
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(*cancelled);
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(doc->fileURL(), saved.string());
    doc->close();
    pump();
}

TEST_F(ResourceSaveSheetTest, EscapeTypedInTheNameFieldCancelsTheSheet) {
    DravelWindowController::registerStoryboardController();
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil);
    doc->makeWindowControllers();
    ASSERT_FALSE(doc->windowControllers().empty());
    kit::Window* parent = doc->windowControllers().front()->window();
    parent->makeKeyAndOrderFront();
    auto pump = [] {
        kit::testing::processWindowSystemEvents();
        kit::Application::shared().processEvents();
    };
    pump();
    std::optional<bool> cancelled;
    doc->saveToContainer(false, [&](bool c) { cancelled = c; });
    ZDResourceSaveSheet* sheet = doc->resourceSaveSheet();
    ASSERT_TRUE(sheet);
    pump();
    // Stops the test here if the focus is elsewhere, because Escape would then not be typed in the
    // name field and the result would prove nothing about it.
    ASSERT_TRUE(kit::keyboard::testing::hasQtFocus(*sheet->window(), sheet->nameField()));
    kit::keyboard::testing::typeKey(*sheet->window(), kit::keyboard::testing::Key::Escape);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!cancelled && std::chrono::steady_clock::now() < end) {
        kit::testing::processWindowSystemEvents(0.01);
        kit::Application::shared().processEvents();
    }
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(*cancelled);
    EXPECT_TRUE(doc->fileURL().empty());
    doc->close();
    pump();
}

}  // namespace
