// Undo of a move of every graphic of a 10,000-graphic canvas shown in a
// window with all of it selected (its handles in the overlay), inside a turn
// of the main loop and outside any turn, side by side in one run under Qt's
// offscreen platform. Inside a turn the canvas's change notices go out
// together when the turn ends; outside, each graphic's change goes out at
// once. Both should cost about the same: what the views do per notice must
// follow the graphics it names, not the whole selection.
//
//   BM_UndoMoveInTurn       the undo as a menu item runs it, in a turn
//   BM_UndoMoveOutsideTurn  the same undo called directly, outside any turn
//   BM_RedoMoveInTurn, BM_RedoMoveOutsideTurn  the same for the redo
//
// Each iteration moves the selection by (5, 3) as one undo group outside the
// timing (and undoes it, for the redo), then times the undo (or the redo)
// and the work it leaves for the end of the turn (on both sides: in a turn
// that is the gathered notices, outside the refits before the display).
// The window is not drawn in the timing. Every iteration checks, outside the
// timing, that the undo put every graphic back where it was before the move
// (and the redo where the move left it); the run fails when one did not land.
//
//   canvas_undo_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchCanvas.h"
#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Window.h"

namespace {

constexpr int kColumns = 100, kRows = 90;
constexpr double kPitch = 30;
constexpr double Width = 1920, Height = 1080;
constexpr double kMoveX = 5, kMoveY = 3;

// Set when an iteration's landing check failed: the run then ends with a failure.
bool landingFailed = false;

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* model = nullptr;
    std::vector<std::shared_ptr<Graphic>> all;
    fnd::UndoManager undo;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;

    Scene() {
        // The undo manager is the document's, as in the program.
        portfolio->setUndoManager(&undo);
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        model = m.get();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                all.push_back(ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                                  {c * kPitch, r * kPitch, 18, 16}));
        // 1,000 lines, each between two neighbours of a row: they follow the move.
        for (int i = 0; i < 1000; ++i) {
            Graphic* a = all[static_cast<std::size_t>(i * 9)].get();
            Graphic* b = all[static_cast<std::size_t>(i * 9 + 1)].get();
            auto line = LineGraphic::lineWithPoints({a->center(), b->center()});
            all.push_back(line);
        }
        model->layers()[0]->addGraphics(all, nullptr);
        portfolio->allowNotifications();
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, portfolio->models()[0]);
        view->selection()->selectGraphics(all);
        kit::Application::shared().processEvents();
        window->displayIfNeeded();
    }

    // Every graphic's frame before the last move.
    std::vector<draw::Rect> beforeMove;

    void moveAll() {
        beforeMove.clear();
        beforeMove.reserve(all.size());
        for (const auto& g : all) beforeMove.push_back(g->frame());
        undo.beginUndoGrouping();
        for (auto& g : all) g->moveBy(kMoveX, kMoveY, &undo);
        undo.endUndoGrouping();
        fnd::RunLoop::main().processPending();
        window->displayIfNeeded();
    }

    // True when every graphic's frame is its frame before the last move,
    // offset by (dx, dy); the first graphic that is not is printed.
    bool landedAt(double dx, double dy, const char* what) const {
        for (std::size_t i = 0; i < all.size(); ++i) {
            const draw::Rect now = all[i]->frame(), was = beforeMove[i];
            if (std::abs(now.x() - (was.x() + dx)) > 1e-9 || std::abs(now.y() - (was.y() + dy)) > 1e-9 ||
                std::abs(now.width() - was.width()) > 1e-9 || std::abs(now.height() - was.height()) > 1e-9) {
                std::fprintf(stderr,
                             "%s: graphic %zu is at (%.3f, %.3f, %.3f x %.3f), expected (%.3f, %.3f, %.3f x %.3f)\n",
                             what, i, now.x(), now.y(), now.width(), now.height(), was.x() + dx, was.y() + dy,
                             was.width(), was.height());
                return false;
            }
        }
        return true;
    }
};

