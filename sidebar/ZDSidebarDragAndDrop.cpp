// Dragging sidebar rows: canvases reordered, layers reordered within their
// canvas or shared onto another canvas, top-level graphics moved among the
// layers of their canvas or into a group. Each drop is one undo step.

#include "sidebar/ZDSidebarDragAndDrop.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Pasteboard.h"
#include "sidebar/ZDCanvasController.h"

std::string ZDSidebarDragPayload::encode() const {
    std::ostringstream out;
    out << document;
    for (auto [a, b] : entries) out << '\n' << a << ':' << b;
    return out.str();
}

namespace {

bool parseInteger(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    return end && *end == '\0';
}

}  // namespace

std::optional<ZDSidebarDragPayload> ZDSidebarDragPayload::decode(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    ZDSidebarDragPayload p;
    if (!std::getline(in, line) || !parseInteger(line, p.document)) return std::nullopt;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        long long a = 0, b = 0;
        if (colon == std::string::npos || !parseInteger(line.substr(0, colon), a) ||
            !parseInteger(line.substr(colon + 1), b))
            return std::nullopt;
        p.entries.emplace_back(a, b);
    }
    if (p.entries.empty()) return std::nullopt;
    return p;
}

namespace {

// What a payload names, found again in the document (empty when anything is gone).
struct Dragged {
    std::vector<ZDModel*> canvases;
    ZDModel* canvas = nullptr;  // of the layers or graphics
    std::vector<ZDLayer*> layers;
    std::vector<Graphic*> graphics;
};

ZDModel* canvasWithID(ZDPortfolio& p, long long id) {
    for (auto& m : p.models())
        if (m->uniqueID() == id) return m.get();
    return nullptr;
}

std::optional<Dragged> resolve(ZDPortfolio& p, const std::string& type, const ZDSidebarDragPayload& payload) {
    if (payload.document != identityValue(&p)) return std::nullopt;
    Dragged d;
    for (auto [canvasID, thing] : payload.entries) {
        ZDModel* m = canvasWithID(p, canvasID);
        if (!m) return std::nullopt;
        if (type == ZDPageOrderPboardType) {
            d.canvases.push_back(m);
            continue;
        }
        if (d.canvas && d.canvas != m) return std::nullopt;
        d.canvas = m;
        if (type == ZDLayerOrderPboardType) {
            ZDLayer* found = nullptr;
            for (auto& l : m->combinedLayers())
                if (identityValue(l.get()) == thing) found = l.get();
            if (!found) return std::nullopt;
            d.layers.push_back(found);
        } else {
            Graphic* g = m->getGraphicForUniqueID(static_cast<long>(thing));
            if (!g || g->group() || !g->layer() || g->layer()->model() != m) return std::nullopt;
            d.graphics.push_back(g);
        }
    }
    return d;
}

// Whether the layers may be shared onto canvas: it does not show them already.
bool canShareOnto(const std::vector<ZDLayer*>& layers, ZDModel* canvas) {
    if (!canvas || canvas->isMasterModel()) return false;
    for (ZDLayer* l : layers) {
        auto* clone = dynamic_cast<ZDLayerClone*>(l);
        if (!clone) continue;
        for (auto& shown : canvas->sharedLayers())
            if (shown->masterModel() == clone->masterModel()) return false;
    }
    return true;
}

// Whether the dragged graphics may go into the group: a real group of their
// canvas that none of them is or holds.
bool canTakeInto(Group* group, const std::vector<Graphic*>& graphics, ZDModel* canvas) {
    if (!group || group->isVirtual() || group->model() != canvas || !group->layer() || group->layer()->isLayerClone())
        return false;
    for (Graphic* outer = group; outer; outer = outer->group())
        if (std::find(graphics.begin(), graphics.end(), outer) != graphics.end()) return false;
    return true;
}

const char* typeOfDrag(kit::Pasteboard& pb) {
    for (const char* t : {ZDPageOrderPboardType, ZDLayerOrderPboardType, ZDGraphicOrderPboardType})
        if (pb.dataForType(t)) return t;
    return nullptr;
}

}  // namespace

