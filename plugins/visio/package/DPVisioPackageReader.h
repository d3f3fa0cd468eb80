#pragma once
// DPVisioPackageReader: reads a zipped Visio XML package (.vsdx, .vssx, .vstx
// and their macro forms) and writes the same drawing as one Visio 2003 XML
// document, so the XML reader imports it with its style sheets, masters,
// layers and glue. The package's relationships lead from the document part
// to the pages and masters; every part is read once, its size checked
// before it is inflated, and the whole read stays within fixed limits.
// Macros and other parts are never looked at.

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/Result.h"

namespace vsdx {

struct Limits {
    std::size_t maxPartSize = 64u << 20;     // one part, inflated
    std::size_t maxTotalSize = 256u << 20;   // all parts read, inflated, and the XML written
    std::size_t maxEntries = 50000;          // entries in the archive
    std::size_t maxRatio = 1100;             // inflated size per compressed byte (deflate's limit is ~1032)
};

// The package's drawing as Visio 2003 XML; an error names what is wrong
// (PackageErrorDomain, code 1).
fnd::Result<std::string> visioXMLFromPackage(std::string_view bytes, const Limits& limits = {});

inline constexpr const char* PackageErrorDomain = "VisioPackage";

}  // namespace vsdx
