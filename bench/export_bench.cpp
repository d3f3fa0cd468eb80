// Exports of the model benchmark's canvas of 10,000 graphics, of which 1,000
// carry a web link, against drawing the same canvas bare, side by side in
// one run:
//   BM_ExportPDF     the renderer's PDF: snapshot of the graphics, drawing,
//                    and the fix-up that adds the 1,000 links
//   BM_DrawModelPDF  drawModel into a cairo PDF in memory, nothing else
//   BM_ExportPNG     the renderer's PNG at 2 pixels per point
//   BM_DrawModelPNG  drawModel into a bitmap at 2 pixels per point and the
//                    PNG encoder, on white and with no alpha channel, as the
//                    export's settings (a background) make it
//   BM_HeadlessExportPNG  the same PNG drawn as a headless export (a script's,
//                    or Save As of a bitmap) draws it: from the graphics
//                    themselves, no snapshot
//   BM_ExportPNGAfterAnEdit  the PNG export after one graphic has moved
//                    (its snapshot builds all of its graphics again)
//   BM_ExportPNGAfterShown  the first PNG export of a canvas once it was
//                    drawn live (as the window shows it), its texts laid
//                    out there: the snapshot draws those layouts
//   BM_ExportPNGAfterShownLaidOutAgain  the same export with the snapshot
//                    laying every text out itself (as before it drew the
//                    live layouts)
//   BM_ExportPDFAfterShown, BM_ExportPDFAfterShownLaidOutAgain  the same two
//                    for the first PDF export (its text kept as text)
//   BM_SnapshotOnly  the part of both exports before drawing: the snapshot
//                    and its graphics made ready (taken over when unchanged)
//   BM_PreviewRunPNG the export sheet's preview of the canvas at 144 ppi: the
//                    driver's snapshot, the export queue, drawing, encoding,
//                    writing into the preview folder, the completion on the
//                    main run loop and the picture read back for the pane
//   BM_BareRenderPNG the renderer's PNG data of the same canvas written to a file
//   BM_ExportPSD     the PSD export of a canvas of three layers at scale 2
//                    (the 10,000 graphics and two layers of 200 shapes)
//   BM_DrawThreeLayers the three layers drawn alone at scale 2
//   BM_BandedPNG     a picture too large for one bitmap (16384 x 12288 pixels
//                    of a diagram: boxes and lines on white) drawn in bands
//                    into the PNG encoder, as an export at a high resolution is
// Before timing, the run fails when the PNG export and the bare drawing's PNG
// decode to different pixels. It ends with the medians and the ratios
// (targets: PDF within 1.1, PNG within 1.05, PNG after an edit within 1.3,
// the preview within 1.3, the PSD within 1.5).
//
//   export_bench [google benchmark flags]
// The benchmarks' repetitions are interleaved at random unless a flag names
// the interleaving (--benchmark_enable_random_interleaving=false).
// --pairs=N then times N rounds of the bare drawing, the queued export and
// the headless export one after the other and prints the medians of each
// round's two ratios, which the load moves less than a ratio of medians.
// ZD_EXPORT_BENCH_KEEP=<folder> writes the two compared PNG files into it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DocumentModel.subproj/ZDBandedBitmap.h"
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
#include "draw/Image.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "draw/TextLayout.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "export/ExportHelper.h"
#include "export/ExportPreviewView.h"
#include "export/ExportFileWrapper.h"
#include "foundation/RunLoop.h"

#include <filesystem>
#include <fstream>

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

// The renderer's export; drawnLive prepares it as a headless export does
// (ZDDocumentExport::prepareImage(item, true)): it draws the graphics
// themselves and takes no snapshot of them.
std::optional<fnd::Bytes> exportOf(int code, bool drawnLive = false) {
    Fixture& f = fixture();
    ExportImageSpecifier picture;
    picture.model = f.canvas;
    picture.clippingBounds = f.canvas->finiteCanvasRect();
    auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, f.settings);
    if (drawnLive) {
        renderer->setDrawsLiveGraphics(true);
        renderer->takeSnapshot();
    }
    return renderer->dataRepresentationOfType(code, 1.0);
}