bool ZDCanvasController::writeItems(const std::vector<kit::OutlineItem>& items, kit::Pasteboard& pb) {
    ZDPortfolio* p = portfolio();
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!p || items.empty() || isReadOnly()) return false;
    const ZDSidebarItemKind kind = o->kindOfItem(items.front());
    ZDSidebarDragPayload payload;
    payload.document = identityValue(p);
    for (kit::OutlineItem item : items) {
        if (o->kindOfItem(item) != kind || !o->isLiveItem(item)) return false;
        switch (kind) {
        case ZDSidebarItemKind::Canvas:
            payload.entries.emplace_back(kit::itemAs<ZDModel>(item)->uniqueID(), 0);
            break;
        case ZDSidebarItemKind::Layer: {
            ZDLayer* l = kit::itemAs<ZDLayer>(item);
            payload.entries.emplace_back(l->model()->uniqueID(), identityValue(l));
            break;
        }
        case ZDSidebarItemKind::Graphic: {
            Graphic* g = kit::itemAs<Graphic>(item);
            if (g->group() || !g->model()) return false;  // members of groups stay in their group
            payload.entries.emplace_back(g->model()->uniqueID(), g->uniqueID());
            break;
        }
        default:
            return false;
        }
    }
    const char* type = kind == ZDSidebarItemKind::Canvas  ? ZDPageOrderPboardType
                       : kind == ZDSidebarItemKind::Layer ? ZDLayerOrderPboardType
                                                          : ZDGraphicOrderPboardType;
    pb.declareTypes({type}, nullptr);
    return pb.setString(payload.encode(), type);
}

kit::DragOperation ZDCanvasController::validateDrop(kit::DraggingInfo& info, kit::OutlineItem item, long childIndex) {
    ZDPortfolio* p = portfolio();
    ZDCanvasOutlineView* o = canvasOutlineView();
    kit::Pasteboard* pb = info.draggingPasteboard();
    if (!p || !pb || isReadOnly() || viewType_ != 0) return kit::DragOperationNone;
    const char* type = typeOfDrag(*pb);
    if (!type) return kit::DragOperationNone;
    auto payload = ZDSidebarDragPayload::decode(pb->dataForType(type).value_or(""));
    auto dragged = payload ? resolve(*p, type, *payload) : std::nullopt;
    // A sidebar drag whose rows are gone (or whose data does not parse) is
    // let through to the drop, which refuses it with a beep.
    if (!dragged) return kit::DragOperationMove;
    const ZDSidebarItemKind kind = o->kindOfItem(item);
    if (type == std::string(ZDPageOrderPboardType)) {
        // Canvases go between canvases: onto one means before it.
        if (kind == ZDSidebarItemKind::Canvas && childIndex < 0) {
            o->setDropItem(nullptr, o->rowForItem(item) < 0 ? 0 : p->indexOfModel(kit::itemAs<ZDModel>(item)));
            return kit::DragOperationMove;
        }
        return item == nullptr && childIndex >= 0 ? kit::DragOperationMove : kit::DragOperationNone;
    }
    if (type == std::string(ZDLayerOrderPboardType)) {
        // The canvas and place the layers would go to: onto a layer means in front of it.
        ZDModel* target = nullptr;
        long at = childIndex;
        if (kind == ZDSidebarItemKind::Layer && childIndex < 0) {
            ZDLayer* l = kit::itemAs<ZDLayer>(item);
            target = l->model();
            at = target ? target->indexOfLayer(l) : -1;
        } else if (kind == ZDSidebarItemKind::Canvas) {
            target = kit::itemAs<ZDModel>(item);
        }
        if (!target || (target == dragged->canvas && at < 0)) return kit::DragOperationNone;
        if (target != dragged->canvas && !canShareOnto(dragged->layers, target)) return kit::DragOperationNone;
        if (at < 0) at = 0;
        if (item != target || at != childIndex) o->setDropItem(target, at);
        // Onto another canvas the layers are shared: they stay where they are too.
        return target == dragged->canvas ? kit::DragOperationMove : kit::DragOperationCopy;
    }
    // Graphics: onto or into an own layer of their canvas, or onto the canvas (its active layer).
    if (kind == ZDSidebarItemKind::Layer) {
        ZDLayer* l = kit::itemAs<ZDLayer>(item);
        return l->model() == dragged->canvas && !l->isLayerClone() ? kit::DragOperationMove : kit::DragOperationNone;
    }
    if (kind == ZDSidebarItemKind::Canvas && childIndex < 0 && kit::itemAs<ZDModel>(item) == dragged->canvas)
        return kit::DragOperationMove;
    if (kind == ZDSidebarItemKind::Graphic && kit::itemAs<Graphic>(item)->isGroup()) {
        // Onto a group or between its members: into the group.
        Group* group = static_cast<Group*>(kit::itemAs<Graphic>(item));
        if (!canTakeInto(group, dragged->graphics, dragged->canvas)) return kit::DragOperationNone;
        return kit::DragOperationMove;
    }
    if (kind == ZDSidebarItemKind::Graphic && childIndex < 0 && kit::itemAs<Graphic>(item)->group()) {
        // Onto a member of a group: into the group, in front of it.
        Graphic* g = kit::itemAs<Graphic>(item);
        Group* group = g->group();
        if (!canTakeInto(group, dragged->graphics, dragged->canvas)) return kit::DragOperationNone;
        const auto& members = group->graphics();
        const auto it = std::find_if(members.begin(), members.end(), [&](auto& m) { return m.get() == g; });
        o->setDropItem(group, it - members.begin());
        return kit::DragOperationMove;
    }
    if (kind == ZDSidebarItemKind::Graphic && childIndex < 0 && !kit::itemAs<Graphic>(item)->group()) {
        // Onto a graphic row of a layer: in front of it.
        Graphic* g = kit::itemAs<Graphic>(item);
        ZDLayer* l = g->layer();
        if (!l || l->model() != dragged->canvas) return kit::DragOperationNone;
        o->setDropItem(l, l->indexOfGraphic(g));
        return kit::DragOperationMove;
    }
    return kit::DragOperationNone;
}