// Fails the benchmark (and the run) unless the graphics landed at the offset;
// the caller leaves its loop when this answers false.
bool checkLanding(benchmark::State& state, const Scene& s, double dx, double dy, const char* what) {
    if (s.landedAt(dx, dy, what)) return true;
    landingFailed = true;
    state.SkipWithError(what);
    return false;
}

Scene& scene() {
    static Scene* s = new Scene;
    return *s;
}

void BM_UndoMoveInTurn(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        s.moveAll();
        state.ResumeTiming();
        fnd::RunLoop::main().postToMain([&s] { s.undo.undo(); });
        fnd::RunLoop::main().processPending();
        state.PauseTiming();
        s.window->displayIfNeeded();
        if (!checkLanding(state, s, 0, 0, "the undo did not put every graphic back")) break;
        state.ResumeTiming();
    }
}

void BM_UndoMoveOutsideTurn(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        s.moveAll();
        state.ResumeTiming();
        s.undo.undo();
        // What the undo left for the end of the turn counts, as it does in a turn.
        fnd::RunLoop::main().processPending();
        state.PauseTiming();
        s.window->displayIfNeeded();
        if (!checkLanding(state, s, 0, 0, "the undo did not put every graphic back")) break;
        state.ResumeTiming();
    }
}

// Redo of the same move: the move and its undo outside the timing.
void BM_RedoMoveInTurn(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        s.moveAll();
        s.undo.undo();
        fnd::RunLoop::main().processPending();
        s.window->displayIfNeeded();
        if (!checkLanding(state, s, 0, 0, "the undo before the redo did not put every graphic back")) break;
        state.ResumeTiming();
        fnd::RunLoop::main().postToMain([&s] { s.undo.redo(); });
        fnd::RunLoop::main().processPending();
        state.PauseTiming();
        s.window->displayIfNeeded();
        if (!checkLanding(state, s, kMoveX, kMoveY, "the redo did not move every graphic again")) break;
        state.ResumeTiming();
    }
}

void BM_RedoMoveOutsideTurn(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        s.moveAll();
        s.undo.undo();
        fnd::RunLoop::main().processPending();
        s.window->displayIfNeeded();
        if (!checkLanding(state, s, 0, 0, "the undo before the redo did not put every graphic back")) break;
        state.ResumeTiming();
        s.undo.redo();
        fnd::RunLoop::main().processPending();
        state.PauseTiming();
        s.window->displayIfNeeded();
        if (!checkLanding(state, s, kMoveX, kMoveY, "the redo did not move every graphic again")) break;
        state.ResumeTiming();
    }
}

BENCHMARK(BM_UndoMoveInTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_UndoMoveOutsideTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RedoMoveInTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RedoMoveOutsideTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    fnd::RunLoop::main().setClock(std::make_shared<fnd::ManualClock>(1000.0));
    auto medians = bench::runBenchmarks(argc, argv, 5, [] {
        std::printf("canvas: %zu graphics, all selected, window %.0f x %.0f at 100 %%\n", scene().all.size(), Width,
                    Height);
    });
    const double in = bench::medianOf(medians, "BM_UndoMoveInTurn"), out = bench::medianOf(medians, "BM_UndoMoveOutsideTurn");
    if (in > 0)
        std::printf("\nmedian undo: in a turn %.1f ms, outside any turn %.1f ms (ratio %.2f, target at most 1.5)\n", in,
                    out, out / in);
    const double redoIn = bench::medianOf(medians, "BM_RedoMoveInTurn"),
                 redoOut = bench::medianOf(medians, "BM_RedoMoveOutsideTurn");
    if (redoIn > 0)
        std::printf("median redo: in a turn %.1f ms, outside any turn %.1f ms (ratio %.2f, target at most 1.5)\n", redoIn,
                    redoOut, redoOut / redoIn);
    if (landingFailed)
        std::printf("\nTHE RUN FAILS: an undo or a redo did not put the graphics where they belong\n");
    else
        std::printf("\nevery undo put every graphic back, every redo moved it again\n");
    std::fflush(stdout);
    return landingFailed ? 1 : 0;
}
