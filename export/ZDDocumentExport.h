#pragma once
// ZDDocumentExport: the export producers of a document. Each turns the
// document, a canvas, some graphics or image specifiers into file
// wrappers: Visio 2003 XML, outline packages, SVG drawings, pictures, PDF,
// HTML image maps and layered PSD files. They read the document and the
// export settings given (the document's by default) on the calling thread.
//
// The drawing producers come in two halves, so that no worker reads the
// live document: prepare... (main thread) takes the render snapshots, and
// the static half draws and encodes them on any thread. The one-call forms
// do both on the calling thread. The driver (ExportHelper) prepares while
// it builds an operation and draws on the operation's thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DocumentModel.subproj/ExportImageSpecifier.h"
#include "DravelShapes/ZDExportEnumerations.h"
#include "draw/Geometry.h"

#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "export/ExportFileWrapper.h"
#include "foundation/Result.h"

class GraphDocument;
class Graphic;
class SVGExporter;
struct SVGFileWrapper;
class ZDExportSettings;
class ZDGraphic2Image;
class ZDModel;
class ZDMultiPagePDF;

class ZDDocumentExport {
public:
    explicit ZDDocumentExport(GraphDocument& document, std::shared_ptr<const ZDExportSettings> settings = nullptr);
    ~ZDDocumentExport();

    // The paper and windows the Visio drawing records.
    void setVisioPrintSetup(const ZDVisioXMLExportFilter::PrintSetup& setup) { printSetup_ = setup; }
    void setVisioWindows(std::vector<ZDVisioXMLExportFilter::WindowState> windows) { windows_ = std::move(windows); }

    // The document as Visio 2003 XML; the Visio failure when the writer makes nothing.
    fnd::Result<ExportFileWrapper> exportVisio() const;

    // Outline packages: a folder holding "contents.xml". None when the
    // outline writer gives nothing (an empty document outline too).
    std::optional<ExportFileWrapper> exportOutlineOfDocumentCompressed(bool compressed) const;
    std::optional<ExportFileWrapper> exportOutlineOfGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                             ZDModel& model, bool compressed) const;
    // A failed compression keeps the plain contents.
    static ExportFileWrapper outlinePackageWithData(const fnd::Bytes& data, bool compressed);

    // SVG: whole canvases (or their artboards), or graphics of one canvas
    // with the settings' margin. The failure for type 11 when there is
    // nothing to draw or the drawing fails.
    fnd::Result<ExportFileWrapper> exportSVGOfCanvases(const std::vector<std::shared_ptr<ZDModel>>& canvases,
                                                       bool artboards) const;
    fnd::Result<ExportFileWrapper> exportSVGOfGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                       const std::shared_ptr<ZDModel>& model) const;
    // The first half of the two above (main thread): the exporter with its snapshots.
    fnd::Result<std::shared_ptr<const SVGExporter>> svgExporterOfCanvases(
        const std::vector<std::shared_ptr<ZDModel>>& canvases, bool artboards) const;
    // margin: the settings' when none is given.
    fnd::Result<std::shared_ptr<const SVGExporter>> svgExporterOfGraphics(
        const std::vector<std::shared_ptr<Graphic>>& graphics, const std::shared_ptr<ZDModel>& model,
        std::optional<double> margin = std::nullopt) const;
    // The second half (any thread).
    static fnd::Result<ExportFileWrapper> exportSVG(const SVGExporter& exporter);

    // ---- pictures (bitmaps, PDF, EPS, SVG of a specifier)
    // The specifier's renderer with its snapshot (main thread). One drawn
    // live takes none: it draws the graphics themselves, for a picture made
    // at once on the main thread (a headless export), with the same pixels.
    std::unique_ptr<ZDGraphic2Image> prepareImage(const ExportImageSpecifier& specifier, bool drawnLive = false) const;
    // The prepared picture's data of the type; none when it cannot be drawn.
    static std::optional<fnd::Bytes> imageData(ZDGraphic2Image& prepared, int exportType,
                                               const ExportImageSpecifier& specifier);
    // As imageData, as a file named after the specifier's filename.
    static std::optional<ExportFileWrapper> exportImage(ZDGraphic2Image& prepared, int exportType,
                                                        const ExportImageSpecifier& specifier);
    // Both halves at once.
    std::optional<fnd::Bytes> imageData(int exportType, bool isArtboardExport, const ExportImageSpecifier& specifier) const;
    std::optional<ExportFileWrapper> exportImage(int exportType, bool isArtboardExport,
                                                 const ExportImageSpecifier& specifier) const;

    // ---- PDF of several pages (one per specifier)
    std::unique_ptr<ZDMultiPagePDF> preparePDFWithPages(const std::vector<ExportImageSpecifier>& pages) const;
    // The failure for type 8 when no PDF comes out.
    static fnd::Result<ExportFileWrapper> exportPDF(ZDMultiPagePDF& prepared, const std::string& filename);
    fnd::Result<ExportFileWrapper> exportPDFWithPages(const std::vector<ExportImageSpecifier>& pages) const;

    // ---- HTML image maps: the picture and the page beside it
    struct PreparedImageMap {
        std::unique_ptr<ZDGraphic2Image> picture;
        int pictureType = 0;
        std::string pictureName;  // the specifier's filename with the picture's extension
        fnd::Bytes page;
        std::string pageName;     // ... with "html"
    };
    // The picture is drawn at the map's resolution; the settings keep theirs.
    std::optional<PreparedImageMap> prepareImageMap(HTMLImageMapImageType imageType,
                                                    const ExportImageSpecifier& specifier) const;
    // The picture and the page, in this order; none when the picture cannot be drawn.
    static std::optional<std::vector<ExportFileWrapper>> exportImageMap(PreparedImageMap& prepared, float scale);
    std::optional<std::vector<ExportFileWrapper>> exportImageMap(HTMLImageMapImageType imageType,
                                                                 const ExportImageSpecifier& specifier) const;

    // ---- layered PSD of a canvas: a layer per visible layer, then "Background"
    struct PreparedPSD {
        int width = 0, height = 0;
        std::vector<std::pair<std::string, std::unique_ptr<ZDGraphic2Image>>> layers;
    };
    PreparedPSD preparePSDOfCanvas(ZDModel& canvas, const draw::Rect& bounds, float scale) const;
    // Stops (no result) when cancelled says so between layers; the failure
    // for type 5 when a layer or the file cannot be made.
    static fnd::Result<std::optional<ExportFileWrapper>> exportPSD(const PreparedPSD& prepared,
                                                                   const std::string& filename,
                                                                   const std::function<bool()>& cancelled = {});
    fnd::Result<ExportFileWrapper> exportPSDOfCanvas(ZDModel& canvas, const draw::Rect& bounds, float scale) const;

private:
    const ZDExportSettings* settings() const;
    std::shared_ptr<const ZDExportSettings> sharedSettings() const;

    GraphDocument* document_;
    std::shared_ptr<const ZDExportSettings> settings_;
    ZDVisioXMLExportFilter::PrintSetup printSetup_;
    std::vector<ZDVisioXMLExportFilter::WindowState> windows_;
};

// An SVG exporter's result as an export's file wrapper.
ExportFileWrapper exportFileWrapperFromSVG(SVGFileWrapper svg);
