/*
 * Finds the guides a moved or resized frame would snap to, among a fixed set of graphics and the
 * canvas's own guides. The constructor sorts the frames' edges and sizes once into arrays of value
 * and index, and each later query is a binary search in them followed by a short scan. A query
 * turns the nearest value into a guide whose delta completes the movement, then gathers the
 * graphics that share that value. Edge, centre, spacing and canvas guides compete by distance for
 * each axis, and near ties are kept together. The grid, its filters and the axis constraint are
 * state that later queries read, so they have to be set beforehand.
 */
#include "DravelShapes/ZDGuideCache.h"

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

#include <algorithm>
#include <cmath>

namespace {

// Coordinates closer than this count as one place. Distances are compared with the same slack, so
// rounding in two equal matches does not make one of them beat the other.
constexpr double kSameValue = 1e-6;
// Neighbour searches for equal spacing look at this many frames on each side
// at most, so a query stays bounded however the frames lie.
constexpr int kNeighbourScan = 64;

bool lessKey(double a, double b) { return a < b; }

}  // namespace

// Centres are the mean of the two edges, so a frame from x 10 to 30 has MidX 20. The 0 after the
// switch is reached only by a value that is none of the six edges.
double graphicFrameEdge(const draw::Rect& r, ZDGuideEdge edge) {
    switch (edge) {
        case ZDGuideEdge::MinX: return r.minX();
        case ZDGuideEdge::MidX: return (r.minX() + r.maxX()) / 2;
        case ZDGuideEdge::MaxX: return r.maxX();
        case ZDGuideEdge::MinY: return r.minY();
        case ZDGuideEdge::MidY: return (r.minY() + r.maxY()) / 2;
        case ZDGuideEdge::MaxY: return r.maxY();
    }
    return 0;
}

// The sorted keys refer to graphics by index into graphics_, so that vector must keep its order
// and length as long as the keys are used. A null model is allowed and only means that no canvas
// guides are found.
ZDGuideCache::ZDGuideCache(std::vector<ZDGuideCacheEntry> graphics, bool smartGuidesEnabled, ZDModel* model)
    : graphics_(std::move(graphics)), model_(model), enabled_(smartGuidesEnabled) {
    auto sorted = [&](auto value) {
        std::vector<Key> keys;
        keys.reserve(graphics_.size());
        for (std::uint32_t i = 0; i < graphics_.size(); ++i) {
            double v = value(graphics_[i].frame);
            // A NaN would break the ordering that std::sort and the binary searches rely on. A
            // frame with an unusable value is left out of that one array and can still match
            // through its others.
            if (std::isfinite(v)) keys.push_back({v, i});
        }
        // Equal values are ordered by index, which makes the order, and so the graphic found
        // first, the same on every run.
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            return a.value < b.value || (a.value == b.value && a.index < b.index);
        });
        return keys;
    };
    // The loop number is cast to the edge, so each array sits in byEdge_ at its edge's enum value.
    for (int e = 0; e < 6; ++e)
        byEdge_[e] = sorted([e](const draw::Rect& r) { return graphicFrameEdge(r, static_cast<ZDGuideEdge>(e)); });
    // Sizes are sorted by magnitude, so a frame with a negative width still matches by how wide it
    // is.
    byWidth_ = sorted([](const draw::Rect& r) { return std::fabs(r.width()); });
    byHeight_ = sorted([](const draw::Rect& r) { return std::fabs(r.height()); });
}

// Graphics that share an edge value come in the order they were given. One whose edge is not
// finite is missing from the answer.
std::vector<const void*> ZDGuideCache::graphicsSortedBy(ZDGuideEdge edge) const {
    std::vector<const void*> out;
    for (const Key& k : keys(edge)) out.push_back(graphics_[k.index].id);
    return out;
}

// Zero, negative, infinite and NaN spacings are all stored as 0, which the other methods read as
// no grid. The filter switches are not touched here.
void ZDGuideCache::setGrid(double spacing, draw::Point origin) {
    gridSpacing_ = (spacing > 0 && std::isfinite(spacing)) ? spacing : 0;
    gridOrigin_ = origin;
}

