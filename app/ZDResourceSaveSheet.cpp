/*
 * Asks for a name and a folder, then has the document save itself there and tells the caller
 * through one continuation whether that was cancelled. The constructor settles the variant, builds
 * the controls and lists the folders, each menu item carrying its full path as represented object.
 * A button reaches its handler through the action table; the handler takes the sheet down and ends
 * in finish, which for a save happens only once the document reports back. A refused name or a
 * declined replacement leaves the sheet up with the continuation still pending. The document is
 * held by plain pointer and must outlive the sheet.
 */
#include "app/ZDResourceSaveSheet.h"

#include <algorithm>
#include <filesystem>

#include "ZorvFoundation/ZFFileTypes.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDApplicationSupport.h"
#include "foundation/FileTypes.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

std::string L(const char* key) { return fnd::localizedString(key); }

// Replaces the first "%@" only and never scans the inserted value, so a name that itself contains
// "%@" comes out as typed. A format without the mark is returned unchanged.
std::string fill(std::string format, const std::string& value) {
    if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
    return format;
}

// Compares whole path components after links and ".." are resolved, not raw text:
// "/u/Stencils/Net/a" is below "/u/Stencils", while "/u/Stencils2/a" is not, though its text
// begins the same. The folder itself counts as below.
bool isBelow(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec), f = fs::weakly_canonical(folder, ec);
    auto [a, b] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return a == f.end();
}

// A directory can be a document in package form, which must not be offered as a place to save
// into. One whose type can't be told is taken for an ordinary folder.
bool isResourcePackage(const fs::path& p) {
    auto type = fnd::typeForFile(p.string(), true);
    if (!type.ok()) return false;
    for (const char* t : {fnd::TypeStencilPackage, fnd::TypeTemplatePackage, fnd::TypeDiagramStylePackage})
        if (fnd::typeConformsTo(*type, t)) return true;
    return fnd::typeConformsTo(*type, fnd::TypePackage);
}

// The type a moved resource is saved in: Visio templates and stencils become native ones.
std::string mappedType(const std::string& type) {
    // Tested by conformance rather than equality, so types derived from these are mapped too.
    // Anything that matches neither pair passes through unchanged.
    if (fnd::typeConformsTo(type, fnd::TypeVisioTemplate) || fnd::typeConformsTo(type, fnd::TypeVisioXMLTemplate))
        return fnd::TypeTemplate;
    if (fnd::typeConformsTo(type, fnd::TypeVisioStencil) || fnd::typeConformsTo(type, fnd::TypeVisioXMLStencil))
        return fnd::TypeStencil;
    return type;
}

}  // namespace

std::vector<std::string> ZDResourceSaveSheet::linkedResourceFolders() {
    std::vector<std::string> out;
    std::error_code ec;
    // Entries that are not strings are skipped before their value is read. With the error code, a
    // path that can't be examined is left out like a missing one instead of throwing.
    for (const auto& v : fnd::UserDefaults::standardUserDefaults().arrayForKey("ResourceFolders"))
        if (v.isString() && fs::is_directory(zd::expandTilde(v.stringValue()), ec))
            out.push_back(zd::expandTilde(v.stringValue()));
    return out;
}

bool ZDResourceSaveSheet::isResourceInKnownResourceLocation(const std::string& path) {
    if (path.empty()) return false;
    // The list is gathered anew on each call, so a folder linked or unlinked in the defaults
    // counts from the next question on.
    std::vector<std::string> known = {zd::userStencilsFolder(), zd::userTemplatesFolder()};
    for (const auto& f : linkedResourceFolders()) known.push_back(f);
    return std::any_of(known.begin(), known.end(), [&](const std::string& f) { return isBelow(path, f); });
}

ZDResourceSaveSheet::ZDResourceSaveSheet(ZDAbstractDocument& document, bool opening,
                                         std::function<void(bool)> continuation)
    : document_(&document), continuation_(std::move(continuation)) {
    build(opening);
}

ZDResourceSaveSheet::~ZDResourceSaveSheet() = default;

