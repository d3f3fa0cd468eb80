// Trackpad gestures on the canvas. kit reports each pinch or rotation update
// as the change since the previous one; the totals here stand for what a
// gesture recogniser reports (its magnification or angle since the start).
// A pinch zooms: above 100 % its step grows with the zoom. A two-finger
// rotation turns the unlocked selection, several graphics together as one
// group about their common centre, and ends as one "Rotation" undo step.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/OverlayView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"

namespace {

// A key that was never stored counts as on, so a gesture is off only when its own key or the
// shared EnableMultiTouchGestures key is stored as false.
bool gestureEnabled(const char* key) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    auto on = [&d](const char* k) { return d.objectForKey(k).isNull() || d.boolForKey(k); };
    return on("EnableMultiTouchGestures") && on(key);
}

// Printed with six decimals and rounded from that text to two, half away
// from zero: 1.2345 gives 1.23, 1.235 gives 1.24 (not binary 1.2349...).
double roundedToHundredths(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", std::fabs(v));
    const char* dot = std::strchr(text, '.');
    // The text has no point for an infinite or NaN value, or under a locale with another decimal
    // sign; the value then goes back unrounded.
    if (!dot) return v;
    long long hundredths = std::atoll(text) * 100;
    const int d1 = dot[1] ? dot[1] - '0' : 0, d2 = d1 >= 0 && dot[2] ? dot[2] - '0' : 0,
              d3 = dot[1] && dot[2] && dot[3] ? dot[3] - '0' : 0;
    // The third decimal alone decides the rounding: 1.235 gives 100 + 20 + 3 + 1 = 124 hundredths.
    // The sign was taken off first, so -1.235 gives -1.24.
    hundredths += d1 * 10 + d2 + (d3 >= 5 ? 1 : 0);
    const double r = static_cast<double>(hundredths) / 100.0;
    return v < 0 ? -r : r;
}

// A cancelled gesture ends just as a finished one does: what it has zoomed or turned so far is
// kept, not taken back.
bool ends(const kit::Event& e) { return e.phase & (kit::EventPhase::Ended | kit::EventPhase::Cancelled); }

}  // namespace

// An increment of 0.1 takes 0.5 to 0.6 but 2.0 to 2.2, since above 1.0 it is multiplied by the
// zoom. The limits are tested before rounding and returned exactly as they are defined.
double GraphicViewDirectEditing::pinchedZoom(double z, double inc) {
    const double proposed = z + (z > 1.0 ? z * inc : inc);
    if (proposed > ZDMaxZoom) return ZDMaxZoom;
    if (proposed < ZDMinZoom) return ZDMinZoom;
    return roundedToHundredths(proposed);
}

// State is also set up when no pinch is being tracked, so a pinch whose first event never arrived
// starts at the first change seen. The zoom is applied before the end is looked at, so a change
// carried by the last event still counts.
void GraphicViewDirectEditing::magnifyWithEvent(const kit::Event& e) {
    if (e.phase & (kit::EventPhase::Began | kit::EventPhase::MayBegin) || !gestureTracking_) {
        gestureTracking_ = GraphicViewDirectEditing::ZDGestureTracking{};
        gestureMagnification_ = 0;
        // Decided once for the whole pinch: a setting changed or a text edit begun midway neither
        // stops nor starts it.
        gestureTracking_->ignoreGestures =
            !gestureEnabled("EnableMultiTouchZoomGesture") || view_.editingGraphic() != nullptr;
        if (!gestureTracking_->ignoreGestures) {
            gestureTracking_->startingZoom = view_.zoom();
            if (view_.viewModel_) view_.viewModel_->setFitInWindow(false);
            gestureTracking_->lastReportedMagnify = 0;
        }
    }
    if (!gestureTracking_->ignoreGestures && e.magnification != 0) {
        gestureMagnification_ += e.magnification;
        normalZoomWithGesture(gestureMagnification_);
    }
    if (ends(e)) {
        view_.invalidateRect(gestureTracking_->invalidateRect);
        gestureTracking_.reset();
    }
}

