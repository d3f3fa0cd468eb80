/*
 * Writes wrappers to disk, finds names that are free and short enough, and swaps finished items
 * into place. A replacing write first builds the item under a temporary name in the destination's
 * own folder, so that the last step is a rename within one folder. When a step fails, the
 * temporary item is removed or moved back. Existence is tested on the item itself without
 * following links, so a dangling link still counts as taken.
 */
#include "export/ExportFileWrapper.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace exportfiles {

namespace {

// Byte offsets of the code points of s.
std::vector<std::size_t> codePointStarts(const std::string& s) {
    std::vector<std::size_t> starts;
    // A byte of the form 10xxxxxx continues a UTF-8 character; any other byte starts one.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

// Splits "name.ext" into stem and ".ext" (no extension for ".hidden" or "name.").
std::pair<std::string, std::string> splitExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // More than 15 bytes after the last dot count as part of the name, not as an extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() || name.size() - dot > 16) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// The stem cut so that stem + extension holds at most maxChars code points and maxBytes bytes.
std::string cutStem(const std::string& stem, const std::string& extension, std::size_t maxChars,
                    std::size_t maxBytes) {
    const std::size_t extChars = codePointStarts(extension).size();
    const std::vector<std::size_t> starts = codePointStarts(stem);
    // keep counts characters, and starts[keep] is the byte where the first dropped one begins, so
    // the cut never splits a character. With a limit of 250 and ".pdf" the stem keeps at most 246
    // characters; the loop then drops one at a time until the bytes fit too.
    std::size_t keep = starts.size();
    if (keep + extChars > maxChars) keep = maxChars > extChars ? maxChars - extChars : 0;
    while (keep > 0 && (keep < starts.size() ? starts[keep] : stem.size()) + extension.size() > maxBytes) --keep;
    return stem.substr(0, keep < starts.size() ? starts[keep] : stem.size());
}

// Some calls fail without setting a code, such as creating a folder that already exists; EIO then
// stands in, so a failure never carries code 0.
fnd::Error errorFor(const std::error_code& ec, const std::string& path) {
    return fnd::Error::posix(ec ? ec.value() : EIO, path);
}

// The name lies in the destination's folder because a rename cannot cross file systems. It is only
// chosen here; the caller creates the item.
std::string temporarySibling(const std::string& path) {
    static thread_local std::mt19937 random{std::random_device{}()};
    const fs::path p(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = ".zd-export-" + std::to_string(random() % 1000000000u);
        fs::path candidate = p.parent_path() / name;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
    }
    return (p.parent_path() / ".zd-export-last").string();
}

fnd::Status writeFile(const fnd::Bytes& bytes, const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fnd::Error::posix(errno, path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than it was given, so each round resumes at done.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            const int err = errno;
            ::close(fd);
            return fnd::Error::posix(err, path);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so its result counts as well.
    if (::close(fd) != 0) return fnd::Error::posix(errno, path);
    return {};
}

}  // namespace

std::string fileSystemSafeName(const std::string& name) {
    const std::size_t chars = codePointStarts(name).size();
    if (chars < 253 && name.size() <= 255) return name;
    auto [stem, extension] = splitExtension(name);
    if (extension.size() >= 255) return cutStem(name, {}, 250, 255);
    // A name under 253 characters is here only for its bytes, so its own length is passed as a
    // limit that cuts nothing. For example, 200 characters of three bytes each, without an
    // extension, come down to 85 characters, which are 255 bytes.
    return cutStem(stem, extension, chars >= 253 ? 250 : chars, 255) + extension;
}

fnd::Result<std::string> uniqueFilenameFromName(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return path;
    const fs::path p(path);
    auto [stem, extension] = splitExtension(p.filename().string());
    for (int n = 2; n < 10000; ++n) {
        std::string number(1, ' ');
        number.append(std::to_string(n));
        // The number is counted with the extension, so the stem gives way and a long name still
        // ends in its number. With " 2.pdf", six characters, the stem keeps at most 244.
        const std::string name = cutStem(stem, number + extension, 250, 255) + number + extension;
        const fs::path candidate = p.parent_path() / name;
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
    }
    return fnd::Error::posix(EEXIST, path);
}

fnd::Status writeWrapper(const ExportFileWrapper& wrapper, const std::string& path) {
    if (!wrapper.isDirectory) return writeFile(wrapper.contents, path);
    std::error_code ec;
    // A folder already at path is a failure, so entries are never mixed into an existing one.
    if (!fs::create_directory(path, ec)) return errorFor(ec ? ec : std::make_error_code(std::errc::file_exists), path);
    for (const auto& [name, child] : wrapper.children) {
        // An entry name must be a single path component; a slash or ".." would lead out of the
        // folder being written.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            return fnd::Error::posix(EINVAL, path + "/" + name);
        if (fnd::Status s = writeWrapper(child, (fs::path(path) / name).string()); !s) return s;
    }
    return {};
}

fnd::Status removeItem(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return errorFor(ec, path);
    return {};
}

namespace {
// Renames temporary over path; a folder in the way is set aside first and
// removed once the new item is in place.
fnd::Status renameOver(const std::string& temporary, const std::string& path) {
    std::error_code ec;
    const auto old = fs::symlink_status(path, ec);
    const bool oldIsFolder = fs::is_directory(old);
    const bool newIsFolder = fs::is_directory(fs::symlink_status(temporary, ec));
    // rename(2) puts neither a folder over a file nor anything over a folder with contents, so
    // those cases take the longer way below.
    if (!oldIsFolder && !(newIsFolder && fs::exists(old))) {
        fs::rename(temporary, path, ec);  // rename(2) replaces a file atomically
        if (ec) return errorFor(ec, path);
        return {};
    }
    const std::string aside = temporarySibling(path);
    fs::rename(path, aside, ec);
    if (ec) return errorFor(ec, path);
    fs::rename(temporary, path, ec);
    if (ec) {
        const fnd::Error error = errorFor(ec, path);
        std::error_code back;
        fs::rename(aside, path, back);
        return error;
    }
    // The new item is in place by now, so a leftover that cannot be removed does not turn the
    // result into a failure.
    fs::remove_all(aside, ec);
    return {};
}

// Copies recursively and stops at the first failure, leaving what was copied so far;
// moveItemReplacing removes that partial copy.
fnd::Status copyItem(const std::string& from, const std::string& to) {
    std::error_code ec;
    const auto st = fs::symlink_status(from, ec);
    if (fs::is_directory(st)) {
        if (!fs::create_directory(to, ec)) return errorFor(ec, to);
        for (const auto& entry : fs::directory_iterator(from, ec)) {
            if (fnd::Status s = copyItem(entry.path().string(), (fs::path(to) / entry.path().filename()).string()); !s)
                return s;
        }
        if (ec) return errorFor(ec, from);
        return {};
    }
    fs::copy_file(from, to, fs::copy_options::none, ec);
    if (ec) return errorFor(ec, to);
    return {};
}
}  // namespace

fnd::Status writeWrapperReplacing(const ExportFileWrapper& wrapper, const std::string& path) {
    const std::string temporary = temporarySibling(path);
    if (fnd::Status s = writeWrapper(wrapper, temporary); !s) {
        (void)removeItem(temporary);
        return s;
    }
    if (fnd::Status s = renameOver(temporary, path); !s) {
        (void)removeItem(temporary);
        return s;
    }
    return {};
}

fnd::Status moveItemReplacing(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec))) return fnd::Error::posix(ENOENT, from);
    const std::string temporary = temporarySibling(to);
    fs::rename(from, temporary, ec);
    bool copied = false;
    if (ec) {
        if (ec.value() != EXDEV) return errorFor(ec, to);
        // Another file system: copy beside the destination first.
        if (fnd::Status s = copyItem(from, temporary); !s) {
            (void)removeItem(temporary);
            return s;
        }
        copied = true;
    }
    if (fnd::Status s = renameOver(temporary, to); !s) {
        if (copied)
            (void)removeItem(temporary);
        else
            fs::rename(temporary, from, ec);  // put the export back where it was
        return s;
    }
    // The source of a copy goes last, so a failure at any earlier step still leaves the export at
    // from.
    if (copied) (void)removeItem(from);
    return {};
}

fnd::Result<std::string> makePrivateTemporaryFolder(const std::string& prefix) {
    // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return fnd::Error::posix(errno, pattern);
    return pattern;
}

}  // namespace exportfiles
