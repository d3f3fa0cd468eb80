#include "export/ExportViewController.h"

#include <filesystem>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "export/ExportHelper.h"
#include "foundation/FileTypes.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/SavePanel.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

const std::vector<ExportViewController::Format>& ExportViewController::formats() {
    static const std::vector<Format> list = {
        {"PDF", fnd::TypePDF, "pdf", ExportTypePDF, true},
        {"PNG", fnd::TypePNG, "png", ExportTypePNG, false},
        {"JPEG", fnd::TypeJPEG, "jpg", ExportTypeJPEG, false},
        {"TIFF", fnd::TypeTIFF, "tiff", ExportTypeTIFF, false},
        {"GIF", fnd::TypeGIF, "gif", ExportTypeGIF, false},
        {"BMP", fnd::TypeBMP, "bmp", ExportTypeBMP, false},
        {"EPS", fnd::TypeEPS, "eps", ExportTypeEPS, false},
        {"Photoshop (PSD)", "com.adobe.photoshop-image", "psd", ExportTypePSD, false},
        {"SVG", fnd::TypeSVG, "svg", ExportTypeSVG, false},
        {"HTML Image Map", fnd::TypeHTML, "html", ExportTypeHTML, false},
        {"Tessary Outline", fnd::TypeTessaryXMLTylinePackage, "xmltyline", ExportTypeTessary, true},
        {"Visio XML Drawing", fnd::TypeVisioXML, "vdx", ExportTypeVisioXML, true},
        {"ZorvDravel Document", fnd::TypeDravel, "dravel", ExportTypeDravel, true},
    };
    return list;
}

ExportViewController::ExportViewController() { setTitle(fnd::localizedString("Export")); }
ExportViewController::~ExportViewController() = default;

void ExportViewController::setDocument(GraphDocument* document) {
    document_ = document;
    if (!document_ || !document_->exportSettings()) return;
    // The sheet starts from the document's last export.
    const ZDExportSettings& settings = *document_->exportSettings();
    for (std::size_t i = 0; i < formats().size(); ++i)
        if (formats()[i].exportType == settings.lastExportType()) format_ = i;
    entireDocument_ = selectedFormat().multiCanvas && settings.exportAreaType() == ZDExportAreaEntireDocument;
    syncControls();
}

void ExportViewController::setWithModel(ZDModel* model, ZDSelection* selection) {
    model_ = model;
    selection_ = selection;
}

bool ExportViewController::selectFormatWithType(const std::string& type) {
    for (std::size_t i = 0; i < formats().size(); ++i)
        if (type == formats()[i].type) {
            selectFormatAtIndex(i);
            return true;
        }
    return false;
}

void ExportViewController::selectFormatAtIndex(std::size_t index) {
    if (index >= formats().size()) return;
    format_ = index;
    if (!selectedFormat().multiCanvas) entireDocument_ = false;
    syncControls();
}

void ExportViewController::setExportsEntireDocument(bool on) {
    entireDocument_ = on && selectedFormat().multiCanvas;
    syncControls();
}

std::string ExportViewController::proposedFileName() const {
    std::string name = document_ ? document_->displayName() : std::string();
    if (name.empty()) name = fnd::localizedString("Untitled");
    std::string stem = fs::path(name).stem().string();
    if (stem.empty()) stem = name;
    return stem + "." + selectedFormat().extension;
}

fnd::Status ExportViewController::exportToPath(const std::string& path) {
    if (!document_) return fnd::Error("DravelErrorDomain", 1, "There is no document to export.");
    if (path.empty()) return fnd::Error("DravelErrorDomain", 1, "No file was chosen for the export.");
    auto settings = document_->exportSettings() ? document_->exportSettings()->copy()
                                                : ZDExportSettings::defaultExportSettings();
    settings->setExportAreaType(entireDocument_ ? ZDExportAreaEntireDocument : ZDExportAreaCurrentCanvas);
    settings->setLastExportType(selectedFormat().exportType);
    ExportHelper helper(*document_);
    helper.setExportSettings(settings);
    helper.setModel(model_);
    fnd::Status status = helper.headlessExportToURL(path, selectedFormat().type);
    if (!status) {
        lastError_ = status.error().localizedDescription;
        return status;
    }
    lastError_.clear();
    if (ZDExportSettings* kept = document_->exportSettings()) {
        kept->setLastExportType(selectedFormat().exportType);
        kept->setExportAreaType(settings->exportAreaType());
    }
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setString(LastExportTypeKey, selectedFormat().type);
    defaults.setString(LastExportDirectoryKey, fs::path(path).parent_path().string());
    return {};
}

