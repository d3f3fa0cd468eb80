// The pasteboard types the canvas view takes from drags and pastes.

#include <string>
#include <vector>

#include "DravelShapes/ModelNotifications.h"
#include "canvas/GraphicView.h"
#include "kit/FilePromise.h"
#include "kit/Pasteboard.h"

namespace {

// The image types the image code reads, as type identifiers.
const char* const kImageTypes[] = {kit::PasteboardTypePNG, kit::PasteboardTypeJPEG, kit::PasteboardTypeTIFF,
                                   kit::PasteboardTypeGIF, kit::PasteboardTypeBMP,  kit::PasteboardTypePDF};

// The type under which a drag carries the contents of a file of type.
std::string fileContentsType(const std::string& type) { return "com.zorvworks.kit.file-contents." + type; }

}  // namespace

const std::vector<std::string>& GraphicView::graphicViewPasteboardTypes() {
    static const std::vector<std::string> types = [] {
        std::vector<std::string> t = {GraphicsPasteboardType, GraphicStyleType, kit::PasteboardTypeColor,
                                      kit::PasteboardTypeFileURL, kit::PasteboardTypeURLWithTitle,
                                      kit::PasteboardTypeURL};
        for (const char* image : kImageTypes) t.push_back(fileContentsType(image));
        for (const char* image : kImageTypes) t.push_back(image);
        t.push_back(kit::PasteboardTypeSVG);
        // What the canvas's text editor reads.
        t.push_back(kit::PasteboardTypeRTF);
        t.push_back(kit::PasteboardTypeString);
        // Files another program writes when they are dropped.
        t.push_back(kit::PasteboardTypeFilePromise);
        return t;
    }();
    return types;
}

void GraphicView::registerForDragTypes() { registerForDraggedTypes(graphicViewPasteboardTypes()); }
