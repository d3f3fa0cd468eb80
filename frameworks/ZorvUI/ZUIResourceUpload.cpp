/*
 * Runs a sheet that names a stencil file, previews it and sends it to the library, with the
 * delegate deciding what is allowed. The window is built once and reused: uploadResourceAtURL
 * resets it for a file, upload reads the file and starts the request, and finished either closes
 * the sheet or makes it ready for another try. The answer comes through a callback, so a shared
 * counter is raised on each new sheet, upload, cancel and on destruction, and an answer carrying
 * an older number is ignored.
 */
#include "ZorvUI/ZUIResourceUpload.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ZorvLibrary/ZLLibrary.h"
#include "foundation/Strings.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

std::string L(const char* key) { return fnd::localizedString(key); }

// Errors built here share one domain and code, so only their texts tell them apart.
fnd::Error uploadError(const std::string& description, const std::string& reason = {}) {
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError, description, reason);
}

}  // namespace

ZUIResourceUploadController::ZUIResourceUploadController(ZUIResourceUploadDelegate* delegate) : delegate_(delegate) {}

ZUIResourceUploadController::~ZUIResourceUploadController() {
    // Makes a pending answer stale before the sheet is taken down. The completion handler is not
    // called on this path.
    ++*generation_;
    if (window_ && window_->sheetParent()) window_->sheetParent()->endSheet(window_.get());
}

void ZUIResourceUploadController::loadWindow() {
    // Later calls keep the existing window, so the control pointers stay the same for the
    // controller's life.
    if (window_) return;
    window_ = std::make_unique<kit::Window>(draw::Rect(0, 0, 460, 250), kit::WindowStyle::Titled);
    window_->setTitle(L("Upload Stencil"));
    kit::View* content = window_->contentView();
    // The content view takes ownership of each control; the members are plain pointers that last
    // as long as window_.
    preview_ = content->addSubview(std::make_unique<kit::ImageView>(draw::Rect(20, 90, 140, 140)));
    preview_->setImageScaling(kit::ImageScaling::ProportionallyUpOrDown);
    content->addSubview(kit::TextField::labelWithString({176, 204, 264, 20}, L("Upload this stencil as:")));
    name_ = content->addSubview(std::make_unique<kit::TextField>(draw::Rect(176, 176, 264, 22)));
    status_ = content->addSubview(kit::TextField::labelWithString({176, 90, 264, 60}, ""));
    auto button = [&](draw::Rect frame, const char* title, const char* action) {
        auto b = content->addSubview(std::make_unique<kit::Button>(frame, L(title)));
        b->setTarget(this);
        // The action name must also be in actionTable, which maps it to the method.
        b->setAction(kit::Selector(action));
        return b;
    };
    upload_ = button({330, 16, 110, 28}, "Upload", "upload:");
    cancel_ = button({210, 16, 110, 28}, "Cancel", "cancel:");
    // Return presses Upload and Escape presses Cancel.
    upload_->setKeyEquivalent("\r");
    cancel_->setKeyEquivalent("\x1b");
}

bool ZUIResourceUploadController::isSheetShown() const { return window_ && window_->isVisible(); }

void ZUIResourceUploadController::present(const fnd::Error& error) {
    auto alert = kit::Alert::alertWithError(error);
    // An alert goes on the sheet while that is up, else on the window last passed in, else it runs
    // on its own.
    if (isSheetShown()) alert->beginSheetModalForWindow(window_.get(), [](kit::ModalResponse) {});
    else if (parent_) alert->beginSheetModalForWindow(parent_, [](kit::ModalResponse) {});
    else alert->runModal();
}

