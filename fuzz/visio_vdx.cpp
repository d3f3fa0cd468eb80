// Visio XML documents: the import never crashes, leaks or runs away, whatever
// the bytes; read as a drawing, or as a stencil when the input's size is odd.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "FuzzSupport.h"
#include "foundation/FileTypes.h"
#include "iPad/Import/DPVisioXMLImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        DPVisioXMLImporter::setResourceFolder(ZD_VISIO_RESOURCES);
        return true;
    }();
    (void)ready;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const char* type = size % 2 ? fnd::TypeVisioXMLStencil : fnd::TypeVisioXML;
    try {
        auto outcome = DPVisioXMLImporter::portfolioFromVisioXMLData(bytes, type);
        zdfuzz::check(outcome.portfolio != nullptr, "an import always answers contents");
    } catch (const std::runtime_error&) {
        // A document that needs style sheet 0 and has none: refused, as the filter does.
    }
    return 0;
}
