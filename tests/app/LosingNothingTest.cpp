// Closing, autosave, reopening after a crash and saves cut short: nothing the
// user made is lost and nothing is written over a document without the
// user's word.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeDocumentWriteInSteps.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDMainMenu.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "export/ExportViewController.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "kit/SavePanel.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/DocumentController.h"
#include "kit/Event.h"
#include "kit/Application.h"
#include "kit/TestHooks.h"
#include "kit/Toolbar.h"
#include "sidebar/ZDCanvasController.h"
#include "kit/Workspace.h"

namespace fs = std::filesystem;

namespace {

// The index shifts the shape right by 20 and the width is 15, so neighbours never touch: index 0
// spans x from 10 to 25, index 1 from 30 to 45.
std::shared_ptr<Graphic> rectangle(int i) {
    return ShapedGraphic::graphicWithShapeName("Rectangle", {10.0 + 20 * i, 10, 15, 15});
}

// A drawing of one canvas with `graphics` rectangles, in a format code (0..4).
void writeSample(const fs::path& path, int code, int graphics) {
    // The canvas and its graphics are added with a null undo manager, so building a sample records
    // no undo steps; the portfolio exists just long enough to be written out.
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    for (int i = 0; i < graphics; ++i) canvas->addGraphic(rectangle(i), nullptr);
    int type;
    bool compressed;
    // Fills type and compressed from the format code before they are used in the write. A failed
    // ASSERT leaves this helper only, so the calling test carries on and notices at its own reads
    // of the path.
    ASSERT_TRUE(ZDAbstractDocument::fileTypeAndCompressionForFormat(code, type, compressed));
    ASSERT_TRUE(writePortfolio(p, path.string(), NativeWriteOptions{type, compressed}));
}

// The graphics of the first canvas of the drawing at path; -1 when it cannot be read.
int graphicsOnDisk(const fs::path& path) {
    ZDPortfolio p;
    if (!readPortfolio(p, path.string())) return -1;
    // A readable drawing without canvases counts as 0, which keeps it apart from the -1 of an
    // unreadable one; the cast to int makes room for that negative value.
    return p.models().empty() ? 0 : int(p.models().front()->graphics().size());
}

// Counts what the document holds in memory, where graphicsOnDisk counts what the file holds; tests
// compare the two. The cast is to a reference, so a document of another class throws std::bad_cast
// instead of passing as 0.
std::size_t graphicCount(const kit::Document& doc) {
    const auto& models = dynamic_cast<const ZDAbstractDocument&>(doc).portfolio()->models();
    return models.empty() ? 0 : models.front()->graphics().size();
}

// A scratch folder is a sibling whose name is a dot, the file name, ".saving-" and any ending: for
// Drawing.dravel that is ".Drawing.dravel.saving-" plus more. Searching backwards from position 0
// tests the start of the name alone. The parent folder has to exist, or the directory iterator
// throws.
std::vector<std::string> scratchFoldersBeside(const fs::path& path) {
    std::vector<std::string> out;
    std::string prefix = ".";
    prefix += path.filename().string();
    prefix += ".saving-";
    for (auto& e : fs::directory_iterator(path.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
}

// The error_code forms keep a folder that does not exist from throwing, so callers get the same
// empty list whether the autosave folder is empty or was never made.
std::vector<std::string> autosaveFolderEntries() {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(kit::Document::autosaveFolder(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        out.push_back(it->path().filename().string());
    return out;
}

// Whether an autosave over turns has put the first part of its text into its
// write's file: graphics were read, and more are still to be read.
bool anAutosavesTextBegun() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(kit::Document::autosaveFolder(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().string().find(".saving-") != std::string::npos && it->is_regular_file(ec) && it->file_size(ec) > 0)
            return true;
    return false;
}

// Reads the file directly, without a document controller, so the document belongs to no controller
// until a test calls addDocument. A failed read is recorded as a test failure, but the document is
// still returned.
std::shared_ptr<ZDDravelDocument> openDrawing(const fs::path& path) {
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(fnd::TypeDravel);
    EXPECT_TRUE(doc->readFromURL(path.string(), fnd::TypeDravel));
    doc->setFileURL(path.string());
    return doc;
}

// An edit the undo manager records, as the canvas commands make it.
void addRectangle(ZDAbstractDocument& doc, int i) {
    // Passing the document's own undo manager is what makes this an edit; writeSample passes null.
    // The document needs at least one canvas, since front() on an empty list is undefined.
    doc.portfolio()->models().front()->addGraphic(rectangle(i), doc.undoManager());
    // Closing the group here makes each call a step of its own, so one undo() takes back one
    // rectangle and does not swallow the edit that follows.
    doc.undoManager()->endAutomaticGroupIfOpen();
}

// Every graphic of the first canvas moved right by dx, as one undoable change.
void moveEverything(ZDAbstractDocument& doc, double dx) {
    for (const auto& g : doc.portfolio()->models().front()->graphics())
        g->setBounds(draw::offsetRect(g->bounds(), dx, 0), doc.undoManager());
    doc.undoManager()->endAutomaticGroupIfOpen();
}

// The left edges of the graphics of the drawing at path.
std::vector<double> leftEdgesOnDisk(const fs::path& path) {
    ZDPortfolio p;
    std::vector<double> out;
    if (!readPortfolio(p, path.string()) || p.models().empty()) return out;
    for (const auto& g : p.models().front()->graphics()) out.push_back(g->bounds().origin.x);
    return out;
}

// Runs the main loop until the autosave's completion came (or 20 s went by).
bool runUntilDone(const std::optional<std::optional<fnd::Error>>& done) {
    return fnd::RunLoop::main().runUntil([&] { return done.has_value(); }, fnd::DefaultRunLoopMode, 20, 20);
}

class LosingNothingTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
    }
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setSaveStepObserver(nullptr);
        kit::testing::setSaveExchangeUnavailable(false);
        kit::testing::setAutosaveStepBudget(-1);
        kit::testing::setAutosaveRetryDelay(-1);
        nativewriteinsteps::testing::setCapacity(0);
        setNativeWriteFaultInjector({});
        for (auto& d : std::vector<std::shared_ptr<kit::Document>>(controller.documents())) d->close();
        kit::Application::shared().processEvents();
    }

    // A drawing of `graphics` rectangles written at path, opened, and one
    // more added (undoable: the document is edited).
    // The document added to the controller and shown in its window.
    DravelWindowController* showInWindow(const std::shared_ptr<ZDDravelDocument>& doc) {
        controller.addDocument(doc);
        doc->makeWindowControllers();
        doc->showWindows();
        kit::Application::shared().processEvents();
        return doc->frontDravelWindowController();
    }
    // Autosaves over turns read one graphic a turn, two at most waiting for
    // the write, and begin again at once after a change: a change lands
    // between any two steps.
    static void autosaveAGraphicATurn() {
        kit::testing::setAutosaveStepBudget(0);
        kit::testing::setAutosaveRetryDelay(0);
        nativewriteinsteps::testing::setCapacity(2);
    }
    std::shared_ptr<ZDDravelDocument> openEditedDrawing(const fs::path& path, int graphics) {
        writeSample(path, 0, graphics);
        auto doc = openDrawing(path);
        controller.addDocument(doc);
        addRectangle(*doc, graphics);
        return doc;
    }

    // Declared before the controller, so the temporary home is in place when the controller is
    // built and goes away after it is destroyed.
    apptest::TempHome home;
    ZDDocumentController controller;
};

// A save killed before any of its file-system steps leaves, at the path,
// the old or the new drawing, in every form of drawing and on file systems
// with and without an atomic exchange of folders.
TEST_F(LosingNothingTest, ASaveKilledBeforeAnyStepLeavesTheOldOrTheNewDrawing) {
    // The observer is handed the name of the step a save has come to. A name that a form never
    // reaches kills nothing, and that pass is then checked as a completed save.
    const char* const steps[] = {"scratch", "write", "permissions", "rename", "exchange", "aside", "move in", "cleanup"};
    struct Form {
        int code;
        const char* name;
    };
    // The numbers are the format codes writeSample takes. Five forms, with and without the
    // exchange, times eight step names make 80 passes.
    const Form forms[] = {{0, "flat"}, {1, "compressed"}, {3, "zipped"}, {2, "package"}, {4, "compressed package"}};
    int killed = 0;
    for (const Form& form : forms)
        for (bool exchange : {true, false})
            for (const char* stepName : steps) {
                const std::string label = std::string(form.name) + (exchange ? "" : " without exchange") + ", killed before " + stepName;
                // Each pass wipes and rebuilds its own folder, so a scratch folder or drawing left
                // by one kill cannot influence the next.
                const fs::path path = home.root() / "kill" / "Drawing.dravel";
                fs::remove_all(path.parent_path());
                fs::create_directories(path.parent_path());
                writeSample(path, form.code, 1);
                auto doc = openDrawing(path);
                // The save uses the same form as the sample, so the old and the new drawing are
                // both of the form named in the label.
                doc->setDocumentFormat(form.code, nullptr);
                // Memory now holds two rectangles while the file holds one, so the count read back
                // later tells the versions apart: 1 is the old drawing, 2 the new.
                doc->portfolio()->models().front()->addGraphic(rectangle(1), nullptr);

                // The child inherits the loaded document with its unsaved rectangle, so it can
                // save and be killed while the parent survives to inspect the disk. The hooks are
                // set in the child alone and vanish with it.
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    kit::testing::setSaveExchangeUnavailable(!exchange);
                    const std::string wanted = stepName;
                    // Comparing a std::string with the C string compares the text, not the
                    // pointers. SIGKILL cannot be caught, so no destructor or cleanup of the save
                    // runs after it.
                    kit::testing::setSaveStepObserver([wanted](const char* s) {
                        if (wanted == s) ::raise(SIGKILL);
                    });
                    // Comes back only if the wanted step was never reached. The child then leaves
                    // through _exit, which skips the exit handlers inherited from the test runner,
                    // with 0 for a save that succeeded and 1 for one that failed.
                    fnd::Status st = doc->writeSafelyToURL(path.string(), fnd::TypeDravel, kit::SaveOperation::Save);
                    ::_exit(st ? 0 : 1);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                // WTERMSIG has a meaning only when WIFSIGNALED holds, hence the order. A child
                // that dies of some other signal does not count as killed and fails the exit check
                // that follows.
                const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
                if (!wasKilled) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
                }
                killed += wasKilled;

                // What the next launch or open does with the path.
                kit::Document::recoverInterruptedSave(path.string());
                // Read after the recovery, not before: a kill between setting the old drawing
                // aside and moving the new one in may leave nothing at the path until then.
                const int found = graphicsOnDisk(path);
                EXPECT_TRUE(found == 1 || found == 2) << label << ": " << found;
                if (!wasKilled) {
                    // A save that ran to its end must have put the new drawing in place; finding
                    // the old one would mean it reported success and lost the edit.
                    EXPECT_EQ(found, 2) << label;
                }
                // Recovery has to clear up as well as restore, so no scratch folder may remain,
                // whichever step was cut short.
                EXPECT_TRUE(scratchFoldersBeside(path).empty()) << label;
                // And it opens as a document.
                auto reopened = openDrawing(path);
                // Loads through the document class as well, so a drawing that the plain reader
                // accepts but the document loads differently is caught.
                EXPECT_EQ(int(graphicCount(*reopened)), found) << label;
            }
    // Each form was killed at several steps (packages at more than files).
    EXPECT_GE(killed, 5 * 2 * 4);
}

TEST_F(LosingNothingTest, AFolderSetAsideWithNothingAtThePathIsPutBack) {
    const fs::path path = home.root() / "Set Aside.dravel";
    // The name has the shape scratchFoldersBeside looks for. Its last six characters are made up,
    // so recovery has to find the folder by its beginning.
    const fs::path scratch = home.root() / ".Set Aside.dravel.saving-a1B2c3";
    fs::create_directories(scratch);
    // Three graphics in the drawing set aside and four in the new one beside it, so the count
    // shows which was put back: 3 means the previous drawing was chosen over the one never moved
    // in.
    writeSample(scratch / "Set Aside.dravel.previous", 2, 3);
    writeSample(scratch / "Set Aside.dravel", 2, 4);
    // A scratch folder of another document is not touched.
    const fs::path other = home.root() / ".Other.dravel.saving-zzzzzz";
    fs::create_directories(other);

    // True reports that a drawing was put back; the second call below returns false, as the path
    // is then occupied and there is only tidying to do.
    EXPECT_TRUE(kit::Document::recoverInterruptedSave(path.string()));
    EXPECT_EQ(graphicsOnDisk(path), 3);
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_TRUE(fs::exists(other));

    // With the document in place a leftover scratch folder is only removed.
    fs::create_directories(scratch);
    // Five graphics this time, so a recovery that wrongly replaced the drawing in place would show
    // as 5 instead of 3.
    writeSample(scratch / "Set Aside.dravel.previous", 2, 5);
    EXPECT_FALSE(kit::Document::recoverInterruptedSave(path.string()));
    EXPECT_EQ(graphicsOnDisk(path), 3);
    EXPECT_FALSE(fs::exists(scratch));
}

TEST_F(LosingNothingTest, OpeningAPathWhoseSaveWasCutShortOpensThePreviousDrawing) {
    const fs::path path = home.root() / "Cut.dravel";
    const fs::path scratch = home.root() / ".Cut.dravel.saving-q9w8e7";
    fs::create_directories(scratch);
    // Nothing exists at the path itself, so opening can succeed only if the set-aside package is
    // put back before the read.
    writeSample(scratch / "Cut.dravel.previous", 4, 2);
    std::shared_ptr<kit::Document> got;
    controller.openDocumentWithContentsOfURL(path.string(), false,
                                             [&](std::shared_ptr<kit::Document> d, bool, std::optional<fnd::Error>) { got = d; });
    // The completion handler may run in a later turn of the event loop, so events are processed
    // before the result is looked at.
    kit::Application::shared().processEvents();
    ASSERT_TRUE(got);
    EXPECT_EQ(graphicCount(*got), 2u);
    EXPECT_FALSE(fs::exists(scratch));
}

// The program killed while editing: at the next launch the drawing comes
// back with the edits up to the last autosave, its file as it was saved,
// and an autosaved untitled drawing comes back too.
TEST_F(LosingNothingTest, KilledWhileEditingReopensTheEditsUpToTheLastAutosave) {
    const fs::path path = home.root() / "Edited.dravel";
    writeSample(path, 3, 1);
    // The child sends one byte through this pipe when its autosaves are done. The parent blocks on
    // it, so the kill cannot land before the copies and the later edit exist.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto doc = openDrawing(path);
        // The file holds one rectangle, the autosave that follows two, and the memory of the child
        // three in the end; the count after reopening therefore names its source.
        addRectangle(*doc, 1);
        bool ok = false;
        // No events are processed before the byte is sent, so a 'y' also requires that the
        // completion handler has run by the time this call returns.
        doc->autosaveWithImplicitCancellability(false, [&](std::optional<fnd::Error> e) { ok = !e; });
        addRectangle(*doc, 2);  // after the last autosave: lost with the process
        auto untitled = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        addRectangle(*untitled, 0);
        addRectangle(*untitled, 1);
        // Combines with the earlier result, so a failure of the first autosave is not hidden by
        // the success of the second.
        untitled->autosaveWithImplicitCancellability(false, [&](std::optional<fnd::Error> e) { ok = ok && !e; });
        const char c = ok ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        // pause() returns after a signal handler has run, hence the loop. The child must stay here
        // until it is killed and never return into the test runner.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    // The parent has closed its own writing end, so a child that dies early yields a read of 0
    // bytes and a failed assertion, not an endless wait.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    // The child is reaped before its answer is checked, so an 'n' ends the test without leaving a
    // process behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(c, 'y');

    // Nothing was written over the document.
    EXPECT_EQ(graphicsOnDisk(path), 1);

    auto reopened = controller.reopenAutosavedDocuments(false);
    ASSERT_EQ(reopened.size(), 2u);
    std::shared_ptr<kit::Document> titled, untitled;
    // The conditional picks which variable to assign: a document with no file URL is the untitled
    // one. If both were of one kind, the other pointer would stay null and the next assertion
    // would stop the test.
    for (auto& d : reopened) (d->fileURL().empty() ? untitled : titled) = d;
    ASSERT_TRUE(titled && untitled);
    EXPECT_EQ(titled->fileURL(), path.string());
    EXPECT_EQ(graphicCount(*titled), 2u);
    // Edited, because its contents differ from its file, yet with nothing left to autosave,
    // because those contents are exactly what the copy holds.
    EXPECT_TRUE(titled->isDocumentEdited());
    EXPECT_FALSE(titled->hasUnautosavedChanges());
    EXPECT_EQ(graphicCount(*untitled), 2u);
    EXPECT_TRUE(untitled->isDocumentEdited());
    // Reopening twice opens nothing more.
    EXPECT_TRUE(controller.reopenAutosavedDocuments(false).empty());

    // Don't Save on both: the file stays as saved and no copy is offered again.
    titled->close();
    untitled->close();
    EXPECT_EQ(graphicsOnDisk(path), 1);
    // Closing without saving has to discard the autosaved copies too, or the next launch would
    // offer edits the user had turned down.
    EXPECT_TRUE(autosaveFolderEntries().empty());
    EXPECT_TRUE(controller.reopenAutosavedDocuments(false).empty());
}

TEST_F(LosingNothingTest, AutosaveWritesIntoTheAutosaveFolderNeverOverTheDocument) {
    const fs::path path = home.root() / "Kept.dravel";
    writeSample(path, 0, 1);
    auto doc = openDrawing(path);
    controller.addDocument(doc);
    addRectangle(*doc, 1);
    ASSERT_TRUE(doc->isDocumentEdited());
    std::optional<std::optional<fnd::Error>> done;
    doc->autosaveWithImplicitCancellability(true, [&](std::optional<fnd::Error> e) { done = e; });
    ASSERT_TRUE(runUntilDone(done));
    EXPECT_FALSE(*done);
    EXPECT_EQ(graphicsOnDisk(path), 1);
    const std::string copy = doc->autosavedContentsFileURL();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(fs::path(copy).parent_path(), home.data() / "The Zorv Group" / "ZorvDravel" / "Autosave Information");
    EXPECT_EQ(graphicsOnDisk(copy), 2);
    // The copy of an open document is not a leftover of a crash.
    EXPECT_TRUE(controller.autosavedCopies().empty());

    // Saving writes the document and retires the copy.
    bool saved = false;
    doc->saveDocumentWithCompletion([&](bool ok) { saved = ok; });
    kit::Application::shared().processEvents();
    EXPECT_TRUE(saved);
    EXPECT_EQ(graphicsOnDisk(path), 2);
    EXPECT_TRUE(autosaveFolderEntries().empty());
}

// The scheduled autosave writes a drawing a graphic a turn. A change after
// some of it was read begins it again, so the copy holds the drawing as it
// stood at one moment: every graphic where the change put it.
TEST_F(LosingNothingTest, AnAutosaveOverTurnsHoldsOneStateOfTheDrawing) {
    autosaveAGraphicATurn();
    const fs::path path = home.root() / "Turns.dravel";
    auto doc = openEditedDrawing(path, 600);
    std::optional<std::optional<fnd::Error>> done;
    int completions = 0;
    doc->autosaveWithImplicitCancellability(true, [&](std::optional<fnd::Error> e) {
        done = e;
        ++completions;
    });
    EXPECT_FALSE(done) << "written at once";
    ASSERT_TRUE(fnd::RunLoop::main().runUntil(anAutosavesTextBegun, fnd::DefaultRunLoopMode, 20, 20));
    ASSERT_TRUE(doc->isAutosavingInSteps());
    ASSERT_FALSE(done);
    moveEverything(*doc, 1000);
    ASSERT_TRUE(runUntilDone(done));
    ASSERT_FALSE(*done) << (*done)->message();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(doc->isAutosavingInSteps());
    EXPECT_FALSE(doc->hasUnautosavedChanges());
    // Each graphic where the move put it, as the document holds it now.
    std::vector<double> moved;
    for (const auto& g : doc->portfolio()->models().front()->graphics()) moved.push_back(g->bounds().origin.x);
    ASSERT_EQ(moved.size(), 601u);
    EXPECT_TRUE(leftEdgesOnDisk(doc->autosavedContentsFileURL()) == moved) << "graphics as they were before the move";
    EXPECT_EQ(graphicsOnDisk(path), 600);  // the document's file is not touched
    // Nothing of the write given up is left beside the copy.
    for (const std::string& entry : autosaveFolderEntries()) EXPECT_EQ(entry.find(".saving-"), std::string::npos) << entry;
}

// A drawing changed while every autosave over turns is under way is not left
// without a copy: after a few such autosaves given up in a row the next one is
// written at once, and holds the drawing as it stands.
TEST_F(LosingNothingTest, ADrawingChangedDuringEveryAutosaveIsStillAutosaved) {
    autosaveAGraphicATurn();
    const fs::path path = home.root() / "Never Resting.dravel";
    auto doc = openEditedDrawing(path, 300);
    std::optional<std::optional<fnd::Error>> done;
    int completions = 0;
    // A failed assertion leaves no autosave to answer into this test's locals.
    struct GiveUpAtEnd {
        kit::Document& doc;
        ~GiveUpAtEnd() { doc.abandonAutosaveInSteps(); }
    } giveUp{*doc};
    doc->autosaveWithImplicitCancellability(true, [&](std::optional<fnd::Error> e) {
        done = e;
        ++completions;
    });
    auto partWrittenOrDone = [&] { return done || anAutosavesTextBegun(); };
    int moves = 0;
    for (; moves < 8; ++moves) {
        ASSERT_TRUE(fnd::RunLoop::main().runUntil(partWrittenOrDone, fnd::DefaultRunLoopMode, 20, 20));
        if (done) break;
        moveEverything(*doc, 10);
        // Until the write sees the change and gives itself up.
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return done || !doc->isAutosavingInSteps(); },
                                                  fnd::DefaultRunLoopMode, 20, 20));
    }
    EXPECT_EQ(moves, 3) << "autosaves given up before one was written at once";
    ASSERT_TRUE(done);
    ASSERT_FALSE(*done) << (*done)->message();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(doc->hasUnautosavedChanges());
    std::vector<double> now;
    for (const auto& g : doc->portfolio()->models().front()->graphics()) now.push_back(g->bounds().origin.x);
    EXPECT_TRUE(leftEdgesOnDisk(doc->autosavedContentsFileURL()) == now) << "the copy is not the drawing as it stands";

    // The count starts again: the next autosave is written over turns.
    moveEverything(*doc, 10);
    done.reset();
    doc->autosaveWithImplicitCancellability(true, [&](std::optional<fnd::Error> e) { done = e; });
    EXPECT_FALSE(done) << "written at once";
    EXPECT_TRUE(doc->isAutosavingInSteps());
    ASSERT_TRUE(runUntilDone(done));
    EXPECT_FALSE(*done);
}

