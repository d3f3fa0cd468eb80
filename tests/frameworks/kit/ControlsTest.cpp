// Controls: target/action, state and tag, a slider drag tracked from the
// queue as one undo group, steppers, text field editing and formatters.

#include <cmath>
#include <functional>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/Button.h"
#include "kit/ColorWell.h"
#include "kit/Formatter.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "kit/Image.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/Stepper.h"
#include "kit/TabView.h"
#include "kit/TextField.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

// Records each action with the sender's value and the current event's type;
// registers an undo action per call.
struct Target : Responder {
    // One received action: its name, the sender's value and tag, and the type of the event being
    // handled when it arrived.
    struct Call {
        std::string action;
        double value;
        EventType event;
        long tag;
    };
    std::vector<Call> calls;
    // Null unless a test sets it, and then record() only logs. It is not owned: tests point it at
    // a manager on their own stack.
    fnd::UndoManager* undo = nullptr;
    // Stands for the document value that undo restores. It follows the sender's value only while
    // an undo manager is set, and stays 0 otherwise.
    double model = 0;
    const ActionTable& actionTable() const override {
        // Built once, on first use, and shared by all Targets. It starts from Responder's table,
        // so the two names here are added to the inherited ones.
        static const ActionTable t = ActionTable::of<Target>(
            Responder::actionTable(), {{"changed:", &Target::changed}, {"other:", &Target::other}});
        return t;
    }
    void record(const char* name, Object* sender) {
        // The cast gives null for a sender that is no Control. Such a call is still logged, with
        // value 0 and tag 0, but registers no undo.
        auto* c = dynamic_cast<Control*>(sender);
        const Event* e = Application::shared().currentEvent();
        calls.push_back({name, c ? c->doubleValue() : 0, e ? e->type : EventType::None, c ? c->tag() : 0});
        if (undo && c) {
            // The old value is taken before model is overwritten and is captured by copy, so each
            // undo action restores what stood before its own call. Calls with 25, 50, 75 and 100
            // register 0, 25, 50 and 75; run newest first, they end at 0.
            double old = model;
            model = c->doubleValue();
            undo->registerUndo(this, [this, old] { model = old; });
        }
    }
    void changed(Object* s) { record("changed:", s); }
    void other(Object* s) { record("other:", s); }
};

struct Controls : kittest::KitTest {
    void SetUp() override {
        // The base environment comes up before the window is made and goes down after the window
        // is destroyed, so the window lives wholly inside it.
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        // The controls go with their window here, while the target they point to is still alive.
        window.reset();
        KitTest::TearDown();
    }
    template <class T>
    T* add(std::unique_ptr<T> v) {
        // The content view takes ownership. The returned pointer is a plain view of it and dangles
        // once the control is removed and freed or the window is reset.
        return window->contentView()->addSubview(std::move(v));
    }
    // Only queues the event; nothing reacts until the application processes its queue. Points use
    // the same coordinates as the frames given to add(): {20, 20} lies in a button at (10, 10, 80,
    // 24).
    void post(EventType t, Point p) { app->postEvent(Event::mouse(t, p, window.get())); }
    // Press and release are both queued before any processing. A control that tracks the mouse
    // from the queue must find the release waiting there, or its tracking has nothing to end on.
    void click(Point p) {
        post(EventType::LeftMouseDown, p);
        post(EventType::LeftMouseUp, p);
        app->processEvents();
    }
    // Queues a key down alone, with no key up, and handles it at once, so a test can check the
    // field after each key.
    void key(const std::string& chars) {
        app->postEvent(Event::key(EventType::KeyDown, chars, chars, 0, 0, false, window.get()));
        app->processEvents();
    }
    std::unique_ptr<Window> window;
    // A member rather than a local, so that it outlasts the controls, which die with the window in
    // TearDown().
    Target target;
};

}  // namespace

TEST_F(Controls, ButtonsSendActionToTargetOrChainWithTagAndState) {
    auto* push = add(std::make_unique<Button>(Rect(10, 10, 80, 24), "Push"));
    push->setAction("changed:");
    push->setTarget(&target);
    push->setTag(7);
    click({20, 20});
    // An ASSERT, not an EXPECT: the next check indexes calls[0], so the test has to stop here if
    // nothing was recorded.
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].tag, 7);
    // A push button keeps no state from a click, unlike the check box below.
    EXPECT_EQ(push->state(), ControlState::Off);

    // A release outside the button does nothing.
    post(EventType::LeftMouseDown, {20, 20});
    // The button covers x from 10 to 90 and y from 10 to 34, so the drag and the release at {200,
    // 200} are well outside it.
    post(EventType::LeftMouseDragged, {200, 200});
    post(EventType::LeftMouseUp, {200, 200});
    app->processEvents();
    EXPECT_EQ(target.calls.size(), 1u);

    // A disabled button sends nothing.
    push->setEnabled(false);
    click({20, 20});
    EXPECT_EQ(target.calls.size(), 1u);

    // Check box with the mixed state cycles on -> off -> mixed -> on.
    auto* check = add(Button::checkbox(Rect(10, 50, 80, 24), "Check"));
    check->setAllowsMixedState(true);
    check->setAction("changed:");
    check->setTarget(&target);
    check->setState(ControlState::On);
    std::vector<ControlState> seen;
    for (int i = 0; i < 3; ++i) {
        click({20, 60});
        seen.push_back(check->state());
    }
    EXPECT_EQ(seen, (std::vector<ControlState>{ControlState::Off, ControlState::Mixed, ControlState::On}));
    // One call from the push button and three from the check box: every click on the check box
    // sends its action, whatever state it lands in.
    EXPECT_EQ(target.calls.size(), 4u);
}

