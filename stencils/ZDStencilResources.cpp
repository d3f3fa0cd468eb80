/*
 * Answers which stencils exist and in which folders, drawing on the application's resource manager
 * when one is installed and on a private one over ZDStencilLibrary's folders otherwise. Listing
 * the stencils also brings the file watchers up to date, so the watches follow the folders of the
 * latest listing. A watched change, a link or an unlink ends in updateFolders, which posts
 * StencilsDidUpdate; observers then list again. The watchers and their folder lists are function
 * statics, created on demand and kept until the process ends.
 */
#include "stencils/ZDStencilResources.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/FileWatcher.h"
#include "foundation/NotificationCenter.h"
#include "stencils/ZDStencilLibrary.h"

namespace fs = std::filesystem;

namespace {

// A static inside the function exists from the first call, so the source can be installed during
// static initialization too. An empty function means that no source is installed.
std::function<ZUIResourceManager*()>& managerSource() {
    static std::function<ZUIResourceManager*()> source;
    return source;
}

// The stencils alone, over ZDStencilLibrary's folders.
class StencilOnlyDelegate : public ZUIResourceBrowserDelegate {
public:
    std::vector<std::string> UTIsForResourceType(int type) const override {
        if (type != ZUIResourceTypeStencil) return {};
        return {fnd::TypeStencil, fnd::TypeStencilPackage, fnd::TypeVisioStencil, fnd::TypeVisioXMLStencil};
    }
    std::string URLForResourceType(int type) const override {
        if (type != ZUIResourceTypeStencil) return {};
        const auto folders = ZDStencilLibrary::stencilFolders();
        // The library's second folder is taken as the user's; with fewer than two the library's
        // own answer stands in. userStencilsFolder below follows the same rule, and the two must
        // agree.
        return folders.size() > 1 ? folders[1] : ZDStencilLibrary::userStencilsFolder();
    }
    std::string applicationStencilsName() const override { return ZDStencilLibrary::InternalStencilsFolder; }
};

}  // namespace

ZDStencilResources& ZDStencilResources::shared() {
    // Never deleted, so a watcher callback that comes late during exit still finds the object.
    static ZDStencilResources* r = new ZDStencilResources;
    return *r;
}

void ZDStencilResources::setResourceManagerSource(std::function<ZUIResourceManager*()> source) {
    managerSource() = std::move(source);
}

// The source is asked again at every call, and a null answer falls through to the private manager.
// The result can therefore change once the application has its manager: ask anew instead of
// keeping the reference.
ZUIResourceManager& ZDStencilResources::manager() {
    if (managerSource())
        if (ZUIResourceManager* m = managerSource()()) return *m;
    static StencilOnlyDelegate* delegate = new StencilOnlyDelegate;
    static ZUIResourceManager* own = new ZUIResourceManager(*delegate);
    return *own;
}

std::vector<ZUIResourceGroup> ZDStencilResources::stencils() {
    watchLinkedFolders(manager().bookmarkedResourceLocations());
    watchStencilFolders();
    if (managerSource() && managerSource()()) return manager().groupsForResourceType(ZUIResourceTypeStencil);
    // Without the application's manager: one group per folder of the library,
    // the shipped ones first (the folders may be replaced by tests).
    std::vector<ZUIResourceGroup> groups;
    const std::string internal = ZDStencilLibrary::internalStencilsFolder();
    for (const ZDStencilItem& item : ZDStencilLibrary::installedStencils()) {
        std::string name = item.source == internal ? "Built-in Stencils" : fs::path(item.source).filename().string();
        const fs::path parent = fs::path(item.path).parent_path();
        // With the source /u/Stencils, /u/Stencils/Desk.dvstencil goes to the group "Stencils" and
        // /u/Stencils/Office/Desk.dvstencil to "Office". This also replaces "Built-in Stencils"
        // for shipped group folders. Groups are matched by name alone, so folders of the same name
        // share one.
        if (parent != fs::path(item.source)) name = parent.filename().string();  // a group folder
        auto it = std::find_if(groups.begin(), groups.end(), [&](const ZUIResourceGroup& g) { return g.name == name; });
        if (it == groups.end()) groups.push_back({name, {item.path}});
        else it->urls.push_back(item.path);
    }
    // Appended without the name match, so a linked folder stays a group of its own even when a
    // library folder has the same name.
    for (auto& linked : manager().linkedFolderGroups(ZUIResourceTypeStencil)) groups.push_back(std::move(linked));
    return groups;
}

std::vector<std::string> ZDStencilResources::bookmarkedResourceLocations() {
    auto folders = manager().bookmarkedResourceLocations();
    watchLinkedFolders(folders);
    return folders;
}

// Reaches the private manager alone; an installed application manager keeps the defaults it has.
void ZDStencilResources::setUserDefaults(fnd::UserDefaults* defaults) {
    if (!(managerSource() && managerSource()())) manager().setUserDefaults(defaults);
}

bool ZDStencilResources::linkFolder(const std::string& path, std::string* error) {
    if (!manager().addLinkedFolder(path, error)) return false;
    updateFolders();
    return true;
}

