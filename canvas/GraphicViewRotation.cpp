// Rotating a graphic with the mouse: a Command-drag of one of its knobs, or
// a drag of its rotation handle, turns it about its centre after the angle
// of the pointer. Shift turns in 15-degree steps (rounding down); with smart
// guides on it snaps to 0 degrees and to the rotation of other graphics in
// view, shows a rotation guide through them and, where preferred, gives
// haptic feedback. A tip shows the angle. One "Rotation" undo step.

#include <cmath>
#include <cstdio>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "DravelShapes/Connection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/OverlayView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/EventLocation.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/HapticFeedback.h"
#include "kit/Window.h"

namespace canvasinteraction {

namespace {
constexpr double kDegreesPerRadian = 360.0 / (2 * M_PI);
double wrap360(double degrees) { return std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0); }
}  // namespace

double pointerAngle(draw::Point v) { return std::floor(wrap360(std::atan2(v.x, v.y) * kDegreesPerRadian)); }

double rotationSnapTolerance(double distance) {
    return std::ceil(wrap360(std::atan2(4.0, std::fabs(distance)) * kDegreesPerRadian));
}

double rotationTipAngle(double rotation) {
    const double r = std::fmod(rotation, 360.0);
    return r > 180 ? r - 360 : r;
}

std::string mouseTipForRotation(double degrees) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld\u00B0", static_cast<long>(std::trunc(degrees)));
    return buf;
}

RotationStep rotationForStep(const RotationStepInput& in, const std::vector<RotationCandidate>& candidates) {
    RotationStep out;
    double d = in.angle - in.startAngle;
    if (d < 0) d += 360;
    double r = in.startRotation - d;  // the graphic turns with the pointer
    if (in.shift) {
        r = std::floor(r / 15.0) * 15.0;
    } else if (in.smartGuides) {
        const double t = in.tolerance >= 0 ? in.tolerance : rotationSnapTolerance(in.distance);
        const double n = wrap360(r);
        double snap = n < t ? 0 : n;
        double best = std::min(n, t);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const double e = std::fabs(candidates[i].rotation - n);
            if (e < best) {
                out.matched.clear();
                out.matched.push_back(i);
                snap = candidates[i].rotation;
                best = e;
            } else if (snap != 0 && candidates[i].rotation == snap) {
                out.matched.push_back(i);
            }
        }
        out.snapped = !out.matched.empty() || snap == 0;
        r = snap;
    }
    out.rotation = r;
    return out;
}

}  // namespace canvasinteraction

namespace {

bool hapticsForRotationGuides() {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    return d.boolForKey("EnableHapticFeedback") && d.boolForKey("EnableHapticFeedbackForRotationGuides");
}

draw::Point integralLocation(const kit::Event& e) { return kit::integralLocationInWindow(e); }

// Other graphics the rotation may match: lines have no rotation of their own.
bool canBeInvolvedInRotationGuides(const Graphic& g) { return !g.isLineGraphic() && !g.isLocked(); }

}  // namespace

// The rotation knob the overlay draws for one selected graphic: pressed
// where the overlay draws it, never in a read-only window or while points
// are edited (the overlay shows no knob then).
bool GraphicView::rotationKnobHit(const Graphic& g, draw::Point p) const {
    if (isReadOnly() || (overlayView() && overlayView()->isPointEditing())) return false;
    return OverlayView::rotationKnobHit(g, p, 1 / std::max(pixelsPerPoint(), 1e-9));
}

