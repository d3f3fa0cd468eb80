/*
 * Finds template and stencil files in the user's, the application's and linked folders, and shows
 * them in a window for browsing or choosing. The manager scans the folders into named groups,
 * caches them by type until updateFolders, and keeps linked folders and recents in the user
 * defaults. The controller's reload turns those groups into one flat item list; the selection and
 * the grid's sections hold indices into it, so they are rebuilt together. A selection fills the
 * information pane, and chooseSelection hands the chosen files to the delegate according to the
 * mode. The window is built on first use, and the selection logic also works without it.
 */
#include "ZorvUI/ZUIResourceBrowser.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "ZorvFoundation/ZFFileTypes.h"
#include "ZorvUI/ZUIResourceGridView.h"
#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "kit/ActionTarget.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/ScrollView.h"
#include "kit/SegmentedControl.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WindowKinds.h"

namespace fs = std::filesystem;

namespace {

// The key doubles as the fallback text, and it is returned as it stands when there is no main
// bundle.
std::string L(const char* key) {
    auto bundle = fnd::Bundle::mainBundle();
    return bundle ? bundle->localizedString(key, key, "ResourceBrowser") : std::string(key);
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The form in which paths are compared here. Links in the existing part of the path are resolved,
// and the rest need not exist, so a deleted file can still be matched. If resolving fails, the
// path is only tidied as text: /a/b/../c becomes /a/c.
std::string weakly(const fs::path& p) {
    std::error_code ec;
    fs::path w = fs::weakly_canonical(p, ec);
    return (ec ? p : w).lexically_normal().string();
}

}  // namespace

// ---- the manager --------------------------------------------------------------------------

ZUIResourceManager::ZUIResourceManager(ZUIResourceBrowserDelegate& delegate, std::shared_ptr<fnd::Bundle> bundle)
    : delegate_(delegate), bundle_(bundle ? std::move(bundle) : fnd::Bundle::mainBundle()) {}

ZUIResourceManager::~ZUIResourceManager() = default;

void ZUIResourceManager::completeSetup() {
    // updateFolders sets the same flag, so a first request for groups after it does not clear the
    // cache a second time.
    if (setUp_) return;
    setUp_ = true;
    groups_.clear();
}

void ZUIResourceManager::updateFolders() {
    setUp_ = true;
    // The cache is dropped before the notification goes out, so an observer that asks for groups
    // at once gets a new scan. References handed out earlier by groupsForResourceType end here.
    groups_.clear();
    fnd::NotificationCenter::defaultCenter().post(ZUIResourceManagerFoldersDidUpdateNotification, this);
}

// The user's folder comes before the application's. scan depends on this order, because the first
// copy of a file that it meets is the one listed.
std::vector<std::string> ZUIResourceManager::foldersForResourceType(int type) const {
    std::vector<std::string> out;
    const std::string user = delegate_.URLForResourceType(type);
    if (!user.empty()) out.push_back(user);
    if (bundle_) {
        const std::string name = type == ZUIResourceTypeTemplate  ? delegate_.applicationTemplatesName()
                                 : type == ZUIResourceTypeStencil ? delegate_.applicationStencilsName()
                                                                  : std::string();
        if (!name.empty()) out.push_back((fs::path(bundle_->resourcePath()) / name).string());
    }
    return out;
}

// Returns 0 for a path that is neither a template nor a stencil; the callers test for that value.
int ZUIResourceManager::resourceTypeOfURL(const std::string& path) const {
    const std::string uti = ZFUTIForFileURLPreferringNative(path);
    if (uti.empty()) return 0;
    for (int type : {ZUIResourceTypeTemplate, ZUIResourceTypeStencil})
        if (contains(delegate_.UTIsForResourceType(type), uti)) return type;
    return 0;
}

// Lists two levels of each resource folder. Files directly in the folder go to the group
// "Templates" or "Stencils", and files in a subfolder go to a group with the subfolder's name. If
// the user's and the application's folders both have Flow/a, the user's is listed; an
// application's Flow/b joins the same Flow group.
std::vector<ZUIResourceGroup> ZUIResourceManager::scan(int type) const {
    const std::vector<std::string> utis = delegate_.UTIsForResourceType(type);
    const std::string rootName = type == ZUIResourceTypeStencil ? "Stencils" : "Templates";
    std::vector<ZUIResourceGroup> groups;
    // The reference points into the groups vector and holds only until another group is added, so
    // it is used at once and not stored.
    auto groupNamed = [&](const std::string& name) -> ZUIResourceGroup& {
        for (auto& g : groups)
            if (g.name == name) return g;
        groups.push_back({name, {}});
        return groups.back();
    };
    // Files already listed, by group and file name: the user's copy hides the application's.
    std::vector<std::pair<std::string, std::string>> seen;
    auto list = [&](const fs::path& folder, const std::string& group) {
        std::error_code ec;
        std::vector<fs::path> entries;
        // The error code keeps a missing or unreadable folder from throwing; the listing then just
        // has the entries read so far, possibly none.
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            entries.push_back(it->path());
        std::sort(entries.begin(), entries.end());
        std::vector<fs::path> subfolders;
        for (const auto& entry : entries) {
            if (entry.filename().string().starts_with(".")) continue;
            // The type is tested before the directory check, so a resource that is itself a folder
            // is listed as one resource and not opened as a subfolder.
            if (contains(utis, ZFUTIForFileURLPreferringNative(entry.string()))) {
                std::pair<std::string, std::string> key{group, entry.filename().string()};
                // The key includes the group, so files of the same name in different groups are
                // both listed.
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
                seen.push_back(key);
                groupNamed(group).urls.push_back(entry.string());
            } else if (fs::is_directory(entry, ec)) {
                subfolders.push_back(entry);
            }
        }
        return subfolders;
    };
    for (const auto& root : foldersForResourceType(type)) {
        // The inner call's result is dropped, which is what ends the walk at the second level.
        for (const auto& sub : list(root, rootName)) list(sub, sub.filename().string());
    }
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const auto& g) { return g.urls.empty(); }),
                 groups.end());
    // Added after the empty groups are removed, since an empty linked folder may have to stay in
    // the stencil list. These groups also take no part in the hiding of duplicates above.
    for (auto& linked : linkedFolderGroups(type)) groups.push_back(std::move(linked));
    return groups;
}

