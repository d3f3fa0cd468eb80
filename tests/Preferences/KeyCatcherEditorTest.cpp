// The plug-in action shortcut editor: labels, menu key equivalents,
// recording in place (F-keys alone allowed, letters need a command key) and
// the completion, called once, with no shortcut for an empty recording.

#include "Preferences/KeyCatcherEditor.h"

#include "ShortcutTestSupport.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace shortcuttest;
using kit::EventModifierFlags::Command;
using kit::EventModifierFlags::Shift;

namespace {

// Calls the shortcut editor through its installed implementation and types into its recorder with
// made-up key events, checking what the completion receives. beginEditing() puts a recorder into
// the container view; an accepted key, Escape or endEditing() ends the recording and reports a
// shortcut or nullopt. The window owns the container, and it is built after the base SetUp and
// released before the base TearDown.
class KeyCatcherTest : public ShortcutTest {
protected:
    void SetUp() override {
        ShortcutTest::SetUp();
        // editorType() dereferences the installed implementation, so this comes before any use of
        // it.
        KeyCatcherEditor::setupShortcutEditor();
        window = std::make_unique<kit::Window>(draw::Rect(100, 100, 300, 100));
        container = window->contentView()->addSubview(std::make_unique<kit::View>(draw::Rect(20, 20, 150, 24)));
    }
    void TearDown() override {
        window.reset();
        ShortcutTest::TearDown();
    }
    const ZDPlugInActionShortcutEditor& editorType() { return *ZDPlugInActionShortcutEditor::implementation(); }
    std::unique_ptr<kit::Window> window;
    kit::View* container = nullptr;
};

TEST_F(KeyCatcherTest, LabelsAndKeyEquivalents) {
    ASSERT_NE(ZDPlugInActionShortcutEditor::implementation(), nullptr);
    const draw::AttributedString none = editorType().label(std::nullopt);
    EXPECT_EQ(none.string(), "assign shortcut");
    ASSERT_FALSE(none.runs().empty());
    EXPECT_EQ(none.runs()[0].attributes.foregroundColor, draw::Color::deviceGray(0.5));
    struct Case {
        PlugInActionShortcut s;
        const char* label;
        // The label shows a capital S while the key equivalent is a lower-case s, with Shift
        // carried by the mask. Code 200 leaves the key empty but still sets the mask.
        const char* key;
        unsigned mask;
    } cases[] = {
        {{kit::KeyCode::F5, 0}, "F5", "\xEF\x9C\x88", 0},
        {{1, Command | Shift}, "Ctrl+Shift+S", "s", Command | Shift},
        {{200, Command}, "??", "", Command},  // a code without a key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(editorType().label(c.s).string(), c.label);
        kit::MenuItem item("Run", kit::Selector("runScript:"));
        editorType().setKeyEquivalent(item, c.s);
        EXPECT_EQ(item.keyEquivalent(), c.key);
        EXPECT_EQ(item.keyEquivalentModifierMask(), c.mask);
    }
}

TEST_F(KeyCatcherTest, RecordingInPlace) {
    struct Case {
        const char* chars;
        // The test passes no key code to the event, so j has to lead to code 38 by its character.
        unsigned flags;
        std::optional<PlugInActionShortcut> result;
    } cases[] = {
        {"\xEF\x9C\x88", 0, PlugInActionShortcut{kit::KeyCode::F5, 0}},  // F5 alone
        {"j", Command, PlugInActionShortcut{38, Command}},
        {"\x1b", 0, std::nullopt},  // Escape: nothing recorded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chars);
        int calls = 0;
        // Code 999 matches no expected result, so Escape's nullopt shows that the completion was
        // called with it, not that got was left alone.
        std::optional<PlugInActionShortcut> got{PlugInActionShortcut{999, 0}};
        auto editor = editorType().beginEditing(std::nullopt, *container, [&](std::optional<PlugInActionShortcut> s) {
            ++calls;
            got = s;
        });
        // The recorder is reached through the concrete editor type; editor keeps the ownership and
        // catcher merely points at the same object.
        auto* catcher = static_cast<KeyCatcherEditor*>(editor.get());
        ASSERT_NE(catcher->recorder(), nullptr);
        EXPECT_TRUE(catcher->recorder()->isRecording());
        EXPECT_EQ(catcher->recorder()->frame().size, container->bounds().size);
        catcher->recorder()->keyDown(kit::Event::key(kit::EventType::KeyDown, c.chars, c.chars, c.flags));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got, c.result);
        EXPECT_TRUE(container->subviews().empty());  // the recorder is gone
        editor->endEditing();  // after the end: nothing more
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(KeyCatcherTest, ALetterAloneIsRefusedAndEndingWithoutAKeyGivesNoShortcut) {
    int calls = 0;
    std::optional<PlugInActionShortcut> got{PlugInActionShortcut{1, 1}};
    auto editor = editorType().beginEditing(std::nullopt, *container, [&](std::optional<PlugInActionShortcut> s) {
        ++calls;
        got = s;
    });
    auto* catcher = static_cast<KeyCatcherEditor*>(editor.get());
    // A refusal leaves the recorder listening: the completion is not called and recording goes on.
    catcher->recorder()->keyDown(kit::Event::key(kit::EventType::KeyDown, "j", "j", 0));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(catcher->recorder()->isRecording());
    // Editing began with nullopt and nothing was recorded, so nullopt is what comes back.
    editor->endEditing();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, std::nullopt);
}

TEST_F(KeyCatcherTest, AnExistingShortcutIsKeptWhenEditingEndsUnchanged) {
    // Starts empty, so the final match shows that the completion handed the original shortcut
    // back.
    std::optional<PlugInActionShortcut> got;
    auto editor = editorType().beginEditing(PlugInActionShortcut{14, Command}, *container,
                                            [&](std::optional<PlugInActionShortcut> s) { got = s; });
    editor->endEditing();
    EXPECT_EQ(got, (PlugInActionShortcut{14, Command}));
}

}  // namespace
