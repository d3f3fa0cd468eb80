#pragma once
// The native file format's containers (FORMAT.md, "Documents" and "Packages").
//
// A drawing, stencil, template or diagram style is one property list (the
// portfolio's) plus the bytes of its images. It is stored in one of three
// forms:
//   single file         an XML property list, gzip-compressed when asked;
//                       image bytes travel inside the property list
//   package             a folder holding "data.plist" and the image files
//   zipped single file  a zip archive with the package's contents
// Reading detects the form from the content (gzip or zip magic, XML or binary
// property list, folder), never from the name.
//
// Writes are atomic: the new contents are written completely beside the
// target and then swapped in with one rename, so a failed save leaves the
// previous file or folder as it was.

#include <functional>
#include <string>
#include <string_view>

#include "foundation/PropertyList.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

// Values of `preferredFileType`.
enum NativeFileType : int {
    NativeFileTypeSingleFile = 0,
    NativeFileTypePackage = 2,
    NativeFileTypeZippedSingleFile = 4,
};

// Top-level keys of the document property list written here.
inline constexpr const char* FormatVersionKey = "FormatVersion";
inline constexpr const char* CreatorKey = "Creator";
inline constexpr const char* LastModifierKey = "LastModifier";
inline constexpr const char* CreationDateKey = "CreationDate";
inline constexpr const char* ModificationDateKey = "ModificationDate";
inline constexpr const char* ReadOnlyKey = "ReadOnly";
inline constexpr const char* WindowInfoKey = "WindowInfo";
inline constexpr const char* ExportSettingsKey = "ExportSettings";
// Inside each entry of the image list: the image bytes (single file), or the
// name of the image's file in the package or archive.
inline constexpr const char* ImageDataKey = "Data";
inline constexpr const char* ImageFileNameKey = "FileName";
inline constexpr const char* ImageExtensionKey = "Extension";

// The property list's file inside a package or archive.
inline constexpr const char* PackagePropertyListName = "data.plist";

// The version this code writes, and the newest major version it reads.
inline constexpr int NativeFormatMajorVersion = 1;
inline constexpr int NativeFormatMinorVersion = 0;

struct NativeWriteOptions {
    int preferredFileType = NativeFileTypeSingleFile;
    // gzip the single file (or the property list of a package).
    bool saveCompressed = false;
    // Linked images (entries with a "LinkedPath" and no bytes) are read from
    // their files and stored in the document; the link is dropped.
    bool copyLinkedImages = false;
};

struct NativeReadInfo {
    int fileType = NativeFileTypeSingleFile;
    bool compressed = false;
    int majorVersion = 0;
    int minorVersion = 0;
};

// Writes the document property list (with its image list entries holding their
// bytes under ImageDataKey) at path in the form asked for. FormatVersionKey is
// set by the writer. On failure nothing at path has changed.
fnd::Status writeNativeDocument(const fnd::Value& plist, const std::string& path, const NativeWriteOptions& options);

// The same with the long arrays made as they are written: plist holds
// stand-ins that producer.array replaces (see fnd::writeXMLPropertyListStream),
// so neither the whole list nor its whole text is ever held. check runs once
// the text is complete, before the file is swapped in: a failure abandons the
// write and is answered.
struct NativeStreamedLists {
    fnd::XMLArrayProducer producer;
    std::function<fnd::Status()> check;
};
fnd::Status writeNativeDocument(const fnd::Value& plist, const std::string& path, const NativeWriteOptions& options,
                                const NativeStreamedLists* lists);

// Reads a document in any form. The answer's image list entries hold their
// bytes under ImageDataKey whatever the form was. Damaged, truncated or
// too-new files answer an error that names the file and the problem.
fnd::Result<fnd::Value> readNativeDocument(const std::string& path, NativeReadInfo* info = nullptr);
// The same for bytes in memory (a single file or a zip archive); name is used in messages.
fnd::Result<fnd::Value> readNativeDocumentData(std::string_view bytes, std::string_view name, NativeReadInfo* info = nullptr);

// Whether the document property list is one this code reads (a dictionary
// of a format version it knows); fills in info's versions.
fnd::Status checkNativeDocumentVersion(const fnd::Value& plist, std::string_view name, NativeReadInfo* info = nullptr);
// Runs the read fault injector (below) for a document read by other means
// than readNativeDocument.
void noteNativeDocumentRead(std::string_view path);

// The error for a document whose contents are damaged: "The file “name”
// could not be opened because <reason>."
fnd::Error nativeDocumentReadError(std::string_view path, std::string_view reason);
// In the user information of the error of a document saved in a newer format
// than this code reads (and only there): the format version the file names.
inline constexpr const char* NewerFormatVersionErrorKey = "NewerFormatVersion";

// gzip helpers (also used for compressed package property lists).
fnd::Result<std::string> gzipCompress(std::string_view bytes);
fnd::Result<std::string> gzipDecompress(std::string_view bytes);
// The same, failing with FileReadTooLargeError once the output passes limit bytes.
fnd::Result<std::string> gzipDecompress(std::string_view bytes, std::size_t limit);
bool hasGzipMagic(std::string_view bytes);
bool hasZipMagic(std::string_view bytes);

// Test hook: called at named steps of a save ("temporary-written" after the
// new contents are complete, just before they replace the old ones). A failed
// status aborts the save there; a POSIX error stands for a system call that
// failed with that errno, and is reported as such. Pass an empty function to
// remove it.
void setNativeWriteFaultInjector(std::function<fnd::Status(std::string_view step)> injector);

// Test hook: called with the path each time a document's contents have been
// read, before they are returned; it may throw to stand for a failed
// allocation. Pass an empty function to remove it.
void setNativeReadFaultInjector(std::function<void(std::string_view path)> injector);

// The error for a document that could not be read for want of memory
// (std::bad_alloc or std::length_error caught where a document is opened).
fnd::Error nativeDocumentOutOfMemoryError(std::string_view path);
