// Saving over a file that another program wrote since the document read or
// saved it, with the question shown as the desktop's message box on Qt's real
// event loop and answered by its keys and buttons: Return and Escape cancel,
// "Save Anyway" writes over the file, "Revert" reads it again (asking first
// when the document is edited), and a file nobody else touched saves without
// a word. An autosave in place never writes over such a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "KitTestEnvironment.h"
#include "foundation/FileTypes.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/DialogSupport.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "support/RealLoopSteps.h"

namespace fs = std::filesystem;
using namespace kit;
using testsupport::RealLoopSteps;

namespace {

// Both texts are compared whole with the message of the box on the screen, so one changed
// character leaves the step in shown() waiting. kRevert also holds the document's name, "drawing",
// which is the name of the test's file without its extension.
const std::string kChanged = "The file has been changed by another application since you opened or saved it.";
const std::string kRevert = "Do you want to revert to the most recently saved version of the document “drawing”?";

// Returns the whole file byte for byte. A file that can't be opened gives an empty string and no
// error, so a comparison with an expected text still fails cleanly.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Another program writing the file: new contents, and a modification time
// apart from ours even on a file system with coarse times.
void writeElsewhere(const fs::path& p, const std::string& contents, int secondsLater = 5) {
    // The time has to be read before the write, which sets it to the present. The file must exist
    // already, or last_write_time throws. The new time counts from the old one, not from now: a
    // file last written at 12:00:00 ends up at 12:00:05, however fast the test runs.
    const auto before = fs::last_write_time(p);
    // The stream is a temporary, closed at the end of this statement. Were it still open on the
    // next line, its late flush could move the modification time again. Truncating rewrites the
    // same file in its folder, so the folder's own time stays put.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << contents;
    fs::last_write_time(p, before + std::chrono::seconds(secondsLater));
}

// A document whose whole content is one string, which the steps read and change directly. The
// inPlace flag lets a single test switch autosaving in place on after the document is open.
class TextDocument : public Document {
public:
    std::string text;
    bool inPlace = false;
    fnd::Status readFromData(const std::string& data, const std::string&) override {
        text = data;
        return {};
    }
    fnd::Result<std::string> dataOfType(const std::string&) override { return text; }
    bool autosavesInPlace() const override { return inPlace; }
    // The check for an empty list keeps a second call from adding another window controller.
    void makeWindowControllers() override {
        if (windowControllers().empty()) addWindowController(std::make_unique<WindowController>());
    }
    // Changes the text and registers the way back. The old text is captured by value: going from
    // "ours" to "ours, edited" leaves an action that calls edit("ours"), which registers its own
    // opposite in turn. Nothing here marks the document as edited; the tests count on that
    // following from the registration with the undo manager.
    void edit(const std::string& t) {
        std::string old = text;
        text = t;
        undoManager()->registerUndo(this, [this, old] { edit(old); });
        undoManager()->endAutomaticGroupIfOpen();
    }
};

// A package: a folder holding the text in data.plist.
class PackageDocument : public TextDocument {
public:
    // Reads data.plist inside the folder and hands its bytes to the inherited readFromData(), so
    // text is filled the same way as for a plain file. Without a readable data.plist the result is
    // ENOENT, reported for the package's path.
    fnd::Status readFromURL(const std::string& path, const std::string& type) override {
        std::ifstream in(fs::path(path) / "data.plist", std::ios::binary);
        if (!in) return fnd::Error::posix(ENOENT, path);
        std::ostringstream ss;
        ss << in.rdbuf();
        return readFromData(ss.str(), type);
    }
    // Creating the Images folder creates the package folder above it too, and folders that exist
    // already are left alone. Other files in the package are not touched.
    fnd::Status writeToURL(const std::string& path, const std::string&, SaveOperation, const std::string&) override {
        fs::create_directories(fs::path(path) / "Images");
        std::ofstream(fs::path(path) / "data.plist", std::ios::binary) << text;
        return {};
    }
};

// The steps of a test run one after another on the event loop and pass their results on through
// these members. A step that starts a save expects saved to be empty, so the steps reset it after
// checking it.
class FileChangedElsewhereRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Timers have to run by real time here, since the message boxes are shown and answered on
        // the real event loop.
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        // The tests find, type into and press the boxes actually shown, so showing them has to be
        // on before a step runs; TearDown turns it off again.
        kit::testing::setShowsAlertBoxes(true);
        ::alarm(60);
        // The process id keeps tests that run at the same time in processes of their own out of
        // each other's folder. Removing the folder first clears what an earlier process with the
        // same id may have left.
        dir = fs::temp_directory_path() / ("kitchanged-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        defaults = std::make_unique<fnd::UserDefaults>("");
        // A new shared controller starts without the documents and registered classes of an
        // earlier test.
        DocumentController::setShared(std::make_unique<DocumentController>());
        DocumentController::shared().setUserDefaults(defaults.get());
        // Opening drawing.txt has to yield a TextDocument, because open() casts to that class and
        // would otherwise leave doc null.
        DocumentController::shared().registerDocumentClass(fnd::TypePlainText,
                                                           [] { return std::make_shared<TextDocument>(); });
        file = dir / "drawing.txt";
        std::ofstream(file, std::ios::binary) << "ours";
    }
    void TearDown() override {
        ::alarm(0);
        kit::testing::setShowsAlertBoxes(false);
        // The controller was given a plain pointer to defaults, which the fixture owns. Replacing
        // the controller here means that the shared one no longer holds that pointer when the
        // fixture's members are destroyed.
        DocumentController::setShared(std::make_unique<DocumentController>());
        fs::remove_all(dir);
        KitTest::TearDown();
    }
    // The first step: the document opened with its window.
    RealLoopSteps::Step open() {
        // The steps are put in a list before the loop runs, so the work sits in a lambda that
        // reads file only when its turn comes. A test may therefore still change file after SetUp.
        // If opening fails, doc stays null and the wait in opened() is not met.
        return [this] {
            DocumentController::shared().openDocumentWithContentsOfURL(
                file.string(), true, [this](std::shared_ptr<Document> d, bool, std::optional<fnd::Error>) {
                    doc = std::dynamic_pointer_cast<TextDocument>(d);
                });
        };
    }
    RealLoopSteps::Step opened() {
        // The conditions go from left to right, so a document that has not arrived yet, or has no
        // window yet, means waiting on and not a null access.
        return RealLoopSteps::until([this] { return doc && doc->windowForSheet() && doc->windowForSheet()->isVisible(); },
                                    "the document's window");
    }
    RealLoopSteps::Step save() {
        // The completion may come in a later turn, after a question was answered, so the result
        // goes into saved and not back to the caller. A value left over from an earlier save would
        // let answered() pass before this one has finished.
        return [this] { doc->saveDocumentWithCompletion([this](bool did) { saved = did; }); };
    }
    RealLoopSteps::Step shown(const std::string& message) {
        // Waits for exactly one box with exactly this text. A second box beside it, or a different
        // question, does not count. The message is captured by value because the step runs after
        // this function has returned.
        return RealLoopSteps::until(
            [message] {
                const auto boxes = kit::testing::shownAlertBoxes();
                return boxes.size() == 1 && boxes[0] == message;
            },
            "the question \"" + message + "\"");
    }
    RealLoopSteps::Step answered() {
        // Both halves are needed: the result must be in, and the box must be gone, since the
        // following shown() accepts its question only when it is the single box on the screen.
        return RealLoopSteps::until([this] { return saved.has_value() && kit::testing::shownAlertBoxes().empty(); },
                                    "the answer to the save");
    }

