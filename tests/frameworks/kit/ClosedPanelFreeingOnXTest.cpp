// When a closed open panel is freed, on Qt's real event loop with the panel
// really shown and its folder listed: a modal run's panel stays until the
// window its answer opened has put its first pixels on the screen, and is
// freed then, or as the application
// terminates when a Quit comes first; a sheet's panel outlives a modal loop
// its completion runs. Neither the panel nor its listing's thread outlives
// the run.
//
// Dialogs show only on a real display: under the offscreen platform these
// tests skip; key_window_settles_on_x.sh runs them on a private X server
// (ctest's kit.ClosedPanelsFreedOnX).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/DialogSupport.h"
#include "kit/OpenPanel.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Rect;
namespace fs = std::filesystem;

namespace {

// The threads of this process that list folders for a file dialog.
int listingThreads() {
    int n = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name.rfind("QFileInfoGather", 0) == 0;
    }
    return n;
}

// The listing threads once those of freed dialogs have ended: a freed
// dialog's thread is told to end and waited for, but Qt's threads are
// detached, so the thread itself leaves a moment after (2 s at most).
int listingThreadsLeft(int expected) {
    int n = listingThreads();
    for (int i = 0; i < 200 && n > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = listingThreads();
    }
    return n;
}

class ClosedPanelOnX : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(60);
        char pattern[] = "/tmp/zdpanelXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        for (int i = 0; i < kFiles; ++i) std::ofstream(folder / ("listed " + std::to_string(i) + ".txt")) << i;
        chosen = folder / "listed 7.txt";
    }
    void TearDown() override {
        ::alarm(0);
        front.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        KitTest::TearDown();
    }
    bool skipped() {
        if (dialogs::mustNotShowDialogs()) return true;
        // ctest runs each test on its own; a second one here would find the loop ended.
        return kit::Application::shared().hasTerminated();
    }
    // Until the shown panel lists the folder, then chooses the file there as
    // the user does.
    void chooseOnceListed() {
        fnd::RunLoop::main().scheduleTimer(0.05, true, [this](fnd::Timer& timer) {
            if (kit::testing::chooseInShownFileDialog(folder.string(), kFiles, chosen.string())) timer.invalidate();
        });
    }
    std::shared_ptr<OpenPanel> panelInFolder() {
        auto panel = OpenPanel::openPanel();
        panel->setDirectory(folder.string());
        return panel;
    }
    static bool shown() { return kit::testing::chosenFileDialogExists(); }
    // The window the panel comes over, key as the launch's window is.
    void showFront() {
        threadsBefore = listingThreads();
        front = std::make_unique<Window>(Rect(100, 100, 400, 300));
        front->makeKeyAndOrderFront();
    }
    // Neither the closed panel nor its listing's thread is left.
    void expectFreedWithItsThread(const char* when) {
        EXPECT_FALSE(shown()) << "the closed panel was not freed " << when;
        EXPECT_EQ(listingThreadsLeft(threadsBefore), threadsBefore) << "its listing thread outlived it " << when;
    }
    int listed() const { return kit::testing::chosenFileDialogEntries(folder.string()); }
    static constexpr int kFiles = 40;

    fs::path folder, chosen;
    int threadsBefore = 0;
    std::unique_ptr<Window> front;
};

// A modal run's answer opens a window, made and shown in the same turn (as
// a drawing's is): the panel waits for that window's first paint and is
// freed after it, with its listing's thread.
TEST_F(ClosedPanelOnX, AModalRunsPanelIsFreedAfterTheOpenedWindowsFirstPaint) {
    if (skipped()) GTEST_SKIP() << "needs dialogs shown and a loop of its own";
    showFront();
    std::unique_ptr<Window> opened;
    std::optional<bool> aliveAtFirstPaint;
    testsupport::runRealLoopSteps(
        app, {[&] {
                  chooseOnceListed();
                  auto panel = panelInFolder();
                  ASSERT_EQ(panel->runModal(), ModalResponseOK);
                  ASSERT_TRUE(shown()) << "freed within its own run";
                  EXPECT_EQ(listed(), kFiles);
                  opened = std::make_unique<Window>(Rect(200, 150, 400, 300));
                  opened->makeKeyAndOrderFront();
                  opened->performAfterDisplayIsOnScreen([&] { aliveAtFirstPaint = shown(); });
              },
              testsupport::RealLoopSteps::until([&] { return aliveAtFirstPaint.has_value(); },
                                                "the opened window's first paint"),
              testsupport::RealLoopSteps::until([&] { return !shown(); }, "the closed panel freed", {}, 5.0)});
    ASSERT_TRUE(aliveAtFirstPaint.has_value());
    EXPECT_TRUE(*aliveAtFirstPaint) << "freed before the opened window's first paint";
    expectFreedWithItsThread("after the opened window's first paint");
    opened.reset();
}

// A Quit right after the answer, before the opened window's first paint:
// the panel and its listing's thread are gone once the run ends.
TEST_F(ClosedPanelOnX, AQuitBeforeTheOpenedWindowsFirstPaintFreesThePanel) {
    if (skipped()) GTEST_SKIP() << "needs dialogs shown and a loop of its own";
    showFront();
    std::unique_ptr<Window> opened;
    bool quit = false;
    testsupport::runRealLoopSteps(app, {[&] {
                                            chooseOnceListed();
                                            auto panel = panelInFolder();
                                            ASSERT_EQ(panel->runModal(), ModalResponseOK);
                                            opened = std::make_unique<Window>(Rect(200, 150, 400, 300));
                                            opened->makeKeyAndOrderFront();
                                            // The Quit, in the same turn.
                                            app->terminate(nullptr);
                                            quit = app->hasTerminated();
                                        },
                                        [] {}});
    ASSERT_TRUE(quit);
    EXPECT_FALSE(opened && opened->hasPutDisplayOnScreen()) << "the Quit came after the first paint";
    expectFreedWithItsThread("by the end of the run");
    opened.reset();
}

// A sheet's completion runs a modal loop of its own (an alert after Save a
// Copy): the panel, whose close is still under way below the completion,
// is not freed in that loop, and is freed once control is back in the run.
TEST_F(ClosedPanelOnX, ASheetsPanelOutlivesTheModalLoopItsCompletionRuns) {
    if (skipped()) GTEST_SKIP() << "needs dialogs shown and a loop of its own";
    showFront();
    std::shared_ptr<OpenPanel> panel;
    std::optional<ModalResponse> response;
    bool aliveThroughTheCompletion = false;
    testsupport::runRealLoopSteps(
        app, {[&] {
                  chooseOnceListed();
                  panel = panelInFolder();
                  panel->beginSheetModalForWindow(front.get(), [&](ModalResponse r) {
                      response = r;
                      // The completion's own modal loop, as an alert's.
                      const double end = fnd::RunLoop::main().now() + 0.5;
                      while (fnd::RunLoop::main().now() < end) app->runFor(0.02);
                      aliveThroughTheCompletion = shown();
                  });
              },
              testsupport::RealLoopSteps::until([&] { return response.has_value(); }, "the sheet's answer"),
              testsupport::RealLoopSteps::until([&] { return !shown(); }, "the closed sheet freed", {}, 5.0)});
    ASSERT_TRUE(response);
    EXPECT_EQ(*response, ModalResponseOK);
    EXPECT_TRUE(aliveThroughTheCompletion) << "the sheet's dialog was freed inside its completion";
    expectFreedWithItsThread("once its completion returned");
    panel.reset();
}

}  // namespace
