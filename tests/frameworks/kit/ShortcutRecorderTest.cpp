// The shortcut recorder control and the key layouts: recording keys with
// their modifiers, the rule for keys without Command, Option or Control,
// Escape and Backspace, and key codes and texts on injected layouts.

#include <gtest/gtest.h>

#include "KitTestEnvironment.h"
#include "kit/Event.h"
#include "kit/KeyboardLayout.h"
#include "kit/ShortcutRecorder.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

using kit::EventModifierFlags::Command;
using kit::EventModifierFlags::Option;
using kit::EventModifierFlags::Shift;

// Keys go straight into the recorder as made-up events. What it records arrives in values through
// its value handler, and the delegate counts finished recordings and can allow F5 without
// modifiers.
class RecorderTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The layout is shared by the whole process, so it is fixed here; otherwise the codes and
        // labels would depend on the machine or on an earlier test.
        ASSERT_TRUE(kit::KeyboardLayout::setCurrentLayout("us"));
        window = std::make_unique<kit::Window>(draw::Rect(100, 100, 300, 100));
        recorder = window->contentView()->addSubview(std::make_unique<kit::ShortcutRecorder>(draw::Rect(10, 10, 160, 22)));
        recorder->setValueHandler([this](const kit::ShortcutRecorderValue& v) { values.push_back(v); });
        recorder->setDelegate(&delegate);
    }
    void TearDown() override {
        // The recorder holds a pointer to a member of this fixture, so it is cleared while the
        // recorder still exists; the next line destroys it with the window.
        recorder->setDelegate(nullptr);
        window.reset();
        kit::KeyboardLayout::setCurrentLayout("");
        KitTest::TearDown();
    }
    // Both texts of the event are the same. Without an X11 code the recorder has only the text to
    // find the key by.
    static kit::Event key(const char* chars, unsigned flags, unsigned short x11 = 0) {
        return kit::Event::key(kit::EventType::KeyDown, chars, chars, flags, x11);
    }
    struct Delegate : kit::ShortcutRecorderDelegate {
        bool allowFKeys = false;
        int ended = 0;
        bool shortcutRecorderAllowsAnyFlags(kit::ShortcutRecorder&, int code, unsigned) override {
            return allowFKeys && code == kit::KeyCode::F5;
        }
        void shortcutRecorderDidEndRecording(kit::ShortcutRecorder&) override { ++ended; }
    } delegate;
    std::unique_ptr<kit::Window> window;
    kit::ShortcutRecorder* recorder = nullptr;
    std::vector<kit::ShortcutRecorderValue> values;
};

TEST_F(RecorderTest, RecordsAKeyWithItsModifiersAndEnds) {
    ASSERT_TRUE(recorder->beginRecording());
    EXPECT_EQ(window->firstResponder(), recorder);
    EXPECT_EQ(recorder->displayedText(), "Type shortcut");
    // Ctrl+Alt+K through the menu-key road, with the X11 key code of K (evdev 37 + 8).
    EXPECT_TRUE(recorder->performKeyEquivalent(key("k", Command | Option, 45)));
    ASSERT_EQ(values.size(), 1u);
    // The kit's own code for K, not the X11 code 45 that the event carried.
    EXPECT_EQ(values[0].keyCode, 40);
    EXPECT_EQ(values[0].modifierFlags, Command | Option);
    EXPECT_EQ(values[0].charactersIgnoringModifiers, "k");
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(delegate.ended, 1);
    // Labels follow the PC keyboard: Command reads Ctrl and Option reads Alt.
    EXPECT_EQ(recorder->displayedText(), "Ctrl+Alt+K");
}

