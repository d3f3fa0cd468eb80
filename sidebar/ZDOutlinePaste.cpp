// Edit ▸ Paste with the sidebar in front: in the Outline view, items copied
// from the outliner become topics of the canvas the canvas view shows, built
// through the outliner import plug-in as a drop of them is; anything else is
// pasted by the canvas view, as an outline.

#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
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
    DravelWindowController* wc = controller.documentWindowController();
    return wc ? wc->graphicView() : nullptr;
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

void ZDCanvasOutlineView::pasteRows(kit::Object* sender) {
    if (owner_->isReadOnly()) {
        kit::Application::shared().beep();
        return;
    }
    GraphicView* gv = canvasViewOf(*owner_);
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
