/*
 * Finds the graphics that resemble a selection or are connected to it by lines. The three
 * connection queries share one walk, follow, and differ only in the direction in which lines are
 * crossed, while similarGraphics scans the model's own list. Both keep a set of visited pointers,
 * so null and repeated inputs do no harm and cycles of lines end.
 */
#include "DravelShapes/ZDGraphRelations.h"

#include <unordered_set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"

namespace {

enum class Follow { Up, Down, Both };

// Breadth first from the given graphics; from each graphic the lines it
// has, and from each line its ends in the followed direction.
ZDGraphicList follow(const ZDGraphicList& start, Follow how) {
    ZDGraphicList out;
    std::unordered_set<const Graphic*> seen;
    auto add = [&](Graphic* g) {
        if (!g || !seen.insert(g).second) return;
        // A graphic that no shared_ptr owns gives an empty lock; it is left out of the answer and
        // the walk does not pass through it.
        if (auto s = g->weak_from_this().lock()) out.push_back(std::move(s));
    };
    for (const auto& g : start) add(g.get());
    // The answer doubles as the work queue and grows during the loop. It is walked by index
    // because push_back can invalidate iterators.
    for (std::size_t i = 0; i < out.size(); ++i) {
        Graphic* g = out[i].get();
        if (auto* line = dynamic_cast<LineGraphic*>(g)) {
            // A line met on the way leads on; a given line leads both ways when related.
            if (how != Follow::Down) add(line->tailGraphic());
            if (how != Follow::Up) add(line->headGraphic());
            continue;
        }
        for (Graphic* l : g->connectedLinelikeGraphics()) {
            auto* line = dynamic_cast<LineGraphic*>(l);
            if (!line) continue;
            // For a line with its tail on A and its head on B, Up from B takes the line and then
            // A, while Down from B ignores it.
            if (how == Follow::Both || (how == Follow::Up && line->headGraphic() == g) ||
                (how == Follow::Down && line->tailGraphic() == g))
                add(line);
        }
    }
    return out;
}

}  // namespace

ZDGraphicList similarGraphics(const ZDModel& model, const ZDGraphicList& graphics) {
    ZDGraphicList out;
    std::unordered_set<const Graphic*> seen;
    // The given graphics are kept whatever their layer's state; the visibility and lock tests
    // below apply to candidates only.
    for (const auto& g : graphics)
        if (g && seen.insert(g.get()).second) out.push_back(g);
    for (const auto& candidate : model.graphics()) {
        ZDLayer* layer = candidate->layer();
        if (!layer || !layer->isVisible() || layer->isLocked() || seen.count(candidate.get())) continue;
        // Candidates are compared with the given graphics, not with earlier matches, so similarity
        // does not spread from one match to the next.
        for (const auto& g : graphics)
            if (g && candidate->isSimilarToGraphic(*g, true)) {
                seen.insert(candidate.get());
                out.push_back(candidate);
                break;
            }
    }
    return out;
}

ZDGraphicList relatedGraphics(const ZDGraphicList& graphics) { return follow(graphics, Follow::Both); }
ZDGraphicList ancestorGraphics(const ZDGraphicList& graphics) { return follow(graphics, Follow::Up); }
ZDGraphicList descendentGraphics(const ZDGraphicList& graphics) { return follow(graphics, Follow::Down); }
