#include "foundation/Files.h"

#include <filesystem>
#include <system_error>

namespace fnd {

std::string pathThroughSymbolicLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
        fs::path next = fs::read_symlink(p, ec);
        if (ec) return p.string();
        p = next.is_absolute() ? next : (p.parent_path() / next).lexically_normal();
    }
    return path;
}

}  // namespace fnd