// Closing the drawing (or saving it) while its autosave is under way gives
// the autosave up: no copy, no record, no folder of a write left, and the
// file holds what the answer said.
TEST_F(LosingNothingTest, ClosingWhileTheAutosaveIsUnderWayLeavesNothingOfIt) {
    kit::testing::setAutosaveStepBudget(0);
    nativewriteinsteps::testing::setCapacity(2);
    struct Case {
        long answer;
        int onDisk;
    };
    const Case cases[] = {{kit::AlertFirstButtonReturn, 41},   // Save
                          {kit::AlertThirdButtonReturn, 40}};  // Don't Save
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const fs::path path = home.root() / "Closing While Autosaving.dravel";
        auto doc = openEditedDrawing(path, 40);
        std::optional<std::optional<fnd::Error>> done;
        doc->autosaveWithImplicitCancellability(true, [&](std::optional<fnd::Error> e) { done = e; });
        for (int turn = 0; turn < 5; ++turn) fnd::RunLoop::main().processPending(fnd::DefaultRunLoopMode);
        ASSERT_TRUE(doc->isAutosavingInSteps());
        kit::testing::setAlertResponder([&](const kit::Alert&) -> long { return c.answer; });
        bool closed = false;
        doc->canCloseDocument([&](bool ok) {
            if (ok) doc->close();
            closed = ok;
        });
        kit::Application::shared().processEvents();
        ASSERT_TRUE(closed);
        ASSERT_TRUE(done);
        ASSERT_TRUE(*done);
        EXPECT_TRUE((*done)->isUserCancelled());
        EXPECT_FALSE(doc->isAutosavingInSteps());
        EXPECT_TRUE(autosaveFolderEntries().empty());
        EXPECT_EQ(graphicsOnDisk(path), c.onDisk);
        EXPECT_TRUE(scratchFoldersBeside(path).empty());
    }
}

