/*
 * Stores window layouts in the user defaults, one dictionary per named workspace plus one for the
 * current layout, and keeps the list of names in an array of its own. Every load passes through
 * storedDictionary, which turns away layouts of the wrong shape or version before any field is
 * touched. Every save writes what workspaceDictionaryToSave builds, including the version that the
 * next load compares. The version, the defaults in use and the workspace maker are shared by all
 * workspaces, so they should be set before the first load.
 */
#include "ZorvInspector/ZIWorkspace.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"

namespace {

// A static inside a function is made at the first call, so it is ready even for a caller that runs
// during static initialisation.
std::string& defaultsVersion() {
    static std::string version = "1";
    return version;
}

fnd::UserDefaults*& defaultsOverride() {
    // Null stands for the standard user defaults; the pointer is not owned, so the object set must
    // outlive its use here.
    static fnd::UserDefaults* defaults = nullptr;
    return defaults;
}

std::function<std::unique_ptr<ZIWorkspace>(std::string)>& maker() {
    static std::function<std::unique_ptr<ZIWorkspace>(std::string)> m;
    return m;
}

fnd::Value rectValue(draw::Rect r) {
    return fnd::Value(fnd::stringFromRect({{r.origin.x, r.origin.y}, {r.size.width, r.size.height}}));
}

draw::Rect rectFrom(const fnd::Value& v) {
    fnd::RectValue r;
    // A missing, mistyped or unreadable rectangle becomes the zero rectangle instead of failing
    // the load.
    if (!v.isString() || !fnd::rectFromString(v.stringValue(), r)) return {};
    return draw::Rect{r.origin.x, r.origin.y, r.size.width, r.size.height};
}

// A stored layout value is usable when absent or of its type.
bool optionalOf(const fnd::Value& dict, const char* key, fnd::ValueType type) {
    const fnd::Value* v = dict.find(key);
    return !v || v->type() == type;
}

}  // namespace

ZIWorkspace::ZIWorkspace(std::string name) : name_(std::move(name)) {}
ZIWorkspace::~ZIWorkspace() = default;

void ZIWorkspace::setInspectorDefaultsVersion(std::string version) { defaultsVersion() = std::move(version); }
const std::string& ZIWorkspace::inspectorDefaultsVersion() { return defaultsVersion(); }

fnd::UserDefaults& ZIWorkspace::userDefaults() {
    return defaultsOverride() ? *defaultsOverride() : fnd::UserDefaults::standardUserDefaults();
}
void ZIWorkspace::setUserDefaults(fnd::UserDefaults* defaults) { defaultsOverride() = defaults; }

void ZIWorkspace::setWorkspaceMaker(std::function<std::unique_ptr<ZIWorkspace>(std::string)> m) {
    maker() = std::move(m);
}

std::unique_ptr<ZIWorkspace> ZIWorkspace::makeWorkspace(std::string name) {
    // A maker lets the application supply a subclass; its result is handed on as it is, so it
    // should not be null.
    if (maker()) return maker()(std::move(name));
    return std::make_unique<ZIWorkspace>(std::move(name));
}

// ---- the list of names

std::vector<std::string> ZIWorkspace::sharedWorkspaces() {
    std::vector<std::string> names;
    // Entries that are not strings, are empty or repeat an earlier name are dropped, so callers
    // get unique names in stored order.
    for (const auto& v : userDefaults().arrayForKey(WorkspaceListKey))
        if (v.isString() && !v.stringValue().empty() &&
            std::find(names.begin(), names.end(), v.stringValue()) == names.end())
            names.push_back(v.stringValue());
    return names;
}

void ZIWorkspace::updateWorkspaces(const std::function<void(std::vector<std::string>&)>& step) {
    std::vector<std::string> names = sharedWorkspaces();
    const std::vector<std::string> before = names;
    if (step) step(names);
    // An unchanged list is not written again, unless no array is stored yet. The comparison is
    // with the cleaned list, so dropping bad entries does not by itself cause a write.
    if (names == before && userDefaults().objectForKey(WorkspaceListKey).isArray()) return;
    fnd::Array list;
    for (const auto& n : names) list.emplace_back(n);
    userDefaults().setObject(WorkspaceListKey, fnd::Value(std::move(list)));
}

void ZIWorkspace::removeWorkspaceWithName(const std::string& name) {
    updateWorkspaces([&](std::vector<std::string>& names) {
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
    });
    // The layout is replaced by a null value, which storedDictionary treats as nothing stored.
    userDefaults().setObject(defaultsKeyForWorkspaceName(name), fnd::Value());
}

