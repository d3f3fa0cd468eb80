// The providers' base: default drop answers and the canvas drops; the
// presentation-mode provider.
#include "sidebar/SidebarLogicProvider.h"

#include <algorithm>
#include <cstdio>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelStructureEditing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "sidebar/ZDCanvasController.h"

namespace {

// Selects the canvases' rows (the first one current), the rows brought up
// to date with the canvas list first.
void showSelected(ZDCanvasOutlineView& outline, const std::vector<ZDModel*>& canvases) {
    if (canvases.empty()) return;
    DravelViewModel* vm = outline.controller() ? outline.controller()->viewModel() : nullptr;
    if (vm && canvases.front()->portfolio() == vm->portfolio())
        vm->setCurrentModel(canvases.front()->shared_from_this());
    outline.reloadData();
    outline.selectItems(canvases, {});
}

}  // namespace

kit::DragOperation SidebarLogicProvider::validateDrop(ZDCanvasOutlineView&, kit::DraggingInfo&, kit::OutlineItem, long,
                                                      ZDPortfolio*) {
    return kit::DragOperationNone;
}

bool SidebarLogicProvider::acceptDrop(ZDCanvasOutlineView&, kit::DraggingInfo&, kit::OutlineItem, long, ZDPortfolio*) {
    std::printf("acceptDrop not yet implemented for %s\n", description().c_str());
    std::fflush(stdout);
    return false;
}

kit::DragOperation SidebarLogicProvider::validateCanvasDrop(const std::vector<ZDModel*>& canvases,
                                                            ZDCanvasOutlineView& outline, kit::OutlineItem item,
                                                            long childIndex, ZDPortfolio* target, bool move) {
    if (childIndex < 0) {
        // Onto a row: the top of the list (onto a canvas row other than the
        // first, the sidebar then puts it after that canvas).
        outline.setDropItem(nullptr, 0);
    } else if (item) {
        ZDModel* m = outline.canvasOfItem(item);
        if (m) {
            // Onto or between the rows of a canvas: just after that canvas.
            ZDPortfolio* p = m->portfolio();
            const long k = p ? std::max(0L, p->indexOfModel(m)) : 0;
            outline.setDropItem(nullptr, k + 1);
        } else {
            outline.setDropItem(nullptr, 1);
        }
    }
    // Between top-level rows the proposed place stands.
    if (canvases.empty()) return kit::DragOperationNone;
    ZDPortfolio* source = canvases.front()->portfolio();
    if (!source || source != target) return kit::DragOperationCopy;
    return move ? kit::DragOperationMove : kit::DragOperationCopy;
}

bool SidebarLogicProvider::acceptCanvasDrop(const std::vector<ZDModel*>& canvases, ZDPortfolio* target,
                                            long childIndex, bool move, ZDCanvasOutlineView& outline) {
    if (!target || canvases.empty()) return false;
    fnd::UndoManager* um = target->undoManager();
    const std::size_t count = target->models().size();
    const std::size_t dropIndex = static_cast<std::size_t>(std::clamp<long>(childIndex, 0, static_cast<long>(count)));
    if (move && canvases.front()->portfolio() == target) {
        // The canvases of this document, in dragged order, go in at the drop
        // point among the others: the list they make is reached by moving
        // each canvas to its final place, front to back.
        std::vector<ZDModel*> moving;
        for (ZDModel* m : canvases)
            if (m->portfolio() == target && std::find(moving.begin(), moving.end(), m) == moving.end())
                moving.push_back(m);
        std::vector<ZDModel*> final;
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            ZDModel* m = target->models()[i].get();
            if (i < dropIndex && std::find(moving.begin(), moving.end(), m) == moving.end()) ++at;
            if (std::find(moving.begin(), moving.end(), m) == moving.end()) final.push_back(m);
        }
        final.insert(final.begin() + static_cast<long>(at), moving.begin(), moving.end());
        for (std::size_t j = 0; j < final.size(); ++j) target->moveModel(final[j], j, um);
        if (um) um->setActionName(fnd::localizedString("Move Canvas", {}, nullptr, "Move Canvas"));
        showSelected(outline, moving);
        return true;
    }
    // A copy: the masters the canvases show come along (each once), then the canvases.
    ZDCanvasCopier copier(*target);
    std::vector<ZDModel*> masters;
    for (ZDModel* m : canvases)
        for (const auto& clone : m->sharedLayers())
            if (ZDModel* master = clone->masterModel().get();
                master && std::find(masters.begin(), masters.end(), master) == masters.end())
                masters.push_back(master);
    for (ZDModel* master : masters)
        if (master->portfolio() != target) copier.duplicateModel(*master, target->masterModels().size(), true, um);
    std::vector<ZDModel*> copies;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (auto copy = copier.duplicateModel(**it, dropIndex, false, um)) copies.insert(copies.begin(), copy.get());
    showSelected(outline, copies);
    if (um) {
        const char* key = canvases.size() > 1 ? "Copy Canvases" : "Copy Canvas";
        um->setActionName(fnd::localizedString(key, {}, nullptr, key));
    }
    return true;
}

long PresentationModeSidebarLogicProvider::numberOfChildrenOfItem(ZDCanvasOutlineView& outline,
                                                                  kit::OutlineItem item) {
    if (!item) return static_cast<long>(models().size());
    if (outline.kindOfItem(item) != ZDSidebarItemKind::Canvas) return 0;
    long n = 0;
    for (const auto& l : kit::itemAs<ZDModel>(item)->artboardLayers())
        if (l->isVisible()) ++n;
    return n;
}