// An autosave over turns that fails says why, as one written at once does,
// and leaves the copy before as it was, with nothing of the failed write.
TEST_F(LosingNothingTest, AFailedAutosaveOverTurnsKeepsTheCopyBefore) {
    nativewriteinsteps::testing::setCapacity(2);
    const fs::path path = home.root() / "Failing.dravel";
    auto doc = openEditedDrawing(path, 20);
    doc->autosaveWithImplicitCancellability(false, {});
    const std::string copy = doc->autosavedContentsFileURL();
    ASSERT_EQ(graphicsOnDisk(copy), 21);
    const std::vector<std::string> before = autosaveFolderEntries();

    addRectangle(*doc, 21);
    setNativeWriteFaultInjector([](std::string_view step) -> fnd::Status {
        return step == "temporary-written" ? fnd::Status(fnd::Error::posix(ENOSPC)) : fnd::Status();
    });
    std::optional<fnd::Error> atOnce;
    doc->autosaveWithImplicitCancellability(false, [&](std::optional<fnd::Error> e) { atOnce = e; });
    ASSERT_TRUE(atOnce);
    std::optional<std::optional<fnd::Error>> done;
    doc->autosaveWithImplicitCancellability(true, [&](std::optional<fnd::Error> e) { done = e; });
    ASSERT_TRUE(runUntilDone(done));
    ASSERT_TRUE(*done);
    EXPECT_EQ((*done)->message(), atOnce->message());
    EXPECT_EQ((*done)->code, atOnce->code);
    EXPECT_TRUE(doc->hasUnautosavedChanges());
    EXPECT_EQ(doc->autosavedContentsFileURL(), copy);
    EXPECT_EQ(graphicsOnDisk(copy), 21);
    EXPECT_EQ(autosaveFolderEntries(), before);
}

