// The SVG importer: any bytes parse and build without crashing, and what
// is made is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "DravelSVG/SVGImporter.h"
#include "DravelShapes/Graphic.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    SVGImporter importer;
    const bool made = importer.importData(text);
    zdfuzz::check(made == !importer.importedGraphics().empty(), "success means graphics");
    for (const auto& g : importer.importedGraphics()) {
        const draw::Rect f = g->frame();
        zdfuzz::check(std::isfinite(f.origin.x) && std::isfinite(f.origin.y) && std::isfinite(f.size.width) &&
                          std::isfinite(f.size.height),
                      "frames are finite");
    }
    return 0;
}
