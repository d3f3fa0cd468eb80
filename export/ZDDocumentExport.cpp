#include "export/ZDDocumentExport.h"

#include "DocumentModel.subproj/ZDPDFFixup.h"
#include "DocumentModel.subproj/ZDTessaryExportFilter.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelSVG/SVGExporter.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "export/ExportHelper.h"
#include "foundation/Strings.h"

ZDDocumentExport::ZDDocumentExport(GraphDocument& document, std::shared_ptr<const ZDExportSettings> settings)
    : document_(&document), settings_(std::move(settings)) {}
ZDDocumentExport::~ZDDocumentExport() = default;

const ZDExportSettings* ZDDocumentExport::settings() const {
    if (settings_) return settings_.get();
    return document_->exportSettings();
}

fnd::Result<ExportFileWrapper> ZDDocumentExport::exportVisio() const {
    ZDVisioXMLExportFilter writer;
    writer.setPrintSetup(printSetup_);
    writer.setWindows(windows_);
    auto data = writer.dataForPortfolio(*document_->portfolio());
    if (!data) {
        const std::string text =
            fnd::localizedString("Failure when trying to produce Visio data - check the console for messages.");
        return fnd::Error("DravelErrorDomain", 1, text, text);
    }
    return ExportFileWrapper::regularFile(std::move(*data));
}

std::optional<ExportFileWrapper> ZDDocumentExport::exportOutlineOfDocumentCompressed(bool compressed) const {
    ZDTessaryExportFilter filter;
    auto data = filter.dataForModels(document_->portfolio()->models());
    if (!data || data->empty()) return std::nullopt;
    return outlinePackageWithData(*data, compressed);
}

std::optional<ExportFileWrapper> ZDDocumentExport::exportOutlineOfGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel& model, bool compressed) const {
    ZDTessaryExportFilter filter;
    auto data = filter.dataForGraphics(graphics, model);
    if (!data) return std::nullopt;
    return outlinePackageWithData(*data, compressed);
}

ExportFileWrapper ZDDocumentExport::outlinePackageWithData(const fnd::Bytes& data, bool compressed) {
    fnd::Bytes contents = data;
    if (compressed) {
        auto packed = gzipCompress(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (packed) contents.assign(packed->begin(), packed->end());
    }
    return ExportFileWrapper::folder({{"contents.xml", ExportFileWrapper::regularFile(std::move(contents), "contents.xml")}});
}

namespace {

std::optional<SVGExporter::Metadata> svgMetadata(const GraphDocument& document) {
    auto meta = ZDPDFFixup::metadataFor(document.portfolio().get());
    if (!meta) return std::nullopt;
    SVGExporter::Metadata out;
    out.title = meta->title;
    out.creator = meta->application.empty() ? meta->creator : meta->application;
    return out;
}

}  // namespace

fnd::Result<std::shared_ptr<const SVGExporter>> ZDDocumentExport::svgExporterOfCanvases(
    const std::vector<std::shared_ptr<ZDModel>>& canvases, bool artboards) const {
    const ZDExportSettings* s = settings();
    if (!s) return errorForFailedExportWithType(ExportTypeSVG);
    SVGExporter::ExportScope scope;
    if (artboards) scope = SVGExporter::ArtboardsOfCanvases{canvases};
    else scope = SVGExporter::WholeCanvases{canvases};
    std::shared_ptr<const SVGExporter> exporter = SVGExporter::make(
        scope, s->drawTIFFBackground(), s->exportNonPrintingLayers(), s->svgExportMetadata(), svgMetadata(*document_));
    if (!exporter) return errorForFailedExportWithType(ExportTypeSVG);
    return exporter;
}

fnd::Result<std::shared_ptr<const SVGExporter>> ZDDocumentExport::svgExporterOfGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics, const std::shared_ptr<ZDModel>& model,
    std::optional<double> margin) const {
    // Without settings: no margin, backgrounds and metadata in, non-printing layers out.
    const ZDExportSettings* s = settings();
    SVGExporter::GraphicsOfCanvas some{model, graphics, margin.value_or(s ? static_cast<float>(s->borderAmount()) : 0.0)};
    std::shared_ptr<const SVGExporter> exporter =
        SVGExporter::make(some, s ? s->drawTIFFBackground() : true, s ? s->exportNonPrintingLayers() : false,
                          s ? s->svgExportMetadata() : true, svgMetadata(*document_));
    if (!exporter) return errorForFailedExportWithType(ExportTypeSVG);
    return exporter;
}

fnd::Result<ExportFileWrapper> ZDDocumentExport::exportSVG(const SVGExporter& exporter) {
    auto svg = exporter.exportFileWrapper();
    // The exporter's own failure is told as the export's.
    if (!svg) return errorForFailedExportWithType(ExportTypeSVG);
    return exportFileWrapperFromSVG(std::move(*svg));
}

fnd::Result<ExportFileWrapper> ZDDocumentExport::exportSVGOfCanvases(const std::vector<std::shared_ptr<ZDModel>>& canvases,
                                                                     bool artboards) const {
    auto exporter = svgExporterOfCanvases(canvases, artboards);
    if (!exporter) return exporter.error();
    return exportSVG(**exporter);
}

fnd::Result<ExportFileWrapper> ZDDocumentExport::exportSVGOfGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                                     const std::shared_ptr<ZDModel>& model) const {
    auto exporter = svgExporterOfGraphics(graphics, model);
    if (!exporter) return exporter.error();
    return exportSVG(**exporter);
}

ExportFileWrapper exportFileWrapperFromSVG(SVGFileWrapper svg) {
    if (!svg.isDirectory()) return ExportFileWrapper::regularFile(std::move(*svg.contents), std::move(svg.preferredFilename));
    std::vector<ExportFileWrapper::Entry> entries;
    for (SVGFileWrapper& child : svg.children) {
        std::string name = child.preferredFilename;
        entries.push_back({std::move(name), exportFileWrapperFromSVG(std::move(child))});
    }
    ExportFileWrapper folder = ExportFileWrapper::folder(std::move(entries));
    folder.preferredFilename = std::move(svg.preferredFilename);
    return folder;
}
