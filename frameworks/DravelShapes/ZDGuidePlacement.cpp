/*
 * Finds a free position for a new guide by repeated halving, and snaps points to existing guides;
 * both rest on a search for the nearest manual guide of one direction.
 */
#include "DravelShapes/ZDGuidePlacement.h"

#include <cmath>

#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

const std::vector<std::shared_ptr<ZDManualGuide>>& guidesOf(const ZDModel& model, bool vertical) {
    return vertical ? model.verticalGuides() : model.horizontalGuides();
}

}  // namespace

double freeGuidePosition(const ZDModel& model, bool vertical, double start, double extent) {
    // An unusable extent gives start itself, or 0 when start is not finite either.
    if (!std::isfinite(start) || !std::isfinite(extent) || !(extent > 0)) return std::isfinite(start) ? start : 0;
    double step = extent;
    for (std::size_t n = 1; step >= ZDGuideOccupiedDistance; n *= 2) {
        // The n stretches of length step cover the extent, and their midpoints are tried. From 0
        // with extent 100 that is 50, then 25 and 75, then 12.5, 37.5, 62.5 and 87.5.
        const double half = step * 0.5;
        for (std::size_t i = 0; i < n; ++i) {
            const double candidate = start + half + double(i) * step;
            auto nearest = ZDPositionGuide::nearestGuideInArray(guidesOf(model, vertical), candidate);
            // A guide exactly ZDGuideOccupiedDistance away still makes the candidate taken.
            if (!nearest || std::fabs(nearest->position() - candidate) > ZDGuideOccupiedDistance) return candidate;
        }
        step = half;
    }
    return start + extent * 0.5;
}

draw::Point guidedPoint(const ZDModel& model, draw::Point p) {
    ZDPortfolio* portfolio = model.portfolio();
    // A model without a portfolio counts as showing its guides.
    if (portfolio && !portfolio->showGuides()) return p;
    draw::Point out = p;
    // Both searches start from p, not from out, so the axes snap independently. The limit is
    // inclusive: a guide exactly 4 away still attracts the point.
    if (auto v = ZDPositionGuide::nearestGuideInArray(model.verticalGuides(), p.x);
        v && std::fabs(v->position() - p.x) <= ZDGuideSnapDistance)
        out.x = v->position();
    if (auto h = ZDPositionGuide::nearestGuideInArray(model.horizontalGuides(), p.y);
        h && std::fabs(h->position() - p.y) <= ZDGuideSnapDistance)
        out.y = h->position();
    return out;
}
