// Dragging topics in the Outline view: a topic dropped on another topic (of
// any canvas) or on a canvas goes there with its subtree, moved within its
// window, copied from another window or without the move operation. Each
// drop is one undo step of the target's document.

#include <algorithm>
#include <set>
#include <string>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/Bundle.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/DragAndDrop.h"
#include "kit/Pasteboard.h"
#include "kit/View.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineDrops.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"
#include "sidebar/ZDSidebarDragAndDrop.h"

namespace {

using Nodes = std::vector<ZDOutlineNode*>;
using Item = OutliningSidebarLogicProvider::Item;

// The topics of the last outline drag written in this process: the
// pasteboard carries a token naming it, the graphics stay here (weakly: a
// topic deleted since the drag began is left out).
struct LastOutlineDrag {
    std::string token;
    std::vector<std::weak_ptr<Graphic>> graphics;
};
LastOutlineDrag& lastDrag() {
    static LastOutlineDrag drag;
    return drag;
}

ZDModel* canvasOf(const Graphic* g) { return g ? g->model() : nullptr; }

}  // namespace

std::vector<std::shared_ptr<Graphic>> ZDOutlineDrag::read(kit::Pasteboard& pasteboard) {
    auto data = pasteboard.dataForType(ZDPrivateOutlineDragType);
    const LastOutlineDrag& last = lastDrag();
    if (!data || last.token.empty() || *data != last.token) return {};
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& weak : last.graphics)
        if (auto g = weak.lock(); g && g->model()) out.push_back(g);
    return out;
}

bool ZDOutlineDrag::write(const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Pasteboard& pasteboard) {
    if (graphics.empty()) return false;
    static unsigned long count = 0;
    LastOutlineDrag& last = lastDrag();
    last.token = "outline drag " + std::to_string(++count);
    last.graphics.assign(graphics.begin(), graphics.end());
    pasteboard.declareTypes({ZDPrivateOutlineDragType}, nullptr);
    return pasteboard.setString(last.token, ZDPrivateOutlineDragType);
}

void ZDOutlineDrag::cleanup() { lastDrag() = {}; }

bool addGraphicsFromTessaryXML(const std::string& data, ZDModel& model) {
    if (data.empty()) return false;
    std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::bundleWithIdentifier(ZDTessaryImportBundleIdentifier);
    if (!bundle || !bundle->load()) return true;  // not installed: nothing to add
    using AddItems = bool (*)(const char*, std::size_t, ZDModel*);
    auto add = reinterpret_cast<AddItems>(bundle->functionPointerForName("zd_tessary_add_outline_items"));
    if (!add) return true;
    return add(data.data(), data.size(), &model);
}

bool ZDCanvasController::writeOutlineItems(const std::vector<kit::OutlineItem>& items, kit::Pasteboard& pasteboard) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!portfolio() || items.empty() || isReadOnly()) return false;
    std::vector<std::shared_ptr<Graphic>> graphics;
    for (kit::OutlineItem item : items) {
        if (o->kindOfItem(item) != ZDSidebarItemKind::Topic || !o->isLiveItem(item)) return false;
        graphics.push_back(o->graphicOfItem(item)->shared_from_this());
    }
    return ZDOutlineDrag::write(graphics, pasteboard);
}

