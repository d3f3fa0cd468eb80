/*
 * Turns presses with the zoom tool into zoom changes on a GraphicView. mouseDown runs its own
 * event loop, normally until the button is released, and takes one of two paths: a click doubles
 * or halves the zoom about the clicked point, a drag derives a target zoom from a rectangle. Both
 * switch fit-in-window off before zooming and finish by choosing the document cursor again. Zoom
 * values go through setZoom, which holds them in the limits and prefers the enclosing
 * ZoomScrollView to the view itself.
 */
#include "gadgets.subproj/ZDZoomTool.h"

#include <algorithm>
#include <cmath>

#include "canvas/GraphicView.h"
#include "canvas/ZDCanvasConstants.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/UserDefaults.h"
#include "kit/EventLocation.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/PointerWarp.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

// Measured in window points summed over both axes, whatever the zoom: a move of (3, 1) makes 4 and
// is still a click, (3, 2) makes 5 and is a drag.
constexpr double DragThreshold = 5;
constexpr double PointerTolerance = 1.5;

double manhattan(draw::Point a, draw::Point b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

ZoomScrollView* zoomScrollView(GraphicView& v) { return dynamic_cast<ZoomScrollView*>(v.enclosingScrollView()); }

void setZoom(GraphicView& v, double z) {
    if (z <= 0) return;
    z = std::clamp(z, static_cast<double>(ZDMinZoom), ZDMaxZoom);
    if (ZoomScrollView* s = zoomScrollView(v)) s->setZoom(z);
    else v.setZoom(z);
}

void fitInWindowOff(GraphicView& v) {
    if (DravelViewModel* vm = v.viewModel()) vm->setFitInWindow(false);
}

}  // namespace

std::string ZDZoomTool::toolTip() const {
    return "Zoom Tool" + parentheticalHotKeyString() + ": Click or drag to zoom in; Alt-click to zoom out";
}

bool ZDZoomTool::performToolDoubleClickActionForGraphicView(GraphicView& view) {
    setZoom(view, 1.0);
    return true;
}

kit::Cursor ZDZoomTool::zoomInCursor() { return kit::Cursor::named("ZoomIn", {4, 4}, {16, 16}); }
kit::Cursor ZDZoomTool::zoomOutCursor() { return kit::Cursor::named("ZoomOut", {4, 4}, {16, 16}); }
kit::Cursor ZDZoomTool::zoomNoneCursor() { return kit::Cursor::named("ZoomNone", {4, 4}, {16, 16}); }

// The modifiers come from the application's current event, not from an argument, so flagsChanged
// depends on its event being the current one. With the zoom exactly at a limit, the cursor is the
// one for no zoom.
kit::Cursor ZDZoomTool::cursorForGraphicView(GraphicView& view) const {
    const kit::Event* e = kit::Application::shared().currentEvent();
    const bool option = e && e->has(kit::EventModifierFlags::Option);
    if (option) return view.zoom() > static_cast<double>(ZDMinZoom) ? zoomOutCursor() : zoomNoneCursor();
    return ZDMaxZoom > view.zoom() ? zoomInCursor() : zoomNoneCursor();
}

void ZDZoomTool::flagsChanged(const kit::Event&, GraphicView& view) {
    if (kit::ScrollView* s = view.enclosingScrollView()) s->setDocumentCursor(cursorForGraphicView(view));
}

// 1.2995 gives floor(130.05) / 100 = 1.3, while 1.2985 gives floor(129.95) / 100 = 1.29.
double ZDZoomTool::roundedZoom(double z) { return std::floor(100 * z + 0.10000000149011612) / 100; }

// Takes the smaller of the two ratios. With V 800 by 600 at zoom 1, R of 200 by 100 gives 800 /
// 200 = 4 and R of 100 by 200 gives 600 / 200 = 3, before the limits. R needs a width and height
// above zero, which mouseDown checks first.
double ZDZoomTool::fittedZoom(const draw::Rect& R, draw::Size V, double z) {
    const double r = V.width * R.height() > V.height * R.width() ? V.height / R.height() : V.width / R.width();
    return std::clamp(roundedZoom(r * z), static_cast<double>(ZDMinZoom), ZDMaxZoom);
}

