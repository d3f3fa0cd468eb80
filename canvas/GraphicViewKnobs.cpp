// Knob drags of one graphic: resizing by the eight knobs (flips through the
// opposite edge, Shift keeps the aspect ratio, Option resizes about the
// centre, smart guides and the grid), Command-drag of a resize knob rotates
// (Shift in 15-degree steps), and the graphic's own handles (line points,
// adjust handles) follow the pointer. Each drag is one named undo step.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/OverlayView.h"
#include "canvas/ShapeEditing.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace canvasinteraction {

double rotationStep(double degrees, bool shift) {
    // Shift turns in whole 15-degree steps, rounding down.
    if (!shift) return degrees;
    // Down means toward minus infinity: 44 becomes 30, and -1 becomes -15 rather than 0.
    return std::floor(degrees / 15.0) * 15.0;
}

namespace {

// Fills "%@" and "%ld" in order ("%%" is a percent sign): the formats are
// translated, so they are filled by position.
std::string fillFormat(std::string_view format, const std::vector<std::string>& arguments) {
    // "w: %@ (%ld%%)" with "3" and "50" gives "w: 3 (50%)". A placeholder with no argument left
    // vanishes, and spare arguments are ignored.
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A percent sign at the very end has nothing after it to read, so it is copied as it
        // stands.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (format[i + 1] == '@') {
            if (next < arguments.size()) out += arguments[next++];
            ++i;
        } else if (format.compare(i + 1, 2, "ld") == 0) {
            if (next < arguments.size()) out += arguments[next++];
            i += 2;
        } else {
            // An unknown sequence keeps its percent sign; the character after it is copied by the
            // next pass.
            out += '%';
        }
    }
    return out;
}

long truncatedPercentage(double value, double of) {
    // An original side of zero gives infinity or NaN here, which is shown as 0 percent. Otherwise
    // the fraction is cut off: 50 of 75 reads 66.
    const double p = value / of * 100;
    return std::isfinite(p) ? static_cast<long>(std::trunc(p)) : 0;
}

}  // namespace

