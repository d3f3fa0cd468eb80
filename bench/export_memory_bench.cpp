// Memory of exporting a large canvas above the model it is made of.
//
// The generated canvas of the model benchmark (blocks of 10,000 graphics:
// 6,750 shapes with text, 2,000 lines, 250 groups of four shapes; the canvas
// 1920 points wide and 1080 high a block) is saved as one XML file, 1 and 10
// blocks. Each measurement runs in a fresh child process (this program run
// again). The child makes a small export first (libraries, fonts and shapes
// warmed up), gives back what the allocator holds for freed blocks
// (malloc_trim), takes its resident set, opens the document and does the
// same: the growth is the model's own size. It then resets the kernel's peak
// resident set (/proc/self/clear_refs) and runs the step; the answer is the
// peak resident set above the model (VmHWM), and what stays allocated after
// the step (mallinfo2) above what was before it:
//   bare     drawModel of the live canvas into a bitmap and the PNG encoder:
//            the floor of any picture of it, no snapshot
//   png      the export's PNG of the canvas (ZDGraphic2Image, the renderer
//            every export of a picture goes through), the first export
//   pdf      the export's PDF of the canvas, the first export
//   pdf edit a PDF export, one graphic moved, then the PDF again: the peak of
//            the second (the first's leftovers included)
// At 1 pixel per point. Medians of the runs; ratios against the model's size.
//
//   export_memory_bench [--runs=N] [--blocks=1,10]

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchDocuments.h"
#include "BenchMemory.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Context.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"

namespace {

using bench::mb;
using bench::median;
using bench::resetPeak;
using bench::statusBytes;

long heapInUse() { return static_cast<long>(mallinfo2().uordblks); }

std::optional<fnd::Bytes> exportOf(const std::shared_ptr<ZDModel>& canvas, int type) {
    auto settings = std::make_shared<ZDExportSettings>();
    settings->setPixelsPerPoint(1, ExportTypePNG);
    ExportImageSpecifier picture;
    picture.model = canvas;
    picture.clippingBounds = canvas->finiteCanvasRect();
    auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, settings);
    return renderer->dataRepresentationOfType(type, 1.0);
}

std::optional<fnd::Bytes> bareOf(const ZDModel& m) {
    const draw::Rect area = m.finiteCanvasRect();
    draw::BitmapOptions options;
    options.flipped = true;
    options.scale = 1;
    auto bitmap = draw::BitmapTarget::create(area.size, options);
    if (!bitmap) return std::nullopt;
    draw::Context& context = (*bitmap)->context();
    ZDDrawingViewProperties properties;
    properties.isScreen = false;
    properties.isPrinting = true;
    ZDModelDrawingOptions drawing;
    drawing.printing = true;
    context.saveGState();
    context.translate(-area.origin.x, -area.origin.y);
    drawModel(m, context, properties, drawing);
    context.restoreGState();
    auto data = draw::encodePNG((*bitmap)->pixels());
    if (!data) return std::nullopt;
    return std::move(*data);
}

int child(const std::string& step, const std::string& path) {
    {
        ZDPortfolio warm;
        auto m = warm.addModelAtIndex(0, nullptr);
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
        g->setTextContents("warm", nullptr);
        m->layers()[0]->addGraphic(g, nullptr);
        if (!exportOf(m, ExportTypePNG) || !exportOf(m, ExportTypePDF) || !bareOf(*m)) return 2;
    }
    malloc_trim(0);
    long before = statusBytes("VmRSS");
    ZDPortfolio portfolio;
    if (auto st = readPortfolio(portfolio, path); !st) {
        std::fprintf(stderr, "open failed: %s\n", st.error().message().c_str());
        return 2;
    }
    malloc_trim(0);
    long base = statusBytes("VmRSS");
    long model = base - before;
    std::shared_ptr<ZDModel> canvas = portfolio.models()[0];
    if (step == "pdfedit") {
        if (!exportOf(canvas, ExportTypePDF)) return 3;
        canvas->graphics().back()->moveBy(1, 0, nullptr);
    }
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak resident set\n");
        return 2;
    }
    long heap = heapInUse();
    bool made = false;
    if (step == "bare") made = bareOf(*canvas).has_value();
    else if (step == "png") made = exportOf(canvas, ExportTypePNG).has_value();
    else made = exportOf(canvas, ExportTypePDF).has_value();
    if (!made) return 3;
    long peak = statusBytes("VmHWM");
    long kept = heapInUse() - heap;
    std::printf("%ld %ld %ld\n", model, peak - base, kept);
    return 0;
}

bool measure(const std::string& step, const std::string& path, long& model, long& peak, long& kept) {
    auto out = bench::childOutput({"--child", step, path});
    return out && std::sscanf(out->c_str(), "%ld %ld %ld", &model, &peak, &kept) == 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], argv[3]);
    const bench::MemoryRuns options = bench::memoryRuns(argc, argv);
    const int runs = options.runs;
    const std::vector<int>& blockCounts = options.blockCounts;
    const std::string folder = bench::scratchFolder("export-memory");
    const std::vector<std::string> steps = {"bare", "png", "pdf", "pdfedit"};
    std::printf("%-9s %9s %-8s %10s %8s %10s\n", "graphics", "model MB", "step", "peak MB", "/ model", "kept MB");
    int failures = 0;
    for (int blocks : blockCounts) {
        std::string path = folder + "/Bench" + std::to_string(blocks) + ".dravel";
        {
            auto doc = bench::makeGraphicDocument(blocks);
            if (!writePortfolio(*doc, path, {NativeFileTypeSingleFile, false})) return 1;
        }
        std::vector<std::vector<long>> models(steps.size()), peaks(steps.size()), kepts(steps.size());
        // Interleaved, so a change of the machine's load falls on every step alike.
        for (int r = 0; r < runs; ++r)
            for (std::size_t s = 0; s < steps.size(); ++s) {
                long model = 0, peak = 0, kept = 0;
                if (measure(steps[s], path, model, peak, kept)) {
                    models[s].push_back(model);
                    peaks[s].push_back(peak);
                    kepts[s].push_back(kept);
                } else {
                    ++failures;
                }
            }
        for (std::size_t s = 0; s < steps.size(); ++s) {
            long model = median(models[s]), peak = median(peaks[s]);
            std::printf("%-9d %9.1f %-8s %10.1f %7.0f%% %10.1f\n", blocks * 10000, mb(model), steps[s].c_str(), mb(peak),
                        model > 0 ? 100.0 * static_cast<double>(peak) / static_cast<double>(model) : 0.0,
                        mb(median(kepts[s])));
        }
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(folder);
    std::printf("(model: resident set the open document adds; peak: above the open model; kept: left allocated)\n");
    return failures ? 1 : 0;
}
