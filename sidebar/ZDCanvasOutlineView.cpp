// The sidebar outline: its items (canvases, layers, graphics, guides), its
// data source and delegate answers, row heights and cell views.

#include <algorithm>
#include <cmath>
#include <vector>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "draw/BezierPath.h"
#include "control.subproj/core/ZDToolModes.h"
#include "draw/Context.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/PaletteColors.h"
#include "kit/Window.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineDrops.h"
#include "sidebar/ZDOutlineTopicCellView.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/ZDSidebarDragAndDrop.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"
#include "ZorvFoundation/ZFPreference.h"

namespace {

// Lists the vertical guides first, then the horizontal ones. numberOfChildrenOfItem counts this
// list and childOfItem indexes it, so the order here is the row order: with two vertical guides
// and one horizontal, index 2 is the horizontal one. The copied shared pointers keep the guides
// alive while the vector exists.
std::vector<std::shared_ptr<ZDManualGuide>> guidesOf(const ZDModel& m) {
    std::vector<std::shared_ptr<ZDManualGuide>> out(m.verticalGuides().begin(), m.verticalGuides().end());
    out.insert(out.end(), m.horizontalGuides().begin(), m.horizontalGuides().end());
    return out;
}

}  // namespace

// Answers the kit outline's questions about rows from the document, on behalf of the view. Items
// are bare addresses with no type of their own, so childOfItem notes the kind of an address before
// handing it out (sharedLayerGraphicFor does so for the wrappers). The other answers start from
// kindOfItem and cast accordingly; a wrong kind would mean a wrong cast.
class ZDCanvasOutlineView::Source : public kit::OutlineViewDataSource, public kit::OutlineViewDelegate {
public:
    explicit Source(ZDCanvasOutlineView* o) : o_(o) {}

    // Picks what lies under a canvas: 0 its layers, 1 its guides, 2 its topics. Presentation mode
    // counts as 0 whatever the owner's own setting says, so ask this and not the owner when
    // choosing rows.
    int viewType() const { return o_->owner_->isPresentationMode() ? 0 : o_->owner_->viewType(); }

    // A null item stands for the invisible root, whose children are the canvases. The counts must
    // agree with childOfItem, which fetches most children with at() and would throw for an index
    // past the end.
    long numberOfChildrenOfItem(kit::OutlineView&, kit::OutlineItem item) override {
        if (!item) return static_cast<long>(o_->canvases().size());
        // An item the owner is holding back from reloading is reported as childless before
        // anything in it is read.
        if (o_->owner_->isAvoidingReload(item)) return 0;
        switch (o_->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas: {
            auto* m = kit::itemAs<ZDModel>(item);
            // A canvas without guides still has one child, the placeholder row: 0 guides give 1
            // row, 3 guides give 3.
            if (viewType() == 1) return std::max<long>(1, static_cast<long>(guidesOf(*m).size()));
            if (viewType() == 0) return static_cast<long>(m->combinedLayers().size());
            if (viewType() == 2) return o_->owner_->outliningLogicProvider().numberOfChildrenOfModel(*m);
            // With another view type the canvases stand alone, which matches isItemExpandable
            // refusing to open them.
            return 0;
        }
        case ZDSidebarItemKind::Topic:
            return OutliningSidebarLogicProvider::numberOfChildrenOfNode(*kit::itemAs<ZDOutlineNode>(item));
        case ZDSidebarItemKind::Layer:
            // A layer removed meanwhile may be gone too: not read.
            return o_->isLiveItem(item) ? static_cast<long>(kit::itemAs<ZDLayer>(item)->graphicCount()) : 0;
        case ZDSidebarItemKind::Graphic:
        case ZDSidebarItemKind::SharedLayerGraphic: {
            Graphic* g = o_->graphicOfItem(item);
            // The graphic is null once it was reported removed, and the static cast rests on
            // isGroup(). A plain graphic and a removed one both count as having no children.
            auto* group = g && g->isGroup() ? static_cast<Group*>(g) : nullptr;
            return group ? static_cast<long>(group->graphics().size()) : 0;
        }
        default:
            return 0;
        }
    }

    // Returns the address that will stand for the row from now on. The object behind it is owned
    // by the document, by the outlining provider or by this view, not by the outline, so the
    // address can outlive the object. That is why later questions about a row go through
    // isLiveItem or graphicOfItem before reading it.
    kit::OutlineItem childOfItem(kit::OutlineView&, long index, kit::OutlineItem item) override {
        const auto i = static_cast<std::size_t>(index);
        if (!item) {
            ZDModel* m = o_->canvases().at(i);
            o_->noteItem(m, ZDSidebarItemKind::Canvas);
            return m;
        }
        switch (o_->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas: {
            auto* m = kit::itemAs<ZDModel>(item);
            if (viewType() == 1) {
                // The list is built once for the call, and the returned address stays good after
                // it is dropped because the canvas holds the guides as well.
                auto guides = guidesOf(*m);
                if (guides.empty()) {
                    const ZDSidebarPlaceholder* p = o_->placeholderFor(m);
                    o_->noteItem(p, ZDSidebarItemKind::Placeholder);
                    return p;
                }
                o_->noteItem(guides.at(i).get(), ZDSidebarItemKind::Guide);
                return guides.at(i).get();
            }
            if (viewType() == 2) {
                // The canvas's topics; a canvas without any shows its placeholder.
                auto tree = o_->owner_->outliningLogicProvider().outlineForModel(*m);
                // A null child here means the canvas has no topic at this index, and the
                // placeholder takes the row instead.
                ZDOutlineNode* n = tree->rootNode()->childAt(i);
                if (!n) {
                    const ZDSidebarPlaceholder* p = o_->placeholderFor(m);
                    o_->noteItem(p, ZDSidebarItemKind::Placeholder);
                    return p;
                }
                o_->noteItem(n, ZDSidebarItemKind::Topic);
                return n;
            }
            ZDLayer* l = m->combinedLayers().at(i).get();
            o_->noteItem(l, ZDSidebarItemKind::Layer);
            return l;
        }
        case ZDSidebarItemKind::Layer: {
            auto* l = kit::itemAs<ZDLayer>(item);
            Graphic* g = l->graphics().at(i).get();
            // A clone layer lists graphics that belong to another canvas, where the same graphic
            // can have a row of its own. One address can have just one kind and one place in the
            // outline, so the clone's row gets a wrapper object as its item. The wrapper's kind is
            // noted by sharedLayerGraphicFor.
            if (l->isLayerClone()) {
                const SharedLayerGraphic* s = o_->sharedLayerGraphicFor(l->model(), l, g);
                return s;
            }
            o_->noteItem(g, ZDSidebarItemKind::Graphic);
            return g;
        }
        case ZDSidebarItemKind::Graphic: {
            // Casting a null pointer yields null, so a removed graphic and one that is not a group
            // both end in the return below.
            auto* group = dynamic_cast<Group*>(o_->graphicOfItem(item));
            if (!group) return nullptr;
            Graphic* g = group->graphics().at(i).get();
            o_->noteItem(g, ZDSidebarItemKind::Graphic);
            return g;
        }
        case ZDSidebarItemKind::SharedLayerGraphic: {
            auto* s = static_cast<const SharedLayerGraphic*>(item);
            auto* group = dynamic_cast<Group*>(o_->graphicOfItem(item));
            if (!group) return nullptr;
            // Members of a group inside a clone are wrapped too, with the same clone, so that rows
            // at any depth still know which canvas displays them.
            return o_->sharedLayerGraphicFor(s->displayModel(), s->layer(), group->graphics().at(i).get());
        }
        case ZDSidebarItemKind::Topic: {
            ZDOutlineNode* n = kit::itemAs<ZDOutlineNode>(item)->childAt(i);
            o_->noteItem(n, ZDSidebarItemKind::Topic);
            return n;
        }
        default:
            return nullptr;
        }
    }

