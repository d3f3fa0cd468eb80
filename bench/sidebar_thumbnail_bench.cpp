// The sidebar's canvas thumbnail after an edit of the 10,000-graphic canvas,
// side by side in one run with what it used to cost and with its floor.
//
// Document: the benchmarks' 10,000-graphic canvas (1920 x 1080 points), every
// top-level graphic moved by one point before each repetition (a nudge of
// Select All), the thumbnail of the canvas row (91 x 68 points, as a row of
// 76 points shows it) at 1 and 2 device pixels a point.
//
//   Thumbnail          what the sidebar does after the edit: the icon's
//                      snapshot on the main thread (the graphics worth
//                      drawing at that size), the drawing on the worker,
//                      the picture delivered in the next turn.
//   ThumbnailAfterUndo the same after the nudge is undone (its thumbnail
//                      drawn first, untimed).
//   ThumbnailAfterOneFill
//                      the same after another edit: one shape's fill
//                      colour changed (every other graphic as it was).
//   ThumbnailAfterDuplicate
//                      the same after Duplicate of every top-level graphic
//                      (copies at the layer's front; the thumbnail before it
//                      drawn first).
//   ThumbnailAfterDirectDuplicate
//                      the same with the copies made as Duplicate makes
//                      them (straight from their originals).
//   LayerIconAfterDirectDuplicate
//                      the layer row's icon (26 points square) after the
//                      same Duplicate, on a copy of the canvas whose texts
//                      all hold a layout (as after the idle layout in the
//                      program): its graphics under a device pixel are
//                      taken as their ink on the main thread; with the
//                      main thread's CPU.
//   IconSnapshot       the thumbnail's part on the main thread: the icon's
//                      snapshot alone (the rest is the worker's).
//   IconSnapshotDrawnAgain
//                      the worker's drawing alone: the icon's snapshot
//                      drawn a second time (built and laid out already);
//                      the rest of the worker's time builds the graphics.
//   WholeSnapshot      the thumbnail as it was made before: a snapshot of
//                      every graphic of the canvas, drawn on this thread
//                      into the same bitmap at the same place.
//   LiveIconGraphics   the floor: what the icon shows drawn with the draw
//                      layer into a bitmap of the icon's size, from copies
//                      of the graphics made once (moved with the canvas's):
//                      no snapshot, no worker.
//   LiveWholeCanvas    the whole canvas drawn live into that bitmap
//                      (drawModel): the full drawing scaled down.
//
// The icon, its snapshot's drawings and the floor draw texts under a device
// pixel high as their ink, as the sidebar does; the whole canvas and the
// whole snapshot draw every glyph.
//
// Before timing, the thumbnail's picture is compared with the live floor's;
// the run fails when they differ in more than 0.1 % of the pixels, or when
// the thumbnails after one fill, Duplicate and its undo differ from fresh
// copies drawn live in any pixel; how far
// the icon is from the whole canvas scaled down is printed too (with
// ZD_THUMB_SHOTS=<folder> both pictures are written there as PPM files).
// The run ends with the medians and their ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <time.h>
#include <vector>

#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicCopier.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDModelIconGraphics.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "draw/Targets.h"
#include "foundation/RunLoop.h"
#include "sidebar/ZDSidebarImages.h"

namespace {

constexpr draw::Size IconSize{91, 68};

struct Scene {
    std::unique_ptr<ZDPortfolio> document = bench::makeTenThousandGraphicDocument();
    ZDModel* canvas = document->models().front().get();
    ZDSidebarImageRenderer renderer;
    unsigned long generation = 0;
    double step = 1;

    // The floor's graphics at each scale: copies of those the icon draws,
    // in drawing order, without the texts the icon leaves out.
    std::map<int, std::vector<std::shared_ptr<Graphic>>> floorGraphics;

    Scene() { renderer.setSettleDelay(0); }

