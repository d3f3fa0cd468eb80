// The outliner import: any bytes read by the converter (as XML, possibly
// compressed, and as a zipped package), then built on a canvas with every
// column mapped; each shape must have a finite frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"
#include "ZorvUnzip/ZUUnzip.h"
#include "plugins/import/tessary/TessaryReader/DPOutlinerImport.h"
#include "plugins/import/tessary/TessaryReader/ZDOutlinerXMLConverter.h"

namespace {

void build(const TYOutline& outline) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    DPOutlinerImport importer;
    importer.setModel(portfolio->addModelAtIndex(0, nullptr));
    // The default shape's empty text takes the first column; the notes take the second.
    importer.mappingDictionary()[""] = "0";
    importer.mappingDictionary()[DPOutlinerImport::localizedNotesString()] = "1";
    importer.notesColumnIdentifier = outline.noteColumn.value_or("");
    importer.loadOutlineDictionary(outline);
    importer.growCanvasForNewGraphics();
    for (const auto& g : importer.allOthers()) {
        draw::Rect f = g->frame();
        zdfuzz::check(std::isfinite(f.origin.x) && std::isfinite(f.origin.y) && std::isfinite(f.size.width) &&
                          std::isfinite(f.size.height),
                      "a shape's frame is finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        ZDOutlinerXMLConverter converter;
        if (auto outline = converter.loadXMLRepresentation(bytes)) build(*outline);
    }
    if (auto package = ZUUnzip::unzippedFileWrapper(bytes, "fuzz.tyxline")) {
        ZDOutlinerXMLConverter converter;
        if (auto outline = converter.loadXMLFromFileWrapper(*package)) build(*outline);
    }
    return 0;
}
