// A shape's own handles dragged on the canvas: the points and control
// points of a Bézier outline (all selected points move together, Shift keeps
// a point's angle to the point before it, a control point turns its
// opposite with it unless Option is held and retracts into its point near
// it) and the adjust handles of the star, the wedge and the arrow. A double
// click on the outline with the point editor adds a point. Each drag is one
// "Reshape"; a press that moved nothing records nothing.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "DravelShapes/ZDModel.h"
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
#include "DravelShapes/LineGraphic.h"
#include "kit/EventLocation.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

constexpr kit::EventMask kPointDragMask =
    kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged | kit::EventMasks::FlagsChanged;

// Waits for the drag to begin: false when the button goes up first.
bool shapeDragBegins() {
    auto peek = kit::Application::shared().nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged,
                                                                 std::nullopt, fnd::EventTrackingRunLoopMode, false);
    return peek && peek->type == kit::EventType::LeftMouseDragged;
}

draw::Point integralWindowPoint(const kit::Event& e) { return kit::integralLocationInWindow(e); }

// The graphic's element points into out, reusing its storage; with moved,
// out holding the points before a step, only the points that differ are
// written, and those elements listed in order in moved (every one when the
// number of elements changed).
void fillOutlinePoints(const ShapedGraphic& graphic, GraphicView::OutlinePoints& out,
                       std::vector<std::size_t>* moved = nullptr);

// The shape and bounds a drag started from, and its recording as one undo
// registration from there to where the drag left the graphic.
struct ShapeSnapshot {
    std::shared_ptr<const Shape> shape;
    draw::Rect bounds;
    int textFlow = 0;
    explicit ShapeSnapshot(const ShapedGraphic& g) : shape(g.shape()), bounds(g.bounds()), textFlow(g.textFlow()) {}
};

void recordShapeChange(ShapedGraphic& g, const ShapeSnapshot& before, fnd::UndoManager* undo) {
    if (!undo) return;
    auto now = g.shape();
    const draw::Rect nb = g.bounds();
    g.setShape(before.shape, before.bounds, nullptr);
    g.setShape(now, nb, undo);
}

// A text-fitting shape stops fitting its text once its outline is edited by
// hand; its text then overflows the new outline rather than being cut.
void stopFittingText(ShapedGraphic& g, fnd::UndoManager* undo) {
    if (g.sizesToFitText()) g.setTextFlow(TextPositionStyle::FlowOverflow, undo);
}

}  // namespace

bool GraphicViewDirectEditing::trackShapeKnob(ShapedGraphic& graphic, const ZDKnob& knob, const kit::Event& e) {
    if (knob.knobType == ZDKnob::ResizeKnob || knob.knobType == ZDKnob::FixedResizeKnob || knob.knobType == ZDKnob::MoveKnob)
        return false;
    auto keep = graphic.shared_from_this();
    if (knob.knobType == ZDKnob::AdjustKnob) {
        if (!std::dynamic_pointer_cast<const ZDAdjustableShape>(graphic.shape())) return false;
        // The pressed handle is the selected one, and the crosshair shows while it moves.
        kit::ScrollView* scroll = view_.enclosingScrollView();
        const std::optional<kit::Cursor> cursorBefore = scroll ? scroll->documentCursor() : std::nullopt;
        if (scroll) scroll->setDocumentCursor(kit::Cursor::crosshair());
        kit::Cursor::crosshair().push();
        if (ZDSelection* sel = view_.selection()) sel->setSelectedKnob({knob.knobNumber, knob.knobType});
        trackAdjustableKnob(graphic, knob, e);
        kit::Cursor::pop();
        if (scroll) scroll->setDocumentCursor(cursorBefore);
        return true;
    }
    if (knob.knobType != ZDKnob::PointKnob && knob.knobType != ZDKnob::FirstControlKnob &&
        knob.knobType != ZDKnob::SecondControlKnob)
        return false;
    // A library shape is edited as the Bézier shape it becomes; the drag
    // records the change from the library shape, and a press that moves
    // nothing leaves it as it was.
    const ShapeSnapshot before(graphic);
    graphic.convertToBezierShapeWithUndoManager(nullptr);
    auto bez = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
    if (!bez) return false;
    ZDSelection* sel = view_.selection();
    const ZDKnobRef pressed{knob.knobNumber, knob.knobType};
    const long element = shapeediting::elementForKnob(*bez, pressed);
    const bool extend = e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command);
    const shapeediting::KnobPress press = shapeediting::knobPress(*bez, pressed, extend, sel && sel->isKnobSelected(pressed));
    if (sel) {
        switch (press.action) {
        case shapeediting::KnobPress::SelectOnly: sel->setSelectedKnob(press.knob); break;
        case shapeediting::KnobPress::Add:
            if (!sel->isKnobSelected(press.knob)) sel->setSelectedKnob(press.knob, true);
            break;
        case shapeediting::KnobPress::Keep:
        case shapeediting::KnobPress::DeselectIfUnmoved: break;
        }
    }
    // The crosshair while the point moves.
    kit::ScrollView* scroll = view_.enclosingScrollView();
    const std::optional<kit::Cursor> cursorBefore = scroll ? scroll->documentCursor() : std::nullopt;
    if (scroll) scroll->setDocumentCursor(kit::Cursor::crosshair());
    fnd::UndoManager* undo = view_.undoManager();
    if (undo) undo->beginUndoGrouping();
    bool moved = false;
    if (element >= 0) {
        if (knob.knobType == ZDKnob::PointKnob) moved = trackBezierPointKnob(graphic, element, e);
        else moved = trackBezierControlKnob(graphic, element, e);
    }
    // A graphic a script removed meanwhile records nothing.
    if (moved && graphic.layer()) {
        if (undo && graphic.textFlow() != before.textFlow) {
            // The text stopped fitting as the outline moved: undone with it.
            const int now = graphic.textFlow();
            graphic.setTextFlow(before.textFlow, nullptr);
            graphic.setTextFlow(now, undo);
        }
        finishShapeDrag(graphic, before.shape, before.bounds, undo);
    }
    else if (!moved && graphic.shape() != before.shape) graphic.setShape(before.shape, before.bounds, nullptr);
    if (undo) undo->endUndoGrouping();
    // A Shift-click on a selected point without a drag deselects it.
    if (!moved && sel && press.action == shapeediting::KnobPress::DeselectIfUnmoved && sel->isKnobSelected(press.knob))
        sel->setSelectedKnob(press.knob, true);
    if (scroll) scroll->setDocumentCursor(cursorBefore);
    view_.invalidateSelectedDrawingBounds();
    return true;
}