void ZUIResourceUploadController::uploadResourceAtURL(const std::string& url, kit::Window* window) {
    loadWindow();
    // Set before the check, so that a refusal can be shown on this window.
    parent_ = window;
    if (url.empty() || !delegate_ || !delegate_->supportsUploadingResourceAtURL(url)) {
        present(uploadError(L("This document can't be uploaded."), L("Only saved stencils can be uploaded.")));
        return;
    }
    url_ = url;
    uploading_ = false;
    // An answer to an upload from an earlier showing must not close or change this one.
    ++*generation_;
    name_->setStringValue(delegate_->validFilenameForUploading(fs::path(url).filename().string(), false));
    preview_->setImage(delegate_->previewImageForUploadAtURL(url));
    status_->setStringValue("");
    // A successful upload leaves both controls disabled, so they are enabled again for each
    // showing.
    upload_->setEnabled(true);
    name_->setEnabled(true);
    if (window) window->beginSheet(window_.get(), [](kit::ModalResponse) {});
    else window_->makeKeyAndOrderFront(nullptr);
}

void ZUIResourceUploadController::upload(kit::Object*) {
    if (uploading_ || url_.empty()) return;
    std::error_code ec;
    // With the error code this does not throw. A path that no longer exists counts as no directory
    // and is reported by the read below.
    if (fs::is_directory(url_, ec)) {
        present(uploadError(L("The stencil can't be uploaded."), L("Only stencils saved as a single file can be uploaded.")));
        return;
    }
    const std::string name = name_->stringValue();
    if (name.empty()) {
        present(uploadError(L("Enter a name for the stencil.")));
        return;
    }
    std::ifstream in(url_, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Catches a file that could not be opened; the failed stream keeps that state through the
    // copy.
    if (!in) {
        present(uploadError(L("The stencil can't be read."), url_));
        return;
    }
    ZLLibrarySearch library;
    if (!library.isAvailable()) {
        present(uploadError(L("No stencil library is set up."), L("Set the address of the stencil library first.")));
        return;
    }
    // Set only after every check has passed, so the early returns leave the sheet usable.
    uploading_ = true;
    upload_->setEnabled(false);
    name_->setEnabled(false);
    status_->setStringValue(L("Uploading\u2026"));
    // A weak pointer lets the callback find out that the controller is gone without touching it.
    std::weak_ptr<int> generation = generation_;
    // If the showing raised the counter to 1, this upload is number 2. A cancel makes it 3, and
    // the answer holding 2 is dropped.
    const int mine = ++*generation_;
    library.upload({name, bytes.str()}, [this, generation, mine](std::optional<fnd::Error> error) {
        auto g = generation.lock();
        // Has to come before any use of this, which may no longer exist.
        if (!g || *g != mine) return;  // cancelled, or the controller is gone
        finished(std::move(error));
    });
}

void ZUIResourceUploadController::finished(std::optional<fnd::Error> error) {
    // Cleared on failure as well, or upload would return at once on the next try.
    uploading_ = false;
    if (!error) {
        endSheet(false);
        return;
    }
    upload_->setEnabled(true);
    name_->setEnabled(true);
    status_->setStringValue(L("The upload failed."));
    fnd::Error e = uploadError(L("The stencil could not be uploaded."), error->localizedDescription);
    // Keeps the library's own error attached beneath the message shown to the user.
    e.withUnderlying(*error);
    present(e);
}

void ZUIResourceUploadController::cancel(kit::Object*) {
    ++*generation_;  // an answer still to come is dropped
    uploading_ = false;
    endSheet(true);
}

void ZUIResourceUploadController::endSheet(bool cancelled) {
    if (window_) {
        // There is no sheet parent when the window was shown on its own; orderOut hides it in that
        // case too.
        if (kit::Window* parent = window_->sheetParent()) parent->endSheet(window_.get());
        window_->orderOut(nullptr);
    }
    // Runs last, when the window is already down, so the handler can show another one.
    if (completion_) completion_(cancelled);
}

const kit::ActionTable& ZUIResourceUploadController::actionTable() const {
    using C = ZUIResourceUploadController;
    // Built on the first call and shared by all controllers. It extends the Responder's table, so
    // inherited actions still resolve.
    static const kit::ActionTable table =
        kit::ActionTable::of<C>(kit::Responder::actionTable(), {{"upload:", &C::upload}, {"cancel:", &C::cancel}});
    return table;
}
