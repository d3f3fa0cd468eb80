// The Layers view's provider: child counts and drops of layers, graphics
// and canvases.
#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelStructureEditing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Pasteboard.h"
#include "sidebar/SidebarLogicProvider.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarDragAndDrop.h"

namespace {

// The cast checks nothing, so call this only after kindOfItem has answered SharedLayerGraphic for
// the item.
const SharedLayerGraphic* wrapperOf(kit::OutlineItem item) { return static_cast<const SharedLayerGraphic*>(item); }

// The portfolio the first dragged object belongs to (null for none).
ZDPortfolio* sourcePortfolio(const SidebarDragItems& d) {
    // The first object answers for the whole drag; the portfolios of the others are not looked at.
    // An object without a canvas counts as having no portfolio.
    if (!d.graphics.empty()) return d.graphics.front()->model() ? d.graphics.front()->model()->portfolio() : nullptr;
    if (!d.layers.empty()) return d.layers.front()->model() ? d.layers.front()->model()->portfolio() : nullptr;
    if (!d.canvases.empty()) return d.canvases.front()->portfolio();
    return nullptr;
}

// Only a drag within one portfolio can move, and only when move is set. Between portfolios, or
// from objects that belong to none, it is a copy whatever move says.
kit::DragOperation sourceRule(const SidebarDragItems& d, ZDPortfolio* target, bool move) {
    if (d.empty()) return kit::DragOperationNone;
    ZDPortfolio* p = sourcePortfolio(d);
    if (!p) return kit::DragOperationCopy;
    if (p == target) return move ? kit::DragOperationMove : kit::DragOperationCopy;
    return kit::DragOperationCopy;
}

// Accepts null, so callers can compare the portfolios of layers and graphics that may be on no
// canvas.
ZDPortfolio* portfolioOf(const ZDModel* m) { return m ? m->portfolio() : nullptr; }

// The canvas's layers in the order they take when own (layers of that
// canvas, in dragged order) go in at index, a position among the layers
// before the drop.
std::vector<ZDLayer*> reorderedLayers(const ZDModel& canvas, const std::vector<ZDLayer*>& own, std::size_t index) {
    std::vector<ZDLayer*> order;
    std::size_t at = 0;
    const auto combined = canvas.combinedLayers();
    for (std::size_t i = 0; i < combined.size(); ++i) {
        // The layers being placed are left out here and go back in as one block below, so each
        // appears in the result once, in dragged order.
        if (std::find(own.begin(), own.end(), combined[i].get()) != own.end()) continue;
        // The index counts the dragged layers too, so it is turned into a place among the
        // remaining ones: the number of them that stood before it. With A, B, C, D, own = {A} and
        // index 3, B and C count, at becomes 2 and the result is B, C, A, D. An index past the end
        // puts the block last.
        if (i < index) ++at;
        order.push_back(combined[i].get());
    }
    order.insert(order.begin() + static_cast<long>(at), own.begin(), own.end());
    return order;
}

// Whether moving the layers to index of their own canvas leaves every layer where it is.
bool changesNothing(const ZDModel& canvas, const std::vector<ZDLayer*>& layers, long index) {
    // A layer from another canvas always changes something. Past this check all layers are the
    // canvas's own, so order has an entry for every position compared below.
    for (ZDLayer* l : layers)
        if (l->model() != &canvas) return false;
    // A single layer has two such drop points, the gaps on either side of it: for B in A, B, C
    // both index 1 and index 2 give A, B, C again. A negative index, a drop onto the canvas row,
    // counts as 0.
    const std::vector<ZDLayer*> order = reorderedLayers(canvas, layers, static_cast<std::size_t>(std::max(0L, index)));
    const auto combined = canvas.combinedLayers();
    for (std::size_t i = 0; i < combined.size(); ++i)
        if (order[i] != combined[i].get()) return false;
    return true;
}

long indexIn(const std::vector<std::shared_ptr<Graphic>>& list, const Graphic* g) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == g) return static_cast<long>(i);
    return -1;
}

// Whether g is the group or one of its ancestors.
bool holds(const Graphic* g, const Group& group) {
    // Starts with the group itself and climbs through the enclosing groups. Drops use this to keep
    // a group from being put inside itself or inside one of its own descendants.
    for (const Graphic* outer = &group; outer; outer = outer->group())
        if (outer == g) return true;
    return false;
}