TEST_F(Controls, RadioGroupAndNilTargetGoesAlongTheChain) {
    // The two buttons share a superview and, further down, an action. The test never turns A off
    // itself, so A going off is the group's doing.
    auto* a = add(Button::radioButton(Rect(10, 10, 80, 20), "A"));
    auto* b = add(Button::radioButton(Rect(10, 40, 80, 20), "B"));
    // Nil target: the action goes to the first responder.
    struct ChainView : View {
        int count = 0;
        // Needed for makeFirstResponder() below to succeed. The view has no frame of its own and
        // takes part only as the first responder.
        bool acceptsFirstResponder() const override { return true; }
        const ActionTable& actionTable() const override {
            static const ActionTable t = ActionTable::of<ChainView>(View::actionTable(), {{"changed:", &ChainView::changed}});
            return t;
        }
        void changed(Object*) { ++count; }
    };
    auto* chain = add(std::make_unique<ChainView>());
    ASSERT_TRUE(window->makeFirstResponder(chain));
    for (auto* r : {a, b}) r->setAction("changed:");
    // Sets the starting state from code. The count of 1 checked after the click shows that this
    // call sends no action.
    a->setState(ControlState::On);
    // The point lies in B's frame, which spans y from 40 to 60, and misses A's, which ends at 30.
    click({20, 45});
    EXPECT_EQ(b->state(), ControlState::On);
    EXPECT_EQ(a->state(), ControlState::Off);
    EXPECT_EQ(chain->count, 1);
    click({20, 45});  // radio stays on when clicked again
    EXPECT_EQ(b->state(), ControlState::On);
}

TEST_F(Controls, SliderDragIsOneUndoGroupWithActionOnPressDragAndRelease) {
    fnd::UndoManager undo;
    // From here each action also registers an undo step. The manager is a local of this test, so
    // the target must not be sent actions after the body ends.
    target.undo = &undo;
    // The arguments after the frame are value, minimum and maximum. With a 200 point track the
    // value is (x - 5) / 200 * 100, so x = 55, 105, 155 and 205 give 25, 50, 75 and 100.
    auto* s = add(std::make_unique<Slider>(Rect(0, 100, 210, 20), 0, 0, 100));
    s->setAction("changed:");
    s->setTarget(&target);
    // The track runs from x = 5 to x = 205 (half a knob inset at each end).
    post(EventType::LeftMouseDown, {55, 110});
    post(EventType::LeftMouseDragged, {105, 110});
    post(EventType::LeftMouseDragged, {155, 110});
    post(EventType::LeftMouseUp, {205, 110});
    app->processEvents();
    // One action for the press, one for each of the two drags and one for the release.
    ASSERT_EQ(target.calls.size(), 4u);
    EXPECT_EQ(target.calls[0].event, EventType::LeftMouseDown);
    EXPECT_EQ(target.calls[1].event, EventType::LeftMouseDragged);
    EXPECT_EQ(target.calls[3].event, EventType::LeftMouseUp);
    EXPECT_DOUBLE_EQ(target.calls[0].value, 25);
    EXPECT_DOUBLE_EQ(target.calls[2].value, 75);
    EXPECT_DOUBLE_EQ(s->doubleValue(), 100);
    // Four undo actions were registered, one per call, yet they form a single group, so one undo()
    // takes back the whole gesture.
    EXPECT_EQ(undo.undoStackDepth(), 1u);
    undo.undo();
    EXPECT_DOUBLE_EQ(target.model, 0);  // the whole drag undone at once

    // A second drag is a second group.
    post(EventType::LeftMouseDown, {105, 110});
    post(EventType::LeftMouseUp, {105, 110});
    app->processEvents();
    // The depth is 1 again, not 2, because undo() above took the first drag's group off the stack.
    // The release at x = 105 leaves the model at 50.
    EXPECT_EQ(undo.undoStackDepth(), 1u);
    EXPECT_DOUBLE_EQ(target.model, 50);
}