UnitFormatter unitFormatterForCanvas(const ZDModel& canvas) {
    // The formatter shares ownership of the scale, so it does not depend on the canvas staying
    // alive. Without a scale it prints the bare number and ignores the other two arguments.
    std::shared_ptr<const ZDScale> scale = canvas.displayScale();
    return [scale](double v, double smallest, bool forEditing) {
        if (scale) return scale->unitStringForValue(v, smallest, forEditing);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
}

std::string mouseTipWhileMovingKnob(const ZDKnobTrackingState& state, draw::Size size, const UnitFormatter& format) {
    // One pixel measured in canvas units, the smallest difference the pointer can make at this
    // zoom.
    const double step = 1 / state.pixelsPerPoint();
    // The last argument is true while the side still equals the size stored at the press. The
    // comparison is exact, which works because that size is a copy of the bounds and not a
    // computed value.
    const std::string w = format(size.width, step, size.width == state.mouseTipSize().width);
    const std::string h = format(size.height, step, size.height == state.mouseTipSize().height);
    if (state.creating()) return fillFormat(fnd::localizedString("w: %@\nh: %@"), {w, h});
    const draw::Size o = state.originalSize();
    return fillFormat(fnd::localizedString("w: %@ (%ld%%)\nh: %@ (%ld%%)"),
                      {w, std::to_string(truncatedPercentage(size.width, o.width)), h,
                       std::to_string(truncatedPercentage(size.height, o.height))});
}

std::string mouseTipForPosition(draw::Point position, double smallestPossible, bool forEditingX, bool forEditingY,
                                const UnitFormatter& format) {
    return fillFormat(fnd::localizedString("x: %@\ny: %@"),
                      {format(position.x, smallestPossible, forEditingX), format(position.y, smallestPossible, forEditingY)});
}

bool refusesLineEndTarget(const Graphic& line, const Graphic& target, int endKnob) {
    if (target.isLineLabel() && target.labelConnectionLine() == &line) return true;
    for (const auto& c : line.connections())
        if (c && c->targetInfo() == endKnob - 1 && c->dependent() == &target) return true;
    return false;
}

draw::Point displayPosition(const Graphic& graphic, const ZDModel* canvas) {
    const draw::Point p = graphic.geometricBounds().origin;
    const draw::Point o = canvas ? canvas->rulerOrigin() : draw::Point{0, 0};
    return {p.x - o.x, p.y - o.y};
}

int knobOfRect(const draw::Rect& r, draw::Point p, double knobScale) {
    // Each knob answers within a square of 8 screen points; at half a canvas unit per screen point
    // that is 2 units to either side.
    const double half = 4.0 * (knobScale > 0 ? knobScale : 1);
    // The order of this array is the knob numbering: from the minX, minY corner along the minX
    // side, then across maxY, back along maxX and across minY. Corners are therefore odd and side
    // middles even, which the tests for knobs 2, 4, 6 and 8 elsewhere depend on.
    const draw::Point knobs[8] = {{r.minX(), r.minY()}, {r.minX(), r.midY()}, {r.minX(), r.maxY()}, {r.midX(), r.maxY()},
                                  {r.maxX(), r.maxY()}, {r.maxX(), r.midY()}, {r.maxX(), r.minY()}, {r.midX(), r.minY()}};
    // On a rectangle so small that the squares overlap, the lowest number wins.
    for (int i = 0; i < 8; ++i)
        if (std::fabs(p.x - knobs[i].x) <= half && std::fabs(p.y - knobs[i].y) <= half) return i + 1;
    return 0;
}

namespace {
draw::Point turnAbout(draw::Point p, draw::Point c, double degrees) {
    draw::AffineTransform t = draw::AffineTransform::translation(c.x, c.y);
    t.rotateDegrees(degrees);
    t.translate(-c.x, -c.y);
    return t.transformPoint(p);
}
}  // namespace

draw::Point SelectionFrame::turned(draw::Point p) const {
    return rotation == 0 ? p : turnAbout(p, frame.center(), rotation);
}

draw::Point SelectionFrame::unturned(draw::Point p) const {
    return rotation == 0 ? p : turnAbout(p, frame.center(), -rotation);
}

double commonRotation(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    if (graphics.empty() || !graphics.front()) return 0;
    const double r = graphics.front()->rotation();
    for (const auto& g : graphics)
        if (!g || !(g->rotation() == r)) return 0;  // a NaN never matches
    return r;
}

SelectionFrame selectionFrame(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    const double r = commonRotation(graphics);
    if (r == 0 || !std::isfinite(r)) return {Group::computeBoundsWithGraphics(graphics), 0};
    // Each graphic's unrotated box, its centre turned back about the origin:
    // the boxes line up in the turned frame's own axes.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& g : graphics) {
        const draw::Rect b = g->geometricBounds();
        const draw::Point c = turnAbout(b.center(), {0, 0}, -r);
        x0 = std::min(x0, c.x - b.width() / 2), x1 = std::max(x1, c.x + b.width() / 2);
        y0 = std::min(y0, c.y - b.height() / 2), y1 = std::max(y1, c.y + b.height() / 2);
    }
    const double w = x1 - x0, h = y1 - y0;
    const draw::Point c = turnAbout({x0 + w / 2, y0 + h / 2}, {0, 0}, r);
    return {{c.x - w / 2, c.y - h / 2, w, h}, r};
}

int knobOfSelectionFrame(const SelectionFrame& f, draw::Point p, double knobScale) {
    return knobOfRect(f.frame, f.unturned(p), knobScale);
}

draw::Rect mapRect(const draw::Rect& r, const draw::Rect& from, const draw::Rect& to, bool flipH, bool flipV) {
    // A start rectangle without width or height has no ratio, so that axis keeps its size and is
    // only moved.
    const double sx = from.width() > 0 ? to.width() / from.width() : 1;
    const double sy = from.height() > 0 ? to.height() / from.height() : 1;
    double x = to.x() + (r.x() - from.x()) * sx, y = to.y() + (r.y() - from.y()) * sy;
    const double w = r.width() * sx, h = r.height() * sy;
    // Mirrors the result within the new frame. With a frame going from 0..100 to 0..200, a rect at
    // x 10 and 20 wide maps to x 20 and 40 wide; flipped, it lands at 0 + 200 - 60 = 140, so its
    // gap of 20 is now on the other side.
    if (flipH) x = to.x() + to.maxX() - (x + w);
    if (flipV) y = to.y() + to.maxY() - (y + h);
    return {x, y, w, h};
}

