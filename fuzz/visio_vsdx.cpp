// Zipped Visio packages: the package reader never crashes, leaks or runs
// away, whatever the bytes; what it writes is Visio XML the reader takes,
// as a drawing, or as a stencil (masters laid out) when the input's size is odd.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "FuzzSupport.h"
#include "foundation/FileTypes.h"
#include "iPad/Import/DPVisioXMLImporter.h"
#include "package/DPVisioPackageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        DPVisioXMLImporter::setResourceFolder(ZD_VISIO_RESOURCES);
        return true;
    }();
    (void)ready;
    // Small limits: a package that claims more is refused, not read.
    vsdx::Limits limits;
    limits.maxPartSize = 4u << 20;
    limits.maxTotalSize = 16u << 20;
    auto xml = vsdx::visioXMLFromPackage(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    if (!xml) return 0;
    try {
        const char* type = size % 2 ? fnd::TypeVisioXMLStencil : fnd::TypeVisioXML;
        auto outcome = DPVisioXMLImporter::portfolioFromVisioXMLData(*xml, type);
        zdfuzz::check(outcome.portfolio != nullptr, "an import always answers contents");
        zdfuzz::check(!outcome.parseError, "the package reader writes well-formed XML");
    } catch (const std::runtime_error&) {
        // A drawing that needs style sheet 0 and has none: refused, as the filter does.
    }
    return 0;
}
