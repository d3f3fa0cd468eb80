// The font panel's commands on the main window's inspectable graphics, and
// showing the panel.

#include "DravelShapes/Graphic.h"
#include "ZorvAppKit/ZAWindowCascade.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDDocumentController.h"
#include "control.subproj/DravelWindowController.h"
#include "helpers.subproj/FontHelper.h"
#include "kit/ColorWell.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"

namespace {

constexpr const char* FontPanelFrameName = "ZDFontPanel";

// New windows cascade clear of the font panel while it shows (once the
// cascade is told to avoid it).
const bool gFontPanelFrameInstalled = [] {
    ZAWindowCascade::setFontPanelFrameProvider([]() -> std::optional<draw::Rect> {
        kit::FontManager& manager = kit::FontManager::shared();
        if (!manager.isFontPanelVisible()) return std::nullopt;
        kit::FontPanel* panel = manager.fontPanel(false);
        if (!panel) return std::nullopt;
        return panel->frame();
    });
    return true;
}();

fnd::UndoManager* undoManagerOfFirst(const DravelAppDelegate::Graphics& graphics) {
    return graphics.empty() || !graphics.front() ? nullptr : graphics.front()->undoManager();
}

// The main window's font helper, else a spare one.
FontHelper& mainFontHelper() {
    if (DravelWindowController* wc = ZDDocumentController::mainWindowController()) return wc->fontHelper();
    static FontHelper spare;
    return spare;
}

}  // namespace

void DravelAppDelegate::changeFont(kit::Object* sender) {
    if (inspectableGraphicsAreReadOnly()) return;
    auto* manager = dynamic_cast<kit::FontManager*>(sender);
    const Graphics graphics = inspectableGraphics();
    if (!manager || graphics.empty()) return;
    mainFontHelper().changeFont(*manager, graphics, undoManagerOfFirst(graphics));
}

void DravelAppDelegate::changeAttributes(kit::Object* sender) {
    if (inspectableGraphicsAreReadOnly()) return;
    auto* converter = dynamic_cast<kit::FontAttributeConverter*>(sender);
    const Graphics graphics = inspectableGraphics();
    if (!converter || graphics.empty()) return;
    mainFontHelper().changeAttributes(*converter, graphics, undoManagerOfFirst(graphics));
}

void DravelAppDelegate::changeFontColor(kit::Object* sender) {
    if (inspectableGraphicsAreReadOnly()) return;
    auto* well = dynamic_cast<kit::ColorWell*>(sender);
    const Graphics graphics = inspectableGraphics();
    if (!well || graphics.empty()) return;
    mainFontHelper().changeColor(well->color(), graphics, undoManagerOfFirst(graphics));
}

void DravelAppDelegate::showFontPanelAction(kit::Object* sender) {
    kit::FontManager& manager = kit::FontManager::shared();
    // The panel comes back where the user left it, in every session.
    if (kit::FontPanel* panel = manager.fontPanel(true); panel && panel->frameAutosaveName() != FontPanelFrameName)
        panel->setFrameAutosaveName(FontPanelFrameName);
    manager.orderFrontFontPanel(sender);
    // Asked for by its command, the panel takes the keyboard (Escape then closes it).
    if (kit::FontPanel* panel = manager.fontPanel(false)) panel->makeKeyWindow();
}