// ---- linked folders -------------------------------------------------------------------------

namespace {

// Handles "~" and "~/…" only; a form such as "~name" is returned unchanged, as is any path when
// HOME is unset or empty. With HOME=/home/u, "~/Art" keeps "/Art" from substr(1) and becomes
// /home/u/Art.
std::string expandTilde(const std::string& path) {
    if (path == "~" || path.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (home && *home) return std::string(home) + path.substr(1);
    }
    return path;
}

// Whether path is folder or lies inside it (both made canonical first).
bool isInside(const std::string& path, const std::string& folder) {
    std::string p = weakly(path), f = weakly(folder);
    if (p == f) return true;
    // The closing slash makes the prefix test stop at a whole folder name: /a/bc is not inside
    // /a/b, because it does not start with /a/b/. The root already ends in one.
    if (!f.empty() && f.back() != '/') f += '/';
    return !f.empty() && p.rfind(f, 0) == 0;
}

}  // namespace

// Entries that are not strings, are empty or name the same folder as an earlier entry are passed
// over. The folders need not exist; bookmarkedResourceLocations picks out those that do.
std::vector<std::string> ZUIResourceManager::linkedFolders() const {
    std::vector<std::string> out;
    for (const fnd::Value& v : userDefaults().arrayForKey(ZUIResourceManagerLinkedFoldersKey))
        if (v.isString() && !v.stringValue().empty()) {
            const std::string path = expandTilde(v.stringValue());
            if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return weakly(o) == weakly(path); }))
                out.push_back(path);
        }
    return out;
}

// A linked folder that is missing at the moment, say on a disk not mounted, is left out here but
// stays in the defaults, so it counts again once it is back.
std::vector<std::string> ZUIResourceManager::bookmarkedResourceLocations() const {
    std::vector<std::string> out;
    for (const std::string& folder : linkedFolders()) {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) out.push_back(folder);
    }
    return out;
}

// Writes the defaults only. The callers in this class follow it with updateFolders, without which
// the cached groups would still show the old folders.
void ZUIResourceManager::setLinkedFolders(const std::vector<std::string>& folders) {
    fnd::Array list;
    for (const std::string& f : folders) list.push_back(fnd::Value(f));
    userDefaults().setObject(ZUIResourceManagerLinkedFoldersKey, fnd::Value(std::move(list)));
}

// Refuses with a localised reason in error, which may be null. The checks run before anything is
// written, so a refusal leaves the defaults and the cached groups untouched.
bool ZUIResourceManager::addLinkedFolder(const std::string& given, std::string* error) {
    auto refuse = [&](const char* reason) {
        if (error) *error = L(reason);
        return false;
    };
    const std::string path = expandTilde(given);
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return refuse("The item is not a folder.");
    // A resource package is a directory too and would pass the check above.
    if (resourceTypeOfURL(path) != 0) return refuse("A stencil or template cannot be linked as a folder.");
    std::vector<std::string> known;
    for (int type : {ZUIResourceTypeTemplate, ZUIResourceTypeStencil})
        for (const auto& folder : foldersForResourceType(type)) known.push_back(folder);
    for (const auto& folder : known)
        if (isInside(path, folder)) return refuse("The folder is already one of the resource folders.");
    std::vector<std::string> linked = linkedFolders();
    // Tested both ways round, since a folder and its parent would list the same resources twice.
    // With /art linked, /art/icons is refused, and with /art/icons linked, so is /art.
    for (const auto& folder : linked)
        if (isInside(path, folder) || isInside(folder, path)) return refuse("The folder is already linked.");
    linked.push_back(weakly(path));
    // Saved before updateFolders, so an observer that rescans on its notification already finds
    // the new folder.
    setLinkedFolders(linked);
    updateFolders();
    return true;
}

// Compares canonical paths, so a folder can be removed under another spelling, such as one with a
// tilde. Returns false, with nothing written or posted, when it is not linked.
bool ZUIResourceManager::removeLinkedFolder(const std::string& path) {
    std::vector<std::string> linked = linkedFolders();
    const std::string wanted = weakly(expandTilde(path));
    const auto end = std::remove_if(linked.begin(), linked.end(), [&](const std::string& f) { return weakly(f) == wanted; });
    if (end == linked.end()) return false;
    linked.erase(end, linked.end());
    setLinkedFolders(linked);
    updateFolders();
    return true;
}

// Replaces the path in its place, so the order of the linked folders, and with it the order of
// their groups, is kept. Nothing is written or posted when the folder was not linked.
void ZUIResourceManager::linkedFolderMoved(const std::string& from, const std::string& to) {
    std::vector<std::string> linked = linkedFolders();
    bool changed = false;
    for (auto& f : linked)
        if (weakly(f) == weakly(from) || f == from) {
            f = to;
            changed = true;
        }
    if (!changed) return;
    setLinkedFolders(linked);
    updateFolders();
}

