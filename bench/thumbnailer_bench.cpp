// The desktop thumbnailer as the desktop runs it (a process per thumbnail)
// against the same read and draw in process (DocumentReader, then the first
// canvas drawn by drawModel and encoded as PNG), at 256 pixels, for the
// 10,000-graphic benchmark document and a shipped template. The ratio is the
// process's median over the in-process median.
//
//   thumbnailer_bench [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "BenchDocuments.h"
#include "DravelShapes/DocumentReader.h"
#include "ZDThumbnailer.h"

extern char** environ;

namespace {

const std::string kTemplate = std::string(ZD_SOURCE_DIR) + "/resources/Templates/Diagrams/Flowchart.dvtemplate";
const std::string kProgram = std::string(ZD_BINARY_DIR) + "/app/zorvdravel-thumbnailer";

bench::SavedBenchDocument& large() {
    static bench::SavedBenchDocument doc("zdthumbbench");
    return doc;
}

void runProcess(benchmark::State& state, const std::string& in) {
    const std::string out = large().folder + "/thumb.png";
    for (auto _ : state) {
        const char* argv[] = {kProgram.c_str(), "-s", "256", in.c_str(), out.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, kProgram.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
            state.SkipWithError("the thumbnailer could not be started");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the thumbnailer failed");
    }
}

void runInProcess(benchmark::State& state, const std::string& in) {
    for (auto _ : state) {
        auto doc = DocumentReader::readDocumentAtPath(in);
        if (!doc.ok()) {
            state.SkipWithError("unreadable");
            return;
        }
        auto png = ZDThumbnailPNG(*doc.value(), 256);
        benchmark::DoNotOptimize(png);
    }
}

void BM_ThumbnailerProcess_Large(benchmark::State& s) { runProcess(s, large().path); }
void BM_InProcess_Large(benchmark::State& s) { runInProcess(s, large().path); }
void BM_ThumbnailerProcess_Template(benchmark::State& s) { runProcess(s, kTemplate); }
void BM_InProcess_Template(benchmark::State& s) { runInProcess(s, kTemplate); }

}  // namespace

BENCHMARK(BM_ThumbnailerProcess_Large)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InProcess_Large)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ThumbnailerProcess_Template)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_InProcess_Template)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_MAIN();
