/*
 * Checks how menu items find, enable and fire their actions along the responder chain, and how key
 * focus, sheets and modal sessions answer. The fixture sets up a window with one view that answers
 * copy: and a delegate that answers saveDocument:, and a menu whose items name those actions, one
 * that neither answers and none at all. The tests call update() on the menu, or post events and
 * pump them with processEvents(), and then read the counters the actions raise. The main menu and
 * the keyboard layout live outside the fixture, so a test that sets them puts them back.
 */
#include "KitTestEnvironment.h"
#include "kit/KeyboardLayout.h"
#include "kit/Menu.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

class EditorView : public View {
public:
    using View::View;
    int copies = 0;
    bool allowCopy = true;
    bool acceptsFirstResponder() const override { return true; }
    // The table is built on the first call and shared by every instance, so it can name methods
    // but hold nothing about one view.
    const ActionTable& actionTable() const override {
        static const ActionTable table = ActionTable::of<EditorView>(View::actionTable(), {{"copy:", &EditorView::copy}});
        return table;
    }
    void copy(Object*) { ++copies; }
    // Only copy: depends on allowCopy; any other item is approved, even for an action missing from
    // the table. A paste: item aimed at this view is therefore disabled because the view does not
    // respond, not because of this answer.
    bool validateMenuItem(MenuItem& item) override {
        if (item.action() == Selector("copy:")) return allowCopy;
        return true;
    }
};

// It must be a Responder as well as a WindowDelegate: the action table is what lets a search for
// saveDocument: end here.
class Delegate : public Responder, public WindowDelegate {
public:
    int saves = 0;
    const ActionTable& actionTable() const override {
        static const ActionTable table = ActionTable::of<Delegate>(Responder::actionTable(), {{"saveDocument:", &Delegate::save}});
        return table;
    }
    void save(Object*) { ++saves; }
};

struct MenuFixture : kittest::KitTest {
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(0, 0, 300, 200));
        editor = window->contentView()->addSubview(std::make_unique<EditorView>(Rect(0, 0, 100, 100)));
        window->setDelegate(&delegate);
        // No first responder is chosen here, so copy: stays out of reach until a test gives the
        // editor the focus.
        window->makeKeyAndOrderFront();
        menu = std::make_shared<Menu>("Edit");
        copyItem = menu->addItem("Copy", "copy:", "c");
        saveItem = menu->addItem("Save", "saveDocument:", "s");
        pasteItem = menu->addItem("Paste", "paste:", "v");
        menu->addSeparator();
        plainItem = menu->addItem("No Action", {});
    }
    void TearDown() override {
        // Members outlive TearDown, so the window is destroyed by hand while the kit environment
        // is still up. The delegate it points to is a member and is still there.
        window.reset();
        KitTest::TearDown();
    }
    Delegate delegate;
    std::unique_ptr<Window> window;
    // Owned by the window's view tree; not to be used once the window is reset.
    EditorView* editor = nullptr;
    std::shared_ptr<Menu> menu;
    MenuItem *copyItem, *saveItem, *pasteItem, *plainItem;
};

}  // namespace

TEST(Selector, InternedNamesCompareByIdentity) {
    // The second name is joined at run time, so its characters lie elsewhere than the literal's
    // and equality cannot come from a shared string address.
    Selector a("copy:"), b(std::string("co") + "py:"), c("paste:");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(Selector());
    EXPECT_EQ(Selector("").name(), "");
}

TEST_F(MenuFixture, ValidationFollowsTheResponderChainWithANilTarget) {
    // Without a first responder only the window's delegate answers.
    menu->update();
    EXPECT_FALSE(copyItem->isEnabled());
    EXPECT_TRUE(saveItem->isEnabled());
    EXPECT_FALSE(pasteItem->isEnabled());  // nobody responds
    EXPECT_TRUE(plainItem->isEnabled());   // no action: left as it is

    ASSERT_TRUE(window->makeFirstResponder(editor));
    menu->update();
    EXPECT_TRUE(copyItem->isEnabled());
    EXPECT_EQ(app->targetForAction("copy:"), editor);
    // The editor has no entry for saveDocument:, so the search passes it by and goes on to the
    // window's delegate.
    EXPECT_EQ(app->targetForAction("saveDocument:"), &delegate);

    editor->allowCopy = false;  // validateMenuItem is consulted
    menu->update();
    // The editor still responds to copy:, so finding a target is not enough: its validation has
    // the last word.
    EXPECT_FALSE(copyItem->isEnabled());
}