// The switch is decided by the spacing at the time of the call, so the grid has to be set first.
// The rectangle plays no part, and the filter stays on until clearGridFilters.
void ZDGuideCache::filterSizesForGridSnapWithProposedRect(const draw::Rect&) { filterSizes_ = gridSpacing_ > 0; }
void ZDGuideCache::filterPositionsForGridSnapWithProposedRect(const draw::Rect&) {
    filterPositions_ = gridSpacing_ > 0;
}
void ZDGuideCache::clearGridFilters() { filterSizes_ = filterPositions_ = false; }

// Without a grid every value passes. std::remainder measures to the nearest grid line on either
// side, so a value a hair below a line counts too: with spacing 10 and origin 0, 29.9999999 leaves
// -0.0000001, within the tolerance of 0.00001, where fmod would leave almost 10.
bool ZDGuideCache::onGrid(double value, double origin) const {
    if (!(gridSpacing_ > 0)) return true;
    double r = std::remainder(value - origin, gridSpacing_);
    return std::fabs(r) < 1e-6 * std::max(1.0, gridSpacing_);
}

// The key nearest to position, strictly closer than closerThan, skipping
// values off the grid when a filter is on. Scans outwards from the binary
// search's place and stops as soon as values are too far.
std::optional<std::pair<double, std::uint32_t>> ZDGuideCache::nearestIn(const std::vector<Key>& ks, double position,
                                                                         double closerThan, bool positionFilter,
                                                                         double gridOrigin, bool sizeFilter) const {
    // Written as a negation so that a NaN reach is refused along with zero and negative ones.
    if (!(closerThan > 0) || !std::isfinite(position)) return std::nullopt;
    auto accept = [&](double v) {
        if (positionFilter && !onGrid(v, gridOrigin)) return false;
        if (sizeFilter && !onGrid(v, 0)) return false;
        return true;
    };
    // This is the first key at or above the position, so an exact match is met by the upward scan
    // with distance 0.
    auto it = std::lower_bound(ks.begin(), ks.end(), position, [](const Key& k, double p) { return lessKey(k.value, p); });
    std::optional<std::pair<double, std::uint32_t>> best;
    double bestD = closerThan;
    // Values only get farther away from here, so the first one the filters accept is the nearest
    // above. Rejected values are stepped over, but only while they are still within reach.
    for (auto up = it; up != ks.end(); ++up) {
        double d = up->value - position;
        if (!(d < bestD)) break;
        if (accept(up->value)) {
            best = {up->value, up->index};
            bestD = d;
            break;
        }
    }
    // The downward scan must beat what the upward one found, so the higher value wins a tie. With
    // keys 90 and 110, position 100 and reach 20, 110 is taken at distance 10 and 90 is then not
    // strictly closer.
    for (auto down = it; down != ks.begin();) {
        --down;
        double d = position - down->value;
        if (!(d < bestD)) break;
        if (accept(down->value)) {
            best = {down->value, down->index};
            break;
        }
    }
    return best;
}

std::shared_ptr<ZDPositionGuide> ZDGuideCache::makeGuide(ZDGuide::Kind kind, bool vertical, double position,
                                                         double delta, const draw::Rect& moving) const {
    auto g = std::make_shared<ZDPositionGuide>(kind);
    g->setIsVertical(vertical);
    g->setPosition(position);
    g->setDelta(vertical ? draw::Point{delta, 0} : draw::Point{0, delta});
    g->setMovingFrame(moving);
    return g;
}

// The array decides which grid origin applies and which part of delta is filled, while isVertical
// only marks the guide, so callers have to pass a pair that agrees. A position of 98 with a key at
// 100 and a reach of 5 gives a guide at 100 with delta 2. The moving frame is left for the caller
// to set.
std::shared_ptr<ZDPositionGuide> ZDGuideCache::positionMatchInArray(ZDGuideEdge array, double position,
                                                                    bool isVertical, double closerThan) const {
    bool xEdge = array == ZDGuideEdge::MinX || array == ZDGuideEdge::MidX || array == ZDGuideEdge::MaxX;
    auto found = nearestIn(keys(array), position, closerThan, filterPositions_, xEdge ? gridOrigin_.x : gridOrigin_.y,
                           false);
    if (!found) return nullptr;
    double value = found->first;
    auto g = std::make_shared<ZDPositionGuide>(ZDGuide::Kind::Position);
    g->setIsVertical(isVertical);
    g->setPosition(value);
    double delta = value - position;
    g->setDelta(xEdge ? draw::Point{delta, 0} : draw::Point{0, delta});
    // Every graphic with its edge at that place.
    const auto& ks = keys(array);
    // Starting slightly below the value takes in edges that differ from it only by rounding. As
    // the keys are sorted, all of them lie in one run.
    auto lo = std::lower_bound(ks.begin(), ks.end(), value - kSameValue,
                               [](const Key& k, double p) { return lessKey(k.value, p); });
    for (auto it = lo; it != ks.end() && it->value <= value + kSameValue; ++it)
        g->addGraphic(graphics_[it->index].id, graphics_[it->index].frame);
    return g;
}

