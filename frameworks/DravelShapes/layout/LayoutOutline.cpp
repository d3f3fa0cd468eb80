// The outline of a canvas, derived from its graphics and the lines joining them.
#include <algorithm>
#include <deque>
#include <unordered_map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/ZDOutlineNode.h"

namespace {

bool isTopic(const Graphic& g) {
    return !g.isLineGraphic() && !g.isConsideredALine() && !g.isLineLabel() && !g.isCanvasBackgroundGraphic();
}

}  // namespace

std::vector<std::shared_ptr<ZDOutlineNode>> LayoutManager::outlineForGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel& model, bool) {
    std::vector<std::shared_ptr<Graphic>> topics;
    std::unordered_map<Graphic*, std::size_t> index;
    for (const auto& g : graphics)
        if (g && isTopic(*g) && !index.count(g.get())) {
            index[g.get()] = topics.size();
            topics.push_back(g);
        }
    auto topicOf = [&](Graphic* g) -> long {
        for (Graphic* p = g; p; p = p->group()) {
            auto it = index.find(p);
            if (it != index.end()) return static_cast<long>(it->second);
        }
        return -1;
    };
    std::vector<std::vector<std::size_t>> out(topics.size());
    std::vector<int> incoming(topics.size(), 0);
    for (Graphic* g : model.allGraphics()) {
        if (!g->isLineGraphic()) continue;
        auto* line = static_cast<LineGraphic*>(g);
        long t = topicOf(line->tailGraphic()), h = topicOf(line->headGraphic());
        if (t < 0 || h < 0 || t == h) continue;
        out[static_cast<std::size_t>(t)].push_back(static_cast<std::size_t>(h));
        ++incoming[static_cast<std::size_t>(h)];
    }

    const bool vertical = model.layoutInfo().isVertical();
    auto before = [&](std::size_t a, std::size_t b) {
        const draw::Rect& ra = topics[a]->geometricBounds();
        const draw::Rect& rb = topics[b]->geometricBounds();
        double ka = vertical ? ra.origin.x : ra.origin.y, kb = vertical ? rb.origin.x : rb.origin.y;
        if (ka != kb) return ka < kb;
        double la = vertical ? ra.origin.y : ra.origin.x, lb = vertical ? rb.origin.y : rb.origin.x;
        if (la != lb) return la < lb;
        return a < b;
    };

    std::vector<std::shared_ptr<ZDOutlineNode>> nodes(topics.size());
    for (std::size_t i = 0; i < topics.size(); ++i) nodes[i] = std::make_shared<ZDOutlineNode>(topics[i]);
    std::vector<bool> placed(topics.size(), false);
    std::vector<std::size_t> roots;

    // Breadth first from the roots, so a topic goes under the parent nearest a root.
    auto grow = [&](std::vector<std::size_t> starts) {
        std::deque<std::size_t> queue(starts.begin(), starts.end());
        for (std::size_t s : starts) placed[s] = true;
        while (!queue.empty()) {
            std::size_t n = queue.front();
            queue.pop_front();
            std::vector<std::size_t> kids;
            for (std::size_t c : out[n])
                if (!placed[c] && std::find(kids.begin(), kids.end(), c) == kids.end()) kids.push_back(c);
            std::sort(kids.begin(), kids.end(), before);
            for (std::size_t c : kids) {
                placed[c] = true;
                nodes[n]->insertChild(nodes[c], nodes[n]->children().size());
                queue.push_back(c);
            }
        }
    };
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < topics.size(); ++i)
        if (incoming[i] == 0) starts.push_back(i);
    roots = starts;
    grow(starts);
    // What only cycles reach: the first unplaced topic of each becomes a root.
    std::vector<std::size_t> order(topics.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), before);
    for (std::size_t i : order)
        if (!placed[i]) {
            roots.push_back(i);
            grow({i});
        }
    std::sort(roots.begin(), roots.end(), before);
    std::vector<std::shared_ptr<ZDOutlineNode>> result;
    for (std::size_t r : roots) result.push_back(nodes[r]);
    return result;
}
