// The keyboard on the real event loop: Qt key presses sent to the widget that
// has Qt's focus (as the desktop sends them), through Qt's widgets, kit's
// translation and queue, on the real clock with a hard time limit.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/KeyboardTesting.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/QtBridge.h"
#include "kit/QtInputTesting.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/TextField.h"
#include "kit/Window.h"

using namespace kit;
using namespace kit::keyboard::testing;
using draw::Rect;

namespace {

struct Recorder : Responder {
    std::vector<std::string> actions;
    void record(Object* sender) {
        auto* c = dynamic_cast<Control*>(sender);
        actions.push_back(c ? c->action().name() : std::string("refresh:"));
    }
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Recorder>(
            Responder::actionTable(), {{"ok:", &Recorder::record}, {"other:", &Recorder::record},
                                       {"check:", &Recorder::record}, {"refresh:", &Recorder::record}});
        return t;
    }
};

// Keeps the modifier flags of each flags-changed event it is sent.
struct FlagsRecorder : View {
    using View::View;
    std::vector<unsigned> flags;
    bool acceptsFirstResponder() const override { return true; }
    void flagsChanged(const Event& e) override { flags.push_back(e.modifiers()); }
};

class KeyboardEventLoop : public ::testing::Test {
protected:
    void SetUp() override {
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        app = &Application::shared();
        app->discardEventsMatchingMask(EventMasks::Any);
        app->setFullKeyboardAccessEnabled(true);
        window = std::make_unique<Window>(Rect(100, 100, 420, 260));
        View* content = window->contentView();
        first = content->addSubview(std::make_unique<TextField>(Rect(20, 220, 170, 22)));
        second = content->addSubview(std::make_unique<TextField>(Rect(220, 220, 170, 22)));
        check = content->addSubview(Button::checkbox(Rect(20, 180, 100, 20), "Check"));
        popup = content->addSubview(std::make_unique<PopUpButton>(Rect(220, 178, 120, 24)));
        popup->addItemsWithTitles({"One", "Two"});
        slider = content->addSubview(std::make_unique<Slider>(Rect(20, 130, 150, 20), 0.5, 0, 1));
        segments = content->addSubview(std::make_unique<SegmentedControl>(Rect(220, 128, 150, 24), 2));
        other = content->addSubview(std::make_unique<Button>(Rect(200, 20, 90, 26), "Other"));
        ok = content->addSubview(std::make_unique<Button>(Rect(310, 20, 90, 26), "OK"));
        ok->setKeyEquivalent("\r");
        for (auto [c, a] : {std::pair<Control*, const char*>{ok, "ok:"}, {other, "other:"}, {check, "check:"}}) {
            c->setAction(a);
            c->setTarget(&recorder);
        }
        auto menu = std::make_shared<Menu>("Main");
        auto view = std::make_shared<Menu>("View");
        menu->addItem("View", {})->setSubmenu(view);
        MenuItem* refresh = view->addItem("Refresh", "refresh:", utf8FromCodePoint(FunctionKey::F1 + 4));
        refresh->setKeyEquivalentModifierMask(0);
        refresh->setTarget(&recorder);
        app->setMainMenu(menu);
        window->makeKeyAndOrderFront();
        settle();
    }
    void TearDown() override {
        window.reset();
        app->setMainMenu(nullptr);
        app->discardEventsMatchingMask(EventMasks::Any);
        fnd::RunLoop::main().removeAllPending();
    }
    // Runs Qt's loop and kit's queue until nothing is left to do now.
    void settle() {
        qtbridge::processQtEvents();
        app->processEvents();
    }
    // Runs the loop until done answers true, for at most two seconds.
    bool runUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            qtbridge::waitForQtEvents(0.01);
            app->processEvents();
        }
        return true;
    }
    void key(Key k, bool shift = false) {
        typeKey(*window, k, shift);
        settle();
    }
    void text(const std::string& s) {
        typeText(*window, s);
        settle();
    }
    Application* app = nullptr;
    std::unique_ptr<Window> window;
    Recorder recorder;
    TextField *first, *second;
    Button *check, *ok, *other;
    PopUpButton* popup;
    Slider* slider;
    SegmentedControl* segments;
};

}  // namespace

