// Key codes of the fixed key table, the evdev keys at their positions, and
// what they type on an xkb layout.

#include "kit/KeyboardLayout.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>

#include "foundation/Log.h"
#include "kit/Event.h"

namespace kit {

namespace {

// evdev key codes (linux/input-event-codes.h) by key code; 0: no key.
constexpr std::array<std::uint16_t, KeyCode::Count> evdevTable() {
    // Zero-initialised, so a code with no set() call below, such as 52, reads as 0. Readers treat
    // that 0 as "no key on this keyboard", so it must never be used as a real evdev code.
    std::array<std::uint16_t, KeyCode::Count> t{};
    auto set = [&t](int code, int evdev) { t[std::size_t(code)] = std::uint16_t(evdev); };
    // letters, digits and punctuation at their US positions
    set(0, 30); set(1, 31); set(2, 32); set(3, 33); set(4, 35); set(5, 34); set(6, 44); set(7, 45);
    set(8, 46); set(9, 47); set(10, 86); set(11, 48); set(12, 16); set(13, 17); set(14, 18); set(15, 19);
    set(16, 21); set(17, 20); set(18, 2); set(19, 3); set(20, 4); set(21, 5); set(22, 7); set(23, 6);
    set(24, 13); set(25, 10); set(26, 8); set(27, 12); set(28, 9); set(29, 11); set(30, 27); set(31, 24);
    set(32, 22); set(33, 26); set(34, 23); set(35, 25); set(36, 28); set(37, 38); set(38, 36); set(39, 40);
    set(40, 37); set(41, 39); set(42, 43); set(43, 51); set(44, 53); set(45, 49); set(46, 50); set(47, 52);
    set(48, 15); set(49, 57); set(50, 41); set(51, 14); set(53, 1);
    // modifiers
    set(54, 126); set(55, 125); set(56, 42); set(57, 58); set(58, 56); set(59, 29); set(60, 54); set(61, 100);
    set(62, 97);
    // keypad
    set(65, 83); set(67, 55); set(69, 78); set(71, 69); set(75, 98); set(76, 96); set(78, 74); set(81, 117);
    set(82, 82); set(83, 79); set(84, 80); set(85, 81); set(86, 75); set(87, 76); set(88, 77); set(89, 71);
    set(91, 72); set(92, 73); set(95, 121);
    // volume
    set(72, 115); set(73, 114); set(74, 113);
    // Japanese keys
    set(93, 124); set(94, 89);
    // function keys
    set(KeyCode::F1, 59); set(KeyCode::F2, 60); set(KeyCode::F3, 61); set(KeyCode::F4, 62);
    set(KeyCode::F5, 63); set(KeyCode::F6, 64); set(KeyCode::F7, 65); set(KeyCode::F8, 66);
    set(KeyCode::F9, 67); set(KeyCode::F10, 68); set(KeyCode::F11, 87); set(KeyCode::F12, 88);
    set(KeyCode::F13, 183); set(KeyCode::F14, 184); set(KeyCode::F15, 185); set(KeyCode::F16, 186);
    set(KeyCode::F17, 187); set(KeyCode::F18, 188); set(KeyCode::F19, 189); set(KeyCode::F20, 190);
    // navigation
    set(114, 110); set(115, 102); set(116, 104); set(117, 111); set(119, 107); set(121, 109);
    set(123, 105); set(124, 106); set(125, 108); set(126, 103);
    return t;
}
// Built at compile time and indexed directly by key code. The way back, in keyCodeForX11KeyCode,
// is a linear search of the same table, so the two directions cannot drift apart.
constexpr auto kEvdev = evdevTable();

// A key described by fixed data instead of by the layout. A character of 0 means the key has no
// special character: Space is listed for its name only and types through the layout like a letter.
struct Special {
    int code;
    char32_t character;
    const char* plain;
    const char* glyph;
};

// Searched from the top by code and by character, the first match winning. The function keys count
// on the FunctionKey values being consecutive from F1, so F5 is FunctionKey::F1 + 4.
constexpr Special kSpecials[] = {
    {KeyCode::Return, U'\r', "Return", "\u21A9"},
    {KeyCode::Tab, U'\t', "Tab", "\u21E5"},
    {KeyCode::Space, 0, "Space", "Space"},
    {KeyCode::Delete, 127, "Delete", "\u232B"},
    {KeyCode::Escape, 27, "Escape", "\u238B"},
    {71, 0xF739, "Clear", "\u2327"},
    {KeyCode::KeypadEnter, 3, "Enter", "\u2324"},
    {114, FunctionKey::Help, "Help", "?\u20DD"},
    {115, FunctionKey::Home, "Home", "\u2196"},
    {116, FunctionKey::PageUp, "Page Up", "\u21DE"},
    {117, FunctionKey::Delete, "Forward Delete", "\u2326"},
    {119, FunctionKey::End, "End", "\u2198"},
    {121, FunctionKey::PageDown, "Page Down", "\u21DF"},
    {123, FunctionKey::LeftArrow, "Left Arrow", "\u2190"},
    {124, FunctionKey::RightArrow, "Right Arrow", "\u2192"},
    {125, FunctionKey::DownArrow, "Down Arrow", "\u2193"},
    {126, FunctionKey::UpArrow, "Up Arrow", "\u2191"},
    {KeyCode::F1, FunctionKey::F1 + 0, "F1", "F1"},
    {KeyCode::F2, FunctionKey::F1 + 1, "F2", "F2"},
    {KeyCode::F3, FunctionKey::F1 + 2, "F3", "F3"},
    {KeyCode::F4, FunctionKey::F1 + 3, "F4", "F4"},
    {KeyCode::F5, FunctionKey::F1 + 4, "F5", "F5"},
    {KeyCode::F6, FunctionKey::F1 + 5, "F6", "F6"},
    {KeyCode::F7, FunctionKey::F1 + 6, "F7", "F7"},
    {KeyCode::F8, FunctionKey::F1 + 7, "F8", "F8"},
    {KeyCode::F9, FunctionKey::F1 + 8, "F9", "F9"},
    {KeyCode::F10, FunctionKey::F1 + 9, "F10", "F10"},
    {KeyCode::F11, FunctionKey::F1 + 10, "F11", "F11"},
    {KeyCode::F12, FunctionKey::F1 + 11, "F12", "F12"},
    {KeyCode::F13, FunctionKey::F1 + 12, "F13", "F13"},
    {KeyCode::F14, FunctionKey::F1 + 13, "F14", "F14"},
    {KeyCode::F15, FunctionKey::F1 + 14, "F15", "F15"},
    {KeyCode::F16, FunctionKey::F1 + 15, "F16", "F16"},
    {KeyCode::F17, FunctionKey::F1 + 16, "F17", "F17"},
    {KeyCode::F18, FunctionKey::F1 + 17, "F18", "F18"},
    {KeyCode::F19, FunctionKey::F1 + 18, "F19", "F19"},
    {KeyCode::F20, FunctionKey::F1 + 19, "F20", "F20"},
};

// Returns a pointer into the static table, valid for the whole run, or null when the code has no
// entry. Callers test for null before reading a field.
const Special* specialOf(int code) {
    for (const auto& s : kSpecials)
        if (s.code == code) return &s;
    return nullptr;
}

// The modifier keys type nothing either.
bool isModifierKeyCode(int code) { return code >= 54 && code <= 63; }

// The context is created on the first call and kept until the process ends. If creation fails the
// null is kept too, with no second try, and layoutNamed then returns null for every layout.
xkb_context* sharedContext() {
    static xkb_context* ctx = [] {
        xkb_context* c = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        // A layout that does not compile is reported by the caller, in one line.
        if (c) xkb_context_set_log_level(c, XKB_LOG_LEVEL_CRITICAL);
        return c;
    }();
    return ctx;
}

// Finds the layout and variant in steps: the environment first, then the system's keyboard file
// when the environment names no layout, then plain "us". A variant from the environment survives
// the file step unless the file has its own XKBVARIANT line.
std::pair<std::string, std::string> desktopLayoutNames() {
    auto env = [](const char* n) {
        const char* v = std::getenv(n);
        return std::string(v ? v : "");
    };
    std::string layout = env("XKB_DEFAULT_LAYOUT"), variant = env("XKB_DEFAULT_VARIANT");
    if (layout.empty()) {
        // A file that cannot be opened needs no check: the first getline fails, the layout stays
        // empty and the "us" default below applies.
        std::ifstream in("/etc/default/keyboard");
        std::string line;
        auto value = [](const std::string& l, const char* key) -> std::optional<std::string> {
            const std::string k = std::string(key) + "=";
            // The key has to start the line, so commented-out or indented assignments are passed
            // over. No match gives nullopt, which differs from a key present with an empty value:
            // that one does overwrite.
            if (l.rfind(k, 0) != 0) return std::nullopt;
            std::string v = l.substr(k.size());
            // Drops the surrounding quotes: XKBLAYOUT="de,us" yields de,us here, and the comma
            // step after the loop leaves de.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
            return v;
        };
        while (std::getline(in, line)) {
            if (auto v = value(line, "XKBLAYOUT")) layout = *v;
            else if (auto w = value(line, "XKBVARIANT")) variant = *w;
        }
        // Several layouts: the first is in use at start.
        if (auto comma = layout.find(','); comma != std::string::npos) layout.resize(comma);
        // The variant list runs parallel to the layout list, so it is cut at the same place to
        // keep the pair matched: with layouts "us,de" and variants ",nodeadkeys" the result is
        // "us" and an empty variant.
        if (auto comma = variant.find(','); comma != std::string::npos) variant.resize(comma);
    }
    if (layout.empty()) {
        layout = "us";
        // A variant only has meaning within its layout, so one left over from the environment or
        // the file must not be combined with the default.
        variant.clear();
    }
    return {layout, variant};
}

// Guards the three variables below. gCurrent is a cache: null means the layout has to be built on
// the next call of current().
std::mutex gMutex;
std::shared_ptr<const KeyboardLayout> gCurrent;
std::string gLayout, gVariant;  // injected; empty: the desktop's

}  // namespace

// Owns one compiled keymap and two states on it, one with no modifier and one with Shift held. The
// states are set up once in layoutNamed and only read afterwards, so a lookup never has to change
// modifiers.
struct KeyboardLayout::Impl {
    xkb_keymap* keymap = nullptr;
    xkb_state* plain = nullptr;
    xkb_state* shifted = nullptr;
    // The null checks matter because layoutNamed can give up halfway, and because the "none"
    // layout has no keymap or states at all.
    ~Impl() {
        if (plain) xkb_state_unref(plain);
        if (shifted) xkb_state_unref(shifted);
        if (keymap) xkb_keymap_unref(keymap);
    }
};

KeyboardLayout::KeyboardLayout(std::unique_ptr<Impl> impl, std::string identifier)
    : impl_(std::move(impl)), identifier_(std::move(identifier)) {}
// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
KeyboardLayout::~KeyboardLayout() = default;

// Compiles a layout and returns null if the context, the keymap or either state cannot be made.
// Whatever was created by then is released with impl.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::layoutNamed(const std::string& layout,
                                                                  const std::string& variant) {
    xkb_context* ctx = sharedContext();
    if (!ctx) return nullptr;
    const char* model = std::getenv("XKB_DEFAULT_MODEL");
    xkb_rule_names names{};
    names.rules = "evdev";
    // pc104 keeps the extra ISO key out of layouts that do not define it.
    names.model = model && *model ? model : "pc104";
    names.layout = layout.c_str();
    names.variant = variant.c_str();
    names.options = "";
    auto impl = std::make_unique<Impl>();
    impl->keymap = xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!impl->keymap) return nullptr;
    impl->plain = xkb_state_new(impl->keymap);
    impl->shifted = xkb_state_new(impl->keymap);
    if (!impl->plain || !impl->shifted) return nullptr;
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(impl->keymap, XKB_MOD_NAME_SHIFT);
    // The mask has one bit per modifier index, so index 0 gives mask 1. It is passed as the
    // depressed modifiers; the latched and locked ones and the layout groups stay 0. A keymap
    // without Shift leaves both states alike.
    if (shift != XKB_MOD_INVALID) xkb_state_update_mask(impl->shifted, xkb_mod_mask_t(1) << shift, 0, 0, 0, 0, 0);
    // For example, layout "de" with variant "nodeadkeys" is identified as "de(nodeadkeys)", and
    // without a variant as "de".
    std::string id = variant.empty() ? layout : layout + "(" + variant + ")";
    return std::shared_ptr<const KeyboardLayout>(new KeyboardLayout(std::move(impl), std::move(id)));
}