TEST_F(MenuFixture, ExplicitTargetIsUsedAloneAndActionsArePerformed) {
    // This view is in no window and the editor has no focus, so only the explicit target can bring
    // copy: to a view.
    EditorView other(Rect(0, 0, 1, 1));
    copyItem->setTarget(&other);
    menu->update();
    EXPECT_TRUE(copyItem->isEnabled());
    EXPECT_TRUE(copyItem->performAction());
    EXPECT_EQ(other.copies, 1);
    EXPECT_EQ(editor->copies, 0);
    pasteItem->setTarget(&other);  // the target does not respond: disabled, not sent along the chain
    menu->update();
    EXPECT_FALSE(pasteItem->isEnabled());
}

TEST_F(MenuFixture, KeyEquivalentsGoThroughTheMainMenu) {
    auto bar = std::make_shared<Menu>("Main");
    auto* editItem = bar->addItem("Edit", {});
    editItem->setSubmenu(menu);
    app->setMainMenu(bar);
    window->makeFirstResponder(editor);
    // Posting only queues the key; processEvents() delivers it. The item is found one level down,
    // in the submenu of the bar.
    app->postEvent(Event::key(EventType::KeyDown, "c", "c", EventModifierFlags::Command, 0, false, window.get()));
    app->processEvents();
    EXPECT_EQ(editor->copies, 1);
    // A disabled item takes the key but does nothing (and beeps).
    editor->allowCopy = false;
    // No update() is called after allowCopy changes, so the key press itself has to see that the
    // item is now disabled.
    int beeps = app->beepCount();
    app->postEvent(Event::key(EventType::KeyDown, "c", "c", EventModifierFlags::Command, 0, false, window.get()));
    app->processEvents();
    EXPECT_EQ(editor->copies, 1);
    EXPECT_EQ(app->beepCount(), beeps + 1);
    // The main menu is set on the application, so it is taken off before the next test.
    app->setMainMenu(nullptr);
}

// Shift+digit types the digit's shifted sign: Ctrl+Shift+0 arrives as ")"
// on a US keyboard and "=" on a German one, and still chooses the item.
TEST_F(MenuFixture, AShiftedDigitKeyEquivalentMatchesTheKeyTheDigitIsOn) {
    auto bar = std::make_shared<Menu>("Main");
    bar->addItem("Edit", {})->setSubmenu(menu);
    app->setMainMenu(bar);
    window->makeFirstResponder(editor);
    copyItem->setKeyEquivalent("0");
    copyItem->setKeyEquivalentModifierMask(EventModifierFlags::Command | EventModifierFlags::Shift);
    struct Case {
        const char* layout;
        const char* typed;     // what the key gives with Shift
        const char* keyOf;     // the key pressed, by what it types without Shift
        unsigned flags;
        bool chooses;
    };
    const unsigned ctrlShift = EventModifierFlags::Command | EventModifierFlags::Shift;
    // In the first case ")" is not the item's "0", but its key types "0" without Shift and both
    // modifiers are held, so copies rises by 1. In the fourth the character is "0" itself, yet the
    // missing Shift keeps the count at 0.
    const Case cases[] = {
        {"us", ")", "0", ctrlShift, true},
        {"de", "=", "0", ctrlShift, true},
        {"us", "(", "9", ctrlShift, false},                     // another digit
        {"us", "0", "0", EventModifierFlags::Command, false},   // no Shift
        {"us", ")", "0", EventModifierFlags::Shift, false},     // no Ctrl
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.typed);
        ASSERT_TRUE(KeyboardLayout::setCurrentLayout(c.layout));
        int code = -1;
        // The key is looked up by its unshifted character on the layout just set, so no case
        // depends on a key's position. The loop stops at the first match; code stays -1 when there
        // is none, and the assertion below ends the test.
        for (int k = 0; k < KeyCode::Count && code < 0; ++k)
            if (KeyboardLayout::current()->charactersForKeyCode(k, false) == c.keyOf) code = k;
        ASSERT_GE(code, 0);
        const int before = editor->copies;
        app->postEvent(Event::key(EventType::KeyDown, c.typed, c.typed, c.flags,
                                  static_cast<unsigned short>(KeyboardLayout::x11KeyCodeForKeyCode(code)), false, window.get()));
        app->processEvents();
        EXPECT_EQ(editor->copies - before, c.chooses ? 1 : 0);
    }
    KeyboardLayout::setCurrentLayout("");
    app->setMainMenu(nullptr);
}

