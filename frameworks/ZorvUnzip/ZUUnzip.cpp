/*
 * Unpacks a zip archive held in memory into a tree of file wrappers, writing nothing to disk. Each
 * entry is checked for its name, depth and size against the caller's limits before its contents
 * are read, then placed under folders made on demand. The first entry that fails ends the whole
 * call with an error, so a partial tree is never returned. An archive with one top-level folder
 * yields that folder itself.
 */
#include "ZUUnzip.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Members are read in pieces of this size.
constexpr std::size_t kReadChunk = std::size_t(1) << 20;

fnd::Error unzipError(long code, std::string description) {
    return fnd::Error(ZorvUnzipErrorDomain, code, std::move(description));
}

struct ArchiveCloser {
    // Closes the archive without writing changes; it also releases the source the archive took
    // over when it opened.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The entry's path components; none when the name leaves the archive.
bool splitName(std::string_view name, std::vector<std::string>& parts) {
    parts.clear();
    // Refuses absolute names and any backslash, which some systems read as a separator.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The bound includes name.size(), so a trailing slash gives one last empty part, which is
    // dropped: "a//./b/" becomes a and b.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        // Refused wherever it stands, so "a/../b" fails although it would end up inside. The
        // caller must not use parts after a false return.
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return true;
}

// The folder at the path below root, made as needed; null when a file is in the way.
ZFFileWrapper* folderAt(ZFFileWrapper& root, const std::vector<std::string>& parts, std::size_t count) {
    ZFFileWrapper* at = &root;
    // A count of 0 returns root, the parent of a top-level file. For "a/b.txt" the caller passes
    // 1, and only folder a is looked up or made.
    for (std::size_t i = 0; i < count; ++i) {
        const ZFFileWrapper* member = at->memberNamed(parts[i]);
        if (!member) at->addFileWrapper(ZFFileWrapper::directory(parts[i]));
        else if (!member->isDirectory()) return nullptr;
        // Looked up again because a folder just added was not there the first time. The cast is
        // sound since the tree is reached from a non-const root.
        at = const_cast<ZFFileWrapper*>(at->memberNamed(parts[i]));
    }
    return at;
}

}  // namespace

fnd::Result<ZFFileWrapper> ZUUnzip::unzippedFileWrapper(std::string_view bytes, const std::string& filename,
                                                        const ZFFileWrapperLimits& limits) {
    if (bytes.size() < 4 || bytes.substr(0, 2) != "PK")
        return unzipError(ZorvUnzipNotAnArchiveError, "The file is not a zip archive.");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 means libzip neither copies nor frees the buffer, so bytes must stay valid until the
    // archive is closed at the end of this call.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return unzipError(ZorvUnzipNotAnArchiveError, "The file is not a zip archive.");
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it, and freeing it here would be a double free.
        zip_source_free(source);
        zip_error_fini(&error);
        return unzipError(ZorvUnzipNotAnArchiveError, "The file is not a zip archive.");
    }
    zip_error_fini(&error);

    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // Counts all entries, including folders and those skipped later.
    if (count < 0 || static_cast<std::size_t>(count) > limits.maximumFileCount)
        return unzipError(ZorvUnzipTooLargeError, "The archive holds too many files.");
    ZFFileWrapper root = ZFFileWrapper::directory(filename);
    std::size_t total = 0;
    std::vector<std::string> parts;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return unzipError(ZorvUnzipDamagedArchiveError, "The archive is damaged.");
        std::string_view name = st.name;
        if (!splitName(name, parts)) return unzipError(ZorvUnzipUnsafeNameError, "The archive names a file outside it.");
        // A name such as "./" has no components left and means the root itself.
        if (parts.empty()) continue;
        if (parts.size() > limits.maximumDepth) return unzipError(ZorvUnzipTooLargeError, "The archive is nested too deeply.");
        bool isFolder = name.back() == '/';
        // Folders Apple's archiver adds for resource forks carry nothing of the document.
        if (parts.front() == "__MACOSX") continue;
        // A folder entry creates its full path, a file entry only the folders above it. Archives
        // without folder entries therefore still unpack.
        ZFFileWrapper* parent = folderAt(root, parts, isFolder ? parts.size() : parts.size() - 1);
        if (!parent) return unzipError(ZorvUnzipDamagedArchiveError, "The archive is damaged.");
        if (isFolder) continue;
        // Compares with the room left: with a limit of 100 and 60 used, a claim of 50 exceeds 40
        // and is refused. Each accepted member fits that room, so total stays within the limit and
        // the subtraction cannot wrap; adding the claim to total could overflow.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > limits.maximumTotalBytes - total)
            return unzipError(ZorvUnzipTooLargeError, "The archive is too large to open.");
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file) return unzipError(ZorvUnzipDamagedArchiveError, "The archive is damaged.");
        // The header's size is only a claim: the buffer grows as bytes
        // arrive, so a lying header costs only what is really there.
        const std::size_t claimed = static_cast<std::size_t>(st.size);
        std::string contents;
        while (contents.size() < claimed) {
            const std::size_t at = contents.size();
            // A claim of 2.5 MiB is asked for as 1, 1 and 0.5 MiB when each read is filled.
            const std::size_t want = std::min(kReadChunk, claimed - at);
            contents.resize(at + want);
            zip_int64_t n = zip_fread(file.get(), contents.data() + at, want);
            // Trims the buffer to what was really read, so a short read continues from the right
            // place and a failed one adds nothing.
            contents.resize(at + static_cast<std::size_t>(std::max<zip_int64_t>(n, 0)));
            if (n <= 0) break;
        }
        // Fewer bytes than claimed means the data ended early or a read failed.
        if (contents.size() != claimed) return unzipError(ZorvUnzipDamagedArchiveError, "The archive is damaged.");
        total += contents.size();
        // A file may not take a folder's name; folderAt refuses the opposite case.
        if (const ZFFileWrapper* existing = parent->memberNamed(parts.back()); existing && existing->isDirectory())
            return unzipError(ZorvUnzipDamagedArchiveError, "The archive is damaged.");
        parent->addFileWrapper(ZFFileWrapper::regularFile(parts.back(), std::move(contents)));
    }
    // An archive of "Doc/data" returns the folder Doc under its own name, not filename. Skipped
    // __MACOSX entries never reach root, so they do not prevent this. A lone file stays inside
    // root, and an archive with no entries gives an empty folder.
    if (root.fileWrappers().size() == 1 && root.fileWrappers().begin()->second.isDirectory()) {
        // Copied out because root, which owns the folder, ends with this call.
        ZFFileWrapper only = root.fileWrappers().begin()->second;
        return only;
    }
    return root;
}

fnd::Result<ZFFileWrapper> ZUUnzip::unzippedFileWrapper(const ZFFileWrapper& file, const ZFFileWrapperLimits& limits) {
    // Folders have no bytes to read, so they get the same error as data that is not a zip.
    if (!file.isRegularFile()) return unzipError(ZorvUnzipNotAnArchiveError, "The file is not a zip archive.");
    return unzippedFileWrapper(file.regularFileContents(), file.filename(), limits);
}
