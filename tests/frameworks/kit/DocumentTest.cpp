/*
 * Exercises a document framework against real files in a temporary folder: opening, saving,
 * autosaving, reverting, closing and reopening after a crash. Two small document classes play the
 * application's part, one stored as a single text file and one as a folder of parts, with switches
 * that make their writes fail. The fixture gives each test a new folder and a new shared
 * controller with both classes registered by file type. Hooks answer the alerts and save panels in
 * place of a user. A typical test edits a document, closes the automatic undo group so that the
 * change is counted, triggers an action and runs the event loop, then compares callbacks, document
 * state and the bytes on disk.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "KitTestEnvironment.h"
#include "foundation/FileTypes.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/AutosaveClaims.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file, so tests that care about existence ask fs::exists separately.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Creates the file or truncates an existing one. The temporary stream is destroyed at the end of
// the statement, which flushes and closes it, so the contents are on disk before the next line
// runs. The parent folder must already exist.
void spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// A plain-text document; writes fail on demand.
class TextDocument : public Document {
public:
    std::string text;
    // Looked at on each call of dataOfType, so a test can open a document normally and make the
    // writes fail afterwards.
    bool failWrite = false;
    // Chooses where an autosave goes: over the document's own file when true, into a separate copy
    // in the autosave folder when false.
    bool inPlace = false;
    int writes = 0;
    // Assigns the text directly instead of going through edit, so opening or reverting registers
    // no undo action and the document does not count as edited.
    fnd::Status readFromData(const std::string& data, const std::string&) override {
        text = data;
        return {};
    }
    fnd::Result<std::string> dataOfType(const std::string&) override {
        ++writes;
        // The error is returned before any contents are handed over. Its description is what the
        // failing-write test looks for in the alert.
        if (failWrite) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteOutOfSpaceError, "The disk is full.");
        return text;
    }
    bool autosavesInPlace() const override { return inPlace; }
    void makeWindowControllers() override {
        // The check makes a second call harmless: a document that already has a window does not
        // get another.
        if (windowControllers().empty()) addWindowController(std::make_unique<WindowController>());
    }
    // A change that the undo manager records, as a model change would.
    void edit(const std::string& t) {
        // The old text is copied into the undo action, because the member is overwritten on the
        // next line. Going from "one" to "two" registers edit("one"). When undo runs that, edit
        // registers edit("two") in turn, which becomes the redo.
        std::string old = text;
        text = t;
        undoManager()->registerUndo(this, [this, old] { edit(old); });
    }
};

// A package document: a folder with one file per part; a write can fail half way.
class PackageDocument : public Document {
public:
    std::vector<std::string> parts;
    bool failHalfWay = false;
    // Reads part0, part1 and so on until the first number that has no file, so the numbering must
    // have no gaps: with part0 and part2 on disk, just one part would be read.
    fnd::Status readFromURL(const std::string& path, const std::string&) override {
        // Reading replaces what is in memory; without this a second read would append the parts
        // again.
        parts.clear();
        for (int i = 0; fs::exists(fs::path(path) / ("part" + std::to_string(i))); ++i)
            parts.push_back(slurp(fs::path(path) / ("part" + std::to_string(i))));
        return {};
    }
    int failWithErrno = 0;  // a system error naming the file being written
    // A ready-made error to return as it is, for tests that need a particular domain, code or
    // chain of underlying errors.
    std::optional<fnd::Error> failWith;
    // Writes to the path it is given, which need not be the document's own location. Both error
    // switches are checked before the folder is made, so those failures leave nothing at the path,
    // unlike failHalfWay.
    fnd::Status writeToURL(const std::string& path, const std::string&, SaveOperation, const std::string&) override {
        if (failWithErrno) return fnd::Error::posix(failWithErrno, path + "/part0");
        if (failWith) return *failWith;
        // An existing folder is accepted and keeps its old files, so this method does not remove
        // surplus parts. Getting rid of them depends on the save replacing the whole folder.
        fs::create_directory(path);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // By now part0 is written and part1 is not, which leaves a truly partial package. The
            // document needs at least two parts for this to trigger.
            if (failHalfWay && i == 1) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "Broken.");
            spit(fs::path(path) / ("part" + std::to_string(i)), parts[i]);
        }
        return {};
    }
};

// Owns the folder and the defaults that each test works with. The controller is given a plain
// pointer to the defaults, so it has to be replaced before they are destroyed, which TearDown
// does.
class Documents : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The process id and the test name together keep test programs running at the same time
        // out of each other's folders.
        dir = fs::temp_directory_path() / ("kitdocs-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier run that stopped midway could
        // have the same name. Tests that count directory entries need to start from an empty
        // folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
        defaults = std::make_unique<fnd::UserDefaults>("");
        DocumentController::setShared(std::make_unique<DocumentController>());
        controller().setUserDefaults(defaults.get());
        // Openings and untitled documents are created through these factories, chosen by type.
        // Tests rely on the mapping when they cast a document of the plain text type to
        // TextDocument.
        controller().registerDocumentClass(fnd::TypePlainText, [] { return std::make_shared<TextDocument>(); });
        controller().registerDocumentClass(fnd::TypeDravelPackage, [] { return std::make_shared<PackageDocument>(); });
    }
    void TearDown() override {
        // The responders capture local variables of the test body by reference, and those are gone
        // by now. They must be cleared before the event loop runs again, or a late alert or panel
        // would write into dead variables.
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setSavePanelResponder(nullptr);
        kit::testing::setOpenPanelResponder(nullptr);
        app->processEvents();
        // Putting a new controller in place lets go of the old one and the documents it held while
        // the folder and the defaults still exist. The loop then runs once more for work queued by
        // that, before the folder is deleted.
        DocumentController::setShared(std::make_unique<DocumentController>());
        app->processEvents();
        fs::remove_all(dir);
        KitTest::TearDown();
    }
    DocumentController& controller() { return DocumentController::shared(); }

    // A titled text document on disk, open with a window.
    std::shared_ptr<TextDocument> openText(const std::string& name, const std::string& contents) {
        spit(dir / name, contents);
        std::shared_ptr<Document> got;
        // The completion writes into a local by reference, so the events must be processed before
        // this function returns.
        controller().openDocumentWithContentsOfURL((dir / name).string(), true,
                                                   [&](std::shared_ptr<Document> d, bool, std::optional<fnd::Error>) { got = d; });
        app->processEvents();
        // Null if the open failed or produced another class, which is why callers assert the
        // result before using it.
        return std::dynamic_pointer_cast<TextDocument>(got);
    }

    fs::path dir;
    std::unique_ptr<fnd::UserDefaults> defaults;
};

}  // namespace

TEST_F(Documents, OpenCompletesAsynchronouslyAndKnowsAlreadyOpenDocuments) {
    spit(dir / "a.txt", "alpha");
    int calls = 0;
    std::shared_ptr<Document> first;
    // Starts with the value the test does not expect, so the later check passes only if the
    // completion really stored false.
    bool already = true;
    controller().openDocumentWithContentsOfURL((dir / "a.txt").string(), true,
                                               [&](std::shared_ptr<Document> d, bool was, std::optional<fnd::Error> e) {
                                                   ++calls;
                                                   first = d;
                                                   already = was;
                                                   EXPECT_FALSE(e);
                                               });
    EXPECT_EQ(calls, 0);  // never inside the call
    app->processEvents();
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(first);
    EXPECT_FALSE(already);
    // The static cast is valid because the fixture registers TextDocument for the plain text type
    // that this file gets.
    EXPECT_EQ(static_cast<TextDocument&>(*first).text, "alpha");
    EXPECT_EQ(first->displayName(), "a");
    EXPECT_EQ(first->fileType(), fnd::TypePlainText);
    EXPECT_TRUE(first->fileModificationDate());
    EXPECT_FALSE(first->isDocumentEdited());
    ASSERT_EQ(first->windowControllers().size(), 1u);
    Window* w = first->windowControllers()[0]->window();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->title(), "a");
    EXPECT_EQ(controller().documentForURL((dir / "a.txt").string()), first.get());
    EXPECT_EQ(controller().currentDocument(), first.get());

    // Again, through a path spelled differently: the same document.
    std::shared_ptr<Document> second;
    controller().openDocumentWithContentsOfURL((dir / "." / "a.txt").string(), true,
                                               [&](std::shared_ptr<Document> d, bool was, std::optional<fnd::Error>) {
                                                   second = d;
                                                   already = was;
                                               });
    app->processEvents();
    // Compares the pointers, not the contents: the second open must hand back the very same
    // object, and the controller must still list one document.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(already);
    EXPECT_EQ(controller().documents().size(), 1u);
}

TEST_F(Documents, OpenFailuresReachTheCompletionWithAnError) {
    spit(dir / "picture.png", std::string("\x89PNG\r\n\x1a\n", 8));  // no document class for images
    struct Case {
        fs::path path;
    };
    // Two different reasons to fail: the first path does not exist, while the second file exists
    // but has a type without a registered class.
    for (const Case& c : {Case{dir / "missing.txt"}, Case{dir / "picture.png"}}) {
        std::optional<fnd::Error> error;
        bool called = false;
        std::shared_ptr<Document> doc;
        controller().openDocumentWithContentsOfURL(c.path.string(), true,
                                                   [&](std::shared_ptr<Document> d, bool, std::optional<fnd::Error> e) {
                                                       called = true;
                                                       doc = d;
                                                       error = e;
                                                   });
        app->processEvents();
        EXPECT_TRUE(called) << c.path;
        EXPECT_FALSE(doc) << c.path;
        EXPECT_TRUE(error) << c.path;
    }
    // A failed open must not leave a half-made document in the controller's list.
    EXPECT_TRUE(controller().documents().empty());
}

TEST_F(Documents, RecentDocumentsAreMostRecentFirstWithoutDuplicatesAndAtMostTen) {
    // Twelve names against a limit of ten: f11 down to f2 remain, and f0 and f1 drop out. Noting
    // f5 again below moves it to the front, giving f5, f11, f10 and so on, still ten entries.
    for (int i = 0; i < 12; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'f');
        controller().noteNewRecentDocumentURL((dir / name).string());
    }
    controller().noteNewRecentDocumentURL((dir / "f5").string());
    auto recents = controller().recentDocumentURLs();
    ASSERT_EQ(recents.size(), 10u);
    EXPECT_EQ(recents[0], (dir / "f5").string());
    EXPECT_EQ(recents[1], (dir / "f11").string());
    EXPECT_EQ(std::count(recents.begin(), recents.end(), (dir / "f5").string()), 1);
    EXPECT_EQ(defaults->arrayForKey("RecentDocuments").size(), 10u);  // kept in the defaults
    controller().clearRecentDocuments(nullptr);
    EXPECT_TRUE(controller().recentDocumentURLs().empty());
}

TEST_F(Documents, UntitledNamesCountUp) {
    auto a = controller().makeUntitledDocumentOfType(fnd::TypePlainText);
    auto b = controller().makeUntitledDocumentOfType(fnd::TypePlainText);
    ASSERT_TRUE(a && b);
    std::string na = (*a)->displayName(), nb = (*b)->displayName();
    EXPECT_EQ(na.rfind("Untitled", 0), 0u);
    // The test does not assume where the numbering stands. A bare "Untitled" counts as 1;
    // otherwise the number starts at index 9, after "Untitled" and a space. If the first name is
    // "Untitled 3", the second must be "Untitled 4".
    int n = na == "Untitled" ? 1 : std::stoi(na.substr(9));
    EXPECT_EQ(nb, "Untitled " + std::to_string(n + 1));
    EXPECT_EQ((*a)->displayName(), na);  // stable
    // A type without a registered class gives an error result instead of a document.
    EXPECT_FALSE(controller().makeUntitledDocumentOfType("com.example.unknown"));
}

TEST_F(Documents, ChangeCountFollowsUndoAndRedo) {
    auto doc = openText("notes.txt", "one");
    ASSERT_TRUE(doc);
    fnd::UndoManager* um = doc->undoManager();
    doc->edit("two");
    // Closes the undo group that the edit opened. The change is counted per group, so this makes
    // the count available at once, without a turn of the event loop.
    um->endAutomaticGroupIfOpen();
    EXPECT_EQ(doc->changeCount(), 1);
    EXPECT_TRUE(doc->isDocumentEdited());
    Window* w = doc->windowControllers()[0]->window();
    EXPECT_TRUE(w->isDocumentEdited());
    EXPECT_EQ(w->undoManager(), um);  // windows use their document's undo manager
    um->undo();
    EXPECT_EQ(doc->text, "one");
    // Undo takes the count from 1 back to 0, the state that matches the file, so both the document
    // and its window stop showing as edited.
    EXPECT_EQ(doc->changeCount(), 0);
    EXPECT_FALSE(w->isDocumentEdited());
    um->redo();
    EXPECT_EQ(doc->changeCount(), 1);
    // An empty group is no change.
    um->beginUndoGrouping();
    um->endUndoGrouping();
    um->endAutomaticGroupIfOpen();
    EXPECT_EQ(doc->changeCount(), 1);

    // Saved, then undone: edited again (the file holds the newer state).
    kit::testing::setAlertResponder([](const Alert&) { return AlertFirstButtonReturn; });
    // The result is checked without running the event loop, so saving a document that already has
    // a file must finish inside this call.
    doc->saveDocument(nullptr);
    EXPECT_FALSE(doc->isDocumentEdited());
    um->undo();
    // Saving set the count to 0, so undoing the earlier edit takes it below zero. Edited therefore
    // has to mean a count other than zero, not a count above zero.
    EXPECT_EQ(doc->changeCount(), -1);
    EXPECT_TRUE(doc->isDocumentEdited());
}

TEST_F(Documents, SaveAsThroughThePanelWritesTheNewFileAndLeavesTheOldOne) {
    auto doc = openText("old.txt", "original");
    ASSERT_TRUE(doc);
    doc->edit("changed");
    doc->undoManager()->endAutomaticGroupIfOpen();
    std::string panelName, panelDir;
    std::vector<std::string> panelTypes;
    // Records what the panel was set up with before answering, so the suggested name, folder and
    // types can be checked after the save.
    kit::testing::setSavePanelResponder([&](const SavePanel& p) -> std::optional<std::string> {
        panelName = p.nameFieldStringValue();
        panelDir = p.directory();
        panelTypes = p.allowedFileTypes();
        return (dir / "new").string();  // the panel adds the extension
    });
    Window* w = doc->windowForSheet();
    ASSERT_TRUE(w);
    // The nil-targeted action goes along the key window's chain to the document.
    EXPECT_TRUE(app->sendAction("saveDocumentAs:", nullptr, nullptr));
    app->processEvents();
    EXPECT_EQ(panelName, "old");
    EXPECT_EQ(panelDir, dir.string());
    EXPECT_EQ(panelTypes, (std::vector<std::string>{"txt"}));
    EXPECT_EQ(slurp(dir / "new.txt"), "changed");
    EXPECT_EQ(slurp(dir / "old.txt"), "original");
    EXPECT_EQ(doc->fileURL(), (dir / "new.txt").string());
    EXPECT_EQ(doc->displayName(), "new");
    EXPECT_EQ(w->title(), "new");
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(controller().recentDocumentURLs().front(), (dir / "new.txt").string());
    // Save As applies to that one operation; once it has finished, the document reports the
    // ordinary Save again.
    EXPECT_EQ(doc->saveOperationInProgress(), SaveOperation::Save);
    // No temporary files are left behind.
    int entries = 0;
    // The cast to void merely silences the warning about the unread variable. The two entries
    // expected are old.txt and new.txt, so a leftover temporary file would make three.
    for (auto& e : fs::directory_iterator(dir)) (void)e, ++entries;
    EXPECT_EQ(entries, 2);

    // Save To writes a copy and changes nothing about the document.
    doc->edit("more");
    doc->undoManager()->endAutomaticGroupIfOpen();
    kit::testing::setSavePanelResponder([&](const SavePanel&) -> std::optional<std::string> { return (dir / "copy.txt").string(); });
    doc->saveDocumentTo(nullptr);
    app->processEvents();
    EXPECT_EQ(slurp(dir / "copy.txt"), "more");
    EXPECT_EQ(doc->fileURL(), (dir / "new.txt").string());
    // The copy holds the new text, but the document's own file does not, so its edits still count
    // as unsaved.
    EXPECT_TRUE(doc->isDocumentEdited());

    // A cancelled panel saves nothing.
    kit::testing::setSavePanelResponder([&](const SavePanel&) { return std::optional<std::string>(); });
    // Starts as true so that the false seen below must have come from the completion, which has to
    // run for a cancelled panel too.
    bool didSave = true;
    doc->runModalSavePanelForSaveOperation(SaveOperation::SaveAs, [&](bool ok) { didSave = ok; });
    app->processEvents();
    EXPECT_FALSE(didSave);
}

TEST_F(Documents, FailingWriteLeavesThePreviousFileIntactAndReportsTheError) {
    auto doc = openText("keep.txt", "safe contents");
    ASSERT_TRUE(doc);
    doc->edit("doomed");
    doc->undoManager()->endAutomaticGroupIfOpen();
    doc->failWrite = true;
    std::string alertText;
    kit::testing::setAlertResponder([&](const Alert& a) {
        // Joins both texts so that the searches below do not depend on which of the two carries
        // which sentence.
        alertText = a.messageText() + " / " + a.informativeText();
        return AlertFirstButtonReturn;
    });
    // An optional tells a completion that never ran from one that reported failure.
    std::optional<bool> didSave;
    doc->saveDocumentWithCompletion([&](bool ok) { didSave = ok; });
    app->processEvents();
    ASSERT_TRUE(didSave);
    EXPECT_FALSE(*didSave);
    EXPECT_EQ(slurp(dir / "keep.txt"), "safe contents");
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_NE(alertText.find("could not be saved"), std::string::npos) << alertText;
    EXPECT_NE(alertText.find("The disk is full."), std::string::npos) << alertText;
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) (void)e, ++entries;
    // Just keep.txt may remain; the failed save has to clear away whatever it had begun to write.
    EXPECT_EQ(entries, 1);
}

TEST_F(Documents, PackageSaveReplacesTheFolderAndAFailedOneLeavesItIntact) {
    fs::create_directory(dir / "drawing.dravel");
    spit(dir / "drawing.dravel" / "part0", "p0");
    spit(dir / "drawing.dravel" / "part1", "p1");
    spit(dir / "drawing.dravel" / "part2", "p2");
    // This document is not opened through the controller, so its location and type are set by hand
    // and its file is read by a direct call.
    PackageDocument doc;
    doc.setFileURL((dir / "drawing.dravel").string());
    doc.setFileType(fnd::TypeDravelPackage);
    ASSERT_TRUE(doc.readFromURL(doc.fileURL(), doc.fileType()));
    ASSERT_EQ(doc.parts.size(), 3u);

    // One part fewer than the folder on disk, so that a save which merged into the old folder
    // would be caught by a surviving part2.
    doc.parts = {"new0", "new1"};
    doc.failHalfWay = true;
    std::optional<fnd::Error> err;
    doc.saveToURL(doc.fileURL(), doc.fileType(), SaveOperation::Save, [&](std::optional<fnd::Error> e) { err = e; });
    ASSERT_TRUE(err);
    // The failing write had already stored "new0" as its part0 when it stopped. Finding "p0" here
    // shows that it was working on a separate copy and not in the real folder.
    EXPECT_EQ(slurp(dir / "drawing.dravel" / "part0"), "p0");
    EXPECT_EQ(slurp(dir / "drawing.dravel" / "part2"), "p2");

    doc.failHalfWay = false;
    bool ok = false;
    doc.saveToURL(doc.fileURL(), doc.fileType(), SaveOperation::Save, [&](std::optional<fnd::Error> e) { ok = !e; });
    ASSERT_TRUE(ok);
    EXPECT_EQ(slurp(dir / "drawing.dravel" / "part0"), "new0");
    EXPECT_EQ(slurp(dir / "drawing.dravel" / "part1"), "new1");
    EXPECT_FALSE(fs::exists(dir / "drawing.dravel" / "part2"));  // the old folder is gone, not merged
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) (void)e, ++entries;
    // The package alone is left: neither the temporary folder nor the replaced one may stay beside
    // it.
    EXPECT_EQ(entries, 1);
}

TEST_F(Documents, AutosaveInPlaceOnTheTimerAndElsewhereForUntitled) {
    controller().setAutosavingDelay(5);
    auto doc = openText("auto.txt", "v1");
    ASSERT_TRUE(doc);
    // Set before the edit, so the autosave that the edit leads to goes to the document's own file.
    doc->inPlace = true;
    doc->edit("v2");
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_TRUE(doc->hasUnautosavedChanges());
    // Four seconds is short of the delay of five, so the file must be unchanged. The next 1.5
    // seconds bring the total to 5.5 and the autosave is due.
    app->runFor(4);
    EXPECT_EQ(slurp(dir / "auto.txt"), "v1");
    app->runFor(1.5);
    EXPECT_EQ(slurp(dir / "auto.txt"), "v2");
    EXPECT_FALSE(doc->hasUnautosavedChanges());
    // Closing an edited document asks even when it autosaves in place, and
    // Cancel writes nothing.
    int asked = 0;
    kit::testing::setAlertResponder([&](const Alert&) -> long {
        ++asked;
        // The second button is Cancel; the alert lists Save, Cancel and Don't Save in that order.
        return AlertSecondButtonReturn;
    });
    std::optional<bool> may;
    doc->edit("v3");
    doc->undoManager()->endAutomaticGroupIfOpen();
    doc->canCloseDocument([&](bool ok) { may = ok; });
    app->processEvents();
    EXPECT_EQ(asked, 1);
    // Comparing with an optional that holds false also fails if the completion never ran.
    EXPECT_EQ(may, std::optional<bool>(false));
    EXPECT_EQ(slurp(dir / "auto.txt"), "v2");

    // An untitled document autosaves into the autosave folder.
    auto untitled = std::dynamic_pointer_cast<TextDocument>(*controller().makeUntitledDocumentOfType(fnd::TypePlainText));
    untitled->edit("draft");
    untitled->undoManager()->endAutomaticGroupIfOpen();
    app->runFor(6);
    ASSERT_FALSE(untitled->autosavedContentsFileURL().empty());
    EXPECT_EQ(slurp(untitled->autosavedContentsFileURL()), "draft");
    EXPECT_TRUE(untitled->fileURL().empty());
    // Autosaving an untitled document gives it no file and does not count as saving: it stays
    // edited, while hasUnautosavedChanges turns false because the copy is up to date.
    EXPECT_TRUE(untitled->isDocumentEdited());
    EXPECT_FALSE(untitled->hasUnautosavedChanges());
    // This test does not move the autosave folder into the test's own folder, so it removes the
    // copy itself.
    untitled->removeAutosavedContents();
    controller().setAutosavingDelay(0);
}

TEST_F(Documents, RevertAsksThenReadsTheFileAgain) {
    auto doc = openText("rev.txt", "saved");
    ASSERT_TRUE(doc);
    doc->edit("unsaved");
    doc->undoManager()->endAutomaticGroupIfOpen();
    // The same item is validated twice: enabled while there are edits to throw away, disabled once
    // the revert has left nothing to revert.
    MenuItem item("Revert", "revertDocumentToSaved:");
    EXPECT_TRUE(doc->validateMenuItem(item));

    std::string asked;
    kit::testing::setAlertResponder([&](const Alert& a) {
        asked = a.messageText();
        // Looks the button up by its title, so the answer does not depend on the order of the
        // buttons.
        return a.responseForTitle("Cancel");
    });
    doc->revertDocumentToSaved(nullptr);
    app->processEvents();
    EXPECT_EQ(asked, "Do you want to revert to the most recently saved version of the document “rev”?");
    EXPECT_EQ(doc->text, "unsaved");

    kit::testing::setAlertResponder([&](const Alert& a) { return a.responseForTitle("Revert"); });
    doc->revertDocumentToSaved(nullptr);
    app->processEvents();
    EXPECT_EQ(doc->text, "saved");
    EXPECT_FALSE(doc->isDocumentEdited());
    // The undo actions lead to texts from before the revert, so the history must be emptied along
    // with the edits.
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->validateMenuItem(item));
}

TEST_F(Documents, ClosingTheWindowAsksToSaveAndEachButtonDoesItsPart) {
    // For each button: whether the document goes away, and what its file holds afterwards. Just
    // Save may change the file, and just Cancel keeps the document open.
    struct Case {
        const char* button;
        bool closes;
        std::string fileAfter;
    };
    int n = 0;
    for (const Case& c : {Case{"Save", true, "edited"}, Case{"Cancel", false, "start"}, Case{"Don't Save", true, "start"}}) {
        // Each case gets its own file, close0.txt to close2.txt. The counter has moved on by the
        // time the message is checked, hence n - 1 there.
        const std::string name = "close" + std::to_string(n++) + ".txt";
        auto doc = openText(name, "start");
        ASSERT_TRUE(doc);
        doc->edit("edited");
        doc->undoManager()->endAutomaticGroupIfOpen();
        std::string message, informative;
        std::vector<std::string> buttons;
        kit::testing::setAlertResponder([&](const Alert& a) {
            message = a.messageText();
            informative = a.informativeText();
            buttons = a.buttonTitles();
            return a.responseForTitle(c.button);
        });
        Window* w = doc->windowControllers()[0]->window();
        w->performClose(nullptr);
        app->processEvents();
        EXPECT_EQ(message, "Do you want to save the changes made to the document “close" + std::to_string(n - 1) + "”?");
        EXPECT_EQ(informative, "Your changes will be lost if you don't save them.");
        EXPECT_EQ(buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
        // The controller no longer finds a closed document, but the local shared pointer keeps the
        // object alive, so its window controllers can still be examined below.
        const bool stillOpen = controller().documentForURL((dir / name).string()) != nullptr;
        EXPECT_EQ(stillOpen, !c.closes) << c.button;
        EXPECT_EQ(slurp(dir / name), c.fileAfter) << c.button;
        if (!c.closes) {
            // The window pointer is used again just in this branch, since after the other answers
            // the window may no longer exist.
            EXPECT_TRUE(w->isVisible());
            // Closes without asking: the responder would still answer Cancel, yet the document
            // must be gone, so that the list is empty after the loop.
            doc->close();
            app->processEvents();
        }
        EXPECT_TRUE(doc->windowControllers().empty()) << c.button;
    }
    EXPECT_TRUE(controller().documents().empty());
}

TEST_F(Documents, SaveOfAnUntitledDocumentRunsThePanelAndReviewBeforeQuitting) {
    auto made = controller().openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(made);
    auto doc = std::dynamic_pointer_cast<TextDocument>(*made);
    doc->edit("fresh");
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_TRUE(controller().hasEditedDocuments());
    // The nil-targeted Save reaches the document through its window.
    EXPECT_EQ(app->targetForAction("saveDocument:"), doc.get());
    // Neither the window nor the document takes this action, so the search ends at the controller.
    EXPECT_EQ(app->targetForAction("newDocument:"), &controller());

    // Two answers are needed: the alert says to save, and since the document has no file yet, the
    // save then asks the panel for a location.
    kit::testing::setAlertResponder([](const Alert& a) { return a.responseForTitle("Save"); });
    kit::testing::setSavePanelResponder([&](const SavePanel&) -> std::optional<std::string> { return (dir / "fresh.txt").string(); });
    std::optional<bool> terminate;
    controller().reviewUnsavedDocuments([&](bool ok) { terminate = ok; });
    app->processEvents();
    EXPECT_EQ(terminate, std::optional<bool>(true));
    EXPECT_EQ(slurp(dir / "fresh.txt"), "fresh");
    // A review that ends with permission to quit has also closed the documents it went through.
    EXPECT_TRUE(controller().documents().empty());
}

TEST_F(Documents, RecentFileNamesThatAreNotUTF8KeepTheirBytesAndTheSettingsSave) {
    // A Latin-1 name, as files copied from other systems have.
    const std::string latin1 = (dir / "caf\xE9 plan.dravel").string();
    const std::string plain = (dir / "plain.dravel").string();
    controller().noteNewRecentDocumentURL(plain);
    controller().noteNewRecentDocumentURL(latin1);
    auto recents = controller().recentDocumentURLs();
    ASSERT_EQ(recents.size(), 2u);
    // The path must come back byte for byte; a replaced or dropped byte would name a file that
    // does not exist.
    EXPECT_EQ(recents[0], latin1);
    EXPECT_EQ(recents[1], plain);
    // Stored in a form the settings file holds, so saving them works.
    defaults->setObject("AnotherSetting", fnd::Value("kept"));
    EXPECT_TRUE(defaults->synchronize().ok());
    // The other name was noted last and sits at index 0, so the plain path is the entry at index
    // 1.
    EXPECT_EQ(defaults->arrayForKey("RecentDocuments")[1].stringValue(), plain) << "UTF-8 names stay plain paths";
}

TEST_F(Documents, SavingThroughASymbolicLinkReplacesTheFileItNamesAndKeepsTheLink) {
    fs::create_directory(dir / "real");
    // The layout is link2.txt to link.txt to real/notes.txt. The relative target is resolved from
    // the folder that holds the link, so it leads to this file.
    spit(dir / "real" / "notes.txt", "v1");
    fs::create_symlink(fs::path("real") / "notes.txt", dir / "link.txt");  // relative, as users make them
    fs::create_symlink(dir / "link.txt", dir / "link2.txt");              // a chain
    // The helper writes its contents first, and that write follows both links, so it puts the same
    // "v1" into the real file and leaves the links alone.
    auto doc = openText("link2.txt", "v1");
    ASSERT_TRUE(doc);
    doc->edit("v2");
    bool ok = false;
    doc->saveToURL(doc->fileURL(), doc->fileType(), SaveOperation::Save, [&](std::optional<fnd::Error> e) { ok = !e; });
    ASSERT_TRUE(ok);
    // A save that renamed its new file onto the path it was given would turn a link into an
    // ordinary file and leave the real one at "v1". The checks cover both links and the file at
    // the end of the chain.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "link2.txt"));
    EXPECT_EQ(slurp(dir / "real" / "notes.txt"), "v2");
    EXPECT_EQ(slurp(dir / "link2.txt"), "v2");
}

TEST_F(Documents, ASaveErrorKeepsItsCauseAndNamesTheDocumentNotTheHiddenCopy) {
    fs::create_directory(dir / "drawing.dravel");
    PackageDocument doc;
    doc.setFileURL((dir / "drawing.dravel").string());
    doc.setFileType(fnd::TypeDravelPackage);
    // With this set, the writer returns an error naming part0 inside the folder it was told to
    // write, which during a save is a temporary one.
    doc.failWithErrno = ENOSPC;
    std::optional<fnd::Error> err;
    doc.saveToURL(doc.fileURL(), doc.fileType(), SaveOperation::Save, [&](std::optional<fnd::Error> e) { err = e; });
    ASSERT_TRUE(err);
    EXPECT_NE(err->message().find("drawing.dravel"), std::string::npos) << err->message();
    EXPECT_NE(err->message().find(std::strerror(ENOSPC)), std::string::npos) << err->message();
    // The temporary folder's name means nothing to the user, so the save has to put the document's
    // name in its place while keeping the system's reason.
    EXPECT_EQ(err->message().find(".saving-"), std::string::npos) << err->message();
}

// The alert says once that the document could not be saved and gives the
// cause below it, however deep in the writer's errors the cause lies.
TEST_F(Documents, EverySaveFailureShowsItsCauseOnce) {
    // Asks the system for the wording, so the expected text fits whichever platform and locale the
    // test runs on.
    const std::string full = std::strerror(ENOSPC);
    auto wrapped = [](fnd::Error outer, fnd::Error inner) { return outer.withUnderlying(std::move(inner)); };
    // The cause is compared for equality with the alert's second text, so a path such as
    // /somewhere/part0, a repeated cause or a second "could not be saved" makes the case fail.
    const struct {
        const char* name;
        fnd::Error error;
        std::string cause;
    } cases[] = {
        {"a system error", fnd::Error::posix(ENOSPC, "/somewhere/part0"), full},
        {"the writer's own wrapper",
         wrapped(fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteOutOfSpaceError,
                            "The document “drawing.dravel” could not be saved.", full),
                 fnd::Error::posix(ENOSPC, "/somewhere/part0")),
         full},
        {"a wrapper that leaves the cause to its underlying error",
         wrapped(fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "The document could not be saved."),
                 fnd::Error::posix(EFBIG, "/somewhere/part0")),
         std::strerror(EFBIG)},
        {"a description only", fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "The archive is broken."),
         "The archive is broken."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Succeeds without an error when the folder is already there, as it is from the second
        // case on.
        fs::create_directories(dir / "drawing.dravel");
        auto doc = std::make_shared<PackageDocument>();
        doc->setFileURL((dir / "drawing.dravel").string());
        doc->setFileType(fnd::TypeDravelPackage);
        doc->failWith = c.error;
        std::string message, informative;
        int alerts = 0;
        kit::testing::setAlertResponder([&](const Alert& a) {
            ++alerts;
            message = a.messageText();
            informative = a.informativeText();
            return AlertFirstButtonReturn;
        });
        // No completion is passed, so the alert is the way this failure is reported.
        doc->saveDocumentWithCompletion({});
        app->processEvents();
        EXPECT_EQ(alerts, 1);
        EXPECT_EQ(message, "The document “drawing.dravel” could not be saved.");
        EXPECT_EQ(informative, c.cause);
    }
}

TEST_F(Documents, AutosaveOfATitledDocumentGoesIntoTheAutosaveFolderAndIsReopenedAfterACrash) {
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    controller().setAutosavingDelay(5);
    auto doc = openText("kept.txt", "saved");
    ASSERT_TRUE(doc);
    // inPlace is left false here, so the autosave must not touch the file the user saved.
    doc->edit("unsaved");
    doc->undoManager()->endAutomaticGroupIfOpen();
    app->runFor(6);
    // The file keeps what the user saved; the copy has the edit and a record.
    EXPECT_EQ(slurp(dir / "kept.txt"), "saved");
    // The path is kept as a copy, because it is still needed after this document has been dropped
    // and another has taken over its autosaved contents.
    const std::string copy = doc->autosavedContentsFileURL();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(fs::path(copy).parent_path(), dir / "data" / "The Zorv Group" / "ZorvDravel" / "Autosave Information");
    EXPECT_EQ(slurp(copy), "unsaved");
    EXPECT_TRUE(fs::exists(Document::autosaveRecordPath(copy)));

    // As after a crash: the document's controller is gone, the copy stays.
    controller().removeDocument(doc.get());
    ASSERT_EQ(controller().autosavedCopies().size(), 1u);
    auto reopened = controller().reopenAutosavedDocuments(false);
    ASSERT_EQ(reopened.size(), 1u);
    auto text = std::dynamic_pointer_cast<TextDocument>(reopened[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "unsaved");
    // The text comes from the copy while the location is that of the original file. Since the file
    // still holds "saved", the document has to open as edited, with nothing to undo because the
    // text was read and not typed.
    EXPECT_EQ(text->fileURL(), (dir / "kept.txt").string());
    EXPECT_TRUE(text->isDocumentEdited());
    EXPECT_FALSE(text->undoManager()->canUndo());
    // The reopened document takes over the existing copy, so a further autosave or a save deals
    // with that one and no second copy appears.
    EXPECT_EQ(text->autosavedContentsFileURL(), copy);
    // Saving writes the file and retires the copy and its record.
    bool saved = false;
    text->saveDocumentWithCompletion([&](bool ok) { saved = ok; });
    app->processEvents();
    EXPECT_TRUE(saved);
    EXPECT_EQ(slurp(dir / "kept.txt"), "unsaved");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(Document::autosaveRecordPath(copy)));
    EXPECT_TRUE(controller().autosavedCopies().empty());
    controller().setAutosavingDelay(0);
}

// Another instance with the same settings folder (a second display) is
// another process: a copy it holds is not reopened here, and once that
// process dies without a word the copy is reopened, so nothing is lost.
TEST_F(Documents, ACopyHeldByAnotherRunningProcessIsLeftToItUntilItDies) {
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // An untitled draft autosaved by an instance that is not this process.
    fs::create_directories(Document::autosaveFolder());
    const std::string copy = (fs::path(Document::autosaveFolder()) / "Untitled (Autosaved).txt").string();
    spit(copy, "draft");
    // Builds by hand the record that an autosave leaves beside its copy. Without it the copy would
    // not be listed at all, and the checks on claims below would prove nothing.
    fnd::Dictionary record;
    record["FileURL"] = fnd::Value(std::string());
    record["FileType"] = fnd::Value(std::string(fnd::TypePlainText));
    ASSERT_TRUE(fnd::writePropertyListFile(fnd::Value(std::move(record)), Document::autosaveRecordPath(copy)));
    // Confirms that the copy can be reopened before anyone claims it, so its absence later must be
    // due to the claim.
    ASSERT_EQ(controller().autosavedCopies().size(), 1u);

    // The first pipe carries the child's one-byte answer; the second keeps the child waiting for
    // as long as this process holds the write end.
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The other instance: takes the copy and holds it until it is killed.
        ::close(ready[0]);
        ::close(hold[1]);
        // The claim is made after the fork, so it belongs to the child process and not to this
        // one.
        const char took = kit::autosaveclaims::claim(copy) ? 'y' : 'n';
        // _exit leaves without running exit handlers or flushing output buffers inherited from the
        // test program, which would otherwise be run or printed twice.
        if (::write(ready[1], &took, 1) != 1) ::_exit(2);
        char c;
        // Nothing is ever written here, so the read blocks. If the test process dies, its write
        // end closes, the read returns 0 and the child exits instead of lingering. This works
        // because the child closed its own copy of that end.
        while (::read(hold[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char took = 0;
    // Waits until the child has made its claim, so the checks below cannot run too early. This
    // process has closed its own write end, so a child that dies first gives a short read and not
    // a hang.
    ASSERT_EQ(::read(ready[0], &took, 1), 1);
    EXPECT_EQ(took, 'y');
    EXPECT_TRUE(controller().autosavedCopies().empty()) << "listed while another process holds it";
    EXPECT_TRUE(controller().reopenAutosavedDocuments(false).empty()) << "reopened while another process holds it";
    EXPECT_TRUE(fs::exists(copy));

    ::kill(other, SIGKILL);
    // SIGKILL cannot be caught, so the child has no chance to give up its claim. Waiting for it
    // makes sure that the process is really gone before the copy is tried again.
    int status = 0;
    ::waitpid(other, &status, 0);
    ::close(ready[0]);
    ::close(hold[1]);
    auto reopened = controller().reopenAutosavedDocuments(false);
    ASSERT_EQ(reopened.size(), 1u);
    auto text = std::dynamic_pointer_cast<TextDocument>(reopened[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "draft");
    EXPECT_TRUE(text->isDocumentEdited());
    // Given up: the copy and everything kept beside it go.
    text->close();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(controller().autosavedCopies().empty());
    std::error_code ec;
    // The form with an error code does not throw if the folder is missing; it returns false and
    // the check fails. An empty folder shows that the record went along with the copy.
    EXPECT_TRUE(fs::is_empty(Document::autosaveFolder(), ec)) << "left beside the copy";
}

TEST_F(Documents, ACopyWithoutItsRecordIsNotReopened) {
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    fs::create_directories(Document::autosaveFolder());
    // The name looks like an autosaved copy, but no record says what type it is or which file it
    // belongs to, so it must be ignored and not guessed at.
    spit(fs::path(Document::autosaveFolder()) / "Half (Autosaved).txt", "half");
    EXPECT_TRUE(controller().autosavedCopies().empty());
    EXPECT_TRUE(controller().reopenAutosavedDocuments(false).empty());
}

// The real event loop on the real clock: the autosave timer fires by itself.
TEST_F(Documents, AutosaveFiresOnTheRealClock) {
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // Puts the real clock in place before the edit starts the timer, so the delay is measured in
    // real time from the beginning.
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    controller().setAutosavingDelay(0.2);
    auto untitled = std::dynamic_pointer_cast<TextDocument>(*controller().makeUntitledDocumentOfType(fnd::TypePlainText));
    controller().addDocument(untitled);
    untitled->edit("draft");
    untitled->undoManager()->endAutomaticGroupIfOpen();
    ASSERT_TRUE(untitled->hasUnautosavedChanges());
    // Limits the wait. The delay is 0.2 seconds, so five seconds leaves ample room on a busy
    // machine, and a timer that never fires ends in a failed assertion and not an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (untitled->autosavedContentsFileURL().empty() && std::chrono::steady_clock::now() < deadline)
        app->processEvents();
    ASSERT_FALSE(untitled->autosavedContentsFileURL().empty());
    EXPECT_EQ(slurp(untitled->autosavedContentsFileURL()), "draft");
    // Copies the path before the document is closed, since the check that the file is gone comes
    // after that.
    const std::string copy = untitled->autosavedContentsFileURL();
    // Closing an untitled document gives up its draft, so the autosaved copy must be deleted with
    // it.
    untitled->close();
    EXPECT_FALSE(fs::exists(copy));
    controller().setAutosavingDelay(0);
}