// The groups the graphics are members of (but the target), each once.
std::vector<std::shared_ptr<Group>> groupsOf(const std::vector<Graphic*>& graphics, const Group* except) {
    // Must run before any graphic moves, since group() then no longer names the group that was
    // left. The shared pointers keep those groups alive until they are tidied.
    std::vector<std::shared_ptr<Group>> out;
    for (Graphic* g : graphics) {
        Group* parent = g->group();
        if (!parent || parent == except) continue;
        auto shared = std::static_pointer_cast<Group>(parent->shared_from_this());
        if (std::find(out.begin(), out.end(), shared) == out.end()) out.push_back(shared);
    }
    return out;
}

// Groups that members left: an empty one goes, one of one member gives way to it.
void tidy(const std::vector<std::shared_ptr<Group>>& groups, fnd::UndoManager* um) {
    // Call this once all members have moved. If two members of a two-member group are dragged,
    // tidying after the first would already dissolve the group while the second is still to be
    // moved.
    for (const auto& group : groups) ZDTidyGroupAfterMembersLeft(*group, um);
}

}  // namespace

long LayersSidebarLogicProvider::numberOfChildrenOfItem(ZDCanvasOutlineView& outline, kit::OutlineItem item) {
    // The null item is the invisible root of the outline; its children are the canvases.
    if (!item) return static_cast<long>(models().size());
    switch (outline.kindOfItem(item)) {
    case ZDSidebarItemKind::Canvas:
        return static_cast<long>(kit::itemAs<ZDModel>(item)->combinedLayers().size());
    case ZDSidebarItemKind::Layer:
        return static_cast<long>(kit::itemAs<ZDLayer>(item)->graphicCount());
    case ZDSidebarItemKind::Graphic: {
        // A row of a removed graphic reads none (it may be freed).
        Graphic* g = outline.graphicOfItem(item);
        return g && g->isGroup() ? static_cast<long>(static_cast<Group*>(g)->graphics().size()) : 0;
    }
    case ZDSidebarItemKind::SharedLayerGraphic: {
        Graphic* g = wrapperOf(item)->graphic();
        return g && g->isGroup() ? static_cast<long>(static_cast<Group*>(g)->graphics().size()) : 0;
    }
    default:
        return 0;
    }
}

// Leaves out a clone whose master the target canvas already shows through another clone, so a drop
// does not share the same layer twice. Ordinary layers pass through. Callers must expect an empty
// result.
std::vector<ZDLayer*> LayersSidebarLogicProvider::layersToShare(const std::vector<ZDLayer*>& layers,
                                                                const ZDModel& target) {
    std::vector<ZDLayer*> out;
    for (ZDLayer* l : layers) {
        auto* clone = dynamic_cast<ZDLayerClone*>(l);
        bool keep = true;
        if (clone)
            for (const auto& shown : target.sharedLayers()) {
                // Meeting the clone itself ends the search and keeps it: it already lives on the
                // target and is only being reordered.
                if (shown.get() == clone) break;
                if (shown->masterModel() == clone->masterModel()) {
                    keep = false;
                    break;
                }
            }
        if (keep) out.push_back(l);
    }
    return out;
}

std::vector<ZDLayer*> LayersSidebarLogicProvider::layerClonesFromOtherCanvases(const std::vector<ZDLayer*>& layers,
                                                                               const ZDModel& target) {
    std::vector<ZDLayer*> out;
    for (ZDLayer* l : layers)
        if (l->isLayerClone() && l->model() != &target) out.push_back(l);
    return out;
}

