#include "kit/DirtyRects.h"

#include <algorithm>
#include <limits>

namespace kit {

using draw::Rect;

namespace {
double area(const Rect& r) { return r.isEmpty() ? 0 : r.size.width * r.size.height; }

// Drops every rectangle other than keep that keep contains.
void dropContainedIn(std::vector<Rect>& rects, std::size_t keep) {
    // A copy, because the loop moves entries down over the old slots.
    const Rect k = rects[keep];
    std::size_t out = 0;
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (i == keep || !draw::containsRect(k, rects[i])) rects[out++] = rects[i];
    rects.resize(out);
}
}  // namespace

// Two 10 by 10 squares with a 10 wide gap: 300 - 100 - 100 + 0 = 100. Side by side they give 0.
double dirtyUnionGrowth(const Rect& a, const Rect& b) {
    return area(draw::unionRect(a, b)) - area(a) - area(b) + area(draw::intersectionRect(a, b));
}

namespace {
// A rectangle's edges, read once: the tests below are draw::containsRect's
// and dirtyUnionGrowth's, made inline for the long lists a drag keeps.
struct Edges {
    double x0, y0, x1, y1, size;
    bool empty;
    explicit Edges(const Rect& r)
        : x0(r.minX()), y0(r.minY()), x1(r.maxX()), y1(r.maxY()), size(kit::area(r)), empty(r.isEmpty()) {}
    // draw::containsRect(*this, inner)
    bool contains(const Edges& inner) const {
        return !inner.empty && x0 <= inner.x0 && y0 <= inner.y0 && inner.x1 <= x1 && inner.y1 <= y1;
    }
    // area(r), from its size (not its edges' difference, which may round otherwise)
    double area() const { return size; }
};

// dirtyUnionGrowth(a, b) of rectangles that are not empty.
double growthOfFull(const Edges& a, const Edges& b) {
    const double ux0 = std::min(a.x0, b.x0), uy0 = std::min(a.y0, b.y0);
    const double ux1 = std::max(a.x1, b.x1), uy1 = std::max(a.y1, b.y1);
    // The union as draw::unionRect makes it (origin and size), measured as area() measures it.
    const Rect u{ux0, uy0, ux1 - ux0, uy1 - uy0};
    double shared = 0;
    if (!(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0)) {
        const double ix0 = std::max(a.x0, b.x0), iy0 = std::max(a.y0, b.y0);
        const double ix1 = std::min(a.x1, b.x1), iy1 = std::min(a.y1, b.y1);
        shared = area(Rect{ix0, iy0, ix1 - ix0, iy1 - iy0});
    }
    return area(u) - a.area() - b.area() + shared;
}
}  // namespace

bool addDirtyRect(std::vector<Rect>& rects, const Rect& r, std::size_t limit) {
    if (r.isEmpty()) return false;
    // One pass: whether a listed rectangle holds r, and whether r holds any.
    const Edges re(r);
    bool holdsListed = false;
    for (const Rect& d : rects) {
        const Edges de(d);
        if (de.contains(re)) return false;
        holdsListed = holdsListed || re.contains(de);
    }
    if (holdsListed)
        rects.erase(std::remove_if(rects.begin(), rects.end(), [&](const Rect& d) { return re.contains(Edges(d)); }),
                    rects.end());
    rects.push_back(r);
    limit = std::max<std::size_t>(limit, 1);
    if (limit > kPairwiseLimit && rects.size() > limit) {
        // A long list: the new rectangle joins the one whose union with it
        // paints least (searching every pair would cost the square of the
        // list at every addition).
        std::size_t best = 0;
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i + 1 < rects.size(); ++i) {
            const Edges de(rects[i]);
            const double g = de.empty ? dirtyUnionGrowth(rects[i], r) : growthOfFull(de, re);
            if (g < least) {
                least = g;
                best = i;
            }
        }
        rects[best] = draw::unionRect(rects[best], r);
        rects.pop_back();
        dropContainedIn(rects, best);
        return true;
    }
    while (rects.size() > limit) {
        std::size_t bi = 0, bj = 1;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const double g = dirtyUnionGrowth(rects[i], rects[j]);
                if (g < best) {
                    best = g;
                    bi = i;
                    bj = j;
                }
            }
        rects[bi] = draw::unionRect(rects[bi], rects[bj]);
        rects.erase(rects.begin() + std::ptrdiff_t(bj));
        dropContainedIn(rects, bi);
    }
    return true;
}

// Cutting 2 by 2 at (4, 4) from a 10 by 10 square at the origin gives bands of 40 and 40 and sides
// of 8 and 8: 96 in all.
std::vector<Rect> subtractRect(const Rect& r, const Rect& cut) {
    if (r.isEmpty()) return {};
    const Rect c = draw::intersectionRect(r, cut);
    if (c.isEmpty()) return {r};
    std::vector<Rect> out;
    auto add = [&](double x0, double y0, double x1, double y1) {
        // Drops empty parts, as when the cut reaches an edge.
        if (x1 > x0 && y1 > y0) out.emplace_back(x0, y0, x1 - x0, y1 - y0);
    };
    // Full-width bands below and above the cut, then the sides beside it.
    add(r.minX(), r.minY(), r.maxX(), c.minY());
    add(r.minX(), c.maxY(), r.maxX(), r.maxY());
    add(r.minX(), c.minY(), c.minX(), c.maxY());
    add(c.maxX(), c.minY(), r.maxX(), c.maxY());
    return out;
}

double totalArea(const std::vector<Rect>& rects) {
    double a = 0;
    for (const Rect& r : rects) a += area(r);
    return a;
}

}  // namespace kit
