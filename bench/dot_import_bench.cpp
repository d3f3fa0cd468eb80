// Importing a Graphviz graph: the layout benchmark's graph (2,000 labelled
// nodes, 2,400 edges) written as DOT and read by the DOT import without
// layout, against the bare way to the same canvas: cgraph reads the text and
// the same labelled shapes (sized to their text) and connected lines are made
// through the model directly.
//
//   cmake --build build --target dot_import_bench && build/bench/dot_import_bench

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <graphviz/cgraph.h>

#include "BenchGraphs.h"
#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/FileTypes.h"
#include "plugins/import/graphviz/DotReader/ZDDotFilter.h"

namespace {

constexpr int kNodes = 2000, kEdges = 2400;

const std::string& dotText() {
    static const std::string text = [] {
        const auto e = bench::randomGraphEdges(kNodes, kEdges);
        std::ostringstream out;
        out << "digraph G {\n  node [shape=box];\n";
        for (int i = 0; i < kNodes; ++i) out << "  n" << i << " [label=\"Node " << i << "\"];\n";
        for (auto [t, h] : e) out << "  n" << t << " -> n" << h << ";\n";
        out << "}\n";
        return out.str();
    }();
    return text;
}

void BM_DotImport(benchmark::State& state) {
    for (auto _ : state) {
        auto portfolio = std::make_shared<ZDPortfolio>();
        ZDDotFilter filter;
        filter.setFileType(fnd::TypeGraphvizDot);
        filter.setModel(portfolio->addModelAtIndex(0, nullptr));
        fnd::Status st = filter.importText(dotText(), false);
        if (!st) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(portfolio.get());
    }
}

void BM_CgraphAndModel(benchmark::State& state) {
    for (auto _ : state) {
        auto portfolio = std::make_shared<ZDPortfolio>();
        auto model = portfolio->addModelAtIndex(0, nullptr);
        Agraph_t* g = agmemread(dotText().c_str());
        std::map<Agnode_t*, std::shared_ptr<ShapedGraphic>> shapes;
        for (Agnode_t* n = agfstnode(g); n; n = agnxtnode(g, n)) {
            auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 54, 36});
            shape->setTextContents(agget(n, const_cast<char*>("label")), nullptr);
            shape->setTextFlow(2, nullptr);  // fits the bounds to the text
            model->addGraphic(shape, 0, nullptr);
            shapes[n] = shape;
        }
        for (Agnode_t* n = agfstnode(g); n; n = agnxtnode(g, n))
            for (Agedge_t* e = agfstout(g, n); e; e = agnxtout(g, e)) {
                auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
                line->setTail(shapes[agtail(e)].get(), nullptr);
                line->setHead(shapes[aghead(e)].get(), nullptr);
                model->addGraphic(line, 0, nullptr);
            }
        agclose(g);
        benchmark::DoNotOptimize(portfolio.get());
    }
}

BENCHMARK(BM_DotImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CgraphAndModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    auto medians = bench::runBenchmarks(argc, argv, 5);
    double ours = medians["BM_DotImport"], theirs = medians["BM_CgraphAndModel"];
    if (theirs > 0)
        std::printf("DOT import %.0f ms, cgraph + model %.0f ms, ratio %.2f (target: within 1.5)\n", ours, theirs, ours / theirs);
    return 0;
}