bool ZIWorkspace::moveWorkspace(std::size_t from, std::size_t to) {
    bool moved = false;
    updateWorkspaces([&](std::vector<std::string>& names) {
        if (from >= names.size()) return;
        // A target past the end means the end; from, by contrast, has to name an existing row.
        to = std::min(to, names.size());
        std::string n = names[from];
        names.erase(names.begin() + long(from));
        // to counts places before the removal, so it drops by one when the row came from above it.
        // In A, B, C, D, moving 0 to 3 gives B, C, A, D; moving 1 to 2 leaves the order alone and
        // answers false.
        if (to > from) --to;
        names.insert(names.begin() + long(to), std::move(n));
        moved = to != from;
    });
    return moved;
}

// ---- loading and saving

void ZIWorkspace::performReset() {
    ruler_ = sidebar_ = floating_ = stencils_ = fnd::Value();
    colorFrame_ = fontFrame_ = draw::Rect{};
    colorVisible_ = fontVisible_ = false;
}

fnd::Value ZIWorkspace::storedDictionary(const std::string& key) {
    const fnd::Value stored = userDefaults().objectForKey(key);
    // Nothing stored is an ordinary case and is not logged, unlike the two refusals below.
    if (stored.isNull()) return {};
    using T = fnd::ValueType;
    // Just the four configuration entries are checked here; a wrong panel frame is handled later
    // by rectFrom.
    const bool shaped = stored.isDictionary() && optionalOf(stored, "rulerConfiguration", T::Dictionary) &&
                        optionalOf(stored, "sidebarInspectorConfiguration", T::Dictionary) &&
                        optionalOf(stored, "floatingInspectorConfiguration", T::Array) &&
                        optionalOf(stored, "floatingStencilConfiguration", T::Array);
    if (!shaped) {
        fnd::logf("Inspector workspace \"%s\" in the user defaults is damaged; not used", key.c_str());
        return {};
    }
    if (stored[VersionKey].stringValue() != inspectorDefaultsVersion()) {
        fnd::logf("Inspector workspace \"%s\" is of version \"%s\", not \"%s\"; not used", key.c_str(),
                  stored[VersionKey].stringValue().c_str(), inspectorDefaultsVersion().c_str());
        return {};
    }
    return stored;
}

bool ZIWorkspace::performLoadWithDefaultKey(const std::string& key) {
    const fnd::Value d = storedDictionary(key.empty() ? inspectorPreference() : key);
    // Returns before the first assignment, so a failed load leaves the present layout whole.
    if (d.isNull()) return false;
    ruler_ = d["rulerConfiguration"];
    sidebar_ = d["sidebarInspectorConfiguration"];
    floating_ = d["floatingInspectorConfiguration"];
    stencils_ = d["floatingStencilConfiguration"];
    colorFrame_ = rectFrom(d["colorPanelFrame"]);
    colorVisible_ = d["colorPanelVisible"].boolValue(false);
    fontFrame_ = rectFrom(d["fontPanelFrame"]);
    fontVisible_ = d["fontPanelVisible"].boolValue(false);
    return true;
}

bool ZIWorkspace::loadFrom(const std::string& name) {
    if (!performLoadWithDefaultKey(defaultsKeyForWorkspaceName(name))) return false;
    // The name follows only a successful load, so it never names a layout that was not read.
    name_ = name;
    return true;
}

fnd::Value ZIWorkspace::workspaceDictionaryToSave() const {
    fnd::Value d{fnd::Dictionary{}};
    d.set(VersionKey, inspectorDefaultsVersion());
    // Null parts are left out, not stored as null: optionalOf accepts an absent key but would call
    // a null value the wrong type, and the whole layout would be refused on loading.
    if (!ruler_.isNull()) d.set("rulerConfiguration", ruler_);
    if (!sidebar_.isNull()) d.set("sidebarInspectorConfiguration", sidebar_);
    if (!floating_.isNull()) d.set("floatingInspectorConfiguration", floating_);
    if (!stencils_.isNull()) d.set("floatingStencilConfiguration", stencils_);
    d.set("colorPanelFrame", rectValue(colorFrame_));
    d.set("colorPanelVisible", colorVisible_);
    d.set("fontPanelFrame", rectValue(fontFrame_));
    d.set("fontPanelVisible", fontVisible_);
    return d;
}

// Writes the current layout under the preference key, whatever the workspace's name; the list of
// names is not touched.
void ZIWorkspace::save() const { userDefaults().setObject(inspectorPreference(), workspaceDictionaryToSave()); }

void ZIWorkspace::saveAs(const std::string& name) const {
    if (name.empty()) return;
    userDefaults().setObject(defaultsKeyForWorkspaceName(name), workspaceDictionaryToSave());
    updateWorkspaces([&](std::vector<std::string>& names) {
        // Saving under a listed name replaces its layout and keeps its place; a new name goes to
        // the end.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    });
}