    // Canvases (in view types up to 2) and layers can be opened even when empty. Topics and
    // graphics get a triangle only if they have children at this moment.
    bool isItemExpandable(kit::OutlineView& ov, kit::OutlineItem item) override {
        switch (o_->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
            return viewType() <= 2;
        case ZDSidebarItemKind::Layer:
            return true;
        case ZDSidebarItemKind::Topic:
            return !kit::itemAs<ZDOutlineNode>(item)->children().empty();
        case ZDSidebarItemKind::Graphic:
        case ZDSidebarItemKind::SharedLayerGraphic:
            return numberOfChildrenOfItem(ov, item) > 0;
        default:
            return false;
        }
    }

    // The plain text of a row, also used by typeSelectString. Placeholders and rows whose object
    // has left give an empty value.
    fnd::Value objectValueForTableColumn(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem item) override {
        // Rows may be drawn before the next pass tells the outline that an
        // object left: only objects still in the document are read.
        if (!o_->isLiveItem(item)) return {};
        switch (o_->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
            return fnd::Value(kit::itemAs<ZDModel>(item)->sheetTitle());
        case ZDSidebarItemKind::Layer:
            return fnd::Value(kit::itemAs<ZDLayer>(item)->name());
        case ZDSidebarItemKind::Graphic:
        case ZDSidebarItemKind::SharedLayerGraphic:
            // graphicOfItem cannot be null here: isLiveItem has just turned away removed graphics
            // and wrappers whose graphic is gone.
            return fnd::Value(o_->graphicOfItem(item)->graphicName());
        case ZDSidebarItemKind::Topic:
            return fnd::Value(ZDOutlineTopicCellView::titleOfNode(*kit::itemAs<ZDOutlineNode>(item)));
        case ZDSidebarItemKind::Guide: {
            char buf[64];
            // The %g format drops needless zeros: a position of 120.0 shows as 120 and 12.5 as
            // 12.5. Its output is far shorter than the buffer.
            std::snprintf(buf, sizeof buf, "%g", kit::itemAs<ZDManualGuide>(item)->position());
            return fnd::Value(std::string(buf));
        }
        default:
            return {};
        }
    }

    // Small icons change the height of canvas and layer rows but not of the others. Graphics,
    // guides and topics have a separate height for the last row of their block, so a row has to be
    // measured again when its place or its expansion changes.
    double heightOfRowByItem(kit::OutlineView&, kit::OutlineItem item) override {
        const bool small = o_->owner_->useSmallIcons();
        switch (o_->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
            return small ? SmallRowHeight : CanvasRowHeight;
        case ZDSidebarItemKind::Layer:
            return small ? SmallRowHeight : LayerRowHeight;
        case ZDSidebarItemKind::Graphic:
        case ZDSidebarItemKind::SharedLayerGraphic:
            return isLastChild(item, ZDSidebarItemKind::Layer) ? LastGraphicRowHeight : GraphicRowHeight;
        case ZDSidebarItemKind::Guide:
            return isLastChild(item, ZDSidebarItemKind::Canvas) ? LastGuideRowHeight : GuideRowHeight;
        case ZDSidebarItemKind::Topic:
            return isLastChild(item, ZDSidebarItemKind::Canvas) ? LastGraphicRowHeight : GraphicRowHeight;
        case ZDSidebarItemKind::Placeholder:
            return viewType() == 2 ? 34 : viewType() == 1 ? GuidePlaceholderHeight : LayerRowHeight;
        default:
            return LayerRowHeight;
        }
    }

    // Whether the item is the last row shown under its ancestor of that kind
    // (the last child at every level up to it, and itself not expanded).
    bool isLastChild(kit::OutlineItem item, ZDSidebarItemKind ancestorKind) {
        // An expanded row with children has rows below it and cannot be the last. An expanded row
        // without children still can.
        if (o_->isItemExpanded(item) && o_->lastChildOfItem(item)) return false;
        kit::OutlineItem child = item;
        // Climbs one parent at a time and gives up at the first level where the row is not the
        // last child. For a graphic in a group in a layer, the graphic must end the group and the
        // group must end the layer. The climb stops at the layer, so whether that layer is the
        // canvas's last makes no difference. Reaching the root without meeting the wanted kind
        // gives false.
        for (kit::OutlineItem parent = o_->parentForItem(child); parent; parent = o_->parentForItem(child)) {
            if (o_->lastChildOfItem(parent) != child) return false;
            if (o_->kindOfItem(parent) == ancestorKind) return true;
            child = parent;
        }
        return false;
    }

    // Chooses the cell by identifier. The names must match those registered in the view's
    // constructor, since that is where the factories for them are set up.
    std::unique_ptr<kit::View> viewForTableColumn(kit::OutlineView& outline, const kit::TableColumn*,
                                                  kit::OutlineItem item) override {
        std::string id;
        switch (o_->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
            id = o_->owner_->useSmallIcons() ? "ZDCanvasSlabSmallView" : "ZDCanvasSlabLargeView";
            break;
        case ZDSidebarItemKind::Layer:
            id = "CanvasLayerView";
            break;
        case ZDSidebarItemKind::Graphic:
        case ZDSidebarItemKind::SharedLayerGraphic:
            id = "ZDLayerObjectView";
            break;
        case ZDSidebarItemKind::Guide:
            id = "CanvasGuideCellView";
            break;
        case ZDSidebarItemKind::Topic:
            id = "ZDOutlineTopicView";
            break;
        case ZDSidebarItemKind::Placeholder:
            id = viewType() == 2 ? "ZDOutlineAddTopicView" : "ZDCanvasAddGuideView";
            break;
        default:
            return nullptr;
        }
        auto v = outline.makeViewWithIdentifier(id);
        if (auto* cell = dynamic_cast<ZDGenericCanvasCellView*>(v.get())) {
            // Cells draw their own selected look, so a cell that has just been made must be told
            // about it. Later changes reach the visible cells through noteSelection.
            cell->updateForSelection(o_->isRowSelected(o_->rowForItem(item)));
            cell->setItem(item);
        }
        return v;
    }