    // A nudge of every top-level graphic, one point right (always on: a
    // canvas back where it was would answer a kept picture).
    void edit() { moveAll(step); }
    // The last nudge undone: every top-level graphic back by one point.
    void undoEdit() { moveAll(-step); }
    void moveAll(double dx) {
        for (const auto& layer : canvas->layers())
            for (const auto& g : layer->graphics()) g->moveBy(dx, 0, nullptr);
        for (auto& [scale, graphics] : floorGraphics)
            for (const auto& g : graphics) g->moveBy(dx, 0, nullptr);
        ++generation;
    }

    // One shape's fill colour changed, each time to a colour it has not had.
    void fillOne() {
        for (const auto& layer : canvas->layers())
            for (const auto& g : layer->graphics())
                if (!g->isLineGraphic() && !g->isGroup()) {
                    fills = (fills + 1) % 250;
                    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(
                                        0.1 + 0.003 * fills, 0.2, 0.9 - 0.003 * fills)),
                                    nullptr);
                    ++generation;
                    return;
                }
    }
    int fills = 0;

    // Duplicate of every top-level graphic: copies 10 points off, at the
    // layer's front, as the canvas's Duplicate adds them.
    // direct: each graphic that can be copied as Duplicate copies it (one
    // copier for all, its copies holding what reading their lists gives).
    void duplicateAll(bool direct = false) {
        ZDLayer& layer = *canvas->layers().front();
        std::vector<std::shared_ptr<Graphic>> made;
        GraphicCopier copier;
        copier.expectCopies(layer.graphics().size());
        for (const auto& g : layer.graphics())
            if (auto c = direct && g->copiesDirectly() ? g->copiedDirectly(copier, nullptr) : g->copy()) {
                c->moveBy(10, 10, nullptr);
                made.push_back(std::move(c));
            }
        layer.addGraphics(made, nullptr);
        copies = std::move(made);
        ++generation;
    }
    void removeCopies() {
        if (copies.empty()) return;
        std::vector<Graphic*> doomed;
        for (const auto& c : copies) doomed.push_back(c.get());
        canvas->layers().front()->removeGraphics(doomed, nullptr);
        copies.clear();
        ++generation;
    }
    std::vector<std::shared_ptr<Graphic>> copies;
};

Scene& scene() {
    static Scene* s = new Scene;
    return *s;
}

// The icon's placement of the canvas: its scale, and the context set up for
// canvas coordinates.
double placeCanvas(draw::Context& cx, const ZDModel& m) {
    const draw::Rect fit{1, 1, IconSize.width - 2, IconSize.height - 2};
    const draw::Rect src = m.finiteCanvasRect();
    const double s = std::min(fit.size.width / src.size.width, fit.size.height / src.size.height);
    cx.translate(fit.origin.x + (fit.size.width - src.size.width * s) / 2,
                 fit.origin.y + (fit.size.height - src.size.height * s) / 2);
    cx.scale(s, s);
    cx.translate(-src.origin.x, -src.origin.y);
    return s;
}

std::unique_ptr<draw::BitmapTarget> iconBitmap(int scale) {
    draw::BitmapOptions o;
    o.scale = scale;
    o.flipped = true;
    auto t = draw::BitmapTarget::create(IconSize, o);
    return t ? std::move(*t) : nullptr;
}

// How the icon draws (texts under a pixel as their ink), or with every
// glyph drawn as the canvas draws it (the whole canvas scaled down).
ZDDrawingViewProperties iconProperties(double s, int scale, bool asTheIconDraws = true) {
    ZDDrawingViewProperties p;
    p.pixelsPerPoint = s * scale;
    p.backingScale = scale;
    p.isScreen = true;
    p.drawShadows = false;
    p.textsUnderAPixelAsInk = asTheIconDraws;
    return p;
}

