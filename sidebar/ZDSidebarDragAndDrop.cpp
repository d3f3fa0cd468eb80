// Dragging sidebar rows: the sidebar writes dragged rows through
// SidebarDragHelper and hands drops to the provider of its view type; each
// accepted drop is one undo step of the document.

#include "sidebar/ZDSidebarDragAndDrop.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLineAdding.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDModelStructureEditing.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "sidebar/SidebarLogicProvider.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"

namespace {

// The pasteboard types the sidebar takes, in order of preference.
const std::vector<std::string>& acceptedTypes() {
    // validateDrop() and acceptDrop() both choose from this list, so a pasteboard with several
    // types is judged and handled as the same one. A drag that offers none of them, for example
    // only ZDMasterLayerOrderPboardType, is refused.
    static const std::vector<std::string> types = {ZDGuidePboardType,         GraphicsPasteboardType, ZDPageOrderPboardType,
                                                   ZDGraphicOrderPboardType,  ZDLayerOrderPboardType,
                                                   GraphicStyleType, ZDPrivateOutlineDragPboardType,
                                                   ZDOutlinerItemsPboardType};
    return types;
}

// The pointers own nothing, and a null portfolio gives an empty list.
std::vector<ZDModel*> rawModels(ZDPortfolio* p) {
    std::vector<ZDModel*> out;
    if (p)
        for (const auto& m : p->models()) out.push_back(m.get());
    return out;
}

ZDPortfolio* portfolioOfFirst(const SidebarDragItems& d) {
    // The first object speaks for the whole drag. Drags of guides or canvases hold neither
    // graphics nor layers and give null, as does an object that is on no canvas.
    if (!d.graphics.empty()) return d.graphics.front()->model() ? d.graphics.front()->model()->portfolio() : nullptr;
    if (!d.layers.empty()) return d.layers.front()->model() ? d.layers.front()->model()->portfolio() : nullptr;
    return nullptr;
}

}  // namespace

LayersSidebarLogicProvider& ZDCanvasController::layersLogicProvider() {
    // Made at the first call and then kept. The canvases passed here are those of that moment;
    // currentLogicProvider() replaces them whenever it hands the provider out.
    if (!layersProvider_) layersProvider_ = std::make_unique<LayersSidebarLogicProvider>(rawModels(portfolio()));
    return *layersProvider_;
}

GuidesSidebarLogicProvider& ZDCanvasController::guidesLogicProvider() {
    if (!guidesProvider_) guidesProvider_ = std::make_unique<GuidesSidebarLogicProvider>(rawModels(portfolio()));
    return *guidesProvider_;
}

PresentationModeSidebarLogicProvider& ZDCanvasController::presentationModeLogicProvider() {
    if (!presentationProvider_)
        presentationProvider_ = std::make_unique<PresentationModeSidebarLogicProvider>(rawModels(portfolio()));
    return *presentationProvider_;
}

SidebarLogicProvider* ZDCanvasController::currentLogicProvider() {
    ZDPortfolio* p = portfolio();
    if (!p) return nullptr;
    SidebarLogicProvider* provider = nullptr;
    // Presentation mode wins over the view type. A view type other than 0, 1 or 2 leaves the
    // provider null, so callers have to check the result.
    if (presentationMode_) provider = &presentationModeLogicProvider();
    else if (viewType_ == 0) provider = &layersLogicProvider();
    else if (viewType_ == 1) provider = &guidesLogicProvider();
    else if (viewType_ == 2) provider = &outliningLogicProvider();
    // The providers live on between calls while canvases come and go, so the list is renewed
    // before each use.
    if (provider) provider->setModels(rawModels(p));
    return provider;
}

bool ZDCanvasController::writeItems(const std::vector<kit::OutlineItem>& items, kit::Pasteboard& pb) {
    if (!portfolio() || items.empty()) return false;
    // Text being edited on the canvas is ended first: its graphic may be dragged.
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (ZDDocumentWindow* window = documentWindow())
        if (GraphicView* gv = window->graphicView(); gv && gv->editingGraphic()) {
            // Noted before the editing ends, because ending it can move the keyboard focus. The
            // outline gets the focus back only if it had it.
            const bool wasFirst = o->window() && o->window()->firstResponder() == o;
            gv->endEditing();
            if (wasFirst) o->forceFirstResponder();
        }
    return SidebarDragHelper::outlineView(*o, items, pb);
}

