#pragma once
// kit::Window: a top-level window over a Qt widget whose content is painted
// by cairo from the window's view tree.
//
// Coordinates: frame() and contentRect are in screen coordinates with the
// origin at the bottom left of the primary screen, y up. They are converted
// to Qt's top-left coordinates once, at the widget boundary. The window's base
// coordinate system is the content area: (0, 0) at its bottom left.
//
// Painting: the window keeps a cairo image surface of its content size. A
// display pass runs the run loop's before-display blocks, then draws each view
// with dirty rectangles (only the dirty part that is visible, clipped), then
// redraws the overlay plane (the layer trees, overlay views and the focus
// ring, in a transparent surface of its own) where it changed or where the
// views were redrawn, and hands the changed area to Qt, which composites the
// overlay over the backing store.
//
// Ownership: a window owns its content view. The window controller, delegate
// and sheet parent are non-owning pointers. Windows are owned by whoever made
// them (a window controller, an alert); the application lists them only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "kit/Application.h"
#include "kit/Responder.h"

typedef struct _cairo cairo_t;

namespace draw {
class AttributedString;
class Context;
class Image;
}

namespace fnd {
class UndoManager;
class UserDefaults;
}

namespace kit {

class FieldEditorDelegate;
class TextView;
class View;
class Window;
class WindowController;
class Alert;
class Screen;

// Notifications posted on the default centre with the window as object.
inline constexpr const char* WindowDidBecomeKeyNotification = "WindowDidBecomeKeyNotification";
inline constexpr const char* WindowDidResignKeyNotification = "WindowDidResignKeyNotification";
inline constexpr const char* WindowDidBecomeMainNotification = "WindowDidBecomeMainNotification";
inline constexpr const char* WindowDidResignMainNotification = "WindowDidResignMainNotification";
inline constexpr const char* WindowWillCloseNotification = "WindowWillCloseNotification";
inline constexpr const char* WindowDidResizeNotification = "WindowDidResizeNotification";
inline constexpr const char* WindowDidMoveNotification = "WindowDidMoveNotification";
inline constexpr const char* WindowWillEnterFullScreenNotification = "WindowWillEnterFullScreenNotification";
inline constexpr const char* WindowDidEnterFullScreenNotification = "WindowDidEnterFullScreenNotification";
inline constexpr const char* WindowWillExitFullScreenNotification = "WindowWillExitFullScreenNotification";
inline constexpr const char* WindowDidExitFullScreenNotification = "WindowDidExitFullScreenNotification";
inline constexpr const char* WindowWillBeginSheetNotification = "WindowWillBeginSheetNotification";
inline constexpr const char* WindowDidEndSheetNotification = "WindowDidEndSheetNotification";
inline constexpr const char* WindowDidUpdateNotification = "WindowDidUpdateNotification";
// The window's backing scale changed (it moved to a screen of another ratio,
// or its screen's ratio changed); the user info holds the old scale under
// WindowOldScaleFactorKey. The window has redrawn everything at the new scale.
inline constexpr const char* WindowDidChangeBackingPropertiesNotification =
    "WindowDidChangeBackingPropertiesNotification";
inline constexpr const char* WindowOldScaleFactorKey = "OldScaleFactor";

class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    virtual bool windowShouldClose(Window&) { return true; }
    virtual void windowWillClose(Window&) {}
    virtual void windowDidResize(Window&) {}
    virtual void windowDidMove(Window&) {}
    virtual void windowDidBecomeKey(Window&) {}
    virtual void windowDidResignKey(Window&) {}
    virtual void windowDidBecomeMain(Window&) {}
    virtual void windowDidResignMain(Window&) {}
    // The frame zoom uses; the default answers newFrame.
    virtual draw::Rect windowWillUseStandardFrame(Window&, const draw::Rect& newFrame) { return newFrame; }
    // The undo manager of the window's responders (null: the document's, else the window's own).
    virtual fnd::UndoManager* windowWillReturnUndoManager(Window&) { return nullptr; }
    virtual void windowWillEnterFullScreen(Window&) {}
    virtual void windowDidEnterFullScreen(Window&) {}
    virtual void windowWillExitFullScreen(Window&) {}
    virtual void windowDidExitFullScreen(Window&) {}
    // Where a sheet attaches (window base coordinates); the default answers rect.
    virtual draw::Rect windowWillPositionSheet(Window&, Window& /*sheet*/, const draw::Rect& rect) { return rect; }
};

