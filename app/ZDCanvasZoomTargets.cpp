// The canvas view's stepped zoom acts on the canvases selected in the
// window's sidebar.

#include "ZorvBase/ZBLoadAction.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "sidebar/ZDCanvasController.h"

ZB_LOAD_ACTION("installCanvasZoomTargets") {
    GraphicView::setZoomedCanvasesSource([](const GraphicView& view) -> std::vector<ZDModel*> {
        DravelWindowController* wc = view.dravelWindowController();
        ZDCanvasController* cc = wc ? wc->canvasController() : nullptr;
        return cc ? cc->selectedCanvases() : std::vector<ZDModel*>{};
    });
}
