// Creating graphics on the canvas: a shape sized by dragging from its
// press (Option: about the press, Shift: the proportions of its minimum
// size), and a line drawn by dragging or click by click, connecting its
// ends to the graphics under them.

#include <cmath>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewInteraction.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDModeController.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {
constexpr kit::EventMask kCreateMask = kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                       kit::EventMasks::FlagsChanged | kit::EventMasks::Periodic;
}

void GraphicView::beginCreatingGraphic(Graphic* graphic) { creatingGraphic_ = graphic; }
void GraphicView::endCreatingGraphic() { creatingGraphic_ = nullptr; }

bool GraphicView::createGraphicWithEvent(Graphic& graphic, const kit::Event& e) {
    if (graphic.isLineGraphic()) return createLineWithEvent(static_cast<LineGraphic&>(graphic), e);
    ZDModel* m = graphModel();
    if (!m || !window()) return false;
    kit::Application& app = kit::Application::shared();
    const double ppp = std::max(pixelsPerPoint(), 1e-9);
    ZDPortfolio* portfolio = m->portfolio();
    auto makeCache = [&] {
        return ZDGuideCache::withGraphicsNearRect(m, visibleRect(), portfolio ? portfolio->smartGuidesEnabled() : true);
    };
    std::unique_ptr<ZDGuideCache> cache = makeCache();
    const bool centring = e.has(kit::EventModifierFlags::Option);
    const draw::Point s = m->gridPoint(convertPointFromView(e.locationInWindow, nullptr));
    graphic.setBounds({s.x, s.y, 0, 0}, nullptr);
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    auto showTip = [&] {
        auto fmt = [&](double v) {
            return m->displayScale() ? m->displayScale()->unitStringForValue(v, 1 / ppp, true) : std::to_string(v);
        };
        tip.showText("w: " + fmt(graphic.geometricBounds().width()) + "\nh: " + fmt(graphic.geometricBounds().height()));
        tip.setOwner(&graphic);
    };
    showTip();
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    int knob = 5;
    draw::Point p = s, lastPoint = s;
    for (;;) {
        auto ev = app.nextEventMatchingMask(kCreateMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!ev || !window()) break;
        draw::Point loc = ev->locationInWindow;
        if (ev->type == kit::EventType::LeftMouseUp || ev->type == kit::EventType::LeftMouseDragged) p = convertPointFromView(loc, nullptr);
        else loc = window()->mouseLocationOutsideOfEventStream();
        const draw::Rect S = convertRectFromView({loc.x - 5, loc.y - 5, 10, 10}, nullptr);
        if (!draw::containsRect(visibleRect(), S)) p = convertPointFromView(loc, nullptr);
        p = m->gridPoint(p);
        const bool cmd = ev->has(kit::EventModifierFlags::Command);
        if (cmd != cache->reverseModifier() || !(p == lastPoint)) {
            cache->setReverseModifier(cmd);
            ZDKnobTrackingState state;
            state.setKnob(knob);
            state.setOriginalSize(graphic.minimumSize());
            state.setShouldCenter(centring);
            state.setCenterPoint(s);
            state.setMaintainAspectRatio(ev->has(kit::EventModifierFlags::Shift) || graphic.maintainAspectRatio());
            state.setGuideCache(cache.get());
            state.setMouseTipSize(graphic.geometricBounds().size);
            state.setCreating(true);
            state.setPixelsPerPoint(ppp);
            graphic.updateGraphicByTrackingKnob(state, p, nullptr);
            knob = state.knob();
            showTip();
            setNeedsDisplay(true);
            lastPoint = p;
        }
        if (ev->type == kit::EventType::LeftMouseUp) break;
        if (!draw::containsRect(visibleRect(), S)) {
            scrollRectToVisible(S);
            cache = makeCache();
        }
    }
    periodic.stop();
    tip.hideMouseTipForOwner(&graphic);
    removeActiveGuides();
    return graphic.geometricBounds().width() > 1.0 || graphic.geometricBounds().height() > 1.0;
}

std::shared_ptr<Graphic> GraphicView::connectableGraphicAtPoint(draw::Point p, const Graphic* except) const {
    ZDModel* m = graphModel();
    if (!m) return nullptr;
    for (const auto& layer : m->layers()) {
        if (!layer->isVisible() || layer->isLocked()) continue;
        for (const auto& g : layer->graphics())
            if (g.get() != except && !g->isLineGraphic() && !g->isLocked() && g->isHitByPoint(p, hitPadding(), false)) return g;
    }
    return nullptr;
}