std::vector<ZUIResourceGroup> ZUIResourceManager::linkedFolderGroups(int type) const {
    const std::vector<std::string> utis = delegate_.UTIsForResourceType(type);
    std::vector<ZUIResourceGroup> out;
    for (const std::string& folder : bookmarkedResourceLocations()) {
        ZUIResourceGroup group;
        group.name = fs::path(folder).filename().string();
        // A path with a closing slash has an empty file name: /disk/Art/ takes "Art" from its
        // parent path. For "/" that is empty as well, and the whole path becomes the name.
        if (group.name.empty()) group.name = fs::path(folder).parent_path().filename().string();
        if (group.name.empty()) group.name = folder;
        group.isAdditionalResourceFolder = true;
        group.folderURL = folder;
        // The folder and its subfolders, hidden entries skipped; a resource
        // package is one resource. Bounded: a linked home folder or disk
        // must not stall the list.
        std::error_code ec;
        std::size_t seen = 0;
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Hidden and foreign entries count towards the limit too, since it bounds the walk and
            // not the result. What was found so far is kept.
            if (++seen > LinkedFolderEntryLimit) break;
            const fs::path& p = it->path();
            const bool isDir = it->is_directory(ec);
            if (p.filename().string().starts_with(".")) {
                // Skipping a hidden folder's entry alone would still let the iterator go down into
                // it.
                if (isDir) it.disable_recursion_pending();
                continue;
            }
            if (contains(utis, ZFUTIForFileURLPreferringNative(p.string()))) {
                if (isDir) it.disable_recursion_pending();
                found.push_back(p.string());
            } else if (isDir && it.depth() + 1 >= LinkedFolderDepth) {
                // depth() is 0 for the linked folder's direct entries. With a limit of 3, a folder
                // met at depth 2 is not entered, so entries of three levels are looked at.
                it.disable_recursion_pending();
            } else if (isDir && resourceTypeOfURL(p.string()) != 0) {
                it.disable_recursion_pending();  // a resource of the other type
            }
        }
        // Directory iteration has no defined order; sorting by path keeps the list the same from
        // one scan to the next.
        std::sort(found.begin(), found.end());
        group.urls = std::move(found);
        // A linked folder without stencils still shows as an empty group, while one without
        // templates is left out of the template list.
        if (type == ZUIResourceTypeStencil || !group.urls.empty()) out.push_back(std::move(group));
    }
    return out;
}

// Scans at most once per type between two updates. The reference points into the cache and stays
// good when another type is added, but not after updateFolders.
const std::vector<ZUIResourceGroup>& ZUIResourceManager::groupsForResourceType(int type) {
    completeSetup();
    auto it = groups_.find(type);
    if (it == groups_.end()) it = groups_.emplace(type, scan(type)).first;
    return it->second;
}

std::string ZUIResourceManager::templateWithTitle(const std::string& title) {
    // The user's templates only, read afresh (an installation may just have
    // added them); the first in path order wins.
    const std::string folder = delegate_.URLForResourceType(ZUIResourceTypeTemplate);
    // An empty result means no such template, here and below.
    if (folder.empty()) return {};
    const std::vector<std::string> utis = delegate_.UTIsForResourceType(ZUIResourceTypeTemplate);
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!contains(utis, ZFUTIForFileURLPreferringNative(it->path().string()))) continue;
        it.disable_recursion_pending();  // a template package is one resource
        const std::string stem = it->path().stem().string();
        // The title may be the file's own name without its extension or the delegate's localised
        // name for it, so both a stored name and a displayed one are found.
        if (stem == title || delegate_.localizedNameForResource(stem, ZUIResourceTypeTemplate) == title)
            found.push_back(it->path());
    }
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    return found.front().string();
}

// The resource must lie below a folder; the folder itself does not count. With the folder /T, /T/a
// is known and /T is not. Linked folders are included while they exist.
bool ZUIResourceManager::isResourceInKnownResourceLocation(const std::string& path) const {
    const std::string p = weakly(path);
    std::vector<std::string> folders = bookmarkedResourceLocations();
    for (int type : {ZUIResourceTypeTemplate, ZUIResourceTypeStencil})
        for (const auto& folder : foldersForResourceType(type)) folders.push_back(folder);
    for (const auto& folder : folders) {
        std::string f = weakly(folder);
        if (!f.empty() && f.back() != '/') f += '/';
        if (p.rfind(f, 0) == 0) return true;
    }
    return false;
}

// The linked folders and the recents are read and written through here, so defaults_, when set,
// replaces the standard defaults for both.
fnd::UserDefaults& ZUIResourceManager::userDefaults() const {
    return defaults_ ? *defaults_ : fnd::UserDefaults::standardUserDefaults();
}

namespace {
// Null for a type without a list of recents; the callers check it before touching the defaults.
const char* recentsKey(int type) {
    return type == ZUIResourceTypeTemplate  ? ZUIResourceManagerRecentTemplatesKey
           : type == ZUIResourceTypeStencil ? ZUIResourceManagerRecentStencilsKey
                                            : nullptr;
}
}  // namespace

// Joins the stored list, newest first, with the delegate's recent documents of this type if it
// wants them. The stored entries come first, so they win the places when the limit is reached.
std::vector<std::string> ZUIResourceManager::recentResourcesForResourceType(int type) const {
    std::vector<std::string> out, seen;
    auto add = [&](const std::string& path) {
        // The limit counts accepted entries, so files that have vanished or repeat do not use up
        // places. They are not removed from the defaults here.
        if (out.size() >= RecentResourcesLimit || path.empty()) return;
        std::error_code ec;
        if (!fs::exists(path, ec)) return;  // moved or deleted since
        const std::string key = weakly(path);
        if (contains(seen, key)) return;
        seen.push_back(key);
        out.push_back(path);
    };
    if (const char* key = recentsKey(type))
        for (const fnd::Value& v : userDefaults().arrayForKey(key))
            if (v.isString()) add(v.stringValue());
    if (delegate_.wantsDocumentsInRecentsInsteadOfOther())
        for (const std::string& path : delegate_.recentDocumentURLs())
            if (resourceTypeOfURL(path) == type) add(path);
    return out;
}

// Moves the path to the front and drops its older entry, however spelled. With A, B, C stored,
// noting B gives B, A, C. The oldest entries fall off at the limit.
void ZUIResourceManager::noteRecentResource(const std::string& path, int type) {
    const char* key = recentsKey(type);
    if (!key || path.empty()) return;
    const std::string wanted = weakly(path);
    fnd::Array list{fnd::Value(path)};
    for (const fnd::Value& v : userDefaults().arrayForKey(key)) {
        if (list.size() >= RecentResourcesLimit) break;
        if (v.isString() && weakly(v.stringValue()) != wanted) list.push_back(v);
    }
    userDefaults().setObject(key, fnd::Value(std::move(list)));
}

// ---- the controller -----------------------------------------------------------------------

