#include "canvas/OverlayView.h"
#include "canvas/NotifiedDrawingBounds.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

#include "DravelShapes/Connection.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/GraphicViewKnobImages.h"
#include "canvas/GraphicViewLinePointHandles.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "foundation/RunLoop.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

// The top middle one of the eight resize knobs (entry 0 is unused).
constexpr std::size_t TopKnob = 8;

// One source serves the overlays together. It is empty until set, and drawRect then uses black.
std::function<draw::Color()>& smartGuidesColorSource() {
    static std::function<draw::Color()> source;
    return source;
}

// Layers added by the overlay carry their kind, so clearing can tell a
// move's snapshot (whose graphic must be told) from feedback.
class SnapshotLayer : public kit::ImageLayer {
public:
    // A strong reference: the graphic has to live until its slide stops and finished_ is told
    // about it.
    std::shared_ptr<Graphic> graphic;
};

// A deletion puff: it lives out its own fade.
class PuffLayer : public kit::ShapeLayer {};

bool isPuff(const kit::Layer& l) { return dynamic_cast<const PuffLayer*>(&l) != nullptr; }

}  // namespace

OverlayView::OverlayView(const draw::Rect& frame) : kit::View(frame) {
    setDrawsInOverlay(true);
    setWantsLayer(true);
    // Handles follow the selection and the graphics: where they were drawn
    // and where they are now repaint (the canvas repaints the graphics).
    auto& center = fnd::NotificationCenter::defaultCenter();
    // A document display flag (the movement handles) changes the handles too.
    for (const char* name : {GraphicSelectionDidChangeNotification, DocumentDidChangeNotification})
        observers_.push_back(center.addObserver(name, nullptr, [this](const fnd::Notification&) { invalidateHandles(); }));
    // The filters come first because these notices can arrive in great numbers. A notice about a
    // model the canvas does not show is dropped; without a canvas view the handler below falls
    // back to its general path.
    observers_.push_back(center.addObserver(GraphicsInvalidationNotification, nullptr, [this](const fnd::Notification& n) {
        GraphicView* gv = graphicView();
        // A reshape the canvas view redraws piecewise has dirtied its handles' places already.
        if (gv && gv->isNoticeOfPiecewiseReshape(n)) return;
        if (gv && !gv->showsGraphicsOfModel(n.object)) return;
        invalidateHandlesAround(n);
    }));
}

// A change to some graphics: where the handles were drawn, and around what
// changed. The whole selection's extent is not measured again for every
// notice; undoing a large move posts one per graphic.
void OverlayView::invalidateHandlesAround(const fnd::Notification& n) {
    // Without rectangles in the notice, or without a canvas view to convert them, the full extent
    // of the handles is measured instead.
    GraphicView* gv = graphicView();
    const std::vector<draw::Rect> rects = notifiedDrawingBounds(n);
    if (!gv || rects.empty()) {
        invalidateHandles();
        return;
    }
    // The old place has to be marked too, or handles that moved away would leave their picture
    // behind.
    if (!drawnHandles_.isEmpty()) setNeedsDisplayInRect(drawnHandles_);
    // The rectangles are those of the graphics; the handles, the rotation knob above all, stand
    // outside them by up to this distance.
    const double reach = RotationKnobDistance + RotationKnobRadius + 4;
    for (const draw::Rect& r : rects) setNeedsDisplayInRect(draw::insetRect(convertRectFromView(r, gv), -reach, -reach));
}

OverlayView::~OverlayView() {
    // Snapshots still sliding report their graphics no more.
    finished_ = nullptr;
    // Stopping a slide runs its didStop, which calls finished_ when one is set; that is why
    // finished_ is emptied before this call.
    clearAnimations();
}

void OverlayView::setSmartGuidesColorSource(std::function<draw::Color()> source) {
    smartGuidesColorSource() = std::move(source);
}

GraphicView* OverlayView::graphicView() const {
    // The cast of the superview is remembered for as long as the superview is the same, since this
    // is asked for very often. The document view is not remembered and may be exchanged at any
    // time.
    if (superview() != scrollOf_) {
        scrollOf_ = superview();
        scroll_ = dynamic_cast<kit::ScrollView*>(superview());
    }
    return scroll_ ? dynamic_cast<GraphicView*>(scroll_->documentView()) : nullptr;
}

void OverlayView::viewDidMoveToSuperview() {
    kit::View::viewDidMoveToSuperview();
    // Forgets the cached cast with every change of superview, so a later one at the same address
    // is not taken for the old.
    scrollOf_ = nullptr;
    scroll_ = nullptr;
}

// Matches the visible rectangle in overlay units with the same rectangle in canvas units. With v
// at (0, 0) sized 800 by 600 and r at (100, 50) sized 400 by 300, both scales are 2, and the
// canvas point (150, 100) moves to (50, 50) and then to (100, 100).
OverlayView::Mapping OverlayView::canvasToOverlayMapping() const {
    Mapping m;
    GraphicView* gv = graphicView();
    if (!gv) return m;
    const draw::Rect v = visibleRect();
    const draw::Rect r = convertRectToView(v, gv);
    // An empty rectangle would divide by zero; the caller gets the mapping as constructed.
    if (r.width() <= 0 || r.height() <= 0) return m;
    const double sx = v.width() / r.width(), sy = v.height() / r.height();
    m.transform = draw::AffineTransform::translation(-r.x(), -r.y());
    m.transform.append(draw::AffineTransform::scaling(sx, sy));
    m.transform.append(draw::AffineTransform::translation(v.x(), v.y()));
    // The canvas width that comes out as one overlay unit: 0.5 at a scale of 2.
    m.lineWidth = 1 / sx;
    m.canvasVisibleRect = gv->visibleRect();
    return m;
}