// The live canvas drawn with the properties the export draws with: for a
// bitmap at pixelsPerPoint, for a PDF page when vector.
void drawBare(draw::Context& context, double pixelsPerPoint, bool vector) {
    const ZDModel& m = *fixture().canvas;
    const draw::Rect area = m.finiteCanvasRect();
    ZDDrawingViewProperties properties;
    properties.isScreen = false;
    properties.isPrinting = true;
    properties.isExporting = true;
    properties.defuzz = false;
    properties.toCache = true;
    properties.pixelsPerPoint = pixelsPerPoint;
    properties.isRenderingVectorGraphics = properties.isRenderingPDF = vector;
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
        drawBare((*pdf)->beginPage(size), 1, true);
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

void BM_HeadlessExportPNG(benchmark::State& state) {
    for (auto _ : state) {
        auto data = exportOf(ExportTypePNG, true);
        if (!data) state.SkipWithError("no PNG");
        benchmark::DoNotOptimize(data);
    }
}

std::optional<fnd::Bytes> drawModelPNG() {
    const draw::Size size = fixture().canvas->finiteCanvasRect().size;
    draw::BitmapOptions options;
    options.flipped = true;
    options.scale = 2;
    auto bitmap = draw::BitmapTarget::create(size, options);
    if (!bitmap) return std::nullopt;
    // As the export makes it with the settings' background: on white, no
    // alpha channel written, at the resolution.
    (*bitmap)->context().fillRect({{0, 0}, size}, draw::Color::calibratedRGB(1, 1, 1, 1));
    drawBare((*bitmap)->context(), 2, false);
    draw::PNGOptions png;
    png.opaque = true;
    png.dpiX = png.dpiY = 144;
    auto data = draw::encodePNG((*bitmap)->pixels(), png);
    if (!data) return std::nullopt;
    return std::move(*data);
}

void BM_DrawModelPNG(benchmark::State& state) {
    for (auto _ : state) {
        auto data = drawModelPNG();
        if (!data) state.SkipWithError("no PNG");
        benchmark::DoNotOptimize(data);
    }
}

// The share of pixels in which two PNG files' decoded pictures differ (1 when
// either does not decode or their sizes differ).
double differingShare(const std::optional<fnd::Bytes>& a, const std::optional<fnd::Bytes>& b) {
    if (!a || !b) return 1;
    auto ia = draw::Image::fromData(*a), ib = draw::Image::fromData(*b);
    if (!ia || !ib) return 1;
    const draw::BitmapView pa = (*ia)->bitmap(), pb = (*ib)->bitmap();
    if (!pa.isValid() || pa.width != pb.width || pa.height != pb.height) return 1;
    std::size_t differing = 0;
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x) differing += pa.premultipliedAt(x, y) != pb.premultipliedAt(x, y);
    return static_cast<double>(differing) / (static_cast<double>(pa.width) * pa.height);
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

// The first PNG export of a canvas after it was drawn live (as the window
// shows it), its texts laid out there: a document no snapshot was taken of
// (made before each iteration, its graphics moved by the iteration's own
// offset so that no kept snapshot has their lists, the last few kept so
// that none takes the place of one whose snapshot is kept), drawn once
// untimed, then exported.
void exportAfterShown(benchmark::State& state, bool shared, int type = ExportTypePNG) {
    static std::vector<std::unique_ptr<ZDPortfolio>> documents;
    static int made = 0;
    Fixture& f = fixture();
    std::size_t laidOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (documents.size() >= 4) documents.erase(documents.begin());
        documents.push_back(bench::makeTenThousandGraphicDocument());
        std::shared_ptr<ZDModel> canvas = documents.back()->models().front();
        const double offset = ++made;
        for (const auto& layer : canvas->layers())
            for (const auto& g : layer->graphics()) g->moveBy(offset, 0, nullptr);
        const draw::Rect area = canvas->finiteCanvasRect();
        draw::BitmapOptions o;
        o.scale = 1;
        auto shown = draw::BitmapTarget::create(area.size, o);
        if (!shown.ok()) return state.SkipWithError("no bitmap");
        ZDDrawingViewProperties properties;
        properties.pixelsPerPoint = 1;
        drawModel(*canvas, (*shown)->context(), properties, {});
        TextArea::setSharesTexts(shared);
        ExportImageSpecifier picture;
        picture.model = canvas;
        picture.clippingBounds = canvas->finiteCanvasRect();
        const std::size_t before = draw::TextLayout::layoutsMade();
        state.ResumeTiming();
        auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, f.settings);
        std::optional<fnd::Bytes> data;
        if (type == ExportTypePNG) {
            data = renderer->dataRepresentationOfType(type, 1.0);
        } else {
            // As the export's operation makes it: the snapshot taken here,
            // the page drawn from it on a worker.
            renderer->takeSnapshot();
            std::thread([&] { data = renderer->dataRepresentationOfType(type, 1.0); }).join();
        }
        state.PauseTiming();
        laidOut += draw::TextLayout::layoutsMade() - before;
        TextArea::setSharesTexts(true);
        state.ResumeTiming();
        if (!data) state.SkipWithError("no export");
        benchmark::DoNotOptimize(data);
    }
    // The texts each export laid out itself.
    state.counters["laidOut"] = static_cast<double>(laidOut) / static_cast<double>(state.iterations());
}
void BM_ExportPNGAfterShown(benchmark::State& state) { exportAfterShown(state, true); }
// The same with the snapshot laying every text out itself, as before.
void BM_ExportPNGAfterShownLaidOutAgain(benchmark::State& state) { exportAfterShown(state, false); }
// The first PDF export after the canvas was shown, drawn on a worker as the
// export's operation draws it, and the same laying every text out again (as
// it did while a PDF's texts were laid out again to stay text).
void BM_ExportPDFAfterShown(benchmark::State& state) { exportAfterShown(state, true, ExportTypePDF); }
void BM_ExportPDFAfterShownLaidOutAgain(benchmark::State& state) { exportAfterShown(state, false, ExportTypePDF); }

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

