#include "app/ZDAbstractDocument.h"
#include "app/ZDResourceSaveSheet.h"
#include "export/ExportHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/TextAreaLayoutsAhead.h"
#include "DravelShapes/ZDPortfolio.h"
#include "AppleScript/javascript/ZDScriptApproval.h"
#include "ZorvBase/ZBAssertions.h"
#include "ZorvBase/ZBLoadAction.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "ZorvFoundation/ZFBundledClass.h"
#include "foundation/Prefetch.h"
#include "foundation/Bundle.h"
#include "ZorvFoundation/ZFFileTypes.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Screen.h"
#include "control.subproj/core/DravelViewModel.h"
#include "canvas/GraphicView.h"
#include "canvas/ZDCanvasConstants.h"
#include "canvas/ZDZoomBasis.h"
#include "foundation/PropertyList.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/GraphicViewController.h"
#include "kit/Storyboard.h"
#include "kit/WindowController.h"

namespace {

// Type identifier -> filter class. Made at the first registration, never
// shrinks; keys are compared as exact strings. Main thread only.
using FilterTable = std::map<std::string, std::shared_ptr<ZFBundledClass>>;
// Returns the owning pointer by reference so that registration can create the table and the test
// reset can drop it. The static sits inside the function, so it is constructed on first use, even
// when a load action calls in before other globals are ready. The pointer is null until something
// registers, and readers must test it.
std::unique_ptr<FilterTable>& filterTable() {
    static std::unique_ptr<FilterTable> table;
    return table;
}

// Files of these types are Visio stencils whose ".vss" extension another
// application's type claimed; they are treated as Visio stencils.
bool isVectorScriptType(const std::string& type) {
    return type == "com.barebones.bbedit.vectorscript-source" || type == "net.nemetschek.vectorworks.vectorscript";
}

// Answers null both for a missing table and for an unknown key. The record is returned as a shared
// pointer, so it stays valid even if the table is emptied while the caller holds it.
std::shared_ptr<ZFBundledClass> lookup(const std::string& key) {
    const auto& table = filterTable();
    if (!table) return nullptr;
    auto it = table->find(key);
    return it == table->end() ? nullptr : it->second;
}

}  // namespace

// The import plug-ins' filters reach the table through the bundle registry,
// which the process walks at start-up after running the load actions.
ZB_LOAD_ACTION("registerImportFilters") { ZDAbstractDocument::registerWithBundleRegistry(); }

void ZDAbstractDocument::registerItemName(const std::string& itemName, const std::shared_ptr<fnd::Bundle>& bundle,
                                          const fnd::Value& description) {
    auto& table = filterTable();
    if (!table) table = std::make_unique<FilterTable>();
    // One record is shared by all the types listed, so a filter with three types gives three keys
    // pointing at the same object. Assigning through operator[] is what lets a later registration
    // replace an earlier one for the same key. Entries that are not strings are skipped.
    auto record = ZFBundledClass::createBundledClassWithName(itemName, bundle, description);
    for (const fnd::Value& type : description["types"].arrayValue())
        if (type.isString()) (*table)[type.stringValue()] = record;
}

std::function<fnd::Result<std::shared_ptr<ZDPortfolio>>()> ZDAbstractDocument::stencilContentsRead(
    const std::string& path) {
    // The type comes from the file's path alone, since the stencil browser has no document that
    // already knows it. An empty type skips the lookup and ends in the null answer.
    const std::string type = ZFUTIForFileURLPreferringNative(path);
    std::shared_ptr<ZDImportFilter> filter = type.empty() ? nullptr : importFilterForType(type, path);
    if (!filter) return nullptr;
    filter->setFileType(type);
    // Preparation runs before the closure is handed out, so it happens on the calling thread,
    // while readContentsOfLocation runs wherever the closure is called.
    filter->prepareToReadContents();
    // The closure holds the filter by shared pointer and the path by value, so both outlive this
    // call. Callers must test the returned function before calling it, because the null answer
    // above is an empty std::function.
    return [filter, path] { return filter->readContentsOfLocation(path); };
}

std::shared_ptr<ZDImportFilter> ZDAbstractDocument::importFilterForType(const std::string& type,
                                                                        const std::string& path) {
    return importFilterForType(type, path, nullptr);
}