// Builds the layout on first use and after each setCurrentLayout, holding the lock while it
// compiles. The result is never null, and a caller's shared pointer stays valid when the layout is
// switched later.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::current() {
    std::lock_guard lock(gMutex);
    if (!gCurrent) {
        auto [layout, variant] = gLayout.empty() ? desktopLayoutNames() : std::pair{gLayout, gVariant};
        gCurrent = layoutNamed(layout, variant);
        // If "us" itself was asked for and failed, it is not tried again.
        if (!gCurrent && layout != "us") {
            fnd::logf("Unable to load the keyboard layout %s; using us", layout.c_str());
            gCurrent = layoutNamed("us", "");
        }
        if (!gCurrent) {
            // No xkb data at all: a layout that types nothing.
            gCurrent = std::shared_ptr<const KeyboardLayout>(new KeyboardLayout(std::make_unique<Impl>(), "none"));
        }
    }
    return gCurrent;
}

// The layout is compiled once here as a test, before anything changes, so a bad name returns false
// and leaves the current layout in place. An empty layout skips the test and goes back to the
// desktop's. The new layout is compiled again by the next current().
bool KeyboardLayout::setCurrentLayout(const std::string& layout, const std::string& variant) {
    if (!layout.empty() && !layoutNamed(layout, variant)) return false;
    std::lock_guard lock(gMutex);
    gLayout = layout;
    gVariant = variant;
    gCurrent.reset();
    return true;
}