namespace {

// For a size match the position holds the matched size, not a place on the canvas. The guided size
// is 0 on the axis that was not matched. A proposed width of 48 against a graphic 50 wide gives
// guided width 50 and delta 2.
std::shared_ptr<ZDPositionGuide> sizeMatch(const std::vector<ZDGuideCacheEntry>& graphics, double proposed,
                                           bool width, double value, std::uint32_t) {
    auto g = std::make_shared<ZDPositionGuide>(ZDGuide::Kind::SizeMatch);
    g->setIsVertical(width);
    g->setPosition(value);
    g->setGuidedSize(width ? draw::Size{value, 0} : draw::Size{0, value});
    double delta = value - proposed;
    g->setDelta(width ? draw::Point{delta, 0} : draw::Point{0, delta});
    (void)graphics;
    return g;
}

}  // namespace

std::shared_ptr<ZDPositionGuide> ZDGuideCache::findSizeMatchForProposedWidth(double width) const {
    if (!useSmartGuides()) return nullptr;
    // The reach is the cache's own size tolerance, not an argument. Sizes have no origin, so the
    // grid filter measures them from 0: with spacing 10, a width of 50 passes and 52 does not.
    auto found = nearestIn(byWidth_, std::fabs(width), sizeTolerance_, false, 0, filterSizes_);
    if (!found) return nullptr;
    auto g = sizeMatch(graphics_, width, true, found->first, found->second);
    // Every graphic of the matched width is added, not just the one the search hit, so each of
    // them shows its dimension line.
    auto lo = std::lower_bound(byWidth_.begin(), byWidth_.end(), found->first - kSameValue,
                               [](const Key& k, double p) { return lessKey(k.value, p); });
    for (auto it = lo; it != byWidth_.end() && it->value <= found->first + kSameValue; ++it) {
        const draw::Rect& f = graphics_[it->index].frame;
        g->addGraphic(graphics_[it->index].id, f);
        // A dimension line just above each graphic of that width.
        g->addSegment({{f.minX(), f.minY() - 4}, {f.maxX(), f.minY() - 4}});
    }
    return g;
}

std::shared_ptr<ZDPositionGuide> ZDGuideCache::findSizeMatchForProposedHeight(double height) const {
    if (!useSmartGuides()) return nullptr;
    auto found = nearestIn(byHeight_, std::fabs(height), sizeTolerance_, false, 0, filterSizes_);
    if (!found) return nullptr;
    auto g = sizeMatch(graphics_, height, false, found->first, found->second);
    auto lo = std::lower_bound(byHeight_.begin(), byHeight_.end(), found->first - kSameValue,
                               [](const Key& k, double p) { return lessKey(k.value, p); });
    for (auto it = lo; it != byHeight_.end() && it->value <= found->first + kSameValue; ++it) {
        const draw::Rect& f = graphics_[it->index].frame;
        g->addGraphic(graphics_[it->index].id, f);
        // The dimension line runs the full height of the graphic, four points to the left of it.
        g->addSegment({{f.minX() - 4, f.minY()}, {f.minX() - 4, f.maxY()}});
    }
    return g;
}

// Only the frame's left edge is tested, against left and right edges of the others. The second
// search reaches just as far as the first match, so any result it has is strictly nearer and is
// preferred. At x 100, a left edge at 103 gives 3, and a right edge at 98 then wins with 2. An
// exact first match leaves a reach of 0, which finds nothing, so it stands.
std::shared_ptr<ZDPositionGuide> ZDGuideCache::findXAbutmentForProposedFrame(const draw::Rect& frame,
                                                                             double closerThan) const {
    if (!useSmartGuides()) return nullptr;
    double x = frame.minX();
    auto a = positionMatchInArray(ZDGuideEdge::MinX, x, true, closerThan);
    double reach = a ? std::fabs(a->delta().x) : closerThan;
    auto b = positionMatchInArray(ZDGuideEdge::MaxX, x, true, reach);
    auto g = b ? b : a;
    if (g) g->setMovingFrame(frame);
    return g;
}