bool GraphicViewDirectEditing::trackBezierPointKnob(ShapedGraphic& graphic, long element, const kit::Event& e) {
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window()) return false;
    kit::Application& app = kit::Application::shared();
    draw::Point p = view_.convertPointFromView(integralWindowPoint(e), nullptr);
    if (!shapeDragBegins()) return false;
    ZDSelection* sel = view_.selection();
    const std::vector<ZDKnobRef> selectedKnobs = sel ? sel->selectedKnobs() : std::vector<ZDKnobRef>{};
    auto startShape = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
    const std::vector<int> knobs = shapeediting::movedElementKnobs(*startShape, selectedKnobs, element);
    const long reference = shapeediting::shiftReferenceElement(startShape->elementCount(), element);
    bool referenceSelected = false;
    if (reference >= 0)
        for (int k : knobs) referenceSelected = referenceSelected || k == reference + 11;
    const bool echo = view_.enclosingScrollView() && view_.enclosingScrollView()->rulersVisible();
    if (echo) view_.beginEchoingMoveToRulers(graphic.frame());
    bool moved = false;
    // Many selected points dirty many small places: the view keeps them apart.
    const std::size_t dirtyLimit = view_.dirtyRectLimit();
    view_.setDirtyRectLimit(std::max<std::size_t>(dirtyLimit, 64));
    GraphicView::OutlinePoints outline, was;
    std::vector<std::size_t> movedElements, keptPlainChanged;
    std::shared_ptr<const Shape> outlineShape;
    // The selection highlight's thickness follows the screen: read once a drag.
    view_.pointDragHighlightThickness_ = view_.selectionHighlightThickness();
    // What does not change is drawn from kept pictures until the release.
    if (auto self = graphic.weak_from_this().lock()) view_.beginDrawingMovingGraphics({self});
    // The handles too, from one picture of them.
    OverlayView* overlay = view_.overlayView();
    if (overlay) overlay->beginKeepingHandlesOf(graphic);
    struct EndPictures {
        GraphicView* view;
        OverlayView* overlay;
        ~EndPictures() {
            view->pointDragged_ = nullptr;
            view->endDrawingMovingGraphics();
            if (overlay) overlay->endKeepingHandles();
        }
    } endPictures{&view_, overlay};
    view_.pointDragged_ = &graphic;
    auto redisplay = [this](const std::vector<draw::Rect>& rects) {
        if (view_.shouldDisplayLater()) return;
        if (view_.defersDisplay_) {
            view_.deferredDisplay_ = true;
            return;
        }
        view_.kit::View::setNeedsDisplayInRects(rects);
    };
    for (;;) {
        auto next = app.nextEventMatchingMask(kPointDragMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        // A graphic a script removed or whose shape was replaced ends the drag.
        if (!next || !view_.window() || !graphic.layer()) break;
        auto bez = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
        if (!bez || static_cast<std::size_t>(element) >= bez->elementCount()) break;
        if (next->type != kit::EventType::FlagsChanged) p = view_.convertPointFromView(next->locationInWindow, nullptr);
        if (next->type == kit::EventType::LeftMouseUp) break;
        draw::Point to = view_.nearestInterestingPoint(p);
        if (next->has(kit::EventModifierFlags::Shift) && reference >= 0 && !referenceSelected)
            to = LineGraphic::constrainPoint(to, bez->pointAtIndex(static_cast<std::size_t>(reference), graphic));
        const draw::Point at = bez->pointAtIndex(static_cast<std::size_t>(element), graphic);
        if (to == at || !std::isfinite(to.x) || !std::isfinite(to.y)) continue;
        view_.redrawWhereStillGraphicsChanged();
        if (!moved) stopFittingText(graphic, nullptr);  // recorded with the drag
        const std::vector<draw::Rect> wholeBefore = view_.selectedDrawingBounds();
        // The points after the last step serve as long as the shape is the
        // one it made; the points before the step are a copy of them, made
        // again only where the last step changed them.
        if (graphic.shape() != outlineShape || !(graphic.bounds() == outline.bounds)) {
            fillOutlinePoints(graphic, outline);
            was = outline;
        } else if (was.points.size() != outline.points.size()) {
            was = outline;
        } else {
            for (const std::size_t k : movedElements) was.points[k] = outline.points[k];
            was.bounds = outline.bounds;
        }
        // The move's own change notice redraws nothing where the step is
        // redrawn piecewise, from its first step on (a notice that goes out
        // at once would otherwise redraw the whole graphic before the step
        // knows it is piecewise).
        if (!moved) view_.piecewiseReshape_ = view_.mayReshapePiecewise(graphic) ? &graphic : nullptr;
        // The points the drawn outline keeps off their snapped places (round
        // sharp corners whose snapped mitres would overreach), before the
        // step and after it: where that changes, more than the moved
        // segments is drawn anew.
        const std::optional<std::vector<std::size_t>> keptBefore = view_.outlinePointsKeptPlain(graphic);
        graphic.moveBezierKnobs(knobs, {to.x - at.x, to.y - at.y}, nullptr);
        // The elements that moved (any whose canvas point differs, also in
        // its last bits as the bounds change) noted as the points are made.
        fillOutlinePoints(graphic, outline, &movedElements);
        outlineShape = graphic.shape();
        const std::optional<std::vector<std::size_t>> keptAfter =
            keptBefore ? view_.outlinePointsKeptPlain(graphic) : std::nullopt;
        keptPlainChanged.clear();
        if (keptAfter)
            std::set_symmetric_difference(keptBefore->begin(), keptBefore->end(), keptAfter->begin(), keptAfter->end(),
                                          std::back_inserter(keptPlainChanged));
        // What moved is redrawn where it was and where it is; when the
        // graphic draws something that may move with it elsewhere, the whole
        // selection before and after.
        if (auto pieces = view_.piecewiseReshapeRects(graphic, was, outline, &movedElements,
                                                      keptAfter ? &keptPlainChanged : nullptr)) {
            view_.piecewiseReshape_ = &graphic;
            redisplay(*pieces);
        } else {
            view_.piecewiseReshape_ = nullptr;
            redisplay(wholeBefore);
            view_.invalidateSelectedDrawingBounds();
        }
        if (echo) view_.continueEchoingMoveToRulers(graphic.frame(), to, {0, 0}, {0, 0});
        moved = true;
    }
    view_.piecewiseReshape_ = nullptr;
    view_.pointDragHighlightThickness_ = -1;
    view_.setDirtyRectLimit(dirtyLimit);
    if (echo) view_.stopEchoingMoveToRulers();
    return moved;
}

