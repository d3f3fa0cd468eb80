// The outline of a canvas, derived from its graphics and the lines joining them.
#include <algorithm>
#include <deque>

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
    // The topics in list order (a graphic listed twice counts once, at its
    // first place), found by address through a sorted table.
    std::vector<const Graphic*> listed;
    listed.reserve(graphics.size());
    for (const auto& g : graphics)
        if (g && isTopic(*g)) listed.push_back(g.get());
    std::vector<std::pair<const Graphic*, std::size_t>> index;
    index.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) index.emplace_back(listed[i], i);
    std::sort(index.begin(), index.end());
    std::vector<bool> keep(listed.size(), false);
    for (std::size_t i = 0; i < index.size(); ++i)
        if (i == 0 || index[i].first != index[i - 1].first) keep[index[i].second] = true;
    std::vector<std::shared_ptr<Graphic>> topics;
    topics.reserve(listed.size());
    std::vector<std::size_t> topicAt(listed.size(), 0);
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (keep[i]) {
            topicAt[i] = topics.size();
            topics.push_back(const_cast<Graphic*>(listed[i])->shared_from_this());
        }
    index.erase(std::unique(index.begin(), index.end(), [](auto& x, auto& y) { return x.first == y.first; }),
                index.end());
    for (auto& e : index) e.second = topicAt[e.second];
    auto find = [&](const Graphic* g) -> long {
        auto it = std::lower_bound(index.begin(), index.end(), g, [](auto& e, const Graphic* k) { return e.first < k; });
        return it != index.end() && it->first == g ? static_cast<long>(it->second) : -1;
    };
    auto topicOf = [&](Graphic* g) -> long {
        for (Graphic* p = g; p; p = p->group())
            if (long i = find(p); i >= 0) return i;
        return -1;
    };
    // The lines between topics, tail to head, as lists of children (one array for all).
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    std::vector<int> incoming(topics.size(), 0);
    for (Graphic* g : model.allGraphics()) {
        if (!g->isLineGraphic()) continue;
        auto* line = static_cast<LineGraphic*>(g);
        long t = topicOf(line->tailGraphic()), h = topicOf(line->headGraphic());
        if (t < 0 || h < 0 || t == h) continue;
        edges.emplace_back(static_cast<std::size_t>(t), static_cast<std::size_t>(h));
        ++incoming[static_cast<std::size_t>(h)];
    }
    std::vector<std::size_t> first(topics.size() + 1, 0), heads(edges.size());
    for (auto& e : edges) ++first[e.first + 1];
    for (std::size_t i = 0; i < topics.size(); ++i) first[i + 1] += first[i];
    {
        std::vector<std::size_t> at(first.begin(), first.end() - 1);
        for (auto& e : edges) heads[at[e.first]++] = e.second;
    }

    const bool vertical = model.layoutInfo().isVertical();
    // Siblings in the order of their places: across the rank first, then along it.
    std::vector<std::pair<double, double>> keys(topics.size());
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const draw::Point o = topics[i]->geometricBounds().origin;
        keys[i] = vertical ? std::pair{o.x, o.y} : std::pair{o.y, o.x};
    }
    auto before = [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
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
        std::vector<std::size_t> kids;
        while (!queue.empty()) {
            std::size_t n = queue.front();
            queue.pop_front();
            kids.clear();
            for (std::size_t k = first[n]; k < first[n + 1]; ++k) {
                const std::size_t c = heads[k];
                if (!placed[c] && std::find(kids.begin(), kids.end(), c) == kids.end()) kids.push_back(c);
            }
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