// ---- the export driver

struct DriverFixture {
    DriverFixture() {
        std::shared_ptr<ZDPortfolio> portfolio = bench::makeTenThousandGraphicDocument();
        document.setPortfolio(portfolio);
        canvas = document.portfolio()->models()[0];
        document.setCurrentModel(canvas.get());
        ZDExportSettings& s = *document.exportSettings();
        s.setExportAreaType(ZDExportAreaCurrentCanvas);
        s.setPixelsPerPoint(2, ExportTypePNG);  // 144 ppi
        folder = *exportfiles::makePrivateTemporaryFolder("zd-export-bench-");

        // The PSD's canvas: the same graphics and two layers of 200 shapes over them.
        std::shared_ptr<ZDPortfolio> layered = bench::makeTenThousandGraphicDocument();
        psdDocument.setPortfolio(layered);
        psdCanvas = psdDocument.portfolio()->models()[0];
        psdDocument.setCurrentModel(psdCanvas.get());
        psdDocument.exportSettings()->setExportAreaType(ZDExportAreaCurrentCanvas);
        for (int l = 0; l < 2; ++l) {
            psdCanvas->addLayerAtCombinedIndex(0, nullptr);
            for (int i = 0; i < 200; ++i)
                psdCanvas->addGraphic(ShapedGraphic::graphicWithShapeName(
                                          l ? "Circle" : "Rectangle",
                                          {20.0 + (i % 20) * 90.0, 20.0 + (i / 20) * 100.0 + l * 30, 60, 40}),
                                      0, nullptr);
        }
    }
    ~DriverFixture() { (void)exportfiles::removeItem(folder); }
    GraphDocument document;
    std::shared_ptr<ZDModel> canvas;
    GraphDocument psdDocument;
    std::shared_ptr<ZDModel> psdCanvas;
    std::string folder;
};

