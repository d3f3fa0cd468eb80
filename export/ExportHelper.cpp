#include "export/ExportHelper.h"

#include <filesystem>
#include <fstream>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DocumentModel.subproj/ZDMultiPagePDF.h"
#include "DravelDocument/GraphDocument.h"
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
    } else {
        return failure(type, "this type cannot be exported");
    }
    if (!data || data->empty()) return failure(type, "the picture could not be drawn (the console has the details)");
    return writeBytes(*data, path);
}
