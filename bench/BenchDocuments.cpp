/*
 * Builds a synthetic canvas in memory and can write it to disk for the benchmarks to open again.
 * Shapes, lines and groups are placed by position arithmetic alone, with no randomness, so equal
 * block counts give the same layout on each run. The saved variant builds the document first, then
 * creates its folder and writes the file there, tying the folder's life to the object.
 */
#include "BenchDocuments.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace bench {

namespace {
// Indexed with i % 6 below, so the list and that divisor must change together; 6,750 shapes give
// 1,125 of each kind.
const char* kShapes[] = {"Rectangle", "Circle", "RoundedRectangle", "Diamond", "Hexagon", "Cloud"};
}

std::unique_ptr<ZDPortfolio> makeTenThousandGraphicDocument() { return makeGraphicDocument(1); }

std::unique_ptr<ZDPortfolio> makeGraphicDocument(int blocks) {
    auto p = std::make_unique<ZDPortfolio>();
    p->disallowNotifications();
    auto m = p->addModelAtIndex(0, nullptr);
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    // With zero or negative blocks the canvas keeps one block's height and stays empty, as the
    // loop below never runs.
    m->setCanvasSize({1920, 1080.0 * std::max(blocks, 1)}, nullptr);
    std::vector<std::shared_ptr<Graphic>> list;
    list.reserve(9250 * static_cast<std::size_t>(std::max(blocks, 1)));
    for (int block = 0; block < blocks; ++block) {
        // Runs on through all three loops, so lines and groups continue where the shapes stopped.
        // A block has 5,400 cells: item 5,400 lands on cell 0 again, overlapping the first shape.
        int n = 0;
        const double top = 1080.0 * block;
        // Cells of a 100 x 54 grid, 19 x 20 points each, reused from the top once full.
        auto cell = [&](int i) { return draw::Point(static_cast<double>((i % 100) * 19), top + static_cast<double>((i / 100) % 54) * 20); };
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
    }
    m->layers()[0]->addGraphics(list, nullptr);
    p->allowNotifications();
    return p;
}

// Objects alive together in one process need different prefixes: the process id is the same, and
// the first destroyed would remove the shared folder.
SavedBenchDocument::SavedBenchDocument(const std::string& folderPrefix, int blocks) : document(makeGraphicDocument(blocks)) {
    folder = (std::filesystem::temp_directory_path() / (folderPrefix + "-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    path = folder + "/Bench.dravel";
    auto st = writePortfolio(*document, path, {NativeFileTypeSingleFile, false});
    if (!st) std::fprintf(stderr, "save failed: %s\n", st.error().message().c_str());
}

SavedBenchDocument::~SavedBenchDocument() { std::filesystem::remove_all(folder); }

}  // namespace bench
