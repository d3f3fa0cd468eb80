// Arrow-key nudges of a 10,000-graphic canvas shown in a window with all of
// it selected (its handles in the overlay), under Qt's offscreen platform: a
// held key whose repeats arrive faster than the canvas can move and redraw
// should cost one nudge and one redraw for all the repeats waiting, and move
// the selection by every one of them.
//
//   BM_HeldKeyQueued/N      N repeats of a held arrow key queued behind one
//                           another (as a held key leaves them while a nudge
//                           runs), served and displayed; N = 1 is one repeat
//                           with its move and redraw
//   BM_HeldKeyOneByOne/N    the same N repeats, each served in a turn of its
//                           own and displayed: what they cost when the
//                           canvas keeps up with the key
//   BM_OnePress             one press of the key (a run's first nudge, one
//                           point), served and displayed: the pass slides
//                           the canvas as it was drawn
//   BM_OnePressWhole        the same with the kept canvas off: every pass
//                           draws whole (the same work before the canvas
//                           kept its pixels)
//   BM_UndoOfAPress         the undo of one press, served and displayed: it
//                           slides the canvas back
//   BM_HeldKeyBatch/1       one batch of 3 repeats of a held key (3 x 1.125
//                           pixels, the snapping step: a fraction of a pixel)
//                           queued, served and displayed, in a hold of 6
//                           such batches: the pass slides the canvas by the
//                           nearest whole pixels; /0 with that off, every
//                           batch drawn whole (what a held key drew before)
//   BM_HeldKeySettle        the release after such a hold, served and
//                           displayed: the one exact pass over everything
//
// The press that begins the hold (it makes the run's guide cache) is served
// and drawn outside the timing, so each side times repeats of a run under
// way; the run's undo takes the selection back home after each iteration,
// outside the timing. Every iteration checks that the selection landed
// exactly where the same repeats served one by one leave it (no repeat lost).
// The run ends with the medians and the ratios of 8 queued repeats to one
// (target: about 1, the repeats merged into one move and one redraw) and to
// 8 served one by one.
//
//   canvas_nudge_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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
#include "canvas/GraphicViewNudgePicture.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

namespace {

constexpr int kColumns = 100, kRows = 90;
constexpr double kPitch = 30;
constexpr double Width = 1920, Height = 1080;

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    std::vector<std::shared_ptr<Graphic>> all;
    fnd::UndoManager undo;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;

    Scene() {
        portfolio->setUndoManager(&undo);
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                all.push_back(ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                                  {40 + c * kPitch, 40 + r * kPitch, 18, 16}));
        for (int i = 0; i < 1000; ++i) {
            Graphic* a = all[static_cast<std::size_t>(i * 9)].get();
            Graphic* b = all[static_cast<std::size_t>(i * 9 + 1)].get();
            all.push_back(LineGraphic::lineWithPoints({a->center(), b->center()}));
        }
        m->layers()[0]->addGraphics(all, nullptr);
        // The sheet holds the graphics, as a drawing's does (else they lie
        // on the surround beyond a sheet of one page, where a slide draws
        // them as strips).
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({2 * 40 + kColumns * kPitch, 2 * 40 + kRows * kPitch}, nullptr);
        portfolio->allowNotifications();
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, portfolio->models()[0]);
        window->makeFirstResponder(view);
        view->selection()->selectGraphics(all);
        kit::Application::shared().processEvents();
        window->displayIfNeeded();
    }

    void post(bool down, bool repeat) {
        const std::string s = kit::utf8FromCodePoint(kit::FunctionKey::RightArrow);
        kit::Application::shared().postEvent(kit::Event::key(down ? kit::EventType::KeyDown : kit::EventType::KeyUp, s, s,
                                                             kit::EventModifierFlags::Function, 0, repeat,
                                                             window.get()));
    }
    void serveAndDisplay() {
        kit::Application::shared().processEvents();
        window->displayIfNeeded();
    }
    double x() const { return all.front()->frame().x(); }
    // The press that begins a hold, served and drawn: a fresh run of nudges.
    void press() {
        post(true, false);
        serveAndDisplay();
    }
    // The run's one undo step takes the selection back home, where the next
    // iteration begins as this one did.
    void backHome() {
        undo.undo();
        view->endNudgeRun();
        undo.removeAllActions();
        serveAndDisplay();
    }
    // Where n repeats served one by one leave the first graphic: the place
    // every way of serving them must reach.
    double reference(int n) {
        press();
        for (int i = 0; i < n; ++i) {
            post(true, true);
            serveAndDisplay();
        }
        post(false, false);
        serveAndDisplay();
        const double landed = x();
        backHome();
        return landed;
    }
};

Scene& scene() {
    static Scene* s = new Scene;
    return *s;
}

