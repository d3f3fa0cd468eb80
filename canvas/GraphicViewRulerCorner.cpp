// The ruler origin dragged out of the rulers' corner or from its cross on
// the canvas: it snaps to the interesting points, to manual guides and to
// the edges of the graphics in view, Shift keeps it on one axis, the rulers
// show lines where it goes, and the view scrolls while the pointer rests
// beyond its edge. A click on the corner resets a shown origin.

#include <algorithm>
#include <cmath>
#include <optional>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Cursor.h"
#include "kit/Event.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

void nameStep(fnd::UndoManager* undo, const char* name) {
    if (undo) undo->setActionName(fnd::localizedString(name, "UndoStrings", nullptr, name));
}

// The graphics in view the origin may abut: the selection left out, as in
// the other drags.
std::unique_ptr<ZDGuideCache> originGuideCache(GraphicView& view, ZDModel& canvas) {
    ZDPortfolio* portfolio = canvas.portfolio();
    return ZDGuideCache::withApplicableGraphics(view.directEditing().applicableGraphicsForGuides(), &canvas,
                                                portfolio ? portfolio->smartGuidesEnabled() : true);
}

}  // namespace

void GraphicView::cornerViewHandleMouseDown(kit::View& corner, const kit::Event& event) {
    if (!graphModel() || !window()) return;
    const draw::Point p = corner.convertPointFromView(event.locationInWindow, nullptr);
    if (!draw::mouseInRect(p, corner.bounds(), corner.isFlipped())) return;
    directEditing_->dragOriginWithEvent(event, &corner);
}

void GraphicViewDirectEditing::resetRulerOrigin() {
    ZDModel* m = view_.graphModel();
    if (!m) return;
    fnd::UndoManager* undo = m->undoManager() ? m->undoManager() : view_.undoManager();
    if (ZDPortfolio* portfolio = m->portfolio()) portfolio->setOriginVisible(false, undo);
    m->setRulerOrigin({0, 0}, undo);
    nameStep(undo, "Reset Origin");
    view_.setNeedsDisplay(true);
}