kit::DragOperation ZDCanvasController::validateDrop(kit::DraggingInfo& info, kit::OutlineItem item, long childIndex) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    kit::Pasteboard* pb = info.draggingPasteboard();
    // Without a pasteboard or a portfolio, or in a read-only document, nothing can be dropped.
    if (!pb || !portfolio() || isReadOnly()) return kit::DragOperationNone;
    // Rows of a sidebar showing another view type do not drop here.
    if (auto* from = dynamic_cast<ZDCanvasOutlineView*>(info.draggingSource());
        from && from->controller()->viewType() != viewType_)
        return kit::DragOperationNone;
    const std::string type = pb->availableTypeFromArray(acceptedTypes());
    if (type.empty()) return kit::DragOperationNone;
    if (type == GraphicStyleType) {
        // A style lands on the row itself; dropped on a layer it styles the layer's canvas.
        if (!item) return kit::DragOperationNone;
        // A layer row gives no style target of its own, and acceptStyleDrop() does not climb to
        // the canvas. The drop therefore has to be moved to the parent row here.
        kit::OutlineItem onto = o->kindOfItem(item) == ZDSidebarItemKind::Layer ? o->parentForItem(item) : item;
        if (!onto || !styleTargetOfItem(onto)) return kit::DragOperationNone;
        // Child index -1 means on the row itself, not between its children.
        o->setDropItem(onto, -1);
        return kit::DragOperationCopy;
    }
    SidebarLogicProvider* provider = currentLogicProvider();
    // Past this line a null provider is possible only for graphics from the pasteboard, the one
    // type that does not call it below.
    if (!provider && type != GraphicsPasteboardType) return kit::DragOperationNone;
    // Graphics from the canvas view or another document are copied in.
    const kit::DragOperation op = type == GraphicsPasteboardType
                                      ? kit::DragOperationCopy
                                      : provider->validateDrop(*o, info, item, childIndex, portfolio());
    if (op == kit::DragOperationNone) return op;
    // Read after the provider's check, which is handed the outline and may have moved the drop.
    // The corrections below work on the place it chose, not on the arguments.
    kit::OutlineItem target = o->dropItem();
    const long index = o->dropChildIndex();
    if (type == ZDPageOrderPboardType && o->kindOfItem(item) == ZDSidebarItemKind::Canvas && childIndex < 0 &&
        !target) {
        // Onto a canvas row other than the first: just after that canvas.
        const long k = portfolio()->indexOfModel(kit::itemAs<ZDModel>(item));
        // Dropped on the third canvas, k is 2 and the drop goes to index 3 of the top level. On
        // the first canvas the drop place stays as it is.
        if (k > 0) o->setDropItem(nullptr, k + 1);
    } else if (o->kindOfItem(target) == ZDSidebarItemKind::Placeholder) {
        // A placeholder row stands for no object that could take the drop, so its parent takes it.
        o->setDropItem(o->parentForItem(target), -1);
    } else if (o->kindOfItem(target) == ZDSidebarItemKind::Canvas && index >= 0 && viewType_ == 1 &&
               kit::itemAs<ZDModel>(target)->verticalGuides().empty() &&
               kit::itemAs<ZDModel>(target)->horizontalGuides().empty()) {
        // A canvas without guides has no guide rows to drop between, so the whole canvas becomes
        // the target.
        o->setDropItem(target, -1);
    }
    return op;
}