void ExportViewController::chooseFileAndExport(kit::Object*) {
    auto panel = kit::SavePanel::savePanel();
    panel->setTitle(fnd::localizedString("Export"));
    panel->setPrompt(fnd::localizedString("Export"));
    panel->setAllowedFileTypes({selectedFormat().type});
    panel->setCanCreateDirectories(true);
    panel->setNameFieldStringValue(proposedFileName());
    std::string folder = fnd::UserDefaults::standardUserDefaults().stringForKey(LastExportDirectoryKey);
    if (!folder.empty()) panel->setDirectory(folder);
    if (panel->runModal() != kit::ModalResponseOK) return;  // cancelled: the sheet stays
    fnd::Status status = exportToPath(panel->URL());
    if (!status) {
        auto alert = kit::Alert::alertWithError(status.error());
        alert->setMessageText(fnd::localizedString("The export could not be completed."));
        alert->setInformativeText(status.error().localizedDescription);
        alert->runModal();
        return;
    }
    endSheet(kit::ModalResponseOK);
}

void ExportViewController::cancel(kit::Object*) { endSheet(kit::ModalResponseCancel); }

void ExportViewController::endSheet(long response) {
    kit::Window* sheet = sheet_;
    if (sheet && sheet->sheetParent()) sheet->sheetParent()->endSheet(sheet, response);
}

void ExportViewController::formatChanged(kit::Object*) {
    if (formatPopUp_ && formatPopUp_->indexOfSelectedItem() >= 0)
        selectFormatAtIndex(static_cast<std::size_t>(formatPopUp_->indexOfSelectedItem()));
}

void ExportViewController::areaChanged(kit::Object*) {
    if (areaPopUp_) setExportsEntireDocument(areaPopUp_->indexOfSelectedItem() == 1);
}

const kit::ActionTable& ExportViewController::actionTable() const {
    using C = ExportViewController;
    static const kit::ActionTable table = kit::ActionTable::of<C>(
        kit::ViewController::actionTable(), {{"formatChanged:", &C::formatChanged},
                                             {"areaChanged:", &C::areaChanged},
                                             {"chooseFileAndExport:", &C::chooseFileAndExport},
                                             {"cancel:", &C::cancel}});
    return table;
}

void ExportViewController::syncControls() {
    if (formatPopUp_) formatPopUp_->selectItemAtIndex(static_cast<long>(format_));
    if (areaPopUp_) {
        areaPopUp_->selectItemAtIndex(entireDocument_ ? 1 : 0);
        if (kit::MenuItem* whole = areaPopUp_->itemAtIndex(1)) whole->setEnabled(selectedFormat().multiCanvas);
    }
}

std::unique_ptr<kit::View> ExportViewController::loadView() {
    // Laid out top down in an unflipped view: y counts from the bottom.
    auto root = std::make_unique<kit::View>(draw::Rect{0, 0, ViewWidth, SheetHeight});
    const double top = SheetHeight;
    root->addSubview(kit::TextField::labelWithString({20, top - 48, 100, 22}, fnd::localizedString("Format:")));
    auto format = std::make_unique<kit::PopUpButton>(draw::Rect{130, top - 52, 260, 26});
    for (const Format& f : formats()) format->addItemWithTitle(fnd::localizedString(f.label));
    format->setTarget(this);
    format->setAction("formatChanged:");
    formatPopUp_ = root->addSubview(std::move(format));

    root->addSubview(kit::TextField::labelWithString({20, top - 88, 100, 22}, fnd::localizedString("Export:")));
    auto area = std::make_unique<kit::PopUpButton>(draw::Rect{130, top - 92, 260, 26});
    area->addItemWithTitle(fnd::localizedString("Current Canvas"));
    area->addItemWithTitle(fnd::localizedString("Entire Document"));
    area->setTarget(this);
    area->setAction("areaChanged:");
    areaPopUp_ = root->addSubview(std::move(area));

    auto cancelButton = std::make_unique<kit::Button>(draw::Rect{ViewWidth - 220, 20, 90, 30},
                                                      fnd::localizedString("Cancel"));
    cancelButton->setTarget(this);
    cancelButton->setAction("cancel:");
    cancelButton->setKeyEquivalent("\x1b");
    root->addSubview(std::move(cancelButton));
    auto exportButton = std::make_unique<kit::Button>(draw::Rect{ViewWidth - 120, 20, 100, 30},
                                                      fnd::localizedString("Export…"));
    exportButton->setTarget(this);
    exportButton->setAction("chooseFileAndExport:");
    exportButton->setKeyEquivalent("\r");
    root->addSubview(std::move(exportButton));
    syncControls();
    return root;
}
