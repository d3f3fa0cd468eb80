/*
 * Lays canvases out as printed pages and draws them one at a time. pages() holds the whole layout;
 * counting and drawing each work it out anew, so the canvases and the print info must stay the
 * same between the two. drawPage() maps the page's part of the canvas onto the paper, then sets
 * current_ and currentScale_, which the overrides for graphics, background and drawing properties
 * read while drawRect() runs. Between pages there is no current canvas, and those overrides give
 * no graphics or background.
 */
#include "DocumentModel.subproj/PrintingView.h"

#include <algorithm>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPrintPages.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "draw/Context.h"

// The 100 by 100 frame is only a start: drawPage() sizes the view to each page's canvas.
PrintingView::PrintingView(std::shared_ptr<ZDPortfolio> portfolio)
    : RenderingView({0, 0, 100, 100}, {}), portfolio_(std::move(portfolio)) {
    setDrawBackground(true);
}

std::vector<std::shared_ptr<Graphic>> PrintingView::graphics() const {
    // Every layer's: the view leaves out those that do not print.
    return current_ ? ZDGraphicsForDisplay(*current_, true) : std::vector<std::shared_ptr<Graphic>>{};
}

std::optional<draw::Color> PrintingView::backgroundColor() const {
    return current_ ? current_->backgroundColor() : std::nullopt;
}

std::shared_ptr<Graphic> PrintingView::backgroundGraphic() const {
    return current_ ? current_->canvasBackgroundGraphic() : nullptr;
}

ZDDrawingViewProperties PrintingView::drawingProperties() const {
    ZDDrawingViewProperties p = RenderingView::drawingProperties();
    p.isPrinting = isPrinting();
    p.isScreen = false;
    p.backingScale = 1.0;
    p.pixelsPerPoint = currentScale_;
    p.defuzz = false;
    return p;
}

namespace {

// The scale that fits size into paper, never above 1.
double fitScale(draw::Size size, draw::Size paper) {
    // The tighter side wins: 1000 by 500 on paper of 612 by 792 gives 0.612 from the width, while
    // the height already fits.
    double s = 1.0;
    if (size.width > paper.width && size.width > 0) s = std::min(s, paper.width / size.width);
    if (size.height > paper.height && size.height > 0) s = std::min(s, paper.height / size.height);
    return s;
}

}  // namespace

std::vector<PrintingView::Page> PrintingView::pages(const kit::PrintInfo& info) const {
    std::vector<Page> result;
    const draw::Size paper = info.paperSize();
    const bool landscape = info.orientation() == kit::PrintOrientation::Landscape;
    // With no selection and no portfolio this is the empty selection, which gives no pages.
    const auto& canvases = selected_.empty() && portfolio_ ? portfolio_->models() : selected_;
    for (const auto& canvas : canvases) {
        if (!canvas) continue;
        // A canvas on which nothing prints has no pages.
        if (!ignorePrintableSetting() && !ZDHasPrintableLayer(*canvas)) continue;
        const bool rotated = ZDOrientationRotatedFromPaper(*canvas, landscape);
        // Sizes are compared as they will lie on the paper. A 792 by 612 canvas turned onto 612 by
        // 792 paper counts as 612 by 792 and keeps scale 1; unswapped it would shrink to about
        // 0.77.
        auto onPaper = [rotated](draw::Size s) { return rotated ? draw::Size{s.height, s.width} : s; };
        const draw::Rect rect = canvas->finiteCanvasRect();
        const draw::Size tile = canvas->pageSize();
        const int across = std::max(1, canvas->horizontalPages());
        const int count = ZDPrintingPages(*canvas);
        if (count > 1 && tile.width > 0 && tile.height > 0) {
            const double scale = fitScale(onPaper(tile), paper) * info.scale();
            for (int k = 0; k < count; ++k) {
                // Pages run along each row, then down: with 3 across, k = 4 is row 1, column 1, so
                // its source starts one tile right and one tile down.
                const int row = k / across, column = k % across;
                result.push_back({canvas,
                                  {rect.minX() + column * tile.width, rect.minY() + row * tile.height, tile.width,
                                   tile.height},
                                  scale,
                                  rotated});
            }
        } else {
            result.push_back({canvas, rect, fitScale(onPaper(rect.size), paper) * info.scale(), rotated});
        }
    }
    return result;
}

