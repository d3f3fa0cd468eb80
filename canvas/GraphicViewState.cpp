// The canvas view's rulers, stored canvas size, open groups, editor refresh
// and scrolling to the selection.

#include <algorithm>
#include <cmath>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/NotificationCenter.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/ZDSelectionRestorer.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/UndoManager.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"

// Holds the view state that surrounds drawing: ruler setup, canvas size, the chain of open groups,
// scroll and zoom targets, and selection undo. Open groups are kept as weak references, innermost
// first, and a change to that chain is announced through the direct-editing helper after it has
// been rebuilt. Scrolling and zooming both end in one helper that adds a margin around the target.
// Selection undo re-registers itself each time it runs, so undo and redo alternate between two
// selections.
bool GraphicView::isReadOnly() const { return viewModel_ && viewModel_->isReadOnly(); }

// ---- rulers

void GraphicView::setRulersVisible(bool on) {
    // The wish is stored even when there is no enclosing scroll view yet to apply it to.
    rulersVisible_ = on;
    kit::ScrollView* sv = enclosingScrollView();
    if (!sv) return;
    if (!on) {
        if (sv->rulersVisible()) sv->setRulersVisible(false);
        return;
    }
    // Visible rulers alone are not enough to stop here: until this view has done its own setup,
    // the rulers still lack its units and client view.
    if (sv->rulersVisible() && rulersSetUp_) return;
    if (!rulersSetUp_) {
        rulersSetUp_ = true;
        makeRulers(*sv);
        sv->setHasHorizontalRuler(true);
        sv->setHasVerticalRuler(true);
        // Without a graph model the string stays empty, and the rulers keep the units they already
        // have.
        const std::string units = graphModel() ? rulerUnitsForScale(*graphModel()->displayScale()) : std::string();
        if (kit::RulerView* h = sv->horizontalRulerView()) {
            h->setReservedThicknessForMarkers(2);
            h->setReservedThicknessForAccessoryView(30);
            if (!units.empty()) h->setMeasurementUnits(units);
            h->setClientView(this);
        }
        if (kit::RulerView* v = sv->verticalRulerView()) {
            v->setRuleThickness(16);
            v->setReservedThicknessForMarkers(0);
            v->setReservedThicknessForAccessoryView(0);
            if (!units.empty()) v->setMeasurementUnits(units);
            v->setClientView(this);
        }
    }
    sv->setRulersVisible(true);
    sv->tile();
    updateRulers();
    if (ZDDocumentWindow* w = documentWindow()) w->updateInspectorSidebar();
}

// ---- canvas size

void GraphicView::setCanvasSize(draw::Size size) {
    if (size.width == 0 && size.height == 0) return;
    if (size.width == canvasSize_.width && size.height == canvasSize_.height) return;
    // Fractions round up so the canvas never ends short of the requested size: 100.2 by 50 is
    // stored as 101 by 50.
    canvasSize_ = {std::ceil(size.width), std::ceil(size.height)};
    setNeedsDisplay(true);
}

// ---- editing

void GraphicView::updateEditorView() {
    Graphic* g = editingGraphic();
    if (editor_ && g && g->isSolidGraphic()) editor_->setNeedsDisplay(true);
}

void GraphicView::endEditingInView(Graphic& graphic, GraphicView& view) {
    if (!graphic.textArea() || view.editingGraphic() != &graphic) return;
    view.endEditing();
}

// ---- open groups

Group* GraphicView::openGroup() const {
    if (openGroups_.empty()) return nullptr;
    // The innermost group may have been destroyed since it was opened; the lock then fails and the
    // result is null.
    auto innermost = openGroups_.front().lock();
    return innermost && innermost->isGroup() ? static_cast<Group*>(innermost.get()) : nullptr;
}

void GraphicView::resetOpenGroups(Graphic* graphic) {
    Group* group = graphic ? graphic->group() : nullptr;
    // A null group with a non-empty list must go on, because the list may hold only expired
    // entries that still need clearing.
    if (group == openGroup() && (group || openGroups_.empty())) return;
    const Group* before = openGroup();
    openGroups_.clear();
    // Walking outward puts the innermost group at the front, where openGroup() looks. For a
    // graphic in B inside A, the list becomes B, A.
    for (Group* g = group; g; g = g->group()) openGroups_.push_back(g->weak_from_this());
    setNeedsDisplay(true);
    directEditing_->noteOpenGroupChange(before);
}

