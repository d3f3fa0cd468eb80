#include "DravelDocument/GraphDocument.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeDocumentWriteInSteps.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDStreamedRead.h"
#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "kit/WindowController.h"

GraphDocumentWindowInfoSource::~GraphDocumentWindowInfoSource() = default;

namespace {

// The constant exists for its initializer, which registers the factory during static
// initialization, so import filters can make documents without any set-up call.
const bool importDocumentFactoryInstalled = [] {
    ZDImportFilter::setDocumentFactory([] { return std::make_shared<GraphDocument>(); });
    return true;
}();

}  // namespace

GraphDocument::GraphDocument() : portfolio_(std::make_shared<ZDPortfolio>()) {
    portfolio_->setUndoManager(undoManager());
    // A new document has one canvas.
    portfolio_->disallowNotifications();
    portfolio_->addModelAtIndex(0, nullptr);
    portfolio_->allowNotifications();
}

GraphDocument::~GraphDocument() {
    // An autosave under way reads the contents: it goes before they do.
    abandonAutosaveInSteps();
    // The portfolio may be kept longer (a script's reference): it no longer
    // records into this document's undo manager.
    if (portfolio_) portfolio_->setUndoManager(nullptr);
    if (undoManager()) undoManager()->removeAllActions();
}

void GraphDocument::setConsoleWindowController(std::shared_ptr<kit::Responder> console) {
    // The old console goes after the slot changed: its teardown may ask for the slot.
    std::shared_ptr<kit::Responder> old = std::exchange(console_, std::move(console));
}

void GraphDocument::close() {
    setConsoleWindowController(nullptr);
    kit::Document::close();
}

// Setting the portfolio already held returns early, which keeps its undo actions; going on would
// clear them. The undo manager is attached here because adoptPortfolio leaves that to its callers.
void GraphDocument::setPortfolio(std::shared_ptr<ZDPortfolio> portfolio) {
    if (!portfolio || portfolio == portfolio_) return;
    portfolio->setUndoManager(undoManager());
    adoptPortfolio(std::move(portfolio));
}

void GraphDocument::adoptPortfolio(std::shared_ptr<ZDPortfolio> portfolio) {
    if (undoManager()) undoManager()->removeAllActions();
    // The old contents live until the observers have heard of the new ones.
    std::shared_ptr<ZDPortfolio> old = std::exchange(portfolio_, std::move(portfolio));
    fnd::NotificationCenter::defaultCenter().post(GraphDocumentPortfolioDidChangeNotification, this);
    if (old && old != portfolio_) old->setUndoManager(nullptr);
}

ZDModel* GraphDocument::currentModel() const {
    if (ZDModel* m = portfolio_->activeModel()) return m;
    return portfolio_->models().empty() ? nullptr : portfolio_->models()[0].get();
}

// The undo action calls this setter again with the old value, which in turn registers the opposite
// action and so gives redo. Going from false to true registers "set false"; undoing that registers
// "set true". An unchanged value returns before registering, so no empty undo step appears, and a
// null manager changes the flag without undo.
void GraphDocument::setUseEntireImageablePageBounds(bool on, fnd::UndoManager* undoManager) {
    if (on == useEntireImageablePageBounds_) return;
    const bool old = useEntireImageablePageBounds_;
    if (undoManager)
        undoManager->registerUndo(this, [this, old, undoManager] { setUseEntireImageablePageBounds(old, undoManager); });
    useEntireImageablePageBounds_ = on;
}

// A canvas that is not in this portfolio is ignored. Null is passed on as the active canvas.
void GraphDocument::setCurrentModel(ZDModel* model) {
    if (!model || portfolio_->indexOfModel(model) >= 0) portfolio_->setActiveModel(model);
}

bool GraphDocument::isPalette() const {
    return fileType() == fnd::TypeStencil || fileType() == fnd::TypeStencilPackage;
}

bool GraphDocument::isTemplate() const {
    return fileType() == fnd::TypeTemplate || fileType() == fnd::TypeTemplatePackage;
}

bool GraphDocument::isDiagramStyle() const {
    return fileType() == fnd::TypeDiagramStyle || fileType() == fnd::TypeDiagramStylePackage;
}

bool GraphDocument::isNativeType(const std::string& type) {
    for (const char* t : {fnd::TypeDravel, fnd::TypeDravelPackage, fnd::TypeStencil, fnd::TypeStencilPackage, fnd::TypeTemplate,
                          fnd::TypeTemplatePackage, fnd::TypeDiagramStyle, fnd::TypeDiagramStylePackage})
        if (type == t) return true;
    return false;
}