TEST_F(LosingNothingTest, ClosingAnEditedDrawingAsksSaveDontSaveOrCancel) {
    struct Case {
        long answer;
        bool closes;
        int onDisk;
    };
    // Each row gives the answer, whether closing may go on, and the graphics then on disk. The
    // sample has one and the edit adds one, so Save leaves 2 and the other answers leave 1.
    const Case cases[] = {{kit::AlertFirstButtonReturn, true, 2},   // Save
                          {kit::AlertSecondButtonReturn, false, 1},  // Cancel
                          {kit::AlertThirdButtonReturn, true, 1}};   // Don't Save
    for (const Case& c : cases) {
        const fs::path path = home.root() / "Closing.dravel";
        // Writes the one-rectangle sample again at the same path, so the second graphic saved by
        // the first case does not carry over.
        writeSample(path, 3, 1);
        auto doc = openDrawing(path);
        addRectangle(*doc, 1);
        std::vector<std::string> buttons;
        // Plays the user: it notes the titles it was shown and answers for this case. It refers to
        // locals of the loop body, so every pass installs a new one.
        kit::testing::setAlertResponder([&](const kit::Alert& alert) -> long {
            buttons = alert.buttonTitles();
            return c.answer;
        });
        // An optional keeps "not asked to answer yet" apart from "may not close"; a plain bool
        // would let the Cancel case pass even if the callback never ran.
        std::optional<bool> mayClose;
        doc->canCloseDocument([&](bool ok) { mayClose = ok; });
        kit::Application::shared().processEvents();
        EXPECT_EQ(buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"})) << c.answer;
        EXPECT_EQ(mayClose, std::optional<bool>(c.closes)) << c.answer;
        EXPECT_EQ(graphicsOnDisk(path), c.onDisk) << c.answer;
    }
}

// A read-only document (the Keyboard Shortcuts card) is never written over
// from the close question: it offers Save As instead of Save, and neither a
// cancelled Save As nor Don't Save touches the file.
TEST_F(LosingNothingTest, ClosingAnEditedReadOnlyDocumentNeverSavesInPlace) {
    struct Case {
        long answer;
        std::optional<std::string> saveAs;  // the Save As panel's answer
        bool closes;
        int copyOnDisk;  // graphics in the copy, -1 for no copy
    };
    const fs::path copy = home.root() / "Copy.dravel";
    const Case cases[] = {{kit::AlertFirstButtonReturn, std::nullopt, false, -1},   // Save As, then cancelled
                          {kit::AlertFirstButtonReturn, copy.string(), true, 2},     // Save As a new file
                          {kit::AlertSecondButtonReturn, std::nullopt, false, -1},  // Cancel
                          {kit::AlertThirdButtonReturn, std::nullopt, true, -1}};   // Don't Save
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove(copy);
        const fs::path path = home.root() / "Reference.dravel";
        writeSample(path, 3, 1);
        auto doc = openDrawing(path);
        doc->setReadOnly(true);
        addRectangle(*doc, 1);
        ASSERT_TRUE(doc->isDocumentEdited());
        std::vector<std::string> buttons;
        kit::testing::setAlertResponder([&](const kit::Alert& alert) -> long {
            buttons = alert.buttonTitles();
            return c.answer;
        });
        bool panelShown = false;
        kit::testing::setSavePanelResponder([&](const kit::SavePanel&) {
            panelShown = true;
            return c.saveAs;
        });
        std::optional<bool> mayClose;
        doc->canCloseDocument([&](bool ok) { mayClose = ok; });
        kit::Application::shared().processEvents();
        kit::testing::setSavePanelResponder(nullptr);
        kit::testing::setAlertResponder(nullptr);
        EXPECT_EQ(buttons, (std::vector<std::string>{"Save As\u2026", "Cancel", "Don't Save"}));
        EXPECT_EQ(panelShown, c.answer == kit::AlertFirstButtonReturn);
        EXPECT_EQ(mayClose, std::optional<bool>(c.closes));
        EXPECT_EQ(graphicsOnDisk(path), 1) << "the read-only file was written";
        EXPECT_EQ(fs::exists(copy) ? graphicsOnDisk(copy) : -1, c.copyOnDisk);
    }
}

