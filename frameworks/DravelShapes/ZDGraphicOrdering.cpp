/*
 * Sorts graphics by one edge of their frames. The four public orderings differ only in the key
 * they pass to the shared template ordered, which drops null entries and breaks ties by the other
 * axis and then by stacking. The stacking positions are worked out once before the sort, since
 * finding them means walking each canvas's list.
 */
#include "DravelShapes/ZDGraphicOrdering.h"

#include <algorithm>
#include <unordered_map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"

namespace {

// Front-to-back index of each graphic's outermost group in its canvas's list.
std::unordered_map<const Graphic*, std::size_t> stackingIndex(const ZDGraphicList& graphics) {
    std::unordered_map<const Graphic*, std::size_t> index;
    std::unordered_map<const ZDModel*, std::unordered_map<const Graphic*, std::size_t>> perModel;
    for (const auto& g : graphics) {
        if (!g) continue;
        ZDModel* m = g->model();
        std::size_t at = 0;
        if (m) {
            // The positions of a model's graphics are mapped once, when its first graphic is met,
            // and reused for the others.
            auto [it, made] = perModel.try_emplace(m);
            if (made) {
                const auto& list = m->graphics();
                for (std::size_t i = 0; i < list.size(); ++i) it->second.emplace(list[i].get(), i);
            }
            // A nested graphic takes the place of its outermost group, so members of one group tie
            // and keep their given order. A graphic without a model, or whose ancestor is not in
            // the list, stays at 0, level with the frontmost.
            if (auto found = it->second.find(g->greatestAncestor()); found != it->second.end()) at = found->second;
        }
        index.emplace(g.get(), at);
    }
    return index;
}

// Sorts by (primary, secondary, stacking), stable for the rest.
template <class Key>
ZDGraphicList ordered(const ZDGraphicList& graphics, Key key) {
    ZDGraphicList out;
    for (const auto& g : graphics)
        if (g) out.push_back(g);
    auto stacking = stackingIndex(out);
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        auto ka = key(a->trueFrame()), kb = key(b->trueFrame());
        // Edges are compared exactly. Treating nearly equal values as ties would not be
        // transitive, and std::stable_sort needs a strict weak ordering.
        if (ka.first != kb.first) return ka.first < kb.first;
        if (ka.second != kb.second) return ka.second < kb.second;
        return stacking[a.get()] < stacking[b.get()];
    });
    return out;
}

}  // namespace

ZDGraphicList orderGraphicsTopToBottom(const ZDGraphicList& graphics) {
    return ordered(graphics, [](const draw::Rect& r) { return std::pair(r.minY(), r.minX()); });
}

ZDGraphicList orderGraphicsBottomToTop(const ZDGraphicList& graphics) {
    // Negating the edge turns the ascending sort around: bottoms at 300 and 200 become -300 and
    // -200, so 300 comes first. The left edge is not negated, so ties still run left to right.
    return ordered(graphics, [](const draw::Rect& r) { return std::pair(-r.maxY(), r.minX()); });
}

ZDGraphicList orderGraphicsLeftToRight(const ZDGraphicList& graphics) {
    return ordered(graphics, [](const draw::Rect& r) { return std::pair(r.minX(), r.minY()); });
}

ZDGraphicList orderGraphicsRightToLeft(const ZDGraphicList& graphics) {
    return ordered(graphics, [](const draw::Rect& r) { return std::pair(-r.maxX(), r.minY()); });
}

// Returns the graphics that cannot be grouped, not the ones that remain without them.
ZDGraphicList filterUngroupables(const ZDGraphicList& graphics) {
    ZDGraphicList out;
    for (const auto& g : graphics)
        if (g && (g->isLineLabel() || g->isCanvasBackgroundGraphic())) out.push_back(g);
    return out;
}
