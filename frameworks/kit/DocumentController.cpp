/*
 * Keeps the open documents alive in one list and turns paths, autosaved copies or nothing at all
 * into new entries of it. Paths are normalized first, so one file spelled two ways finds one
 * document. A type picks a factory, the factory's document reads the contents, and the document
 * then joins the list before its windows are made. Results of an open are handed back through the
 * run loop, while making a document answers at once. The recent list is not cached here: each use
 * reads it from the user defaults, and changes are written back whole.
 */
#include "kit/DocumentController.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/Files.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/AutosaveClaims.h"
#include "kit/DialogSupport.h"
#include "kit/Document.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace fs = std::filesystem;

namespace kit {

namespace {
constexpr const char* kRecentDocumentsKey = "RecentDocuments";

// Lives for the process: the documents' windows must not be torn down by the
// exit handlers, after Qt's own state is gone.
std::unique_ptr<DocumentController>& sharedSlot() {
    static auto* s = new std::unique_ptr<DocumentController>;
    return *s;
}

// An absolute, lexically normal path without a trailing slash (file: URLs accepted).
std::string normalized(const std::string& pathOrURL) {
    std::string p = pathOrURL;
    if (p.rfind("file://", 0) == 0) p = p.substr(7);
    if (p.empty()) return p;
    fs::path fp(p);
    std::error_code ec;
    // A relative path is tied to the current directory now, so that the stored form keeps its
    // meaning if the directory changes later.
    if (fp.is_relative()) fp = fs::absolute(fp, ec);
    std::string s = fp.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    // The loop above stops at one character, so the root stays "/" and does not become empty.
    return s;
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// Each entry in types has an entry in factories, since registration fills both. The vector is
// needed beside the map because the order of registration decides the default type and which
// conforming type wins. A null defaults pointer stands for the standard user defaults; the pointer
// is not owned.
struct DocumentController::Impl {
    std::vector<std::shared_ptr<Document>> documents;
    std::vector<std::string> types;
    std::map<std::string, DocumentFactory> factories;
    std::string defaultType;
    fnd::UserDefaults* defaults = nullptr;
    double autosaveDelay = 0;
};

DocumentController::DocumentController() : d_(std::make_unique<Impl>()) { installDocumentHooks(); }
// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Impl.
DocumentController::~DocumentController() = default;

DocumentController& DocumentController::shared() {
    auto& s = sharedSlot();
    // Made on first use, so an application that wants its own subclass has to call setShared
    // before anything asks for the shared controller.
    if (!s) s = std::make_unique<DocumentController>();
    return *s;
}
// The controller held before is destroyed by this assignment, and references obtained from
// shared() until then dangle.
void DocumentController::setShared(std::unique_ptr<DocumentController> controller) { sharedSlot() = std::move(controller); }

// ---- documents ------------------------------------------------------------------------------

const std::vector<std::shared_ptr<Document>>& DocumentController::documents() const { return d_->documents; }

void DocumentController::addDocument(std::shared_ptr<Document> document) {
    if (!document) return;
    auto& v = d_->documents;
    // Identity is the pointer, not the file. A document added twice keeps its first place, and so
    // is released by a single removal.
    if (std::find(v.begin(), v.end(), document) == v.end()) v.push_back(std::move(document));
}

void DocumentController::removeDocument(Document* document) {
    auto& v = d_->documents;
    auto it = std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == document; });
    if (it == v.end()) return;
    // Released in a later turn: the document may be in the middle of closing itself.
    std::shared_ptr<Document> gone = std::move(*it);
    // The slot is already empty here, its reference having moved to gone, so erasing it destroys
    // no document.
    v.erase(it);
    // The closure does nothing when run; it exists to own a reference that outlasts this call and
    // the caller's frames.
    dialogs::later([gone] {});
}

Document* DocumentController::documentForWindow(const Window* window) const {
    if (!window) return nullptr;
    WindowController* wc = window->windowController();
    return wc ? wc->document() : nullptr;
}

Document* DocumentController::currentDocument() const {
    auto& app = Application::shared();
    if (Document* d = documentForWindow(app.mainWindow())) return d;
    return nullptr;
}

// The argument is only compared with the stored pointers and not dereferenced, so callers can use
// this to ask whether a pointer they kept still names an open document.
bool DocumentController::hasDocument(const Document* document) const {
    return std::any_of(d_->documents.begin(), d_->documents.end(),
                       [document](const auto& d) { return d.get() == document; });
}

Document* DocumentController::documentForURL(const std::string& path) const {
    // Both sides of the comparison are normalized: "/a/./b" finds a document whose file is "/a/b".
    // Untitled documents have an empty file URL and are passed over, so they never match.
    const std::string want = normalized(path);
    if (want.empty()) return nullptr;
    for (auto& d : d_->documents)
        if (!d->fileURL().empty() && normalized(d->fileURL()) == want) return d.get();
    return nullptr;
}

bool DocumentController::hasEditedDocuments() const {
    return std::any_of(d_->documents.begin(), d_->documents.end(), [](auto& d) { return d->isDocumentEdited(); });
}

// ---- types -----------------------------------------------------------------------------------

void DocumentController::registerDocumentClass(const std::string& type, DocumentFactory factory) {
    // Registering a type again replaces its factory but keeps its place in the order, so the
    // default type and the conformance search are not disturbed.
    if (std::find(d_->types.begin(), d_->types.end(), type) == d_->types.end()) d_->types.push_back(type);
    d_->factories[type] = std::move(factory);
}
const std::vector<std::string>& DocumentController::documentTypes() const { return d_->types; }
std::string DocumentController::defaultType() const {
    if (!d_->defaultType.empty()) return d_->defaultType;
    return d_->types.empty() ? std::string() : d_->types.front();
}
// The type is not checked against the registered ones; one without a factory shows up as an error
// when an untitled document is made.
void DocumentController::setDefaultType(std::string type) { d_->defaultType = std::move(type); }

DocumentController::DocumentFactory DocumentController::documentClassForType(const std::string& type) const {
    // An exact match wins over conformance. Otherwise the registered types are tried in order: if
    // A was registered before B and the type conforms to both, A's factory is used. Specific types
    // should therefore be registered before the general ones they conform to.
    if (auto it = d_->factories.find(type); it != d_->factories.end()) return it->second;
    for (const auto& t : d_->types)
        if (fnd::typeConformsTo(type, t)) return d_->factories.at(t);
    // An empty function, which callers must test before calling, since calling it would throw.
    return {};
}

fnd::Result<std::string> DocumentController::typeForContentsOfURL(const std::string& path) {
    return fnd::typeForFile(path, true);
}

// ---- opening and making -------------------------------------------------------------------------

void DocumentController::openDocumentWithContentsOfURL(const std::string& pathOrURL, bool display,
                                                       OpenCompletion completion) {
    // Each way out of this method goes through finish once, so the completion has one timing for
    // success and failure: it runs after the caller's own code has gone on. The document is
    // captured by value and stays alive until then. An empty completion is allowed.
    auto finish = [completion](std::shared_ptr<Document> doc, bool already, std::optional<fnd::Error> err) {
        dialogs::later([completion, doc, already, err] {
            if (completion) completion(doc, already, err);
        });
    };
    const std::string path = normalized(pathOrURL);
    // Tested before anything touches the disk: the open document may hold edits, and reading its
    // file again would make a second document for the same path. This way out does not move the
    // file up in the recent documents.
    if (Document* open = documentForURL(path)) {
        if (display) open->showWindows();
        // shared_from_this needs an existing shared owner, which the documents list provides.
        finish(open->shared_from_this(), true, std::nullopt);
        return;
    }
    // A save cut short may have left the previous contents beside the path.
    Document::recoverInterruptedSave(path);
    // Comes after the recovery because both the type and the contents are taken from the path, and
    // should see the file as the recovery leaves it.
    auto type = typeForContentsOfURL(path);
    if (!type) {
        finish(nullptr, false, type.error());
        return;
    }
    auto made = makeDocumentWithContentsOfURL(path, *type);
    if (!made) {
        finish(nullptr, false, made.error());
        return;
    }
    std::shared_ptr<Document> doc = *made;
    // Only a document that was read successfully gets this far, so failures leave the list and the
    // recent documents unchanged. It is added before its windows are made, so code run while they
    // are built already finds it through hasDocument and documentForURL.
    addDocument(doc);
    noteNewRecentDocument(*doc);
    if (display) {
        doc->makeWindowControllers();
        doc->showWindows();
    }
    finish(doc, false, std::nullopt);
}

fnd::Result<std::shared_ptr<Document>> DocumentController::makeDocumentWithContentsOfURL(const std::string& path,
                                                                                        const std::string& type) {
    // Builds the document without adding it or making windows; the caller does both. On failure
    // the half-made document is dropped with its last reference.
    DocumentFactory factory = documentClassForType(type);
    if (!factory)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                          "The document “" + baseName(path) + "” could not be opened.",
                          "Files of this type cannot be opened.");
    std::shared_ptr<Document> doc = factory();
    if (!doc)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                          "The document “" + baseName(path) + "” could not be opened.");
    // Type and URL are set before the read, so the document's reading code can already ask for
    // them.
    doc->setFileType(type);
    doc->setFileURL(path);
    fnd::Status st = doc->readFromURL(path, type);
    if (!st) return st.error();
    std::error_code ec;
    auto t = fs::last_write_time(path, ec);
    // A failure to get the time does not fail the opening; the document merely goes without a
    // modification date.
    if (!ec) {
        // The file clock has its own epoch, so the time is moved to the system clock first, which
        // counts from 1970. The duration in double keeps fractions: a file written 1.5 seconds
        // after that epoch gives 1.5.
        auto sys = std::chrono::file_clock::to_sys(t);
        doc->setFileModificationDate(fnd::Date::fromUnixTime(
            std::chrono::duration<double>(sys.time_since_epoch()).count()));
    }
    doc->noteFileOnDisk();
    // Comes after the read, so changes counted while the contents were being set up do not leave a
    // freshly opened document marked as edited.
    doc->updateChangeCount(ChangeCleared);
    return doc;
}

