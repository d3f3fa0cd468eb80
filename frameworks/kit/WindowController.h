#pragma once
// kit::WindowController: owns one window and ties it to a document.
//
// The window is made on first use by makeWindow (the factory a subclass
// overrides; the default makes a standard titled window), around
// windowWillLoad / windowDidLoad. The controller becomes the window's
// delegate unless the window has one, and is the window's controller in the
// responder chain (window, controller, document).
//
// Closing: closing the window of a document's only controller (or of a
// controller with shouldCloseDocument) asks the document whether it can
// close (the "save changes?" question) and closes the whole document;
// closing another window only takes its controller off the document.

#include <memory>
#include <string>

#include "kit/Responder.h"
#include "kit/Window.h"

namespace kit {

class Document;

class WindowController : public Responder, public WindowDelegate {
public:
    WindowController();
    explicit WindowController(std::unique_ptr<Window> window);
    ~WindowController() override;

    // The window, loading it when needed.
    Window* window();
    bool isWindowLoaded() const;
    void loadWindow();
    void setWindow(std::unique_ptr<Window> window);

    // Non-owning; set by Document::addWindowController.
    Document* document() const;
    virtual void setDocument(Document* document);

    virtual std::string windowTitleForDocumentDisplayName(const std::string& displayName) const;
    // Title from the document's display name, represented file, edited mark.
    virtual void synchronizeWindowTitleWithDocumentName();

    bool shouldCloseDocument() const;
    void setShouldCloseDocument(bool on);

    virtual void showWindow(Object* sender);
    // Closes the window (without asking).
    void close();

    // Asked by the window before it draws what is dirty: true holds the
    // drawing back (the dirty areas are kept); the controller then asks the
    // window to display once it is ready. The default draws at once.
    virtual bool windowShouldDeferDisplay() { return false; }

    // ---- window delegate
    bool windowShouldClose(Window& window) override;
    void windowWillClose(Window& window) override;

    const ActionTable& actionTable() const override;

protected:
    virtual std::unique_ptr<Window> makeWindow();
    virtual void windowWillLoad() {}
    virtual void windowDidLoad() {}

private:
    std::unique_ptr<Window> window_;
    Document* document_ = nullptr;
    bool shouldCloseDocument_ = false;
    bool loading_ = false;
};

// Adds the window controller and document to the responder chain and gives
// windows their document's undo manager (idempotent; done when the first
// window controller or document controller is made).
void installDocumentHooks();

}  // namespace kit
