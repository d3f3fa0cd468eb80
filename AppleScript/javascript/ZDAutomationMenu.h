#pragma once
// The Automation menu: Show Console (Ctrl+Alt+J), then one submenu per
// installed JavaScript plug-in with an item per action (titles from the
// plug-in's manifest), rebuilt each time the menu opens. An action's item
// sends performAutomationPlugInAction: with the pair of plug-in and action
// identifiers as its represented object; the document window runs it on its
// selection.

#include <memory>
#include <string>

namespace kit {
class Menu;
}

std::shared_ptr<kit::Menu> ZDMakeAutomationMenu(const std::string& title);
// Rebuilds the plug-in items of an Automation menu (what opening it does).
void ZDUpdateAutomationMenu(kit::Menu& menu);