void BM_HeldKeyQueued(benchmark::State& state) {
    Scene& s = scene();
    const int n = static_cast<int>(state.range(0));
    const double home = s.x(), expected = s.reference(n);
    if (!(expected > home + n - 1.5)) state.SkipWithError("the repeats did not move the selection");
    for (auto _ : state) {
        state.PauseTiming();
        s.press();
        for (int i = 0; i < n; ++i) s.post(true, true);
        s.post(false, false);
        state.ResumeTiming();
        s.serveAndDisplay();
        state.PauseTiming();
        if (s.x() != expected) state.SkipWithError("the queued repeats did not land where the repeats one by one do");
        s.backHome();
        state.ResumeTiming();
    }
}

void BM_HeldKeyOneByOne(benchmark::State& state) {
    Scene& s = scene();
    const int n = static_cast<int>(state.range(0));
    const double expected = s.reference(n);
    for (auto _ : state) {
        state.PauseTiming();
        s.press();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            s.post(true, true);
            s.serveAndDisplay();
        }
        s.post(false, false);
        s.serveAndDisplay();
        state.PauseTiming();
        if (s.x() != expected) state.SkipWithError("a repeat was lost");
        s.backHome();
        state.ResumeTiming();
    }
}

// One press, served and displayed; its run's undo takes the selection back
// home outside the timing. keep: the canvas kept for the pass to slide.
void onePress(benchmark::State& state, bool keep) {
    Scene& s = scene();
    nudgepicture::Picture::setEnabled(keep);
    // A pass of the whole window, as one that kept (or did not keep) the canvas.
    s.view->setNeedsDisplay(true);
    s.window->displayIfNeeded();
    const double home = s.x();
    const std::size_t slidesBefore = nudgepicture::Picture::slidesMade();
    for (auto _ : state) {
        s.post(true, false);
        s.post(false, false);
        s.serveAndDisplay();
        state.PauseTiming();
        if (!(s.x() > home)) state.SkipWithError("the press did not move the selection");
        s.backHome();
        state.ResumeTiming();
    }
    const bool slid = nudgepicture::Picture::slidesMade() > slidesBefore;
    if (slid != keep) state.SkipWithError(keep ? "no press slid the kept canvas" : "a press slid with the canvas not kept");
    nudgepicture::Picture::setEnabled(true);
}
void BM_OnePress(benchmark::State& state) { onePress(state, true); }
void BM_OnePressWhole(benchmark::State& state) { onePress(state, false); }

// The undo of one press, served and displayed (the press outside the
// timing): the run's one vector back, which slides the canvas too. Before
// timing, the window after the press and after its undo is checked against
// a fresh drawing of it: within 16 levels (graphics are laid down from
// their kept pictures, and the strips drawn at the sheet's edge antialias
// and blur its shadow apart from a pass over everything; the code before
// this benchmark was written differs as far); the run fails otherwise, or
// when no undo slid.
void BM_UndoOfAPress(benchmark::State& state) {
    Scene& s = scene();
    s.view->setNeedsDisplay(true);
    s.window->displayIfNeeded();
    const double home = s.x();
    s.press();
    s.post(false, false);
    s.serveAndDisplay();
    const int afterPress = kit::testing::planePixelsDifferingFromFreshDrawing(*s.window, false, 16);
    s.undo.undo();
    s.serveAndDisplay();
    const int afterUndo = kit::testing::planePixelsDifferingFromFreshDrawing(*s.window, false, 16);
    s.view->endNudgeRun();
    s.undo.removeAllActions();
    if (afterPress != 0 || afterUndo != 0) {
        std::fprintf(stderr, "window differs from a fresh drawing by more than 16 levels in %d pixels after the press, %d after its undo\n",
                     afterPress, afterUndo);
        state.SkipWithError("the window is not what a fresh drawing draws");
    }
    const std::size_t slidesBefore = nudgepicture::Picture::slidesMade();
    for (auto _ : state) {
        state.PauseTiming();
        s.press();
        s.post(false, false);
        s.serveAndDisplay();
        const std::size_t pressed = nudgepicture::Picture::slidesMade();
        state.ResumeTiming();
        s.undo.undo();
        s.serveAndDisplay();
        state.PauseTiming();
        if (s.x() != home) state.SkipWithError("the undo did not take the selection home");
        if (nudgepicture::Picture::slidesMade() == pressed) state.SkipWithError("the undo did not slide the kept canvas");
        s.view->endNudgeRun();
        s.undo.removeAllActions();
        state.ResumeTiming();
    }
    if (nudgepicture::Picture::slidesMade() == slidesBefore) state.SkipWithError("nothing slid");
}

// A hold of kBatches batches of kBatchRepeats repeats each, the press before
// it and the release after it; before timing, one hold is checked: every
// batch slid when approximate is on, the selection landed where the repeats
// one by one leave it, and after the release the window is a fresh drawing
// within 16 levels (as BM_UndoOfAPress).
constexpr int kBatches = 6, kBatchRepeats = 3;

void heldBatch(Scene& s) {
    for (int i = 0; i < kBatchRepeats; ++i) s.post(true, true);
    s.serveAndDisplay();
}

