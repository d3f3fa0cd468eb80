// The window's outline commands: new topics related to the selected ones, and
// the selected topics indented under the sibling before them or outdented
// beside their parent, on the current canvas. The sidebar carries them out.
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/DravelWindowController.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineCommands.h"

namespace {

// The sidebar's outline commands, the ones its Outline view and the canvas's
// menus use: one path, one undo step, the new topic selected in its row.
void sendToSidebar(DravelWindowController& wc, const char* action) {
    ZDCanvasController* cc = wc.canvasController();
    if (!cc || !wc.canEditOutlineOfSelection()) return;
    performOutlineCommand(*cc, action);
}

}  // namespace

bool DravelWindowController::canEditOutlineOfSelection() const {
    ZDModel* model = currentModel();
    ZDPortfolio* p = portfolio();
    if (!model || (p && p->readOnly())) return false;
    for (const auto& g : selection())
        if (g && !g->isLineGraphic() && g->model() == model) return true;
    return false;
}

void DravelWindowController::addChild(kit::Object*) { sendToSidebar(*this, "addChildren:"); }
void DravelWindowController::addSibling(kit::Object*) { sendToSidebar(*this, "addSiblings:"); }
void DravelWindowController::addParent(kit::Object*) { sendToSidebar(*this, "addParents:"); }
void DravelWindowController::addSpouse(kit::Object*) { sendToSidebar(*this, "addSpouses:"); }
void DravelWindowController::addAunt(kit::Object*) { sendToSidebar(*this, "addAunts:"); }
void DravelWindowController::indentItem(kit::Object*) { sendToSidebar(*this, "indentTopics:"); }
void DravelWindowController::outdentItem(kit::Object*) { sendToSidebar(*this, "outdentTopics:"); }
