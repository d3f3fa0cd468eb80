#pragma once
// The main menu bar: the application, File, Edit, View, Insert, Format,
// Canvas, Window and Help menus with their actions and key equivalents (Ctrl
// is the Command key here). Open Recent and the Window menu's list of
// document windows are rebuilt each time they open.

#include <memory>

namespace kit {
class Menu;
}
class DravelAppDelegate;

// Builds the main menu; the Insert menu is the controller's insertTagSubmenu.
std::shared_ptr<kit::Menu> ZDMakeMainMenu(DravelAppDelegate& controller);
