/*
 * Holds one shortcut's key and modifiers in three settings (current, saved, factory) and turns
 * them into stored text, desktop text and key codes. Edits change the current setting and tell the
 * context that the display text may differ. Saving moves the shortcut in the context's index from
 * its old saved string to the new one, and that is where conflicts are found. Key codes come from
 * a table built for the active keyboard layout, which also knows which characters need Shift. The
 * index is keyed by the saved string, so the saved setting must be changed through
 * setSavedSettings while a context is attached.
 */
#include "Preferences/KeyboardShortcut.h"

#include <map>
#include <set>

#include "Preferences/KeyboardShortcutContext.h"
#include "Preferences/KeyboardShortcutText.h"
#include "foundation/Log.h"
#include "kit/Event.h"
#include "kit/KeyboardLayout.h"

namespace {

using kit::EventModifierFlags::Command;
using kit::EventModifierFlags::Control;
using kit::EventModifierFlags::Option;
using kit::EventModifierFlags::Shift;

// Special key character -> plain name, built once.
const std::map<char32_t, std::string>& specialKeyNames() {
    static const std::map<char32_t, std::string> table = [] {
        std::map<char32_t, std::string> t;
        for (int code = 0; code < kit::KeyCode::Count; ++code) {
            const char32_t c = kit::specialKeyCharacter(code);
            const std::string name = kit::specialKeyPlainName(code);
            // emplace keeps the first entry, so when two key codes give the same character the
            // lower code's name is used.
            if (c && !name.empty()) t.emplace(c, name);
        }
        return t;
    }();
    return table;
}

// Strings -> key code on one layout, and the strings that need Shift.
struct KeyCodeTable {
    std::string layout;
    bool built = false;
    std::map<std::string, int> codes;
    std::set<std::string> shifted;
};

// Returns true only if the entry was written. A string already held by a lower or equal code keeps
// it, with one exception: KeypadEnter takes a string over from code 52.
bool enter(KeyCodeTable& t, const std::string& s, int code) {
    if (s.empty()) return false;
    const char32_t first = ZDFirstCodePoint(s);
    if (first == 0xE3A7 || first == 0xFFFF) return false;
    auto it = t.codes.find(s);
    if (it == t.codes.end() || it->second > code || (code == kit::KeyCode::KeypadEnter && it->second == 52)) {
        t.codes[s] = code;
        return true;
    }
    return false;
}

// The table is rebuilt in place when the layout's identifier differs from the one it was built
// for. The returned reference therefore shows other contents after a later call under another
// layout, and should be used at once.
const KeyCodeTable& keyCodeTable() {
    static KeyCodeTable table;
    auto layout = kit::KeyboardLayout::current();
    if (table.built && table.layout == layout->identifier()) return table;
    table = KeyCodeTable{};
    table.layout = layout->identifier();
    table.built = true;
    for (int code = 0; code < kit::KeyCode::Count; ++code) {
        enter(table, kit::keyCodeString(code), code);
        const std::string plain = kit::plainKeyCodeString(code);
        enter(table, plain, code);
        const std::string shifted = kit::plainKeyCodeString(code, true);
        // A letter is skipped here because its shifted form is just its capital: "A" lowercases to
        // the plain "a". Where Shift+1 gives "!", that differs from "1" and is entered under the
        // same code. It is marked as needing Shift only if no earlier key had claimed "!".
        if (ZDLowercaseString(shifted) != plain && enter(table, shifted, code)) table.shifted.insert(shifted);
    }
    return table;
}

// Accepts the glyph and the ASCII form of each modifier. Zero means the piece is no modifier,
// which setArchiveString takes as the start of the key.
unsigned flagOfGlyph(const std::string& g) {
    if (g == "\u2303" || g == "^") return Control;
    if (g == "\u2325" || g == "~") return Option;
    if (g == "\u21E7" || g == "$") return Shift;
    if (g == "\u2318" || g == "@") return Command;
    return 0;
}

// The code points of s as UTF-8 pieces.
std::vector<std::string> characterPieces(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xE2, the first byte of ⌘, has 14 in its high four bits,
        // so three bytes are taken. A byte that can't start a sequence becomes a piece of its own,
        // and the min below stops a cut-off sequence at the end of the string.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

KeyboardShortcut::KeyboardShortcut() : saved_(settings("", 0)), factory_(settings("", 0)) {}

// The string goes first, while the shortcut is still a member, so the conflict flags of those that
// shared it are judged again. Derived parts are already gone here; removeShortcut finds its
// entries by pointer and doesn't need the virtual archiveIdentifier().
KeyboardShortcut::~KeyboardShortcut() {
    if (context_) {
        context_->removeShortcutForString(this, savedShortcutString());
        context_->removeShortcut(this);
    }
}

void KeyboardShortcut::setHasConflictsInContext(bool flag) {
    // The flag affects the warning mark in the display text, so a real change is announced as a
    // text change. Stopping on an equal value keeps repeated judging of a string from sending
    // needless notices.
    if (flag == hasConflicts_) return;
    hasConflicts_ = flag;
    shortcutStringMayHaveChanged();
}

void KeyboardShortcut::setName(std::string name) {
    // The old identifier must be read before name_ changes, because the context finds its index
    // entry by it.
    const std::string old = archiveIdentifier();
    name_ = std::move(name);
    archiveIdentifierChanged(old);
}

// Leaves the old context completely before joining the new one. context_ is switched in between,
// so notices caused by leaving go to the old context and those caused by joining go to the new
// one. Membership comes before the string, since the conflict scan looks only at members.
void KeyboardShortcut::setShortcutContext(KeyboardShortcutContext* context) {
    if (context == context_) return;
    if (context_) {
        context_->removeShortcutForString(this, savedShortcutString());
        context_->removeShortcut(this);
    }
    context_ = context;
    if (context_) {
        context_->addShortcut(this);
        context_->addShortcutForString(this, savedShortcutString());
    }
}

void KeyboardShortcut::setCharacters(std::string characters) {
    if (characters == characters_) return;
    characters_ = std::move(characters);
    shortcutStringMayHaveChanged();
}

void KeyboardShortcut::setKeyFlags(unsigned flags) {
    if (flags == keyFlags_) return;
    keyFlags_ = flags;
    shortcutStringMayHaveChanged();
}

void KeyboardShortcut::setSavedSettings(const fnd::Value& settings) {
    if (context_) {
        context_->savedSettingsWillChange(*this);
        // The index entry is found by the string of the old setting, so it has to go before saved_
        // is overwritten. Going from ⌘S to ⌘T removes the shortcut from the "⌘S" list here and
        // adds it to the "⌘T" list below; in the other order the "⌘S" entry would be left behind.
        context_->removeShortcutForString(this, savedShortcutString());
    }
    saved_ = settings;
    if (context_) {
        context_->addShortcutForString(this, savedShortcutString());
        context_->savedSettingsDidChange(*this);
    }
}

fnd::Value KeyboardShortcut::settings(const std::string& characters, unsigned flags) {
    fnd::Dictionary d;
    d[CharactersKey] = fnd::Value(characters);
    d[KeyFlagsKey] = fnd::Value(static_cast<long long>(flags));
    return fnd::Value(std::move(d));
}

std::string KeyboardShortcut::shortcutStringForSettings(const fnd::Value& settings) {
    const std::string& chars = settings[CharactersKey].stringValue();
    const unsigned flags = static_cast<unsigned>(settings[KeyFlagsKey].integerValue());
    std::string key = chars;
    // Only a single code point can be a special key character. Longer text such as "F5" is already
    // a plain name and passes through unchanged.
    if (characterPieces(chars).size() == 1) {
        const auto& names = specialKeyNames();
        if (auto it = names.find(ZDFirstCodePoint(chars)); it != names.end()) key = it->second;
    }
    return kit::modifierGlyphs(flags) + key;
}

std::string KeyboardShortcut::desktopStringForSettings(const fnd::Value& settings) {
    const std::string& chars = settings[CharactersKey].stringValue();
    // Without a key there is no text, even if modifier flags are set; the stored form would still
    // show their glyphs.
    if (chars.empty()) return {};
    const unsigned flags = static_cast<unsigned>(settings[KeyFlagsKey].integerValue());
    std::string key;
    if (chars == " ") key = "Space";
    else if (characterPieces(chars).size() == 1) {
        const auto& names = specialKeyNames();
        auto it = names.find(ZDFirstCodePoint(chars));
        key = it != names.end() ? it->second : ZDUppercaseString(chars);
    } else {
        key = chars;  // a plain name ("F5")
    }
    return kit::desktopModifierText(flags) + key;
}

// The answer depends on the layout in use at the time of the call, so it shouldn't be kept across
// a layout change.
int KeyboardShortcut::keyCodeForCharacters(const std::string& characters) {
    if (characters.empty()) return -1;
    const KeyCodeTable& t = keyCodeTable();
    auto it = t.codes.find(characters);
    return it == t.codes.end() ? -1 : static_cast<std::int16_t>(it->second);
}

bool KeyboardShortcut::charactersNeedShift(const std::string& characters) {
    return keyCodeTable().shifted.count(characters) > 0;
}

std::string KeyboardShortcut::shortcutString() const {
    std::string s = shortcutStringForSettings(currentSettings());
    if (!localizedWarning().empty()) s = WarningMark + s;
    return s;
}

void KeyboardShortcut::setArchiveString(const std::string& text) {
    // Empty text means no key and no modifiers. It must be dealt with here, because the piece
    // count minus one below would wrap around at zero.
    if (text.empty()) {
        setCharacters({});
        setKeyFlags(0);
        return;
    }
    const std::vector<std::string> pieces = characterPieces(text);
    // The last character is never a modifier.
    std::size_t prefix = pieces.size() - 1;
    // Finds how many leading pieces are modifiers, leaving out the last piece. "⌘F5" splits into
    // ⌘, F and 5; the scan stops at F with prefix 1, giving Command and the key "F5". For "⌘$" the
    // scan ends before "$", so "$" is the key and not Shift.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (!flagOfGlyph(pieces[i])) {
            prefix = i;
            break;
        }
    }
    unsigned flags = 0;
    std::string rest;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i < prefix) {
            const unsigned f = flagOfGlyph(pieces[i]);
            if (!f) fnd::logf("Ignoring unknown key command modifier flag \"%s\".", pieces[i].c_str());
            flags |= f;
        } else {
            rest += pieces[i];
        }
    }
    setCharacters(rest);
    setKeyFlags(flags);
}