// ---- guides

void OverlayView::addGuide(std::shared_ptr<ZDGuide> guide) {
    if (!guide) return;
    guides_.push_back(guide);
    if (GraphicView* gv = graphicView()) {
        // The area is that of a guide of width 1 clipped to what is visible, so adding a guide
        // repaints a strip rather than the whole overlay.
        const draw::Rect r = guide->drawingBoundsWithLineWidth(1.0, gv->visibleRect());
        guidesAreas_.push_back(r);
        guidesMapVersion_ = 0;
        setNeedsDisplayInRect(convertRectFromView(r, gv));
    }
}

void OverlayView::clearGuides() {
    // Nothing is repainted when there was no guide. With guides but no canvas view they are kept,
    // since their place could not be marked for repainting.
    if (guides_.empty()) return;
    GraphicView* gv = graphicView();
    if (!gv) return;
    guides_.clear();
    guidesAreas_.clear();
    guidesMapVersion_ = 0;
    setNeedsDisplayInRect(convertRectFromView(gv->visibleRect(), gv));
}

void OverlayView::drawRect(const draw::Rect&, draw::Context& context) {
    // The window clears the overlay plane before it draws there, so an
    // overlay with neither guides nor handles costs nothing.
    GraphicView* gv = graphicView();
    if (!gv) return;
    ZDSelection* sel = gv->selection();
    const bool handles =
        sel && (!sel->isEmpty() || gv->directEditing().creatingGraphic() || gv->directEditing().lineTarget());
    if (!handles) drawnHandles_ = {};
    if (guides_.empty() && !handles && !dropRect_) return;
    if (keptHandles_) noteKeptHandlesViewMatrix(context);
    const Mapping m = canvasToOverlayMapping();
    if (dropRect_) drawDropFeedback(context, m);
    if (guides_.empty() && !handles) return;
    context.saveGState();
    context.concat(m.transform);
    const draw::Color color = smartGuidesColorSource() ? smartGuidesColorSource()() : draw::Color::blackColor();
    // One-pixel lines sit on pixel centres on ordinary screens; on a
    // high-density screen as the window's preference says.
    const bool defuzz = !window() || gv->shouldDefuzz();
    for (const auto& guide : guides_) guide->drawWithLineWidth(context, m.lineWidth, m.canvasVisibleRect, color, defuzz);
    if (handles) {
        // Knobs outside the rectangles being drawn are skipped: a selection of
        // thousands of points redraws only those near what changed.
        std::vector<draw::Rect> canvasRects;
        if (auto toCanvas = m.transform.inverted())
            for (const draw::Rect& r : rectsBeingDrawn()) canvasRects.push_back(toCanvas->transformRect(r));
        const double knobScale = 1 / std::max(gv->pixelsPerPoint(), 1e-9);
        if (!keptHandles_ || !drawHandlesFromKeptPicture(context, m, sel, knobScale)) {
            drawnCanvasRects_ = canvasRects.empty() ? nullptr : &canvasRects;
            drawHandlesForSelectedGraphics(context, sel->selectedGraphics(), gv->directEditing().lineTarget(),
                                           gv->directEditing().creatingGraphic(), sel, knobScale);
        }
        drawnCanvasRects_ = nullptr;
        drawnHandles_ = handlesExtent();
    }
    context.restoreGState();
}

// ---- handles

bool OverlayView::isPointEditing() const {
    GraphicView* gv = graphicView();
    ZDDocumentWindow* wc = gv ? gv->documentWindow() : nullptr;
    ZDToolModes* mc = wc ? wc->modeController() : nullptr;
    return mc && (mc->currentToolIs(ZDToolModes::ToolKind::BezierPoints) ||
                  mc->currentToolIs(ZDToolModes::ToolKind::Pen));
}

namespace {

// The frame knobs of the selection as one (its unlocked graphics).
std::vector<std::shared_ptr<Graphic>> groupableGraphics(const std::vector<std::shared_ptr<Graphic>>& selected) {
    // The press on the canvas filters the same way when it looks for a knob of this frame.
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& g : selected)
        if (g && !g->isLocked()) out.push_back(g);
    return out;
}

// Outside the point editor a shape's knobs of its own are those of an
// adjustable shape's handles (a Bézier shape's points show only under the
// point editor): most of a large selection has none to draw, and asking
// for them lists every point of a Bézier shape.
// Asked of a selection's shapes one after another: each kind of shape is
// told apart once (thousands of selected shapes are of a few kinds).
class AdjustKnobsOfShapes {
public:
    bool shows(const Graphic& g) {
        if (!g.isShapedGraphic() || g.isLocked()) return false;
        const Shape* shape = static_cast<const ShapedGraphic&>(g).shape().get();
        if (!shape) return false;
        const std::type_info* kind = &typeid(*shape);
        for (const auto& [known, adjustable] : kinds_)
            if (known == kind) return adjustable;
        const bool adjustable = dynamic_cast<const ZDAdjustableShape*>(shape) != nullptr;
        kinds_.emplace_back(kind, adjustable);
        return adjustable;
    }

private:
    std::vector<std::pair<const std::type_info*, bool>> kinds_;
};