    // The view's own record is brought up to date first, so that selectedLayers() already answers
    // for the new selection when the owner hears of the change.
    void selectionDidChange(kit::OutlineView&) override {
        o_->noteSelection();
        o_->owner_->outlineSelectionDidChange();
    }
    // Asked before a name is edited. Placeholders have no name, so they fall to the default, and a
    // row whose object has left is refused before its kind matters.
    bool shouldEditTableColumn(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem item) override {
        if (!item || o_->owner_->isReadOnly() || !o_->isLiveItem(item)) return false;
        switch (o_->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
        case ZDSidebarItemKind::Layer:
        case ZDSidebarItemKind::Graphic:
        case ZDSidebarItemKind::SharedLayerGraphic:
        case ZDSidebarItemKind::Guide:
        case ZDSidebarItemKind::Topic:
            return true;
        default:
            return false;
        }
    }
    // commitName checks again that the item is live and the document writable, because either can
    // change while the field is open.
    void textDidEndEditing(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem item,
                           const std::string& text) override {
        o_->commitName(item, text);
    }
    std::string typeSelectString(kit::OutlineView& ov, const kit::TableColumn* c, kit::OutlineItem item) override {
        // A graphic row goes by what it shows (typing and screen readers alike).
        if (o_->isLiveItem(item)) {
            const ZDSidebarItemKind kind = o_->kindOfItem(item);
            if (kind == ZDSidebarItemKind::Graphic || kind == ZDSidebarItemKind::SharedLayerGraphic)
                return o_->descriptionOfGraphicRow(item);
        }
        // Other rows go by their plain text. An empty value, as from a placeholder or a row whose
        // object has left, becomes an empty string.
        fnd::Value v = objectValueForTableColumn(ov, c, item);
        return v.isString() ? v.stringValue() : std::string();
    }
    std::shared_ptr<kit::Menu> menuForItem(kit::OutlineView&, kit::OutlineItem item) override {
        // A click on a selected row is about the selection; elsewhere about that row alone.
        const long row = o_->rowForItem(item);
        if (row < 0) return nullptr;
        // A right-click on a row not selected selects that row alone first, as
        // desktop lists do, so the menu's commands and the canvas agree.
        if (!o_->isRowSelected(row)) o_->selectRowIndexes(kit::IndexSet{row}, false);
        // The row is asked about again because the selection requested just above may not have
        // taken it. If it did not, the menu is made for the clicked row alone.
        return o_->owner_->menuForRows(o_->isRowSelected(row) ? o_->selectedRowIndexes() : kit::IndexSet{row}, row);
    }
    // Which rows may be selected together and what may be dragged or dropped is decided by the
    // owner. This method and the three after it only pass the question on.
    kit::IndexSet selectionIndexesForProposedSelection(kit::OutlineView&, const kit::IndexSet& proposed) override {
        return o_->owner_->selectionIndexesForProposedSelection(proposed);
    }
    bool writeItems(kit::OutlineView&, const std::vector<kit::OutlineItem>& items, kit::Pasteboard& pb) override {
        return o_->owner_->writeItems(items, pb);
    }
    kit::DragOperation validateDrop(kit::OutlineView&, kit::DraggingInfo& info, kit::OutlineItem item,
                                    long childIndex) override {
        return o_->owner_->validateDrop(info, item, childIndex);
    }
    bool acceptDrop(kit::OutlineView&, kit::DraggingInfo& info, kit::OutlineItem item, long childIndex) override {
        return o_->owner_->acceptDrop(info, item, childIndex);
    }
    // The row is measured again before the owner is told, so the owner meets the new height.
    // Collapsing measures the row too but does not notify the owner.
    void itemDidExpand(kit::OutlineView&, kit::OutlineItem item) override {
        remeasureParentChain(item);
        o_->owner_->itemDidExpand(item);
    }
    void itemDidCollapse(kit::OutlineView&, kit::OutlineItem item) override { remeasureParentChain(item); }

    // A row's last-child height depends on whether it is expanded.
    void remeasureParentChain(kit::OutlineItem item) {
        // One row is enough: isLastChild looks at the expansion of the row it is asked about and
        // not at that of its ancestors, so their heights stay as they were. An item without a row
        // gives a negative number and is skipped.
        const long row = o_->rowForItem(item);
        if (row >= 0) o_->noteHeightOfRowsWithIndexesChanged({row});
    }

private:
    // Not owned. The view owns this object through source_, so the pointer is good for as long as
    // the object exists.
    ZDCanvasOutlineView* o_;
};

// The source is created while the view is still being built. That works because its constructor
// only stores the pointer and asks the view nothing.
ZDCanvasOutlineView::ZDCanvasOutlineView(ZDCanvasController* owner)
    : kit::OutlineView({0, 0, 200, 400}), owner_(owner), source_(std::make_unique<Source>(this)) {
    setAutoresizingMask(WidthSizable | HeightSizable);
    addTableColumn({"title", "Title", 200, true});
    setRowHeight(LayerRowHeight);
    setTopInset(TopInset);
    setIndentationPerLevel(12);
    // One object is both data source and delegate, so the rows, their heights and their cells come
    // from the same view of the document.
    setDataSource(source_.get());
    setDelegate(source_.get());
    // The types are gathered into one list and registered in a single call. Registering a type
    // only lets such a drag reach validateDrop, where the owner decides.
    std::vector<std::string> dragTypes = sidebarDragPasteboardTypes();
    dragTypes.emplace_back(GraphicStyleType);
    dragTypes.emplace_back(GraphicsPasteboardType);
    registerForDraggedTypes(dragTypes);
    // Wraps a maker in a factory that hands it this view. The makers capture nothing, so one
    // lambda serves them all. The two slab identifiers build the same class of cell, and a new
    // kind of row needs an entry here as well as a case in viewForTableColumn.
    auto reg = [this](const char* id, auto make) { registerViewFactory(id, [this, make] { return make(this); }); };
    reg("ZDCanvasSlabLargeView", [](ZDCanvasOutlineView* o) { return std::make_unique<ZDCanvasSlabCellView>(o); });
    reg("ZDCanvasSlabSmallView", [](ZDCanvasOutlineView* o) { return std::make_unique<ZDCanvasSlabCellView>(o); });
    reg("CanvasLayerView", [](ZDCanvasOutlineView* o) { return std::make_unique<ZDListObjectCellView>(o); });
    reg("ZDLayerObjectView", [](ZDCanvasOutlineView* o) { return std::make_unique<ZDListGraphicCellView>(o); });
    reg("CanvasGuideCellView", [](ZDCanvasOutlineView* o) { return std::make_unique<ZDCanvasGuideCellView>(o); });
    reg("ZDCanvasAddGuideView", [](ZDCanvasOutlineView* o) { return std::make_unique<ZDCanvasPlaceholderCellView>(o); });
    reg("ZDOutlineTopicView", [](ZDCanvasOutlineView* o) { return std::make_unique<ZDOutlineTopicCellView>(o); });
    reg("ZDOutlineAddTopicView", [](ZDCanvasOutlineView* o) { return std::make_unique<ZDOutlinePlaceholderCellView>(o); });
}

// Defined here and not in the header because source_ is a unique pointer to Source, whose full
// definition exists only in this file, and destroying it needs the complete type.
ZDCanvasOutlineView::~ZDCanvasOutlineView() = default;

// Builds a new list on each call, in the portfolio's order, which is also the order of the
// top-level rows. Without a portfolio the list is empty and so is the outline. Callers that test
// many items should keep the list, as isLiveItem does.
std::vector<ZDModel*> ZDCanvasOutlineView::canvases() const {
    std::vector<ZDModel*> out;
    ZDPortfolio* p = owner_->portfolio();
    if (!p) return out;
    for (auto& m : p->models()) out.push_back(m.get());
    return out;
}

// Works on the address alone and never reads the object, so it may be asked about an item that has
// already been freed. The answer is then the kind last noted for that address, which says nothing
// about the object still being there; that is isLiveItem's question.
ZDSidebarItemKind ZDCanvasOutlineView::kindOfItem(kit::OutlineItem item) const {
    if (!item) return ZDSidebarItemKind::None;
    auto it = kinds_.find(item);
    if (it != kinds_.end()) return it->second;
    // Canvases are known before the outline asks for them.
    for (ZDModel* m : canvases())
        if (m == item) return ZDSidebarItemKind::Canvas;
    return ZDSidebarItemKind::None;
}

// Looks an address up among the graphics reported removed. The list is sorted and stripped of
// duplicates at the first question after it has changed, so C, A, C becomes A, C, and later
// questions are plain binary searches. Code that adds to gone_ must clear goneSorted_, or the
// search would run over an unsorted list.
bool ZDCanvasOutlineView::isGone(const void* graphic) const {
    if (!goneSorted_) {
        std::sort(gone_.begin(), gone_.end());
        gone_.erase(std::unique(gone_.begin(), gone_.end()), gone_.end());
        goneSorted_ = true;
    }
    return std::binary_search(gone_.begin(), gone_.end(), graphic);
}

