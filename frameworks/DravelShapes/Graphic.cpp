#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicNoticeArea.h"

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/GraphicExactMoves.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/KnobDrawing.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDDocumentThread.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "draw/Context.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"

GraphicOwner::~GraphicOwner() = default;

// Returns false, touching nothing, when the graphic belongs to another owner. The preparation runs
// while the graphic still has its owner, and the undo group makes it and the removal a single step
// for the user.
bool GraphicOwner::removeGraphic(Graphic& graphic, fnd::UndoManager* undoManager) {
    if (graphic.owner() != this) return false;
    if (undoManager) undoManager->beginUndoGrouping();
    graphic.prepareForRemovalWithUndoManager(undoManager);
    bool removed = takeOutGraphic(graphic, undoManager);
    if (undoManager) undoManager->endUndoGrouping();
    return removed;
}

namespace {
// Fallback identifiers for graphics whose owner is absent or supplies no positive number. It
// starts at 1 because 0 means that no identifier has been given yet, and it is atomic because
// ownerless graphics may live on any thread.
std::atomic<long> processUniqueID{1};
}

Graphic::Graphic() : stroke_(StrokeStyleElement::defaultStroke()) {}
Graphic::~Graphic() = default;

// ---- geometry ------------------------------------------------------------------

draw::AffineTransform Graphic::transform() const {
    // The calls compose so that the one written last acts on a point first: the centre moves to
    // the origin, then come the flip, the rotation and the move back. With the centre at x = 50
    // and a horizontal flip, x = 70 becomes 20, then -20, then 30. Flipping before rotating
    // matters, since the other order would turn a flipped graphic the opposite way.
    draw::Point c = center();
    draw::AffineTransform t = draw::AffineTransform::translation(c.x, c.y);
    if (rotation_ != 0) t.rotateDegrees(rotation_);
    if (flippedH_ || flippedV_) t.scale(flippedH_ ? -1 : 1, flippedV_ ? -1 : 1);
    t.translate(-c.x, -c.y);
    return t;
}

// Falls back to the identity when the matrix cannot be inverted, so callers always get a usable
// transform.
draw::AffineTransform Graphic::inverseTransform() const {
    auto inv = transform().inverted();
    return inv ? *inv : draw::AffineTransform();
}

// A flip alone is ignored because mirroring a rectangle about its own centre gives the same
// rectangle. With a rotation this is the box around the turned bounds: a 100 by 100 square at 45
// degrees gives about 141 by 141.
draw::Rect Graphic::frame() const {
    if (rotation_ == 0) return bounds_;
    return transform().transformRect(bounds_);
}

draw::Rect Graphic::trueFrame() const {
    if (rotation_ == 0) return bounds_;
    draw::Rect kept;
    if (findKept(KeptTrueFrame, kept)) return kept;
    draw::BezierPath p = untransformedPath();
    const draw::Rect r = p.isEmpty() ? frame() : p.transformed(transform()).bounds();
    keep(KeptTrueFrame, r, false);
    return r;
}

double Graphic::strokeOutset() const {
    // The stroke read where it is kept (no class answers strokeStyle()
    // otherwise): a style shared by thousands of graphics is not counted up
    // and down again for every measurement of every one.
    const StrokeStyleElement* s = stroke_.get();
    if (!s || !s->draws()) return 0;
    double w = s->drawnLineWidth();
    // Outside strokes lie wholly outside the outline; free-hand ones waver.
    if (s->strokeType() == StrokeStyleElement::StrokeOutside) w *= 2;
    if (s->freeHand()) w += 2 * std::fmax(0.6, s->drawnLineWidth() * 0.35);
    // Mitred corners reach further than half the width.
    return s->lineJoin() == draw::LineJoinStyle::Miter ? w * 1.5 : w * 0.5;
}

namespace {
// The half width the drawing bounds measure a stroke's tips at: an outside
// stroke is drawn twice as wide on the outline.
double boundsHalfWidth(const StrokeStyleElement& s) {
    return s.drawnLineWidth() * (s.strokeType() == StrokeStyleElement::StrokeOutside ? 1 : 0.5);
}
// The margin the drawing bounds leave beyond a tip: a free-hand stroke
// wavers off the path it follows.
double tipMargin(const StrokeStyleElement& s) {
    return 1 + (s.freeHand() ? 2 * std::fmax(0.6, s.drawnLineWidth() * 0.35) : 0);
}
}  // namespace

draw::Rect Graphic::withTipsIn(const draw::Rect& r, const MiterTips& tips, draw::Point anchor) {
    if (!tips.any) return r;
    // Each side is the anchor plus a part of the tips' own, rounded once (as
    // the kept bounds that follow moves need); a tip a rounding away from
    // r's side leaves it.
    const double x0 = anchor.x + tips.box.minX(), y0 = anchor.y + tips.box.minY();
    const double x1 = anchor.x + tips.box.maxX(), y1 = anchor.y + tips.box.maxY();
    const double e = 1e-6;
    const double l = x0 < r.minX() - e ? x0 : r.minX(), t0 = y0 < r.minY() - e ? y0 : r.minY();
    const double rt = x1 > r.maxX() + e ? x1 : r.maxX(), b = y1 > r.maxY() + e ? y1 : r.maxY();
    if (l == r.minX() && t0 == r.minY() && rt == r.maxX() && b == r.maxY()) return r;
    return {l, t0, rt - l, b - t0};
}

bool Graphic::mayHaveMiterTips() const {
    const StrokeStyleElement* s = stroke_.get();
    return s && s->draws() && s->lineJoin() == draw::LineJoinStyle::Miter && s->drawnLineWidth() > 0 &&
           outlineMayHaveCorners();
}

Graphic::MiterTips Graphic::measureMiterTips(bool nearSidesOnly) const {
    const StrokeStyleElement& s = *stroke_;
    const bool turned = rotation_ != 0 || flippedH_ || flippedV_;
    const draw::Point anchor = turned ? center() : bounds_.origin;
    MiterTips made{stroke_, outlineKey(), bounds_.size, rotation_, flippedH_, flippedV_, false, {}, false, {}};
    const draw::AffineTransform t = turned ? transform() : draw::AffineTransform();
    const double h = boundsHalfWidth(s), o = tipMargin(s);
    std::vector<draw::BezierPath::MiterCorner> corners;
    // A box drawn with rounded corners has none that mitre.
    if (!(s.cornerRadius() > 0 && hasRectangularOutline() && !isConsideredALine())) {
        draw::BezierPath path = untransformedPathNotKept();
        path.setLineJoinStyle(draw::LineJoinStyle::Miter);
        path.setMiterLimit(draw::BezierPath::DefaultMiterLimit);
        // A tip lies within half the width times the limit of its corner
        // (times what the turn stretches a length by at most) and the
        // margin: a corner farther than that inside every side of the box
        // of the outline's points has its tip inside that box, and a change
        // of the outline elsewhere than near those sides measures only the
        // corners there (a point drag's step on a long outline).
        double vx0 = INFINITY, vy0 = INFINITY, vx1 = -INFINITY, vy1 = -INFINITY;
        if (nearSidesOnly) {
            for (const draw::PathElement& e : path.elements()) {
                if (e.type == draw::PathElementType::ClosePath) continue;
                draw::Point v = e.points[e.type == draw::PathElementType::CurveTo ? 2 : 0];
                if (turned) v = t.transformPoint(v);
                vx0 = std::fmin(vx0, v.x), vy0 = std::fmin(vy0, v.y), vx1 = std::fmax(vx1, v.x), vy1 = std::fmax(vy1, v.y);
            }
        }
        const double stretch = turned ? std::sqrt(t.a * t.a + t.b * t.b + t.c * t.c + t.d * t.d) : 1;
        const double reach = h * draw::BezierPath::DefaultMiterLimit * 1.001 * stretch + o + 1e-3;
        const double ix0 = vx0 + reach, iy0 = vy0 + reach, ix1 = vx1 - reach, iy1 = vy1 - reach;
        if (nearSidesOnly && std::isfinite(reach) && std::isfinite(ix0) && std::isfinite(iy0) && std::isfinite(ix1) &&
            std::isfinite(iy1) && ix0 < ix1 && iy0 < iy1) {
            made.nearSidesOnly = true;
            made.vertices = {vx0 - anchor.x, vy0 - anchor.y, vx1 - vx0, vy1 - vy0};
            corners = path.miterCorners([&](draw::Point corner) {
                const draw::Point p = turned ? t.transformPoint(corner) : corner;
                return !(p.x > ix0 && p.x < ix1 && p.y > iy0 && p.y < iy1);
            });
        } else {
            corners = path.miterCorners();
        }
    }
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const draw::BezierPath::MiterCorner& c : corners) {
        draw::Point tip = c.corner + c.toTip * h;
        if (turned) tip = t.transformPoint(tip);
        tip = tip - anchor;
        x0 = std::fmin(x0, tip.x - o), y0 = std::fmin(y0, tip.y - o);
        x1 = std::fmax(x1, tip.x + o), y1 = std::fmax(y1, tip.y + o);
    }
    made.any = !corners.empty();
    if (made.any) made.box = {x0, y0, x1 - x0, y1 - y0};
    return made;
}

bool Graphic::tipsServe(const draw::Rect& r, const MiterTips& tips, draw::Point anchor) {
    if (!tips.nearSidesOnly) return true;
    // The corners left out lie more than their reach (and a thousandth)
    // inside the points' box: r holding that box, within a rounding, holds
    // their tips.
    const double e = 1e-4;
    return r.minX() <= anchor.x + tips.vertices.minX() + e && r.minY() <= anchor.y + tips.vertices.minY() + e &&
           r.maxX() >= anchor.x + tips.vertices.maxX() - e && r.maxY() >= anchor.y + tips.vertices.maxY() - e;
}

draw::Rect Graphic::withMiterTips(const draw::Rect& r) const {
    if (!mayHaveMiterTips()) return r;
    // The tips depend on the outline's shape and size, the stroke, the turn
    // and the flips, not on the place: a move keeps their reach, any other
    // change forgets it. Measurements afresh use it too (as they use the
    // kept path), so that they agree with the kept bounds to the bit.
    const bool turned = rotation_ != 0 || flippedH_ || flippedV_;
    const draw::Point anchor = turned ? center() : bounds_.origin;
    MiterTips& k = miterTips_;
    const bool keeps = changeDepth_ == 0 && outlineFollowsOwnState() && fnd::RunLoop::isMainThread();
    if (!(keeps && k.stroke == stroke_ && k.outline == outlineKey() && k.size == bounds_.size &&
          k.rotation == rotation_ && k.flippedH == flippedH_ && k.flippedV == flippedV_)) {
        MiterTips made = measureMiterTips();
        if (!tipsServe(r, made, anchor)) made = measureMiterTips(false);
        if (!keeps) return withTipsIn(r, made, anchor);
        k = std::move(made);
    }
    // Bounds that do not hold the outline's points (an outline that reaches
    // past its box) need every corner's tip.
    if (!tipsServe(r, k, anchor)) k = measureMiterTips(false);
    return withTipsIn(r, k, anchor);
}