TEST_F(Controls, SliderTicksAndNonContinuous) {
    // In no window and with no target: this part checks only the arithmetic of the tick marks.
    Slider s(Rect(0, 0, 210, 20), 0, 0, 10);
    s.setNumberOfTickMarks(5);  // 0, 2.5, 5, 7.5, 10
    // Ticks stand 10 / 4 = 2.5 apart, so the choice flips half way, at 1.25 and 6.25: 1.2 goes
    // down to 0, while 1.3 goes up to 2.5 and 6.3 to 7.5. Values beyond the range, 11 and -3, land
    // on the end ticks.
    struct Case {
        double in, closest;
    } cases[] = {{0, 0}, {1.2, 0}, {1.3, 2.5}, {6.3, 7.5}, {11, 10}, {-3, 0}};
    for (auto c : cases) EXPECT_DOUBLE_EQ(s.closestTickMarkValueToValue(c.in), c.closest) << c.in;
    EXPECT_DOUBLE_EQ(s.tickMarkValueAtIndex(3), 7.5);
    s.setAllowsTickMarkValuesOnly(true);
    s.setDoubleValue(4.0);
    // 4.0 lies between the ticks 2.5 and 5 and is nearer to 5, so the value is moved as it is set.
    EXPECT_DOUBLE_EQ(s.doubleValue(), 5);
    s.setNumberOfTickMarks(0);
    // Without ticks there is nothing to snap to, and the value comes back unchanged.
    EXPECT_DOUBLE_EQ(s.closestTickMarkValueToValue(4.2), 4.2);

    auto* ns = add(std::make_unique<Slider>(Rect(0, 100, 210, 20), 0, 0, 100));
    // The press and the drag are still tracked, but the target hears of them once, at the release,
    // with the final value (105 - 5) / 200 * 100 = 50.
    ns->setContinuous(false);
    ns->setAction("changed:");
    ns->setTarget(&target);
    post(EventType::LeftMouseDown, {55, 110});
    post(EventType::LeftMouseDragged, {105, 110});
    post(EventType::LeftMouseUp, {105, 110});
    app->processEvents();
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].event, EventType::LeftMouseUp);
    EXPECT_DOUBLE_EQ(target.calls[0].value, 50);
}

TEST_F(Controls, StepperStepsWrapsAndAutorepeatsWithPeriodicEvents) {
    Stepper st;
    st.setMinValue(0);
    st.setMaxValue(2);
    st.setValueWraps(true);
    st.setDoubleValue(2);
    // A step past the maximum wraps to the minimum, and a step below the minimum wraps to the
    // maximum. With wrapping off, the step from 2 leaves the value at the limit.
    st.step(1);
    EXPECT_DOUBLE_EQ(st.doubleValue(), 0);
    st.step(-1);
    EXPECT_DOUBLE_EQ(st.doubleValue(), 2);
    st.setValueWraps(false);
    st.step(1);
    EXPECT_DOUBLE_EQ(st.doubleValue(), 2);

    fnd::UndoManager undo;
    target.undo = &undo;
    auto* s = add(std::make_unique<Stepper>(Rect(300, 100, 20, 40)));
    s->setMaxValue(100);
    s->setAction("changed:");
    s->setTarget(&target);
    // Press the upper half and hold: the press steps once, then periodic
    // events repeat after 0.5 s and every 0.1 s; the release comes at 0.75 s.
    post(EventType::LeftMouseDown, {310, 130});
    // Both times come from the fixture's clock, which is what allows the tight tolerance on the
    // difference below.
    double pressedAt = clock->now(), releasedAt = 0;
    // The release cannot be queued together with the press, since it would end the hold before any
    // repeat. The idle handler waits until the value reaches 4, which the third repeat brings
    // about, then posts the release and removes itself so that only one is sent.
    app->setIdleHandler([&] {
        if (s->doubleValue() >= 4) {
            releasedAt = clock->now();
            app->postEvent(Event::mouse(EventType::LeftMouseUp, {310, 130}, window.get()));
            app->setIdleHandler(nullptr);
            return true;
        }
        return false;
    });
    // An upper limit with room to spare: the hold is over after 0.7 s.
    app->runFor(2);
    // 1 on press + repeats at 0.5, 0.6, 0.7 s.
    EXPECT_DOUBLE_EQ(s->doubleValue(), 4);
    EXPECT_NEAR(releasedAt - pressedAt, 0.7, 1e-6);
    // One call for the press and three for the repeats. The release adds none, unlike a continuous
    // slider's, and the whole hold is one undo group.
    EXPECT_EQ(target.calls.size(), 4u);
    EXPECT_EQ(undo.undoStackDepth(), 1u);
}

TEST_F(Controls, TextFieldNotificationsAndCommandSelectors) {
    struct Delegate : TextFieldDelegate {
        std::vector<std::string> commands;
        bool swallowTab = true;
        // Logs every command offered, then claims only Tab. True means the delegate has dealt with
        // the command, so the field skips its own handling; Return gets false and ends the editing
        // as usual.
        bool controlTextViewDoCommandBySelector(Control&, Responder*, Selector sel) override {
            commands.push_back(sel.name());
            return sel == Selector("insertTab:") && swallowTab;
        }
    } delegate;
    auto* f = add(std::make_unique<TextField>(Rect(10, 200, 200, 22)));
    f->setDelegate(&delegate);
    f->setAction("changed:");
    f->setTarget(&target);
    std::vector<std::string> log;
    // The observers are tied to this field, so the log holds its notifications in the order in
    // which they were sent.
    auto& nc = fnd::NotificationCenter::defaultCenter();
    auto t1 = nc.addObserver(ControlTextDidBeginEditingNotification, f, [&](auto&) { log.push_back("begin"); });
    auto t2 = nc.addObserver(ControlTextDidChangeNotification, f, [&](auto&) { log.push_back("change"); });
    auto t3 = nc.addObserver(ControlTextDidEndEditingNotification, f, [&](const fnd::Notification& n) {
        // The movement tells what ended the editing: 16 is logged for Return and 18 for Back-tab
        // further down.
        log.push_back("end " + std::to_string(n.info("TextMovement").intValue()));
    });
    click({20, 210});
    EXPECT_EQ(window->firstResponder(), f);
    EXPECT_TRUE(f->isEditing());
    key("a");
    key("b");
    EXPECT_EQ(f->stringValue(), "ab");
    key("\t");  // the delegate handles Tab: editing goes on
    EXPECT_TRUE(f->isEditing());
    key("\r");
    EXPECT_FALSE(f->isEditing());
    // Two letters give two changes. The Tab that the delegate claimed leaves no trace in this log,
    // only among the commands.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "change", "change", "end 16"}));
    EXPECT_EQ(delegate.commands, (std::vector<std::string>{"insertTab:", "insertNewline:"}));
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(f->objectValue(), fnd::Value("ab"));

    // Escape reaches the delegate and drops the typing; Back-tab ends
    // editing with its movement, the value as it was.
    key("c");
    key("\x1b");
    // The one-character string for code point 0x19 reaches the delegate as insertBacktab:.
    key(utf8FromCodePoint(0x19));
    EXPECT_EQ(delegate.commands.back(), "insertBacktab:");
    // Four commands have been logged by now, so the last but one exists: it is the Escape sent
    // before the Back-tab.
    EXPECT_EQ(delegate.commands[delegate.commands.size() - 2], "cancelOperation:");
    EXPECT_EQ(log.back(), "end 18");
    EXPECT_EQ(f->stringValue(), "ab");
}