void ZDResourceSaveSheet::build(bool opening) {
    window_ = std::make_unique<kit::Window>(draw::Rect(0, 0, 460, 170), kit::WindowStyle::Titled);
    kit::View* content = window_->contentView();
    // An untitled document has no file to move, so it gets the save variant even though it lies in
    // no known folder. The labels and titles below follow this flag.
    move_ = !document_->fileURL().empty() && !isResourceInKnownResourceLocation(document_->fileURL());

    paneLabel_ = content->addSubview(kit::TextField::labelWithString(
        {20, 130, 420, 20}, L("This resource lies outside your resource folders. Move it there to edit it?")));
    paneLabel_->setHidden(!move_);
    title_ = content->addSubview(kit::TextField::labelWithString({20, 96, 80, 22}, L(move_ ? "Move as: " : "Save as: ")));
    // The suggestion leaves out the extension, since saving adds it again: "Flow.dvstencil" is
    // offered as "Flow". If no stem remains, the display name is used as it is.
    std::string name = fs::path(document_->displayName()).stem().string();
    if (name.empty()) name = document_->displayName();
    name_ = content->addSubview(std::make_unique<kit::TextField>(draw::Rect(100, 96, 340, 22), name));
    folders_ = content->addSubview(std::make_unique<kit::PopUpButton>(draw::Rect(100, 62, 340, 24)));
    auto button = [&](draw::Rect frame, const char* title, const char* action) {
        auto b = content->addSubview(std::make_unique<kit::Button>(frame, L(title)));
        b->setTarget(this);
        b->setAction(kit::Selector(action));
        return b;
    };
    save_ = button({330, 16, 110, 28}, move_ ? "Move and Edit" : "Save", "predeterminedSaveLocationSave:");
    cancel_ = button({210, 16, 110, 28}, move_ ? "Edit in Place" : "Cancel", "cancelPredeterminedSaveLocationSave:");
    abort_ = button({20, 16, 130, 28}, move_ ? "Edit Original" : "Don't Save", "abortPredeterminedSaveLocationSave:");
    abort_->setHidden(opening);
    // Escape answers as Cancel (or Edit in Place), Return as Save (or Move and
    // Edit); the sheet is titled for its question.
    cancel_->setKeyEquivalent("\x1b");
    save_->setKeyEquivalent("\r");
    // The name is typed over at once.
    window_->setInitialFirstResponder(name_);
    window_->setTitle(L(move_ ? "Move Resource" : "Save"));
    fillFolders();
}

void ZDResourceSaveSheet::fillFolders() {
    // The order of filling matters: the document's own save folder comes first and is the one
    // selected at the end. Its subfolders and then the linked folders follow, indented one step.
    folders_->removeAllItems();
    // Folders of the application and linked folders have images of their own.
    auto image = [](const char* name) { return kit::ImageRegistry::shared().render(name, {16, 16}); };
    const std::string saveFolder = document_->saveDirectory(nullptr);
    if (!saveFolder.empty()) {
        folders_->addItemWithTitle(fs::path(saveFolder).filename().string());
        folders_->lastItem()->setRepresentedObject(saveFolder);
        const std::string type = document_->fileType();
        for (const char* t : {fnd::TypeStencil, fnd::TypeStencilPackage, fnd::TypeTemplate, fnd::TypeTemplatePackage,
                              fnd::TypeDiagramStyle, fnd::TypeDiagramStylePackage})
            if (type == t) folders_->lastItem()->setImage(image("ResourceBrowserSidebarFolderTemplate"));
        std::vector<fs::path> sub;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(saveFolder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path& p = it->path();
            const bool hidden = !p.filename().empty() && p.filename().string()[0] == '.';
            // Plain files, hidden entries and packages are passed over. For a directory among them
            // the descent is stopped as well, or the folders inside a package or a hidden folder
            // would still turn up in the menu.
            if (!it->is_directory(ec) || hidden || isResourcePackage(p)) {
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            sub.push_back(p);
        }
        for (const auto& p : sub) {
            folders_->addItemWithTitle(p.filename().string());
            folders_->lastItem()->setRepresentedObject(p.string());
            // Every depth gets the same indentation, so a folder two levels down looks like a
            // direct child; the represented path tells them apart.
            folders_->lastItem()->setIndentationLevel(1);
            folders_->lastItem()->setImage(image("ResourceBrowserSidebarFolderTemplate"));
        }
    }
    for (const auto& f : linkedResourceFolders()) {
        folders_->addItemWithTitle(fs::path(f).filename().string());
        folders_->lastItem()->setRepresentedObject(f);
        folders_->lastItem()->setIndentationLevel(1);
        folders_->lastItem()->setImage(image("ZUIAddLinkedFolderTemplate"));
    }
    // With fewer than two entries there is nothing to choose, so the menu is shown disabled; a
    // single folder is still selected and used.
    folders_->setEnabled(folders_->numberOfItems() >= 2);
    if (folders_->numberOfItems() > 0) folders_->selectItemAtIndex(0);
}

void ZDResourceSaveSheet::show() {
    kit::Window* parent = document_->windowForSheet();
    // Without a parent window the sheet is not begun and shown_ stays false. The button actions
    // still work, because endSheet then has no parent to detach from.
    if (!parent) return;
    shown_ = true;
    parent->beginSheet(window_.get(), [](kit::ModalResponse) {});
    if (window_->firstResponder() != name_) window_->makeFirstResponder(name_);
    name_->selectText(nullptr);
}

void ZDResourceSaveSheet::endSheet() {
    if (shown_) {
        if (kit::Window* parent = window_->sheetParent()) parent->endSheet(window_.get());
        shown_ = false;
    }
    window_->orderOut(nullptr);
}

void ZDResourceSaveSheet::finish(bool cancelled) {
    // The continuation is taken out of the member before it is called, so a second finish, even
    // one made from inside the call, finds nothing to run. No member is touched after the call.
    auto continuation = std::move(continuation_);
    continuation_ = nullptr;
    if (continuation) continuation(cancelled);
}

void ZDResourceSaveSheet::predeterminedSaveLocationSave(kit::Object*) {
    kit::MenuItem* item = folders_->selectedItem();
    // The pointer form of any_cast gives null instead of throwing when the item carries no string,
    // so an empty menu and an item without a path end in the same error.
    const std::string* folder = item ? std::any_cast<std::string>(&item->representedObject()) : nullptr;
    if (!folder) {
        document_->presentError(fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError,
                                           L("Choose a folder for the resource.")));
        // Nothing was written: a close waiting for this save must keep the
        // document and its changes.
        endSheet();
        finish(true);
        return;
    }
    // The name is one file name in the chosen folder: a path or an empty
    // name would put the file somewhere else or nowhere.
    const std::string name = name_->stringValue();
    // The test for ".." looks anywhere in the name, so "a..b" is refused as well as "..".
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        name.find('\0') != std::string::npos) {
        kit::Alert alert;
        alert.setMessageText(name.empty() ? L("Enter a name for the resource.")
                                          : fill(L("The name \"%@\" can't be used."), name));
        alert.setInformativeText(L("Names may not be empty or contain \"/\" or \"..\"."));
        alert.addButtonWithTitle(L("OK"));
        alert.runModal();
        return;  // back to the sheet
    }
    const std::string extension = document_->fileNameExtensionForType(document_->fileType(), kit::SaveOperation::SaveTo);
    const std::string fileName = name + (extension.empty() ? "" : "." + extension);
    const std::string destination = (fs::path(*folder) / fileName).string();
    std::error_code ec;
    // The status of the entry itself is asked for, without following links, so a link whose target
    // is gone also counts as existing and brings up the question.
    if (fs::exists(fs::symlink_status(destination, ec))) {
        kit::Alert alert;
        alert.setMessageText(fill(L("\"%@\" already exists. Do you want to replace it?"), name_->stringValue()));
        alert.setInformativeText(fill(L("A file or folder with the same name already exists in %@. Replacing it will "
                                        "overwrite its current contents."),
                                      fs::path(*folder).filename().string()));
        alert.addButtonWithTitle(L("Replace"));
        alert.addButtonWithTitle(L("Cancel"));
        if (alert.runModal() != kit::AlertFirstButtonReturn) return;  // back to the sheet
    }
    endSheet();
    saveTo(destination);
}