std::shared_ptr<ZDPositionGuide> ZDGuideCache::findYAbutmentForProposedFrame(const draw::Rect& frame,
                                                                             double closerThan) const {
    if (!useSmartGuides()) return nullptr;
    double y = frame.minY();
    auto a = positionMatchInArray(ZDGuideEdge::MinY, y, false, closerThan);
    double reach = a ? std::fabs(a->delta().y) : closerThan;
    auto b = positionMatchInArray(ZDGuideEdge::MaxY, y, false, reach);
    auto g = b ? b : a;
    if (g) g->setMovingFrame(frame);
    return g;
}

// Equal spacing along one axis: x for vertical guides, y for horizontal ones.
std::shared_ptr<ZDPositionGuide> ZDGuideCache::spacingMatchForProposedFrame(const draw::Rect& frame0, bool vertical,
                                                                            double closerThan) const {
    // Looks for one neighbour on each side that overlaps the frame on the other axis, and builds
    // up to three placements: centred between the two, continuing the row on the low side, and
    // continuing the row on the high side. The placement needing the smallest move wins if it is
    // closer than closerThan.
    if (!useSmartGuides() || !(closerThan > 0)) return nullptr;
    draw::Rect frame = frame0.standardized();
    const ZDGuideEdge loEdge = vertical ? ZDGuideEdge::MinX : ZDGuideEdge::MinY;
    const ZDGuideEdge hiEdge = vertical ? ZDGuideEdge::MaxX : ZDGuideEdge::MaxY;
    auto lo = [&](const draw::Rect& r) { return vertical ? r.minX() : r.minY(); };
    auto hi = [&](const draw::Rect& r) { return vertical ? r.maxX() : r.maxY(); };
    // The comparisons are strict, so frames that merely touch along the other axis do not share a
    // band.
    auto band = [&](const draw::Rect& a, const draw::Rect& b) {  // overlap on the other axis
        return vertical ? (a.minY() < b.maxY() && b.minY() < a.maxY()) : (a.minX() < b.maxX() && b.minX() < a.maxX());
    };
    const auto& byHi = keys(hiEdge);
    const auto& byLo = keys(loEdge);
    // The nearest frame whose far edge lies at or before `limit`, sharing the band of `of`.
    auto before = [&](double limit, const draw::Rect& of, std::uint32_t skip) -> std::optional<std::uint32_t> {
        // upper_bound steps past keys equal to the limit, so a frame ending exactly there is the
        // first one tried. The skipped index keeps a frame with no extent along the axis from
        // being found as its own neighbour.
        auto it = std::upper_bound(byHi.begin(), byHi.end(), limit, [](double p, const Key& k) { return p < k.value; });
        for (int n = 0; it != byHi.begin() && n < kNeighbourScan; ++n) {
            --it;
            if (it->index != skip && band(graphics_[it->index].frame, of)) return it->index;
        }
        return std::nullopt;
    };
    auto after = [&](double limit, const draw::Rect& of, std::uint32_t skip) -> std::optional<std::uint32_t> {
        auto it = std::lower_bound(byLo.begin(), byLo.end(), limit, [](const Key& k, double p) { return k.value < p; });
        for (int n = 0; it != byLo.end() && n < kNeighbourScan; ++it, ++n)
            if (it->index != skip && band(graphics_[it->index].frame, of)) return it->index;
        return std::nullopt;
    };
    const std::uint32_t none = UINT32_MAX;
    double size = hi(frame) - lo(frame);
    // The limits are moved inwards by the reach, so a neighbour the moving frame already overlaps
    // a little is still found. With the frame starting at 100 and a reach of 5, a neighbour ending
    // at 104 counts as lying before it.
    auto left = before(lo(frame) + closerThan, frame, none);
    auto right = after(hi(frame) - closerThan, frame, none);
    // A small graphic under a small moving frame can pass both tests because of the widened
    // limits. It then counts only as the left neighbour, as one graphic cannot bound both gaps.
    if (left && right && *left == *right) right.reset();

    struct Option {
        double newLo;
        std::vector<std::uint32_t> graphics;
        std::vector<std::pair<double, double>> gaps;  // along the axis
    };
    std::vector<Option> options;
    if (left && right) {
        double l = hi(graphics_[*left].frame), r = lo(graphics_[*right].frame);
        // The frame has to fit between its neighbours. With the left one ending at 100, the right
        // one starting at 200 and a size of 40, the new start is (100 + 200 - 40) / 2 = 130, which
        // leaves 30 on each side.
        if (r - l >= size) {
            double newLo = (l + r - size) / 2;
            options.push_back({newLo, {*left, *right}, {{l, newLo}, {newLo + size, r}}});
        }
    }
    if (left) {
        const draw::Rect& L = graphics_[*left].frame;
        // The second neighbour has to share the band of the first, not that of the moving frame.
        // If it ends at 40 and the first spans 60 to 100, the gap of 20 is repeated and the new
        // start is 120. A gap of 0 is accepted too and makes the frame abut.
        if (auto k = before(lo(L), L, *left)) {
            double gap = lo(L) - hi(graphics_[*k].frame);
            if (gap >= 0) options.push_back({hi(L) + gap, {*k, *left}, {{hi(graphics_[*k].frame), lo(L)}, {hi(L), hi(L) + gap}}});
        }
    }
    if (right) {
        const draw::Rect& R = graphics_[*right].frame;
        // The mirror case also subtracts the frame's own size, since it is the far edge that faces
        // the neighbour. With neighbours at 200 to 240 and from 260 on, the gap is 20, and a frame
        // of size 40 starts at 140 and ends at 180.
        if (auto s = after(hi(R), R, *right)) {
            double gap = lo(graphics_[*s].frame) - hi(R);
            if (gap >= 0)
                options.push_back({lo(R) - gap - size, {*right, *s}, {{lo(R) - gap, lo(R)}, {hi(R), lo(graphics_[*s].frame)}}});
        }
    }
    const Option* best = nullptr;
    double bestD = closerThan;
    // The comparison is strict, so on a tie the earlier option stays: centred first, then after
    // the left pair, then before the right pair.
    for (const Option& o : options) {
        double d = std::fabs(o.newLo - lo(frame));
        if (d < bestD) {
            best = &o;
            bestD = d;
        }
    }
    if (!best) return nullptr;
    double delta = best->newLo - lo(frame);
    auto g = makeGuide(ZDGuide::Kind::Spacing, vertical, best->newLo, delta, frame0);
    for (std::uint32_t i : best->graphics) g->addGraphic(graphics_[i].id, graphics_[i].frame);
    // The equal gaps, drawn across the middle of the moving frame's band.
    double mid = vertical ? frame.midY() : frame.midX();
    for (auto [a, b] : best->gaps) {
        if (vertical)
            g->addSegment({{a, mid}, {b, mid}});
        else
            g->addSegment({{mid, a}, {mid, b}});
    }
    return g;
}

