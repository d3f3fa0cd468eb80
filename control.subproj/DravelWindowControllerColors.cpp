// The document window and the shared colour panel: the toggle command, and
// hiding the panel while the window presents.

#include "control.subproj/DravelWindowController.h"
#include "kit/ColorPanel.h"

void DravelWindowController::toggleFrontColorPanel(kit::Object*) {
    kit::ColorPanel& panel = kit::ColorPanel::shared();
    if (panel.isVisible()) panel.orderOut(nullptr);
    else panel.orderFrontPanel();
}

void DravelWindowController::hideColorPanelForPresentation() {
    wasShowingColorPicker_ = kit::ColorPanel::isSharedColorPanelVisible();
    if (wasShowingColorPicker_) kit::ColorPanel::shared().orderOut(nullptr);
}

void DravelWindowController::restoreColorPanelAfterPresentation() {
    if (wasShowingColorPicker_) kit::ColorPanel::shared().orderFrontPanel();
}
