#pragma once
// Unpacking zip archives into file wrappers.

#include <string_view>

#include "ZorvFoundation/ZFFileWrapper.h"
#include "foundation/Result.h"

inline constexpr const char* ZorvUnzipErrorDomain = "ZorvUnzipErrorDomain";
enum : long {
    ZorvUnzipNotAnArchiveError = 1012,   // the bytes are no zip archive
    ZorvUnzipDamagedArchiveError = 1013, // an entry could not be read
    ZorvUnzipTooLargeError = 1014,       // past the limits
    ZorvUnzipUnsafeNameError = 1015,     // an entry name outside the archive
};

class ZUUnzip {
public:
    // The archive's contents as a folder named filename. An archive holding
    // one folder and nothing else is that folder (a zipped package).
    static fnd::Result<ZFFileWrapper> unzippedFileWrapper(std::string_view bytes, const std::string& filename,
                                                          const ZFFileWrapperLimits& limits = {});
    // The same for a regular-file wrapper; a directory fails as no archive.
    static fnd::Result<ZFFileWrapper> unzippedFileWrapper(const ZFFileWrapper& file,
                                                          const ZFFileWrapperLimits& limits = {});
};
