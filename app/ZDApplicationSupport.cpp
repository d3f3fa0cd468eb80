/*
 * Works out the user's data and state folders from the environment, builds the application's own
 * folders below them, and moves items into the trash. Each folder is computed afresh on every
 * call, so nothing is cached. The folder functions only return paths and create nothing;
 * moveItemToTrash alone changes the disk.
 */
#include "app/ZDApplicationSupport.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <cerrno>

#include "foundation/FileTypes.h"

namespace fs = std::filesystem;

namespace zd {

namespace {

std::string home() {
    const char* h = std::getenv("HOME");
    // An unset or empty HOME gives the root, so the data folder would then be "/.local/share".
    return h && *h ? h : "/";
}

std::string xdgFolder(const char* variable, const char* fallbackBelowHome) {
    const char* v = std::getenv(variable);
    // The XDG rules ignore relative paths.
    if (v && *v == '/') return v;
    return (fs::path(home()) / fallbackBelowHome).string();
}

}  // namespace

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string stateHome() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }

std::string expandTilde(const std::string& path) {
    if (path == "~") return home();
    // Both characters are dropped because appending a path that starts with "/" would replace the
    // home folder. "~name/a" is returned unchanged.
    if (path.rfind("~/", 0) == 0) return (fs::path(home()) / path.substr(2)).string();
    return path;
}

std::string applicationSupportFolder() {
    return (fs::path(dataHome()) / "The Zorv Group" / "ZorvDravel").string();
}
std::string userTemplatesFolder() { return (fs::path(applicationSupportFolder()) / "Templates").string(); }
std::string userStencilsFolder() { return (fs::path(applicationSupportFolder()) / "Stencils").string(); }
std::string crashReportsFolder() { return (fs::path(stateHome()) / "zorvdravel" / "crashes").string(); }

fnd::Result<std::string> moveItemToTrash(const std::string& path) {
    std::error_code ec;
    fs::path source = fs::absolute(path, ec);
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and can be trashed itself.
    if (ec || !fs::exists(fs::symlink_status(source, ec)))
        return fnd::Error::posix(ENOENT, path);
    fs::path trash = fs::path(dataHome()) / "Trash";
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    if (ec) return fnd::Error::posix(ec.value(), (trash / "files").string());

    const std::string name = source.filename().string();
    const std::string stem = source.stem().string(), ext = source.extension().string();
    fs::path target, info;
    for (int n = 0;; ++n) {
        // For "a.txt" the names tried are "a.txt", "a.1.txt", "a.2.txt" and so on.
        std::string candidate = n == 0 ? name : stem + "." + std::to_string(n) + ext;
        target = trash / "files" / candidate;
        info = trash / "info" / (candidate + ".trashinfo");
        // Item and record share one name, so both must be free; a record left without its item
        // also blocks the name.
        if (!fs::exists(fs::symlink_status(target, ec)) && !fs::exists(info, ec)) break;
    }
    // The record is written first so that a trashed item always has one.
    {
        std::time_t t = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", std::localtime(&t));
        std::ofstream out(info);
        out << "[Trash Info]\nPath=" << fnd::percentEncodedPath(source.string()) << "\nDeletionDate=" << stamp << "\n";
        if (!out) return fnd::Error::posix(EIO, info.string());
    }
    fs::rename(source, target, ec);
    if (ec && ec.value() == EXDEV) {
        // Another file system: copied into the trash, then removed here.
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (!ec) {
            fs::remove_all(source, ec);
            // Part of the original could not be removed: the whole copy stays in the trash.
            if (ec) return fnd::Error::posix(ec.value(), source.string());
            return target.string();
        }
        // A separate code keeps the copy's error in ec for the report below while the partial copy
        // is cleared away.
        std::error_code ignored;
        fs::remove_all(target, ignored);
    }
    if (ec) {
        // Saved first, because removing the record overwrites ec. The record goes since no item
        // arrived in the trash.
        const int err = ec.value();
        fs::remove(info, ec);
        return fnd::Error::posix(err, source.string());
    }
    return target.string();
}

}  // namespace zd