bool isPointEditableShape(const Graphic& g) {
    if (!dynamic_cast<const ShapedGraphic*>(&g)) return false;
    // A label turned with its line (rotation type 10) shows no point handles.
    return !(g.isLineLabel() && g.labelConnection() && g.labelConnection()->rotationType() == 10);
}

}  // namespace

void OverlayView::drawHandlesForSelectedGraphics(draw::Context& context, const std::vector<std::shared_ptr<Graphic>>& selected,
                                                 const Graphic* target, const Graphic* creating, const ZDSelection* selection,
                                                 double knobScale) {
    GraphicView* gv = graphicView();
    if (!gv) return;
    ZDDrawingViewProperties vs = gv->drawingProperties();
    vs.selection = selection;
    vs.presentationMode = false;
    // Knobs keep their own colour: only the selection highlight turns pale
    // while the canvas is not the key window's first responder.
    vs.selectionColor = ZDDrawingViewProperties{}.selectionColor;
    vs.drawnRects = drawnCanvasRects_;
    const bool pointEditing = isPointEditing();
    const bool highlights = gv->shouldDrawSelectionHighlights();
    const HandleGraphics& kept = handleGraphicsFor(selected, selection);
    if (pointEditing) {
        for (const auto& g : selected) {
            if (!g) continue;
            if (isPointEditableShape(*g)) static_cast<const ShapedGraphic&>(*g).drawPointEditorHandles(context, vs);
            else if (g->isLineGraphic()) g->drawHandles(context, vs);
        }
    } else if (!handleKnobsFromList_) {
        // (The list holds no adjust knob: none is drawn here then.)
        for (std::size_t i : kept.adjustable) selected[i]->drawHandleKnobs(context, vs, false, true);
    }
    if (creating) {
        const auto* line = dynamic_cast<const LineGraphic*>(creating);
        if (line && line->lineType() == StrokeStyleElement::BezierLine && highlights) creating->drawHandles(context, vs);
        else if (pointEditing && isPointEditableShape(*creating)) static_cast<const ShapedGraphic&>(*creating).drawPointEditorHandles(context, vs);
    }
    if (target && target->isLineGraphic()) target->drawHandles(context, vs);
    if (selected.size() == 1) {
        const Graphic& g = *selected.front();
        // Under the point editor a shape shows its point handles only.
        const bool pointsOnly = pointEditing && isPointEditableShape(g);
        if (!gv->editingGraphic() && highlights && !pointsOnly) {
            if (handleKnobsFromList_) {
                // As drawHandles draws them: the resize knobs, then the handle knobs.
                g.drawResizeKnobs(context, vs);
                (*handleKnobsFromList_)(context);
            } else {
                g.drawHandles(context, vs);
            }
            if (auto* table = dynamic_cast<const TableGroup*>(&g); table && !pointEditing)
                canvasinteraction::drawTableEdgeHandles(context, *table, vs, selection);
            if (auto* line = dynamic_cast<const LineGraphic*>(&g); line && selection)
                canvasinteraction::drawSelectedPointHandles(context, *line, *selection, vs);
            const double s = knobScale > 0 ? knobScale : 1;
            const auto center = !pointEditing && !gv->isReadOnly() && showsRotationKnob(g) ? rotationKnobCenter(g, s)
                                                                                          : std::nullopt;
            if (center) {
                const draw::Point c = *center, top = g.resizeKnobPoints()[TopKnob];
                draw::BezierPath stem = draw::BezierPath::line(top, c);
                stem.setLineWidth(s);
                context.stroke(stem, vs.selectionColor);
                const double r = RotationKnobRadius * s;
                draw::BezierPath knob = draw::BezierPath::oval({c.x - r, c.y - r, 2 * r, 2 * r});
                context.fill(knob, draw::Color::whiteColor());
                knob.setLineWidth(1.5 * s);
                context.stroke(knob, vs.selectionColor);
            }
            // The document may show the graphic's movement handle in its middle.
            const ZDModel* canvas = gv->graphModel();
            const ZDPortfolio* portfolio = canvas ? canvas->portfolio() : nullptr;
            if (portfolio && portfolio->movementHandleVisible() && !pointEditing && !g.isLocked())
                drawMovementHandle(context, g.frame().center(), knobScale, vs.selectionColor);
        }
    } else if (highlights) {
        // The virtual group of a multiple selection: the knobs of the frame
        // that resizes all of it.
        std::vector<std::shared_ptr<Graphic>> some;
        if (kept.anyLocked) some = groupableGraphics(selected);
        const auto& groupable = kept.anyLocked ? some : selected;
        if (!groupable.empty()) {
            // Turned like its graphics when they share one rotation.
            const canvasinteraction::SelectionFrame turned = canvasinteraction::selectionFrame(groupable);
            const draw::Rect frame = turned.frame;
            if (auto proxy = ShapedGraphic::graphicWithShapeName("Rectangle", frame)) {
                if (turned.rotation != 0) proxy->setRotation(turned.rotation, nullptr);
                proxy->drawResizeKnobs(context, vs);
            }
            // The document may show the group's movement handle in its middle.
            const ZDModel* canvas = gv->graphModel();
            const ZDPortfolio* portfolio = canvas ? canvas->portfolio() : nullptr;
            if (portfolio && portfolio->movementHandleVisible()) drawMovementHandle(context, frame.center(), knobScale, vs.selectionColor);
        }
    }
}

