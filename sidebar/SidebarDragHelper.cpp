// Writing dragged sidebar rows to the pasteboard and reading them back.
#include <algorithm>
#include <map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "kit/Pasteboard.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarDragAndDrop.h"

namespace {

struct TypeName {
    SidebarDragType type;
    const char* pasteboardType;
};
// The three functions below that translate between drag types and pasteboard names all read this
// table, so a new drag type needs a row here to be found in either direction.
constexpr TypeName typeNames[] = {
    {SidebarDragType::layer, ZDLayerOrderPboardType},
    {SidebarDragType::masterLayer, ZDMasterLayerOrderPboardType},
    {SidebarDragType::model, ZDPageOrderPboardType},
    {SidebarDragType::graphic, ZDGraphicOrderPboardType},
    {SidebarDragType::guide, ZDGuidePboardType},
    {SidebarDragType::node, ZDPrivateOutlineDragPboardType},
    {SidebarDragType::outlinerXML, ZDOutlinerItemsPboardType},
};

// The canvases of the last drag written. Held weakly: a canvas that left
// its document (or whose document closed) since is not found again.
std::vector<std::weak_ptr<ZDModel>>& draggedList() {
    // One list serves the whole process, so identifiers on a pasteboard can be turned back into
    // canvases only in the process that wrote the drag.
    static std::vector<std::weak_ptr<ZDModel>> list;
    return list;
}

// Being alive is not enough: something else may still own a canvas its document no longer lists.
// Ordinary canvases and masters are kept in separate lists, so both are searched.
bool isInOpenDocument(const ZDModel& m) {
    ZDPortfolio* p = m.portfolio();
    if (!p) return false;
    if (p->indexOfModel(&m) >= 0) return true;
    const auto& masters = p->masterModels();
    return std::any_of(masters.begin(), masters.end(), [&](const auto& x) { return x.get() == &m; });
}

void setDragged(const std::vector<ZDModel*>& canvases) {
    auto& list = draggedList();
    list.clear();
    // A canvas not owned by a shared_ptr yields an empty weak pointer here, and later lookups pass
    // over it.
    for (ZDModel* m : canvases) list.push_back(m->weak_from_this());
}

// Searches the canvases of the last drag only, not the open documents at large, so an identifier
// from an older drag finds nothing unless its canvas was dragged again.
ZDModel* draggedCanvasWithIdentifier(const std::string& id) {
    for (ZDModel* m : SidebarDragHelper::draggedCanvases())
        if (SidebarDragHelper::identifierOf(*m) == id) return m;
    return nullptr;
}

// The canvas and value a row adds to a canvas-keyed dictionary (no canvas: skipped).
struct Keyed {
    // Null marks a row that contributes nothing; writeItems drops such pairs.
    ZDModel* canvas = nullptr;
    fnd::Value value;
};

// Layers are recorded by name, graphics and outline nodes by unique ID, and readItems must look
// them up the same way. Plain canvases and guides fall through to the empty result, as writeItems
// handles them before it gets here.
Keyed keyedValue(const SidebarDragRow& row) {
    if (auto* l = std::get_if<ZDLayer*>(&row)) {
        if (!(*l)->model()) return {};
        return {(*l)->model(), fnd::Value((*l)->name())};
    }
    if (auto* g = std::get_if<Graphic*>(&row)) {
        if ((*g)->layer() && (*g)->layer()->isLocked()) return {};
        if (!(*g)->model()) return {};
        return {(*g)->model(), fnd::Value((*g)->uniqueID())};
    }
    if (auto* s = std::get_if<const SharedLayerGraphic*>(&row)) {
        const SharedLayerGraphic* w = *s;
        // The lock is read from the wrapper's own layer, while the canvas and ID come from the
        // wrapped graphic, so the entry is filed under the canvas that graphic belongs to.
        if (!w || !w->graphic() || (w->layer() && w->layer()->isLocked()) || !w->graphic()->model()) return {};
        return {w->graphic()->model(), fnd::Value(w->graphic()->uniqueID())};
    }
    if (auto* n = std::get_if<ZDOutlineNode*>(&row)) {
        Graphic* g = (*n)->graphic().get();
        if (!g || !g->model()) return {};
        return {g->model(), fnd::Value(g->uniqueID())};
    }
    return {};
}

// The graphics of canvas with these identifiers, in the order of the identifiers' first occurrence.
std::vector<Graphic*> graphicsWithIdentifiers(const ZDModel& canvas, const std::vector<long>& ids) {
    std::map<long, std::size_t> position;
    // emplace keeps the first index of a repeated ID: for 9, 4, 9 the positions are 9 at 0 and 4
    // at 1, so graphic 9 comes out once, ahead of 4. IDs that are not on the canvas are ignored.
    for (std::size_t i = 0; i < ids.size(); ++i) position.emplace(ids[i], i);
    std::vector<Graphic*> kept;
    for (Graphic* g : canvas.allGraphics())
        if (position.count(g->uniqueID())) kept.push_back(g);
    std::stable_sort(kept.begin(), kept.end(),
                     [&](Graphic* a, Graphic* b) { return position[a->uniqueID()] < position[b->uniqueID()]; });
    return kept;
}

}  // namespace

