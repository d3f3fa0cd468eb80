// The document the model and application benchmarks measure: one canvas of
// 1920 x 1080 points holding 10,000 graphics (6,750 shapes of six kinds, each
// with a short text; 2,000 three-point lines; 250 groups of four rectangles;
// groups count as graphics, as do their members: 9,000 top-level graphics),
// and that document saved as a single XML file in a temporary folder.
#pragma once

#include <memory>
#include <string>

class ZDPortfolio;

namespace bench {

// Builds the 10,000-graphic document in memory.
std::unique_ptr<ZDPortfolio> makeTenThousandGraphicDocument();
// The same canvas with `blocks` times the graphics (blocks of 10,000 made
// alike; the canvas grows downwards so the blocks do not overlap).
std::unique_ptr<ZDPortfolio> makeGraphicDocument(int blocks);

// The generated document, saved uncompressed as <folder>/Bench.dravel in a
// new temporary folder named <prefix>-<process id>; the folder and everything
// in it are removed with this object.
struct SavedBenchDocument {
    explicit SavedBenchDocument(const std::string& folderPrefix, int blocks = 1);
    ~SavedBenchDocument();
    SavedBenchDocument(const SavedBenchDocument&) = delete;
    SavedBenchDocument& operator=(const SavedBenchDocument&) = delete;

    std::unique_ptr<ZDPortfolio> document;
    std::string folder;
    std::string path;
};

}  // namespace bench
