#pragma once
// kit::KeyboardLayout: the keys of the keyboard and what they type.
//
// Keys are named by the program's fixed key codes (0 to 254), the code space
// that keyboard-shortcut archives keep, so stored shortcuts mean the same key
// on every installation: 0 is the key at the position of A on a US keyboard,
// 36 Return, 49 the space bar, 76 keypad Enter, 122 F1 and so on. The table
// maps each code to the evdev key at that position; what the key types on
// the current layout, with and without Shift, comes from xkbcommon.
//
// The current layout is the desktop's: XKB_DEFAULT_LAYOUT / XKB_DEFAULT_VARIANT
// when set, else the system keyboard configuration (/etc/default/keyboard),
// else "us". Tests inject a layout with setCurrentLayout.
//
// Special keys (Return, Tab, Escape, arrows, function keys, ...) type no
// character of the layout; each has the character that kit's key events carry
// for it (FunctionKey code points, "\r", "\t", ...), a plain name ("F5",
// "Return") and a glyph ("↩").

#include <cstdint>
#include <memory>
#include <string>

namespace kit {

namespace KeyCode {
inline constexpr int Return = 36;
inline constexpr int Tab = 48;
inline constexpr int Space = 49;
inline constexpr int Delete = 51;  // Backspace
inline constexpr int Escape = 53;
inline constexpr int KeypadEnter = 76;
inline constexpr int F1 = 122, F2 = 120, F3 = 99, F4 = 118, F5 = 96, F6 = 97, F7 = 98, F8 = 100, F9 = 101,
                     F10 = 109, F11 = 103, F12 = 111, F13 = 105, F14 = 107, F15 = 113, F16 = 106, F17 = 64,
                     F18 = 79, F19 = 80, F20 = 90;
inline constexpr int Count = 255;  // codes 0 ... 254
}  // namespace KeyCode

class KeyboardLayout {
public:
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // The layout in use (made on first use, remade after setCurrentLayout).
    static std::shared_ptr<const KeyboardLayout> current();
    // Uses the named xkb layout and variant from now on ("de", "fr", ...);
    // an empty layout returns to the desktop's. False (nothing changes) when
    // xkbcommon cannot compile the layout.
    static bool setCurrentLayout(const std::string& layout, const std::string& variant = {});

    // A layout by name; null when it cannot be compiled.
    static std::shared_ptr<const KeyboardLayout> layoutNamed(const std::string& layout, const std::string& variant = {});

    // "us", "de", "de(nodeadkeys)": changes whenever the layout does.
    const std::string& identifier() const { return identifier_; }

    // What the key of code types without modifiers or with Shift (UTF-8);
    // empty for special keys, codes without a key, dead keys and control characters.
    std::string charactersForKeyCode(int code, bool shift) const;

    // The key code of an X11 (xkb) key code, -1 when the table has none.
    static int keyCodeForX11KeyCode(int x11KeyCode);
    static int x11KeyCodeForKeyCode(int code);

private:
    struct Impl;
    explicit KeyboardLayout(std::unique_ptr<Impl> impl, std::string identifier);
    std::unique_ptr<Impl> impl_;
    std::string identifier_;
};

// ---- special keys (the same on every layout)
bool isSpecialKeyCode(int code);
// The character kit's key events carry for the special key (0: none).
char32_t specialKeyCharacter(int code);
// "F5", "Return", "Space" ...; empty for ordinary keys.
std::string specialKeyPlainName(int code);
// "F5", "↩", "⇥" ...; empty for ordinary keys.
std::string specialKeyGlyph(int code);
// The special key whose event character is c, -1 when none.
int specialKeyCodeForCharacter(char32_t c);

// ---- modifier texts
// The modifier glyphs of flags in the order ⌃⌥⇧⌘ (Control, Option, Shift, Command).
std::string modifierGlyphs(unsigned flags);
// The desktop's names: "Ctrl+", "Alt+", "Shift+", "Super+" for Command,
// Option, Shift and Control, in the order Ctrl, Alt, Shift, Super.
std::string desktopModifierText(unsigned flags);

}  // namespace kit
