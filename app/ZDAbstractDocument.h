#pragma once
// ZDAbstractDocument: the application's document base class, over the
// model's document (GraphDocument, which holds the portfolio and reads and
// writes the native format). It reads foreign files through the import-filter
// table, checks the types written, applies the export options of native
// exports, keeps version-control folders in packages, and makes the document
// window.
//
// The class side keeps the table from file type to import filter that the
// bundle registry fills at start-up, and chooses a filter for a file.
//
// Document formats (tags of the format commands): 0 single file, 1 single
// file compressed, 2 package, 3 zipped single file, 4 package compressed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "draw/Image.h"
#include "foundation/Value.h"
#include "kit/Document.h"
#include "kit/PrintInfo.h"

namespace fnd {
class Bundle;
}
namespace kit {
class Image;
class MenuItem;
class PrintOperation;
class SavePanel;
class Screen;
}
class DravelWindowController;
class Graphic;
class ZDImportFilter;
class ZDModel;
class ZDResourceSaveSheet;
class ZDPortfolio;
class TextAreaLayoutsAhead;

// Errors of the document layer.
inline constexpr const char* DravelErrorDomain = "DravelErrorDomain";

// True for the eight native types (drawing, stencil, template, diagram style;
// single file or package) and the types conforming to them.
bool isNativeDocumentType(const std::string& type);
bool isDrawingType(const std::string& type);

// Where a document's first window opens on a canvas, from the window
// information the document stored (its zoom, fitted or not, and the part of
// the canvas it showed) and the screen it opens on, as the window controller
// restores them: the part of the canvas it shows (at most the screen's size),
// and the larger part a first Zoom Out from there shows. In the canvas's own
// space.
struct ZDCanvasShownAtOpen {
    draw::Rect shown;
    draw::Rect zoomedOut;
    static ZDCanvasShownAtOpen of(const ZDPortfolio& contents, const ZDModel& canvas, const fnd::Value& windowInfo,
                                  const kit::Screen& screen);
};

class ZDAbstractDocument : public GraphDocument {
public:
    ~ZDAbstractDocument() override;

    // Posted with the document as object after a successful revert; its windows reload.
    static constexpr const char* RevertedNotification = "DocumentReverted";

    bool isResourceDocument() const { return isPalette() || isTemplate() || isDiagramStyle(); }
    bool shouldEditPalette() const { return shouldEditPalette_; }
    void setShouldEditPalette(bool on) { shouldEditPalette_ = on; }

    // ---- file format (undoable forms of the base's setters)
    using GraphDocument::setPreferredFileType;
    using GraphDocument::setSaveCompressed;
    void setPreferredFileType(int type, fnd::UndoManager* undoManager);
    void setSaveCompressed(bool on, fnd::UndoManager* undoManager);
    bool useFlatFile() const { return preferredFileType() != NativeFileTypePackage; }
    // The format code of the preferred file type and compression; 0..4.
    int documentFormatForPreferredFileType() const;
    // Sets both from a format code (other codes change nothing).
    void setDocumentFormat(int code, fnd::UndoManager* undoManager);
    static bool fileTypeAndCompressionForFormat(int code, int& fileType, bool& compressed);

    // The save kind in progress (0 when none).
    kit::SaveOperation saveOperation() const { return saveOperation_; }
    void setSaveOperation(kit::SaveOperation op) { saveOperation_ = op; }

    // Whether one file of the type holds every canvas.
    static bool documentTypeSupportsMultipleModels(const std::string& type);