void GraphicViewDirectEditing::noteOpenGroupChange(const Group* before) {
    // Only pointers are compared, so a change limited to outer groups posts nothing.
    if (view_.openGroup() != before)
        fnd::NotificationCenter::defaultCenter().post(GraphicViewOpenGroupDidChangeNotification, &view_);
}

// ---- scrolling

void GraphicView::scrollSelectionToVisible(kit::Object*) {
    // While text is edited, the edited graphic is what the user looks at.
    if (Graphic* editing = editingGraphic()) {
        scrollGraphicsRectToVisible(editing->drawingBounds());
        return;
    }
    ZDSelection* sel = selection();
    if (!sel || sel->isEmpty()) return;
    scrollGraphicsRectToVisible(ZDModel::integralDrawingBoundsForGraphics(sel->selectedGraphics()));
}

void GraphicView::scrollGraphicsRectToVisible(const draw::Rect& r) {
    // Dividing by the scale keeps the margin at 5 on screen: at 2 pixels per point it is 2.5
    // canvas units. The lower bound prevents division by zero.
    const double margin = 5 / std::max(pixelsPerPoint(), 1e-9);
    scrollRectToVisible(draw::insetRect(r, -margin, -margin));
}

void GraphicView::zoomToSelection(kit::Object*) {
    ZDSelection* sel = selection();
    if (!sel || sel->isEmpty()) return;
    // The selection's drawing bounds fill the visible area.
    const draw::Rect r = ZDModel::integralDrawingBoundsForGraphics(sel->selectedGraphics());
    const draw::Rect w = convertRectToView(visibleRect(), nullptr);
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes,
    // before the divisions below.
    if (!(r.width() > 0) || !(r.height() > 0)) return;
    if (viewModel_ && viewModel_->fitInWindow()) viewModel_->setFitInWindow(false);
    // The fit is in screen points per canvas point; the zoom counts in the
    // canvas's zoom basis (True Size Zoom), which setZoom divides out again.
    setZoom(std::min(w.width() / r.width(), w.height() / r.height()) * baseZoomFactor());
    scrollGraphicsRectToVisible(r);
}

// ---- the selection around an undoable gesture

namespace {

void registerRestorer(fnd::UndoManager* undo, std::weak_ptr<ZDSelection> selection,
                      std::vector<std::weak_ptr<Graphic>> graphics) {
    auto s = selection.lock();
    if (!undo || !s) return;
    // The action captures weak references, so a waiting undo step does not keep the selection or
    // deleted graphics alive.
    undo->registerUndo(s.get(), [undo, selection, graphics]() {
        auto sel = selection.lock();
        if (!sel) return;
        // Undoing this puts back the selection of now (a redo brings it back).
        std::vector<std::weak_ptr<Graphic>> now;
        // The current selection must be copied before clearAndSelectGraphics replaces it below.
        for (const auto& g : sel->selectedGraphics()) now.push_back(g);
        registerRestorer(undo, selection, std::move(now));
        std::vector<std::shared_ptr<Graphic>> alive;
        // A graphic can outlive its removal when something else owns it, so it must also still
        // belong to a layer or group to be selected.
        for (const auto& w : graphics)
            if (auto g = w.lock(); g && (g->layer() || g->group())) alive.push_back(g);
        sel->clearAndSelectGraphics(alive);
    });
}

}  // namespace

void GraphicViewDirectEditing::registerSelectionRestorer(fnd::UndoManager* undo,
                                                         const std::vector<std::shared_ptr<Graphic>>& before) {
    if (!undo || !view_.viewModel_ || !undo->isUndoRegistrationEnabled()) return;
    // The open group's own restorer takes the gesture's selection of before.
    if (groupRestorer_ && undo == view_.undoManager()) {
        groupRestorer_->setInitialGraphics(before);
        return;
    }
    std::vector<std::weak_ptr<Graphic>> graphics(before.begin(), before.end());
    registerRestorer(undo, view_.viewModel_->currentSelection(), std::move(graphics));
}