struct ZUIResourceBrowserController::Views {
    // The target of the window's controls.
    kit::ActionTarget actions;
    // These point at views owned by the window. They are null until buildWindow has run, and
    // types, useForNew, restore, subject and description stay null in the chooser modes, so code
    // that may run earlier checks them.
    kit::SegmentedControl* types = nullptr;
    kit::ScrollView* scroll = nullptr;
    ZUIResourceGridView* grid = nullptr;
    kit::TextField* infoTitle = nullptr;
    // Pairs of label and value, filled from the top by updateInformationPane.
    std::vector<std::pair<kit::TextField*, kit::TextField*>> infoLines;
    kit::Button* useForNew = nullptr;
    kit::Button* choose = nullptr;
    kit::PopUpButton* restore = nullptr;
    kit::TextField* subject = nullptr;
    kit::TextField* description = nullptr;
    // Empty while the fields are locked. storeMetadata writes to this file rather than asking for
    // the current selection.
    std::string metadataURL;  // whose metadata the two fields show
};

ZUIResourceBrowserController::ZUIResourceBrowserController(ZUIResourceManager& manager, fnd::UserDefaults& defaults,
                                                           Mode mode)
    : manager_(manager), defaults_(defaults), mode_(mode), views_(std::make_unique<Views>()) {}

// folderKey_ names the default that remembers the group last chosen from, and expansionKey_ the
// one that lists the folded groups; either may be empty, and then nothing is stored for it. The
// models are held weakly, so the chooser does not keep a closed document alive.
std::unique_ptr<ZUIResourceBrowserController> ZUIResourceBrowserController::initAsTemplateStyleChooserForModels(
    ZUIResourceManager& manager, fnd::UserDefaults& defaults, std::vector<std::weak_ptr<ZDModel>> models,
    std::string defaultFolderPreferenceKey, std::string autosaveExpansionKey) {
    auto chooser = std::make_unique<ZUIResourceBrowserController>(manager, defaults, Mode::TemplateStyleChooser);
    chooser->models_ = std::move(models);
    chooser->folderKey_ = std::move(defaultFolderPreferenceKey);
    chooser->expansionKey_ = std::move(autosaveExpansionKey);
    return chooser;
}

// Models that are gone are skipped. The pointers do not own: the lock ends with each pass of the
// loop, so use them at once and do not keep them.
std::vector<ZDModel*> ZUIResourceBrowserController::models() const {
    std::vector<ZDModel*> out;
    for (const auto& weak : models_)
        if (auto model = weak.lock()) out.push_back(model.get());
    return out;
}

std::unique_ptr<ZUIResourceBrowserController> ZUIResourceBrowserController::initAsDefaultTemplateChooserUsingDelegate(
    ZUIResourceManager& manager, fnd::UserDefaults& defaults) {
    return std::make_unique<ZUIResourceBrowserController>(manager, defaults, Mode::DefaultTemplateChooser);
}

ZUIResourceBrowserController::~ZUIResourceBrowserController() {
    // The handlers of the window's controls capture this controller, so the window must not stay
    // on screen after it.
    if (window_) window_->orderOut();
}

bool ZUIResourceBrowserController::useDocumentTemplatePreference(const fnd::UserDefaults& defaults) {
    return defaults.boolForKey(ZUIResourceBrowserUseDocumentTemplateKey);
}
void ZUIResourceBrowserController::setUseDocumentTemplatePreference(fnd::UserDefaults& defaults, bool on) {
    defaults.setBool(ZUIResourceBrowserUseDocumentTemplateKey, on);
}
std::string ZUIResourceBrowserController::defaultTemplateURL(const fnd::UserDefaults& defaults) {
    return defaults.stringForKey(ZUIResourceBrowserDefaultTemplateURLKey);
}
void ZUIResourceBrowserController::setDefaultTemplateURL(fnd::UserDefaults& defaults, const std::string& path) {
    // Setting the same path again posts nothing, so observers hear about real changes only. An
    // empty path removes the default.
    if (defaults.stringForKey(ZUIResourceBrowserDefaultTemplateURLKey) == path) return;
    if (path.empty()) defaults.removeObjectForKey(ZUIResourceBrowserDefaultTemplateURLKey);
    else defaults.setString(ZUIResourceBrowserDefaultTemplateURLKey, path);
    fnd::NotificationCenter::defaultCenter().post(ZUIResourceBrowserNewDocumentTemplateChangeNotification, nullptr);
}

void ZUIResourceBrowserController::setResourceType(int type) {
    // The choosers offer templates only, whatever type is asked for.
    if (mode_ != Mode::Browser) type = ZUIResourceTypeTemplate;
    type_ = type;
    reload();
}