// Escape, Return or Tab typed into a field's line edit may close what holds
// the field (Escape cancels a sheet): the field, its line edit and their key
// handling are then gone, and the key ends there.
TEST_F(Controls, AKeyThatDestroysItsFieldEndsThere) {
    struct Closing : Window {
        using Window::Window;
        std::unique_ptr<View> removed;
        int closes = 0;
        void dismiss(Object*) {
            ++closes;
            // Takes out the first subview, here the field itself, and frees it at once, while the
            // key press that led here is still being handled inside that field. It needs a subview
            // to be present, so it can run only once per window.
            removed = contentView()->subviews().front()->removeFromSuperview();
            removed.reset();
        }
        const ActionTable& actionTable() const override {
            // Two names lead to one method because the keys arrive by different ways: Escape as
            // the command cancelOperation:, Return as the field's own action dismiss:.
            static const ActionTable t = ActionTable::of<Closing>(
                Window::actionTable(), {{"cancelOperation:", &Closing::dismiss}, {"dismiss:", &Closing::dismiss}});
            return t;
        }
    };
    using qtinput::testing::QtKey;
    // Escape cancels the window; Return commits the field, whose action closes it.
    for (QtKey key : {QtKey::Escape, QtKey::Return}) {
        // A new window for each key, since the previous round has used up its field.
        Closing sheet(Rect(120, 120, 300, 100));
        sheet.makeKeyAndOrderFront();
        auto* field = sheet.contentView()->addSubview(std::make_unique<TextField>(Rect(10, 40, 200, 22), "72"));
        field->setTarget(&sheet);
        field->setAction("dismiss:");
        app->processEvents();
        ASSERT_TRUE(sheet.makeFirstResponder(field));
        // Typing first puts the field in the middle of an edit, with uncommitted text, when the
        // closing key arrives.
        qtinput::testing::typeIntoNativeWidget(*field, "1");
        // After this call field points to a destroyed object; the checks below read only the
        // window.
        qtinput::testing::sendKeyToNativeWidget(*field, key, 0);
        // Runs whatever the key left queued, so that late work still reaching for the destroyed
        // field would show up in this test.
        app->processEvents();
        EXPECT_EQ(sheet.closes, 1) << (key == QtKey::Escape ? "Escape" : "Return");
        EXPECT_TRUE(sheet.contentView()->subviews().empty());
    }
}

