// The canvas view's accessibility: its graphics as elements, the one under a
// screen point, the focused one, and the notices to the desktop when they or
// the selection change.

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/NotificationCenter.h"
#include "kit/Window.h"

std::shared_ptr<Graphic> GraphicView::accessibilityGraphicAtPoint(draw::Point screenPoint) const {
    if (!window()) return nullptr;
    draw::Point p = convertPointFromView(window()->convertPointFromScreen(screenPoint), nullptr);
    return graphicUnderPoint(p, 0);
}

std::shared_ptr<Graphic> GraphicView::accessibilityFocusedGraphic() const {
    ZDSelection* sel = selection();
    if (!sel || sel->count() != 1) return nullptr;
    return sel->selectedGraphics().front();
}

// ---- for the desktop

std::vector<kit::AccessibilityElementRef> GraphicView::accessibilityChildElements() const {
    observeForAccessibility();
    std::vector<kit::AccessibilityElementRef> out;
    ZDModel* m = graphModel();
    const auto& element = windowServices_.accessibleGraphic;
    if (!m || !element) return out;
    for (auto& g : m->graphics())
        if (kit::AccessibilityElementRef e = element(g)) out.push_back(std::move(e));
    return out;
}

kit::AccessibilityElementRef GraphicView::accessibilityHitTestElement(draw::Point screenPoint) const {
    observeForAccessibility();
    auto g = accessibilityGraphicAtPoint(screenPoint);
    return g && windowServices_.accessibleGraphic ? windowServices_.accessibleGraphic(g) : nullptr;
}

kit::AccessibilityElementRef GraphicView::accessibilityFocusedElement() const {
    observeForAccessibility();
    auto g = accessibilityFocusedGraphic();
    return g && windowServices_.accessibleGraphic ? windowServices_.accessibleGraphic(g) : nullptr;
}

// Once the desktop has asked, the view follows the selection (focus) and the
// canvas's top-level graphics (structure). Graphic changes arrive as
// invalidations; only a change of the list of top-level graphics is reported.
void GraphicView::observeForAccessibility() const {
    // The observer list doubles as the "already registered" flag; registering twice would post
    // every change twice.
    if (!accessibilityObservers_.empty()) return;
    auto* self = const_cast<GraphicView*>(this);
    // Looks up the model when called, so it follows a switch of canvas. The raw pointers are only
    // compared here, never dereferenced.
    auto current = [self] {
        std::vector<const Graphic*> list;
        if (ZDModel* m = self->graphModel())
            for (auto& g : m->graphics()) list.push_back(g.get());
        return list;
    };
    accessibilityGraphics_ = current();
    // The comparison includes order, so [A, B] becoming [B, A] is reported too. With always set
    // the comparison is skipped, but the stored list is still renewed before posting.
    auto structureChanged = [self, current](bool always) {
        std::vector<const Graphic*> now = current();
        if (!always && now == self->accessibilityGraphics_) return;
        self->accessibilityGraphics_ = std::move(now);
        self->accessibilityPostChildrenChanged();
    };
    auto& center = fnd::NotificationCenter::defaultCenter();
    accessibilityObservers_.push_back(
        center.addObserver(CurrentModelDidChangeNotification, nullptr, [self, structureChanged](const fnd::Notification& n) {
            // The handlers are registered for no particular object and compare when called,
            // because the view's model or selection may have been replaced since.
            if (!self->viewModel() || n.object != self->viewModel()) return;
            // Forced, since switching between two empty canvases would compare equal.
            structureChanged(true);
            self->accessibilityPostFocusChanged();
        }));
    accessibilityObservers_.push_back(
        center.addObserver(GraphicSelectionDidChangeNotification, nullptr, [self](const fnd::Notification& n) {
            // The null test keeps a notice without an object from matching a view without a
            // selection.
            if (n.object && n.object == self->selection()) self->accessibilityPostFocusChanged();
        }));
    // Removals and layer changes always report: they may drop members of
    // groups, which the list of top-level graphics does not show.
    for (const char* name : {StructuralChangeNotification, ModelRemovedGraphicsNotification,
                             LayerDidChangeInModelNotification}) {
        accessibilityObservers_.push_back(
            center.addObserver(name, nullptr, [self, structureChanged](const fnd::Notification& n) {
                if (n.object && n.object == self->graphModel()) structureChanged(true);
            }));
    }
    for (const char* name : {GraphicsInvalidationNotification, ModelDidChangeNotification}) {
        accessibilityObservers_.push_back(
            center.addObserver(name, nullptr, [self, structureChanged](const fnd::Notification& n) {
                if (n.object && n.object == self->graphModel()) structureChanged(false);
            }));
    }
}

kit::AccessibilityRole GraphicView::accessibilityRole() const { return kit::AccessibilityRole::Canvas; }

std::string GraphicView::accessibilityLabel() const {
    if (!accessibilityTitle().empty()) return accessibilityTitle();
    ZDModel* m = graphModel();
    return m ? m->sheetTitle() : std::string();
}