// Rebuilds the groups, items, grid and selection from the manager's groups, which may be cached;
// call updateFolders first to see changes on disk. Pointers from selectedItem and earlier item
// indices are no longer good afterwards.
void ZUIResourceBrowserController::reload() {
    ZUIResourceBrowserDelegate& delegate = manager_.delegate();
    // The recently used come first, then the folders.
    groups_.clear();
    if (auto recents = manager_.recentResourcesForResourceType(type_); !recents.empty())
        groups_.push_back({ZUIResourceManager::RecentsGroupName, std::move(recents)});
    for (const auto& group : manager_.groupsForResourceType(type_)) groups_.push_back(group);
    // Runs after the recents are added, so the delegate filters them as well.
    if (mode_ == Mode::TemplateStyleChooser) groups_ = delegate.filterTemplateStyleResources(groups_);
    items_.clear();
    // The selection holds indices into items_ and would point at other resources once the list is
    // refilled.
    selection_.clear();
    std::vector<ZUIResourceGridView::Section> sections;
    for (const auto& group : groups_) {
        ZUIResourceGridView::Section section{delegate.localizedNameForResource(group.name, type_), {},
                                             !isGroupExpanded(group.name)};
        for (const auto& url : group.urls) {
            ZUIResourceBrowserItem item;
            item.url = url;
            item.title = delegate.localizedNameForResource(fs::path(url).stem().string(), type_);
            item.resourceType = type_;
            item.group = group.name;
            // The size before the push is the index the item is about to get. Groups of two and
            // three resources give the sections 0, 1 and 2, 3, 4. A recent resource has a second
            // item in its folder's group.
            section.items.push_back(items_.size());
            items_.push_back(std::move(item));
        }
        sections.push_back(std::move(section));
    }
    // Without a window the lists and the selection are still made; the grid gets them at the
    // reload that follows buildWindow.
    if (views_->grid) {
        views_->grid->setAccessibilityTitle(type_ == ZUIResourceTypeStencil ? L("Stencils") : L("Templates"));
        std::vector<ZUIResourceGridView::Cell> cells;
        for (const auto& item : items_) cells.push_back({item.title, nullptr});
        views_->grid->setContents(std::move(sections), std::move(cells));
        views_->grid->setImageProvider([this](std::size_t index, draw::Size size) -> draw::Image::Ptr {
            // The provider reads items_ at the time of the call, not a copy made here, hence the
            // bounds check.
            if (index >= items_.size()) return nullptr;
            // Previews are kept while their file is unchanged.
            const std::string& url = items_[index].url;
            std::error_code ec;
            const auto modified = fs::last_write_time(url, ec);
            auto it = previews_.find(url);
            if (it != previews_.end() && !ec && it->second.first == modified) return it->second.second;
            draw::Image::Ptr image = manager_.delegate().previewImageForResource(url, size);
            // Kept across reloads. A null image is kept too, so a resource without a preview is
            // not asked again until its file changes. When the modification time cannot be read,
            // nothing is kept.
            if (!ec) previews_[url] = {modified, image};
            return image;
        });
    }
    if (mode_ == Mode::TemplateStyleChooser) {
        // The first style of the folder last chosen from.
        const std::string folder = folderKey_.empty() ? std::string() : defaults_.stringForKey(folderKey_);
        // Stays 0, the first style, when no folder is remembered or the remembered one is no
        // longer listed.
        std::size_t first = 0;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (!folder.empty() && items_[i].group == folder) {
                first = i;
                break;
            }
        if (!items_.empty()) {
            selectItemAt(first);
            if (views_->grid) views_->grid->scrollItemToVisible(first);
        }
    } else if (type_ == ZUIResourceTypeTemplate) {
        const std::string def = defaultTemplateURL(defaults_);
        // The default template may be unset or not among the listed ones; the first item is
        // selected then.
        if (def.empty() || !selectItemWithURL(def))
            if (!items_.empty()) selectItemAt(0);
    } else if (!items_.empty()) {
        selectItemAt(0);
    }
    // Needed for an empty list, where selectItemAt has not run and the pane would go on showing
    // the previous resource.
    updateInformationPane();
}

void ZUIResourceBrowserController::selectItemAt(std::size_t index, bool extend) {
    if (index >= items_.size()) return;
    // extend counts only if the delegate allows several selected items. The earlier ones keep
    // their order, so the item selected first remains the one selectedItem returns and the pane
    // describes.
    if (!extend || !manager_.delegate().allowMultiselection()) selection_.clear();
    if (std::find(selection_.begin(), selection_.end(), index) == selection_.end()) selection_.push_back(index);
    ZUIResourceBrowserItem& item = items_[index];
    // A resource is inspected when first selected, not while the list is built. Null means not
    // inspected yet; the empty dictionary marks one that gave nothing, so it is not read again at
    // the next selection.
    if (item.extraValues.isNull()) {
        manager_.delegate().inspectForResource(item, item.url);
        if (item.extraValues.isNull()) item.extraValues = fnd::Value(fnd::Dictionary{});
    }
    if (views_->grid) views_->grid->setSelection(selection_);
    updateInformationPane();
}

bool ZUIResourceBrowserController::selectItemWithURL(const std::string& path) {
    const std::string wanted = weakly(path);
    // The first match wins, so a resource that is also among the recents is selected there.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (weakly(items_[i].url) == wanted) {
            selectItemAt(i);
            if (views_->grid) views_->grid->scrollItemToVisible(i);
            return true;
        }
    return false;
}

void ZUIResourceBrowserController::revealItemWithFileURL(const std::string& path) {
    const int type = manager_.resourceTypeOfURL(path);
    // A path of neither type leaves the current one, and a chooser does not switch at all.
    if (type && mode_ == Mode::Browser && type != type_) type_ = type;
    reload();
    // Comes after reload, which makes its own selection; that one remains if the path is not
    // listed.
    selectItemWithURL(path);
}

std::vector<std::string> ZUIResourceBrowserController::selectedURLs() const {
    std::vector<std::string> out;
    for (std::size_t i : selection_) out.push_back(items_[i].url);
    return out;
}

// Points into items_, so it is good until the next reload.
const ZUIResourceBrowserItem* ZUIResourceBrowserController::selectedItem() const {
    return selection_.empty() ? nullptr : &items_[selection_.front()];
}

void ZUIResourceBrowserController::chooseSelection() {
    const std::vector<std::string> urls = selectedURLs();
    if (urls.empty()) return;
    ZUIResourceBrowserDelegate& delegate = manager_.delegate();
    // Each call puts its path at the front, so going backwards leaves the first selected one
    // there: for A, B it notes B, then A, and the list starts A, B.
    for (auto it = urls.rbegin(); it != urls.rend(); ++it) manager_.noteRecentResource(*it, type_);
    if (mode_ == Mode::TemplateStyleChooser) {
        const ZUIResourceBrowserItem* item = selectedItem();
        // The recents are no folder, so a choice made there leaves the remembered folder alone.
        // item cannot be null here, as urls is not empty.
        if (!folderKey_.empty() && item->group != ZUIResourceManager::RecentsGroupName)
            defaults_.setString(folderKey_, item->group);
        // One style goes to all models still alive, even if several are selected.
        for (ZDModel* model : models()) delegate.applyTemplate(urls.front(), model);
        close();  // may end the sheet, whose owner then lets this chooser go
        return;
    }
    if (mode_ == Mode::DefaultTemplateChooser) {
        setDefaultTemplateURL(defaults_, urls.front());
        // As a sheet (the preferences) the choice only sets the default;
        // on its own the chooser stands in for the New that found no template.
        if (window_ && window_->isSheet()) {
            close();
            return;
        }
    }
    close();
    for (const auto& url : urls) {
        if (type_ == ZUIResourceTypeTemplate && mode_ == Mode::DefaultTemplateChooser) {
            delegate.newDocumentFromTemplate(url);
            continue;
        }
        // The callback holds the delegate and its own copy of url but not this controller, so it
        // does not depend on the chooser or on this loop still being there when it is called.
        delegate.openResource(url, type_, [&delegate, url] { delegate.newDocumentFromTemplate(url); });
    }
}

