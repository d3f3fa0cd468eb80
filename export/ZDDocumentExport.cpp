/*
 * Turns a document's model objects into file contents by configuring a writer or renderer for each
 * format and wrapping the bytes it returns in ExportFileWrapper values. The picture, PDF, SVG,
 * image map and PSD paths first build renderers from the model and the export settings, then ask
 * those objects for encoded data; the one-call methods simply chain the two steps. Settings passed
 * to the constructor take precedence over the document's own throughout. Failures surface either
 * as an error naming the export type or as an empty optional, depending on the format, so callers
 * must check the result before using it.
 */
#include "export/ZDDocumentExport.h"

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DocumentModel.subproj/ZDImageMapFilter.h"
#include "DocumentModel.subproj/ZDMultiPagePDF.h"
#include "DocumentModel.subproj/ZDPDFFixup.h"
#include "DocumentModel.subproj/ZDPSDWriter.h"
#include "DocumentModel.subproj/ZDTessaryExportFilter.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelSVG/SVGExporter.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "export/ExportHelper.h"
#include "foundation/Strings.h"

// Only a plain pointer to the document is kept, so the document must outlive this object. The
// settings are shared and may be null, which makes later calls fall back to the document's.
ZDDocumentExport::ZDDocumentExport(GraphDocument& document, std::shared_ptr<const ZDExportSettings> settings)
    : document_(&document), settings_(std::move(settings)) {}
ZDDocumentExport::~ZDDocumentExport() = default;

// Used by the SVG producers. The fallback is looked up on every call rather than stored, and it
// can still be null, which the callers have to handle.
const ZDExportSettings* ZDDocumentExport::settings() const {
    if (settings_) return settings_.get();
    return document_->exportSettings();
}

fnd::Result<ExportFileWrapper> ZDDocumentExport::exportVisio() const {
    ZDVisioXMLExportFilter writer;
    // The writer gets the print setup and windows held at this moment, so both setters must run
    // before this call to have an effect; otherwise the default setup and an empty window list are
    // passed.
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
    // Empty data counts as no outline here, whereas the graphics variant below rejects only a
    // missing result and would package zero bytes as an empty contents.xml.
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
        // The contents are replaced only when compression succeeds. The entry is named
        // contents.xml either way, so the name does not tell a reader whether the bytes are
        // gzipped.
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
    // The application name wins over the creator whenever it is not empty; the creator is only the
    // fallback.
    out.creator = meta->application.empty() ? meta->creator : meta->application;
    return out;
}

}  // namespace

