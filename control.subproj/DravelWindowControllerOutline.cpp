// The window's outline commands: new topics related to the selected ones, and
// the selected topics indented under the sibling before them or outdented
// beside their parent, on the current canvas.
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/ZDOutlineEditing.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "control.subproj/DravelWindowController.h"

namespace {

// The outline nodes of the selected graphics, from an outline taken afresh
// (sibling order follows the graphics' places, which moves change).
std::vector<ZDOutlineNode*> selectedTopics(DravelWindowController& wc, ZDModel& model) {
    std::vector<Graphic*> graphics;
    for (const auto& g : wc.selection())
        if (g && !g->isLineGraphic()) graphics.push_back(g.get());
    ZDOutlineEditing::forgetOutline(model);
    return ZDOutlineEditing::nodesForGraphics(model, graphics);
}

void createRelated(DravelWindowController& wc, int relationship) {
    ZDModel* model = wc.currentModel();
    if (!model || !wc.canEditOutlineOfSelection()) return;
    std::vector<ZDOutlineNode*> nodes = selectedTopics(wc, *model);
    if (nodes.empty()) return;
    auto made = ZDOutlineEditing::createWithRelationship(relationship, nodes, *model, model->undoManager());
    std::vector<std::shared_ptr<Graphic>> graphics;
    for (const auto& n : made)
        if (n->graphic() && n->graphic()->model() == model) graphics.push_back(n->graphic());
    if (!graphics.empty()) wc.setSelection(graphics);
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

void DravelWindowController::addChild(kit::Object*) { createRelated(*this, ZDOutlineEditing::Child); }
void DravelWindowController::addSibling(kit::Object*) { createRelated(*this, ZDOutlineEditing::Sibling); }
void DravelWindowController::addParent(kit::Object*) { createRelated(*this, ZDOutlineEditing::Parent); }
void DravelWindowController::addSpouse(kit::Object*) { createRelated(*this, ZDOutlineEditing::Spouse); }
void DravelWindowController::addAunt(kit::Object*) { createRelated(*this, ZDOutlineEditing::Aunt); }

void DravelWindowController::indentItem(kit::Object*) {
    ZDModel* model = currentModel();
    if (!model || !canEditOutlineOfSelection()) return;
    ZDOutlineEditing::indentNodes(selectedTopics(*this, *model), *model);
}

void DravelWindowController::outdentItem(kit::Object*) {
    ZDModel* model = currentModel();
    if (!model || !canEditOutlineOfSelection()) return;
    ZDOutlineEditing::outdentNodes(selectedTopics(*this, *model), *model);
}