bool ZDCanvasOutlineView::isRowOfRemovedGraphic(kit::OutlineItem item) const {
    // With nothing reported removed, the climb through the parents is saved. This is asked for
    // many rows, so the short way matters.
    if (gone_.empty()) return false;
    // The row's own graphic, or a group it lies in, was reported removed.
    for (kit::OutlineItem x = item; x; x = parentForItem(x)) {
        const ZDSidebarItemKind kind = kindOfItem(x);
        // A layer, canvas or other kind ends the climb: no graphic or group lies above it.
        if (kind != ZDSidebarItemKind::Graphic && kind != ZDSidebarItemKind::SharedLayerGraphic) return false;
        if (isGone(x)) return true;
        // A wrapper has an address of its own, so the graphic it refers to has to be looked up
        // separately. A wrapper whose graphic is already null is not reported here; graphicOfItem
        // then returns that null itself.
        if (kind == ZDSidebarItemKind::SharedLayerGraphic)
            if (const Graphic* g = static_cast<const SharedLayerGraphic*>(x)->graphic(); g && isGone(g)) return true;
    }
    return false;
}

// Gives the graphic behind a graphic, wrapper or topic row, and null for other kinds. Null also
// means that the graphic, or a group around it, was reported removed, so a caller must test the
// result unless isLiveItem has just said yes.
Graphic* ZDCanvasOutlineView::graphicOfItem(kit::OutlineItem item) const {
    switch (kindOfItem(item)) {
    case ZDSidebarItemKind::Graphic:
        // A removed graphic may already be freed: its row shows none until the pass.
        return isRowOfRemovedGraphic(item) ? nullptr : kit::itemAs<Graphic>(item);
    case ZDSidebarItemKind::SharedLayerGraphic:
        return isRowOfRemovedGraphic(item) ? nullptr : static_cast<const SharedLayerGraphic*>(item)->graphic();
    case ZDSidebarItemKind::Topic:
        return kit::itemAs<ZDOutlineNode>(item)->graphic().get();
    default:
        return nullptr;
    }
}

