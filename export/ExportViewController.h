#pragma once
// ExportViewController: the export sheet. A row of type buttons (one per
// export type), the options of the chosen type (area, layers, margin,
// resolution, sizes, transparency, PDF pages, native file layout, ...) and
// a live preview. Every change writes the options into the document's
// export settings and restarts a 0.1 s timer; when it fires, the sheet
// exports into a private temporary folder through ExportHelper (cancelling
// its own earlier preview, never another document's export) and the
// preview pane shows the result. Export asks for the destination and moves
// the previewed result into place (a failed move keeps the old file and
// the sheet); Cancel ends the sheet, and the temporary folder goes with it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DravelShapes/CanvasDescriptor.h"
#include "DravelShapes/ZDExportEnumerations.h"
#include "export/ExportSizes.h"
#include "foundation/Result.h"
#include "kit/ViewController.h"

class ExportHelper;
class ExportOperation;
class ExportPreviewView;
class ExportSettingsView;
class ExportSizesView;
class GraphDocument;
class Graphic;
class ZDExportSettings;
class ZDModel;
class ZDSelection;
class UnitTextField;

namespace fnd {
class Timer;
}
namespace kit {
class Button;
class PopUpButton;
class Slider;
class TextField;
class View;
class Window;
}

// The sheet's choices, as its controls show them.
struct ExportChoices {
    int type = 0;
    int area = 3;
    bool useArtboards = false;
    bool nonPrintingLayers = false;
    bool svgMetadata = true;
    bool margin = false;
    double marginAmount = 0;
    double pixelsPerPoint = 1;
    ResolutionUnits resolutionUnits = ResolutionUnits::PixelsPerInch;
    HTMLImageMapImageType htmlImageType = HTMLImageMapImageType::PNG;
    bool transparent = false;
    bool singlePDF = true;
    bool notes = false;
    int documentFormat = 0;
    bool compress = false;
    bool readOnly = false;
    bool copyLinkedImages = false;
    DravelFileExtension fileKind = DravelFileExtension::Dravel;
    std::vector<ExportSize> sizes{ScaledExport{}};
};

class ExportViewController : public kit::ViewController {
public:
    static constexpr const char* NibName = "ExportView";
    static constexpr double ViewWidth = 720;
    static constexpr double SheetHeight = 440;
    static constexpr double PreviewDelay = 0.1;
    static constexpr const char* LastExportTypeKey = "LastExportType";
    static constexpr const char* LastExportDirectoryKey = "LastExportDirectoryKey";
    static constexpr const char* HelpAnchor = "exporting";
    // The help page on exporting also describes the formats and their options.
    static constexpr const char* FormatsHelpAnchor = "exporting";

    struct Format {
        const char* label;
        const char* type;       // type identifier
        const char* extension;
        int exportType;         // ExportType of the export settings
        bool multiCanvas;       // can hold every canvas of the document in one file
    };
    static const std::vector<Format>& formats();

    ExportViewController();
    ~ExportViewController() override;

    // The document (non-owning; it outlives the sheet): the sheet's choices
    // are restored from its export settings.
    void setDocument(GraphDocument* document);
    GraphDocument* document() const { return document_; }
    void setWithModel(ZDModel* model, ZDSelection* selection);
    ZDModel* model() const { return model_; }
    // A descriptor per canvas, made from the canvas and selection the sheet started from.
    const std::vector<CanvasDescriptor>& portfolioExportDescriptor() const { return descriptors_; }

    // ---- choices
    const ExportChoices& choices() const { return choices_; }
    // Changes the choices as a control would: saves and restarts the preview timer.
    void changeChoices(const std::function<void(ExportChoices&)>& change);
    // Selects an export type as its button does.
    void differentiateForExportTypeWithType(int type);
    std::size_t selectedFormatIndex() const;
    bool selectFormatWithType(const std::string& type);
    const Format& selectedFormat() const;
    bool exportsEntireDocument() const { return choices_.area == 4; }
    void setExportsEntireDocument(bool on);
    // What the area pop-up offers for the type (whole-document types only
    // the entire document) and whether each item is enabled.
    bool areaPopUpEnabled() const;
    bool isAreaEnabled(int area) const;

