/*
 * Ties a window to its controller and document, from lazy loading to closing. The first controller
 * made installs application-wide hooks that find the controller and document through the window
 * each time they are asked. The window is owned here while the document is a plain pointer, so
 * either may be missing, and title updates wait until both are there. A close request is either
 * granted at once, after which the controller leaves its document, or refused while the document
 * is asked and then closes itself.
 */
#include "kit/WindowController.h"

#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"

namespace kit {

void installDocumentHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Application::shared().setResponderChainExtension(
        [](Window& w, const std::function<void(Responder*)>& add) {
            WindowController* wc = w.windowController();
            if (!wc) return;
            // The order of the calls is the order in the responder chain: the controller gets an
            // action before its document does.
            add(wc);
            if (Document* doc = wc->document()) add(doc);
        });
    Application::shared().setResponderChainTail(
        [](const std::function<void(Responder*)>& add) { add(&DocumentController::shared()); });
    Window::setUndoManagerProvider([](Window& w) -> fnd::UndoManager* {
        WindowController* wc = w.windowController();
        return wc && wc->document() ? wc->document()->undoManager() : nullptr;
    });
}

WindowController::WindowController() { installDocumentHooks(); }
// Delegates to the default constructor first, so the hooks are in place before the window is
// attached.
WindowController::WindowController(std::unique_ptr<Window> window) : WindowController() { setWindow(std::move(window)); }

WindowController::~WindowController() {
    if (window_) {
        // The window's links back to this object are cut before orderOut, so hiding the window
        // cannot call into a controller being destroyed. A delegate that is someone else's is left
        // alone.
        if (window_->delegate() == this) window_->setDelegate(nullptr);
        window_->setWindowController(nullptr);
        window_->orderOut(nullptr);
    }
}

std::unique_ptr<Window> WindowController::makeWindow() {
    return std::make_unique<Window>(draw::Rect(200, 200, 800, 600), WindowStyle::Standard);
}

Window* WindowController::window() {
    if (!window_) loadWindow();
    return window_.get();
}
bool WindowController::isWindowLoaded() const { return window_ != nullptr; }

void WindowController::loadWindow() {
    // loading_ stops a second load when windowWillLoad or makeWindow asks for window() again; that
    // inner call gets null.
    if (window_ || loading_) return;
    loading_ = true;
    windowWillLoad();
    setWindow(makeWindow());
    loading_ = false;
    if (window_) {
        windowDidLoad();
        // A document set before the window existed could not update the title then, so it is done
        // here.
        if (document_) synchronizeWindowTitleWithDocumentName();
    }
}

void WindowController::setWindow(std::unique_ptr<Window> window) {
    if (window_) {
        // The old window is detached before the assignment below destroys it. A null window is
        // accepted and leaves the controller without one.
        if (window_->delegate() == this) window_->setDelegate(nullptr);
        window_->setWindowController(nullptr);
    }
    window_ = std::move(window);
    if (window_) {
        window_->setWindowController(this);
        if (!window_->delegate()) window_->setDelegate(this);
    }
}

Document* WindowController::document() const { return document_; }
void WindowController::setDocument(Document* d) {
    document_ = d;
    if (window_ && d) synchronizeWindowTitleWithDocumentName();
}

std::string WindowController::windowTitleForDocumentDisplayName(const std::string& displayName) const {
    return displayName;
}

void WindowController::synchronizeWindowTitleWithDocumentName() {
    if (!document_ || !window_) return;
    window_->setTitle(windowTitleForDocumentDisplayName(document_->displayName()));
    window_->setRepresentedFilename(document_->fileURL());
    window_->setDocumentEdited(document_->isDocumentEdited());
}

bool WindowController::shouldCloseDocument() const { return shouldCloseDocument_; }
void WindowController::setShouldCloseDocument(bool on) { shouldCloseDocument_ = on; }

void WindowController::showWindow(Object*) {
    if (Window* w = window()) w->makeKeyAndOrderFront(nullptr);
}

void WindowController::close() {
    if (window_) window_->close();
}

bool WindowController::windowShouldClose(Window&) {
    Document* doc = document_;
    if (!doc) return true;
    // With two controllers on the document and shouldCloseDocument off, this window closes alone;
    // with one controller the document is asked.
    if (!shouldCloseDocument_ && doc->windowControllers().size() > 1) return true;
    // Closing this window closes the document: ask it first.
    // A shared document stays alive while the question is open.
    std::shared_ptr<Document> keep = doc->weak_from_this().lock();
    doc->canCloseDocument([keep, doc](bool ok) {
        if (ok) doc->close();
    });
    // Refused for now because the answer may come later; on a yes, the document's own close takes
    // over.
    return false;
}

void WindowController::windowWillClose(Window&) {
    if (document_) document_->removeWindowController(this);
}

const ActionTable& WindowController::actionTable() const {
    static const ActionTable table =
        ActionTable::of<WindowController>(Responder::actionTable(), {{"showWindow:", &WindowController::showWindow}});
    return table;
}

}  // namespace kit