// Style bits.
namespace WindowStyle {
inline constexpr unsigned Borderless = 0;
inline constexpr unsigned Titled = 1 << 0;
inline constexpr unsigned Closable = 1 << 1;
inline constexpr unsigned Miniaturizable = 1 << 2;
inline constexpr unsigned Resizable = 1 << 3;
inline constexpr unsigned UtilityWindow = 1 << 4;
inline constexpr unsigned DocModal = 1 << 6;
inline constexpr unsigned FullScreen = 1 << 14;
inline constexpr unsigned Standard = Titled | Closable | Miniaturizable | Resizable;
}  // namespace WindowStyle

// Window levels: higher levels stay in front.
namespace WindowLevel {
inline constexpr int Normal = 0;
inline constexpr int Floating = 3;
inline constexpr int ModalPanel = 8;
inline constexpr int PopUpMenu = 101;
}  // namespace WindowLevel

class Window : public Responder {
public:
    // contentRect in screen coordinates (bottom-left origin).
    explicit Window(const draw::Rect& contentRect, unsigned styleMask = WindowStyle::Standard);
    ~Window() override;

    int windowNumber() const;
    unsigned styleMask() const;

    // ---- geometry (screen coordinates, bottom-left origin)
    draw::Rect frame() const;
    void setFrame(const draw::Rect& frame, bool display = true);
    void setFrameOrigin(draw::Point p);
    draw::Rect contentRect() const;  // the content area in screen coordinates
    void setContentSize(draw::Size s);
    draw::Rect frameRectForContentRect(const draw::Rect& r) const;
    draw::Rect contentRectForFrameRect(const draw::Rect& r) const;
    draw::Size minSize() const;
    void setMinSize(draw::Size s);
    draw::Size contentMinSize() const;
    void setContentMinSize(draw::Size s);
    // The largest size the user may give the window (0 in a dimension: no limit).
    draw::Size contentMaxSize() const;
    void setContentMaxSize(draw::Size s);
    void center();
    // Frame autosave: with a name the frame is read from the user defaults
    // ("ZWindow Frame <name>") now, when stored and on a screen, and written
    // there after every move and resize. A name another window uses is
    // refused (false); an empty name stops saving.
    bool setFrameAutosaveName(const std::string& name);
    const std::string& frameAutosaveName() const;
    void saveFrameUsingName(const std::string& name) const;
    // Applies the stored frame; false when none is stored or it is unusable.
    bool setFrameUsingName(const std::string& name);
    static void removeFrameUsingName(const std::string& name);
    // The defaults the frames go to (the standard ones unless set; tests).
    static void setFrameAutosaveDefaults(fnd::UserDefaults* defaults);
    draw::Point convertPointToScreen(draw::Point windowPoint) const;
    draw::Point convertPointFromScreen(draw::Point screenPoint) const;
    draw::Rect convertRectToScreen(const draw::Rect& r) const;
    draw::Rect convertRectFromScreen(const draw::Rect& r) const;
    // The pointer in window base coordinates.
    draw::Point mouseLocationOutsideOfEventStream() const;
    // Device pixels per point of the screen the window is on (2 on a 2x
    // screen, 1.5 at 150%); the backing store is made at this scale.
    double backingScaleFactor() const;
    // The screen the window is on (most of its frame), the main one when none.
    Screen screen() const;

    // ---- title
    const std::string& title() const;
    void setTitle(std::string title);
    const std::string& representedFilename() const;
    void setRepresentedFilename(std::string path);
    // Title from the file's name and its folder ("name — folder").
    void setTitleWithRepresentedFilename(const std::string& path);
    bool isDocumentEdited() const;
    void setDocumentEdited(bool edited);

    // ---- content
    View* contentView() const;
    // Takes ownership; the view fills the content area.
    void setContentView(std::unique_ptr<View> view);

