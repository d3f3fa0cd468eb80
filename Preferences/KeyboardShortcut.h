#pragma once
// KeyboardShortcut: one customisable keyboard shortcut (a menu command's or
// a tool's), with three settings side by side: the factory setting it was
// made with, the saved setting in force and the current one being edited.
//
// A setting is a dictionary {"characters": the key's characters ("" for no
// key), "keyFlags": the modifier flags (kit::EventModifierFlags)}; old
// archives may give "keyCode" instead of "characters".
//
// Texts: the stored form (archiveString) is the modifier glyphs ⌃⌥⇧⌘
// followed by the key (special keys by their plain names: "⌘F5"); stored
// strings also accept ^ ~ $ @ for the four modifiers. shortcutString is the
// stored form of the current setting with the warning mark "⚠️" in front
// whenever there is a warning; desktopShortcutString is the text the window
// shows ("Ctrl+Shift+S").
//
// Conflicts are judged by the context (KeyboardShortcutContext) on saved
// settings; the context is told of every change of the saved setting, the
// archive identifier and the display string.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "foundation/Value.h"
#include "kit/ShortcutRecorder.h"

class KeyboardShortcutContext;

class KeyboardShortcut {
public:
    static constexpr const char* WarningMark = "\u26A0\uFE0F";
    static constexpr const char* CharactersKey = "characters";
    static constexpr const char* KeyFlagsKey = "keyFlags";
    static constexpr const char* KeyCodeKey = "keyCode";

    KeyboardShortcut();
    virtual ~KeyboardShortcut();
    KeyboardShortcut(const KeyboardShortcut&) = delete;
    KeyboardShortcut& operator=(const KeyboardShortcut&) = delete;

    bool hasConflictsInContext() const { return hasConflicts_; }
    void setHasConflictsInContext(bool flag);

    const std::string& name() const { return name_; }
    void setName(std::string name);

    // Non-owning: a context outlives its shortcuts.
    KeyboardShortcutContext* shortcutContext() const { return context_; }
    void setShortcutContext(KeyboardShortcutContext* context);

    const std::string& characters() const { return characters_; }
    void setCharacters(std::string characters);
    virtual unsigned keyFlags() const { return keyFlags_; }
    void setKeyFlags(unsigned flags);

    const fnd::Value& savedSettings() const { return saved_; }
    void setSavedSettings(const fnd::Value& settings);
    const fnd::Value& factorySettings() const { return factory_; }

    // ---- settings and texts
    static fnd::Value settings(const std::string& characters, unsigned flags);
    // The stored form of a setting (glyphs, then the key; never a warning mark).
    static std::string shortcutStringForSettings(const fnd::Value& settings);
    // The desktop's form of a setting ("Ctrl+Shift+S", "F5"); empty for no key.
    static std::string desktopStringForSettings(const fnd::Value& settings);
    // The key code the characters stand for on the current layout, -1 for none.
    static int keyCodeForCharacters(const std::string& characters);
    // Whether the characters need Shift on the current layout.
    static bool charactersNeedShift(const std::string& characters);

    std::string shortcutString() const;
    std::string savedShortcutString() const { return shortcutStringForSettings(saved_); }
    std::string factoryShortcutString() const { return shortcutStringForSettings(factory_); }
    std::string archiveString() const { return shortcutStringForSettings(currentSettings()); }
    void setArchiveString(const std::string& text);
    std::string desktopShortcutString() const { return desktopStringForSettings(currentSettings()); }

    fnd::Value currentSettings() const;
    void setCurrentSettings(const fnd::Value& settings);

    // The value exchanged with the shortcut recorder control: a value marked
    // as the shortcut's own is ignored when it comes back.
    kit::ShortcutRecorderValue shortcutRecorderSettings() const;
    void setShortcutRecorderSettings(const kit::ShortcutRecorderValue& value);

    // The key a customised setting is stored under (the name here).
    virtual std::string archiveIdentifier() const { return name_; }
    bool hasCustomSettings() const { return saved_ != factory_; }

    // saved := current, then applies it (menu item, tool).
    virtual void save();
    // current := saved, then applies it.
    virtual void revert();
    // Runs block (which sets the current setting), then makes that setting
    // both the saved and the factory setting.
    void loadFactorySettingsUsingBlock(const std::function<void()>& block);
    void resetToFactorySettings();

    // The shortcuts of the context saved with this one's saved string (this
    // one included) when there are two or more; empty otherwise.
    std::vector<KeyboardShortcut*> conflictingShortcuts() const;
    virtual std::string localizedWarning() const;
    virtual bool isAvailable() const { return true; }
    draw::Color textColor() const;

    int derivedKeyCode() const { return keyCodeForCharacters(characters_); }
    unsigned derivedKeyFlags() const;
    bool isSpecial() const;

protected:
    // The display string may have changed (key, flags, warning).
    void shortcutStringMayHaveChanged();
    // Subclasses call this after something their identifier depends on changed.
    void archiveIdentifierChanged(const std::string& oldIdentifier);

private:
    bool hasConflicts_ = false;
    std::string name_;
    KeyboardShortcutContext* context_ = nullptr;
    std::string characters_;
    unsigned keyFlags_ = 0;
    fnd::Value saved_;
    fnd::Value factory_;
};