// Takes the total since the start and turns it back into the change since the last call. That
// change is applied to the zoom the view has now, so steps compound: from 2.0, totals of 0.1 and
// 0.2 give 2.2, then 2.42.
void GraphicViewDirectEditing::normalZoomWithGesture(double magnification) {
    if (!gestureTracking_) return;
    const double z = view_.zoom();
    const double inc = magnification - gestureTracking_->lastReportedMagnify;
    gestureTracking_->lastReportedMagnify = magnification;
    view_.setZoom(pinchedZoom(z, inc));
}

// With something selected this zooms to the selection; otherwise it doubles the zoom. During a
// pinch the doubling counts from the zoom the pinch started at: begun at 1.0 and now at 1.3, it
// asks for 2.0, not 2.6.
void GraphicViewDirectEditing::smartZoomWithGesture(const kit::Event&) {
    if (gestureTracking_ && gestureTracking_->ignoreGestures) return;
    ZDSelection* sel = view_.selection();
    if (sel && !sel->isEmpty()) {
        view_.zoomToSelection(nullptr);
        return;
    }
    // Outside a pinch the starting zoom is the zoom shown.
    if (view_.viewModel_) view_.viewModel_->setFitInWindow(false);
    const double start = gestureTracking_ ? gestureTracking_->startingZoom : view_.zoom();
    view_.setZoom(start * 2);
    // Read back from the view, so that another smart zoom in the same pinch doubles what this one
    // reached.
    if (gestureTracking_) gestureTracking_->startingZoom = view_.zoom();
}

// ---- rotation

std::vector<std::shared_ptr<Graphic>> GraphicView::unlockedSelectedGraphics() const {
    ZDSelection* sel = selection();
    return sel ? filterLockedGraphics(sel->orderedSelectedGraphics()) : std::vector<std::shared_ptr<Graphic>>{};
}

// Null entries and graphics that have a labelConnectionLine are left out, so this list can be
// shorter than the selection.
std::vector<std::shared_ptr<Graphic>> GraphicView::groupableSelectedGraphics() const {
    std::vector<std::shared_ptr<Graphic>> out;
    if (ZDSelection* sel = selection())
        for (const auto& g : sel->orderedSelectedGraphics())
            if (g && !g->labelConnectionLine()) out.push_back(g);
    return out;
}

// With fewer than two groupable graphics the angle is that of the first graphic passed in, or 0
// when there is none.
double GraphicViewDirectEditing::startingRotationWithGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics) const {
    const auto groupable = view_.groupableSelectedGraphics();
    if (groupable.size() < 2) return graphics.empty() ? 0 : graphics.front()->rotation();
    // The multiple selection is turned as far as its graphics all are.
    return canvasinteraction::commonRotation(groupable);
}

// Tracking starts at the first event that is not an end, whatever its phase; a lone end does
// nothing.
void GraphicViewDirectEditing::rotateWithEvent(const kit::Event& e) {
    if (!rotationGestureTracking_) {
        if (ends(e)) return;
        const auto graphics = view_.unlockedSelectedGraphics();
        // These refusals leave no tracking behind, so they are tested again at each event. A
        // gesture refused by the setting or a text edit below is tracked as ignored until it ends.
        if (graphics.empty() || view_.presentationMode() || view_.isReadOnly()) return;
        rotationGestureTracking_ = GraphicViewDirectEditing::ZDGestureTracking{};
        gestureRotation_ = 0;
        rotationGestureTracking_->ignoreGestures =
            !gestureEnabled("EnableMultiTouchRotationGesture") || view_.editingGraphic() != nullptr;
        if (!rotationGestureTracking_->ignoreGestures) startRotationWithGraphics(graphics);
    }
    if (!rotationGestureTracking_->ignoreGestures && isRotating_ && e.rotation != 0) {
        // Counter-clockwise on the trackpad is counter-clockwise on the flipped canvas.
        gestureRotation_ += e.rotation;
        // The angle comes from the start and the unsnapped total, so snapping applied later never
        // feeds back into it. Started at 10 and turned by 30, it is -20, which becomes 340.
        double a = startingRotation_ - gestureRotation_;
        while (a < 0) a += 360;
        updateRotationWithAbsoluteAngle(a);
    }
    if (ends(e)) view_.endGesture(e);
}