// Tries the low edge, the centre and the high edge of the frame against the canvas's guides. There
// is no answer without a model or portfolio, when canvas guides are disabled here, or when the
// portfolio hides its guides.
std::shared_ptr<ZDPositionGuide> ZDGuideCache::canvasGuideWithProposedFrame(const draw::Rect& frame, double closerThan,
                                                                           bool vertical) const {
    if (!model_ || disableCanvasGuides_) return nullptr;
    const ZDPortfolio* portfolio = model_->portfolio();
    if (!portfolio || !portfolio->showGuides()) return nullptr;
    const draw::Rect r = frame.standardized();
    const double edges[3] = {vertical ? r.minX() : r.minY(), vertical ? r.midX() : r.midY(),
                             vertical ? r.maxX() : r.maxY()};
    std::shared_ptr<ZDPositionGuide> best;
    double bestDistance = closerThan;
    for (double position : edges) {
        auto g = vertical ? model_->verticalGuideNearPosition(position, frame, bestDistance, false)
                          : model_->horizontalGuideNearPosition(position, frame, bestDistance, false);
        if (!g) continue;
        const double d = std::fabs(vertical ? g->delta().x : g->delta().y);
        // A later edge has to be clearly nearer to replace the guide already found, so on a tie
        // the low edge goes before the centre and the centre before the high edge.
        if (best && !(d < bestDistance - kSameValue)) continue;
        best = g;
        bestDistance = d;
    }
    return best;
}