std::string checkHold(Scene& s, bool approximate) {
    const double expected = s.reference(kBatches * kBatchRepeats);
    s.press();
    for (int b = 0; b < kBatches; ++b) {
        const std::size_t slides = nudgepicture::Picture::approximateSlidesMade();
        heldBatch(s);
        if ((nudgepicture::Picture::approximateSlidesMade() > slides) != approximate)
            return approximate ? "a batch did not slide" : "a batch slid with approximate slides off";
    }
    s.post(false, false);
    s.serveAndDisplay();
    if (s.x() != expected) return "the held key did not land where its repeats one by one do";
    const int off = kit::testing::planePixelsDifferingFromFreshDrawing(*s.window, false, 16);
    s.backHome();
    if (off != 0) {
        std::fprintf(stderr, "after the release the window differs from a fresh drawing by more than 16 levels in %d pixels\n", off);
        return "the window after the release is not what a fresh drawing draws";
    }
    return {};
}

void BM_HeldKeyBatch(benchmark::State& state) {
    Scene& s = scene();
    const bool approximate = state.range(0) != 0;
    nudgepicture::Picture::setApproximatesHeldKeys(approximate);
    s.view->setNeedsDisplay(true);
    s.window->displayIfNeeded();
    if (const std::string error = checkHold(s, approximate); !error.empty()) state.SkipWithError(error.c_str());
    int batch = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (batch == 0) s.press();
        state.ResumeTiming();
        heldBatch(s);
        state.PauseTiming();
        if (++batch == kBatches) {
            s.post(false, false);
            s.serveAndDisplay();
            s.backHome();
            batch = 0;
        }
        state.ResumeTiming();
    }
    if (batch != 0) {
        s.post(false, false);
        s.serveAndDisplay();
        s.backHome();
    }
    nudgepicture::Picture::setApproximatesHeldKeys(true);
}

void BM_HeldKeySettle(benchmark::State& state) {
    Scene& s = scene();
    s.view->setNeedsDisplay(true);
    s.window->displayIfNeeded();
    for (auto _ : state) {
        state.PauseTiming();
        s.press();
        for (int b = 0; b < kBatches; ++b) heldBatch(s);
        if (!nudgepicture::Picture::existing(*s.view) || !nudgepicture::Picture::existing(*s.view)->approximate())
            state.SkipWithError("the hold did not show the canvas approximately");
        state.ResumeTiming();
        s.post(false, false);
        s.serveAndDisplay();
        state.PauseTiming();
        if (nudgepicture::Picture::existing(*s.view) && nudgepicture::Picture::existing(*s.view)->approximate())
            state.SkipWithError("the release did not settle the canvas");
        s.backHome();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_HeldKeyQueued)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_HeldKeyOneByOne)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_OnePress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_OnePressWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_UndoOfAPress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_HeldKeyBatch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK(BM_HeldKeySettle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    fnd::RunLoop::main().setClock(std::make_shared<fnd::ManualClock>(1000.0));
    auto medians = bench::runBenchmarks(argc, argv, 5, [] {
        std::printf("canvas: %zu graphics, all selected, window %.0f x %.0f at 100 %%\n", scene().all.size(), Width,
                    Height);
    }, bench::MedianNames::Full);
    auto median = [&](const std::string& prefix) {
        for (const auto& [name, value] : medians)
            if (name.rfind(prefix, 0) == 0) return value;
        return 0.0;
    };
    const double once = median("BM_HeldKeyQueued/1/"), queued = median("BM_HeldKeyQueued/8/"),
                 oneByOne = median("BM_HeldKeyOneByOne/8/");
    if (once > 0 && queued > 0 && oneByOne > 0)
        std::printf("\nmedian: one repeat %.1f ms, 8 queued repeats %.1f ms, 8 repeats one by one %.1f ms\n"
                    "ratio 8 queued / one %.2f (target about 1: one move and one redraw), 8 queued / 8 one by one %.2f\n",
                    once, queued, oneByOne, queued / once, queued / oneByOne);
    const double press = median("BM_OnePress/"), pressWhole = median("BM_OnePressWhole/");
    if (press > 0 && pressWhole > 0)
        std::printf("median: one press %.1f ms slid, %.1f ms drawn whole; ratio %.2f\n", press, pressWhole, press / pressWhole);
    if (const double undoOfPress = median("BM_UndoOfAPress/"); undoOfPress > 0)
        std::printf("median: the undo of one press %.1f ms\n", undoOfPress);
    const double batch = median("BM_HeldKeyBatch/1/"), batchWhole = median("BM_HeldKeyBatch/0/");
    if (batch > 0 && batchWhole > 0)
        std::printf("median: a held key's batch of %d repeats %.1f ms slid to the nearest pixels, %.1f ms drawn whole; ratio %.2f\n",
                    kBatchRepeats, batch, batchWhole, batch / batchWhole);
    if (const double settle = median("BM_HeldKeySettle/"); settle > 0)
        std::printf("median: the release after a hold, its exact pass %.1f ms\n", settle);
    std::fflush(stdout);
    return 0;
}