bool GraphDocument::isPackageType(const std::string& type) {
    return type == fnd::TypeDravelPackage || type == fnd::TypeStencilPackage || type == fnd::TypeTemplatePackage ||
           type == fnd::TypeDiagramStylePackage;
}

ZDExportSettings* GraphDocument::exportSettings() const { return portfolio_->exportSettings().get(); }

// The flag lives in the portfolio, so a swap brings the one of the new contents, while
// copyLinkedImages_ stays with the document.
bool GraphDocument::readOnly() const { return portfolio_->readOnly(); }

void GraphDocument::setReadOnly(bool on) { portfolio_->setReadOnly(on); }

std::string GraphDocument::fileNameExtensionForType(const std::string& type, kit::SaveOperation operation) const {
    std::string ext = fnd::preferredExtensionForType(type);
    return ext.empty() ? kit::Document::fileNameExtensionForType(type, operation) : ext;
}

fnd::Status GraphDocument::readFromURL(const std::string& path, const std::string& type) {
    (void)type;  // the form is found from the content
    NativeReadInfo readInfo;
    fnd::Status st;
    // A file that needs more memory than there is fails alone, leaving every
    // other window and its unsaved work as it was.
    try {
        // A plain XML file is read as it streams in, its graphics built on the way.
        ZDStreamedRead streamed;
        auto early = readNativeDocumentAsItStreams(path, streamed, &readInfo);
        auto plist = early ? std::move(*early) : readNativeDocument(path, &readInfo);
        if (!plist) return plist.error();
        readingPath_ = path;
        if (early) streamedRead_ = &streamed;
        st = loadPropertyListRepresentation(*plist, nullptr);
        streamedRead_ = nullptr;
        // What is left of the file's property list is freed on a thread of
        // its own: a large drawing's tree of values takes a while to free,
        // and the window waits for nothing in it (what the document kept of
        // it holds its own counted references).
        // So are the read's registrations of the graphics by identifier
        // (numbers and addresses only).
        try {
            std::thread([left = std::move(*plist), registered = streamed.context.takeGraphicRegistrations()]() mutable {
                left = fnd::Value();
                registered.clear();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: it is freed here.
        }
    } catch (const std::bad_alloc&) {
        st = nativeDocumentOutOfMemoryError(path);
    } catch (const std::length_error&) {
        st = nativeDocumentOutOfMemoryError(path);
    }
    readingPath_.clear();
    if (!st) return st;
    preferredFileType_ = readInfo.fileType;
    saveCompressed_ = readInfo.compressed;
    return {};
}

// Starts from empty entries, so the modifier and modification date are dropped too; only the
// window information is carried over. The date is cut to whole seconds, 1000.7 becoming 1000.
void GraphDocument::setDefaultCreationInfo() {
    NativeDocumentInfo fresh;
    fresh.creator = nativeDocumentProgramName();
    fresh.creationDate = fnd::Date{std::floor(fnd::Date::now().secondsSinceReferenceDate)};
    fresh.windowInfo = info_.windowInfo;
    info_ = std::move(fresh);
}

fnd::Value GraphDocument::windowInfoForSaving() const {
    for (const auto& wc : windowControllers())
        if (auto* source = dynamic_cast<const GraphDocumentWindowInfoSource*>(wc.get())) return source->propertyListRepresentation();
    return windowInfo_;
}

namespace {
// The page set-up kept with the document: paper, orientation and margins.
fnd::Value printInfoPropertyList(const kit::PrintInfo& p) {
    fnd::Value d = fnd::Value(fnd::Dictionary{});
    // The orientation is stored separately, so the size is written as portrait.
    const draw::Size paper = p.portraitPaperSize();
    d.set("PaperSize", fnd::stringFromSize(draw::toValue(paper)));
    d.set("Landscape", p.orientation() == kit::PrintOrientation::Landscape);
    d.set("TopMargin", p.topMargin());
    d.set("LeftMargin", p.leftMargin());
    d.set("BottomMargin", p.bottomMargin());
    d.set("RightMargin", p.rightMargin());
    return d;
}

// Values of the wrong type or out of range keep what the print info has.
void loadPrintInfo(kit::PrintInfo& p, const fnd::Value& d) {
    fnd::SizeValue sv;
    // The comparisons already turn away NaN, zero and negative sizes; isfinite is there for
    // infinity.
    if (fnd::sizeFromString(d["PaperSize"].stringValue(), sv) && sv.width >= 1 && sv.height >= 1 &&
        std::isfinite(sv.width) && std::isfinite(sv.height))
        p.setPaperSize(draw::sizeFromValue(sv));
    if (d["Landscape"].isBoolean())
        p.setOrientation(d["Landscape"].boolValue() ? kit::PrintOrientation::Landscape : kit::PrintOrientation::Portrait);
    auto margin = [&d](const char* key, double current) {
        const fnd::Value& v = d[key];
        const double m = v.isInteger() || v.isReal() ? v.realValue() : current;
        return std::isfinite(m) && m >= 0 ? m : current;
    };
    // Read after the size and orientation were set, because the margins are checked against the
    // resulting paper. One unit must remain each way: on paper 612 wide, left 300 with right 311
    // fits, but right 312 does not, and then all four margins stay as they were.
    const draw::Size paper = p.paperSize();
    const double top = margin("TopMargin", p.topMargin()), left = margin("LeftMargin", p.leftMargin());
    const double bottom = margin("BottomMargin", p.bottomMargin()), right = margin("RightMargin", p.rightMargin());
    // Margins that leave no page are not taken.
    if (left + right + 1 <= paper.width && top + bottom + 1 <= paper.height) p.setMargins(top, left, bottom, right);
}
}  // namespace

fnd::Value GraphDocument::documentPropertyListRepresentation() const {
    NativeDocumentInfo info = info_;
    info.windowInfo = windowInfoForSaving();
    fnd::Value plist = writingPieces_ ? *writingPieces_ : nativeDocumentPropertyList(*portfolio_, info);
    if (writingPieces_) info.addToPropertyList(plist);
    if (const kit::PrintInfo* p = const_cast<GraphDocument*>(this)->documentPrintInfo())
        plist.set("PrintInfo", printInfoPropertyList(*p));
    if (useEntireImageablePageBounds_) plist.set("UseEntireImageablePageBounds", true);
    return plist;
}

fnd::Status GraphDocument::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context) {
    auto fresh = std::make_shared<ZDPortfolio>();
    fresh->setUndoManager(undoManager());
    const std::string name = readingPath_.empty() ? displayName() : readingPath_;
    fnd::Status st = streamedRead_ ? fresh->loadStreamedPropertyListRepresentation(plist, name, *streamedRead_)
                                   : fresh->loadPropertyListRepresentation(plist, name);
    streamedRead_ = nullptr;  // its graphics are taken
    if (!st) {
        if (context) context->addError(st.error().localizedDescription);
        return st;
    }
    // From here on nothing returns a failure. The entries, page set-up and flag are replaced
    // before adoptPortfolio posts its notification, so observers find them matching the new
    // contents.
    info_ = NativeDocumentInfo::fromPropertyList(plist);
    windowInfo_ = info_.windowInfo;
    if (kit::PrintInfo* p = documentPrintInfo(); p && plist["PrintInfo"].isDictionary()) loadPrintInfo(*p, plist["PrintInfo"]);
    useEntireImageablePageBounds_ = plist["UseEntireImageablePageBounds"].boolValue(false);
    adoptPortfolio(std::move(fresh));
    return {};
}

struct GraphDocument::WritePlan {
    NativeWriteOptions options;
    // The document's entries of this write: dates, creator and modifier.
    NativeDocumentInfo info;
    // The graphics are made as they are written; what the document and its
    // subclasses add goes around them.
    ZDPortfolio::PropertyListInPieces pieces;
    fnd::Value plist;

    // The whole list, for a write made again when the graphics used an image
    // the list made ahead lacks.
    fnd::Value whole(const GraphDocument& document) const {
        fnd::Value list = document.documentPropertyListRepresentation();
        info.addToPropertyList(list);
        return list;
    }
};

GraphDocument::WritePlan GraphDocument::planWrite(const std::string& type) const {
    WritePlan plan;
    NativeWriteOptions& options = plan.options;
    options.preferredFileType = isPackageType(type) ? int(NativeFileTypePackage) : preferredFileType_;
    if (options.preferredFileType != NativeFileTypePackage && options.preferredFileType != NativeFileTypeZippedSingleFile)
        options.preferredFileType = NativeFileTypeSingleFile;
    options.saveCompressed = saveCompressed_;
    options.copyLinkedImages = copyLinkedImages_;
    NativeDocumentInfo& info = plan.info;
    info = info_;
    info.windowInfo = windowInfoForSaving();
    fnd::Date now{std::floor(fnd::Date::now().secondsSinceReferenceDate)};  // property lists keep whole seconds
    if (info.creator.empty()) info.creator = nativeDocumentProgramName();
    if (info.creationDate.secondsSinceReferenceDate == 0) info.creationDate = now;
    info.modificationDate = now;
    info.lastModifier = nativeDocumentProgramName();
    plan.pieces = portfolio_->propertyListInPieces();
    {
        struct Done {
            const fnd::Value*& pieces;
            ~Done() { pieces = nullptr; }
        } done{writingPieces_};
        writingPieces_ = &plan.pieces.plist;
        plan.plist = documentPropertyListRepresentation();
    }
    plan.pieces.plist = fnd::Value();
    info.addToPropertyList(plan.plist);
    return plan;
}

fnd::Status GraphDocument::writeToURL(const std::string& path, const std::string& type, kit::SaveOperation operation,
                                      const std::string& originalContentsPath) {
    (void)operation;
    (void)originalContentsPath;
    const WritePlan plan = planWrite(type);
    fnd::Status st = writeNativeDocumentInPieces(plan.pieces, plan.plist, path, plan.options,
                                                 [&] { return plan.whole(*this); });
    if (st) {
        info_ = plan.info;
        windowInfo_ = plan.info.windowInfo;
    }
    return st;
}

// The graphics are read on the main thread a few at a time; the write goes
// stale once anything it reads may have changed before it read it all.
class GraphDocument::WriteInSteps final : public kit::SteppedWrite {
public:
    WriteInSteps(GraphDocument& document, WritePlan plan, std::string path,
                 std::unique_ptr<NativeDocumentWriteInSteps> write)
        : document_(document),
          plan_(std::move(plan)),
          path_(std::move(path)),
          write_(std::move(write)),
          portfolio_(document.portfolio_.get()),
          changeCount_(document.changeCount()),
          stamp_(ZDModel::changeStamp()) {}

    Progress step(double budget) override {
        if (!write_) return Progress::Done;
        if (!write_->walked() && !unchanged()) {
            write_.reset();
            status_ = fnd::Error(fnd::PlatformErrorDomain, fnd::UserCancelledError, "The document changed while it was written.");
            return Progress::Stale;
        }
        switch (write_->step(budget)) {
            case NativeDocumentWriteInSteps::Progress::More: return Progress::More;
            case NativeDocumentWriteInSteps::Progress::Waiting: return Progress::Waiting;
            case NativeDocumentWriteInSteps::Progress::Done: break;
        }
        status_ = write_->result();
        const bool missed = write_->imagesMissed();
        write_.reset();
        // Found as the last graphic was read, in this step: the state is still the one begun with.
        if (missed) status_ = writeNativeDocument(plan_.whole(document_), path_, plan_.options);
        if (status_) {
            document_.info_ = plan_.info;
            document_.windowInfo_ = plan_.info.windowInfo;
        }
        return Progress::Done;
    }

    fnd::Status result() override { return status_; }

private:
    bool unchanged() const {
        return document_.portfolio_.get() == portfolio_ && document_.changeCount() == changeCount_ &&
               ZDModel::changeStamp() == stamp_;
    }

    GraphDocument& document_;
    WritePlan plan_;
    std::string path_;
    std::unique_ptr<NativeDocumentWriteInSteps> write_;
    const ZDPortfolio* portfolio_;
    long changeCount_;
    unsigned long stamp_;
    fnd::Status status_;
};

std::unique_ptr<kit::SteppedWrite> GraphDocument::writeInStepsToURL(const std::string& path, const std::string& type,
                                                                    kit::SaveOperation, const std::string&,
                                                                    std::function<void()> wake) {
    WritePlan plan = planWrite(type);
    fnd::Value plist = std::move(plan.plist);
    auto write = NativeDocumentWriteInSteps::start(plan.pieces, std::move(plist), path, plan.options, std::move(wake));
    if (!write) return nullptr;
    return std::make_unique<WriteInSteps>(*this, std::move(plan), path, std::move(write));
}

fnd::Status GraphDocument::writeSafelyToURL(const std::string& path, const std::string& type, kit::SaveOperation operation) {
    return kit::Document::writeSafelyToURL(path, type, operation);
}
