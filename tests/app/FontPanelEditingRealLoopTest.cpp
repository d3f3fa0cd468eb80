// While a shape's text is edited on the canvas, the font panel's effects and
// the Format menu's keys change the editor's selection (at a caret, the
// attributes of what is typed next), never the rest of the graphic's text;
// the session is one step of the document's undo. On the real event loop,
// with clicks and keys as the window system delivers them. An alarm bounds a
// run that stalls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OneDocumentApp.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/UndoManager.h"
#include "kit/Button.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/Menu.h"
#include "kit/QtInputTesting.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qi = kit::qtinput::testing;
using Steps = std::vector<testsupport::RealLoopSteps::Step>;

class FontPanelEditingRealLoopTest : public apptest::OneDocumentApp {
protected:
    void SetUp() override {
        kit::FontManager::shared().resetForTesting();
        startWithOneDocument(40);
        wc = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
        ASSERT_NE(wc, nullptr);
    }
    void TearDown() override {
        kit::FontManager::shared().resetForTesting();
        stop();
    }
    void press(kit::Window& w, char letter, unsigned modifiers) {
        const std::string s(1, letter);
        qi::sendKey(w, qi::QtKey::Character, true, modifiers, s, letter);
        qi::sendKey(w, qi::QtKey::Character, false, modifiers, s, letter);
    }
    // Which UTF-16 units of text carry the effect: '_' underline, '-'
    // strike-through, 's' shadow, 'b' bold, '.' none (the first that holds).
    static std::string marks(const draw::AttributedString& text) {
        std::string out;
        for (std::size_t i = 0; i < text.length(); ++i) {
            const draw::TextAttributes a = text.attributesAtIndex(i);
            if (a.underlineStyle && *a.underlineStyle != draw::UnderlineStyle::None) out += '_';
            else if (a.strikethroughStyle && *a.strikethroughStyle != draw::UnderlineStyle::None) out += '-';
            else if (a.shadow) out += 's';
            else if (a.fontOrDefault().isBold()) out += 'b';
            else out += '.';
        }
        return out;
    }

    DravelWindowController* wc = nullptr;
};

TEST_F(FontPanelEditingRealLoopTest, ThePanelAndTheKeysChangeTheEditorsSelectionAndUndoTakesTheSessionBack) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    ZDModel* canvas = wc->viewModel()->currentModel().get();
    ASSERT_NE(canvas, nullptr);
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 200, 60});
    shape->textArea()->setTextContents("one two three", nullptr);
    canvas->addGraphic(shape, nullptr);
    doc->undoManager()->removeAllActions();
    const draw::AttributedString before = shape->textArea()->contents();
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    kit::FontManager& fm = kit::FontManager::shared();
    auto editor = [&]() -> GraphTextView& { return *gv->editorView(); };
    auto select = [&](draw::Range r) {
        ASSERT_NE(gv->editorView(), nullptr);
        editor().kit::TextView::setSelectedRange(r);
    };
    auto panel = [&]() -> kit::FontPanel& { return *fm.fontPanel(false); };

    Steps steps;
    steps.push_back([&] {
        wc->viewModel()->currentSelection()->clearAndSelectGraphic(shape);
        ASSERT_NE(gv->startEditingText(shape->textArea()), nullptr);
        select({4, 3});  // "two"
        send("showFontPanelAction:");
    });
    steps.push_back([&] {
        ASSERT_NE(fm.fontPanel(false), nullptr);
        ASSERT_EQ(app->keyWindow(), &panel());
        EXPECT_EQ(panel().underlineButton().state(), kit::ControlState::Off);
        ASSERT_TRUE(qi::clickNativeWidget(panel().underlineButton()));
    });
    steps.push_back([&] {
        EXPECT_EQ(marks(editor().attributedString()), "....___......");
        EXPECT_EQ(panel().underlineButton().state(), kit::ControlState::On);
        // Ctrl+U with the panel in front: the Format menu's Underline, on "three".
        select({8, 5});
        press(panel(), 'u', qi::QtModifier::Ctrl);
    });
    steps.push_back([&] {
        EXPECT_EQ(marks(editor().attributedString()), "....___._____");
        select({0, 3});  // "one"
        ASSERT_TRUE(qi::clickNativeWidget(panel().strikethroughButton()));
    });
    steps.push_back([&] {
        EXPECT_EQ(marks(editor().attributedString()), "---.___._____");
        // At a caret the panel's Shadow is for what is typed there.
        select({8, 0});  // after the plain space
        ASSERT_TRUE(qi::clickNativeWidget(panel().shadowButton()));
    });
    steps.push_back([&] {
        EXPECT_EQ(marks(editor().attributedString()), "---.___._____");
        ASSERT_TRUE(editor().typingAttributes().shadow);
        documentWindow->makeKeyAndOrderFront(nullptr);
        press(*documentWindow, 'x', 0);
    });
    steps.push_back([&] {
        EXPECT_EQ(editor().string(), "one two xthree");
        EXPECT_EQ(marks(editor().attributedString()), "---.___.s_____");
        select({0, 3});
        press(*documentWindow, 'b', qi::QtModifier::Ctrl);
    });
    steps.push_back([&] {
        for (std::size_t i = 0; i < 14; ++i)
            EXPECT_EQ(editor().attributedString().attributesAtIndex(i).fontOrDefault().isBold(), i < 3) << i;
        // Format > Font > Capitalization > All Caps on "two".
        select({4, 3});
        send("allCaps:");
        EXPECT_EQ(editor().string(), "one TWO xthree");
        EXPECT_EQ(editor().kit::TextView::selectedRange(), (draw::Range{4, 3}));
        // Its undo step has the name the item gives graphics.
        kit::MenuItem undoItem("Undo", "undo:");
        editor().validateMenuItem(undoItem);
        EXPECT_EQ(undoItem.title(), "Undo Make Upper Case");
        // Edit > Copy Font from bold "one", Paste Font on "xthree".
        select({0, 1});
        send("copyFont:");
        select({8, 6});
        send("pasteFont:");
        for (std::size_t i = 0; i < 14; ++i)
            EXPECT_EQ(editor().attributedString().attributesAtIndex(i).fontOrDefault().isBold(), i < 3 || i >= 8) << i;
        gv->endEditing();
        const std::string typed = shape->textArea()->contents().string();
        EXPECT_EQ(typed, "one TWO xthree");
        EXPECT_EQ(marks(shape->textArea()->contents()), "---.___.s_____");
        // The whole session is one step.
        send("undo:");
        EXPECT_EQ(shape->textArea()->contents(), before);
        EXPECT_FALSE(doc->undoManager()->canUndo());
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
}

}  // namespace