void GraphicViewDirectEditing::startRotationWithGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    if (graphics.empty()) return;
    ZDModel* m = view_.graphModel();
    isRotating_ = true;
    rotationGraphics_ = graphics;
    // Held on for the whole gesture; endRotation switches it off, so each start that gets this far
    // needs its end.
    if (m && m->portfolio()) m->portfolio()->setIsAccumulatingGraphicChanges(true);
    startingRotation_ = startingRotationWithGraphics(graphics);
    const auto groupable = view_.groupableSelectedGraphics();
    // One graphic turns itself; several turn as a virtual group that exists only for the gesture.
    // Several unlocked graphics with fewer than two groupable ones leave nothing to turn: the
    // updates then return at once, but endRotation still has to clear the state.
    if (graphics.size() == 1) {
        rotatingGraphic_ = graphics.front();
    } else if (groupable.size() >= 2) {
        if (!temporaryActionGroup_) temporaryActionGroup_ = std::make_shared<Group>();
        temporaryActionGroup_->setIsVirtual(true);
        temporaryActionGroup_->setVirtualModel(m);
        temporaryActionGroup_->setGraphics(groupable, nullptr);
        rotatingGraphic_ = temporaryActionGroup_;
    } else {
        rotatingGraphic_.reset();
    }
    // The angle already applied. Groups turn by the difference from it, so it has to match what
    // the graphics show.
    rotationNow_ = startingRotation_;
    if (rotatingGraphic_) rotationPivot_ = rotatingGraphic_->center();
    // Graphics turned alike turn about the middle of the frame their knobs show.
    if (rotatingGraphic_ && rotatingGraphic_ == temporaryActionGroup_)
        rotationPivot_ = canvasinteraction::selectionFrame(groupable).frame.center();
}

// A group turns its members by the difference about the rotation's fixed
// point (so that steps add up exactly); any other graphic takes the angle.
void GraphicViewDirectEditing::turnRotatingGraphic(double rotation, fnd::UndoManager* undo) {
    if (!rotatingGraphic_) return;
    if (auto* group = dynamic_cast<Group*>(rotatingGraphic_.get())) {
        // Without an undo manager, as during the gesture, even the virtual group turns as a whole
        // through rotateAbout.
        if (!group->isVirtual() || !undo) {
            group->rotateAbout(rotation - rotationNow_, rotationPivot_, undo);
        } else {
            // A virtual group records nothing: its members record their turn.
            const double by = rotation - rotationNow_;
            // Moves the pivot to the origin, turns, and moves it back, so the pivot itself stays
            // where it is.
            draw::AffineTransform t = draw::AffineTransform::translation(rotationPivot_.x, rotationPivot_.y);
            t.rotateDegrees(by);
            t.translate(-rotationPivot_.x, -rotationPivot_.y);
            for (const auto& member : group->graphics()) {
                if (auto* inner = dynamic_cast<Group*>(member.get())) {
                    // An inner group takes the same difference about the same pivot, and is not
                    // also moved by its centre below.
                    inner->rotateAbout(by, rotationPivot_, undo);
                    continue;
                }
                // The centre goes round the pivot while the size stays. A member that cannot
                // rotate is still carried round but keeps its own angle.
                member->setCenter(t.transformPoint(member->center()), member->geometricBounds().size, undo);
                if (member->canRotate()) member->setRotation(member->rotation() + by, undo);
            }
            // The members were changed one by one, behind the group's back, so its bounds are
            // worked out again.
            group->recomputeBounds();
        }
    } else {
        rotatingGraphic_->setRotation(rotation, undo);
    }
    // Set last: the difference above is taken from the old value, and the next step starts from
    // this one.
    rotationNow_ = rotation;
}

