// Creating graphics on the canvas: a shape sized by dragging from its
// press (Option: about the press, Shift: the proportions of its minimum
// size), and a line drawn by dragging or click by click, connecting its
// ends to the graphics under them.

#include <algorithm>
#include <cmath>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDToolModes.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/OverlayView.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {
// Escape (a key press) cancels the sizing drag.
constexpr kit::EventMask kCreateMask = kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                       kit::EventMasks::FlagsChanged | kit::EventMasks::Periodic |
                                       kit::EventMasks::KeyDown;
}

// Starts a creation that endCreatingGraphic closes; insertCreatedGraphicToLayer only works between
// the two. The graphic is kept as a plain pointer, so the caller has to keep it alive meanwhile.
// The cancelled mark left by an earlier drag is cleared here.
void GraphicViewDirectEditing::beginCreatingGraphic(Graphic* graphic) {
    if (ZDModel* m = view_.graphModel(); m && m->portfolio()) m->portfolio()->setIsAccumulatingGraphicChanges(true);
    creatingGraphic_ = graphic;
    creationCancelled_ = false;
}

void GraphicViewDirectEditing::endCreatingGraphic() {
    creatingGraphic_ = nullptr;
    // Asked anew: the sizing drag runs the run loop, where the canvas may change.
    if (ZDModel* m = view_.graphModel(); m && m->portfolio()) m->portfolio()->setIsAccumulatingGraphicChanges(false);
}

// Does nothing unless beginCreatingGraphic has set a graphic and endCreatingGraphic has not yet
// cleared it. The graphic must already be owned by a shared pointer, since a strong reference is
// taken from it for the length of the insertion.
void GraphicViewDirectEditing::insertCreatedGraphicToLayer(ZDLayer* layer, fnd::UndoManager* undoManager) {
    if (!creatingGraphic_) return;
    const std::shared_ptr<Graphic> created = creatingGraphic_->shared_from_this();
    if (layer) {
        ZDLayer* holder = canvasinteraction::layerHoldingGraphicsAddedTo(layer);
        // Without a layer to hold it, the graphic is neither added nor selected, and the undo
        // action gets no name.
        if (!holder) return;
        holder->addGraphic(created, undoManager);
    } else {
        view_.addGraphic(created);
    }
    // A shared layer's graphic reads its canvas (title, number) as the one looked at.
    if (layer && layer->isLayerClone())
        if (ZDModel* shown = view_.viewModel() ? view_.viewModel()->currentModel().get() : nullptr)
            setDisplayModel(*created, shown);
    // The mode controller is told of the new graphic if there is one; only without it is the
    // selection set directly here.
    ZDToolModes* modes = view_.viewModel() ? view_.viewModel()->modeController().get() : nullptr;
    if (modes) modes->graphicViewDidCreateGraphic(created);
    else if (ZDSelection* sel = view_.selection()) sel->clearAndSelectGraphic(created);
    if (undoManager) undoManager->setActionName(fnd::localizedString("Create", "UndoStrings", nullptr, "Create"));
}