kit::DragOperation ZDCanvasController::validateOutlineDrop(kit::DraggingInfo& info, kit::OutlineItem item,
                                                           long childIndex) {
    ZDPortfolio* p = portfolio();
    ZDCanvasOutlineView* o = canvasOutlineView();
    kit::Pasteboard* pb = info.draggingPasteboard();
    if (!p || !pb || isReadOnly() || !item) return kit::DragOperationNone;
    // Outliner items are copied onto a canvas: a topic row stands for its canvas.
    if (auto items = pb->dataForType(ZDOutlinerItemsPboardType); items && !items->empty()) {
        ZDModel* canvas = o->canvasOfItem(item);
        if (!canvas) return kit::DragOperationNone;
        if (item != canvas) o->setDropItem(canvas, -1);
        return kit::DragOperationCopy;
    }
    // Only topics come here: other rows' drags (plain graphics among them) are refused.
    std::vector<std::shared_ptr<Graphic>> dragged = ZDOutlineDrag::read(*pb);
    if (dragged.empty()) return kit::DragOperationNone;
    // A canvas's placeholder row stands for the canvas.
    if (o->kindOfItem(item) == ZDSidebarItemKind::Placeholder) {
        ZDModel* canvas = o->canvasOfItem(item);
        if (!canvas) return kit::DragOperationNone;
        o->setDropItem(canvas, -1);
        item = canvas;
    }
    ZDModel* first = canvasOf(dragged.front().get());
    if (!first || !first->portfolio()) return kit::DragOperationNone;
    const kit::DragOperation op = first->portfolio() == p && (info.draggingSourceOperationMask() & kit::DragOperationMove)
                                      ? kit::DragOperationMove
                                      : kit::DragOperationCopy;
    switch (o->kindOfItem(item)) {
    case ZDSidebarItemKind::Canvas:
        (void)childIndex;
        return op;
    case ZDSidebarItemKind::Topic: {
        Graphic* target = o->graphicOfItem(item);
        ZDLayer* layer = target ? target->layer() : nullptr;
        if (!target || !layer || layer->isLocked() || !layer->model()) return kit::DragOperationNone;
        // A topic cannot go into its own subtree.
        auto tree = outliningLogicProvider().outlineForModel(*layer->model());
        for (const auto& g : dragged)
            if (ZDOutlineNode* n = tree->rootNode()->descendantNodeForGraphic(g.get());
                n && (n->graphic().get() == target || n->descendantNodeForGraphic(target)))
                return kit::DragOperationNone;
        return op;
    }
    default:
        return kit::DragOperationNone;
    }
}

