#pragma once
// The Automation menu: Show Console (Ctrl+Alt+J), then one submenu per
// installed JavaScript plug-in with an item per action (titles from the
// plug-in's manifest), rebuilt each time the menu opens. An action's item
// sends performAutomationPlugInAction: with the pair of plug-in and action
// identifiers as its represented object; the document window runs it on its
// selection. "Plug-In Action Shortcuts…" (after Stop Script) opens the window
// where the actions' shortcuts are recorded.
//
// An action's shortcut is kept in the user defaults under
// "PlugInActionShortcuts" → plug-in identifier → action identifier →
// {"keyCode", "modifierFlags"}; each rebuild of the menu puts it on the
// action's item, so a recorded shortcut works at once and after a restart.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fnd {
class UserDefaults;
}
namespace kit {
class Menu;
class MenuItem;
}

std::shared_ptr<kit::Menu> ZDMakeAutomationMenu(const std::string& title);
// Rebuilds the plug-in items of an Automation menu (what opening it does),
// with the shortcuts stored in defaults (the standard defaults when null).
void ZDUpdateAutomationMenu(kit::Menu& menu, fnd::UserDefaults* defaults = nullptr);

inline constexpr const char* ZDPlugInActionShortcutsKey = "PlugInActionShortcuts";
struct ZDStoredPlugInActionShortcut {
    std::uint16_t code = 0;
    unsigned flags = 0;
    bool operator==(const ZDStoredPlugInActionShortcut&) const = default;
};
std::optional<ZDStoredPlugInActionShortcut> ZDPlugInActionShortcut(const fnd::UserDefaults& defaults,
                                                                   const std::string& plugIn,
                                                                   const std::string& action);
// Stores (or, with none, removes) an action's shortcut.
void ZDSetPlugInActionShortcut(fnd::UserDefaults& defaults, const std::string& plugIn, const std::string& action,
                               std::optional<ZDStoredPlugInActionShortcut> shortcut);
// How a stored shortcut is put on an action's item: the application's
// shortcut editor installs its Set key equivalent here at start-up.
using ZDPlugInActionKeyEquivalentSetter = std::function<void(kit::MenuItem&, ZDStoredPlugInActionShortcut)>;
void ZDSetPlugInActionKeyEquivalentSetter(ZDPlugInActionKeyEquivalentSetter setter);