void Graphic::keepMiterTipsAhead() const {
    if (changeDepth_ == 0 && outlineFollowsOwnState() && mayHaveMiterTips()) miterTips_ = measureMiterTips();
}

draw::Rect Graphic::drawingBounds() const {
    draw::Rect r;
    if (findKept(KeptDrawingBounds, r)) return r;
    r = trueFrame();
    double o = strokeOutset() + 1;
    r = withMiterTips(draw::insetRect(r, -o, -o));
    bool shadow = false;
    if (auto sh = shadowStyle(); sh && sh->draws()) {
        r = draw::unionRect(r, sh->shadowBoundsForRect(r));
        shadow = true;
    }
    keep(KeptDrawingBounds, r, rotation_ == 0 && !shadow);
    return r;
}

draw::Rect Graphic::drawingBoundsWithoutShadow() const {
    draw::Rect r;
    if (findKept(KeptDrawingBoundsWithoutShadow, r)) return r;
    const double o = strokeOutset() + 1;
    r = withMiterTips(draw::insetRect(trueFrame(), -o, -o));
    keep(KeptDrawingBoundsWithoutShadow, r, rotation_ == 0);
    return r;
}

// ---- kept measurements --------------------------------------------------------------

namespace {
thread_local int boundsMeasuredAfresh = 0;
}  // namespace

Graphic::BoundsMeasuredAfresh::BoundsMeasuredAfresh() { ++boundsMeasuredAfresh; }
Graphic::BoundsMeasuredAfresh::~BoundsMeasuredAfresh() { --boundsMeasuredAfresh; }

bool Graphic::findKept(KeptMeasure measure, draw::Rect& out) const {
    // Only the main thread keeps and reads them: it is the one that writes them.
    const unsigned bit = 1u << measure;
    if (!fnd::RunLoop::isMainThread() || !(keptHave_ & bit) || keptCount_ != drawingChangeCount_ || changeDepth_ > 0 ||
        boundsMeasuredAfresh > 0)
        return false;
    // A shape's measurement that follows moves is of the shape alone (its
    // box, outline and stroke): graphics added or taken out leave it standing.
    if ((keptOwn_ & bit) ? keptOwnStamp_ != ZDModel::changeStampBesidesMovesAndLists()
                         : keptStamp_ != ZDModel::changeStampBesidesMoves())
        return false;
    out = kept_[measure];
    return true;
}

void Graphic::keep(KeptMeasure measure, const draw::Rect& r, bool followsMoves) const {
    // A group's bounds follow members that need not tell it of their changes
    // (a virtual group's), a label's the line it rides on.
    if (!fnd::RunLoop::isMainThread() || changeDepth_ > 0 || !owner_ || boundsMeasuredAfresh > 0 || isGroup() ||
        labelConnection_)
        return;
    const unsigned long stamp = ZDModel::changeStampBesidesMoves(), own = ZDModel::changeStampBesidesMovesAndLists();
    if (keptCount_ != drawingChangeCount_ || keptOwnStamp_ != own) {
        keptHave_ = keptFollowsMoves_ = keptOwn_ = 0;
    } else if (keptStamp_ != stamp) {
        // Graphics added or taken out since: what is of the shape alone still stands.
        keptHave_ &= keptOwn_;
    }
    keptCount_ = drawingChangeCount_;
    keptStamp_ = stamp;
    keptOwnStamp_ = own;
    const unsigned char bit = static_cast<unsigned char>(1u << measure);
    kept_[measure] = r;
    keptHave_ |= bit;
    if (followsMoves) keptFollowsMoves_ |= bit;
    else keptFollowsMoves_ &= static_cast<unsigned char>(~bit);
    // A line's route may follow the graphics round it.
    if (followsMoves && !isLineGraphic()) keptOwn_ |= bit;
    else keptOwn_ &= static_cast<unsigned char>(~bit);
}

namespace {
std::atomic<std::size_t> keptMeasuresTakenSoFar{0};
}  // namespace

std::size_t Graphic::keptMeasuresTaken() { return keptMeasuresTakenSoFar.load(std::memory_order_relaxed); }

void Graphic::takeKeptMeasuresOf(const Graphic& original) {
    keptHave_ = keptFollowsMoves_ = keptOwn_ = 0;
    const unsigned char bits = original.keptHave_ & original.keptOwn_;
    const unsigned long own = ZDModel::changeStampBesidesMovesAndLists();
    if (bits == 0 || !fnd::RunLoop::isMainThread() || boundsMeasuredAfresh > 0 || changeDepth_ > 0 ||
        original.changeDepth_ > 0 || original.keptCount_ != original.drawingChangeCount_ || original.keptOwnStamp_ != own)
        return;
    // Bit for bit (a zero's sign, a value that is no number).
    auto same = [](const draw::Rect& a, const draw::Rect& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!same(bounds_, original.bounds_) || std::memcmp(&rotation_, &original.rotation_, sizeof rotation_) != 0 ||
        flippedH_ != original.flippedH_ || flippedV_ != original.flippedV_)
        return;
    for (unsigned m = 0; m < 3; ++m)
        if (bits & (1u << m)) kept_[m] = original.kept_[m];
    keptHave_ = keptFollowsMoves_ = keptOwn_ = bits;
    keptCount_ = drawingChangeCount_;
    keptStamp_ = ZDModel::changeStampBesidesMoves();
    keptOwnStamp_ = own;
    keptMeasuresTakenSoFar.fetch_add(1, std::memory_order_relaxed);
}

void Graphic::moveKept(unsigned long countBefore, const draw::Rect& before) {
    if (keptHave_ == 0) return;
    unsigned char moved = 0;
    const double dx = bounds_.x() - before.x(), dy = bounds_.y() - before.y();
    // The place moved by exactly the offset: each coordinate that is the
    // place plus a part of its own, rounded once, moves with it where
    // movesExactly says so.
    if (keptCount_ == countBefore && keptOwnStamp_ == ZDModel::changeStampBesidesMovesAndLists() &&
        exactmoves::sumIsExact(before.x(), dx) && exactmoves::sumIsExact(before.y(), dy) &&
        before.x() + dx == bounds_.x() && before.y() + dy == bounds_.y()) {
        for (unsigned m = 0; m < 3; ++m) {
            const unsigned char bit = static_cast<unsigned char>(1u << m);
            if (!(keptHave_ & bit) || !(keptFollowsMoves_ & bit)) continue;
            draw::Rect& r = kept_[m];
            if (!exactmoves::movesExactly(r.x(), dx) || !exactmoves::movesExactly(r.y(), dy)) continue;
            r.origin = {r.x() + dx, r.y() + dy};
            moved |= bit;
        }
    }
    keptHave_ = moved;
    keptFollowsMoves_ = moved;
    keptOwn_ &= moved;
    keptCount_ = drawingChangeCount_;
}

std::vector<draw::BezierPath::MiterCorner> Graphic::miterCorners(bool keepingThePath) const {
    if (!mayHaveMiterTips()) return {};
    // A box drawn with rounded corners has none that mitre.
    if (stroke_->cornerRadius() > 0 && hasRectangularOutline() && !isConsideredALine()) return {};
    draw::BezierPath path = keepingThePath ? untransformedPath() : untransformedPathNotKept();
    path.setLineJoinStyle(draw::LineJoinStyle::Miter);
    path.setMiterLimit(draw::BezierPath::DefaultMiterLimit);
    return path.miterCorners();
}

bool Graphic::isMiterCornerHitByPoint(draw::Point p, double halfWidth, double padding) const {
    for (const draw::BezierPath::MiterCorner& c : miterCorners(true))
        if (c.isHitByPoint(p, halfWidth, padding)) return true;
    return false;
}

int Graphic::highlightStyleForPoint(draw::Point) const { return HighlightWhole; }

draw::Rect Graphic::invalidationBounds() const {
    // Handles are drawn centred on the frame's edges.
    return draw::insetRect(noticeAreaOf(*this), -kNoticeHandlesMargin, -kNoticeHandlesMargin);
}

// ---- structure --------------------------------------------------------------------

ZDLayer* Graphic::layer() const { return owner_ ? owner_->ownerLayer() : nullptr; }
ZDModel* Graphic::model() const { return owner_ ? owner_->ownerModel() : nullptr; }
Group* Graphic::group() const { return owner_ ? owner_->ownerGroup() : nullptr; }
fnd::UndoManager* Graphic::undoManager() const { return owner_ ? owner_->ownerUndoManager() : nullptr; }

// Climbs through the enclosing groups to the outermost one. A graphic in no group is its own
// greatest ancestor.
Graphic* Graphic::greatestAncestor() {
    Graphic* g = this;
    while (Group* parent = g->group()) g = parent;
    return g;
}

// Gives the identifier on first request and keeps it from then on. The owner is asked first, so
// that numbering stays with the document, and the process-wide counter is used when there is no
// owner or it returns nothing positive.
long Graphic::getUID() {
    if (uniqueID_ == 0) {
        long id = owner_ ? owner_->nextUniqueID() : 0;
        uniqueID_ = id > 0 ? id : processUniqueID.fetch_add(1);
    }
    return uniqueID_;
}

std::string Graphic::notesString() const { return notes_ ? notes_->string() : std::string(); }

// The first that has content wins: the graphic's text, then its name, then its notes.
std::string Graphic::displayText() const {
    if (TextArea* t = textArea(); t && !t->isEmpty()) return t->string();
    if (!name_.empty()) return name_;
    return notesString();
}

// ---- change notices -----------------------------------------------------------------

void Graphic::assertOnDocumentThread() const {
    // Graphics of no document (copies, snapshots' own) may live on any thread.
    if (!owner_) return;
    if (ZDModel* m = model()) ZDAssertDocumentThread(m->portfolio(), "graphic");
}

namespace {
// The notice going out now of a graphic that only moved.
thread_local std::optional<Graphic::NoticedTranslation> noticedTranslation;
}  // namespace

std::optional<Graphic::NoticedTranslation> Graphic::translationBeingNoticed() { return noticedTranslation; }