// Read-only belongs to the file that was opened: Save As makes an ordinary
// drawing, which the window then edits and saves; a Save As that fails
// leaves the document read-only.
TEST_F(LosingNothingTest, SaveAsFromAReadOnlyDocumentWritesAnOrdinaryEditableDrawing) {
    const fs::path path = home.root() / "Reference.dravel";
    writeSample(path, 3, 1);
    auto doc = openDrawing(path);
    doc->setReadOnly(true);
    ASSERT_TRUE(doc->writeToURL(path.string(), fnd::TypeDravel, kit::SaveOperation::Save, path.string()));
    DravelWindowController* window = showInWindow(doc);
    ASSERT_TRUE(window && window->viewModel() && window->window());
    ASSERT_TRUE(window->viewModel()->isReadOnly());
    ASSERT_NE(window->window()->title().find("[READ ONLY]"), std::string::npos);
    const auto readOnlyOnDisk = [](const fs::path& p) {
        ZDPortfolio back;
        EXPECT_TRUE(readPortfolio(back, p.string())) << p;
        return back.readOnly();
    };
    ASSERT_TRUE(readOnlyOnDisk(path));

    // A Save As into a folder that does not exist writes nothing and changes nothing.
    std::optional<fnd::Error> failed;
    doc->saveToURL((home.root() / "missing" / "Copy.dravel").string(), fnd::TypeDravel, kit::SaveOperation::SaveAs,
                   [&](std::optional<fnd::Error> e) { failed = e; });
    EXPECT_TRUE(failed.has_value());
    EXPECT_TRUE(doc->readOnly());
    EXPECT_TRUE(window->viewModel()->isReadOnly());

    const fs::path copy = home.root() / "Copy.dravel";
    bool saved = false;
    doc->saveToURL(copy.string(), fnd::TypeDravel, kit::SaveOperation::SaveAs,
                   [&](std::optional<fnd::Error> e) { saved = !e; });
    kit::Application::shared().processEvents();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(readOnlyOnDisk(copy)) << "the copy carries the read-only flag";
    EXPECT_TRUE(readOnlyOnDisk(path)) << "the opened file lost its flag";
    EXPECT_FALSE(doc->readOnly());
    EXPECT_FALSE(window->viewModel()->isReadOnly());
    EXPECT_EQ(window->window()->title().find("READ ONLY"), std::string::npos) << window->window()->title();

    // The copy is edited and saved in place like any drawing.
    addRectangle(*doc, 1);
    kit::MenuItem save("Save", "saveDocument:", "s");
    EXPECT_TRUE(doc->validateMenuItem(save));
    doc->saveDocument(nullptr);
    kit::Application::shared().processEvents();
    EXPECT_EQ(graphicsOnDisk(copy), 2);
    EXPECT_EQ(graphicsOnDisk(path), 1);
}