TEST_F(KeyboardEventLoop, TheKeyAfterReturnInATextFieldIsKept) {
    ASSERT_TRUE(window->makeFirstResponder(first));
    ASSERT_TRUE(hasQtFocus(*window, first));
    text("A");
    key(Key::Return);
    EXPECT_FALSE(first->isEditing());
    text("BCD");
    EXPECT_EQ(lineEditText(*first), "ABCD");
    key(Key::Return);
    EXPECT_EQ(first->stringValue(), "ABCD");
    // Each Return of a field without an action clicked the default button.
    EXPECT_EQ(recorder.actions, (std::vector<std::string>{"ok:", "ok:"}));
    // Enter too, and the key after it is kept as well.
    text("E");
    key(Key::Enter);
    text("F");
    key(Key::Tab);
    EXPECT_EQ(first->stringValue(), "ABCDEF");
}

TEST_F(KeyboardEventLoop, TabAndShiftTabWalkTheFieldsAndControls) {
    ASSERT_TRUE(window->makeFirstResponder(first));
    const std::vector<View*> order = {second, check, popup, slider, segments, other, ok, first};
    for (View* expected : order) {
        key(Key::Tab);
        EXPECT_EQ(window->firstResponder(), expected);
        EXPECT_TRUE(hasQtFocus(*window, expected));
    }
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
        key(Key::Tab, true);
        EXPECT_EQ(window->firstResponder(), *it);
    }
    key(Key::Tab, true);
    EXPECT_EQ(window->firstResponder(), first);
    key(Key::Tab, true);
    EXPECT_EQ(window->firstResponder(), ok);
    // Typing after Tab lands in the next field and replaces its text.
    second->setStringValue("old");
    ASSERT_TRUE(window->makeFirstResponder(first));
    text("x");
    key(Key::Tab);
    text("y");
    EXPECT_EQ(first->stringValue(), "x");
    EXPECT_EQ(second->stringValue(), "y");
    EXPECT_EQ(lineEditText(*second), "y");
}

TEST_F(KeyboardEventLoop, SpaceClicksTheFocusedButtonAndReturnTheDefaultOne) {
    EXPECT_TRUE(isDrawnAsDefault(*ok));
    EXPECT_FALSE(isDrawnAsDefault(*other));
    ASSERT_TRUE(window->makeFirstResponder(other));
    key(Key::Space);
    EXPECT_EQ(recorder.actions, std::vector<std::string>{"other:"});
    key(Key::Return);
    EXPECT_EQ(recorder.actions, (std::vector<std::string>{"other:", "ok:"}));
    ASSERT_TRUE(window->makeFirstResponder(check));
    key(Key::Space);
    EXPECT_EQ(check->state(), ControlState::On);
    key(Key::Enter);
    EXPECT_EQ(recorder.actions, (std::vector<std::string>{"other:", "ok:", "check:", "ok:"}));
    // The slider moves with the arrows.
    ASSERT_TRUE(window->makeFirstResponder(slider));
    key(Key::Right);
    EXPECT_NEAR(slider->doubleValue(), 0.51, 1e-9);
}

TEST_F(KeyboardEventLoop, AnFKeyReachesTheMenuItemFromAFieldAndAButton) {
    for (View* from : std::initializer_list<View*>{first, other}) {
        recorder.actions.clear();
        ASSERT_TRUE(window->makeFirstResponder(from));
        typeFunctionKey(*window, 5);
        settle();
        EXPECT_EQ(recorder.actions, std::vector<std::string>{"refresh:"});
    }
    // A field keeps its typing meanwhile.
    ASSERT_TRUE(window->makeFirstResponder(first));
    text("ab");
    typeFunctionKey(*window, 5);
    text("c");
    EXPECT_EQ(lineEditText(*first), "abc");
}

TEST_F(KeyboardEventLoop, ActivatingAWindowKeepsTheFocusAClickGaveALineEdit) {
    Window panel(Rect(600, 100, 300, 120));
    auto* a = panel.contentView()->addSubview(std::make_unique<TextField>(Rect(10, 80, 200, 22)));
    auto* b = panel.contentView()->addSubview(std::make_unique<TextField>(Rect(10, 40, 200, 22)));
    panel.orderFront();
    ASSERT_TRUE(panel.makeFirstResponder(a));
    EXPECT_TRUE(hasQtFocus(panel, a));
    // Shown again, the main window is the active one (in Qt too).
    window->orderOut();
    window->makeKeyAndOrderFront();
    settle();
    // A click into b while the panel is inactive, then the panel becomes key.
    giveQtFocus(*b);
    settle();
    ASSERT_EQ(panel.firstResponder(), a);  // no focus event yet: the panel is inactive
    panel.makeKeyWindow();
    settle();
    EXPECT_TRUE(panel.isKeyWindow());
    EXPECT_TRUE(hasQtFocus(panel, b));
}