draw::Image::Ptr thumbnail(Scene& sc, int scale) {
    sc.renderer.canvasIcon(*sc.canvas, sc.generation, IconSize, scale, {});
    sc.renderer.waitUntilIdle();
    fnd::RunLoop::main().processPending();
    return sc.renderer.canvasIcon(*sc.canvas, sc.generation, IconSize, scale, {});
}

// Copies of the graphics the icon draws.
std::vector<std::shared_ptr<Graphic>> iconGraphicCopies(const ZDModel& m, double scale) {
    std::vector<std::shared_ptr<Graphic>> candidates, chosen, copies;
    std::size_t onCanvas = 0;
    for (const auto& layer : m.layers()) onCanvas += layer->graphics().size();
    for (const auto& layer : m.layers()) {
        if (!layer->isVisible()) continue;
        candidates.assign(layer->graphics().rbegin(), layer->graphics().rend());
        ZDModelAddCanvasIconGraphics(m, candidates, chosen, scale, onCanvas);
    }
    for (const auto& g : chosen) copies.push_back(g->copy());
    return copies;
}

std::unique_ptr<draw::BitmapTarget> liveIconGraphics(Scene& sc, int scale) {
    auto t = iconBitmap(scale);
    draw::Context& cx = t->context();
    cx.saveGState();
    const double s = placeCanvas(cx, *sc.canvas);
    const ZDDrawingViewProperties p = iconProperties(s, scale);
    if (auto color = sc.canvas->backgroundColor()) cx.fillRect(sc.canvas->finiteCanvasRect(), *color);
    auto& graphics = sc.floorGraphics[scale];
    if (graphics.empty()) graphics = iconGraphicCopies(*sc.canvas, s * scale);
    for (const auto& g : graphics) g->drawWithViewSettings(cx, p);
    cx.restoreGState();
    return t;
}

// What a fresh process draws for the icon now: fresh copies of the graphics
// it shows, drawn live (no snapshot, no kept picture).
draw::Image::Ptr freshIcon(Scene& sc, int scale) {
    auto t = iconBitmap(scale);
    draw::Context& cx = t->context();
    cx.saveGState();
    const double s = placeCanvas(cx, *sc.canvas);
    const ZDDrawingViewProperties p = iconProperties(s, scale);
    if (auto color = sc.canvas->backgroundColor()) cx.fillRect(sc.canvas->finiteCanvasRect(), *color);
    for (const auto& g : iconGraphicCopies(*sc.canvas, s * scale)) g->drawWithViewSettings(cx, p);
    cx.restoreGState();
    auto made = t->makeImage();
    return made ? *made : nullptr;
}

