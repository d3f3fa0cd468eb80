#pragma once
// The bundle registry: at start-up it walks the application's plug-in
// folders, reads each bundle's description and hands every item to the
// callback registered for the item's kind, without loading any module.
//
// A description lists its items by kind and name:
//     BundleItems = { ZDAbstractDocument = { ZDDotFilter = { types = ( ... ); }; }; };
// The kind "ZDAbstractDocument" reaches the callback the application
// registered for it, with "ZDDotFilter", the bundle and the item's dictionary.
//
// Items are delivered once each: those of bundles found before their kind is
// registered are delivered when it is. Order: folders in the order given,
// bundles by folder name, kinds and items by name. Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Value.h"

namespace fnd {
class Bundle;
}

class ZFBundleRegistry {
public:
    using Callback = std::function<void(const std::string& itemName, const std::shared_ptr<fnd::Bundle>& bundle,
                                        const fnd::Value& description)>;

    static void registerItemKind(const std::string& kind, Callback callback);

    // The application's plug-in folder relative to the installation prefix
    // (the program lies in <prefix>/bin).
    static constexpr const char* PluginFolderBelowPrefix = "lib/zorvdravel/plug-ins";

    // The folders searched by registerAllBundles: $ZD_PLUGIN_PATH (folders
    // separated by ':') when set, else <executable dir>/../lib/zorvdravel/plug-ins
    // and <executable dir>/plug-ins. setPluginFolders replaces them.
    static std::vector<std::string> pluginFolders();
    static void setPluginFolders(std::vector<std::string> folders);

    // Reads every *.zdplugin bundle of the plug-in folders (once per bundle).
    static void registerAllBundles();
    static void registerBundlesInFolder(const std::string& folder);
    // Reads one bundle's description and delivers its items. A bundle already
    // registered is skipped.
    static void registerBundle(const std::shared_ptr<fnd::Bundle>& bundle);

    static std::vector<std::shared_ptr<fnd::Bundle>> registeredBundles();

    // Forgets kinds, bundles and folders (tests).
    static void resetForTesting();
};
