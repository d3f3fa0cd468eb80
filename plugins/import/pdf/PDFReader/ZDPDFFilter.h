#pragma once
// ZDPDFFilter: opens a PDF document as an editable drawing, one canvas per
// page (sized to its media box): filled and stroked paths become shapes and
// lines, text runs borderless text shapes in their fonts, images image
// shapes. Shapes of several subpaths (rings, letters) become custom shapes
// named "pdfImport-N", registered once and shared by equal outlines.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DravelShapes/ZDImportFilter.h"

class GraphDocument;
class Shape;
class ZDPortfolio;
namespace zpdf {
class Document;
}

class ZDPDFFilter : public ZDImportFilter {
public:
    ZDPDFFilter();
    ~ZDPDFFilter() override;

    struct Hooks {
        std::function<std::shared_ptr<ZDPortfolio>(GraphDocument&)> portfolioOfDocument;
        // Sets the document's page margins to zero (the page fills the paper).
        std::function<void(GraphDocument&)> clearPageMargins;
    };
    static Hooks& hooks();

    bool settingsAreComplete() override;
    bool loadNib() override { return false; }
    fnd::Status readFromFileWithError() override;

    // Fills `portfolio` from an opened document: its first canvas, then one
    // new canvas per further page, added together once every page is read.
    // Reports each page to the shared import status and stops between pages
    // when Cancel was chosen (the user-cancelled error; nothing is added).
    fnd::Status importDocument(const zpdf::Document& document, ZDPortfolio& portfolio);

    // The shapes this filter registered.
    const std::vector<std::shared_ptr<const Shape>>& shapesFromPDF() const { return shapes_; }
    // The name the next registered shape gets (process-wide counter).
    static unsigned long lastShapeNumber();

private:
    class PageBuilder;
    std::vector<std::shared_ptr<const Shape>> shapes_;
    std::map<std::string, std::shared_ptr<const Shape>> shapesByOutline_;
};