bool ZDCanvasController::acceptDrop(kit::DraggingInfo& info, kit::OutlineItem item, long childIndex) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    kit::Pasteboard* pb = info.draggingPasteboard();
    DravelViewModel* vm = viewModel();
    // The portfolio of the canvas being shown comes first; the controller's own is used when there
    // is no current canvas.
    ZDPortfolio* target = vm && vm->currentModel() ? vm->currentModel()->portfolio() : portfolio();
    if (!pb || !target || isReadOnly() || pb->availableTypeFromArray(acceptedTypes()).empty()) {
        // Each way out of this method empties the list of dragged canvases. It must not happen
        // earlier, since readItems() resolves the dragged identifiers against that list.
        SidebarDragHelper::cleanup();
        return false;
    }
    const std::string type = pb->availableTypeFromArray(acceptedTypes());
    if (type == GraphicStyleType || type == GraphicsPasteboardType) {
        // These two types bypass the providers, and their methods open undo groups of their own.
        const bool done = type == GraphicStyleType ? acceptStyleDrop(*pb, item) : acceptGraphicsDrop(*pb, item);
        if (done) {
            ZDModel* canvas = o->canvasOfItem(item);
            if (canvas && !canvas->isMasterModel() && vm && canvas->portfolio() == portfolio())
                vm->setCurrentModel(canvas->shared_from_this());
            reloadNextTurnOfRunLoop({portfolio()});
        }
        SidebarDragHelper::cleanup();
        return done;
    }
    SidebarLogicProvider* provider = currentLogicProvider();
    if (!provider) {
        SidebarDragHelper::cleanup();
        return false;
    }
    const auto dragged = SidebarDragHelper::readItems(*pb);
    // Worked out before the provider runs, because the drop can change which portfolio the dragged
    // objects belong to. It only chooses the wording of the undo step; the provider decides for
    // itself what to do with the drag.
    const bool move = dragged && SidebarLogicProvider::allowsMove(info) && portfolioOfFirst(*dragged) == target;
    fnd::UndoManager* um = target->undoManager();
    // Everything the provider changes becomes one undo step. The group is closed below even when
    // the drop is refused, so no return may be put in between.
    if (um) um->beginUndoGrouping();
    const bool done = provider->acceptDrop(*o, info, item, childIndex, target);
    if (um && done && dragged && (dragged->type == SidebarDragType::layer || dragged->type == SidebarDragType::graphic)) {
        // Layers and graphics moved or copied name the step.
        const bool several = dragged->layers.size() + dragged->graphics.size() > 1;
        // Two layers moved within the portfolio give "Move Layers", and one graphic from another
        // portfolio gives "Copy Graphic". Drags of other types get no name here.
        std::string name = dragged->type == SidebarDragType::layer ? (several ? " Layers" : " Layer")
                                                                   : (several ? " Graphics" : " Graphic");
        name = (move ? "Move" : "Copy") + name;
        um->setActionName(fnd::localizedString(name, "UndoStrings", nullptr, name));
    }
    if (um) um->endUndoGrouping();
    if (done) {
        ZDModel* canvas = o->canvasOfItem(item);
        // A master canvas is not made the current one by a drop.
        if (canvas && canvas->isMasterModel()) canvas = nullptr;
        if (canvas && vm && canvas->portfolio() == portfolio()) vm->setCurrentModel(canvas->shared_from_this());
        reloadNextTurnOfRunLoop({portfolio()});
        // (The Outline view's provider shows its rows itself.)
        if (dragged && dragged->type != SidebarDragType::model && (viewType_ != 2 || presentationMode_)) {
            // The rows selected before may name other objects once the rows
            // are reloaded: the rows show the canvas selection again.
            performSelectionAlteringBlock(
                [&] {
                    // Reloaded at once, not in the next turn, so that the selection can be
                    // restored right after. In presentation mode the rows are not the Outline
                    // provider's, so they are reloaded here even when the view type is 2.
                    o->reloadData();
                    o->selectRowIndexes({}, false);
                },
                true);
            // Must follow the block above, which leaves no row selected.
            restoreSelectionFromGraphicView();
        }
    }
    SidebarDragHelper::cleanup();
    return done;
}

// ---- a graphic style dropped on a row

Graphic* ZDCanvasController::styleTargetOfItem(kit::OutlineItem item) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    Graphic* g = nullptr;
    switch (o->kindOfItem(item)) {
    // A canvas takes a style through its background graphic.
    case ZDSidebarItemKind::Canvas: g = kit::itemAs<ZDModel>(item)->canvasBackgroundGraphic().get(); break;
    case ZDSidebarItemKind::Graphic:
    case ZDSidebarItemKind::SharedLayerGraphic: g = o->graphicOfItem(item); break;
    default: break;
    }
    // Locked graphics take no style. The canvas check also lets acceptStyleDrop() use
    // canvasOfItem() without testing it for null.
    if (!g || g->isLocked() || !o->canvasOfItem(item)) return nullptr;
    return g;
}

bool ZDCanvasController::acceptStyleDrop(kit::Pasteboard& pb, kit::OutlineItem item) {
    Graphic* g = item ? styleTargetOfItem(item) : nullptr;
    if (!g || isReadOnly()) return false;
    // Data that is no style property list is logged by the reader and changes nothing.
    const std::optional<fnd::Value> plist = ZDReadStylePropertyList(pb);
    if (!plist || !plist->isDictionary()) return false;
    const StyleDictionary style = styleDictionaryFromPropertyList(*plist);
    // One style the graphic can take is enough to accept the drop.
    bool applies = false;
    for (const auto& [name, element] : style)
        if (g->canApplyStyle(name)) applies = true;
    // Refused before the undo group is opened, so a style that does not fit leaves no empty step
    // behind.
    if (!applies) return false;
    fnd::UndoManager* um = canvasOutlineView()->canvasOfItem(item)->undoManager();
    // A group's members are changed one by one; the grouping makes them a single step.
    if (um) um->beginUndoGrouping();
    // A group's members take the style, each as far as it can.
    if (auto* group = dynamic_cast<Group*>(g))
        for (const auto& member : group->graphics()) member->applyStyle(style, um);
    else
        g->applyStyle(style, um);
    if (um) {
        um->setActionName(fnd::localizedString("Set Style", "UndoStrings"));
        um->endUndoGrouping();
    }
    return true;
}