// Besides choosing the operation, this redirects the drop through setDropItem to a row that
// acceptDrop can handle: layers to a position in a canvas, graphics to a layer or a group. A
// change to the rows chosen here has to be matched in the accept methods.
kit::DragOperation LayersSidebarLogicProvider::validateDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info,
                                                            kit::OutlineItem item, long childIndex,
                                                            ZDPortfolio* target) {
    kit::Pasteboard* pb = info.draggingPasteboard();
    auto dragged = pb ? SidebarDragHelper::readItems(*pb) : std::nullopt;
    if (!dragged) return kit::DragOperationNone;
    // Only tells whether a move is permitted; sourceRule still turns it into a copy when the
    // portfolios differ.
    const bool move = allowsMove(info);
    if (dragged->type == SidebarDragType::model)
        return validateCanvasDrop(dragged->canvases, outline, item, childIndex, target, move);
    // Layers and graphics go onto or among rows.
    if (!item) return kit::DragOperationNone;
    const ZDSidebarItemKind kind = outline.kindOfItem(item);
    // A layer can only land among the layers of a canvas, so any row inside the canvas is
    // translated to the position just after the layer it belongs to. Hovering over the layer at
    // index 1, or over a graphic in it, gives drop index 2.
    if (dragged->type == SidebarDragType::layer) {
        ZDModel* canvas = nullptr;
        switch (kind) {
        case ZDSidebarItemKind::Canvas:
            canvas = kit::itemAs<ZDModel>(item);
            break;
        case ZDSidebarItemKind::Layer: {
            ZDLayer* l = kit::itemAs<ZDLayer>(item);
            canvas = l->model();
            // An index of -1 means that the canvas does not list the layer; the drop is refused,
            // as there is no position to redirect it to.
            const long k = canvas ? canvas->indexOfLayer(l) : -1;
            if (k < 0) return kit::DragOperationNone;
            outline.setDropItem(canvas, k + 1);
            break;
        }
        case ZDSidebarItemKind::Graphic: {
            Graphic* g = outline.graphicOfItem(item);
            if (!g) return kit::DragOperationNone;
            canvas = g->model();
            const long k = canvas && g->layer() ? canvas->indexOfLayer(g->layer()) : -1;
            if (k < 0) return kit::DragOperationNone;
            outline.setDropItem(canvas, k + 1);
            break;
        }
        case ZDSidebarItemKind::SharedLayerGraphic: {
            const SharedLayerGraphic* w = wrapperOf(item);
            // A wrapper row stands for a graphic seen through a shared layer, so the canvas comes
            // from the wrapper's layer and not from the graphic, whose own model is a different
            // question.
            canvas = w->layer() ? w->layer()->model() : nullptr;
            const long k = canvas ? canvas->indexOfLayer(w->layer()) : -1;
            if (k < 0) return kit::DragOperationNone;
            outline.setDropItem(canvas, k + 1);
            break;
        }
        default:
            return kit::DragOperationNone;
        }
        if (!canvas || canvas->isMasterModel()) return kit::DragOperationNone;
        // The operation shown has to rest on the same filtered list that acceptLayerDrop builds,
        // otherwise a drop could be offered that is then turned down.
        auto layers = layersToShare(dragged->layers, *canvas);
        if (layers.empty()) return kit::DragOperationNone;
        // When every layer is a clone from another canvas the drop is shown as a copy even within
        // one portfolio, because acceptLayerDrop leaves such clones on their source canvas.
        if (layerClonesFromOtherCanvases(layers, *canvas).size() == layers.size()) return kit::DragOperationCopy;
        // The check that follows asks the outline for the drop index instead of using childIndex,
        // which still holds the position from before the redirection above.
        const kit::DragOperation op = sourceRule(*dragged, target, move);
        // A move that would leave every layer where it is (onto the layer just
        // above, or onto its own row) is refused, so no drop point is shown.
        if (op == kit::DragOperationMove && portfolioOf(layers.front()->model()) == canvas->portfolio() &&
            changesNothing(*canvas, layers, outline.dropChildIndex()))
            return kit::DragOperationNone;
        return op;
    }
    if (dragged->type != SidebarDragType::graphic) return kit::DragOperationNone;
    Graphic* onto = nullptr;
    bool goneWrapper = false;
    if (kind == ZDSidebarItemKind::Graphic) {
        onto = outline.graphicOfItem(item);
        goneWrapper = !onto;
    } else if (kind == ZDSidebarItemKind::SharedLayerGraphic) {
        onto = wrapperOf(item)->graphic();
        goneWrapper = !onto;
    }
    if (onto) {
        // A group row keeps the drop as it is, and acceptGraphicDrop puts the graphics into the
        // group. Dragging the group or one of its ancestors is refused, as the group would end up
        // inside itself.
        if (onto->isGroup()) {
            auto* group = static_cast<Group*>(onto);
            if (dragged->graphics.size() == 1 && dragged->graphics.front() == onto) return kit::DragOperationNone;
            for (Graphic* g : dragged->graphics)
                if (holds(g, *group)) return kit::DragOperationNone;
            if (!group->layer() || group->layer()->isLocked()) return kit::DragOperationNone;
        } else if (ZDLayer* l = onto->layer()) {
            if (l->isLocked()) return kit::DragOperationNone;
            if (Group* parent = onto->group()) {
                // Onto a member: into its group, in front of it.
                if (kind != ZDSidebarItemKind::Graphic) return kit::DragOperationNone;
                for (Graphic* g : dragged->graphics)
                    if (holds(g, *parent)) return kit::DragOperationNone;
                // The member's own index is used without adding one, so the dropped graphics take
                // its place and it moves behind them.
                const long at = indexIn(parent->graphics(), onto);
                if (at < 0) return kit::DragOperationNone;
                outline.setDropItem(static_cast<Graphic*>(parent), at);
            } else {
                // For a graphic directly on a layer, its place is found by counting through the
                // layer, and the drop goes in after it: the third graphic has position 2, so the
                // drop index is 3.
                long position = -1, i = 0;
                l->enumerateGraphicsUsingBlock([&](Graphic& g, bool& stop) {
                    if (&g == onto) {
                        position = i;
                        stop = true;
                    }
                    ++i;
                });
                if (position < 0) return kit::DragOperationNone;
                outline.setDropItem(l, position + 1);
            }
        }
    } else if (!goneWrapper && kind == ZDSidebarItemKind::Canvas) {
        ZDModel* m = kit::itemAs<ZDModel>(item);
        const auto& layers = m->combinedLayers();
        if (layers.empty()) return kit::DragOperationNone;
        // Graphics need a layer, so a drop on a canvas is passed to one. With three layers, index
        // -1 picks the first, 1 the second, and 3, the gap below the last row, the third. The -1
        // given to setDropItem then means onto that layer, not between its graphics.
        ZDLayer* chosen = childIndex < 0                                   ? layers.front().get()
                          : childIndex < static_cast<long>(layers.size()) ? layers[static_cast<std::size_t>(childIndex)].get()
                                                                           : layers.back().get();
        if (chosen->isLocked()) return kit::DragOperationNone;
        outline.setDropItem(chosen, -1);
    } else if (kind == ZDSidebarItemKind::Layer) {
        if (kit::itemAs<ZDLayer>(item)->isLocked()) return kit::DragOperationNone;
    }
    return sourceRule(*dragged, target, move);
}

