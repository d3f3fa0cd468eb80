// Setting one key on a large selection: a canvas of 10,000 graphics (9,000
// shapes, 1,000 lines), all selected. One iteration sets the stroke width of
// every graphic, as an inspector's edit does: one undo group with an action
// name, changes gathered into one notice. Side by side in one run:
//   BM_SetKeyThroughPropertyTable   setValueForKey over the selection
//   BM_SetKeyWithTypedSetters       the same edit by a loop over the typed
//                                   setter (setStrokeStyle), bracketed the same way
// The width alternates between two values so every iteration changes every
// graphic. The undo stack is cleared between iterations, outside the timing.
// The run ends with the medians, their ratio and the notices per edit.
//
//   model_property_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

namespace {

struct Scene {
    fnd::UndoManager um;
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* model = nullptr;
    std::unique_ptr<ZDSelection> selection;
    long notices = 0;
    long edits = 0;
    fnd::ObserverToken token;

    Scene() {
        portfolio->setUndoManager(&um);
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        model = m.get();
        std::vector<std::shared_ptr<Graphic>> all;
        for (int r = 0; r < 90; ++r)
            for (int c = 0; c < 100; ++c)
                all.push_back(ShapedGraphic::graphicWithShapeName(c % 3 ? "Rectangle" : "Circle",
                                                                  {c * 30.0, r * 30.0, 20, 16}));
        for (int i = 0; i < 1000; ++i)
            all.push_back(LineGraphic::lineWithPoints({{i * 3.0, 0}, {i * 3.0 + 20, 2800}}));
        m->layers()[0]->addGraphics(all, nullptr);
        portfolio->allowNotifications();
        selection = std::make_unique<ZDSelection>(model);
        selection->selectGraphics(all);
        token = fnd::NotificationCenter::defaultCenter().addObserver(
            GraphicsDidChangeNotification, portfolio.get(), [this](const fnd::Notification&) { ++notices; });
    }

    double nextWidth() { return (++edits % 2) ? 2.0 : 3.0; }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_SetKeyThroughPropertyTable(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        std::size_t n = setValueForKey(*s.selection, fnd::Value(s.nextWidth()), ZDPropertyKey::StrokeWidth, &s.um,
                                       "Line Width");
        benchmark::DoNotOptimize(n);
        state.PauseTiming();
        s.um.removeAllActions();
        state.ResumeTiming();
    }
}

void BM_SetKeyWithTypedSetters(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        double w = s.nextWidth();
        s.um.beginUndoGrouping();
        s.portfolio->setIsAccumulatingGraphicChanges(true);
        for (const auto& g : s.selection->selectedGraphics()) {
            auto stroke = g->strokeStyle() ? g->strokeStyle() : StrokeStyleElement::defaultStroke();
            g->setStrokeStyle(stroke->styleWithLineWidth(w), &s.um);
        }
        s.portfolio->setIsAccumulatingGraphicChanges(false);
        s.um.setActionName("Line Width");
        s.um.endUndoGrouping();
        state.PauseTiming();
        s.um.removeAllActions();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_SetKeyThroughPropertyTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_SetKeyWithTypedSetters)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    auto medians = bench::runBenchmarks(argc, argv, 7, [] {
        Scene& s = scene();
        std::printf("canvas: %zu graphics, %zu selected\n", s.model->allGraphics().size(), s.selection->count());
    });
    Scene& s = scene();
    ZDPropertyValue v = valueForKey(*s.selection, ZDPropertyKey::StrokeWidth);
    std::printf("after %ld edits: %ld notices (%.2f per edit); width over the selection %s\n", s.edits, s.notices,
                s.edits ? static_cast<double>(s.notices) / static_cast<double>(s.edits) : 0.0,
                v.isMixed() ? "mixed" : v.value.debugDescription().c_str());
    auto table = medians.find("BM_SetKeyThroughPropertyTable");
    auto typed = medians.find("BM_SetKeyWithTypedSetters");
    if (table != medians.end() && typed != medians.end() && typed->second > 0)
        std::printf("\nmedian edit of 10,000 graphics: property table %.3f ms, typed setters %.3f ms, ratio %.2f "
                    "(target: at most 1.5, one notice per edit)\n",
                    table->second, typed->second, table->second / typed->second);
    return 0;
}
