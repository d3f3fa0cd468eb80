// Drawing a line: the press fixes the tail, the free end follows the
// pointer, clicks add bend points or end the line, and both ends connect to
// the graphics (or their magnets) under them; Tab bends the line where its
// free end is, for desktops that keep Alt-clicks. Option at the press inverts
// whether the ends connect; Command passes over graphics without
// connecting, and a Command-click on a magnet-bearing graphic makes a new
// magnet there. On a Bézier line a press-and-drag pulls out the handles of
// the point placed (Option: only the outgoing one, a corner).

#include <cmath>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/HapticFeedback.h"
#include "kit/Window.h"

namespace canvasinteraction {

namespace {
double wrapDegrees(double a) { return std::fmod(std::fmod(a, 360.0) + 360.0, 360.0); }
}  // namespace

void convertPointToPolar(draw::Point p, draw::Point centre, double& angle, double& length) {
    length = std::hypot(p.x - centre.x, p.y - centre.y);
    angle = length == 0 ? 0 : wrapDegrees(std::atan2(p.y - centre.y, p.x - centre.x) * 180 / M_PI);
}

draw::Point convertPolarToPoint(double angle, double length, draw::Point centre) {
    const double a = angle * M_PI / 180;
    return {centre.x + length * std::cos(a), centre.y + length * std::sin(a)};
}

draw::Point mirroredHandle(draw::Point centre, draw::Point oldHandle, draw::Point newHandle, draw::Point other) {
    double a0, l0, a1, l1, a2, l2;
    convertPointToPolar(oldHandle, centre, a0, l0);
    convertPointToPolar(newHandle, centre, a1, l1);
    if (l1 < 0.01) return newHandle;  // both collapse onto the point
    if (l0 < 0.01) return {centre.x - (newHandle.x - oldHandle.x), centre.y - (newHandle.y - oldHandle.y)};
    convertPointToPolar(other, centre, a2, l2);
    return convertPolarToPoint(a1 - a0 + a2, (l1 / l0) * l2, centre);
}

}  // namespace canvasinteraction

namespace {

bool hapticsForGuides() {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    return d.boolForKey("EnableHapticFeedback") && d.boolForKey("EnableHapticFeedbackForGuides");
}

}  // namespace

namespace canvasinteraction {

std::vector<std::shared_ptr<Graphic>> connectionCandidates(const ZDModel& m, const Graphic& line) {
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& layer : m.layers()) {
        if (!layer->isVisible() || layer->isLocked()) continue;
        for (const auto& g : layer->graphics())
            if (g.get() != &line) out.push_back(g);
    }
    return out;
}

ZDLayer* layerHoldingGraphicsAddedTo(ZDLayer* layer) {
    auto* clone = dynamic_cast<ZDLayerClone*>(layer);
    if (!clone) return layer;
    ZDModel* master = clone->masterModel().get();
    if (!master || master->layers().empty()) return nullptr;
    return master->layers().front().get();
}

std::vector<std::shared_ptr<Graphic>> layerConnectionCandidates(const Graphic& line) {
    std::vector<std::shared_ptr<Graphic>> out;
    if (const ZDLayer* layer = line.layer())
        for (const auto& g : layer->graphics())
            if (g.get() != &line) out.push_back(g);
    return out;
}

}  // namespace canvasinteraction