fnd::Result<std::shared_ptr<Document>> DocumentController::makeDocumentForURL(const std::string& documentPath,
                                                                             const std::string& contentsPath,
                                                                             const std::string& type) {
    // Contents and identity come from different places here: the text is read from contentsPath,
    // while the document is to be saved to documentPath. The change count is left alone, since
    // only the caller knows whether the contents differ from the file.
    DocumentFactory factory = documentClassForType(type);
    std::shared_ptr<Document> doc = factory ? factory() : nullptr;
    if (!doc)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                          "The document “" + baseName(documentPath.empty() ? contentsPath : documentPath) +
                              "” could not be opened.",
                          "Files of this type cannot be opened.");
    doc->setFileType(type);
    fnd::Status st = doc->readFromURL(contentsPath, type);
    if (!st) return st.error();
    // Set again after the read, so the type given by the caller stands whatever the read did to
    // it.
    doc->setFileType(type);
    // Assigned only after the read, unlike in makeDocumentWithContentsOfURL, because the contents
    // did not come from this path.
    doc->setFileURL(documentPath);
    if (!documentPath.empty()) {
        std::error_code ec;
        // The time is that of the user's own file, not of the copy that was read. An untitled
        // document has no such file and skips this whole block.
        auto t = fs::last_write_time(documentPath, ec);
        if (!ec) {
            auto sys = std::chrono::file_clock::to_sys(t);
            doc->setFileModificationDate(
                fnd::Date::fromUnixTime(std::chrono::duration<double>(sys.time_since_epoch()).count()));
        }
        // Not the file as it is now: it may have been changed while the program was not running.
        doc->noteFileOnDiskFromAutosaveRecord(contentsPath);
    }
    // Actions registered while reading would otherwise let the user undo the loading itself.
    doc->undoManager()->removeAllActions();
    return doc;
}

