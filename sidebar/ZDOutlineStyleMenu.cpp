// Builds the outline style menu from the template groups.
#include "sidebar/ZDOutlineStyleMenu.h"

#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvUI/ZUIResourceBrowser.h"
#include "foundation/Files.h"
#include "kit/Menu.h"

namespace {

std::string nameWithoutExtension(const std::string& path) {
    // With no slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole string is
    // kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: "a/Tree.v2.ext" gives "Tree.v2". A leading dot is part of the
    // name, so ".ext" stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The template opened, when its first canvas lays itself out automatically.
std::shared_ptr<ZDPortfolio> openOutlineStyle(const std::string& path) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    portfolio->disallowNotifications();
    if (!readPortfolio(*portfolio, path)) return nullptr;
    portfolio->allowNotifications();
    // This check must come first, as front() on an empty list is undefined.
    if (portfolio->models().empty()) return nullptr;
    if (portfolio->models().front()->layoutInfo().autoLayout() == LayoutInfo::AutoLayoutOff) return nullptr;
    return portfolio;
}

}  // namespace

void ZDBuildOutlineStyleMenu(kit::Menu& menu, kit::Responder* target, kit::Selector action,
                             const std::vector<ZUIResourceGroup>& templateGroups) {
    menu.removeAllItems();
    for (const ZUIResourceGroup& group : templateGroups) {
        std::shared_ptr<kit::Menu> submenu;
        for (const std::string& url : group.urls) {
            // Entries may be file URLs or plain paths; only those starting with "file:" are
            // converted.
            const std::string path = url.rfind("file:", 0) == 0 ? fnd::pathOfFileURL(url) : url;
            auto document = openOutlineStyle(path);
            if (!document) continue;
            // The submenu is made at the group's first usable template, so a group without one
            // adds no empty entry.
            if (!submenu) {
                submenu = std::make_shared<kit::Menu>(group.name);
                menu.addItem(group.name, kit::Selector(), "")->setSubmenu(submenu);
            }
            kit::MenuItem* item = submenu->addItem(nameWithoutExtension(path), action, "");
            item->setTarget(target);
            // The item carries the portfolio already loaded for the check, along with its path;
            // document is null after the move.
            item->setRepresentedObject(ZDOutlineStyle{std::move(document), path});
        }
    }
}