// Finds the canvas an item belongs to, or null. Canvas and layer items are taken at their word
// here, so an item that may have left the document should pass isLiveItem first.
ZDModel* ZDCanvasOutlineView::canvasOfItem(kit::OutlineItem item) const {
    switch (kindOfItem(item)) {
    case ZDSidebarItemKind::Canvas:
        return kit::itemAs<ZDModel>(item);
    case ZDSidebarItemKind::Layer:
        return kit::itemAs<ZDLayer>(item)->model();
    case ZDSidebarItemKind::Graphic: {
        Graphic* g = graphicOfItem(item);
        return g ? g->model() : nullptr;
    }
    case ZDSidebarItemKind::SharedLayerGraphic:
        // This is the canvas on which the clone displays the graphic, not the master canvas the
        // graphic lies on.
        return static_cast<const SharedLayerGraphic*>(item)->displayModel();
    case ZDSidebarItemKind::Topic: {
        Graphic* g = kit::itemAs<ZDOutlineNode>(item)->graphic().get();
        return g ? g->model() : nullptr;
    }
    case ZDSidebarItemKind::Guide:
    case ZDSidebarItemKind::Placeholder: {
        // Guides and placeholders are not asked for their canvas; the row above them tells it. An
        // item no longer in the outline has a null parent, whose kind is None, and the answer is
        // null.
        kit::OutlineItem parent = parentForItem(item);
        return kindOfItem(parent) == ZDSidebarItemKind::Canvas ? kit::itemAs<ZDModel>(parent) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Tells whether an item may still be read and shown. The kind and the comparisons with the
// canvases use addresses only; an object is read only after a check that makes that possible.
// Callers rely on this order when they test an item first and read its name or graphic afterwards.
bool ZDCanvasOutlineView::isLiveItem(kit::OutlineItem item) const {
    const auto all = canvases();
    // Both lambdas below search the same snapshot of the canvases and compare pointers, so they
    // can be given the address of an object that no longer exists.
    auto live = [&](const ZDModel* m) { return m && std::find(all.begin(), all.end(), m) != all.end(); };
    // A row may outlive its layer (removed, and its undo step gone), so the
    // layer is looked for among the live canvases' layers, never read.
    auto liveLayer = [&](const ZDLayer* l) {
        if (!l) return false;
        for (const ZDModel* m : all)
            for (auto& x : m->combinedLayers())
                if (x.get() == l) return true;
        return false;
    };
    switch (kindOfItem(item)) {
    case ZDSidebarItemKind::Canvas:
        return live(kit::itemAs<ZDModel>(item));
    case ZDSidebarItemKind::Layer:
        return liveLayer(kit::itemAs<ZDLayer>(item));
    case ZDSidebarItemKind::Graphic:
    case ZDSidebarItemKind::SharedLayerGraphic: {
        // A removed graphic (or a member of one) may be freed: not read.
        if (isRowOfRemovedGraphic(item)) return false;
        // Reading the graphic's layer is possible only because removed graphics were turned away
        // on the line before.
        if (kindOfItem(item) == ZDSidebarItemKind::Graphic) return liveLayer(kit::itemAs<Graphic>(item)->layer());
        auto* s = static_cast<const SharedLayerGraphic*>(item);
        // The graphic lies on the master canvas the clone shows.
        Graphic* g = s->graphic();
        // The cast gives null both when the layer has gone and when it is not a clone, and either
        // makes the row not live.
        auto* clone = dynamic_cast<ZDLayerClone*>(s->layer());
        // The graphic must still be on a layer and a canvas. That canvas may be one of the
        // document's canvases or the clone's master, which need not be in the portfolio's list.
        return g && clone && liveLayer(clone) && g->layer() && g->model() &&
               (live(g->model()) || g->model() == clone->masterModel().get());
    }
    case ZDSidebarItemKind::Guide: {
        // The canvas comes from the parent row and must itself be live before its guides are
        // listed. The guide is then looked for by address, so a deleted guide is not read.
        ZDModel* m = canvasOfItem(item);
        if (!live(m)) return false;
        for (auto& g : guidesOf(*m))
            if (g.get() == item) return true;
        return false;
    }
    case ZDSidebarItemKind::Placeholder:
        // Placeholders are owned by this view, in placeholders_, and do not disappear with a
        // document object.
        return true;
    case ZDSidebarItemKind::Topic: {
        // The provider keeps the node until the rows are reloaded; its
        // graphic may have left the canvas meanwhile.
        Graphic* g = kit::itemAs<ZDOutlineNode>(item)->graphic().get();
        // The graphic must be on a live canvas. Beyond that, one of three things is enough: it has
        // no layer, its layer is live, or it lies in a group.
        return g && live(g->model()) && (!g->layer() || liveLayer(g->layer()) || g->group());
    }
    default:
        return false;
    }
}

// Keeps one wrapper for a pair of clone and graphic. The outline knows rows by address, so handing
// out a new wrapper on each question would make the same row look like a new one. The map owns the
// wrapper; the caller must not delete it.
const SharedLayerGraphic* ZDCanvasOutlineView::sharedLayerGraphicFor(ZDModel* canvas, ZDLayer* clone, Graphic* graphic) {
    (void)canvas;  // the clone's own canvas shows it
    // Looking up an unknown pair creates an empty slot, which the test below then fills.
    auto& slot = shared_[{clone, graphic}];
    // A wrapper whose graphic or clone is gone is not handed out again for
    // a new object at the same address.
    if (!slot || slot->graphic() != graphic || slot->layer() != clone)
        slot = std::make_unique<SharedLayerGraphic>(*graphic, *clone);
    noteItem(slot.get(), ZDSidebarItemKind::SharedLayerGraphic);
    return slot.get();
}

// Both references are weak, so a wrapper that stays in the map never keeps a deleted graphic or
// layer alive. They read as null once the object is gone, which is what isLiveItem and
// sharedLayerGraphicFor test for. A graphic or layer not held by a shared pointer would give an
// empty reference from the start.
SharedLayerGraphic::SharedLayerGraphic(Graphic& graphic, ZDLayer& layer)
    : graphic_(graphic.weak_from_this()), layer_(layer.weak_from_this()) {}

// Null clears the reference, after which the wrapper describes itself as having no graphic.
void SharedLayerGraphic::setGraphic(Graphic* graphic) {
    graphic_ = graphic ? graphic->weak_from_this() : std::weak_ptr<Graphic>();
}

void SharedLayerGraphic::setLayer(ZDLayer* layer) {
    layer_ = layer ? layer->weak_from_this() : std::weak_ptr<ZDLayer>();
}

// Follows the clone to its canvas at the time of the call, so a layer moved to another canvas is
// answered correctly. Without a layer the result is null. The lock holds the layer for this call
// only.
ZDModel* SharedLayerGraphic::displayModel() const {
    const auto layer = layer_.lock();
    return layer ? layer->model() : nullptr;
}

namespace {
std::string describeGraphic(const Graphic& g) {
    return std::string("<") + g.className() + " " + std::to_string(g.uniqueID()) + ">";
}
// Accepts null, since a graphic or a clone may be on no canvas. Canvas 3 titled Plan gives
// <ZDModel 3 "Plan">.
std::string describeCanvas(const ZDModel* m) {
    if (!m) return "(nil)";
    return "<ZDModel " + std::to_string(m->uniqueID()) + " \"" + m->sheetTitle() + "\">";
}
}  // namespace

// Names the canvas the graphic lies on first and the one that displays it second: <Group 12> from
// <ZDModel 1 "Master"> displayed on <ZDModel 3 "Plan">.
std::string SharedLayerGraphic::debugDescription() const {
    const auto g = graphic_.lock();
    if (!g) return "SharedLayerGraphic has no graphic";
    return describeGraphic(*g) + " from " + describeCanvas(g->model()) + " displayed on " +
           describeCanvas(displayModel());
}

// Only looks up: nothing is created, and null means no such wrapper has been made yet. The graphic
// is compared with the key and again with the wrapper's own reference, because the address in the
// key can by now belong to a newer object. The first match is returned if several clones on the
// canvas show the graphic.
const SharedLayerGraphic* ZDCanvasOutlineView::sharedLayerGraphicForGraphic(const Graphic* graphic,
                                                                            const ZDModel* canvas) const {
    for (auto& [key, s] : shared_)
        if (key.second == graphic && s->graphic() == graphic && s->displayModel() == canvas) return s.get();
    return nullptr;
}

// Keyed by the canvas's unique ID and not by its address, so another canvas that comes to lie at
// the same address gets a placeholder of its own. The same object serves the guides and the topics
// view; viewForTableColumn picks the cell by view type. The pointer stays good while the map holds
// it.
const ZDSidebarPlaceholder* ZDCanvasOutlineView::placeholderFor(ZDModel* canvas) {
    auto& slot = placeholders_[canvas->uniqueID()];
    if (!slot) slot = std::make_unique<ZDSidebarPlaceholder>(ZDSidebarPlaceholder{canvas->uniqueID()});
    return slot.get();
}

// ---- the rows' look ----------------------------------------------------------------

namespace ZDCanvasTableRowView {

namespace {
constexpr double kCorner = 3;

// A path through the points with corners of radius r at the inner points
// (at every point when closed).
draw::BezierPath roundedPolyline(const std::vector<draw::Point>& points, double r, bool closed, bool rounded) {
    draw::BezierPath path;
    // The width travels with the path and matters to strokes only; the selection fill uses the
    // same helper and ignores it.
    path.setLineWidth(2);
    const std::size_t n = points.size();
    // Fewer than two points make no line, and the path is returned empty.
    if (n < 2) return path;
    if (!rounded) {
        path.moveTo(points[0]);
        for (std::size_t i = 1; i < n; ++i) path.lineTo(points[i]);
        if (closed) path.closePath();
        return path;
    }
    if (closed) {
        // Start halfway along the last side, so that every corner is rounded.
        const draw::Point a = points[n - 1], b = points[0];
        path.moveTo({(a.x + b.x) / 2, (a.y + b.y) / 2});
        // Each arc rounds the corner at one point on the way to the next, and the modulo leads the
        // last point back to the first. With four points the corners are 0, 1, 2 and 3, and
        // closing the path draws the rest of the last side back to its middle.
        for (std::size_t i = 0; i < n; ++i) path.appendArcFromPointToPoint(points[i], points[(i + 1) % n], r);
        path.closePath();
        return path;
    }
    path.moveTo(points[0]);
    // Rounds the inner points only: with four points, corners 1 and 2. The two ends stay plain so
    // that they can meet the line of the neighbouring row. Writing the test as i + 1 < n avoids
    // subtracting from an unsigned count.
    for (std::size_t i = 1; i + 1 < n; ++i) path.appendArcFromPointToPoint(points[i], points[i + 1], r);
    path.lineTo(points[n - 1]);
    return path;
}
}  // namespace

draw::Color focusedFillColor() { return kit::TableView::selectionColor(); }
// Quieter, still dark enough for the row's light text.
draw::Color selectedFillColor() { return draw::Color::calibratedRGB(0.52, 0.57, 0.65, 1); }

// Builds the selected row's fill. A rounded end is drawn 2 points inside the row, while a plain
// end runs to the row's edge so that it joins the fill of the next row without a gap.
draw::BezierPath selectionFillPathForCellBounds(const draw::Rect& b, bool roundTop, bool roundBottom) {
    // The smaller y is the top. For a row at y 100, 200 wide and 20 high, starting at x 0 and
    // rounded at the top only, the fill runs from x 2 to 198 and from y 102 to 120.
    const double left = b.minX() + 2, right = b.maxX() - 2;
    const double top = roundTop ? b.minY() + 2 : b.minY(), bottom = roundBottom ? b.maxY() - 2 : b.maxY();
    // The order of the points decides which corners are rounded. Starting at the top right makes
    // the two bottom corners the inner points, and closing the path, when the top is to be round
    // too, adds the top ones.
    if (roundBottom)
        return roundedPolyline({{right, top}, {right, bottom}, {left, bottom}, {left, top}}, kCorner, roundTop, true);
    // Here the top corners are the inner points, rounded or plain. The path is left open, which
    // does no harm because filling joins its ends with a straight line.
    return roundedPolyline({{left, bottom}, {left, top}, {right, top}, {right, bottom}}, kCorner, false, roundTop);
}

// Gives one row's share of the ring round a canvas. An end that is not drawn stays open and
// reaches the row's edge, so the pieces of neighbouring rows meet and look like one ring. Unlike
// the fill, this is stroked, so a path closed by mistake would show a line between two rows.
draw::BezierPath outerSelectionRingForCellBounds(const draw::Rect& b, bool drawTop, bool drawBottom) {
    const double left = b.minX() + 2, right = b.maxX() - 2;
    const double top = drawTop ? b.minY() + 2 : b.minY(), bottom = drawBottom ? b.maxY() - 2 : b.maxY();
    if (drawTop)
        return roundedPolyline({{left, bottom}, {left, top}, {right, top}, {right, bottom}}, kCorner, drawBottom, true);
    if (drawBottom)
        return roundedPolyline({{right, top}, {right, bottom}, {left, bottom}, {left, top}}, kCorner, false, true);
    // The two sides only.
    draw::BezierPath sides = roundedPolyline({{left, bottom}, {left, top}}, kCorner, false, false);
    // A new starting point makes the right side a separate line; otherwise a stroke would run
    // across the row from the left side.
    sides.moveTo({right, top});
    sides.lineTo({right, bottom});
    return sides;
}

// Lies inside the outer ring so that the two can be told apart. For a row 200 wide and 20 high at
// the origin it covers x 5 to 195 and y 1 to 15.
draw::BezierPath innerSelectionRingForCellBounds(const draw::Rect& b) {
    draw::BezierPath ring =
        draw::BezierPath::roundedRect({b.minX() + 5, b.minY() + 1, b.size.width - 10, b.size.height - 6}, 2, 2);
    ring.setLineWidth(2);
    return ring;
}

// Runs along the top edge of the row, starting 40 points in and stopping a point before the right
// edge.
draw::BezierPath layerSeparatorForCellBounds(const draw::Rect& b) {
    draw::BezierPath line = draw::BezierPath::line({b.minX() + 40, b.minY()}, {b.maxX() - 1, b.minY()});
    line.setLineWidth(2);
    return line;
}

draw::Rect alignedCellBounds(const draw::Rect& b, double scale) {
    // A 2-point line on whole points covers whole pixels at any whole scale.
    const double s = scale > 0 ? scale : 1;
    // The edges are rounded and the size taken from them, not rounded itself, so neighbouring rows
    // keep a common edge. At scale 2, a row from 10.3 to 30.7 becomes 10.5 to 30.5, and the next
    // row, starting at 30.7, begins at 30.5 as well. A scale of zero or less was replaced by 1
    // above.
    const double x0 = std::round(b.minX() * s) / s, y0 = std::round(b.minY() * s) / s;
    const double x1 = std::round(b.maxX() * s) / s, y1 = std::round(b.maxY() * s) / s;
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace ZDCanvasTableRowView

// Tells whether the ring round the canvas ends at this row: the item must be the last child at
// each level right up to the canvas, whereas isLastChild stops at a chosen kind. A canvas itself
// has no parent and gives false.
bool ZDCanvasOutlineView::itemIsLastChildInModel(kit::OutlineItem item, bool checkExpansion) {
    kit::OutlineItem parent = parentForItem(item);
    if (!parent || lastChildOfItem(parent) != item) return false;
    if (checkExpansion && isItemExpanded(item) && lastChildOfItem(item)) return false;
    if (kindOfItem(parent) == ZDSidebarItemKind::Canvas) return true;
    // The ancestors are asked without the expansion test. They are open, or this row would not be
    // showing, and the test would wrongly rule them out.
    return itemIsLastChildInModel(parent, false);
}

// Without a window, or at a scale of 1 or less, rows are aligned in any case. On a denser screen
// it depends on the document window's preference, and no preference means no alignment.
bool ZDCanvasOutlineView::shouldDefuzz() const {
    kit::Window* w = window();
    if (!w || w->backingScaleFactor() <= 1) return true;
    ZDDocumentWindow* dw = owner_ ? owner_->documentWindow() : nullptr;
    return dw && dw->defuzzPreference() && dw->defuzzPreference()->boolValue();
}

void ZDCanvasOutlineView::selectionChanged() {
    // While the rows are being rebuilt an empty selection may be a passing state, so the fallback
    // is not put up then.
    if (isRebuildingRows()) return kit::OutlineView::selectionChanged();
    // The current canvas's row, -1 when it has none.
    DravelViewModel* vm = owner_ ? owner_->viewModel() : nullptr;
    ZDModel* current = vm ? vm->currentModel().get() : nullptr;
    const long canvasRow = current ? rowForItem(current) : -1;
    if (selectedRowIndexes().empty() && canvasRow >= 0) {
        // Told once, with the canvas's row (a canvas row leaves the
        // canvas's own selection as it was).
        kit::TableView::selectRowIndexes({canvasRow}, false);
        // From here on the canvas's row is highlighted but counts as not chosen: deleteRows and
        // duplicateRows beep, and validateMenuItem turns off Delete, Duplicate and Cut. The flag
        // falls when the selection becomes anything else, or when the user presses a row in
        // mouseDownInRow.
        fallbackSelection_ = true;
        return;
    }
    // Still only the canvas's row the fallback put up (rows laid out
    // again, a layer folded): still not chosen.
    if (fallbackSelection_ && (canvasRow < 0 || selectedRowIndexes() != kit::IndexSet{canvasRow}))
        fallbackSelection_ = false;
    kit::OutlineView::selectionChanged();
}

// Draws one row's part of two shapes that can span several rows. With the current canvas open and
// showing two closed layers, the canvas row draws the top and sides, the first layer the sides,
// and the second the sides and the bottom.
void ZDCanvasOutlineView::drawRowBackground(long row, const draw::Rect& rowRect, draw::Context& context) {
    namespace look = ZDCanvasTableRowView;
    kit::OutlineItem item = itemAtRow(row);
    // A row whose object has left is drawn by the kit alone, because the code below asks the
    // canvas and its layers about the item.
    if (!item || !isLiveItem(item)) {
        kit::OutlineView::drawRowBackground(row, rowRect, context);
        return;
    }
    DravelViewModel* vm = owner_->viewModel();
    ZDModel* current = vm ? vm->currentModel().get() : nullptr;
    const draw::Color colour = hasFocus() ? look::focusedFillColor() : look::selectedFillColor();
    // The ring and the fill both use these bounds, so they stay on the same pixels.
    const draw::Rect b = shouldDefuzz() ? look::alignedCellBounds(rowRect, window() ? window()->backingScaleFactor() : 1)
                                        : rowRect;
    const ZDSidebarItemKind kind = kindOfItem(item);
    // Rows follow directly below in this case, so the canvas's ring and fill must stay open at the
    // bottom.
    const bool openWithChildren = isItemExpanded(item) && lastChildOfItem(item);
    context.saveGState();
    context.setStrokeColor(colour);
    context.setFillColor(colour);
    // The ring round the current canvas and its rows; the selection fill lies over it.
    if (kind == ZDSidebarItemKind::Canvas && item == current) {
        context.stroke(look::outerSelectionRingForCellBounds(b, true, !openWithChildren));
    } else {
        // The canvas is found through the parent rows, so a graphic shown by a clone belongs to
        // the ring of the canvas it is displayed on.
        if (current && kind != ZDSidebarItemKind::Canvas && containingCanvasOfRow(item) == current) {
            draw::BezierPath ring = look::outerSelectionRingForCellBounds(b, false, itemIsLastChildInModel(item, true));
            // A layer that is not the first under its canvas gets a line along its top. The
            // parent's list cannot be empty, since this item is in it.
            if (kind == ZDSidebarItemKind::Layer && parentForItem(item) && childrenOfItem(parentForItem(item)).front() != item)
                ring.append(look::layerSeparatorForCellBounds(b));
            context.stroke(ring);
        }
        // A collapsed row hiding selected graphics keeps the selection findable.
        if (!isItemExpanded(item) && isExpandable(item) && owner_->currentSelectionHasAncestor(item))
            context.stroke(look::innerSelectionRingForCellBounds(b));
    }
    if (isRowSelected(row)) {
        bool roundTop = false, roundBottom;
        if (kind == ZDSidebarItemKind::Canvas) {
            roundTop = true;
            roundBottom = !openWithChildren;
        } else {
            // Rows below a canvas are never rounded at the top. The bottom is rounded just where
            // the ring ends too, so that the fill follows its corners.
            roundBottom = itemIsLastChildInModel(item, true);
        }
        context.fill(look::selectionFillPathForCellBounds(b, roundTop, roundBottom));
    }
    context.restoreGState();
}

// Climbs from the item itself, so a canvas row gives its own canvas. Unlike canvasOfItem this
// reads no graphic or layer, only the outline's structure, which makes it usable for rows of any
// kind.
ZDModel* ZDCanvasOutlineView::containingCanvasOfRow(kit::OutlineItem item) const {
    for (kit::OutlineItem at = item; at; at = parentForItem(at))
        if (kindOfItem(at) == ZDSidebarItemKind::Canvas) return kit::itemAs<ZDModel>(at);
    return nullptr;
}

draw::Rect ZDCanvasOutlineView::disclosureRectOfRow(long row) const {
    // The outline keeps one indentation step left of a row's content for its triangle.
    const draw::Rect r = rectOfRow(row);
    const double step = indentationPerLevel();
    // With an indentation of 36 and a step of 12, the triangle's area runs from x 24 to 36 over
    // the full height of the row.
    return {indentationOfRow(row) - step, r.origin.y, step, r.size.height};
}

// Returns true when the press was used up by the disclosure triangle, and false when it should go
// on as an ordinary press on the row.
bool ZDCanvasOutlineView::mouseDownInRow(long row, draw::Point p, const kit::Event& e) {
    kit::OutlineItem item = itemAtRow(row);
    if (!item || isGroupRowFromSource(row) || !isExpandable(item) || !draw::pointInRect(p, disclosureRectOfRow(row))) {
        fallbackSelection_ = false;  // a row the user presses is chosen (a disclosure triangle chooses none)
        return false;
    }
    modifiersAtLastMouseDown_ = e.modifiers();
    // A delegate takes the place of the plain toggling: it gets the modifiers and must open or
    // close the item itself.
    if (disclosureDelegate_) disclosureDelegate_->didHitDisclosureButtonForItem(*this, item, modifiersAtLastMouseDown_);
    else if (isItemExpanded(item)) collapseItem(item);
    else expandItem(item);
    return true;
}

void ZDCanvasOutlineView::mouseDown(const kit::Event& e) {
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    const long row = rowAtPoint(p);
    if (row < 0) return;
    // A click that only selects a row leaves the keyboard focus with the view
    // that had it last (the canvas, as a rule); a click on a row already
    // selected, a double click or an Alt-click gives the outline the focus.
    // So does the click that brings the window forward: the user turned to
    // the outline, and the keys that follow (Copy, Cut) are meant for its rows.
    // No text field takes the focus meanwhile.
    textFieldOkay_ = false;
    const bool activates = window() && window()->isHandlingActivatingClick();
    // This has to be worked out before the kit handles the press, because after that the clicked
    // row would count as already selected.
    const bool takesFocus =
        isRowSelected(row) || e.clickCount >= 2 || e.has(kit::EventModifierFlags::Option) || activates;
    if (takesFocus) forceFirstResponder();
    // Comes after forceFirstResponder on purpose: becomeFirstResponder records this view as the
    // last key view, and in the other order it would undo the reset.
    if (ZDDocumentWindow* dw = owner_->documentWindow()) dw->resetLastKeyView();
    // A copy of the selection, compared after the press to see whether it changed. When it did,
    // selectionDidChange has already told the owner.
    const kit::IndexSet before = selectedRowIndexes();
    kit::OutlineView::mouseDown(e);
    textFieldOkay_ = true;
    // A click on a row already selected (of a canvas not current) still makes it current.
    if (clickedRow() >= 0 && isRowSelected(clickedRow()) && selectedRowIndexes() == before)
        owner_->outlineSelectionDidChange();
}

bool ZDCanvasOutlineView::becomeFirstResponder() {
    const bool made = kit::OutlineView::becomeFirstResponder();
    if (made)
        if (ZDDocumentWindow* dw = owner_->documentWindow()) dw->setLastKeyView(this);
    // The colour of the ring and the fill depends on hasFocus(), so the rows are drawn again when
    // the focus comes or goes.
    setNeedsDisplay(true);
    return made;
}

bool ZDCanvasOutlineView::resignFirstResponder() {
    const bool resigned = kit::OutlineView::resignFirstResponder();
    if (resigned) setNeedsDisplay(true);
    return resigned;
}

// Tries four things in order: the topic keys of view type 2, Return to rename, the tool hot keys,
// and at last the kit's own handling. A key that is used returns at once, so the order decides who
// wins; a hot key on Return, for example, would not be reached with one row selected.
void ZDCanvasOutlineView::keyDown(const kit::Event& e) {
    // The Outline view's keys: Return adds a topic after the selection
    // (Shift: before it; Ctrl alone renames the selected topic), Tab indents,
    // Shift-Tab outdents.
    if (owner_->viewType() == 2 && !owner_->isPresentationMode() && !isEditing()) {
        const bool shift = e.has(kit::EventModifierFlags::Shift);
        // The characters without modifiers are preferred, so that holding Ctrl or Shift does not
        // hide which key was pressed.
        const std::string& c = e.charactersIgnoringModifiers.empty() ? e.characters : e.charactersIgnoringModifiers;
        if (c == "\r" || c == "\n" || c == "\x03") {
            if (shift) owner_->newItemBeforeSelection(nullptr);
            else if (e.has(kit::EventModifierFlags::Command)) {
                // With no row selected nothing is edited, but the key still counts as used and
                // does not travel further.
                if (selectedRow() >= 0) editColumn(0, selectedRow(), nullptr, true);
            } else owner_->newItem(nullptr);
            return;
        }
        if (c == "\t" || c == "\x19") {
            // Shift-Tab may arrive as a character of its own or as a Tab with Shift held; both
            // outdent.
            if (shift || c == "\x19") owner_->insertBacktabAndEdit(false);
            else owner_->insertTabAndEdit(false);
            return;
        }
        // Escape renames the first selected topic; without one it does nothing.
        if (c == "\x1b") {
            for (kit::OutlineItem item : ::selectedItems(*this))
                if (kindOfItem(item) == ZDSidebarItemKind::Topic) {
                    if (const long row = rowForItem(item); row >= 0) owner_->delayedEdit(row);
                    break;
                }
            return;
        }
    }
    // Return renames the selected row.
    if ((e.characters == "\r" || e.characters == "\n" || e.characters == "\x03") && !isEditing() &&
        selectedRowIndexes().size() == 1) {
        editColumn(0, selectedRow(), nullptr, true);
        // editColumn reports nothing back, so the editing state is asked instead. A row that
        // refuses editing, such as a placeholder or any row of a read-only document, gives a beep.
        if (!isEditing()) kit::Application::shared().beep();
        return;
    }
    // The tool hot keys work here as on the canvas (the Delete keys delete rows).
    const char32_t key = e.firstCharacterIgnoringModifiers();
    const bool deletes = key == 127 || key == 8 || key == kit::FunctionKey::Delete;
    // Hot keys are left out while a name is being edited, because the same letters are text then.
    // The Delete keys skip the tools and go to the kit.
    if (!deletes && !isEditing())
        if (ZDToolModes* mc = modeController(); mc && mc->handleKeyDown(e)) return;
    kit::OutlineView::keyDown(e);
}

void ZDCanvasOutlineView::keyUp(const kit::Event& e) {
    // The release of a hot key tells a tap (the tool stays) from a key held
    // for a while (the tool before comes back).
    if (!isEditing())
        if (ZDToolModes* mc = modeController(); mc && mc->handleKeyUp(e)) return;
    kit::OutlineView::keyUp(e);
}

// Null without an owner or a document window; both key handlers test for it and fall back to the
// kit.
ZDToolModes* ZDCanvasOutlineView::modeController() const {
    ZDDocumentWindow* dw = owner_ ? owner_->documentWindow() : nullptr;
    return dw ? dw->modeController() : nullptr;
}

void ZDCanvasOutlineView::doCommandBySelector(kit::Selector sel) {
    // The outline has no text of its own to delete in, so both directions mean removing the
    // selected rows.
    if (sel.name() == "deleteBackward:" || sel.name() == "deleteForward:") {
        deleteRows(nullptr);
        return;
    }
    kit::OutlineView::doCommandBySelector(sel);
}

std::string ZDCanvasOutlineView::accessibilityLabel() const {
    // A title set explicitly wins. Without an owner the same title is returned, even if empty.
    if (!accessibilityTitle().empty() || !owner_) return accessibilityTitle();
    return owner_->titleForCurrentViewType();
}

const kit::ActionTable& ZDCanvasOutlineView::actionTable() const {
    // Built once, on the first call, and shared by all outlines. It is chained to the kit's table,
    // so actions not listed here are still found there.
    static const kit::ActionTable table = kit::ActionTable::of<ZDCanvasOutlineView>(
        kit::OutlineView::actionTable(),
        {{"delete:", &ZDCanvasOutlineView::deleteRows}, {"duplicate:", &ZDCanvasOutlineView::duplicateRows},
         {"paste:", &ZDCanvasOutlineView::pasteRows}, {"copy:", &ZDCanvasOutlineView::copyRows},
         {"cut:", &ZDCanvasOutlineView::cutRows}});
    return table;
}

// Decides whether a menu command is available. Copy stays possible for the canvas's fallback row,
// while Delete, Duplicate and Cut, which act on chosen rows, do not.
bool ZDCanvasOutlineView::validateMenuItem(kit::MenuItem& item) {
    const std::string_view name = item.action().name();
    if (name == "delete:" || name == "duplicate:")
        return !owner_->isReadOnly() && !selectedRowIndexes().empty() && !fallbackSelection_;
    if (name == "cut:" && fallbackSelection_) return false;
    if (name == "paste:") return validatePaste(item);
    if (name == "copy:" || name == "cut:") return validateCopyOrCut(item);
    return kit::OutlineView::validateMenuItem(item);
}

void ZDCanvasOutlineView::deleteRows(kit::Object*) {
    // The order of the test matters: with the fallback up, deleteSelection is not called at all.
    // Otherwise it runs, and a false result beeps.
    if (fallbackSelection_ || !owner_->deleteSelection()) kit::Application::shared().beep();
}

void ZDCanvasOutlineView::duplicateRows(kit::Object*) {
    if (fallbackSelection_) return kit::Application::shared().beep();
    owner_->duplicateSelection();
}

void ZDCanvasOutlineView::viewDidMoveToWindow() {
    kit::OutlineView::viewDidMoveToWindow();
    owner_->viewDidMoveToWindow();
}

// Updates the selected layers and the look of the visible cells. It runs on a change of selection
// and after a reload, when the cells may be new.
void ZDCanvasOutlineView::noteSelection() {
    // Layers keep the order they were selected in; new ones follow in row order.
    std::vector<ZDLayer*> now;
    for (kit::OutlineItem item : selectedItems())
        if (kindOfItem(item) == ZDSidebarItemKind::Layer) now.push_back(kit::itemAs<ZDLayer>(item));
    // Deselected layers are dropped by address, without reading them. If B was selected before A,
    // the list stays B, A although the rows run A, B; when the selection becomes A and C, it turns
    // into A, C.
    std::erase_if(layers_, [&](ZDLayer* l) { return std::find(now.begin(), now.end(), l) == now.end(); });
    for (ZDLayer* l : now)
        if (std::find(layers_.begin(), layers_.end(), l) == layers_.end()) layers_.push_back(l);
    // The cells of the rows laid out draw their selected look.
    auto [first, count] = rowsInRect(visibleRect());
    // Rows outside the visible part need nothing here: viewForTableColumn sets the look when a
    // cell is made.
    for (long row = first; row < first + count; ++row)
        if (auto* cell = dynamic_cast<ZDGenericCanvasCellView*>(viewAtColumn(0, row, false)))
            cell->updateForSelection(isRowSelected(row));
}

// Lists the canvas of each selected row, whatever its kind, in row order and once only. Two layers
// of the same canvas give that canvas a single time.
std::vector<ZDModel*> ZDCanvasOutlineView::selectedCanvases() const {
    std::vector<ZDModel*> out;
    for (kit::OutlineItem item : ::selectedItems(*this)) {
        ZDModel* m = canvasOfItem(item);
        if (m && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    }
    return out;
}

// In the order they were selected, which can differ from the row order.
std::vector<ZDLayer*> ZDCanvasOutlineView::selectedLayers() const { return layers_; }

// True only for a selected canvas row itself, while selectedCanvases also counts canvases through
// their layers, graphics and other rows.
bool ZDCanvasOutlineView::hasSelectedCanvasRows() const {
    for (kit::OutlineItem item : ::selectedItems(*this))
        if (kindOfItem(item) == ZDSidebarItemKind::Canvas) return true;
    return false;
}

// Selects exactly these rows, reloading and opening canvases as needed, without this being taken
// for a choice by the user.
void ZDCanvasOutlineView::selectItems(std::vector<ZDModel*> canvases, std::vector<ZDLayer*> layers) {
    // The document may have changed since the last pass: rows asked for that
    // the outline does not show yet are read from it again.
    // Other parts of the window select rows to show what they did: the
    // canvas selection stays as it is.
    owner_->performSelectionAlteringBlock(
        [&] {
            auto missing = [&] {
                return std::any_of(canvases.begin(), canvases.end(), [&](ZDModel* m) { return rowForItem(m) < 0; }) ||
                       std::any_of(layers.begin(), layers.end(), [&](ZDLayer* l) {
                           // A layer under a collapsed canvas has no row for a good reason, so it
                           // does not call for a reload; it is missing only if its canvas is open
                           // or it has none.
                           return rowForItem(l) < 0 && (!l->model() || isItemExpanded(l->model()));
                       });
            };
            // Reloading comes first, because a canvas can be opened only once the outline has a
            // row for it.
            if (missing()) reloadData();
            // A layer under a collapsed canvas shows its row when selected.
            for (ZDLayer* l : layers)
                if (l->model() && rowForItem(l) < 0) expandItem(l->model());
            std::vector<kit::OutlineItem> items(canvases.begin(), canvases.end());
            for (ZDLayer* l : layers) items.push_back(l);
            ::setSelectedItems(*this, items);
        },
        false);
    // Rebuilt after the block, because noteSelection may have added the layers in row order
    // meanwhile. The caller's order is kept here: asked for B, then A, the list is B, A.
    // Duplicates and layers that still have no row are left out.
    layers_.clear();
    for (ZDLayer* l : layers)
        if (std::find(layers_.begin(), layers_.end(), l) == layers_.end() && rowForItem(l) >= 0) layers_.push_back(l);
    setNeedsDisplay(true);
}

void ZDCanvasOutlineView::reloadData() {
    ++reloads_;
    kit::OutlineView::reloadData();
    // Canvases show their layers: a canvas seen the first time is expanded
    // (all of them at once: a document may hold thousands).
    std::vector<kit::OutlineItem> fresh;
    // Inserting succeeds only for a canvas not yet in seen_, so one the user has collapsed is not
    // opened again by a later reload.
    for (ZDModel* m : canvases())
        if (seen_.insert(m).second) fresh.push_back(m);
    expandItems(fresh);
    // Canvases without a row are forgotten. One that comes back, or a new one at the same address,
    // then counts as fresh and is opened again.
    std::erase_if(seen_, [&](ZDModel* m) { return rowForItem(m) < 0; });
    noteSelection();
    setNeedsDisplay(true);
}

// True also while a text field inside the outline has the focus, so the rows keep their focused
// colour during editing. A window that is not the key window gives false.
bool ZDCanvasOutlineView::hasFocus() const {
    kit::Window* w = window();
    if (!w || !w->isKeyWindow()) return false;
    auto* v = dynamic_cast<kit::View*>(w->firstResponder());
    return v && v->isDescendantOf(this);
}