void Graphic::willChange() {
    assertOnDocumentThread();
    if (changeDepth_ > 0) {
        ++changeDepth_;
        if (translating_ == 0) bracketTranslates_ = false;
        return;
    }
    // Measured before the bracket opens, while what is kept stands. A
    // graphic of no owner is drawn nowhere, so its old place is nothing
    // (graphics being built or read are set up this way, property by
    // property, and each measure would cost as much as the setter).
    oldDrawingBounds_ = owner_ ? invalidationBounds() : draw::Rect();
    ++changeDepth_;
    bracketTranslates_ = translating_ > 0;
    bracketBounds_ = bounds_;
    bracketRotation_ = rotation_;
    bracketFlippedH_ = flippedH_;
    bracketFlippedV_ = flippedV_;
    if (owner_ && notificationsAllowed()) owner_->graphicWillChange(*this);
}

void Graphic::didChange(int changeCode) {
    bool translated = false;
    if (changeDepth_ == 0) {
        // An unbracketed notice: treat as a change of an unknown extent.
        oldDrawingBounds_ = owner_ ? invalidationBounds() : draw::Rect();
    } else if (--changeDepth_ > 0) {
        return;
    } else {
        translated = bracketTranslates_ && changeCode == GraphicChangeGeometry && bounds_.size == bracketBounds_.size &&
                     rotation_ == bracketRotation_ && flippedH_ == bracketFlippedH_ && flippedV_ == bracketFlippedV_;
    }
    bracketTranslates_ = false;
    if (translated) resetPathAfterTranslation();
    else if (changeCode & (GraphicChangeGeometry | GraphicChangeStyle | GraphicChangeText)) resetPath();
    unsigned long previousCount = drawingChangeCount_++;
    if (translated) moveKept(previousCount, bracketBounds_);
    if (!owner_) return;
    // The change stamp counts the graphics of canvases: a member of a group
    // on none (a render snapshot's copy, moved where its original went)
    // changes nothing a canvas shows.
    if (owner_->ownerModel()) {
        if (translated) ZDModel::noteMove();
        else ZDModel::noteChange();
    }
    if (notificationsAllowed()) {
        struct Noticing {
            std::optional<NoticedTranslation> outer = noticedTranslation;
            ~Noticing() { noticedTranslation = outer; }
        } noticing;
        noticedTranslation = translated ? std::optional<NoticedTranslation>(NoticedTranslation{
                                              this, bounds_.x() - bracketBounds_.x(), bounds_.y() - bracketBounds_.y()})
                                        : std::nullopt;
        owner_->graphicDidChange(*this, changeCode, oldDrawingBounds_);
        return;
    }
    // Held notices spare the views their redraws, but the canvas's index of
    // places must still follow (a paste moves what it has just added with its
    // notices held): it hears of the top-level graphic the change is in.
    if (ZDModel* m = owner_->ownerModel()) {
        Graphic* top = greatestAncestor();
        if (translated && top == this)
            m->spatialIndex().graphicTranslated(*this, bounds_.x() - bracketBounds_.x(), bounds_.y() - bracketBounds_.y());
        else
            m->spatialIndex().graphicChanged(*top);
    }
}

void Graphic::resetPath() {
    miterTips_.stroke.reset();
    if (TextArea* t = textArea()) t->invalidateLayout();
}

void Graphic::resetPathAfterTranslation() {}

// ---- undo helpers ---------------------------------------------------------------------

std::shared_ptr<Graphic> Graphic::selfReference() {
    if (auto s = weak_from_this().lock()) return s;
    // A graphic not held by a shared_ptr (on the stack in a test): a
    // non-owning reference; the caller keeps it alive.
    return std::shared_ptr<Graphic>(std::shared_ptr<Graphic>(), this);
}

// The stored step owns the graphic through self, so a graphic taken out of its canvas stays alive
// for as long as the step can still be undone. Each setter passes its undo manager into the
// closure, so undoing runs the setter again and registers the opposite step, which serves as redo.
void Graphic::registerUndo(fnd::UndoManager* undoManager, std::function<void(Graphic&)> undo) {
    if (!undoManager) return;
    auto self = selfReference();
    undoManager->registerUndo(this, [self, undo = std::move(undo)] { undo(*self); });
}

// ---- mutators -----------------------------------------------------------------------------

void Graphic::setBoundsRaw(const draw::Rect& bounds) { bounds_ = bounds.standardized(); }

// The rectangle is standardized first, so {10, 0, -10, 5} and {0, 0, 10, 5} count as the same
// bounds. Values that are not finite are refused before the comparison, because a NaN never
// compares equal and would otherwise be stored.
void Graphic::setBounds(const draw::Rect& bounds, fnd::UndoManager* undoManager) {
    draw::Rect nb = bounds.standardized();
    if (!std::isfinite(nb.x()) || !std::isfinite(nb.y()) || !std::isfinite(nb.width()) || !std::isfinite(nb.height()))
        return;
    if (nb == bounds_) return;
    draw::Rect old = bounds_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setBounds(old, undoManager); });
    // The same size elsewhere: the change only translates the graphic.
    const int translating = nb.size == bounds_.size ? 1 : 0;
    // Raised before willChange, which reads it to decide whether the bracket is a translation. It
    // is a counter so that a move made from inside another move does not clear the outer one's
    // mark when it finishes.
    translating_ += translating;
    willChange();
    setBoundsRaw(nb);
    didChange(GraphicChangeGeometry);
    translating_ -= translating;
    // Runs after the bracket has closed, so that connections are worked out from the new geometry.
    resetConnectionsWithUndoManager(undoManager);
}

// Zero moves return before any undo step is registered. The rest goes through setBounds and keeps
// the size, which makes it a translation.
void Graphic::moveBy(double dx, double dy, fnd::UndoManager* undoManager) {
    if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    setBounds(draw::offsetRect(bounds_, dx, dy), undoManager);
}

// Angles are brought into one turn before the comparison: 450 becomes 90, -90 becomes 270, and
// setting 360 on an unrotated graphic is no change at all. Graphics that cannot rotate ignore the
// call.
void Graphic::setRotation(double degrees, fnd::UndoManager* undoManager) {
    if (!std::isfinite(degrees) || !canRotate()) return;
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    if (degrees == rotation_) return;
    double old = rotation_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setRotation(old, undoManager); });
    willChange();
    rotation_ = degrees;
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

// With two possible states, the undo step needs no stored value and simply asks for the opposite.
void Graphic::setFlippedHorizontally(bool on, fnd::UndoManager* undoManager) {
    if (on == flippedH_) return;
    registerUndo(undoManager, [on, undoManager](Graphic& g) { g.setFlippedHorizontally(!on, undoManager); });
    willChange();
    flippedH_ = on;
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

void Graphic::setFlippedVertically(bool on, fnd::UndoManager* undoManager) {
    if (on == flippedV_) return;
    registerUndo(undoManager, [on, undoManager](Graphic& g) { g.setFlippedVertically(!on, undoManager); });
    willChange();
    flippedV_ = on;
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

// The outer bracket joins the rotation and the flip into one notice with one redraw area. A
// graphic turned by 30 degrees goes to 330 and is then flipped, which gives its mirror image in a
// vertical axis. Flipping alone would leave it leaning the same way. The two setters still
// register their own undo steps.
void Graphic::flipHorizontallyWithUndoManager(fnd::UndoManager* undoManager) {
    // Flipping a rotated graphic mirrors its rotation too, so it mirrors on the screen.
    willChange();
    if (rotation_ != 0) setRotation(360 - rotation_, undoManager);
    setFlippedHorizontally(!flippedH_, undoManager);
    didChange(GraphicChangeGeometry);
}

void Graphic::flipVerticallyWithUndoManager(fnd::UndoManager* undoManager) {
    willChange();
    if (rotation_ != 0) setRotation(360 - rotation_, undoManager);
    setFlippedVertically(!flippedV_, undoManager);
    didChange(GraphicChangeGeometry);
}

// Places the graphic by its middle: centre (50, 40) with size 20 by 10 gives bounds {40, 35, 20,
// 10}. Refusals, undo and notices are those of setBounds.
void Graphic::setCenter(draw::Point c, draw::Size size, fnd::UndoManager* undoManager) {
    setBounds({c.x - size.width / 2, c.y - size.height / 2, size.width, size.height}, undoManager);
}

// A graphic with no owner is left as it is, since there is nothing to take it out of.
void Graphic::deleteGraphicWithUndoManager(fnd::UndoManager* undoManager) {
    if (owner_) owner_->removeGraphic(*this, undoManager);
}

// Empty notes are turned into no notes before the comparison, so clearing a graphic that has none
// registers no undo step, and an empty string is never archived.
void Graphic::setNotes(std::optional<draw::AttributedString> notes, fnd::UndoManager* undoManager) {
    if (notes && notes->empty()) notes.reset();
    if (notes == notes_) return;
    auto old = notes_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setNotes(old, undoManager); });
    willChange();
    notes_ = std::move(notes);
    didChange(GraphicChangeContent);
}

void Graphic::setNotesString(std::string_view text, fnd::UndoManager* undoManager) {
    if (text.empty()) setNotes(std::nullopt, undoManager);
    else setNotes(draw::AttributedString::fromPlainText(text), undoManager);
}

// Accepts null or a dictionary and ignores any other kind of value. An empty dictionary becomes
// null, so the graphic has a single form for having no user data.
void Graphic::setUserData(fnd::Value userData, fnd::UndoManager* undoManager) {
    if (!userData.isNull() && !userData.isDictionary()) return;
    if (userData.isDictionary() && userData.empty()) userData = fnd::Value();
    if (userData == userData_) return;
    fnd::Value old = userData_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setUserData(old, undoManager); });
    willChange();
    userData_ = std::move(userData);
    didChange(GraphicChangeContent);
}

void Graphic::setGraphicName(std::string name, fnd::UndoManager* undoManager) {
    if (name == name_) return;
    std::string old = name_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setGraphicName(old, undoManager); });
    willChange();
    name_ = std::move(name);
    didChange(GraphicChangeContent);
}

// Compares the pointers, not what the links hold: another link object with equal contents counts
// as a change and gets its own undo step.
void Graphic::setLink(std::shared_ptr<const Link> link, fnd::UndoManager* undoManager) {
    if (link == link_) return;
    auto old = link_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setLink(old, undoManager); });
    willChange();
    link_ = std::move(link);
    didChange(GraphicChangeContent);
}

// Builds an undoable setter for a flag. Undo passes !on, which is the old value because the early
// return has ruled out an unchanged one. Code is the change code sent to the owner, and none of
// the codes used below makes didChange drop the text layout.
#define BOOL_SETTER(Name, Field, Code)                                                          \
    void Graphic::Name(bool on, fnd::UndoManager* undoManager) {                                 \
        if (on == Field) return;                                                                 \
        registerUndo(undoManager, [on, undoManager](Graphic& g) { g.Name(!on, undoManager); }); \
        willChange();                                                                            \
        Field = on;                                                                              \
        didChange(Code);                                                                         \
    }