bool ZDCanvasController::acceptOutlineDrop(kit::DraggingInfo& info, kit::OutlineItem item, long childIndex) {
    ZDPortfolio* p = portfolio();
    ZDCanvasOutlineView* o = canvasOutlineView();
    kit::Pasteboard* pb = info.draggingPasteboard();
    if (!p || !pb || isReadOnly()) return false;
    if (auto items = pb->dataForType(ZDOutlinerItemsPboardType)) {
        ZDModel* canvas = o->canvasOfItem(item);
        if (!canvas || items->empty()) return false;
        fnd::UndoManager* um = p->undoManager();
        if (um) um->beginUndoGrouping();
        const bool added = addGraphicsFromTessaryXML(*items, *canvas);
        if (um) um->endUndoGrouping();
        doAccumulatedReloads();
        return added;
    }
    std::vector<std::shared_ptr<Graphic>> dragged = ZDOutlineDrag::read(*pb);
    ZDOutlineDrag::cleanup();
    if (dragged.empty()) return false;
    // Moved within the window and when the source allows it; copied otherwise.
    bool move = (info.draggingSourceOperationMask() & kit::DragOperationMove) != 0;
    if (kit::View* source = info.draggingSource(); move && source)
        move = source->window() == o->window();
    if (canvasOf(dragged.front().get())->portfolio() != p) move = false;

    // The target: a topic (its graphic and canvas) or a canvas.
    Graphic* targetGraphic = nullptr;
    ZDModel* target = nullptr;
    switch (o->kindOfItem(item)) {
    case ZDSidebarItemKind::Topic:
        targetGraphic = o->graphicOfItem(item);
        target = canvasOf(targetGraphic);
        break;
    case ZDSidebarItemKind::Canvas:
        target = kit::itemAs<ZDModel>(item);
        break;
    case ZDSidebarItemKind::Placeholder:
        target = o->canvasOfItem(item);
        break;
    default:
        break;
    }
    if (!target || (o->kindOfItem(item) == ZDSidebarItemKind::Topic && !targetGraphic)) return false;
    if (targetGraphic && (!targetGraphic->layer() || targetGraphic->layer()->isLocked())) return false;

    OutliningSidebarLogicProvider& provider = outliningLogicProvider();
    std::vector<Graphic*> draggedGraphics;
    for (auto& g : dragged) draggedGraphics.push_back(g.get());
    Nodes nodes = provider.nodesFor(draggedGraphics);
    if (nodes.empty()) return false;
    auto targetNode = [&]() -> ZDOutlineNode* {
        if (!targetGraphic) return nullptr;
        Nodes found = provider.nodesFor({targetGraphic});
        return found.empty() ? nullptr : found.front();
    };
    // Not into a dragged topic's own subtree.
    if (ZDOutlineNode* t = targetNode())
        for (ZDOutlineNode* n : nodes)
            if (n == t || t->isDescendantOf(n)) return false;

    fnd::UndoManager* um = p->undoManager();
    if (um) um->beginUndoGrouping();
    p->setIsAccumulatingGraphicChanges(true);
    if (move) {
        // The lines joining topics leaving their canvas to their children go with them.
        std::vector<LineGraphic*> doomed;
        for (ZDOutlineNode* n : nodes) {
            Graphic* g = n->graphic().get();
            if (!g || canvasOf(g) == target) continue;
            for (const auto& child : n->children())
                for (LineGraphic* line : OutlineStyler::allLines(g, child->graphic().get()))
                    if (std::find(doomed.begin(), doomed.end(), line) == doomed.end()) doomed.push_back(line);
            // So does its old parent's line to it, which would lead nowhere.
            if (ZDOutlineNode* parent = n->parentNode(); parent && parent->graphic())
                for (LineGraphic* line : OutlineStyler::allLines(parent->graphic().get(), g))
                    if (std::find(doomed.begin(), doomed.end(), line) == doomed.end()) doomed.push_back(line);
        }
        std::vector<std::shared_ptr<LineGraphic>> keepLines;
        for (LineGraphic* l : doomed) keepLines.push_back(std::static_pointer_cast<LineGraphic>(l->shared_from_this()));
        // Subtrees from another canvas are copied here first and leave their canvas.
        std::vector<std::shared_ptr<ZDOutlineNode>> list;
        for (ZDOutlineNode* root : ZDOutlineNode::subtreeRoots(nodes)) {
            ZDModel* from = canvasOf(root->graphic().get());
            if (!from) continue;
            if (from == target) {
                list.push_back(root->shared_from_this());
                continue;
            }
            auto copies = ZDOutlineTree::rootNodesAfterDuplicating({root}, *target, target->undoManager());
            list.insert(list.end(), copies.begin(), copies.end());
            std::vector<Graphic*> gone = root->subtreeGraphics();
            from->removeGraphics(gone, from->undoManager());
            provider.structuralChange(from, nullptr);
        }
        for (const auto& t : list) {
            ZDOutlineNode* parent = t->parentNode();
            Item from = parent && parent->graphic() ? Item{parent, nullptr} : Item{nullptr, canvasOf(t->graphic().get())};
            if (!from.node && !from.model) continue;
            ZDOutlineNode* to = targetNode();
            provider.moveWithChildren({t.get()}, from, to ? Item{to, nullptr} : Item{nullptr, target}, childIndex);
        }
        for (const auto& line : keepLines)
            if (line->owner()) line->deleteGraphicWithUndoManager(line->model() ? line->model()->undoManager() : um);
    } else {
        auto copies = ZDOutlineTree::rootNodesAfterDuplicating(nodes, *target, target->undoManager());
        provider.structuralChange(target, nullptr);
        auto tree = provider.outlineForModel(*target);
        std::vector<Graphic*> copyGraphics;
        for (const auto& c : copies)
            if (c->graphic()) copyGraphics.push_back(c->graphic().get());
        Nodes copied = provider.nodesFor(copyGraphics);
        if (!copied.empty())
            provider.moveWithChildren(copied, tree->rootNode().get(), target, targetNode(), *target, childIndex,
                                      target->undoManager());
        // The copies with their subtrees are selected after the reload.
        std::vector<std::shared_ptr<ZDOutlineNode>> select;
        for (ZDOutlineNode* c : copied)
            for (ZDOutlineNode* n : c->subtreeNodes()) select.push_back(n->shared_from_this());
        provider.setItemsToSelectOnNextReload(std::move(select));
    }
    p->setIsAccumulatingGraphicChanges(false);
    if (um) um->endUndoGrouping();
    // The target topic shows its new children, the moved topics their selection.
    std::vector<ZDModel*> canvases{target};
    for (const auto& g : dragged)
        if (ZDModel* m = canvasOf(g.get()); m && std::find(canvases.begin(), canvases.end(), m) == canvases.end())
            canvases.push_back(m);
    std::vector<Graphic*> find;
    if (targetGraphic) find.push_back(targetGraphic);
    for (ZDOutlineNode* t : reloadOutlineCanvases(canvases, find)) expandNode(t, true);
    updateInterfaceForSelection();
    return true;
}
