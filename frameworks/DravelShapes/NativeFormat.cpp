// Containers of the native format: single file (optionally gzip), package
// folder and zip archive, with atomic replacement of the previous contents.

#include "DravelShapes/NativeFormat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include "foundation/Files.h"
#include "foundation/PropertyList.h"

namespace {

std::function<fnd::Status(std::string_view)>& faultInjector() {
    static std::function<fnd::Status(std::string_view)> f;
    return f;
}

std::function<void(std::string_view)>& readFaultInjector() {
    static std::function<void(std::string_view)> f;
    return f;
}

// Largest image or property list taken out of an archive or decompressed; a
// larger size means a damaged or hostile file, not a drawing.
constexpr std::size_t kMaxMemberSize = std::size_t(1) << 31;

// Deflate cannot expand data by more than about 1032 to 1, so a zip member
// whose header claims more than this times its compressed size lies about it.
constexpr std::uint64_t kMaxZipRatio = 1100;

// Members are read in pieces of this size, so a header's claim is never
// allocated before the bytes are there.
constexpr std::size_t kReadChunk = std::size_t(1) << 20;

// The most a gzip-compressed property list may expand to: 200 times its
// compressed size, at least 16 MiB and never more than 512 MiB. Drawings
// compress about 8 to 1 as XML and rarely beyond 40 to 1 even when one shape
// is repeated many times; a bomb reaches the deflate limit of about 1000 to 1.
constexpr std::size_t kGzipRatio = 200;
constexpr std::size_t kGzipFloor = std::size_t(16) << 20;
constexpr std::size_t kGzipCeiling = std::size_t(512) << 20;

std::size_t gzipLimitFor(std::size_t compressedSize) {
    std::size_t byRatio = compressedSize > kGzipCeiling / kGzipRatio ? kGzipCeiling : compressedSize * kGzipRatio;
    return std::min(kGzipCeiling, std::max(kGzipFloor, byRatio));
}

// A member error whose description is the reason shown to the user.
constexpr const char* MemberErrorDomain = "ZDNativeMember";

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

fnd::Error saveError(const std::string& path, int err) {
    fnd::Error e = fnd::Error::posix(err, path);
    fnd::Error outer(fnd::PlatformErrorDomain,
                     err == EACCES || err == EPERM || err == EROFS ? fnd::FileWriteNoPermissionError
                     : err == ENOSPC                                ? fnd::FileWriteOutOfSpaceError
                                                                    : fnd::FileWriteUnknownError,
                     "The document “" + lastPathComponent(path) + "” could not be saved.",
                     std::strerror(err));
    outer.withUnderlying(e);
    return outer;
}

// An injected fault stands for a system call failing at that step: a POSIX
// error is reported as the writer reports its own.
fnd::Status checkFault(std::string_view step, const std::string& path) {
    if (!faultInjector()) return {};
    fnd::Status st = faultInjector()(step);
    if (!st && st.error().domain == fnd::PosixErrorDomain) return saveError(path, static_cast<int>(st.error().code));
    return st;
}

fnd::Status writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fnd::Error::posix(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// Writes bytes into a new file at path (which must not exist) and flushes it to disk.
fnd::Status writeNewFile(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return saveError(path, errno);
    fnd::Status st = writeAll(fd, bytes);
    if (st && ::fsync(fd) != 0) st = saveError(path, errno);
    if (::close(fd) != 0 && st) st = saveError(path, errno);
    if (!st) ::unlink(path.c_str());
    return st;
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// A unique name beside target for the new contents ("." + name + ".saving-XXXXXX").
std::string siblingTemplate(const std::string& target) {
    return parentFolder(target) + "/." + lastPathComponent(target) + ".saving-XXXXXX";
}

// Puts temp in place of target. When target exists, the two are exchanged in
// one step and the old contents (now at temp) are removed.
fnd::Status swapIntoPlace(const std::string& temp, const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) return saveError(target, errno);
        if (::rename(temp.c_str(), target.c_str()) != 0) return saveError(target, errno);
        syncFolder(parentFolder(target));
        return {};
    }
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        syncFolder(parentFolder(target));
        removeTree(temp);
        return {};
    }
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return saveError(target, err);
    // No exchange on this file system. A file replaces a file atomically with
    // rename(2); otherwise move the old contents aside first and put them back
    // when the new ones cannot be moved in.
    struct stat ts {};
    ::lstat(temp.c_str(), &ts);
    if (!S_ISDIR(st.st_mode) && !S_ISDIR(ts.st_mode)) {
        if (::rename(temp.c_str(), target.c_str()) != 0) return saveError(target, errno);
        syncFolder(parentFolder(target));
        return {};
    }
    std::string aside = temp + ".old";
    if (::rename(target.c_str(), aside.c_str()) != 0) return saveError(target, errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::rename(aside.c_str(), target.c_str());
        return saveError(target, err);
    }
    syncFolder(parentFolder(target));
    removeTree(aside);
    return {};
}

