/*
 * Matches bundle items with callbacks whichever side comes first. Registering a bundle queues its
 * items, registering a kind stores a callback, and both then scan the same queue for items that
 * can be handed over. All state sits in one process-wide Registry without a lock, so calls must
 * not overlap across threads.
 */
#include "ZorvFoundation/ZFBundleRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace fs = std::filesystem;

namespace {

struct Item {
    std::string kind;
    std::string name;
    std::shared_ptr<fnd::Bundle> bundle;
    fnd::Value description;
    bool delivered = false;
};

struct Registry {
    std::map<std::string, ZFBundleRegistry::Callback> kinds;
    std::vector<Item> items;
    std::vector<std::shared_ptr<fnd::Bundle>> bundles;
    std::set<std::string> bundlePaths;
    std::optional<std::vector<std::string>> folders;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Delivers every undelivered item whose kind has a callback. By index, since a
// callback may register further kinds or bundles.
void deliver() {
    auto& r = registry();
    for (std::size_t i = 0; i < r.items.size(); ++i) {
        if (r.items[i].delivered) continue;
        auto k = r.kinds.find(r.items[i].kind);
        if (k == r.kinds.end()) continue;
        // Set before the callback runs: a callback that registers a kind or a bundle enters
        // deliver() again, and the item would otherwise go out twice.
        r.items[i].delivered = true;
        // Item and callback are both copied, because a nested registration may reallocate items or
        // replace the very callback that is running.
        const Item item = r.items[i];
        auto callback = k->second;
        callback(item.name, item.bundle, item.description);
    }
}

// Empty when the link cannot be read; pluginFolders() then leaves out the folders relative to the
// program.
std::string executableDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

void ZFBundleRegistry::registerItemKind(const std::string& kind, Callback callback) {
    // A second registration of a kind replaces its callback, but items already delivered are not
    // sent again.
    registry().kinds[kind] = std::move(callback);
    deliver();
}

std::vector<std::string> ZFBundleRegistry::pluginFolders() {
    auto& r = registry();
    // Tests for presence, not content: an empty list that was set means no folders, and the
    // environment is not consulted.
    if (r.folders) return *r.folders;
    std::vector<std::string> folders;
    if (const char* env = std::getenv("ZD_PLUGIN_PATH"); env && *env) {
        std::string s = env;
        std::size_t start = 0;
        // Empty parts are dropped. For "a::b" start goes 0, 2, 3, 5: "a" is taken, the part at 2
        // has no length, "b" runs to the end, and 5 is past the size of 4.
        while (start <= s.size()) {
            std::size_t colon = s.find(':', start);
            if (colon == std::string::npos) colon = s.size();
            if (colon > start) folders.push_back(s.substr(start, colon - start));
            start = colon + 1;
        }
        return folders;
    }
    // Relative to the program, so that the build tree, an installed copy and
    // a moved copy each find their own plug-ins.
    if (std::string exe = executableDirectory(); !exe.empty()) {
        // A program in /opt/z/bin gives /opt/z/lib/zorvdravel/plug-ins; the ".." is resolved on
        // the text alone, without touching the disk.
        folders.push_back((fs::path(exe) / ".." / PluginFolderBelowPrefix).lexically_normal().string());
        folders.push_back(exe + "/plug-ins");
    }
    return folders;
}

void ZFBundleRegistry::setPluginFolders(std::vector<std::string> folders) { registry().folders = std::move(folders); }

void ZFBundleRegistry::registerAllBundles() {
    for (const auto& folder : pluginFolders()) registerBundlesInFolder(folder);
}

void ZFBundleRegistry::registerBundlesInFolder(const std::string& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // With ec, a folder that cannot be opened yields no entries instead of throwing, so a missing
    // plug-in folder is simply passed over.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code dirEc;
        if (entry.path().extension() == std::string(".") + fnd::PluginBundleExtension && entry.is_directory(dirEc))
            found.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting makes the delivery order the same on each
    // run.
    std::sort(found.begin(), found.end());
    for (const auto& p : found)
        if (auto bundle = fnd::Bundle::bundleWithPath(p.string())) registerBundle(bundle);
}

void ZFBundleRegistry::registerBundle(const std::shared_ptr<fnd::Bundle>& bundle) {
    if (!bundle) return;
    auto& r = registry();
    // The path is noted before the description is read, so a bundle with a malformed description
    // is not read a second time either.
    if (!r.bundlePaths.insert(bundle->bundlePath()).second) return;
    r.bundles.push_back(bundle);

    const fnd::Value& items = bundle->objectForInfoDictionaryKey(fnd::BundleItemsKey);
    if (items.isNull()) {
        deliver();
        return;
    }
    if (!items.isDictionary()) {
        fnd::logf("Bundle %s: %s is not a dictionary; its items are ignored", bundle->bundlePath().c_str(),
                  fnd::BundleItemsKey);
        return;
    }
    for (const auto& [kind, named] : items.dictionaryValue()) {
        if (!named.isDictionary()) {
            fnd::logf("Bundle %s: the items of kind %s are not a dictionary; they are ignored",
                      bundle->bundlePath().c_str(), kind.c_str());
            continue;
        }
        for (const auto& [name, description] : named.dictionaryValue()) {
            if (!description.isDictionary()) {
                fnd::logf("Bundle %s: the description of item %s is not a dictionary; it is ignored",
                          bundle->bundlePath().c_str(), name.c_str());
                continue;
            }
            // The item shares ownership of its bundle, which therefore lives at least as long as
            // the queue entry.
            r.items.push_back({kind, name, bundle, description, false});
        }
    }
    deliver();
}

std::vector<std::shared_ptr<fnd::Bundle>> ZFBundleRegistry::registeredBundles() { return registry().bundles; }

void ZFBundleRegistry::resetForTesting() { registry() = Registry{}; }
