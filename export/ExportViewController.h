#pragma once
// ExportViewController: the export sheet. The user picks the format, what to
// export (the current canvas or the entire document, where the format can
// hold several canvases) and, with Export…, the file; the export then runs
// through ExportHelper with the document's export settings. A failure is
// shown in an alert and the sheet stays open; a success records the choices
// in the document's export settings and the user defaults
// ("LastExportType", "LastExportDirectoryKey") and ends the sheet.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "kit/ViewController.h"

class GraphDocument;
class ZDModel;
class ZDSelection;

namespace kit {
class Button;
class PopUpButton;
class Window;
}

class ExportViewController : public kit::ViewController {
public:
    static constexpr const char* NibName = "ExportView";
    static constexpr double ViewWidth = 420;
    static constexpr double SheetHeight = 440;
    static constexpr const char* LastExportTypeKey = "LastExportType";
    static constexpr const char* LastExportDirectoryKey = "LastExportDirectoryKey";

    struct Format {
        const char* label;
        const char* type;       // type identifier
        const char* extension;
        int exportType;         // ExportType of the export settings
        bool multiCanvas;       // can hold every canvas of the document
    };
    static const std::vector<Format>& formats();

    ExportViewController();
    ~ExportViewController() override;

    // The document (non-owning; it outlives the sheet) and the canvas and
    // selection the sheet starts from.
    void setDocument(GraphDocument* document);
    GraphDocument* document() const { return document_; }
    void setWithModel(ZDModel* model, ZDSelection* selection);
    ZDModel* model() const { return model_; }

    // ---- choices
    std::size_t selectedFormatIndex() const { return format_; }
    // false for an unknown type.
    bool selectFormatWithType(const std::string& type);
    void selectFormatAtIndex(std::size_t index);
    const Format& selectedFormat() const { return formats()[format_]; }
    // true: every canvas; only formats that hold several canvases offer it.
    bool exportsEntireDocument() const { return entireDocument_; }
    void setExportsEntireDocument(bool on);

    // ---- running
    // The sheet window (set by whoever shows the sheet); the export sheet ends on it.
    void setSheetWindow(kit::Window* sheet) { sheet_ = sheet; }
    // Writes the export to path; the error says what went wrong.
    fnd::Status exportToPath(const std::string& path);
    // Export… : asks for the file in a save panel, exports, shows a failure
    // in an alert (the sheet stays open) or ends the sheet.
    void chooseFileAndExport(kit::Object* sender = nullptr);
    void cancel(kit::Object* sender = nullptr);
    // The description of the last failure ("" after a success).
    const std::string& lastError() const { return lastError_; }
    // The file name the save panel proposes: the document's name with the format's extension.
    std::string proposedFileName() const;

    // ---- the controls (made with the view)
    kit::PopUpButton* formatPopUp() const { return formatPopUp_; }
    kit::PopUpButton* areaPopUp() const { return areaPopUp_; }

    void formatChanged(kit::Object* sender);
    void areaChanged(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    void endSheet(long response);
    void syncControls();

    GraphDocument* document_ = nullptr;
    ZDModel* model_ = nullptr;
    ZDSelection* selection_ = nullptr;
    std::size_t format_ = 0;
    bool entireDocument_ = false;
    kit::Window* sheet_ = nullptr;
    std::string lastError_;
    kit::PopUpButton* formatPopUp_ = nullptr;
    kit::PopUpButton* areaPopUp_ = nullptr;
};
