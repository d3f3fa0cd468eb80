// Filtering the rows a user asks to select: a sidebar selection is all
// canvases, all layers of one class, all guides, all topics, or graphics
// (those seen through a shared layer too) that share a group; rows unlike
// the highest row asked for are left out, whichever row was clicked last.

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "control.subproj/core/DravelViewModel.h"
#include "sidebar/ZDCanvasController.h"

namespace {

// Rows whose items are of one class (a layer clone is not a plain layer).
bool sameClass(ZDCanvasOutlineView& o, kit::OutlineItem a, kit::OutlineItem b) {
    const ZDSidebarItemKind ka = o.kindOfItem(a);
    if (ka != o.kindOfItem(b)) return false;
    if (ka == ZDSidebarItemKind::Layer)
        return kit::itemAs<ZDLayer>(a)->isLayerClone() == kit::itemAs<ZDLayer>(b)->isLayerClone();
    return true;
}

}  // namespace

kit::IndexSet ZDCanvasController::selectionIndexesForProposedSelection(const kit::IndexSet& proposed) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (proposed.empty()) return proposed;
    const kit::OutlineItem reference = o->itemAtRow(*proposed.rbegin());
    // A row seen through a shared layer is a graphic too: it goes with the
    // graphics of its group, and only with them.
    auto graphicOf = [&](kit::OutlineItem item) -> Graphic* {
        const ZDSidebarItemKind k = o->kindOfItem(item);
        return k == ZDSidebarItemKind::Graphic || k == ZDSidebarItemKind::SharedLayerGraphic ? o->graphicOfItem(item)
                                                                                               : nullptr;
    };
    Graphic* referenceGraphic = graphicOf(reference);
    kit::IndexSet kept;
    for (long row : proposed) {
        const kit::OutlineItem item = o->itemAtRow(row);
        Graphic* g = graphicOf(item);
        const bool keep = referenceGraphic || g ? referenceGraphic && g && g->group() == referenceGraphic->group()
                                                : sameClass(*o, item, reference);
        if (keep) kept.insert(row);
    }
    if (!kept.empty()) return kept;
    // Nothing alike: the current canvas's row alone.
    DravelViewModel* vm = viewModel();
    ZDModel* current = vm && vm->currentModel() ? vm->currentModel().get() : nullptr;
    const long row = current ? o->rowForItem(current) : -1;
    return row >= 0 ? kit::IndexSet{row} : kit::IndexSet{};
}
