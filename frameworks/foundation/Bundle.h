#pragma once
// Bundles: a folder with a property-list description, resources and
// optionally a shared module.
//
//   <Name>.zdplugin/
//     Info.plist           the description (XML, binary or text property list):
//                            BundleIdentifier  "com.zorvworks.ZorvDravel.DotImport"
//                            BundleExecutable  "DotImport.so" (relative to the bundle folder)
//                            BundleItems       { <item kind> = { <item name> = { ... }; }; }
//     resources/           string tables (<Table>.strings), images, property lists
//     DotImport.so
//
// The main bundle is the application's resources folder itself (its resources
// lie directly in it). A module is loaded with dlopen the first time it is
// needed (load()), exactly once; its classes then register in the ClassRegistry.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Result.h"
#include "foundation/Value.h"

namespace fnd {

inline constexpr const char* BundleInfoFileName = "Info.plist";
inline constexpr const char* BundleIdentifierKey = "BundleIdentifier";
inline constexpr const char* BundleExecutableKey = "BundleExecutable";
inline constexpr const char* BundleItemsKey = "BundleItems";
inline constexpr const char* BundleNameKey = "BundleName";
// The folder extension of plug-in bundles.
inline constexpr const char* PluginBundleExtension = "zdplugin";

class Bundle : public std::enable_shared_from_this<Bundle> {
public:
    // The bundle at path (one object per folder), or nullptr when path is not a
    // folder. A missing description gives an empty one; an unreadable one is
    // logged and treated as empty.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);

    // The application's resources folder: the one set with setMainBundlePath,
    // else $ZD_RESOURCES_DIR, else <executable dir>/../share/zorvdravel, else the
    // resources/ folder of the source tree found above the executable.
    static std::shared_ptr<Bundle> mainBundle();
    static void setMainBundlePath(const std::string& path);

    // A bundle made so far (or the main bundle) with the identifier, or nullptr.
    static std::shared_ptr<Bundle> bundleWithIdentifier(std::string_view identifier);

    const std::string& bundlePath() const { return path_; }
    // resources/ or Resources/ in the bundle, else the bundle folder itself.
    std::string resourcePath() const;
    const std::string& bundleIdentifier() const { return identifier_; }
    // The bundle's name: BundleName, else the folder name without extension.
    std::string name() const;
    const Value& infoDictionary() const { return info_; }
    const Value& objectForInfoDictionaryKey(std::string_view key) const { return info_[key]; }

    // The module's path, or empty when the bundle has none.
    std::string executablePath() const;

    // Resource lookup. name may carry the extension itself when extension is
    // empty. Empty when there is no such file.
    std::string pathForResource(std::string_view name, std::string_view extension = {},
                                std::string_view subdirectory = {}) const;
    // Every resource with the extension, sorted by file name.
    std::vector<std::string> pathsForResourcesOfType(std::string_view extension,
                                                     std::string_view subdirectory = {}) const;

    // A string of the table <table>.strings, value (or key when value is empty)
    // when missing.
    std::string localizedString(std::string_view key, std::string_view value = {},
                                std::string_view table = {}) const;

    // Loads the module the first time (dlopen, RTLD_NOW | RTLD_LOCAL) and runs
    // its class registration. A bundle without a module loads trivially.
    // A failure (PlatformErrorDomain, ExecutableLoadError) is kept and answered
    // again by later calls; dlopen is never tried twice.
    Status load();
    bool isLoaded() const;
    // How many times the module was opened: 0 or 1.
    int moduleOpenCount() const;
    // An exported symbol of the loaded module, or nullptr.
    void* functionPointerForName(const char* symbol) const;

    ~Bundle();

private:
    explicit Bundle(std::string path);
    void readInfo();

    std::string path_;
    std::string identifier_;
    Value info_;

    mutable std::recursive_mutex mutex_;
    void* handle_ = nullptr;
    bool loaded_ = false;
    int openCount_ = 0;
    std::optional<Error> loadError_;
};

}  // namespace fnd
