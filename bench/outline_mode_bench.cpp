// The sidebar's Outline view over a large outline, side by side with bare
// baselines in one run.
//
// The canvas: 2,000 topics in a tree four deep (1 root, 12 children, 144
// grandchildren, 1,843 great-grandchildren) joined by 1,999 lines, styled
// automatically by the bundled diagram style.
//
//   BM_OutlineForModel    the provider's outline of the canvas, uncached
//                         (forgotten, then derived again from the graphics and lines)
//   BM_BareTreeFromLines  the same tree with plain maps: the topics, their
//                         places and the line ends read from the canvas, then
//                         children lists, parents counted, siblings sorted by
//                         place
//   BM_OutlineAddChild    one Add Child on a leaf through the provider: the
//                         insertion, the line, the placement, the restyle,
//                         and the reload of the canvas's rows in a kit outline
//   BM_OutlineRestyle     OutlineStyler restyling the same outline once
//
// Targets: BM_OutlineForModel within 2x of BM_BareTreeFromLines, and
// BM_OutlineAddChild within 1.5x of BM_OutlineRestyle (nothing derived,
// restyled or reloaded twice). The run ends with the medians and both ratios.
//
//   outline_mode_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/OutlineView.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"

#ifndef ZD_BENCH_STYLE_TEMPLATE
#define ZD_BENCH_STYLE_TEMPLATE ""
#endif

namespace {

constexpr int Fanout[] = {12, 12};  // below the root, then below each child
constexpr int Topics = 2000;

struct Scene {
    ZDPortfolio portfolio;
    fnd::UndoManager undo;
    ZDModel* model = nullptr;
    std::vector<std::shared_ptr<Graphic>> topics;
    // Each line's tail and head topic.
    std::vector<std::pair<std::size_t, std::size_t>> ends;
    std::unique_ptr<OutliningSidebarLogicProvider> provider;
    std::unique_ptr<kit::Window> window;
    kit::OutlineView* outline = nullptr;

    Scene() {
        portfolio.setUndoManager(&undo);
        model = portfolio.addModelAtIndex(0, nullptr).get();
        ZDLayer* layer = model->layers().front().get();
        auto add = [&](double x, double y) {
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 60, 30});
            if (g->textArea()) g->textArea()->setTextContents("Topic " + std::to_string(topics.size()), nullptr);
            layer->addGraphic(g, nullptr);
            topics.push_back(g);
            return topics.size() - 1;
        };
        auto join = [&](std::size_t tail, std::size_t head) {
            auto line = LineGraphic::lineWithPoints({topics[tail]->center(), topics[head]->center()});
            layer->addGraphic(line, nullptr);
            line->setTail(topics[tail].get(), nullptr);
            line->setHead(topics[head].get(), nullptr);
            ends.emplace_back(tail, head);
        };
        const std::size_t root = add(0, 0);
        std::vector<std::size_t> level{root}, next;
        double x = 0;
        for (int depth = 0; depth < 3; ++depth) {
            next.clear();
            for (std::size_t i = 0; i < level.size(); ++i) {
                int fan = depth < 2 ? Fanout[depth] : 0;
                if (depth == 2) {
                    // The last level takes what is left of the 2,000, spread evenly.
                    const std::size_t left = Topics - topics.size();
                    const std::size_t parents = level.size() - i;
                    fan = static_cast<int>((left + parents - 1) / parents);
                }
                for (int k = 0; k < fan && topics.size() < static_cast<std::size_t>(Topics); ++k) {
                    const std::size_t c = add(x, 100.0 * (depth + 1));
                    x += 80;
                    join(level[i], c);
                    next.push_back(c);
                }
            }
            level = next;
        }
        if (*ZD_BENCH_STYLE_TEMPLATE) OutlineStyler::setStyleDocumentAt(ZD_BENCH_STYLE_TEMPLATE, {model}, nullptr);
        LayoutInfo info = model->layoutInfo();
        info.autoStyle = true;
        model->setLayoutInfo(info, nullptr);
        undo.removeAllActions();
        provider = std::make_unique<OutliningSidebarLogicProvider>(std::vector<ZDModel*>{model});
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// The Outline view's rows of the canvas: the canvas, then its topics.
class Rows : public kit::OutlineViewDataSource {
public:
    long numberOfChildrenOfItem(kit::OutlineView&, kit::OutlineItem item) override {
        Scene& s = scene();
        if (!item) return 1;
        if (item == s.model) return s.provider->numberOfChildrenOfModel(*s.model);
        return OutliningSidebarLogicProvider::numberOfChildrenOfNode(*static_cast<const ZDOutlineNode*>(item));
    }
    kit::OutlineItem childOfItem(kit::OutlineView&, long index, kit::OutlineItem item) override {
        Scene& s = scene();
        if (!item) return s.model;
        const ZDOutlineNode* parent =
            item == s.model ? s.provider->outlineForModel(*s.model)->rootNode().get() : static_cast<const ZDOutlineNode*>(item);
        return parent->childAt(static_cast<std::size_t>(index));
    }
    fnd::Value objectValueForTableColumn(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem item) override {
        return fnd::Value(item == scene().model ? std::string("Canvas") : std::string("Topic"));
    }
};
Rows rows;

void makeWindow() {
    Scene& s = scene();
    s.window = std::make_unique<kit::Window>(draw::Rect(0, 0, 240, 600));
    auto* scroll = s.window->contentView()->addSubview(std::make_unique<kit::ScrollView>(draw::Rect(0, 0, 240, 600)));
    auto o = std::make_unique<kit::OutlineView>(draw::Rect(0, 0, 240, 600));
    s.outline = o.get();
    scroll->setDocumentView(std::move(o));
    s.outline->addTableColumn({"title", "Title", 240, false});
    s.outline->setDataSource(&rows);
    s.outline->reloadData();
    s.outline->expandItem(s.model);
    s.window->display();
}

void BM_OutlineForModel(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.provider->structuralChange(s.model, nullptr);
        auto tree = s.provider->outlineForModel(*s.model);
        benchmark::DoNotOptimize(tree->count());
    }
    s.provider->takeRetiredTrees();
}

