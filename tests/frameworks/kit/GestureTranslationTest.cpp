// Qt's input translated into kit events in the application's queue: touchpad
// gestures, touch-screen pinches, wheel events, keys and mouse buttons.

#include "KitTestEnvironment.h"
#include "kit/Event.h"
#include "kit/QtInputTesting.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

using namespace kit;
using namespace kit::qtinput::testing;
using draw::Point;
using draw::Rect;

namespace {

// Feeds made-up Qt input to a window and checks the kit events it turns into. A test sends input,
// drain() takes the resulting events off the application's queue in order, and a table gives the
// expected fields; one test lets the application dispatch the event instead and looks at the
// scroll view it reaches. This mask decides what drain() sees: a type left out of it stays queued
// and escapes the count checks. The fixture empties the queue after showing the window, so the
// counts start from zero.
constexpr EventMask kInput = EventMasks::Magnify | EventMasks::Rotate | EventMasks::Swipe | EventMasks::BeginGesture |
                             EventMasks::EndGesture | EventMasks::ScrollWheel | EventMasks::KeyDown |
                             EventMasks::KeyUp | EventMasks::FlagsChanged | EventMasks::LeftMouseDown |
                             EventMasks::LeftMouseUp | EventMasks::LeftMouseDragged | EventMasks::RightMouseDown |
                             EventMasks::RightMouseUp | EventMasks::OtherMouseDown | EventMasks::OtherMouseUp |
                             EventMasks::MouseMoved;

class Gestures : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        window->makeKeyAndOrderFront();
        app->discardEventsMatchingMask(EventMasks::Any);
    }
    // The translated events now queued, in order.
    std::vector<Event> drain() {
        // The deadline passed below already lies in the past, so the loop ends once no matching
        // event is queued instead of waiting for one.
        std::vector<Event> out;
        while (auto e = app->nextEventMatchingMask(kInput, clock->now() - 1)) out.push_back(*e);
        return out;
    }
    std::unique_ptr<Window> window;
};

// Five native gestures become seven events, because the end of the gesture also has to close the
// magnify and the rotate that began inside it.
TEST_F(Gestures, TouchpadPinchBecomesMagnifyAndRotateWithPhases) {
    const Point at(120, 80);
    sendNativeGesture(*window, NativeGesture::Begin, at, 0);
    sendNativeGesture(*window, NativeGesture::Zoom, at, 0.1);
    sendNativeGesture(*window, NativeGesture::Zoom, at, 0.05);
    sendNativeGesture(*window, NativeGesture::Rotate, at, 10);  // Qt: clockwise
    sendNativeGesture(*window, NativeGesture::End, at, 0);
    auto ev = drain();
    // Magnify and rotate keep separate phases: the second zoom is Changed, yet the rotation after
    // it is Began, being the first of its kind. At the end both get an Ended event with zero
    // amounts, ahead of EndGesture. Rotation changes sign, so Qt's clockwise 10 becomes -10.
    struct Expect {
        EventType type;
        unsigned phase;
        double magnification, rotation;
    } expect[] = {
        {EventType::BeginGesture, EventPhase::Began, 0, 0},
        {EventType::Magnify, EventPhase::Began, 0.1, 0},
        {EventType::Magnify, EventPhase::Changed, 0.05, 0},
        {EventType::Rotate, EventPhase::Began, 0, -10},
        {EventType::Magnify, EventPhase::Ended, 0, 0},
        {EventType::Rotate, EventPhase::Ended, 0, 0},
        {EventType::EndGesture, EventPhase::Ended, 0, 0},
    };
    // Fatal on purpose: the loop indexes both lists by the same counter and would run past the
    // shorter one.
    ASSERT_EQ(ev.size(), std::size(expect));
    for (std::size_t i = 0; i < ev.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].type, expect[i].type);
        EXPECT_EQ(ev[i].phase, expect[i].phase);
        EXPECT_DOUBLE_EQ(ev[i].magnification, expect[i].magnification);
        EXPECT_DOUBLE_EQ(ev[i].rotation, expect[i].rotation);
        EXPECT_EQ(ev[i].locationInWindow, at);
        EXPECT_EQ(ev[i].window, window.get());
    }
    // A zoom outside a begin/end pair has no phase; panning is left to the wheel.
    sendNativeGesture(*window, NativeGesture::Zoom, at, -0.2);
    sendNativeGesture(*window, NativeGesture::Pan, at, 3);
    ev = drain();
    // Two gestures were sent and one event came out, so the pan added nothing that the mask
    // covers.
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].phase, EventPhase::None);
    EXPECT_DOUBLE_EQ(ev[0].magnification, -0.2);
}