fnd::Result<std::shared_ptr<Document>> DocumentController::makeUntitledDocumentOfType(const std::string& type) {
    DocumentFactory factory = documentClassForType(type);
    std::shared_ptr<Document> doc = factory ? factory() : nullptr;
    if (!doc)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError, "A new document could not be made.",
                          "No document class handles the type " + type + ".");
    doc->setFileType(type);
    return doc;
}

fnd::Result<std::shared_ptr<Document>> DocumentController::openUntitledDocumentAndDisplay(bool display) {
    // With no type registered there is no factory to find, and the error from the call is passed
    // up without touching the list.
    auto made = makeUntitledDocumentOfType(defaultType());
    if (!made) return made;
    std::shared_ptr<Document> doc = *made;
    addDocument(doc);
    if (display) {
        doc->makeWindowControllers();
        doc->showWindows();
    }
    return doc;
}

long DocumentController::runModalOpenPanel(OpenPanel& panel, const std::vector<std::string>& types) {
    panel.setAllowedFileTypes(types);
    return panel.runModal();
}

std::vector<std::string> DocumentController::URLsFromRunningOpenPanel() {
    auto panel = OpenPanel::openPanel();
    panel->setAllowsMultipleSelection(true);
    // Any answer other than OK gives an empty list, so callers can loop over the result without a
    // separate test for cancelling.
    if (runModalOpenPanel(*panel, d_->types) != ModalResponseOK) return {};
    return panel->URLs();
}