void BM_BareTreeFromLines(benchmark::State& state) {
    Scene& s = scene();
    struct Node {
        const Graphic* graphic;
        std::vector<std::size_t> children;
        int parents = 0;
    };
    for (auto _ : state) {
        // What the tree is made of, read from the canvas: the topics, their
        // places and the lines' ends.
        std::unordered_map<const Graphic*, std::size_t> index;
        index.reserve(s.topics.size());
        std::vector<Node> nodes;
        nodes.reserve(s.topics.size());
        std::vector<std::pair<double, double>> places;
        places.reserve(s.topics.size());
        std::vector<std::pair<const Graphic*, const Graphic*>> lineEnds;
        lineEnds.reserve(s.ends.size());
        for (const auto& g : s.model->graphics()) {
            if (g->isLineGraphic()) {
                auto* line = static_cast<const LineGraphic*>(g.get());
                lineEnds.emplace_back(line->tailGraphic(), line->headGraphic());
                continue;
            }
            index.emplace(g.get(), nodes.size());
            nodes.push_back({g.get(), {}, 0});
            places.emplace_back(g->geometricBounds().origin.x, g->geometricBounds().origin.y);
        }
        for (auto [tail, head] : lineEnds) {
            auto t = index.find(tail), h = index.find(head);
            if (t == index.end() || h == index.end()) continue;
            nodes[t->second].children.push_back(h->second);
            ++nodes[h->second].parents;
        }
        auto before = [&](std::size_t a, std::size_t b) { return places[a] < places[b]; };
        std::vector<std::size_t> roots;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            std::sort(nodes[i].children.begin(), nodes[i].children.end(), before);
            if (nodes[i].parents == 0) roots.push_back(i);
        }
        std::sort(roots.begin(), roots.end(), before);
        benchmark::DoNotOptimize(roots.data());
        benchmark::DoNotOptimize(nodes.data());
    }
}

// The leaves that take the new children, one per iteration.
std::vector<Graphic*> leaves() {
    Scene& s = scene();
    std::vector<Graphic*> out;
    for (std::size_t i = s.topics.size() - 1; out.size() < 400 && i > 200; --i) out.push_back(s.topics[i].get());
    return out;
}

void BM_OutlineAddChild(benchmark::State& state) {
    Scene& s = scene();
    if (!s.window) makeWindow();
    const std::vector<Graphic*> targets = leaves();
    std::size_t next = 0;
    for (auto _ : state) {
        // The leaf's topic, as a command finds it from the selection.
        std::vector<ZDOutlineNode*> nodes = s.provider->nodesFor({targets[next++ % targets.size()]});
        auto made = s.provider->createWithRelationship(OutliningSidebarLogicProvider::Child, nodes, *s.model, &s.undo);
        s.provider->structuralChange(s.model, s.outline);
        benchmark::DoNotOptimize(made.data());
        state.PauseTiming();
        s.provider->takeRetiredTrees();
        s.undo.removeAllActions();
        state.ResumeTiming();
    }
}

void BM_OutlineRestyle(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        auto tree = s.provider->outlineForModel(*s.model);
        OutlineStyler::applyAutoStyleToTreeRootedAt(*tree->rootNode(), *tree, *s.model, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_OutlineForModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_BareTreeFromLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_OutlineRestyle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OutlineAddChild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();  // makes Qt's application object too
    auto medians = bench::runBenchmarks(argc, argv, 5, [] {
        Scene& s = scene();
        std::printf("canvas: %zu topics, %zu lines, automatic styling %s, style %s\n", s.topics.size(), s.ends.size(),
                    s.model->layoutInfo().autoStyle ? "on" : "off",
                    s.model->outlineStyleURL().empty() ? "(none)" : s.model->outlineStyleURL().c_str());
    });
    const double derive = medians["BM_OutlineForModel"], bare = medians["BM_BareTreeFromLines"];
    const double add = medians["BM_OutlineAddChild"], restyle = medians["BM_OutlineRestyle"];
    if (bare > 0 && restyle > 0)
        std::printf("\nmedians: outline %.3f ms, bare tree %.3f ms, ratio %.2f (target at most 2); "
                    "add child %.3f ms, restyle %.3f ms, ratio %.2f (target at most 1.5)\n",
                    derive, bare, derive / bare, add, restyle, add / restyle);
    return 0;
}
