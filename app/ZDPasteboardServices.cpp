// The canvas view's pasteboard commands, with the renderer that makes the
// images of copied graphics and the SVG importer, installed at start-up.

#include "app/ZDPasteboardServices.h"

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelSVG/SVGImporter.h"
#include "ZorvBase/ZBLoadAction.h"
#include "control.subproj/DravelWindowController.h"
#include "helpers.subproj/GraphicViewPasteboard.h"

std::optional<std::string> renderPasteboardImage(const GraphicViewPasteboard::RenderRequest& request) {
    ZDGraphic2Image renderer(request.graphics, request.model);
    renderer.setScale(request.scale);
    renderer.setBackgroundColor(request.backgroundColor);
    renderer.setDrawBackground(request.drawBackground);
    renderer.setIgnorePrintableSetting(true);
    auto data = renderer.dataRepresentationOfType(request.exportType);
    if (!data || data->empty()) return std::nullopt;
    return std::string(data->begin(), data->end());
}

void installPasteboardServices() {
    GraphicViewPasteboard::setImageRenderer(renderPasteboardImage);
    GraphicViewPasteboard::setSVGImporter([](const std::string& data, ZDModel& model, std::vector<std::string>* problems) {
        SVGImporter importer(&model, false);
        importer.importData(data);
        if (problems) *problems = importer.problems();
        return importer.importedGraphics();
    });
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    // Files made for earlier drags are not needed any more.
    GraphicViewPasteboard::pruneDragFiles();
}

ZB_LOAD_ACTION("installPasteboardServices") { installPasteboardServices(); }
