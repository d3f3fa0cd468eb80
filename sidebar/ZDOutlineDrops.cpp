// Drops in the Outline view: a topic dropped on another topic (of any
// canvas) or on a canvas goes there with its subtree, moved within its
// window, copied from another window or without the move operation;
// canvases go between canvases; outliner items are built on a canvas. Each
// drop is one undo step of the target's document.

#include <algorithm>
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
#include "sidebar/SidebarLogicProvider.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineDrops.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"
#include "sidebar/ZDSidebarDragAndDrop.h"

namespace {

using Nodes = std::vector<ZDOutlineNode*>;
using Item = OutliningSidebarLogicProvider::Item;

ZDModel* canvasOf(const Graphic* g) { return g ? g->model() : nullptr; }

}  // namespace

bool addGraphicsFromTessaryXML(const std::string& data, ZDModel& model) {
    if (data.empty()) return false;
    std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::bundleWithIdentifier(ZDTessaryImportBundleIdentifier);
    if (!bundle || !bundle->load()) return true;  // not installed: nothing to add
    using AddItems = bool (*)(const char*, std::size_t, ZDModel*);
    auto add = reinterpret_cast<AddItems>(bundle->functionPointerForName("zd_tessary_add_outline_items"));
    if (!add) return true;
    return add(data.data(), data.size(), &model);
}

kit::DragOperation OutliningSidebarLogicProvider::validateDrop(ZDCanvasOutlineView& o, kit::DraggingInfo& info,
                                                              kit::OutlineItem item, long childIndex,
                                                              ZDPortfolio* targetPortfolio) {
    kit::Pasteboard* pb = info.draggingPasteboard();
    // Not between canvases at the root.
    if (!pb || !item) return kit::DragOperationNone;
    // A canvas's placeholder row stands for the canvas.
    if (o.kindOfItem(item) == ZDSidebarItemKind::Placeholder) {
        ZDModel* canvas = o.canvasOfItem(item);
        if (!canvas) return kit::DragOperationNone;
        o.setDropItem(canvas, -1);
        item = canvas;
    }
    // Outliner items are copied onto a canvas: a topic row stands for its canvas.
    if (auto items = pb->dataForType(ZDOutlinerItemsPboardType); items && !items->empty()) {
        ZDModel* canvas = o.canvasOfItem(item);
        if (!canvas) return kit::DragOperationNone;
        if (item != canvas) o.setDropItem(canvas, -1);
        return kit::DragOperationCopy;
    }
    const auto dragged = SidebarDragHelper::readItems(*pb);
    if (!dragged) return kit::DragOperationNone;
    if (dragged->type == SidebarDragType::model) {
        if (dragged->canvases.empty()) return kit::DragOperationNone;
        return validateCanvasDrop(dragged->canvases, o, item, childIndex, targetPortfolio, allowsMove(info));
    }
    // Only topics are taken: plain graphic rows (and everything else) are refused.
    if (dragged->type != SidebarDragType::node || dragged->graphics.empty()) return kit::DragOperationNone;
    ZDModel* first = canvasOf(dragged->graphics.front());
    if (!first || !first->portfolio()) return kit::DragOperationNone;
    const kit::DragOperation op =
        first->portfolio() == targetPortfolio && allowsMove(info) ? kit::DragOperationMove : kit::DragOperationCopy;
    switch (o.kindOfItem(item)) {
    case ZDSidebarItemKind::Canvas:
        return op;
    case ZDSidebarItemKind::Topic: {
        Graphic* target = o.graphicOfItem(item);
        ZDLayer* layer = target ? target->layer() : nullptr;
        if (!target || !layer || layer->isLocked() || !layer->model()) return kit::DragOperationNone;
        // A topic cannot go into its own subtree.
        auto tree = outlineForModel(*layer->model());
        for (Graphic* g : dragged->graphics)
            if (ZDOutlineNode* n = tree->rootNode()->descendantNodeForGraphic(g);
                n && (n->graphic().get() == target || n->descendantNodeForGraphic(target)))
                return kit::DragOperationNone;
        return op;
    }
    default:
        return kit::DragOperationNone;
    }
}

bool OutliningSidebarLogicProvider::acceptDrop(ZDCanvasOutlineView& o, kit::DraggingInfo& info, kit::OutlineItem item,
                                               long childIndex, ZDPortfolio* targetPortfolio) {
    kit::Pasteboard* pb = info.draggingPasteboard();
    if (!pb) return false;
    if (auto items = pb->dataForType(ZDOutlinerItemsPboardType)) {
        ZDModel* canvas = o.canvasOfItem(item);
        if (!canvas || items->empty()) return false;
        const bool added = addGraphicsFromTessaryXML(*items, *canvas);
        if (added && o.controller()) o.controller()->reloadOutlineCanvases({canvas}, {});
        return added;
    }
    const auto dragged = SidebarDragHelper::readItems(*pb);
    if (!dragged) return false;
    // Moved when the source allows it and lies in this window (or is no view); copied otherwise.
    bool move = allowsMove(info);
    if (kit::View* source = info.draggingSource(); move && source) move = source->window() == o.window();
    if (dragged->type == SidebarDragType::model)
        return !dragged->canvases.empty() && acceptCanvasDrop(dragged->canvases, targetPortfolio, childIndex, move, o);
    if (dragged->type != SidebarDragType::node || dragged->graphics.empty()) return false;
    if (canvasOf(dragged->graphics.front()) && canvasOf(dragged->graphics.front())->portfolio() != targetPortfolio)
        move = false;
    Nodes nodes = nodesFor(dragged->graphics);
    if (nodes.empty()) return false;
    return dropTopics(o, nodes, item, childIndex, move);
}