std::optional<draw::Point> lineShiftReference(const std::vector<draw::Point>& points, int knob,
                                              std::optional<draw::Point> tailAttachment,
                                              std::optional<draw::Point> headAttachment) {
    const std::size_t n = points.size();
    if (n < 2 || knob < 1 || static_cast<std::size_t>(knob) > n) return std::nullopt;  // knob 0 has no point before
    // The first point has none before it, so the second serves. On a two-point line that is the
    // other end, where an attached head counts by its attachment.
    if (knob == 1) return n == 2 && headAttachment ? *headAttachment : points[1];
    if (knob == 2) return tailAttachment ? *tailAttachment : points[0];
    // Knobs count from 1 and the vector from 0, so knob 4 is points[3] and its reference is
    // points[2].
    return points[static_cast<std::size_t>(knob) - 2];
}

}  // namespace canvasinteraction

namespace {

// Modifier changes are let through so that a key takes effect while the mouse is still, and
// periodic events so that the loop wakes without any input.
constexpr kit::EventMask kDragMask = kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                     kit::EventMasks::FlagsChanged | kit::EventMasks::Periodic;

// Waits for the drag to begin: false when the button goes up first.
bool dragBegins() {
    // The last argument leaves the event in the queue, so the tracking loop that follows still
    // receives this first drag.
    auto peek = kit::Application::shared().nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged,
                                                                 std::nullopt, fnd::EventTrackingRunLoopMode, false);
    return peek && peek->type == kit::EventType::LeftMouseDragged;
}

}  // namespace

namespace {

// The document gathers the changes of one knob drag and tells them when it
// ends, instead of at every step (a drag that is already gathering, a
// rotation's, is left to its own end).
class AccumulatingChanges {
public:
    explicit AccumulatingChanges(GraphicView& view) : view_(view) {
        ZDPortfolio* p = portfolio();
        if (p && !p->isAccumulatingGraphicChanges()) {
            started_ = p;
            p->setIsAccumulatingGraphicChanges(true);
        }
    }
    ~AccumulatingChanges() {
        // Asked anew: a script may have closed the document during the drag.
        ZDPortfolio* p = portfolio();
        if (started_ && p == started_ && p->isAccumulatingGraphicChanges()) p->setIsAccumulatingGraphicChanges(false);
    }
    AccumulatingChanges(const AccumulatingChanges&) = delete;
    AccumulatingChanges& operator=(const AccumulatingChanges&) = delete;

private:
    ZDPortfolio* portfolio() const {
        ZDModel* m = view_.graphModel();
        return m ? m->portfolio() : nullptr;
    }
    GraphicView& view_;
    ZDPortfolio* started_ = nullptr;
};

// What the selected graphics draw, in canvas points (their knobs reach
// beyond it by a distance fixed on screen), with the lines attached to them
// and those lines' labels: the lines follow the resized graphic at every
// step while its notices are held.
draw::Rect selectionExtent(const ZDSelection* sel) {
    draw::Rect out;
    if (!sel) return out;
    auto add = [&out](const Graphic& g) {
        const draw::Rect r = draw::unionRect(g.invalidationBounds(), g.frame());
        out = out.isEmpty() ? r : draw::unionRect(out, r);
    };
    for (const auto& g : sel->selectedGraphics()) {
        add(*g);
        std::vector<Graphic*> lines;
        g->addConnectedLinesToSet(lines, true);
        g->addConnectedLinesToSet(lines, false);
        std::vector<Graphic*> labels;
        for (Graphic* l : lines) {
            if (!l) continue;
            add(*l);
            l->addLabelGraphics(labels);
        }
        for (Graphic* label : labels)
            if (label) add(*label);
    }
    return out;
}

}  // namespace