bool LayersSidebarLogicProvider::acceptDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info,
                                            kit::OutlineItem item, long childIndex, ZDPortfolio* target) {
    kit::Pasteboard* pb = info.draggingPasteboard();
    auto dragged = pb ? SidebarDragHelper::readItems(*pb) : std::nullopt;
    if (!dragged) return false;
    const bool move = allowsMove(info);
    switch (dragged->type) {
    case SidebarDragType::layer:
        // validateDrop redirects layer drops to a canvas row, so any other kind of row is turned
        // down here.
        if (!item || outline.kindOfItem(item) != ZDSidebarItemKind::Canvas || dragged->layers.empty()) return false;
        return acceptLayerDrop(dragged->layers, *kit::itemAs<ZDModel>(item), childIndex, move);
    case SidebarDragType::model:
        return acceptCanvasDrop(dragged->canvases, target, childIndex, move, outline);
    case SidebarDragType::graphic:
        if (!item) return false;
        return acceptGraphicDrop(outline, dragged->graphics, item, childIndex, move);
    default:
        return false;
    }
}

bool LayersSidebarLogicProvider::acceptLayerDrop(const std::vector<ZDLayer*>& dropped, ZDModel& target,
                                                 long childIndex, bool move) {
    if (target.isMasterModel()) return false;
    std::vector<ZDLayer*> layers = layersToShare(dropped, target);
    if (layers.empty()) return false;
    std::size_t index = static_cast<std::size_t>(std::max(0L, childIndex));
    fnd::UndoManager* um = target.undoManager();
    // From here on move also requires a shared portfolio, judged by the first layer that is left.
    // Otherwise the layers are copied and the originals stay.
    move = move && portfolioOf(layers.front()->model()) == target.portfolio();
    if (move) {
        // Layers of the target canvas itself are reordered: they go in at
        // the drop point in dragged order.
        std::vector<ZDLayer*> own;
        for (ZDLayer* l : layers)
            if (l->model() == &target) own.push_back(l);
        if (!own.empty()) {
            // The whole order is worked out before anything moves, because the index refers to the
            // layers as they were at the drop. Placing them from the front then leaves every
            // position before j final.
            const std::vector<ZDLayer*> order = reorderedLayers(target, own, index);
            for (std::size_t j = 0; j < order.size(); ++j) target.moveLayer(order[j], j, um);
            // What comes from elsewhere goes in after the reordered ones.
            index = static_cast<std::size_t>(std::find(order.begin(), order.end(), own.front()) - order.begin()) +
                    own.size();
            layers.erase(std::remove_if(layers.begin(), layers.end(), [&](ZDLayer* l) { return l->model() == &target; }),
                         layers.end());
        }
    }
    // Layers from other canvases, and all layers of a copy, travel through a private pasteboard,
    // which is released once they are read back. The index is clamped because it may lie past the
    // last layer.
    if (!layers.empty()) {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        PasteboardHelper().loadLayers(layers, pb);
        PasteboardHelper().unloadLayersFromPasteboard(pb, target, std::min(index, target.combinedLayers().size()),
                                                      !move);
        pb.releaseGlobally();
    }
    // Originals go only after their copies have been inserted. Each removal is registered with the
    // undo manager of the canvas it came from, which need not be the target's.
    if (move)
        for (ZDLayer* l : layers) {
            ZDModel* from = l->model();
            if (!from || l->isLayerClone()) continue;
            // A canvas keeps one own layer at least: its last one is copied, not moved.
            std::size_t own = 0;
            // Counted again for each layer, since earlier removals lower the number. Moving both
            // own layers of a canvas removes the first and leaves the second in place, so that one
            // ends up copied. Clones do not count.
            for (const auto& other : from->combinedLayers())
                if (!other->isLayerClone()) ++own;
            if (own > 1) from->removeLayer(l, from->undoManager());
        }
    return true;
}

