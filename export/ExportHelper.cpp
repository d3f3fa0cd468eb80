#include "export/ExportHelper.h"

#include <filesystem>
#include <fstream>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DocumentModel.subproj/ZDImageMapFilter.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "DocumentModel.subproj/ZDMultiPagePDF.h"
#include "DocumentModel.subproj/ZDPSDWriter.h"
#include "DocumentModel.subproj/ZDTessaryExportFilter.h"
#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDExportTypes.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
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

}  // namespace

// An outliner package: a folder holding contents.xml, put in place whole.
fnd::Status ExportHelper::writeOutlinePackage(const fnd::Bytes& contents, const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path temporary = path + ".exporting";
    std::error_code ec;
    fs::remove_all(temporary, ec);
    if (!fs::create_directory(temporary, ec)) return fnd::Error::posix(ec ? ec.value() : EIO, path);
    if (fnd::Status s = writeBytes(contents, (temporary / "contents.xml").string()); !s) {
        fs::remove_all(temporary, ec);
        return s;
    }
    fs::remove_all(path, ec);
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove_all(temporary, ec);
        return fnd::Error::posix(EIO, path);
    }
    return {};
}

// The page and its picture beside it: <name>.html shows <name>.<image type>
// through the map of the canvas's linked graphics. A failure leaves neither.
fnd::Status ExportHelper::writeImageMap(const std::shared_ptr<ZDModel>& canvas, const ZDExportSettings& settings,
                                        const std::string& path) {
    const int imageType = ExportTypeFromTypeIdentifier(settings.HTMLImageTypeUTType());
    const char* extension = imageType == ExportTypeJPEG ? "jpg" : imageType == ExportTypeTIFF ? "tiff" : "png";
    const std::filesystem::path page(path);
    const std::filesystem::path picture = page.parent_path() / (page.stem().string() + "." + extension);
    auto copy = settings.copy();
    // The picture is drawn at the map's pixels per point.
    copy->setPixelsPerPoint(settings.pixelsPerPointForFileType(ExportTypeHTML), imageType);
    ExportImageSpecifier specifier;
    specifier.model = canvas;
    specifier.clippingBounds = canvas->finiteCanvasRect();
    auto renderer = ZDGraphic2Image::rendererForSpecifier(specifier, copy);
    auto image = renderer->dataRepresentationOfType(imageType, 1.0);
    if (!image) return failure(fnd::TypeHTML, "the picture could not be drawn");
    ZDImageMapFilter filter;
    filter.setHTMLExtension("html");
    const std::vector<std::shared_ptr<Graphic>> graphics = ZDGraphicsForDisplay(*canvas, settings.exportNonPrintingLayers());
    const fnd::Bytes html = filter.HTMLRepresentation(graphics, *canvas, picture.filename().string(),
                                                      renderer->bounds(),
                                                      settings.pixelsPerPointForFileType(ExportTypeHTML), 1.0);
    if (fnd::Status s = writeBytes(*image, picture.string()); !s) return s;
    if (fnd::Status s = writeBytes(html, path); !s) {
        std::error_code ec;
        std::filesystem::remove(picture, ec);
        return s;
    }
    return {};
}

ExportHelper::ExportHelper(GraphDocument& document) : document_(&document) {}
ExportHelper::~ExportHelper() = default;

void ExportHelper::setExportSettings(std::shared_ptr<ZDExportSettings> settings) { settings_ = std::move(settings); }

fnd::Status ExportHelper::headlessExportToURL(const std::string& path, const std::string& type) {
    const ZDExportSettings& settings = settings_ ? *settings_ : *document_->exportSettings();
    if (GraphDocument::isNativeType(type) || fnd::typeConformsTo(type, fnd::TypeDravel) ||
        fnd::typeConformsTo(type, fnd::TypeDravelPackage))
        return document_->writeToURL(path, type, kit::SaveOperation::SaveTo, document_->fileURL());

    ZDModel* current = document_->currentModel();
    std::shared_ptr<ZDModel> canvas;
    // A canvas given by the caller is drawn when it is still the document's.
    for (const auto& m : document_->portfolio()->models()) {
        if (model_ && m.get() == model_) current = model_;
        if (m.get() == current) canvas = m;
    }
    if (!canvas) return failure(type, "the document has no canvas");
    const int code = ExportTypeFromTypeIdentifier(type);
    auto copy = settings.copy();

    std::optional<fnd::Bytes> data;
    if (code == ExportTypePDF && settings.exportAreaType() == ZDExportAreaEntireDocument) {
        auto job = ZDMultiPagePDF::forModels(document_->portfolio().get(), document_->portfolio()->models(), settings,
                                             settings.exportNonPrintingLayers(), settings.drawTIFFBackground(), 1.0,
                                             settings.exportNotes());
        data = job->data();
    } else if (code == ExportTypePDF || code == ExportTypeEPS || code == ExportTypeSVG ||
               (code >= ExportTypePNG && code <= ExportTypeTIFF)) {
        ExportImageSpecifier specifier;
        specifier.model = canvas;
        specifier.clippingBounds = canvas->finiteCanvasRect();
        auto renderer = ZDGraphic2Image::rendererForSpecifier(specifier, copy);
        data = renderer->dataRepresentationOfType(code, 1.0);
    } else if (code == ExportTypeHTML) {
        return writeImageMap(canvas, *copy, path);
    } else if (code == ExportTypePSD) {
        // A layer per visible canvas layer; the writer leaves no file when it fails.
        if (!writePSDToURL(*canvas, path, canvas->finiteCanvasRect(), 1.0))
            return failure(type, "the layers could not be drawn or written (the console has the details)");
        return {};
    } else if (code == ExportTypeVisioXML) {
        ZDVisioXMLExportFilter writer;
        ZDVisioXMLExportFilter::PrintSetup setup;
        const kit::PrintInfo printInfo = printInfo_ ? *printInfo_ : document_->exportPrintInfo();
        // The paper as it lies (the writer turns a landscape sheet upright to name it).
        setup.paper = printInfo.paperSize();
        setup.landscape = printInfo.orientation() == kit::PrintOrientation::Landscape;
        setup.leftMargin = printInfo.leftMargin();
        setup.rightMargin = printInfo.rightMargin();
        setup.topMargin = printInfo.topMargin();
        setup.bottomMargin = printInfo.bottomMargin();
        setup.centeredH = printInfo.isHorizontallyCentered();
        setup.centeredV = printInfo.isVerticallyCentered();
        writer.setPrintSetup(setup);
        writer.setWindows(windows_);
        data = writer.dataForPortfolio(*document_->portfolio());
    } else if (code == ExportTypeTessary) {
        ZDTessaryExportFilter filter;
        std::vector<std::shared_ptr<Graphic>> graphics(canvas->graphics().begin(), canvas->graphics().end());
        data = settings.exportAreaType() == ZDExportAreaEntireDocument
                   ? filter.dataForModels(document_->portfolio()->models())
                   : filter.dataForGraphics(graphics, *canvas);
        if (!data) return failure(type, "the outline could not be written");
        return writeOutlinePackage(*data, path);
    } else {
        return failure(type, "this type cannot be exported");
    }
    if (!data || data->empty()) return failure(type, "the picture could not be drawn (the console has the details)");
    return writeBytes(*data, path);
}