// A run of arrow keys is one undo step, registered at its first key. A save
// or an autosave in the middle of the run takes the state the keys made so far;
// the keys after it still edit the document, so it asks before closing and
// is autosaved again, and nothing they moved is lost.
TEST_F(LosingNothingTest, ArrowKeysAfterASaveInTheirRunStillEditTheDocument) {
    struct Case {
        const char* name;
        bool autosave;
    };
    for (const Case& c : {Case{"save", false}, Case{"autosave", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path path = home.root() / (std::string("Nudged ") + c.name + ".dravel");
        writeSample(path, 3, 1);
        auto doc = openDrawing(path);
        DravelWindowController* wc = showInWindow(doc);
        ASSERT_TRUE(wc && wc->graphicView() && wc->graphicView()->selection());
        kit::Window* window = wc->window();
        ASSERT_TRUE(window->makeFirstResponder(wc->graphicView()));
        std::shared_ptr<ZDModel> canvas = wc->viewModel()->currentModel();
        std::vector<std::shared_ptr<Graphic>> all;
        for (Graphic* g : canvas->allGraphics())
            if (!g->group()) all.push_back(g->shared_from_this());
        wc->graphicView()->selection()->clearAndSelectGraphics(all);
        const std::shared_ptr<Graphic> first = canvas->graphics().front();
        const double x0 = first->bounds().origin.x;
        const std::string right = kit::utf8FromCodePoint(kit::FunctionKey::RightArrow);
        auto press = [&](int times) {
            for (int i = 0; i < times; ++i)
                kit::Application::shared().postEvent(kit::Event::key(kit::EventType::KeyDown, right, right,
                                                                      kit::EventModifierFlags::Function, 0, false, window));
            kit::Application::shared().processEvents();
        };
        press(1);
        ASSERT_TRUE(doc->isDocumentEdited());
        if (c.autosave) {
            doc->autosaveWithImplicitCancellability(false, {});
            ASSERT_FALSE(doc->hasUnautosavedChanges());
        } else {
            doc->saveDocument(nullptr);
            kit::Application::shared().processEvents();
            ASSERT_FALSE(doc->isDocumentEdited());
        }
        press(5);  // within the run: no pause between the keys
        ASSERT_DOUBLE_EQ(first->bounds().origin.x, x0 + 6);
        EXPECT_TRUE(doc->hasUnautosavedChanges()) << "the keys after the save are not autosaved";
        if (!c.autosave) {
            EXPECT_TRUE(doc->isDocumentEdited()) << "the keys after the save would close without asking";
            // Undo takes back the keys after the save, and leaves what was saved.
            doc->undoManager()->undo();
            EXPECT_FALSE(doc->isDocumentEdited());
            EXPECT_DOUBLE_EQ(first->bounds().origin.x, x0 + 1);
            doc->undoManager()->redo();
        }
        doc->autosaveWithImplicitCancellability(false, {});
        ASSERT_FALSE(doc->autosavedContentsFileURL().empty());
        const std::vector<double> copy = leftEdgesOnDisk(doc->autosavedContentsFileURL());
        ASSERT_FALSE(copy.empty());
        EXPECT_EQ(copy.front(), x0 + 6);
    }
}

// Reverting to the saved file throws the changes away, and the autosaved
// copy that holds them with them: a launch after a crash reopens nothing.
TEST_F(LosingNothingTest, RevertToSavedRetiresTheAutosavedCopyOfTheChanges) {
    const fs::path path = home.root() / "Reverted.dravel";
    writeSample(path, 0, 1);
    auto doc = openDrawing(path);
    controller.addDocument(doc);
    addRectangle(*doc, 1);
    doc->autosaveWithImplicitCancellability(false, {});
    const std::string copy = doc->autosavedContentsFileURL();
    ASSERT_FALSE(copy.empty());
    ASSERT_EQ(graphicsOnDisk(copy), 2);
    ASSERT_TRUE(doc->revertToContentsOfURL(path.string(), fnd::TypeDravel));
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_TRUE(doc->autosavedContentsFileURL().empty());
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(autosaveFolderEntries().empty());
    EXPECT_TRUE(controller.autosavedCopies().empty());
    EXPECT_EQ(graphicsOnDisk(path), 1);
}

TEST_F(LosingNothingTest, ViewTogglesDoNotEditTheDocument) {
    const fs::path path = home.root() / "Toggles.dravel";
    writeSample(path, 3, 1);
    auto doc = openDrawing(path);
    DravelWindowController* window = showInWindow(doc);
    ASSERT_TRUE(window);
    fnd::UndoManager* um = doc->undoManager();
    window->toggleRulers(nullptr);
    um->endAutomaticGroupIfOpen();
    window->toggleOutlineSidebar(nullptr);
    um->endAutomaticGroupIfOpen();
    window->toggleOutlineSidebar(nullptr);
    um->endAutomaticGroupIfOpen();
    EXPECT_FALSE(doc->isDocumentEdited());
    // The rulers switch is still undoable, and its undo edits nothing either.
    // Its step has a name, never a bare "Undo".
    ASSERT_TRUE(um->canUndo());
    const bool rulers = window->viewModel()->rulersVisible();
    EXPECT_EQ(um->undoActionName(), "Show Rulers Change");
    um->undo();
    EXPECT_NE(window->viewModel()->rulersVisible(), rulers);
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(um->redoActionName(), "Show Rulers Change");
    um->redo();
    EXPECT_EQ(window->viewModel()->rulersVisible(), rulers);
    EXPECT_FALSE(doc->isDocumentEdited());
    // The grid, page breaks and guides are view settings kept in the file:
    // each switch leaves the document unedited; the grid's and the page
    // breaks' are undoable, showing guides leaves nothing to undo.
    GraphicView* view = window->graphicView();
    ASSERT_TRUE(view);
    ZDModel* canvas = doc->portfolio()->models().front().get();
    ZDPortfolio* portfolio = doc->portfolio().get();
    struct Toggle {
        const char* name;
        void (GraphicView::*action)(kit::Object*);
        std::function<bool()> on;
        bool undoable;
        const char* undoName;
    };
    const Toggle toggles[] = {
        {"grid", &GraphicView::showsGridMenuAction, [&] { return canvas->gridInfo().showsGrid; }, true, "Show Grid Change"},
        {"page breaks", &GraphicView::togglePageBreaks, [&] { return portfolio->pageBreaksVisible(); }, true,
         "Show Page Breaks Change"},
        {"guides", &GraphicView::showGuides, [&] { return portfolio->showGuides(); }, false, nullptr},
    };
    for (const Toggle& t : toggles) {
        const bool before = t.on();
        const std::size_t steps = um->undoStackDepth();
        (view->*t.action)(nullptr);
        um->endAutomaticGroupIfOpen();
        EXPECT_NE(t.on(), before) << t.name;
        EXPECT_FALSE(doc->isDocumentEdited()) << t.name;
        EXPECT_EQ(um->undoStackDepth(), steps + (t.undoable ? 1 : 0)) << t.name;
        if (!t.undoable) continue;
        EXPECT_EQ(um->undoActionName(), t.undoName) << t.name;
        um->undo();
        EXPECT_EQ(um->redoActionName(), t.undoName) << t.name;
        EXPECT_EQ(t.on(), before) << t.name;
        um->redo();
        EXPECT_NE(t.on(), before) << t.name;
        EXPECT_FALSE(doc->isDocumentEdited()) << t.name;
    }
    // A real change after it still edits the document, and undoing it un-edits it.
    addRectangle(*doc, 0);
    EXPECT_TRUE(doc->isDocumentEdited());
    um->undo();
    EXPECT_FALSE(doc->isDocumentEdited());
    // The next save keeps the grid as shown.
    ASSERT_TRUE(canvas->gridInfo().showsGrid);
    bool saved = false;
    doc->saveDocumentWithCompletion([&](bool ok) { saved = ok; });
    kit::Application::shared().processEvents();
    ASSERT_TRUE(saved);
    ZDPortfolio onDisk;
    ASSERT_TRUE(readPortfolio(onDisk, path.string()));
    EXPECT_TRUE(onDisk.models().front()->gridInfo().showsGrid);
}

TEST(AutosavingDelay, ThirtySecondsUnlessTheDefaultsSayOtherwise) {
    struct Case {
        std::optional<double> stored;
        double expected;
    };
    // A missing value gives 30, while a stored 0 stays 0, so absent and zero are told apart.
    // Negative values are raised to 0: -3 becomes 0.
    const Case cases[] = {{std::nullopt, 30}, {5, 5}, {120.5, 120.5}, {0, 0}, {-3, 0}};
    for (const Case& c : cases) {
        fnd::UserDefaults defaults("");
        if (c.stored) defaults.setDouble(AutosavingDelayKey, *c.stored);
        EXPECT_DOUBLE_EQ(autosavingDelayFromDefaults(defaults), c.expected) << c.stored.value_or(-1);
    }
}

}  // namespace

namespace {

// The system's temporary folder on a memory file system (another device
// than the user's data) while a test runs; empty when there is none.
struct TemporaryFolderElsewhere {
    // If the folder cannot be made, the member folder stays empty and TMPDIR is left alone; the
    // destructor and the test both take that as unavailable. The process id in the name keeps
    // tests running side by side apart.
    TemporaryFolderElsewhere() {
        const fs::path shm = fs::path("/dev/shm") / ("zd-tmp-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(shm, ec);
        if (ec) return;
        const char* old = std::getenv("TMPDIR");
        // The value is copied into a string before setenv runs, since that call may invalidate the
        // pointer from getenv. The optional also tells an unset variable from an empty one, so the
        // destructor can restore either state.
        saved = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", shm.c_str(), 1);
        folder = shm;
    }
    ~TemporaryFolderElsewhere() {
        if (folder.empty()) return;
        if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
        else ::unsetenv("TMPDIR");
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::optional<std::string> saved;
};

TEST_F(LosingNothingTest, FormatChangeAndMoveToTrashWorkWithTheTemporaryFolderElsewhere) {
    TemporaryFolderElsewhere tmp;
    if (tmp.folder.empty()) GTEST_SKIP() << "no memory file system";
    // Confirms that the standard library really picks up the changed variable; otherwise the rest
    // would run against the ordinary temporary folder and show nothing.
    ASSERT_EQ(fs::temp_directory_path(), tmp.folder);
    const fs::path trash = home.data() / "Trash";
    for (int code : {3, 2}) {  // a single file and a package
        // Each form has its own file name, so the second copy does not meet the first one's name
        // in the trash.
        const fs::path path = home.root() / (code == 2 ? "Plan.dravel" : "Flat.dravel");
        writeSample(path, code, 2);
        ASSERT_TRUE(ZDDocumentController::copyFileToTrash(path.string())) << code;
        EXPECT_TRUE(fs::exists(path)) << "the file itself stays";
        EXPECT_EQ(graphicsOnDisk(trash / "files" / path.filename()), 2) << code;
    }
    // Nothing is left staged in the trash's folder.
    for (auto& e : fs::directory_iterator(trash))
        EXPECT_TRUE(e.path().filename() == "files" || e.path().filename() == "info") << e.path();

    // A document on the memory file system goes to the trash whole.
    const fs::path away = tmp.folder / "Away.dravel";
    // When the memory file system and the trash lie on different devices, a plain rename between
    // them is impossible, so the package has to be copied over in full before the original goes.
    // Unlike copyFileToTrash above, this call takes the document away.
    writeSample(away, 2, 1);
    auto moved = kit::Workspace::shared().recycleURLs({away.string()});
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_FALSE(fs::exists(away));
    EXPECT_EQ(graphicsOnDisk(trash / "files" / "Away.dravel"), 1);
}

}  // namespace

namespace {

TEST_F(LosingNothingTest, FileExportOpensTheExportSheetThatWritesTheChosenFormat) {
    fnd::UserDefaults defaults("");
    DravelAppDelegate app(defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), "");
    auto menu = ZDMakeMainMenu(app);
    // The title ends in the single ellipsis character, so a search with three full stops would not
    // find the item.
    kit::MenuItem* item = apptest::findMenuItem(*menu, "Export\u2026");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->action(), kit::Selector("export:"));

    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    controller.addDocument(doc);
    addRectangle(*doc, 0);
    doc->makeWindowControllers();
    doc->showWindows();
    DravelWindowController* window = doc->frontDravelWindowController();
    ASSERT_TRUE(window);
    window->window()->makeKeyAndOrderFront();
    kit::Application::shared().processEvents();
    // No target is given, so the action has to find its receiver along the responder chain; that
    // is why the window was made key and events were processed first.
    ASSERT_TRUE(kit::Application::shared().sendAction(item->action(), nullptr, item));
    ExportViewController* sheet = window->exportViewController();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->selectFormatWithType(fnd::TypePDF));
    const fs::path out = home.root() / "Exported.pdf";
    // Answers the save panel with the chosen path, so no dialog waits for a person.
    kit::testing::setSavePanelResponder([&](const kit::SavePanel&) { return std::optional<std::string>(out.string()); });
    sheet->chooseFileAndExport();
    // Cleared here because the responder refers to a local of this test and TearDown does not
    // reset this hook.
    kit::testing::setSavePanelResponder(nullptr);
    kit::Application::shared().processEvents();
    std::ifstream in(out, std::ios::binary);
    // Starts as four zero bytes, so a missing or shorter file cannot match. A PDF file begins with
    // the characters %PDF.
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

}  // namespace

namespace {

TEST_F(LosingNothingTest, TheStencilsAndSidebarButtonsShowAndHideWhatTheySay) {
    fnd::UserDefaults defaults("");
    defaults.setInteger(StencilBrowserDisplayPreference, 3);  // stencils in the canvas sidebar
    DravelAppDelegate app(defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), "");
    kit::Application::shared().setDelegate(&app);
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    controller.addDocument(doc);
    doc->makeWindowControllers();
    doc->showWindows();
    DravelWindowController* window = doc->frontDravelWindowController();
    ASSERT_TRUE(window);
    window->window()->makeKeyAndOrderFront();
    kit::Application::shared().processEvents();
    kit::Toolbar* toolbar = kit::windowToolbar(*window->window());
    ASSERT_TRUE(toolbar);
    // Sends the item's action to the item's own target, as a click would. ADD_FAILURE with a
    // returned false takes the place of ASSERT, which cannot be used in a function that returns a
    // value.
    auto press = [&](const std::string& identifier) {
        for (const auto& item : toolbar->items())
            if (item->itemIdentifier() == identifier)
                return kit::Application::shared().sendAction(item->action(), item->target(), item.get());
        ADD_FAILURE() << "no toolbar item " << identifier;
        return false;
    };
    ZDCanvasController* sidebar = window->canvasController();
    ASSERT_TRUE(sidebar);
    // Starts from a hidden sidebar, so the first press has to open it as well as switch it to the
    // stencils, view type 4.
    window->setIsShowingOutlineSidebar(false);
    ASSERT_TRUE(press("ShowStencils"));
    EXPECT_TRUE(window->isShowingOutlineSidebar());
    EXPECT_EQ(sidebar->viewType(), 4);
    ASSERT_TRUE(press("ShowStencils"));
    EXPECT_EQ(sidebar->viewType(), 0) << "a second press returns to the canvas list";
    EXPECT_TRUE(window->isShowingOutlineSidebar());

    ASSERT_TRUE(press("Sidebar"));
    EXPECT_FALSE(window->isShowingOutlineSidebar());
    ASSERT_TRUE(press("Sidebar"));
    EXPECT_TRUE(window->isShowingOutlineSidebar());
    EXPECT_FALSE(doc->isDocumentEdited());
    // The delegate is a local of this test, so the shared application must let go of it before it
    // is destroyed.
    kit::Application::shared().setDelegate(nullptr);
}

}  // namespace

