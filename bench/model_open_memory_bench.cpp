// Peak memory of opening a document, against the size of its file.
//
// The generated canvas of the model benchmark (blocks of 10,000 graphics:
// 6,750 shapes with text, 2,000 lines, 250 groups of four shapes) is saved as
// a single XML file for 1 and 10 blocks (10,000 and 100,000 graphics). Each
// measurement runs in a fresh child process (this program run again), so
// nothing that an earlier step allocated is counted:
//   read   the bare baseline: the file's bytes read into memory
//   open   readPortfolio of the file, the portfolio kept
// The child opens a one-graphic document first (libraries, shape library,
// fonts warmed up), resets the kernel's peak resident set
// (/proc/self/clear_refs), takes its resident set as the baseline, runs the
// step, and reports the peak resident set above the baseline (VmHWM) and what
// is still resident above it afterwards (for open: the model itself).
// Medians of the runs; ratios are against the file size.
//
//   model_open_memory_bench [--runs=N] [--blocks=1,10]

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
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

using bench::mb;
using bench::median;
using bench::resetPeak;
using bench::statusBytes;

int child(const std::string& step, const std::string& path, const std::string& warmPath) {
    {
        ZDPortfolio warm;
        if (!readPortfolio(warm, warmPath)) return 2;
    }
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak resident set\n");
        return 2;
    }
    long base = statusBytes("VmRSS");
    std::string bytes;
    ZDPortfolio portfolio;
    if (step == "read") {
        std::ifstream in(path, std::ios::binary);
        bytes.resize(static_cast<std::size_t>(std::filesystem::file_size(path)));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else {
        auto st = readPortfolio(portfolio, path);
        if (!st) {
            std::fprintf(stderr, "open failed: %s\n", st.error().message().c_str());
            return 2;
        }
    }
    long peak = statusBytes("VmHWM");
    // What the allocator still holds for freed blocks is not the model's.
    malloc_trim(0);
    long now = statusBytes("VmRSS");
    std::printf("%ld %ld\n", peak - base, now - base);
    return 0;
}

// Runs this program as a child for one step; answers {peak, retained} above its baseline.
bool measure(const std::string& step, const std::string& path, const std::string& warmPath, long& peak, long& retained) {
    auto out = bench::childOutput({"--child", step, path, warmPath});
    return out && std::sscanf(out->c_str(), "%ld %ld", &peak, &retained) == 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], argv[3], argv[4]);
    const bench::MemoryRuns options = bench::memoryRuns(argc, argv);
    const int runs = options.runs;
    const std::vector<int>& blockCounts = options.blockCounts;
    const std::string folder = bench::scratchFolder("open-memory");
    std::string warmPath = folder + "/Warm.dravel";
    {
        ZDPortfolio warm;
        auto m = warm.addModelAtIndex(0, nullptr);
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
        g->setTextContents("warm", nullptr);
        m->layers()[0]->addGraphic(g, nullptr);
        if (!writePortfolio(warm, warmPath, {NativeFileTypeSingleFile, false})) return 1;
    }
    std::printf("%-10s %10s %10s %10s %8s %12s %8s\n", "graphics", "file MB", "read peak", "open peak", "ratio",
                "model kept", "ratio");
    int failures = 0;
    for (int blocks : blockCounts) {
        long fileSize = 0;
        std::string path = folder + "/Bench" + std::to_string(blocks) + ".dravel";
        {
            auto doc = bench::makeGraphicDocument(blocks);
            if (!writePortfolio(*doc, path, {NativeFileTypeSingleFile, false})) return 1;
            fileSize = static_cast<long>(std::filesystem::file_size(path));
        }
        std::vector<long> readPeaks, openPeaks, kept;
        for (int r = 0; r < runs; ++r) {
            long peak = 0, retained = 0;
            if (measure("read", path, warmPath, peak, retained)) readPeaks.push_back(peak);
            else ++failures;
            if (measure("open", path, warmPath, peak, retained)) {
                openPeaks.push_back(peak);
                kept.push_back(retained);
            } else {
                ++failures;
            }
        }
        long open = median(openPeaks);
        std::printf("%-10d %10.1f %10.1f %10.1f %8.2f %12.1f %8.2f\n", blocks * 10000, mb(fileSize), mb(median(readPeaks)),
                    mb(open), static_cast<double>(open) / static_cast<double>(fileSize), mb(median(kept)),
                    static_cast<double>(median(kept)) / static_cast<double>(fileSize));
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(folder);
    std::printf("(MB above the child's baseline; ratios: open peak / file size and model kept / file size)\n");
    return failures ? 1 : 0;
}