BOOL_SETTER(setIsLocked, locked_, GraphicChangeContent)
BOOL_SETTER(setMaintainAspectRatio, maintainAspect_, GraphicChangeContent)
BOOL_SETTER(setAllowConnections, allowConnections_, GraphicChangeConnections)

void Graphic::setScalingOptions(int options, fnd::UndoManager* undoManager) {
    // Options outside 0 to 4 count as 0. The aspect flag is compared too, because
    // setMaintainAspectRatio can alter it alone: with options 1 and the flag switched off, setting
    // 1 again still has work to do.
    if (options < 0 || options > 4) options = 0;
    if (options == scaling_ && maintainAspect_ == (options > 0)) return;
    const int old = scaling_;
    const bool oldAspect = maintainAspect_;
    // The setter derives the flag from the options, which may differ from what it was before, so
    // undo puts the earlier flag back afterwards.
    registerUndo(undoManager, [old, oldAspect, undoManager](Graphic& g) {
        g.setScalingOptions(old, undoManager);
        g.maintainAspect_ = oldAspect;
    });
    willChange();
    scaling_ = options;
    maintainAspect_ = options > 0;
    didChange(GraphicChangeContent);
}

// ---- styles ---------------------------------------------------------------------------

void Graphic::setFillStyle(std::shared_ptr<const FillStyleElement>, fnd::UndoManager*) {}
// For a plain graphic, setting a fill or a shadow does nothing: no undo step and no notice. Kinds
// that have these styles supply their own versions.
void Graphic::setShadowStyle(std::shared_ptr<const ShadowStyleElement>, fnd::UndoManager*) {}

void Graphic::setStrokeStyle(std::shared_ptr<const StrokeStyleElement> stroke, fnd::UndoManager* undoManager) {
    if (stroke == stroke_ || (stroke && stroke_ && stroke->isEqualToStyle(*stroke_))) return;
    // Without an undo manager there is nothing to record (nor a closure to make).
    if (undoManager) {
        auto old = stroke_;
        registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setStrokeStyle(old, undoManager); });
    }
    willChange();
    stroke_ = std::move(stroke);
    didChange(GraphicChangeStyle);
}

// A graphic with no fill starts from the default one, so switching drawing off still hands over a
// style, merely one that does not draw.
void Graphic::setFillStyleDraws(bool draws, fnd::UndoManager* undoManager) {
    auto f = fillStyle();
    setFillStyle(f ? f->styleWithDraws(draws) : FillStyleElement::defaultFill()->styleWithDraws(draws), undoManager);
}

void Graphic::setStrokeStyleDraws(bool draws, fnd::UndoManager* undoManager) {
    auto s = strokeStyle();
    setStrokeStyle(s ? s->styleWithDraws(draws) : StrokeStyleElement::defaultStroke()->styleWithDraws(draws), undoManager);
}

void Graphic::setShadowStyleDraws(bool draws, fnd::UndoManager* undoManager) {
    auto s = shadowStyle();
    setShadowStyle(s ? s->styleWithDraws(draws) : ShadowStyleElement::defaultShadow()->styleWithDraws(draws), undoManager);
}

void Graphic::addStylesToDictionary(StyleDictionary& dictionary) const {
    addStyle(strokeStyle(), dictionary);
}

bool Graphic::canApplyStyle(std::string_view elementName) const { return elementName == StrokeElementName; }

// The outer bracket ends in a style notice even if the dictionary held nothing this graphic can
// use. Entries of another type under the stroke's name fail the cast and are passed over.
void Graphic::applyStyle(const StyleDictionary& dictionary, fnd::UndoManager* undoManager) {
    willChange();
    if (auto it = dictionary.find(StrokeElementName); it != dictionary.end() && canApplyStyle(StrokeElementName)) {
        auto s = std::dynamic_pointer_cast<const StrokeStyleElement>(it->second);
        if (s) {
            // A shape's style does not take a line's arrows and line type.
            auto mine = strokeStyle();
            if (mine && !isConsideredALine()) {
                s = s->styleWithHeadArrow(mine->headArrow())->styleWithTailArrow(mine->tailArrow())->styleWithLineType(mine->lineType());
            }
            setStrokeStyle(s, undoManager);
        }
    }
    didChange(GraphicChangeStyle);
}

bool Graphic::isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask) const {
    if (std::string_view(className()) != other.className()) return false;
    // The stroke carries the line type and the arrowheads.
    if ((styleMask & (ZDStyleKind::Stroke | ZDStyleKind::LineType | ZDStyleKind::Arrows)) &&
        !stylesEqual(strokeStyle(), other.strokeStyle()))
        return false;
    if ((styleMask & ZDStyleKind::Fill) && !stylesEqual(fillStyle(), other.fillStyle())) return false;
    if ((styleMask & ZDStyleKind::Shadow) && !stylesEqual(shadowStyle(), other.shadowStyle())) return false;
    if (filterStyles) return true;
    return name_ == other.name_ && notesString() == other.notesString() && displayText() == other.displayText();
}

void Graphic::addFillStyles(std::vector<std::shared_ptr<const FillStyleElement>>& out) const {
    if (auto f = fillStyle()) out.push_back(f);
}
void Graphic::addStrokeStyles(std::vector<std::shared_ptr<const StrokeStyleElement>>& out) const {
    if (auto s = strokeStyle()) out.push_back(s);
}
void Graphic::addEditableText(std::vector<TextArea*>& out) const {
    if (TextArea* t = textArea()) out.push_back(t);
}

Graphic::HeldStyles Graphic::heldStyles() const { return {stroke_, nullptr, nullptr, nullptr, nullptr}; }

int Graphic::adoptEqualStyles(const HeldStyles& styles) {
    return adoptEqual(stroke_, styles.stroke,
                      [](const StrokeStyleElement& a, const StrokeStyleElement& b) { return a.holdsTheValuesOf(b); });
}

// Factors that are not finite, not positive or exactly 1 are ignored. The new width is relative to
// the current one, so scaling by 2 and then by 0.5 restores it.
void Graphic::scaleStroke(double factor, fnd::UndoManager* undoManager) {
    if (!std::isfinite(factor) || factor <= 0 || factor == 1) return;
    if (auto s = strokeStyle()) setStrokeStyle(s->styleWithLineWidth(s->lineWidth() * factor), undoManager);
}

void Graphic::scaleText(double factor, fnd::UndoManager* undoManager) {
    if (TextArea* t = textArea()) t->scaleText(factor, undoManager);
}

// ---- paths ------------------------------------------------------------------------------

draw::BezierPath Graphic::untransformedPath() const { return draw::BezierPath::rect(bounds_); }

static bool isAxisAligned(double rotation) { return std::fmod(rotation, 90.0) == 0; }

namespace {

draw::BezierPath pathOfElements(const std::vector<draw::PathElement>& elements) {
    draw::BezierPath p;
    p.reserve(elements.size());
    for (const draw::PathElement& e : elements) {
        switch (e.type) {
        case draw::PathElementType::MoveTo: p.moveTo(e.points[0]); break;
        case draw::PathElementType::LineTo: p.lineTo(e.points[0]); break;
        case draw::PathElementType::CurveTo: p.curveTo(e.points[2], e.points[0], e.points[1]); break;
        case draw::PathElementType::ClosePath: p.closePath(); break;
        }
    }
    return p;
}

// The subpaths of an outline of straight pieces: their points' elements,
// and whether they close.
struct TipsSubpath {
    std::size_t first, count;
    bool closed;
};

std::vector<TipsSubpath> tipsSubpaths(const std::vector<draw::PathElement>& elements) {
    std::vector<TipsSubpath> subpaths;
    const std::size_t n = elements.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && elements[j].type == draw::PathElementType::LineTo) ++j;
        const bool closed = j < n && elements[j].type == draw::PathElementType::ClosePath;
        subpaths.push_back({i, j - i, closed});
        i = closed ? j + 1 : j;
    }
    return subpaths;
}

// distance(a, b) <= 1e-9, without the square root where either coordinate
// alone is farther apart.
bool samePlace(draw::Point a, draw::Point b) {
    if (std::fabs(a.x - b.x) > 1e-9 || std::fabs(a.y - b.y) > 1e-9) return false;
    return draw::distance(a, b) <= 1e-9;
}

enum class TipsOutcome { Done, WholePlain, Escaped };