fnd::Value KeyboardShortcut::currentSettings() const { return settings(characters_, keyFlags()); }

void KeyboardShortcut::setCurrentSettings(const fnd::Value& s) {
    // A string under "characters" wins even when it is empty; the key code is consulted only
    // without one. With neither, the key is cleared.
    if (const fnd::Value* c = s.find(CharactersKey); c && c->isString()) {
        setCharacters(c->stringValue());
    } else if (const fnd::Value* code = s.find(KeyCodeKey); code && code->isNumber()) {
        setCharacters(ZDUppercaseString(kit::keyCodeString(code->intValue())));
    } else {
        setCharacters({});
    }
    setKeyFlags(static_cast<unsigned>(s[KeyFlagsKey].integerValue()));
}

kit::ShortcutRecorderValue KeyboardShortcut::shortcutRecorderSettings() const {
    kit::ShortcutRecorderValue v;
    v.keyCode = derivedKeyCode();
    v.modifierFlags = derivedKeyFlags();
    v.charactersIgnoringModifiers = characters_;
    v.fromShortcut = true;
    return v;
}

void KeyboardShortcut::setShortcutRecorderSettings(const kit::ShortcutRecorderValue& value) {
    if (value.fromShortcut) return;
    // The typed characters are mapped to a key and back to what that key gives without Shift.
    // Where "!" is Shift+1, typing it finds the 1 key and stores "1", leaving Shift to the
    // modifier flags. Characters that no key gives clear both the key and the flags.
    const int code = keyCodeForCharacters(value.charactersIgnoringModifiers);
    // Upper case, as menu key equivalents give them, so recording the factory
    // key again gives the factory setting.
    setCharacters(code < 0 ? std::string() : ZDUppercaseString(kit::plainKeyCodeString(code)));
    setKeyFlags(code < 0 ? 0 : value.modifierFlags);
}

