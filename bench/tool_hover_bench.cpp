// A mouse-moved event through the mode controller to the line, text, magnet
// and style-brush tools, against the model's bare query each tool makes, side
// by side in one run under Qt's offscreen platform. The scene is the model
// move benchmark's: 10,000 graphics (9,000 shapes on a grid, half of them
// with text, and 1,000 lines), in a 1920 x 1080 window at 100 %.
//
//   BM_Tool/<tool>   one mouse-moved event through ZDModeController to the
//                    current tool (0 line, 1 text, 2 magnet, 3 style brush)
//   BM_Bare/<tool>   the query alone over the same canvas and point: the
//                    connection under the point among the graphics near it
//                    (line, magnet: both ask which graphic and magnet a
//                    connection would take, a later exact hit winning over
//                    an earlier near one), the graphic a click would edit
//                    the text of (text: the click's hit test, text first,
//                    then the text it takes), the first graphic hit (style
//                    brush)
//
// The pointer walks over 64 points of the visible area, on and between the
// shapes. Target: every tool within 1.3x of its bare query. The
// repetitions are interleaved at random; the run ends with the medians and
// their ratios.
//
//   tool_hover_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchCanvas.h"
#include "BenchSupport.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/RunLoop.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

constexpr int kColumns = 100, kRows = 90;
constexpr double kPitch = 30;
constexpr double Width = 1920, Height = 1080;
const char* const kTools[] = {"Line", "Text", "Magnet", "Style Brush"};

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* model = nullptr;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;
    ZDModeController modes{nullptr};
    std::vector<draw::Point> points;  // canvas points

    Scene() {
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        model = m.get();
        std::vector<std::shared_ptr<Graphic>> all, shapes;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                double w = 18 + (c * 7 + r * 3) % 5, h = 16 + (c * 3 + r * 5) % 4;
                auto g = ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                             {c * kPitch + (r % 2) * 3.0, r * kPitch, w, h});
                if ((r + c) % 2 && g->textArea()) g->textArea()->setTextContents("Label", nullptr);
                all.push_back(g);
                shapes.push_back(g);
            }
        unsigned seed = 12345;
        auto next = [&] { return seed = seed * 1103515245u + 12345u; };
        for (int i = 0; i < 1000; ++i) {
            Graphic* a = shapes[(next() >> 8) % shapes.size()].get();
            Graphic* b = shapes[(next() >> 8) % shapes.size()].get();
            all.push_back(LineGraphic::lineWithPoints({a->center(), b->center()}));
        }
        m->layers()[0]->addGraphics(all, nullptr);
        portfolio->allowNotifications();
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, portfolio->models()[0]);
        const draw::Rect v = view->visibleRect();
        for (int i = 0; i < 64; ++i)
            points.push_back({v.x() + 20 + std::fmod(i * 173.0, v.width() - 40) + 0.5 * (i % 3),
                              v.y() + 20 + std::fmod(i * 97.0, v.height() - 40) + 0.25 * (i % 5)});
    }
};

Scene& scene() {
    static Scene* s = new Scene;  // outlives the benchmark library's teardown
    return *s;
}

void BM_Tool(benchmark::State& state) {
    Scene& s = scene();
    ZDTool* tool = s.modes.toolWithLabel(kTools[state.range(0)]);
    s.modes.setCurrentTool(tool, true);
    std::vector<kit::Event> events;
    for (draw::Point p : s.points)
        events.push_back(kit::Event::mouse(kit::EventType::MouseMoved, s.view->convertPointToView(p, nullptr), s.window.get()));
    if (!s.modes.currentTool()) state.SkipWithError("no current tool");
    std::size_t i = 0;
    for (auto _ : state) s.modes.mouseMoved(events[i++ % events.size()], *s.view);
}

