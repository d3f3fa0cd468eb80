#include "DravelShapes/LineGraphic.h"

#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/ModelNotifications.h"
#include "draw/Context.h"
#include "foundation/UndoManager.h"

LineGraphic::LineGraphic() = default;

std::shared_ptr<LineGraphic> LineGraphic::lineWithPoints(std::vector<draw::Point> points) {
    auto l = std::make_shared<LineGraphic>();
    l->points_ = std::move(points);
    l->updateBoundsFromPoints();
    return l;
}

draw::Point LineGraphic::tailPoint() const { return points_.empty() ? draw::Point{} : points_.front(); }
draw::Point LineGraphic::headPoint() const { return points_.empty() ? draw::Point{} : points_.back(); }

void LineGraphic::updateBoundsFromPoints() {
    if (points_.empty()) {
        bounds_ = {};
        return;
    }
    double x0 = points_[0].x, x1 = x0, y0 = points_[0].y, y1 = y0;
    for (auto p : points_) {
        x0 = std::fmin(x0, p.x); x1 = std::fmax(x1, p.x);
        y0 = std::fmin(y0, p.y); y1 = std::fmax(y1, p.y);
    }
    bounds_ = {x0, y0, x1 - x0, y1 - y0};
}

void LineGraphic::setPoints(std::vector<draw::Point> points, fnd::UndoManager* undoManager) {
    for (auto p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (points == points_) return;
    auto old = points_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { static_cast<LineGraphic&>(g).setPoints(old, undoManager); });
    willChange();
    points_ = std::move(points);
    updateBoundsFromPoints();
    didChange(GraphicChangeGeometry);
}

void LineGraphic::setPoint(draw::Point p, std::size_t index, fnd::UndoManager* undoManager) {
    if (index >= points_.size()) return;
    auto pts = points_;
    pts[index] = p;
    setPoints(std::move(pts), undoManager);
}

void LineGraphic::setHeadArrow(std::shared_ptr<const LineEnd> e, fnd::UndoManager* um) {
    setStrokeStyle((stroke_ ? stroke_ : StrokeStyleElement::defaultStroke())->styleWithHeadArrow(std::move(e)), um);
}
void LineGraphic::setTailArrow(std::shared_ptr<const LineEnd> e, fnd::UndoManager* um) {
    setStrokeStyle((stroke_ ? stroke_ : StrokeStyleElement::defaultStroke())->styleWithTailArrow(std::move(e)), um);
}
void LineGraphic::setHeadScale(double s, fnd::UndoManager* um) {
    setStrokeStyle((stroke_ ? stroke_ : StrokeStyleElement::defaultStroke())->styleWithHeadScale(s), um);
}
void LineGraphic::setTailScale(double s, fnd::UndoManager* um) {
    setStrokeStyle((stroke_ ? stroke_ : StrokeStyleElement::defaultStroke())->styleWithTailScale(s), um);
}
void LineGraphic::setLineType(int t, fnd::UndoManager* um) {
    setStrokeStyle((stroke_ ? stroke_ : StrokeStyleElement::defaultStroke())->styleWithLineType(t), um);
}

draw::BezierPath LineGraphic::bezierPath() const {
    draw::BezierPath p;
    if (points_.size() < 2) return p;
    p.moveTo(points_[0]);
    for (std::size_t i = 1; i < points_.size(); ++i) p.lineTo(points_[i]);
    return p;
}

draw::BezierPath LineGraphic::bezierPathInsetForArrows() const {
    if (points_.size() < 2) return {};
    auto pts = points_;
    auto s = strokeStyle();
    double w = s ? s->lineWidth() : 1;
    auto cut = [&](draw::Point& end, draw::Point toward, double amount) {
        double len = draw::distance(end, toward);
        if (len <= 0 || amount <= 0) return;
        double t = std::fmin(amount, len * 0.9) / len;
        end = end + (toward - end) * t;
    };
    if (s && s->headArrow()) cut(pts.back(), pts[pts.size() - 2], s->headArrow()->lineInsetForWidth(w, s->headScale()));
    if (s && s->tailArrow()) cut(pts.front(), pts[1], s->tailArrow()->lineInsetForWidth(w, s->tailScale()));
    draw::BezierPath p;
    p.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) p.lineTo(pts[i]);
    return p;
}

draw::Rect LineGraphic::frame() const { return bounds_; }
draw::Rect LineGraphic::trueFrame() const { return bounds_; }

draw::Rect LineGraphic::drawingBounds() const {
    auto s = strokeStyle();
    double w = s ? s->lineWidth() : 1;
    draw::Rect r = draw::insetRect(bounds_, -(w / 2 + 1), -(w / 2 + 1));
    if (s && points_.size() >= 2) {
        if (s->headArrow())
            r = draw::unionRect(r, s->headArrow()->boundsAtPoint(points_.back(), points_[points_.size() - 2], w, s->headScale()));
        if (s->tailArrow()) r = draw::unionRect(r, s->tailArrow()->boundsAtPoint(points_.front(), points_[1], w, s->tailScale()));
    }
    return r;
}