bool LayersSidebarLogicProvider::acceptGraphicDrop(ZDCanvasOutlineView& outline, const std::vector<Graphic*>& graphics,
                                                   kit::OutlineItem item, long childIndex, bool move) {
    if (graphics.empty()) return false;
    ZDModel* canvas = nullptr;
    ZDLayer* layer = nullptr;
    ZDModel* display = nullptr;  // the canvas a shared layer's graphics are seen on
    switch (outline.kindOfItem(item)) {
    case ZDSidebarItemKind::Canvas: {
        canvas = kit::itemAs<ZDModel>(item);
        ZDLayer* active = canvas->activeLayer();
        // Prefers the active layer, then the first own layer that is not locked, and adds a new
        // layer at the front when the canvas has neither. Clones are passed over because their
        // graphics belong to the master.
        if (active && !active->isLocked() && !active->isLayerClone()) layer = active;
        if (!layer)
            for (const auto& l : canvas->layers())
                if (!l->isLocked() && !l->isLayerClone()) {
                    layer = l.get();
                    break;
                }
        if (!layer) {
            auto made = canvas->addLayerAtCombinedIndex(0, canvas->undoManager());
            if (!made) return false;
            layer = made.get();
        }
        break;
    }
    case ZDSidebarItemKind::Layer: {
        ZDLayer* l = kit::itemAs<ZDLayer>(item);
        if (auto* clone = dynamic_cast<ZDLayerClone*>(l)) {
            // A shared layer: onto its master's front layer, seen on the clone's canvas.
            ZDModel* master = clone->masterModel().get();
            if (clone->isLocked() || !master) return false;
            for (const auto& ml : master->layers())
                if (!ml->isLocked()) {
                    layer = ml.get();
                    break;
                }
            if (!layer) return false;
            // Copies, insertion and undo now all go to the master; the clone's canvas is kept only
            // for reading text tags.
            canvas = master;
            display = clone->model();
        } else {
            if (l->isLocked() || !l->model()) return false;
            layer = l;
            canvas = l->model();
        }
        break;
    }
    case ZDSidebarItemKind::Graphic: {
        Graphic* g = outline.graphicOfItem(item);
        if (!g || !g->isGroup()) return false;
        return acceptGraphicDropIntoGroup(graphics, *static_cast<Group*>(g), childIndex, move);
    }
    case ZDSidebarItemKind::SharedLayerGraphic: {
        Graphic* g = wrapperOf(item)->graphic();
        if (!g || !g->isGroup()) return false;
        return acceptGraphicDropIntoGroup(graphics, *static_cast<Group*>(g), childIndex, move);
    }
    default:
        return false;
    }
    // This index is a position in the canvas's whole list of graphics, not within the layer. If
    // the layer starts at 4 and the drop is at child 2, it becomes 6. A drop onto the row,
    // childIndex -1, goes to the layer's front.
    std::size_t index = layer->graphicIndex();
    if (outline.kindOfItem(item) == ZDSidebarItemKind::Layer && childIndex >= 0)
        index += std::min(static_cast<std::size_t>(childIndex), layer->graphicCount());
    // Copies are made even for a move: graphics from other canvases are inserted as copies,
    // matched to the originals by position, while those already on this canvas move themselves.
    const auto copies = ZDDuplicatedGraphics(*canvas, graphics);
    move = move && portfolioOf(graphics.front()->model()) == canvas->portfolio();
    fnd::UndoManager* um = canvas->undoManager();
    // Copies onto a shared layer read their text tags (canvas title, number)
    // as the canvas they were dropped on.
    if (display)
        for (const auto& copy : copies) setDisplayModel(*copy, display);
    if (!move) {
        if (copies.empty()) return false;
        ZDInsertGraphics(*canvas, copies, index, *layer, um);
        return true;
    }
    // Each graphic goes in after the one before it, in dragged order.
    const auto left = groupsOf(graphics, nullptr);
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        Graphic* g = graphics[i];
        if (g->model() == canvas && g->group()) {
            // Taking the graphic out may release the group's reference to it, so this one keeps it
            // alive until the layer holds it. The undo grouping makes leaving the group and
            // entering the layer a single step.
            std::shared_ptr<Graphic> keep = g->shared_from_this();
            if (um) um->beginUndoGrouping();
            g->group()->takeOutGraphic(*g, um);
            // insertGraphic counts within the layer, so the layer's start is subtracted: index 6
            // with a start of 4 gives 2. The inner minimum stops the unsigned subtraction from
            // wrapping below zero.
            layer->insertGraphic(keep, index - std::min(index, layer->graphicIndex()), um);
            ++index;
            if (um) um->endUndoGrouping();
        } else if (g->model() == canvas) {
            const long p = indexIn(canvas->graphics(), g);
            canvas->moveGraphic(*g, index, layer, um);
            // The position from before the move decides. With index 3, a graphic from position 4
            // lands at 3 and the next goes to 4. One from position 1 leaves a gap that shifts the
            // others down, so it lands at 2 and index 3 already points just after it.
            if (p >= 0 && static_cast<std::size_t>(p) >= index) ++index;
        } else {
            if (i >= copies.size()) continue;
            ZDInsertGraphics(*canvas, {copies[i]}, index, *layer, um);
            ++index;
            if (ZDModel* from = g->model()) from->removeGraphics({g}, from->undoManager());
        }
    }
    tidy(left, um);
    return true;
}

