// In-place editing of canvas titles in the sidebar outline and the outline's
// focus permissions. The kit outline puts its text field over the row; this
// decides which rows edit, what a title may be and where the focus goes.

#include <algorithm>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/DravelViewModel.h"
#include "kit/Application.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

void ZDCanvasOutlineView::forceFirstResponder() {
    kit::Window* w = window();
    if (!w) return;
    setOkayToAcceptFirstResponder(true);
    w->makeFirstResponder(this);
    setOkayToAcceptFirstResponder(false);
}

void ZDCanvasOutlineView::restoreFocusAfterEditing() { forceFirstResponder(); }

ZDModel* ZDCanvasOutlineView::editedCanvas() const {
    if (!isEditing()) return nullptr;
    kit::OutlineItem item = itemAtRow(editedRow());
    return item && !layerRow(item) ? kit::itemAs<ZDModel>(item) : nullptr;
}

void ZDCanvasOutlineView::editColumn(long column, long row, const kit::Event* event, bool select) {
    if (column != 0) return;
    // The outline lets its own field take the focus.
    const bool wasOkay = textFieldOkay_;
    textFieldOkay_ = true;
    kit::OutlineView::editColumn(column, row, event, select);
    textFieldOkay_ = wasOkay;
}

void ZDCanvasOutlineView::commitTitle(ZDModel* canvas, const std::string& title) {
    // The canvas may have left the document while its title was edited.
    DravelViewModel* vm = owner_->viewModel();
    ZDPortfolio* p = vm ? vm->portfolio() : nullptr;
    if (!p) return;
    auto& models = p->models();
    bool present = std::any_of(models.begin(), models.end(), [&](auto& m) { return m.get() == canvas; });
    if (!present) return;
    if (title.empty()) {
        // A canvas keeps a title: the old one stays.
        kit::Application::shared().beep();
        return;
    }
    if (title != canvas->sheetTitle()) canvas->setSheetTitle(title, canvas->undoManager());
    reloadItem(canvas);
}
