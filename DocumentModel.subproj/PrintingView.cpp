#include "DocumentModel.subproj/PrintingView.h"

#include <algorithm>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Context.h"

PrintingView::PrintingView(std::shared_ptr<ZDPortfolio> portfolio) : portfolio_(std::move(portfolio)) {}

namespace {

// The scale that fits size into paper, never above 1.
double fitScale(draw::Size size, draw::Size paper) {
    double s = 1.0;
    if (size.width > paper.width && size.width > 0) s = std::min(s, paper.width / size.width);
    if (size.height > paper.height && size.height > 0) s = std::min(s, paper.height / size.height);
    return s;
}

}  // namespace

std::vector<PrintingView::Page> PrintingView::pages(const kit::PrintInfo& info) const {
    std::vector<Page> result;
    const draw::Size paper = info.paperSize();
    const auto& canvases = selected_.empty() && portfolio_ ? portfolio_->models() : selected_;
    for (const auto& canvas : canvases) {
        if (!canvas) continue;
        const draw::Rect rect = canvas->finiteCanvasRect();
        const draw::Size tile = canvas->pageSize();
        const int across = std::max(1, canvas->horizontalPages());
        const int down = std::max(1, canvas->verticalPages());
        if (canvas->canvasSizeIsMeasuredInPages() && !canvas->printCanvasOnOnePage() && tile.width > 0 &&
            tile.height > 0) {
            const double scale = fitScale(tile, paper) * info.scale();
            for (int row = 0; row < down; ++row)
                for (int column = 0; column < across; ++column)
                    result.push_back({canvas,
                                      {rect.minX() + column * tile.width, rect.minY() + row * tile.height,
                                       tile.width, tile.height},
                                      scale});
        } else {
            result.push_back({canvas, rect, fitScale(rect.size, paper) * info.scale()});
        }
    }
    return result;
}

int PrintingView::numberOfPages(const kit::PrintInfo& info) { return static_cast<int>(pages(info).size()); }

draw::Size PrintingView::pageSize(int, const kit::PrintInfo& info) { return info.paperSize(); }

void PrintingView::drawPage(int index, draw::Context& context, const kit::PrintInfo& info) {
    const std::vector<Page> all = pages(info);
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    const Page& page = all[static_cast<std::size_t>(index)];
    context.scale(page.scale, page.scale);
    context.translate(-page.source.minX(), -page.source.minY());
    context.clipToRect(page.source);

    ZDDrawingViewProperties properties;
    properties.isScreen = false;
    properties.isPrinting = isPrinting_;
    properties.pixelsPerPoint = page.scale;
    properties.defuzz = false;
    ZDModelDrawingOptions options;
    options.printing = true;
    options.includeNonPrintingLayers = ignorePrintable_;
    options.drawGrid = false;
    options.drawPageBreaks = false;
    drawModel(*page.canvas, context, properties, options);
}
