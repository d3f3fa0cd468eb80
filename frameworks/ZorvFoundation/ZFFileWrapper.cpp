/*
 * Holds a file or a folder tree as nested values, each directory owning its members by name.
 * Reading descends recursively through readNode, with one Budget shared by the whole tree, and the
 * first error from a member ends the read, so no partial tree is returned.
 */
#include "ZFFileWrapper.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/Error.h"

namespace fs = std::filesystem;

ZFFileWrapper ZFFileWrapper::regularFile(std::string filename, std::string contents) {
    ZFFileWrapper w;
    w.filename_ = std::move(filename);
    w.contents_ = std::move(contents);
    return w;
}

ZFFileWrapper ZFFileWrapper::directory(std::string filename) {
    ZFFileWrapper w;
    w.isDirectory_ = true;
    w.filename_ = std::move(filename);
    return w;
}

const ZFFileWrapper* ZFFileWrapper::memberNamed(const std::string& name) const {
    auto it = children_.find(name);
    return it == children_.end() ? nullptr : &it->second;
}

void ZFFileWrapper::addFileWrapper(ZFFileWrapper member) {
    isDirectory_ = true;
    contents_.clear();
    // Copied out first: the member is moved into the map and has to keep its own filename_ beside
    // the key.
    std::string name = member.filename_;
    children_.insert_or_assign(std::move(name), std::move(member));
}

namespace {

// Running totals for one readFromPath call, passed by reference so that sibling folders draw on
// the same allowance.
struct Budget {
    const ZFFileWrapperLimits& limits;
    std::size_t bytes = 0;
    std::size_t files = 0;
};

fnd::Error tooLarge(const fs::path& path) {
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadTooLargeError,
                      "The file \u201c" + path.filename().string() + "\u201d is too large to open.");
}

fnd::Result<ZFFileWrapper> readNode(const fs::path& path, Budget& budget, std::size_t depth, bool top) {
    std::error_code ec;
    // Following links at the top alone keeps a link inside a package from pulling in outside files
    // or forming a loop.
    auto status = top ? fs::status(path, ec) : fs::symlink_status(path, ec);
    if (ec)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadNoSuchFileError,
                          "The file \u201c" + path.filename().string() + "\u201d could not be found.");
    // Folders count as well, the top one included: with a limit of 10000, a flat folder may hold
    // 9999 files. The top has depth 0.
    if (++budget.files > budget.limits.maximumFileCount || depth > budget.limits.maximumDepth) return tooLarge(path);
    std::string name = path.filename().string();
    if (fs::is_directory(status)) {
        ZFFileWrapper dir = ZFFileWrapper::directory(name);
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            auto kind = it->symlink_status(ec);
            // An entry whose status fails is skipped too; the increment resets ec before the loop
            // tests it again.
            if (ec || fs::is_symlink(kind) || !(fs::is_directory(kind) || fs::is_regular_file(kind))) continue;
            auto member = readNode(it->path(), budget, depth + 1, false);
            if (!member) return member.error();
            dir.addFileWrapper(std::move(*member));
        }
        if (ec)
            return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadNoPermissionError,
                              "The folder \u201c" + name + "\u201d could not be read.");
        return dir;
    }
    if (!fs::is_regular_file(status))
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                          "\u201c" + name + "\u201d is not a file.");
    auto size = fs::file_size(path, ec);
    // The subtraction cannot wrap, because bytes never grows past the limit. With a limit of 100
    // and 90 read, a file of 10 passes and one of 11 fails.
    if (ec || size > budget.limits.maximumTotalBytes - budget.bytes) return tooLarge(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadNoPermissionError,
                          "The file \u201c" + name + "\u201d could not be read.");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // Cut to what was really read, in case the file shrank after its size was taken; bytes added
    // since then are not read.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    budget.bytes += bytes.size();
    return ZFFileWrapper::regularFile(std::move(name), std::move(bytes));
}

}  // namespace

fnd::Result<ZFFileWrapper> ZFFileWrapper::readFromPath(const std::string& path, const ZFFileWrapperLimits& limits) {
    Budget budget{limits};
    return readNode(fs::path(path), budget, 0, true);
}
