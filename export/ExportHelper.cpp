#include "export/ExportHelper.h"

#include <filesystem>
#include <fstream>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/FileTypes.h"

namespace {

constexpr const char* DravelErrorDomain = "DravelErrorDomain";

fnd::Error failure(const std::string& type, const std::string& reason = {}) {
    std::string text = "Failure when trying to produce data of type " + type;
    if (!reason.empty()) text += ": " + reason;
    return fnd::Error(DravelErrorDomain, 1, text, text);
}

fnd::Status writeBytes(const fnd::Bytes& bytes, const std::string& path) {
    const std::string temporary = path + ".exporting";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return fnd::Error::posix(EIO, path);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return fnd::Error::posix(ec.value(), path);
    }
    return {};
}

// Draws the canvas with its origin at the top left of the page (y down).
void drawCanvas(const ZDModel& model, draw::Context& context, const ZDExportSettings& settings) {
    const draw::Rect area = model.finiteCanvasRect();
    context.saveGState();
    context.translate(-area.origin.x, -area.origin.y);
    ZDDrawingViewProperties properties;
    properties.isScreen = false;
    properties.isPrinting = true;
    ZDModelDrawingOptions options;
    options.printing = true;
    options.includeNonPrintingLayers = settings.exportNonPrintingLayers();
    drawModel(model, context, properties, options);
    context.restoreGState();
}

draw::ImageFormat bitmapFormat(const std::string& type) {
    if (fnd::typeConformsTo(type, fnd::TypePNG)) return draw::ImageFormat::PNG;
    if (fnd::typeConformsTo(type, fnd::TypeJPEG)) return draw::ImageFormat::JPEG;
    if (fnd::typeConformsTo(type, fnd::TypeTIFF)) return draw::ImageFormat::TIFF;
    if (fnd::typeConformsTo(type, fnd::TypeGIF)) return draw::ImageFormat::GIF;
    if (fnd::typeConformsTo(type, fnd::TypeBMP)) return draw::ImageFormat::BMP;
    return draw::ImageFormat::Unknown;
}

}  // namespace

ExportHelper::ExportHelper(GraphDocument& document) : document_(&document) {}
ExportHelper::~ExportHelper() = default;

void ExportHelper::setExportSettings(std::shared_ptr<ZDExportSettings> settings) { settings_ = std::move(settings); }

fnd::Status ExportHelper::headlessExportToURL(const std::string& path, const std::string& type) {
    const ZDExportSettings& settings = settings_ ? *settings_ : *document_->exportSettings();
    if (GraphDocument::isNativeType(type) || fnd::typeConformsTo(type, fnd::TypeDravel) ||
        fnd::typeConformsTo(type, fnd::TypeDravelPackage))
        return document_->writeToURL(path, type, kit::SaveOperation::SaveTo, document_->fileURL());

    ZDModel* current = document_->currentModel();
    // A canvas given by the caller is drawn when it is still the document's.
    if (model_)
        for (const auto& m : document_->portfolio()->models())
            if (m.get() == model_) current = model_;
    if (!current) return failure(type, "the document has no canvas");
    const draw::Rect area = current->finiteCanvasRect();

    if (fnd::typeConformsTo(type, fnd::TypePDF)) {
        auto pdf = draw::PDFTarget::create(draw::OutputDestination::file(path), {}, true);
        if (!pdf) return pdf.error();
        if (settings.exportAreaType() == 4) {
            for (const auto& model : document_->portfolio()->models()) {
                draw::Context& context = (*pdf)->beginPage(model->finiteCanvasRect().size);
                drawCanvas(*model, context, settings);
                (*pdf)->endPage();
            }
        } else {
            drawCanvas(*current, (*pdf)->beginPage(area.size), settings);
            (*pdf)->endPage();
        }
        return (*pdf)->finish();
    }
    if (fnd::typeConformsTo(type, fnd::TypeEPS)) {
        auto eps = draw::PostScriptTarget::create(draw::OutputDestination::file(path), true, true);
        if (!eps) return eps.error();
        drawCanvas(*current, (*eps)->beginPage(area.size), settings);
        (*eps)->endPage();
        return (*eps)->finish();
    }
    if (fnd::typeConformsTo(type, fnd::TypeSVG)) {
        auto svg = draw::SVGTarget::create(draw::OutputDestination::file(path), area.size, true);
        if (!svg) return svg.error();
        drawCanvas(*current, (*svg)->context(), settings);
        return (*svg)->finish();
    }
    if (draw::ImageFormat format = bitmapFormat(type); format != draw::ImageFormat::Unknown) {
        draw::BitmapOptions options;
        options.flipped = true;
        options.background = draw::Color::calibratedRGB(1, 1, 1, 1);
        auto bitmap = draw::BitmapTarget::create(area.size, options);
        if (!bitmap) return bitmap.error();
        drawCanvas(*current, (*bitmap)->context(), settings);
        auto bytes = draw::encodeImage((*bitmap)->pixels(), format);
        if (!bytes) return failure(type, bytes.error().localizedDescription);
        return writeBytes(*bytes, path);
    }
    return failure(type, "this type cannot be exported");
}