// CPU seconds of this thread, and of the whole process.
double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU the other threads (the renderer's worker) spent while this one
// waited for the thumbnail, in ms an iteration.
struct WorkerCpu {
    double total = 0;
    double process = 0, thread = 0;
    void start() {
        process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    }
    void stop() {
        total += (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread);
    }
    void report(benchmark::State& state) const {
        state.counters["worker_cpu_ms"] =
            benchmark::Counter(total * 1000 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
    }
};

// The thumbnail drawn after prepare (untimed) set the scene up, with the
// worker's CPU time.
template <class Prepare>
void timeThumbnail(benchmark::State& state, Prepare prepare) {
    Scene& sc = scene();
    const int scale = static_cast<int>(state.range(0));
    WorkerCpu worker;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(sc, scale);
        state.ResumeTiming();
        worker.start();
        benchmark::DoNotOptimize(thumbnail(sc, scale));
        worker.stop();
    }
    worker.report(state);
}

void BM_Thumbnail(benchmark::State& state) {
    timeThumbnail(state, [](Scene& sc, int) { sc.edit(); });
}

// The thumbnail after a nudge is undone (the one before it drawn first).
void BM_ThumbnailAfterUndo(benchmark::State& state) {
    timeThumbnail(state, [](Scene& sc, int scale) {
        sc.edit();
        benchmark::DoNotOptimize(thumbnail(sc, scale));
        sc.undoEdit();
    });
}

void BM_ThumbnailAfterOneFill(benchmark::State& state) {
    // The thumbnail before the fill is the one shown (drawn first, untimed).
    timeThumbnail(state, [](Scene& sc, int scale) {
        benchmark::DoNotOptimize(thumbnail(sc, scale));
        sc.fillOne();
    });
}

// The thumbnail after Duplicate of every top-level graphic (the one before
// it drawn first, the copies of the iteration before removed and the
// originals nudged so that no kept picture answers).
void BM_ThumbnailAfterDuplicate(benchmark::State& state) {
    timeThumbnail(state, [](Scene& sc, int scale) {
        sc.removeCopies();
        sc.edit();
        benchmark::DoNotOptimize(thumbnail(sc, scale));
        sc.duplicateAll();
    });
    scene().removeCopies();
}

// The same with the copies made as Duplicate makes them.
void BM_ThumbnailAfterDirectDuplicate(benchmark::State& state) {
    timeThumbnail(state, [](Scene& sc, int scale) {
        sc.removeCopies();
        sc.edit();
        benchmark::DoNotOptimize(thumbnail(sc, scale));
        sc.duplicateAll(true);
    });
    scene().removeCopies();
}

// The layer row's icon after Duplicate of every top-level graphic, on a
// scene of its own whose texts were all laid out once (the icon before it
// drawn first, the copies of the iteration before removed and the originals
// nudged), with the worker's and the main thread's CPU.
void BM_LayerIconAfterDirectDuplicate(benchmark::State& state) {
    static Scene* laidOut = [] {
        auto* sc = new Scene;
        for (const auto& layer : sc->canvas->layers())
            for (const auto& g : layer->graphics())
                if (TextArea* t = g->textArea(); t && !t->isEmpty()) (void)t->layout();
        return sc;
    }();
    Scene& sc = *laidOut;
    ZDLayer& layer = *sc.canvas->layers().front();
    const int scale = static_cast<int>(state.range(0));
    constexpr draw::Size LayerIconSize{26, 26};
    auto icon = [&] {
        sc.renderer.layerIcon(layer, sc.generation, LayerIconSize, scale, {});
        sc.renderer.waitUntilIdle();
        fnd::RunLoop::main().processPending();
        return sc.renderer.layerIcon(layer, sc.generation, LayerIconSize, scale, {});
    };
    WorkerCpu worker;
    double mainCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sc.removeCopies();
        sc.edit();
        benchmark::DoNotOptimize(icon());
        sc.duplicateAll(true);
        state.ResumeTiming();
        worker.start();
        const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        benchmark::DoNotOptimize(icon());
        mainCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
        worker.stop();
    }
    sc.removeCopies();
    worker.report(state);
    state.counters["main_cpu_ms"] =
        benchmark::Counter(mainCpu * 1000 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}

// The thumbnail's part on the main thread: the icon's snapshot alone.
void BM_IconSnapshot(benchmark::State& state) {
    Scene& sc = scene();
    const int scale = static_cast<int>(state.range(0));
    const double s = std::min((IconSize.width - 2) / 1920, (IconSize.height - 2) / 1080.0);
    for (auto _ : state) {
        state.PauseTiming();
        sc.edit();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ZDRenderSnapshot::snapshotOfModelForIcon(*sc.canvas, s, scale));
    }
}