bool GraphicViewDirectEditing::createLineWithEvent(LineGraphic& line, const kit::Event& e) {
    using namespace canvasinteraction;
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window()) return false;
    kit::Application& app = kit::Application::shared();
    const double knobScale = 1 / std::max(view_.pixelsPerPoint(), 1e-9);
    const draw::Point p0 = view_.convertPointFromView(e.locationInWindow, nullptr);
    const std::vector<std::shared_ptr<Graphic>> candidates = connectionCandidates(*m, line);
    // Option inverts the line's own setting of whether its ends connect.
    auto connectionsWanted = [&](const kit::Event& ev) {
        return line.allowConnectionsToBeMade() != ev.has(kit::EventModifierFlags::Option);
    };
    auto targetAt = [&](draw::Point p, const kit::Event& ev, int& info) -> std::shared_ptr<Graphic> {
        info = 0;
        if (!connectionsWanted(ev)) return nullptr;
        Graphic* g = Graphic::connectionUnderPoint(p, candidates, &info, knobScale, ev.has(kit::EventModifierFlags::Option));
        return g ? g->shared_from_this() : nullptr;
    };
    const bool doubleClickEndsLine = fnd::UserDefaults::standardUserDefaults().boolForKey("DoubleClickEndsLine");
    const bool bezier = line.lineType() == 3;
    const draw::Point start = snappedFreePoint(*m, p0);
    std::vector<draw::Point> points{start, start};
    line.setPoints(points, nullptr);
    if (bezier) line.setRelativeControlPoints({{0, 0}, {0, 0}}, nullptr);
    // The tail: on the graphic under the press (a new magnet there with Command).
    int info = 0;
    if (std::shared_ptr<Graphic> target = targetAt(p0, e, info)) {
        if (e.has(kit::EventModifierFlags::Command) && target->isMagneticGraphic())
            info = static_cast<ZDMagneticGraphic&>(*target).createMagnetAtViewLocation(start, target->undoManager()) + 1;
        line.setTail(target->createConnectionAtPoint(start, info), nullptr);
    } else {
        line.setTail(std::shared_ptr<Connection>(), nullptr);
    }
    const bool haptics = hapticsForGuides();
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    bool buttonDown = true;
    int currentInfo = -1;
    enum class Ending { None, Done, Cancelled } ending = Ending::None;
    std::optional<kit::Event> putBack;
    const kit::EventMask mask = kit::EventMasks::LeftMouseDown | kit::EventMasks::LeftMouseUp |
                                kit::EventMasks::LeftMouseDragged | kit::EventMasks::MouseMoved | kit::EventMasks::KeyDown |
                                kit::EventMasks::KeyUp | kit::EventMasks::ApplicationDefined | kit::EventMasks::Periodic;
    auto cancel = [&](const kit::Event* ev) {
        if (ev) putBack = *ev;  // it takes its usual effect afterwards
        ending = Ending::Cancelled;
    };
    // Something else of the program wants it (a tool chosen, a menu, a key
    // equivalent, another window of it): the line ends where it is, kept,
    // and the event takes its usual effect afterwards.
    bool interrupted = false;
    auto endHere = [&](const kit::Event& ev) {
        putBack = ev;
        interrupted = true;
        ending = Ending::Done;
    };
    auto redraw = [&] { view_.setNeedsDisplayInRect(draw::insetRect(line.drawingBounds(), -4 * knobScale, -4 * knobScale)); };
    auto pointerAt = [&](const kit::Event& ev) {
        if (ev.type == kit::EventType::Periodic || ev.type == kit::EventType::KeyUp || !ev.window)
            return view_.convertPointFromView(view_.window()->mouseLocationOutsideOfEventStream(), nullptr);
        return view_.convertPointFromView(ev.locationInWindow, nullptr);
    };
    auto cp = [&](std::size_t i, std::size_t point) { return line.controlPointAtIndex(i, points[point]); };
    // A bend point before the free end, at p.
    auto addBend = [&](draw::Point p) {
        points.insert(points.end() - 1, p);
        if (bezier) {
            auto cps = line.relativeControlPoints();
            cps.resize(2 * (points.size() - 2), draw::Point{});
            cps.insert(cps.end() - 1, 2, draw::Point{});
            line.setRelativeControlPoints(std::move(cps), nullptr);
        }
        line.setPoints(points, nullptr);
    };
    while (ending == Ending::None) {
        auto ev = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!ev || !view_.window() || view_.graphModel() != m || !line.layer()) {
            cancel(nullptr);
            break;
        }
        if (ev->type == kit::EventType::ApplicationDefined) {
            if (ev->subtype != 4) {  // 4: the window moved
                redraw();
                // The desktop turned to another program, or activates another
                // window for a click there before it hands the click on:
                // either gives the line up.
                if (ev->subtype == kit::Application::ApplicationDeactivatedSubtype) cancel(&*ev);
                else if (activationForPressBesideCanvas(view_)) cancel(nullptr);
                else endHere(*ev);
            }
            continue;
        }
        const std::size_t n = points.size();
        if (ev->type == kit::EventType::LeftMouseUp) {
            buttonDown = false;
            // A press without a drag on a Bézier line makes a corner point.
            if (bezier && n >= 3) {
                const draw::Point in = line.relativeControlPoints().size() > 2 * n - 5 ? line.relativeControlPoints()[2 * n - 5] : draw::Point{};
                const draw::Point out = line.relativeControlPoints().size() > 2 * n - 4 ? line.relativeControlPoints()[2 * n - 4] : draw::Point{};
                if (std::fabs(in.x) < 5 && std::fabs(in.y) < 5 && std::fabs(out.x) < 5 && std::fabs(out.y) < 5) {
                    line.setControlPoint(points[n - 2], points[n - 2], 2 * n - 5, nullptr);
                    line.setControlPoint(points[n - 2], points[n - 2], 2 * n - 4, nullptr);
                }
            }
        }
        if (ev->type == kit::EventType::KeyDown) {
            const char32_t c = ev->firstCharacterIgnoringModifiers();
            if (ev->has(kit::EventModifierFlags::Command)) {
                // A key equivalent (Quit, Save, Undo...) ends the line and then acts.
                redraw();
                endHere(*ev);
                continue;
            }
            if (c == 127 || c == kit::FunctionKey::Delete) {
                // The last fixed point before the free end goes; with none left, no line.
                redraw();
                if (n >= 3) {
                    points.erase(points.end() - 2);
                    if (bezier) {
                        auto cps = line.relativeControlPoints();
                        if (cps.size() >= 2 * n - 2) cps.erase(cps.begin() + static_cast<long>(2 * n - 5), cps.begin() + static_cast<long>(2 * n - 3));
                        line.setRelativeControlPoints(std::move(cps), nullptr);
                    }
                    line.setPoints(points, nullptr);
                    redraw();
                } else {
                    cancel(nullptr);
                }
            } else if (c == 13 || c == 3) {
                if (buttonDown && bezier && n > 2) points.pop_back();
                ending = points.size() >= 2 ? Ending::Done : Ending::Cancelled;
            } else if (c == 27) {
                redraw();
                cancel(nullptr);
                creationCancelled_ = true;
            } else if (c == '\t' && !(bezier && buttonDown) && !ev->has(kit::EventModifierFlags::Shift)) {
                // Tab bends the line where its free end is, as an Alt-click
                // there does: window managers often take Alt-clicks.
                if (line.head()) line.setHead(std::shared_ptr<Connection>(), nullptr);
                addBend(points.back());
                redraw();
            }
            continue;
        }
        if (ev->type == kit::EventType::KeyUp) {
            ZDToolModes* mc = view_.documentWindow() ? view_.documentWindow()->modeController() : nullptr;
            if (mc && mc->handleKeyUp(*ev)) {
                ending = Ending::Done;
                continue;
            }
        }
        if (pressBesideCanvas(view_, *ev)) {
            // A click in another window or beside the canvas (a ruler, the
            // sidebar, the inspector), whatever its click count, gives the
            // line up and then does what it does there: an end no one placed
            // on the canvas makes no line.
            redraw();
            cancel(&*ev);
            continue;
        }
        const bool option = ev->has(kit::EventModifierFlags::Option);
        const bool command = ev->has(kit::EventModifierFlags::Command);
        const bool search = connectionsWanted(*ev) && (!buttonDown || !bezier);
        draw::Point loc = pointerAt(*ev);
        if (ev->type == kit::EventType::Periodic && !draw::pointInRect(loc, view_.visibleRect())) {
            const double half = 5 / std::max(view_.pixelsPerPoint(), 1e-9);
            view_.scrollRectToVisible({loc.x - half, loc.y - half, 2 * half, 2 * half});
        }
        int targetInfo = 0;
        std::shared_ptr<Graphic> target = search ? targetAt(loc, *ev, targetInfo) : nullptr;
        std::shared_ptr<Connection> conn = target ? target->createConnectionAtPoint(loc, targetInfo) : nullptr;
        if (haptics && target && targetInfo != currentInfo && targetInfo > 0)
            kit::HapticFeedbackManager::defaultPerformer().performFeedbackPattern(
                kit::HapticFeedbackPattern::Alignment, kit::HapticFeedbackPerformanceTime::DrawCompleted);
        currentInfo = target ? targetInfo : -1;
        setTargetGraphicForLine(target.get(), target ? targetInfo : 0);
        redraw();
        removeActiveGuides();
        const bool commandPress = command && ev->type == kit::EventType::LeftMouseDown;
        if (bezier && buttonDown) {
            // The handle drag: the free end and the anchor's outgoing handle
            // follow the pointer, the incoming handle turns with it.
            const draw::Point q = m->gridPoint(loc);
            points[n - 1] = q;
            line.setPoints(points, nullptr);
            const draw::Point anchor = points[n - 2];
            const draw::Point old = cp(2 * n - 4, n - 2);
            line.setControlPoint(q, anchor, 2 * n - 4, nullptr);
            if (n >= 3 && !option)
                line.setControlPoint(mirroredHandle(anchor, old, q, cp(2 * n - 5, n - 2)), anchor, 2 * n - 5, nullptr);
        } else if (target && conn && line.areCompatibleHead(conn.get(), line.tail().get(), n) && (!command || commandPress)) {
            if (commandPress && target->isMagneticGraphic()) {
                // A new magnet where the click is, and the head on it.
                const int made = static_cast<ZDMagneticGraphic&>(*target).createMagnetAtViewLocation(loc, target->undoManager());
                conn = target->createConnectionAtPoint(loc, made + 1);
            }
            line.setHead(conn, nullptr);
            points = line.points();
        } else {
            if (line.head()) line.setHead(std::shared_ptr<Connection>(), nullptr);
            // A free end: onto the manual guides within reach, then the grid.
            const draw::Point free = snappedFreePoint(*m, loc);
            points[n - 1] = ev->has(kit::EventModifierFlags::Shift) ? LineGraphic::constrainPoint(free, points[n - 2]) : free;
            line.setPoints(points, nullptr);
        }
        redraw();
        if (ev->type == kit::EventType::LeftMouseUp) {
            // Dragged from one graphic and released over another: a connected line.
            if (line.head()) ending = Ending::Done;
            continue;
        }
        if (ev->type != kit::EventType::LeftMouseDown) continue;
        if (ev->clickCount >= 2) {
            if (n == 2) {
                cancel(&*ev);
            } else {
                // The point the first click of the pair added goes again.
                points.pop_back();
                if (line.head()) line.setHead(std::shared_ptr<Connection>(), nullptr);
                if (bezier) {
                    auto cps = line.relativeControlPoints();
                    if (cps.size() >= 2) cps.resize(cps.size() - 2);
                    line.setRelativeControlPoints(std::move(cps), nullptr);
                }
                line.setPoints(points, nullptr);
                buttonDown = true;
                ending = Ending::Done;
            }
            continue;
        }
        // Without DoubleClickEndsLine a click ends the line and an Option-click
        // bends it; with it a click bends and a double click ends. A click on a
        // graphic the head connects to ends it either way.
        const bool finishOnClick = !option && !doubleClickEndsLine;
        buttonDown = true;
        const bool ends = target ? (line.head() && line.areCompatibleHead(line.head().get(), line.tail().get(), points.size())) ||
                                       finishOnClick
                                 : finishOnClick;
        if (ends) {
            ending = Ending::Done;
            continue;
        }
        addBend(snappedFreePoint(*m, loc));
    }
    // A Bézier line ended by a press: the last point's incoming handle
    // follows the pointer until the release.
    if (ending == Ending::Done && !interrupted && buttonDown && bezier && points.size() >= 2) {
        const std::size_t n = points.size();
        const draw::Point c = points.back();
        for (;;) {
            auto ev = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                                    kit::EventMasks::MouseMoved | kit::EventMasks::ApplicationDefined |
                                                    kit::EventMasks::Periodic,
                                                std::nullopt, fnd::EventTrackingRunLoopMode, true);
            if (!ev || !view_.window() || !line.layer()) break;
            if (ev->type == kit::EventType::ApplicationDefined) {
                redraw();
                if (ev->subtype == kit::Application::ApplicationDeactivatedSubtype) cancel(&*ev);
                else endHere(*ev);
                break;
            }
            if (ev->type == kit::EventType::LeftMouseUp) break;
            const draw::Point loc = pointerAt(*ev);
            if (ev->type == kit::EventType::Periodic && !draw::pointInRect(loc, view_.visibleRect())) {
                const double half = 5 / std::max(view_.pixelsPerPoint(), 1e-9);
                view_.scrollRectToVisible({loc.x - half, loc.y - half, 2 * half, 2 * half});
            }
            line.setControlPoint(loc, c, 2 * n - 3, nullptr);
            redraw();
        }
    }
    periodic.stop();
    setTargetGraphicForLine(nullptr);
    removeActiveGuides();
    view_.setNeedsDisplay(true);
    // Both ends on one spot draw nothing: no line.
    const bool drawn = points.size() > 2 || (points.size() == 2 && points.front() != points.back());
    if (ending != Ending::Done || !drawn) {
        line.setTail(std::shared_ptr<Connection>(), nullptr);
        line.setHead(std::shared_ptr<Connection>(), nullptr);
    }
    if (putBack) app.postEvent(*putBack, true);
    return ending == Ending::Done && drawn;
}