// The text hover's question with the model's own calls: the graphic a click
// takes at the point (the graphics of the shown, unlocked layers the
// canvas's index finds near it, front first; text under the point first, a
// group's deepest member, an exact hit before one within the padding), then
// what the click would edit there: the graphic its text belongs to, or a
// line that would take a label. The tool outlines that graphic.
const Graphic* textClickTarget(const ZDModel& model, draw::Point p, double padding) {
    auto hitLayer = [](const ZDLayer& layer) { return layer.isVisible() && !layer.isLocked(); };
    const auto layers = ZDSpatialIndex::candidatesInRect(model, ZDSpatialIndex::rectAroundPoint(p, padding), hitLayer);
    Graphic* hit = nullptr;
    Graphic* fallback = nullptr;
    for (const auto& candidates : layers) {
        for (Graphic* g : candidates.graphics) {
            if (g->textAreaAtPoint(p)) {
                hit = g;
                break;
            }
            if (!g->isHitByPoint(p, padding, false)) continue;
            Graphic* h = g;
            if (g->isGroup())
                if (Graphic* deepest = static_cast<Group*>(g)->deepestHitGraphic(p, padding)) h = deepest;
            if (h->isLocked()) continue;
            const draw::Rect f = h->frame();  // the window's scale is 1
            if (h->isLineGraphic() || h->isHitByPoint(p, 0, false) || (2 * padding > f.width() && 2 * padding > f.height())) {
                hit = h;
                break;
            }
            fallback = h;
        }
        if (hit) break;
    }
    if (!hit) hit = fallback;
    if (!hit || hit->isLocked()) return nullptr;
    if (auto* line = dynamic_cast<LineGraphic*>(hit)) {
        std::vector<Graphic*> labels;
        line->addLabelGraphics(labels);
        for (Graphic* label : labels)
            if (label->textAreaAtPoint(p) && !label->isLocked()) return label;
        return line->bezierPath().isStrokeHitByPoint(p, padding) ? line : nullptr;
    }
    for (const Graphic* up = hit->group(); up; up = up->group())
        if (up->isLocked()) return nullptr;
    TextArea* text = hit->textAreaAtPoint(p) ? hit->textAreaAtPoint(p) : hit->textArea();
    if (!text) return nullptr;
    return text->graphic() ? text->graphic() : hit;
}

// Before timing: the text tool outlines, at every point, what the bare
// question answers (else the two sides answer different questions).
bool textToolAgreesWithItsQuestion(Scene& s) {
    s.modes.setCurrentTool(s.modes.toolWithLabel(kTools[1]), true);
    const double padding = s.view->hitPadding();
    int differ = 0, targets = 0;
    for (draw::Point p : s.points) {
        s.modes.mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, s.view->convertPointToView(p, nullptr), s.window.get()),
                           *s.view);
        const Graphic* shown = s.view->hoverTargetGraphic().get();
        const Graphic* asked = textClickTarget(*s.model, p, padding);
        if (shown != asked) ++differ;
        if (asked) ++targets;
    }
    std::printf("text tool: %d of %zu points with a target, %d answered apart from the bare question\n", targets,
                s.points.size(), differ);
    return differ == 0;
}

void BM_Bare(benchmark::State& state) {
    Scene& s = scene();
    const long which = state.range(0);
    const double padding = s.view->hitPadding();
    std::size_t i = 0;
    for (auto _ : state) {
        const draw::Point p = s.points[i++ % s.points.size()];
        if (which == 0 || which == 2) {
            const auto near = s.model->visibleGraphicsInRect({p.x - padding, p.y - padding, 2 * padding, 2 * padding}, false);
            int info = 0;
            benchmark::DoNotOptimize(Graphic::connectionUnderPoint(p, near, &info, 1.0, false));
        } else if (which == 1) {
            benchmark::DoNotOptimize(textClickTarget(*s.model, p, padding));
        } else {
            benchmark::DoNotOptimize(s.model->graphicAtPoint(p, padding, false, false, false));
        }
    }
}

BENCHMARK(BM_Bare)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Tool)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    fnd::RunLoop::main().setClock(std::make_shared<fnd::ManualClock>(1000.0));
    // Repetitions interleaved at random: a change of the shared machine's
    // load falls on tools and baselines alike.
    std::vector<char*> args = bench::argumentsWithInterleaving(argc, argv);
    if (!textToolAgreesWithItsQuestion(scene())) {
        std::fprintf(stderr, "tool_hover_bench: the text tool and its bare question disagree\n");
        return 1;
    }
    auto medians = bench::runBenchmarks(static_cast<int>(args.size()), args.data(), 7, [] {
        std::printf("canvas: %zu graphics, window %.0f x %.0f at 100 %%, 64 pointer positions in the visible area\n", scene().model->allGraphics().size(), Width, Height);
    }, bench::MedianNames::Full);
    std::printf("\nmedian per mouse-moved event (target: tool within 1.3x of its bare query)\n");
    for (int t = 0; t < 4; ++t) {
        char tool[64], bare[64];
        std::snprintf(tool, sizeof tool, "BM_Tool/%d/real_time", t);
        std::snprintf(bare, sizeof bare, "BM_Bare/%d/real_time", t);
        const double a = medians[tool], b = medians[bare];
        if (b > 0) std::printf("  %-12s tool %.3f us, bare %.3f us, ratio %.2f\n", kTools[t], a, b, a / b);
    }
    std::fflush(stdout);
    return 0;
}