// The permissions of the new file: those of the one it replaces, else the usual ones.
mode_t modeFor(const std::string& target, bool folder) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        mode_t m = st.st_mode & 0777;
        // A file replacing a folder (or the reverse) keeps read and write bits only.
        if (folder && !S_ISDIR(st.st_mode)) m |= (m & 0444) >> 2;
        if (!folder && S_ISDIR(st.st_mode)) m &= 0666;
        return m | (folder ? 0700 : 0600);
    }
    return folder ? 0755 : 0644;
}

std::string sanitizedExtension(const std::string& ext) {
    std::string out;
    for (char c : ext)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    if (out.empty() || out.size() > 10) out = "bin";
    return out;
}

// A file name read from a document may only name a file directly inside the
// package: no folders, no parent references, no hidden names.
bool isPlainMemberName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name[0] == '.') return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return name != PackagePropertyListName;
}

// Moves image bytes out of the property list: each image list entry gets a
// file name, and files[name] its bytes.
fnd::Value externalizeImages(const fnd::Value& plist, std::vector<std::pair<std::string, std::string>>& files) {
    fnd::Value out = plist;
    const fnd::Value& list = plist["ImageList"];
    if (!list.isArray()) return out;
    fnd::Array entries;
    std::size_t index = 0;
    for (const fnd::Value& entry : list.arrayValue()) {
        ++index;
        fnd::Value e = entry;
        const fnd::Value& data = entry[ImageDataKey];
        if (data.isData()) {
            std::string name = "image" + std::to_string(index) + "." +
                               sanitizedExtension(entry[ImageExtensionKey].stringValue());
            const fnd::Bytes& b = data.dataValue();
            files.emplace_back(name, std::string(reinterpret_cast<const char*>(b.data()), b.size()));
            e.remove(ImageDataKey);
            e.set(ImageFileNameKey, name);
        }
        entries.push_back(std::move(e));
    }
    out.set("ImageList", fnd::Value(std::move(entries)));
    return out;
}

// The reverse: reads every entry's file through load and puts its bytes back.
fnd::Result<fnd::Value> internalizeImages(const fnd::Value& plist, std::string_view path,
                                          const std::function<fnd::Result<std::string>(const std::string&)>& load) {
    const fnd::Value& list = plist["ImageList"];
    if (list.isNull()) return plist;
    if (!list.isArray()) return nativeDocumentReadError(path, "its image list is damaged");
    fnd::Value out = plist;
    fnd::Array entries;
    for (const fnd::Value& entry : list.arrayValue()) {
        if (!entry.isDictionary()) return nativeDocumentReadError(path, "its image list is damaged");
        fnd::Value e = entry;
        if (const fnd::Value* fileName = entry.find(ImageFileNameKey)) {
            std::string name = fileName->stringValue();
            if (!isPlainMemberName(name))
                return nativeDocumentReadError(path, "its image list names an invalid image file");
            auto bytes = load(name);
            if (!bytes && bytes.error().domain == MemberErrorDomain)
                return nativeDocumentReadError(path, bytes.error().localizedDescription);
            if (!bytes) return nativeDocumentReadError(path, "the image file “" + name + "” is missing or damaged");
            e.remove(ImageFileNameKey);
            e.set(ImageDataKey, fnd::Value::data(bytes->data(), bytes->size()));
        }
        entries.push_back(std::move(e));
    }
    out.set("ImageList", fnd::Value(std::move(entries)));
    return out;
}

