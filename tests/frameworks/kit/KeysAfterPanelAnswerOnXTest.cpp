// Keys typed right after Return in a file dialog, on a real X server with
// the dialog really shown: the server sends them to the dialog (or to the
// completion list over its name field, which holds the keyboard) before it
// has gone, and the program reads them only once the work the answer starts
// has let go of the main thread. They reach the window the dialog returns
// to, in order, and none reaches the dialog after it has answered. So do
// the keys typed once the dialog has gone from the screen, while that work
// still runs.
//
// The keys go through the X server (xdotool) and Qt's own delivery. Runs
// through key_window_settles_on_x.sh (ctest's kit.KeysAfterPanelAnswerOnX,
// with and without a window manager); skipped under the offscreen platform
// or without xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/DialogSupport.h"
#include "kit/Event.h"
#include "kit/OpenPanel.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Rect;
using kittest::shell;
namespace fs = std::filesystem;

namespace {

// The document's view: takes the keyboard and notes the keys it is given.
class Typed : public View {
public:
    using View::View;
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const Event& e) override { keys.push_back(e.charactersIgnoringModifiers); }
    std::vector<std::string> keys;
};

// How the name is in the field when Return comes.
enum class Name { Typed, Pasted };
// When the key after Return is typed: with it, before the program has read
// either, or once the dialog has gone from the screen, while the work the
// answer starts holds the main thread (without a window manager, nobody
// else gives the keyboard to another window meanwhile).
enum class When { WithReturn, DuringTheWork };