void ZDResourceSaveSheet::saveTo(const std::string& destination) {
    // The original path is read before the save starts, because the completion needs the old
    // location after the document has been saved elsewhere.
    const std::string original = document_->fileURL();
    const bool moving = !original.empty() && !isResourceInKnownResourceLocation(original);
    const std::string type = moving ? mappedType(document_->fileType()) : document_->fileType();
    ZDAbstractDocument* doc = document_;
    const bool moveVariant = move_;
    // The completion uses this sheet, so the sheet must stay alive until the document has called
    // back.
    doc->saveToURL(destination, type, kit::SaveOperation::SaveAs,
                   [this, doc, original, destination, moving, moveVariant](std::optional<fnd::Error> error) {
                       if (error) {
                           doc->presentError(*error);
                       } else if (moving && moveVariant && original != destination) {
                           move_ = false;
                           std::error_code ec;
                           // A package is a directory, hence the recursive removal. If it fails
                           // the save still counts as done and the original stays where it was.
                           fs::remove_all(original, ec);
                       }
                       // A failed save counts as not done: a close waiting for it keeps the document.
                       finish(error.has_value());
                   });
}

void ZDResourceSaveSheet::cancelPredeterminedSaveLocationSave(kit::Object*) {
    endSheet();
    const std::string url = document_->fileURL();
    // A document whose file extension is not a native one is detached from that file, so it goes
    // on as an untitled document. A native file keeps its path.
    if (!url.empty() && !isNativeDocumentType(ZFUTIForFileExtensionPreferringNative(fnd::pathExtension(url))))
        document_->setFileURL("");
    finish(true);
}

void ZDResourceSaveSheet::abortPredeterminedSaveLocationSave(kit::Object*) {
    endSheet();
    const std::string url = document_->fileURL();
    if (!url.empty() && !isNativeDocumentType(ZFUTIForFileExtensionPreferringNative(fnd::pathExtension(url))))
        document_->setFileURL("");
    // The steps are those of cancelling; the difference is the false given here, which tells the
    // waiting caller to go on although this sheet saved nothing.
    finish(false);
}

const kit::ActionTable& ZDResourceSaveSheet::actionTable() const {
    using S = ZDResourceSaveSheet;
    // The names must match the action strings given to the buttons in build. Passing the
    // responder's own table keeps the inherited actions reachable. The table is built once and
    // shared by all sheets.
    static const kit::ActionTable table = kit::ActionTable::of<S>(
        kit::Responder::actionTable(), {{"predeterminedSaveLocationSave:", &S::predeterminedSaveLocationSave},
                                        {"cancelPredeterminedSaveLocationSave:", &S::cancelPredeterminedSaveLocationSave},
                                        {"abortPredeterminedSaveLocationSave:", &S::abortPredeterminedSaveLocationSave}});
    return table;
}