// The points round each mitred corner of snapped whose tip (halfWidth out)
// would reach beyond what the drawing bounds hold put back where plain has
// them, sweep after sweep in the order of the elements, until no corner
// does; WholePlain when a corner still does with its points put back. The
// snap moves each point by up to half a device pixel: beside a sharp
// corner with short sides that turns the corner by degrees (and a corner
// just past the miter limit may mitre), while the bounds hold the plain
// outline grown by margin and each of its tips grown by tipRoom. Each
// corner is judged by its own neighbourhood alone (the nearest points apart
// from it either way, on both outlines). Both outlines are of straight
// pieces, element for element alike; the joins are those
// BezierPath::miterCorners finds. keptPlain gets the elements put back.
// judged, when given, names the only corners judged, and movable the only
// points that may be put back (Escaped, snapped left part done, when
// another would be).
TipsOutcome putBackOverreachingTips(std::vector<draw::PathElement>& snapped, const std::vector<draw::PathElement>& original,
                                    const std::vector<TipsSubpath>& subpaths, double halfWidth, double margin,
                                    double tipRoom, std::vector<std::size_t>* keptPlain,
                                    const std::vector<char>* judged = nullptr, const std::vector<char>* movable = nullptr) {
    const double limit = draw::BezierPath::DefaultMiterLimit;
    auto at = [&](std::size_t i) -> draw::Point& { return snapped[i].points[0]; };
    auto was = [&](std::size_t i) { return original[i].points[0]; };
    auto unit = [](draw::Point v) { return v * (1 / std::hypot(v.x, v.y)); };
    auto within = [](draw::Point p, draw::Point c, double m) { return std::fabs(p.x - c.x) <= m && std::fabs(p.y - c.y) <= m; };
    bool escaped = false;
    auto putBack = [&](std::size_t i) {
        if (movable && !(*movable)[i]) {
            escaped = true;
            return false;
        }
        if (at(i) == was(i)) return false;
        at(i) = was(i);
        if (keptPlain) keptPlain->push_back(i);
        return true;
    };
    for (;;) {
        bool left = false, moved = false;
        for (const TipsSubpath& sp : subpaths) {
            // The nearest point apart from point k of the subpath one way
            // round (on the snapped or the plain outline): pieces shorter
            // than that join nothing.
            auto other = [&](std::size_t k, int way, bool snappedOne) -> std::optional<std::size_t> {
                const draw::Point here = snappedOne ? at(sp.first + k) : was(sp.first + k);
                for (std::size_t step = 1; step < sp.count; ++step) {
                    const long j = static_cast<long>(k) + way * static_cast<long>(step);
                    if (!sp.closed && (j < 0 || j >= static_cast<long>(sp.count))) return std::nullopt;
                    const long c = static_cast<long>(sp.count);
                    const std::size_t e = sp.first + static_cast<std::size_t>((j % c + c) % c);
                    if (!samePlace(snappedOne ? at(e) : was(e), here)) return e;
                }
                return std::nullopt;
            };
            for (std::size_t k = 0; k < sp.count; ++k) {
                const std::size_t i = sp.first + k;
                if (judged && !(*judged)[i]) continue;
                // A run of points at one place is one corner, taken at its last.
                const std::optional<std::size_t> after = other(k, 1, true), before = other(k, -1, true);
                if (!after || !before || sp.first + (k + 1) % sp.count != *after) continue;
                const draw::Point v = at(i), p = was(i);
                // Within the plain outline's margin however sharp (the plain
                // point lies inside the frame): no need to measure the join.
                const double moved0 = std::fmax(std::fabs(v.x - p.x), std::fabs(v.y - p.y));
                const double reach = (margin - moved0) / halfWidth;
                if (reach >= limit * (1 + 1e-6)) continue;
                const draw::Point d1 = v - at(*before), d2 = at(*after) - v;
                if (reach > 1) {
                    // The mitre's ratio is under reach while cos >= 2 / reach^2 - 1.
                    const double c0 = 2 / (reach * reach) - 1, dot = d1.x * d2.x + d1.y * d2.y;
                    const double l = (d1.x * d1.x + d1.y * d1.y) * (d2.x * d2.x + d2.y * d2.y);
                    if (c0 < 0 ? dot >= 0 || dot * dot <= c0 * c0 * l : dot >= 0 && dot * dot >= c0 * c0 * l) continue;
                }
                const std::optional<draw::BezierPath::MiterCorner> c =
                    draw::BezierPath::miterJoin(v, unit(d1), unit(d2), limit);
                if (!c) continue;
                const draw::Point tip = c->corner + c->toTip * halfWidth;
                if (within(tip, p, margin)) continue;
                // Or within the margin of the plain corner's own tip.
                const std::optional<std::size_t> plainAfter = other(k, 1, false), plainBefore = other(k, -1, false);
                if (plainAfter && plainBefore) {
                    const std::optional<draw::BezierPath::MiterCorner> pc =
                        draw::BezierPath::miterJoin(p, unit(p - was(*plainBefore)), unit(was(*plainAfter) - p), limit);
                    if (pc && within(tip, pc->corner + pc->toTip * halfWidth, tipRoom)) continue;
                }
                left = true;
                for (std::size_t e = *before;; e = sp.first + (e - sp.first + 1) % sp.count) {
                    moved |= putBack(e);
                    if (e == *after) break;
                }
                if (escaped) return TipsOutcome::Escaped;
            }
        }
        if (!left) return TipsOutcome::Done;
        if (!moved) return TipsOutcome::WholePlain;
    }
}

void sortUnique(std::vector<std::size_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The outline snapped to pixels with the points round each mitred corner
// whose tip would reach beyond what the drawing bounds hold put back where
// the plain outline has them (putBackOverreachingTips), at worst the plain
// outline. A change elsewhere on the outline leaves a corner drawn as it
// was. keptPlain, when given, gets the elements the snap moved that are
// drawn unmoved (pathOfTypeOnPixels); drawn, when given, the elements drawn
// (none: the plain outline's).
draw::BezierPath snappedTipsWithin(std::vector<draw::PathElement> snapped, const draw::BezierPath& plain,
                                   double halfWidth, double margin, double tipRoom, std::vector<std::size_t>* keptPlain,
                                   std::vector<draw::PathElement>* drawn = nullptr) {
    const std::vector<draw::PathElement>& original = plain.elements();
    const std::size_t n = snapped.size();
    if (drawn) drawn->clear();
    if (original.size() != n) return plain;
    const TipsOutcome outcome =
        putBackOverreachingTips(snapped, original, tipsSubpaths(snapped), halfWidth, margin, tipRoom, keptPlain);
    if (outcome == TipsOutcome::WholePlain) {
        // Drawn plain whole: every point the snap moved is unmoved.
        if (keptPlain)
            for (std::size_t i = 0; i < n; ++i)
                if (snapped[i].type != draw::PathElementType::ClosePath && !(snapped[i].points[0] == original[i].points[0]))
                    keptPlain->push_back(i);
    }
    if (keptPlain) sortUnique(*keptPlain);
    if (outcome == TipsOutcome::WholePlain) return plain;
    draw::BezierPath p = pathOfElements(snapped);
    if (drawn) *drawn = std::move(snapped);
    return p;
}

// snappedTipsWithin for the outline plain, from memo (the same for an
// outline whose points differ from plain's only where they moved since):
// the corners are judged again only round the moved points, in stretches
// whose ends hold points that were and are drawn snapped, unmoved, apart
// from their neighbours, so that what lies beyond went as it went before.
// Put back there as the whole outline would be; a stretch whose put-backs
// would reach its ends is widened. None when a stretch would take most of
// the outline, or the outline is drawn plain whole; else the elements drawn.
template <class Snap>
std::optional<std::vector<draw::PathElement>> snappedTipsNearChanges(const draw::BezierPath& plain,
                                                                     const Graphic::SnappedOutlineMemo& memo,
                                                                     const Snap& snap, std::vector<std::size_t>& keptPlain) {
    const std::vector<draw::PathElement>& now = plain.elements();
    const std::size_t n = now.size();
    if (memo.plain.size() != n || memo.drawn.size() != n) return std::nullopt;
    std::vector<std::size_t> changes;
    for (std::size_t i = 0; i < n; ++i) {
        if (now[i].type != memo.plain[i].type) return std::nullopt;
        if (now[i].type != draw::PathElementType::ClosePath && !(now[i].points[0] == memo.plain[i].points[0]))
            changes.push_back(i);
    }
    if (changes.size() > n / 4) return std::nullopt;
    const std::vector<draw::PathElement>& snapped = memo.drawn;
    if (changes.empty()) {
        keptPlain = memo.keptPlain;
        return snapped;
    }
    std::vector<char> changed(n, 0), wasKept(n, 0);
    for (const std::size_t i : changes) changed[i] = 1;
    for (const std::size_t i : memo.keptPlain) wasKept[i] = 1;
    const std::vector<TipsSubpath> subpaths = tipsSubpaths(snapped);
    // The subpath of each element.
    std::vector<std::size_t> subpathOf(n, 0);
    for (std::size_t s = 0; s < subpaths.size(); ++s)
        for (std::size_t k = 0; k < subpaths[s].count; ++k) subpathOf[subpaths[s].first + k] = s;
    for (std::size_t margin0 = 4; margin0 < n; margin0 *= 4) {
        std::vector<char> judged(n, 0);
        std::size_t count = 0;
        auto mark = [&](std::size_t i) {
            if (!judged[i]) ++count, judged[i] = 1;
        };
        bool whole = false;
        for (const std::size_t c : changes) {
            const TipsSubpath& sp = subpaths[subpathOf[c]];
            if (sp.count <= 2 * margin0 + 8) {
                whole = true;
                break;
            }
            const long k = static_cast<long>(c - sp.first), cnt = static_cast<long>(sp.count), m = static_cast<long>(margin0);
            for (long j = k - m; j <= k + m; ++j) {
                if (!sp.closed && (j < 0 || j >= cnt)) continue;
                mark(sp.first + static_cast<std::size_t>((j % cnt + cnt) % cnt));
            }
        }
        if (whole) return std::nullopt;
        // Drawn snapped before and now alike and unmoved, with no put-back;
        // and apart from the next point on both outlines.
        std::vector<char> quiet(n, 0), apartNext(n, 0);
        for (const TipsSubpath& sp : subpaths)
            for (std::size_t k = 0; k < sp.count; ++k) {
                const std::size_t i = sp.first + k, j = sp.first + (k + 1 == sp.count ? 0 : k + 1);
                quiet[i] = !changed[i] && !wasKept[i];
                apartNext[i] = !samePlace(snapped[i].points[0], snapped[j].points[0]) &&
                               !samePlace(now[i].points[0], now[j].points[0]);
            }
        for (const TipsSubpath& sp : subpaths) {
            const long cnt = static_cast<long>(sp.count);
            // The element at position k of the subpath (none past an open end).
            auto at = [&](long k) -> long {
                if (sp.closed) return k < 0 ? k + cnt : k >= cnt ? k - cnt : k;
                return k < 0 || k >= cnt ? -1 : k;
            };
            auto isQuiet = [&](long k) { return (k = at(k)) < 0 || quiet[sp.first + static_cast<std::size_t>(k)]; };
            // Points k and k + 1 apart (or one of them past an open end).
            auto isApart = [&](long k) {
                const long a0 = at(k), a1 = at(k + 1);
                return a0 < 0 || a1 < 0 || apartNext[sp.first + static_cast<std::size_t>(a0)];
            };
            auto judgedAt = [&](long k) { return (k = at(k)) < 0 || judged[sp.first + static_cast<std::size_t>(k)]; };
            // Each end of a stretch: two points either side of it quiet and
            // apart from their neighbours there; else the stretch grows.
            for (long k = 0; k < cnt && count < n / 2; ++k) {
                if (!judged[sp.first + static_cast<std::size_t>(k)]) continue;
                // Its end after k.
                for (long e = k; !judgedAt(e + 1) && count < n / 2; ++e) {
                    if (isQuiet(e - 1) && isQuiet(e) && isQuiet(e + 1) && isQuiet(e + 2) && isApart(e - 1) && isApart(e) &&
                        isApart(e + 1))
                        break;
                    mark(sp.first + static_cast<std::size_t>(at(e + 1)));
                }
                // Its end before k.
                for (long e = k; !judgedAt(e - 1) && count < n / 2; --e) {
                    if (isQuiet(e + 1) && isQuiet(e) && isQuiet(e - 1) && isQuiet(e - 2) && isApart(e - 2) && isApart(e - 1) &&
                        isApart(e))
                        break;
                    mark(sp.first + static_cast<std::size_t>(at(e - 1)));
                }
            }
        }
        if (count >= n / 2) return std::nullopt;
        // Points that may be put back: two in from a stretch's ends.
        std::vector<char> movable(n, 0);
        for (const TipsSubpath& sp : subpaths) {
            const long cnt = static_cast<long>(sp.count);
            auto judgedAt = [&](long k) {
                if (sp.closed) k = k < 0 ? k + cnt : k >= cnt ? k - cnt : k;
                else if (k < 0 || k >= cnt) return true;
                return judged[sp.first + static_cast<std::size_t>(k)] != 0;
            };
            for (long k = 0; k < cnt; ++k)
                movable[sp.first + static_cast<std::size_t>(k)] =
                    judgedAt(k) && judgedAt(k - 1) && judgedAt(k - 2) && judgedAt(k + 1) && judgedAt(k + 2);
        }
        std::vector<draw::PathElement> trial = snapped;
        for (std::size_t i = 0; i < n; ++i)
            if (judged[i] && now[i].type != draw::PathElementType::ClosePath) trial[i].points[0] = snap(now[i].points[0]);
        std::vector<std::size_t> putBack;
        const TipsOutcome outcome =
            putBackOverreachingTips(trial, now, subpaths, memo.halfWidth, memo.margin, memo.tipRoom, &putBack, &judged, &movable);
        if (outcome == TipsOutcome::WholePlain) return std::nullopt;
        if (outcome == TipsOutcome::Escaped) continue;
        keptPlain.clear();
        for (const std::size_t i : memo.keptPlain)
            if (!judged[i]) keptPlain.push_back(i);
        keptPlain.insert(keptPlain.end(), putBack.begin(), putBack.end());
        sortUnique(keptPlain);
        return trial;
    }
    return std::nullopt;
}

}  // namespace

