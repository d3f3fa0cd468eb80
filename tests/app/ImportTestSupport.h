#pragma once
// An import plug-in as the application finds it: the bundle built beside the
// program is copied into the temporary home's plug-in folder and registered,
// with the application's start-up actions (document factory, panel presenter)
// run first. uninstallImportPlugins forgets every registered bundle and filter.

#include <filesystem>

#include "AppTestSupport.h"
#include "ZorvBase/ZBLoadAction.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "app/ZDAbstractDocument.h"

namespace apptest {

inline void uninstallImportPlugins() {
    ZFBundleRegistry::resetForTesting();
    ZDAbstractDocument::resetImportFiltersForTesting();
}

inline void installImportPlugin(const TempHome& home, const std::filesystem::path& bundle) {
    namespace fs = std::filesystem;
    ZBRunLoadActions();
    uninstallImportPlugins();
    ZDAbstractDocument::registerWithBundleRegistry();
    const fs::path folder = home.root() / "plugins";
    fs::create_directories(folder);
    fs::copy(bundle, folder / bundle.filename(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ZFBundleRegistry::registerBundlesInFolder(folder.string());
}

}  // namespace apptest