TEST_F(Gestures, SwipesGiveOneUnitDeltas) {
    // The angle is in degrees and picks an axis and a sign: 0 gives deltaX -1, 90 gives deltaY 1.
    // Angles outside the four exact directions are brought to one of them: -90 acts as 270, and
    // 359 gives the same as 0, with no small remainder in deltaY.
    struct Case {
        double angle;
        double dx, dy;
    } cases[] = {{0, -1, 0}, {90, 0, 1}, {180, 1, 0}, {270, 0, -1}, {-90, 0, -1}, {359, -1, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.angle);
        sendNativeGesture(*window, NativeGesture::Swipe, Point(10, 20), c.angle);
        auto ev = drain();
        // Drained per case, so a swipe that produced a second event would be caught at its own
        // angle.
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].type, EventType::Swipe);
        EXPECT_EQ(ev[0].deltaX, c.dx);
        EXPECT_EQ(ev[0].deltaY, c.dy);
    }
}

TEST_F(Gestures, WheelEventsCarryPreciseDeltasAndBothPhases) {
    const Point at(50, 60);
    // The first pair of numbers is the pixel delta, the second Qt's angle delta, where 120 makes
    // one line. Here that gives a scrolling delta of 12 and a deltaY of 1.
    sendWheel(*window, at, Point(0, 12), Point(0, 120), ScrollPhase::Begin);
    sendWheel(*window, at, Point(3, -4), Point(30, -40), ScrollPhase::Update);
    sendWheel(*window, at, Point(0, 0), Point(0, 0), ScrollPhase::End);
    // Momentum arrives after the fingers' scroll has ended, and Qt uses one phase value for all of
    // it. The translation has to tell the first one, Began, from the next, Changed.
    sendWheel(*window, at, Point(0, 6), Point(0, 60), ScrollPhase::Momentum);
    sendWheel(*window, at, Point(0, 2), Point(0, 20), ScrollPhase::Momentum);
    // The same call as the earlier End, but it must now close the momentum phase and leave the
    // ordinary phase at None. What it means depends on which of the two was running.
    sendWheel(*window, at, Point(0, 0), Point(0, 0), ScrollPhase::End);
    sendWheel(*window, at, Point(0, 0), Point(0, -240), ScrollPhase::None);  // a plain mouse wheel
    auto ev = drain();
    // Deltas count as precise when there is a pixel delta. Without one the scrolling delta falls
    // back to lines: the plain wheel's -240 gives -240 / 120 = -2 in both fields. The End events
    // carry no pixels either, so they are not precise. With pixels the two differ: -4 pixels and
    // an angle of -40 give -4 and -1/3.
    struct Expect {
        unsigned phase, momentum;
        bool precise;
        double sdx, sdy, dy;
    } expect[] = {
        {EventPhase::Began, EventPhase::None, true, 0, 12, 1},
        {EventPhase::Changed, EventPhase::None, true, 3, -4, -40.0 / 120},
        {EventPhase::Ended, EventPhase::None, false, 0, 0, 0},
        {EventPhase::None, EventPhase::Began, true, 0, 6, 0.5},
        {EventPhase::None, EventPhase::Changed, true, 0, 2, 20.0 / 120},
        {EventPhase::None, EventPhase::Ended, false, 0, 0, 0},
        {EventPhase::None, EventPhase::None, false, 0, -2, -2},  // lines
    };
    ASSERT_EQ(ev.size(), std::size(expect));
    for (std::size_t i = 0; i < ev.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].type, EventType::ScrollWheel);
        EXPECT_EQ(ev[i].phase, expect[i].phase);
        EXPECT_EQ(ev[i].momentumPhase, expect[i].momentum);
        EXPECT_EQ(ev[i].hasPreciseScrollingDeltas, expect[i].precise);
        EXPECT_DOUBLE_EQ(ev[i].scrollingDeltaX, expect[i].sdx);
        EXPECT_DOUBLE_EQ(ev[i].scrollingDeltaY, expect[i].sdy);
        EXPECT_DOUBLE_EQ(ev[i].deltaY, expect[i].dy);
        EXPECT_EQ(ev[i].locationInWindow, at);
    }
}