bool LayersSidebarLogicProvider::acceptGraphicDropIntoGroup(const std::vector<Graphic*>& graphics, Group& group,
                                                            long childIndex, bool move) {
    ZDModel* canvas = group.model();
    if (!group.layer() || group.layer()->isLocked() || !canvas) return false;
    auto adding = ZDDuplicatedGraphics(*canvas, graphics);
    // The copies have to match the dragged graphics one for one, because the loop below replaces
    // them by position. Nothing has been changed yet when this fails.
    if (adding.empty() || adding.size() != graphics.size()) return false;
    std::vector<Graphic*> removing;
    if (move && portfolioOf(graphics.front()->model()) == canvas->portfolio()) {
        for (std::size_t i = 0; i < graphics.size(); ++i) {
            // Graphics of the same canvas enter the group themselves instead of their copies. The
            // rest enter as copies, and their originals are removed at the end.
            if (graphics[i]->model() == canvas) adding[i] = graphics[i]->shared_from_this();
            else removing.push_back(graphics[i]);
        }
    }
    fnd::UndoManager* um = canvas->undoManager();
    // The target group is left out, since it is gaining members and must not be dissolved by tidy.
    const auto left = groupsOf(graphics, &group);
    std::size_t index = static_cast<std::size_t>(std::max(0L, childIndex));
    // Goes from last to first while inserting at the same index, which leaves the graphics in
    // dragged order: adding C, then B, then A at 1 gives A, B, C from position 1 on.
    for (auto it = adding.rbegin(); it != adding.rend(); ++it) {
        Graphic* g = it->get();
        if (g == &group || holds(g, group)) continue;
        if (g->group() == &group) {
            const long at = indexIn(group.graphics(), g);
            // A member standing before the drop point shifts the rest down as it leaves. Dragging
            // A and B of A, B, C, D to index 3 puts B at 2, giving A, C, B, D, and then A at 1,
            // giving C, A, B, D.
            if (at >= 0 && static_cast<std::size_t>(at) < index) --index;
        }
        ZDAddGraphicToGroup(group, *it, index, um);
    }
    for (Graphic* g : removing)
        if (ZDModel* from = g->model()) from->removeGraphics({g}, from->undoManager());
    tidy(left, um);
    return true;
}
