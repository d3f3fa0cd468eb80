// Documents through the application's document machinery, side by side with
// the model framework's own read and write of the same file: the model
// benchmark's canvas of 10,000 graphics (6,750 shapes with text, 2,000 lines,
// 250 groups of four shapes), saved as a single XML file.
//   BM_ModelRead             readPortfolio of the file
//   BM_AppOpen/0             the document controller opens the file
//   BM_AppOpen/1             the same, then makes the document window and
//                            displays it once (the first drawing lays out every text)
//   BM_ModelWrite/<c>        writePortfolio, uncompressed (0) and compressed (1)
//   BM_AppSave/<c>           the document saves itself (safe save) in that format
// The run ends with the medians and the ratio of the application's open to
// the model's read (target: within 1.3).
//
//   app_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDBasicWindowController.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "foundation/FileTypes.h"
#include "kit/Application.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace {

const char* kShapes[] = {"Rectangle", "Circle", "RoundedRectangle", "Diamond", "Hexagon", "Cloud"};

std::unique_ptr<ZDPortfolio> makeDocument() {
    auto p = std::make_unique<ZDPortfolio>();
    p->disallowNotifications();
    auto m = p->addModelAtIndex(0, nullptr);
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({1920, 1080}, nullptr);
    std::vector<std::shared_ptr<Graphic>> list;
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

ZDDocumentController& makeSharedController() {
    kit::DocumentController::setShared(std::make_unique<ZDDocumentController>());
    return *ZDDocumentController::sharedController();
}

struct Fixture {
    std::unique_ptr<ZDPortfolio> document = makeDocument();
    std::string folder, path;
    ZDDocumentController& controller;
    Fixture() : controller(makeSharedController()) {
        folder = (std::filesystem::temp_directory_path() / ("zd-app-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        path = folder + "/Bench.dravel";
        auto st = writePortfolio(*document, path, {NativeFileTypeSingleFile, false});
        if (!st) std::fprintf(stderr, "save failed: %s\n", st.error().message().c_str());
        ZDAbstractDocument::setWindowControllerFactory([](ZDAbstractDocument& d) {
            return std::unique_ptr<kit::WindowController>(std::make_unique<ZDBasicWindowController>(d));
        });
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ModelRead(benchmark::State& state) {
    for (auto _ : state) {
        ZDPortfolio p;
        if (!readPortfolio(p, fixture().path)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(p.models().size());
    }
}

// display false: the document controller's open alone (type, rules, document
// class, native read); true: also the document window and its first display.
void BM_AppOpen(benchmark::State& state) {
    Fixture& f = fixture();
    const bool display = state.range(0) != 0;
    for (auto _ : state) {
        std::shared_ptr<kit::Document> opened;
        f.controller.openDocumentWithContentsOfURL(f.path, display,
                                                   [&](std::shared_ptr<kit::Document> d, bool, std::optional<fnd::Error>) { opened = d; });
        kit::Application::shared().processEvents();
        if (!opened || (display && opened->windowControllers().empty())) {
            state.SkipWithError("open failed");
            break;
        }
        if (display) opened->windowControllers().front()->window()->display();
        state.PauseTiming();
        opened->close();
        opened.reset();
        kit::Application::shared().processEvents();
        const bool closed = f.controller.documents().empty();
        state.ResumeTiming();
        if (!closed) {
            state.SkipWithError("the document stayed open");
            break;
        }
    }
}

void BM_ModelWrite(benchmark::State& state) {
    Fixture& f = fixture();
    const bool compressed = state.range(0) != 0;
    const std::string path = f.folder + "/ModelWrite.dravel";
    for (auto _ : state)
        if (!writePortfolio(*f.document, path, {NativeFileTypeSingleFile, compressed})) state.SkipWithError("write failed");
}

void BM_AppSave(benchmark::State& state) {
    Fixture& f = fixture();
    const int code = static_cast<int>(state.range(0));
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(fnd::TypeDravel);
    if (!doc->readFromURL(f.path, fnd::TypeDravel)) {
        state.SkipWithError("read failed");
        return;
    }
    doc->setDocumentFormat(code, nullptr);
    const std::string path = f.folder + "/AppSave.dravel";
    for (auto _ : state) {
        bool ok = false;
        doc->saveToURL(path, fnd::TypeDravel, kit::SaveOperation::Save, [&](std::optional<fnd::Error> e) { ok = !e; });
        kit::Application::shared().processEvents();
        if (!ok) state.SkipWithError("save failed");
    }
}

BENCHMARK(BM_ModelRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.aggregate_name == "median") medians[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("ZD_RUNNING_TESTS", "1", 0);
    std::vector<char*> args(argv, argv + argc);
    bool hasRepetitions = false;
    for (int i = 1; i < argc; ++i) hasRepetitions = hasRepetitions || std::strstr(argv[i], "repetitions");
    static char reps[] = "--benchmark_repetitions=7";
    if (!hasRepetitions) args.push_back(reps);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    kit::Application::shared();
    std::printf("document: %zu bytes\n", static_cast<std::size_t>(std::filesystem::file_size(fixture().path)));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    for (const auto& [name, ms] : reporter.medians) std::printf("median %-24s %8.2f ms\n", name.c_str(), ms);
    auto open = reporter.medians.find("BM_AppOpen/0/real_time");
    auto read = reporter.medians.find("BM_ModelRead/real_time");
    if (open != reporter.medians.end() && read != reporter.medians.end() && read->second > 0)
        std::printf("application open / model read: %.3f (target: within 1.3)\n", open->second / read->second);
    return 0;
}
