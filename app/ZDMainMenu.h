#pragma once
// The main menu bar: the application, File, Edit, View, Insert, Format,
// Canvas, Window and Help menus with their actions and key equivalents (Ctrl
// is the Command key here). Open Recent and the Window menu's list of
// document windows are rebuilt each time they open.

#include <memory>
#include <vector>

#include "kit/Responder.h"

namespace kit {
class Menu;
}
class DravelAppDelegate;

// Builds the main menu; the Insert menu is the controller's insertTagSubmenu.
std::shared_ptr<kit::Menu> ZDMakeMainMenu(DravelAppDelegate& controller);

// The Edit and Format commands on the canvas's selection that a text field
// being edited keeps from the canvas (they are off while the typing goes to
// a field): copies of the selection, styles and fonts, Duplicate, the
// selection commands, magnets and text formatting. The commands on the whole
// canvas or document (Lay Out Now, Restyle Now, Choose Diagram Style…) and
// the panels (Fonts, Colors, Find, Spelling) still act as chosen.
const std::vector<kit::Selector>& ZDCanvasCommandsKeptFromTextFields();