TEST_F(KeyboardEventLoop, AnAccessibilityPressClicksTheButton) {
    using namespace kit::accessibility::testing;
    const ObjectId content = windowContent(*window);
    ObjectId button = 0;
    for (int i = 0; i < childCount(content) && !button; ++i)
        if (name(child(content, i)) == "Other") button = child(content, i);
    ASSERT_NE(button, 0u);
    const auto names = actionNames(button);
    ASSERT_FALSE(names.empty());
    doAction(button, names.front());  // Qt's press action
    EXPECT_TRUE(runUntil([&] { return !recorder.actions.empty(); }));
    EXPECT_EQ(recorder.actions, std::vector<std::string>{"other:"});
}

namespace {
// Takes Up and Down while on (a history), declines them when off.
struct ArrowDelegate : TextFieldDelegate {
    bool takes = true;
    std::vector<std::string> seen;
    bool controlTextViewDoCommandBySelector(Control&, Responder*, Selector sel) override {
        seen.push_back(sel.name());
        return takes;
    }
};
}  // namespace

TEST_F(KeyboardEventLoop, UpAndDownInATextFieldReachItsDelegate) {
    ArrowDelegate delegate;
    first->setDelegate(&delegate);
    ASSERT_TRUE(window->makeFirstResponder(first));
    text("AB");
    key(Key::Up);
    key(Key::Down);
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"moveUp:", "moveDown:"}));
    // Declined, the key stays the line edit's: the text and the session go on.
    delegate.takes = false;
    key(Key::Up);
    EXPECT_EQ(delegate.seen.back(), "moveUp:");
    text("C");
    EXPECT_EQ(lineEditText(*first), "ABC");
    key(Key::Return);
    EXPECT_EQ(first->stringValue(), "ABC");
    first->setDelegate(nullptr);
}

namespace {
// Notes, as each command of the field arrives, whether the event being
// handled is a key press and which modifiers it holds.
struct CommandKeyDelegate : TextFieldDelegate {
    struct Seen {
        std::string command;
        bool keyDown = false;
        unsigned modifiers = 0;
    };
    std::vector<Seen> seen;
    bool controlTextViewDoCommandBySelector(Control&, Responder*, Selector sel) override {
        const Event* e = Application::shared().currentEvent();
        const unsigned relevant = EventModifierFlags::Shift | EventModifierFlags::Command | EventModifierFlags::Option;
        seen.push_back({sel.name(), e && e->type == EventType::KeyDown, e ? e->modifiers() & relevant : 0u});
        return true;
    }
};
}  // namespace

// Return, Tab and Escape in a field are commands of its line edit, which
// takes them itself: the delegate reads the key's own modifiers from the
// current event (Shift-Return, Command-Return), not those of whatever event
// kit handled before.
TEST_F(KeyboardEventLoop, AFieldsDelegateSeesTheModifiersOfTheCommandsKey) {
    CommandKeyDelegate delegate;
    first->setDelegate(&delegate);
    ASSERT_TRUE(window->makeFirstResponder(first));
    ASSERT_TRUE(hasQtFocus(*window, first));
    text("ab");
    // Shift held and let go just before, through kit's queue.
    Event shiftDown = Event::other(EventType::FlagsChanged, 0, 0, 0, window.get());
    shiftDown.modifierFlags = EventModifierFlags::Shift;
    app->postEvent(shiftDown);
    settle();
    key(Key::Return);
    key(Key::Return, true);
    typeCommandKey(*window, Key::Return);
    settle();
    key(Key::Tab);
    key(Key::Tab, true);
    key(Key::Escape);
    using Seen = CommandKeyDelegate::Seen;
    const std::vector<Seen> expected = {
        {"insertNewline:", true, 0},
        {"insertNewline:", true, EventModifierFlags::Shift},
        {"insertNewline:", true, EventModifierFlags::Command},
        {"insertTab:", true, 0},
        {"insertBacktab:", true, EventModifierFlags::Shift},
        {"cancelOperation:", true, 0},
    };
    ASSERT_EQ(delegate.seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(delegate.seen[i].command, expected[i].command);
        EXPECT_TRUE(delegate.seen[i].keyDown);
        EXPECT_EQ(delegate.seen[i].modifiers, expected[i].modifiers);
    }
    first->setDelegate(nullptr);
}

namespace {

// A document value a field commits with Return, undoable in the window.
struct CommittedValue : Responder {
    std::string value;
    Window* window = nullptr;
    void set(const std::string& v) {
        const std::string old = value;
        value = v;
        window->undoManager()->registerUndo(this, [this, old] { set(old); });
    }
    void commit(Object* sender) {
        if (auto* f = dynamic_cast<TextField*>(sender)) set(f->stringValue());
    }
    const ActionTable& actionTable() const override {
        static const ActionTable t =
            ActionTable::of<CommittedValue>(Responder::actionTable(), {{"commit:", &CommittedValue::commit}});
        return t;
    }
};

}  // namespace