// The worker's drawing alone: the icon's snapshot drawn again (its
// graphics built and laid out by the first drawing).
void BM_IconSnapshotDrawnAgain(benchmark::State& state) {
    Scene& sc = scene();
    const int scale = static_cast<int>(state.range(0));
    const double s = std::min((IconSize.width - 2) / 1920, (IconSize.height - 2) / 1080.0);
    for (auto _ : state) {
        state.PauseTiming();
        sc.edit();
        auto snapshot = ZDRenderSnapshot::snapshotOfModelForIcon(*sc.canvas, s, scale);
        {
            auto t = iconBitmap(scale);
            draw::Context& cx = t->context();
            cx.saveGState();
            snapshot->draw(cx, iconProperties(placeCanvas(cx, *sc.canvas), scale));
            cx.restoreGState();
        }
        state.ResumeTiming();
        auto t = iconBitmap(scale);
        draw::Context& cx = t->context();
        cx.saveGState();
        snapshot->draw(cx, iconProperties(placeCanvas(cx, *sc.canvas), scale));
        cx.restoreGState();
        benchmark::DoNotOptimize(t->makeImage());
    }
}

// The first thumbnail of a canvas, as after launch: a document no snapshot
// was taken of (made before each iteration, its graphics moved by the
// iteration's own offset so that no kept snapshot has their lists, the
// last few documents kept so that none takes the place of one whose
// snapshot is kept), the icon's snapshot taken and drawn on a thread that
// never drew text, with a font map of its own: every text laid out from
// cold. BM_FirstThumbnailDrawnAgain draws the same document's icon again on
// a new thread (its snapshot takes the first one's graphics over): what
// the cold start costs above it.
void firstThumbnail(benchmark::State& state, bool again) {
    static std::vector<std::unique_ptr<ZDPortfolio>> documents;
    static int made = 0;
    const int scale = static_cast<int>(state.range(0));
    const double s = std::min((IconSize.width - 2) / 1920, (IconSize.height - 2) / 1080.0);
    for (auto _ : state) {
        state.PauseTiming();
        if (documents.size() >= 6) documents.erase(documents.begin());
        documents.push_back(bench::makeTenThousandGraphicDocument());
        ZDModel& canvas = *documents.back()->models().front();
        const double offset = ++made;
        for (const auto& layer : canvas.layers())
            for (const auto& g : layer->graphics()) g->moveBy(offset, 0, nullptr);
        auto draw = [&] {
            auto snapshot = ZDRenderSnapshot::snapshotOfModelForIcon(canvas, s, scale);
            std::thread([&] {
                auto t = iconBitmap(scale);
                draw::Context& cx = t->context();
                cx.saveGState();
                snapshot->draw(cx, iconProperties(placeCanvas(cx, canvas), scale));
                cx.restoreGState();
                benchmark::DoNotOptimize(t->makeImage());
            }).join();
        };
        if (again) draw();
        state.ResumeTiming();
        draw();
    }
}
void BM_FirstThumbnail(benchmark::State& state) { firstThumbnail(state, false); }
void BM_FirstThumbnailDrawnAgain(benchmark::State& state) { firstThumbnail(state, true); }

void BM_WholeSnapshot(benchmark::State& state) {
    Scene& sc = scene();
    const int scale = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        sc.edit();
        state.ResumeTiming();
        auto snapshot = ZDRenderSnapshot::snapshotOfModel(*sc.canvas);
        auto t = iconBitmap(scale);
        draw::Context& cx = t->context();
        cx.saveGState();
        const double s = placeCanvas(cx, *sc.canvas);
        snapshot->draw(cx, iconProperties(s, scale, false));
        cx.restoreGState();
        benchmark::DoNotOptimize(t->makeImage());
    }
}

void BM_LiveIconGraphics(benchmark::State& state) {
    Scene& sc = scene();
    const int scale = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        sc.edit();
        state.ResumeTiming();
        auto t = liveIconGraphics(sc, scale);
        benchmark::DoNotOptimize(t->makeImage());
    }
}

void BM_LiveWholeCanvas(benchmark::State& state) {
    Scene& sc = scene();
    const int scale = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        sc.edit();
        state.ResumeTiming();
        auto t = iconBitmap(scale);
        draw::Context& cx = t->context();
        cx.saveGState();
        const double s = placeCanvas(cx, *sc.canvas);
        drawModel(*sc.canvas, cx, iconProperties(s, scale, false));
        cx.restoreGState();
        benchmark::DoNotOptimize(t->makeImage());
    }
}

