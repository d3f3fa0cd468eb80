// What the export tests share: a document of canvases 300 x 200 points, each
// holding one rectangle, and a scratch folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace exporttest {

// A new, empty folder in the temporary folder named after `name` and this process.
inline std::filesystem::path freshFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("zd-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A document of `count` canvases; those with a title in `titles` get it.
inline std::shared_ptr<GraphDocument> documentOfCanvases(std::size_t count, const std::vector<const char*>& titles = {}) {
    auto document = std::make_shared<GraphDocument>();
    while (document->portfolio()->models().size() < count)
        document->portfolio()->addModelAtIndex(document->portfolio()->models().size(), nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        auto& m = document->portfolio()->models()[i];
        if (i < titles.size()) m->setSheetTitle(titles[i], nullptr);
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({300, 200}, nullptr);
        m->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 120, 80}), nullptr);
    }
    return document;
}

}  // namespace exporttest
