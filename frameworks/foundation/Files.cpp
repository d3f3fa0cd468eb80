/*
 * Resolves the target of a save by following symbolic links one hop at a time, and turns a local
 * file URL into a path by stripping its prefix and decoding the rest byte by byte.
 */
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
        // A relative target is taken from the link's own folder: /a/b/link pointing to ../c gives
        // /a/c.
        p = next.is_absolute() ? next : (p.parent_path() / next).lexically_normal();
    }
    return path;
}

std::string pathOfFileURL(const std::string& url) {
    if (url.rfind("file://", 0) != 0) return {};
    std::string rest = url.substr(7);
    // Nine characters go, not ten, so that the slash that starts the path stays.
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    if (rest.empty() || rest.front() != '/') return {};
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        // lo is read only once hi is valid, which also proves that i + 2 is in range.
        int hi = i + 2 < rest.size() ? hex(rest[i + 1]) : -1, lo = hi >= 0 ? hex(rest[i + 2]) : -1;
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
        path.push_back(char(hi * 16 + lo));
        i += 2;
    }
    return path;
}

}  // namespace fnd