ZDGuideArray ZDGuideCache::guidesWithProposedFrame(const draw::Rect& frame0, double closerThan, bool vertical) const {
    ZDGuideArray out;
    if (!(closerThan > 0)) return out;
    // A constraint of 1 suppresses the guides that would move the frame in x, and 2 those that
    // would move it in y.
    if (vertical && axisConstraint_ == 1) return out;
    if (!vertical && axisConstraint_ == 2) return out;
    // The canvas's manual guides take part with smart guides on or off; the
    // nearer of them and the graphics' guides decides.
    std::shared_ptr<ZDPositionGuide> canvasGuide = canvasGuideWithProposedFrame(frame0, closerThan, vertical);
    if (!useSmartGuides()) {
        if (canvasGuide) out.push_back(canvasGuide);
        return out;
    }
    out = graphicGuidesWithProposedFrame(frame0, closerThan, vertical);
    if (!canvasGuide) return out;
    const auto along = [vertical](const ZDGuide& g) { return std::fabs(vertical ? g.delta().x : g.delta().y); };
    const double canvasDistance = along(*canvasGuide);
    // The graphics' guides are all about equally near, so the last one can stand for their
    // distance. A canvas guide 2 away replaces graphics' guides 3 away. If both are 2 away but
    // pull in opposite directions, only the graphics' guides are returned.
    if (out.empty() || canvasDistance < along(*out.back()) - kSameValue) return {canvasGuide};
    // Just as near: both show, and they move the graphic alike.
    if (std::fabs(canvasDistance - along(*out.back())) <= kSameValue &&
        std::fabs((vertical ? canvasGuide->delta().x : canvasGuide->delta().y) -
                  (vertical ? out.back()->delta().x : out.back()->delta().y)) <= 2 * kSameValue)
        out.insert(out.begin(), canvasGuide);
    return out;
}

// Works in two passes: the first records only numbers while the smallest distance is still being
// found, and the second builds guides for the matches that are left. The caller has already
// checked the reach, the axis constraint and that smart guides are on.
ZDGuideArray ZDGuideCache::graphicGuidesWithProposedFrame(const draw::Rect& frame0, double closerThan,
                                                          bool vertical) const {
    ZDGuideArray out;
    draw::Rect frame = frame0.standardized();
    const ZDGuideEdge edges[3] = {vertical ? ZDGuideEdge::MinX : ZDGuideEdge::MinY,
                                  vertical ? ZDGuideEdge::MidX : ZDGuideEdge::MidY,
                                  vertical ? ZDGuideEdge::MaxX : ZDGuideEdge::MaxY};
    struct Match {
        ZDGuideEdge array;
        double position;  // the moving frame's edge
        double delta;
    };
    std::vector<Match> matches;
    double best = closerThan;
    for (ZDGuideEdge moving : edges) {
        double position = graphicFrameEdge(frame, moving);
        for (ZDGuideEdge target : edges) {
            // Centres align with centres; edges with edges (abutment included).
            bool movingMid = moving == edges[1], targetMid = target == edges[1];
            if (movingMid != targetMid) continue;
            // Strictly closer than the reach; once a match is known, as close as it.
            double threshold = matches.empty() ? best : best + kSameValue;
            auto found = nearestIn(keys(target), position, threshold, filterPositions_,
                                   vertical ? gridOrigin_.x : gridOrigin_.y, false);
            if (!found) continue;
            double delta = found->first - position;
            // A clearly nearer match throws out those before it. With a reach of 5, a left edge 3
            // off is recorded, a centre 1 off then clears it, and a right edge also 1 off joins
            // the centre.
            if (std::fabs(delta) < best - kSameValue) {
                matches.clear();
                best = std::fabs(delta);
            }
            if (std::fabs(delta) <= best + kSameValue) matches.push_back({target, position, delta});
        }
    }
    // The same slack applies here, so equal spacing that is as near as the edge matches is shown
    // with them, while clearly nearer spacing replaces them on the next lines.
    auto spacing = spacingMatchForProposedFrame(frame0, vertical, matches.empty() ? closerThan : best + kSameValue);
    double spacingDelta = spacing ? (vertical ? spacing->delta().x : spacing->delta().y) : 0;
    if (spacing && std::fabs(spacingDelta) < best - kSameValue) matches.clear();
    for (const Match& m : matches) {
        if (spacing && std::fabs(std::fabs(m.delta) - std::fabs(spacingDelta)) <= kSameValue &&
            std::fabs(m.delta - spacingDelta) > kSameValue)
            continue;  // an edge match the other way from the spacing match
        // Searches again to collect every graphic at that place. The extra reach is needed because
        // the search is strict: an edge already lined up has delta 0, and a reach of 0 would find
        // nothing.
        auto g = positionMatchInArray(m.array, m.position, vertical, std::fabs(m.delta) + 2 * kSameValue);
        if (!g) continue;
        double d = vertical ? g->delta().x : g->delta().y;
        if (std::fabs(d - m.delta) > 2 * kSameValue) continue;  // the equally near value on the other side
        g->setMovingFrame(frame0);
        out.push_back(g);
    }
    // All answered guides move by the same amount.
    if (spacing) out.push_back(spacing);
    return out;
}