draw::BezierPath LineGraphic::untransformedPath() const { return bezierPath(); }
draw::BezierPath LineGraphic::solidPath() const { return bezierPath(); }

draw::BezierPath LineGraphic::pathOfType(int type, double lineWidth, const draw::Context*, double, double, bool) const {
    draw::BezierPath p = type == 2 ? bezierPathInsetForArrows() : bezierPath();
    if (type == 2) {
        if (auto s = strokeStyle()) s->applyToPath(p);
        p.setLineWidth(lineWidth);
    }
    return p;
}

draw::BezierPath LineGraphic::selectionHighlightPath() const { return bezierPath(); }

std::vector<draw::Point> LineGraphic::resizeKnobPoints() const {
    // A line's handles are its points (entry 0 unused, as for shapes).
    std::vector<draw::Point> pts{center()};
    pts.insert(pts.end(), points_.begin(), points_.end());
    return pts;
}

void LineGraphic::setBoundsRaw(const draw::Rect& nb) {
    draw::Rect ob = bounds_;
    for (auto& p : points_) {
        double fx = ob.width() > 0 ? (p.x - ob.x()) / ob.width() : 0.5;
        double fy = ob.height() > 0 ? (p.y - ob.y()) / ob.height() : 0.5;
        p = {nb.x() + fx * nb.width(), nb.y() + fy * nb.height()};
    }
    updateBoundsFromPoints();
}

void LineGraphic::moveBy(double dx, double dy, fnd::UndoManager* undoManager) {
    if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    auto pts = points_;
    for (auto& p : pts) p += {dx, dy};
    setPoints(std::move(pts), undoManager);
}

void LineGraphic::setRotation(double, fnd::UndoManager*) {}

void LineGraphic::scaleStroke(double factor, fnd::UndoManager* undoManager) { Graphic::scaleStroke(factor, undoManager); }

bool LineGraphic::isHitByPoint(draw::Point p, double padding, bool) const {
    if (points_.size() < 2) return false;
    draw::BezierPath path = bezierPath();
    auto s = strokeStyle();
    double w = s ? s->lineWidth() : 1;
    // Thin lines are still easy to hit: at least 3 points wide.
    path.setLineWidth(std::fmax(w, 3));
    if (path.isStrokeHitByPoint(p, padding)) return true;
    if (s && s->headArrow() && s->headArrow()->pathAtPoint(points_.back(), points_[points_.size() - 2], w, s->headScale()).containsPoint(p))
        return true;
    if (s && s->tailArrow() && s->tailArrow()->pathAtPoint(points_.front(), points_[1], w, s->tailScale()).containsPoint(p))
        return true;
    return false;
}

bool LineGraphic::isSimilarToGraphic(const Graphic& other, bool filterStyles) const {
    return Graphic::isSimilarToGraphic(other, filterStyles);
}

bool LineGraphic::canApplyStyle(std::string_view name) const { return name == StrokeElementName; }

void LineGraphic::drawGraphic(draw::Context& cx, const ZDDrawingViewProperties&) const {
    auto s = strokeStyle();
    if (!s || !s->draws() || points_.size() < 2) return;
    double w = s->lineWidth();
    draw::BezierPath p = pathOfType(2, w, &cx, 1, 0, false);
    if (w > 0) cx.stroke(p, s->color());
    auto drawEnd = [&](const std::shared_ptr<const LineEnd>& end, draw::Point tip, draw::Point from, double scale) {
        if (!end) return;
        draw::BezierPath e = end->pathAtPoint(tip, from, w, scale);
        e.setLineDash({}, 0);
        if (end->isFilled()) {
            cx.fill(e, s->color());
        } else {
            // Closed outlines have a white interior so the line does not show through.
            bool closed = false;
            for (const auto& el : e.elements()) closed |= el.type == draw::PathElementType::ClosePath;
            if (closed) cx.fill(e, draw::Color::whiteColor());
            cx.stroke(e, s->color());
        }
    };
    drawEnd(s->headArrow(), points_.back(), points_[points_.size() - 2], s->headScale());
    drawEnd(s->tailArrow(), points_.front(), points_[1], s->tailScale());
}

fnd::Value LineGraphic::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = Graphic::propertyListRepresentation(context);
    fnd::Array a;
    for (auto p : points_) a.push_back(pointPropertyList(p));
    v.set("Points", fnd::Value(std::move(a)));
    v.remove("Bounds");
    return v;
}

void LineGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                 bool preserveUniqueID) {
    Graphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    points_.clear();
    for (const auto& p : plist["Points"].arrayValue()) {
        fnd::Value v = p;
        if (v.isString()) points_.push_back(pointFromPropertyList(v));
    }
    rotation_ = 0;
    updateBoundsFromPoints();
}
