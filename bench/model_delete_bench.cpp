// Deleting half of a canvas and undoing it: a canvas of 2N shapes on one
// layer (every tenth pair joined by a line), N of them selected (every
// other shape). One iteration deletes the selection as the window does
// (the lines that leave with one end let go, the selection is emptied) and
// undoes it. Side by side in one run, for N = 10,000 and 20,000:
//   BM_DeleteAndUndo/N      the model: removeGraphics + deselect, then undo
//   BM_PlainVector/N        the bare baseline: the same N taken out of a
//                           vector of 2N and merged back at their places
// The run ends with the medians, the model's ratio to the baseline, and the
// growth from N to 2N (linear work at most doubles).
//
//   model_delete_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/UndoManager.h"

namespace {

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    fnd::UndoManager undo;
    ZDModel* model = nullptr;
    std::unique_ptr<ZDSelection> selection;
    std::vector<std::shared_ptr<Graphic>> selected;
    std::vector<Graphic*> selectedRaw;

    explicit Scene(int n) {
        undo.setGroupsByEvent(false);
        portfolio->setUndoManager(&undo);
        auto m = portfolio->addModelAtIndex(0, nullptr);
        model = m.get();
        selection = std::make_unique<ZDSelection>(model);
        std::vector<std::shared_ptr<Graphic>> all;
        std::vector<std::shared_ptr<LineGraphic>> lines;
        for (int i = 0; i < 2 * n; ++i) {
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {(i % 200) * 30.0, (i / 200) * 30.0, 20, 20});
            all.push_back(g);
            if (i % 2 == 0) selected.push_back(g);
        }
        for (int i = 0; i + 1 < 2 * n; i += 20) lines.push_back(LineGraphic::lineWithPoints({all[i]->center(), all[i + 1]->center()}));
        for (const auto& l : lines) all.push_back(l);
        model->layers()[0]->addGraphics(all, nullptr);
        for (int i = 0, k = 0; i + 1 < 2 * n; i += 20, ++k) {
            lines[k]->setTail(all[i].get(), nullptr);
            lines[k]->setHead(all[i + 1].get(), nullptr);
        }
        for (const auto& g : selected) selectedRaw.push_back(g.get());
        selection->selectGraphics(selected);
    }

    void deleteAndUndo() {
        undo.beginUndoGrouping();
        model->removeGraphics(selectedRaw, &undo);
        selection->deselectGraphics(selected);
        undo.endUndoGrouping();
        undo.undo();
        selection->selectGraphics(selected);
    }
};

void BM_DeleteAndUndo(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    std::size_t count = scene.model->layers()[0]->graphics().size();
    for (auto _ : state) scene.deleteAndUndo();
    if (scene.model->layers()[0]->graphics().size() != count) state.SkipWithError("undo did not bring every graphic back");
}

// The same list work on a plain vector: take the marked half out in one
// pass (remembering the places), then merge them back.
void BM_PlainVector(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<Graphic>> list;
    std::unordered_set<const Graphic*> marked;
    for (int i = 0; i < 2 * n; ++i) {
        list.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 20}));
        if (i % 2 == 0) marked.insert(list.back().get());
    }
    for (auto _ : state) {
        std::vector<std::shared_ptr<Graphic>> kept, gone;
        std::vector<std::size_t> places;
        kept.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (marked.count(list[i].get())) {
                gone.push_back(list[i]);
                places.push_back(i);
            } else {
                kept.push_back(list[i]);
            }
        }
        std::vector<std::shared_ptr<Graphic>> merged;
        merged.reserve(kept.size() + gone.size());
        std::size_t from = 0;
        for (std::size_t k = 0; k < gone.size(); ++k) {
            while (merged.size() < places[k]) merged.push_back(kept[from++]);
            merged.push_back(gone[k]);
        }
        while (from < kept.size()) merged.push_back(kept[from++]);
        list.swap(merged);
        benchmark::DoNotOptimize(list.data());
    }
}

}  // namespace

BENCHMARK(BM_DeleteAndUndo)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainVector)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    auto medians = bench::runBenchmarks(argc, argv, 5, {}, bench::MedianNames::Full);
    auto at = [&](const char* name) {
        for (const auto& [k, v] : medians)
            if (k.rfind(name, 0) == 0) return v;
        return 0.0;
    };
    double m1 = at("BM_DeleteAndUndo/10000"), m2 = at("BM_DeleteAndUndo/20000");
    double b1 = at("BM_PlainVector/10000"), b2 = at("BM_PlainVector/20000");
    std::printf("\nmedians (ms): model %.2f / %.2f, plain vector %.3f / %.3f (N = 10,000 / 20,000)\n", m1, m2, b1, b2);
    if (b1 > 0 && b2 > 0) std::printf("model / plain vector: %.1f (N = 10,000), %.1f (N = 20,000)\n", m1 / b1, m2 / b2);
    if (m1 > 0 && b1 > 0) std::printf("growth from N to 2N: model %.2f, plain vector %.2f (linear: at most about 2)\n", m2 / m1, b2 / b1);
    return 0;
}