const OverlayView::HandleGraphics& OverlayView::handleGraphicsFor(const std::vector<std::shared_ptr<Graphic>>& selected,
                                                                  const ZDSelection* selection) {
    const bool own = selection && &selected == &selection->selectedGraphics();
    HandleGraphics& kept = own ? handleGraphics_ : handleGraphicsOfOtherList_;
    const unsigned long changes = selection ? selection->changeCount() : 0;
    const unsigned long besidesMoves = ZDModel::changeStampBesidesMoves();
    if (own && kept.valid && kept.selection == selection && kept.count == selected.size() &&
        kept.selectionChanges == changes && kept.besidesMoves == besidesMoves)
        return kept;
    kept.valid = own;
    kept.selection = selection;
    kept.count = selected.size();
    kept.selectionChanges = changes;
    kept.besidesMoves = besidesMoves;
    kept.adjustable.clear();
    kept.anyLocked = false;
    AdjustKnobsOfShapes adjustable;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const auto& g = selected[i];
        kept.anyLocked |= !g || g->isLocked();
        if (!g) continue;
        if (adjustable.shows(*g)) kept.adjustable.push_back(i);
    }
    return kept;
}

// The disc and its cross are sized in screen units through the scale, with a scale of zero or less
// taken as 1. The arms reach 0.55 of the radius, so for a radius of 10 they end 5.5 from the
// centre.
void OverlayView::drawMovementHandle(draw::Context& context, draw::Point center, double knobScale, const draw::Color& color) {
    const double s = knobScale > 0 ? knobScale : 1;
    const double r = MovementHandleRadius * s;
    draw::BezierPath disc = draw::BezierPath::oval({center.x - r, center.y - r, 2 * r, 2 * r});
    context.fill(disc, color);
    disc.setLineWidth(s);
    context.stroke(disc, draw::Color::whiteColor());
    // A white cross: it moves every way.
    draw::BezierPath cross;
    cross.moveTo({center.x - r * 0.55, center.y});
    cross.lineTo({center.x + r * 0.55, center.y});
    cross.moveTo({center.x, center.y - r * 0.55});
    cross.lineTo({center.x, center.y + r * 0.55});
    cross.setLineWidth(s);
    context.stroke(cross, draw::Color::whiteColor());
}

// Null whenever the knob is not shown: with none or several selected, while a graphic or its
// points are edited, in a read-only view, or with the highlights off.
const Graphic* OverlayView::rotationKnobGraphic() const {
    GraphicView* gv = graphicView();
    ZDSelection* sel = gv ? gv->selection() : nullptr;
    if (!sel || sel->selectedGraphics().size() != 1 || gv->editingGraphic() || !gv->shouldDrawSelectionHighlights() ||
        gv->isReadOnly() || isPointEditing())
        return nullptr;
    const Graphic* g = sel->selectedGraphics().front().get();
    return g && showsRotationKnob(*g) ? g : nullptr;
}

// Shared by the drawing and the hit test, so a knob that is not shown cannot be pressed.
bool OverlayView::showsRotationKnob(const Graphic& g) { return g.canRotate() && !g.isLineGraphic() && !g.isLocked(); }

std::optional<draw::Point> OverlayView::rotationKnobCenter(const Graphic& g, double knobScale) {
    // A line's knobs are its points, not the eight resize knobs.
    if (g.isLineGraphic()) return std::nullopt;
    // The list has to reach the top middle knob at entry 8, so at least nine points are needed;
    // with fewer there is no rotation knob.
    const std::vector<draw::Point> knobs = g.resizeKnobPoints();
    if (knobs.size() <= TopKnob) return std::nullopt;
    // Entry 0 serves as the centre. The knob continues the line from there through the top middle
    // knob, which makes it turn with the graphic: with the centre at (100, 100) and the top at
    // (100, 60) it stands straight above the top.
    const draw::Point c = knobs[0], top = knobs[TopKnob];
    double dx = top.x - c.x, dy = top.y - c.y;
    double len = std::hypot(dx, dy);
    // Written as a negated comparison so that a length that is not a number takes this branch too.
    if (!(len > 1e-9)) {
        // A graphic without height: straight up, turned with the graphic.
        const double a = g.rotation() * M_PI / 180;
        // At 0 degrees this gives (0, -1), upwards as y grows downwards; at 90 degrees it gives
        // (1, 0), to the right.
        dx = std::sin(a);
        dy = -std::cos(a);
        len = 1;
    }
    const double d = RotationKnobDistance * (knobScale > 0 ? knobScale : 1);
    return draw::Point{top.x + dx / len * d, top.y + dy / len * d};
}

// The circle that is hit is one screen unit larger than the one drawn, which makes the small knob
// easier to catch.
bool OverlayView::rotationKnobHit(const Graphic& g, draw::Point p, double knobScale) {
    if (!showsRotationKnob(g)) return false;
    const double s = knobScale > 0 ? knobScale : 1;
    const auto c = rotationKnobCenter(g, s);
    return c && std::hypot(p.x - c->x, p.y - c->y) <= (RotationKnobRadius + 1) * s;
}

draw::Rect OverlayView::handlesExtent() const {
    GraphicView* gv = graphicView();
    if (!gv) return {};
    draw::Rect u;
    auto add = [&](const Graphic* g) {
        if (!g) return;
        const draw::Rect r = draw::unionRect(g->frame(), g->invalidationBounds());
        u = u.isEmpty() ? r : draw::unionRect(u, r);
    };
    for (const draw::Rect& r : gv->selectedExtents()) u = u.isEmpty() ? r : draw::unionRect(u, r);
    add(gv->directEditing().creatingGraphic());
    add(gv->directEditing().lineTarget());
    if (u.isEmpty()) return {};
    // Knobs, control points and the rotation knob reach beyond the bounds
    // by a distance fixed on screen.
    const double reach = RotationKnobDistance + RotationKnobRadius + 4;
    return draw::insetRect(convertRectFromView(u, gv), -reach, -reach);
}

