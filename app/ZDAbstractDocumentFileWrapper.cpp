// Writing the types that are not the native format: the export data of the
// type, one file per canvas for the entire document in a type that holds one
// canvas, and the saves the scripting environment asks for.

#include <filesystem>
#include <fstream>

#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvBase/ZBAssertions.h"
#include "app/ZDAbstractDocument.h"
#include "export/ExportHelper.h"
#include "foundation/FileTypes.h"

namespace fs = std::filesystem;

namespace {

// The export type of a type identifier, or -1.
long exportTypeForTypeIdentifier(const std::string& type) {
    // The first entry the type conforms to wins. Conformance is tested instead of equality, so a
    // more specific type finds the export type of the general one it belongs to.
    const std::pair<const char*, long> table[] = {
        {fnd::TypePNG, ExportTypePNG}, {fnd::TypeJPEG, ExportTypeJPEG}, {fnd::TypeGIF, ExportTypeGIF},
        {fnd::TypeBMP, ExportTypeBMP}, {fnd::TypeTIFF, ExportTypeTIFF}, {fnd::TypePDF, ExportTypePDF},
        {fnd::TypeEPS, ExportTypeEPS}, {fnd::TypeHTML, ExportTypeHTML}, {fnd::TypeSVG, ExportTypeSVG}};
    for (const auto& [identifier, code] : table)
        if (fnd::typeConformsTo(type, identifier)) return code;
    return -1;
}

// Replaces what the file held before. Whatever goes wrong is reported as EIO with the path, since
// the stream gives no closer reason.
fnd::Status writeData(const fnd::Bytes& data, const fs::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closing before the test matters: buffered bytes may reach the disk at this point, and a
    // failure there sets the stream's state. A failed open shows up in the same test.
    out.close();
    if (!out) return fnd::Error::posix(EIO, path.string());
    return {};
}

// A canvas's file name: its title (or "Canvas n") with the extension, with no
// character that would make it a path.
std::string canvasFileName(const ZDModel& model, std::size_t index, const std::string& extension) {
    std::string name = model.sheetTitle();
    // The index counts from zero and the name from one, so an untitled first canvas becomes
    // "Canvas 1".
    if (name.empty()) name = "Canvas " + std::to_string(index + 1);
    // A title of "Plan A/B" becomes "Plan A-B"; left alone, the slash would point into a folder
    // "Plan A".
    for (char& c : name)
        if (c == '/' || c == '\0') c = '-';
    // These two names mean folders to the file system. A third canvas titled ".." is written as
    // "Canvas 3".
    if (name == "." || name == "..") name = "Canvas " + std::to_string(index + 1);
    return extension.empty() ? name : name + "." + extension;
}

}  // namespace

// Writes either one file at path or, for an entire document in a type that holds one canvas, a
// folder at path with a file per canvas. In the folder case, failing to create the folder is what
// returns an error.
fnd::Status ZDAbstractDocument::writeFileWrapperOfType(const std::string& path, const std::string& type) {
    ZDExportSettings* settings = exportSettings();
    const long code = exportTypeForTypeIdentifier(type);
    if (settings->useArtboardsForSaveOperation(static_cast<int>(saveOperation_))) NOTREACHED();
    if (code < 0)
        return fnd::Error(DravelErrorDomain, 1, "ZorvDravel cannot write documents of type \"" + type + "\".");

    if (settings->exportAreaType() == ZDExportAreaEntireDocument && !documentTypeSupportsMultipleModels(type)) {
        // Needed before the loop: with the entire-document area, dataOfType would take its
        // multi-page branch and not look at savingModel_.
        settings->setExportAreaType(ZDExportAreaCurrentCanvas);
        std::error_code ec;
        fs::create_directories(path, ec);
        if (ec) return fnd::Error::posix(ec.value(), path);
        const std::string extension = fileNameExtensionForType(type, kit::SaveOperation::SaveTo);
        // Holds its own list of shared pointers, so the canvases stay alive while savingModel_
        // points at them.
        const auto models = portfolio()->models();
        for (std::size_t i = 0; i < models.size(); ++i) {
            savingModel_ = models[i].get();
            // A canvas whose data cannot be made gets no file; the others are written.
            if (auto data = dataOfType(code, 1.0))
                (void)writeData(*data, fs::path(path) / canvasFileName(*models[i], i, extension));
        }
        // Cleared so that later exports go back to the canvas of the active window.
        savingModel_ = nullptr;
        return {};
    }
    // Here a failure to make the data is returned to the caller, unlike in the loop above.
    auto data = dataOfType(code, 1.0);
    if (!data) return data.error();
    return writeData(*data, path);
}

namespace {

// Builds a new object at each call, so a scripted save is set up without changing the document's
// own export settings. Both scripting methods use it and therefore write the current canvas.
std::shared_ptr<ZDExportSettings> scriptingExportSettings() {
    auto settings = std::make_shared<ZDExportSettings>();
    settings->setExportAreaType(ZDExportAreaCurrentCanvas);
    settings->setIgnoreDocumentSettings(true);
    settings->setForceMainThread(true);
    settings->setUseArtboards(false);
    return settings;
}

}  // namespace

void ZDAbstractDocument::scriptingSaveTo(const std::string& path, const std::string& type,
                                         std::function<void(std::optional<fnd::Error>)> completion) {
    ExportHelper helper(*this);
    helper.setExportSettings(scriptingExportSettings());
    fnd::Status status = helper.headlessExportToURL(path, type);
    // The completion runs before this method returns. It gets no value on success and the export's
    // error otherwise, and it may be empty.
    if (completion) completion(status ? std::nullopt : std::optional<fnd::Error>(status.error()));
}

// Exports to the temporary folder and returns the path of the file written there, not its
// contents.
fnd::Result<std::string> ZDAbstractDocument::scriptingFileWrapperOfType(const std::string& type) {
    std::string name = fs::path(displayName()).stem().string();
    // A display name such as "Plan/" has no stem. The full name is used then, and the loop below
    // makes it "Plan-".
    if (name.empty()) name = displayName();
    for (char& c : name)
        if (c == '/') c = '-';
    const std::string extension = fnd::preferredExtensionForType(type);
    if (!extension.empty()) name += "." + extension;
    std::error_code ec;
    const fs::path path = fs::temp_directory_path(ec) / name;
    // On failure the temporary folder comes back as an empty path, which would leave just the bare
    // name, so the error is tested before the path is used.
    if (ec) return fnd::Error::posix(ec.value(), name);
    ExportHelper helper(*this);
    helper.setExportSettings(scriptingExportSettings());
    fnd::Status status = helper.headlessExportToURL(path.string(), type);
    if (!status) return status.error();
    return path.string();
}
