#pragma once
// The menu of outline styles: templates whose first canvas lays itself out
// automatically, grouped as the resource manager groups its templates.

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/ZDApplicationServices.h"
#include "kit/Selector.h"

class ZDPortfolio;
struct ZUIResourceGroup;
namespace kit {
class Menu;
class Responder;
}

// Each item's represented object is a ZDOutlineStyle (the opened template and its file).

// Empties the menu, then adds for each group holding an outline style an
// item titled with the group's name whose submenu lists its styles (file
// names without extension, each with target and action, its ZDOutlineStyle
// as represented object). A template that cannot be read, or has no canvas,
// is left out. Every template is opened each time.
void ZDBuildOutlineStyleMenu(kit::Menu& menu, kit::Responder* target, kit::Selector action,
                             const std::vector<ZUIResourceGroup>& templateGroups);
