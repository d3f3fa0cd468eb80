#pragma once
// GraphDocument: a drawing, stencil, template or diagram style open in the
// program. It owns the document contents (a ZDPortfolio), whose undo manager
// is the document's, and reads and writes them in the native format
// (DravelShapes/FORMAT.md).
//
// The format of the next write is the format state, which the callers set
// just before saving: preferredFileType (0 single file, 2 package, 4 zipped
// single file; a package type always writes a package), saveCompressed,
// readOnly and copyLinkedImages. Reading sets it from the file read.
//
// The window information saved with the document is asked for at each write
// from the first window controller that is a GraphDocumentWindowInfoSource;
// without one the information read last is written back unchanged.
//
// Reading (readFromURL, loadPropertyListRepresentation) builds a new
// portfolio and, only when that succeeded, swaps it in for the old one; so
// does setPortfolio. Whoever holds the old portfolio or its canvases (views,
// observers of its notifications) must let go of them then: every swap posts
// GraphDocumentPortfolioDidChangeNotification with the document as object.
// The undo actions of the old contents are removed at the swap.
//
// Subclasses store keys of their own in the file by adding them to
// documentPropertyListRepresentation, which every write goes through, and
// read them back in loadPropertyListRepresentation, which every read goes
// through (call the base class to load the rest).
//
// Import filters (ZDImportFilter::makeDocumentFromLocation) make their new
// documents as GraphDocuments unless the application installs another factory.

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/NativeFormatDocument.h"
#include "foundation/Result.h"
#include "foundation/Value.h"
#include "kit/Document.h"
#include "kit/PrintInfo.h"

class PropertyListImportContext;
namespace kit {
class LiveLink;
class PrintInfo;
}

// Posted after the document's portfolio was replaced (object: the document).
inline constexpr const char* GraphDocumentPortfolioDidChangeNotification = "GraphDocumentPortfolioDidChange";
class ZDExportSettings;
class ZDModel;
class ZDPortfolio;
struct ZDStreamedRead;

// Implemented by the window controller that keeps per-window state in the document.
class GraphDocumentWindowInfoSource {
public:
    virtual ~GraphDocumentWindowInfoSource();
    // A dictionary (opaque to the document).
    virtual fnd::Value propertyListRepresentation() const = 0;
};

class GraphDocument : public kit::Document {
public:
    GraphDocument();
    ~GraphDocument() override;

    const std::shared_ptr<ZDPortfolio>& portfolio() const { return portfolio_; }
    // Replaces the contents (import filters build a portfolio of their own);
    // the new portfolio takes the document's undo manager. Null is ignored.
    void setPortfolio(std::shared_ptr<ZDPortfolio> portfolio);
    // The canvas shown in the document's window (the portfolio's active canvas,
    // else its first canvas; null for a document without canvases).
    ZDModel* currentModel() const;
    void setCurrentModel(ZDModel* model);
    // The print info of a document that prints (import filters adjust its
    // margins); null for one that keeps none.
    virtual kit::PrintInfo* documentPrintInfo() { return nullptr; }

    // Whether printing uses the printer's whole imageable page instead of the
    // print info's margins (off unless set). Undoable.
    bool useEntireImageablePageBounds() const { return useEntireImageablePageBounds_; }
    void setUseEntireImageablePageBounds(bool on, fnd::UndoManager* undoManager);

    // The window information read with the document or set last.
    const fnd::Value& windowInfo() const { return windowInfo_; }
    void setWindowInfo(fnd::Value info) { windowInfo_ = std::move(info); }

    // By document type.
    bool isPalette() const;
    bool isTemplate() const;
    bool isDiagramStyle() const;
    static bool isNativeType(const std::string& type);
    static bool isPackageType(const std::string& type);

    // Never null.
    ZDExportSettings* exportSettings() const;
    // The paper and margins exports record (the application's documents
    // keep their page set-up; US Letter here).
    virtual kit::PrintInfo exportPrintInfo() const { return {}; }

    // The document's script console (made by the scripting layer, which
    // knows its class): the document owns it, so it is closed and destroyed
    // with the document and never outlives the program's windows.
    const std::shared_ptr<kit::Responder>& consoleWindowController() const { return console_; }
    void setConsoleWindowController(std::shared_ptr<kit::Responder> console);
    // Lets go of the console before the windows close.
    void close() override;

