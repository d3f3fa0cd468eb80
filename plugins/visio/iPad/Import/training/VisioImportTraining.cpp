// Runs the Visio XML import over a made-up drawing and the given files, so
// that a build of the import instrumented for its profile records how its
// code is used; the build then lays the import out by that profile.
//   visio-import-training RESOURCES SCRATCH [FILE.vdx|FILE.vsx ...]
// Exits non-zero when the made-up drawing does not import whole.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "DravelShapes/Shape.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/FileTypes.h"
#include "iPad/Import/DPVisioXMLImporter.h"
#include "iPad/Import/training/VisioSampleDrawing.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RESOURCES SCRATCH [FILE...]\n", argv[0]);
        return 2;
    }
    DPVisioXMLImporter::setResourceFolder(argv[1]);
    const fs::path scratch = argv[2];
    std::error_code ec;
    fs::create_directories(scratch, ec);
    const fs::path sample = scratch / "sample.vdx";
    std::ofstream(sample, std::ios::binary) << visioSampleDrawing(4, 500, 200);
    int status = 0;
    for (int round = 0; round < 3; ++round) {
        Shape::LibraryScope library;
        auto outcome = DPVisioXMLImporter::portfolioFromVisioXMLDocumentAtPath(sample.string(), fnd::TypeVisioXML);
        if (!outcome.portfolio || outcome.portfolio->models().size() != 4) {
            std::fprintf(stderr, "%s: the made-up drawing did not import whole\n", argv[0]);
            status = 1;
        }
    }
    for (int i = 3; i < argc; ++i) {
        const fs::path file = argv[i];
        Shape::LibraryScope library;
        DPVisioXMLImporter::portfolioFromVisioXMLDocumentAtPath(
            file.string(), file.extension() == ".vsx" ? fnd::TypeVisioXMLStencil : fnd::TypeVisioXML);
    }
    fs::remove(sample, ec);
    return status;
}