TEST_F(Gestures, TouchScreenPinchesMagnifyAndRotate) {
    // The scale becomes a change relative to 1, so 1.25 gives 0.25. The angle going from 10 to 40
    // is a turn of 30, reported as -30 by the same sign rule as on the touchpad.
    sendPinch(*window, Point(200, 150), 1.25, 10, 40);
    auto ev = drain();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, EventType::Magnify);
    EXPECT_DOUBLE_EQ(ev[0].magnification, 0.25);
    EXPECT_EQ(ev[1].type, EventType::Rotate);
    EXPECT_DOUBLE_EQ(ev[1].rotation, -30);
    EXPECT_NEAR(ev[0].locationInWindow.x, 200, 1e-9);
    EXPECT_NEAR(ev[0].locationInWindow.y, 150, 1e-9);
}

TEST_F(Gestures, TranslatedMagnifyReachesTheScrollViewUnderThePointer) {
    // Fills the window's 400 by 300 content, so the zoom at (200, 150) lands inside it.
    auto* scroll = window->contentView()->addSubview(std::make_unique<ScrollView>(Rect(0, 0, 400, 300)));
    scroll->setDocumentView(std::make_unique<View>(Rect(0, 0, 4000, 4000)));
    // Switched on before the gesture is sent, since the test is about delivery to a view that
    // accepts magnification.
    scroll->setAllowsMagnification(true);
    sendNativeGesture(*window, NativeGesture::Zoom, Point(200, 150), 0.5);
    app->processEvents();
    // A zoom of 0.5 brings a view not yet magnified to 1.5.
    EXPECT_DOUBLE_EQ(scroll->magnification(), 1.5);
    // Counts events of all types, not just those in the mask, so nothing may be left behind
    // undelivered.
    EXPECT_EQ(app->queuedEventCount(), 0u);
}

TEST_F(Gestures, KeysMapModifiersAndSpecialKeysToTheirCharacters) {
    // The text and letter are what Qt would supply; the rest is what the kit event must hold.
    // Ignoring modifiers still keeps Shift, so shift a gives "A" in both strings, while alt a
    // gives the composed letter in one and plain "a" in the other. Keys without text, such as the
    // arrows, get a function-key code point in UTF-8 and the Function flag, even with no modifier
    // held. Backspace comes in as \b and goes out as \x7f, and F12 is F1 + 11.
    struct Case {
        const char* what;
        QtKey key;
        unsigned qtModifiers;
        std::string text;
        char letter;
        std::string characters, ignoring;
        unsigned flags;
    } cases[] = {
        {"a", QtKey::Character, 0, "a", 'a', "a", "a", 0},
        {"shift a", QtKey::Character, QtModifier::Shift, "A", 'a', "A", "A", EventModifierFlags::Shift},
        // Ctrl is Command: the characters are the key's, not a control code.
        {"ctrl a", QtKey::Character, QtModifier::Ctrl, "\x01", 'a', "a", "a", EventModifierFlags::Command},
        {"alt a", QtKey::Character, QtModifier::Alt, "\xc3\xa5", 'a', "\xc3\xa5", "a", EventModifierFlags::Option},
        {"super a", QtKey::Character, QtModifier::Meta, "a", 'a', "a", "a", EventModifierFlags::Control},
        {"return", QtKey::Return, 0, "\r", 0, "\r", "\r", 0},
        {"tab", QtKey::Tab, 0, "\t", 0, "\t", "\t", 0},
        {"backtab", QtKey::Backtab, QtModifier::Shift, "", 0, "\x19", "\x19", EventModifierFlags::Shift},
        {"escape", QtKey::Escape, 0, "\x1b", 0, "\x1b", "\x1b", 0},
        {"backspace", QtKey::Backspace, 0, "\b", 0, "\x7f", "\x7f", 0},
        {"forward delete", QtKey::Delete, 0, "", 0, utf8FromCodePoint(FunctionKey::Delete),
         utf8FromCodePoint(FunctionKey::Delete), EventModifierFlags::Function},
        {"left arrow", QtKey::Left, 0, "", 0, utf8FromCodePoint(FunctionKey::LeftArrow),
         utf8FromCodePoint(FunctionKey::LeftArrow), EventModifierFlags::Function},
        {"cmd page down", QtKey::PageDown, QtModifier::Ctrl, "", 0, utf8FromCodePoint(FunctionKey::PageDown),
         utf8FromCodePoint(FunctionKey::PageDown), EventModifierFlags::Function | EventModifierFlags::Command},
        {"F12", QtKey::F12, 0, "", 0, utf8FromCodePoint(FunctionKey::F1 + 11), utf8FromCodePoint(FunctionKey::F1 + 11),
         EventModifierFlags::Function},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        sendKey(*window, c.key, true, c.qtModifiers, c.text, c.letter);
        // The release repeats the same key and modifiers. Its event is checked by type alone; the
        // fields below are those of the key down.
        sendKey(*window, c.key, false, c.qtModifiers, c.text, c.letter);
        auto ev = drain();
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].type, EventType::KeyDown);
        EXPECT_EQ(ev[1].type, EventType::KeyUp);
        EXPECT_EQ(ev[0].characters, c.characters);
        EXPECT_EQ(ev[0].charactersIgnoringModifiers, c.ignoring);
        EXPECT_EQ(ev[0].modifiers(), c.flags);
        EXPECT_EQ(ev[0].keyCode, 38);  // the native scan code
        EXPECT_EQ(ev[0].window, window.get());
    }
    // The last argument marks the press as an auto-repeat, which must still arrive as one event,
    // with the flag set.
    sendKey(*window, QtKey::Character, true, 0, "x", 'x', true);
    auto ev = drain();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_TRUE(ev[0].isARepeat);
    // Modifier keys alone are flags-changed events.
    sendKey(*window, QtKey::Shift, true, QtModifier::Shift);
    sendKey(*window, QtKey::Control, true, QtModifier::Ctrl);
    ev = drain();
    // The mask also takes KeyDown, so a key down sent along with either flags change would raise
    // this count.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, EventType::FlagsChanged);
    EXPECT_EQ(ev[1].type, EventType::FlagsChanged);
}