DriverFixture& driverFixture() {
    static DriverFixture f;
    return f;
}

void BM_PreviewRunPNG(benchmark::State& state) {
    DriverFixture& f = driverFixture();
    static int owner = 0;
    for (auto _ : state) {
        ExportHelper helper(f.document);
        ExportHelper::Run run;
        run.url = f.folder + "/Untitled.png";
        run.type = ExportTypePNG;
        run.owner = &owner;
        std::optional<std::string> written;
        bool done = false;
        run.completion = [&](const std::vector<std::string>& urls, auto&&...) {
            if (!urls.empty()) written = urls.front();
            done = true;
        };
        helper.runExclusiveExport(std::move(run));
        fnd::RunLoop::main().runUntil([&] { return done; }, fnd::DefaultRunLoopMode, 60.0, 60.0);
        if (!written) {
            state.SkipWithError("no preview");
            break;
        }
        auto picture = ExportPreviewView::loadImage(*written, ExportTypePNG);
        if (!picture) state.SkipWithError("no picture");
        benchmark::DoNotOptimize(picture);
    }
}

void BM_BareRenderPNG(benchmark::State& state) {
    DriverFixture& f = driverFixture();
    for (auto _ : state) {
        ExportImageSpecifier picture;
        picture.model = f.canvas;
        picture.clippingBounds = f.canvas->finiteCanvasRect();
        auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, f.document.exportSettings()->copy());
        auto data = renderer->dataRepresentationOfType(ExportTypePNG, 1.0);
        if (!data) {
            state.SkipWithError("no PNG");
            break;
        }
        std::ofstream(f.folder + "/bare.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    }
}

void BM_ExportPSD(benchmark::State& state) {
    DriverFixture& f = driverFixture();
    for (auto _ : state) {
        ExportHelper helper(f.psdDocument);
        ExportHelper::Run run;
        run.url = f.folder + "/layers.psd";
        run.type = ExportTypePSD;
        run.sizes = {ScaledExport{2.0f, std::string()}};
        auto built = helper.makeExportOperation(run);
        if (!built) {
            state.SkipWithError("no operation");
            break;
        }
        built->operation->exportMainOperation();
        if (built->operation->exportURLs().empty()) state.SkipWithError("no PSD");
    }
}

void BM_DrawThreeLayers(benchmark::State& state) {
    DriverFixture& f = driverFixture();
    for (auto _ : state) {
        for (const auto& layer : f.psdCanvas->combinedLayers()) {
            ZDGraphic2Image renderer(layer->tempArrayOfLayerGraphics(), f.psdCanvas.get(), true);
            renderer.setScale(2);
            renderer.setDrawBackground(false);
            renderer.setBounds(f.psdCanvas->finiteCanvasRect());
            benchmark::DoNotOptimize(renderer.image());
        }
    }
}

void BM_BandedPNG(benchmark::State& state) {
    const draw::Color ground = draw::Color::calibratedRGB(1, 1, 1, 1), ink = draw::Color::calibratedRGB(0.1, 0.2, 0.5, 1);
    std::size_t bytes = 0;
    for (auto _ : state) {
        ZDBandOptions options;
        options.opaque = true;
        auto png = ZDEncodeInBands(16384, 12288, 8.0, ZDBandFormat::PNG, options, [&](draw::Context& c, int) {
            c.fillRect({0, 0, 2048, 1536}, ground);
            // A grid of outlined boxes joined by lines, 8 pixels per point.
            for (double x = 40; x < 2000; x += 160)
                for (double y = 40; y < 1500; y += 120) {
                    c.fillRect({x, y, 100, 1}, ink);
                    c.fillRect({x, y + 60, 100, 1}, ink);
                    c.fillRect({x, y, 1, 60}, ink);
                    c.fillRect({x + 100, y, 1, 61}, ink);
                    c.fillRect({x + 101, y + 30, 59, 0.5}, ink);
                }
        });
        if (!png) state.SkipWithError("the banded PNG failed");
        else bytes = png->size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_BandedPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareRenderPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewRunPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawThreeLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPSD)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SnapshotOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawModelPDF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPDF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawModelPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeadlessExportPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPNGAfterAnEdit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPNGAfterShown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPNGAfterShownLaidOutAgain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPDFAfterShown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPDFAfterShownLaidOutAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

// The median of the rounds' ratios export / bare drawing, for the queued
// export and the headless export, each round timing the three in turn.
void pairedRatios(int rounds) {
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto&& work) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(work());
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> queued, headless, bareTimes;
    for (int i = 0; i < rounds; ++i) {
        const double bare = timed([] { return drawModelPNG(); });
        const double exported = timed([] { return exportOf(ExportTypePNG); });
        const double live = timed([] { return exportOf(ExportTypePNG, true); });
        bareTimes.push_back(bare);
        queued.push_back(exported / bare);
        headless.push_back(live / bare);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
    };
    auto range = [](const std::vector<double>& v) { return std::minmax_element(v.begin(), v.end()); };
    const auto q = range(queued), h = range(headless);
    std::printf("paired rounds %d, bare drawing median %.1f ms: BM_ExportPNG / BM_DrawModelPNG median %.3f (%.3f to "
                "%.3f), BM_HeadlessExportPNG / BM_DrawModelPNG median %.3f (%.3f to %.3f) (target: within 1.05)\n",
                rounds, median(bareTimes), median(queued), *q.first, *q.second, median(headless), *h.first,
                *h.second);
}

}  // namespace