fnd::Result<std::shared_ptr<const SVGExporter>> ZDDocumentExport::svgExporterOfCanvases(
    const std::vector<std::shared_ptr<ZDModel>>& canvases, bool artboards) const {
    const ZDExportSettings* s = settings();
    // Missing settings are a failure for whole canvases and artboards, unlike the graphics variant
    // below, which carries on with defaults.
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
    // An explicit margin wins even when it is 0; only an absent one takes the border from the
    // settings. That border passes through float, so 0.1 reaches the exporter as roughly
    // 0.100000001, while an explicit 0.1 keeps its double value.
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

// Converts the tree recursively and consumes it: file bytes are moved, not copied. A wrapper that
// is not a directory must have contents, because they are dereferenced without a check.
ExportFileWrapper exportFileWrapperFromSVG(SVGFileWrapper svg) {
    if (!svg.isDirectory()) return ExportFileWrapper::regularFile(std::move(*svg.contents), std::move(svg.preferredFilename));
    std::vector<ExportFileWrapper::Entry> entries;
    for (SVGFileWrapper& child : svg.children) {
        // The name is copied before the child is moved into the recursive call, since both the
        // folder entry and the child's own wrapper need it.
        std::string name = child.preferredFilename;
        entries.push_back({std::move(name), exportFileWrapperFromSVG(std::move(child))});
    }
    ExportFileWrapper folder = ExportFileWrapper::folder(std::move(entries));
    folder.preferredFilename = std::move(svg.preferredFilename);
    return folder;
}

// ---------------------------------------------------------------- pictures

std::shared_ptr<const ZDExportSettings> ZDDocumentExport::sharedSettings() const {
    // Same precedence as settings(), but returns shared ownership so that renderers can hold on to
    // the settings, and takes the fallback from the portfolio instead of the document.
    if (settings_) return settings_;
    return document_->portfolio()->exportSettings();
}

std::unique_ptr<ZDGraphic2Image> ZDDocumentExport::prepareImage(const ExportImageSpecifier& specifier,
                                                                bool drawnLive) const {
    if (!specifier.model) return nullptr;
    auto renderer = ZDGraphic2Image::rendererForSpecifier(specifier, sharedSettings());
    // The live flag is set before takeSnapshot, which is called in both modes, so the renderer
    // already knows its mode at that point.
    if (renderer) renderer->setDrawsLiveGraphics(drawnLive);
    if (renderer) renderer->takeSnapshot();
    return renderer;
}

std::optional<fnd::Bytes> ZDDocumentExport::imageData(ZDGraphic2Image& prepared, int exportType,
                                                      const ExportImageSpecifier& specifier) {
    auto data = prepared.dataRepresentationOfType(exportType, specifier.scale);
    // Empty data is treated like missing data, so a picture file is never made with zero bytes.
    if (!data || data->empty()) return std::nullopt;
    return data;
}

std::optional<ExportFileWrapper> ZDDocumentExport::exportImage(ZDGraphic2Image& prepared, int exportType,
                                                               const ExportImageSpecifier& specifier) {
    auto data = imageData(prepared, exportType, specifier);
    if (!data) return std::nullopt;
    return ExportFileWrapper::regularFile(std::move(*data), specifier.filename);
}

// The unnamed bool is the header's isArtboardExport; it is ignored here and in exportImage below,
// so the specifier alone decides what is drawn.
std::optional<fnd::Bytes> ZDDocumentExport::imageData(int exportType, bool, const ExportImageSpecifier& specifier) const {
    auto renderer = prepareImage(specifier);
    if (!renderer) return std::nullopt;
    return imageData(*renderer, exportType, specifier);
}

std::optional<ExportFileWrapper> ZDDocumentExport::exportImage(int exportType, bool,
                                                               const ExportImageSpecifier& specifier) const {
    auto renderer = prepareImage(specifier);
    if (!renderer) return std::nullopt;
    return exportImage(*renderer, exportType, specifier);
}

// ---------------------------------------------------------------- PDF

std::unique_ptr<ZDMultiPagePDF> ZDDocumentExport::preparePDFWithPages(const std::vector<ExportImageSpecifier>& pages) const {
    return std::make_unique<ZDMultiPagePDF>(document_->portfolio().get(), pages, sharedSettings());
}

fnd::Result<ExportFileWrapper> ZDDocumentExport::exportPDF(ZDMultiPagePDF& prepared, const std::string& filename) {
    auto data = prepared.data();
    if (!data) return errorForFailedExportWithType(ExportTypePDF);
    return ExportFileWrapper::regularFile(std::move(*data), filename);
}

fnd::Result<ExportFileWrapper> ZDDocumentExport::exportPDFWithPages(const std::vector<ExportImageSpecifier>& pages) const {
    auto pdf = preparePDFWithPages(pages);
    // The pointer needs no check because make_unique never returns null. The file is given an
    // empty name, which leaves naming it to the caller.
    return exportPDF(*pdf, {});
}

// ---------------------------------------------------------------- image maps

std::optional<ZDDocumentExport::PreparedImageMap> ZDDocumentExport::prepareImageMap(
    HTMLImageMapImageType imageType, const ExportImageSpecifier& specifier) const {
    const auto settings = sharedSettings();
    // Image maps have no default settings to fall back on: the resolution and the layer choice
    // below both come from them, so without settings there is no map.
    if (!settings || !specifier.model) return std::nullopt;
    const std::optional<std::string> extension = preferredFileExtension(imageType);
    if (!extension) return std::nullopt;
    PreparedImageMap map;
    map.pictureType = exportType(imageType);
    // The picture is drawn at the map's pixels per point; the copy leaves the settings as they are.
    auto pictureSettings = settings->copy();
    // Picture and page must agree on resolution or the clickable areas would miss their shapes. If
    // the settings hold 2 pixels per point for HTML and 1 for the picture's type, the copy draws
    // the picture at 2, matching the 2 given to the page below.
    pictureSettings->setPixelsPerPoint(settings->pixelsPerPointForFileType(ExportTypeHTML), map.pictureType);
    map.picture = ZDGraphic2Image::rendererForSpecifier(specifier, pictureSettings);
    if (!map.picture) return std::nullopt;
    map.picture->takeSnapshot();
    // With filename "plan" and extension "png" the picture is "plan.png" and the page "plan.html".
    // The page is written with the picture's name, so renaming the picture afterwards would break
    // the reference.
    map.pictureName = specifier.filename + "." + *extension;
    const std::string htmlExtension = exportTypePreferredFileExtension(ExportTypeHTML).value_or("html");
    map.pageName = specifier.filename + "." + htmlExtension;
    ZDImageMapFilter filter;
    filter.setHTMLExtension(htmlExtension);
    // Graphics listed in the specifier are used as given; the non-printing layer setting matters
    // only when the list is taken from the model.
    const std::vector<std::shared_ptr<Graphic>> graphics =
        specifier.graphics ? *specifier.graphics : ZDGraphicsForDisplay(*specifier.model, settings->exportNonPrintingLayers());
    // The page is completed here because it reads the live graphics. It takes the picture's own
    // bounds, so areas and pixels are measured from the same rectangle.
    map.page = filter.HTMLRepresentation(graphics, *specifier.model, map.pictureName, map.picture->bounds(),
                                         settings->pixelsPerPointForFileType(ExportTypeHTML), specifier.scale);
    return map;
}

// The scale must equal the specifier's scale used in prepareImageMap, since the page's areas are
// already fixed. The page is copied out, so the prepared map keeps it.
std::optional<std::vector<ExportFileWrapper>> ZDDocumentExport::exportImageMap(PreparedImageMap& prepared, float scale) {
    auto data = prepared.picture ? prepared.picture->dataRepresentationOfType(prepared.pictureType, scale) : std::nullopt;
    if (!data) return std::nullopt;
    return std::vector{ExportFileWrapper::regularFile(std::move(*data), prepared.pictureName),
                       ExportFileWrapper::regularFile(prepared.page, prepared.pageName)};
}

std::optional<std::vector<ExportFileWrapper>> ZDDocumentExport::exportImageMap(HTMLImageMapImageType imageType,
                                                                               const ExportImageSpecifier& specifier) const {
    auto map = prepareImageMap(imageType, specifier);
    if (!map) return std::nullopt;
    return exportImageMap(*map, specifier.scale);
}

// ---------------------------------------------------------------- PSD

ZDDocumentExport::PreparedPSD ZDDocumentExport::preparePSDOfCanvas(ZDModel& model, const draw::Rect& given,
                                                                   float scale) const {
    const auto settings = sharedSettings();
    PreparedPSD psd;
    // A default-constructed rectangle means the whole canvas. The resulting bounds are shared by
    // all layers and the background, which is what keeps them aligned.
    const draw::Rect bounds = given == draw::Rect{} ? model.finiteCanvasRect() : given;
    // The cast drops the fraction rather than rounding: 100.5 wide at scale 1.5 is 150.75, giving
    // 150 pixels.
    psd.width = static_cast<int>(bounds.size.width * scale);
    psd.height = static_cast<int>(bounds.size.height * scale);
    const bool nonPrinting = settings && settings->exportNonPrintingLayers();
    for (const auto& layer : model.combinedLayers()) {
        if (!layer || !layer->isVisible()) continue;
        auto r = std::make_unique<ZDGraphic2Image>(layer->tempArrayOfLayerGraphics(), &model, true);
        r->setExportSettings(settings);
        r->setScale(scale);
        r->setIgnorePrintableSetting(nonPrinting);
        // Each layer is drawn without the canvas background, which would otherwise cover the
        // layers beneath it; the background gets a layer of its own below.
        r->setDrawBackground(false);
        r->setBounds(bounds);
        r->takeSnapshot();
        psd.layers.emplace_back(layer->name(), std::move(r));
    }
    const auto& background = model.canvasBackgroundGraphic();
    const auto& color = model.backgroundColor();
    // Missing settings count as wanting a background. Even then a layer is added only if there is
    // an image fill or a colour that is not fully transparent, so a colour with alpha 0 and no
    // image fill adds nothing.
    if ((!settings || settings->drawTIFFBackground()) &&
        ((background && background->imageFill()) || (color && color->alpha() != 0))) {
        // The background at the export's scale over its bounds, like the layers.
        auto r = std::make_unique<ZDGraphic2Image>(std::vector<std::shared_ptr<Graphic>>{}, &model, false);
        r->setExportSettings(settings);
        r->setBounds(bounds);
        r->setScale(scale);
        r->setShouldDefuzz(false);
        r->setBackgroundGraphic(background);
        r->setBackgroundColor(color);
        r->setDrawBackground(true);
        r->takeSnapshot();
        psd.layers.emplace_back("Background", std::move(r));
    }
    return psd;
}

// Three outcomes: an error, a file, or a successful result holding an empty optional, which means
// cancelled. Callers must test both levels before dereferencing.
fnd::Result<std::optional<ExportFileWrapper>> ZDDocumentExport::exportPSD(const PreparedPSD& psd, const std::string& filename,
                                                                          const std::function<bool()>& cancelled) {
    ZDPSDDocument document;
    document.setWidth(psd.width);
    document.setHeight(psd.height);
    for (const auto& [name, renderer] : psd.layers) {
        // Asked before each layer is drawn, so a cancellation during the last layer or the final
        // encoding goes unnoticed and the file is still returned.
        if (cancelled && cancelled()) return std::optional<ExportFileWrapper>();
        draw::Image::Ptr image = renderer->image();
        if (!image) return errorForFailedExportWithType(ExportTypePSD);
        // The offset is 0, 0 for every layer because preparePSDOfCanvas gave all renderers the
        // same bounds, so each image already covers the full canvas area.
        document.addLayer({name, image, 0, 0});
    }
    auto data = document.data();
    if (!data) return errorForFailedExportWithType(ExportTypePSD);
    return std::optional(ExportFileWrapper::regularFile(std::move(*data), filename));
}

fnd::Result<ExportFileWrapper> ZDDocumentExport::exportPSDOfCanvas(ZDModel& canvas, const draw::Rect& bounds,
                                                                   float scale) const {
    auto file = exportPSD(preparePSDOfCanvas(canvas, bounds, scale), {});
    if (!file) return file.error();
    // No cancel callback is passed above, so an empty result is not expected; mapping it to a
    // failure keeps the dereference below valid.
    if (!*file) return errorForFailedExportWithType(ExportTypePSD);
    return std::move(**file);
}
