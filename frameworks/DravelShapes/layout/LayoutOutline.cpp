// The outline of a canvas, derived from its graphics and the lines joining them.
#include <algorithm>
#include <cstdint>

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

// Topic numbers by graphic address: open addressing over a power-of-two
// table at most half full, cleared with the derivation.
class TopicIndex {
public:
    explicit TopicIndex(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < 2 * count) capacity *= 2;
        mask_ = capacity - 1;
        slots_.assign(capacity, Slot{nullptr, 0});
    }
    // Adds the graphic as topic n unless it is listed already; true when added.
    bool insert(const Graphic* g, std::uint32_t n) {
        for (std::size_t i = slotOf(g);; i = (i + 1) & mask_) {
            if (slots_[i].graphic == g) return false;
            if (!slots_[i].graphic) {
                slots_[i] = {g, n};
                return true;
            }
        }
    }
    long find(const Graphic* g) const {
        if (!g) return -1;
        for (std::size_t i = slotOf(g);; i = (i + 1) & mask_) {
            if (slots_[i].graphic == g) return slots_[i].topic;
            if (!slots_[i].graphic) return -1;
        }
    }

private:
    struct Slot {
        const Graphic* graphic;
        std::uint32_t topic;
    };
    std::size_t slotOf(const Graphic* g) const {
        const auto bits = reinterpret_cast<std::uintptr_t>(g) >> 4;
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Calls fn for every line of the graphics, members of groups included.
template <class Fn>
void forEachLine(const std::vector<std::shared_ptr<Graphic>>& graphics, Fn& fn) {
    for (const auto& g : graphics) {
        if (!g) continue;
        if (g->isLineGraphic()) fn(static_cast<LineGraphic*>(g.get()));
        else if (g->isGroup()) forEachLine(static_cast<Group*>(g.get())->graphics(), fn);
    }
}

}  // namespace

// Siblings in the order of their places: across the rank first, then along it.
std::pair<double, double> LayoutManager::outlineOrderKey(const Graphic& graphic, const ZDModel& model) {
    const draw::Point o = graphic.geometricBounds().origin;
    return model.layoutInfo().isVertical() ? std::pair{o.x, o.y} : std::pair{o.y, o.x};
}

std::vector<std::shared_ptr<ZDOutlineNode>> LayoutManager::outlineForGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel& model, bool) {
    // The topics in list order (a graphic listed twice counts once, at its
    // first place), each as its place in the list.
    std::vector<std::size_t> listed;
    listed.reserve(graphics.size());
    TopicIndex index(graphics.size());
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const Graphic* g = graphics[i].get();
        if (g && isTopic(*g) && index.insert(g, static_cast<std::uint32_t>(listed.size()))) listed.push_back(i);
    }
    const std::size_t count = listed.size();
    auto topicOf = [&](Graphic* g) -> long {
        for (Graphic* p = g; p; p = p->group())
            if (long i = index.find(p); i >= 0) return i;
        return -1;
    };
    // The lines between topics, tail to head, as lists of children (one array for all).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<int> incoming(count, 0);
    auto addLine = [&](LineGraphic* line) {
        const long t = topicOf(line->tailGraphic());
        if (t < 0) return;
        const long h = topicOf(line->headGraphic());
        if (h < 0 || t == h) return;
        edges.emplace_back(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(h));
        ++incoming[static_cast<std::size_t>(h)];
    };
    forEachLine(model.graphics(), addLine);
    std::vector<std::uint32_t> first(count + 1, 0), heads(edges.size());
    for (auto& e : edges) ++first[e.first + 1];
    for (std::size_t i = 0; i < count; ++i) first[i + 1] += first[i];
    {
        std::vector<std::uint32_t> at(first.begin(), first.end() - 1);
        for (auto& e : edges) heads[at[e.first]++] = e.second;
    }

    std::vector<std::pair<double, double>> keys(count);
    for (std::size_t i = 0; i < count; ++i) keys[i] = outlineOrderKey(*graphics[listed[i]], model);
    auto before = [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return a < b;
    };

    // Each node is owned by nodes[i] until it is placed under its parent
    // (or among the roots); node[i] reaches it throughout.
    std::vector<std::shared_ptr<ZDOutlineNode>> nodes(count);
    std::vector<ZDOutlineNode*> node(count);
    for (std::size_t i = 0; i < count; ++i) {
        nodes[i] = std::make_shared<ZDOutlineNode>(graphics[listed[i]]);
        node[i] = nodes[i].get();
    }
    std::vector<bool> placed(count, false);
    std::vector<std::size_t> roots;

    // Breadth first from the roots, so a topic goes under the parent nearest a root.
    std::vector<std::size_t> queue;
    queue.reserve(count);
    std::vector<std::size_t> kids;
    std::vector<std::shared_ptr<ZDOutlineNode>> children;
    auto grow = [&](std::size_t from) {
        for (std::size_t q = from; q < queue.size(); ++q) {
            const std::size_t n = queue[q];
            kids.clear();
            for (std::uint32_t k = first[n]; k < first[n + 1]; ++k) {
                const std::size_t c = heads[k];
                if (placed[c]) continue;  // elsewhere already, or twice from here
                placed[c] = true;
                kids.push_back(c);
            }
            if (kids.empty()) continue;
            std::sort(kids.begin(), kids.end(), before);
            children.clear();
            children.reserve(kids.size());
            for (std::size_t c : kids) {
                children.push_back(std::move(nodes[c]));
                queue.push_back(c);
            }
            node[n]->adoptNewChildren(std::move(children));
            children = {};
        }
    };
    for (std::size_t i = 0; i < count; ++i)
        if (incoming[i] == 0) {
            roots.push_back(i);
            placed[i] = true;
            queue.push_back(i);
        }
    grow(0);
    // What only cycles reach: the first unplaced topic of each becomes a root.
    if (queue.size() < count) {
        std::vector<std::size_t> order(count);
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), before);
        for (std::size_t i : order)
            if (!placed[i]) {
                roots.push_back(i);
                placed[i] = true;
                const std::size_t from = queue.size();
                queue.push_back(i);
                grow(from);
            }
    }
    std::sort(roots.begin(), roots.end(), before);
    std::vector<std::shared_ptr<ZDOutlineNode>> result;
    result.reserve(roots.size());
    for (std::size_t r : roots) result.push_back(std::move(nodes[r]));
    return result;
}