namespace {

void fillOutlinePoints(const ShapedGraphic& graphic, GraphicView::OutlinePoints& out, std::vector<std::size_t>* moved) {
    out.bounds = graphic.bounds();
    if (moved) moved->clear();
    auto bez = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
    if (!bez) out.points.clear();
    else {
        // As BezierShape::pointAtIndex maps them, with the transform made once.
        const draw::Rect& b = graphic.geometricBounds();
        const draw::AffineTransform t = graphic.transform();
        const std::size_t n = bez->elementCount();
        // Points before of as many elements are compared and written only
        // where they differ; else every point is written (the storage kept
        // is not cleared first).
        const bool compare = moved && out.points.size() == n;
        out.points.resize(n);
        // The unit square onto the bounds, then the graphic's transform: one matrix.
        const double sx = b.width(), sy = b.height(), ox = b.x(), oy = b.y();
        const double a = t.a * sx, bb = t.b * sx, c = t.c * sy, d = t.d * sy;
        const double tx = t.a * ox + t.c * oy + t.tx, ty = t.b * ox + t.d * oy + t.ty;
        draw::Point* to = out.points.data();
        auto bits = [](double v) {
            std::uint64_t b;
            std::memcpy(&b, &v, sizeof b);
            return b;
        };
        std::size_t i = 0;
        for (const ZDSubpathPoints& subpath : bez->unitPointSubpaths()) {
            const std::size_t count = std::min(subpath.size(), n - i);
            const draw::Point* u = subpath.data();
            draw::Point* o = to + i;
            if (!compare) {
                for (std::size_t k = 0; k < count; ++k) o[k] = {a * u[k].x + c * u[k].y + tx, bb * u[k].x + d * u[k].y + ty};
            } else {
                // Compared by their bits, a run of eight at a time: a point
                // whose bits are the old ones is drawn as it was, and its
                // storage is left as it is.
                for (std::size_t k0 = 0; k0 < count; k0 += 8) {
                    const std::size_t k1 = std::min(count, k0 + 8);
                    double px[8], py[8];  // left uninitialised: written before read
                    std::uint64_t differ = 0;
                    for (std::size_t k = k0; k < k1; ++k) {
                        px[k - k0] = a * u[k].x + c * u[k].y + tx;
                        py[k - k0] = bb * u[k].x + d * u[k].y + ty;
                        differ |= (bits(px[k - k0]) ^ bits(o[k].x)) | (bits(py[k - k0]) ^ bits(o[k].y));
                    }
                    if (differ == 0) continue;
                    for (std::size_t k = k0; k < k1; ++k)
                        if ((bits(px[k - k0]) != bits(o[k].x)) | (bits(py[k - k0]) != bits(o[k].y))) {
                            o[k] = {px[k - k0], py[k - k0]};
                            moved->push_back(i + k);
                        }
                }
            }
            i += count;
            if (i == n) break;
        }
        out.points.resize(i);
        // Lists of other lengths: every element counts as moved.
        if (moved && !compare)
            for (std::size_t k = 0; k < i; ++k) moved->push_back(k);
    }
}

}  // namespace

GraphicView::OutlinePoints GraphicView::outlinePoints(const ShapedGraphic& graphic) {
    OutlinePoints out;
    fillOutlinePoints(graphic, out);
    return out;
}

