/*
 * Adapts the general document window to stencils by putting a condition before three inherited
 * behaviours and otherwise passing the call on to the base class.
 */
#include "app/ZDPaletteEditorWindowController.h"

#include "app/ZDAbstractDocument.h"
#include "kit/Menu.h"
#include "kit/Storyboard.h"

void ZDPaletteEditorWindowController::registerStoryboardController() {
    kit::Storyboard::registerController(DravelWindowController::StoryboardName, StoryboardIdentifier,
                                        [] { return std::make_unique<ZDPaletteEditorWindowController>(); });
}

void ZDPaletteEditorWindowController::showWindow(kit::Object* sender) {
    // With no document, or one of another class, the cast gives null and the window is not shown.
    auto* doc = dynamic_cast<ZDAbstractDocument*>(document());
    if (doc && doc->shouldEditPalette()) DravelWindowController::showWindow(sender);
}

void ZDPaletteEditorWindowController::synchronizeWindowTitleWithDocumentName() {
    if (isWindowLoaded()) DravelWindowController::synchronizeWindowTitleWithDocumentName();
}

bool ZDPaletteEditorWindowController::validateMenuItem(kit::MenuItem& item) {
    const std::string& action = item.action().name();
    // Refused here before the base class is asked; other items get its answer.
    if (action == "newWorksheet:" || action == "duplicateWorksheet:") return false;
    return DravelWindowController::validateMenuItem(item);
}
