// The document window and the shared colour panel: the toggle command (the
// presentation hides and brings back the panel, ZDWindowPresentation).

#include "control.subproj/DravelWindowController.h"
#include "kit/ColorPanel.h"

void DravelWindowController::toggleFrontColorPanel(kit::Object*) {
    kit::ColorPanel& panel = kit::ColorPanel::shared();
    if (panel.isVisible()) panel.orderOut(nullptr);
    else panel.orderFrontPanel();
}
