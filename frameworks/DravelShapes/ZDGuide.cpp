/*
 * Works out the line segments each kind of guide shows, and strokes them. Drawing and bounds are
 * shared in ZDGuide and go through the virtual lines, so a subclass mostly supplies its segments
 * and its own test of similarity. For position guides, modifyBasedOnOtherGuides has to run before
 * lines if the drawn line is to follow movement on the other axis. Coordinates are the canvas's,
 * with y growing downward.
 */
#include "DravelShapes/ZDGuide.h"

#include <algorithm>
#include <cmath>

#include "draw/Context.h"

namespace {

constexpr double kSamePlace = 0.5;  // guides this close count as the same

bool verticalSegment(const ZDGuideSegment& s) { return s.from.x == s.to.x; }

}  // namespace

ZDGuide::~ZDGuide() = default;

void ZDGuide::addGraphic(const void* id, const draw::Rect& frame) {
    // A graphic's identity is recorded once, with the first frame given. Entries with a null id
    // cannot be told apart, so they are all kept.
    for (const ZDGuideGraphic& g : graphics_)
        if (g.id == id && id) return;
    graphics_.push_back({id, frame});
}

std::vector<ZDGuideSegment> ZDGuide::lines(const draw::Rect&) const { return {}; }

void ZDGuide::modifyBasedOnOtherGuides(const std::vector<std::shared_ptr<ZDGuide>>&) {}

bool ZDGuide::isSimilarToGuide(const ZDGuide& other) const {
    return kind_ == other.kind_ && vertical_ == other.vertical_ &&
           draw::nearlyEqual(delta_, other.delta_, kSamePlace);
}

// Compares the lists pairwise by index, so the same guides in another order count as different.
// Two nulls at the same index match.
bool ZDGuide::isSimilarToGuides(const std::vector<std::shared_ptr<ZDGuide>>& a,
                                const std::vector<std::shared_ptr<ZDGuide>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i] || !b[i]) {
            if (a[i] != b[i]) return false;
            continue;
        }
        if (!a[i]->isSimilarToGuide(*b[i])) return false;
    }
    return true;
}

draw::Rect ZDGuide::drawingBoundsWithLineWidth(double lineWidth, const draw::Rect& visibleRect) const {
    std::optional<draw::Rect> bounds;
    for (const ZDGuideSegment& s : lines(visibleRect)) {
        draw::Rect r{std::min(s.from.x, s.to.x), std::min(s.from.y, s.to.y), std::fabs(s.to.x - s.from.x),
                     std::fabs(s.to.y - s.from.y)};
        bounds = bounds ? draw::unionRect(*bounds, r) : r;
        if (!bounds->size.width && !bounds->size.height) bounds = r;
    }
    if (!bounds) return {};
    // Negative insets grow the box by a full line width on each side. A horizontal or vertical
    // line has a box without height or width, and this gives it an area that covers the stroke.
    return draw::insetRect(*bounds, -lineWidth, -lineWidth);
}

void ZDGuide::drawWithLineWidth(draw::Context& context, double lineWidth, const draw::Rect& visibleRect,
                                const draw::Color& defaultColor, bool defuzz) const {
    std::vector<ZDGuideSegment> segments = lines(visibleRect);
    if (segments.empty()) return;
    context.saveGState();
    context.setLineWidth(lineWidth);
    context.setStrokeColor(color_ ? *color_ : defaultColor);
    // Takes the line width as one device pixel in canvas units: a width of 0.5 means 2 pixels per
    // unit. A width of zero falls back to 1 so the division is avoided.
    double pixels = lineWidth > 0 ? 1.0 / lineWidth : 1.0;
    for (ZDGuideSegment s : segments) {
        if (defuzz) {
            // Straight one-pixel lines sit on pixel centres so they stay sharp.
            if (verticalSegment(s)) s.from.x = s.to.x = draw::pixelCenter(s.from.x, pixels);
            // Only the coordinate across the line is moved, and a diagonal segment is left as it
            // is. The loop variable is a copy, so the computed segments stay unchanged.
            if (s.from.y == s.to.y) s.from.y = s.to.y = draw::pixelCenter(s.from.y, pixels);
        }
        context.strokeLine(s.from, s.to);
    }
    context.restoreGState();
}

