// The shortcut model: parsing stored strings, display and stored forms, key
// codes on the us, de and fr layouts, Shift derived from the layout, and the
// recorder's values.

#include "Preferences/KeyboardShortcut.h"

#include "Preferences/KeyboardShortcutContext.h"
#include "ShortcutTestSupport.h"
#include "kit/Event.h"

using namespace shortcuttest;
using kit::EventModifierFlags::Command;
using kit::EventModifierFlags::Control;
using kit::EventModifierFlags::Option;
using kit::EventModifierFlags::Shift;

namespace {

// Checks how KeyboardShortcut turns its key characters and modifier flags into text, key codes and
// recorder values, and back. The parse tests need no context; the key code tests depend on the
// current keyboard layout, a global setting that has to be chosen before the lookup. The last
// tests attach shortcuts to a KeyboardShortcutContext, which finds them by their string, and
// save() each edit before they look for it or for conflicts there.
struct ParseCase {
    const char* text;
    const char* characters;
    unsigned flags;
};

class KeyboardShortcutParse : public ShortcutTest {};

TEST_F(KeyboardShortcutParse, StoredStringsGiveKeyAndFlags) {
    // Leading modifier signs become flags until one character or key name is left, and that is the
    // key, even if it is itself a modifier glyph. The plain signs ^, ~, $ and @ stand for Control,
    // Option, Shift and Command, so "@$A" gives A with Command and Shift.
    const ParseCase cases[] = {
        {"\u2318", "\u2318", 0},                   // ⌘ alone is the key
        {"\u2318\u21E7", "\u21E7", Command},       // ⌘⇧: Command with the key ⇧
        {"^C", "C", Control},
        {"\u2303C", "C", Control},
        {"\u2303\u2303C", "C", Control},           // repeated glyphs add nothing
        {"@$A", "A", Command | Shift},
        {"\u21E7\u2318A", "A", Command | Shift},   // order does not matter
        {"\u2318F5", "F5", Command},               // a special key by its plain name
        {"~\u2325x", "x", Option},
        {"\u2303\u2325\u21E7\u2318Return", "Return", Control | Option | Shift | Command},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KeyboardShortcut s;
        // Starting from Q with Option shows that parsing replaces both parts; the empty string has
        // to clear them.
        s.setCharacters("Q");
        s.setKeyFlags(Option);
        s.setArchiveString(c.text);
        EXPECT_EQ(s.characters(), c.characters);
        EXPECT_EQ(s.keyFlags(), c.flags);
    }
}

TEST_F(KeyboardShortcutParse, StoredFormUsesGlyphsInFixedOrderAndPlainNames) {
    // The stored order is Control, Option, Shift, Command. The desktop form calls Command Ctrl,
    // Option Alt and Control Super, so A with Control and Option gives "Alt+Super+A". Without a
    // key the desktop form is empty, even with Command set.
    struct Case {
        const char* characters;
        unsigned flags;
        const char* stored;
        const char* desktop;
    } cases[] = {
        {"S", Command | Shift, "\u21E7\u2318S", "Ctrl+Shift+S"},
        {"A", Control | Option, "\u2303\u2325A", "Alt+Super+A"},
        {"\r", Command, "\u2318Return", "Ctrl+Return"},
        {"\xEF\x9C\x88", 0, "F5", "F5"},  // U+F708, the F5 key's event character
        {" ", Option, "\u2325 ", "Alt+Space"},
        {"", Command, "\u2318", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        KeyboardShortcut s;
        s.setCharacters(c.characters);
        s.setKeyFlags(c.flags);
        EXPECT_EQ(s.archiveString(), c.stored);
        EXPECT_EQ(s.shortcutString(), c.stored);  // no warning outside a context
        EXPECT_EQ(s.desktopShortcutString(), c.desktop);
    }
}

TEST_F(KeyboardShortcutParse, StoredFormParsesBackToTheSameSetting) {
    for (const char* text : {"\u21E7\u2318S", "\u2318F5", "\u2325\u2318Return", "T"}) {
        KeyboardShortcut a;
        a.setArchiveString(text);
        KeyboardShortcut b;
        // b is built from a's output, not from text, so writing and reading have to agree.
        b.setArchiveString(a.archiveString());
        EXPECT_EQ(a.currentSettings(), b.currentSettings()) << text;
    }
}

// ---- key codes per layout

struct CodeCase {
    const char* layout;
    const char* characters;
    int code;
    bool shift;
};

class KeyboardShortcutKeyCodes : public ShortcutTest {};

TEST_F(KeyboardShortcutKeyCodes, CharactersFindTheirKeyOnEachLayout) {
    // Codes name key positions, not letters: position 6 types Z on us and Y on de, and position 18
    // types 1 directly on us but needs Shift for it on fr. Letter case does not count: A and a
    // both give code 0 without Shift.
    const CodeCase cases[] = {
        {"us", "A", 0, false},     {"us", "a", 0, false},       {"us", "Z", 6, false},
        {"us", "1", 18, false},    {"us", "%", 23, true},       {"us", "F5", 96, false},
        {"us", "Return", 36, false}, {"us", " ", 49, false},    {"us", "Enter", 76, false},
        {"us", "*", 28, true},     // shift+8 (28) is lower than the keypad's * (67)
        {"us", "+", 24, true},     // shift+= (24) before keypad + (69)
        {"us", "\u00E9", -1, false},  // no key types é
        {"de", "Z", 16, false},    {"de", "Y", 6, false},       {"de", "#", 42, false},
        {"de", "%", 23, true},     {"de", "\u00DF", 27, false},  // ß beside 0
        {"fr", "A", 12, false},    {"fr", "Q", 0, false},       {"fr", "&", 18, false},
        {"fr", "1", 18, true},     {"fr", "F12", 111, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.characters);
        ASSERT_TRUE(kit::KeyboardLayout::setCurrentLayout(c.layout));
        EXPECT_EQ(kit::KeyboardLayout::current()->identifier(), c.layout);
        EXPECT_EQ(KeyboardShortcut::keyCodeForCharacters(c.characters), c.code);
        EXPECT_EQ(KeyboardShortcut::charactersNeedShift(c.characters), c.shift);
    }
}

TEST_F(KeyboardShortcutKeyCodes, EmptyCharactersHaveNoKeyAndAnUnknownLayoutIsRefused) {
    EXPECT_EQ(KeyboardShortcut::keyCodeForCharacters(""), -1);
    EXPECT_FALSE(kit::KeyboardLayout::setCurrentLayout("no-such-layout-zz"));
    EXPECT_EQ(kit::KeyboardLayout::current()->identifier(), "us");
}

TEST_F(KeyboardShortcutKeyCodes, ShiftedPunctuationDerivesShift) {
    KeyboardShortcut s;
    s.setCharacters("%");
    s.setKeyFlags(Command);
    EXPECT_EQ(s.derivedKeyCode(), 23);
    // % sits on the 5 key, code 23, and needs Shift, which is added to the Command that was set.
    // The check with 5 below shows that the added Shift does not stick.
    EXPECT_EQ(s.derivedKeyFlags(), Command | Shift);
    s.setCharacters("5");
    EXPECT_EQ(s.derivedKeyFlags(), Command);
    // The same characters on a layout where they need no Shift.
    ASSERT_TRUE(kit::KeyboardLayout::setCurrentLayout("fr"));
    s.setCharacters("&");
    EXPECT_EQ(s.derivedKeyFlags(), Command);
}

TEST_F(KeyboardShortcutKeyCodes, SpecialKeysAreSpecial) {
    KeyboardShortcut s;
    for (const char* key : {"F5", "Return", "Escape", "Up Arrow"}) {
        s.setCharacters(key);
        EXPECT_TRUE(s.isSpecial()) << key;
    }
    s.setCharacters("K");
    EXPECT_FALSE(s.isSpecial());
}

// ---- the recorder's values

TEST_F(KeyboardShortcutKeyCodes, RecorderValuesSetTheKeyAndIgnoreTheirOwnEcho) {
    KeyboardShortcut s;
    s.setArchiveString("\u2318S");
    kit::ShortcutRecorderValue own = s.shortcutRecorderSettings();
    EXPECT_EQ(own.keyCode, 1);
    EXPECT_EQ(own.modifierFlags, Command);
    // The mark by which setShortcutRecorderSettings() can tell this value from a fresh recording.
    EXPECT_TRUE(own.fromShortcut);

    kit::ShortcutRecorderValue recorded;
    recorded.keyCode = 14;
    recorded.modifierFlags = Command | Option;
    recorded.charactersIgnoringModifiers = "e";
    // Altered so that an echo taken by mistake would show as a changed key.
    own.charactersIgnoringModifiers = "x";
    s.setShortcutRecorderSettings(own);  // the shortcut's own value: ignored
    EXPECT_EQ(s.characters(), "S");
    s.setShortcutRecorderSettings(recorded);
    EXPECT_EQ(s.characters(), "E");
    EXPECT_EQ(s.keyFlags(), Command | Option);

    // Carries no modifiers, so Command and Option from the last recording must be gone from the
    // stored form.
    kit::ShortcutRecorderValue f5;
    f5.keyCode = 96;
    f5.charactersIgnoringModifiers = "F5";
    s.setShortcutRecorderSettings(f5);
    EXPECT_EQ(s.archiveString(), "F5");

    s.setShortcutRecorderSettings(kit::ShortcutRecorderValue{});  // cleared
    EXPECT_EQ(s.characters(), "");
    EXPECT_EQ(s.keyFlags(), 0u);
}

TEST_F(KeyboardShortcutKeyCodes, OldSettingsWithAKeyCodeOnly) {
    KeyboardShortcut s;
    // There are no characters here: they are worked out from the key code, and 3 is F on the us
    // layout.
    fnd::Dictionary d{{"keyCode", fnd::Value(3LL)}, {"keyFlags", fnd::Value(static_cast<long long>(Command))}};
    s.setCurrentSettings(fnd::Value(d));
    EXPECT_EQ(s.characters(), "F");
    EXPECT_EQ(s.keyFlags(), Command);
}

// ---- factory, saved and current settings

TEST_F(KeyboardShortcutKeyCodes, FactorySavedAndCurrentSettings) {
    // Declared before the shortcut so that it is destroyed after it, since the shortcut is given
    // its address.
    KeyboardShortcutContext context;
    KeyboardShortcut s;
    s.setName("Item");
    s.setShortcutContext(&context);
    s.loadFactorySettingsUsingBlock([&] { s.setArchiveString("\u2318K"); });
    EXPECT_FALSE(s.hasCustomSettings());
    // Three settings are in play: current, saved and factory. hasCustomSettings() goes by the
    // saved one against the factory one, so ⌥⌘K counts after save() and not before.
    s.setArchiveString("\u2325\u2318K");
    EXPECT_FALSE(s.hasCustomSettings());  // edited, not saved
    EXPECT_EQ(s.savedShortcutString(), "\u2318K");
    s.revert();
    EXPECT_EQ(s.archiveString(), "\u2318K");
    s.setArchiveString("\u2325\u2318K");
    s.save();
    EXPECT_TRUE(s.hasCustomSettings());
    // save() moves the shortcut within the context: it is found under the new string and no longer
    // under the old one.
    EXPECT_EQ(context.shortcutsForString("\u2325\u2318K").size(), 1u);
    EXPECT_TRUE(context.shortcutsForString("\u2318K").empty());
    // Takes effect without a further save().
    s.resetToFactorySettings();
    EXPECT_FALSE(s.hasCustomSettings());
    EXPECT_EQ(s.factoryShortcutString(), "\u2318K");
}

TEST_F(KeyboardShortcutKeyCodes, ConflictWarningListsEveryShortcutOfTheString) {
    KeyboardShortcutContext context;
    // none1 and none2 are never given a key, so they are alike in having none and still must not
    // conflict.
    KeyboardShortcut a, b, none1, none2;
    const std::pair<KeyboardShortcut*, const char*> members[] = {{&a, "Alpha"}, {&b, "Beta"}, {&none1, "N1"},
                                                                 {&none2, "N2"}};
    for (const auto& [s, name] : members) {
        s->setName(name);
        s->setShortcutContext(&context);
    }
    a.setArchiveString("\u2318J");
    a.save();
    EXPECT_TRUE(a.localizedWarning().empty());
    b.setArchiveString("\u2318J");
    b.save();
    EXPECT_TRUE(a.hasConflictsInContext());
    EXPECT_TRUE(context.contextHasConflict());
    // a was not touched after its own save: the warning follows from what the context holds now,
    // and it lists a itself along with b.
    EXPECT_EQ(a.localizedWarning(),
              "\u26A0\uFE0F The following items share this keyboard shortcut:\n\n\u2022\u00A0Alpha\n\u2022\u00A0Beta\n");
    EXPECT_EQ(b.shortcutString(), std::string(KeyboardShortcut::WarningMark) + "\u2318J");
    // Two shortcuts without a key never conflict.
    EXPECT_FALSE(none1.hasConflictsInContext());
    EXPECT_TRUE(none1.localizedWarning().empty());
    // b's move leaves a alone on ⌘J, so a's conflict ends without a being saved again.
    b.setArchiveString("\u2318L");
    b.save();
    EXPECT_FALSE(a.hasConflictsInContext());
    EXPECT_FALSE(context.contextHasConflict());
}

}  // namespace