// Reads fd to its end and closes it.
fnd::Result<std::string> readAllAndClose(int fd, const std::string& path) {
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return fnd::Error::posix(err, path);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxMemberSize) {
            ::close(fd);
            return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadTooLargeError, "The file is too large.");
        }
    }
    ::close(fd);
    return bytes;
}

fnd::Result<std::string> readWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fnd::Error::posix(errno, path);
    return readAllAndClose(fd, path);
}

fnd::Error memberError(const std::string& member, const std::string& what) {
    return fnd::Error(MemberErrorDomain, fnd::FileReadCorruptFileError, "the package member “" + member + "” " + what);
}

// Reads a file directly inside a package folder. Only a regular file is read:
// a symbolic link could lead out of the package, a device such as /dev/zero
// never ends and a FIFO blocks, so each is refused by name. A hard link is
// refused too: it is the same file as another name, which may lie anywhere on
// the file system (this program never links the files it saves).
fnd::Result<std::string> readPackageMember(const std::string& folder, const std::string& member) {
    std::string path = folder + "/" + member;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        int err = errno;
        if (err == ELOOP) return memberError(member, "is a symbolic link, not a file inside the package");
        return fnd::Error::posix(err, path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return memberError(member, "is not a regular file");
    }
    if (st.st_nlink > 1) {
        ::close(fd);
        return memberError(member, "is a hard link to a file that may lie outside the package");
    }
    return readAllAndClose(fd, path);
}

fnd::Error openError(const std::string& path, const fnd::Error& underlying) {
    int code = underlying.domain == fnd::PosixErrorDomain && underlying.code == ENOENT ? fnd::FileReadNoSuchFileError
               : underlying.domain == fnd::PosixErrorDomain && underlying.code == EACCES ? fnd::FileReadNoPermissionError
                                                                                         : fnd::FileReadUnknownError;
    fnd::Error e(fnd::PlatformErrorDomain, code,
                 "The file “" + lastPathComponent(path) + "” could not be opened.", underlying.localizedDescription);
    e.withUnderlying(underlying);
    return e;
}

bool looksLikePropertyList(std::string_view bytes) {
    if (bytes.substr(0, 8) == "bplist00") return true;
    std::size_t i = 0;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')) ++i;
    return bytes.substr(i, 5) == "<?xml" || bytes.substr(i, 6) == "<plist" || bytes.substr(i, 9) == "<!DOCTYPE";
}

// Parses the property list and checks that it is a document this code reads.
fnd::Result<fnd::Value> parseDocumentPropertyList(std::string_view bytes, std::string_view name, NativeReadInfo* info) {
    if (!looksLikePropertyList(bytes)) return nativeDocumentReadError(name, "it is not a ZorvDravel document");
    auto parsed = fnd::readPropertyList(bytes);
    if (!parsed) {
        fnd::Error e = nativeDocumentReadError(name, "its contents are damaged or incomplete");
        e.withUnderlying(parsed.error());
        return e;
    }
    if (auto st = checkNativeDocumentVersion(*parsed, name, info); !st) return st.error();
    return parsed;
}

}  // namespace

fnd::Status checkNativeDocumentVersion(const fnd::Value& plist, std::string_view name, NativeReadInfo* info) {
    const fnd::Value* parsed = &plist;
    if (!parsed->isDictionary()) return nativeDocumentReadError(name, "it does not hold a document");
    int major = NativeFormatMajorVersion, minor = 0;
    if (const fnd::Value* v = parsed->find(FormatVersionKey)) {
        std::string s = v->isString() ? v->stringValue() : std::string();
        char* end = nullptr;
        long m = s.empty() ? -1 : std::strtol(s.c_str(), &end, 10);
        if (m < 0 || end == s.c_str()) return nativeDocumentReadError(name, "its format version is damaged");
        major = static_cast<int>(m);
        if (*end == '.') minor = static_cast<int>(std::strtol(end + 1, nullptr, 10));
    }
    if (major > NativeFormatMajorVersion) {
        const std::string version = (*parsed)[FormatVersionKey].stringValue();
        fnd::Error e = nativeDocumentReadError(
            name, "it was saved in a newer format (version " + version + ") than this version of ZorvDravel can read");
        e.userInfo[NewerFormatVersionErrorKey] = fnd::Value(version);
        return e;
    }
    if (info) {
        info->majorVersion = major;
        info->minorVersion = minor;
    }
    return {};
}