// Marks the old place and the new one: handles have to vanish from the first and appear in the
// second. The extent drawn is not updated here; drawRect does that.
void OverlayView::invalidateHandles() {
    if (!drawnHandles_.isEmpty()) setNeedsDisplayInRect(drawnHandles_);
    const draw::Rect now = handlesExtent();
    if (!now.isEmpty()) setNeedsDisplayInRect(now);
}

// ---- target feedback

namespace {
// The flags of the canvas's target highlight mode the feedback follows.
// The presentation highlight: on hover (0x80) or while the button is down (0x100).
constexpr std::uint64_t kWholeGraphicMode = 0x2, kConnectionMode = 0x4, kTextMode = 0x20, kTextOnlyMode = 0x40,
                        kPresentationMode = 0x80 | 0x100;
}  // namespace

// The mode is read through highlightMode, so while a request is being built the colour follows the
// mode at the time of the request.
draw::Color OverlayView::targetHighlightColor(const Graphic& g) const {
    GraphicView* gv = graphicView();
    if (!gv) return draw::Color::blackColor();
    const ZDModel* model = g.model();
    const ZDLayer* graphicLayer = g.layer();
    const std::uint64_t mode = highlightMode(*gv);
    // First match wins.
    if (model && model->isMasterModel()) return gv->selectionMasterHighlightColor();
    if (graphicLayer && graphicLayer->isArtboardLayer()) return gv->artboardsHighlightColor();
    // Stands before the presentation test: with both flags set, the graphic's own colour is used.
    if (mode & kWholeGraphicMode) return g.highlightColor();
    if (mode & kPresentationMode) return GraphicView::presentationHighlightColor();
    if (mode & (kTextMode | kTextOnlyMode)) return g.highlightColor();
    // What remains, such as a target for connecting a line, takes the colour of magnets.
    return g.magnetHighlightColor();
}

std::shared_ptr<kit::Layer> OverlayView::targetOutlineLayer(const Graphic& g) const {
    GraphicView* gv = graphicView();
    if (!gv) return nullptr;
    const draw::Rect r = convertRectFromView(gv->invalidationRectForGraphic(g), gv);
    auto layer = std::make_shared<kit::ShapeLayer>();
    layer->setStrokeColor(targetHighlightColor(g).withAlpha(1));
    layer->setFillColor(std::nullopt);
    layer->setBounds(r);
    layer->setPosition(r.origin);
    layer->setOpacity(TargetStartingOpacity);
    // In the text highlight modes a graphic with text is outlined around its text.
    draw::BezierPath path;
    if (highlightMode(*gv) & (kTextMode | kTextOnlyMode)) path = GraphicView::boundingPathOfText(g);
    // A colour over a stroked outline: the segment it would colour.
    if ((highlightMode(*gv) & ZDTargetHighlightStrokeSegment) && &g == gv->dropTargetGraphic().get())
        path = gv->dragging().targetSegmentPath();
    if (path.isEmpty()) path = g.selectionHighlightPath();
    if (!path.isEmpty()) {
        layer->setLineCap(path.lineCapStyle());
        layer->setLineJoin(path.lineJoinStyle());
        path.transform(canvasToOverlayMapping().transform);
        layer->setPath(std::make_shared<draw::BezierPath>(std::move(path)));
    }
    const auto stroke = g.strokeStyle();
    const double w = stroke && stroke->draws() ? stroke->lineWidth() + 3.0 : 4.0;
    double width = std::fabs(convertSizeFromView({w, w}, gv).width);
    // The presentation highlight is wider by its own width, in screen points.
    if (highlightMode(*gv) & kPresentationMode) width += GraphicView::presentationHighlightWidth();
    layer->setLineWidth(width);
    return layer;
}

// The point is given on the canvas but the radius in overlay units, so markers keep their size
// when the canvas is zoomed.
std::shared_ptr<kit::Layer> OverlayView::markerLayer(draw::Point canvasPoint, double radius, const draw::Color& stroke,
                                                     const std::optional<draw::Color>& fill, bool square) const {
    GraphicView* gv = graphicView();
    if (!gv) return nullptr;
    const draw::Point c = convertPointFromView(canvasPoint, gv);
    const draw::Rect r{c.x - radius, c.y - radius, 2 * radius, 2 * radius};
    auto layer = std::make_shared<kit::ShapeLayer>();
    // Two units wider on each side than the shape, so that its stroke is not cut off: a radius of
    // 4 makes a shape 8 across in a layer 12 across.
    layer->setBounds(draw::insetRect(r, -2, -2));
    layer->setPosition(draw::insetRect(r, -2, -2).origin);
    layer->setOpacity(TargetStartingOpacity);
    layer->setStrokeColor(stroke);
    layer->setFillColor(fill);
    layer->setLineWidth(1);
    layer->setPath(std::make_shared<draw::BezierPath>(square ? draw::BezierPath::rect(r) : draw::BezierPath::oval(r)));
    return layer;
}