namespace {

struct Box {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(draw::Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    draw::Rect outset(double d) const { return {x0 - d, y0 - d, x1 - x0 + 2 * d, y1 - y0 + 2 * d}; }
};

double pointDistance(draw::Point a, draw::Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

draw::Point lerp(draw::Point a, draw::Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The cubic segment q cut at t: the control points of both parts.
std::pair<std::array<draw::Point, 4>, std::array<draw::Point, 4>> splitSegment(const std::array<draw::Point, 4>& q, double t) {
    const draw::Point a = lerp(q[0], q[1], t), b = lerp(q[1], q[2], t), c = lerp(q[2], q[3], t);
    const draw::Point d = lerp(a, b, t), e = lerp(b, c, t), m = lerp(d, e, t);
    return {{q[0], a, d, m}, {m, e, c, q[3]}};
}

}  // namespace

bool GraphicView::mayReshapePiecewise(const ShapedGraphic& g, const ZDDrawingViewProperties* known) const {
    if (!std::dynamic_pointer_cast<const BezierShape>(g.shape())) return false;
    // Anything laid out over the whole graphic or its frame may move when
    // one point does.
    if (g.group() || g.rotation() != 0 || g.isLineLabel()) return false;
    // With others selected, the knobs of the frame round all of them follow it.
    if (ZDSelection* sel = selection(); !sel || sel->selectedGraphics().size() != 1) return false;
    if (const TextArea* text = g.textArea(); text && !text->isEmpty()) return false;
    if (auto shadow = g.shadowStyle(); shadow && shadow->draws()) return false;
    if (auto fill = g.fillStyle(); fill && fill->draws() &&
        (fill->fillType() != FillStyleElement::Solid || fill->blendMode() != 0 || fill->filterMode() != FillStyleElement::FilterNone))
        return false;
    if (auto image = g.imageFill(); image && !image->isEmpty()) return false;
    auto stroke = g.strokeStyle();
    const bool stroked = stroke && stroke->draws() && stroke->lineWidth() > 0;
    if (stroked && (stroke->strokeKind() != StrokeStyleElement::KindSingle || stroke->linePattern() != 0)) return false;
    const bool magnets = known ? known->showsMagnets : drawingProperties().showsMagnets;
    return !(magnets || areLinksVisible() || areNotesVisible() || directEditing_->cropEditingGraphic() ||
             editingGraphic());
}

std::optional<std::vector<std::size_t>> GraphicView::outlinePointsKeptPlain(const SolidGraphic& graphic) const {
    if (!lastPassGrid_ || lastPassGrid_->pixelsPerPoint != pixelsPerPoint() || !(lastPassGrid_->visible == visibleRect()))
        return std::nullopt;
    return graphic.outlinePointsKeptPlain(lastPassGrid_->grid, drawingProperties());
}

std::optional<std::vector<draw::Rect>> GraphicView::piecewiseReshapeRects(const ShapedGraphic& g, const OutlinePoints& before,
                                                                          const OutlinePoints& after,
                                                                          const std::vector<std::size_t>* moved,
                                                                          const std::vector<std::size_t>* keptPlainChanged) const {
    auto bez = std::dynamic_pointer_cast<const BezierShape>(g.shape());
    if (!bez || before.points.size() != bez->elementCount() || after.points.size() != before.points.size()) return std::nullopt;
    const ZDDrawingViewProperties props = drawingProperties();
    if (!mayReshapePiecewise(g, &props)) return std::nullopt;
    auto stroke = g.strokeStyle();
    const bool stroked = stroke && stroke->draws() && stroke->lineWidth() > 0;
    const double ppp = std::max(pixelsPerPoint(), 1e-9);
    // Beside a segment the stroke reaches half its width (a rounded corner
    // bends within its radius) and an arm half a pixel; at a corner a mitre
    // reaches further, at most five widths (the limit of ten half widths);
    // a knob reaches half its size on screen. Two pixels of antialiasing
    // beyond each.
    const double width = stroked ? stroke->lineWidth() : 0, radius = stroked ? stroke->cornerRadius() : 0;
    const double antialiasing = 2 / ppp;
    const double besideSegment = width / 2 + radius + antialiasing;
    const double besideArm = 0.5 / ppp + antialiasing;
    const double knobReach = props.knobSize / 2 / ppp + antialiasing;
    // The most a corner reaches: the mitre's limit, and the rounding within its radius.
    const double mitreReach = 5 * width + radius;
    // The mitre of the corner at p between the segments from a and to b.
    auto cornerReach = [&](draw::Point a, draw::Point p, draw::Point b) {
        if (width <= 0) return 0.0;
        const double ux = a.x - p.x, uy = a.y - p.y, vx = b.x - p.x, vy = b.y - p.y;
        const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
        if (!(lu > 0) || !(lv > 0)) return 5 * width;
        // The sine of half the angle between the segments.
        const double s = std::sqrt(std::max(0.0, (1 - (ux * vx + uy * vy) / (lu * lv)) / 2));
        return s > 0.1 ? width / 2 / s : 5 * width;
    };
    std::vector<draw::Rect> out;
    // Neighbouring boxes overlap much: one joins a recent one when their
    // union paints little more than the two (less than half the smaller
    // one besides), so a chain of pieces along a slanting segment stays apart.
    // Only the last few are tried: neighbours come one after the other.
    auto area = [](const draw::Rect& r) { return r.size.width * r.size.height; };
    // Each kept rectangle's edges and area, as the comparisons below read them.
    struct Edges {
        double x0, y0, x1, y1, area;
        bool full;
    };
    auto edgesOf = [&](const draw::Rect& r) {
        return Edges{r.origin.x, r.origin.y, r.origin.x + r.size.width, r.origin.y + r.size.height, area(r),
                     r.size.width > 0 && r.size.height > 0};
    };
    std::vector<Edges> edges;
    auto add = [&](const draw::Rect& r) {
        const std::size_t from = out.size() > 8 ? out.size() - 8 : 0;
        const Edges n = edgesOf(r);
        for (std::size_t i = out.size(); i-- > from;) {
            const Edges& o = edges[i];
            draw::Rect u;
            double shared;
            if (n.full && o.full) {
                // Both upright and not empty: the union and the overlap as
                // draw::unionRect and draw::intersectionRect give them;
                // apart (or touching) along either axis, the overlap is nothing.
                const double x0 = std::min(o.x0, n.x0), y0 = std::min(o.y0, n.y0);
                u = {x0, y0, std::max(o.x1, n.x1) - x0, std::max(o.y1, n.y1) - y0};
                shared = std::max(std::min(o.x1, n.x1) - std::max(o.x0, n.x0), 0.0) *
                         std::max(std::min(o.y1, n.y1) - std::max(o.y0, n.y0), 0.0);
            } else {
                u = draw::unionRect(out[i], r);
                shared = area(draw::intersectionRect(out[i], r));
            }
            const double both = o.area + n.area - shared;
            if (area(u) - both <= 0.5 * std::min(o.area, n.area)) {
                out[i] = u;
                edges[i] = edgesOf(u);
                return;
            }
        }
        out.push_back(r);
        edges.push_back(n);
    };
    // Where a segment's boxes go: to the list one by one; or, when every
    // segment is one piece (many moved), into one box round all of them,
    // listed when the segment is done (its boxes overlap so much that their
    // union paints hardly more, and the list's merges are a fifth as many).
    double maxPieces = 8;
    Box segmentBox;
    auto place = [&](const draw::Rect& r) {
        if (maxPieces > 1) {
            add(r);
            return;
        }
        segmentBox.add(r.origin);
        segmentBox.add({r.origin.x + r.size.width, r.origin.y + r.size.height});
    };
    // A curve (or a straight arm) before and after, in pieces short on
    // screen: their boxes hug it, and the sliver between its two places.
    auto addPieces = [&](const std::array<draw::Point, 4>& was, const std::array<draw::Point, 4>& now, double reach) {
        // A curve whose control polygon is short on screen by its sides'
        // plain sums (never shorter than their lengths) is one piece.
        double reachAlong = 0;
        for (const auto& c : {was, now})
            for (int k = 0; k < 3; ++k) reachAlong += std::fabs(c[k + 1].x - c[k].x) + std::fabs(c[k + 1].y - c[k].y);
        if (!std::isfinite(reachAlong)) return false;
        int pieces = 1;
        if (maxPieces > 1 && !(reachAlong * ppp <= 47)) {
            double length = 0;
            for (const auto& c : {was, now})
                length = std::max(length, pointDistance(c[0], c[1]) + pointDistance(c[1], c[2]) + pointDistance(c[2], c[3]));
            if (!std::isfinite(length)) return false;
            pieces = static_cast<int>(std::clamp(std::ceil(length * ppp / 48), 1.0, maxPieces));
        }
        // Each piece is cut off the front of what remains of the curve.
        std::array<std::array<draw::Point, 4>, 2> rest{was, now};
        for (int k = 0; k < pieces; ++k) {
            Box box;
            for (std::array<draw::Point, 4>& c : rest) {
                if (k + 1 < pieces) {
                    const auto [piece, after] = splitSegment(c, 1.0 / (pieces - k));
                    for (const draw::Point& p : piece) box.add(p);
                    c = after;
                } else {
                    for (const draw::Point& p : c) box.add(p);
                }
            }
            place(box.outset(reach));
        }
        return true;
    };
    auto line = [](draw::Point a, draw::Point b) { return std::array<draw::Point, 4>{a, lerp(a, b, 1.0 / 3), lerp(a, b, 2.0 / 3), b}; };
    // The elements of each subpath run point, its outgoing control, the next
    // point's incoming control, and so on round to the first point again.
    // The elements that moved (any whose canvas point differs, also in its
    // last bits as the bounds change): as the caller noted them, else found
    // in one pass over both lists.
    const std::size_t total = before.points.size();
    std::vector<std::size_t> found;
    if (!moved) {
        const draw::Point* a = before.points.data();
        const draw::Point* b = after.points.data();
        for (std::size_t i = 0; i < total; ++i)
            if ((a[i].x != b[i].x) | (a[i].y != b[i].y)) found.push_back(i);
    }
    const std::vector<std::size_t>& movedElements = moved ? *moved : found;
    // Many moved segments cut in pieces give far more boxes than the view
    // keeps (it merges them into its dirty rectangles, one search of them
    // per box): the pieces a step gives stay within about twice as many as
    // it keeps, at most 8 a segment. A moved point moves its controls too,
    // and its run of three elements touches two segments.
    {
        const double segmentsMoved = std::max(1.0, std::ceil(movedElements.size() / 1.5));
        maxPieces = std::clamp(std::floor(2.0 * double(std::max<std::size_t>(dirtyRectLimit(), 1)) / segmentsMoved), 1.0, 8.0);
    }
    // The points the drawn outline puts on or off their snapped places, by
    // subpath and number there: its path's elements run a subpath's points
    // from its move, and a segment back to its first point may close it.
    std::vector<std::pair<std::size_t, std::size_t>> keptChanged;
    if (keptPlainChanged && !keptPlainChanged->empty()) {
        const std::vector<ZDSubpathPoints>& runs = bez->unitPointSubpaths();
        const draw::BezierPath path = g.untransformedPath();
        std::size_t e = 0, next = 0, run = 0, k = 0;
        bool started = false;
        for (const draw::PathElement& element : path.elements()) {
            if (element.type == draw::PathElementType::MoveTo) {
                if (started) ++run;
                while (run < runs.size() && runs[run].size() < 3) ++run;
                started = true;
                k = 0;
            } else if (element.type != draw::PathElementType::ClosePath) {
                ++k;
            }
            if (next < keptPlainChanged->size() && (*keptPlainChanged)[next] == e) {
                if (!started || run >= runs.size() || element.type == draw::PathElementType::ClosePath) return std::nullopt;
                const std::size_t n = runs[run].size() / 3;
                if (k > n) return std::nullopt;
                keptChanged.emplace_back(run, k % n);
                ++next;
            }
            ++e;
        }
        if (next != keptPlainChanged->size()) return std::nullopt;
        std::sort(keptChanged.begin(), keptChanged.end());
    }
    std::size_t nextChanged = 0, run = 0;
    std::size_t first = 0;
    std::size_t lastCorner = std::numeric_limits<std::size_t>::max();
    double lastCornerReach = 0;
    std::size_t nextMoved = 0;  // the first moved element not in an earlier subpath
    std::size_t lastEnd = std::numeric_limits<std::size_t>::max();  // the last segment's end
    std::vector<std::size_t> segments, widened;
    std::vector<std::uint64_t> movedBits;
    // How many segments either way a moved point may change the drawn places of.
    constexpr std::size_t kKeptPlainReach = 2;
    const bool keptPlain = stroked && stroke->lineJoin() == draw::LineJoinStyle::Miter && !g.hasRectangularOutline() &&
                           shouldDefuzz();
    // The snap moves each end of a side by up to half a pixel either way:
    // the side turns by up to asin(snapTurn / its length). A snapped
    // mitre is kept while it reaches less than keptReach half widths (the
    // stroke's margin beyond the plain corner, less the snap).
    const double halfPixel = 0.5 / ppp, snapTurn = 2 * std::sqrt(2.0) * halfPixel;
    const bool outside = stroked && stroke->strokeType() == StrokeStyleElement::StrokeOutside;
    const double keptReach =
        stroked ? ((outside ? 3 : 1.5) * stroke->drawnLineWidth() + 1 - halfPixel) / ((outside ? 1 : 0.5) * stroke->drawnLineWidth())
                : 0;
    for (const ZDSubpathPoints& subpath : bez->unitPointSubpaths()) {
        const std::size_t count = subpath.size(), n = count / 3, thisRun = run++;
        if (count % 3 != 0) return std::nullopt;
        if (nextMoved == movedElements.size() && nextChanged == keptChanged.size()) break;
        // Indices run at most once round past the end.
        auto wrap = [count](std::size_t q) { return q < count ? q : q < 2 * count ? q - count : q % count; };
        auto at = [&](const OutlinePoints& o, std::size_t q) { return o.points[first + wrap(q)]; };
        // The segments a moved element belongs to, in order: an element is
        // the first, second or third of the segment from its run's point, and
        // a point is also the end of the segment before it.
        segments.clear();
        std::size_t endMoved = nextMoved;
        while (endMoved < movedElements.size() && movedElements[endMoved] < first + count) ++endMoved;
        bool closesLast = false;  // the first point moved: the last segment ends at it
        for (std::size_t m = nextMoved; m < endMoved; ++m) {
            const std::size_t k = movedElements[m] - first;
            if (k == 0) closesLast = true;
            else if (k % 3 == 0) segments.push_back(k / 3 - 1);
            segments.push_back(k / 3);
        }
        if (closesLast) segments.push_back(n - 1);
        // In order so (the moved elements are), but as a safeguard.
        if (!std::is_sorted(segments.begin(), segments.end())) std::sort(segments.begin(), segments.end());
        segments.erase(std::unique(segments.begin(), segments.end()), segments.end());
        // Whether an element moved: one bit per element of this subpath.
        movedBits.assign((count + 63) / 64, 0);
        for (std::size_t m = nextMoved; m < endMoved; ++m) {
            const std::size_t k = movedElements[m] - first;
            movedBits[k / 64] |= std::uint64_t{1} << (k % 64);
        }
        auto moved = [&](std::size_t q) {
            const std::size_t k = wrap(q);
            return ((movedBits[k / 64] >> (k % 64)) & 1) != 0;
        };
        nextMoved = endMoved;
        // The direction a corner's neighbouring segment leaves it by: its
        // first control point off the corner, else the point at its far end.
        auto away = [&](const OutlinePoints& o, std::size_t corner, bool forwards) {
            const draw::Point c = at(o, corner);
            for (std::size_t d = 1; d <= 3; ++d) {
                const draw::Point p = at(o, forwards ? corner + d : corner + count - d);
                if (!(p == c)) return p;
            }
            return c;
        };
        // Snapped to pixels, a mitred corner beside a moved point may be
        // drawn off or back on its pixel, and the points either side of it
        // with it (Graphic::pathOfType keeps its tip within the drawing
        // bounds): then its neighbours' segments are redrawn too. Only a
        // corner whose mitre the snap may take past that reach can be.
        if (keptPlainChanged) {
            // Known: the segments either side of each point the drawn
            // outline puts on or off its snapped place are drawn anew.
            const std::size_t segmentsMoved = segments.size();
            for (; nextChanged < keptChanged.size() && keptChanged[nextChanged].first == thisRun; ++nextChanged) {
                const std::size_t k = keptChanged[nextChanged].second;
                segments.push_back((k + n - 1) % n);
                segments.push_back(k);
            }
            if (segments.size() != segmentsMoved) {
                std::sort(segments.begin(), segments.end());
                segments.erase(std::unique(segments.begin(), segments.end()), segments.end());
            }
        } else if (keptPlain && n > 0 && !segments.empty()) {
            auto mayBePutBack = [&](const OutlinePoints& o, std::size_t corner) {
                const draw::Point p = at(o, corner), a = away(o, corner, false), b = away(o, corner, true);
                const double ux = a.x - p.x, uy = a.y - p.y, vx = b.x - p.x, vy = b.y - p.y;
                const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
                if (!(lu > snapTurn) || !(lv > snapTurn)) return true;
                const double angle = std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0)) -
                                     std::asin(snapTurn / lu) - std::asin(snapTurn / lv);
                return !(angle > 0) || !(std::sin(angle / 2) * keptReach > 1);
            };
            widened.clear();
            for (const std::size_t s : segments) {
                bool near = false;
                for (std::size_t c = s + n - 1; !near && c <= s + n + 2; ++c)
                    near = mayBePutBack(before, 3 * (c % n)) || mayBePutBack(after, 3 * (c % n));
                const std::size_t reach = near ? kKeptPlainReach : 0;
                for (std::size_t d = 0; d <= 2 * reach; ++d) widened.push_back((s + n + d - reach) % n);
            }
            std::sort(widened.begin(), widened.end());
            widened.erase(std::unique(widened.begin(), widened.end()), widened.end());
            segments.swap(widened);
        }
        for (const std::size_t i : segments) {
            // The segment from point i to the next (the last one closes the
            // subpath, counted even when open: it only adds a redraw).
            const std::size_t q = 3 * i;
            const std::array<draw::Point, 4> was{at(before, q), at(before, q + 1), at(before, q + 2), at(before, q + 3)};
            const std::array<draw::Point, 4> now{at(after, q), at(after, q + 1), at(after, q + 2), at(after, q + 3)};
            const std::array<bool, 4> movedHere{moved(q), moved(q + 1), moved(q + 2), moved(q + 3)};
            for (int j = 0; j < 4; ++j) {
                // A control on its point before and after, moving only if
                // the point moves, lies in the point's box.
                if ((j == 1 || j == 2) && was[j] == was[j == 1 ? 0 : 3] && now[j] == now[j == 1 ? 0 : 3] &&
                    (!movedHere[static_cast<std::size_t>(j)] || movedHere[j == 1 ? 0 : 3]))
                    continue;
                // The segment before ended at this point: its box is in.
                if (j == 0 && first + wrap(q) == lastEnd) continue;
                Box box;
                box.add(was[j]);
                box.add(now[j]);
                double reach = movedHere[static_cast<std::size_t>(j)] ? knobReach : 0;
                if (j == 0 || j == 3) {
                    // The corner's mitre turns with the segment, before and
                    // after; a segment's end is the next one's start.
                    const std::size_t corner = q + j;
                    if (first + wrap(corner) == lastCorner) {
                        reach = lastCornerReach;
                    } else if (mitreReach <= knobReach) {
                        // No corner of this stroke reaches past a knob: the
                        // most any reaches, unmeasured.
                        reach = std::max(reach, mitreReach);
                    } else {
                        for (const OutlinePoints* o : {&before, &after})
                            reach = std::max(reach, cornerReach(away(*o, corner, false), at(*o, corner), away(*o, corner, true)) + radius);
                        lastCorner = first + wrap(corner);
                        lastCornerReach = reach;
                    }
                }
                if (reach > 0) place(box.outset(reach + antialiasing));
            }
            lastEnd = first + wrap(q + 3);
            if (!addPieces(was, now, besideSegment)) return std::nullopt;
            // The arms from the points to their controls (a control on its
            // point has none: its knob's box holds it).
            for (const auto& [p, c] : {std::pair<int, int>{0, 1}, std::pair<int, int>{3, 2}})
                if (!(was[p] == was[c] && now[p] == now[c]) &&
                    !addPieces(line(was[p], was[c]), line(now[p], now[c]), besideArm))
                    return std::nullopt;
            if (maxPieces <= 1) {
                add(segmentBox.outset(0));
                segmentBox = Box{};
            }
        }
        first += count;
    }
    const double thickness = pointDragHighlightThickness_ >= 0 ? pointDragHighlightThickness_ : selectionHighlightThickness();
    const double screenReach = (props.knobSize / 2 + std::ceil(thickness)) / ppp + antialiasing;
    if (!(before.bounds == after.bounds)) {
        // The frame's highlight and resize knobs run along its edges; the
        // rotation knob stands above its top middle.
        const double rotationReach =
            (OverlayView::RotationKnobDistance + OverlayView::RotationKnobRadius + kInvalidationMargin + 2) / ppp;
        for (const draw::Rect& b : {before.bounds, after.bounds}) {
            add({b.minX() - screenReach, b.minY() - screenReach, b.width() + 2 * screenReach, 2 * screenReach});
            add({b.minX() - screenReach, b.maxY() - screenReach, b.width() + 2 * screenReach, 2 * screenReach});
            add({b.minX() - screenReach, b.minY() - screenReach, 2 * screenReach, b.height() + 2 * screenReach});
            add({b.maxX() - screenReach, b.minY() - screenReach, 2 * screenReach, b.height() + 2 * screenReach});
            add({b.midX() - rotationReach, b.minY() - rotationReach, 2 * rotationReach, 2 * rotationReach});
        }
    }
    return out;
}

bool GraphicView::isNoticeOfPiecewiseReshape(const fnd::Notification& n) const {
    if (!piecewiseReshape_) return false;
    const fnd::Value& one = n.info(GraphicKey);
    return one.isInteger() && one.integerValue() == identityValue(piecewiseReshape_);
}

bool GraphicViewDirectEditing::trackBezierControlKnob(ShapedGraphic& graphic, long control, const kit::Event& e) {
    ZDModel* m = view_.graphModel();
    auto bez = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
    if (!m || !view_.window() || !bez) return false;
    const long opposite = bez->alternateControlPoint(static_cast<std::size_t>(control));
    const long centreElement = bez->centerKnobPoint(static_cast<std::size_t>(control));
    if (centreElement < 0) return false;
    kit::Application& app = kit::Application::shared();
    draw::Point p = view_.convertPointFromView(integralWindowPoint(e), nullptr);
    if (!shapeDragBegins()) return false;
    const double ppp = std::max(view_.pixelsPerPoint(), 1e-9);
    const bool echo = view_.enclosingScrollView() && view_.enclosingScrollView()->rulersVisible();
    if (echo) view_.beginEchoingMoveToRulers(graphic.frame());
    bool moved = false;
    // The handles that do not move laid from one picture of them.
    OverlayView* overlay = view_.overlayView();
    if (overlay) overlay->beginKeepingHandlesOf(graphic);
    struct EndKeptHandles {
        OverlayView* overlay;
        ~EndKeptHandles() {
            if (overlay) overlay->endKeepingHandles();
        }
    } endKeptHandles{overlay};
    // Moves one element to a canvas point.
    auto setPoint = [&](long element, draw::Point to) {
        auto now = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
        if (!now || element < 0) return;
        const draw::Point at = now->pointAtIndex(static_cast<std::size_t>(element), graphic);
        if (to == at) return;
        graphic.moveBezierKnobs({static_cast<int>(element) + 11}, {to.x - at.x, to.y - at.y}, nullptr);
    };
    for (;;) {
        auto next = app.nextEventMatchingMask(kPointDragMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || !view_.window() || !graphic.layer()) break;
        auto now = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
        if (!now || static_cast<std::size_t>(control) >= now->elementCount()) break;
        if (next->type != kit::EventType::FlagsChanged) p = view_.convertPointFromView(next->locationInWindow, nullptr);
        if (next->type == kit::EventType::LeftMouseUp) break;
        const draw::Point centre = now->pointAtIndex(static_cast<std::size_t>(centreElement), graphic);
        draw::Point s;
        if (shapeediting::retractsHandle(p, centre, ppp)) {
            s = centre;
        } else {
            s = m->gridPoint(p);
            if (next->has(kit::EventModifierFlags::Shift)) s = LineGraphic::constrainPoint(s, centre);
        }
        const draw::Point old = now->pointAtIndex(static_cast<std::size_t>(control), graphic);
        if (s == old || !std::isfinite(s.x) || !std::isfinite(s.y)) continue;
        view_.redrawWhereStillGraphicsChanged();
        if (!moved) stopFittingText(graphic, nullptr);  // recorded with the drag
        view_.invalidateSelectedDrawingBounds();
        const draw::Point other = opposite >= 0 ? now->pointAtIndex(static_cast<std::size_t>(opposite), graphic) : centre;
        setPoint(control, s);
        if (opposite >= 0 && !next->has(kit::EventModifierFlags::Option)) {
            // The opposite handle turns and scales with this one; it
            // collapses with it, and mirrors it when pulled out of the point.
            auto after = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
            const draw::Point c2 = after->pointAtIndex(static_cast<std::size_t>(centreElement), graphic);
            setPoint(opposite, canvasinteraction::mirroredHandle(c2, old, s, other));
        }
        view_.invalidateSelectedDrawingBounds();
        if (echo) {
            auto after = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
            view_.continueEchoingMoveToRulers(graphic.frame(), centre, s,
                                        opposite >= 0 ? after->pointAtIndex(static_cast<std::size_t>(opposite), graphic)
                                                      : centre);
        }
        moved = true;
    }
    if (echo) view_.stopEchoingMoveToRulers();
    return moved;
}

void GraphicViewDirectEditing::finishShapeDrag(ShapedGraphic& graphic, const std::shared_ptr<const Shape>& shape, const draw::Rect& bounds,
                                  fnd::UndoManager* undo) {
    if (!undo) return;
    ShapeSnapshot before(graphic);
    before.shape = shape;
    before.bounds = bounds;
    recordShapeChange(graphic, before, undo);
    // The press's knob bracket starts again from here: the step above holds the whole drag.
    if (graphic.isTrackingKnob()) {
        graphic.endTrackingKnobWithUndoManager(nullptr);
        graphic.beginTrackingKnob(ZDKnob{});
    }
    if (ZDSelection* sel = view_.selection())
        registerSelectionRestorer(undo, pressSelection_.empty() ? sel->selectedGraphics() : pressSelection_);
    undo->setActionName(fnd::localizedString("Reshape", "UndoStrings", nullptr, "Reshape"));
}

void GraphicViewDirectEditing::trackAdjustableKnob(ShapedGraphic& graphic, const ZDKnob& knob, const kit::Event&) {
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window()) return;
    if (!shapeDragBegins()) return;  // a click on a handle changes nothing
    kit::Application& app = kit::Application::shared();
    fnd::UndoManager* undo = view_.undoManager();
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    const ShapeSnapshot before(graphic);
    const bool arrow = std::dynamic_pointer_cast<const ZDAdjustableArrowShape>(graphic.shape()) != nullptr;
    if (undo) undo->beginUndoGrouping();
    bool changed = false;
    for (;;) {
        auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged, std::nullopt,
                                              fnd::EventTrackingRunLoopMode, true);
        if (!next || !view_.window() || !graphic.layer()) break;
        if (next->type == kit::EventType::LeftMouseUp) break;
        draw::Point p = view_.convertPointFromView(next->locationInWindow, nullptr);
        // The arrow's handle keeps to the grid; the star's and the wedge's follow the pointer.
        if (arrow) p = m->gridPoint(p);
        view_.invalidateSelectedDrawingBounds();
        if (graphic.moveAdjustableKnob(knob.knobNumber, p, nullptr)) changed = true;
        view_.invalidateSelectedDrawingBounds();
        if (auto star = std::dynamic_pointer_cast<const ZDAdjustableStarShape>(graphic.shape())) {
            tip.showText(shapeediting::starTip(star->starPoints()));
            tip.setOwner(&view_);
        } else if (auto wedge = std::dynamic_pointer_cast<const ZDAdjustableWedgeShape>(graphic.shape())) {
            tip.showText(shapeediting::wedgeTip(wedge->startAngle(), wedge->endAngle()));
            tip.setOwner(&view_);
        }
    }
    tip.hideMouseTipForOwner(&view_);
    const bool same = graphic.shape() == before.shape || graphic.shape()->isEqualToShape(*before.shape);
    if (changed && !same && graphic.layer()) finishShapeDrag(graphic, before.shape, before.bounds, undo);
    else if (changed) graphic.setShape(before.shape, before.bounds, nullptr);  // dragged back to where it began
    if (undo) undo->endUndoGrouping();
}

