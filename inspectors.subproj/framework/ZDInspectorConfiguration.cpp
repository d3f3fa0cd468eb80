/*
 * Helpers for reading inspector configurations: they load the shipped list from the main bundle,
 * turn older pane and tab identifiers into current ones, and read yes/no settings leniently. They
 * keep no state beyond constant lookup tables. Input they do not recognise comes back unchanged,
 * as an empty list or as the caller's default, so callers get no error to handle.
 */
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"

#include <map>

#include "ZorvInspector/ZIInspector.h"
#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"

namespace ZDInspectorConfiguration {

fnd::Array shippedConfigurations(const std::string& name) {
    auto bundle = fnd::Bundle::mainBundle();
    const std::string path = bundle ? bundle->pathForResource(name, "plist") : std::string();
    if (path.empty()) return {};
    // A missing resource, an unreadable file and a wrongly shaped list all give the same empty
    // array.
    auto plist = fnd::readPropertyListFile(path);
    if (!plist.ok() || !plist.value()["ZIInspectors"].isArray()) return {};
    return plist.value()["ZIInspectors"].arrayValue();
}

// Works with or without the prefix and keeps whichever form came in: a bare "ImageInspector"
// becomes a bare "ImagePlacementInspector".
std::string canonicalPaneIdentifier(const std::string& identifier) {
    static const std::string prefix = "com.zorvworks.ZorvDravel.";
    static const std::map<std::string, std::string> aliases{
        {"ImageInspector", "ImagePlacementInspector"},
        {"TypeFontInspector", "TypeCharacterInspector"},
        {"TextPositionInspector", "TypeTextInspector"},
    };
    const bool prefixed = identifier.compare(0, prefix.size(), prefix) == 0;
    auto it = aliases.find(prefixed ? identifier.substr(prefix.size()) : identifier);
    if (it == aliases.end()) return identifier;
    return prefixed ? prefix + it->second : it->second;
}

std::string canonicalTabIdentifier(const std::string& identifier) {
    // Saved window information may name a tab by its group identifier
    // ("com.zorvworks.ZorvDravel.inspectorGroup.object") or by an older tab
    // name ("Style"); both read as the tab of that group.
    static const std::string groupPrefix = "com.zorvworks.ZorvDravel.inspectorGroup.";
    static const std::map<std::string, std::string> groups{
        {"object", "Object"}, {"type", "Type"},         {"properties", "Properties"},
        {"canvas", "Canvas"}, {"document", "Document"},
    };
    if (identifier == "Style") return "Object";
    // An unknown group name after the prefix falls through and is returned whole, prefix included.
    if (identifier.compare(0, groupPrefix.size(), groupPrefix) == 0) {
        auto it = groups.find(identifier.substr(groupPrefix.size()));
        if (it != groups.end()) return it->second;
    }
    return identifier;
}

bool isBuiltPaneClass(const std::string& className) { return ZIInspector::isRegisteredInspectorClass(className); }

// Matching is exact, so "Yes" is not recognised and gives def.
bool flag(const fnd::Value& v, bool def) {
    if (v.isString()) {
        const std::string& s = v.stringValue();
        if (s == "YES" || s == "yes" || s == "true" || s == "1") return true;
        if (s == "NO" || s == "no" || s == "false" || s == "0") return false;
        return def;
    }
    if (v.isNumber()) return v.boolValue(def);
    return def;
}

}  // namespace ZDInspectorConfiguration
