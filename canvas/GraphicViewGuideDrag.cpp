// Manual guides dragged on the canvas or pulled out of a ruler, and the
// ruler origin dragged from where it shows. A guide dropped outside the
// visible area is removed; each drag is one undo step.

#include <algorithm>
#include <cmath>

#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideList.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZATrackingLoop.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {
constexpr kit::EventMask kMask = kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged | kit::EventMasks::Periodic;
}

void GraphicView::dragGuide(const std::shared_ptr<ZDManualGuide>& guide, const kit::Event& e, bool fromRuler) {
    ZDModel* m = graphModel();
    if (!m || !guide || !window()) return;
    const std::shared_ptr<ZDGuideList>& list = m->guideList();
    if (!list) return;
    kit::Application& app = kit::Application::shared();
    fnd::UndoManager* undo = undoManager();
    const bool vertical = guide->isVertical();
    const double start = guide->position();
    bool added = !fromRuler;
    bool everInside = false;
    draw::Point last = convertPointFromView(e.locationInWindow, nullptr);
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    auto positionFor = [&](draw::Point p) { return vertical ? p.x : p.y; };
    for (;;) {
        auto next = app.nextEventMatchingMask(kMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || !window() || graphModel() != m) break;
        if (next->type != kit::EventType::Periodic) last = convertPointFromView(next->locationInWindow, nullptr);
        const bool inside = draw::pointInRect(last, visibleRect());
        if (inside) everInside = true;
        if (inside && !added) {
            // A guide pulled from a ruler joins the canvas once it reaches it.
            guide->setPosition(positionFor(last));
            if (vertical) list->addVerticalGuide(guide, nullptr);
            else list->addHorizontalGuide(guide, nullptr);
            added = true;
        }
        if (added && inside) list->moveGuide(guide, positionFor(last), nullptr);
        setNeedsDisplay(true);
        if (next->type == kit::EventType::LeftMouseUp) break;
    }
    periodic.stop();
    const bool keepIt = added && draw::pointInRect(last, visibleRect());
    // Put the list as it was without undo, then make the one recorded change.
    if (fromRuler) {
        if (added) {
            if (vertical) list->removeVerticalGuide(guide, nullptr);
            else list->removeHorizontalGuide(guide, nullptr);
        }
        if (keepIt) {
            if (vertical) list->addVerticalGuide(guide, undo);
            else list->addHorizontalGuide(guide, undo);
        }
    } else {
        const double end = guide->position();
        list->moveGuide(guide, start, nullptr);
        if (!keepIt && everInside) {
            if (vertical) list->removeVerticalGuide(guide, undo);
            else list->removeHorizontalGuide(guide, undo);
        } else if (!keepIt) {
            if (vertical) list->removeVerticalGuide(guide, undo);
            else list->removeHorizontalGuide(guide, undo);
        } else if (end != start) {
            list->moveGuide(guide, end, undo);
        }
    }
    setNeedsDisplay(true);
}

void GraphicView::dragNewGuideFromRuler(bool vertical, const kit::Event& e) {
    ZDModel* m = graphModel();
    if (!m || isReadOnly()) return;
    if (ZDPortfolio* portfolio = m->portfolio(); portfolio && !portfolio->showGuides())
        portfolio->setShowGuides(true, nullptr);
    auto guide = std::make_shared<ZDManualGuide>(0, vertical);
    dragGuide(guide, e, true);
}

void GraphicView::dragOriginWithEvent(const kit::Event& e) {
    ZDModel* m = graphModel();
    if (!m || !window()) return;
    const draw::Point start = m->rulerOrigin();
    draw::Point origin = start;
    // The rulers show lines where the origin goes while it is dragged.
    beginEchoingMoveToRulers(draw::Rect{});
    auto follow = [&](draw::Point p) {
        const draw::Rect b = bounds();
        origin = {std::clamp(p.x, b.minX(), b.maxX()), std::clamp(p.y, b.minY(), b.maxY())};
        m->setRulerOrigin(origin, nullptr);
        continueEchoingMoveToRulers(draw::Rect{}, origin, {}, {});
        setNeedsDisplay(true);
    };
    ZATrackingLoop::trackMouse(
        *this, e, 0, [&](const kit::Event&, draw::Point p) { follow(p); },
        [&](const kit::Event&, draw::Point p, bool moved) {
            if (moved) follow(p);
        },
        0.1);
    stopEchoingMoveToRulers();
    // One recorded change, from where the origin was.
    m->setRulerOrigin(start, nullptr);
    if (!(origin == start) && graphModel() == m) m->setRulerOrigin(origin, undoManager());
    setNeedsDisplay(true);
}