std::optional<bool> GraphicViewDirectEditing::insertShapePointWithDoubleClick(ShapedGraphic& graphic,
                                                                              const kit::Event& e) {
    if (!std::dynamic_pointer_cast<const BezierShape>(graphic.shape()) || graphic.isLocked() || view_.isReadOnly())
        return std::nullopt;
    ZDDocumentWindow* wc = view_.documentWindow();
    ZDToolModes* mc = wc ? wc->modeController() : nullptr;
    if (!mc || !mc->currentToolIs(ZDToolModes::ToolKind::BezierPoints)) return std::nullopt;
    ZDModel* m = view_.graphModel();
    const draw::Point at = view_.convertPointFromView(integralWindowPoint(e), nullptr);
    if (!m || !graphic.solidPath().isStrokeHitByPoint(at, view_.hitPadding())) return std::nullopt;
    if (graphic.group()) return false;  // inside a group nothing is inserted, and nothing else happens
    fnd::UndoManager* undo = view_.undoManager();
    const std::vector<std::shared_ptr<Graphic>> before =
        view_.selection() ? view_.selection()->selectedGraphics() : std::vector<std::shared_ptr<Graphic>>{};
    if (undo) undo->beginUndoGrouping();
    // On the grid, or on the smallest step the zoom shows; a snapped point
    // that leaves the outline inserts nothing.
    const int knob = graphic.insertKnobAtPoint(view_.nearestInterestingPoint(at), undo);
    if (knob > 0) {
        if (ZDSelection* sel = view_.selection()) {
            if (!sel->graphicIsSelected(&graphic)) sel->clearAndSelectGraphic(graphic.shared_from_this());
            sel->setSelectedKnob(ZDKnobRef{knob, ZDKnob::PointKnob});
        }
        registerSelectionRestorer(undo, before);
        if (undo) undo->setActionName(fnd::localizedString("Point", "UndoStrings", nullptr, "Point"));
        view_.invalidateSelectedDrawingBounds();
    }
    if (undo) undo->endUndoGrouping();
    if (knob > 0) return true;
    return std::nullopt;  // off the outline after all: an ordinary double click
}

