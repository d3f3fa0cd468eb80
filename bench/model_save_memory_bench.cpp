// Peak memory of saving a document, against the size of its file.
//
// The generated canvas of the model benchmark (blocks of 10,000 graphics:
// 6,750 shapes with text, 2,000 lines, 250 groups of four shapes) is saved as
// a single XML file for 1 and 10 blocks (10,000 and 100,000 graphics). Each
// measurement runs in a fresh child process (this program run again): the
// child opens the file, gives back what the allocator holds for freed blocks
// (malloc_trim), resets the kernel's peak resident set
// (/proc/self/clear_refs), takes its resident set as the baseline (the model
// is in it) and saves the portfolio to another file:
//   save        writePortfolio, single XML file (each canvas's graphics
//               made as they are written)
//   save gzip   the same, gzip-compressed
//   whole list  as saves were made before: the document's whole property
//               list (nativeDocumentPropertyList), then its whole text
//               (fnd::writeXMLPropertyList), then the file
// and what the save left allocated (mallinfo2) once done, all three alike.
// It reports the peak resident set above the baseline (VmHWM). Medians of
// the runs; ratios against the size of the XML file.
//
//   model_save_memory_bench [--runs=N] [--blocks=1,10]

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
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/PropertyList.h"

namespace {

using bench::mb;
using bench::median;
using bench::resetPeak;
using bench::statusBytes;

int child(const std::string& step, const std::string& path, const std::string& outPath) {
    ZDPortfolio portfolio;
    if (auto st = readPortfolio(portfolio, path); !st) {
        std::fprintf(stderr, "open failed: %s\n", st.error().message().c_str());
        return 2;
    }
    malloc_trim(0);
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak resident set\n");
        return 2;
    }
    long base = statusBytes("VmRSS");
    long heapBefore = static_cast<long>(mallinfo2().uordblks);
    fnd::Status st;
    if (step == "save") {
        st = writePortfolio(portfolio, outPath, {NativeFileTypeSingleFile, false});
    } else if (step == "gzip") {
        st = writePortfolio(portfolio, outPath, {NativeFileTypeSingleFile, true});
    } else {
        // As saves were made before: the whole list, then its whole text, then the file.
        NativeDocumentInfo info;
        info.creator = info.lastModifier = nativeDocumentProgramName();
        fnd::Value plist = nativeDocumentPropertyList(portfolio, info);
        plist.set(FormatVersionKey, "1.0");
        auto text = fnd::writeXMLPropertyList(plist);
        if (!text) return 2;
        std::ofstream out(outPath, std::ios::binary);
        out.write(text->data(), static_cast<std::streamsize>(text->size()));
        if (!out.flush()) return 2;
    }
    if (!st) {
        std::fprintf(stderr, "save failed: %s\n", st.error().message().c_str());
        return 2;
    }
    long peak = statusBytes("VmHWM");
    long kept = static_cast<long>(mallinfo2().uordblks) - heapBefore;
    std::printf("%ld %ld\n", peak - base, kept);
    return 0;
}

bool measure(const std::string& step, const std::string& path, const std::string& outPath, long& peak, long& kept) {
    auto out = bench::childOutput({"--child", step, path, outPath});
    std::filesystem::remove(outPath);
    return out && std::sscanf(out->c_str(), "%ld %ld", &peak, &kept) == 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], argv[3], argv[4]);
    const bench::MemoryRuns options = bench::memoryRuns(argc, argv);
    const int runs = options.runs;
    const std::vector<int>& blockCounts = options.blockCounts;
    const std::string folder = bench::scratchFolder("save-memory");
    std::printf("%-10s %9s %10s %7s %10s %7s %11s %7s %10s\n", "graphics", "file MB", "save peak", "ratio", "gzip peak",
                "ratio", "whole list", "ratio", "kept");
    int failures = 0;
    for (int blocks : blockCounts) {
        std::string path = folder + "/Bench" + std::to_string(blocks) + ".dravel";
        std::string outPath = folder + "/Saved" + std::to_string(blocks) + ".dravel";
        {
            auto doc = bench::makeGraphicDocument(blocks);
            if (!writePortfolio(*doc, path, {NativeFileTypeSingleFile, false})) return 1;
        }
        long fileSize = static_cast<long>(std::filesystem::file_size(path));
        std::vector<long> save, gzip, whole, keptAfter;
        // Interleaved, so a change of the machine's load falls on all three alike.
        for (int r = 0; r < runs; ++r) {
            for (auto [step, list] : {std::pair{"save", &save}, std::pair{"gzip", &gzip}, std::pair{"whole", &whole}}) {
                long peak = 0, kept = 0;
                if (measure(step, path, outPath, peak, kept)) {
                    list->push_back(peak);
                    if (list == &save) keptAfter.push_back(kept);
                } else {
                    ++failures;
                }
            }
        }
        auto ratio = [&](const std::vector<long>& v) { return static_cast<double>(median(v)) / static_cast<double>(fileSize); };
        std::printf("%-10d %9.1f %10.1f %7.2f %10.1f %7.2f %11.1f %7.2f %10.1f\n", blocks * 10000, mb(fileSize),
                    mb(median(save)), ratio(save), mb(median(gzip)), ratio(gzip), mb(median(whole)), ratio(whole),
                    mb(median(keptAfter)));
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(folder);
    std::printf("(MB of peak resident set above the child's baseline with the model open; ratios against the XML file's size;\n"
                " kept: MB the save left allocated)\n");
    return failures ? 1 : 0;
}
