#include "stencils/ZDStencilResources.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "stencils/ZDStencilLibrary.h"

namespace fs = std::filesystem;

namespace {

std::function<ZUIResourceManager*()>& managerSource() {
    static std::function<ZUIResourceManager*()> source;
    return source;
}

// The stencils alone, over ZDStencilLibrary's folders.
class StencilOnlyDelegate : public ZUIResourceBrowserDelegate {
public:
    std::vector<std::string> UTIsForResourceType(int type) const override {
        if (type != ZUIResourceTypeStencil) return {};
        return {fnd::TypeStencil, fnd::TypeStencilPackage, fnd::TypeVisioStencil};
    }
    std::string URLForResourceType(int type) const override {
        if (type != ZUIResourceTypeStencil) return {};
        const auto folders = ZDStencilLibrary::stencilFolders();
        return folders.size() > 1 ? folders[1] : ZDStencilLibrary::userStencilsFolder();
    }
    std::string applicationStencilsName() const override { return ZDStencilLibrary::InternalStencilsFolder; }
};

}  // namespace

ZDStencilResources& ZDStencilResources::shared() {
    static ZDStencilResources* r = new ZDStencilResources;
    return *r;
}

void ZDStencilResources::setResourceManagerSource(std::function<ZUIResourceManager*()> source) {
    managerSource() = std::move(source);
}

ZUIResourceManager& ZDStencilResources::manager() {
    if (managerSource())
        if (ZUIResourceManager* m = managerSource()()) return *m;
    static StencilOnlyDelegate* delegate = new StencilOnlyDelegate;
    static ZUIResourceManager* own = new ZUIResourceManager(*delegate);
    return *own;
}

std::vector<ZUIResourceGroup> ZDStencilResources::stencils() {
    if (managerSource() && managerSource()()) return manager().groupsForResourceType(ZUIResourceTypeStencil);
    // Without the application's manager: one group per folder of the library,
    // the shipped ones first (the folders may be replaced by tests).
    std::vector<ZUIResourceGroup> groups;
    const std::string internal = ZDStencilLibrary::internalStencilsFolder();
    for (const ZDStencilItem& item : ZDStencilLibrary::installedStencils()) {
        std::string name = item.source == internal ? "Built-in Stencils" : fs::path(item.source).filename().string();
        const fs::path parent = fs::path(item.path).parent_path();
        if (parent != fs::path(item.source)) name = parent.filename().string();  // a group folder
        auto it = std::find_if(groups.begin(), groups.end(), [&](const ZUIResourceGroup& g) { return g.name == name; });
        if (it == groups.end()) groups.push_back({name, {item.path}});
        else it->urls.push_back(item.path);
    }
    return groups;
}

std::string ZDStencilResources::stencilURLWithFilename(const std::string& filename) {
    for (const auto& group : stencils())
        for (const auto& url : group.urls)
            if (fs::path(url).filename() == filename) return url;
    // Not listed (yet): the user's folder may hold it.
    const fs::path candidate = fs::path(userStencilsFolder()) / filename;
    std::error_code ec;
    return fs::exists(candidate, ec) ? candidate.string() : std::string();
}

bool ZDStencilResources::isResourceInKnownResourceLocation(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    for (const std::string& folder : ZDStencilLibrary::stencilFolders()) {
        if (folder.empty()) continue;
        const fs::path f = fs::weakly_canonical(folder, ec);
        auto a = p.begin();
        bool inside = true;
        for (auto b = f.begin(); b != f.end(); ++b, ++a)
            if (a == p.end() || *a != *b) {
                inside = false;
                break;
            }
        if (inside) return true;
    }
    return false;
}

std::string ZDStencilResources::userStencilsFolder() const {
    const auto folders = ZDStencilLibrary::stencilFolders();
    return folders.size() > 1 ? folders[1] : ZDStencilLibrary::userStencilsFolder();
}

void ZDStencilResources::updateFolders() {
    if (managerSource() && managerSource()()) manager().updateFolders();
    fnd::NotificationCenter::defaultCenter().post(StencilsDidUpdate, nullptr);
}

std::string ZDStencilResources::displayNameForStencil(const std::string& path) {
    const fs::path p(path);
    auto bundle = fnd::Bundle::mainBundle();
    const std::string file = p.filename().string();
    if (bundle) {
        const std::string name = bundle->localizedString(file, "", "StencilNames");
        if (!name.empty() && name != file) return name;
    }
    return p.stem().string();
}