#define ICON_BENCH(fn) BENCHMARK(fn)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
ICON_BENCH(BM_Thumbnail);
ICON_BENCH(BM_ThumbnailAfterUndo);
ICON_BENCH(BM_ThumbnailAfterOneFill);
ICON_BENCH(BM_ThumbnailAfterDuplicate);
ICON_BENCH(BM_ThumbnailAfterDirectDuplicate);
ICON_BENCH(BM_LayerIconAfterDirectDuplicate);
ICON_BENCH(BM_IconSnapshot);
ICON_BENCH(BM_IconSnapshotDrawnAgain);
ICON_BENCH(BM_FirstThumbnail);
ICON_BENCH(BM_FirstThumbnailDrawnAgain);
ICON_BENCH(BM_WholeSnapshot);
ICON_BENCH(BM_LiveIconGraphics);
ICON_BENCH(BM_LiveWholeCanvas);

// The share of pixels that differ at all.
double unequalShare(const draw::Image& a, const draw::Image& b) {
    const draw::BitmapView p = a.bitmap(), q = b.bitmap();
    if (p.width != q.width || p.height != q.height || !p.isValid() || !q.isValid()) return 1;
    long n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) n += p.premultipliedAt(x, y) != q.premultipliedAt(x, y);
    return double(n) / (double(p.width) * p.height);
}

// The share of pixels whose channels differ by more than 2 levels.
double differingShare(const draw::Image& a, const draw::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return 1;
    long n = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const draw::Rgba8 p = a.colorAt(x, y), q = b.colorAt(x, y);
            n += std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2 ||
                 std::abs(p.a - q.a) > 2;
        }
    return double(n) / (double(a.pixelWidth()) * a.pixelHeight());
}

}  // namespace

