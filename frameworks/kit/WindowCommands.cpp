// The window's menu commands: minimize, zoom, close from the menu, and Undo
// and Redo of the window's undo manager.

#include <cmath>

#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/QtBridge.h"
#include "kit/Screen.h"
#include "kit/Window.h"
#include "foundation/NotificationCenter.h"
#include "kit/WindowMiniaturizing.h"
#include "kit/WindowImpl.h"

namespace kit {

namespace {

// Each of the four values may differ by less than one point, so a frame that comes back slightly
// rounded still matches: x of 10 and 10.6 agree, 10 and 11 do not.
bool sameFrame(const draw::Rect& a, const draw::Rect& b) {
    return std::abs(a.origin.x - b.origin.x) < 1 && std::abs(a.origin.y - b.origin.y) < 1 &&
           std::abs(a.size.width - b.size.width) < 1 && std::abs(a.size.height - b.size.height) < 1;
}

}  // namespace

// The flag check makes a repeated report harmless. State and window order change before the
// notification goes out, so observers already see the window as visible.
void Window::Impl::qtDeminiaturized() {
    if (!miniaturized) return;
    miniaturized = false;
    visible = true;
    Application::shared().windowOrderChanged(self, true);
    fnd::NotificationCenter::defaultCenter().post(WindowDidDeminiaturizeNotification, self);
}

// A window that is not visible is ignored, so a hidden one is never marked miniaturized and cannot
// later be shown by qtDeminiaturized.
void Window::Impl::qtMiniaturized() {
    if (miniaturized || !visible) return;
    miniaturized = true;
    visible = false;
    Application::shared().windowOrderChanged(self, false);
    fnd::NotificationCenter::defaultCenter().post(WindowDidMiniaturizeNotification, self);
}

void Window::performMiniaturize(Object* sender) {
    if (!(styleMask() & WindowStyle::Miniaturizable) || attachedSheet()) {
        Application::shared().beep();
        return;
    }
    miniaturize(sender);
}

void Window::performZoom(Object* sender) {
    if (!(styleMask() & WindowStyle::Resizable) || attachedSheet() || isFullScreen()) {
        Application::shared().beep();
        return;
    }
    zoom(sender);
}

// The standard frame is the content area that fills the screen's visible
// frame; the delegate may make it smaller.
static draw::Rect standardFrame(Window& w) {
    draw::Rect standard = w.contentRectForFrameRect(w.screen().visibleFrame());
    if (WindowDelegate* d = w.delegate()) standard = d->windowWillUseStandardFrame(w, standard);
    // The minimum is applied after the delegate has answered, so it wins: a delegate width of 200
    // with a minimum of 300 gives 300. The origin stays as it was.
    const draw::Size min = w.minSize();
    standard.size.width = std::max(standard.size.width, min.width);
    standard.size.height = std::max(standard.size.height, min.height);
    return standard;
}

// Zoomed while the frame is still the one zooming gave (a resize by hand ends it).
bool Window::isZoomed() const { return d_->userFrameBeforeZoom && sameFrame(frame(), d_->zoomedFrame); }

void Window::zoom(Object*) {
    if (isZoomed()) {
        // Copied out first, because the reset on the next line destroys the stored value. Clearing
        // it before setFrame also means isZoomed is already false while the frame changes.
        const draw::Rect user = *d_->userFrameBeforeZoom;
        d_->userFrameBeforeZoom.reset();
        setFrame(user, true);
        return;
    }
    const draw::Rect standard = standardFrame(*this);
    if (sameFrame(frame(), standard)) return;
    const draw::Rect user = frame();
    setFrame(standard, true);
    d_->userFrameBeforeZoom = user;
    // Read back from the window instead of copied from standard, since isZoomed compares against
    // the frame actually taken. If the user then moves the window 10 points, isZoomed turns false
    // and the next zoom records that moved frame as the one to return to.
    d_->zoomedFrame = frame();
}

void Window::undo(Object*) {
    fnd::UndoManager* um = undoManager();
    if (um && um->canUndo()) um->undo();
}

void Window::redo(Object*) {
    fnd::UndoManager* um = undoManager();
    if (um && um->canRedo()) um->redo();
}

bool Window::validateUndoItem(MenuItem& item, fnd::UndoManager* um) {
    // Any action other than undo: is treated as redo, so callers must pass only these two, as
    // validateMenuItem does.
    const bool isUndo = item.action() == Selector("undo:");
    std::string title = um ? (isUndo ? um->undoMenuItemTitle() : um->redoMenuItemTitle()) : std::string();
    // Only a leading ampersand goes: "&Undo Typing" becomes "Undo Typing", while one further in
    // stays.
    if (!title.empty() && title[0] == '&') title.erase(0, 1);
    if (title.empty()) title = isUndo ? "Undo" : "Redo";
    if (title != item.title()) item.setTitle(title);
    // Without an undo manager the item is disabled, yet it has already been given its plain title.
    return um && (isUndo ? um->canUndo() : um->canRedo());
}

bool Window::validateMenuItem(MenuItem& item) {
    const Selector a = item.action();
    if (a == Selector("undo:") || a == Selector("redo:")) return validateUndoItem(item, undoManager());
    // These tests mirror the refusals in performMiniaturize and performZoom; change them together,
    // or an enabled item will only beep.
    if (a == Selector("performMiniaturize:")) return (styleMask() & WindowStyle::Miniaturizable) && !attachedSheet();
    if (a == Selector("performZoom:"))
        return (styleMask() & WindowStyle::Resizable) && !attachedSheet() && !isFullScreen();
    if (a == Selector("performClose:")) return (styleMask() & WindowStyle::Closable) && !attachedSheet();
    return Responder::validateMenuItem(item);
}

}  // namespace kit
