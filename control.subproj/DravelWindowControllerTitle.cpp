// Renaming a canvas in place: the window's command hands the canvas's row in
// the canvas sidebar to in-place editing.

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "sidebar/ZDCanvasController.h"

void DravelWindowController::editCanvasTitle(ZDModel* canvas) {
    ZDCanvasController* cc = canvasController();
    if (!cc || !canvas) return;
    ZDCanvasOutlineView* outline = cc->canvasOutlineView();
    long row = outline->rowForItem(canvas);
    if (row < 0) return;
    outline->editColumn(0, row, nullptr, true);
}

void DravelWindowController::editCanvasTitle(kit::Object* sender) { editCanvasTitle(modelForAction(sender)); }

bool DravelWindowController::validateEditCanvasTitle(kit::Object* sender) const {
    // A read-only document keeps its canvas titles.
    if (viewModel_ && viewModel_->isReadOnly()) return false;
    if (ZDPortfolio* p = portfolio(); p && p->readOnly()) return false;
    ZDCanvasController* cc = canvasController();
    return cc && cc->canvasOutlineView()->rowForItem(modelForAction(sender)) >= 0;
}
