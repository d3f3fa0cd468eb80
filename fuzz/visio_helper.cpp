// The Visio helper's conversion: whatever bytes libvisio is handed, the
// painter never crashes or runs away, and what it writes is well-formed XML
// that the plug-in's XML reader takes. (libvisio itself is not instrumented.)
#include <librevenge-stream/librevenge-stream.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "FuzzSupport.h"
#include "ZorvFoundation/ZFXMLParser.h"
#include "foundation/FileTypes.h"
#include "helper/VisioConversion.h"
#include "iPad/Import/DPVisioXMLImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        DPVisioXMLImporter::setResourceFolder(ZD_VISIO_RESOURCES);
        return true;
    }();
    (void)ready;
    librevenge::RVNGStringStream input(data, static_cast<unsigned>(size));
    std::string xml, reason;
    const bool stencil = size % 2 == 1;
    if (!convertVisioDocument(input, stencil, xml, reason)) return 0;
    ZFXMLParserTarget ignore;
    zdfuzz::check(ZFXMLParser(ZFXMLWhitespaceBehavior(), ignore).parseData(xml).ok(), "the helper writes well-formed XML");
    try {
        auto outcome = DPVisioXMLImporter::portfolioFromVisioXMLData(xml, stencil ? fnd::TypeVisioXMLStencil : fnd::TypeVisioXML);
        zdfuzz::check(outcome.portfolio && !outcome.parseError, "the converted drawing reads");
    } catch (const std::runtime_error&) {
    }
    return 0;
}
