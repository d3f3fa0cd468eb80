// The font panel follows the text being edited on the canvas, on the real
// event loop with keys as the window system delivers them: a panel made
// while the editor is open shows the font and effects at the caret, and the
// caret's and the selection's moves bring it in step, without the notice of
// a changed font that would send the panel's state back round. An alarm
// bounds a run that stalls.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "gadgets.subproj/ZDFontManager.h"
#include "kit/Button.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/PopUpButton.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qi = kit::qtinput::testing;

class FontPanelEditorRealLoopTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        kit::FontManager::shared().resetForTesting();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(40);
    }
    void TearDown() override {
        ::alarm(0);
        kit::FontManager::shared().resetForTesting();
        ControlTest::TearDown();
    }
    void press(qi::QtKey key, unsigned modifiers = 0) {
        qi::sendKey(*window, key, true, modifiers);
        qi::sendKey(*window, key, false, modifiers);
    }
    kit::FontManager& fm() { return kit::FontManager::shared(); }

    kit::Window* window = nullptr;
};

TEST_F(FontPanelEditorRealLoopTest, ThePanelFollowsTheCaretAndTheSelectionOfTheEditedText) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = openShownAndActive();
    window = wc->window();
    GraphicView* gv = wc->graphicView();
    ASSERT_TRUE(gv);

    // "ab": a in serif, b in mono and underlined.
    const draw::Font serif = draw::Font::withFamily("Liberation Serif", 14);
    const draw::Font mono = draw::Font::withFamily("Liberation Mono", 10);
    auto shape = controltest::addBox(doc->canvas(0), 40, 40, "ab");
    draw::TextAttributes a, b;
    a.font = serif;
    b.font = mono;
    b.underlineStyle = draw::UnderlineStyle::Single;
    draw::AttributedString text("a", a);
    text.append(draw::AttributedString("b", b));
    shape->textArea()->setContents(text, nullptr);

    controltest::NotificationCounter fontNotices(ZDFontDidChangeNotification);
    kit::FontPanel* panel = nullptr;
    auto shows = [&](const draw::Font& font, bool multiple, kit::ControlState underline) {
        ASSERT_TRUE(panel);
        EXPECT_EQ(fm().selectedFont(), font);
        EXPECT_EQ(fm().isMultiple(), multiple);
        EXPECT_EQ(panel->underlineButton().state(), underline);
        if (!multiple) {
            EXPECT_DOUBLE_EQ(panel->sizeField().doubleValue(), font.pointSize());
            EXPECT_EQ(panel->familyPopUp().titleOfSelectedItem(), font.familyName());
        }
    };

    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        wc->viewModel()->currentSelection()->clearAndSelectGraphic(shape);
        GraphTextView* editor = gv->startEditingText(shape->textArea());
        ASSERT_NE(editor, nullptr);
        editor->kit::TextView::setSelectedRange({1, 0});  // after a
    });
    steps.push_back([&] {
        // The panel made (Ctrl+T) with the caret after a.
        wc->toggleFontPanel(nullptr);
        panel = fm().fontPanel(false);
        shows(serif, false, kit::ControlState::Off);
        press(qi::QtKey::Right);
    });
    steps.push_back([&] {
        // After b: its font and underline.
        shows(mono, false, kit::ControlState::On);
        press(qi::QtKey::Left, qi::QtModifier::Shift);
        press(qi::QtKey::Left, qi::QtModifier::Shift);
    });
    steps.push_back([&] {
        // Both selected: the first font, mixed.
        ASSERT_NE(gv->editorView(), nullptr);
        EXPECT_EQ(gv->editorView()->kit::TextView::selectedRange(), (draw::Range{0, 2}));
        shows(serif, true, kit::ControlState::Off);
        EXPECT_TRUE(fm().attributesAreMultiple());
        EXPECT_EQ(fontNotices.count, 0) << "the panel's update announced a font change";
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
}

}  // namespace
