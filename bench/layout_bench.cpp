// Automatic layout of a 2,000-node, 2,400-edge diagram through the
// LayoutManager (the Graphviz graph built from the canvas, the engine run on
// the layout worker, the places applied as one undo step) against the
// Graphviz programs laying out the same graph written as a DOT file
// (`dot -Tplain` and `neato -Tplain`, output discarded). Side by side in one run:
//   BM_LayoutManager/dot     BM_GraphvizProgram/dot
//   BM_LayoutManager/neato   BM_GraphvizProgram/neato
// The graph: a random tree over the 2,000 boxes (each box's parent is an
// earlier one) and 401 further random lines, from a fixed seed. The run ends
// with the medians and their ratios.
//
//   layout_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchGraphs.h"
#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutGraph.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"

namespace {

constexpr int kNodes = 2000, kEdges = 2400;
const char* kEngines[] = {"dot", "neato"};

std::vector<std::pair<int, int>> edges() { return bench::randomGraphEdges(kNodes, kEdges); }

struct Diagram {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    fnd::UndoManager um;
    ZDModel* model = nullptr;
    explicit Diagram(const std::string& engine) {
        portfolio->setUndoManager(&um);
        model = portfolio->addModelAtIndex(0, nullptr).get();
        ZDLayer* layer = model->layers()[0].get();
        std::vector<std::shared_ptr<ShapedGraphic>> nodes;
        for (int i = 0; i < kNodes; ++i) {
            nodes.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {double(i % 50) * 90, double(i / 50) * 60, 72, 36}));
            layer->addGraphic(nodes.back(), nullptr);
        }
        for (auto [t, h] : edges()) {
            auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
            layer->addGraphic(line, nullptr);
            line->setTail(nodes[t].get(), nullptr);
            line->setHead(nodes[h].get(), nullptr);
        }
        LayoutSettings(*model).setLayoutEngine(engine, nullptr);
        um.removeAllActions();
    }
};

// The graph the layout manager builds for the canvas, written as DOT with the
// same attributes, nodes and edges in the same order.
std::string dotFile(const std::string& engine) {
    Diagram d(engine);
    LayoutGraph g = LayoutManager::snapshotForGraphics(*d.model, d.model->graphics());
    std::string name = "zd-layout-bench-";
    name += std::to_string(::getpid());
    name += "-" + engine + ".gv";
    std::string p = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(p);
    out << "digraph layout {\n graph [rankdir=TB";
    if (engine == "dot") out << ", ranksep=0.5000, nodesep=0.2500";
    else out << ", overlap=false, splines=false, sep=\"+4.0000\", mode=major";
    out << "];\n node [shape=box, fixedsize=true, label=\"\"];\n";
    if (engine == "neato") out << " edge [len=1.0000];\n";
    for (std::size_t i = 0; i < g.nodes.size(); ++i)
        out << " n" << i << " [width=" << g.nodes[i].size.width / 72 << ", height=" << g.nodes[i].size.height / 72 << "];\n";
    for (const auto& e : g.edges) out << " n" << e.tail << " -> n" << e.head << ";\n";
    out << "}\n";
    return p;
}

void BM_LayoutManager(benchmark::State& state) {
    const std::string engine = kEngines[state.range(0)];
    state.SetLabel(engine);
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<Diagram>(engine);
        auto manager = LayoutManager::layoutManagerForModel(*d->model);
        state.ResumeTiming();
        manager->layout();
        fnd::RunLoop::main().runUntil([] { return LayoutManager::layoutsInFlight() == 0; }, fnd::DefaultRunLoopMode, 600, 600);
        state.PauseTiming();
        if (manager->layoutsApplied() != 1 || !d->um.canUndo()) state.SkipWithError(("no layout applied: " + manager->lastError()).c_str());
        d.reset();
        state.ResumeTiming();
    }
}

void BM_GraphvizProgram(benchmark::State& state) {
    const std::string engine = kEngines[state.range(0)];
    state.SetLabel(engine);
    const std::string file = dotFile(engine);  // outside the timed loop
    const std::string command = engine + " -Tplain " + file + " > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    std::filesystem::remove(file);
}

BENCHMARK(BM_LayoutManager)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GraphvizProgram)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    fnd::RunLoop::main();  // this thread is the main thread
    bench::initializeBenchmarks(argc, argv, 5);
    auto medians = bench::runInitializedBenchmarks(bench::MedianNames::Full);
    for (int e = 0; e < 2; ++e) {
        std::string suffix = "/";
        suffix += std::to_string(e);
        suffix += "/iterations:1/real_time";
        double ours = medians["BM_LayoutManager" + suffix], theirs = medians["BM_GraphvizProgram" + suffix];
        if (theirs > 0)
            std::printf("%s: LayoutManager %.0f ms, %s -Tplain %.0f ms, ratio %.2f (target: within 1.3)\n", kEngines[e], ours,
                        kEngines[e], theirs, ours / theirs);
    }
    return 0;
}