struct Case {
    const char* what;
    Name name;
    const char* key;       // xdotool's name of the key typed after Return
    const char* expected;  // what the view is given for it
    When when = When::WithReturn;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class KeysAfterPanelAnswerOnX : public kittest::KitTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        KitTest::SetUp();
        if (dialogs::mustNotShowDialogs() || !kittest::onRealXServer()) GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
        // ctest runs each test on its own; a second one here would find the loop ended.
        if (app->hasTerminated()) GTEST_SKIP() << "needs a loop of its own";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(60);
        char pattern[] = "/tmp/zdkeysXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        for (int i = 0; i < kFiles; ++i) std::ofstream(folder / ("listed " + std::to_string(i) + ".txt")) << i;
        front = std::make_unique<Window>(Rect(100, 100, 500, 400), WindowStyle::Titled | WindowStyle::Closable);
        front->setTitle("The document");
        typed = static_cast<Typed*>(front->contentView()->addSubview(std::make_unique<Typed>(Rect(0, 0, 500, 400))));
        front->makeFirstResponder(typed);
        front->makeKeyAndOrderFront(nullptr);
    }
    void TearDown() override {
        ::alarm(0);
        front.reset();
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
        KitTest::TearDown();
    }
    // Once the dialog shows, lists the folder and has the keyboard: the name
    // typed (until the completion list shows) or pasted, then Return and the
    // key at once, through the X server.
    void answerWithKeyAfterReturn(const Case& c, const std::string& name) {
        fnd::RunLoop::main().scheduleTimer(0.05, true, [this, c, name](fnd::Timer& timer) {
            const auto dialog = kit::testing::shownFileDialog(folder.string());
            if (!dialog.shown || dialog.entries < kFiles || !dialog.active) return;
            if (!nameGiven) {
                nameGiven = true;
                if (c.name == Name::Typed) shell("xdotool type --delay 20 '" + name + "'");
                else kit::testing::setShownFileDialogName(name);
                return;
            }
            if (c.name == Name::Typed && !dialog.popupShows) return;
            timer.invalidate();
            if (c.when == When::WithReturn) {
                shell(std::string("xdotool key --delay 0 Return ") + c.key);
                keysSent = true;
            } else {
                shell("xdotool key --delay 0 Return");
            }
        });
    }
    // The work the answer starts holds the main thread meanwhile (a drawing
    // read). A key typed during it comes with the pointer over no window:
    // what the server does with it then depends on where the keyboard is.
    void workAfterTheAnswer(const Case& c) {
        if (c.when == When::DuringTheWork) {
            shell(std::string("xdotool mousemove 1279 799; (sleep 0.1; xdotool key ") + c.key + ") >/dev/null 2>&1 &");
            keysSent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    testsupport::RealLoopSteps::Step keyReached() {
        return testsupport::RealLoopSteps::until([this] { return !typed->keys.empty() || waitedOut(); },
                                                 "the key after Return");
    }
    // Gives a lost key a second and a half to turn up before the test says so.
    bool waitedOut() {
        auto& loop = fnd::RunLoop::main();
        if (!answeredAt) answeredAt = loop.now();
        return loop.now() - *answeredAt > 1.5;
    }
    static constexpr int kFiles = 12;
    fs::path folder;
    std::unique_ptr<Window> front;
    Typed* typed = nullptr;
    bool nameGiven = false, keysSent = false;
    std::optional<double> answeredAt;
};

// The open panel run modally over the document window, as File > Open does.
TEST_P(KeysAfterPanelAnswerOnX, AKeyAfterReturnInTheOpenPanelReachesTheDocumentWindow) {
    const Case c = GetParam();
    std::optional<ModalResponse> response;
    std::vector<std::string> chosen;
    testsupport::runRealLoopSteps(
        app, {testsupport::RealLoopSteps::until([this] { return app->keyWindow() == front.get(); }, "the document key"),
              [&] {
                  answerWithKeyAfterReturn(c, "listed 7.txt");
                  auto panel = OpenPanel::openPanel();
                  panel->setDirectory(folder.string());
                  response = panel->runModal();
                  chosen = panel->URLs();
                  workAfterTheAnswer(c);
              },
              keyReached()});
    ASSERT_TRUE(keysSent) << "the keys were never typed";
    ASSERT_EQ(response, ModalResponseOK);
    EXPECT_EQ(chosen, std::vector<std::string>{(folder / "listed 7.txt").string()});
    EXPECT_EQ(typed->keys, std::vector<std::string>{c.expected})
        << "the " << c.key << " typed right after Return did not reach the document window";
}

// The save panel as a sheet on the document window, as Save does.
TEST_P(KeysAfterPanelAnswerOnX, AKeyAfterReturnInTheSaveSheetReachesTheDocumentWindow) {
    const Case c = GetParam();
    std::optional<ModalResponse> response;
    std::string chosen;
    std::shared_ptr<SavePanel> panel;
    // Typed, the start of a listed name brings the completion list.
    const std::string name = c.name == Name::Typed ? "listed 1" : "a new name.txt";
    testsupport::runRealLoopSteps(
        app, {testsupport::RealLoopSteps::until([this] { return app->keyWindow() == front.get(); }, "the document key"),
              [&] {
                  answerWithKeyAfterReturn(c, name);
                  panel = SavePanel::savePanel();
                  panel->setDirectory(folder.string());
                  panel->beginSheetModalForWindow(front.get(), [&](ModalResponse r) {
                      response = r;
                      chosen = panel->URL();
                      workAfterTheAnswer(c);
                  });
              },
              testsupport::RealLoopSteps::until([&] { return response.has_value(); }, "the sheet's answer"),
              keyReached()});
    ASSERT_TRUE(keysSent) << "the keys were never typed";
    ASSERT_EQ(response, ModalResponseOK);
    EXPECT_EQ(chosen, (folder / name).string());
    EXPECT_EQ(typed->keys, std::vector<std::string>{c.expected})
        << "the " << c.key << " typed right after Return did not reach the document window";
    panel.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysAfterPanelAnswerOnX,
    ::testing::Values(Case{"LetterAfterTypedName", Name::Typed, "a", "a"},
                      Case{"EscapeAfterTypedName", Name::Typed, "Escape", "\x1b"},
                      Case{"LetterAfterPastedName", Name::Pasted, "a", "a"},
                      Case{"EscapeAfterPastedName", Name::Pasted, "Escape", "\x1b"},
                      Case{"LetterDuringTheWork", Name::Pasted, "a", "a", When::DuringTheWork},
                      Case{"CtrlQDuringTheWork", Name::Pasted, "ctrl+q", "q", When::DuringTheWork}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