void GraphicViewDirectEditing::dragOriginWithEvent(const kit::Event& down, kit::View* corner) {
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window()) return;
    const std::shared_ptr<ZDModel> keepCanvas = m->shared_from_this();
    kit::Application& app = kit::Application::shared();
    const draw::Point O0 = m->rulerOrigin();
    const draw::Rect V0 = view_.visibleRect();
    std::unique_ptr<ZDGuideCache> cache = originGuideCache(view_, *m);

    // Lines in both rulers at the origin, moved only when their place changes.
    kit::ScrollView* sv = view_.enclosingScrollView();
    kit::RulerView* hRuler = sv && sv->rulersVisible() ? sv->horizontalRulerView() : nullptr;
    kit::RulerView* vRuler = sv && sv->rulersVisible() ? sv->verticalRulerView() : nullptr;
    double lx = -1, ly = -1;
    auto rulerLinesTo = [&](draw::Point q) {
        if (hRuler) {
            const double x = std::floor(view_.convertPointToView(q, hRuler).x);
            if (x != lx) hRuler->moveRulerlineFromLocation(lx, x);
            lx = x;
        }
        if (vRuler) {
            const double y = std::floor(view_.convertPointToView(q, vRuler).y);
            if (y != ly) vRuler->moveRulerlineFromLocation(ly, y);
            ly = y;
        }
    };
    auto removeRulerLines = [&] {
        if (hRuler && lx != -1) hRuler->moveRulerlineFromLocation(lx, -1);
        if (vRuler && ly != -1) vRuler->moveRulerlineFromLocation(ly, -1);
        lx = ly = -1;
    };
    rulerLinesTo(O0);

    // The origin cursor and periodic events (which scroll while the pointer
    // rests outside) for the whole drag, undone on every way out.
    view_.originDragCursor().push();
    app.stopPeriodicEvents();
    app.startPeriodicEvents(0.1, 0.1);
    struct Finish {
        kit::Application& app;
        ~Finish() {
            app.stopPeriodicEvents();
            kit::Cursor::pop();
        }
    } finish{app};
    auto endTemporary = [&] {
        removeRulerLines();
        view_.drawTemporaryOrigin_ = false;
        view_.setNeedsDisplay(true);
    };

    constexpr kit::EventMask mask = kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                    kit::EventMasks::FlagsChanged | kit::EventMasks::Periodic;
    bool started = false;
    unsigned flags = down.modifierFlags;
    std::optional<kit::Event> e = down;
    for (;;) {
        if (e->type != kit::EventType::Periodic) flags = e->modifierFlags;
        // Periodic and modifier events carry no place: the pointer's is taken.
        const draw::Point inWindow =
            e->isMouseEvent() ? e->locationInWindow : view_.window()->mouseLocationOutsideOfEventStream();
        draw::Point P = view_.convertPointFromView(inWindow, nullptr);
        // The drag begins once the pointer has come onto the visible canvas.
        if (!started && draw::mouseInRect(P, view_.visibleRect(), view_.isFlipped())) started = true;
        const draw::Rect b = view_.bounds();
        P.x = std::clamp(P.x, b.minX(), b.maxX());
        P.y = std::clamp(P.y, b.minY(), b.maxY());
        if (cache) cache->setReverseModifier((flags & kit::EventModifierFlags::Command) != 0);

        // Manual guides within 4 points, then a closer abutment with the
        // edges of the graphics in view.
        std::shared_ptr<ZDPositionGuide> hy, vx;
        double dy = 4.0, dx = 4.0;
        if (ZDPortfolio* portfolio = m->portfolio(); portfolio && portfolio->showGuides()) {
            hy = m->horizontalGuideNearPosition(P.y, std::nullopt, 4.0, true);
            vx = m->verticalGuideNearPosition(P.x, std::nullopt, 4.0, true);
            if (hy) dy = std::fabs(hy->delta().y);
            if (vx) dx = std::fabs(vx->delta().x);
        }
        if (cache && cache->useSmartGuides()) {
            if (auto a = cache->findYAbutmentForProposedFrame({V0.origin.x, P.y, V0.size.width, 0}, dy)) hy = a;
            if (auto a = cache->findXAbutmentForProposedFrame({P.x, V0.origin.y, 0, V0.size.height}, dx)) vx = a;
        }
        draw::Point Q = view_.nearestInterestingPoint(P);
        if (hy) Q.y = P.y + hy->delta().y;
        if (vx) Q.x = P.x + vx->delta().x;
        if (flags & kit::EventModifierFlags::Shift) {
            // Only the larger movement counts; a tie goes vertical.
            if (std::fabs(Q.x - O0.x) > std::fabs(Q.y - O0.y)) Q.y = O0.y;
            else Q.x = O0.x;
        }

        if (started) {
            view_.temporaryOrigin_ = Q;
            if (!(Q == O0)) view_.drawTemporaryOrigin_ = true;
            view_.setNeedsDisplay(true);
            rulerLinesTo(Q);
            // Keep a little room around the origin in sight.
            const double reach = 5 / std::max(view_.pixelsPerPoint(), 1e-9);
            const draw::Rect R{Q.x - reach, Q.y - reach, 2 * reach, 2 * reach};
            if (!draw::containsRect(view_.visibleRect(), R)) {
                removeRulerLines();
                view_.scrollRectToVisible(R);
                cache = originGuideCache(view_, *m);
                rulerLinesTo(Q);
            }
        }
        if (e->type == kit::EventType::LeftMouseUp) break;
        e = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!e || !view_.window() || view_.graphModel() != m) {  // the press never ended: nothing changes
            endTemporary();
            return;
        }
    }

    ZDPortfolio* portfolio = m->portfolio();
    fnd::UndoManager* undo = m->undoManager() ? m->undoManager() : view_.undoManager();
    const bool overCorner =
        corner && draw::mouseInRect(corner->convertPointFromView(e->locationInWindow, nullptr), corner->bounds(),
                                    corner->isFlipped());
    if (overCorner && portfolio && portfolio->originVisible()) {
        endTemporary();
        resetRulerOrigin();
        return;
    }
    if (overCorner) {
        view_.temporaryOrigin_ = m->rulerOrigin();  // cancelled: the origin shows where it was
    } else if (!started) {
        endTemporary();  // never reached the canvas: nothing changes
        return;
    }
    endTemporary();
    if (portfolio) portfolio->setOriginVisible(true, undo);
    m->setRulerOrigin(view_.temporaryOrigin_, undo);
    nameStep(undo, "Move Origin");
}

void GraphicView::showTemporaryOrigin(draw::Point origin) {
    temporaryOrigin_ = origin;
    drawTemporaryOrigin_ = true;
    setNeedsDisplay(true);
}

void GraphicView::endTemporaryOrigin() {
    if (!drawTemporaryOrigin_) return;
    drawTemporaryOrigin_ = false;
    setNeedsDisplay(true);
}
