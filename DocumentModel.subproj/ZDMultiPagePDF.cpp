/*
 * Makes one PDF with a page for each canvas picture, in two stages. The constructor reads the
 * document: it gives every picture it keeps a renderer with its own snapshot, and tells one shared
 * fix-up the canvases, regions and titles of those pages. data() then draws the renderers in the
 * same order into a PDF in memory and passes the bytes through the fix-up. Construction therefore
 * belongs on the document's thread, while the drawing works from what was taken there.
 */
#include "DocumentModel.subproj/ZDMultiPagePDF.h"

#include "DocumentModel.subproj/ExportPaginationView.h"

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DocumentModel.subproj/ZDPDFFixup.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Targets.h"
#include "foundation/Log.h"

struct ZDMultiPagePDF::Page {
    std::unique_ptr<ZDGraphic2Image> renderer;
    // Not owned: the canvas has to outlive this page.
    const ZDModel* model = nullptr;
    std::string title;
    draw::Rect region;
};

ZDMultiPagePDF::ZDMultiPagePDF(const ZDPortfolio* portfolio, const std::vector<ExportImageSpecifier>& pages,
                               std::shared_ptr<const ZDExportSettings> settings) {
    // These lists grow together with pages_, so one index means the same page in all four. Of
    // pictures A, B and C with B left out, C is at index 1 everywhere.
    std::vector<const ZDModel*> models;
    std::vector<std::string> titles;
    std::vector<draw::Rect> regions;
    double firstScale = 1.0;
    for (const ExportImageSpecifier& picture : pages) {
        if (!picture.model) continue;
        auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, settings);
        // Comes before the size check because pixelSize() multiplies the bounds by the scale set
        // here.
        renderer->prepareForExport(ExportTypePDF, picture.scale);
        // A side is at least 1 pixel, so a tiny area still gets its page; empty or not-a-number
        // bounds do not.
        if (!renderer->pixelSize()) {
            fnd::logf("The page of canvas \"%s\" has nothing to draw and is left out of the PDF",
                      picture.model->sheetTitle().c_str());
            continue;
        }
        renderer->takeSnapshot();
        auto page = std::make_unique<Page>();
        page->model = picture.model.get();
        page->title = picture.model->sheetTitle();
        page->region = renderer->bounds();
        // The fix-up takes a single scale, that of the first page kept: if a picture at 2 is left
        // out and the next is at 1, it gets 1.
        if (pages_.empty()) firstScale = renderer->scale();
        page->renderer = std::move(renderer);
        models.push_back(page->model);
        titles.push_back(page->title);
        regions.push_back(page->region);
        pages_.push_back(std::move(page));
    }
    // Starts without bytes, as the PDF exists only once data() has drawn it.
    fixup_ = std::make_unique<ZDPDFFixup>(fnd::Bytes{}, models);
    fixup_->setScale(firstScale);
    // Made here, on the document's thread, like every view.
    auto pagination = std::make_shared<ExportPaginationView>();
    pagination->tile();
    fixup_->setView(std::move(pagination));
    fixup_->setPageRegions(std::move(regions));
    fixup_->setOutlineTitles(std::move(titles));
    fixup_->setExportNotes(settings && settings->exportNotes());
    if (auto meta = ZDPDFFixup::metadataFor(portfolio)) fixup_->setMetadata(*meta);
}

ZDMultiPagePDF::~ZDMultiPagePDF() = default;

const kit::View* ZDMultiPagePDF::paginationView() const { return fixup_->view(); }

std::unique_ptr<ZDMultiPagePDF> ZDMultiPagePDF::forModels(const ZDPortfolio* portfolio,
                                                          const std::vector<std::shared_ptr<ZDModel>>& models,
                                                          const ZDExportSettings& settings,
                                                          bool ignorePrintableSetting, bool includeBackground,
                                                          double scale, bool includeNotes) {
    // The background and border choice stay on the document's settings, so
    // the next export of the document starts from them.
    if (portfolio && portfolio->exportSettings()) {
        portfolio->exportSettings()->setDrawTIFFBackground(includeBackground);
        portfolio->exportSettings()->setBorderSpace(false);
    }
    auto copy = settings.copy();
    copy->setDrawTIFFBackground(includeBackground);
    copy->setBorderSpace(false);
    // Set on the copy alone, so the layer and notes choices do not carry over to the document's
    // settings.
    copy->setExportNonPrintingLayers(ignorePrintableSetting);
    copy->setExportNotes(includeNotes);
    std::vector<ExportImageSpecifier> pages;
    for (const auto& model : models) {
        if (!model) continue;
        ExportImageSpecifier picture;
        picture.filename = model->sheetTitle();
        picture.model = model;
        const auto& background = model->canvasBackgroundGraphic();
        // With no border space, this area times the scale is the page: 600 x 400 points at 2 give
        // 1200 x 800.
        picture.clippingBounds = background ? background->geometricBounds() : model->finiteCanvasRect();
        picture.scale = scale;
        pages.push_back(std::move(picture));
    }
    return std::make_unique<ZDMultiPagePDF>(portfolio, pages, std::move(copy));
}

std::optional<fnd::Bytes> ZDMultiPagePDF::data() {
    if (pages_.empty()) return std::nullopt;
    auto pdf = draw::PDFTarget::create(draw::OutputDestination::memory(), {}, true);
    if (!pdf) return std::nullopt;
    for (const auto& page : pages_) {
        page->renderer->drawPage((*pdf)->beginPage(page->renderer->outputSize()));
        (*pdf)->endPage();
    }
    if (!(*pdf)->finish()) return std::nullopt;
    fixup_->setPDF((*pdf)->data());
    // If the fix-up fails, the pages are still returned as drawn.
    if (!fixup_->fixup()) return (*pdf)->data();
    return fixup_->fixedPDF();
}