// Runs its own event loop until the release, Escape or the loss of the window, resizing the
// graphic on each pass without undo. True means the result is worth keeping. False covers a
// missing canvas or window, a cancelled drag and a shape that stayed too small; creationCancelled_
// tells the cancelled one apart.
bool GraphicViewDirectEditing::sizeGraphicByDragging(Graphic& graphic, const kit::Event& e) {
    if (graphic.isLineGraphic()) return createLineWithEvent(static_cast<LineGraphic&>(graphic), e);
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window()) return false;
    kit::Application& app = kit::Application::shared();
    const double ppp = std::max(view_.pixelsPerPoint(), 1e-9);
    ZDPortfolio* portfolio = m->portfolio();
    // The graphic being sized lies on its layer already, at the size it was
    // made with: it is no guide to its own size.
    auto makeCache = [&] {
        std::vector<std::shared_ptr<Graphic>> near = ZDGuideCache::graphicsNearRect(*m, view_.visibleRect());
        near.erase(std::remove_if(near.begin(), near.end(), [&](const auto& g) { return g.get() == &graphic; }), near.end());
        return ZDGuideCache::withApplicableGraphics(near, m, portfolio ? portfolio->smartGuidesEnabled() : true);
    };
    std::unique_ptr<ZDGuideCache> cache = makeCache();
    // Option is read once, from the press, so changing it during the drag has no effect. Shift and
    // Command are read again from each event.
    const bool centring = e.has(kit::EventModifierFlags::Option);
    const draw::Point s = m->gridPoint(view_.convertPointFromView(e.locationInWindow, nullptr));
    // The shape starts as an empty rectangle at the snapped press point, which is also the centre
    // when Option is held.
    graphic.setBounds({s.x, s.y, 0, 0}, nullptr);
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    const canvasinteraction::UnitFormatter format = canvasinteraction::unitFormatterForCanvas(*m);
    // The tip's size: a dimension that still has it is shown for editing.
    draw::Size tipSize = graphic.geometricBounds().size;
    auto showTip = [&] {
        ZDKnobTrackingState state;
        state.setCreating(true);
        state.setMouseTipSize(tipSize);
        state.setPixelsPerPoint(ppp);
        tip.showText(canvasinteraction::mouseTipWhileMovingKnob(state, graphic.geometricBounds().size, format));
        // The owner set here is what lets hideMouseTipForOwner take down this tip after the loop.
        tip.setOwner(&graphic);
    };
    showTip();
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    // The knob is kept outside the loop because the tracking state is built anew on each pass:
    // what one update leaves in it is the start of the next.
    int knob = 5;
    draw::Point p = s, lastPoint = s;
    int unchanged = 0;  // passes with the pointer where the last step left it
    bool cancelled = false;
    for (;;) {
        auto ev = app.nextEventMatchingMask(kCreateMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!ev || !view_.window()) break;
        if (ev->type == kit::EventType::KeyDown) {
            // Escape drops the shape being drawn; other keys do nothing until the release.
            if (ev->firstCharacterIgnoringModifiers() != 27) continue;
            cancelled = true;
            view_.invalidateGraphic(&graphic);
            break;
        }
        draw::Point loc = ev->locationInWindow;
        // Only drags and releases move p by their own location. For periodic and modifier events
        // the window is asked where the pointer is now.
        if (ev->type == kit::EventType::LeftMouseUp || ev->type == kit::EventType::LeftMouseDragged) p = view_.convertPointFromView(loc, nullptr);
        else loc = view_.window()->mouseLocationOutsideOfEventStream();
        // A box of 10 by 10 window units around the pointer. With the pointer 3 units inside the
        // edge it sticks out by 2, which is enough to take the current position and, further down,
        // to scroll.
        const draw::Rect S = view_.convertRectFromView({loc.x - 5, loc.y - 5, 10, 10}, nullptr);
        if (!draw::containsRect(view_.visibleRect(), S)) p = view_.convertPointFromView(loc, nullptr);
        p = m->gridPoint(p);
        // Redrawn before the update for the old bounds and again after it for the new ones; with
        // only one of them, a shrinking or growing shape would leave stale parts.
        view_.invalidateGraphic(&graphic);
        const bool cmd = ev->has(kit::EventModifierFlags::Command);
        // Four passes at rest are only counted; the fifth shows the tip and starts the count
        // again.
        if (cmd == cache->reverseModifier() && p == lastPoint) {
            // A pointer at rest shows the tip again now and then, with the
            // size as it is now shown for editing.
            if (unchanged < 4) {
                ++unchanged;
            } else {
                tipSize = graphic.geometricBounds().size;
                showTip();
                unchanged = 0;
            }
        } else {
            cache->setReverseModifier(cmd);
            ZDKnobTrackingState state;
            state.setKnob(knob);
            // The bounds begin at 0 by 0 and have no proportions to keep, so the minimum size
            // supplies them.
            state.setOriginalSize(graphic.minimumSize());
            state.setShouldCenter(centring);
            state.setCenterPoint(s);
            state.setMaintainAspectRatio(ev->has(kit::EventModifierFlags::Shift) || graphic.maintainAspectRatio());
            state.setGuideCache(cache.get());
            state.setMouseTipSize(tipSize);
            state.setCreating(true);
            state.setPixelsPerPoint(ppp);
            graphic.updateGraphicByTrackingKnob(state, p, nullptr);
            knob = state.knob();
            showTip();
            view_.invalidateGraphic(&graphic);
            unchanged = 0;
            lastPoint = p;
        }
        // Tested after the update, so the place of the release still counts towards the final
        // size.
        if (ev->type == kit::EventType::LeftMouseUp) break;
        if (!draw::containsRect(view_.visibleRect(), S)) {
            view_.scrollRectToVisible(S);
            // The guides come from graphics near the visible area, which the scroll has just
            // moved. Replacing the cache is fine here, as the state pointing to the old one ended
            // with its pass.
            cache = makeCache();
        }
    }
    periodic.stop();
    tip.hideMouseTipForOwner(&graphic);
    removeActiveGuides();
    if (cancelled) {
        creationCancelled_ = true;
        return false;
    }
    // One side over 1 is enough: 0.5 by 12 is kept, while 1 by 1, or a plain click, is not.
    return graphic.geometricBounds().width() > 1.0 || graphic.geometricBounds().height() > 1.0;
}

