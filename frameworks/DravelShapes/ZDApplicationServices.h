#pragma once
// ZDApplicationServices: what import plug-ins ask of the application, which
// they never link. The application controller fills it in at start-up;
// tests and tools leave it empty and the plug-ins use their own defaults.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/Stencil.h"

class ZDModel;
class ZDPortfolio;
namespace kit {
class Menu;
class Responder;
class Selector;
}  // namespace kit

// What an item of the outline style menu stands for (its represented
// object): the template, opened, and its file.
struct ZDOutlineStyle {
    std::shared_ptr<ZDPortfolio> document;
    std::string path;
};

struct ZDApplicationServices {
    // The path of the template of that title in the resource manager's
    // folders (the user's first), or "".
    std::function<std::string(const std::string& title)> templateWithTitle;
    // The paths of the resource manager's templates, group by group.
    std::function<std::vector<std::string>()> templatePaths;
    // The same for its stencils.
    std::function<std::vector<std::string>()> stencilPaths;
    // Opens a stencil file as a document for the automation module's
    // Stencil objects (none and none when it cannot be read).
    Stencil::Loader stencilLoader;
    // Fills the menu with the outline styles of the resource manager's
    // templates, group by group, each item sending the action to the target
    // with its ZDOutlineStyle as represented object (LayoutManager::buildStyleMenu).
    std::function<void(kit::Menu& menu, kit::Responder* target, const kit::Selector& action)> buildStyleMenu;

    // Whether the canvas has a diagram style to restyle with: a style file,
    // or a name the resource manager finds a template for.
    bool canvasHasDiagramStyle(const ZDModel& canvas) const;

    static ZDApplicationServices& shared();
};

// Why the restyling commands are off on a canvas without a diagram style.
inline constexpr const char* ZDNoDiagramStyleToolTip =
    "This canvas has no diagram style. Choose one with Format ▸ Choose Diagram Style…";