// The least width and height on the target, in device pixels, of an outline
// snapped with its mitred tips kept within the drawing bounds.
constexpr double kSnappedTipsFromPixels = 2;
// Where a device pixel spans four points or more, such an outline is drawn
// unsnapped whole too.
constexpr double kSnappedTipsFromPixelsPerPoint = 0.25;

draw::BezierPath Graphic::pathOfType(int type, double lineWidth, const draw::Context* context, double backingScale,
                                     double cornerRadius, bool defuzz) const {
    (void)backingScale;  // the context knows its device scale
    if (!context) return pathOfTypeOnPixels(type, lineWidth, nullptr, cornerRadius, defuzz);
    const draw::PixelGrid grid = context->pixelGrid();
    return pathOfTypeOnPixels(type, lineWidth, &grid, cornerRadius, defuzz);
}

draw::BezierPath Graphic::pathOfTypeOnPixels(int type, double lineWidth, const draw::PixelGrid* grid, double cornerRadius,
                                             bool defuzz, std::vector<std::size_t>* keptPlain,
                                             SnappedOutlineMemo* memo) const {
    if (keptPlain) keptPlain->clear();
    draw::BezierPath p;
    if (cornerRadius > 0 && hasRectangularOutline() && !isConsideredALine()) {
        // A rectangular outline with rounded corners.
        p = draw::BezierPath::roundedRect(bounds_, cornerRadius, cornerRadius);
    } else {
        p = untransformedPath();
    }
    if (rotation_ != 0 || flippedH_ || flippedV_) p.transform(transform());
    bool hasCurves = false;
    for (const auto& e : p.elements()) hasCurves |= e.type == draw::PathElementType::CurveTo;
    bool remembered = false;
    // Only outlines of straight segments are snapped: moving the ends of a
    // curve would bend it.
    if (defuzz && grid && isAxisAligned(rotation_) && !hasCurves) {
        // Snap straight axis-aligned segments so the stroke covers whole
        // pixels of the target (on a 2x screen, each of its pixels).
        const draw::AffineTransform& toDevice = grid->toPixels;
        auto inv = toDevice.inverted();
        const draw::StrokeOnPixels snap = grid->strokeOnPixels(lineWidth);
        if (inv && lineWidth > 0) {
            // AffineTransform::transformPoint's sums, written out: a long
            // outline's points are snapped at every step of a point drag.
            const draw::AffineTransform& f = toDevice;
            const draw::AffineTransform& back = *inv;
            auto snapPoint = [&](draw::Point q) -> draw::Point {
                const double dx = snap(f.a * q.x + f.c * q.y + f.tx), dy = snap(f.b * q.x + f.d * q.y + f.ty);
                return {back.a * dx + back.c * dy + back.tx, back.b * dx + back.d * dy + back.ty};
            };
            auto snapAll = [&] {
                std::vector<draw::PathElement> snapped = p.elements();
                for (draw::PathElement& e : snapped)
                    if (e.type != draw::PathElementType::CurveTo && e.type != draw::PathElementType::ClosePath)
                        e.points[0] = snapPoint(e.points[0]);
                return snapped;
            };
            // A rectangle's corners stay right angles, their tips within
            // the stroke's margin; other outlines' mitres are kept within
            // the tips the drawing bounds measure.
            const StrokeStyleElement* s = stroke_.get();
            if (s && s->draws() && s->lineJoin() == draw::LineJoinStyle::Miter && s->drawnLineWidth() > 0 &&
                !hasRectangularOutline() && outlineMayHaveCorners()) {
                // Under a few device pixels either way, where the snap moves
                // points by a share of the outline itself, it is drawn
                // unsnapped whole rather than partly put back.
                // So it is where a device pixel spans several points (a small
                // picture of a large drawing): the snap moves points by a
                // share of a sharp corner's sides there, turning its mitre.
                const draw::Rect b = p.bounds();
                const draw::Point o = toDevice.transformPoint(b.origin), e = toDevice.transformPoint({b.maxX(), b.maxY()});
                if (std::fabs(e.x - o.x) >= kSnappedTipsFromPixels && std::fabs(e.y - o.y) >= kSnappedTipsFromPixels &&
                    grid->pixelScale > kSnappedTipsFromPixelsPerPoint) {
                    const double halfWidth = boundsHalfWidth(*s), margin = strokeOutset() + 1, tipRoom = tipMargin(*s);
                    // A long outline redone where it changed since the last one.
                    const bool remembers = memo && p.elementCount() >= SnappedOutlineMemo::kFromElements;
                    std::optional<std::vector<draw::PathElement>> near;
                    std::vector<std::size_t> kept;
                    if (remembers && memo->valid && memo->grid == *grid && memo->lineWidth == lineWidth &&
                        memo->halfWidth == halfWidth && memo->margin == margin && memo->tipRoom == tipRoom)
                        near = snappedTipsNearChanges(p, *memo, snapPoint, kept);
                    if (near) {
                        // The same elements as memo's where the points did not move.
                        const std::vector<draw::PathElement>& now = p.elements();
                        for (std::size_t i = 0; i < now.size(); ++i)
                            if (!(now[i] == memo->plain[i])) memo->plain[i] = now[i];
                        p = pathOfElements(*near);
                        memo->drawn = std::move(*near);
                        memo->keptPlain = kept;
                        ++memo->redoneNear;
                        remembered = true;
                    } else {
                        std::vector<draw::PathElement> drawn, plain;
                        if (remembers) plain = p.elements();
                        p = snappedTipsWithin(snapAll(), p, halfWidth, margin, tipRoom, &kept, remembers ? &drawn : nullptr);
                        if (remembers && !drawn.empty()) {
                            memo->plain = std::move(plain);
                            memo->drawn = std::move(drawn);
                            memo->keptPlain = kept;
                            memo->grid = *grid;
                            memo->lineWidth = lineWidth;
                            memo->halfWidth = halfWidth;
                            memo->margin = margin;
                            memo->tipRoom = tipRoom;
                            remembered = true;
                        }
                    }
                    if (keptPlain) keptPlain->swap(kept);
                } else if (keptPlain) {
                    // Drawn plain whole: every point the snap moved is unmoved.
                    const std::vector<draw::PathElement> snapped = snapAll();
                    const std::vector<draw::PathElement>& plain = p.elements();
                    for (std::size_t i = 0; i < snapped.size() && i < plain.size(); ++i)
                        if (snapped[i].type != draw::PathElementType::ClosePath && !(snapped[i].points[0] == plain[i].points[0]))
                            keptPlain->push_back(i);
                }
            } else {
                p = pathOfElements(snapAll());
            }
        }
    }
    if (memo) memo->valid = remembered;
    if (type == 2) {
        auto s = strokeStyle();
        if (s) s->applyToPath(p);
        p.setLineWidth(lineWidth);
    }
    return p;
}

// The outline in canvas coordinates with neither snapping nor stroke settings, so it does not
// depend on where it is drawn.
draw::BezierPath Graphic::solidPath() const {
    draw::BezierPath p = untransformedPath();
    if (rotation_ != 0 || flippedH_ || flippedV_) p.transform(transform());
    return p;
}

// ---- drawing ------------------------------------------------------------------------------

void Graphic::drawWithViewSettings(draw::Context& context, const ZDDrawingViewProperties& properties) const {
    assertOnDocumentThread();
    // The shadow goes first so that the graphic is painted over it.
    if (properties.drawShadows) drawShadow(context, properties);
    drawWithViewSettingsAndNoShadow(context, properties);
}

void Graphic::drawWithViewSettingsAndNoShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const {
    assertOnDocumentThread();
    // Whatever drawGraphic does to the context's state is undone before the selection and
    // highlight are drawn on top.
    context.saveGState();
    drawGraphic(context, properties);
    context.restoreGState();
    if (properties.drawSelection && properties.graphicIsSelected(*this)) drawSelection(context, properties);
    if (properties.highlightGraphic == this) {
        draw::BezierPath h = selectionHighlightPath();
        // Dividing by the zoom keeps the highlight 3 device pixels wide at any scale: 1.5 points
        // at 2 pixels per point. The floor of 0.01 prevents a division by zero.
        h.setLineWidth(3 / std::fmax(properties.pixelsPerPoint, 0.01));
        context.stroke(h, properties.highlightColor);
    }
}

void Graphic::drawShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const {
    drawShadowAtLevel(context, properties, 1);
}

void Graphic::drawShadowAtLevel(draw::Context&, const ZDDrawingViewProperties&, int) const {}

void Graphic::drawGraphic(draw::Context& context, const ZDDrawingViewProperties& properties) const {
    auto s = strokeStyle();
    // Tests the style's own width, before any widening. A stroke of width 0 therefore stays
    // undrawn instead of being raised to the thinnest line.
    if (!s || !s->draws() || s->drawnLineWidth() <= 0) return;
    draw::BezierPath p = pathOfType(2, properties.strokeWidth(s->drawnLineWidth()), &context, properties.backingScale,
                                    s->cornerRadius(), properties.defuzz);
    context.stroke(p, s->color());
}

// Follows the bounds rather than the outline, so by default the selection of a non-rectangular
// shape shows as its turned box.
draw::BezierPath Graphic::selectionHighlightPath() const {
    draw::BezierPath p = draw::BezierPath::rect(bounds_);
    if (rotation_ != 0 || flippedH_ || flippedV_) p.transform(transform());
    return p;
}