bool OutliningSidebarLogicProvider::dropTopics(ZDCanvasOutlineView& o, const Nodes& nodes, kit::OutlineItem item,
                                               long childIndex, bool move) {
    // The target: a topic (its graphic and canvas) or a canvas.
    Graphic* targetGraphic = nullptr;
    ZDModel* target = nullptr;
    switch (o.kindOfItem(item)) {
    case ZDSidebarItemKind::Topic:
        targetGraphic = o.graphicOfItem(item);
        target = canvasOf(targetGraphic);
        if (!targetGraphic) return false;
        break;
    case ZDSidebarItemKind::Canvas:
        target = const_cast<ZDModel*>(kit::itemAs<ZDModel>(item));
        break;
    case ZDSidebarItemKind::Placeholder:
        target = o.canvasOfItem(item);
        break;
    default:
        break;
    }
    if (!target || !target->portfolio()) return false;
    if (targetGraphic && (!targetGraphic->layer() || targetGraphic->layer()->isLocked())) return false;
    auto targetNode = [&]() -> ZDOutlineNode* {
        if (!targetGraphic) return nullptr;
        Nodes found = nodesFor({targetGraphic});
        return found.empty() ? nullptr : found.front();
    };
    // Not into a dragged topic's own subtree.
    if (ZDOutlineNode* t = targetNode())
        for (ZDOutlineNode* n : nodes)
            if (n == t || t->isDescendantOf(n)) return false;
    std::vector<ZDModel*> sources;
    for (ZDOutlineNode* n : nodes)
        if (ZDModel* m = canvasOf(n->graphic().get()); m && std::find(sources.begin(), sources.end(), m) == sources.end())
            sources.push_back(m);

    ZDPortfolio* p = target->portfolio();
    fnd::UndoManager* um = p->undoManager();
    if (um) um->beginUndoGrouping();
    p->setIsAccumulatingGraphicChanges(true);
    if (move) {
        // The lines joining topics leaving their canvas to their children go
        // with them, and so does the old parent's line to them (it would lead nowhere).
        std::vector<LineGraphic*> doomed;
        auto doom = [&](Graphic* from, Graphic* to) {
            for (LineGraphic* line : OutlineStyler::allLines(from, to))
                if (std::find(doomed.begin(), doomed.end(), line) == doomed.end()) doomed.push_back(line);
        };
        for (ZDOutlineNode* n : nodes) {
            Graphic* g = n->graphic().get();
            if (!g || canvasOf(g) == target) continue;
            for (const auto& child : n->children()) doom(g, child->graphic().get());
            if (ZDOutlineNode* parent = n->parentNode(); parent && parent->graphic()) doom(parent->graphic().get(), g);
        }
        std::vector<std::shared_ptr<LineGraphic>> lines;
        for (LineGraphic* l : doomed) lines.push_back(std::static_pointer_cast<LineGraphic>(l->shared_from_this()));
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
            from->removeGraphics(root->subtreeGraphics(), from->undoManager());
            structuralChange(from, nullptr);
        }
        for (const auto& t : list) {
            ZDOutlineNode* parent = t->parentNode();
            Item from = parent && parent->graphic() ? Item{parent, nullptr} : Item{nullptr, canvasOf(t->graphic().get())};
            if (!from.node && !from.model) continue;
            ZDOutlineNode* to = targetNode();
            moveWithChildren({t.get()}, from, to ? Item{to, nullptr} : Item{nullptr, target}, childIndex);
        }
        for (const auto& line : lines)
            if (line->owner()) line->deleteGraphicWithUndoManager(line->model() ? line->model()->undoManager() : um);
        // Undo and redo show the dropped topics' rows again, as the drop does.
        if (ZDCanvasController* cc = o.controller()) {
            std::vector<std::weak_ptr<Graphic>> dropped;
            for (const auto& t : list)
                if (t->graphic()) dropped.push_back(t->graphic());
            cc->registerTopicReveal(um, dropped);
        }
    } else {
        auto copies = ZDOutlineTree::rootNodesAfterDuplicating(nodes, *target, target->undoManager());
        structuralChange(target, nullptr);
        auto tree = outlineForModel(*target);
        std::vector<Graphic*> copyGraphics;
        for (const auto& c : copies)
            if (c->graphic()) copyGraphics.push_back(c->graphic().get());
        Nodes copied = nodesFor(copyGraphics);
        if (!copied.empty())
            moveWithChildren(copied, tree->rootNode().get(), target, targetNode(), *target, childIndex,
                             target->undoManager());
        // The copies with their subtrees are selected after the reload.
        std::vector<std::shared_ptr<ZDOutlineNode>> select;
        for (ZDOutlineNode* c : copied)
            for (ZDOutlineNode* n : c->subtreeNodes()) select.push_back(n->shared_from_this());
        setItemsToSelectOnNextReload(std::move(select));
    }
    p->setIsAccumulatingGraphicChanges(false);
    if (um) um->endUndoGrouping();
    // The target topic shows its new children, the moved topics their selection.
    if (ZDCanvasController* cc = o.controller()) {
        std::vector<ZDModel*> canvases{target};
        for (ZDModel* m : sources)
            if (std::find(canvases.begin(), canvases.end(), m) == canvases.end()) canvases.push_back(m);
        std::vector<Graphic*> find;
        if (targetGraphic) find.push_back(targetGraphic);
        for (ZDOutlineNode* t : cc->reloadOutlineCanvases(canvases, find)) cc->expandNode(t, true);
        cc->updateInterfaceForSelection();
    }
    return true;
}
