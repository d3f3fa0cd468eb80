// Outline styles by name: the display name of a style template, the outline
// of a style document, and the text area a new topic's text goes into.
#include <vector>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"

namespace {

// The dot counts only when something stands before it, so ".hidden" stays whole and "Tree.v2.ext"
// becomes "Tree.v2".
std::string withoutExtension(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

// Null stays null, while a path with neither folder in it gives an empty string. For example
// "/a/Templates/Business/Org.ext" gives "Business/Org".
std::optional<std::string> LayoutManager::categoryAndNameForURL(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    std::string path = url->rfind("file:", 0) == 0 ? fnd::pathOfFileURL(*url) : *url;
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        // Empty parts, from a leading, doubled or trailing slash, are dropped.
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    auto find = [&](const char* folder) {
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i] == folder) return static_cast<long>(i);
        return -1L;
    };
    // The first "Templates" part wins over "Resources" wherever the two stand in the path.
    long at = find("Templates");
    const bool inTemplates = at >= 0;
    if (!inTemplates) at = find("Resources");
    if (at < 0) return std::string();
    std::string name;
    for (std::size_t i = static_cast<std::size_t>(at) + 1; i < parts.size(); ++i) {
        if (!name.empty()) name += '/';
        // Folders lose an extension too, so a folder "v1.2" shows as "v1".
        name += withoutExtension(parts[i]);
    }
    // Names under "Templates" go back as they are; only those under "Resources" are looked up as
    // localized strings.
    if (inTemplates || name.empty()) return name;
    return fnd::localizedString(name, {}, nullptr, name);
}

std::shared_ptr<ZDOutlineNode> LayoutManager::styleRootForPortfolio(const ZDPortfolio* portfolio) {
    if (!portfolio || portfolio->models().empty()) return nullptr;
    ZDModel& first = *portfolio->models().front();
    auto root = std::make_shared<ZDOutlineNode>();
    // Only the first canvas is outlined; its topics hang from a root that is given no graphic.
    root->setChildren(outlineForGraphics(first.graphics(), first, true));
    return root;
}

// Falls back to the first text area when all are empty, so a new topic still has a place for its
// text.
TextArea* LayoutManager::firstTextAreaWithContents(const Graphic& graphic) {
    std::vector<TextArea*> texts;
    graphic.addEditableText(texts);
    if (texts.empty()) return nullptr;
    for (TextArea* t : texts)
        if (t && !t->isEmpty()) return t;
    return texts.front();
}

bool LayoutManager::buildStyleMenu(kit::Menu& menu, kit::Responder* target, const kit::Selector& action) {
    const auto& build = ZDApplicationServices::shared().buildStyleMenu;
    // False tells the caller that no menu builder is installed and the menu was left untouched.
    if (!build) return false;
    build(menu, target, action);
    return true;
}
