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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Targets.h"
#include "foundation/PropertyList.h"

namespace {

const char* kShapes[] = {"Rectangle", "Circle", "RoundedRectangle", "Diamond", "Hexagon", "Cloud"};

std::unique_ptr<ZDPortfolio> makeDocument() {
    auto p = std::make_unique<ZDPortfolio>();
    p->disallowNotifications();
    auto m = p->addModelAtIndex(0, nullptr);
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({1920, 1080}, nullptr);
    std::vector<std::shared_ptr<Graphic>> list;
    list.reserve(9250);
    int n = 0;
    auto cell = [&](int i) { return draw::Point(static_cast<double>((i % 100) * 19), static_cast<double>((i / 100) % 54) * 20); };
    for (int i = 0; i < 6750; ++i, ++n) {
        draw::Point o = cell(n);
        auto g = ShapedGraphic::graphicWithShapeName(kShapes[i % 6], {o.x, o.y, 17, 17});
        g->setTextContents("Item " + std::to_string(i), nullptr);
        list.push_back(g);
    }
    for (int i = 0; i < 2000; ++i, ++n) {
        draw::Point o = cell(n);
        list.push_back(LineGraphic::lineWithPoints({o, {o.x + 15, o.y + 12}, {o.x + 18, o.y}}));
    }
    for (int i = 0; i < 250; ++i, ++n) {
        draw::Point o = cell(n);
        std::vector<std::shared_ptr<Graphic>> members;
        for (int k = 0; k < 4; ++k) members.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {o.x + k * 4, o.y + k * 4, 8, 8}));
        list.push_back(Group::groupWithGraphics(members));
    }
    m->layers()[0]->addGraphics(list, nullptr);
    p->allowNotifications();
    return p;
}

struct Fixture {
    std::unique_ptr<ZDPortfolio> document = makeDocument();
    std::string folder;
    std::string path;
    Fixture() {
        folder = (std::filesystem::temp_directory_path() / ("zd-model-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        path = folder + "/Bench.dravel";
        auto st = writePortfolio(*document, path, {NativeFileTypeSingleFile, false});
        if (!st) std::fprintf(stderr, "save failed: %s\n", st.error().message().c_str());
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
    static Fixture f;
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
        auto v = fnd::readXMLPropertyList(readFile(path));
        if (!v) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(v);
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

BENCHMARK(BM_BareXMLParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Draw1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool hasRepetitions = false;
    for (int i = 1; i < argc; ++i) hasRepetitions = hasRepetitions || std::strstr(argv[i], "repetitions");
    static char reps[] = "--benchmark_repetitions=7";
    if (!hasRepetitions) args.push_back(reps);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    std::printf("document: %zu bytes\n", static_cast<std::size_t>(std::filesystem::file_size(fixture().path)));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto open = reporter.medians.find("BM_OpenDocument");
    auto bare = reporter.medians.find("BM_BareXMLParse");
    if (open != reporter.medians.end() && bare != reporter.medians.end() && bare->second > 0)
        std::printf("\nmedian open %.2f ms, bare XML parse %.2f ms, ratio %.3f (target: within 3)\n", open->second,
                    bare->second, open->second / bare->second);
    return 0;
}
