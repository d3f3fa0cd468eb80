// The Edit menu's text commands in a text field: every field answers Cut,
// Copy, Paste, Delete and Select All on its own text, with the items off when
// there is nothing to act on, so none of them reaches the view behind the
// field; Undo and Redo are the field's only while it holds typing not yet
// committed.
#include <map>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/Button.h"
#include "kit/KeyboardTesting.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/SecureTextField.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

const char* const Commands[] = {"cut:",      "copy:",  "paste:", "pasteAsPlainText:", "pasteInPlace:", "pasteAsOutline:",
                                "delete:",   "selectAll:", "undo:", "redo:"};

// Stands for the document behind a field (a canvas): it takes every Edit command.
class Behind : public View {
public:
    using View::View;
    const ActionTable& actionTable() const override {
        static const ActionTable table = [this] {
            ActionTable t = ActionTable::of<Behind>(View::actionTable(), {});
            for (const char* s : Commands)
                t.add(Selector(s), [s](Responder& r, Object*) { static_cast<Behind&>(r).received.push_back(s); });
            return t;
        }();
        return table;
    }
    std::vector<std::string> received;
};

struct TextFieldEditMenu : kittest::KitTest {
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(0, 0, 300, 200));
        behind = window->contentView()->addSubview(std::make_unique<Behind>(Rect(0, 0, 300, 200)));
        field = behind->addSubview(std::make_unique<TextField>(Rect(10, 10, 200, 24)));
        secure = behind->addSubview(std::make_unique<SecureTextField>(Rect(10, 50, 200, 24)));
        window->makeKeyAndOrderFront();
        menu = std::make_shared<Menu>("Edit");
        for (const char* s : Commands) items[s] = menu->addItem(s, Selector(s));
        Pasteboard::general().clearContents();
    }
    void TearDown() override {
        window.reset();
        KitTest::TearDown();
    }
    // Chooses the item as the menu does: validated, then sent along the chain.
    bool choose(const char* command) {
        menu->update();
        MenuItem* item = items[command];
        if (!item->isEnabled()) return false;
        return item->performAction();
    }
    bool enabled(const char* command) {
        menu->update();
        return items[command]->isEnabled();
    }
    std::string shown(TextField& f) { return keyboard::testing::lineEditText(f); }
    std::unique_ptr<Window> window;
    Behind* behind = nullptr;
    TextField* field = nullptr;
    SecureTextField* secure = nullptr;
    std::shared_ptr<Menu> menu;
    std::map<std::string, MenuItem*> items;
};

}  // namespace

TEST_F(TextFieldEditMenu, TheCommandsActOnTheFieldsTextAndNeverOnTheViewBehind) {
    ASSERT_TRUE(window->makeFirstResponder(field));
    // Nothing typed, nothing selected, nothing to paste: every text command is off.
    for (const char* s : {"cut:", "copy:", "paste:", "delete:", "selectAll:"}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(app->targetForAction(Selector(s)), field);
        EXPECT_FALSE(enabled(s));
    }
    field->replaceEditedText("alpha beta");
    EXPECT_FALSE(enabled("copy:")) << "no selection";
    ASSERT_TRUE(choose("selectAll:"));
    EXPECT_TRUE(field->isWholeTextSelected());
    ASSERT_TRUE(choose("copy:"));
    EXPECT_EQ(Pasteboard::general().stringForType(), "alpha beta");
    ASSERT_TRUE(choose("cut:"));
    EXPECT_EQ(field->stringValue(), "");
    EXPECT_EQ(shown(*field), "");
    EXPECT_EQ(Pasteboard::general().stringForType(), "alpha beta");
    ASSERT_TRUE(choose("paste:"));
    ASSERT_TRUE(choose("pasteAsPlainText:"));
    EXPECT_EQ(field->stringValue(), "alpha betaalpha beta");
    EXPECT_EQ(shown(*field), "alpha betaalpha beta");
    // A part selected in the line: copy and delete take that part only.
    keyboard::testing::selectInLineEdit(*field, 0, 5);
    ASSERT_TRUE(choose("copy:"));
    EXPECT_EQ(Pasteboard::general().stringForType(), "alpha");
    ASSERT_TRUE(choose("delete:"));
    EXPECT_EQ(field->stringValue(), " betaalpha beta");
    // Lines pasted into one line: the breaks become spaces.
    Pasteboard::general().clearContents();
    Pasteboard::general().setString("one\ntwo");
    ASSERT_TRUE(choose("selectAll:"));
    ASSERT_TRUE(choose("paste:"));
    EXPECT_EQ(field->stringValue(), "one two");
    EXPECT_TRUE(behind->received.empty()) << ::testing::PrintToString(behind->received);
    // The typing is the field's to undo, and to redo; its changes went out as typing does.
    EXPECT_EQ(app->targetForAction(Selector("undo:")), field);
    menu->update();
    EXPECT_EQ(items["undo:"]->title(), "Undo Typing");
    ASSERT_TRUE(choose("undo:"));
    EXPECT_EQ(field->stringValue(), " betaalpha beta");
    ASSERT_TRUE(choose("redo:"));
    EXPECT_EQ(field->stringValue(), "one two");
    EXPECT_TRUE(behind->received.empty()) << ::testing::PrintToString(behind->received);
    // Committed, the text is the value's and Undo goes on along the chain.
    ASSERT_TRUE(field->endEditing());
    EXPECT_EQ(field->objectValue().stringValue(), "one two");
    ASSERT_TRUE(window->makeFirstResponder(field));
    EXPECT_EQ(app->targetForAction(Selector("undo:")), behind);
    ASSERT_TRUE(choose("undo:"));
    EXPECT_EQ(behind->received, std::vector<std::string>{"undo:"});
}