const char* pasteboardTypeOfDragType(SidebarDragType type) {
    for (const TypeName& t : typeNames)
        if (t.type == type) return t.pasteboardType;
    // Never null, so callers can build a std::string from the result.
    return "";
}

std::optional<SidebarDragType> sidebarDragTypeForPasteboardType(const std::string& pasteboardType) {
    for (const TypeName& t : typeNames)
        if (pasteboardType == t.pasteboardType) return t.type;
    return std::nullopt;
}

std::vector<std::string> sidebarDragPasteboardTypes() {
    std::vector<std::string> out;
    for (const TypeName& t : typeNames) out.emplace_back(t.pasteboardType);
    return out;
}

// The decimal form of the unique ID, for example 42 becomes "42". It is both the array entry for
// dragged canvases and the dictionary key for their contents, so writing and reading must both go
// through it.
std::string SidebarDragHelper::identifierOf(const ZDModel& canvas) { return std::to_string(canvas.uniqueID()); }

// Afterwards a pasteboard still holding canvases reads back with none, and one holding layers,
// graphics or nodes is refused at its first key. Guides still read, since they don't depend on the
// list.
void SidebarDragHelper::cleanup() { draggedList().clear(); }

std::vector<ZDModel*> SidebarDragHelper::draggedCanvases() {
    std::vector<ZDModel*> out;
    for (const auto& w : draggedList())
        if (auto m = w.lock(); m && isInOpenDocument(*m)) out.push_back(m.get());
    return out;
}

// A drag has one type or none: layer, empty row, layer gives layer, while layer and guide together
// give nullopt, as does a list with no typed row. Graphics and shared layer graphics count as the
// same kind. masterLayer and outlinerXML are never returned.
std::optional<SidebarDragType> SidebarDragHelper::dragType(const std::vector<SidebarDragRow>& rows) {
    std::optional<SidebarDragType> found;
    for (const SidebarDragRow& row : rows) {
        std::optional<SidebarDragType> kind;
        if (std::holds_alternative<ZDLayer*>(row)) kind = SidebarDragType::layer;
        else if (std::holds_alternative<ZDModel*>(row)) kind = SidebarDragType::model;
        else if (std::holds_alternative<Graphic*>(row) || std::holds_alternative<const SharedLayerGraphic*>(row))
            kind = SidebarDragType::graphic;
        else if (std::holds_alternative<ZDGuide*>(row)) kind = SidebarDragType::guide;
        else if (std::holds_alternative<ZDOutlineNode*>(row)) kind = SidebarDragType::node;
        if (!kind) continue;
        if (found && *found != *kind) return std::nullopt;
        found = kind;
    }
    return found;
}