// Runs for each change of the gesture and passes no undo manager, so these turns record nothing;
// endRotation records the whole.
void GraphicViewDirectEditing::updateRotationWithAbsoluteAngle(double degrees) {
    if (!rotatingGraphic_) return;
    const bool shift = kit::Application::shared().currentModifierFlags() & kit::EventModifierFlags::Shift;
    turnRotatingGraphic(snappedGestureRotation(*rotatingGraphic_, degrees, shift), nullptr);
    invalidateRotatingGraphic(*rotatingGraphic_);
    // The handles drawn above the canvas turn too (the move holds the notices).
    if (OverlayView* overlay = view_.overlayView()) overlay->invalidateWithGraphics({rotatingGraphic_.get()});
}

void GraphicViewDirectEditing::endRotation() {
    fnd::UndoManager* undo = view_.undoManager();
    if (undo) undo->beginUndoGrouping();
    if (rotatingGraphic_ && rotationNow_ != startingRotation_) {
        // The intermediate turns recorded nothing: the whole turn is one step.
        const double now = rotationNow_;
        // Goes back to the starting angle unrecorded, then forward again recorded, so that undo
        // returns to the start. From 0 to 30, a group turns by -30 and then by +30, and only the
        // second is recorded.
        turnRotatingGraphic(startingRotation_, nullptr);
        turnRotatingGraphic(now, undo);
        if (ZDSelection* sel = view_.selection(); sel && undo) registerSelectionRestorer(undo, sel->selectedGraphics());
    }
    if (rotatingGraphic_ && rotatingGraphic_->isSolidGraphic())
        if (const auto& label = rotatingGraphic_->labelConnection()) label->setRotationType(4, undo);
    if (undo) {
        undo->setActionName(fnd::localizedString("Rotation", "UndoStrings", nullptr, "Rotation"));
        undo->endUndoGrouping();
    }
    ZDModel* m = view_.graphModel();
    // Tested before the list is cleared below: a non-empty list tells that
    // startRotationWithGraphics switched accumulating on.
    if (!rotationGraphics_.empty() && m && m->portfolio()) m->portfolio()->setIsAccumulatingGraphicChanges(false);
    ZAMouseTipWindow::sharedMouseTipWindow().hideMouseTipForOwner(&view_);
    // The group lets go of its members before it is dropped; they belong to the canvas and were
    // only borrowed for the turn.
    if (temporaryActionGroup_) temporaryActionGroup_->setGraphics({}, nullptr);
    temporaryActionGroup_.reset();
    removeActiveGuides();
    rotatingGraphic_.reset();
    rotationGraphics_.clear();
    isRotating_ = false;
}

void GraphicView::magnify(const kit::Event& e) { directEditing_->magnifyWithEvent(e); }

void GraphicView::rotate(const kit::Event& e) { directEditing_->rotateWithEvent(e); }

// Nothing to prepare: each gesture sets up its state at its first pinch or rotation event.
void GraphicView::beginGesture(const kit::Event&) {}

void GraphicView::endGesture(const kit::Event& e) { directEditing_->endGestureWithEvent(e); }

// Ends a pinch and a rotation alike. Reached both from the view and from the last rotation event;
// a second call finds both trackings reset and does nothing.
void GraphicViewDirectEditing::endGestureWithEvent(const kit::Event&) {
    if (gestureTracking_) {
        view_.invalidateRect(gestureTracking_->invalidateRect);
        gestureTracking_.reset();
    }
    if (!rotationGestureTracking_) return;
    // An ignored rotation never started, so there is no turn to record and no accumulating to
    // switch off.
    if (!rotationGestureTracking_->ignoreGestures && isRotating_) endRotation();
    view_.invalidateRect(rotationGestureTracking_->invalidateRect);
    rotationGestureTracking_.reset();
}