// A change of focus needs the consent of both sides. Refuser accepts focus in principle but fails
// on becoming first responder; Clinger takes it and then will not resign, so even the willing
// editor cannot replace it.
TEST_F(MenuFixture, FirstResponderRefusalKeepsTheOldOne) {
    struct Refuser : View {
        using View::View;
        bool acceptsFirstResponder() const override { return true; }
        bool becomeFirstResponder() override { return false; }
    };
    struct Clinger : EditorView {
        using EditorView::EditorView;
        bool resignFirstResponder() override { return false; }
    };
    auto* refuser = window->contentView()->addSubview(std::make_unique<Refuser>(Rect(0, 0, 1, 1)));
    EXPECT_FALSE(window->makeFirstResponder(refuser));
    EXPECT_NE(window->firstResponder(), refuser);
    auto* clinger = window->contentView()->addSubview(std::make_unique<Clinger>(Rect(0, 0, 1, 1)));
    ASSERT_TRUE(window->makeFirstResponder(clinger));
    EXPECT_FALSE(window->makeFirstResponder(editor));
    EXPECT_EQ(window->firstResponder(), clinger);
}

TEST_F(MenuFixture, SheetIsAnsweredAndBlocksClicksMeanwhile) {
    Window sheet(Rect(0, 0, 200, 100));
    // Stays -1 until the handler runs. It is read straight after endSheet(), so the handler must
    // have been called by the time that returns.
    long answered = -1;
    window->beginSheet(&sheet, [&](ModalResponse r) { answered = r; });
    EXPECT_EQ(window->attachedSheet(), &sheet);
    EXPECT_TRUE(sheet.isSheet());
    EXPECT_TRUE(sheet.isKeyWindow());
    // Sheet sits at the top edge of its parent.
    EXPECT_DOUBLE_EQ(sheet.frame().maxY(), window->frame().maxY());
    int beeps = app->beepCount();
    // The click is aimed at the parent, not the sheet; the beep is the sign that it was turned
    // away.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, window.get()));
    app->processEvents();
    EXPECT_EQ(app->beepCount(), beeps + 1);
    window->endSheet(&sheet, AlertSecondButtonReturn);
    EXPECT_EQ(answered, AlertSecondButtonReturn);
    EXPECT_EQ(window->attachedSheet(), nullptr);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(MenuFixture, AnUnansweredModalSessionAbortsInsteadOfHanging) {
    Window panel(Rect(0, 0, 100, 100));
    ::testing::internal::CaptureStderr();
    // Nothing is queued and no idle handler is set here, so nothing in the test could ever end the
    // session.
    ModalResponse r = app->runModalForWindow(&panel);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, ModalResponseAbort);
    EXPECT_NE(err.find("never answered"), std::string::npos);
}

TEST_F(MenuFixture, ModalSessionEndsWithTheStopCode) {
    Window panel(Rect(0, 0, 100, 100));
    // runModalForWindow() does not return until the session ends, so the stop has to come from
    // code the session itself runs. The handler sets the code and then posts an event for the
    // panel.
    app->setIdleHandler([&] {
        app->stopModalWithCode(ModalResponseOK);
        app->postEvent(Event::other(EventType::ApplicationDefined, 0, 0, 0, &panel));
        return true;
    });
    EXPECT_EQ(app->runModalForWindow(&panel), ModalResponseOK);
    EXPECT_EQ(app->modalWindow(), nullptr);
}