// The folded groups are what is recorded, so a group never seen before starts out expanded.
// Without an expansion key the record lives only as long as the controller.
bool ZUIResourceBrowserController::isGroupExpanded(const std::string& group) const {
    if (expansionKey_.empty()) return !contains(collapsedGroups_, group);
    for (const fnd::Value& v : defaults_.arrayForKey(expansionKey_))
        if (v.isString() && v.stringValue() == group) return false;
    return true;
}

void ZUIResourceBrowserController::setGroupExpanded(const std::string& group, bool expanded) {
    if (isGroupExpanded(group) == expanded) return;
    if (expansionKey_.empty()) {
        // The early return above guarantees that the group is in the list here, so find does not
        // return end().
        if (expanded) collapsedGroups_.erase(std::find(collapsedGroups_.begin(), collapsedGroups_.end(), group));
        else collapsedGroups_.push_back(group);
    } else {
        // The list is written anew without the group, then with it at the end if it is being
        // folded: with A, B folded, expanding A leaves B.
        fnd::Array folded;
        for (const fnd::Value& v : defaults_.arrayForKey(expansionKey_))
            if (v.isString() && v.stringValue() != group) folded.push_back(v);
        if (!expanded) folded.push_back(fnd::Value(group));
        defaults_.setObject(expansionKey_, fnd::Value(std::move(folded)));
    }
    if (views_->grid)
        for (std::size_t i = 0; i < groups_.size(); ++i)
            if (groups_[i].name == group) views_->grid->setSectionCollapsed(i, !expanded);
}

void ZUIResourceBrowserController::setUsesSelectionForNewDocuments(bool on) {
    // Switching off changes this preference alone; the default template's path stays stored.
    setUseDocumentTemplatePreference(defaults_, on);
    if (on && type_ == ZUIResourceTypeTemplate)
        if (const ZUIResourceBrowserItem* item = selectedItem()) setDefaultTemplateURL(defaults_, item->url);
    // Keeps the checkbox right when the call does not come from it.
    if (views_->useForNew) views_->useForNew->setState(on ? kit::ControlState::On : kit::ControlState::Off);
}

// Values that are missing or no strings are left out, so the lines close up without gaps. There
// are at most five, and buildWindow makes five rows for them; a new key here needs another row
// there.
std::vector<std::pair<std::string, std::string>> ZUIResourceBrowserController::informationLines() const {
    std::vector<std::pair<std::string, std::string>> out;
    const ZUIResourceBrowserItem* item = selectedItem();
    if (!item || !item->extraValues.isDictionary()) return out;
    const std::pair<const char*, const char*> keys[] = {
        {ZUIResourceBrowserItemSize, "Size:"},          {ZUIResourceBrowserItemUnits, "Units:"},
        {ZUIResourceBrowserItemAutolayout, "Autolayout:"}, {ZUIResourceBrowserItemSnapToGrid, "Snap to grid:"},
        {ZUIResourceBrowserItemNotes, "Notes:"},
    };
    for (const auto& [key, label] : keys) {
        const fnd::Value& v = item->extraValues[key];
        if (v.isString()) out.emplace_back(L(label), v.stringValue());
    }
    return out;
}

// ---- the window ---------------------------------------------------------------------------

kit::Window& ZUIResourceBrowserController::window() {
    if (!window_) buildWindow();
    return *window_;
}

void ZUIResourceBrowserController::showWindow() {
    // Comes first because reload fills only a grid that already exists.
    kit::Window& w = window();
    manager_.updateFolders();  // resources saved or removed since the last time
    reload();
    // Read again at each showing, since the preference may have been changed elsewhere in the
    // meantime. A chooser has no such checkbox.
    if (views_->useForNew)
        views_->useForNew->setState(useDocumentTemplatePreference(defaults_) ? kit::ControlState::On
                                                                            : kit::ControlState::Off);
    w.makeKeyAndOrderFront();
}

// didEnd runs however the sheet ends and is not told the response; it may be empty. The owner may
// release the controller in it.
void ZUIResourceBrowserController::beginSheetModalForWindow(kit::Window& parent, std::function<void()> didEnd) {
    kit::Window& w = window();
    manager_.updateFolders();
    reload();
    parent.beginSheet(&w, [didEnd = std::move(didEnd)](kit::ModalResponse) {
        if (didEnd) didEnd();
    });
}

// Hides the window and keeps it for the next showing. A sheet has to be ended through its parent,
// which leads to the didEnd of beginSheetModalForWindow, so nothing here touches the controller
// after that.
void ZUIResourceBrowserController::close() {
    if (!window_) return;
    if (kit::Window* parent = window_->sheetParent()) {
        parent->endSheet(window_.get());
        return;
    }
    window_->orderOut();
}

