/*
 * Carries graphics between a canvas and a property list or pasteboard by way of a
 * PasteboardHelper. The reading functions first unload into the helper and then ask that same
 * helper for the graphics it gathered.
 */
#include "app/ZDModelPasteboard.h"

#include "DravelShapes/ModelNotifications.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Pasteboard.h"

fnd::Value ZDModelPropertyListForGraphics(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics) {
    return PasteboardHelper::pasteboardHelper()->propertyListForGraphics(graphics, &model);
}

std::vector<std::shared_ptr<Graphic>> ZDModelUnloadFromPropertyList(ZDModel& model, const fnd::Value& plist) {
    // The helper is held in a variable because the result is fetched from it after unloading.
    auto helper = PasteboardHelper::pasteboardHelper();
    helper->unloadFromPropertyList(plist, nullptr, &model, false, false, false);
    return helper->graphics();
}

void ZDModelLoadGraphicsOntoPasteboard(const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Pasteboard& pasteboard) {
    // The type is declared before the helper loads the graphics.
    pasteboard.declareTypes({GraphicsPasteboardType}, nullptr);
    PasteboardHelper::pasteboardHelper()->loadGraphics(graphics, std::nullopt, 1.0, pasteboard);
}

std::vector<std::shared_ptr<Graphic>> ZDModelUnloadGraphicsFromPasteboard(ZDModel& model, kit::Pasteboard& pasteboard) {
    auto helper = PasteboardHelper::pasteboardHelper();
    helper->unloadFromPasteboard(pasteboard, &model, false);
    return helper->graphics();
}