// Returns the first hit in the model's layer order, passing over lines, locked graphics, the
// excepted one, and layers that are hidden or locked.
std::shared_ptr<Graphic> GraphicViewDirectEditing::connectableGraphicAtPoint(draw::Point p, const Graphic* except) const {
    ZDModel* m = view_.graphModel();
    if (!m) return nullptr;
    for (const auto& layer : m->layers()) {
        if (!layer->isVisible() || layer->isLocked()) continue;
        for (const auto& g : layer->graphics())
            if (g.get() != except && !g->isLineGraphic() && !g->isLocked() && g->isHitByPoint(p, view_.hitPadding(), false)) return g;
    }
    return nullptr;
}

void GraphicViewDirectEditing::setTargetGraphicForLine(Graphic* target) { setTargetGraphicForLine(target, 0); }

void GraphicView::setTargetGraphic(Graphic* target) {
    directEditing_->setTargetGraphicForLine(nullptr);
    // The cast picks the overload taking a plain pointer. The old hover target is cleared before
    // the new one is set, and a null target leaves nothing highlighted.
    setHoverTargetGraphic(static_cast<Graphic*>(nullptr));
    setHoverTargetGraphic(target ? target->shared_from_this() : nullptr, target ? std::uint64_t(ZDTargetHighlightOutline) : std::uint64_t(0));
}

void GraphicViewDirectEditing::setTargetGraphicForLine(Graphic* target, int targetInfo) {
    // Repeated calls during a drag end here while nothing changes. Without a target the info is
    // ignored, so null with 3 equals null with 0.
    if (target == lineTarget() && (!target || targetInfo == lineTargetInfo_)) return;
    // Forgetting the last magnet lets animateTargetMagnet run again for the same one after the
    // target or its place has changed.
    animatedMagnet_ = {nullptr, -1};
    if (target && target == lineTarget()) {
        // Another place on the same graphic: its magnets show it.
        lineTargetInfo_ = targetInfo;
        view_.setNeedsDisplayInRect(target->drawingBounds());
        showTargetInOverlay();
        return;
    }
    lineTargetInfo_ = target ? targetInfo : 0;
    if (target) view_.setNeedsDisplayInRect(target->drawingBounds());
    // Held weakly, so being the target does not keep a removed graphic alive.
    lineTarget_ = target ? target->weak_from_this() : std::weak_ptr<Graphic>();
    showTargetInOverlay();
}

// Animates once per magnet: asking again for the same graphic and index does nothing until another
// magnet is asked for or setTargetGraphicForLine resets the record.
void GraphicViewDirectEditing::animateTargetMagnet(std::size_t magnet, const Graphic& graphic) {
    const std::pair<const Graphic*, long> which{&graphic, static_cast<long>(magnet)};
    if (which == animatedMagnet_) return;
    animatedMagnet_ = which;
    if (OverlayView* overlay = view_.overlayView()) overlay->animateTargetWithMagnet(magnet, graphic);
}