namespace {

// Closing the last window ends the program once its document is closed;
// runs in a child process, since it ends the shared application.
void closeTheOnlyWindow(bool keepAStencilOpen) {
    apptest::TempHome home;
    auto controller = ZDMakeApplicationController();
    kit::Application& app = kit::Application::shared();
    app.setDelegate(controller.get());
    app.finishLaunching();
    auto& documents = kit::DocumentController::shared();
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    documents.addDocument(doc);
    doc->makeWindowControllers();
    doc->showWindows();
    // The stencil gets no window, so what keeps the program running in this case is the open
    // document alone.
    if (keepAStencilOpen) documents.addDocument(ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil));
    app.processEvents();
    doc->windowForSheet()->performClose(nullptr);
    // The end may take a few turns of the event loop to arrive. Five turns bound the wait, so the
    // case that must not terminate comes to an end too.
    for (int i = 0; i < 5 && !app.hasTerminated(); ++i) app.processEvents();
    // Reports through the exit code, 0 for ended and 3 for still running, and leaves at once
    // without running destructors or exit handlers.
    std::_Exit(app.hasTerminated() ? 0 : 3);
}

TEST(LastWindow, ClosingItEndsTheProgramUnlessADocumentIsStillOpen) {
    // In this style the child runs the test program afresh instead of going on from a fork, so the
    // shared application starts unused in each case.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(closeTheOnlyWindow(false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(closeTheOnlyWindow(true), ::testing::ExitedWithCode(3), "");
}

}  // namespace

