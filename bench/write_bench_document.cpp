// Writes the benchmarks' generated drawing to a file, for measuring the real
// program on it: write_bench_document PATH [BLOCKS] (10,000 graphics a block).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchDocuments.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/NativeFormatDocument.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [BLOCKS]\n", argv[0]);
        return 2;
    }
    const int blocks = argc > 2 ? std::atoi(argv[2]) : 1;
    if (blocks < 1 || blocks > 100) {
        std::fprintf(stderr, "BLOCKS must be 1 to 100\n");
        return 2;
    }
    auto document = bench::makeGraphicDocument(blocks);
    auto st = writePortfolio(*document, argv[1], {NativeFileTypeSingleFile, false});
    if (!st) {
        std::fprintf(stderr, "save failed: %s\n", st.error().message().c_str());
        return 1;
    }
    return 0;
}