// The index in except is left out because the caller draws that magnet itself; -1 matches none, so
// all are marked.
void OverlayView::addMagnetMarkers(const Graphic& g, long except) {
    GraphicView* gv = graphicView();
    const auto* magnetic = dynamic_cast<const ZDMagneticGraphic*>(&g);
    if (!gv || !magnetic || !layer() || !(highlightMode(*gv) & kConnectionMode)) return;
    // The canvas shows them itself.
    ZDModel* m = gv->graphModel();
    ZDPortfolio* portfolio = m ? m->portfolio() : nullptr;
    if (portfolio && portfolio->magnetsVisible()) return;
    const std::vector<draw::Point> magnets = magnetic->magnetLocations();
    for (std::size_t i = 0; i < magnets.size(); ++i) {
        if (static_cast<long>(i) == except) continue;
        if (auto marker = markerLayer(magnets[i], MagnetMarkerRadius, targetHighlightColor(g).withAlpha(1),
                                      draw::Color::whiteColor(), false))
            layer()->addSublayer(marker);
    }
}

void OverlayView::pulse(const std::shared_ptr<kit::Layer>& layer) const {
    kit::Animation pulse;
    // The time of the request while one is being built, so the pulse counts from then and not from
    // the later drawing; -1 otherwise.
    pulse.beginTime = pulseBegin_;
    pulse.property = kit::Animation::Property::Opacity;
    pulse.fromOpacity = TargetStartingOpacity;
    pulse.toOpacity = 0;
    pulse.duration = PulseDuration;
    pulse.autoreverses = true;
    pulse.repeatCount = PulseRepeatCount;
    // The layer holds the animation, so a strong reference back from its callback would keep both
    // alive. The callback takes the finished layer away; layers added beside it without a pulse
    // stay until clearAnimations.
    std::weak_ptr<kit::Layer> weak = layer;
    pulse.didStop = [weak](bool) {
        if (auto l = weak.lock()) l->removeFromSuperlayer();
    };
    layer->addAnimation(pulse, "opacity");
}

// While a request is being built the mode stored with it counts, as the canvas may have changed
// its own since.
std::uint64_t OverlayView::highlightMode(const GraphicView& gv) const {
    return buildingMode_ ? *buildingMode_ : gv.targetHighlightMode();
}

// Stores the wish and leaves the building to the next drawing, so several targets in quick
// succession cost one build, that of the last. With no target or nothing to draw into, the direct
// way is taken, which also clears what is shown.
void OverlayView::requestTargetGraphic(const Graphic* target) {
    GraphicView* gv = graphicView();
    if (!target || !gv || !layer()) {
        animateTargetGraphic(target);
        return;
    }
    FeedbackRequest r;
    // A weak reference: a waiting request must not keep a deleted graphic alive.
    r.graphic = target->weak_from_this();
    r.mode = gv->targetHighlightMode();
    r.time = fnd::RunLoop::main().now();
    if (target->isLineGraphic() && gv->window())
        r.near = gv->convertPointFromView(gv->window()->mouseLocationOutsideOfEventStream(), nullptr);
    // A request still waiting has marked the overlay already: it is built
    // and consumed by the next drawing of the overlay, which this one joins.
    const bool marked = request_ && request_->marked;
    // Without a window no drawing is to be expected, so the request does not count as marked and
    // the next one marks the layer again.
    r.marked = marked || window() != nullptr;
    request_ = std::move(r);
    if (!marked) layer()->setNeedsDisplay();
}

void OverlayView::requestTargetWithMagnet(std::size_t magnet, const Graphic& graphic) {
    requestTargetGraphic(&graphic);
    // If the request went the direct way, request_ has been cleared there and the magnet is
    // dropped instead of being put on an older request.
    if (request_) request_->magnet = magnet;
}

void OverlayView::applyRequestedFeedback() {
    if (!request_) return;
    // Taken out before building, because the animate methods start with clearAnimations, which
    // resets request_.
    const FeedbackRequest r = std::move(*request_);
    request_.reset();
    const std::shared_ptr<const Graphic> target = r.graphic.lock();
    // The graphic went away while the request waited, so feedback for an earlier target is cleared
    // as well.
    if (!target) {
        clearAnimations();
        return;
    }
    buildingMode_ = r.mode;
    pulseBegin_ = r.time;
    // A magnet comes before the test for a line. A line uses the pointer position saved with the
    // request, not the present one.
    if (r.magnet) animateTargetWithMagnet(*r.magnet, *target);
    else if (const auto* line = dynamic_cast<const LineGraphic*>(target.get())) animateTargetConnection(*line, -1, r.near);
    else animateTargetGraphic(target.get());
    // Has to be undone, or later direct calls would go on using the mode and the time of this
    // request.
    buildingMode_.reset();
    pulseBegin_ = -1;
}

void OverlayView::viewWillDraw() {
    kit::View::viewWillDraw();
    // Runs before the overlay draws, so layers requested since the last drawing are part of this
    // one.
    applyRequestedFeedback();
}

void OverlayView::animateTargetGraphic(const Graphic* target) {
    clearAnimations();
    if (!target) return;
    if (const auto* line = dynamic_cast<const LineGraphic*>(target)) {
        // A line target: its outline and a handle where the pointer is nearest.
        draw::Point near{NAN, NAN};
        // Not a number stands for an unknown pointer position; the method for lines then shows the
        // outline without a handle.
        GraphicView* gv = graphicView();
        if (gv && gv->window()) near = gv->convertPointFromView(gv->window()->mouseLocationOutsideOfEventStream(), nullptr);
        animateTargetConnection(*line, -1, near);
        return;
    }
    GraphicView* gv = graphicView();
    auto outline = targetOutlineLayer(*target);
    if (!gv || !outline || !layer()) return;
    layer()->addSublayer(outline);
    // The presentation highlight stands still.
    if (highlightMode(*gv) & kPresentationMode) return;
    addMagnetMarkers(*target, -1);
    pulse(outline);
}

