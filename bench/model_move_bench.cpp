// Moving a selection: a canvas of 10,000 graphics (9,000 shapes on a grid,
// 1,000 lines) in which 500 shapes are selected; every line has at least
// one end on a selected shape (500 between two selected shapes, 500 from a
// selected shape to one elsewhere on the canvas). One benchmark iteration
// is one step of a drag: the proposed frame of the selection is snapped to
// the smart guides (the guide cache is built once, from the 8,500 shapes
// that do not move; the lines all move with their ends), the 500 shapes
// move by the step, and the 1,000 lines follow their ends. Side by side in one run:
//   BM_MoveStepSmartGuides     the step with smart guides
//   BM_MoveStepNoGuides        the same steps without them
// A drag is 60 steps, forth and then back, so every iteration starts where
// one of the drags would be. The run ends with the medians per step and
// their ratio.
//
//   model_move_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

constexpr int kColumns = 100, kRows = 90;  // 9,000 shapes
constexpr double kPitch = 30;
constexpr int kSteps = 60;

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* model = nullptr;
    std::vector<std::shared_ptr<Graphic>> selection;
    std::vector<std::shared_ptr<Graphic>> still;
    std::vector<std::shared_ptr<LineGraphic>> lines;
    std::unique_ptr<ZDGuideCache> cache;
    int step = 0;

    Scene() {
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        model = m.get();
        std::vector<std::shared_ptr<Graphic>> all;
        std::vector<std::shared_ptr<Graphic>> grid;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // Sizes vary a little so that size and edge matches are not everywhere.
                double w = 18 + (c * 7 + r * 3) % 5, h = 16 + (c * 3 + r * 5) % 4;
                auto g = ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                             {c * kPitch + (r % 2) * 3.0, r * kPitch, w, h});
                grid.push_back(g);
                bool selected = c >= 40 && c < 65 && r >= 35 && r < 55;  // 25 x 20
                (selected ? selection : still).push_back(g);
            }
        all = grid;
        unsigned seed = 12345;
        auto next = [&] { return seed = seed * 1103515245u + 12345u; };
        for (int i = 0; i < 1000; ++i) {
            Graphic* a = selection[static_cast<std::size_t>(i % 500)].get();
            Graphic* b = i < 500 ? selection[static_cast<std::size_t>((i + 1) % 500)].get()
                                 : still[static_cast<std::size_t>((next() >> 8) % still.size())].get();
            auto line = LineGraphic::lineWithPoints({a->center(), b->center()});
            all.push_back(line);
            lines.push_back(line);
        }
        m->layers()[0]->addGraphics(all, nullptr);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Graphic* a = selection[i % 500].get();
            Graphic* b = i < 500 ? selection[(i + 1) % 500].get() : nullptr;
            lines[i]->setTail(a, nullptr);
            if (b) lines[i]->setHead(b, nullptr);
        }
        // The remaining heads: attach them to the shape they were drawn to.
        for (std::size_t i = 500; i < lines.size(); ++i) {
            int info = -1;
            Graphic* b = Graphic::connectionUnderPoint(lines[i]->headPoint(), still, &info, 1, false);
            if (b) lines[i]->setHead(b, nullptr);
        }
        portfolio->allowNotifications();
        cache = ZDGuideCache::withApplicableGraphics(still, model, true);
    }

    draw::Rect selectionFrame() const { return Group::computeBoundsWithGraphics(selection); }

    // One drag step: forth for 60 steps, back for the next 60.
    void moveStep(bool smartGuides) {
        bool forth = (step / kSteps) % 2 == 0;
        ++step;
        draw::Point delta = forth ? draw::Point{5.3, 3.1} : draw::Point{-5.3, -3.1};
        if (smartGuides && cache->useSmartGuides()) {
            draw::Rect proposed = draw::offsetRect(selectionFrame(), delta.x, delta.y);
            auto v = cache->verticalGuidesWithProposedFrame(proposed, 4.0);
            auto h = cache->horizontalGuidesWithProposedFrame(proposed, 4.0);
            if (!v.empty()) delta.x += v.back()->delta().x;
            if (!h.empty()) delta.y += h.back()->delta().y;
        }
        portfolio->setIsAccumulatingGraphicChanges(true);
        for (auto& g : selection) g->moveBy(delta.x, delta.y, nullptr);
        portfolio->setIsAccumulatingGraphicChanges(false);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_MoveStepSmartGuides(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.moveStep(true);
    state.counters["lines"] = static_cast<double>(s.lines.size());
}

void BM_MoveStepNoGuides(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.moveStep(false);
}

BENCHMARK(BM_MoveStepSmartGuides)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_MoveStepNoGuides)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);

}  // namespace

int main(int argc, char** argv) {
    std::size_t attached = 0;
    auto medians = bench::runBenchmarks(argc, argv, 7, [&attached] {
        Scene& s = scene();
        for (auto& l : s.lines) attached += (l->tailGraphic() ? 1 : 0) + (l->headGraphic() ? 1 : 0);
        std::printf("canvas: %zu graphics, %zu selected, %zu lines with %zu attached ends, guide cache of %zu\n",
                    s.model->allGraphics().size(), s.selection.size(), s.lines.size(), attached, s.cache->count());
    });
    Scene& s = scene();
    // The lines followed: every attached end still lies on its shape's outline.
    std::size_t onOutline = 0;
    for (auto& l : s.lines) {
        onOutline += l->tailGraphic() && l->tailGraphic()->isHitByPoint(l->tailPoint(), 0.5, false) ? 1 : 0;
        onOutline += l->headGraphic() && l->headGraphic()->isHitByPoint(l->headPoint(), 0.5, false) ? 1 : 0;
    }
    std::printf("after %d steps: %zu of %zu attached ends on their shapes' outlines\n", s.step, onOutline, attached);
    auto on = medians.find("BM_MoveStepSmartGuides");
    auto off = medians.find("BM_MoveStepNoGuides");
    if (on != medians.end() && off != medians.end() && off->second > 0)
        std::printf("\nmedian step: smart guides %.3f ms, without %.3f ms, ratio %.2f (targets: ratio at most 2, step under 16.7 ms)\n",
                    on->second, off->second, on->second / off->second);
    return 0;
}