bool ZDStencilResources::unlinkFolder(const std::string& path) {
    if (!manager().removeLinkedFolder(path)) return false;
    // The watch is dropped before the observers hear of the change.
    watchLinkedFolders(manager().bookmarkedResourceLocations());
    updateFolders();
    return true;
}

void ZDStencilResources::watchLinkedFolders(const std::vector<std::string>& folders) {
    // The folder itself is watched (through its parent): a deletion or a
    // move of it reloads the list. Folders no longer linked are let go.
    static fnd::FileWatcher* watcher = nullptr;
    static std::vector<std::string>* watched = new std::vector<std::string>;
    // No watcher is made until there is a folder to watch. Once it exists, an empty list must
    // pass, since that is how the last folder gets unwatched.
    if (!watcher && folders.empty()) return;
    if (!watcher)
        watcher = new fnd::FileWatcher([](fnd::FileWatcher::Change change, const std::string& path, const std::string& to) {
            ZDStencilResources& self = ZDStencilResources::shared();
            // The manager learns the new path before updateFolders posts, so observers that list
            // in response find the folder where it went.
            if (change == fnd::FileWatcher::Change::Moved) self.manager().linkedFolderMoved(path, to);
            // Changes of contents are left to watchStencilFolders, whose folders include the
            // linked ones.
            if (change != fnd::FileWatcher::Change::Contents) self.updateFolders();
        });
    for (const std::string& old : *watched)
        if (std::find(folders.begin(), folders.end(), old) == folders.end()) watcher->unwatch(old);
    for (const std::string& folder : folders)
        if (!watcher->isWatching(folder)) watcher->watch(folder);
    *watched = folders;
}

void ZDStencilResources::watchStencilFolders() {
    static fnd::FileWatcher* watcher = nullptr;
    static std::vector<std::string>* watched = new std::vector<std::string>;
    std::vector<std::string> folders;
    std::error_code ec;
    for (const std::string& folder : contentSearchFolders()) {
        if (!fs::is_directory(folder, ec)) continue;
        folders.push_back(folder);
        // Group folders, one level down (stencil packages are files here).
        for (auto it = fs::directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // Has its own error code: a failure on one entry put into ec would end the loop and
            // leave the remaining group folders unwatched.
            std::error_code dirError;
            if (!it->is_directory(dirError) || it->path().extension() == ".dvstencil") continue;
            folders.push_back(it->path().string());
        }
    }
    if (!watcher && folders.empty()) return;
    if (!watcher)
        watcher = new fnd::FileWatcher([](fnd::FileWatcher::Change, const std::string&, const std::string&) {
            ZDStencilResources::shared().updateFolders();
        });
    for (const std::string& old : *watched)
        if (std::find(folders.begin(), folders.end(), old) == folders.end()) watcher->unwatchFolder(old);
    // Keeps the folders whose watch succeeded. One that failed is tried again at the next listing,
    // because isWatchingFolder still denies it.
    std::vector<std::string> now;
    for (const std::string& folder : folders)
        if (watcher->isWatchingFolder(folder) || watcher->watchFolder(folder)) now.push_back(folder);
    *watched = std::move(now);
}

std::vector<std::string> ZDStencilResources::contentSearchFolders() {
    std::vector<std::string> out;
    auto add = [&](const std::string& folder) {
        if (folder.empty()) return;
        std::error_code ec;
        const fs::path f = fs::weakly_canonical(folder, ec);
        // Compared in canonical form, so /u/a/../Stencils counts as a duplicate of /u/Stencils.
        // The first spelling added stays, and the order is the user's folder, the linked ones,
        // then the application's.
        for (const std::string& o : out)
            if (fs::weakly_canonical(o, ec) == f) return;
        out.push_back(folder);
    };
    add(userStencilsFolder());
    for (const std::string& f : bookmarkedResourceLocations()) add(f);
    // The application's: the manager's folders and the library's (which tests replace).
    for (const std::string& f : manager().foldersForResourceType(ZUIResourceTypeStencil)) add(f);
    for (const std::string& f : ZDStencilLibrary::stencilFolders()) add(f);
    return out;
}

// The first match in group order wins when several folders hold the file name; "" means none was
// found. The lookup runs a full listing, watcher update included.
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
    std::vector<std::string> folders = ZDStencilLibrary::stencilFolders();
    for (const std::string& linked : bookmarkedResourceLocations()) folders.push_back(linked);
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const fs::path f = fs::weakly_canonical(folder, ec);
        auto a = p.begin();
        bool inside = true;
        // Compares whole path components, so /u/Stencils2/a is not inside /u/Stencils as a string
        // prefix would have it. The folder itself counts as inside.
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
    // The manager refreshes first, so observers of the notification read the new state.
    if (managerSource() && managerSource()()) manager().updateFolders();
    fnd::NotificationCenter::defaultCenter().post(StencilsDidUpdate, nullptr);
}

std::string ZDStencilResources::displayNameForStencil(const std::string& path) {
    const fs::path p(path);
    auto bundle = fnd::Bundle::mainBundle();
    const std::string file = p.filename().string();
    if (bundle) {
        const std::string name = bundle->localizedString(file, "", "StencilNames");
        // An empty answer or the key itself counts as untranslated: Desk.dvstencil is then shown
        // as "Desk".
        if (!name.empty() && name != file) return name;
    }
    return p.stem().string();
}