// ---- recent documents ----------------------------------------------------------------------------

void DocumentController::setUserDefaults(fnd::UserDefaults* defaults) { d_->defaults = defaults; }

namespace {

// File names are bytes: one that is not UTF-8 (a Latin-1 name from another
// system) is kept in the settings as a file URL with its bytes escaped, as
// the desktop's own list of recent files keeps it; UTF-8 paths stay plain.
std::string storedFormOfPath(const std::string& path) {
    if (fnd::isValidUTF8(path)) return path;
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    // The byte has to be unsigned: as a signed char 0xE9 would be negative, failing the 0x80 test
    // and giving a bad index into hex. Here it becomes "%E9", from 14 and 9. The percent sign is
    // escaped too, as "%25", so that decoding cannot mistake a literal one for an escape.
    for (unsigned char c : path) {
        if (c >= 0x80 || c == '%' || c < 0x20) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string pathOfStoredForm(const std::string& stored) {
    // The prefix is enough to tell the two forms apart, because plain entries are absolute paths
    // and start with "/".
    return stored.rfind("file://", 0) == 0 ? fnd::pathOfFileURL(stored) : stored;
}

}  // namespace

std::vector<std::string> DocumentController::recentDocumentURLs() const {
    fnd::UserDefaults& ud = d_->defaults ? *d_->defaults : fnd::UserDefaults::standardUserDefaults();
    std::vector<std::string> out;
    // Entries that are not strings, are empty or decode to nothing are left out, so the result can
    // be shorter than the stored array. The order is kept.
    for (const auto& v : ud.arrayForKey(kRecentDocumentsKey))
        if (v.isString() && !v.stringValue().empty())
            if (std::string path = pathOfStoredForm(v.stringValue()); !path.empty()) out.push_back(path);
    return out;
}

void DocumentController::noteNewRecentDocumentURL(const std::string& pathOrURL) {
    const std::string path = normalized(pathOrURL);
    if (path.empty()) return;
    std::vector<std::string> list = recentDocumentURLs();
    // Removing before inserting keeps each path once and moves a reopened one to the front: noting
    // C in A, B, C gives C, A, B, and with a limit of 2 then C, A. The comparison is exact, hence
    // the normalizing above.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    // The list is cut to the limit only here. A lowered limit takes effect when the next document
    // is noted, and a limit of 0 leaves the list empty.
    if (list.size() > std::size_t(maximumRecentDocumentCount())) list.resize(std::size_t(maximumRecentDocumentCount()));
    fnd::Array arr;
    for (auto& p : list) arr.emplace_back(storedFormOfPath(p));
    fnd::UserDefaults& ud = d_->defaults ? *d_->defaults : fnd::UserDefaults::standardUserDefaults();
    ud.setObject(kRecentDocumentsKey, fnd::Value(std::move(arr)));
}

void DocumentController::noteNewRecentDocument(Document& document) {
    if (!document.fileURL().empty()) noteNewRecentDocumentURL(document.fileURL());
}

int DocumentController::maximumRecentDocumentCount() const {
    // GTK's settings files: the user's, for GTK 3 then 4; -1 or none means the default.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An XDG_CONFIG_HOME that is set but empty counts as unset.
    fs::path base = config && *config ? fs::path(config) : fs::path(home ? home : "") / ".config";
    for (const char* folder : {"gtk-3.0", "gtk-4.0"}) {
        std::ifstream in(base / folder / "settings.ini");
        std::string line;
        while (std::getline(in, line)) {
            // Lines without "=", such as section headings, are passed over. A commented-out
            // setting does not match either, since "#" stays part of its key.
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = line.substr(0, eq);
            key.erase(std::remove_if(key.begin(), key.end(), ::isspace), key.end());
            if (key != "gtk-recent-files-limit") continue;
            try {
                // "gtk-recent-files-limit = 25" gives 25, as stol skips the leading blank, and 500
                // is capped at 100. Text that is not a number, or one too large for long, makes
                // stol throw and ends in the default.
                long n = std::stol(line.substr(eq + 1));
                if (n >= 0) return int(std::min(n, 100L));
            } catch (...) {
            }
            // The first file that has the key decides, even if its value is unusable; the GTK 4
            // file is read only when the GTK 3 one lacks the key.
            return 10;
        }
    }
    return 10;
}

void DocumentController::removeRecentDocumentURL(const std::string& pathOrURL) {
    const std::string path = normalized(pathOrURL);
    std::vector<std::string> list = recentDocumentURLs();
    auto end = std::remove(list.begin(), list.end(), path);
    // A path that is not listed returns before the defaults are written.
    if (end == list.end()) return;
    list.erase(end, list.end());
    fnd::Array arr;
    for (auto& p : list) arr.emplace_back(storedFormOfPath(p));
    fnd::UserDefaults& ud = d_->defaults ? *d_->defaults : fnd::UserDefaults::standardUserDefaults();
    ud.setObject(kRecentDocumentsKey, fnd::Value(std::move(arr)));
}

void DocumentController::updateRecentDocumentsMenu(Menu& menu) {
    menu.removeAllItems();
    const std::vector<std::string> paths = recentDocumentURLs();
    for (const std::string& path : paths) {
        const std::string name = baseName(path);
        std::string title = name;
        // The count includes the path itself, hence more than one. For "/a/notes.txt" and
        // "/b/notes.txt" the titles become "notes.txt — a" and "notes.txt — b".
        const bool alike = std::count_if(paths.begin(), paths.end(),
                                         [&](const std::string& p) { return baseName(p) == name; }) > 1;
        if (alike) title += " \u2014 " + baseName(fs::path(path).parent_path().string());
        MenuItem* item = menu.addItem(title, Selector("openRecentDocument:"));
        // openRecentDocument reads this back with any_cast, which matches the exact type only, so
        // it has to stay a std::string.
        item->setRepresentedObject(path);
        item->setToolTip(path);
    }
    if (menu.numberOfItems() > 0) menu.addSeparator();
    menu.addItem(fnd::localizedString("Clear Menu", "MainMenu", nullptr, "Clear Menu"), Selector("clearRecentDocuments:"));
}

void DocumentController::openRecentDocument(Object* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    // The pointer form of any_cast answers null on a mismatch instead of throwing, so a sender
    // that is no menu item, or an item without a path, is ignored.
    const std::string* path = item ? std::any_cast<std::string>(&item->representedObject()) : nullptr;
    if (!path || path->empty()) return;
    std::error_code ec;
    if (!fs::exists(*path, ec)) {
        removeRecentDocumentURL(*path);
        presentError(fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadNoSuchFileError,
                                "The document \u201c" + baseName(*path) + "\u201d could not be opened.",
                                "It is no longer at " + *path +
                                    ": it was moved, renamed or deleted. It has been removed from Open Recent."));
        return;
    }
    // path points into the menu item's represented object. The copy frees the opening from the
    // life of that item, whose menu is emptied whenever updateRecentDocumentsMenu runs.
    const std::string chosen = *path;
    // The callback runs in a later turn and uses this, so the controller must still exist then.
    openDocumentWithContentsOfURL(chosen, true, [this](std::shared_ptr<Document>, bool, std::optional<fnd::Error> err) {
        if (err) presentError(*err);
    });
}

void DocumentController::clearRecentDocuments(Object*) {
    fnd::UserDefaults& ud = d_->defaults ? *d_->defaults : fnd::UserDefaults::standardUserDefaults();
    ud.removeObjectForKey(kRecentDocumentsKey);
}

// ---- closing ----------------------------------------------------------------------------------------

namespace {
// Handles one document and continues from its answer, carrying the position in the closure, so it
// works whether canCloseDocument answers at once or after a dialog. The first refusal ends the
// chain: if the second of three says no, the first is already closed, the second and third stay
// open, and completion gets false. An empty list gives true.
void closeNext(std::shared_ptr<std::vector<std::shared_ptr<Document>>> docs, std::size_t i,
               std::function<void(bool)> completion) {
    if (i >= docs->size()) {
        if (completion) completion(true);
        return;
    }
    std::shared_ptr<Document> doc = (*docs)[i];
    doc->canCloseDocument([docs, i, doc, completion](bool ok) {
        if (!ok) {
            if (completion) completion(false);
            return;
        }
        doc->close();
        closeNext(docs, i + 1, completion);
    });
}
}  // namespace

void DocumentController::closeAllDocuments(std::function<void(bool)> completion) {
    // A copy of the list, because closing can remove documents from the original and would shift
    // the indexes. It also keeps them alive during the review; a document opened meanwhile is not
    // asked.
    auto docs = std::make_shared<std::vector<std::shared_ptr<Document>>>(d_->documents);
    closeNext(docs, 0, std::move(completion));
}

void DocumentController::reviewUnsavedDocuments(std::function<void(bool)> completion) {
    if (!hasEditedDocuments()) {
        if (completion) completion(true);
        return;
    }
    closeAllDocuments(std::move(completion));
}

double DocumentController::autosavingDelay() const { return d_->autosaveDelay; }
void DocumentController::setAutosavingDelay(double s) { d_->autosaveDelay = s; }

std::vector<DocumentController::AutosavedCopy> DocumentController::autosavedCopies() const {
    std::vector<AutosavedCopy> out;
    const std::string folder = Document::autosaveFolder();
    std::error_code ec;
    std::vector<std::string> names;
    // A missing or unreadable folder sets ec and ends the loop, which simply means fewer copies or
    // none.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.') names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the copies come back in the same order each
    // time.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const std::string contents = folder + "/" + name;
        auto record = fnd::readPropertyListFile(Document::autosaveRecordPath(contents));
        // A copy without its record was cut short while being written.
        if (!record.ok() || !record->isDictionary()) continue;
        AutosavedCopy copy{contents, (*record)["FileURL"].stringValue(),
                           (*record)["FileType"].stringValue()};
        // Without a type no factory could be chosen. An empty file URL is accepted, as it marks an
        // untitled document.
        if (copy.type.empty()) continue;
        // Open already in this run (its own autosave): not a leftover.
        bool open = false;
        for (const auto& d : d_->documents)
            if (d->autosavedContentsFileURL() == contents) open = true;
        // Another running instance (on another display) has it open.
        if (!open && autosaveclaims::heldElsewhere(contents)) open = true;
        if (!open) out.push_back(std::move(copy));
    }
    return out;
}