// The info value chooses the point and its colour: 0 the first in red, the last index in green,
// one in between in blue, and -1 the place nearest the pointer in magenta. Another value, or a
// pointer too far away, leaves just the outline. For a line of four points, 3 is the last.
void OverlayView::animateTargetConnection(const LineGraphic& line, long info, draw::Point nearPoint) {
    clearAnimations();
    GraphicView* gv = graphicView();
    if (!gv || !layer() || line.points().empty()) return;
    auto outline = targetOutlineLayer(line);
    if (!outline) return;
    layer()->addSublayer(outline);
    const long last = static_cast<long>(line.pointCount()) - 1;
    std::optional<draw::Point> at;
    draw::Color color = draw::Color::blueColor();
    // Tested before the last index, so a line with a single point gets the red handle.
    if (info == 0) {
        at = line.pointAtIndex(0);
        color = draw::Color::redColor();
    } else if (info == -1) {
        // Where the line passes nearest the pointer; none further than 15 points.
        if (std::isfinite(nearPoint.x) && std::isfinite(nearPoint.y))
            at = line.bezierPathForConnectionPosition().closestPoint(nearPoint, 15.0);
        color = draw::Color::magentaColor();
    } else if (info == last) {
        at = line.pointAtIndex(static_cast<std::size_t>(last));
        color = draw::Color::greenColor();
    } else if (info > 0 && info < last) {
        at = line.pointAtIndex(static_cast<std::size_t>(info));
    }
    if (!at) return;
    // The size is that of the square's side, while markerLayer takes half of it.
    auto handle = markerLayer(*at, TargetHandleSize / 2, draw::Color::whiteColor(), color, true);
    if (!handle) return;
    layer()->addSublayer(handle);
    pulse(handle);
}

void OverlayView::animateTargetWithMagnet(std::size_t magnet, const Graphic& graphic) {
    clearAnimations();
    GraphicView* gv = graphicView();
    const auto* magnetic = dynamic_cast<const ZDMagneticGraphic*>(&graphic);
    auto outline = gv ? targetOutlineLayer(graphic) : nullptr;
    if (!outline || !layer()) return;
    layer()->addSublayer(outline);
    if (!magnetic) return;
    const std::vector<draw::Point> magnets = magnetic->magnetLocations();
    // The request carried just an index, and the graphic may have fewer magnets by the time it is
    // built. The outline is shown all the same.
    if (magnet >= magnets.size()) return;
    auto giant = markerLayer(magnets[magnet], GiantMagnetRadius, targetHighlightColor(graphic).withAlpha(1),
                             targetHighlightColor(graphic).withAlpha(0.5), false);
    if (!giant) return;
    layer()->addSublayer(giant);
    // The targeted magnet is left out, as the large marker already stands there.
    addMagnetMarkers(graphic, static_cast<long>(magnet));
    pulse(giant);
}

// ---- move animations

void OverlayView::animate(const std::shared_ptr<Graphic>& graphic, const draw::Rect& start, const draw::Rect& end) {
    // Slides a picture of the graphic from start to end while it fades; the graphic itself is not
    // touched. An early return shows nothing and makes no call to finished_.
    if (!graphic || !layer() || start.isEmpty()) return;
    // Feedback asked for earlier lies below the snapshot and must not clear it later.
    applyRequestedFeedback();
    // A snapshot of the graphic alone, at the size it starts at.
    const draw::Rect d = graphic->drawingBounds();
    if (d.width() <= 0 || d.height() <= 0) return;
    // The smaller of the two ratios, so the picture fits the starting rectangle both ways: a
    // graphic of 200 by 100 starting at 100 by 50 gives 0.5, which a backing scale of 2 raises to
    // 1.
    const double scale = std::min(start.height() / d.height(), start.width() / d.width());
    draw::BitmapOptions options;
    options.flipped = true;
    options.scale = std::max(scale, 0.01) * (window() ? window()->backingScaleFactor() : 1.0);
    auto target = draw::BitmapTarget::create(d.size, options);
    if (!target.ok()) return;
    draw::Context& ctx = target.value()->context();
    // Moves the corner of the drawing bounds to the bitmap's origin; a graphic elsewhere on the
    // canvas would otherwise be drawn outside it.
    ctx.translate(-d.x(), -d.y());
    graphic->drawWithViewSettings(ctx, ZDDrawingViewProperties{});
    auto image = target.value()->makeImage();
    if (!image.ok()) return;

    auto snapshot = std::make_shared<SnapshotLayer>();
    snapshot->graphic = graphic;
    snapshot->setImage(image.value());
    snapshot->setBounds({{0, 0}, start.size});
    // The layer is placed at the end at once and the animation supplies the way there, so it does
    // not jump back when the slide stops.
    snapshot->setPosition(end.origin);
    layer()->addSublayer(snapshot);

    kit::Animation slide;
    slide.property = kit::Animation::Property::Position;
    slide.fromPosition = start.origin;
    slide.toPosition = end.origin;
    slide.duration = MoveDuration;
    // Expires together with the overlay, so the callback can tell that this is gone before it
    // touches finished_.
    std::weak_ptr<char> alive = alive_;
    std::weak_ptr<SnapshotLayer> weak = snapshot;
    slide.didStop = [this, alive, weak](bool) {
        auto l = weak.lock();
        if (!l || alive.expired()) return;
        // Moved out of the layer, so the graphic is reported once and released when the callback
        // ends.
        std::shared_ptr<Graphic> g = std::move(l->graphic);
        if (g && finished_) finished_(*g);
    };
    snapshot->addAnimation(slide, "position");
    kit::Animation fade;
    fade.property = kit::Animation::Property::Opacity;
    fade.fromOpacity = 1;
    fade.toOpacity = 0;
    fade.duration = MoveDuration;
    // Runs as long as the slide and takes the layer away; the slide's callback does not remove it.
    fade.didStop = [weak](bool) {
        if (auto l = weak.lock()) l->removeFromSuperlayer();
    };
    snapshot->addAnimation(fade, "opacity");
}

