#pragma once
// KeyboardShortcutsController: the one process-wide owner of the shortcut
// tree (TOOLS, then MENUS), the menu and tool contexts, and the user's
// customised shortcuts in the user defaults.
//
// The customisations live under "CustomShortcuts-v2" as {"menu": {identifier:
// stored form}, "tools": {...}}; a user who only has the older array under
// "CustomShortcuts" is read through it (the old key is never written). Every
// change of a shortcut's display string asks for a save; saves are coalesced
// to one write in a later turn of the main run loop, and a save still
// waiting is written at application termination (will-terminate).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Preferences/KeyboardShortcutContext.h"
#include "Preferences/MenuKeyboardShortcut.h"
#include "foundation/ObserverToken.h"
#include "foundation/Value.h"

class ZFPreference;
class ZFPreferenceWrapper;

class KeyboardShortcutsController : public KeyboardShortcutContextObserver {
public:
    static constexpr const char* OldArchiveKey = "CustomShortcuts";
    static constexpr const char* ArchiveKey = "CustomShortcuts-v2";
    static constexpr const char* MenuArchiveKey = "menu";
    static constexpr const char* ToolsArchiveKey = "tools";

    // The shared controller, made on first use over the standard defaults,
    // the application's main menu and the tool manager's tools; it lives for
    // the process (no destruction at exit).
    static KeyboardShortcutsController& sharedController();
    static bool hasSharedController();
    static void resetSharedController();  // tests

    // A controller over preferences, menu (may be null) and tools.
    KeyboardShortcutsController(ZFPreferenceWrapper& preferences, kit::Menu* mainMenu,
                                const std::vector<std::shared_ptr<ZDTool>>& tools);
    ~KeyboardShortcutsController() override;
    KeyboardShortcutsController(const KeyboardShortcutsController&) = delete;
    KeyboardShortcutsController& operator=(const KeyboardShortcutsController&) = delete;

    const KeyboardShortcutTree& shortcuts() const { return tree_; }
    void setShortcuts(KeyboardShortcutTree tree);
    // Leaves of the tree in tree order that match.
    std::vector<KeyboardShortcut*> shortcutsMatchingPredicate(
        const std::function<bool(const KeyboardShortcut&)>& predicate) const;

    fnd::Value archivedShortcutsDictionary() const;
    // Applies "menu" to the menu context and "tools" to the tool context
    // (null resets every shortcut to its factory setting).
    void setArchivedShortcutsDictionary(const fnd::Value& dictionary);
    void setFlattenedArchivedShortcuts(const fnd::Value& array);

    const std::shared_ptr<ZFPreference>& archivePreference() const { return archivePreference_; }
    KeyboardShortcutContext& menuContext() { return menuContext_; }
    KeyboardShortcutContext& toolContext() { return toolContext_; }
    bool conflictExists() const { return conflictExists_; }
    bool needsSave() const { return needsSave_; }

    // Called after conflictExists or the shortcuts' texts changed (the window).
    [[nodiscard]] fnd::ObserverToken addChangeObserver(std::function<void()> observer);

    // The menu shortcut whose identifier is given, or null.
    MenuKeyboardShortcut* menuShortcutWithIdentifier(const std::string& identifier);

    // ---- context observer
    void contextConflictDidChange(KeyboardShortcutContext&) override;
    void contextShortcutStringDidChange(KeyboardShortcutContext&, KeyboardShortcut&) override;

private:
    void setNeedsSave();
    void saveNow();
    void notifyChanged();

    // Contexts first: they outlive the shortcuts of the tree.
    KeyboardShortcutContext menuContext_;
    KeyboardShortcutContext toolContext_;
    bool menuContextHasConflict_ = false;
    bool toolContextHasConflict_ = false;
    bool needsSave_ = false;
    bool conflictExists_ = false;
    std::shared_ptr<ZFPreference> archivePreference_;
    KeyboardShortcutTree tree_;
    struct Observers {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> list;
        std::uint64_t next = 1;
    };
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    fnd::ObserverToken terminateToken_;
};