// What was typed into a field is committed, as a click elsewhere commits it,
// when the field's window leaves the front, closes or hides, and when the
// pane holding the field is taken out of the window or hidden.
TEST_F(Controls, TypedTextIsCommittedWhenTheFieldsWindowOrPaneGoes) {
    // One way of leaving the field. The name appears in failure messages, because the same checks
    // run for every case.
    struct Case {
        const char* name;
        std::function<void(Window&, View& pane)> leave;
    };
    // Both owners sit outside the loop so that they outlast the lambda that fills them. The pane
    // taken out must live on, because the checks afterwards still read the field inside it.
    std::unique_ptr<View> takenOut;
    std::unique_ptr<Window> other;
    const Case cases[] = {
        {"another window is made key",
         [&](Window&, View&) {
             other = std::make_unique<Window>(Rect(300, 300, 200, 100));
             other->makeKeyAndOrderFront();
         }},
        {"the window system turns to another program",
         [&](Window& w, View&) {
             // Activated first, so that the deactivation is a real change. A failed ASSERT in here
             // leaves only the lambda, and the checks in the loop still run.
             kit::testing::activateFromWindowSystem(w);
             ASSERT_TRUE(w.isKeyWindow());
             kit::testing::deactivateFromWindowSystem(w);
             EXPECT_TRUE(w.isKeyWindow()) << "kit's key window stays: the window system's notice alone";
         }},
        {"the window closes", [](Window& w, View&) { w.close(); }},
        {"the window is hidden", [](Window& w, View&) { w.orderOut(); }},
        {"the pane is taken out", [&](Window&, View& pane) { takenOut = pane.removeFromSuperview(); }},
        {"the pane is hidden", [](Window&, View& pane) { pane.setHidden(true); }},
    };
    for (const Case& c : cases) {
        // The last case's window goes before the log is cleared, so nothing sent while it is torn
        // down can count towards the next case.
        window.reset();
        target.calls.clear();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        window->makeKeyAndOrderFront();
        View* pane = add(std::make_unique<View>(Rect(0, 0, 400, 100)));
        auto* f = pane->addSubview(std::make_unique<TextField>(Rect(10, 40, 100, 22)));
        // Makes any end of editing send the action, not just Return. The single call expected
        // below depends on it.
        f->setSendsActionOnEndEditing(true);
        f->setTarget(&target);
        f->setAction("changed:");
        // A starting value different from the one typed, so that reading 12 afterwards proves a
        // commit.
        f->setDoubleValue(3);
        int ended = 0;
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(ControlTextDidEndEditingNotification, f,
                                                                          [&](const fnd::Notification&) { ++ended; });
        ASSERT_TRUE(window->makeFirstResponder(f)) << c.name;
        // Changes only the text being edited; committing it is left to the case's own way out.
        f->replaceEditedText("12");
        c.leave(*window, *pane);
        EXPECT_FALSE(f->isEditing()) << c.name;
        EXPECT_DOUBLE_EQ(f->doubleValue(), 12) << c.name;
        // Exactly one: the way out must end the editing, and must not end it a second time.
        EXPECT_EQ(ended, 1) << c.name;
        ASSERT_EQ(target.calls.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(target.calls[0].value, 12) << c.name;
        other.reset();
        // The pane and the field in it are freed only now, after the last check that reads the
        // field.
        takenOut.reset();
    }
    // Asked to close, the window commits before its delegate decides (a
    // document asking whether to save sees the typing among its changes).
    struct Asks : WindowDelegate {
        TextField* field = nullptr;
        // Tells three outcomes apart: -1 if the delegate was never asked, -2 if it was asked while
        // the field was still being edited, and otherwise the committed value.
        double seen = -1;
        bool windowShouldClose(Window&) override {
            seen = field->isEditing() ? -2 : field->doubleValue();
            // Refusing keeps the window open, so the commit seen here comes from the request to
            // close and not from the closing itself.
            return false;
        }
    } asks;
    {
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        window->makeKeyAndOrderFront();
        asks.field = add(std::make_unique<TextField>(Rect(10, 40, 100, 22)));
        window->setDelegate(&asks);
        ASSERT_TRUE(window->makeFirstResponder(asks.field));
        asks.field->replaceEditedText("5");
        window->performClose(nullptr);
        EXPECT_DOUBLE_EQ(asks.seen, 5);
        // The delegate is a local of this test, whereas the window belongs to the fixture.
        window->setDelegate(nullptr);
    }
    // A sheet's fields are read by its buttons as they stand: ending the sheet
    // (Cancel) sends no field's action.
    window = std::make_unique<Window>(Rect(100, 100, 400, 300));
    window->makeKeyAndOrderFront();
    target.calls.clear();
    Window sheet(Rect(0, 0, 300, 120), WindowStyle::Titled);
    auto* f = sheet.contentView()->addSubview(std::make_unique<TextField>(Rect(10, 40, 100, 22)));
    // The same setting made the field send its action in the cases above, so the empty log at the
    // end is due to the way a sheet ends.
    f->setSendsActionOnEndEditing(true);
    f->setTarget(&target);
    f->setAction("changed:");
    window->beginSheet(&sheet, nullptr);
    ASSERT_TRUE(sheet.makeFirstResponder(f));
    f->replaceEditedText("7");
    window->endSheet(&sheet);
    EXPECT_TRUE(target.calls.empty());
}

// A sheet held only by its completion, ended from inside one of its own
// presses (its Cancel button): it lives until the press is done and goes on
// the next turn (the sanitizer build sees a use after the end otherwise).
TEST_F(Controls, ASheetEndedFromItsOwnPressOutlivesThePress) {
    struct Ender : View {
        using View::View;
        std::function<void()> onPress;
        // Lets the press through to the view even if its window is not the key window.
        bool acceptsFirstMouse(const Event*) const override { return true; }
        void mouseDown(const Event&) override {
            if (onPress) onPress();
        }
    };
    // A local that hides the fixture's window of the same name; the lambdas below refer to this
    // one.
    auto window = std::make_unique<Window>(Rect(100, 100, 400, 300));
    window->makeKeyAndOrderFront();
    auto sheet = std::make_shared<Window>(Rect(0, 0, 300, 120), WindowStyle::Titled | WindowStyle::DocModal);
    auto* ender = sheet->contentView()->addSubview(std::make_unique<Ender>(Rect(10, 10, 80, 30)));
    Window* raw = sheet.get();
    // Watches the sheet's lifetime without extending it, which the raw pointer could not report.
    std::weak_ptr<Window> watched = sheet;
    bool ended = false;
    // The completion captures the shared pointer by copy, so the sheet has two owners here and
    // only this one after the reset below. Once the completion is dropped, nothing in the test
    // keeps the sheet alive.
    window->beginSheet(raw, [&ended, sheet](ModalResponse) {
        ended = true;
        sheet->orderOut();
    });
    sheet.reset();  // the completion holds it now
    ender->onPress = [&] { window->endSheet(raw); };
    // Sent straight to the window, not through the queue, so no turn of the run loop passes before
    // the next two checks. The point {40, 25} is in the view's own coordinates and is converted to
    // the window's.
    raw->sendEvent(Event::mouse(EventType::LeftMouseDown, ender->convertPointToView({40, 25}, nullptr), raw));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(watched.expired()) << "kept while its press returns";
    // Ends as soon as the sheet is gone; if the wait runs out instead, the check below reports it.
    fnd::RunLoop::main().runUntil([&] { return watched.expired(); }, fnd::DefaultRunLoopMode, 2, 0.01);
    EXPECT_TRUE(watched.expired()) << "and let go on the next turn";
}

// A formatter that refuses, while typing, a text without a digit.
TEST_F(Controls, TypingAFormatterRefusesBeepsAndKeepsTheTextAndItsSelection) {
    struct DigitsFormatter : Formatter {
        std::string stringForObjectValue(const fnd::Value& v) const override { return v.stringValue(); }
        // Accepts any text at the end of editing, so whatever this formatter refuses, it refuses
        // while typing.
        bool getObjectValue(fnd::Value& v, const std::string& s, std::string*) const override {
            v = fnd::Value(s);
            return true;
        }
        bool isPartialStringValid(const std::string& s, std::string*, std::string*) const override {
            // The empty text passes, so the field can be cleared. Otherwise one digit anywhere is
            // enough: "3x" passes and "x" does not.
            return s.empty() || s.find_first_of("0123456789") != std::string::npos;
        }
    };
    auto* f = add(std::make_unique<TextField>(Rect(10, 200, 200, 22), "12"));
    f->setFormatter(std::make_shared<DigitsFormatter>());
    app->processEvents();
    ASSERT_TRUE(window->makeFirstResponder(f));
    // The whole text has to be selected for a refusal to occur. Typed over "12", the letter gives
    // "a", which has no digit; typed after it, the result "12a" would pass.
    f->selectText();
    app->processEvents();
    // The count belongs to the application, so the checks compare against its value at this point.
    const int beeps = app->beepCount();
    // Typed over the whole text, by the line edit and by key events alike.
    for (const char* key : {"a", "b"}) qtinput::testing::typeIntoNativeWidget(*f, key);
    f->insertText("c");
    // One beep for each of the three letters. The second and third are refused only because the
    // selection came back after the refusal before; otherwise they would have been added to "12"
    // and accepted.
    EXPECT_EQ(app->beepCount(), beeps + 3);
    EXPECT_EQ(f->stringValue(), "12");
    EXPECT_EQ(f->selectedText(), "12") << "the text typed over is selected again";
    // Replaces the selected "12" as a whole and leaves the caret behind the 3, so the x that
    // follows gives "3x".
    qtinput::testing::typeIntoNativeWidget(*f, "3");
    EXPECT_EQ(f->stringValue(), "3");
    qtinput::testing::typeIntoNativeWidget(*f, "x");
    EXPECT_EQ(f->stringValue(), "3x") << "a text that keeps a digit stands";
    EXPECT_EQ(app->beepCount(), beeps + 3);
}

TEST_F(Controls, FormatterRefusesBadTextUntilDelegateAccepts) {
    auto fmt = std::make_shared<NumberFormatter>();
    fmt->setMinimum(0);
    fmt->setMaximum(10);
    fmt->setMaximumFractionDigits(2);
    // The limits are inclusive: "1e1" reads as 10 and passes, while "11" and "-1" fall outside.
    // Blanks around a number are ignored, but text after it, as in "3x", or no text at all is
    // refused. The value counts only where ok is true.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"5", true, 5}, {" 2.5 ", true, 2.5}, {"abc", false, 0}, {"11", false, 0},
                 {"-1", false, 0}, {"1e1", true, 10}, {"", false, 0}, {"3x", false, 0}};
    for (auto c : cases) {
        fnd::Value v;
        std::string err;
        EXPECT_EQ(fmt->getObjectValue(v, c.text, &err), c.ok) << c.text;
        if (c.ok) { EXPECT_DOUBLE_EQ(v.realValue(), c.value) << c.text; }
        else EXPECT_FALSE(err.empty()) << c.text;
    }
    EXPECT_EQ(fmt->stringForObjectValue(fnd::Value(1.0 / 3)), "0.33");
    // The formatter is shared with the field below, so this setting is also why the field shows 3
    // as "3.0".
    fmt->setMinimumFractionDigits(1);
    EXPECT_EQ(fmt->stringForObjectValue(fnd::Value(2)), "2.0");

    struct Delegate : TextFieldDelegate {
        bool accept = false;
        std::string error;
        // The answer decides what becomes of text the formatter refused: false keeps the field in
        // editing, true lets the text stand.
        bool controlDidFailToFormatString(Control&, const std::string&, const std::string& e) override {
            error = e;
            return accept;
        }
    } delegate;
    auto* f = add(std::make_unique<TextField>(Rect(10, 200, 200, 22)));
    f->setFormatter(fmt);
    f->setDelegate(&delegate);
    f->setDoubleValue(3);
    EXPECT_EQ(f->stringValue(), "3.0");
    ASSERT_TRUE(window->makeFirstResponder(f));
    f->replaceEditedText("42");
    // Read after the text is replaced, so the one beep expected below belongs to the refused end
    // of editing.
    int beeps = app->beepCount();
    EXPECT_FALSE(window->makeFirstResponder(nullptr));  // refused: still editing
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_TRUE(f->isEditing());
    // 42 is over the limit of 10, and the delegate is given the formatter's own message about it.
    EXPECT_NE(delegate.error.find("maximum"), std::string::npos);
    f->replaceEditedText("7.25");
    EXPECT_TRUE(window->makeFirstResponder(nullptr));
    EXPECT_DOUBLE_EQ(f->doubleValue(), 7.25);
    // The delegate may accept the text as it stands.
    delegate.accept = true;
    ASSERT_TRUE(window->makeFirstResponder(f));
    f->replaceEditedText("n/a");
    EXPECT_TRUE(window->makeFirstResponder(nullptr));
    // Text accepted this way is held as a string, since no number could be made from it.
    EXPECT_EQ(f->objectValue(), fnd::Value("n/a"));
}