    // ---- key, main, ordering
    bool isVisible() const;
    bool isKeyWindow() const;
    bool isMainWindow() const;
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    void makeKeyWindow();
    void makeMainWindow();
    void makeKeyAndOrderFront(Object* sender = nullptr);
    void orderFront(Object* sender = nullptr);
    void orderBack(Object* sender = nullptr);
    void orderOut(Object* sender = nullptr);
    int level() const;
    void setLevel(int level);
    bool isMiniaturized() const;
    void miniaturize(Object* sender = nullptr);
    void deminiaturize(Object* sender = nullptr);
    // The Window menu's commands: as the title bar's buttons would (a window
    // without the button, or with a sheet up, beeps).
    void performMiniaturize(Object* sender = nullptr);
    // Toggles between the standard frame (the screen's visible frame, as the
    // delegate's windowWillUseStandardFrame adjusts it) and the user's frame.
    void performZoom(Object* sender = nullptr);
    void zoom(Object* sender = nullptr);
    bool isZoomed() const;
    // Moves the window with the pointer from a press that is held (a drag on
    // a background that can move the window) until the button is released,
    // keeping it on the screen's visible area. Every call is counted.
    void performWindowDragWithEvent(const Event& event);
    int windowDragCount() const;
    // Application-level state sent by Application.
    void becomeKeyWindow();
    void resignKeyWindow();
    void becomeMainWindow();
    void resignMainWindow();

    // ---- closing
    // Asks the delegate (windowShouldClose) and the window controller, then closes.
    void performClose(Object* sender = nullptr);
    // Closes without asking: will-close notification, ordered out.
    void close();
    bool isReleasedWhenClosed() const { return false; }

    // ---- responders
    Responder* firstResponder() const;
    // Asks the current first responder to resign and the new one to accept
    // and become; null makes the window itself first responder. False when
    // either refused (the old one then stays).
    virtual bool makeFirstResponder(Responder* responder);
    Responder* initialFirstResponder() const;
    void setInitialFirstResponder(Responder* r);
    // The window's field editor: one single-line text view that edits the
    // window's self-drawn text cells in turn (made on first use).
    TextView* fieldEditor(bool createIfNeeded, Object* forObject = nullptr);
    // Edits text in place: puts the field editor into client over rect
    // (client coordinates) with all the text selected and makes it first
    // responder. The delegate hears the text and the reason when editing
    // ends (Return, Tab, Shift-Tab, Escape, or the focus moving away). A
    // session still open ends first (reason Other). Null when client is not
    // in this window or the field editor could not take the focus.
    TextView* editWithFieldEditor(View* client, const draw::Rect& rect, const draw::AttributedString& text,
                                  FieldEditorDelegate* delegate);
    // Ends the field editor's session (reason Other) when it is first responder.
    void endEditingFor(Object* object);

    // ---- the key-view loop
    // Makes the next (previous) key view first responder: the one after the
    // first responder along its links, else in the automatic loop, which
    // takes the views that can become key view in geometric order (rows top
    // to bottom, left to right in a row) while no view of the window has a
    // next key view set, or always when autorecalculatesKeyViewLoop is on.
    void selectNextKeyView(Object* sender = nullptr);
    void selectPreviousKeyView(Object* sender = nullptr);
    void selectKeyViewFollowingView(View* view);
    void selectKeyViewPrecedingView(View* view);
    // Links the window's key views in geometric order into a loop.
    void recalculateKeyViewLoop();
    bool autorecalculatesKeyViewLoop() const;
    void setAutorecalculatesKeyViewLoop(bool on);
    // The views of the automatic loop, in order.
    std::vector<View*> automaticKeyViewLoop() const;
    const ActionTable& actionTable() const override;

    WindowDelegate* delegate() const;
    void setDelegate(WindowDelegate* d);  // non-owning
    WindowController* windowController() const;
    void setWindowController(WindowController* wc);  // non-owning back pointer
    // The window's undo manager: the delegate's answer, else the document's
    // (through the window controller), else one of its own.
    fnd::UndoManager* undoManager();
    // How the document layer answers a window's undo manager (the document's);
    // consulted after the delegate.
    static void setUndoManagerProvider(std::function<fnd::UndoManager*(Window&)> provider);
    // Edit > Undo and Redo of the window's responders: the undo manager's
    // last group (and its action name in the item's title).
    void undo(Object* sender = nullptr);
    void redo(Object* sender = nullptr);
    // Titles an Undo or Redo item after um's action name; enabled when there
    // is something to undo (redo). Text views use it too.
    static bool validateUndoItem(MenuItem& item, fnd::UndoManager* um);
    bool validateMenuItem(MenuItem& item) override;