bool GraphicView::createLineWithEvent(LineGraphic& line, const kit::Event& e) {
    ZDModel* m = graphModel();
    if (!m || !window()) return false;
    kit::Application& app = kit::Application::shared();
    const draw::Point start = m->gridPoint(convertPointFromView(e.locationInWindow, nullptr));
    std::vector<draw::Point> points{start, start};
    line.setPoints(points, nullptr);
    // Option at the press inverts whether the ends connect.
    const bool connect = !e.has(kit::EventModifierFlags::Option);
    const bool doubleClickEndsLine = fnd::UserDefaults::standardUserDefaults().boolForKey("DoubleClickEndsLine");
    std::shared_ptr<Graphic> tail = connect ? connectableGraphicAtPoint(start, &line) : nullptr;
    std::shared_ptr<Graphic> target;
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    enum class Ending { None, Done, Cancelled } ending = Ending::None;
    const kit::EventMask mask = kit::EventMasks::LeftMouseDown | kit::EventMasks::LeftMouseUp |
                                kit::EventMasks::LeftMouseDragged | kit::EventMasks::MouseMoved | kit::EventMasks::KeyDown |
                                kit::EventMasks::KeyUp | kit::EventMasks::ApplicationDefined | kit::EventMasks::Periodic;
    auto cancel = [&](const kit::Event* putBack) {
        // The event that cancelled takes its usual effect afterwards.
        if (putBack) app.postEvent(*putBack, true);
        ending = Ending::Cancelled;
    };
    while (ending == Ending::None) {
        auto ev = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!ev || !window() || graphModel() != m) {
            cancel(nullptr);
            break;
        }
        if (ev->type == kit::EventType::ApplicationDefined) {
            if (ev->subtype != 4) cancel(&*ev);  // 4: the window moved
            continue;
        }
        if (ev->type == kit::EventType::KeyDown) {
            const char32_t c = ev->firstCharacterIgnoringModifiers();
            if (c == 127 || c == kit::FunctionKey::Delete) {
                // The last fixed point before the free end goes; with none left, no line.
                if (points.size() >= 3) {
                    points.erase(points.end() - 2);
                    line.setPoints(points, nullptr);
                    setNeedsDisplay(true);
                } else {
                    cancel(nullptr);
                }
            } else if (c == 13 || c == 3) {
                ending = Ending::Done;
            } else if (c == 27) {
                cancel(nullptr);
            }
            continue;
        }
        if (ev->type == kit::EventType::KeyUp) {
            ZDModeController* mc = dravelWindowController() ? dravelWindowController()->modeController() : nullptr;
            if (mc && mc->handleKeyUp(*ev)) ending = Ending::Done;
            continue;
        }
        // Where the free end goes: the event's place, else the pointer's.
        draw::Point loc = ev->type == kit::EventType::Periodic
                              ? convertPointFromView(window()->mouseLocationOutsideOfEventStream(), nullptr)
                              : convertPointFromView(ev->locationInWindow, nullptr);
        if (ev->type == kit::EventType::Periodic && !draw::pointInRect(loc, visibleRect())) {
            const double half = 5 / std::max(pixelsPerPoint(), 1e-9);
            scrollRectToVisible({loc.x - half, loc.y - half, 2 * half, 2 * half});
        }
        target = connect ? connectableGraphicAtPoint(loc, &line) : nullptr;
        if (target && target == tail && points.size() == 2) target.reset();  // not back onto its own tail
        setTargetGraphicForLine(target.get());
        points.back() = target ? loc : m->gridPoint(loc);
        line.setPoints(points, nullptr);
        setNeedsDisplay(true);
        if (ev->type == kit::EventType::LeftMouseUp) {
            // Dragged from one graphic and released over another: a connected line.
            if (target) ending = Ending::Done;
            continue;
        }
        if (ev->type != kit::EventType::LeftMouseDown) continue;
        if (ev->clickCount >= 2) {
            if (points.size() == 2) {
                cancel(&*ev);
            } else {
                points.pop_back();  // the point the first click of the pair added
                ending = Ending::Done;
            }
            continue;
        }
        if (ev->window != window() || !draw::pointInRect(loc, visibleRect())) {
            cancel(&*ev);
            continue;
        }
        // Without DoubleClickEndsLine a click ends the line and an Option-click
        // bends it; with it a click bends and a double click ends. A click on a
        // graphic ends it either way.
        const bool finishOnClick = !ev->has(kit::EventModifierFlags::Option) && !doubleClickEndsLine;
        if (target || finishOnClick) {
            ending = Ending::Done;
            continue;
        }
        points.insert(points.end() - 1, m->gridPoint(loc));
        line.setPoints(points, nullptr);
    }
    periodic.stop();
    setTargetGraphicForLine(nullptr);
    setNeedsDisplay(true);
    if (ending != Ending::Done || points.size() < 2) return false;
    // Both ends on one spot draw nothing: no line.
    if (points.size() == 2 && points.front() == points.back()) return false;
    line.setPoints(points, nullptr);
    if (tail) line.setTail(tail.get(), nullptr);
    if (target) line.setHead(target.get(), nullptr);
    return true;
}

void GraphicView::setTargetGraphicForLine(Graphic* target) {
    if (target == lineTarget()) return;
    lineTarget_ = target ? target->weak_from_this() : std::weak_ptr<Graphic>();
    showTargetInOverlay();
}
