// The application's launch and reopen defaults: the untitled document, and
// files handed to the document controller.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "KitTestEnvironment.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {

// The smallest document that can be read and written: its contents are one string, so a test can
// see in text what was loaded.
class Note : public Document {
public:
    std::string text;
    fnd::Status readFromData(const std::string& data, const std::string&) override {
        text = data;
        return {};
    }
    fnd::Result<std::string> dataOfType(const std::string&) override { return text; }
    void makeWindowControllers() override {
        // Being asked a second time must not give the document a second window.
        if (windowControllers().empty()) addWindowController(std::make_unique<WindowController>());
    }
};

// Counts what the application asks and answers from its switches. The untitled file takes two
// steps: the first call decides whether one is wanted, the second lets the delegate make it, and a
// false there leaves the making to the application.
struct Delegate : ApplicationDelegate {
    int askedUntitled = 0, openedUntitled = 0;
    bool shouldOpenUntitled = true, opensUntitledItself = false, handlesReopen = true;
    bool overridesOpenFiles = false;
    std::vector<std::string> files, urls;
    bool applicationShouldOpenUntitledFile(Application&) override {
        ++askedUntitled;
        return shouldOpenUntitled;
    }
    bool applicationOpenUntitledFile(Application&) override {
        ++openedUntitled;
        return opensUntitledItself;
    }
    bool applicationShouldHandleReopen(Application&, bool) override { return handlesReopen; }
    void applicationOpenURLs(Application&, const std::vector<std::string>& u) override { urls = u; }
    void applicationOpenFiles(Application& app, const std::vector<std::string>& paths) override {
        files = paths;
        // The inherited version is what passes the paths on to the document controller. With
        // overridesOpenFiles set they are only noted, and the controller never hears of them.
        if (!overridesOpenFiles) ApplicationDelegate::applicationOpenFiles(app, paths);
    }
};

class Launch : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The process id keeps tests that run side by side out of each other's files; a directory
        // left by an earlier process with the same id is removed first.
        dir = fs::temp_directory_path() / ("kitlaunch-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Has to exist before freshController, which gives the controller a plain pointer to it.
        defaults = std::make_unique<fnd::UserDefaults>("");
        freshController(true);
        // Notes each alert and answers with its first button, so a test can count the failures
        // presented without waiting on any.
        kit::testing::setAlertResponder([this](const Alert& a) {
            alerts.push_back(a.messageText());
            return AlertFirstButtonReturn;
        });
        app->setDelegate(&delegate);
    }
    // The delegate is a member of this fixture, so the application lets go of it first. The
    // controller is then replaced while defaults, which it points to, is still there, and the
    // turns around that let pending work finish before the files go.
    void TearDown() override {
        app->setDelegate(nullptr);
        kit::testing::setAlertResponder(nullptr);
        app->processEvents();
        DocumentController::setShared(std::make_unique<DocumentController>());
        app->processEvents();
        fs::remove_all(dir);
        KitTest::TearDown();
    }
    // Swaps in a new shared controller, so documents from an earlier step no longer count, and
    // runs a turn to settle the change. Without types no document class is registered, which
    // leaves nothing to make an untitled document from.
    void freshController(bool withTypes) {
        DocumentController::setShared(std::make_unique<DocumentController>());
        controller().setUserDefaults(defaults.get());
        if (withTypes) controller().registerDocumentClass(fnd::TypePlainText, [] { return std::make_shared<Note>(); });
        app->processEvents();
    }
    DocumentController& controller() { return DocumentController::shared(); }
    std::string file(const std::string& name, const std::string& contents) {
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before its path is handed out.
        std::ofstream(dir / name) << contents;
        return (dir / name).string();
    }
    bool anyWindowVisible() const { return !app->orderedWindows().empty(); }

    fs::path dir;
    std::unique_ptr<fnd::UserDefaults> defaults;
    Delegate delegate;
    std::vector<std::string> alerts;
};

}  // namespace

// Launching happens once per process: this is the only test that launches.
TEST_F(Launch, LaunchWithNothingToOpenShowsAnUntitledDocument) {
    // A launch cannot be undone within a process, so the counts below would mean nothing after an
    // earlier one.
    if (app->isRunning()) GTEST_SKIP() << "the application was launched earlier in this process";
    app->finishLaunching({"--an-option"});  // options are not files
    app->processEvents();
    EXPECT_EQ(delegate.askedUntitled, 1);
    // The delegate was offered the making and answered false, so the one document below comes from
    // the controller.
    EXPECT_EQ(delegate.openedUntitled, 1);
    ASSERT_EQ(controller().documents().size(), 1u);
    Document& doc = *controller().documents().front();
    EXPECT_TRUE(doc.fileURL().empty());
    EXPECT_EQ(doc.fileType(), fnd::TypePlainText);
    ASSERT_EQ(doc.windowControllers().size(), 1u);
    EXPECT_TRUE(doc.windowControllers().front()->window()->isVisible());
    EXPECT_TRUE(alerts.empty());
    // A second call changes nothing.
    app->finishLaunching({});
    EXPECT_EQ(controller().documents().size(), 1u);
}