std::vector<std::shared_ptr<Document>> DocumentController::reopenAutosavedDocuments(bool display) {
    std::vector<std::shared_ptr<Document>> reopened;
    // Once a copy is claimed, each way of giving it up must release the claim before continuing,
    // while a reopened document keeps it. One failing copy does not stop the others.
    for (const auto& copy : autosavedCopies()) {
        // Taken first, so two instances starting together never both reopen it;
        // one that went meanwhile was saved or given up by its instance.
        if (!autosaveclaims::claim(copy.contentsPath)) continue;
        std::error_code ec;
        // Looked for again although autosavedCopies has just read it: the list was made before the
        // claim, and the record may have gone in between.
        if (!fs::exists(Document::autosaveRecordPath(copy.contentsPath), ec)) {
            autosaveclaims::release(copy.contentsPath, false);
            continue;
        }
        if (!copy.documentPath.empty()) {
            Document::recoverInterruptedSave(copy.documentPath);
            // The file is open already (a second window on it would lose one side's edits).
            if (documentForURL(copy.documentPath)) {
                autosaveclaims::release(copy.contentsPath, false);
                continue;
            }
        }
        auto made = makeDocumentForURL(copy.documentPath, copy.contentsPath, copy.type);
        if (!made) {
            autosaveclaims::release(copy.contentsPath, false);
            // Logged and not presented, so that no modal alert holds up the remaining copies.
            fnd::logf("The autosaved copy \"%s\" could not be reopened: %s", copy.contentsPath.c_str(),
                      made.error().message().c_str());
            continue;
        }
        std::shared_ptr<Document> doc = *made;
        // Edited (its changes are not in its file) and already autosaved.
        doc->setAutosavedContentsFileURL(copy.contentsPath);
        // The order matters: clearing drops whatever the read counted, the change then makes the
        // document edited, and the autosave mark comes last so that it covers that change.
        doc->updateChangeCount(ChangeCleared);
        doc->updateChangeCount(ChangeDone | ChangeDiscardable);
        doc->updateChangeCount(ChangeAutosaved);
        // The document already carries its copy's path, so from here on autosavedCopies skips that
        // copy as open. Reopening does not add the file to the recent documents.
        addDocument(doc);
        if (display) {
            doc->makeWindowControllers();
            doc->showWindows();
        }
        reopened.push_back(doc);
    }
    return reopened;
}