void noteNativeDocumentRead(std::string_view path) {
    if (readFaultInjector()) readFaultInjector()(path);
}

namespace {

fnd::Result<std::string> maybeDecompress(std::string_view bytes, std::string_view name, bool* compressed) {
    if (!hasGzipMagic(bytes)) {
        if (compressed) *compressed = false;
        return std::string(bytes);
    }
    if (compressed) *compressed = true;
    auto out = gzipDecompress(bytes, gzipLimitFor(bytes.size()));
    if (!out && out.error().code == fnd::FileReadTooLargeError) {
        fnd::Error e = nativeDocumentReadError(name, "its compressed data expands to more than " +
                                                         std::to_string(gzipLimitFor(bytes.size()) >> 20) +
                                                         " MB, far more than a drawing of its size holds");
        e.code = fnd::FileReadTooLargeError;
        return e;
    }
    if (!out) return nativeDocumentReadError(name, "its compressed data is damaged or incomplete");
    return out;
}

struct ZipArchive {
    zip_t* z = nullptr;
    ~ZipArchive() {
        if (z) zip_discard(z);
    }
};

// Reads one member. The header's size is only a claim: refuse one beyond the
// cap, one whose compressed size could not fit in the archive and one that
// claims to expand further than deflate can, then read in pieces so only bytes
// that really arrive are held.
fnd::Result<std::string> readZipMember(zip_t* z, const std::string& member, std::size_t archiveSize) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, member.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadNoSuchFileError, "missing member");
    auto tooLarge = [&] {
        return fnd::Error(MemberErrorDomain, fnd::FileReadTooLargeError,
                          "its archive member “" + member + "” claims to be larger than it can be");
    };
    if (st.size > kMaxMemberSize) return tooLarge();
    if (st.valid & ZIP_STAT_COMP_SIZE) {
        if (st.comp_size > archiveSize) return tooLarge();
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE && st.size > std::max<std::uint64_t>(st.comp_size, 1) * kMaxZipRatio)
            return tooLarge();
    }
    zip_file_t* f = zip_fopen(z, member.c_str(), 0);
    if (!f) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "unreadable member");
    const std::size_t claimed = static_cast<std::size_t>(st.size);
    std::string out;
    bool ok = true;
    // One byte past the claim tells a member that is longer than its header says.
    while (out.size() <= claimed) {
        std::size_t want = std::min(kReadChunk, claimed + 1 - out.size());
        std::size_t at = out.size();
        out.resize(at + want);
        zip_int64_t got = zip_fread(f, out.data() + at, want);
        if (got < 0) {
            ok = false;
            break;
        }
        out.resize(at + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    zip_fclose(f);
    if (!ok || out.size() != claimed)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "damaged member");
    return out;
}

fnd::Result<fnd::Value> readZipDocument(std::string_view bytes, std::string_view name, NativeReadInfo* info) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) {
        zip_error_fini(&err);
        return nativeDocumentReadError(name, "its archive is damaged or incomplete");
    }
    ZipArchive archive;
    archive.z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    zip_error_fini(&err);
    if (!archive.z) {
        zip_source_free(src);
        return nativeDocumentReadError(name, "its archive is damaged or incomplete");
    }
    auto plistBytes = readZipMember(archive.z, PackagePropertyListName, bytes.size());
    if (!plistBytes && plistBytes.error().domain == MemberErrorDomain) {
        fnd::Error e = nativeDocumentReadError(name, plistBytes.error().localizedDescription);
        e.code = plistBytes.error().code;
        return e;
    }
    if (!plistBytes) return nativeDocumentReadError(name, "its archive holds no readable document data");
    bool compressed = false;
    auto raw = maybeDecompress(*plistBytes, name, &compressed);
    if (!raw) return raw.error();
    auto plist = parseDocumentPropertyList(*raw, name, info);
    if (!plist) return plist;
    if (info) {
        info->fileType = NativeFileTypeZippedSingleFile;
        info->compressed = compressed;
    }
    return internalizeImages(*plist, name, [&](const std::string& member) { return readZipMember(archive.z, member, bytes.size()); });
}

