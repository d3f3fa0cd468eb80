// Edit ▸ Copy, Cut and Paste with the sidebar in front. Selected canvas or
// layer rows are copied as canvases or layers (Cut then deletes them);
// graphic rows are the canvas view's. In the Outline view, items copied
// from the outliner become topics of the canvas the canvas view shows, built
// through the outliner import plug-in as a drop of them is; canvases and
// layers are the canvas view's Paste; anything else is pasted by the canvas
// view, as an outline.

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineDrops.h"
#include "sidebar/ZDSidebarDragAndDrop.h"

namespace {

constexpr int OutlineViewType = 2;

GraphicView* canvasViewOf(const ZDCanvasController& controller) {
    ZDDocumentWindow* window = controller.documentWindow();
    return window ? window->graphicView() : nullptr;
}

// The outliner items on the pasteboard, when there are any.
std::optional<std::string> outlinerItems(kit::Pasteboard& pasteboard) {
    if (pasteboard.availableTypeFromArray({ZDOutlinerItemsPboardType}).empty()) return std::nullopt;
    auto data = pasteboard.dataForType(ZDOutlinerItemsPboardType);
    if (!data || data->empty()) return std::nullopt;
    return data;
}

}  // namespace

bool ZDCanvasOutlineView::pasteOutlinerItems(kit::Pasteboard& pasteboard, ZDModel* canvas) {
    if (!canvas || owner_->isReadOnly() || owner_->viewType() != OutlineViewType) return false;
    const auto items = outlinerItems(pasteboard);
    if (!items) return false;
    fnd::UndoManager* um = canvas->undoManager();
    if (um) um->beginUndoGrouping();
    const bool added = addGraphicsFromTessaryXML(*items, *canvas);
    if (um) {
        um->endUndoGrouping();
        if (added) um->setActionName(fnd::localizedString("Paste", "UndoStrings", nullptr, "Paste"));
    }
    if (added) owner_->reloadOutlineCanvases({canvas}, {});
    return added;
}

ZDSidebarItemKind ZDCanvasOutlineView::kindOfSelectedRows() const {
    const kit::IndexSet rows = selectedRowIndexes();
    return rows.empty() ? ZDSidebarItemKind::None : kindOfItem(itemAtRow(*rows.begin()));
}

bool ZDCanvasOutlineView::copyCanvasesOrLayers(kit::Pasteboard& pasteboard) {
    const ZDSidebarItemKind kind = kindOfSelectedRows();
    if (kind == ZDSidebarItemKind::Canvas) {
        std::vector<ZDModel*> canvases;
        for (kit::OutlineItem item : selectedItems())
            if (kindOfItem(item) == ZDSidebarItemKind::Canvas && isLiveItem(item)) canvases.push_back(kit::itemAs<ZDModel>(item));
        if (canvases.empty()) return false;
        pasteboard.declareTypes({ModelPasteboardType, LayerPasteboardType}, nullptr);
        PasteboardHelper().loadModels(canvases, pasteboard);
        return true;
    }
    if (kind == ZDSidebarItemKind::Layer) {
        const std::vector<ZDLayer*> layers = selectedLayers();
        if (layers.empty()) return false;
        pasteboard.declareTypes({LayerPasteboardType, ModelPasteboardType}, nullptr);
        PasteboardHelper().loadLayers(layers, pasteboard);
        return true;
    }
    return false;
}

void ZDCanvasOutlineView::copyRows(kit::Object* sender) {
    if (copyCanvasesOrLayers(kit::Pasteboard::general())) return;
    // Graphic rows: the canvas view copies what the sidebar selects.
    if (GraphicView* gv = canvasViewOf(*owner_)) gv->tryToPerform(kit::Selector("copy:"), sender);
}

void ZDCanvasOutlineView::cutRows(kit::Object* sender) {
    if (isFallbackSelection()) return kit::Application::shared().beep();
    const ZDSidebarItemKind kind = kindOfSelectedRows();
    if (kind != ZDSidebarItemKind::Canvas && kind != ZDSidebarItemKind::Layer) {
        if (GraphicView* gv = canvasViewOf(*owner_)) gv->tryToPerform(kit::Selector("cut:"), sender);
        return;
    }
    if (owner_->isReadOnly() || !copyCanvasesOrLayers(kit::Pasteboard::general())) {
        kit::Application::shared().beep();
        return;
    }
    if (!owner_->deleteSelection()) kit::Application::shared().beep();
    ZDPortfolio* p = owner_->portfolio();
    if (fnd::UndoManager* um = p ? p->undoManager() : nullptr)
        um->setActionName(fnd::localizedString("Cut", "UndoStrings", nullptr, "Cut"));
}

bool ZDCanvasOutlineView::validateCopyOrCut(kit::MenuItem& item) {
    const ZDSidebarItemKind kind = kindOfSelectedRows();
    if (kind == ZDSidebarItemKind::Canvas || kind == ZDSidebarItemKind::Layer)
        return item.action().name() == "copy:" || !owner_->isReadOnly();
    GraphicView* gv = canvasViewOf(*owner_);
    return gv && gv->validateMenuItem(item);
}

void ZDCanvasOutlineView::pasteRows(kit::Object* sender) {
    if (owner_->isReadOnly()) {
        kit::Application::shared().beep();
        return;
    }
    GraphicView* gv = canvasViewOf(*owner_);
    // Canvases and layers are the canvas view's Paste, which reads them first.
    kit::Pasteboard& general = kit::Pasteboard::general();
    for (const char* type : {ModelPasteboardType, LayerPasteboardType})
        if (gv && !general.availableTypeFromArray({type}).empty() && !general.propertyListForType(type).empty()) {
            gv->tryToPerform(kit::Selector("paste:"), sender);
            return;
        }
    if (pasteOutlinerItems(kit::Pasteboard::general(), gv ? gv->graphModel() : nullptr)) return;
    if (gv) gv->tryToPerform(kit::Selector("pasteAsOutline:"), sender);
}

bool ZDCanvasOutlineView::validatePaste(kit::MenuItem& item) {
    if (owner_->isReadOnly()) return false;
    GraphicView* gv = canvasViewOf(*owner_);
    if (!gv) return false;
    // Outliner items are pasted here, though the canvas view takes none.
    if (owner_->viewType() == OutlineViewType && gv->graphModel() && outlinerItems(kit::Pasteboard::general()))
        return true;
    return gv->validateMenuItem(item);
}
