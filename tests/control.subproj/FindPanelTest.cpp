// Edit > Find and the find panel aimed at the document window, and the
// toolbar's search field.

#include "ControlTestSupport.h"
#include "ZorvAppKit/ZAFindController.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "control.subproj/ZDWindowToolbar.h"

using namespace controltest;

namespace {

// Gives the tests a window on a two-canvas document and drives the find panel through its menu
// commands, buttons and fields. The find controller is shared by the whole process, so what one
// test leaves in it would reach the next.
class FindPanelTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(2);
        // The panel aims at the main window, so the document window has to come to the front
        // before a command is sent.
        wc->window()->makeKeyAndOrderFront(nullptr);
        // In document order the texts are apple1, plain, apple2. The last lies on the second
        // canvas, so going from one apple to the other also changes the canvas.
        apple1 = addBox(doc->canvas(0), 0, 0, "apple pie");
        plain = addBox(doc->canvas(0), 100, 0, "no fruit");
        apple2 = addBox(doc->canvas(1), 0, 0, "apple tart");
        // An empty find string is also what NextAndPreviousWalkTheTextsOfTheDocument expects to
        // start from.
        find().setFindString({});
        find().setReplaceString({});
    }
    void TearDown() override {
        // The panel belongs to the shared controller and may not exist yet, hence the null check;
        // it is hidden before the document goes.
        if (kit::Window* panel = find().panel(false)) panel->orderOut(nullptr);
        ControlTest::TearDown();
    }
    static ZAFindController& find() { return ZAFindController::sharedController(); }
    // An Edit > Find item as the menu bar has it.
    bool command(long tag) {
        // Validates before performing, as a menu does. False therefore means that the item is
        // disabled or that nothing took the action.
        kit::MenuItem item("Find", kit::Selector("performFindPanelAction:"));
        item.setTag(tag);
        if (!wc->validateMenuItem(item)) return false;
        return wc->tryToPerform(item.action(), &item);
    }
    // The panel's button of that title.
    kit::Button* button(const std::string& title) {
        // Looks only at the direct subviews and compares the whole title. Callers click the result
        // at once, so the titles they pass must be the panel's own.
        for (auto& v : find().panel()->contentView()->subviews())
            if (auto* b = dynamic_cast<kit::Button*>(v.get()); b && b->title() == title) return b;
        return nullptr;
    }
    // Counts only editable fields, so labels don't shift the index: 0 is the text to find, 1 the
    // replacement. An index past the end throws from at().
    kit::TextField* field(std::size_t i) {
        std::vector<kit::TextField*> fields;
        for (auto& v : find().panel()->contentView()->subviews())
            if (auto* f = dynamic_cast<kit::TextField*>(v.get()); f && f->isEditable()) fields.push_back(f);
        return fields.at(i);
    }
    // The first selected graphic of the current canvas, or null when nothing is selected, so a
    // failed search shows up as a mismatch and not a crash.
    const Graphic* selected() {
        auto* sel = wc->viewModel()->currentSelection().get();
        return sel && !sel->isEmpty() ? sel->selectedGraphics().front().get() : nullptr;
    }
    std::string text(const std::shared_ptr<Graphic>& g) { return g->textArea()->contents().string(); }

    DravelWindowController* wc = nullptr;
    std::shared_ptr<Graphic> apple1, plain, apple2;
};

TEST_F(FindPanelTest, FindOpensThePanelOverTheDocumentWindow) {
    ASSERT_TRUE(command(ZAFindController::ShowFindPanel));
    kit::Window* panel = find().panel(false);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isKeyWindow());
    // The panel takes the keyboard as key window but must not become main, or the search would
    // lose its target.
    EXPECT_EQ(app->mainWindow(), wc->window());  // still the window searched
    EXPECT_EQ(panel->firstResponder(), field(0));
    EXPECT_EQ(ZAFindController::mainWindowTarget(), wc);
}

TEST_F(FindPanelTest, EscapeClosesThePanel) {
    // Escape typed in either field, as the window system delivers it, closes the panel and
    // leaves the typed text for the next time it opens.
    for (long tag : {ZAFindController::ShowFindPanel, ZAFindController::ShowReplacePanel}) {
        SCOPED_TRACE(tag);
        ASSERT_TRUE(command(tag));
        kit::Window* panel = find().panel(false);
        ASSERT_TRUE(panel && panel->isVisible());
        // Set without searching or pressing a button, so finding it after reopening shows that
        // closing discards nothing.
        field(0)->setStringValue("apple");
        kit::qtinput::testing::sendKey(*panel, kit::qtinput::testing::QtKey::Escape, true, 0);
        kit::qtinput::testing::sendKey(*panel, kit::qtinput::testing::QtKey::Escape, false, 0);
        app->processEvents();
        EXPECT_FALSE(panel->isVisible());
        ASSERT_TRUE(command(tag));
        EXPECT_EQ(field(0)->stringValue(), "apple");
    }
}