std::shared_ptr<ZDImportFilter> ZDAbstractDocument::importFilterForType(
    const std::string& type, const std::string& path, std::optional<ImportPlugInFailure>* loadFailure) {
    // Cleared first, so a value found there after the call belongs to this call. It stays empty
    // when no filter is registered at all, which lets a caller tell "unknown type" from "plug-in
    // did not load".
    if (loadFailure) loadFailure->reset();
    std::string key = type;
    std::shared_ptr<ZFBundledClass> record = lookup(key);
    if (!record) {
        // The second attempt goes by extension. For an unregistered type and the path "/a/b.vss",
        // the extension "vss" is turned into a type identifier and that becomes the new key. The
        // special script types are considered only when the path gives no extension; they then
        // borrow the preferred extension of the Visio stencil type and are looked up the same way.
        const std::string extension = fnd::pathExtension(path);
        if (!extension.empty()) {
            key = ZFUTIForFileExtensionPreferringNative(extension);
        } else if (isVectorScriptType(type)) {
            key = ZFUTIForFileExtensionPreferringNative(
                fnd::preferredExtensionForType("com.zorvworks.foreign-types.ms-visio.stencil"));
        } else {
            NOTREACHED();
            return nullptr;
        }
        record = key.empty() ? nullptr : lookup(key);
        if (!record) return nullptr;
    }

    // The class is asked for only now, after the lookup, because registration just records names.
    // A null class and a class that cannot make a ZDImportFilter are both treated as the same
    // failure below.
    auto filterClass = record->bundledClass();
    std::shared_ptr<ZDImportFilter> filter = filterClass ? filterClass->make<ZDImportFilter>() : nullptr;
    if (!filter) {
        fnd::logf("No import filter for type %s: class %s could not be loaded or made", key.c_str(),
                  record->className().c_str());
        if (loadFailure) {
            ImportPlugInFailure failure;
            // A record with a bundle reports the bundle's name. If the bundle did load, the class
            // itself is what was lacking, and the reason says so; otherwise the loader's failure
            // reason is used, or its general message when that reason is empty. A record without a
            // bundle has only its class name to report.
            if (const auto& bundle = record->bundle()) {
                failure.plugInName = bundle->name();
                // A failed load is kept: asking again answers the same reason.
                fnd::Status loaded = bundle->load();
                failure.reason = loaded                                   ? "The plug-in does not provide " + record->className() + "."
                                 : !loaded.error().failureReason.empty() ? loaded.error().failureReason
                                                                         : loaded.error().message();
            } else {
                failure.plugInName = record->className();
                failure.reason = "The program does not provide " + record->className() + ".";
            }
            *loadFailure = std::move(failure);
        }
        return nullptr;
    }
    // The key may differ from the type passed in when the extension decided the match, and the
    // filter is told the identifier it is registered under.
    filter->setFileType(key);
    return filter;
}

std::vector<std::string> ZDAbstractDocument::registeredImportTypes() {
    std::vector<std::string> types;
    // Walks a std::map, so the result is in byte order of the strings and holds no duplicates:
    // "com.zeta" comes before "public.alpha". Without a table the list is empty.
    if (const auto& table = filterTable())
        for (const auto& [type, record] : *table) types.push_back(type);
    return types;
}

void ZDAbstractDocument::registerWithBundleRegistry() {
    ZFBundleRegistry::registerItemKind(ImportFilterItemKind, &ZDAbstractDocument::registerItemName);
}

// Returns the table to its state before the first registration: lookups answer null until
// registerItemName builds a new one.
void ZDAbstractDocument::resetImportFiltersForTesting() { filterTable().reset(); }

// ---- the document ----------------------------------------------------------------------

namespace {

// Hooks shared by all documents. Each is an empty function until installed, and is tested before
// it is called, since calling an empty std::function throws.
ZDAbstractDocument::HeadlessExport gHeadlessExport;
ZDAbstractDocument::WindowControllerFactory gWindowControllerFactory;

bool conformsToAny(const std::string& type, std::initializer_list<const char*> parents) {
    for (const char* p : parents)
        if (fnd::typeConformsTo(type, p)) return true;
    return false;
}

// Folders of version-control systems that a package keeps across saves.
const char* const SourceControlFolders[] = {".git", ".svn", ".hg", "CVS", ".bzr"};

// Copies a regular file's bytes into a new file of the given mode; answers
// the errno of what failed.
int copyFileContents(const char* from, const char* to, mode_t mode) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    // O_EXCL makes an existing destination fail with EEXIST instead of being overwritten.
    const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        // errno is saved before close, which could overwrite it.
        const int err = errno;
        ::close(in);
        return err;
    }
    int err = 0;
    std::vector<char> buffer(64 * 1024);
    while (!err) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) break;
        // A read interrupted by a signal is tried again; any other error ends the loop through the
        // while condition. A count of zero is the end of the file.
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        // write may accept fewer bytes than asked. If a 65536-byte block is taken as 40000 first,
        // the next call starts at offset 40000 and offers the remaining 25536.
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = ::write(out, buffer.data() + done, std::size_t(n - done));
            if (w >= 0) done += w;
            else if (errno != EINTR) err = errno;
        }
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts too, but it does
    // not hide an earlier error.
    if (::close(out) != 0 && !err) err = errno;
    return err;
}