    // ---- kit::Document
    fnd::Status readFromURL(const std::string& path, const std::string& type) override;
    fnd::Status writeSafelyToURL(const std::string& path, const std::string& type,
                                 kit::SaveOperation operation) override;
    fnd::Status writeToURL(const std::string& path, const std::string& type, kit::SaveOperation operation,
                           const std::string& originalContentsPath) override;
    // Autosaves of the native types only (checked as writes are).
    std::unique_ptr<kit::SteppedWrite> writeInStepsToURL(const std::string& path, const std::string& type,
                                                         kit::SaveOperation operation,
                                                         const std::string& originalContentsPath,
                                                         std::function<void()> wake) override;
    fnd::Status revertToContentsOfURL(const std::string& path, const std::string& type) override;
    // Autosaves go to the autosave folder, never over the document's file:
    // without a browser of earlier versions a Don't Save must leave the file
    // as the user last saved it.
    bool autosavesInPlace() const override { return false; }
    bool shouldRunSavePanelWithAccessoryView() const override { return false; }
    std::string fileNameExtensionForType(const std::string& type, kit::SaveOperation operation) const override;
    std::vector<std::string> writableTypesForSaveOperation(kit::SaveOperation operation) const override;
    void makeWindowControllers() override;
    void showWindows() override;
    // The document's windows follow its read-only flag (their tools, their
    // validation and the title's mark).
    void noteReadOnlyChanged();
    // The document window from the "ZDDocument" storyboard, added to the
    // document; null when none could be made.
    kit::WindowController* makeNewWindowController();
    // The window of the front document window, else of the first window controller.
    kit::Window* windowForSheet() const override;
    // The frontmost of the document's document windows, or null.
    DravelWindowController* frontDravelWindowController() const;
    // The window controller printing and export act on: the main window's
    // when it shows this document, else the front document window.
    DravelWindowController* currentlyActiveController() const;
    // True while a revert reads the file again.
    bool isReverting() const { return isReverting_; }
    void setIsReverting(bool on) { isReverting_ = on; }

    // Finds the installed template of a title (the application controller
    // installs it); canvases read with only an outline style name get the
    // template's file as their outline style.
    static void setTemplateFinder(std::function<std::string(const std::string& title)> finder);

    // ---- resources in their folders
    // An untitled stencil, template or diagram style (by exact type).
    bool isUntitledResource() const;
    // Shows the resource-folder sheet (the move variant for a resource
    // outside the known folders); continuation(cancelled) runs once.
    void saveToContainer(bool opening, std::function<void(bool cancelled)> continuation);
    ZDResourceSaveSheet* resourceSaveSheet() const { return resourceSheet_.get(); }
    // Save and Save As first end the text editing in the front document window.
    void saveDocument(kit::Object* sender);
    void endEditingInFrontWindow();
    // Closing and Quit first end the text editing in every window of the
    // document, so what was typed counts as a change and is asked about.
    void endEditingInEveryWindow();
    void canCloseDocument(std::function<void(bool shouldClose)> completion) override;

    // ---- save flows
    // Save As and Save To record their kind while their panel is up.
    void saveDocumentAs(kit::Object* sender);
    // The application's Save As menu command.
    void zorvSaveDocumentAs(kit::Object* sender);
    void saveDocumentTo(kit::Object* sender);
    // The folder used while a template is saved; cleared after every panel save.
    const std::string& templateFolder() const { return templateFolder_; }
    void setTemplateFolder(std::string folder) { templateFolder_ = std::move(folder); }
    bool prepareSavePanel(kit::SavePanel& panel) override;
    // Save As and Save a Copy write drawings: a name with another format's
    // extension (one File > Export writes) asks whether to export instead or
    // to use the drawing's extension, and never writes a doubled name.
    void confirmSavePanelURL(const std::string& typedPath, const std::string& path, const std::string& type,
                             kit::SaveOperation operation,
                             std::function<void(std::optional<std::string>)> proceed) override;
    const kit::ActionTable& actionTable() const override;
    bool validateUserInterfaceItem(const kit::UserInterfaceItem& item) override;
    bool validateMenuItem(kit::MenuItem& item) override;
    // The folder a stencil, template or diagram style is saved in (made when
    // missing); empty for drawings, and on failure with error set.
    std::string saveDirectory(fnd::Error* error) const;

    // Runs completion at once when a canvas concerned (the canvases chosen
    // for printing when printing some, else every canvas) has a layer that
    // prints; otherwise warns that the result will be empty and runs it when
    // the user goes on, storing the "Include non-printing layers." choice in
    // the export settings.
    void checkForNoPrintingLayers(bool forExport, std::function<void()> completion);