int main(int argc, char** argv) {
    bool agree = true;
    {
        Scene& sc = scene();
        for (int scale : {1, 2}) {
            sc.edit();
            draw::Image::Ptr icon = thumbnail(sc, scale);
            auto floor = liveIconGraphics(sc, scale);
            draw::Image::Ptr floorImage;
            if (floor)
                if (auto made = floor->makeImage()) floorImage = *made;
            if (!icon || !floorImage) {
                std::printf("scale %d: no picture\n", scale);
                return 1;
            }
            const double s = std::min((IconSize.width - 2) / 1920, (IconSize.height - 2) / 1080.0);
            std::printf("scale %d: canvas at %.4f points a point; the icon's snapshot takes %zu of %zu top-level graphics\n",
                        scale, s, ZDRenderSnapshot::snapshotOfModelForIcon(*sc.canvas, s, scale)->graphicCount(),
                        ZDRenderSnapshot::snapshotOfModel(*sc.canvas)->graphicCount());
            {
                // How far the icon is from the whole canvas scaled down (what it leaves out).
                auto whole = iconBitmap(scale);
                draw::Context& cx = whole->context();
                cx.saveGState();
                drawModel(*sc.canvas, cx, iconProperties(placeCanvas(cx, *sc.canvas), scale, false));
                cx.restoreGState();
                auto wholeImage = whole->makeImage();
                int most = 0;
                double levels = 0;
                if (wholeImage)
                    for (int y = 0; y < icon->pixelHeight(); ++y)
                        for (int x = 0; x < icon->pixelWidth(); ++x) {
                            const draw::Rgba8 p = icon->colorAt(x, y), q = (*wholeImage)->colorAt(x, y);
                            most = std::max({most, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                                             std::abs(p.a - q.a)});
                            levels += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3.0;
                        }
                const double meanApart = levels / (double(icon->pixelWidth()) * icon->pixelHeight());
                if (wholeImage && std::getenv("ZD_THUMB_SHOTS")) {
                    for (auto [name, im] : {std::pair{"icon", icon}, std::pair{"whole", *wholeImage}}) {
                        std::string path = std::string(std::getenv("ZD_THUMB_SHOTS")) + "/" + name + std::to_string(scale) + ".ppm";
                        FILE* f = std::fopen(path.c_str(), "wb");
                        std::fprintf(f, "P6 %d %d 255\n", im->pixelWidth(), im->pixelHeight());
                        for (int y = 0; y < im->pixelHeight(); ++y)
                            for (int x = 0; x < im->pixelWidth(); ++x) {
                                draw::Rgba8 c = im->colorAt(x, y);
                                unsigned char px[3] = {(unsigned char)((c.r * c.a + 255 * (255 - c.a)) / 255),
                                                       (unsigned char)((c.g * c.a + 255 * (255 - c.a)) / 255),
                                                       (unsigned char)((c.b * c.a + 255 * (255 - c.a)) / 255)};
                                std::fwrite(px, 1, 3, f);
                            }
                        std::fclose(f);
                    }
                }
                if (wholeImage)
                    std::printf("scale %d: the icon against the whole canvas scaled down: %.2f %% of pixels more than 2 "
                                "levels apart, at most %d levels, %.2f levels apart on average\n",
                                scale, 100 * differingShare(*icon, **wholeImage), most, meanApart);
            }
            const std::string what = "thumbnail against the live icon graphics, scale " + std::to_string(scale);
            agree = bench::picturesAgree(what.c_str(), differingShare(*icon, *floorImage), 0.001) && agree;
            // The thumbnails the timed edits draw from earlier pictures, against
            // what a fresh process draws.
            auto check = [&](const char* edit) {
                draw::Image::Ptr now = thumbnail(sc, scale), fresh = freshIcon(sc, scale);
                const std::string name = std::string("thumbnail after ") + edit + " against a fresh drawing, scale " +
                                         std::to_string(scale);
                agree = now && fresh && bench::picturesAgree(name.c_str(), unequalShare(*now, *fresh), 0) && agree;
            };
            sc.fillOne();
            check("one fill");
            sc.duplicateAll();
            check("Duplicate");
            sc.removeCopies();
            check("Duplicate undone");
        }
    }
    if (!agree) return 1;
    auto medians = bench::runBenchmarks(argc, argv, 5, {}, bench::MedianNames::Full);
    auto at = [&](const std::string& name) { return bench::medianOf(medians, name); };
    for (int scale : {1, 2}) {
        const std::string a = "/" + std::to_string(scale) + "/iterations:3/real_time";
        const double t = at("BM_Thumbnail" + a), i = at("BM_IconSnapshot" + a), again = at("BM_IconSnapshotDrawnAgain" + a), w = at("BM_WholeSnapshot" + a), f = at("BM_LiveIconGraphics" + a),
                     c = at("BM_LiveWholeCanvas" + a);
        std::printf("\nscale %d, medians (ms): thumbnail %.2f (its snapshot on the main thread %.2f, the worker %.2f: drawing %.2f, building %.2f), whole snapshot (before) %.2f, live icon graphics (floor) %.3f, "
                    "live whole canvas %.2f\n",
                    scale, t, i, t - i, again, t - i - again, w, f, c);
        std::printf("thumbnail after one shape's fill changed %.2f, after a nudge undone %.2f, after Duplicate %.2f\n",
                    at("BM_ThumbnailAfterOneFill" + a), at("BM_ThumbnailAfterUndo" + a),
                    at("BM_ThumbnailAfterDuplicate" + a));
        std::printf("first thumbnail of a canvas, texts laid out from cold %.2f, the same drawn again %.2f\n",
                    at("BM_FirstThumbnail" + a), at("BM_FirstThumbnailDrawnAgain" + a));
        if (f > 0) std::printf("thumbnail / live icon graphics: %.2f\n", t / f);
        if (t > 0) std::printf("whole snapshot / thumbnail: %.1f\n", w / t);
    }
    return 0;
}
