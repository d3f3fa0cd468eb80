#pragma once
// ZDDocumentExport: the export producers of a document. Each turns the
// document, a canvas or some graphics into a file wrapper: Visio 2003 XML,
// outline packages and SVG drawings. They read the document and the export
// settings given (the document's by default) on the calling thread; the
// driver (ExportHelper) calls them on the main thread while it builds an
// operation, and for SVG splits the work: the exporter's snapshots are
// taken there and the drawing is written on the operation's thread.

#include <memory>
#include <optional>
#include <vector>

#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "export/ExportFileWrapper.h"
#include "foundation/Result.h"

class GraphDocument;
class Graphic;
class SVGExporter;
struct SVGFileWrapper;
class ZDExportSettings;
class ZDModel;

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

private:
    const ZDExportSettings* settings() const;

    GraphDocument* document_;
    std::shared_ptr<const ZDExportSettings> settings_;
    ZDVisioXMLExportFilter::PrintSetup printSetup_;
    std::vector<ZDVisioXMLExportFilter::WindowState> windows_;
};

// An SVG exporter's result as an export's file wrapper.
ExportFileWrapper exportFileWrapperFromSVG(SVGFileWrapper svg);
