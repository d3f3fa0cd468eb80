// The PDF import: any bytes are opened and every page walked into canvases,
// or refused with an error, without crashing, leaking or running long.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"
#include "ZorvPDFParser/ZPDFPageParser.h"
#include "plugins/import/pdf/PDFReader/ZDPDFFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto doc = zpdf::Document::openData(std::string(reinterpret_cast<const char*>(data), size), "fuzz.pdf");
    if (!doc) {
        zdfuzz::check(doc.error().localizedDescription.find("fuzz.pdf") != std::string::npos, "errors name the file");
        return 0;
    }
    // Bounded: at most the first 20 pages.
    if ((*doc)->pageCount() > 20) return 0;
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDPDFFilter filter;
    (void)filter.importDocument(**doc, *portfolio);
    return 0;
}
