#pragma once
// KeyboardShortcutContext: shortcuts that must not share a key (all menu
// shortcuts form one context, all tool shortcuts another). It indexes its
// shortcuts by saved shortcut string, to flag conflicts, and by archive
// identifier, to store and restore customised settings; the first shortcut
// with an identifier keeps it.
//
// The context's archive dictionary maps each identifier whose shortcut has a
// custom setting to the stored form of its current setting.

#include <map>
#include <string>
#include <vector>

#include "foundation/Value.h"

class KeyboardShortcut;
class KeyboardShortcutContext;

class KeyboardShortcutContextObserver {
public:
    virtual ~KeyboardShortcutContextObserver() = default;
    virtual void contextArchiveWillChange(KeyboardShortcutContext&) {}
    virtual void contextArchiveDidChange(KeyboardShortcutContext&) {}
    virtual void contextConflictDidChange(KeyboardShortcutContext&) {}
    virtual void contextShortcutStringDidChange(KeyboardShortcutContext&, KeyboardShortcut&) {}
};

class KeyboardShortcutContext {
public:
    KeyboardShortcutContext() = default;
    ~KeyboardShortcutContext();
    KeyboardShortcutContext(const KeyboardShortcutContext&) = delete;
    KeyboardShortcutContext& operator=(const KeyboardShortcutContext&) = delete;

    void setObserver(KeyboardShortcutContextObserver* observer) { observer_ = observer; }  // non-owning

    bool contextHasConflict() const { return hasConflict_; }

    // Membership (KeyboardShortcut::setShortcutContext calls these).
    void addShortcut(KeyboardShortcut* shortcut);
    void removeShortcut(KeyboardShortcut* shortcut);
    // Ignored for an empty string; re-judges conflicts for the string.
    void addShortcutForString(KeyboardShortcut* shortcut, const std::string& string);
    void removeShortcutForString(KeyboardShortcut* shortcut, const std::string& string);
    std::vector<KeyboardShortcut*> shortcutsForString(const std::string& string) const;

    const std::vector<KeyboardShortcut*>& watchedShortcuts() const { return watched_; }
    KeyboardShortcut* shortcutForArchiveIdentifier(const std::string& identifier) const;

    fnd::Value archiveDictionary() const;
    // Resets every shortcut to its factory setting, then applies the entries
    // that name a member (a string is a stored form, anything else a
    // settings dictionary) and saves them. Null only resets.
    void setArchiveDictionary(const fnd::Value& dictionary);
    // The old form: an array of {"id": identifier, "shortcut": settings}.
    void setOldArchiveDictionaries(const fnd::Value& array);
    void resetAllShortcutSettings();

    // ---- told by the shortcuts
    void archiveIdentifierDidChange(KeyboardShortcut& shortcut, const std::string& oldIdentifier);
    void savedSettingsWillChange(KeyboardShortcut& shortcut);
    void savedSettingsDidChange(KeyboardShortcut& shortcut);
    void shortcutStringDidChange(KeyboardShortcut& shortcut);

private:
    void updateConflictsForString(const std::string& string);
    void setHasConflict(bool flag);

    bool hasConflict_ = false;
    std::map<std::string, std::vector<KeyboardShortcut*>> byString_;
    std::map<std::string, KeyboardShortcut*> byIdentifier_;
    std::vector<KeyboardShortcut*> watched_;
    KeyboardShortcutContextObserver* observer_ = nullptr;
};