// Copies a file, folder or symbolic link as it stands; answers the errno of
// what failed (std::filesystem::copy reports a full disk as an I/O error).
int copyItem(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat st {};
    // lstat looks at the link itself. With stat, a link to a folder would be copied as the whole
    // folder, and a dangling link would fail.
    if (::lstat(from.c_str(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(from, ec);
        if (ec) return ec.value();
        // The link's text is copied unchanged, so a relative link stays relative and resolves from
        // its new place.
        return ::symlink(target.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    if (S_ISDIR(st.st_mode)) {
        // Writable while it fills, then given the original's mode.
        if (::mkdir(to.c_str(), 0700) != 0) return errno;
        // Entries are copied recursively and the first failure stops the walk. An iterator error
        // also ends the loop, so ec is checked afterwards; otherwise a partly read folder would
        // pass as complete. The mode is set last because a folder with mode 0555 could not receive
        // its entries.
        std::error_code ec;
        for (std::filesystem::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            if (const int err = copyItem(it->path(), to / it->path().filename())) return err;
        if (ec) return ec.value();
        return ::chmod(to.c_str(), st.st_mode & 07777) == 0 ? 0 : errno;
    }
    if (!S_ISREG(st.st_mode)) return ENOTSUP;  // sockets, pipes and devices are not copied
    return copyFileContents(from.c_str(), to.c_str(), st.st_mode & 07777);
}

// A copy that fails (a full disk) fails the save, before the new package
// takes the old one's place: a truncated history would be lost with it.
fnd::Status copySourceControlFolders(const std::string& fromPackage, const std::string& toPackage) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Nothing is copied, and the call succeeds, unless both paths are folders; a flat file on
    // either side has no place for such folders.
    if (!fs::is_directory(fromPackage, ec) || !fs::is_directory(toPackage, ec)) return {};
    for (const char* name : SourceControlFolders) {
        const fs::path from = fs::path(fromPackage) / name;
        // symlink_status does not follow links, so a ".git" that is a link counts as present even
        // if its target is gone, and is copied as a link.
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        if (const int err = copyItem(from, fs::path(toPackage) / name)) return fnd::Error::posix(err, name);
    }
    return {};
}

}  // namespace

bool isNativeDocumentType(const std::string& type) {
    if (type.empty()) return false;
    return conformsToAny(type, {fnd::TypeDravel, fnd::TypeDravelPackage, fnd::TypeStencil, fnd::TypeStencilPackage,
                                fnd::TypeTemplate, fnd::TypeTemplatePackage, fnd::TypeDiagramStyle,
                                fnd::TypeDiagramStylePackage});
}

// Narrower than isNativeDocumentType: stencils, templates and diagram styles are native but are
// not drawings, so they get neither the export options nor the version-control folders in
// writeToURL.
bool isDrawingType(const std::string& type) {
    return !type.empty() && conformsToAny(type, {fnd::TypeDravel, fnd::TypeDravelPackage});
}

void ZDAbstractDocument::setHeadlessExport(HeadlessExport exporter) { gHeadlessExport = std::move(exporter); }
void ZDAbstractDocument::setWindowControllerFactory(WindowControllerFactory factory) {
    gWindowControllerFactory = std::move(factory);
}

ZDAbstractDocument::ZDAbstractDocument() = default;

ZDAbstractDocument::~ZDAbstractDocument() = default;  // the sheet is complete here

void ZDAbstractDocument::makeDefaultContents() {
    // Adds a canvas only when there is none, so repeated calls are harmless to a filled document.
    if (portfolio()->models().empty()) portfolio()->addModelWithUndoManager(nullptr);
}

void ZDAbstractDocument::setPreferredFileType(int type, fnd::UndoManager* um) {
    // An unchanged value returns early, so no empty step lands on the undo stack.
    if (type == preferredFileType()) return;
    if (um) {
        int old = preferredFileType();
        // The undo action calls this same method with the old value and the same manager, so
        // undoing registers the opposite change and redo works. The old value is read before the
        // base setter below replaces it.
        um->registerUndo(this, [this, old, um] { setPreferredFileType(old, um); });
    }
    GraphDocument::setPreferredFileType(type);
}

void ZDAbstractDocument::setSaveCompressed(bool on, fnd::UndoManager* um) {
    if (on == saveCompressed()) return;
    if (um) {
        bool old = saveCompressed();
        um->registerUndo(this, [this, old, um] { setSaveCompressed(old, um); });
    }
    GraphDocument::setSaveCompressed(on);
}

bool ZDAbstractDocument::fileTypeAndCompressionForFormat(int code, int& fileType, bool& compressed) {
    switch (code) {
    case 0: fileType = NativeFileTypeSingleFile; compressed = false; return true;
    case 1: fileType = NativeFileTypeSingleFile; compressed = true; return true;
    case 2: fileType = NativeFileTypePackage; compressed = false; return true;
    case 3: fileType = NativeFileTypeZippedSingleFile; compressed = false; return true;
    case 4: fileType = NativeFileTypePackage; compressed = true; return true;
    // Both outputs are left untouched here, so callers must not read them after a false answer.
    default: return false;
    }
}

// The reverse of fileTypeAndCompressionForFormat: code 4 gives package and compressed, and those
// give 4 again. A zipped single file is 3 whatever the compression flag says.
int ZDAbstractDocument::documentFormatForPreferredFileType() const {
    switch (preferredFileType()) {
    case NativeFileTypePackage: return saveCompressed() ? 4 : 2;
    case NativeFileTypeZippedSingleFile: return 3;
    default: return saveCompressed() ? 1 : 0;
    }
}

void ZDAbstractDocument::setDocumentFormat(int code, fnd::UndoManager* um) {
    int type;
    bool compressed;
    if (!fileTypeAndCompressionForFormat(code, type, compressed)) return;
    // Each setter registers its own undo, and only for a value that changes. Going from code 0 to
    // 4 registers two actions, from 2 to 4 just one.
    setPreferredFileType(type, um);
    setSaveCompressed(compressed, um);
}

bool ZDAbstractDocument::documentTypeSupportsMultipleModels(const std::string& type) {
    if (type.empty()) return false;
    return conformsToAny(type, {fnd::TypeDravel, fnd::TypeDravelPackage, fnd::TypeSVG, fnd::TypeVisioXML, fnd::TypePDF,
                                fnd::TypeTessaryTyline, fnd::TypeTessaryTyxline, fnd::TypeTessaryXMLTyline,
                                fnd::TypeTessaryXMLTylinePackage, fnd::TypeTessaryTy3});
}

// ---- reading --------------------------------------------------------------------------

namespace {
std::function<std::string(const std::string&)> gTemplateFinder;
}

void ZDAbstractDocument::setTemplateFinder(std::function<std::string(const std::string&)> finder) {
    gTemplateFinder = std::move(finder);
}

fnd::Status ZDAbstractDocument::readFromURL(const std::string& path, const std::string& type) {
    if (!isNativeDocumentType(type)) {
        if (auto filter = importFilterForType(type, path)) {
            auto status = filter->readFromLocation(path, this);
            // What the import did is where the document starts, not a step to undo.
            if (status && undoManager()) undoManager()->removeAllActions();
            if (status) kit::DocumentController::shared().noteNewRecentDocumentURL(path);
            return status;
        }
    }
    auto status = GraphDocument::readFromURL(path, type);
    // Canvases that name their outline style without its file get the
    // installed template of that name (whatever the read answered).
    for (const auto& model : portfolio()->models()) {
        if (!model || !model->outlineStyleURL().empty() || model->outlineStyleName().empty()) continue;
        const std::string found = gTemplateFinder ? gTemplateFinder(model->outlineStyleName()) : std::string();
        if (!found.empty()) model->setOutlineStyleURL(found, nullptr);
    }
    return status;
}

fnd::Status ZDAbstractDocument::revertToContentsOfURL(const std::string& path, const std::string& type) {
    isReverting_ = true;
    auto status = kit::Document::revertToContentsOfURL(path, type);
    // Posted before the flag is cleared, so isReverting() is still true at the moment of posting.
    // A failed revert posts nothing, but the flag is cleared either way.
    if (status) fnd::NotificationCenter::defaultCenter().post(RevertedNotification, this);
    isReverting_ = false;
    return status;
}

// ---- writing --------------------------------------------------------------------------

fnd::Status ZDAbstractDocument::checkTypeForWriting(const std::string& path, const std::string& type) const {
    // A native type is required in two cases: the destination is the document's own file, or its
    // extension belongs to a native type. Writing PDF data to "plan.pdf" elsewhere passes, while
    // writing it over the document's file is refused. The reverse, a native type under a foreign
    // extension, is not refused here.
    bool needsNative = path == fileURL() || isNativeDocumentType(ZFUTIForFileExtensionPreferringNative(fnd::pathExtension(path)));
    if (needsNative && !isNativeDocumentType(type)) {
        std::string format = fnd::localizedString("Error saving to %@ with unexpected type %@");
        for (const std::string& arg : {"file://" + path, type}) {
            // Each pass fills the first placeholder still left, so the path goes in before the
            // type.
            auto at = format.find("%@");
            if (at != std::string::npos) format.replace(at, 2, arg);
        }
        return fnd::Error(DravelErrorDomain, 1, format);
    }
    return {};
}

fnd::Status ZDAbstractDocument::writeSafelyToURL(const std::string& path, const std::string& type,
                                                 kit::SaveOperation operation) {
    if (operation == kit::SaveOperation::SaveTo) {
        // An installed exporter takes over every save-to, native types included, and none of the
        // steps further down run for it.
        if (gHeadlessExport) return gHeadlessExport(*this, path, type);
        if (isNativeDocumentType(type)) {
            auto checked = checkTypeForWriting(path, type);
            if (!checked) return checked;
            return kit::Document::writeSafelyToURL(path, type, operation);
        }
        ExportHelper helper(*this);
        helper.setPrintInfo(printInfo_);
        helper.setVisioWindows(visioWindowStates());
        return helper.headlessExportToURL(path, type);
    }
    // The type may be replaced below, so the check and the write both use this copy and not the
    // argument.
    std::string writeType = type;
    ZDExportSettings* settings = exportSettings();
    if ((settings->exportAreaType() == 4 || settings->useArtboardsForSaveOperation(static_cast<int>(saveOperation_))) &&
        type == "com.zorvworks.zorvdravel.HTMLExport")
        writeType = fnd::UserDefaults::standardUserDefaults().stringForKey("LastExportType");
    auto checked = checkTypeForWriting(path, writeType);
    // A save in place writes a new file: the scripts the user allowed for
    // this document stay allowed for it. A copy elsewhere asks again.
    std::error_code ignored;
    const bool inPlace = operation == kit::SaveOperation::Save || operation == kit::SaveOperation::AutosaveInPlace;
    // Gathered before the write, while the old file is still at the path. equivalent compares the
    // files themselves, so two spellings or a link to the same file match; if it fails, for
    // example because a file is missing, it answers false and no approvals are carried over.
    const std::vector<std::string> approvals =
        inPlace && !fileURL().empty() && std::filesystem::equivalent(fileURL(), path, ignored) ? ZDScriptApproval::approvalsToKeep(path)
                                                                                  : std::vector<std::string>{};
    fnd::Status result = checked ? kit::Document::writeSafelyToURL(path, writeType, operation) : checked;
    if (result) ZDScriptApproval::keepApprovals(path, approvals);
    // These two settings hold for one save and are reset whether or not it succeeded.
    settings->setIgnoreDocumentSettings(false);
    settings->setForceMainThread(false);
    return result;
}

fnd::Status ZDAbstractDocument::writeToURL(const std::string& path, const std::string& type,
                                           kit::SaveOperation operation, const std::string& originalContentsPath) {
    auto checked = checkTypeForWriting(path, type);
    if (!checked) return checked;
    if (!isNativeDocumentType(type)) return writeFileWrapperOfType(path, type);

    // Export options apply to a save-to of a drawing and only for that write.
    ZDExportSettings* settings = exportSettings();
    const bool exportOptions = operation == kit::SaveOperation::SaveTo && isDrawingType(type);
    const int savedType = preferredFileType();
    const bool savedCompressed = saveCompressed(), savedReadOnly = readOnly();
    int exportType;
    bool exportCompressed;
    bool setFormat = false;
    if (exportOptions) {
        setReadOnly(settings->exportDravelReadOnly());
        setCopyLinkedImages(settings->exportDravelCopyLinkedImages());
        if (fileTypeAndCompressionForFormat(settings->dravelDocumentFormat(), exportType, exportCompressed)) {
            GraphDocument::setPreferredFileType(exportType);
            GraphDocument::setSaveCompressed(exportCompressed);
            setFormat = true;
        }
    }
    // Read-only belongs to the file that was opened: the new file of a
    // Save As is an ordinary document, and the document edits it from then on.
    const bool leavesReadOnlyFile = operation == kit::SaveOperation::SaveAs && savedReadOnly;
    if (leavesReadOnlyFile) setReadOnly(false);
    auto written = GraphDocument::writeToURL(path, type, operation, originalContentsPath);
    if (leavesReadOnlyFile) {
        if (!written) setReadOnly(true);
        else noteReadOnlyChanged();
    }
    if (exportOptions) {
        setReadOnly(savedReadOnly);
        setCopyLinkedImages(false);
        if (setFormat) {
            GraphDocument::setPreferredFileType(savedType);
            GraphDocument::setSaveCompressed(savedCompressed);
        }
    }
    // A package keeps the version-control folders of the package it replaces.
    if (written && operation == kit::SaveOperation::Save && !useFlatFile() && isDrawingType(type) &&
        !originalContentsPath.empty())
        return copySourceControlFolders(originalContentsPath, path);
    return written;
}

std::unique_ptr<kit::SteppedWrite> ZDAbstractDocument::writeInStepsToURL(const std::string& path, const std::string& type,
                                                                         kit::SaveOperation operation,
                                                                         const std::string& originalContentsPath,
                                                                         std::function<void()> wake) {
    // Anything else is written at once, and reports there what is wrong.
    const bool autosave =
        operation == kit::SaveOperation::AutosaveElsewhere || operation == kit::SaveOperation::AutosaveInPlace;
    if (!autosave || !isNativeDocumentType(type) || !checkTypeForWriting(path, type)) return nullptr;
    auto write = GraphDocument::writeInStepsToURL(path, type, operation, originalContentsPath, std::move(wake));
    if (write) {
        // As after every safe write: the contents are taken.
        ZDExportSettings* settings = exportSettings();
        settings->setIgnoreDocumentSettings(false);
        settings->setForceMainThread(false);
    }
    return write;
}

std::string ZDAbstractDocument::fileNameExtensionForType(const std::string& type, kit::SaveOperation operation) const {
    // Fixes the extension for JPEG here; the base class decides for the other types.
    if (type == fnd::TypeJPEG) return "jpg";
    return kit::Document::fileNameExtensionForType(type, operation);
}

std::vector<std::string> ZDAbstractDocument::writableTypesForSaveOperation(kit::SaveOperation) const {
    // Save a Copy writes the document itself; other formats are File > Export's.
    return {fileType().empty() || !isNativeDocumentType(fileType()) ? std::string(fnd::TypeDravel) : fileType()};
}

// ---- windows --------------------------------------------------------------------------

void ZDAbstractDocument::noteReadOnlyChanged() {
    for (const auto& wc : windowControllers())
        if (auto* controller = dynamic_cast<DravelWindowController*>(wc.get())) {
            if (DravelViewModel* vm = controller->viewModel()) vm->setReadOnly(readOnly());
            controller->synchronizeWindowTitleWithDocumentName();
        }
}

void ZDAbstractDocument::makeWindowControllers() {
    if (!windowControllers().empty()) return;
    layOutShownTextsAhead();
    makeNewWindowController();
}

void ZDAbstractDocument::showWindows() {
    // The first window, loaded here as showing it would, queues its
    // placement (the stored scroll, the size of its panes) for its first
    // display, which showing it makes at once: the layouts made ahead go to
    // their texts after the placement, in that display, for the part the
    // window then shows.
    if (handOverLayoutsAhead_ && !windowControllers().empty()) {
        handOverLayoutsAhead_ = false;
        windowControllers().front()->window();
        handOverLayoutsAheadBeforeFirstDisplay();
    }
    kit::Document::showWindows();
}

namespace {
// Fewer texts than this are laid out when drawn, as always.
constexpr std::size_t kTextsWorthLayingOutAhead = 500;
constexpr unsigned kMostLayoutWorkers = 8;  // the main thread goes on with the window
}  // namespace

ZDCanvasShownAtOpen ZDCanvasShownAtOpen::of(const ZDPortfolio& contents, const ZDModel& canvas,
                                            const fnd::Value& windowInfo, const kit::Screen& screen) {
    // The canvas's zoom as the window reloads it from the stored list: the
    // first canvas of an entry's title takes it; 0 is fitted, damage 100 %.
    double zoom = 1.0;
    for (const fnd::Value& entry : windowInfo["ZoomValues"].arrayValue()) {
        if (!entry.isArray() || entry.size() < 3 || !entry[0].isString()) continue;
        const ZDModel* titled = nullptr;
        for (const auto& m : contents.models())
            if (m->sheetTitle() == entry[0].stringValue()) {
                titled = m.get();
                break;
            }
        if (titled != &canvas) continue;
        const double z = entry[1].realValue(1.0);
        zoom = std::isfinite(z) && z >= 0 ? z : 1.0;
    }
    // The canvas as its view lays it out (the graphics' reach and the pages
    // they fill with it; the window measures the same, kept, once more).
    const draw::Rect whole = canvas.drawingRectWithPageSize(canvas.pageSize(), canvas.canvasSizeIsMeasuredInPages());
    const draw::Size room = screen.visibleFrame().size;
    ZDCanvasShownAtOpen at;
    double pixelsPerPoint;
    if (zoom == 0) {
        // Fitted: the whole canvas, within the window (which the screen holds).
        at.shown = whole;
        pixelsPerPoint = whole.width() > 0 && whole.height() > 0
                             ? std::min(room.width / whole.width(), room.height / whole.height())
                             : 1.0;
    } else {
        zoom = std::clamp(zoom, static_cast<double>(ZDMinZoom), ZDMaxZoom);
        pixelsPerPoint = zoom / ZDBaseZoomFactor(&canvas, screen);
        // At most the screen's size of the canvas, from its top left, unless
        // the window stored the part it showed (the window is placed at its
        // stored frame, so it shows that part again): it scrolls there.
        at.shown = {whole.origin, {room.width / pixelsPerPoint, room.height / pixelsPerPoint}};
        const fnd::Value& region = windowInfo["VisibleRegion"];
        fnd::RectValue r;
        if (region.isString() && fnd::rectFromString(region.stringValue(), r)) {
            const draw::Rect stored{r.origin.x, r.origin.y, r.size.width, r.size.height};
            const draw::Rect near = draw::insetRect(whole, -at.shown.width(), -at.shown.height());
            if (!stored.isEmpty() && std::isfinite(stored.minX()) && std::isfinite(stored.minY()) &&
                std::isfinite(stored.maxX()) && std::isfinite(stored.maxY()) && draw::intersectsRect(stored, whole) &&
                draw::containsRect(near, stored))
                at.shown = {stored.origin, {std::min(stored.width(), at.shown.width()),
                                            std::min(stored.height(), at.shown.height())}};
        }
    }
    // A first Zoom Out keeps the middle of what the window shows, scrolled
    // no further than the canvas reaches; where the zoomed out part holds
    // the canvas's width or height, from its top or left (a drawing written
    // without a window may reach past its canvas, which the window then
    // grows to the graphics, right and down).
    const std::vector<double>& steps = GraphicViewController::defaultZoomValues();
    const double level = pixelsPerPoint * ZDBaseZoomFactor(&canvas, screen);
    const auto below = std::lower_bound(steps.begin(), steps.end(), level);
    const double ratio = below != steps.begin() ? level / *std::prev(below) : 1.0;
    const draw::Size grown{at.shown.width() * ratio, at.shown.height() * ratio};
    const auto within = [](double middle, double size, double from, double to) {
        return std::clamp(middle - size / 2, from, std::max(from, to - size));
    };
    at.zoomedOut = {{within(at.shown.midX(), grown.width, std::min(whole.minX(), at.shown.minX()),
                            std::max(whole.maxX(), at.shown.maxX())),
                     within(at.shown.midY(), grown.height, std::min(whole.minY(), at.shown.minY()),
                            std::max(whole.maxY(), at.shown.maxY()))},
                    grown};
    return at;
}

void ZDAbstractDocument::layOutShownTextsAhead() {
    // An import spread out before its windows show lays its texts out anew.
    if (layoutsAhead_ || shouldScrambleAndLayout() || !portfolio() || portfolio()->models().empty()) return;
    const ZDPortfolio& contents = *portfolio();
    ZDModel* model = contents.models().front().get();
    for (const auto& m : contents.models())
        if (m.get() == contents.activeModel()) model = m.get();
    // The window opens on the active canvas where the document's window was
    // when it was saved (its zoom, its scroll): the graphics within that part
    // are those its first pass may draw. A first Zoom Out from there shows
    // more of the canvas (the zoom's pass would lay those texts out itself,
    // on the main thread): its graphics are asked too, after the others.
    const fnd::Value info = windowInfo().isDictionary() ? windowInfo() : fnd::Value(fnd::Dictionary{});
    const ZDCanvasShownAtOpen at = ZDCanvasShownAtOpen::of(contents, *model, info, kit::Screen::mainScreen());
    const draw::Rect shown = at.shown, zoomOutShown = at.zoomedOut;
    // The shown part first, nearest its top left first, then the rest of the
    // zoomed out part, nearest the shown part first (the window shows a part
    // no larger than the screen): what no worker has begun when the first
    // pass comes is then mostly what that pass does not draw. By distance
    // alone, the texts below the screen's height near the left came before
    // those right of the window's middle, which the first pass draws; the
    // first pass then laid those out on this thread. The frames choose
    // (every graphic of the canvas is asked, and a frame costs no measure of
    // strokes or text): a text left out is laid out when first drawn, as
    // any other.
    struct Near {
        bool pastTheScreen;
        double distance;
        std::shared_ptr<Graphic> graphic;
    };
    std::vector<Near> near;
    const auto& all = model->graphics();
    constexpr std::size_t kAhead = 8, kLines = 8;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The graphic a few places on asked of memory meanwhile (the
        // graphics were built on other threads, out of this one's caches).
        if (i + kAhead < all.size()) fnd::prefetch(all[i + kAhead].get(), kLines);
        const auto& g = all[i];
        if (!g) continue;
        const draw::Rect b = g->frame();
        if (!draw::intersectsRect(b, zoomOutShown)) continue;
        const bool past = !draw::intersectsRect(b, shown);
        const double distance =
            past ? std::max({shown.minX() - b.maxX(), b.minX() - shown.maxX(), shown.minY() - b.maxY(),
                             b.minY() - shown.maxY()})
                 : std::max(b.minX() - shown.minX(), b.minY() - shown.minY());
        near.push_back({past, distance, g});
    }
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        return a.pastTheScreen != b.pastTheScreen ? b.pastTheScreen : a.distance < b.distance;
    });
    std::vector<std::shared_ptr<Graphic>> graphics;
    graphics.reserve(near.size());
    for (Near& n : near) graphics.push_back(std::move(n.graphic));
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, kMostLayoutWorkers + 1) - 1;
    auto ahead = std::make_shared<TextAreaLayoutsAhead>(graphics, threads, kTextsWorthLayingOutAhead);
    if (ahead->textCount() == 0) return;
    layoutsAhead_ = ahead;
    handOverLayoutsAhead_ = true;
}