fnd::Status writeZip(const std::string& path, const std::string& plistBytes,
                     const std::vector<std::pair<std::string, std::string>>& files) {
    int errorCode = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!z) return saveError(path, EIO);
    auto add = [&](const std::string& name, const std::string& bytes) {
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!s) return false;
        zip_int64_t idx = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(s);
            return false;
        }
        // Images are already compressed formats as a rule: store them as they are.
        if (name != PackagePropertyListName) zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
        return true;
    };
    bool ok = add(PackagePropertyListName, plistBytes);
    for (const auto& [name, bytes] : files) ok = ok && add(name, bytes);
    if (!ok) {
        zip_discard(z);
        return saveError(path, EIO);
    }
    if (zip_close(z) != 0) {
        int sys = zip_error_code_system(zip_get_error(z));
        zip_discard(z);
        return saveError(path, sys ? sys : EIO);
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
}

}  // namespace

void setNativeWriteFaultInjector(std::function<fnd::Status(std::string_view step)> injector) {
    faultInjector() = std::move(injector);
}

void setNativeReadFaultInjector(std::function<void(std::string_view path)> injector) {
    readFaultInjector() = std::move(injector);
}

fnd::Error nativeDocumentOutOfMemoryError(std::string_view path) {
    fnd::Error e = nativeDocumentReadError(path, "there is not enough memory to read it");
    e.code = fnd::FileReadTooLargeError;
    return e;
}

bool hasGzipMagic(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

bool hasZipMagic(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

fnd::Error nativeDocumentReadError(std::string_view path, std::string_view reason) {
    std::string name = lastPathComponent(path);
    // The reason alone (an alert's informative text) is a sentence of its own.
    std::string sentence(reason);
    if (!sentence.empty()) sentence[0] = char(std::toupper(static_cast<unsigned char>(sentence[0])));
    if (!sentence.empty() && sentence.back() != '.') sentence += '.';
    fnd::Error e(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError,
                 "The file “" + name + "” could not be opened because " + std::string(reason) + ".", sentence);
    return e;
}

fnd::Result<std::string> gzipCompress(std::string_view bytes) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "Compression could not start.");
    std::string out;
    out.resize(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    std::size_t written = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "Compression failed.");
    out.resize(written);
    return out;
}

fnd::Result<std::string> gzipDecompress(std::string_view bytes) { return gzipDecompress(bytes, kMaxMemberSize); }

fnd::Result<std::string> gzipDecompress(std::string_view bytes, std::size_t limit) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "Decompression could not start.");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buf[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        if (out.size() + (sizeof buf - zs.avail_out) > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(buf, sizeof buf - zs.avail_out);
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_BUF_ERROR;  // input ended before the stream did: truncated
            break;
        }
    }
    inflateEnd(&zs);
    if (rc == Z_MEM_ERROR)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadTooLargeError, "The compressed data expands too far.");
    if (rc != Z_STREAM_END)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "The compressed data is damaged or incomplete.");
    return out;
}

// Reads the files of linked images into their entries.
static fnd::Value copyLinkedImages(const fnd::Value& plist) {
    const fnd::Value& list = plist["ImageList"];
    if (!list.isArray()) return plist;
    fnd::Value out = plist;
    fnd::Array entries;
    for (const fnd::Value& entry : list.arrayValue()) {
        fnd::Value e = entry;
        const std::string& linked = entry["LinkedPath"].stringValue();
        if (!linked.empty() && !entry[ImageDataKey].isData()) {
            if (auto bytes = readWholeFile(linked)) {
                e.set(ImageDataKey, fnd::Value::data(bytes->data(), bytes->size()));
                e.remove("LinkedPath");
            }
        }
        entries.push_back(std::move(e));
    }
    out.set("ImageList", fnd::Value(std::move(entries)));
    return out;
}

namespace {

// Where the property list's text goes as it is made: a file (gzip-compressed
// on the way when asked) or memory. The first failure is kept; later pieces
// are dropped.
class PlistOutput {
public:
    PlistOutput(int fd, std::string path, bool compressed) : fd_(fd), path_(std::move(path)), compressed_(compressed) {}
    explicit PlistOutput(std::string* memory) : memory_(memory) {}
    ~PlistOutput() {
        if (started_) deflateEnd(&zs_);
    }
    PlistOutput(const PlistOutput&) = delete;
    PlistOutput& operator=(const PlistOutput&) = delete;