// --- position guides -------------------------------------------------------------

std::vector<ZDGuideSegment> ZDPositionGuide::lines(const draw::Rect&) const {
    std::vector<ZDGuideSegment> out;
    // The line runs along the position over the aligned graphics and the
    // moving frame where the movement puts it.
    double lo = INFINITY, hi = -INFINITY;
    // Widens the span along the guide's direction. It starts inverted, from infinity to minus
    // infinity, so with no frames lo stays above hi and no line is added below.
    auto cover = [&](const draw::Rect& r) {
        lo = std::min(lo, vertical_ ? r.minY() : r.minX());
        hi = std::max(hi, vertical_ ? r.maxY() : r.maxX());
    };
    for (const ZDGuideGraphic& g : graphics_) cover(g.frame);
    // The guide's own delta and the movement on the other axis are both applied. For a vertical
    // guide with delta (3, 0) and otherDelta_ (0, -2), a moving frame from y 10 to 30 is covered
    // from 8 to 28.
    if (movingFrame_) cover(draw::offsetRect(*movingFrame_, delta_.x + otherDelta_.x, delta_.y + otherDelta_.y));
    // A size match has no line at a position; it shows only its extra segments.
    if (kind_ != Kind::SizeMatch && lo <= hi) {
        if (vertical_)
            out.push_back({{position_, lo}, {position_, hi}});
        else
            out.push_back({{lo, position_}, {hi, position_}});
    }
    out.insert(out.end(), segments_.begin(), segments_.end());
    return out;
}

void ZDPositionGuide::modifyBasedOnOtherGuides(const std::vector<std::shared_ptr<ZDGuide>>& guides) {
    // Cleared first, so that movement from an earlier step does not linger when no guide of the
    // other orientation is found now.
    otherDelta_ = {};
    // The last guide of the other orientation decides the movement on that axis.
    for (auto it = guides.rbegin(); it != guides.rend(); ++it) {
        const auto& g = *it;
        if (!g || g.get() == this || g->isVertical() == vertical_) continue;
        if (g->kind() == Kind::Rotation || g->kind() == Kind::Measurement || g->kind() == Kind::Generic) continue;
        // Just the other axis is taken over, since this guide's own delta already accounts for
        // movement on its axis.
        otherDelta_ = vertical_ ? draw::Point{0, g->delta().y} : draw::Point{g->delta().x, 0};
        break;
    }
}

// Compares positions instead of deltas, so two guides at the same place match even when the
// movement needed to reach them differs. Size matches are compared by the size they give.
bool ZDPositionGuide::isSimilarToGuide(const ZDGuide& other) const {
    auto* o = dynamic_cast<const ZDPositionGuide*>(&other);
    if (!o || o->kind() != kind_ || o->isVertical() != vertical_) return false;
    if (kind_ == Kind::SizeMatch) return draw::nearlyEqual(guidedSize_, o->guidedSize_, kSamePlace);
    return std::fabs(position_ - o->position_) <= kSamePlace;
}

// --- generic guides --------------------------------------------------------------

std::vector<ZDGuideSegment> ZDGenericGuide::lines(const draw::Rect&) const { return {{start_, end_}}; }

// The ends are compared in order, so the same line with start and end swapped is not similar.
bool ZDGenericGuide::isSimilarToGuide(const ZDGuide& other) const {
    auto* o = dynamic_cast<const ZDGenericGuide*>(&other);
    return o && draw::nearlyEqual(start_, o->start_, kSamePlace) && draw::nearlyEqual(end_, o->end_, kSamePlace);
}

// --- rotation guides -------------------------------------------------------------