void GraphicViewDirectEditing::trackKnob(Graphic& graphic, const ZDKnob& pressed, const kit::Event& e) {
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window()) return;
    auto keep = graphic.shared_from_this();
    const AccumulatingChanges accumulating(view_);
    kit::Application& app = kit::Application::shared();
    fnd::UndoManager* undo = view_.undoManager();
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    const bool resizeKnob = pressed.knobType == ZDKnob::ResizeKnob || pressed.knobType == ZDKnob::FixedResizeKnob;
    auto* line = dynamic_cast<LineGraphic*>(&graphic);
    // Option-double-click on any knob of a line: a label or a point there.
    if (line && e.clickCount == 2 && e.has(kit::EventModifierFlags::Option)) {
        doubleClickLine(*line, e);
        return;
    }
    if (line && pressed.knobType >= ZDKnob::OrthogonalBarKnob && pressed.knobType <= ZDKnob::OrthogonalBarEndKnob) {
        trackOrthogonalBar(*line, e);
        return;
    }
    // A connected shape's ends drag and attach.
    if (auto* connected = dynamic_cast<ConnectedGraphic*>(&graphic);
        connected && pressed.knobType == ZDKnob::ResizeKnob && (pressed.knobNumber == 2 || pressed.knobNumber == 6)) {
        trackConnectedShapeEnd(*connected, pressed.knobNumber, e);
        return;
    }
    // A shape's own handles go to its shape's editing.
    if (auto* shaped = dynamic_cast<ShapedGraphic*>(&graphic); shaped && !resizeKnob && trackShapeKnob(*shaped, pressed, e))
        return;
    // Command-drag of a knob turns a graphic that can rotate.
    if (e.has(kit::EventModifierFlags::Command) && graphic.canRotate() && rotateKnob(graphic, pressed.knobNumber, e))
        return;
    if (line && pressed.knobType == ZDKnob::PointKnob) selectLinePointKnob(*line, pressed, e);
    if (!dragBegins()) return;  // a click on a knob changes nothing
    const double ppp = std::max(view_.pixelsPerPoint(), 1e-9);
    const canvasinteraction::UnitFormatter format = canvasinteraction::unitFormatterForCanvas(*m);
    auto makeCache = [&] {
        std::vector<std::shared_ptr<Graphic>> applicable;
        for (auto& g : applicableGraphicsForGuides())
            if (g.get() != &graphic) applicable.push_back(g);
        ZDPortfolio* portfolio = m->portfolio();
        return ZDGuideCache::withApplicableGraphics(applicable, m, portfolio ? portfolio->smartGuidesEnabled() : true);
    };
    std::unique_ptr<ZDGuideCache> cache = makeCache();
    ZDKnobTrackingState state;
    state.setKnob(pressed.knobNumber);
    state.setOriginalSize(graphic.geometricBounds().size);
    state.setMouseTipSize(graphic.geometricBounds().size);
    state.setPixelsPerPoint(ppp);
    const draw::Point c0 = graphic.center();
    draw::Point lastPoint{NAN, NAN};
    draw::Point lastWindow = e.locationInWindow;
    bool changed = false;
    // A dragged end of a line leaves its graphic and connects to the one it
    // is dropped on (Option inverts whether it connects).
    const bool lineEnd = line && pressed.knobType == ZDKnob::PointKnob &&
                         (pressed.knobNumber == 1 || static_cast<std::size_t>(pressed.knobNumber) == line->points().size());
    const bool isTail = lineEnd && pressed.knobNumber == 1;
    std::shared_ptr<Connection> originalEnd = lineEnd ? (isTail ? line->tail() : line->head()) : nullptr;
    Graphic* const headAtPress = line ? line->headGraphic() : nullptr;
    Graphic* const tailAtPress = line ? line->tailGraphic() : nullptr;
    auto setEnd = [&](std::shared_ptr<Connection> connection, fnd::UndoManager* um) {
        if (isTail) line->setTail(std::move(connection), um);
        else line->setHead(std::move(connection), um);
    };
    // Several selected points move together, unconstrained and unconnected.
    const std::vector<int> movingPoints = line ? selectedLinePointKnobs(*line) : std::vector<int>{};
    const bool severalPoints = line && pressed.knobType == ZDKnob::PointKnob && movingPoints.size() > 1;
    // Only a lone end connects, where connections are wanted: the line's
    // setting, inverted while Option is held.
    const bool connectEnd = lineEnd && !severalPoints;
    const std::vector<std::shared_ptr<Graphic>> candidates =
        connectEnd ? canvasinteraction::layerConnectionCandidates(graphic) : std::vector<std::shared_ptr<Graphic>>{};
    std::shared_ptr<Graphic> endTarget;
    int endInfo = 0;
    auto endTargetAt = [&](draw::Point at, const kit::Event& ev) -> std::shared_ptr<Graphic> {
        endInfo = 0;
        const bool option = ev.has(kit::EventModifierFlags::Option);
        if (!connectEnd || line->allowConnectionsToBeMade() == option) return nullptr;
        Graphic* g =
            Graphic::connectionUnderPoint(at, candidates, &endInfo, 1 / std::max(view_.pixelsPerPoint(), 1e-9), option);
        if (!g || canvasinteraction::refusesLineEndTarget(*line, *g, pressed.knobNumber)) {
            endInfo = 0;
            return nullptr;
        }
        return g->shared_from_this();
    };
    if (undo) undo->beginUndoGrouping();
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    ZDKnob knob = pressed;
    // The rulers follow the graphic's frame while it is resized.
    const bool echo = resizeKnob && view_.enclosingScrollView() && view_.enclosingScrollView()->rulersVisible();
    if (echo) view_.beginEchoingMoveToRulers(graphic.frame());
    for (;;) {
        auto next = app.nextEventMatchingMask(kDragMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || !view_.window() || !graphic.layer()) break;
        if (next->type == kit::EventType::LeftMouseUp) break;
        // Coalesce what is queued; the last event decides.
        kit::Event last = *next;
        bool up = false;
        for (;;) {
            if (last.type == kit::EventType::LeftMouseDragged) lastWindow = last.locationInWindow;
            auto more = app.nextEventMatchingMask(kDragMask, fnd::RunLoop::main().now() - 1, fnd::EventTrackingRunLoopMode, true);
            if (!more) break;
            if (more->type == kit::EventType::LeftMouseUp) {
                up = true;
                break;
            }
            last = *more;
        }
        draw::Point p = view_.convertPointFromView(lastWindow, nullptr);
        if (last.type != kit::EventType::LeftMouseDragged && view_.window())
            p = view_.convertPointFromView(view_.window()->mouseLocationOutsideOfEventStream(), nullptr);
        const draw::Point pointer = p;
        const bool linePoint = line && knob.knobType == ZDKnob::PointKnob;
        if (!linePoint) p = m->gridPoint(p);
        const bool cmd = last.has(kit::EventModifierFlags::Command);
        if (cmd == cache->reverseModifier() && p == lastPoint && !(linePoint && last.type == kit::EventType::FlagsChanged)) {
            if (up) break;
            continue;
        }
        lastPoint = p;
        const draw::Rect extentBefore = selectionExtent(view_.selection());
        if (resizeKnob) {
            if (cmd != cache->reverseModifier()) {
                cache->setReverseModifier(cmd);
                removeActiveGuides();
            }
            state.setShouldCenter(last.has(kit::EventModifierFlags::Option));
            state.setCenterPoint(c0);
            const bool shift = last.has(kit::EventModifierFlags::Shift);
            state.setMaintainAspectRatio(shift || graphic.maintainAspectRatio());
            state.setGuideCache(cache.get());
            auto* table = dynamic_cast<TableGroup*>(&graphic);
            auto* connected = dynamic_cast<ConnectedGraphic*>(&graphic);
            if (connected && (state.knob() == 4 || state.knob() == 8) && (connected->tailGraphic() || connected->headGraphic())) {
                // An attached connected shape widens about its middle; its ends stay.
                const draw::Point tail = connected->tailPoint(), head = connected->headPoint();
                state.setShouldCenter(true);
                graphic.updateGraphicByTrackingKnob(state, p, undo);
                connected->setTailPoint(tail, head, nullptr);
            } else if (!table || !canvasinteraction::trackTableEdgeKnob(*table, state, p, undo)) {
                graphic.updateGraphicByTrackingKnob(state, p, undo);
            }
            if (state.knob() != knob.knobNumber) {
                // The graphic flipped: the knob on the other side is the pressed one now.
                knob = ZDKnob::knobWithNumber(state.knob(), ZDKnob::ResizeKnob);
                const ZDKnobRef ref{knob.knobNumber, knob.knobType};
                if (ZDSelection* sel = view_.selection()) sel->setPressedKnob(&ref);
                if (ZDDocumentWindow* w = view_.documentWindow(); w && w->modeController())
                    w->modeController()->setCurrentCursor();
            }
            if (echo) view_.continueEchoingMoveToRulers(graphic.frame());
            // A table's side knobs add whole rows or columns: the tip counts them.
            if (table && state.knob() % 2 == 0)
                tip.showText(shapeediting::tableTip(table->numberOfRows(), table->numberOfColumns()));
            else
                tip.showText(canvasinteraction::mouseTipWhileMovingKnob(state, graphic.geometricBounds().size, format));
            tip.setOwner(&view_);
        } else {
            // The graphic's own handle follows the pointer; a line's point
            // with Shift keeps to 45-degree steps from the point before it.
            if (severalPoints) {
                // Every selected point moves by the dragged point's offset.
                const draw::Point at = graphic.pointForKnob(knob);
                const draw::Point d{pointer.x - at.x, pointer.y - at.y};
                for (int k : movingPoints) graphic.moveKnob(ZDKnob::knobWithNumber(k, ZDKnob::PointKnob), d, nullptr);
            } else {
                if (linePoint) {
                    cache->setReverseModifier(cmd);
                    removeActiveGuides();
                    // Over a graphic that takes it the end goes to the pointer
                    // and attaches there; elsewhere it follows the constrained pointer.
                    endTarget = connectEnd ? endTargetAt(pointer, last) : nullptr;
                    p = endTarget ? pointer
                                  : constrainedLinePoint(*line, pointer, knob.knobNumber,
                                                         last.has(kit::EventModifierFlags::Shift), cache.get());
                }
                // Where the line was is drawn again too: attached, it ended
                // on the target's outline, away from the pointer.
                if (lineEnd) view_.invalidateSelectedDrawingBounds();
                // Off a target the end is free before it follows the pointer.
                if (lineEnd && !endTarget && (isTail ? line->tail() : line->head())) setEnd(nullptr, nullptr);
                const draw::Point at = graphic.pointForKnob(knob);
                graphic.moveKnob(knob, {p.x - at.x, p.y - at.y}, nullptr);
                if (lineEnd && endTarget) {
                    // The end attaches at once, so the line shows where it
                    // will end while the pointer rests over its target.
                    setEnd(endTarget->createConnectionAtPoint(pointer, endInfo), nullptr);
                    line->resetPath();
                    line->resetConnectionsWithUndoManager(nullptr);
                }
                if (connectEnd) setTargetGraphicForLine(endTarget.get(), endInfo);
            }
        }
        changed = true;
        view_.invalidateSelectedDrawingBounds();
        // The drag holds the notices: the step redraws where the frame, its
        // knobs and the rotation knob were and where they are now.
        if (!view_.shouldDisplayLater() && !view_.defersDisplay_) {
            const draw::Rect extentAfter = selectionExtent(view_.selection());
            if (!extentBefore.isEmpty() || !extentAfter.isEmpty())
                view_.invalidateMovedRect(extentBefore.isEmpty()  ? extentAfter
                                          : extentAfter.isEmpty() ? extentBefore
                                                                  : draw::unionRect(extentBefore, extentAfter));
            if (OverlayView* overlay = view_.overlayView()) overlay->invalidateHandles();
        }
        // Autoscroll when the pointer leaves the visible area.
        const double half = 5 / ppp;
        const draw::Rect S{p.x - half, p.y - half, 2 * half, 2 * half};
        if (!draw::containsRect(view_.visibleRect(), S)) {
            view_.scrollRectToVisible(S);
            cache = makeCache();
        }
        // The step's damage is done: shadows it cuts are drawn whole.
        view_.takeWholeShadowedGraphicsIntoDamageBeforeDisplay();
        if (up) break;  // the release ends the drag where the last drag left it
    }
    periodic.stop();
    tip.hideMouseTipForOwner(&view_);
    removeActiveGuides();
    if (echo) view_.stopEchoingMoveToRulers();
    if (lineEnd) {
        setTargetGraphicForLine(nullptr);
        std::shared_ptr<Connection> landed = isTail ? line->tail() : line->head();
        // A target that left the canvas during the drag holds nothing.
        if (landed && (!landed->targetGraphic() || !landed->targetGraphic()->layer())) landed = nullptr;
        const bool same = landed ? (originalEnd && originalEnd->targetGraphic() == landed->targetGraphic() &&
                                   originalEnd->targetInfo() == landed->targetInfo())
                                : !originalEnd;
        if (!changed || same || !undo) {
            // Put the end back on what it was attached to.
            if (!changed || same) setEnd(originalEnd, nullptr);
        } else {
            // One recorded change from the old attachment to the new one.
            // Let go over nothing, the end stays where it was dropped, not
            // where the old attachment put it back for the record.
            const draw::Point dropped = graphic.pointForKnob(knob);
            setEnd(originalEnd, nullptr);
            setEnd(landed, undo);
            if (!landed) {
                const draw::Point at = graphic.pointForKnob(knob);
                graphic.moveKnob(knob, {dropped.x - at.x, dropped.y - at.y}, nullptr);
            }
        }
        line->resetPath();
        line->resetConnectionsWithUndoManager(nullptr);
        if (line->headGraphic() != headAtPress || line->tailGraphic() != tailAtPress) line->didChange(16);
    }
    if (changed && undo && graphic.layer()) {
        const char* english = resizeKnob ? "Resize" : "Reshape";
        if (graphic.isTrackingKnob()) {
            // The knob bracket records the step back to the geometry of the
            // press inside this gesture's group; the caller's end of the
            // bracket then finds nothing more to record.
            graphic.endTrackingKnobWithUndoManager(undo);
            graphic.beginTrackingKnob(knob);
        }
        if (ZDSelection* sel = view_.selection())
            registerSelectionRestorer(undo, pressSelection_.empty() ? sel->selectedGraphics() : pressSelection_);
        undo->setActionName(fnd::localizedString(english, "UndoStrings", nullptr, english));
    }
    if (undo) undo->endUndoGrouping();
}