// The index is the knob number. Entry 0 is the centre and 1 to 8 run round the box from the corner
// with the smallest x and y, odd numbers being corners and even ones edge middles. Loops over the
// knobs start at 1 to leave out the centre, and pointForKnob relies on the same numbering.
std::vector<draw::Point> Graphic::resizeKnobPoints() const {
    const draw::Rect& b = bounds_;
    double x0 = b.minX(), x1 = b.midX(), x2 = b.maxX(), y0 = b.minY(), y1 = b.midY(), y2 = b.maxY();
    std::vector<draw::Point> pts = {{x1, y1}, {x0, y0}, {x0, y1}, {x0, y2}, {x1, y2},
                                    {x2, y2}, {x2, y1}, {x2, y0}, {x1, y0}};
    // The knobs turn with the graphic but are not mirrored by a flip: knob 6
    // stays on the right edge, the one it resizes.
    if (rotation_ != 0) {
        const draw::Point c = center();
        draw::AffineTransform t = draw::AffineTransform::translation(c.x, c.y);
        t.rotateDegrees(rotation_);
        t.translate(-c.x, -c.y);
        for (auto& p : pts) p = t.transformPoint(p);
    }
    return pts;
}

// The outline is one device pixel wide at any zoom. Presentation mode keeps it but leaves out the
// handles.
void Graphic::drawSelection(draw::Context& context, const ZDDrawingViewProperties& properties) const {
    double ppp = std::fmax(properties.pixelsPerPoint, 0.01);
    draw::BezierPath h = selectionHighlightPath();
    h.setLineWidth(1 / ppp);
    context.stroke(h, properties.selectionColor);
    if (!properties.presentationMode) drawHandles(context, properties);
}

namespace {

struct KnobPainter {
    knobdrawing::KnobPen pen;
    double ppp, size;
    draw::Color color;
    void square(draw::Point p) const { pen.square(p, size, color, draw::Color::whiteColor()); }
};

KnobPainter knobPainter(draw::Context& context, const ZDDrawingViewProperties& properties, bool locked) {
    const double ppp = std::fmax(properties.pixelsPerPoint, 0.01);
    return {knobdrawing::KnobPen(context, ppp), ppp, properties.knobSize / ppp,
            locked ? draw::Color::grayColor() : properties.selectionColor};
}

// Whether anything drawn inside a knob's box may show, for the many knobs
// of one graphic: the drawn rectangles are sorted into bands of rows once,
// and each box is tested only against those in its bands, with the same
// answer as ZDDrawingViewProperties::mayShow.
class KnobShowTest {
public:
    explicit KnobShowTest(const ZDDrawingViewProperties& properties) : properties_(properties) {
        const std::vector<draw::Rect>* rects = properties.drawnRects;
        if (!rects || rects->size() < 8) return;
        double y0 = INFINITY, y1 = -INFINITY;
        for (const draw::Rect& d : *rects) {
            if (!finite(d)) return;  // tested one by one, as they always were
            if (d.isEmpty()) continue;
            y0 = std::min(y0, d.minY());
            y1 = std::max(y1, d.maxY());
        }
        if (!(y1 > y0)) return;
        top_ = y0;
        bottom_ = y1;
        bandHeight_ = (y1 - y0) / kBands;
        bands_.resize(kBands);
        for (std::size_t i = 0; i < rects->size(); ++i) {
            const draw::Rect& d = (*rects)[i];
            if (d.isEmpty()) continue;
            for (std::size_t b = band(d.minY()), last = band(d.maxY()); b <= last; ++b) bands_[b].push_back(i);
        }
        binned_ = true;
    }

    bool operator()(const draw::Rect& r) const {
        if (!binned_ || !finite(r)) return properties_.mayShow(r);
        if (r.isEmpty() || r.maxY() <= top_ || r.minY() >= bottom_) return false;
        const std::vector<draw::Rect>& rects = *properties_.drawnRects;
        for (std::size_t b = band(r.minY()), last = band(r.maxY()); b <= last; ++b)
            for (std::size_t i : bands_[b])
                if (draw::intersectsRect(rects[i], r)) return true;
        return false;
    }

private:
    static constexpr std::size_t kBands = 64;
    static bool finite(const draw::Rect& r) {
        return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
               std::isfinite(r.size.height);
    }
    // Rows are sorted into bands by a rising function of y, so that two
    // ranges of rows that share a row share a band.
    std::size_t band(double y) const {
        const double b = std::floor((y - top_) / bandHeight_);
        return b <= 0 ? 0 : b >= double(kBands - 1) ? kBands - 1 : static_cast<std::size_t>(b);
    }

    const ZDDrawingViewProperties& properties_;
    bool binned_ = false;
    double top_ = 0, bottom_ = 0, bandHeight_ = 1;
    std::vector<std::vector<std::size_t>> bands_;
};

}  // namespace

void Graphic::drawHandles(draw::Context& context, const ZDDrawingViewProperties& properties) const {
    drawResizeKnobs(context, properties);
    drawHandleKnobs(context, properties, true, true);
}

void Graphic::drawResizeKnobs(draw::Context& context, const ZDDrawingViewProperties& properties) const {
    // A line's resize knobs are its points, drawn as its handles.
    if (isLineGraphic()) return;
    const KnobPainter k = knobPainter(context, properties, locked_);
    auto pts = resizeKnobPoints();
    // Half the knob plus two device pixels, a margin that keeps knobs on the edge of the redrawn
    // area from being skipped while their antialiased border still shows there.
    const double reach = k.size / 2 + 2 / k.ppp;
    for (std::size_t i = 1; i < pts.size(); ++i)
        if (properties.mayShow({pts[i].x - reach, pts[i].y - reach, 2 * reach, 2 * reach})) k.square(pts[i]);
}

void Graphic::drawHandleKnobs(draw::Context& context, const ZDDrawingViewProperties& properties, bool points,
                              bool adjust) const {
    if (locked_) return;
    const KnobPainter k = knobPainter(context, properties, locked_);
    const double ppp = k.ppp, size = k.size;
    const draw::Color color = k.color;
    auto handles = handleKnobs();
    // Each control point's own point, looked up by knob number.
    const ZDPointKnobIndex pointKnobs = points ? ZDPointKnobIndex(handles) : ZDPointKnobIndex();
    auto pointOfKnob = [&](int number) { return pointKnobs.find(number); };
    // A knob reaches at most this far from its point (the diamond's corners
    // and the square's edge, a pixel of antialiasing beyond).
    const double reach = size * 0.6 + 2 / ppp;
    const KnobShowTest mayShow(properties);
    auto knobMayShow = [&](draw::Point p) { return mayShow({p.x - reach, p.y - reach, 2 * reach, 2 * reach}); };
    for (const auto& [knob, p] : handles) {
        switch (knob.knobType) {
        case ZDKnob::FirstControlKnob:
        case ZDKnob::SecondControlKnob: {
            if (!points) break;
            if (properties.drawnRects) {
                // Its arm runs from its point: the box of both ends.
                const draw::Point* own = pointOfKnob(knob.knobNumber);
                const draw::Point from = own ? *own : p;
                const draw::Rect armBox = draw::insetRect(
                    draw::Rect{std::min(from.x, p.x), std::min(from.y, p.y), std::fabs(from.x - p.x), std::fabs(from.y - p.y)},
                    -reach, -reach);
                if (!mayShow(armBox)) break;
            }
            // A dot on a thin line to the point it belongs to.
            // A handle on its point has no arm (a butt-capped line of no length draws nothing).
            if (const draw::Point* own = pointOfKnob(knob.knobNumber); own && !(*own == p)) {
                draw::BezierPath arm = draw::BezierPath::line(*own, p);
                arm.setLineWidth(1 / ppp);
                context.stroke(arm, color);
            }
            k.pen.dot(p, size * 0.7, color);
            break;
        }
        case ZDKnob::AdjustKnob: {
            if (!adjust || !knobMayShow(p)) break;
            draw::BezierPath diamond = draw::BezierPath::polygon(
                {{p.x, p.y - size * 0.6}, {p.x + size * 0.6, p.y}, {p.x, p.y + size * 0.6}, {p.x - size * 0.6, p.y}}, true);
            context.fill(diamond, draw::Color::calibratedRGB(1, 0.8, 0, 1));
            diamond.setLineWidth(1 / ppp);
            context.stroke(diamond, color);
            break;
        }
        default:
            if (points && knobMayShow(p)) k.square(p);
            break;
        }
    }
}

// ---- hit testing ----------------------------------------------------------------------------

bool Graphic::isHitByPoint(draw::Point p, double padding, bool) const {
    // A cheap rejection before the outline is built. The box is grown by the stroke's reach as
    // well as the padding, or clicks on the outer part of a thick stroke would be lost.
    if (!draw::pointInRect(p, draw::insetRect(frame(), -padding - strokeOutset(), -padding - strokeOutset()))) return false;
    // The point is carried back into the unrotated space of the outline, which spares transforming
    // the whole path. Rotations and flips keep distances, so the padding means the same there.
    draw::Point local = inverseTransform().transformPoint(p);
    draw::BezierPath path = untransformedPath();
    if (auto s = strokeStyle(); s && s->draws()) path.setLineWidth(s->lineWidth());
    else path.setLineWidth(0);
    return path.isStrokeHitByPoint(local, padding);
}

Graphic* Graphic::hitGraphic(draw::Point p, double padding, bool clickThrough) {
    return isHitByPoint(p, padding, clickThrough) ? this : nullptr;
}

TextArea* Graphic::textAreaAtPoint(draw::Point) const { return nullptr; }

// Each knob accepts points within a square of 4 canvas points to each side, multiplied by the
// scale: a scale of 0.5 accepts 2. Scales that are not positive count as 1. Where knobs overlap on
// a tiny graphic the lowest number wins, and -1 means none was hit.
int Graphic::knobUnderPoint(draw::Point p, double knobScale) const {
    double half = 4.0 * (knobScale > 0 ? knobScale : 1);
    auto pts = resizeKnobPoints();
    for (std::size_t i = 1; i < pts.size(); ++i)
        if (std::fabs(p.x - pts[i].x) <= half && std::fabs(p.y - pts[i].y) <= half) return static_cast<int>(i);
    return -1;
}

// Knob 0 and numbers out of range give the centre, so a result of -1 from knobUnderPoint can be
// passed in without harm.
draw::Point Graphic::pointForKnob(int knob) const {
    auto pts = resizeKnobPoints();
    if (knob < 1 || knob >= static_cast<int>(pts.size())) return center();
    return pts[static_cast<std::size_t>(knob)];
}

