/*
 * Writes a tab-separated account of what the installed program can find and load, one item per
 * line with its kind in the first field. It looks up the main bundle's resources, lists the
 * plug-in folders, then loads each registered plug-in and tries to make an import filter for each
 * type it declares. The result is true only when the main bundle exists, every resource lookup
 * gave a path and every plug-in loaded.
 */
#include "app/ZDInstallationReport.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ZorvFoundation/ZFBundleRegistry.h"
#include "app/ZDAbstractDocument.h"
#include "foundation/Bundle.h"
#include "stencils/ZDStencilLibrary.h"

namespace fs = std::filesystem;

namespace {

struct Lookup {
    const char* name;
    std::string path;  // empty when not found
};

bool isFolderWith(const std::string& folder, const char* extension) {
    std::error_code ec;
    // Searches subfolders too and stops at the first match. The error code keeps a missing or
    // unreadable folder from throwing; it simply yields false. The extension is compared with its
    // dot, as in ".svg".
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().extension() == extension) return true;
    return false;
}

// The lookups the program makes of its main bundle, done the same way.
std::vector<Lookup> resourceLookups(const fnd::Bundle& bundle) {
    std::vector<Lookup> r;
    r.push_back({"defaults", bundle.pathForResource("Defaults", "plist")});
    r.push_back({"help", bundle.pathForResource("index", "html", "Help")});
    r.push_back({"about panel", bundle.pathForResource("AboutPanel", "html", "Help")});
    r.push_back({"fallback template", bundle.pathForResource("Blank", "dvtemplate", "Templates/UX and UI")});
    r.push_back({"new template", bundle.pathForResource("NewTemplate", "dvtemplate")});
    r.push_back({"new stencil", bundle.pathForResource("StencilTemplate", "dvstencil")});
    r.push_back({"new diagram style", bundle.pathForResource("DiagramStyleTemplate", "dvtemplate")});
    r.push_back({"keyboard shortcuts", bundle.pathForResource("Keyboard Shortcuts", "dravel")});

    const std::string templates = bundle.pathForResource("Templates");
    // A folder counts as found only when it holds at least one file of its kind; an empty one is
    // reported with no path, like a missing one.
    r.push_back({"templates", isFolderWith(templates, ".dvtemplate") ? templates : std::string()});
    const std::string stencils = ZDStencilLibrary::internalStencilsFolder();
    r.push_back({"stencils", isFolderWith(stencils, ".dvstencil") ? stencils : std::string()});
    const std::string images = bundle.resourcePath() + "/Images";
    r.push_back({"images", isFolderWith(images, ".svg") ? images : std::string()});
    return r;
}

}  // namespace

bool ZDWriteInstallationReport(std::FILE* out) {
    bool ok = true;
    auto bundle = fnd::Bundle::mainBundle();
    if (!bundle) {
        std::fprintf(out, "resources\t\n");
        return false;
    }
    std::fprintf(out, "resources\t%s\n", bundle->resourcePath().c_str());
    for (const auto& [name, path] : resourceLookups(*bundle)) {
        // One miss makes the result false for good, but the loop goes on so that every lookup gets
        // its line. A missing resource keeps its four fields, the last one empty.
        ok = ok && !path.empty();
        std::fprintf(out, "resource\t%s\t%s\t%s\n", path.empty() ? "missing" : "found", name, path.c_str());
    }

    for (const auto& folder : ZFBundleRegistry::pluginFolders()) std::fprintf(out, "plug-in-folder\t%s\n", folder.c_str());
    for (const auto& plugin : ZFBundleRegistry::registeredBundles()) {
        // Loading is done before the result is combined, so an earlier failure never skips it, and
        // before the filters below are asked for.
        fnd::Status loaded = plugin->load();
        ok = ok && loaded.ok();
        std::fprintf(out, "plug-in\t%s\t%s\t%s\n", loaded ? "loaded" : "failed", plugin->bundlePath().c_str(),
                     loaded ? "" : loaded.error().message().c_str());
        const fnd::Value& items =
            plugin->objectForInfoDictionaryKey(fnd::BundleItemsKey)[ZDAbstractDocument::ImportFilterItemKind];
        // A plug-in that declares no import filters has only its own line.
        if (!items.isDictionary()) continue;
        for (const auto& [className, description] : items.dictionaryValue()) {
            for (const auto& type : description["types"].arrayValue()) {
                if (!type.isString()) continue;
                auto filter = ZDAbstractDocument::importFilterForType(type.stringValue());
                std::fprintf(out, "filter\t%s\t%s\t%s\n", filter ? "made" : "missing", type.stringValue().c_str(),
                             className.c_str());
            }
        }
    }
    // Pushes the buffered lines out before the caller acts on the result.
    std::fflush(out);
    return ok;
}
