#pragma once
// PrintingView: the pages of a portfolio's canvases for printing. Each
// canvas's finite canvas rectangle is laid out on pages of the print info's
// paper size: a canvas measured in pages gives one printed page per canvas
// page; any other canvas (and one set to print on one page) goes on one page,
// scaled down only when it is larger than the paper. The page set-up's scale
// (the print info's) multiplies every page's scale. Canvases on which no
// layer prints are left out (unless non-printing layers are drawn); a canvas
// whose orientation differs from the paper's is drawn turned a quarter; pages
// sit at the print info's margins. Each page is drawn by the rendering
// view with its canvas's graphics, background and printed grid.

#include <memory>
#include <string>
#include <vector>

#include "DocumentModel.subproj/RenderingView.h"
#include "draw/Geometry.h"
#include "foundation/Result.h"
#include "kit/PrintOperation.h"

class ZDModel;
class ZDPortfolio;

class PrintingView : public RenderingView, public kit::PrintPagesProvider {
public:
    explicit PrintingView(std::shared_ptr<ZDPortfolio> portfolio);

    // The canvases to print, in this order; empty prints every canvas.
    void setSelectedCanvases(std::vector<std::shared_ptr<ZDModel>> canvases) { selected_ = std::move(canvases); }
    const std::vector<std::shared_ptr<ZDModel>>& selectedCanvases() const { return selected_; }

    // setIsPrinting and setIgnorePrintableSetting (layers not set to print
    // are drawn too) are the rendering view's.

    // The page being drawn: its canvas's graphics (its shared layers' too),
    // colour and background graphic.
    std::vector<std::shared_ptr<Graphic>> graphics() const override;
    std::optional<draw::Color> backgroundColor() const override;
    std::shared_ptr<Graphic> backgroundGraphic() const override;
    // Printing, at the page's scale.
    ZDDrawingViewProperties drawingProperties() const override;

    // One printed page: the part of a canvas it shows and the scale from
    // canvas points to page points.
    struct Page {
        std::shared_ptr<ZDModel> canvas;
        draw::Rect source;
        double scale = 1.0;
        // The canvas's orientation differs from the paper's: drawn turned a quarter.
        bool rotated = false;
    };
    std::vector<Page> pages(const kit::PrintInfo& info) const;

    int numberOfPages(const kit::PrintInfo& info) override;
    draw::Size pageSize(int index, const kit::PrintInfo& info) override;
    void drawPage(int index, draw::Context& context, const kit::PrintInfo& info) override;
    // Where a page's top left lies on the paper: at the margins, or centred
    // between them when the print info says so.
    static draw::Point placement(const Page& page, const kit::PrintInfo& info);

    // Prints the view's every page into a PDF file on paper of the size,
    // without margins or panels.
    static fnd::Status printViewToFile(std::shared_ptr<kit::PrintPagesProvider> view, const std::string& path,
                                       draw::Size paperSize);

private:
    std::shared_ptr<ZDPortfolio> portfolio_;
    std::vector<std::shared_ptr<ZDModel>> selected_;
    // The canvas and scale of the page being drawn.
    std::shared_ptr<ZDModel> current_;
    double currentScale_ = 1.0;
};