bool SidebarDragHelper::writeItems(const std::vector<SidebarDragRow>& rows, kit::Pasteboard& pb) {
    const auto type = dragType(rows);
    if (!type) return false;
    const char* pbType = pasteboardTypeOfDragType(*type);
    pb.declareTypes({pbType}, nullptr);
    switch (*type) {
    case SidebarDragType::model: {
        std::vector<ZDModel*> canvases;
        fnd::Value ids = fnd::Value(fnd::Array{});
        for (const SidebarDragRow& row : rows) {
            auto* m = std::get_if<ZDModel*>(&row);
            // Unlike the keyed kinds below, a canvas drag does not skip foreign rows: an empty row
            // among the canvases makes the write fail, and the remembered canvases stay those of
            // the previous drag.
            if (!m || !*m) return false;
            canvases.push_back(*m);
            ids.append(identifierOf(**m));
        }
        setDragged(canvases);
        return pb.setPropertyList(ids, pbType);
    }
    case SidebarDragType::guide: {
        fnd::Value list = fnd::Value(fnd::Array{});
        for (const SidebarDragRow& row : rows) {
            auto* g = std::get_if<ZDGuide*>(&row);
            // Only manual guides have a property list to write. It describes the guide itself, so
            // the remembered canvases are neither needed nor changed.
            auto* manual = g ? dynamic_cast<ZDManualGuide*>(*g) : nullptr;
            if (!manual) return false;
            list.append(manual->propertyListRepresentation());
        }
        return pb.setPropertyList(list, pbType);
    }
    default:
        break;
    }
    std::vector<Keyed> pairs;
    for (const SidebarDragRow& row : rows)
        if (Keyed k = keyedValue(row); k.canvas) pairs.push_back(std::move(k));
    // Happens when no row could be used, for example when the dragged graphics all sit on locked
    // layers. The loop's closing step also needs at least one pair, because it takes the last
    // canvas.
    if (pairs.empty()) return false;
    // Brings the rows of a canvas together so one pass can group them; being stable, it keeps
    // their dragged order within the canvas. Rows a, b, c on canvases 7, 3, 7 become b, a, c and
    // are written as "3": [b], "7": [a, c].
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Keyed& a, const Keyed& b) { return a.canvas->uniqueID() < b.canvas->uniqueID(); });
    fnd::Value dict = fnd::Value(fnd::Dictionary{});
    std::vector<ZDModel*> canvases;
    fnd::Value group;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i == 0 || pairs[i].canvas->uniqueID() != pairs[i - 1].canvas->uniqueID()) {
            // The finished group must be stored before the new canvas is pushed, while back()
            // still names the canvas it belongs to.
            if (i > 0) dict.set(identifierOf(*canvases.back()), group);
            group = fnd::Value(fnd::Array{});
            canvases.push_back(pairs[i].canvas);
        }
        group.append(pairs[i].value);
    }
    // The loop stores a group only when the next canvas begins, so the last one is stored here.
    dict.set(identifierOf(*canvases.back()), group);
    setDragged(canvases);
    return pb.setPropertyList(dict, pbType);
}

bool SidebarDragHelper::outlineView(ZDCanvasOutlineView& outline, const std::vector<kit::OutlineItem>& items,
                                    kit::Pasteboard& pb) {
    std::vector<SidebarDragRow> rows;
    for (kit::OutlineItem item : items) {
        switch (outline.kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
            rows.emplace_back(kit::itemAs<ZDModel>(item));
            break;
        case ZDSidebarItemKind::Layer:
            rows.emplace_back(kit::itemAs<ZDLayer>(item));
            break;
        case ZDSidebarItemKind::Graphic:
            rows.emplace_back(kit::itemAs<Graphic>(item));
            break;
        case ZDSidebarItemKind::SharedLayerGraphic:
            rows.emplace_back(static_cast<const SharedLayerGraphic*>(item));
            break;
        case ZDSidebarItemKind::Guide:
            // Upcast because the row type holds ZDGuide pointers; writeItems casts back down to
            // the manual guide.
            rows.emplace_back(static_cast<ZDGuide*>(kit::itemAs<ZDManualGuide>(item)));
            break;
        case ZDSidebarItemKind::Topic:
            rows.emplace_back(const_cast<ZDOutlineNode*>(kit::itemAs<ZDOutlineNode>(item)));
            break;
        default:
            // Keeps a place for rows that cannot be dragged. dragType ignores it, but writeItems
            // then refuses a canvas or guide drag containing one and merely skips it for the other
            // kinds.
            rows.emplace_back(std::monostate{});
            break;
        }
    }
    return writeItems(rows, pb);
}