TEST_F(Controls, PopUpSegmentedColorWellAndTabView) {
    auto* p = add(std::make_unique<PopUpButton>(Rect(10, 10, 120, 24)));
    p->addItemsWithTitles({"Small", "Medium", "Large"});
    // The items get the tags 10, 11 and 12, so tag 12 is the item at index 2.
    for (long i = 0; i < 3; ++i) p->itemAtIndex(i)->setTag(10 + i);
    p->setAction("changed:");
    p->setTarget(&target);
    EXPECT_TRUE(p->selectItemWithTag(12));
    EXPECT_EQ(p->indexOfSelectedItem(), 2);
    EXPECT_FALSE(p->selectItemWithTag(99));
    // Takes the place of the user's choice in the open menu, here the item at index 1. The handler
    // is static and shared by all pop-up buttons, so it is cleared right after the click to keep
    // it out of other tests.
    PopUpButton::setChoiceHandler([](PopUpButton&) { return 1L; });
    click({20, 20});
    PopUpButton::setChoiceHandler(nullptr);
    EXPECT_EQ(p->titleOfSelectedItem(), "Medium");
    EXPECT_EQ(p->selectedItem()->state(), ControlState::On);
    // Only the click sent an action; selecting by tag from code sent none.
    ASSERT_EQ(target.calls.size(), 1u);

    auto* seg = add(std::make_unique<SegmentedControl>(Rect(10, 50, 150, 24), 3));
    seg->setAction("other:");
    seg->setTarget(&target);
    seg->setTag(30, 2);
    // Three segments share 150 points from x = 10, 50 each, so x = 140 falls in segment 2 and x =
    // 20 in segment 0.
    click({140, 60});
    EXPECT_EQ(seg->selectedSegment(), 2);
    EXPECT_TRUE(seg->isSelectedForSegment(2));
    click({20, 60});
    // In the tracking mode a new control starts with, choosing one segment clears the other.
    // SelectAny, set next, leaves segment 0 on when segment 2 is clicked.
    EXPECT_FALSE(seg->isSelectedForSegment(2));
    seg->setTrackingMode(SegmentSwitchTracking::SelectAny);
    click({140, 60});
    EXPECT_TRUE(seg->isSelectedForSegment(0));
    EXPECT_TRUE(seg->isSelectedForSegment(2));
    EXPECT_TRUE(seg->selectSegmentWithTag(30));
    // One call from the pop-up button and three from the clicks on segments; selecting a segment
    // by its tag adds none.
    EXPECT_EQ(target.calls.size(), 4u);

    auto* well = add(std::make_unique<ColorWell>(Rect(200, 10, 40, 24)));
    well->setAction("changed:");
    well->setTarget(&target);
    // Static like the pop-up button's handler: it supplies the colour in place of a panel and is
    // cleared after use.
    ColorWell::setColorPanelHandler([](ColorWell&) { return draw::Color::redColor(); });
    click({210, 20});
    ColorWell::setColorPanelHandler(nullptr);
    EXPECT_TRUE(well->color().isSimilarTo(draw::Color::redColor()));
    EXPECT_EQ(target.calls.size(), 5u);

    struct TabDelegate : TabViewDelegate {
        std::vector<std::string> selected;
        void tabViewDidSelectTabViewItem(TabView&, TabViewItem* i) override { selected.push_back(i->identifier()); }
    } td;
    auto* tabs = add(std::make_unique<TabView>(Rect(10, 100, 300, 150)));
    // Set before any item is added, because the first item is selected as it arrives, and
    // "general" is expected in the delegate's log.
    tabs->setDelegate(&td);
    for (auto id : {"general", "advanced"}) {
        auto item = std::make_unique<TabViewItem>(id);
        item->setView(std::make_unique<View>());
        tabs->addTabViewItem(std::move(item));
    }
    EXPECT_TRUE(tabs->selectTabViewItemWithIdentifier("advanced"));
    EXPECT_FALSE(tabs->selectTabViewItemWithIdentifier("missing"));
    EXPECT_EQ(tabs->selectedTabViewItem()->identifier(), "advanced");
    // Only the selected item's view sits in the tab view. The other view stays with its item and
    // has no superview.
    EXPECT_EQ(tabs->selectedTabViewItem()->view()->superview(), tabs);
    EXPECT_EQ(tabs->tabViewItemAtIndex(0)->view()->superview(), nullptr);
    // The failed search for "missing" changes no selection and so tells the delegate nothing.
    EXPECT_EQ(td.selected, (std::vector<std::string>{"general", "advanced"}));
}