    bool put(std::string_view bytes) {
        if (!status_) return false;
        if (memory_) {
            memory_->append(bytes);
            return true;
        }
        if (!compressed_) return store(writeAll(fd_, bytes));
        if (!started_) {
            if (deflateInit2(&zs_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return fail(fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "Compression could not start."));
            started_ = true;
        }
        return deflateSome(bytes, Z_NO_FLUSH);
    }
    // Ends the compressed stream; answers the first failure.
    fnd::Status finish() {
        if (status_ && compressed_ && !memory_) {
            if (!started_) put({});
            if (status_) deflateSome({}, Z_FINISH);
        }
        return status_;
    }
    bool failed() const { return !status_; }

private:
    int fd_ = -1;
    std::string path_;
    bool compressed_ = false;
    std::string* memory_ = nullptr;
    z_stream zs_{};
    bool started_ = false;
    fnd::Status status_;

    bool fail(fnd::Error e) {
        status_ = std::move(e);
        return false;
    }
    bool store(fnd::Status st) {
        if (!st) return fail(saveError(path_, static_cast<int>(st.error().code)));
        return true;
    }
    bool deflateSome(std::string_view bytes, int flush) {
        char buf[1 << 16];
        zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        zs_.avail_in = static_cast<uInt>(bytes.size());
        for (;;) {
            zs_.next_out = reinterpret_cast<Bytef*>(buf);
            zs_.avail_out = sizeof buf;
            int rc = deflate(&zs_, flush);
            if (rc == Z_STREAM_ERROR)
                return fail(fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "Compression failed."));
            std::size_t made = sizeof buf - zs_.avail_out;
            if (made && !store(writeAll(fd_, std::string_view(buf, made)))) return false;
            if (flush == Z_FINISH ? rc == Z_STREAM_END : zs_.avail_in == 0 && zs_.avail_out != 0) return true;
        }
    }
};

// Writes the property list's text into out, the producer's arrays as they come.
fnd::Status writePlistText(const fnd::Value& plist, PlistOutput& out, const NativeStreamedLists* lists) {
    static const fnd::XMLArrayProducer none;
    fnd::Status st = fnd::writeXMLPropertyListStream(
        plist, [&](std::string_view bytes) { return out.put(bytes); }, lists ? lists->producer : none);
    fnd::Status end = out.finish();
    if (!end) return end;  // the file's own failure says more than the writer's
    if (!st) return st;
    if (lists && lists->check) return lists->check();
    return {};
}

}  // namespace

fnd::Status writeNativeDocument(const fnd::Value& plistIn, const std::string& givenPath, const NativeWriteOptions& options) {
    return writeNativeDocument(plistIn, givenPath, options, nullptr);
}

