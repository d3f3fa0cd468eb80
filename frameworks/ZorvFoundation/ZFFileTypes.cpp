/*
 * Asks for the type of the file itself first and falls back to the path's extension when that
 * gives no answer.
 */
#include "ZorvFoundation/ZFFileTypes.h"

#include "foundation/FileTypes.h"

std::string ZFUTIForFileExtensionPreferringNative(std::string_view extension) {
    return fnd::typeForExtensionPreferringNative(extension);
}

std::string ZFUTIForFileURLPreferringNative(const std::string& pathOrURL) {
    auto t = fnd::typeForFile(pathOrURL, /*preferNative=*/true);
    if (t) return *t;
    return fnd::typeForExtensionPreferringNative(fnd::pathExtension(pathOrURL));
}