void OverlayView::clearAnimations() {
    // A request still waiting must go too, or its feedback would appear after the clearing.
    request_.reset();
    kit::Layer* root = layer();
    if (!root) return;
    // Copies: stopping an animation removes its layer from the list.
    const std::vector<std::shared_ptr<kit::Layer>> layers = root->sublayers();
    for (const auto& l : layers) {
        // A puff belongs to a graphic already deleted and ends by itself, so new target feedback
        // must not cut it short.
        if (isPuff(*l)) continue;
        l->removeAllAnimations();
        l->removeFromSuperlayer();
    }
}

void OverlayView::showPuff(draw::Point canvasPoint) {
    GraphicView* gv = graphicView();
    if (!gv || !layer()) return;
    const draw::Point c = convertPointFromView(canvasPoint, gv);
    const double s = PuffSize;
    const draw::Rect box{c.x - s / 2, c.y - s / 2, s, s};
    // Five overlapping rounds make the cloud, all within the square.
    auto cloud = std::make_shared<draw::BezierPath>();
    // Centres and radii are fractions of the side: the first round reaches from 0.08 to 0.52
    // across, the third from 0.50 to 0.94, so the two meet under the second.
    const struct {
        double x, y, r;
    } rounds[] = {{0.30, 0.55, 0.22}, {0.50, 0.38, 0.25}, {0.72, 0.55, 0.22}, {0.42, 0.70, 0.20}, {0.62, 0.72, 0.20}};
    for (const auto& r : rounds)
        cloud->appendOval({box.x() + (r.x - r.r) * s, box.y() + (r.y - r.r) * s, 2 * r.r * s, 2 * r.r * s});
    auto puff = std::make_shared<PuffLayer>();
    puff->setBounds(box);
    puff->setPosition(box.origin);
    puff->setFillColor(draw::Color::deviceGray(0.92));
    puff->setStrokeColor(draw::Color::deviceGray(0.55));
    puff->setLineWidth(1);
    puff->setPath(cloud);
    layer()->addSublayer(puff);
    kit::Animation fade;
    fade.property = kit::Animation::Property::Opacity;
    fade.fromOpacity = 1;
    fade.toOpacity = 0;
    fade.duration = PuffDuration;
    // Weak for the same reason as in pulse: the layer owns the animation whose callback this is.
    std::weak_ptr<kit::Layer> weak = puff;
    fade.didStop = [weak](bool) {
        if (auto l = weak.lock()) l->removeFromSuperlayer();
    };
    puff->addAnimation(fade, "opacity");
}

// Counts puffs still fading; one that has finished has left the sublayers.
std::size_t OverlayView::puffCount() const {
    if (!layer()) return 0;
    std::size_t n = 0;
    for (const auto& l : layer()->sublayers()) n += isPuff(*l) ? 1 : 0;
    return n;
}

std::size_t OverlayView::animationLayerCount() const {
    // What was asked for is shown by now.
    const_cast<OverlayView*>(this)->applyRequestedFeedback();
    return layer() ? layer()->sublayers().size() : 0;
}

void OverlayView::invalidateWithGraphics(const std::vector<const Graphic*>& graphics) {
    GraphicView* gv = graphicView();
    if (!gv) return;
    for (const Graphic* g : graphics) {
        if (!g) continue;
        // Several graphics acted on as one (a rotation): their handles move all over.
        if (g == gv->directEditing().temporaryActionGroup()) {
            setNeedsDisplay(true);
            return;
        }
        setNeedsDisplayInRect(convertRectFromView(gv->invalidationRectForGraphic(*g), gv));
    }
}

// ---- the canvas view's feedback, shown by its overlay

void GraphicViewDirectEditing::showGuidesInOverlay() {
    OverlayView* overlay = view_.overlayView();
    if (!overlay) return;
    overlay->showGuides(activeGuides());
}

void GraphicViewDirectEditing::showTargetInOverlay() {
    OverlayView* overlay = view_.overlayView();
    if (!overlay) return;
    // A targeted magnet pulses large, with magnets shown or hidden.
    // Both are built when the overlay draws next.
    if (Graphic* target = lineTarget(); target && lineTargetInfo() > 0 && target->isMagneticGraphic()) {
        animatedMagnet_ = {target, static_cast<long>(lineTargetInfo() - 1)};
        overlay->requestTargetWithMagnet(static_cast<std::size_t>(lineTargetInfo() - 1), *target);
    } else {
        overlay->requestTargetGraphic(lineTarget());
    }
    // A target line shows its handles.
    overlay->invalidateHandles();
}