ZDRotationGuide::ZDRotationGuide(const void* rotatingGraphic, const draw::Rect& bounds)
    : ZDGuide(Kind::Rotation), rotating_{rotatingGraphic, bounds} {}

// The rotating graphic is held apart in rotating_, so its own line is still drawn after this.
void ZDRotationGuide::removeAdditionalGraphics() { graphics_.clear(); }

std::vector<ZDGuideSegment> ZDRotationGuide::lines(const draw::Rect&) const {
    std::vector<ZDGuideSegment> out;
    double radians = draw::degreesToRadians(rotation_);
    draw::Point dir{std::cos(radians), std::sin(radians)};
    auto through = [&](const draw::Rect& r) {
        // The line reaches this far to both sides of the centre. A 100 by 40 frame gives 75, so at
        // 0 degrees the line is 150 long and sticks out 25 past each side.
        double reach = std::max(r.width(), r.height()) * 0.75;
        draw::Point c = r.center();
        out.push_back({c - dir * reach, c + dir * reach});
    };
    through(rotating_.frame);
    for (const ZDGuideGraphic& g : graphics_) through(g.frame);
    return out;
}

// --- measurement guides ----------------------------------------------------------

ZDMeasurementGuide::ZDMeasurementGuide(std::vector<ZDGuideGraphic> sources, ZDGuideGraphic target)
    : ZDGuide(Kind::Measurement), target_(target) {
    bool first = true;
    for (const ZDGuideGraphic& s : sources) {
        // The first frame replaces the default-constructed sourceBounds_, so that empty rectangle
        // takes no part in the union.
        sourceBounds_ = first ? s.frame.standardized() : draw::unionRect(sourceBounds_, s.frame.standardized());
        first = false;
        graphics_.push_back(s);
    }
}

std::vector<ZDMeasurementGuide::Measurement> ZDMeasurementGuide::measurements() const {
    std::vector<Measurement> out;
    if (graphics_.empty()) return out;
    const draw::Rect& s = sourceBounds_;
    draw::Rect t = target_.frame.standardized();
    // Lines run through the middle of the overlap, or of the sources when none.
    double ySpan0 = std::max(s.minY(), t.minY()), ySpan1 = std::min(s.maxY(), t.maxY());
    // With sources from y 0 to 100 and a target from 60 to 140, the overlap is 60 to 100 and the
    // line runs at 80. A target from 120 to 160 does not overlap, so the line runs at the sources'
    // middle, 50.
    double y = ySpan0 <= ySpan1 ? (ySpan0 + ySpan1) / 2 : s.midY();
    double xSpan0 = std::max(s.minX(), t.minX()), xSpan1 = std::min(s.maxX(), t.maxX());
    double x = xSpan0 <= xSpan1 ? (xSpan0 + xSpan1) / 2 : s.midX();
    // Sources ending at x 100 and a target starting at 130 give a line from 100 to 130 and a
    // distance of 30. Touching edges count as a gap of 0. A target both to the right and below
    // yields one entry per axis, while frames that overlap on both axes yield none.
    if (t.minX() >= s.maxX()) out.push_back({{{s.maxX(), y}, {t.minX(), y}}, t.minX() - s.maxX(), true});
    if (t.maxX() <= s.minX()) out.push_back({{{t.maxX(), y}, {s.minX(), y}}, s.minX() - t.maxX(), true});
    if (t.minY() >= s.maxY()) out.push_back({{{x, s.maxY()}, {x, t.minY()}}, t.minY() - s.maxY(), false});
    if (t.maxY() <= s.minY()) out.push_back({{{x, t.maxY()}, {x, s.minY()}}, s.minY() - t.maxY(), false});
    return out;
}

std::vector<ZDGuideSegment> ZDMeasurementGuide::lines(const draw::Rect&) const {
    std::vector<ZDGuideSegment> out;
    for (const Measurement& m : measurements()) out.push_back(m.line);
    return out;
}