ZDGuideArray ZDGuideCache::horizontalGuidesWithProposedFrame(const draw::Rect& frame, double closerThan) const {
    return guidesWithProposedFrame(frame, closerThan, false);
}

ZDGuideArray ZDGuideCache::verticalGuidesWithProposedFrame(const draw::Rect& frame, double closerThan) const {
    return guidesWithProposedFrame(frame, closerThan, true);
}

// Snaps a point onto the line through the centre of a graphic that is rotated by the same angle.
// The point is projected onto the line: with centre (0, 0), angle 45 and point (10, 12), it lands
// on (11, 11) with delta (1, -1). If x is fixed it moves in y alone, to (10, 10).
std::shared_ptr<ZDGenericGuide> ZDGuideCache::angledGuideForPoint(draw::Point point, double angle, double closerThan,
                                                                  bool fixX, bool fixY) const {
    // A locked axis stays where it is, as for the other guides.
    if (axisConstraint_ == 1) fixX = true;
    if (axisConstraint_ == 2) fixY = true;
    if (!useSmartGuides() || (fixX && fixY) || !(closerThan > 0)) return nullptr;
    // Angles half a turn apart describe the same line, so the difference is taken modulo 180. A
    // remainder just under 180 also counts, as for 359.9995 against 0.
    auto sameAngle = [](double a, double b) {
        double d = std::fmod(std::fabs(a - b), 180.0);
        return d < 1e-3 || 180.0 - d < 1e-3;
    };
    // Angles of 0 and 180 get no guide here, nor does one that is not finite.
    if (!std::isfinite(angle) || sameAngle(angle, 0)) return nullptr;
    double radians = draw::degreesToRadians(angle);
    draw::Point dir{std::cos(radians), std::sin(radians)};
    // Goes from the last graphic to the first and returns the first line within reach, even if a
    // line through another graphic would be nearer.
    for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) {
        if (!sameAngle(it->rotation, angle)) continue;
        draw::Point c = it->frame.center();
        draw::Point v = point - c;
        double along = v.x * dir.x + v.y * dir.y;
        draw::Point foot = c + dir * along;
        draw::Point delta = foot - point;
        // With one axis fixed, slide along the other onto the line.
        if (fixX) {
            // The line runs along the only axis the point may move on, so sliding cannot bring the
            // point onto it, and the division below would be by almost zero.
            if (std::fabs(dir.x) < 1e-9) continue;
            delta = {0, c.y + dir.y * ((point.x - c.x) / dir.x) - point.y};
        } else if (fixY) {
            if (std::fabs(dir.y) < 1e-9) continue;
            delta = {c.x + dir.x * ((point.y - c.y) / dir.y) - point.x, 0};
        }
        // Tested after the fixed axis is applied, because sliding along one axis can be longer
        // than the straight way to the line.
        if (!(std::hypot(delta.x, delta.y) < closerThan)) continue;
        draw::Point landed = point + delta;
        // The guide extends equally both ways from the centre, far enough to reach the landed
        // point and at least half the graphic's longer side. For a 40 by 20 frame and a point
        // landing 15 away, that is 20 each way.
        double reach = std::max(draw::distance(c, landed), std::max(it->frame.width(), it->frame.height()) / 2);
        auto g = std::make_shared<ZDGenericGuide>(c - dir * reach, c + dir * reach);
        g->setDelta(delta);
        g->addGraphic(it->id, it->frame);
        return g;
    }
    return nullptr;
}