TEST_F(Launch, ReopenFollowsTheDelegate) {
    // The four flags are the setup and the last two fields the expected outcome. When the delegate
    // makes the file itself, it is called once but the controller has 0 documents; when reopening
    // is refused or no file is wanted, the call is not even made.
    struct Case {
        const char* what;
        bool handlesReopen, shouldOpen, opensItself, types;
        std::size_t documents;
        int openedUntitledCalls;
    } cases[] = {
        {"the default: an untitled document", true, true, false, true, 1, 1},
        {"reopen refused", false, true, false, true, 0, 0},
        {"no untitled file wanted", true, false, false, true, 0, 0},
        {"the delegate makes it", true, true, true, true, 0, 1},
        {"no document types: nothing to make", true, true, false, false, 0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty controller and no window, because a document left by the case
        // before would stand in for the untitled one.
        freshController(c.types);
        ASSERT_FALSE(anyWindowVisible());
        // Assigned over and not replaced: the application holds the address of this member, so the
        // reset delegate stays registered.
        delegate = Delegate{};
        delegate.handlesReopen = c.handlesReopen;
        delegate.shouldOpenUntitled = c.shouldOpen;
        delegate.opensUntitledItself = c.opensItself;
        app->reopen();
        app->processEvents();
        EXPECT_EQ(controller().documents().size(), c.documents);
        EXPECT_EQ(delegate.openedUntitled, c.openedUntitledCalls);
        EXPECT_TRUE(alerts.empty());
    }
    // With a window on screen reopening makes nothing new.
    freshController(true);
    delegate = Delegate{};
    app->reopen();
    ASSERT_EQ(controller().documents().size(), 1u);
    ASSERT_TRUE(anyWindowVisible());
    app->reopen();
    EXPECT_EQ(controller().documents().size(), 1u);
    // An open document (a restored one, say) also stands in for the untitled one.
    controller().documents().front()->windowControllers().front()->window()->orderOut();
    ASSERT_FALSE(anyWindowVisible());
    app->reopen();
    EXPECT_EQ(controller().documents().size(), 1u);
    // Arguments with neither files nor URLs are a reopen.
    freshController(true);
    // "-x" is an option and is dropped, which leaves nothing to open; the one document is the
    // untitled one.
    app->handleArguments({"-x"});
    EXPECT_EQ(controller().documents().size(), 1u);
}

TEST_F(Launch, FilesGoToTheDocumentControllerUnlessTheDelegateTakesThem) {
    const std::string a = file("a.txt", "alpha"), b = file("b.txt", "beta");
    // One argument of each kind: a plain path, a file URL and a URL of another scheme. The first
    // two reach the delegate together as paths, in order, and the third goes to
    // applicationOpenURLs unchanged.
    app->handleArguments({a, "file://" + b, "zorvdravel:show?x=1"});
    app->processEvents();
    EXPECT_EQ(delegate.files, (std::vector<std::string>{a, b}));
    EXPECT_EQ(delegate.urls, (std::vector<std::string>{"zorvdravel:show?x=1"}));
    ASSERT_NE(controller().documentForURL(a), nullptr);
    ASSERT_NE(controller().documentForURL(b), nullptr);
    // The cast holds because Note is the only class registered here.
    EXPECT_EQ(static_cast<Note*>(controller().documentForURL(b))->text, "beta");
    EXPECT_TRUE(controller().documentForURL(a)->windowControllers().front()->window()->isVisible());

    // A delegate that opens files itself: the controller sees none.
    freshController(true);
    delegate.overridesOpenFiles = true;
    app->handleArguments({a});
    app->processEvents();
    EXPECT_TRUE(controller().documents().empty());
    EXPECT_EQ(delegate.files, std::vector<std::string>{a});

    // Without a delegate files still reach the controller; a failure is presented.
    freshController(true);
    app->setDelegate(nullptr);
    // The good file must open although the other one fails; the missing one gives a single alert
    // and leaves no document behind.
    app->handleArguments({a, (dir / "missing.txt").string()});
    app->processEvents();
    EXPECT_NE(controller().documentForURL(a), nullptr);
    EXPECT_EQ(controller().documents().size(), 1u);
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(Launch, FileURLsFromLaunchersAreDecoded) {
    // Launchers pass files as URLs with escapes (%U of a launcher entry).
    const std::string spaced = file("My Drawing #1.txt", "spaced"), accented = file("caf\xc3\xa9.txt", "accented");
    struct Case {
        std::string argument;
        std::vector<std::string> files;
    };
    // %20 is a space, %23 a number sign, and the two bytes C3 A9 an accented e, with hex digits in
    // either case. An empty host and localhost both mean this machine. Another host, an escape cut
    // short, one that is not hex, or a zero byte drops the argument, so no files are expected.
    const std::vector<Case> cases = {
        {"file://" + (dir / "My%20Drawing%20%231.txt").string(), {spaced}},
        {"file://localhost" + (dir / "caf%C3%A9.txt").string(), {accented}},
        {"file://" + (dir / "caf%c3%a9.txt").string(), {accented}},
        {"file://otherhost/tmp/x.txt", {}},  // another machine's file
        {"file://" + (dir / "bad%2").string(), {}},
        {"file://" + (dir / "bad%zz.txt").string(), {}},
        {"file://" + (dir / "nul%00.txt").string(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        freshController(true);
        // Clears files from the round before, so an empty list really means that this argument was
        // dropped.
        delegate = Delegate{};
        // Only the decoding is under test, so the paths stop at the delegate and no document is
        // opened.
        delegate.overridesOpenFiles = true;
        app->handleArguments({c.argument});
        app->processEvents();
        EXPECT_EQ(delegate.files, c.files);
    }
}