bool ZDZoomTool::mouseDown(const kit::Event& e, GraphicView& v) {
    kit::Application& app = kit::Application::shared();
    const unsigned downFlags = e.modifierFlags;
    const bool optionDown = (downFlags & kit::EventModifierFlags::Option) != 0;
    const draw::Point w0 = kit::integralLocationInWindow(e);
    const draw::Point d = v.convertPointFromView(w0, nullptr);
    draw::Point a = d, prev = d;
    draw::Rect toBe;
    double target = -1;
    bool pushed = false;
    kit::Event last = e;
    auto click = [&](draw::Point clicked, const kit::Event& u) {
        v.setRubberbandRect({}, {});
        fitInWindowOff(v);
        // Option counts as it was at the press and takes precedence; Shift is read at the release
        // and stops the doubling, though the scrolling below still runs.
        if (optionDown) setZoom(v, v.zoom() / 2);
        else if (!u.has(kit::EventModifierFlags::Shift)) setZoom(v, v.zoom() * 2);
        // Keep the clicked point under the pointer.
        const draw::Rect V = v.visibleRect();
        const draw::Point wu = kit::integralLocationInWindow(u);
        // Converted after the zoom, so p is the document point now under the pointer. If (100, 80)
        // was clicked and (50, 40) lies there now, the visible area moves by (50, 40).
        const draw::Point p = v.convertPointFromView(wu, nullptr);
        v.scrollRectToVisible({V.x() + clicked.x - p.x, V.y() + clicked.y - p.y, V.width(), V.height()});
        // Where it could not be kept, the pointer goes to it.
        const draw::Point q = v.convertPointToView(clicked, nullptr);
        if (manhattan(q, wu) > PointerTolerance && v.window()) kit::warpPointer(v.window()->convertPointToScreen(q));
    };
    for (;;) {
        auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                                  kit::EventMasks::FlagsChanged,
                                              std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || !v.window()) break;
        if (next->type == kit::EventType::FlagsChanged) continue;
        last = *next;
        const bool up = next->type == kit::EventType::LeftMouseUp;
        const draw::Point w = kit::integralLocationInWindow(*next);
        // Until a rectangle with an area has set pushed, a release near the press point still
        // makes a click; afterwards small distances go on sizing the rectangle.
        if (!pushed && manhattan(w, w0) < DragThreshold) {
            if (up) {
                click(d, *next);
                if (kit::ScrollView* s = v.enclosingScrollView()) s->setDocumentCursor(cursorForGraphicView(v));
                return true;
            }
            continue;
        }
        const draw::Point c = v.convertPointFromView(w, nullptr);
        // Shift moves the anchor by as much as the pointer, so the rectangle travels without
        // changing size: with the pointer going from (30, 20) to (35, 25), anchor (10, 10) becomes
        // (15, 15).
        if (next->has(kit::EventModifierFlags::Shift)) a = {a.x + c.x - prev.x, a.y + c.y - prev.y};
        prev = c;
        draw::Rect R;
        if (c.x == a.x && c.y == a.y) {
            toBe = {};
            target = -1;
        } else {
            const double dx = std::abs(c.x - a.x), dy = std::abs(c.y - a.y);
            R = optionDown ? draw::Rect{a.x - dx, a.y - dy, 2 * dx, 2 * dy}
                           : draw::Rect{std::min(a.x, c.x), std::min(a.y, c.y), dx, dy};
            const draw::Rect V = v.visibleRect();
            if (R.width() > 0 && R.height() > 0) {
                target = fittedZoom(R, V.size, v.zoom());
                const double k = v.zoom() / target;
                const draw::Size s{V.width() * k, V.height() * k};
                toBe = {R.midX() - s.width / 2, R.midY() - s.height / 2, s.width, s.height};
            } else {
                target = -1;
                toBe = {};
            }
        }
        if (target > 0 && !pushed) {
            zoomInCursor().push();
            pushed = true;
        }
        const bool highlight = fnd::UserDefaults::standardUserDefaults().boolForKey("ZDZoomToolHighlightBoxEnabled");
        v.setRubberbandRect(R, highlight ? toBe : draw::Rect{});
        v.scrollRectToVisible({c.x - 10, c.y - 10, 20, 20});
        if (up) break;
    }
    v.setRubberbandRect({}, {});
    // A straight horizontal or vertical drag gives R no area, so it ends as a click at the last
    // mouse position.
    if (!pushed) {
        click(v.convertPointFromView(kit::integralLocationInWindow(last), nullptr), last);
    } else {
        kit::Cursor::pop();
        if (target > 0) {
            fitInWindowOff(v);
            // The zoom comes first because toBe is sized for the target zoom.
            setZoom(v, target);
            if (toBe.width() > 0 && toBe.height() > 0) v.scrollRectToVisible(toBe);
        }
    }
    if (kit::ScrollView* s = v.enclosingScrollView()) s->setDocumentCursor(cursorForGraphicView(v));
    return true;
}
