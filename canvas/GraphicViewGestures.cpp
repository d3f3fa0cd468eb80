// Trackpad gestures on the canvas: a pinch zooms by the added magnification
// (50 % and 0.1 make 60 %), a two-finger rotation turns the selected
// graphics and ends as one "Rotation" undo step. Each gesture keeps a
// cumulative value and a state: it begins, changes and ends.

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelViewModel.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"

namespace {

bool gestureEnabled(const char* key) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    auto on = [&d](const char* k) { return d.objectForKey(k).isNull() || d.boolForKey(k); };
    return on("EnableMultiTouchGestures") && on(key);
}

}  // namespace

void GraphicView::magnify(const kit::Event& e) {
    if (!gestureEnabled("EnableMultiTouchZoomGesture")) return;
    if (e.phase & (kit::EventPhase::Began | kit::EventPhase::MayBegin) || !isMagnifying_) {
        isMagnifying_ = true;
        gestureMagnification_ = 0;
    }
    gestureMagnification_ += e.magnification;
    if (viewModel_) viewModel_->setFitInWindow(false);
    setZoom(zoom() + e.magnification);
    if (e.phase & (kit::EventPhase::Ended | kit::EventPhase::Cancelled)) isMagnifying_ = false;
}

// A group turns its members by the difference about the gesture's fixed
// point; any other graphic takes the angle.
void GraphicView::turnGesture(GestureTurn& t, double rotation, fnd::UndoManager* undo) {
    auto g = t.graphic.lock();
    if (!g) return;
    if (auto* group = dynamic_cast<Group*>(g.get())) group->rotateAbout(rotation - t.now, t.pivot, undo);
    else g->setRotation(rotation, undo);
    t.now = rotation;
}

void GraphicView::rotate(const kit::Event& e) {
    ZDSelection* sel = selection();
    if (!sel || sel->isEmpty() || isReadOnly() || !gestureEnabled("EnableMultiTouchRotationGesture")) return;
    if (!isRotating_) {
        isRotating_ = true;
        gestureRotation_ = 0;
        gestureStartRotations_.clear();
        for (const auto& g : sel->selectedGraphics())
            if (!g->isLocked() && g->canRotate())
                gestureStartRotations_.push_back({g, g->rotation(), g->rotation(), g->center()});
    }
    // Counter-clockwise on the trackpad is counter-clockwise on the flipped canvas.
    gestureRotation_ -= e.rotation;
    if (gestureStartRotations_.size() == 1) {
        // One graphic snaps (Shift: 15-degree steps) with the rotation guide and tip.
        GestureTurn& t = gestureStartRotations_.front();
        const bool shift = kit::Application::shared().currentModifierFlags() & kit::EventModifierFlags::Shift;
        if (auto g = t.graphic.lock()) turnGesture(t, snappedGestureRotation(*g, t.start + gestureRotation_, shift), nullptr);
    } else {
        for (GestureTurn& t : gestureStartRotations_) turnGesture(t, t.start + gestureRotation_, nullptr);
    }
    setNeedsDisplay(true);
    if (e.phase & (kit::EventPhase::Ended | kit::EventPhase::Cancelled)) endGesture(e);
}

void GraphicView::beginGesture(const kit::Event&) {}

void GraphicView::endGesture(const kit::Event&) {
    isMagnifying_ = false;
    if (!isRotating_) return;
    isRotating_ = false;
    removeActiveGuides();
    ZAMouseTipWindow::sharedMouseTipWindow().hideMouseTipForOwner(this);
    fnd::UndoManager* undo = undoManager();
    bool changed = false;
    if (undo) undo->beginUndoGrouping();
    for (GestureTurn& t : gestureStartRotations_) {
        if (t.graphic.expired() || t.now == t.start) continue;
        const double now = t.now;
        turnGesture(t, t.start, nullptr);
        turnGesture(t, now, undo);
        changed = true;
    }
    if (changed && undo) {
        if (ZDSelection* sel = selection()) registerSelectionRestorer(undo, sel->selectedGraphics());
        undo->setActionName(fnd::localizedString("Rotation", "UndoStrings", nullptr, "Rotation"));
    }
    if (undo) undo->endUndoGrouping();
    gestureStartRotations_.clear();
}

void GraphicView::smartZoomWithGesture(const kit::Event&) {
    // Between fitting the window and 100 %.
    if (zoom() != 1.0) zoomTo100Percent(nullptr);
    else if (viewModel_) {
        viewModel_->setFitInWindow(true);
        setZoom(zoomLevelToFit());
    }
}
