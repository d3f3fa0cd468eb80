// The spelling panel over a document window, on the real event loop: Show
// Spelling and Grammar brings it up; Find Next opens the text holding the
// first misspelled word with the word selected and shows it with its
// guesses; a guess chosen and Change replace the word in the text and go on
// to the next one; Ignore accepts a word and goes on; the panel then says
// that nothing more was found, and Escape closes it. An alarm bounds a run
// that stalls.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "kit/Button.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/SpellChecker.h"
#include "kit/SpellingPanel.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qi = kit::qtinput::testing;

class SpellingPanelRealLoopTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(40);
    }
    void TearDown() override {
        ::alarm(0);
        ControlTest::TearDown();
    }
};

TEST_F(SpellingPanelRealLoopTest, TheCommandShowsThePanelThatFindsChangesAndIgnoresWords) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    kit::SpellChecker& checker = kit::SpellChecker::shared();
    ASSERT_TRUE(checker.isAvailable()) << "no English dictionary installed";
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    kit::Window* window = wc->window();
    window->makeKeyAndOrderFront(nullptr);
    GraphicView* gv = wc->graphicView();
    auto shape = controltest::addBox(doc->canvas(0), 40, 40, "the helo world zzxqv");
    checker.updateSpellingPanelWithMisspelledWord("");
    kit::SpellingPanel* panel = nullptr;

    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] { ASSERT_TRUE(wc->tryToPerform(kit::Selector("showGuessPanel:"), nullptr)); });
    steps.push_back([&] {
        panel = kit::SpellingPanel::existing();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(checker.isSpellingPanelShown());
        EXPECT_EQ(app->mainWindow(), window) << "the panel never becomes the main window";
        EXPECT_FALSE(panel->changeButton().isEnabled()) << "no word yet";
        panel->makeKeyAndOrderFront(nullptr);
        panel->findNextButton().performClick(nullptr);
    });
    steps.push_back([&] {
        ASSERT_EQ(panel->misspelledWord(), "helo");
        EXPECT_EQ(panel->wordField().stringValue(), "helo");
        GraphTextView* editor = gv->editorView();
        ASSERT_NE(editor, nullptr) << "the text holding the word is open";
        EXPECT_EQ(editor->selectedString(), "helo");
        const auto& guesses = panel->guesses();
        const auto hello = std::find(guesses.begin(), guesses.end(), "hello");
        ASSERT_NE(hello, guesses.end());
        EXPECT_EQ(panel->guessList().numberOfRows(), static_cast<long>(guesses.size()));
        panel->guessList().selectRowIndexes({static_cast<long>(hello - guesses.begin())}, false);
        EXPECT_EQ(panel->wordField().stringValue(), "hello") << "the chosen guess is the correction";
        panel->changeButton().performClick(nullptr);
    });
    steps.push_back([&] {
        EXPECT_EQ(shape->textArea()->string(), "the hello world zzxqv");
        EXPECT_EQ(panel->misspelledWord(), "zzxqv") << "Change went on to the next word";
        ASSERT_NE(gv->editorView(), nullptr);
        EXPECT_EQ(gv->editorView()->selectedString(), "zzxqv");
        panel->ignoreButton().performClick(nullptr);
    });
    steps.push_back([&] {
        EXPECT_TRUE(checker.isWordCorrect("zzxqv")) << "ignored for the session";
        EXPECT_EQ(panel->misspelledWord(), "");
        EXPECT_EQ(panel->statusLabel().stringValue(), "No misspelled words found.");
        EXPECT_FALSE(panel->changeButton().isEnabled());
        EXPECT_FALSE(panel->ignoreButton().isEnabled());
        EXPECT_EQ(shape->textArea()->string(), "the hello world zzxqv");
        // A Change whose word is no longer the selected text changes nothing.
        gv->editorView()->setSelectedRange({0, 3});
        checker.updateSpellingPanelWithMisspelledWord("helo");
        panel->wordField().setStringValue("oops");
        app->sendAction(kit::Selector("changeSpelling:"), nullptr, &panel->wordField());
        EXPECT_EQ(shape->textArea()->string(), "the hello world zzxqv");
        panel->makeKeyAndOrderFront(nullptr);
        panel->makeFirstResponder(&panel->wordField());
    });
    steps.push_back([&] {
        ASSERT_EQ(app->keyWindow(), panel);
        qi::sendKeyToNativeWidget(panel->wordField(), qi::QtKey::Escape, 0);
    });
    steps.push_back([&] {
        EXPECT_FALSE(panel->isVisible()) << "Escape closes the panel";
        EXPECT_TRUE(window->isVisible());
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
}

}  // namespace