std::optional<SidebarDragItems> SidebarDragHelper::readItems(kit::Pasteboard& pb) {
    static const std::vector<std::string> preference = {
        ZDGraphicOrderPboardType, ZDGuidePboardType,           ZDPageOrderPboardType,    ZDLayerOrderPboardType,
        ZDMasterLayerOrderPboardType, ZDPrivateOutlineDragPboardType, ZDOutlinerItemsPboardType};
    const std::string pbType = pb.availableTypeFromArray(preference);
    const auto type = sidebarDragTypeForPasteboardType(pbType);
    if (!type) return std::nullopt;
    SidebarDragItems out;
    out.type = *type;
    const fnd::Value plist = pb.propertyListForType(pbType);
    if (*type == SidebarDragType::model) {
        if (!plist.isArray()) return std::nullopt;
        for (const fnd::Value& v : plist.arrayValue())
            if (!v.isString()) return std::nullopt;
        // A non-string entry has already rejected the whole list; a canvas that is no longer found
        // is just left out, so the result may be empty yet valid.
        for (const fnd::Value& v : plist.arrayValue())
            if (ZDModel* m = draggedCanvasWithIdentifier(v.stringValue())) out.canvases.push_back(m);
        return out;
    }
    if (*type == SidebarDragType::guide) {
        if (!plist.isArray()) return std::nullopt;
        for (const fnd::Value& v : plist.arrayValue())
            if (!v.isDictionary()) return std::nullopt;
        for (const fnd::Value& v : plist.arrayValue())
            if (auto g = ZDManualGuide::fromPropertyListRepresentation(v)) out.guides.push_back(std::move(g));
        return out;
    }
    if (!plist.isDictionary()) return std::nullopt;
    for (const auto& [key, value] : plist.dictionaryValue()) {
        ZDModel* m = draggedCanvasWithIdentifier(key);
        // Stricter than for dragged canvases: one canvas that cannot be found discards the whole
        // read, including what earlier keys gave.
        if (!m || !value.isArray()) return std::nullopt;
        switch (*type) {
        case SidebarDragType::layer: {
            std::vector<std::string> names;
            for (const fnd::Value& v : value.arrayValue()) {
                if (!v.isString()) return std::nullopt;
                names.push_back(v.stringValue());
            }
            // Walking the canvas's layers rather than the names returns them in the canvas's
            // order, whatever order they were dragged in.
            for (const auto& l : m->combinedLayers())
                if (std::find(names.begin(), names.end(), l->name()) != names.end()) out.layers.push_back(l.get());
            break;
        }
        case SidebarDragType::graphic:
        // Nodes were written as the IDs of their graphics, so both kinds are read alike and only
        // the type in the result tells them apart.
        case SidebarDragType::node: {
            std::vector<long> ids;
            for (const fnd::Value& v : value.arrayValue()) {
                if (!v.isInteger()) return std::nullopt;
                ids.push_back(static_cast<long>(v.integerValue()));
            }
            auto found = graphicsWithIdentifiers(*m, ids);
            // Dragged order holds within a canvas; between canvases the dictionary's order
            // decides.
            out.graphics.insert(out.graphics.end(), found.begin(), found.end());
            break;
        }
        default:
            break;
        }
    }
    return out;
}