// Gives the UTF-8 text a key types with or without Shift, or an empty string for codes out of
// range, special and modifier keys, and keys that type nothing.
std::string KeyboardLayout::charactersForKeyCode(int code, bool shift) const {
    if (code < 0 || code >= KeyCode::Count || !impl_->keymap) return {};
    if ((specialOf(code) && code != KeyCode::Space) || isModifierKeyCode(code)) return {};
    const int evdev = kEvdev[std::size_t(code)];
    if (!evdev) return {};
    xkb_state* state = shift ? impl_->shifted : impl_->plain;
    char buf[64];
    // XKB key codes are evdev codes plus 8: key code 0 is evdev 30 and so XKB 38, which types "a"
    // on a us layout, "A" with Shift. The return value is the length needed, so one of 64 or more
    // means the text was cut off and is rejected below.
    const int n = xkb_state_key_get_utf8(state, xkb_keycode_t(evdev + 8), buf, sizeof buf);
    if (n <= 0 || n >= int(sizeof buf)) return {};
    std::string s(buf, std::size_t(n));
    const unsigned char first = static_cast<unsigned char>(s[0]);
    // Control characters are not text, so a key that produces one counts as typing nothing.
    if (first < 0x20 || first == 0x7f) return {};
    return s;
}

// Returns the lowest key code whose evdev code matches, or -1.
int KeyboardLayout::keyCodeForX11KeyCode(int x11KeyCode) {
    // Code 8 would become evdev 0 and match the first unused slot of the table, so it is refused
    // along with everything below it.
    if (x11KeyCode <= 8) return -1;
    for (int c = 0; c < KeyCode::Count; ++c)
        if (kEvdev[std::size_t(c)] == x11KeyCode - 8) return c;
    return -1;
}