// Command-Z in a field whose value was committed undoes the commit in the
// window (the Edit menu's Undo); typing not yet committed is undone in the
// field itself, and the window's steps stay.
TEST_F(KeyboardEventLoop, CommandZInAFieldUndoesTheCommittedValueInTheWindow) {
    auto menu = std::make_shared<Menu>("Main");
    auto edit = std::make_shared<Menu>("Edit");
    menu->addItem("Edit", {})->setSubmenu(edit);
    edit->addItem("Undo", "undo:", "z");
    edit->addItem("Redo", "redo:", "Z");
    app->setMainMenu(menu);
    CommittedValue doc;
    doc.window = window.get();
    first->setTarget(&doc);
    first->setAction("commit:");
    fnd::UndoManager* um = window->undoManager();
    ASSERT_NE(um, nullptr);
    um->removeAllActions();
    ASSERT_TRUE(window->makeFirstResponder(first));
    ASSERT_TRUE(hasQtFocus(*window, first));
    text("2.0");
    key(Key::Return);
    ASSERT_EQ(doc.value, "2.0");
    ASSERT_TRUE(um->canUndo());

    typeCommandKey(*window, 'z');
    settle();
    EXPECT_EQ(doc.value, "") << "the commit is undone";
    EXPECT_TRUE(um->canRedo());
    typeCommandKey(*window, 'z', true);
    settle();
    EXPECT_EQ(doc.value, "2.0") << "and redone";

    // Typing not committed: Command-Z takes it back in the field alone.
    text("9");
    ASSERT_TRUE(first->isEditing());
    typeCommandKey(*window, 'z');
    settle();
    EXPECT_EQ(doc.value, "2.0");
    EXPECT_NE(lineEditText(*first), "2.09") << "the typing is undone in the field";
    EXPECT_FALSE(um->canRedo()) << "the window's steps are untouched";
    first->setTarget(nullptr);
    app->setMainMenu(nullptr);
}

TEST_F(KeyboardEventLoop, AModifierKeyGivesTheFlagsAfterItsPressOrRelease) {
    namespace qi = qtinput::testing;
    auto* view = window->contentView()->addSubview(std::make_unique<FlagsRecorder>(Rect(20, 60, 60, 40)));
    ASSERT_TRUE(window->makeFirstResponder(view));
    settle();
    // The keyboard state the desktop reports with a modifier key's event is
    // the one before it on some systems and the one after it on others; the
    // flags are the state after the key either way.
    struct Case {
        qi::QtKey key;
        bool press;
        unsigned qtModifiers;
        unsigned flags;
    } cases[] = {
        {qi::QtKey::Alt, true, 0, EventModifierFlags::Option},
        {qi::QtKey::Alt, true, qi::QtModifier::Alt, EventModifierFlags::Option},
        {qi::QtKey::Alt, false, qi::QtModifier::Alt, 0},
        {qi::QtKey::Alt, false, 0, 0},
        {qi::QtKey::Shift, true, 0, EventModifierFlags::Shift},
        {qi::QtKey::Shift, false, qi::QtModifier::Shift, 0},
        {qi::QtKey::Control, true, 0, EventModifierFlags::Command},
        {qi::QtKey::Control, false, qi::QtModifier::Ctrl, 0},
        {qi::QtKey::Meta, true, 0, EventModifierFlags::Control},
        {qi::QtKey::Meta, false, qi::QtModifier::Meta, 0},
        // Other keys held stay in the flags.
        {qi::QtKey::Alt, true, qi::QtModifier::Shift, EventModifierFlags::Shift | EventModifierFlags::Option},
        {qi::QtKey::Alt, false, qi::QtModifier::Shift | qi::QtModifier::Alt, EventModifierFlags::Shift},
        {qi::QtKey::Shift, false, qi::QtModifier::Shift | qi::QtModifier::Ctrl, EventModifierFlags::Command},
    };
    for (const Case& c : cases) {
        view->flags.clear();
        qi::sendKey(*window, c.key, c.press, c.qtModifiers);
        settle();
        ASSERT_EQ(view->flags.size(), 1u) << int(c.key) << (c.press ? " press" : " release");
        EXPECT_EQ(view->flags[0], c.flags) << int(c.key) << (c.press ? " press" : " release") << " with "
                                                << c.qtModifiers;
    }
}