TEST_F(RecorderTest, KeysWithoutCommandKeysFollowTheRules) {
    struct Case {
        const char* chars;
        unsigned flags;
        bool allowF;
        bool recorded;
    } cases[] = {
        {"a", 0, false, false},        // a letter alone is refused
        {"A", Shift, false, false},    // Shift is not enough
        {"\xEF\x9C\x88", 0, false, true},  // F5 (U+F708) is a special key
        {"\xEF\x9C\x88", 0, true, true},
        {"a", Option, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chars);
        // Emptied for each case, so that an empty list afterwards means the key was refused.
        values.clear();
        delegate.allowFKeys = c.allowF;
        ASSERT_TRUE(recorder->beginRecording());
        // The count runs on through the whole test, so only its rise during this key says
        // anything.
        const int beeps = app->beepCount();
        recorder->keyDown(key(c.chars, c.flags));
        EXPECT_EQ(!values.empty(), c.recorded);
        // A refused key beeps and a recorded one does not; neither may happen silently or
        // together.
        EXPECT_EQ(app->beepCount() > beeps, !c.recorded);
        // Ends the recording whatever the key did, so the next case begins a new one.
        recorder->endRecording();
    }
}

TEST_F(RecorderTest, EscapeCancelsAndBackspaceClears) {
    kit::ShortcutRecorderValue v;
    v.keyCode = 1;
    v.modifierFlags = Command;
    // Setting a value from code does not call the value handler: values is still empty after the
    // Escape below.
    recorder->setValue(v);
    recorder->beginRecording();
    recorder->keyDown(key("\x1b", 0));
    EXPECT_TRUE(values.empty());
    // Escape keeps the earlier value but still counts as an end for the delegate.
    EXPECT_EQ(recorder->value().keyCode, 1);
    EXPECT_EQ(delegate.ended, 1);
    recorder->beginRecording();
    recorder->keyDown(key("\x7f", 0));
    ASSERT_EQ(values.size(), 1u);
    // Clearing is reported like a recording, with a value that has no key.
    EXPECT_FALSE(values[0].hasKey());
    EXPECT_EQ(recorder->displayedText(), "");
    // Losing the focus ends recording too.
    recorder->beginRecording();
    window->makeFirstResponder(nullptr);
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(RecorderTest, TextsAndKeyEquivalentsPerLayout) {
    struct Case {
        const char* layout;
        int code;
        unsigned flags;
        const char* label;
        const char* plain;
        const char* keyEquivalent;
    } cases[] = {
        {"us", 1, Command | Shift, "Ctrl+Shift+S", "s", "s"},
        {"us", 23, Command | Shift, "Ctrl+Shift+5", "5", "%"},
        {"us", kit::KeyCode::F5, 0, "F5", "F5", "\xEF\x9C\x88"},
        {"us", kit::KeyCode::Space, Option, "Alt+Space", " ", " "},
        {"de", 6, Command, "Ctrl+Y", "y", "y"},
        {"fr", 12, Command, "Ctrl+A", "a", "a"},
        {"fr", 18, Command, "Ctrl+&", "&", "&"},
    };
    // Codes name a place on the keyboard, so the layout decides the text: code 12 gives "a" on the
    // French one. Shift changes the key equivalent only where it gives another symbol: code 23 on
    // the US layout is "5" plain and "%" as an equivalent, while S stays "s".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.label);
        ASSERT_TRUE(kit::KeyboardLayout::setCurrentLayout(c.layout));
        EXPECT_EQ(kit::shortcutLabel(c.code, c.flags), c.label);
        EXPECT_EQ(kit::plainKeyCodeString(c.code), c.plain);
        EXPECT_EQ(kit::menuKeyEquivalent(c.code, c.flags).first, c.keyEquivalent);
    }
    // Code 0 is a real key and has to survive the way to X11 and back, so an unknown X11 code is
    // answered with -1 and not 0.
    EXPECT_EQ(kit::KeyboardLayout::keyCodeForX11KeyCode(kit::KeyboardLayout::x11KeyCodeForKeyCode(0)), 0);
    EXPECT_EQ(kit::KeyboardLayout::keyCodeForX11KeyCode(0), -1);
}

}  // namespace