    // ---- events
    virtual void sendEvent(const Event& e);
    // The view that got the last mouse down (receives the drags and the up).
    View* mouseDownView() const;
    // While a left press is handled: whether it is the click that activated
    // the window (the window was not key, or the desktop made it key within
    // ActivatingClickMilliseconds before the press, with no press or key since).
    bool isHandlingActivatingClick() const;
    static constexpr int ActivatingClickMilliseconds = 1000;
    bool acceptsMouseMovedEvents() const;
    void setAcceptsMouseMovedEvents(bool on);
    bool performKeyEquivalent(const Event& e) override;
    void keyDown(const Event& e) override;
    void invalidateCursorRectsForView(View* v);
    void resetCursorRects();

    // ---- sheets
    // Attaches sheet and calls completion(response) when endSheet is sent.
    void beginSheet(Window* sheet, std::function<void(ModalResponse)> completion);
    void endSheet(Window* sheet, ModalResponse response = ModalResponseStop);
    Window* attachedSheet() const;
    Window* sheetParent() const;
    bool isSheet() const;

    // ---- full screen
    void toggleFullScreen(Object* sender = nullptr);
    bool isFullScreen() const;

    // ---- display
    // Marks the whole content dirty.
    void setViewsNeedDisplay(bool flag);
    bool viewsNeedDisplay() const;
    // Runs the before-display blocks, draws the dirty views and the layers,
    // unless the window controller defers the drawing (windowShouldDeferDisplay).
    void displayIfNeeded();
    // Draws everything now, whatever the controller says.
    void display();
    // What the display passes drew so far put on the screen now, before
    // the events and work waiting (a window on the screen only; others
    // keep it for the platform's own turn).
    void sendDisplayToScreen();
    // Whether the window system has painted the window's content, as its
    // display passes drew it, since the window was made.
    bool hasPutDisplayOnScreen() const;
    // Calls fn in a turn after the window system next paints the window's
    // drawn content (at once, in the next turn, when it already has). For
    // work that must not hold back a window's first pixels: a window being
    // opened reaches the screen once the window manager has mapped it, which
    // may be many turns after its first display pass. Dropped with the window.
    void performAfterDisplayIsOnScreen(std::function<void()> fn);
    // Called by views when they get dirty (window base coordinates).
    void viewNeedsDisplay(const draw::Rect& windowRect);
    // What the last display pass redrew, in window coordinates rounded out to
    // whole device pixels: of the backing store (at most four rectangles, or
    // as many as a dirty view keeps that keeps more than eight; past that the
    // pair whose union grows least is merged) and of the
    // overlay plane above it (layers, overlay views, the focus ring).
    const std::vector<draw::Rect>& lastDisplayedRects() const;
    const std::vector<draw::Rect>& lastOverlayRects() const;
    // Renders the whole content into a new image (for tests and screenshots)
    // at scale pixels per point; 0 means the window's backing scale. The
    // image's size in points is the content's (its resolution is 72 * scale).
    std::shared_ptr<const draw::Image> snapshot(double scale = 0);
    // Renders the window's content into the given cairo context (user space =
    // content points, top-left origin; the target's device scale gives the pixels).
    void renderContent(cairo_t* cr, const draw::Rect* dirtyInWindow = nullptr);

    // ---- the Qt side (a QWidget* of the window); null before first shown.
    void* nativeWindow() const;

    struct Impl;
    Impl& impl() const { return *d_; }

private:
    std::unique_ptr<Impl> d_;
};

namespace testing {
// Activates window as the desktop does when the user clicks it (the window
// manager's activation, not the program's own makeKeyAndOrderFront).
void activateAsTheDesktop(Window& window);
// Delivers what the window system has queued for the program's windows,
// waiting up to seconds for something to arrive when seconds > 0.
void processWindowSystemEvents(double seconds = 0);
}  // namespace testing

}  // namespace kit
