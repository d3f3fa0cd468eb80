// Undo and Redo of the Edit menu's keys while the canvas's text editor is
// open but another control of the window has the focus, on the real event
// loop with keys and clicks as the window system delivers them. The zoom box
// clicked away from the editor leaves it open; Ctrl+Z then reaches the
// window's undo without passing the editor. What was typed is a step of its
// own: the first Undo takes it back, the next one the creation of the
// shape, and Redo brings both back, the typed text included. An alarm
// bounds a run that stalls.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/ZDLayer.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "control.subproj/GraphicViewController.h"
#include "kit/ComboBox.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qi = kit::qtinput::testing;

class TextEditorUndoRealLoopTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(40);
        // The Edit menu's two items with their keys, as the main menu has them.
        bar = std::make_shared<kit::Menu>("Main");
        auto edit = std::make_shared<kit::Menu>("Edit");
        undoItem = edit->addItem("Undo", kit::Selector("undo:"), "z");
        redoItem = edit->addItem("Redo", kit::Selector("redo:"), "z");
        redoItem->setKeyEquivalentModifierMask(kit::EventModifierFlags::Command | kit::EventModifierFlags::Shift);
        bar->addItem("Edit", {})->setSubmenu(edit);
        editMenu = edit;
        app->setMainMenu(bar);
    }
    void TearDown() override {
        app->setMainMenu(nullptr);
        ::alarm(0);
        ControlTest::TearDown();
    }
    void type(const std::string& text) {
        for (char c : text) {
            const std::string k(1, c);
            qi::sendKey(*window, qi::QtKey::Character, true, 0, k, c == ' ' ? ' ' : char(std::tolower(c)));
            qi::sendKey(*window, qi::QtKey::Character, false, 0, k, c == ' ' ? ' ' : char(std::tolower(c)));
        }
    }
    void ctrlZ(bool shift) {
        const unsigned mods = qi::QtModifier::Ctrl | (shift ? qi::QtModifier::Shift : 0);
        const std::string text = shift ? "Z" : "z";
        qi::sendKey(*window, qi::QtKey::Character, true, mods, text, 'z');
        qi::sendKey(*window, qi::QtKey::Character, false, mods, text, 'z');
    }
    // The titles the Edit menu shows now, as validation gives them.
    std::string undoTitle() {
        editMenu->update();
        return undoItem->isEnabled() ? undoItem->title() : "(off)";
    }
    std::string redoTitle() {
        editMenu->update();
        return redoItem->isEnabled() ? redoItem->title() : "(off)";
    }

    std::shared_ptr<kit::Menu> bar, editMenu;
    kit::MenuItem* undoItem = nullptr;
    kit::MenuItem* redoItem = nullptr;
    kit::Window* window = nullptr;
};

TEST_F(TextEditorUndoRealLoopTest, TypingIsUndoneAndRedoneWhenAnotherControlHasTheFocus) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = openShownAndActive();
    window = wc->window();
    GraphicView* gv = wc->graphicView();
    kit::ComboBox* zoomBox = wc->graphicViewController()->zoomComboBox();
    ASSERT_TRUE(gv && zoomBox);
    fnd::UndoManager* um = doc->undoManager();

    // A new text shape, its creation the document's last step, as the text
    // tool leaves it.
    auto shape = controltest::addBox(doc->canvas(0), 40, 40);
    ZDLayer* layer = shape->layer();
    layer->takeOutGraphic(*shape, nullptr);
    um->removeAllActions();
    layer->addGraphic(shape, um);
    um->setActionName("Create");

    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        wc->viewModel()->currentSelection()->clearAndSelectGraphic(shape);
        ASSERT_NE(gv->startEditingText(shape->textArea()), nullptr);
        type("the helo world ");
    });
    steps.push_back([&] {
        ASSERT_EQ(shape->textArea()->string(), "the helo world ");
        // A click into the zoom box; the editor stays open behind it.
        const draw::Rect r = zoomBox->convertRectToView(zoomBox->bounds(), nullptr);
        kit::testing::sendWindowSystemClick(*window, {r.minX() + 12, r.midY()});
    });
    steps.push_back([&] {
        ASSERT_EQ(window->firstResponder(), zoomBox) << "the click gave the zoom box the focus";
        ASSERT_NE(gv->editorView(), nullptr) << "the editor is still open";
        EXPECT_EQ(undoTitle(), "Undo Typing");
        ctrlZ(false);
    });
    steps.push_back([&] {
        EXPECT_EQ(shape->layer(), layer) << "the first Undo takes back the typing, not the shape";
        EXPECT_EQ(shape->textArea()->string(), "");
        EXPECT_EQ(undoTitle(), "Undo Create");
        EXPECT_EQ(redoTitle(), "Redo Typing");
        ctrlZ(false);
    });
    steps.push_back([&] {
        EXPECT_EQ(shape->layer(), nullptr) << "the second Undo removes the shape";
        EXPECT_EQ(gv->editorView(), nullptr);
        EXPECT_EQ(redoTitle(), "Redo Create");
        ctrlZ(true);
    });
    steps.push_back([&] {
        EXPECT_EQ(shape->layer(), layer);
        EXPECT_EQ(redoTitle(), "Redo Typing");
        ctrlZ(true);
    });
    steps.push_back([&] {
        EXPECT_EQ(shape->textArea()->string(), "the helo world ") << "what was typed comes back";
        EXPECT_EQ(redoTitle(), "(off)");
        EXPECT_EQ(undoTitle(), "Undo Typing");
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
}

}  // namespace