void Graphic::addFlattenedGraphics(std::vector<Graphic*>& out) { out.push_back(this); }

// ---- archiving ---------------------------------------------------------------------------------

fnd::Value rectPropertyList(const draw::Rect& r) { return fnd::Value(fnd::stringFromRect(draw::toValue(r))); }

// Anything other than a well-formed string of finite numbers yields the fallback, so a damaged
// entry cannot bring NaN into the geometry.
draw::Rect rectFromPropertyList(const fnd::Value& v, const draw::Rect& fallback) {
    fnd::RectValue rv;
    if (!v.isString() || !fnd::rectFromString(v.stringValue(), rv)) return fallback;
    draw::Rect r = draw::rectFromValue(rv);
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
        return fallback;
    return r;
}

fnd::Value pointPropertyList(draw::Point p) { return fnd::Value(fnd::stringFromPoint(draw::toValue(p))); }

draw::Point pointFromPropertyList(const fnd::Value& v, draw::Point fallback) {
    fnd::PointValue pv;
    if (!v.isString() || !fnd::pointFromString(v.stringValue(), pv)) return fallback;
    if (!std::isfinite(pv.x) || !std::isfinite(pv.y)) return fallback;
    return draw::pointFromValue(pv);
}

// Many entries are written just when they differ from what loadPropertyListRepresentation assumes
// in their absence, for example no rotation, or connections allowed. A default changed on one side
// must be changed on the other, or existing lists will read differently.
fnd::Value Graphic::propertyListRepresentation(PropertyListExportContext* context) const {
    assertOnDocumentThread();
    fnd::Value v{fnd::Dictionary{}};
    v.set("Class", className());
    // Graphics that others connect to always carry an identifier.
    if (uniqueID_ == 0 && !connections_.empty()) const_cast<Graphic*>(this)->getUID();
    if (uniqueID_ != 0) v.set("ID", uniqueID_);
    v.set("Bounds", rectPropertyList(bounds_));
    if (rotation_ != 0) v.set("Rotation", rotation_);
    if (flippedH_) v.set("FlippedHorizontally", true);
    if (flippedV_) v.set("FlippedVertically", true);
    if (locked_) v.set("Locked", true);
    if (isCanvasBackground_) v.set("CanvasBackground", true);
    if (maintainAspect_) v.set("MaintainAspectRatio", true);
    if (scaling_ != 0) v.set("ScalingOptions", scaling_);
    if (!allowConnections_) v.set("AllowConnections", false);
    if (!allowConnectionsToBeMade_) v.set("AllowConnectionsToBeMade", false);
    if (labelConnection_) v.set("LabelConnection", connectionPropertyList(*labelConnection_, true));
    if (flags_ != 0) v.set("Flags", static_cast<long long>(flags_));
    if (notes_) v.set("Notes", TextArea::attributedStringPropertyList(*notes_));
    if (userData_.isDictionary()) v.set("UserData", userData_);
    if (!name_.empty()) v.set("Name", name_);
    if (link_) v.set("Link", link_->propertyListRepresentation(context));
    StyleDictionary styles;
    addStyle(strokeStyle(), styles);
    // Groups write no style of their own.
    if (!isGroup()) v.set("Style", styleDictionaryPropertyList(styles));
    return v;
}

void Graphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                             bool preserveUniqueID) {
    long archivedID = plist["ID"].integerValue(0);
    if (context && archivedID != 0) context->registerGraphic(this, archivedID);
    uniqueID_ = preserveUniqueID ? archivedID : 0;
    bounds_ = rectFromPropertyList(plist["Bounds"], {0, 0, 0, 0}).standardized();
    double rot = plist["Rotation"].realValue(0);
    rotation_ = std::isfinite(rot) ? std::fmod(rot, 360.0) : 0;
    if (rotation_ < 0) rotation_ += 360;
    flippedH_ = plist["FlippedHorizontally"].boolValue(false);
    flippedV_ = plist["FlippedVertically"].boolValue(false);
    locked_ = plist["Locked"].boolValue(false);
    isCanvasBackground_ = plist["CanvasBackground"].boolValue(false);
    maintainAspect_ = plist["MaintainAspectRatio"].boolValue(false);
    {
        long long so = plist["ScalingOptions"].integerValue(maintainAspect_ ? 1 : 0);
        scaling_ = so >= 0 && so <= 4 ? int(so) : 0;
    }
    allowConnections_ = plist["AllowConnections"].boolValue(true);
    allowConnectionsToBeMade_ = plist["AllowConnectionsToBeMade"].boolValue(true);
    if (const fnd::Value* label = plist.find("LabelConnection"))
        readConnectionLater(*label, context, *this, [](Graphic& g, std::shared_ptr<Connection> c) {
            g.disallowNotifications();
            g.setLabelConnection(std::move(c), nullptr);
            g.allowNotifications();
        });
    flags_ = static_cast<unsigned>(plist["Flags"].integerValue(0));
    if (const fnd::Value* found = plist.find("Notes")) {
        const fnd::Value& n = *found;
        draw::AttributedString notes =
            n.isString() ? draw::AttributedString::fromPlainText(n.stringValue()) : TextArea::attributedStringFromPropertyList(n);
        if (!notes.empty()) notes_ = notes;
    }
    if (const fnd::Value* user = plist.find("UserData"); user && user->isDictionary()) userData_ = *user;
    name_ = plist["Name"].stringValue();
    if (const fnd::Value* link = plist.find("Link")) link_ = Link::fromPropertyList(*link);
    const fnd::Value& style = plist["Style"];
    if (const fnd::Value* stroke = style.find(StrokeElementName)) {
        auto s = StrokeStyleElement::fromPropertyList(*stroke);
        stroke_ = s;
    } else if (style.isDictionary()) {
        stroke_ = nullptr;
    }
}

// The second phase of reading, to be run once the graphics and canvases that links may point to
// have been read. Without a context the links are left alone, but the cached layout is still
// dropped, since loading changed the fields without notices.
void Graphic::restoreFromArchiveWithContext(PropertyListImportContext* context) {
    if (context) {
        restoreArchivedLayerActionLink(context);
        restoreArchivedJump(context->models(), context);
    }
    resetPath();
}

// A jump that already knows its graphic keeps it. Otherwise the archived identifier is looked up
// on the canvas with the jump's index, or on the one being read when the index is negative or
// there are no canvases. An index past the end finds no graphic, and restore is then called with a
// null target.
void Graphic::restoreArchivedJump(const std::vector<ZDModel*>& models, const PropertyListImportContext* context) {
    if (!link_ || !link_->documentJump()) return;
    auto& jump = *link_->documentJump();
    Graphic* target = jump.graphic();
    if (!target && context && jump.graphicUniqueID() != 0) {
        // The jump's graphic is on the canvas it names; without one (a
        // graphic copied on its own), on the canvas being read.
        long index = jump.modelIndex();
        if (index >= 0 && static_cast<std::size_t>(index) < models.size())
            target = context->graphicForArchivedUniqueID(models[static_cast<std::size_t>(index)], jump.graphicUniqueID());
        else if (index < 0 || models.empty())
            target = context->graphicForArchivedUniqueID(jump.graphicUniqueID());
    }
    jump.restore(models, target);
}

void Graphic::restoreArchivedLayerActionLink(PropertyListImportContext* context) {
    if (!link_ || !link_->layersActionLink()) return;
    // A graphic not yet placed in a canvas has no model of its own, so the model being read stands
    // in for it.
    ZDModel* m = model();
    if (!m && context) m = context->model();
    link_->layersActionLink()->bindLayersInModel(m);
}

// Writes the graphic to a property list and reads it back. The result has no owner, shares the
// original's images, and gets an identifier of its own when asked. Null is returned if the list
// cannot be turned into a graphic.
std::shared_ptr<Graphic> Graphic::copy() const {
    PropertyListExportContext out;
    fnd::Value plist = propertyListRepresentation(&out);
    PropertyListImportContext in;
    // The images must be known to the importing side before the list is read, because the list can
    // refer to them by identifier alone.
    for (const auto& ref : out.imageReferences()) in.setImageReference(ref, ref ? ref->identifier() : 0);
    auto g = graphicWithPropertyListRepresentation(plist, &in, false);
    if (g) {
        in.finishModelImport();
        g->restoreFromArchiveWithContext(&in);
    }
    return g;
}

namespace {
struct Registry {
    // Shared by readers: every graphic read looks its class up, on as many
    // threads as build a drawing at once.
    std::shared_mutex mutex;
    std::map<std::string, Graphic::Factory, std::less<>> factories;
};

Registry& registry() {
    // Set up once, on first use, which the language makes safe across threads. The object is never
    // destroyed, so it remains usable while other statics are being torn down at exit.
    static Registry* r = [] {
        auto* reg = new Registry;
        reg->factories["SolidGraphic"] = [] { return std::make_shared<SolidGraphic>(); };
        reg->factories["ShapedGraphic"] = [] { return std::make_shared<ShapedGraphic>(); };
        reg->factories["ConnectedGraphic"] = [] { return std::make_shared<ConnectedGraphic>(); };
        reg->factories["LineGraphic"] = [] { return std::make_shared<LineGraphic>(); };
        reg->factories["Group"] = [] { return std::make_shared<Group>(); };
        reg->factories["Subgraph"] = [] { return std::make_shared<Subgraph>(); };
        reg->factories["TableGroup"] = [] { return std::make_shared<TableGroup>(); };
        return reg;
    }();
    return *r;
}
}  // namespace

void Graphic::registerGraphicClass(const std::string& className, Factory factory) {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    r.factories[className] = std::move(factory);
}

bool Graphic::isGraphicClassRegistered(std::string_view className) {
    auto& r = registry();
    std::shared_lock lock(r.mutex);
    return r.factories.find(className) != r.factories.end();
}

std::shared_ptr<Graphic> Graphic::graphicWithPropertyListRepresentation(const fnd::Value& plist,
                                                                        PropertyListImportContext* context,
                                                                        bool preserveUniqueID) {
    if (!plist.isDictionary()) {
        if (context) context->addError("A graphic entry is not a dictionary.");
        return nullptr;
    }
    const std::string& cls = plist["Class"].stringValue();
    Factory factory;
    {
        auto& r = registry();
        std::shared_lock lock(r.mutex);
        auto it = r.factories.find(cls);
        if (it != r.factories.end()) factory = it->second;
    }
    if (!factory) {
        if (context) context->addError("Unknown graphic class “" + cls + "”.");
        return nullptr;
    }
    std::shared_ptr<Graphic> g = factory();
    if (!g) return nullptr;
    g->disallowNotifications();
    g->loadPropertyListRepresentation(plist, context, preserveUniqueID);
    g->allowNotifications();
    return g;
}
