// The Diagram! import: any bytes read as a DiagramText into a canvas and as
// an archived bitmap, without crashing, leaking or running long.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"
#include "plugins/import/diagram/DiagramReader/ZDDiagramFilter.h"
#include "plugins/import/diagram/DiagramReader/ZDImageUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDDiagramFilter filter;
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    (void)filter.importText(bytes, zdfuzz::scratchFolder().string());
    (void)ZDImageUnarchiver(bytes).attemptToReadImage();
    return 0;
}