    fs::path dir, file;
    std::unique_ptr<fnd::UserDefaults> defaults;
    std::shared_ptr<TextDocument> doc;
    // Empty while a save is undecided, true once the file was written, false when it was not,
    // which covers Revert as well as Cancel.
    std::optional<bool> saved;
};

// Takes one document through each answer in turn: no question, Return, Escape, "Save Anyway", no
// question again, and Cancel on an unedited document. The steps build on each other, since each
// starts from the file and text the one before it left behind.
TEST_F(FileChangedElsewhereRealLoop, SaveAsksBeforeWritingOverItAndOnlyThen) {
    if (Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    // The steps fill these by reference, which works because runRealLoopSteps() returns only after
    // the loop has run, while the locals still exist.
    std::vector<std::string> shownWhenUntouched;
    bool asksAboveWindow = false;
    std::optional<bool> afterReturn, afterEscape;
    testsupport::runRealLoopSteps(
        app, {open(), opened(),
              // Nobody else wrote the file: saved without a question.
              [&] { doc->edit("ours, edited"); }, save(),
              [&] {
                  // No answered() stands before this step. The save must be complete by the next
                  // step, so a question holding it up would show here as a box and a missing
                  // result.
                  shownWhenUntouched = kit::testing::shownAlertBoxes();
                  EXPECT_EQ(saved, std::optional<bool>(true));
                  EXPECT_EQ(slurp(file), "ours, edited");
                  saved.reset();
                  writeElsewhere(file, "theirs");
                  doc->edit("ours again");
              },
              save(), shown(kChanged),
              [&] {
                  // Has to be looked up while the box is still on the screen, before the next line
                  // answers it.
                  asksAboveWindow = kit::testing::isShownAlertBoxOver(kChanged, *doc->windowForSheet());
                  EXPECT_TRUE(dialogs::typeIntoShownAlert("\r"));  // Return: the default answer
              },
              answered(),
              [&] {
                  afterReturn = saved;
                  EXPECT_EQ(slurp(file), "theirs") << "Return wrote over the other program's version";
                  // A cancelled save leaves the document edited, with "ours again" still to be
                  // written by the saves below.
                  EXPECT_TRUE(doc->isDocumentEdited());
                  saved.reset();
              },
              save(), shown(kChanged), [&] { EXPECT_TRUE(dialogs::typeIntoShownAlert("\x1b")); }, answered(),
              [&] {
                  afterEscape = saved;
                  EXPECT_EQ(slurp(file), "theirs") << "Escape wrote over the other program's version";
                  saved.reset();
              },
              save(), shown(kChanged), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Save Anyway")); },
              answered(),
              [&] {
                  EXPECT_EQ(saved, std::optional<bool>(true));
                  EXPECT_EQ(slurp(file), "ours again");
                  EXPECT_FALSE(doc->isDocumentEdited());
                  saved.reset();
                  // The file is the document's own again: the next save does not ask.
                  doc->edit("ours, third");
              },
              save(),
              [&] {
                  EXPECT_TRUE(kit::testing::shownAlertBoxes().empty());
                  EXPECT_EQ(saved, std::optional<bool>(true));
                  EXPECT_EQ(slurp(file), "ours, third");
                  saved.reset();
                  // Same size, later time: still another program's file. An
                  // unedited document asks too.
                  writeElsewhere(file, "THEIRS, THIRD");
              },
              save(), shown(kChanged), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Cancel")); },
              answered(),
              [&] {
                  // Cancel means the same for a document without edits: no write, and false as the
                  // result.
                  EXPECT_EQ(saved, std::optional<bool>(false));
                  EXPECT_EQ(slurp(file), "THEIRS, THIRD");
              },
              [] {}});
    EXPECT_TRUE(shownWhenUntouched.empty());
    EXPECT_TRUE(asksAboveWindow) << "the question is not a sheet of the document's window";
    // An optional that was never set differs from one holding false, so these two checks also fail
    // when the loop ended before the steps that fill them.
    EXPECT_EQ(afterReturn, std::optional<bool>(false));
    EXPECT_EQ(afterEscape, std::optional<bool>(false));
}

// Another program writing inside a package leaves the folder's own times as
// they were: rewriting data.plist in place (the same file, longer or only
// later), or a file added in a folder inside. Each is asked about.
TEST_F(FileChangedElsewhereRealLoop, PackageAsksWhenAFileInsideWasWrittenInPlace) {
    if (Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    fs::remove(file);
    // The step from open() reads file when it runs, so pointing it at the package here is enough
    // to have the package opened.
    file = dir / "drawing.dravel";
    // Images has to exist before the document is opened. Were it created later, the package folder
    // itself would gain an entry and its time would move, which is just what the cases must avoid.
    fs::create_directories(file / "Images");
    std::ofstream(file / "data.plist", std::ios::binary) << "ours";
    auto type = fnd::typeForFile(file.string(), true);
    ASSERT_TRUE(type.ok());
    // PackageDocument derives from TextDocument, so the cast in open() and the member doc serve
    // for packages too.
    DocumentController::shared().registerDocumentClass(*type, [] { return std::make_shared<PackageDocument>(); });
    const fs::path data = file / "data.plist";
    struct Case {
        const char* what;
        std::function<void()> elsewhere;
        // Empty for a case that leaves data.plist alone; the comparison with this text is then
        // skipped.
        std::string theirs;  // data.plist as the other program left it
    };
    const std::vector<Case> cases = {
        {"data.plist rewritten in place, longer", [&] { writeElsewhere(data, "theirs, longer"); }, "theirs, longer"},
        {"data.plist rewritten in place, same size, later", [&] { writeElsewhere(data, "THEIRS, LONGER"); },
         "THEIRS, LONGER"},
        {"an image added in a folder inside",
         [&] {
             std::ofstream(file / "Images" / "image1.png", std::ios::binary) << "png";
             // The image is dated 60 seconds before data.plist: with data.plist at 12:00:00 it
             // says 11:59:00. Looking for the newest file time in the package would therefore miss
             // it.
             fs::last_write_time(file / "Images" / "image1.png",
                                 fs::last_write_time(data) - std::chrono::seconds(60));
         },
         ""},
    };
    std::vector<RealLoopSteps::Step> steps = {open(), opened()};
    for (const Case& c : cases) {
        // These two values pass from one step to later ones. The lambdas hold copies of the
        // pointers, since the loop's own variables are gone by the time the steps run. For the
        // same reason c is captured by value.
        auto folderTime = std::make_shared<fs::file_time_type>();
        auto theirs = std::make_shared<std::string>();
        steps.push_back([&, c, folderTime, theirs] {
            SCOPED_TRACE(c.what);
            // Untouched since the document wrote it: saved without a question.
            doc->edit(std::string("ours before: ") + c.what);
            // Runs the save inside this step and not as a step of its own. The checks that follow
            // at once hold only if a save without a question finishes before it returns.
            save().run();
            EXPECT_TRUE(kit::testing::shownAlertBoxes().empty());
            EXPECT_EQ(saved, std::optional<bool>(true));
            EXPECT_EQ(slurp(data), doc->text);
            saved.reset();
            *folderTime = fs::last_write_time(file);
            // Comes after the folder's time was noted and after the document's own save, so
            // whatever differs from here on is the other program's doing.
            c.elsewhere();
            *theirs = slurp(data);
            if (!c.theirs.empty()) {
                EXPECT_EQ(*theirs, c.theirs);
            }
            // Checks the premise of the case: had the folder's own time moved, the question could
            // come from that alone and would show nothing about the files inside.
            EXPECT_EQ(fs::last_write_time(file), *folderTime) << "the package folder's own time moved";
            doc->edit(std::string("ours after: ") + c.what);
        });
        steps.push_back(save());
        steps.push_back(shown(kChanged));
        steps.push_back([&, c, theirs] {
            SCOPED_TRACE(c.what);
            // Read while the question is still open. A save that wrote first and asked afterwards
            // would already have replaced the other program's data.
            EXPECT_EQ(slurp(data), *theirs) << "the question came after the save wrote";
            EXPECT_TRUE(kit::testing::pressShownAlertButton("Cancel"));
        });
        steps.push_back(answered());
        steps.push_back([&, c, theirs] {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(saved, std::optional<bool>(false));
            EXPECT_EQ(slurp(data), *theirs) << "Cancel wrote over the other program's version";
            EXPECT_TRUE(doc->isDocumentEdited());
            saved.reset();
        });
        steps.push_back(save());
        steps.push_back(shown(kChanged));
        steps.push_back([&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Save Anyway")); });
        steps.push_back(answered());
        steps.push_back([&, c] {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(saved, std::optional<bool>(true));
            // The document and data.plist agree again, which the next case needs for its first
            // save to pass without a question.
            EXPECT_EQ(slurp(data), std::string("ours after: ") + c.what);
            saved.reset();
        });
    }
    steps.push_back([] {});
    // A question that never came (the gap) fails the step waiting for it.
    EXPECT_TRUE(testsupport::runRealLoopSteps(app, std::move(steps)));
}

// A document reopened from its autosaved copy after a crash remembers the
// file as it last read or wrote it (kept in the copy's record), not as it is
// at the reopen: a file another program wrote while this one was not running
// is asked about, and one nobody touched is saved without a word. A record
// that does not say how the file was asks too.
TEST_F(FileChangedElsewhereRealLoop, ReopenedAfterACrashAsksAboutAFileWrittenWhileItWasDown) {
    if (Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    std::shared_ptr<TextDocument> crashed;
    // Edited and autosaved elsewhere, then gone without a word (as in a crash).
    auto autosaveAndCrash = [&](const std::string& edit) {
        // Two steps, so that the loop gets a turn between the autosave and the checks for its
        // copy. The edit is captured by value, as the parameter no longer exists when the first
        // step runs.
        return std::vector<RealLoopSteps::Step>{
            [&, edit] {
                doc->edit(edit);
                doc->autosaveWithImplicitCancellability(true, {});
            },
            [&] {
                // A failed ASSERT inside a step leaves that lambda only, not the whole test; here
                // it stops the document from being dropped without a copy to reopen.
                ASSERT_FALSE(doc->autosavedContentsFileURL().empty());
                ASSERT_TRUE(fs::exists(Document::autosaveRecordPath(doc->autosavedContentsFileURL())));
                crashed = doc;  // kept alive: its copy is not given up
                for (const auto& wc : doc->windowControllers())
                    if (wc->window()) wc->window()->orderOut(nullptr);
                // The controller has to forget the old document, and doc is emptied after it, so
                // that what the later steps work on can only be the reopened one.
                DocumentController::shared().removeDocument(doc.get());
                doc.reset();
            }};
    };
    auto reopen = [&] {
        return RealLoopSteps::Step([&] {
            auto reopened = DocumentController::shared().reopenAutosavedDocuments(true);
            // Exactly one also means that the copies of the earlier cases are gone: a copy that
            // outlived its save would be reopened here as a second document.
            ASSERT_EQ(reopened.size(), 1u);
            doc = std::dynamic_pointer_cast<TextDocument>(reopened[0]);
            ASSERT_TRUE(doc);
            // The reopened document belongs to the original file and not to the autosaved copy its
            // text came from, so the next save goes to drawing.txt.
            EXPECT_EQ(doc->fileURL(), file.string());
            EXPECT_TRUE(doc->isDocumentEdited());
        });
    };
    std::vector<RealLoopSteps::Step> steps = {open(), opened()};
    auto add = [&](std::vector<RealLoopSteps::Step> more) {
        for (auto& s : more) steps.push_back(std::move(s));
    };
    // 1. Nobody wrote the file while the program was down: no question.
    add(autosaveAndCrash("ours, autosaved"));
    add({reopen(), opened(), save(),
         [&] {
             EXPECT_TRUE(kit::testing::shownAlertBoxes().empty());
             EXPECT_EQ(saved, std::optional<bool>(true));
             EXPECT_EQ(slurp(file), "ours, autosaved");
             saved.reset();
             // Released only now that the reopened document has been saved, and before the next
             // crash puts another document in its place.
             crashed.reset();
         }});
    // 2. Another program wrote it meanwhile: asked, and Cancel keeps its version.
    add(autosaveAndCrash("ours, autosaved again"));
    // The foreign write has to fall between the crash and the reopen. A document that took the
    // file's state at the reopen would see "theirs, while down" as its own version and not ask.
    add({[&] { writeElsewhere(file, "theirs, while down"); }, reopen(), opened(), save(), shown(kChanged),
         [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Cancel")); }, answered(),
         [&] {
             EXPECT_EQ(saved, std::optional<bool>(false));
             EXPECT_EQ(slurp(file), "theirs, while down") << "the reopened copy wrote over the other version";
             saved.reset();
         },
         save(), shown(kChanged), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Save Anyway")); },
         answered(),
         [&] {
             EXPECT_EQ(saved, std::optional<bool>(true));
             EXPECT_EQ(slurp(file), "ours, autosaved again");
             saved.reset();
             crashed.reset();
         }});
    // 3. A record that keeps only the file's path and type: asked as well.
    add(autosaveAndCrash("ours, a third time"));
    // The record is replaced after the crash and before the reopen, and crashed is still needed to
    // find its path. Nobody else writes the file in this case, so the question can come only from
    // what the record lacks.
    add({[&] {
             ASSERT_TRUE(crashed);
             const std::string record = Document::autosaveRecordPath(crashed->autosavedContentsFileURL());
             fnd::Dictionary bare;
             bare["FileURL"] = fnd::Value(file.string());
             bare["FileType"] = fnd::Value(std::string(fnd::TypePlainText));
             ASSERT_TRUE(fnd::writePropertyListFile(fnd::Value(std::move(bare)), record));
         },
         reopen(), opened(), save(), shown(kChanged),
         [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Cancel")); }, answered(),
         [&] {
             EXPECT_EQ(saved, std::optional<bool>(false));
             EXPECT_EQ(slurp(file), "ours, autosaved again");
             saved.reset();
         },
         [] {}});
    EXPECT_TRUE(testsupport::runRealLoopSteps(app, std::move(steps)));
    // The third case leaves its document here. It is let go while XDG_DATA_HOME still points into
    // the test's folder, where its copy was made.
    crashed.reset();
    ::unsetenv("XDG_DATA_HOME");
}

// Goes through Revert three times: edited and cancelled, edited and confirmed, then unedited. None
// of them writes the file, so the save reports false each time, even where the document ends up
// matching the file.
TEST_F(FileChangedElsewhereRealLoop, RevertReadsTheOtherVersionAskingFirstWhenEdited) {
    if (Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    testsupport::runRealLoopSteps(
        app, {open(), opened(),
              [&] {
                  writeElsewhere(file, "theirs");
                  doc->edit("ours, edited");
              },
              save(), shown(kChanged), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Revert")); },
              // The edits would go: asked first. Cancel keeps them, and nothing is written.
              shown(kRevert), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Cancel")); }, answered(),
              [&] {
                  EXPECT_EQ(saved, std::optional<bool>(false));
                  EXPECT_EQ(doc->text, "ours, edited");
                  EXPECT_TRUE(doc->isDocumentEdited());
                  EXPECT_EQ(slurp(file), "theirs");
                  saved.reset();
              },
              save(), shown(kChanged), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Revert")); },
              shown(kRevert), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Revert")); }, answered(),
              [&] {
                  EXPECT_EQ(saved, std::optional<bool>(false));
                  // After the confirmed Revert the edits are gone, the document counts as
                  // unedited, and the other program's version is the one the next edit starts
                  // from.
                  EXPECT_EQ(doc->text, "theirs");
                  EXPECT_FALSE(doc->isDocumentEdited());
                  EXPECT_EQ(slurp(file), "theirs");
                  saved.reset();
                  // Read again, the file is the document's: a save does not ask.
                  doc->edit("ours on theirs");
              },
              save(),
              [&] {
                  EXPECT_TRUE(kit::testing::shownAlertBoxes().empty());
                  EXPECT_EQ(slurp(file), "ours on theirs");
                  saved.reset();
                  // Unedited, Revert has nothing to lose: it reads at once.
                  writeElsewhere(file, "theirs, later");
              },
              save(), shown(kChanged), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Revert")); }, answered(),
              [&] {
                  // A second question would have kept answered() from passing, since that waits
                  // until no box is left. Getting here shows that Revert went ahead without asking
                  // about edits.
                  EXPECT_EQ(saved, std::optional<bool>(false));
                  EXPECT_EQ(doc->text, "theirs, later");
                  EXPECT_EQ(slurp(file), "theirs, later");
              },
              [] {}});
}

TEST_F(FileChangedElsewhereRealLoop, ClosingWithSaveAsksToo) {
    if (Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    // Closing reports through its own callback, not through saved, so the step before the checks
    // waits for this value.
    std::optional<bool> mayClose;
    const std::string closeQuestion = "Do you want to save the changes made to the document “drawing”?";
    testsupport::runRealLoopSteps(
        app, {open(), opened(),
              [&] {
                  writeElsewhere(file, "theirs");
                  doc->edit("ours, edited");
                  // Starts a chain of two questions: whether to save the changes, and, after
                  // "Save", whether to write over the file.
                  doc->canCloseDocument([&](bool ok) { mayClose = ok; });
              },
              shown(closeQuestion), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Save")); },
              shown(kChanged), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Cancel")); },
              RealLoopSteps::until([&] { return mayClose.has_value(); }, "the close answer"),
              [&] {
                  // Cancelling the second question cancels the close as well, so the unsaved edits
                  // are not lost with the window.
                  EXPECT_EQ(mayClose, std::optional<bool>(false));
                  EXPECT_EQ(slurp(file), "theirs");
              },
              [] {}});
}

TEST_F(FileChangedElsewhereRealLoop, AutosaveInPlaceKeepsItsOwnCopyInstead) {
    if (Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    const fs::path home = dir / "data";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    // The outer optional says whether the callback came, the inner one whether it brought an
    // error. Unset means no answer yet; set but holding nothing means the autosave succeeded.
    std::optional<std::optional<fnd::Error>> autosaved;
    testsupport::runRealLoopSteps(
        app, {open(), opened(),
              [&] {
                  // Set after opening and before the first autosave, which is thereby meant for
                  // the file itself.
                  doc->inPlace = true;
                  doc->edit("ours, edited");
                  doc->autosaveWithImplicitCancellability(true, [&](std::optional<fnd::Error> e) { autosaved = e; });
              },
              [&] {
                  ASSERT_TRUE(autosaved);
                  EXPECT_FALSE(*autosaved);
                  EXPECT_EQ(slurp(file), "ours, edited");  // nobody else wrote it: in place
                  EXPECT_TRUE(doc->autosavedContentsFileURL().empty());
                  // Emptied so that the check after the second autosave can't pass on the first
                  // one's answer.
                  autosaved.reset();
                  writeElsewhere(file, "theirs");
                  doc->edit("ours, later");
                  doc->autosaveWithImplicitCancellability(true, [&](std::optional<fnd::Error> e) { autosaved = e; });
              },
              [&] {
                  ASSERT_TRUE(autosaved);
                  EXPECT_FALSE(*autosaved);
                  EXPECT_TRUE(kit::testing::shownAlertBoxes().empty());
                  EXPECT_EQ(slurp(file), "theirs") << "the autosave wrote over the other program's version";
                  ASSERT_FALSE(doc->autosavedContentsFileURL().empty());
                  EXPECT_EQ(slurp(doc->autosavedContentsFileURL()), "ours, later");
                  // The two states part here: the copy holds "ours, later", so nothing is left to
                  // autosave, but the file still says "theirs", so the document remains edited.
                  EXPECT_FALSE(doc->hasUnautosavedChanges());
                  EXPECT_TRUE(doc->isDocumentEdited());
                  // The save that follows asks.
                  save().run();
              },
              shown(kChanged), [&] { EXPECT_TRUE(kit::testing::pressShownAlertButton("Save Anyway")); }, answered(),
              [&] {
                  EXPECT_EQ(slurp(file), "ours, later");
                  EXPECT_TRUE(doc->autosavedContentsFileURL().empty()) << "the saved changes' copy stayed";
              },
              [] {}});
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