int KeyboardLayout::x11KeyCodeForKeyCode(int code) {
    if (code < 0 || code >= KeyCode::Count || !kEvdev[std::size_t(code)]) return -1;
    return kEvdev[std::size_t(code)] + 8;
}

bool isSpecialKeyCode(int code) { return specialOf(code) != nullptr; }
// Returns 0 both for a code that is not special and for Space; isSpecialKeyCode tells the two
// apart.
char32_t specialKeyCharacter(int code) {
    const Special* s = specialOf(code);
    return s ? s->character : 0;
}
std::string specialKeyPlainName(int code) {
    const Special* s = specialOf(code);
    return s ? s->plain : "";
}
std::string specialKeyGlyph(int code) {
    const Special* s = specialOf(code);
    return s ? s->glyph : "";
}
int specialKeyCodeForCharacter(char32_t c) {
    // Without this check 0 would match the Space entry, whose character is 0.
    if (c == 0) return -1;
    if (c == 8) c = 127;  // Backspace as some desktops send it
    for (const auto& s : kSpecials)
        if (s.character == c) return s.code;
    return -1;
}

// The order of the glyphs is fixed by these tests and not by the bits: Command with Shift always
// gives the Shift glyph first.
std::string modifierGlyphs(unsigned flags) {
    std::string s;
    if (flags & EventModifierFlags::Control) s += "\u2303";
    if (flags & EventModifierFlags::Option) s += "\u2325";
    if (flags & EventModifierFlags::Shift) s += "\u21E7";
    if (flags & EventModifierFlags::Command) s += "\u2318";
    return s;
}

// Command is written as Ctrl and Control as Super, so Command with Shift gives "Ctrl+Shift+". The
// trailing plus lets a key name follow directly; no flags give an empty string.
std::string desktopModifierText(unsigned flags) {
    std::string s;
    if (flags & EventModifierFlags::Command) s += "Ctrl+";
    if (flags & EventModifierFlags::Option) s += "Alt+";
    if (flags & EventModifierFlags::Shift) s += "Shift+";
    if (flags & EventModifierFlags::Control) s += "Super+";
    return s;
}

}  // namespace kit
