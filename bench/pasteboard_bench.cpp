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
//
//   BM_DropFeedbackUpdate   one 40 x 20 circle dragged (native list on a drag
//                           pasteboard) over the canvas move benchmark's
//                           10,000-graphic scene in a 1920 x 1080 window at
//                           100 %, smart guides on: each step the pointer moves
//                           and the view works out the landing offset (grid,
//                           smart guides shown), moves the drop rectangle in
//                           the overlay, and the window redraws what changed
//   BM_DropFeedbackUpdateNoDisplay  the same without the window's display
//   BM_GuideQuery           the guide cache's query and grid point for the
//                           same frames (the cache made once, as the drag
//                           makes it once per entry)
//
// Targets: the update without display within 1.5x of the guide query, the
// whole update under one 60 Hz frame (16.7 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchDocuments.h"
#include "BenchCanvas.h"
#include "BenchSupport.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Application.h"
#include "kit/DragAndDrop.h"
#include "kit/Pasteboard.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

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

// ---- drop feedback

constexpr double kWidth = 1920, kHeight = 1080;
constexpr int kSteps = 60;

// The canvas move benchmark's scene: 9,000 shapes on a grid and 1,000 lines.
std::unique_ptr<ZDPortfolio> makeMoveScene() {
    auto portfolio = std::make_unique<ZDPortfolio>();
    portfolio->disallowNotifications();
    auto m = portfolio->addModelAtIndex(0, nullptr);
    std::vector<std::shared_ptr<Graphic>> all, shapes;
    for (int r = 0; r < 90; ++r)
        for (int c = 0; c < 100; ++c) {
            const double w = 18 + (c * 7 + r * 3) % 5, h = 16 + (c * 3 + r * 5) % 4;
            auto g = ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                         {c * 30 + (r % 2) * 3.0, r * 30.0, w, h});
            all.push_back(g);
            shapes.push_back(g);
        }
    for (std::size_t i = 0; i < 1000; ++i)
        all.push_back(LineGraphic::lineWithPoints({shapes[i * 7]->center(), shapes[i * 7 + 1]->center()}));
    m->layers()[0]->addGraphics(all, nullptr);
    portfolio->allowNotifications();
    return portfolio;
}

class HeldDrag : public kit::DraggingInfo {
public:
    explicit HeldDrag(kit::Pasteboard& pb) : pb_(pb) {}
    draw::Point draggingLocation() const override { return at; }
    kit::Pasteboard* draggingPasteboard() const override { return &pb_; }
    kit::DragOperation draggingSourceOperationMask() const override { return kit::DragOperationCopy; }
    kit::View* draggingSource() const override { return nullptr; }
    draw::Point at;

private:
    kit::Pasteboard& pb_;
};

struct DropScene {
    std::unique_ptr<ZDPortfolio> portfolio = makeMoveScene();
    ZDPortfolio elsewhere;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;
    kit::Pasteboard* pb = nullptr;
    std::unique_ptr<HeldDrag> info;
    std::shared_ptr<Graphic> dragged;
    int step = 0;

    DropScene() {
        GraphicViewPasteboard::installDropHandler();
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, kWidth, kHeight));
        view = bench::showCanvas(*window, {kWidth, kHeight}, *viewModel, portfolio->models()[0]);
        dragged = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 40, 20});
        elsewhere.addModelWithUndoManager(nullptr)->addGraphic(dragged, nullptr);
        pb = &kit::Pasteboard::withUniqueName();
        pb->declareTypes({GraphicsPasteboardType}, nullptr);
        PasteboardHelper::pasteboardHelper()->loadGraphics({dragged}, std::nullopt, 1.0, *pb);
        // The pointer's window locations come with the drag's events: made
        // once, outside the timing, as the baseline's canvas points are.
        for (step = 0; step < 2 * kSteps; ++step) locations.push_back(view->convertPointToView(canvasPoint(), nullptr));
        step = 0;
        info = std::make_unique<HeldDrag>(*pb);
        info->at = location();
        view->draggingEntered(*info);
        window->displayIfNeeded();
    }
    // The pointer of the current step, in canvas points: 60 steps forth, 60 back.
    draw::Point canvasPoint() const {
        const int k = step % (2 * kSteps);
        const int n = k < kSteps ? k : 2 * kSteps - k;
        return {600 + n * 5.3, 300 + n * 3.1};
    }
    draw::Point location() const { return locations[step % (2 * kSteps)]; }
    std::vector<draw::Point> locations;
};

DropScene& dropScene() {
    static DropScene* s = new DropScene;  // the window outlives the library's teardown
    return *s;
}

void dropFeedback(benchmark::State& state, bool display) {
    DropScene& s = dropScene();
    for (auto _ : state) {
        ++s.step;
        s.info->at = s.location();
        benchmark::DoNotOptimize(s.view->draggingUpdated(*s.info));
        if (display) s.window->displayIfNeeded();
    }
    if (!s.view->isPreparedToDropGraphics()) state.SkipWithError("no drop feedback shown");
}

void BM_DropFeedbackUpdate(benchmark::State& state) { dropFeedback(state, true); }
void BM_DropFeedbackUpdateNoDisplay(benchmark::State& state) { dropFeedback(state, false); }

void BM_GuideQuery(benchmark::State& state) {
    DropScene& s = dropScene();
    ZDModel* model = s.view->graphModel();
    auto cache = GraphicViewPasteboard::dropGuideCache(*s.view);
    const draw::Rect bounds = s.dragged->geometricBounds();
    for (auto _ : state) {
        ++s.step;
        const draw::Point p = s.canvasPoint();
        const draw::Point origin = model->gridPoint({std::floor(p.x - bounds.width() / 2), std::floor(p.y - bounds.height() / 2)});
        const draw::Rect proposed{origin, bounds.size};
        auto v = cache->verticalGuidesWithProposedFrame(proposed, 4.0);
        auto h = cache->horizontalGuidesWithProposedFrame(proposed, 4.0);
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(h.data());
    }
}

BENCHMARK(BM_CopyPaste)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelPlistRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DropFeedbackUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_DropFeedbackUpdateNoDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_GuideQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    setenv("ZD_RUNNING_TESTS", "1", 0);  // the pasteboard stays in memory
    kit::Application::shared();
    auto medians = bench::runBenchmarks(argc, argv, 7, [] {
        std::printf("copying %zu graphics\n", scene().graphics.size());
    });
    auto a = medians.find("BM_CopyPaste"), b = medians.find("BM_ModelPlistRoundTrip");
    if (a != medians.end() && b != medians.end() && b->second > 0)
        std::printf("\nmedian: copy and paste %.1f ms, property list round trip %.1f ms, ratio %.2f (target: within 1.3)\n",
                    a->second, b->second, a->second / b->second);
    auto u = medians.find("BM_DropFeedbackUpdate"), n = medians.find("BM_DropFeedbackUpdateNoDisplay"),
         q = medians.find("BM_GuideQuery");
    if (u != medians.end() && n != medians.end() && q != medians.end() && q->second > 0)
        std::printf("median: drop feedback update %.3f ms (target: under 16.7), without display %.4f ms, guide query "
                    "%.4f ms, ratio %.2f (target: within 1.5)\n",
                    u->second, n->second, q->second, n->second / q->second);
    return 0;
}