namespace {

TEST(NormalQuit, LeavesNoAutosavedCopyToReopen) {
    apptest::TempHome home;
    auto controller = ZDMakeApplicationController();
    auto& documents = kit::DocumentController::shared();
    const fs::path path = home.root() / "Undone.dravel";
    writeSample(path, 3, 1);
    auto doc = openDrawing(path);
    documents.addDocument(doc);
    // Edited, autosaved, then undone: unedited, so quitting asks nothing.
    addRectangle(*doc, 1);
    doc->autosaveWithImplicitCancellability(false, {});
    // Proves there is a copy to remove; without it the empty folder at the end would say nothing
    // about quitting.
    ASSERT_FALSE(doc->autosavedContentsFileURL().empty());
    doc->undoManager()->undo();
    ASSERT_FALSE(doc->isDocumentEdited());
    // The two delegate calls are made by hand in the order of a quit, question first and farewell
    // second, so the test process itself goes on.
    EXPECT_EQ(controller->applicationShouldTerminate(kit::Application::shared()), kit::TerminateReply::Now);
    controller->applicationWillTerminate(kit::Application::shared());
    EXPECT_TRUE(autosaveFolderEntries().empty());
    EXPECT_TRUE(documents.autosavedCopies().empty());
    EXPECT_EQ(graphicsOnDisk(path), 1);
    doc->close();
    // Swaps out the shared controller installed by ZDMakeApplicationController, so later tests in
    // this process do not inherit its state.
    kit::DocumentController::setShared(std::make_unique<kit::DocumentController>());
}

// Quit, or a window's close, while a text is being edited: what was typed is
// a change, so it is asked about, and Save writes it (the editing session
// was not yet a step of the document's undo, and the document looked
// unchanged).
void typeWhileEditingThenEnd(bool quit) {
    apptest::TempHome home;
    auto controller = ZDMakeApplicationController();
    auto& documents = kit::DocumentController::shared();
    const fs::path path = home.root() / "Typed.dravel";
    writeSample(path, 3, 1);
    auto doc = openDrawing(path);
    documents.addDocument(doc);
    doc->makeWindowControllers();
    doc->showWindows();
    kit::Application::shared().processEvents();
    DravelWindowController* wc = doc->frontDravelWindowController();
    ASSERT_TRUE(wc && wc->graphicView());
    Graphic& shape = *doc->portfolio()->models().front()->graphics().front();
    ASSERT_NE(shape.textArea(), nullptr);
    GraphTextView* editor = wc->graphicView()->startEditingText(shape.textArea());
    ASSERT_NE(editor, nullptr);
    editor->insertText("zz");
    kit::Application::shared().processEvents();
    ASSERT_EQ(editor->string(), "zz");
    ASSERT_FALSE(doc->isDocumentEdited()) << "the editing session is not yet a change of the document";

    std::vector<std::string> asked;
    kit::testing::setAlertResponder([&](const kit::Alert& alert) -> long {
        asked.push_back(alert.messageText());
        return kit::AlertFirstButtonReturn;  // Save
    });
    if (quit) {
        const kit::TerminateReply reply = controller->applicationShouldTerminate(kit::Application::shared());
        EXPECT_EQ(reply, kit::TerminateReply::Later) << "Quit at once, as if nothing had changed";
    } else {
        // The window's close asks the document whether it may close.
        doc->canCloseDocument([](bool) {});
    }
    const bool saved = fnd::RunLoop::main().runUntil([&] { return !asked.empty() && !doc->isDocumentEdited(); },
                                                     fnd::DefaultRunLoopMode, 10, 20);
    kit::testing::setAlertResponder(nullptr);
    EXPECT_TRUE(saved) << "asked " << asked.size() << ", edited " << doc->isDocumentEdited();
    EXPECT_EQ(asked.size(), 1u);
    ZDPortfolio onDisk;
    ASSERT_TRUE(readPortfolio(onDisk, path.string()));
    ASSERT_FALSE(onDisk.models().empty() || onDisk.models().front()->graphics().empty());
    const TextArea* text = onDisk.models().front()->graphics().front()->textArea();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->string(), "zz");
    doc->close();
    kit::DocumentController::setShared(std::make_unique<kit::DocumentController>());
}

TEST(WhileEditingText, QuitAndClosingAskAboutWhatWasTypedAndSaveWritesIt) {
    {
        SCOPED_TRACE("Quit");
        typeWhileEditingThenEnd(true);
    }
    {
        SCOPED_TRACE("the window closed");
        typeWhileEditingThenEnd(false);
    }
}

}  // namespace

namespace {

// The launch of the program's controller: autosaving starts, a save cut
// short beside a recent document is put back, and an autosaved copy left by
// a crash comes back as an edited document with its window.
TEST(Launch, SetsAutosavingPutsBackCutShortSavesAndReopensAutosavedCopies) {
    apptest::TempHome home;
    const fs::path recent = home.root() / "Recent.dravel";
    const fs::path scratch = home.root() / ".Recent.dravel.saving-Ab12Cd";
    fs::create_directories(scratch);
    // Only the set-aside drawing exists, nothing at the recent path, so finding 3 graphics there
    // after the launch shows the recovery ran.
    writeSample(scratch / "Recent.dravel.previous", 2, 3);
    const fs::path edited = home.root() / "Edited.dravel";
    writeSample(edited, 3, 1);
    {
        // What a run killed after an autosave leaves behind.
        auto doc = openDrawing(edited);
        addRectangle(*doc, 1);
        doc->autosaveWithImplicitCancellability(false, {});
        ASSERT_FALSE(doc->autosavedContentsFileURL().empty());
        doc->setAutosavedContentsFileURL("");  // not removed: as if the process had died
    }
    auto controller = ZDMakeApplicationController();
    auto& documents = kit::DocumentController::shared();
    // Noted before finishLaunching, because the launch looks for saves cut short beside the recent
    // documents.
    documents.noteNewRecentDocumentURL(recent.string());
    kit::Application& app = kit::Application::shared();
    app.setDelegate(controller.get());
    app.finishLaunching();
    app.processEvents();

    EXPECT_DOUBLE_EQ(documents.autosavingDelay(), 30);
    EXPECT_EQ(graphicsOnDisk(recent), 3);
    EXPECT_FALSE(fs::exists(scratch));
    // Exactly one document: the recent drawing is put back on disk but not opened, and the
    // autosaved one is.
    ASSERT_EQ(documents.documents().size(), 1u);
    const auto& back = documents.documents().front();
    // The reopened document goes by the path of its own file, not that of the copy, so a later
    // save lands where the user expects it.
    EXPECT_EQ(back->fileURL(), edited.string());
    EXPECT_EQ(graphicCount(*back), 2u);
    EXPECT_TRUE(back->isDocumentEdited());
    EXPECT_FALSE(back->windowControllers().empty());
    EXPECT_EQ(graphicsOnDisk(edited), 1);
    app.setDelegate(nullptr);
}

}  // namespace