    // Which option rows show for the chosen type and area.
    struct Rows {
        bool nonPrintingLayers, artboards, margin, svgMetadata, resolution, htmlImageType, jpegQuality, epsPreview,
            sizes, transparency, singlePDF, notes, documentFormat, compress;
    };
    Rows visibleRows() const;
    // Whether the canvas (current canvas) or any canvas (entire document) has artboards.
    bool canUseArtboardsForArea(int area) const;
    // Artboards as pictures of their own: the checkbox shows, can be had and is on.
    bool usesArtboards() const;

    // Between the choices and the document's export settings.
    void restoreViewFromDocumentSettings();
    void saveExportSettings();

    // ---- the preview loop
    // Restarts the 0.1 s timer.
    void setNeedsRefreshSettings();
    bool hasPendingPreview() const;
    // The timer's work: a new preview export.
    void beginTempExportOperation();
    // Where the preview of a type goes: the sheet's private folder, the
    // document's name and the type's extension.
    std::string tempExportURLWithType(int type) const;
    const std::optional<std::string>& exportURL() const { return exportURL_; }
    int previewRuns() const { return previewRuns_; }
    // Pages per file of the last preview (a PDF of the entire document), 1 otherwise.
    int singleFilePageCount() const { return singleFilePageCount_; }
    bool isExportButtonEnabled() const;
    ExportPreviewView* previewPane() const { return preview_; }

    // ---- running
    // The sheet window (set by whoever shows the sheet); the export sheet ends on it.
    void setSheetWindow(kit::Window* sheet) { sheet_ = sheet; }
    // Writes an export of the current choices to path at once; the first failure.
    fnd::Status exportToPath(const std::string& path);
    // Export…: asks for the destination and moves the finished preview
    // there (or exports there when no preview has finished); a failure is
    // shown in an alert and the sheet stays open.
    void chooseFileAndExport(kit::Object* sender = nullptr);
    // Ends a field's edit before exporting; false (the field's text
    // selected) when the field refuses to end it.
    bool endEditingBeforeExport();
    // Asks before an export folder replaces what has its name; true to replace.
    bool confirmReplacingFolder(const std::string& folder) const;
    // The same for the folder an operation about to write at path would make.
    bool confirmFolderOfOperation(const ExportOperation& operation, const std::string& path) const;
    void cancel(kit::Object* sender = nullptr);
    void exportHelp(kit::Object* sender = nullptr);
    // The info button beside the file type: the help page on the export formats.
    void formatInfo(kit::Object* sender = nullptr);
    const std::string& lastError() const { return lastError_; }
    // The file name the save panel proposes.
    std::string proposedFileName() const;
    // The folder the save panel opens in: the one handed over with a name,
    // else the last export's, else the document's, else home.
    std::string initialExportFolder() const;

    // ---- the controls (made with the view)
    kit::PopUpButton* areaPopUp() const { return areaPopUp_; }
    kit::TextField* resolutionField() const { return resolutionField_; }
    kit::PopUpButton* resolutionUnitsPopUp() const { return unitsPopUp_; }
    // The file type the chosen export writes: its one format title, or a
    // pop-up of its titles (the native type's kinds).
    kit::TextField* staticFormatLabel() const { return staticFormatLabel_; }
    kit::PopUpButton* formatPopUp() const { return fileKindPopUp_; }
    kit::Button* infoButton() const { return infoButton_; }
    // The margin, typed in the canvas's drawing units (points without a drawing scale).
    UnitTextField* marginField() const { return marginField_; }
    ExportSizesView* sizesView() const { return sizesView_; }
    // The options container holding the option rows.
    ExportSettingsView* optionsContainer() const { return options_; }
    const std::vector<kit::Button*>& typeButtons() const { return typeButtons_; }
    // The radio buttons of the image-map picture type (JPEG, PNG, TIFF) and of the EPS preview (none, DOS TIFF).
    const std::vector<kit::Button*>& htmlImageButtons() const { return htmlImageButtons_; }
    const std::vector<kit::Button*>& epsPreviewButtons() const { return epsPreviewButtons_; }
    const std::vector<kit::Button*>& singlePDFButtons() const { return singlePDFButtons_; }
    kit::Slider* jpegQualitySlider() const { return jpegSlider_; }