bool GraphicViewDirectEditing::rotateKnob(Graphic& graphic, int knobNumber, const kit::Event& e) {
    (void)knobNumber;  // every knob turns the graphic the same way
    ZDModel* m = view_.graphModel();
    ZDSelection* sel = view_.selection();
    if (!m || !sel || !view_.window()) return true;
    using namespace canvasinteraction;
    auto keep = graphic.shared_from_this();
    kit::Application& app = kit::Application::shared();
    fnd::UndoManager* undo = view_.undoManager();
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    const draw::Point c = graphic.center();
    draw::Point v = view_.convertPointFromView(integralLocation(e), nullptr) - c;
    auto guide = std::make_shared<ZDRotationGuide>(&graphic, graphic.frame());
    RotationStepInput in;
    in.startAngle = pointerAngle(v);
    in.startRotation = graphic.rotation();
    // A group keeps no angle: it turns its members by a difference. Its
    // angle is counted here, and it turns about the centre of the press,
    // which stays put while its box changes.
    auto* group = dynamic_cast<Group*>(&graphic);
    double groupTurn = in.startRotation;
    auto currentRotation = [&] { return group ? groupTurn : graphic.rotation(); };
    auto turnTo = [&](double r, fnd::UndoManager* um) {
        if (!group) return graphic.setRotation(r, um);
        group->rotateAbout(r - groupTurn, c, um);
        groupTurn = r;
    };
    tip.showText(mouseTipForRotation(rotationTipAngle(in.startRotation)));
    tip.setOwner(&view_);
    auto* table = dynamic_cast<TableGroup*>(graphic.group());
    if (table) table->startManipulationOfContainedGraphics({keep}, true);
    const bool haptics = hapticsForRotationGuides();
    ZDPortfolio* portfolio = m->portfolio();
    std::vector<std::shared_ptr<Graphic>> visible;
    bool candidatesFetched = false;
    if (undo) undo->beginUndoGrouping();
    std::optional<kit::Event> current = e;
    for (;;) {
        if (!sel->graphicIsSelected(&graphic) || !graphic.layer() || !view_.window() || view_.graphModel() != m) break;
        if (current->type != kit::EventType::FlagsChanged) v = view_.convertPointFromView(integralLocation(*current), nullptr) - c;
        removeActiveGuides();
        guide->removeAdditionalGraphics();
        in.angle = pointerAngle(v);
        in.distance = std::hypot(v.x, v.y);
        in.shift = current->has(kit::EventModifierFlags::Shift);
        in.smartGuides = portfolio ? portfolio->smartGuidesEnabled() : true;
        std::vector<RotationCandidate> candidates;
        std::vector<std::shared_ptr<Graphic>> candidateGraphics;
        if (!in.shift && in.smartGuides) {
            if (!candidatesFetched) {
                visible = m->visibleGraphicsInRect(view_.visibleRect(), true);
                candidatesFetched = true;
            }
            for (const auto& g : visible)
                if (g.get() != &graphic && !sel->graphicIsSelected(g.get()) && canBeInvolvedInRotationGuides(*g)) {
                    candidates.push_back({g->rotation()});
                    candidateGraphics.push_back(g);
                }
        }
        const RotationStep step = rotationForStep(in, candidates);
        for (std::size_t i : step.matched) guide->addGraphic(candidateGraphics[i].get(), candidateGraphics[i]->frame());
        if (haptics && step.snapped && step.rotation != currentRotation())
            kit::HapticFeedbackManager::defaultPerformer().performFeedbackPattern(
                kit::HapticFeedbackPattern::Alignment, kit::HapticFeedbackPerformanceTime::DrawCompleted);
        if (step.rotation != currentRotation()) {
            view_.setNeedsDisplayInRect(graphic.drawingBounds());
            turnTo(step.rotation, nullptr);
            view_.setNeedsDisplayInRect(graphic.drawingBounds());
            view_.invalidateSelectedDrawingBounds();
        }
        tip.showText(mouseTipForRotation(rotationTipAngle(currentRotation())));
        tip.setOwner(&view_);
        guide->setRotation(currentRotation());
        showActiveGuides({guide});
        current = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                                kit::EventMasks::FlagsChanged,
                                            std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!current || current->type == kit::EventType::LeftMouseUp) break;  // the release is not applied
    }
    const double now = currentRotation();
    if (undo && now != in.startRotation && graphic.layer()) {
        // One recorded change from the angle of the press to the angle now.
        turnTo(in.startRotation, nullptr);
        turnTo(now, undo);
        // A label turned by hand keeps its angle instead of following its line.
        if (graphic.isSolidGraphic() && graphic.labelConnection()) graphic.labelConnection()->setRotationType(4, undo);
        registerSelectionRestorer(undo, pressSelection_.empty() ? sel->selectedGraphics() : pressSelection_);
        undo->setActionName(fnd::localizedString("Rotation", "UndoStrings", nullptr, "Rotation"));
    }
    if (undo) undo->endUndoGrouping();
    tip.hideMouseTipForOwner(&view_);
    removeActiveGuides();
    if (table && graphic.group() == table) table->endManipulationOfContainedGraphics();
    view_.setNeedsDisplay(true);
    return true;
}

double GraphicViewDirectEditing::snappedGestureRotation(Graphic& graphic, double angle, bool shift) {
    using namespace canvasinteraction;
    ZDModel* m = view_.graphModel();
    ZDSelection* sel = view_.selection();
    if (!m || !sel) return angle;
    RotationStepInput in;
    in.startRotation = angle;  // no pointer: the angle itself is the proposal
    in.shift = shift;
    in.smartGuides = m->portfolio() ? m->portfolio()->smartGuidesEnabled() : true;
    in.tolerance = 1;
    std::vector<RotationCandidate> candidates;
    std::vector<std::shared_ptr<Graphic>> candidateGraphics;
    if (!shift && in.smartGuides)
        for (const auto& g : m->visibleGraphicsInRect(view_.visibleRect(), true))
            if (g.get() != &graphic && !sel->graphicIsSelected(g.get()) && canBeInvolvedInRotationGuides(*g)) {
                candidates.push_back({g->rotation()});
                candidateGraphics.push_back(g);
            }
    const RotationStep step = rotationForStep(in, candidates);
    auto guide = std::make_shared<ZDRotationGuide>(&graphic, graphic.frame());
    for (std::size_t i : step.matched) guide->addGraphic(candidateGraphics[i].get(), candidateGraphics[i]->frame());
    if (hapticsForRotationGuides() && step.snapped && step.rotation != graphic.rotation())
        kit::HapticFeedbackManager::defaultPerformer().performFeedbackPattern(
            kit::HapticFeedbackPattern::Alignment, kit::HapticFeedbackPerformanceTime::DrawCompleted);
    removeActiveGuides();
    guide->setRotation(step.rotation);
    showActiveGuides({guide});
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    tip.showText(mouseTipForRotation(rotationTipAngle(step.rotation)));
    tip.setOwner(&view_);
    return step.rotation;
}