void DocumentController::presentError(const fnd::Error& error) {
    // Cancelling was the user's own choice and needs no message.
    if (error.isUserCancelled()) return;
    Alert::alertWithError(error)->runModal();
}

// ---- actions ------------------------------------------------------------------------------------------

void DocumentController::newDocument(Object*) {
    auto r = openUntitledDocumentAndDisplay(true);
    if (!r) presentError(r.error());
}

void DocumentController::openDocument(Object*) {
    // Each chosen file is opened on its own, so one that fails gets its own alert and the rest
    // still open.
    for (const auto& url : URLsFromRunningOpenPanel())
        openDocumentWithContentsOfURL(url, true, [this](std::shared_ptr<Document>, bool, std::optional<fnd::Error> err) {
            if (err) presentError(*err);
        });
}

const ActionTable& DocumentController::actionTable() const {
    // Built once and chained to the Responder's table. The names must match the selectors given to
    // the menu items in updateRecentDocumentsMenu.
    static const ActionTable table = ActionTable::of<DocumentController>(
        Responder::actionTable(), {{"newDocument:", &DocumentController::newDocument},
                                   {"openDocument:", &DocumentController::openDocument},
                                   {"clearRecentDocuments:", &DocumentController::clearRecentDocuments},
                                   {"openRecentDocument:", &DocumentController::openRecentDocument}});
    return table;
}

bool DocumentController::validateUserInterfaceItem(const UserInterfaceItem& item) {
    static const Selector clear("clearRecentDocuments:");
    // Asks for the filtered list, so stored entries that yield no path do not keep "Clear Menu"
    // enabled.
    if (item.action() == clear) return !recentDocumentURLs().empty();
    return Responder::validateUserInterfaceItem(item);
}

}  // namespace kit
