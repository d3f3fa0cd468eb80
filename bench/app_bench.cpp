// Documents through the application's document machinery, side by side with
// the model framework's own read and write of the same file: the model
// benchmark's canvas of 10,000 graphics (6,750 shapes with text, 2,000 lines,
// 250 groups of four shapes), saved as a single XML file. The application
// side runs with the program's own application controller, so a document
// opened with display gets the program's document window (canvas sidebar,
// canvas, inspector sidebar), and every side frees what it made inside its
// timing.
//   BM_ModelRead             readPortfolio of the file, and the portfolio freed
//   BM_AppOpen/0             the document controller opens the file; the
//                            document is closed and freed
//   BM_AppOpen/1             the same, with the document window made and
//                            displayed once (the first drawing lays out every
//                            text it shows), then closed with the document
//   BM_ModelWrite/<c>        writePortfolio, uncompressed (0) and compressed (1)
//   BM_AppSave/<c>           the document saves itself (safe save) in that format
// The run ends with the medians and the ratio of the application's open to
// the model's read (target: within 1.3).
//
//   app_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "foundation/FileTypes.h"
#include "kit/Application.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "control.subproj/DravelWindowController.h"

namespace {

// The program's application controller (it makes the shared document
// controller and registers the document window), the application's delegate
// as in the program.
ZDDocumentController& makeApplicationController(std::unique_ptr<DravelAppDelegate>& delegate) {
    delegate = ZDMakeApplicationController();
    kit::Application::shared().setDelegate(delegate.get());
    return *ZDDocumentController::sharedController();
}

struct Fixture : bench::SavedBenchDocument {
    std::unique_ptr<DravelAppDelegate> delegate;
    ZDDocumentController& controller;
    Fixture() : SavedBenchDocument("zd-app-bench"), controller(makeApplicationController(delegate)) {}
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
// Both close the document and free it (and its window) inside the timing, as
// the model's read frees its portfolio.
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
        if (display) {
            // The program's document window, not a stand-in.
            if (!DravelWindowController::fromWindowController(opened->windowControllers().front().get())) {
                state.SkipWithError("the document window is not the program's");
                break;
            }
            opened->windowControllers().front()->window()->display();
        }
        opened->close();
        opened.reset();
        kit::Application::shared().processEvents();
        if (!f.controller.documents().empty()) {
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

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    ::setenv("ZD_RUNNING_TESTS", "1", 0);
    // The document window keeps its frame, the controller its recent
    // documents: in a home of the run's own, not the user's.
    bench::TemporaryHome home("zd-app-bench-home");
    auto medians = bench::runBenchmarks(
        argc, argv, 7,
        [] {
            kit::Application::shared();
            std::printf("document: %zu bytes\n", static_cast<std::size_t>(std::filesystem::file_size(fixture().path)));
        },
        bench::MedianNames::Full);
    std::printf("\n");
    for (const auto& [name, ms] : medians) std::printf("median %-24s %8.2f ms\n", name.c_str(), ms);
    auto open = medians.find("BM_AppOpen/0/real_time");
    auto read = medians.find("BM_ModelRead/real_time");
    if (open != medians.end() && read != medians.end() && read->second > 0)
        std::printf("application open / model read: %.3f (target: within 1.3)\n", open->second / read->second);
    return 0;
}