// ---- graphics dropped from the canvas view or another document

bool ZDCanvasController::acceptGraphicsDrop(kit::Pasteboard& pb, kit::OutlineItem item) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!item || isReadOnly()) return false;
    ZDModel* canvas = nullptr;
    ZDLayer* layer = nullptr;
    Group* group = nullptr;
    Graphic* topic = nullptr;
    // Finds where the graphics go: into a group, onto a layer, or onto a topic's layer with lines
    // to the topic. Rows of other kinds refuse the drop.
    switch (o->kindOfItem(item)) {
    case ZDSidebarItemKind::Layer:
        layer = kit::itemAs<ZDLayer>(item);
        canvas = layer->model();
        break;
    case ZDSidebarItemKind::Graphic: {
        group = dynamic_cast<Group*>(o->graphicOfItem(item));
        // A graphic that is no group cannot hold others.
        if (!group) return false;
        canvas = group->model();
        layer = group->layer();
        break;
    }
    case ZDSidebarItemKind::SharedLayerGraphic: {
        const auto* w = static_cast<const SharedLayerGraphic*>(item);
        group = dynamic_cast<Group*>(w->graphic());
        if (!group) return false;
        canvas = group->model();
        // With a group as target the layer matters only for the lock check below; the graphics go
        // into the group.
        layer = w->layer();
        break;
    }
    case ZDSidebarItemKind::Canvas:
        canvas = kit::itemAs<ZDModel>(item);
        // Can be null on a canvas without an active layer; a layer is then added further down.
        layer = canvas->activeLayer();
        break;
    case ZDSidebarItemKind::Topic:
        // Onto a topic: the graphics join its layer, each one its child.
        topic = o->graphicOfItem(item);
        if (!topic) return false;
        canvas = topic->model();
        layer = topic->layer();
        if (!layer) return false;
        break;
    default: return false;
    }
    if (!canvas || (group && group->isLocked()) || (layer && layer->isLocked())) return false;
    fnd::UndoManager* um = canvas->undoManager();
    auto helper = PasteboardHelper::pasteboardHelper();
    // The reader is told not to place the graphics. Those without a layer after the read are
    // collected in loose and placed by the code below.
    helper->setPlacesGraphics(false);
    helper->unloadFromPasteboard(pb, canvas, false);
    const std::vector<std::shared_ptr<Graphic>> graphics = helper->graphics();
    // Graphics the read already placed on layers of their own are on the canvas.
    std::vector<std::shared_ptr<Graphic>> loose;
    for (const auto& g : graphics)
        if (!g->layer()) loose.push_back(g);
    // Tested before the undo group is opened, so a pasteboard without graphics adds no step.
    if (graphics.empty()) return false;
    if (um) um->beginUndoGrouping();
    if (group) {
        // The size is read anew for each graphic, so two graphics dropped on a group of 3 go in at
        // 3 and then 4 and keep their order.
        for (const auto& g : loose) ZDAddGraphicToGroup(*group, g, group->graphics().size(), um);
        o->reloadItem(item, true);
    } else {
        // Runs inside the undo group, so undoing the drop also removes the new layer. Master
        // canvases get none, nor does a drop that left nothing to place.
        if (!layer && !canvas->isMasterModel() && !loose.empty()) layer = canvas->addLayerAtCombinedIndex(0, um).get();
        if (layer && !loose.empty()) layer->addGraphics(loose, um);
    }
    // A line from the topic to each graphic but the lines makes them its
    // children, drawn as the line tool's first style draws.
    if (topic && layer) {
        // Declared out here because fallback below points into it and is used until the loop ends.
        std::shared_ptr<Graphic> prototype;
        if (auto* tool = ZDToolManager::sharedToolManager().firstToolOfClass<ZDLineTool>()) {
            const auto prototypes = tool->prototypes();
            if (!prototypes.empty()) prototype = prototypes.front();
        }
        // Null when there is no line tool, when the tool has no prototype, or when its first one
        // is not a line.
        const auto* fallback = dynamic_cast<const LineGraphic*>(prototype.get());
        // The graphics are on the layer by now, so each new line joins two placed graphics. Two
        // shapes and a line dropped together get two new lines.
        for (const auto& g : loose)
            if (!g->isConsideredALine()) addNewLineFromTail(topic, g.get(), fallback, um);
    }
    if (um) {
        // Counts all graphics read, including those the reader placed itself: one of each kind
        // still gives "Copy Graphics".
        um->setActionName(fnd::localizedString(graphics.size() > 1 ? "Copy Graphics" : "Copy Graphic", "UndoStrings"));
        um->endUndoGrouping();
    }
    return group || layer;
}