bool GraphicViewDirectEditing::createGraphicWithEvent(Graphic& graphic, const kit::Event& e) {
    if (auto* connected = dynamic_cast<ConnectedGraphic*>(&graphic)) return createConnectedShapeWithEvent(*connected, e);
    auto* shaped = dynamic_cast<ShapedGraphic*>(&graphic);
    const double width = graphic.geometricBounds().width();
    const bool result = sizeGraphicByDragging(graphic, e);
    // The new graphic is not in the document yet: its creation is its undo.
    if (result && shaped && shaped->sizesToFitText()) {
        shaped->setAutoWrap(graphic.geometricBounds().width() > width, nullptr);
        if (TextArea* text = shaped->textArea()) text->setItsMyFirstTimeEditing(true);
    }
    return result;
}

bool GraphicView::isPointEditorCurrent() const {
    ZDDocumentWindow* wc = documentWindow();
    ZDToolModes* mc = wc ? wc->modeController() : nullptr;
    return mc && mc->currentToolIs(ZDToolModes::ToolKind::BezierPoints);
}

bool GraphicView::isBezierShapedGraphic(const Graphic& graphic) {
    const auto* shaped = dynamic_cast<const ShapedGraphic*>(&graphic);
    return shaped && std::dynamic_pointer_cast<const BezierShape>(shaped->shape()) != nullptr;
}