void ZUIResourceBrowserController::buildWindow() {
    // y grows upwards. The grid gets what the margins and the information pane leave: 760 - 220 =
    // 540 wide and 520 - 52 - 44 = 424 high.
    constexpr double W = 760, H = 520, InfoWidth = 220, Bottom = 52, Top = 44;
    const bool chooser = mode_ != Mode::Browser;
    const bool styles = mode_ == Mode::TemplateStyleChooser;
    window_ = std::make_unique<kit::Window>(draw::Rect(0, 0, W, H), kit::WindowStyle::Titled | kit::WindowStyle::Closable);
    window_->setTitle(styles ? L("Choose a Diagram Style") : chooser ? L("Choose a Template") : L("Resource Browser"));
    // A panel: the menu bar stays with the document windows, and it never becomes main.
    kit::setWindowIsPanel(*window_);
    window_->center();
    kit::View* content = window_->contentView();
    Views& v = *views_;

    // Registers the handler with views_->actions, the target of the controls below, and returns
    // the selector to set as the control's action.
    auto on = [this](const char* name, kit::ActionTarget::Action fn) {
        return views_->actions.addAction(name, std::move(fn));
    };

    if (!chooser) {
        auto types = std::make_unique<kit::SegmentedControl>(draw::Rect((W - 200) / 2, H - Top + 10, 200, 24), 2);
        types->setLabel(L("Templates"), 0);
        types->setLabel(L("Stencils"), 1);
        types->setTag(ZUIResourceTypeTemplate, 0);
        types->setTag(ZUIResourceTypeStencil, 1);
        types->setSelectedSegment(0);
        types->setTarget(&v.actions);
        types->setAction(on("changeResourceType:", [this](kit::Object*) {
            // The segments carry the resource types as tags, so their order can change without
            // touching this handler.
            setResourceType(int(views_->types->tagForSegment(views_->types->selectedSegment())));
        }));
        v.types = content->addSubview(std::move(types));

        // The shipped samples, back as they came (an edited copy is set aside).
        auto restore = std::make_unique<kit::PopUpButton>(draw::Rect(W - 190, H - Top + 8, 174, 26), true);
        restore->addItemWithTitle(L("Restore Samples"));
        restore->lastItem()->setHidden(true);  // the button's title, not a choice
        // The tags are the resource types; 0, which is neither of them, stands for all samples.
        const std::pair<const char*, int> kinds[] = {{"Restore Sample Templates", ZUIResourceTypeTemplate},
                                                     {"Restore Sample Stencils", ZUIResourceTypeStencil},
                                                     {"Restore All Samples", 0}};
        for (const auto& [label, type] : kinds) {
            restore->addItemWithTitle(L(label));
            kit::MenuItem* item = restore->lastItem();
            item->setTag(type);
            item->setTarget(&v.actions);
            item->setAction(on("restoreSampleResources:", [this](kit::Object* sender) {
                // The handler reads the choice from the sender's tag and not from the loop's
                // variables, so the same code serves the three items.
                auto* chosen = dynamic_cast<kit::MenuItem*>(sender);
                if (!chosen) return;
                if (chosen->tag() == 0) manager_.delegate().restoreAllSampleDocuments();
                else manager_.delegate().restoreAllSampleDocumentsOfType(int(chosen->tag()));
                // The restored files show only after the cached groups are dropped and the list is
                // rebuilt.
                manager_.updateFolders();
                reload();
            }));
        }
        v.restore = content->addSubview(std::move(restore));
    } else {
        auto prompt = kit::TextField::labelWithString(draw::Rect(16, H - Top + 12, W - 32, 20),
                                                      styles ? L("Choose the diagram style for the selected canvases.")
                                                             : L("Choose the template that new documents start from."));
        content->addSubview(std::move(prompt));
    }

    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect(0, Bottom, W - InfoWidth, H - Bottom - Top));
    scroll->setHasVerticalScroller(true);
    scroll->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    auto grid = std::make_unique<ZUIResourceGridView>(draw::Rect(0, 0, W - InfoWidth, H - Bottom - Top));
    // Taken before the grid is moved into the scroll view, after which the local pointer is empty.
    v.grid = grid.get();
    grid->setSelectionHandler([this](std::size_t index, bool extend) { selectItemAt(index, extend); });
    grid->setSectionToggleHandler([this](std::size_t section) {
        if (section < groups_.size()) setGroupExpanded(groups_[section].name, !isGroupExpanded(groups_[section].name));
    });
    grid->setOpenHandler([this](std::size_t index) {
        // Selects without extending, so opening an item chooses that one alone, even if several
        // were selected.
        selectItemAt(index);
        chooseSelection();
    });
    scroll->setDocumentView(std::move(grid));
    v.scroll = content->addSubview(std::move(scroll));

    // The information pane.
    const double ix = W - InfoWidth + 12, iw = InfoWidth - 24;
    double y = H - Top - 28;
    auto title = kit::TextField::labelWithString(draw::Rect(ix, y, iw, 20), {});
    v.infoTitle = content->addSubview(std::move(title));
    y -= 30;
    // The rows start at y = 418 and go down by 24. The fifth, at 322, holds the longest text: its
    // value begins 60 lower and is 78 high, from 262 to 340, so its top still lines up with its
    // label's.
    for (int i = 0; i < 5; ++i) {
        auto key = kit::TextField::labelWithString(draw::Rect(ix, y, 86, 18), {});
        auto value = kit::TextField::labelWithString(draw::Rect(ix + 90, y - (i == 4 ? 60 : 0), iw - 90, i == 4 ? 78 : 18), {});
        v.infoLines.emplace_back(content->addSubview(std::move(key)), content->addSubview(std::move(value)));
        y -= 24;
    }

    // The selected resource's subject and description.
    if (!chooser) {
        const char* const labels[] = {"Subject:", "Description:"};
        // Pointers to the members of Views, so the loop can store each new field in its place.
        kit::TextField** fields[] = {&v.subject, &v.description};
        // Below the last row, which ends at 262. The subject's label is at 236 and its field at
        // 210; the description follows 56 lower, at 180 and 154.
        double fy = 236;
        for (int i = 0; i < 2; ++i) {
            content->addSubview(kit::TextField::labelWithString(draw::Rect(ix, fy, iw, 18), L(labels[i])));
            auto field = std::make_unique<kit::TextField>(draw::Rect(ix, fy - 26, iw, 22));
            // Leaving a field stores the edit, as there is no save button for it.
            field->setSendsActionOnEndEditing(true);
            // Locked until updateMetadataFields finds a resource whose metadata can be changed.
            field->setEnabled(false);
            field->setTarget(&v.actions);
            field->setAction(on("changeResourceMetadata:", [this](kit::Object*) { storeMetadata(); }));
            *fields[i] = content->addSubview(std::move(field));
            fy -= 56;
        }
    }

    // The buttons.
    double x = 16;
    if (!chooser) {
        auto newStencil = std::make_unique<kit::Button>(draw::Rect(x, 12, 110, 28), L("New Stencil"));
        newStencil->setTarget(&v.actions);
        newStencil->setAction(on("newPalette:", [this](kit::Object*) {
            close();
            manager_.delegate().newPalette();
        }));
        content->addSubview(std::move(newStencil));
        x += 118;
        auto newTemplate = std::make_unique<kit::Button>(draw::Rect(x, 12, 120, 28), L("New Template"));
        newTemplate->setTarget(&v.actions);
        newTemplate->setAction(on("newTemplate:", [this](kit::Object*) {
            close();
            manager_.delegate().newTemplate();
        }));
        content->addSubview(std::move(newTemplate));
        // The checkbox starts at 16 + 118 + 134 = 268 and ends at 508, clear of Cancel at 548.
        x += 134;
        auto useForNew = kit::Button::checkbox(draw::Rect(x, 16, 240, 20), L("Use for new documents"));
        useForNew->setTarget(&v.actions);
        useForNew->setAction(on("toggleUseForNewDocuments:", [this](kit::Object*) {
            setUsesSelectionForNewDocuments(views_->useForNew->state() == kit::ControlState::On);
        }));
        v.useForNew = content->addSubview(std::move(useForNew));
    }
    auto cancel = std::make_unique<kit::Button>(draw::Rect(W - 212, 12, 96, 28), L("Cancel"));
    cancel->setTarget(&v.actions);
    // Escape here, and Return for the choose button below.
    cancel->setKeyEquivalent("\x1b");
    cancel->setAction(on("cancel:", [this](kit::Object*) { close(); }));
    content->addSubview(std::move(cancel));
    auto choose = std::make_unique<kit::Button>(draw::Rect(W - 108, 12, 92, 28), styles ? L("Apply") : chooser ? L("Choose") : L("Open"));
    choose->setTarget(&v.actions);
    choose->setKeyEquivalent("\r");
    choose->setAction(on("choose:", [this](kit::Object*) { chooseSelection(); }));
    v.choose = content->addSubview(std::move(choose));
}

