// The Diagram! import: any bytes read as a DiagramText into a canvas, as
// an archived bitmap and as a colour list, without crashing, leaking or running long.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"
#include "plugins/import/diagram/DiagramReader/ZDColorListUnarchiver.h"
#include "plugins/import/diagram/DiagramReader/ZDDiagramFilter.h"
#include "plugins/import/diagram/DiagramReader/ZDImageUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDDiagramFilter filter;
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    (void)filter.importText(bytes, zdfuzz::scratchFolder().string());
    (void)ZDImageUnarchiver(bytes).attemptToReadImage();
    // As a colour list, and the text again with the colours it gives.
    auto colours = ZDColorListUnarchiver(bytes).attemptToReadColors();
    if (colours && !colours->empty()) {
        ZDDiagramFilter coloured;
        coloured.setModel(portfolio->addModelAtIndex(1, nullptr));
        coloured.setColorList(colours);
        (void)coloured.importText(bytes, zdfuzz::scratchFolder().string());
    }
    return 0;
}