// The canvas's Paste in Place and Paste as Outline, chosen while a field is
// edited, stay with the field: the first pastes the text at the caret, the
// second is off; the canvas behind gets neither.
TEST_F(TextFieldEditMenu, TheCanvasPastesStayWithTheField) {
    ASSERT_TRUE(window->makeFirstResponder(field));
    EXPECT_EQ(app->targetForAction(Selector("pasteInPlace:")), field);
    EXPECT_EQ(app->targetForAction(Selector("pasteAsOutline:")), field);
    EXPECT_FALSE(enabled("pasteInPlace:")) << "nothing to paste";
    Pasteboard::general().setString("words");
    field->replaceEditedText("some ");
    ASSERT_TRUE(choose("pasteInPlace:"));
    EXPECT_EQ(field->stringValue(), "some words");
    EXPECT_FALSE(enabled("pasteAsOutline:"));
    EXPECT_FALSE(choose("pasteAsOutline:"));
    EXPECT_EQ(field->stringValue(), "some words");
    EXPECT_TRUE(behind->received.empty()) << ::testing::PrintToString(behind->received);
}

TEST_F(TextFieldEditMenu, ACommandReachesTheFieldThatIsFirstResponderWithoutTheFocus) {
    // A click on a button of the window can take the line edit's focus while
    // the field stays first responder: the commands still edit the field.
    ASSERT_TRUE(window->makeFirstResponder(field));
    field->replaceEditedText("12");
    auto* button = behind->addSubview(std::make_unique<Button>(Rect(220, 10, 60, 24), "Run"));
    keyboard::testing::giveQtFocus(*button);
    EXPECT_EQ(window->firstResponder(), field);
    ASSERT_TRUE(choose("selectAll:"));
    ASSERT_TRUE(choose("cut:"));
    EXPECT_EQ(field->stringValue(), "");
    ASSERT_TRUE(choose("paste:"));
    EXPECT_EQ(field->stringValue(), "12");
    EXPECT_TRUE(behind->received.empty());
}

TEST_F(TextFieldEditMenu, AFieldThatHidesItsTextGivesNoneOfItAway) {
    Pasteboard::general().setString("before");
    ASSERT_TRUE(window->makeFirstResponder(secure));
    secure->replaceEditedText("secret");
    ASSERT_TRUE(choose("selectAll:"));
    EXPECT_FALSE(enabled("copy:"));
    EXPECT_FALSE(enabled("cut:"));
    secure->copy(nullptr);
    secure->cut(nullptr);
    EXPECT_EQ(Pasteboard::general().stringForType(), "before");
    EXPECT_EQ(secure->stringValue(), "secret");
    // Replacing and deleting it is fine.
    ASSERT_TRUE(choose("paste:"));
    EXPECT_EQ(secure->stringValue(), "before");
    ASSERT_TRUE(choose("selectAll:"));
    ASSERT_TRUE(choose("delete:"));
    EXPECT_EQ(secure->stringValue(), "");
    EXPECT_TRUE(behind->received.empty()) << ::testing::PrintToString(behind->received);
}
