/*
 * Finds stencil files by walking the stencil folders and returns them as one list.
 * installedStencils takes the folders from the override or the two standard places, lets collect
 * append each folder's sorted finds, and then drops shipped items that a user's file replaces. The
 * override is process-wide state, and the disk is read again on each call.
 */
#include "stencils/ZDStencilLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "foundation/Bundle.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string>& folderOverride() {
    static std::vector<std::string> folders;
    return folders;
}

// Folds byte by byte. The unsigned char parameter matters, because std::tolower is undefined for
// negative char values.
std::string folded(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A native stencil (file or package), or a Visio one (read by the Visio plug-in).
bool isStencil(const fs::path& p) {
    const std::string e = folded(p.extension().string());
    return e == std::string(".") + ZDStencilLibrary::StencilExtension || e == ".vss" || e == ".vssx" || e == ".vssm" ||
           e == ".vsx";
}

// Errors go to ec instead of being thrown: a folder that is missing or can't be opened leaves ec
// set, the loop is not entered and nothing is added.
void collect(const std::string& folder, bool internal, std::vector<ZDStencilItem>& out) {
    std::error_code ec;
    std::vector<ZDStencilItem> found;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!isStencil(it->path())) continue;
        // A package is one stencil: do not look inside it.
        if (it->is_directory(ec)) it.disable_recursion_pending();
        found.push_back({it->path().stem().string(), it->path().string(), folder, internal});
    }
    std::sort(found.begin(), found.end(), [](const ZDStencilItem& a, const ZDStencilItem& b) {
        std::string x = folded(a.name), y = folded(b.name);
        // Names equal but for case are ordered by path, so the result doesn't depend on the order
        // the disk lists them.
        return x != y ? x < y : a.path < b.path;
    });
    out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

std::string ZDStencilLibrary::internalStencilsFolder() {
    // Without a main bundle the result is empty, and installedStencils passes over empty folder
    // names.
    auto bundle = fnd::Bundle::mainBundle();
    return bundle ? (fs::path(bundle->resourcePath()) / InternalStencilsFolder).string() : std::string();
}

std::string ZDStencilLibrary::userStencilsFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path home;
    // A variable that is set but empty counts as unset.
    if (data && *data) {
        home = data;
    } else {
        const char* h = std::getenv("HOME");
        home = fs::path(h ? h : "") / ".local" / "share";
    }
    return (home / "The Zorv Group" / "ZorvDravel" / "Stencils").string();
}

std::vector<std::string> ZDStencilLibrary::stencilFolders() {
    if (!folderOverride().empty()) return folderOverride();
    return {internalStencilsFolder(), userStencilsFolder()};
}

void ZDStencilLibrary::setStencilFolders(std::vector<std::string> folders) { folderOverride() = std::move(folders); }

std::vector<ZDStencilItem> ZDStencilLibrary::installedStencils() {
    std::vector<ZDStencilItem> all;
    const auto folders = stencilFolders();
    const std::string internal = internalStencilsFolder();
    for (const auto& folder : folders)
        if (!folder.empty()) collect(folder, folder == internal, all);
    // The installer copies the shipped stencils into the user's folder: a
    // user's stencil of the same name stands for the shipped one.
    std::vector<ZDStencilItem> out;
    for (const auto& item : all) {
        // Whole file names are compared, extension included and case folded: a user's
        // "shapes.DVSTENCIL" hides the shipped "Shapes.dvstencil", while a user's "Shapes.vss"
        // leaves it listed.
        if (item.isInternal && std::any_of(all.begin(), all.end(), [&](const ZDStencilItem& other) {
                return !other.isInternal &&
                       folded(fs::path(other.path).filename().string()) == folded(fs::path(item.path).filename().string());
            }))
            continue;
        out.push_back(item);
    }
    return out;
}