TEST_F(FindPanelTest, NextAndPreviousWalkTheTextsOfTheDocument) {
    // Nothing to look for yet: the menu's Next and Previous are disabled.
    EXPECT_FALSE(command(ZAFindController::Next));
    command(ZAFindController::ShowFindPanel);
    // Capitals against lower-case texts: the match depends on Ignore Case being on, which the end
    // of this test turns off.
    field(0)->replaceEditedText("APPLE");
    button("Next")->performClick();
    EXPECT_EQ(selected(), apple1.get());
    button("Next")->performClick();
    EXPECT_EQ(selected(), apple2.get());
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));
    // The same command that was refused at the start now validates, because the field's text has
    // become the find string.
    EXPECT_TRUE(command(ZAFindController::Previous));
    EXPECT_EQ(selected(), apple1.get());
    EXPECT_EQ(find().statusText(), "");

    // Whole words and the case are the panel's options.
    field(0)->replaceEditedText("APP");
    // "APP" is only the beginning of "apple", so it fails as a whole word. With that option off
    // again and Ignore Case off too, the capitals alone prevent the match.
    button("Whole Words")->performClick();
    button("Next")->performClick();
    EXPECT_EQ(find().statusText(), "Not found");
    button("Whole Words")->performClick();
    button("Ignore Case")->performClick();
    button("Next")->performClick();
    EXPECT_EQ(find().statusText(), "Not found");
}

TEST_F(FindPanelTest, ReplaceAndReplaceAllChangeTheTextsUndoably) {
    command(ZAFindController::ShowFindPanel);
    field(0)->replaceEditedText("apple");
    field(1)->replaceEditedText("pear");
    // Replace works on the match that Next has just selected, so the order matters.
    button("Next")->performClick();
    ASSERT_EQ(selected(), apple1.get());
    button("Replace")->performClick();
    // Closes the undo group of this replacement. Left open, it could take in Replace All as well,
    // and the single undo below would then cover both.
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_EQ(text(apple1), "pear pie");
    EXPECT_EQ(text(apple2), "apple tart");

    // apple1 now reads "pear pie" and holds no match, so apple2 is the text left to change.
    button("Replace All")->performClick();
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_EQ(text(apple2), "pear tart");
    EXPECT_EQ(text(plain), "no fruit");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Replace All");
    doc->undoManager()->undo();
    EXPECT_EQ(text(apple2), "apple tart");
}

TEST_F(FindPanelTest, UseSelectionForFindTakesTheEditedText) {
    EXPECT_FALSE(command(ZAFindController::SetFindString));  // no text open
    // A find opens the matching text with the match selected, which gives the command its "tart".
    // The temporary pattern lives until the end of this statement.
    ASSERT_TRUE(wc->findPattern(*std::make_unique<ZAFindPattern>("tart"), false, true));
    ASSERT_TRUE(command(ZAFindController::SetFindString));
    EXPECT_EQ(find().findString(), "tart");
}

TEST_F(FindPanelTest, TheToolbarSearchFieldSelectsWhatMatches) {
    kit::SearchField* search = wc->toolbarHelper().searchField();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->action(), kit::Selector("startSearch:"));
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_TRUE(toolbar);
    // Runs the validation pass first, since that is what could disable the field.
    toolbar->validateVisibleItems();
    EXPECT_TRUE(search->isEnabled()) << "the toolbar's validation keeps the field usable";
    ASSERT_TRUE(search->beginEditing());
    search->replaceEditedText("apple");  // searches as the user types
    // This is the first canvas's own selection, so apple2 on the other canvas doesn't count: of
    // "apple pie" and "no fruit" one matches. The same object is read again after the flag
    // changes.
    auto* sel = wc->viewModel()->selectionForModel(doc->canvas(0)).get();
    ASSERT_EQ(sel->count(), 1u);
    EXPECT_EQ(sel->selectedGraphics().front().get(), apple1.get());
    // The search flags of Edit > Find decide what counts.
    kit::MenuItem textFlag("Search Text", kit::Selector("changeSearchParameters:"));
    textFlag.setTag(4);
    // Performing the item flips the flag. The box matched by its text, so with text search off the
    // selection empties without any new typing.
    wc->tryToPerform(textFlag.action(), &textFlag);
    EXPECT_EQ(sel->count(), 0u);
    // Validation is what writes the flag's present value into the item's state.
    wc->validateMenuItem(textFlag);
    EXPECT_EQ(textFlag.state(), kit::ControlState::Off);
    search->abortEditing();
}

}  // namespace
