#pragma once
// ZDMultiPagePDF: one PDF of several pictures of a document, a page each,
// with an outline entry per page (the canvas's title, going to the page's
// top) and the links, notes and metadata of the PDF fix-up, applied once to
// the joined document.
//
// Made on the document's thread: each page's renderer is set up as the
// single-picture export does and takes its snapshot, and the fix-up copies
// the links. data() then draws and joins on any thread. A page that cannot
// be drawn (an empty area) is left out together with its outline entry.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DocumentModel.subproj/ExportImageSpecifier.h"
#include "foundation/Value.h"

class ZDExportSettings;
class ZDGraphic2Image;
class ZDModel;
class ZDPortfolio;
namespace kit {
class View;
}

class ZDMultiPagePDF {
public:
    ZDMultiPagePDF(const ZDPortfolio* portfolio, const std::vector<ExportImageSpecifier>& pages,
                   std::shared_ptr<const ZDExportSettings> settings);
    ~ZDMultiPagePDF();
    ZDMultiPagePDF(const ZDMultiPagePDF&) = delete;
    ZDMultiPagePDF& operator=(const ZDMultiPagePDF&) = delete;

    // The pages for the canvases: each canvas's graphics over its background
    // graphic's bounds (the canvas rectangle without one) at the scale, on a
    // copy of the settings with the background, non-printing layers and
    // notes as given and no border space.
    static std::unique_ptr<ZDMultiPagePDF> forModels(const ZDPortfolio* portfolio,
                                                     const std::vector<std::shared_ptr<ZDModel>>& models,
                                                     const ZDExportSettings& settings, bool ignorePrintableSetting,
                                                     bool includeBackground, double scale, bool includeNotes);

    // Pages that will be drawn.
    std::size_t pageCount() const { return pages_.size(); }
    // The view the fix-up is given: an empty, tiled pagination view.
    const kit::View* paginationView() const;
    // Any thread. The PDF, or none when no page could be drawn or writing failed.
    std::optional<fnd::Bytes> data();

private:
    struct Page;
    std::vector<std::unique_ptr<Page>> pages_;
    std::unique_ptr<class ZDPDFFixup> fixup_;
};