    // ---- printing
    // Print all canvases, or those selected in the canvas sidebar of the
    // active window; both check for printable layers first and print one
    // turn of the event loop later.
    void printDocument(kit::Object* sender);
    void printCanvases(kit::Object* sender);
    // Shows the print panel and prints (errors other than a cancel are shown).
    void delayedPrintDocument(kit::Object* sender);
    // File > Page Setup: the page set-up panel for the document's print info;
    // the paper, orientation, margins and scale chosen are its prints'.
    void runPageLayout(kit::Object* sender);
    // The canvases of the next print; empty means all.
    const std::vector<ZDModel*>& printingCanvases() const { return printingCanvases_; }
    void setPrintingCanvases(std::vector<ZDModel*> canvases) { printingCanvases_ = std::move(canvases); }
    // The print operation for the document's canvases (consumes
    // printingCanvases) with a copy of the print info carrying settings.
    std::unique_ptr<kit::PrintOperation> printOperationWithSettings(const fnd::Value& settings, fnd::Error* error);
    const kit::PrintInfo& printInfo() const { return printInfo_; }
    kit::PrintInfo exportPrintInfo() const override { return printInfo_; }
    kit::PrintInfo& printInfo() { return printInfo_; }
    kit::PrintInfo* documentPrintInfo() override { return &printInfo_; }
    // The canvases selected in the canvas sidebar of the active window.
    std::vector<ZDModel*> sidebarSelectedCanvases() const;
    // The outcome of the last print (for the caller that waits on it).
    const fnd::Status& lastPrintStatus() const { return lastPrintStatus_; }

    // The check that a native destination receives a native type.
    fnd::Status checkTypeForWriting(const std::string& path, const std::string& type) const;

    // The headless export a save-to hands over to (installed by the export
    // subsystem; the document's own native writer when none is).
    using HeadlessExport = std::function<fnd::Status(ZDAbstractDocument& document, const std::string& path,
                                                     const std::string& type)>;
    static void setHeadlessExport(HeadlessExport exporter);

    // Makes the document window controller (installed by the window subsystem).
    using WindowControllerFactory = std::function<std::unique_ptr<kit::WindowController>(ZDAbstractDocument&)>;
    static void setWindowControllerFactory(WindowControllerFactory factory);

    // The item kind under which import plug-ins list their filters.
    static constexpr const char* ImportFilterItemKind = "ZDAbstractDocument";

    // Registers the filter class itemName of bundle for every type identifier
    // in description's "types" array; a type listed again later is taken over
    // by the later registration. Loads nothing.
    static void registerItemName(const std::string& itemName, const std::shared_ptr<fnd::Bundle>& bundle,
                                 const fnd::Value& description);

    // A new filter for a file of the type, found by the type itself, else by the
    // file's extension (path may be empty when there is no file). Its file type
    // is the identifier it was found under. nullptr when there is none.
    static std::shared_ptr<ZDImportFilter> importFilterForType(const std::string& type,
                                                               const std::string& path = {});
    // The same; when a filter is registered but its plug-in cannot be loaded
    // (or does not make the class), nullptr with the plug-in's name and the
    // loader's reason in loadFailure.
    // Every type an import filter is registered for, in the table's order.
    static std::vector<std::string> registeredImportTypes();
    struct ImportPlugInFailure {
        std::string plugInName, reason;
    };
    static std::shared_ptr<ZDImportFilter> importFilterForType(const std::string& type, const std::string& path,
                                                               std::optional<ImportPlugInFailure>* loadFailure);

    // The read of a foreign stencil's contents by its import filter, for the
    // stencil browser: the filter is made here (main thread), the returned
    // read may run on a worker. Null when no filter reads the file.
    static std::function<fnd::Result<std::shared_ptr<ZDPortfolio>>()> stencilContentsRead(const std::string& path);

    // Registers registerItemName with the bundle registry for ImportFilterItemKind.
    // A load action does this at start-up.
    static void registerWithBundleRegistry();

    // Empties the filter table (tests).
    static void resetImportFiltersForTesting();