void ZDAbstractDocument::handOverLayoutsAheadBeforeFirstDisplay() {
    // The layouts go to their texts as the first display pass begins: of
    // the texts no worker has begun, only those the pass draws are laid out
    // then, the others when first used; the layouts of the texts it does not
    // draw are given after its pixels are on the screen: once the window
    // system has painted a window being shown (the window manager maps it
    // when it is ready, which may be many turns after its first pass), else
    // a turn after the one its display queues them in.
    fnd::RunLoop::main().performBeforeNextDisplay([this, weak = std::weak_ptr<TextAreaLayoutsAhead>(layoutsAhead_)] {
        auto layouts = weak.lock();
        if (!layouts) return;  // the document has gone
        const std::optional<draw::Rect> drawn = shownCanvasRect();
        if (!drawn) {
            layouts->finish();
            return;
        }
        textsGivenAtFirstDisplay_ = layouts->finish(*drawn);
        auto rest = [weak] {
            if (auto layouts = weak.lock()) {
                layouts->handOverTheRest();
                layOutLeftTextsStep(weak);
            }
        };
        const auto& controllers = windowControllers();
        kit::Window* window = controllers.empty() ? nullptr : controllers.front()->window();
        if (window && window->isVisible() && !window->hasPutDisplayOnScreen()) {
            window->performAfterDisplayIsOnScreen(rest);
            return;
        }
        fnd::RunLoop::main().performOnNextTurn([rest] { fnd::RunLoop::main().performOnNextTurn(rest); });
    });
}

