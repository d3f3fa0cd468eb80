#pragma once
// What an export produces before it is written: a regular file's bytes or a
// folder of named entries, with the name the file would like to have, and
// the file handling the export operations share: free names, names cut to
// the file system's limit, writing a result beside its destination and
// renaming it over, and moving a finished export into place.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "foundation/Value.h"

struct ExportFileWrapper {
    // A named entry of a folder.
    struct Entry;

    std::string preferredFilename;
    bool isDirectory = false;
    fnd::Bytes contents;          // a regular file
    std::vector<Entry> children;  // a folder

    static ExportFileWrapper regularFile(fnd::Bytes bytes, std::string name = {});
    static ExportFileWrapper folder(std::vector<Entry> entries);
};

struct ExportFileWrapper::Entry {
    std::string name;
    ExportFileWrapper wrapper;
};

inline ExportFileWrapper ExportFileWrapper::regularFile(fnd::Bytes bytes, std::string name) {
    ExportFileWrapper w;
    w.contents = std::move(bytes);
    w.preferredFilename = std::move(name);
    return w;
}

inline ExportFileWrapper ExportFileWrapper::folder(std::vector<Entry> entries) {
    ExportFileWrapper w;
    w.isDirectory = true;
    w.children = std::move(entries);
    return w;
}

namespace exportfiles {

// A name of 253 characters or more cut to 250, and any name cut to 255
// bytes of UTF-8; both cuts fall on a character boundary and keep the
// extension.
std::string fileSystemSafeName(const std::string& name);
// A path derived from path under which nothing exists yet ("name 2.ext", ...).
fnd::Result<std::string> uniqueFilenameFromName(const std::string& path);
// Writes the wrapper at path (a file, or a folder and its entries) as is.
fnd::Status writeWrapper(const ExportFileWrapper& wrapper, const std::string& path);
// Writes the wrapper beside path and renames it over whatever is there, so
// a failure keeps the old item.
fnd::Status writeWrapperReplacing(const ExportFileWrapper& wrapper, const std::string& path);
// Puts the item at from in place of to: moved (or copied across file
// systems) to a temporary name beside to, then renamed over it; a failure
// keeps the old item at to. from is removed once the item is in place.
fnd::Status moveItemReplacing(const std::string& from, const std::string& to);
// Removes a file or a folder tree; nothing there is no failure.
fnd::Status removeItem(const std::string& path);
// A new private folder under the temporary directory (mkdtemp).
fnd::Result<std::string> makePrivateTemporaryFolder(const std::string& prefix);

}  // namespace exportfiles
