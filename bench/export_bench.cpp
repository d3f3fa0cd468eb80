// Exports of the model benchmark's canvas of 10,000 graphics, of which 1,000
// carry a web link, against drawing the same canvas bare, side by side in
// one run:
//   BM_ExportPDF     the renderer's PDF: snapshot of the graphics, drawing,
//                    and the fix-up that adds the 1,000 links
//   BM_DrawModelPDF  drawModel into a cairo PDF in memory, nothing else
//   BM_ExportPNG     the renderer's PNG at 2 pixels per point
//   BM_DrawModelPNG  drawModel into a bitmap at 2 pixels per point and the
//                    PNG encoder
//   BM_ExportPNGAfterAnEdit  the PNG export after one graphic has moved
//                    (its snapshot builds all of its graphics again)
//   BM_SnapshotOnly  the part of both exports before drawing: the snapshot
//                    and its graphics made ready (taken over when unchanged)
// The run ends with the medians and the ratios (targets: PDF within 1.3,
// PNG within 1.1).
//
//   export_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "draw/Context.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"

namespace {

struct Fixture {
    Fixture() : document(bench::makeTenThousandGraphicDocument()) {
        std::shared_ptr<ZDModel> m = document->models()[0];
        canvas = m;
        int linked = 0;
        for (const auto& g : m->graphics()) {
            if (linked == 1000) break;
            g->setLink(Link::linkWithURLString("https://example.org/" + std::to_string(linked++)), nullptr);
        }
        settings = std::make_shared<ZDExportSettings>();
        settings->setPixelsPerPoint(2, ExportTypePNG);
    }
    std::unique_ptr<ZDPortfolio> document;
    std::shared_ptr<ZDModel> canvas;
    std::shared_ptr<ZDExportSettings> settings;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

std::optional<fnd::Bytes> exportOf(int code) {
    Fixture& f = fixture();
    ExportImageSpecifier picture;
    picture.model = f.canvas;
    picture.clippingBounds = f.canvas->finiteCanvasRect();
    auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, f.settings);
    return renderer->dataRepresentationOfType(code, 1.0);
}

void drawBare(draw::Context& context) {
    const ZDModel& m = *fixture().canvas;
    const draw::Rect area = m.finiteCanvasRect();
    ZDDrawingViewProperties properties;
    properties.isScreen = false;
    properties.isPrinting = true;
    ZDModelDrawingOptions options;
    options.printing = true;
    context.saveGState();
    context.translate(-area.origin.x, -area.origin.y);
    drawModel(m, context, properties, options);
    context.restoreGState();
}

void BM_ExportPDF(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto data = exportOf(ExportTypePDF);
        if (!data) state.SkipWithError("no PDF");
        bytes = data ? data->size() : 0;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_DrawModelPDF(benchmark::State& state) {
    const draw::Size size = fixture().canvas->finiteCanvasRect().size;
    for (auto _ : state) {
        auto pdf = draw::PDFTarget::create(draw::OutputDestination::memory(), {}, true);
        drawBare((*pdf)->beginPage(size));
        (*pdf)->endPage();
        if (!(*pdf)->finish()) state.SkipWithError("no PDF");
        benchmark::DoNotOptimize((*pdf)->data().size());
    }
}

void BM_ExportPNG(benchmark::State& state) {
    for (auto _ : state) {
        auto data = exportOf(ExportTypePNG);
        if (!data) state.SkipWithError("no PNG");
        benchmark::DoNotOptimize(data);
    }
}

void BM_DrawModelPNG(benchmark::State& state) {
    const draw::Size size = fixture().canvas->finiteCanvasRect().size;
    for (auto _ : state) {
        draw::BitmapOptions options;
        options.flipped = true;
        options.scale = 2;
        auto bitmap = draw::BitmapTarget::create(size, options);
        drawBare((*bitmap)->context());
        auto data = draw::encodePNG((*bitmap)->pixels());
        if (!data) state.SkipWithError("no PNG");
        benchmark::DoNotOptimize(data);
    }
}

// A PNG export after one graphic has moved: the snapshot's graphics are
// built again (a finished snapshot's are taken over only when every
// graphic is as it was).
void BM_ExportPNGAfterAnEdit(benchmark::State& state) {
    Fixture& f = fixture();
    const std::shared_ptr<Graphic> moved = f.canvas->graphics().back();
    double dx = 1;
    for (auto _ : state) {
        state.PauseTiming();
        moved->moveBy(dx, 0, nullptr);
        dx = -dx;
        state.ResumeTiming();
        auto data = exportOf(ExportTypePNG);
        if (!data) state.SkipWithError("no PNG");
        benchmark::DoNotOptimize(data);
    }
}

// What the exports spend before drawing: the snapshot of the 10,000 graphics
// and its first drawing's rebuild of them (into a 1-point bitmap).
void BM_SnapshotOnly(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<std::shared_ptr<Graphic>> order(f.canvas->graphics().rbegin(), f.canvas->graphics().rend());
        auto snapshot = ZDRenderSnapshot::snapshotOfGraphics(order);
        auto bitmap = draw::BitmapTarget::createWithPixels(1, 1, {});
        ZDDrawingViewProperties properties;
        benchmark::DoNotOptimize(snapshot->draw((*bitmap)->context(), properties, draw::Rect{-1e6, -1e6, 1, 1}));
    }
}

BENCHMARK(BM_SnapshotOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawModelPDF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPDF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawModelPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPNGAfterAnEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    auto medians = bench::runBenchmarks(argc, argv, 5, [] { fixture(); });
    auto ratio = [&](const char* work, const char* bare, const char* target) {
        auto w = medians.find(work), b = medians.find(bare);
        if (w != medians.end() && b != medians.end() && b->second > 0)
            std::printf("median %s %.1f ms, %s %.1f ms, ratio %.3f (target: within %s)\n", work, w->second, bare,
                        b->second, w->second / b->second, target);
    };
    std::printf("\n");
    ratio("BM_ExportPDF", "BM_DrawModelPDF", "1.3");
    ratio("BM_ExportPNG", "BM_DrawModelPNG", "1.1");
    ratio("BM_ExportPNGAfterAnEdit", "BM_DrawModelPNG", "none: the graphics are built again");
    return 0;
}
