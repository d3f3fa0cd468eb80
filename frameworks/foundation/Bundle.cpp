/*
 * Finds folders that hold resources and perhaps a module, hands out one shared object per folder
 * and loads the module on demand. bundleWithPath reads the description before the object enters
 * the table, and nothing changes it afterwards, so the getters for it take no lock. The table has
 * its own mutex, while each bundle's mutex_ guards its load state. load() opens the module and
 * runs its registration inside a LoadingScope, which ties the classes added there to the bundle.
 */
#include "foundation/Bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"

namespace fs = std::filesystem;

namespace fnd {
namespace {

// byPath holds strong references under normalized paths, so a bundle, once made, stays alive until
// static destruction. mainPath can be set while main is still null; mainBundle() fills main later.
struct Bundles {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Bundle>> byPath;
    std::string mainPath;
    std::shared_ptr<Bundle> main;
};

Bundles& bundles() {
    static Bundles b;
    return b;
}

bool isDirectory(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whatever exists and is not a folder counts. stat follows links, so a dangling link counts as
// missing.
bool isFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Gives the table key: "dir/" and a symbolic link to dir both end up as the path of dir. If
// resolving fails, the path is only tidied as text.
std::string normalized(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) p = fs::path(path).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string executableDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string defaultMainBundlePath() {
    // A variable that is unset, empty or does not name a folder is passed over, and the search
    // goes on.
    if (const char* env = std::getenv("ZD_RESOURCES_DIR"); env && *env && isDirectory(env)) return env;
    const std::string exeDir = executableDirectory();
    if (exeDir.empty()) return fs::current_path().string();
    // Installed (or moved with its prefix): <prefix>/bin/ZorvDravel finds <prefix>/share/zorvdravel.
    if (std::string installed = (fs::path(exeDir) / ".." / "share" / "zorvdravel").lexically_normal().string();
        isDirectory(installed))
        return installed;
    // Running from a build tree: the source tree's resources/ lies above it.
    fs::path dir = exeDir;
    // Looks in the executable's folder and up to five levels above it. From /src/app/build/bin the
    // third round reaches /src/app and answers /src/app/resources, provided CMakeLists.txt lies
    // beside it.
    for (int i = 0; i < 6 && !dir.empty(); ++i) {
        if (isDirectory((dir / "resources").string()) && isFile((dir / "CMakeLists.txt").string()))
            return (dir / "resources").string();
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return exeDir;
}

// An empty b returns a unchanged, which lets callers pass an empty subdirectory. Unlike the /
// operator of fs::path, a b with a leading slash does not replace a.
std::string join(std::string_view a, std::string_view b) {
    if (b.empty()) return std::string(a);
    std::string r(a);
    if (r.empty() || r.back() != '/') r.push_back('/');
    r.append(b);
    return r;
}

}  // namespace

Bundle::Bundle(std::string path) : path_(std::move(path)) {}

Bundle::~Bundle() {
    // Modules stay loaded for the life of the process: their classes may still
    // be alive anywhere.
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
    if (path.empty() || !isDirectory(path)) return nullptr;
    const std::string key = normalized(path);
    auto& b = bundles();
    // Held from the search to the insertion, so two threads asking for one folder get the same
    // object.
    std::lock_guard lock(b.mutex);
    auto it = b.byPath.find(key);
    if (it != b.byPath.end()) return it->second;
    std::shared_ptr<Bundle> bundle(new Bundle(key));
    bundle->readInfo();
    b.byPath.emplace(key, bundle);
    return bundle;
}

std::shared_ptr<Bundle> Bundle::mainBundle() {
    auto& b = bundles();
    std::string path;
    {
        std::lock_guard lock(b.mutex);
        if (b.main) return b.main;
        if (b.mainPath.empty()) b.mainPath = defaultMainBundlePath();
        path = b.mainPath;
    }
    // Called with the lock released, because bundleWithPath takes the same non-recursive mutex. If
    // another thread has set main meanwhile, that one is kept; a null result is not remembered, so
    // the next call tries again.
    auto bundle = bundleWithPath(path);
    std::lock_guard lock(b.mutex);
    if (!b.main) b.main = bundle;
    return b.main;
}

// The path is not checked until mainBundle() next runs. An empty path brings back the default
// search. Bundles handed out earlier stay valid and in the table.
void Bundle::setMainBundlePath(const std::string& path) {
    auto& b = bundles();
    std::lock_guard lock(b.mutex);
    b.mainPath = path;
    b.main.reset();
}

std::shared_ptr<Bundle> Bundle::bundleWithIdentifier(std::string_view identifier) {
    // A bundle without a description has an empty identifier, so an empty search could match an
    // arbitrary one.
    if (identifier.empty()) return nullptr;
    auto main = mainBundle();
    if (main && main->bundleIdentifier() == identifier) return main;
    auto& b = bundles();
    std::lock_guard lock(b.mutex);
    for (const auto& [p, bundle] : b.byPath)
        if (bundle->bundleIdentifier() == identifier) return bundle;
    return nullptr;
}

void Bundle::readInfo() {
    const std::string infoPath = join(path_, BundleInfoFileName);
    if (!isFile(infoPath)) {
        info_ = Value(Dictionary{});
        return;
    }
    auto r = readPropertyListFile(infoPath);
    if (!r) {
        logf("Could not read the bundle description %s: %s", infoPath.c_str(), r.error().message().c_str());
        info_ = Value(Dictionary{});
    } else if (!r->isDictionary()) {
        logf("The bundle description %s is not a dictionary", infoPath.c_str());
        info_ = Value(Dictionary{});
    } else {
        info_ = *r;
    }
    identifier_ = info_[BundleIdentifierKey].stringValue();
}

std::string Bundle::resourcePath() const {
    for (const char* sub : {"resources", "Resources"})
        if (std::string p = join(path_, sub); isDirectory(p)) return p;
    return path_;
}

std::string Bundle::name() const {
    if (const std::string& n = info_[BundleNameKey].stringValue(); !n.empty()) return n;
    // A folder named DotImport.zdplugin gives "DotImport".
    return fs::path(path_).stem().string();
}

std::string Bundle::executablePath() const {
    const std::string& exe = info_[BundleExecutableKey].stringValue();
    if (exe.empty()) return {};
    return join(path_, exe);
}

std::string Bundle::pathForResource(std::string_view name, std::string_view extension,
                                    std::string_view subdirectory) const {
    if (name.empty()) return {};
    std::string file(name);
    if (!extension.empty()) {
        file.push_back('.');
        file.append(extension);
    }
    const std::string p = join(join(resourcePath(), subdirectory), file);
    return isFile(p) || isDirectory(p) ? p : std::string();
}

std::vector<std::string> Bundle::pathsForResourcesOfType(std::string_view extension,
                                                         std::string_view subdirectory) const {
    std::vector<std::string> r;
    std::error_code ec;
    // With ec, a folder that cannot be opened yields no entries instead of an exception, so the
    // result is empty.
    for (const auto& entry : fs::directory_iterator(join(resourcePath(), subdirectory), ec)) {
        const std::string e = entry.path().extension().string();
        // extension() keeps the dot (".strings"), which is dropped before comparing with
        // "strings".
        if (extension.empty() || (e.size() > 1 && std::string_view(e).substr(1) == extension))
            r.push_back(entry.path().string());
    }
    std::sort(r.begin(), r.end());
    return r;
}

std::string Bundle::localizedString(std::string_view key, std::string_view value, std::string_view table) const {
    // The qualification is needed: the member of the same name hides the free function, whose
    // arguments also come in another order.
    return fnd::localizedString(key, table, this, value);
}

Status Bundle::load() {
    std::lock_guard lock(mutex_);
    if (loaded_) return {};
    if (loadError_) return *loadError_;
    const std::string exe = executablePath();
    if (exe.empty()) {
        loaded_ = true;
        return {};
    }

    ClassRegistry& registry = ClassRegistry::shared();
    // Must exist before dlopen, since static initialisers in the module may already register
    // classes. Its destructor ends the association on every return below.
    ClassRegistry::LoadingScope scope(registry, weak_from_this());
    ::dlerror();
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the module's symbols out of the lookup for modules loaded later.
    void* handle = ::dlopen(exe.c_str(), RTLD_NOW | RTLD_LOCAL);
    ++openCount_;
    if (!handle) {
        const char* why = ::dlerror();
        loadError_ = Error(PlatformErrorDomain, ExecutableLoadError,
                           "The bundle “" + name() + "” couldn't be loaded.",
                           why ? why : "The module could not be opened.");
        loadError_->userInfo["path"] = Value(exe);
        logf("Could not load the bundle %s: %s", path_.c_str(), loadError_->failureReason.c_str());
        return *loadError_;
    }
    handle_ = handle;
    // Set before the entry point runs, so a nested load() from there, which the recursive mutex
    // lets through, returns at once.
    loaded_ = true;
    if (auto entry = reinterpret_cast<ClassRegistrationFunction>(::dlsym(handle, ClassRegistrationEntryPoint))) {
        // An exception from registration is logged but does not fail the load: the module stays
        // open, and classes added before the throw stay registered.
        try {
            entry(registry);
        } catch (const std::exception& e) {
            logf("Registering the classes of the bundle %s failed: %s", path_.c_str(), e.what());
        } catch (...) {
            logf("Registering the classes of the bundle %s failed", path_.c_str());
        }
    }
    return {};
}

bool Bundle::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

int Bundle::moduleOpenCount() const {
    std::lock_guard lock(mutex_);
    return openCount_;
}

void* Bundle::functionPointerForName(const char* symbol) const {
    std::lock_guard lock(mutex_);
    // handle_ is set only by a successful dlopen, so a bundle without a module answers nullptr
    // even when isLoaded() is true.
    return handle_ ? ::dlsym(handle_, symbol) : nullptr;
}

}  // namespace fnd