void GraphicViewDirectEditing::trackSelectionKnob(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& frame, int knob,
                                     const kit::Event& e) {
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window() || frame.width() <= 0 || frame.height() <= 0) return;
    if (!dragBegins()) return;  // a press and release on a knob changes nothing
    kit::Application& app = kit::Application::shared();
    fnd::UndoManager* undo = view_.undoManager();
    // The selection's frame stands in for the group while it is resized;
    // graphics turned alike resize along the axes of their shared turn.
    auto proxy = ShapedGraphic::graphicWithShapeName("Rectangle", frame);
    const canvasinteraction::SelectionFrame turn{frame, canvasinteraction::commonRotation(graphics)};
    if (turn.rotation != 0) proxy->setRotation(turn.rotation, nullptr);
    std::vector<draw::Rect> start;
    for (const auto& g : graphics) {
        g->saveGeometricBoundsStateForImpendingManipulation();
        draw::Rect b = g->geometricBounds();
        if (turn.rotation != 0) {
            // In the frame's unturned space.
            const draw::Point c = turn.unturned(b.center());
            b = {c.x - b.width() / 2, c.y - b.height() / 2, b.width(), b.height()};
        }
        start.push_back(b);
    }
    ZDKnobTrackingState state;
    state.setKnob(knob);
    state.setOriginalSize(frame.size);
    state.setPixelsPerPoint(std::max(view_.pixelsPerPoint(), 1e-9));
    const draw::Point c0 = frame.center();
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    draw::Point lastWindow = e.locationInWindow;
    bool changed = false;
    if (undo) undo->beginUndoGrouping();
    for (;;) {
        auto next = app.nextEventMatchingMask(kDragMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || !view_.window()) break;
        bool gone = false;
        for (const auto& g : graphics) gone = gone || !g->layer();
        if (gone) break;
        if (next->type == kit::EventType::LeftMouseDragged || next->type == kit::EventType::LeftMouseUp)
            lastWindow = next->locationInWindow;
        const draw::Point p = m->gridPoint(view_.convertPointFromView(lastWindow, nullptr));
        state.setShouldCenter(next->has(kit::EventModifierFlags::Option));
        state.setCenterPoint(c0);
        state.setMaintainAspectRatio(next->has(kit::EventModifierFlags::Shift));
        proxy->updateGraphicByTrackingKnob(state, p, nullptr);
        const draw::Rect now = proxy->geometricBounds();
        const canvasinteraction::SelectionFrame turnedNow{now, turn.rotation};
        for (std::size_t i = 0; i < graphics.size(); ++i) {
            draw::Rect r = canvasinteraction::mapRect(start[i], frame, now, proxy->flippedHorizontally(),
                                                      proxy->flippedVertically());
            if (turn.rotation != 0) {
                const draw::Point c = turnedNow.turned(r.center());
                r = {c.x - r.width() / 2, c.y - r.height() / 2, r.width(), r.height()};
            }
            graphics[i]->setBounds(r, nullptr);
        }
        changed = changed || !(now == frame);
        view_.invalidateSelectedDrawingBounds();
        if (next->type == kit::EventType::LeftMouseUp) break;
    }
    periodic.stop();
    for (const auto& g : graphics) g->finishGeometricManipulationWithUndoManager(changed ? undo : nullptr);
    if (changed && undo) {
        registerSelectionRestorer(undo, graphics);
        undo->setActionName(fnd::localizedString("Resize", "UndoStrings", nullptr, "Resize"));
    }
    if (undo) undo->endUndoGrouping();
}