    // Control actions.
    void typeButtonClicked(kit::Object* sender);
    void areaChanged(kit::Object* sender);
    void optionChanged(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    void endSheet(long response);
    void syncControls();
    void readControls(kit::Object* sender);
    void settingsDidChange();
    void fixAreaForType();
    void formatMarginString();
    std::string documentBaseName() const;
    std::vector<std::shared_ptr<Graphic>> selectedGraphics() const;

    GraphDocument* document_ = nullptr;
    std::string proposedBaseName_;  // in place of the document's name, when one was handed over
    std::string proposedFolder_;    // the folder handed over with it
    ZDModel* model_ = nullptr;
    ZDSelection* selection_ = nullptr;
    std::vector<CanvasDescriptor> descriptors_;
    ExportChoices choices_;
    bool isRestoring_ = false;
    // The resolution is the stored one: a picture it makes too large is brought into range, not reported.
    bool resolutionFromStore_ = false;
    // The too-large picture last reported, so that other changes do not report it again.
    std::string reportedTooLarge_;
    bool syncing_ = false;
    kit::Window* sheet_ = nullptr;
    std::string lastError_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::unique_ptr<ExportHelper> exportHelper_;
    std::shared_ptr<fnd::Timer> previewTimer_;
    std::string privateFolder_;
    std::optional<std::string> exportURL_;
    bool runPending_ = false;
    int previewRuns_ = 0;
    int singleFilePageCount_ = 1;

    // Controls.
    std::vector<kit::Button*> typeButtons_;
    kit::PopUpButton* areaPopUp_ = nullptr;
    kit::Button* nonPrintingBox_ = nullptr;
    kit::Button* artboardsBox_ = nullptr;
    kit::Button* marginBox_ = nullptr;
    UnitTextField* marginField_ = nullptr;
    kit::Button* svgMetadataBox_ = nullptr;
    kit::TextField* resolutionField_ = nullptr;
    kit::PopUpButton* unitsPopUp_ = nullptr;
    std::vector<kit::Button*> htmlImageButtons_;  // JPEG, PNG, TIFF
    kit::Slider* jpegSlider_ = nullptr;
    std::vector<kit::Button*> epsPreviewButtons_;  // none, DOS TIFF
    ExportSizesView* sizesView_ = nullptr;
    kit::Button* transparencyBox_ = nullptr;
    std::vector<kit::Button*> singlePDFButtons_;  // one multi-page file, one file per page
    kit::Button* notesBox_ = nullptr;
    kit::PopUpButton* documentFormatPopUp_ = nullptr;
    kit::TextField* staticFormatLabel_ = nullptr;
    kit::PopUpButton* fileKindPopUp_ = nullptr;  // the kind pop-up, made from the format titles
    kit::Button* infoButton_ = nullptr;
    int formatTitlesType_ = -1;  // the type whose titles fileKindPopUp_ holds
    std::vector<std::pair<std::string, std::optional<std::string>>> formatTitles_;
    kit::Button* compressBox_ = nullptr;
    kit::Button* readOnlyBox_ = nullptr;
    kit::Button* copyImagesBox_ = nullptr;
    kit::Button* exportButton_ = nullptr;
    std::vector<std::vector<kit::View*>> rows_;  // the views of each option row
    ExportPreviewView* preview_ = nullptr;
    ExportSettingsView* options_ = nullptr;
};
