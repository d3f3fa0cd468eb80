// Copy and paste through the pasteboard against the model's own property
// list round trip, side by side in one run, under Qt's offscreen platform.
//
//   BM_CopyPaste            2,000 graphics of the model benchmark's kinds
//                           (the first 2,000 top-level graphics of its canvas:
//                           shapes with text, lines and groups) are copied
//                           from one canvas view (native list and live-link
//                           data on the general pasteboard) and pasted into
//                           another canvas view as one undo group; the paste
//                           is undone outside the timing.
//   BM_ModelPlistRoundTrip  the same graphics' property list built, encoded
//                           (binary, as the pasteboard stores it), decoded and
//                           read into the other canvas without undo; the
//                           graphics are removed outside the timing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Application.h"
#include "kit/Pasteboard.h"

namespace {

struct Scene {
    std::unique_ptr<ZDPortfolio> source;
    ZDPortfolio destination;
    fnd::UndoManager undo;
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::unique_ptr<GraphicView> from, into;
    ZDModel* target = nullptr;

    Scene() {
        source = bench::makeTenThousandGraphicDocument();
        ZDModel* canvas = source->models().front().get();
        const auto& all = canvas->graphics();
        graphics.assign(all.begin(), all.begin() + std::min<std::size_t>(2000, all.size()));
        destination.setUndoManager(&undo);
        undo.setGroupsByEvent(false);
        target = destination.addModelWithUndoManager(nullptr).get();
        from = std::make_unique<GraphicView>(draw::Rect{0, 0, 1920, 1080});
        from->setGraphModel(canvas);
        into = std::make_unique<GraphicView>(draw::Rect{0, 0, 1920, 1080});
        into->setGraphModel(target);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_CopyPaste(benchmark::State& state) {
    Scene& s = scene();
    kit::Pasteboard& pb = kit::Pasteboard::general();
    for (auto _ : state) {
        GraphicViewPasteboard::copyGraphics(*s.from, s.graphics, {GraphicsPasteboardType}, 1.0, pb);
        s.undo.beginUndoGrouping();
        auto pasted = GraphicViewPasteboard::pasteFromPasteboard(*s.into, pb, true, false, false);
        s.undo.endUndoGrouping();
        benchmark::DoNotOptimize(pasted.data());
        state.PauseTiming();
        if (pasted.size() != s.graphics.size()) state.SkipWithError("not every graphic was pasted");
        s.undo.undo();
        s.undo.removeAllActions();
        state.ResumeTiming();
    }
}

void BM_ModelPlistRoundTrip(benchmark::State& state) {
    Scene& s = scene();
    ZDModel* canvas = s.source->models().front().get();
    for (auto _ : state) {
        auto helper = PasteboardHelper::pasteboardHelper();
        fnd::Value plist = helper->propertyListDictionaryForGraphics(s.graphics, canvas, std::nullopt, 1.0);
        auto bytes = fnd::writeBinaryPropertyList(plist);
        auto back = fnd::readPropertyList(*bytes);
        auto reader = PasteboardHelper::pasteboardHelper();
        reader->unloadFromPropertyList(*back, nullptr, s.target, false, false, false);
        benchmark::DoNotOptimize(reader->graphics().data());
        state.PauseTiming();
        if (reader->graphics().size() != s.graphics.size()) state.SkipWithError("not every graphic was read");
        std::vector<Graphic*> made;
        for (const auto& g : reader->graphics()) made.push_back(g.get());
        s.target->removeGraphics(made, nullptr);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CopyPaste)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelPlistRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ZD_RUNNING_TESTS", "1", 0);  // the pasteboard stays in memory
    kit::Application::shared();
    auto medians = bench::runBenchmarks(argc, argv, 7, [] {
        std::printf("copying %zu graphics\n", scene().graphics.size());
    });
    auto a = medians.find("BM_CopyPaste"), b = medians.find("BM_ModelPlistRoundTrip");
    if (a != medians.end() && b != medians.end() && b->second > 0)
        std::printf("\nmedian: copy and paste %.1f ms, property list round trip %.1f ms, ratio %.2f (target: within 1.3)\n",
                    a->second, b->second, a->second / b->second);
    return 0;
}