    // The live links opened to edit the document's embedded images in the
    // applications that made them (entries are compared by identity).
    std::vector<std::shared_ptr<kit::LiveLink>>& activeLinkBacks() { return activeLinkBacks_; }
    const std::vector<std::shared_ptr<kit::LiveLink>>& activeLinkBacks() const { return activeLinkBacks_; }

    // ---- format state ---------------------------------------------------------------
    int preferredFileType() const { return preferredFileType_; }
    void setPreferredFileType(int type) { preferredFileType_ = type; }
    bool saveCompressed() const { return saveCompressed_; }
    void setSaveCompressed(bool on) { saveCompressed_ = on; }
    bool readOnly() const;
    void setReadOnly(bool on);
    bool copyLinkedImages() const { return copyLinkedImages_; }
    void setCopyLinkedImages(bool on) { copyLinkedImages_ = on; }
    // Set by an import whose graphics came without positions: the first
    // canvas is laid out the first time the document's windows show. Not
    // stored in the file.
    bool shouldScrambleAndLayout() const { return shouldScrambleAndLayout_; }
    void setShouldScrambleAndLayout(bool on) { shouldScrambleAndLayout_ = on; }
    // Creator, modifier and dates of the file read or written last.
    const NativeDocumentInfo& documentInfo() const { return info_; }
    // Makes the entries those of a document made now by this program (a new
    // document read from a template must not keep the template's).
    void setDefaultCreationInfo();

    // ---- reading and writing ----------------------------------------------------------
    fnd::Status readFromURL(const std::string& path, const std::string& type) override;
    fnd::Status writeToURL(const std::string& path, const std::string& type, kit::SaveOperation operation,
                           const std::string& originalContentsPath) override;
    fnd::Status writeSafelyToURL(const std::string& path, const std::string& type, kit::SaveOperation operation) override;
    // The graphics lists made a few graphics a step on the main thread, the
    // text and the file made from them on a thread of the write's own as they
    // come (a bounded number of made graphics held at a time). It goes stale
    // when the document, its contents or any canvas changes before every
    // graphic was read. The file is byte for byte what writeToURL writes of
    // the same state.
    std::unique_ptr<kit::SteppedWrite> writeInStepsToURL(const std::string& path, const std::string& type,
                                                         kit::SaveOperation operation,
                                                         const std::string& originalContentsPath,
                                                         std::function<void()> wake) override;
    std::string fileNameExtensionForType(const std::string& type, kit::SaveOperation operation) const override;

    // Replaces the contents with a document property list (as read from a
    // file; the context, when given, takes the problems met). No undo. A
    // failure leaves the contents as they were.
    virtual fnd::Status loadPropertyListRepresentation(const fnd::Value& plist,
                                                       PropertyListImportContext* context = nullptr);
    // The document property list as it would be written now (a value of the
    // caller's: callers and subclasses add their own keys to it).
    virtual fnd::Value documentPropertyListRepresentation() const;

protected:
    // The window information written with the document.
    virtual fnd::Value windowInfoForSaving() const;

private:
    struct WritePlan;
    class WriteInSteps;
    // What a write of type starts from: the format, the document's entries
    // and the list without its graphics.
    WritePlan planWrite(const std::string& type) const;
    void adoptPortfolio(std::shared_ptr<ZDPortfolio> portfolio);
    // While a write is under way: the list it starts from, without graphics
    // (they are made as they are written).
    mutable const fnd::Value* writingPieces_ = nullptr;

    std::shared_ptr<ZDPortfolio> portfolio_;
    std::vector<std::shared_ptr<kit::LiveLink>> activeLinkBacks_;
    std::shared_ptr<kit::Responder> console_;
    // The file being read, for the messages of a failed load.
    std::string readingPath_;
    // The graphics already built while the file being read streamed in (non-owning).
    ZDStreamedRead* streamedRead_ = nullptr;
    fnd::Value windowInfo_;
    NativeDocumentInfo info_;
    int preferredFileType_ = NativeFileTypeSingleFile;
    bool saveCompressed_ = false;
    bool copyLinkedImages_ = false;
    bool shouldScrambleAndLayout_ = false;
    bool useEntireImageablePageBounds_ = false;
};