TEST_F(Gestures, MouseButtonsBecomeDownDragUpAtBaseCoordinates) {
    sendMouse(*window, QtMouse::Move, QtButton::None, Point(5, 290), 0);
    // With Qt's Ctrl held the press stays a left button press; the modifier shows up as Command in
    // the flags.
    sendMouse(*window, QtMouse::Press, QtButton::Left, Point(30, 40), QtModifier::Ctrl | QtModifier::Shift);
    // A move with the left button held becomes a drag, unlike the first move, which had no button.
    // Its flags are empty although the press had two modifiers: they come from each input and are
    // not carried over.
    sendMouse(*window, QtMouse::Move, QtButton::Left, Point(35, 45), 0);
    sendMouse(*window, QtMouse::Release, QtButton::Left, Point(36, 46), 0);
    sendMouse(*window, QtMouse::Press, QtButton::Right, Point(50, 60), 0);
    sendMouse(*window, QtMouse::Release, QtButton::Right, Point(50, 60), 0);
    sendMouse(*window, QtMouse::Press, QtButton::Middle, Point(70, 80), QtModifier::Alt);
    sendMouse(*window, QtMouse::Release, QtButton::Middle, Point(70, 80), 0);
    auto ev = drain();
    // Locations come out exactly as sent, with no flip of the vertical axis. Buttons are numbered
    // 0 for left, 1 for right and 2 for middle, and a move with no button also reports 0.
    struct Expect {
        EventType type;
        Point at;
        unsigned flags;
        int button;
    } expect[] = {
        {EventType::MouseMoved, Point(5, 290), 0, 0},
        {EventType::LeftMouseDown, Point(30, 40), EventModifierFlags::Command | EventModifierFlags::Shift, 0},
        {EventType::LeftMouseDragged, Point(35, 45), 0, 0},
        {EventType::LeftMouseUp, Point(36, 46), 0, 0},
        {EventType::RightMouseDown, Point(50, 60), 0, 1},
        {EventType::RightMouseUp, Point(50, 60), 0, 1},
        {EventType::OtherMouseDown, Point(70, 80), EventModifierFlags::Option, 2},
        {EventType::OtherMouseUp, Point(70, 80), 0, 2},
    };
    ASSERT_EQ(ev.size(), std::size(expect));
    for (std::size_t i = 0; i < ev.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].type, expect[i].type);
        EXPECT_EQ(ev[i].locationInWindow, expect[i].at);
        EXPECT_EQ(ev[i].modifiers(), expect[i].flags);
        EXPECT_EQ(ev[i].buttonNumber, expect[i].button);
    }
    // Index 1 is the left press; a single press counts as one click.
    EXPECT_EQ(ev[1].clickCount, 1);
    // The pointer's screen location follows the input.
    EXPECT_EQ(app->mouseLocation(), window->convertPointToScreen(Point(70, 80)));
}

}  // namespace
