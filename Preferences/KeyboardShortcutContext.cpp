/*
 * Keeps a set of shortcuts indexed by saved string and by archive identifier, and reports
 * conflicts and changes to one observer. Two or more shortcuts under one string are in conflict;
 * each addition or removal judges that string again and then the context as a whole. Archiving
 * writes only customised shortcuts, and restoring first resets all members. Shortcuts are held as
 * plain pointers and not owned, so they must leave before they are destroyed, as their destructor
 * does.
 */
#include "Preferences/KeyboardShortcutContext.h"

#include <algorithm>

#include "Preferences/KeyboardShortcut.h"

KeyboardShortcutContext::~KeyboardShortcutContext() {
    // Shortcuts that outlive the context forget it.
    const auto members = watched_;
    // Each call comes back through removeShortcut and erases from watched_, so the loop has to run
    // over the copy.
    for (KeyboardShortcut* s : members) s->setShortcutContext(nullptr);
}

void KeyboardShortcutContext::addShortcut(KeyboardShortcut* shortcut) {
    if (!shortcut || std::find(watched_.begin(), watched_.end(), shortcut) != watched_.end()) return;
    watched_.push_back(shortcut);
    const std::string id = shortcut->archiveIdentifier();
    // A later shortcut with an identifier already taken is still a member and can conflict, but it
    // isn't found by identifier, so it is neither archived nor restored.
    if (!id.empty()) byIdentifier_.try_emplace(id, shortcut);
}

void KeyboardShortcutContext::removeShortcut(KeyboardShortcut* shortcut) {
    for (auto it = byIdentifier_.begin(); it != byIdentifier_.end();) {
        if (it->second == shortcut) it = byIdentifier_.erase(it);
        else ++it;
    }
    watched_.erase(std::remove(watched_.begin(), watched_.end(), shortcut), watched_.end());
}

void KeyboardShortcutContext::addShortcutForString(KeyboardShortcut* shortcut, const std::string& string) {
    if (string.empty()) return;
    auto& list = byString_[string];
    // A shortcut listed twice would count as two and conflict with itself.
    if (std::find(list.begin(), list.end(), shortcut) == list.end()) list.push_back(shortcut);
    updateConflictsForString(string);
}

void KeyboardShortcutContext::removeShortcutForString(KeyboardShortcut* shortcut, const std::string& string) {
    if (string.empty()) return;
    auto it = byString_.find(string);
    if (it != byString_.end()) {
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), shortcut), list.end());
        if (list.empty()) byString_.erase(it);
    }
    // The shortcut is no longer in the list, so the update below wouldn't reach its flag. Left
    // set, the flag would also make the scan of members report a conflict that is gone.
    shortcut->setHasConflictsInContext(false);
    updateConflictsForString(string);
}

// Returns a copy, so callers can go through it while their notices change the index.
std::vector<KeyboardShortcut*> KeyboardShortcutContext::shortcutsForString(const std::string& string) const {
    auto it = byString_.find(string);
    return it == byString_.end() ? std::vector<KeyboardShortcut*>{} : it->second;
}

KeyboardShortcut* KeyboardShortcutContext::shortcutForArchiveIdentifier(const std::string& identifier) const {
    auto it = byIdentifier_.find(identifier);
    return it == byIdentifier_.end() ? nullptr : it->second;
}

// One conflicting string is enough to set the context's flag. If this string is free, another may
// still be shared, so the members' flags are scanned: when one of two shortcuts on ⌘S moves away,
// the context stays in conflict as long as two others share ⌘T.
void KeyboardShortcutContext::updateConflictsForString(const std::string& string) {
    const auto list = shortcutsForString(string);
    const bool conflict = list.size() >= 2;
    for (KeyboardShortcut* s : list) s->setHasConflictsInContext(conflict);
    if (conflict) {
        setHasConflict(true);
    } else {
        bool any = false;
        for (const KeyboardShortcut* s : watched_) any = any || s->hasConflictsInContext();
        setHasConflict(any);
    }
}

void KeyboardShortcutContext::setHasConflict(bool flag) {
    if (flag == hasConflict_) return;
    hasConflict_ = flag;
    if (observer_) observer_->contextConflictDidChange(*this);
}

fnd::Value KeyboardShortcutContext::archiveDictionary() const {
    fnd::Dictionary d;
    for (const auto& [id, shortcut] : byIdentifier_)
        if (shortcut->hasCustomSettings()) d[id] = fnd::Value(shortcut->archiveString());
    return fnd::Value(std::move(d));
}

void KeyboardShortcutContext::resetAllShortcutSettings() {
    // The copy keeps the loop valid if an overridden save() or the observer changes the
    // membership.
    const auto members = watched_;
    for (KeyboardShortcut* s : members) s->resetToFactorySettings();
}

void KeyboardShortcutContext::setArchiveDictionary(const fnd::Value& dictionary) {
    // The archive lists only customised shortcuts, so those it doesn't name must go back to their
    // factory setting first. Entries with an unknown identifier are skipped.
    resetAllShortcutSettings();
    for (const auto& [id, value] : dictionary.dictionaryValue()) {
        KeyboardShortcut* s = shortcutForArchiveIdentifier(id);
        if (!s) continue;
        if (value.isString()) s->setArchiveString(value.stringValue());
        else s->setCurrentSettings(value);
        s->save();
    }
}

void KeyboardShortcutContext::setOldArchiveDictionaries(const fnd::Value& array) {
    resetAllShortcutSettings();
    for (const fnd::Value& entry : array.arrayValue()) {
        KeyboardShortcut* s = shortcutForArchiveIdentifier(entry["id"].stringValue());
        if (!s) continue;
        s->setCurrentSettings(entry["shortcut"]);
        s->save();
    }
}

void KeyboardShortcutContext::archiveIdentifierDidChange(KeyboardShortcut& shortcut, const std::string& oldIdentifier) {
    // Erases the entry only if this shortcut holds it. If A and B both use "x" and A came first,
    // renaming B to "y" must leave "x" with A. The new identifier is read from the shortcut, so it
    // must already have changed.
    if (auto it = byIdentifier_.find(oldIdentifier); it != byIdentifier_.end() && it->second == &shortcut)
        byIdentifier_.erase(it);
    const std::string id = shortcut.archiveIdentifier();
    if (!id.empty()) byIdentifier_.try_emplace(id, &shortcut);
}

void KeyboardShortcutContext::savedSettingsWillChange(KeyboardShortcut&) {
    if (observer_) observer_->contextArchiveWillChange(*this);
}

void KeyboardShortcutContext::savedSettingsDidChange(KeyboardShortcut&) {
    if (observer_) observer_->contextArchiveDidChange(*this);
}

void KeyboardShortcutContext::shortcutStringDidChange(KeyboardShortcut& shortcut) {
    if (observer_) observer_->contextShortcutStringDidChange(*this, shortcut);
}