// This and the two fields below are null before the window is built and in the chooser modes.
kit::PopUpButton* ZUIResourceBrowserController::restoreSamplesButton() const { return views_->restore; }
kit::TextField* ZUIResourceBrowserController::subjectField() const { return views_->subject; }
kit::TextField* ZUIResourceBrowserController::descriptionField() const { return views_->description; }

namespace {
// Both keys serve for reading and for storing, so the two directions must go on using the same
// ones.
constexpr const char* MetadataSubjectKey = "kMDItemSubject";
constexpr const char* MetadataDescriptionKey = "kMDItemDescription";
}  // namespace

void ZUIResourceBrowserController::updateMetadataFields() {
    Views& v = *views_;
    if (!v.subject || !v.description) return;
    const ZUIResourceBrowserItem* item = selectedItem();
    const std::string url = item ? item->url : std::string();
    // Selecting the same resource again must not overwrite text typed but not yet stored.
    if (url == v.metadataURL && !url.empty()) return;  // shown already (and perhaps being edited)
    // Cleared before the tests, so the fields end up locked and empty unless the resource passes
    // all of them.
    v.metadataURL.clear();
    fnd::Value metadata;
    // Only the native resources the user can change: a shipped or foreign one
    // has nothing to edit. The pane's description comes from reading the file,
    // so one without it (unreadable) is not read again here, where a failure
    // would be presented at every selection.
    const bool read = item && item->extraValues.isDictionary() && item->extraValues.contains(ZUIResourceBrowserItemUnits);
    if (read && ::access(url.c_str(), W_OK) == 0) {
        const auto native = manager_.delegate().nativeUTIsForResourceType(type_);
        const std::string type = ZFUTIForFileURLPreferringNative(url);
        if (!type.empty() && std::find(native.begin(), native.end(), type) != native.end()) {
            // None: no metadata yet (or a failure the delegate presented).
            metadata = manager_.delegate().spotlightMetadataForResourceAtURL(url);
            // Set even when there is no metadata yet, so that a first subject or description can
            // be entered.
            v.metadataURL = url;
        }
    }
    const bool editable = !v.metadataURL.empty();
    v.subject->setStringValue(editable ? metadata[MetadataSubjectKey].stringValue() : std::string());
    v.description->setStringValue(editable ? metadata[MetadataDescriptionKey].stringValue() : std::string());
    v.subject->setEnabled(editable);
    v.description->setEnabled(editable);
}

// Both fields are sent at each change, and an empty one is left out of the dictionary: with the
// subject cleared and a description of "Plan", only the description is passed on.
void ZUIResourceBrowserController::storeMetadata() {
    Views& v = *views_;
    if (v.metadataURL.empty() || !v.subject || !v.description) return;
    fnd::Dictionary metadata;
    if (!v.subject->stringValue().empty()) metadata[MetadataSubjectKey] = fnd::Value(v.subject->stringValue());
    if (!v.description->stringValue().empty())
        metadata[MetadataDescriptionKey] = fnd::Value(v.description->stringValue());
    manager_.delegate().updateSpotlightMetadata(fnd::Value(std::move(metadata)), v.metadataURL);
}

void ZUIResourceBrowserController::updateInformationPane() {
    Views& v = *views_;
    // No window yet, so there is nothing to fill; reload and selectItemAt may get here before it
    // is built.
    if (!v.infoTitle) return;
    const ZUIResourceBrowserItem* item = selectedItem();
    v.infoTitle->setStringValue(item ? item->title : std::string());
    const auto lines = informationLines();
    // Rows beyond the available lines are blanked, or they would keep the previous resource's
    // text: with three lines, rows 3 and 4 become empty.
    for (std::size_t i = 0; i < v.infoLines.size(); ++i) {
        v.infoLines[i].first->setStringValue(i < lines.size() ? lines[i].first : std::string());
        v.infoLines[i].second->setStringValue(i < lines.size() ? lines[i].second : std::string());
    }
    // Matches chooseSelection, which does nothing without a selection.
    if (v.choose) v.choose->setEnabled(item != nullptr);
    updateMetadataFields();
}
