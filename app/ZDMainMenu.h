#pragma once
// The main menu: the application, File, Edit, Insert, Window and Help menus
// with their actions and key equivalents (Ctrl is the Command key here).

#include <memory>

namespace kit {
class Menu;
}
class DravelAppDelegate;

// Builds the main menu; the Insert menu is the controller's insertTagSubmenu.
std::shared_ptr<kit::Menu> ZDMakeMainMenu(DravelAppDelegate& controller);