void ZDAbstractDocument::layOutLeftTextsStep(const std::weak_ptr<TextAreaLayoutsAhead>& weak) {
    // The texts no worker began before the first pass (those a first Zoom
    // Out shows), laid out in idle turns of about 2 ms each, input first.
    constexpr auto kStep = std::chrono::microseconds(2000);
    auto layouts = weak.lock();
    if (!layouts) return;
    if (!kit::Application::inputIsWaiting()) {
        const auto end = std::chrono::steady_clock::now() + kStep;
        const auto more = [end] {
            return !kit::Application::inputIsWaiting() && std::chrono::steady_clock::now() < end;
        };
        if (layouts->layOutLeft(more) == 0) return;
    }
    fnd::RunLoop::main().performOnNextTurn([weak] { layOutLeftTextsStep(weak); }, fnd::DefaultRunLoopMode);
}

std::size_t ZDAbstractDocument::textsLeftToLayOutAhead() const {
    return layoutsAhead_ ? layoutsAhead_->leftCount() : 0;
}

std::optional<draw::Rect> ZDAbstractDocument::shownCanvasRect() const {
    std::optional<draw::Rect> shown;
    for (const auto& wc : windowControllers()) {
        auto* controller = dynamic_cast<DravelWindowController*>(wc.get());
        GraphicView* view = controller ? controller->graphicView() : nullptr;
        if (!view) return std::nullopt;
        const draw::Rect r = view->visibleRect();
        shown = shown ? draw::unionRect(*shown, r) : r;
    }
    return shown;
}

kit::WindowController* ZDAbstractDocument::makeNewWindowController() {
    // The document window comes from the "ZDDocument" storyboard; the factory
    // stands in for programs built without it.
    // Stencils get the stencil editor's variant of the window when it is there.
    std::unique_ptr<kit::WindowController> controller;
    // Tried in order: the palette variant for stencils, the ordinary window, then the installed
    // factory. Each later step runs only if the earlier ones gave nothing.
    if (isPalette() && kit::Storyboard::hasController("ZDDocument", "Palette Editor Window Controller"))
        controller = kit::Storyboard::instantiate<kit::WindowController>("ZDDocument", "Palette Editor Window Controller");
    if (!controller) controller = kit::Storyboard::instantiate<kit::WindowController>("ZDDocument", "Dravel Window Controller");
    if (!controller && gWindowControllerFactory) controller = gWindowControllerFactory(*this);
    if (!controller) return nullptr;
    // The raw pointer is taken before the move, which empties the unique_ptr. The document owns
    // the controller from then on, so callers must not delete the result.
    kit::WindowController* made = controller.get();
    addWindowController(std::move(controller));
    return made;
}