fnd::Status writeNativeDocument(const fnd::Value& plistIn, const std::string& givenPath, const NativeWriteOptions& options,
                                const NativeStreamedLists* lists) {
    // Saving through a symbolic link replaces the file it names, not the link.
    const std::string path = fnd::pathThroughSymbolicLinks(givenPath);
    fnd::Value plist = options.copyLinkedImages ? copyLinkedImages(plistIn) : plistIn;
    plist.set(FormatVersionKey, std::to_string(NativeFormatMajorVersion) + "." + std::to_string(NativeFormatMinorVersion));

    if (options.preferredFileType == NativeFileTypePackage || options.preferredFileType == NativeFileTypeZippedSingleFile) {
        std::vector<std::pair<std::string, std::string>> files;
        fnd::Value outer = externalizeImages(plist, files);
        plist = fnd::Value();
        std::string temp = siblingTemplate(path);
        if (options.preferredFileType == NativeFileTypePackage) {
            if (!::mkdtemp(temp.data())) return saveError(path, errno);
            ::chmod(temp.c_str(), modeFor(path, true));
            std::string member = temp + "/" + PackagePropertyListName;
            fnd::Status st;
            int fd = ::open(member.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) st = saveError(member, errno);
            if (fd >= 0) {
                PlistOutput out(fd, member, options.saveCompressed);
                st = writePlistText(outer, out, lists);
                if (st && ::fsync(fd) != 0) st = saveError(member, errno);
                if (::close(fd) != 0 && st) st = saveError(member, errno);
            }
            for (std::size_t i = 0; st && i < files.size(); ++i) st = writeNewFile(temp + "/" + files[i].first, files[i].second);
            if (st) syncFolder(temp);
            if (st) st = checkFault("temporary-written", path);
            if (st) st = swapIntoPlace(temp, path);
            if (!st) removeTree(temp);
            return st;
        }
        // The archive's member is compressed as a whole: its text is made in memory.
        std::string plistBytes;
        {
            PlistOutput out(&plistBytes);
            if (fnd::Status st = writePlistText(outer, out, lists); !st) return st;
        }
        outer = fnd::Value();
        int fd = ::mkstemp(temp.data());
        if (fd < 0) return saveError(path, errno);
        ::close(fd);
        ::chmod(temp.c_str(), modeFor(path, false));
        fnd::Status st = writeZip(temp, plistBytes, files);
        if (st) st = checkFault("temporary-written", path);
        if (st) st = swapIntoPlace(temp, path);
        if (!st) ::unlink(temp.c_str());
        return st;
    }

    std::string temp = siblingTemplate(path);
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return saveError(path, errno);
    ::fchmod(fd, modeFor(path, false));
    fnd::Status st;
    {
        PlistOutput out(fd, path, options.saveCompressed);
        st = writePlistText(plist, out, lists);
    }
    if (st && ::fsync(fd) != 0) st = saveError(path, errno);
    if (::close(fd) != 0 && st) st = saveError(path, errno);
    if (st) st = checkFault("temporary-written", path);
    if (st) st = swapIntoPlace(temp, path);
    if (!st) ::unlink(temp.c_str());
    return st;
}

fnd::Result<fnd::Value> readNativeDocumentData(std::string_view bytes, std::string_view name, NativeReadInfo* info) {
    if (bytes.empty()) return nativeDocumentReadError(name, "it is empty");
    if (hasZipMagic(bytes)) return readZipDocument(bytes, name, info);
    bool compressed = false;
    auto raw = maybeDecompress(bytes, name, &compressed);
    if (!raw) return raw.error();
    if (compressed && hasZipMagic(*raw)) return nativeDocumentReadError(name, "it is not a ZorvDravel document");
    auto plist = parseDocumentPropertyList(*raw, name, info);
    if (!plist) return plist;
    if (info) {
        info->fileType = NativeFileTypeSingleFile;
        info->compressed = compressed;
    }
    // A single file carries its images inline; a file name here has nowhere to point.
    return internalizeImages(*plist, name, [](const std::string&) -> fnd::Result<std::string> {
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadNoSuchFileError, "no package");
    });
}

static fnd::Result<fnd::Value> readNativeDocumentAt(const std::string& path, NativeReadInfo* info);

fnd::Result<fnd::Value> readNativeDocument(const std::string& path, NativeReadInfo* info) {
    auto result = readNativeDocumentAt(path, info);
    if (readFaultInjector()) readFaultInjector()(path);
    return result;
}

static fnd::Result<fnd::Value> readNativeDocumentAt(const std::string& path, NativeReadInfo* info) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return openError(path, fnd::Error::posix(errno, path));
    if (S_ISDIR(st.st_mode)) {
        std::string folder = path;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        auto bytes = readPackageMember(folder, PackagePropertyListName);
        if (!bytes && bytes.error().domain == MemberErrorDomain)
            return nativeDocumentReadError(path, bytes.error().localizedDescription);
        if (!bytes) return nativeDocumentReadError(path, "its package holds no document data");
        bool compressed = false;
        auto raw = maybeDecompress(*bytes, path, &compressed);
        if (!raw) return raw.error();
        auto plist = parseDocumentPropertyList(*raw, path, info);
        if (!plist) return plist;
        if (info) {
            info->fileType = NativeFileTypePackage;
            info->compressed = compressed;
        }
        return internalizeImages(*plist, path, [&](const std::string& member) { return readPackageMember(folder, member); });
    }
    // A device never ends and a FIFO blocks: only a regular file is a document.
    if (!S_ISREG(st.st_mode)) return nativeDocumentReadError(path, "it is not a regular file");
    auto bytes = readWholeFile(path);
    if (!bytes) return openError(path, bytes.error());
    return readNativeDocumentData(*bytes, path, info);
}