bool ZDCanvasController::acceptDrop(kit::DraggingInfo& info, kit::OutlineItem item, long childIndex) {
    ZDPortfolio* p = portfolio();
    ZDCanvasOutlineView* o = canvasOutlineView();
    kit::Pasteboard* pb = info.draggingPasteboard();
    const char* type = pb ? typeOfDrag(*pb) : nullptr;
    auto payload = type ? ZDSidebarDragPayload::decode(pb->dataForType(type).value_or("")) : std::nullopt;
    auto dragged = p && payload ? resolve(*p, type, *payload) : std::nullopt;
    if (!p || !dragged || isReadOnly()) {
        // What was dragged is gone (or never was): nothing moves.
        kit::Application::shared().beep();
        return false;
    }
    fnd::UndoManager* um = p->undoManager();
    auto step = [&](const char* name, const std::function<void()>& change) {
        if (um) um->beginUndoGrouping();
        change();
        if (um) {
            um->setActionName(fnd::localizedString(name, "UndoStrings", nullptr, name));
            um->endUndoGrouping();
        }
        reloadNextTurnOfRunLoop({p});
        return true;
    };
    const ZDSidebarItemKind kind = o->kindOfItem(item);
    if (type == std::string(ZDPageOrderPboardType)) {
        if (item || childIndex < 0) return false;
        return step(dragged->canvases.size() > 1 ? "Move Canvases" : "Move Canvas", [&] {
            // Each canvas in turn lands before what followed the drop point.
            long to = childIndex;
            for (ZDModel* m : dragged->canvases) {
                const long from = p->indexOfModel(m);
                const long at = from < to ? to - 1 : to;
                p->moveModel(m, static_cast<std::size_t>(at), um);
                to = at + 1;
            }
        });
    }
    if (type == std::string(ZDLayerOrderPboardType)) {
        if (kind != ZDSidebarItemKind::Canvas || childIndex < 0) return false;
        ZDModel* target = kit::itemAs<ZDModel>(item);
        ZDModel* m = dragged->canvas;
        if (target != m) {
            // Onto another canvas: each layer is shared (an own layer becomes
            // a shared one first) and shown there at the drop point.
            if (!canShareOnto(dragged->layers, target)) {
                kit::Application::shared().beep();
                return false;
            }
            return step(dragged->layers.size() > 1 ? "Share Layers" : "Share Layer", [&] {
                std::size_t at = std::min(static_cast<std::size_t>(childIndex), target->combinedLayers().size());
                for (ZDLayer* l : dragged->layers) {
                    std::shared_ptr<ZDModel> master;
                    if (auto* clone = dynamic_cast<ZDLayerClone*>(l)) master = clone->masterModel();
                    else if (auto made = m->convertLayerToShared(l, um)) master = made->masterModel();
                    if (!master) continue;
                    if (target->addMasterModel(master, at, um)) ++at;
                }
            });
        }
        return step(dragged->layers.size() > 1 ? "Move Layers" : "Move Layer", [&] {
            long to = childIndex;
            for (ZDLayer* l : dragged->layers) {
                const long from = m->indexOfLayer(l);
                const long at = from < to ? to - 1 : to;
                m->moveLayer(l, static_cast<std::size_t>(at), um);
                to = at + 1;
            }
        });
    }
    // Graphics.
    ZDModel* m = dragged->canvas;
    if (kind == ZDSidebarItemKind::Graphic && kit::itemAs<Graphic>(item)->isGroup()) {
        Group* group = static_cast<Group*>(kit::itemAs<Graphic>(item));
        if (!canTakeInto(group, dragged->graphics, m)) return false;
        return step(dragged->graphics.size() > 1 ? "Move Graphics" : "Move Graphic", [&] {
            // Out of their layer, then in among the members at the drop point (onto: in front).
            std::vector<std::shared_ptr<Graphic>> moving;
            for (Graphic* g : dragged->graphics) moving.push_back(g->shared_from_this());
            for (auto& g : moving)
                if (GraphicOwner* owner = g->owner()) owner->takeOutGraphic(*g, um);
            auto members = group->graphics();
            const std::size_t at = childIndex < 0 ? 0 : std::min(static_cast<std::size_t>(childIndex), members.size());
            members.insert(members.begin() + static_cast<long>(at), moving.begin(), moving.end());
            group->setGraphics(std::move(members), um);
        });
    }
    ZDLayer* layer = nullptr;
    if (kind == ZDSidebarItemKind::Layer) layer = kit::itemAs<ZDLayer>(item);
    else if (kind == ZDSidebarItemKind::Canvas) layer = m->activeLayer();
    if (!layer || layer->model() != m || layer->isLayerClone()) return false;
    std::vector<Graphic*> graphics = dragged->graphics;
    return step(graphics.size() > 1 ? "Move Graphics" : "Move Graphic", [&] {
        if (childIndex < 0) {
            m->moveGraphicsToLayer(graphics, layer, um);
            return;
        }
        // Between rows: in front of the graphic that was at the drop point
        // (the layer's back when none), the last dragged one first.
        Graphic* anchor = nullptr;
        for (long i = childIndex; i < static_cast<long>(layer->graphicCount()); ++i) {
            Graphic* g = layer->graphics()[static_cast<std::size_t>(i)].get();
            if (std::find(graphics.begin(), graphics.end(), g) == graphics.end()) {
                anchor = g;
                break;
            }
        }
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
            const auto& all = m->graphics();
            std::size_t to = layer->graphicRange().location + layer->graphicRange().length;
            if (anchor)
                for (std::size_t i = 0; i < all.size(); ++i)
                    if (all[i].get() == anchor) to = i;
            m->moveGraphic(**it, to, layer, um);
            anchor = *it;
        }
    });
}
