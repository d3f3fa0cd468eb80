// The document model at scale: a generated canvas of 10,000 graphics (6,750
// shapes with text, 2,000 lines, 250 groups of four shapes) is saved as a
// single XML file, then, side by side in one run:
//   BM_BareXMLParse   reading the file and parsing it with the foundation's
//                     XML property-list reader (fnd::readXMLPropertyList)
//   BM_OpenDocument   opening it as a document: the same read and parse,
//                     then building the canvas, its layers and graphics and
//                     running the fix-ups (readPortfolio)
//   BM_SaveDocument   writing it again (atomic single-file save)
//   BM_Draw1920x1080  drawing the canvas into a 1920 x 1080 bitmap
// (groups count as graphics, as do their members: 9,000 top-level graphics,
// 10,000 in all)
// The run ends with the medians and the ratio open / bare parse.
//
//   model_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BareSAX2Parse.h"
#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Targets.h"
#include "foundation/PropertyList.h"

namespace {

using Fixture = bench::SavedBenchDocument;

Fixture& fixture() {
    static Fixture f("zd-model-bench");
    return f;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_BareXMLParse(benchmark::State& state) {
    const std::string& path = fixture().path;
    for (auto _ : state) {
        {
            auto v = fnd::readXMLPropertyList(readFile(path));
            if (!v) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(v);
        }
        bench::settleHeap();
    }
}

// libxml2's SAX2 parse of the same bytes with callbacks that do nothing.
void BM_SAX2EmptyParse(benchmark::State& state) {
    const std::string& path = fixture().path;
    for (auto _ : state) {
        if (!bench::bareSAX2Parse(readFile(path))) state.SkipWithError("parse failed");
        bench::settleHeap();
    }
}

void BM_OpenDocument(benchmark::State& state) {
    const std::string& path = fixture().path;
    std::size_t graphics = 0;
    for (auto _ : state) {
        ZDPortfolio p;
        auto st = readPortfolio(p, path);
        if (!st) state.SkipWithError("open failed");
        graphics = p.models().empty() ? 0 : p.models()[0]->allGraphics().size();
    }
    state.counters["graphics"] = static_cast<double>(graphics);
}

void BM_SaveDocument(benchmark::State& state) {
    Fixture& f = fixture();
    std::string path = f.folder + "/Saved.dravel";
    for (auto _ : state) {
        auto st = writePortfolio(*f.document, path, {NativeFileTypeSingleFile, false});
        if (!st) state.SkipWithError("save failed");
    }
}

void BM_Draw1920x1080(benchmark::State& state) {
    const ZDModel& m = *fixture().document->models()[0];
    draw::BitmapOptions options;
    options.flipped = true;
    auto target = draw::BitmapTarget::createWithPixels(1920, 1080, options);
    if (!target) {
        state.SkipWithError("no bitmap");
        return;
    }
    ZDDrawingViewProperties props;
    for (auto _ : state) {
        (*target)->context().fillRect({0, 0, 1920, 1080}, draw::Color::whiteColor());
        benchmark::DoNotOptimize(drawModel(m, (*target)->context(), props));
    }
}

BENCHMARK(BM_SAX2EmptyParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareXMLParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Draw1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    auto medians = bench::runBenchmarks(argc, argv, 7, [] {
        std::printf("document: %zu bytes\n", static_cast<std::size_t>(std::filesystem::file_size(fixture().path)));
    });
    auto sax = medians.find("BM_SAX2EmptyParse");
    auto read = medians.find("BM_BareXMLParse");
    if (sax != medians.end() && read != medians.end() && sax->second > 0)
        std::printf("\nmedian property-list read %.2f ms, libxml2 SAX2 with empty callbacks %.2f ms, ratio %.3f (target: within 1.5)\n",
                    read->second, sax->second, read->second / sax->second);
    auto open = medians.find("BM_OpenDocument");
    auto bare = medians.find("BM_BareXMLParse");
    if (open != medians.end() && bare != medians.end() && bare->second > 0)
        std::printf("\nmedian open %.2f ms, bare XML parse %.2f ms, ratio %.3f (target: within 3)\n", open->second,
                    bare->second, open->second / bare->second);
    return 0;
}