    // ---- export data and the document icon
    // The data of an export type (ExportType codes: 0..4 bitmaps, 8 PDF,
    // 9 EPS, 11 SVG) for the document's export settings. The entire document
    // gives a PDF of every canvas; otherwise the canvas of the active window
    // (or the canvas being saved) and, for the selection area, its selected graphics.
    fnd::Result<fnd::Bytes> dataOfType(long exportType, double scale);
    using GraphDocument::dataOfType;  // the save path's form stays visible
    // The canvas and graphics dataOfType renders for an area other than the
    // entire document: graphics on visible layers that print (or all visible
    // ones when non-printing layers are included), in canvas order.
    struct ExportGraphics {
        ZDModel* canvas = nullptr;
        std::vector<std::shared_ptr<Graphic>> graphics;
    };
    ExportGraphics graphicsForExportData() const;
    // The document windows as a Visio drawing records them (read here, on
    // the document's thread, before the writer runs).
    std::vector<ZDVisioXMLExportFilter::WindowState> visioWindowStates() const;
    // Gives exported PDFs the metadata of their documents (a load action).
    static void installPDFMetadata();
    // The canvas whose data is being produced while per-canvas files are made.
    ZDModel* savingModel() const { return savingModel_; }
    void setSavingModel(ZDModel* model) { savingModel_ = model; }
    // Writes a type that is not native: the export data of the type, or, for
    // the entire document in a type that holds one canvas, a folder with one
    // file per canvas named after it (the export area is then left at the
    // current canvas).
    fnd::Status writeFileWrapperOfType(const std::string& path, const std::string& type);
    // The saves the scripting environment asks for: a headless export of the
    // current canvas to path (the completion gets the error or none), and an
    // export into the temporary folder named after the document, answering
    // the file's path.
    void scriptingSaveTo(const std::string& path, const std::string& type,
                         std::function<void(std::optional<fnd::Error>)> completion);
    fnd::Result<std::string> scriptingFileWrapperOfType(const std::string& type);
    // The pictures of the document's icon: renderings of the first canvas
    // centred in bitmaps of 128, 32 and 16 pixels square, in that order.
    std::vector<draw::Image::Ptr> documentPreviewIconRepresentations() const;
    // The icon of the document's file: a 32 x 32-point document icon (a page)
    // holding those three bitmaps, each drawn where it fits the size asked for.
    std::shared_ptr<kit::Image> documentPreviewIcon() const;

    // Gives a document without canvases its first, empty canvas.
    void makeDefaultContentsIfEmpty() { makeDefaultContents(); }
    // The texts the idle turns after the first window's first pass have
    // still to lay out ahead (none once they are through).
    std::size_t textsLeftToLayOutAhead() const;
    // The texts laid out ahead given to their areas as the first window's
    // first display began (those it shows).
    std::size_t textsGivenAtFirstDisplay() const { return textsGivenAtFirstDisplay_; }

protected:
    // The class is abstract: only its subclasses are made.
    ZDAbstractDocument();
    // Builds contents for an untitled document: one empty canvas.
    void makeDefaultContents();

private:
    std::unique_ptr<ZDResourceSaveSheet> resourceSheet_;
    std::string templateFolder_;
    bool shouldEditPalette_ = false;
    bool isReverting_ = false;
    ZDModel* savingModel_ = nullptr;  // non-owning; set only while per-canvas files are made
    kit::SaveOperation saveOperation_ = kit::SaveOperation::Save;
    std::vector<ZDModel*> printingCanvases_;
    kit::PrintInfo printInfo_;
    fnd::Status lastPrintStatus_;
    // The texts the first window shows, laid out on workers while it is made.
    std::shared_ptr<TextAreaLayoutsAhead> layoutsAhead_;
    bool handOverLayoutsAhead_ = false;  // once its window is shown
    std::size_t textsGivenAtFirstDisplay_ = 0;
    void layOutShownTextsAhead();
    void handOverLayoutsAheadBeforeFirstDisplay();
    static void layOutLeftTextsStep(const std::weak_ptr<TextAreaLayoutsAhead>& layouts);
    // The canvas its windows show, in the canvas's own space; none without a
    // canvas view.
    std::optional<draw::Rect> shownCanvasRect() const;
};