int main(int argc, char** argv) {
    // The repetitions of the exports and of the bare drawings alternate
    // (unless the command line says otherwise): on a shared machine the
    // load falls on both sides of a ratio alike.
    std::vector<char*> args = bench::argumentsWithInterleaving(argc, argv);
    int pairs = 0;
    for (auto it = args.begin() + 1; it != args.end();)
        if (std::strncmp(*it, "--pairs=", 8) == 0) {
            pairs = std::max(0, std::atoi(*it + 8));
            it = args.erase(it);
        } else {
            ++it;
        }
    bench::initializeBenchmarks(static_cast<int>(args.size()), args.data(), 5);
    fixture();
    driverFixture();
    // The export and the bare drawing must make the same picture.
    const std::optional<fnd::Bytes> exported = exportOf(ExportTypePNG), bare = drawModelPNG();
    if (const char* folder = std::getenv("ZD_EXPORT_BENCH_KEEP")) {
        auto keep = [folder](const char* name, const std::optional<fnd::Bytes>& data) {
            if (data)
                std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
                    .write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
        };
        keep("export.png", exported);
        keep("bare.png", bare);
    }
    if (!bench::picturesAgree("PNG export and drawModel", differingShare(exported, bare), 0))
        return 1;
    if (!bench::picturesAgree("headless PNG export and drawModel",
                              differingShare(exportOf(ExportTypePNG, true), bare), 0))
        return 1;
    auto medians = bench::runInitializedBenchmarks();
    auto ratio = [&](const char* work, const char* bare, const char* target) {
        auto w = medians.find(work), b = medians.find(bare);
        if (w != medians.end() && b != medians.end() && b->second > 0)
            std::printf("median %s %.1f ms, %s %.1f ms, ratio %.3f (target: within %s)\n", work, w->second, bare,
                        b->second, w->second / b->second, target);
    };
    std::printf("\n");
    ratio("BM_ExportPDF", "BM_DrawModelPDF", "1.1");
    ratio("BM_ExportPNG", "BM_DrawModelPNG", "1.05");
    ratio("BM_HeadlessExportPNG", "BM_DrawModelPNG", "1.05");
    ratio("BM_ExportPNGAfterAnEdit", "BM_DrawModelPNG", "1.3");
    ratio("BM_PreviewRunPNG", "BM_BareRenderPNG", "1.3");
    ratio("BM_ExportPSD", "BM_DrawThreeLayers", "1.5");
    if (pairs > 0) pairedRatios(pairs);
    return 0;
}