// A pane sets every control to what its selection shows at every step of a
// drag: a value set again as it is held redraws nothing, and its widget
// paints nothing. A value that only looks alike, a field being edited and a
// range changed under the value still show what changes.
TEST_F(Controls, AValueSetAgainAsItIsHeldRedrawsNothing) {
    auto* field = add(std::make_unique<TextField>(Rect(10, 10, 120, 22)));
    auto* slider = add(std::make_unique<Slider>(Rect(10, 50, 210, 20), 5, 0, 10));
    auto* stepper = add(std::make_unique<Stepper>(Rect(250, 10, 20, 30)));
    auto* seg = add(std::make_unique<SegmentedControl>(Rect(10, 100, 150, 24), 3));
    auto square = kit::Image::fromDrawing("square", {16, 16}, [](draw::Context& c, const Rect& r) {
        c.fill(draw::BezierPath::rect(r), draw::Color::redColor());
    });
    // Gives segment 1 an image, so the paint counts below cover a segment that shows more than a
    // plain background.
    seg->setImage(square->renderOwn({16, 16}, 1), 1);
    field->setEditable(true);
    // first brings the control into a known state, again is the call under test, redraws tells
    // whether that call should mark the control for display, and shows checks what the control
    // then holds.
    struct Case {
        const char* what;
        Control* control;
        std::function<void()> first, again;
        bool redraws;
        std::function<bool()> shows;
    };
    // Equal values are not the whole rule. -0.0 == 0.0 holds, yet the sign differs and must be
    // shown. A slider at 5 keeps its value when the range grows from 0..10 to 0..20, but its knob
    // moves from the middle to a quarter. A stepper at 3 is cut to 2 by its new maximum.
    const Case cases[] = {
        {"text set again", field, [&] { field->setStringValue("12 pt"); }, [&] { field->setStringValue("12 pt"); },
         false, [&] { return field->stringValue() == "12 pt"; }},
        {"number set again", field, [&] { field->setDoubleValue(2.5); }, [&] { field->setDoubleValue(2.5); }, false,
         [&] { return field->stringValue() == "2.5"; }},
        {"zero after minus zero", field, [&] { field->setDoubleValue(-0.0); }, [&] { field->setDoubleValue(0.0); },
         true, [&] { return !std::signbit(field->doubleValue()); }},
        {"text set again over typing", field,
         [&] {
             // The field holds "7" while "70" is being typed over it. Setting "7" matches the held
             // value but not the text on show, so it must still replace the typing, and the
             // editing goes on.
             field->setStringValue("7");
             field->replaceEditedText("70");
         },
         [&] { field->setStringValue("7"); }, true, [&] { return field->isEditing() && field->stringValue() == "7"; }},
        {"slider set again", slider, [&] { slider->setDoubleValue(5); }, [&] { slider->setDoubleValue(5); }, false,
         [&] { return slider->doubleValue() == 5; }},
        {"slider's range grown", slider, [&] { slider->setDoubleValue(5); }, [&] { slider->setMaxValue(20); }, true,
         [&] { return slider->doubleValue() == 5; }},
        {"stepper set again", stepper, [&] { stepper->setDoubleValue(3); }, [&] { stepper->setDoubleValue(3); },
         false, [&] { return stepper->doubleValue() == 3; }},
        {"stepper's range cut", stepper, [&] { stepper->setDoubleValue(3); }, [&] { stepper->setMaxValue(2); }, true,
         [&] { return stepper->doubleValue() == 2; }},
    };
    for (const Case& c : cases) {
        c.first();
        window->displayIfNeeded();
        // The display pass has to leave the control clean, or the flag read after the next call
        // would say nothing about that call.
        ASSERT_FALSE(c.control->needsDisplay()) << c.what;
        c.again();
        EXPECT_EQ(c.control->needsDisplay(), c.redraws) << c.what;
        EXPECT_TRUE(c.shows()) << c.what;
        // Undoes what single cases change, the open edit and the two ranges, so that the next case
        // does not depend on the one before.
        field->abortEditing();
        slider->setMaxValue(10);
        stepper->setMaxValue(100);
        window->displayIfNeeded();
    }

    // What the widgets paint: nothing for a value or a segment set again,
    // something for a new one.
    const auto paints = [&](const View& v, const std::function<void()>& set) {
        return kit::testing::nativePaintsDuring(v, [&] {
            set();
            window->displayIfNeeded();
        });
    };
    // (A field that never had the focus: a caret blinks in one that has.)
    auto* shown = add(std::make_unique<TextField>(Rect(10, 150, 120, 22)));
    shown->setStringValue("12 pt");
    seg->setSelectedSegment(1);
    // Settles the first drawing of both controls, so the counts below hold only what the repeated
    // settings cause.
    window->displayIfNeeded();
    EXPECT_EQ(paints(*shown, [&] { shown->setStringValue("12 pt"); }), 0);
    EXPECT_EQ(paints(*seg, [&] { seg->setSelectedSegment(1); }), 0);
    // The counterpart to the zeros above: a changed value must paint, which shows that the counter
    // does notice these widgets.
    EXPECT_GT(paints(*shown, [&] { shown->setStringValue("13 pt"); }), 0);
    EXPECT_GT(paints(*seg, [&] { seg->setSelectedSegment(2); }), 0);
    EXPECT_FALSE(seg->isSelectedForSegment(1));
    EXPECT_TRUE(seg->isSelectedForSegment(2));
}