void KeyboardShortcut::save() { setSavedSettings(currentSettings()); }

void KeyboardShortcut::revert() { setCurrentSettings(saved_); }

void KeyboardShortcut::loadFactorySettingsUsingBlock(const std::function<void()>& block) {
    // The block is optional; without it the current setting as it stands becomes the saved and
    // factory setting. setSavedSettings is called directly, so an overridden save() doesn't run.
    if (block) block();
    const fnd::Value s = currentSettings();
    setSavedSettings(s);
    factory_ = s;
}

void KeyboardShortcut::resetToFactorySettings() {
    // Both comparisons are needed: an unsaved edit differs only in the current setting. When
    // nothing differs, save() and its notices are skipped.
    if (currentSettings() == factory_ && saved_ == factory_) return;
    setCurrentSettings(factory_);
    save();
}

std::vector<KeyboardShortcut*> KeyboardShortcut::conflictingShortcuts() const {
    const std::string s = savedShortcutString();
    if (s.empty() || !context_) return {};
    // The list comes from the index of saved strings, so an edit that isn't saved yet causes no
    // conflict.
    std::vector<KeyboardShortcut*> list = context_->shortcutsForString(s);
    if (list.size() < 2) return {};
    return list;
}

std::string KeyboardShortcut::localizedWarning() const {
    const auto list = conflictingShortcuts();
    if (list.empty()) return {};
    std::string w = ZDShortcutString("\u26A0\uFE0F The following items share this keyboard shortcut:\n\n");
    for (const KeyboardShortcut* s : list) w += "\u2022\u00A0" + s->name() + "\n";
    return w;
}

draw::Color KeyboardShortcut::textColor() const {
    // The appearance's label colours: dark on light, light on dark.
    return isAvailable() ? draw::Color::labelColor() : draw::Color::secondaryLabelColor();
}

unsigned KeyboardShortcut::derivedKeyFlags() const {
    unsigned f = keyFlags();
    // A character such as "!" implies Shift although the stored flags may lack it; the recorder is
    // given the keys that are really pressed.
    if (charactersNeedShift(characters_)) f |= Shift;
    return f;
}

bool KeyboardShortcut::isSpecial() const { return kit::isSpecialKeyCode(derivedKeyCode()); }

void KeyboardShortcut::shortcutStringMayHaveChanged() {
    if (context_) context_->shortcutStringDidChange(*this);
}

void KeyboardShortcut::archiveIdentifierChanged(const std::string& oldIdentifier) {
    if (context_) context_->archiveIdentifierDidChange(*this, oldIdentifier);
}