int PrintingView::numberOfPages(const kit::PrintInfo& info) { return static_cast<int>(pages(info).size()); }

draw::Size PrintingView::pageSize(int, const kit::PrintInfo& info) { return info.paperSize(); }

draw::Point PrintingView::placement(const Page& page, const kit::PrintInfo& info) {
    const draw::Size paper = info.paperSize();
    const draw::Size content = page.rotated
                                   ? draw::Size{page.source.size.height * page.scale, page.source.size.width * page.scale}
                                   : draw::Size{page.source.size.width * page.scale, page.source.size.height * page.scale};
    const draw::Rect area = info.imageableRect();
    // At the margins (or centred between them), moved in where the page
    // would run off the paper, never past its top left.
    auto place = [](double start, double length, double content, double paper, bool centred) {
        // On paper 612 wide with a margin of 72 and 468 between the margins, content 600 wide
        // moves in from 72 to 12. Content 700 wide would get -88 and is held at 0, so the excess
        // runs off the far edge. Content 400 wide, centred, starts at 106.
        double at = centred ? start + (length - content) / 2 : start;
        at = std::min(at, paper - content);
        return std::max(0.0, at);
    };
    return {place(area.minX(), area.size.width, content.width, paper.width, info.isHorizontallyCentered()),
            place(area.minY(), area.size.height, content.height, paper.height, info.isVerticallyCentered())};
}

void PrintingView::drawPage(int index, draw::Context& context, const kit::PrintInfo& info) {
    const std::vector<Page> all = pages(info);
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    const Page& page = all[static_cast<std::size_t>(index)];
    const draw::Point at = placement(page, info);
    context.translate(at.x, at.y);
    if (page.rotated) {
        // The canvas's width runs up the page.
        context.translate(0, page.source.size.width * page.scale);
        // The turn sends (x, y) to (y, -x), which puts the width above the paper's top; the shift
        // made before it brings it back down. At scale 1 a 792 wide source has its left edge at
        // 792 and its right edge at 0.
        context.rotateDegrees(-90);
    }
    context.scale(page.scale, page.scale);
    context.translate(-page.source.minX(), -page.source.minY());
    // The clip is in canvas points, so it must follow the transforms. It keeps neighbouring tiles
    // off this page.
    context.clipToRect(page.source);

    // The view spans the canvas; its layer rules are always those of paper.
    const draw::Rect canvasRect = page.canvas->finiteCanvasRect();
    setFrame({0, 0, canvasRect.size.width, canvasRect.size.height});
    setBounds({0, 0, canvasRect.size.width, canvasRect.size.height});
    const bool wasExporting = isExporting();
    setIsExporting(true);
    setRulerOrigin(page.canvas->rulerOrigin());
    // None has to be passed too: the view is reused, and an earlier page's grid would otherwise
    // remain.
    setGrid(page.canvas->gridInfo().printsGrid ? std::optional<GridInfo>(page.canvas->gridInfo()) : std::nullopt);
    current_ = page.canvas;
    currentScale_ = page.scale;
    // Shared layers print as this canvas's: their text tags read its title and number.
    {
        ZDSharedLayerTemporaryDisplay shown(*page.canvas);
        drawRect(page.source, context);
    }
    // Cleared only after the block above has ended the temporary display; this also lets go of the
    // canvas.
    current_.reset();
    setIsExporting(wasExporting);
}

fnd::Status PrintingView::printViewToFile(std::shared_ptr<kit::PrintPagesProvider> view, const std::string& path,
                                          draw::Size paperSize) {
    if (path.empty()) return fnd::Error(fnd::PlatformErrorDomain, 1, "No file to print to.");
    kit::PrintInfo info;
    info.setPaperSize(paperSize);
    // Without margins the imageable area is the whole paper, so a page of exactly the paper's size
    // starts at its corner.
    info.setMargins(0, 0, 0, 0);
    info.setPrintsAllPages();
    info.dictionary().set(kit::PrintInfo::SavingPathKey, fnd::Value(path));
    info.dictionary().set(kit::PrintInfo::CopiesKey, fnd::Value(1));
    kit::PrintOperation operation(std::move(view), std::move(info));
    operation.setShowsPrintPanel(false);
    return operation.run();
}
