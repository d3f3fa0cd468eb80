#pragma once
// Internal: the state of a kit::Window, shared by kit's .cpp files.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/UndoManager.h"
#include "kit/View.h"
#include "kit/Window.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace kit {

struct Window::Impl {
    Window* self = nullptr;
    int number = 0;
    unsigned style = 0;
    draw::Rect frame;             // screen, bottom-left; the content rect (decorations are the window manager's)
    draw::Size minSize{1, 1};
    draw::Size maxSize{0, 0};  // 0: no limit
    std::string title;
    std::string representedFilename;
    bool edited = false;
    std::unique_ptr<View> content;
    bool visible = false, key = false, main = false, miniaturized = false, fullScreen = false;
    draw::Rect frameBeforeFullScreen;
    bool maximizedBeforeFullScreen = false;  // maximised on the desktop when full screen began
    std::optional<draw::Rect> userFrameBeforeZoom;  // set by zoom
    draw::Rect zoomedFrame;
    int level = 0;
    Responder* firstResponder = nullptr;
    Responder* initialFirstResponder = nullptr;
    std::unique_ptr<Responder> fieldEditor;  // the field editor while it edits nothing
    TextView* fieldEditorView = nullptr;      // the field editor, wherever it is
    WindowDelegate* delegate = nullptr;
    WindowController* controller = nullptr;
    bool forceDisplay = false;  // display(): the controller is not asked
    std::unique_ptr<fnd::UndoManager> ownUndoManager;
    View* mouseDownView = nullptr;
    // The desktop activated the window and no press or key has come since:
    // a press soon after is the one that activated it (the window manager
    // gives the focus before it hands on the press).
    bool awaitsActivatingClick = false;
    std::chrono::steady_clock::time_point activatedByDesktopAt{};
    bool mouseDownActivated = false;  // the press being handled activated the window
    int windowDrags = 0;
    bool acceptsMouseMoved = false;
    Window* sheet = nullptr;
    Window* sheetParent = nullptr;
    std::function<void(ModalResponse)> sheetCompletion;
    bool closing = false;
    bool closed = false;  // closed and not shown since: its queued events go nowhere
    // Shown, and the window manager's frame not known yet: once it is, the
    // window is kept on screen again with its title bar and borders.
    bool awaitsFraming = false;
    void keepOnScreenOnceFramed();
    // The size the widget was last asked for, and until when (steady clock,
    // seconds) the framing waits for the window system to grant it: until
    // then the sizes Qt reports on the way are passing ones.
    draw::Size requestedSize;
    double grantDeadline = 0;
    bool grantTimerSet = false;  // a timer frames the window at the deadline
    // The window manager's borders (above, below, left, right) the frame was
    // last kept on screen with: it may draw them anew later (a resize handle
    // that comes back once it has read the window's new size limits), and
    // then the window is kept on screen again.
    int keptBorders[4] = {-1, -1, -1, -1};
    bool autorecalculatesKeyViewLoop = false;
    // The first responder changed from old (or, old being the first
    // responder, the key state changed): repaint the focus ring; a change
    // moves Qt's focus along.
    void keyViewChanged(Responder* old);
    // A view leaving the window: when the first responder is it or inside
    // it, the area of its focus ring repaints (the ring may reach past every
    // view that repaints where it was).
    void keyViewWillLeave(View* leaving);
    // Draws the focus ring of the first responder (window base coordinates
    // clipped to clip; device = content pixels, top-left origin).
    void drawFocusRing(cairo_t* cr, const draw::Rect& clip, double contentHeight);
    // Keys no view took: the window's key equivalents (the default button),
    // the main menu's, Escape (cancelOperation:), Tab and Shift-Tab; true when used.
    bool handleUnconsumedKey(const Event& e);

    // Painting. The surface is made at backingScale device pixels per point
    // (cairo's device scale), so drawing stays in points.
    cairo_surface_t* surface = nullptr;
    cairo_surface_t* freshDrawing = nullptr;  // while a test's fresh drawing of the window is made
    int surfaceWidth = 0, surfaceHeight = 0;  // device pixels
    double surfaceScale = 0;                  // the scale the surface was made at
    double backingScale = 1;
    std::vector<draw::Rect> dirty;  // window base coordinates
    std::set<View*> dirtyViews;
    bool layersAnimating = false;
    // The overlay plane: a transparent surface of the same size composited
    // over the backing store, holding the layer trees, the overlay views and
    // the focus ring. Every repaint of the backing store repaints the overlay
    // there too; overlay-only changes leave the backing store alone.
    cairo_surface_t* overlay = nullptr;
    std::vector<draw::Rect> overlayDirty;  // window base coordinates
    // What the last display pass redrew (window coordinates, whole device pixels).
    std::vector<draw::Rect> lastDisplayed, lastOverlay;
    // The window system painted the drawn content at least once; the work
    // waiting for that (performAfterDisplayIsOnScreen) until it does.
    bool displayOnScreen = false;
    std::vector<std::function<void()>> afterDisplayOnScreen;
    // A paint of the content by the window system, with what the display passes drew.
    void contentPainted();
    // For tests: every pass's backing-store rectangles, while a log is attached.
    std::vector<std::vector<draw::Rect>>* displayLog = nullptr;
    void overlayNeedsDisplay(const draw::Rect& windowRect);
    // The clip view's bounds origin moved (toWindowBefore: its transform
    // before): moves the drawn pixels and dirties only what the move exposed.
    // False when the pixels cannot be moved; the caller repaints the clip view.
    bool copyOnScroll(View* clip, const draw::AffineTransform& toWindowBefore);

    // Tracking areas the pointer is inside: (view, area number).
    std::vector<std::pair<View*, long>> insideAreas;
    bool trackingDirty = true;
    bool cursorRectsValid = false;

    void* widget = nullptr;  // the QWidget, made when first shown
    // Shown inside another widget (kit/WindowHostView.h): never placed,
    // ordered, activated or made key by kit.
    bool embedded = false;

    void forgetView(View* v);
    // A text field being edited as first responder commits its text (all of
    // the window, or only when it is v or inside v, which leaves the window):
    // typing is never lost to the window leaving the front, closing or
    // hiding, or to the field's pane being taken out. Not for a sheet's
    // window as a whole: its buttons read its fields.
    void commitFieldEditing(View* within = nullptr);
    bool endingSheet = false;  // the sheet is being taken down
    void viewBecameDirty(View* v);
    void layerNeedsDisplay();
    void placeNativeWidgets();
    // Places the native widgets of one view and its subviews, after a change
    // of that view alone (its frame, bounds, visibility or window): where a
    // widget goes follows only its view's ancestors. A widget the window does
    // not hold yet places every widget, so that they are taken in the
    // window's order, as the whole walk takes them.
    void placeNativeWidgetsOf(View* v);
    // The view leaves the window: its native widget is hidden and unparented.
    void releaseNativeWidget(View* v);
    // The application ended: the desktop window goes now, while Qt still
    // runs, without the delegate's close (nothing the user did); the Window
    // object may be destroyed later by its owner, touching Qt no more.
    void destroyDesktopWindow();
    void invalidateTracking() { trackingDirty = true; cursorRectsValid = false; }
    void updateTracking(const Event& e);
    void updateCursor(draw::Point windowPoint);
    void ensureSurface();
    // Reads the ratio of the window's screen (the widget's once it is shown)
    // and switches to it when it differs.
    void updateBackingScale();
    // Makes scale the backing scale: views rebuild their cached pixels, the
    // whole content is redrawn, observers are told.
    void setBackingScale(double scale);
    // Qt's notifications of the window system (geometry in Qt pixels, top-left).
    void qtResized(int width, int height);
    void qtMoved(int x, int y);
    void qtCloseRequested();
    void qtActivated(bool active);
    // A press on the window's menu bar, and the end of its menus (none shows).
    // A press that activated the window only opens its menus: the panel the
    // user was typing in stays the key window, so the menus act on its first
    // responder, and it takes the focus back once the menus are gone.
    void qtMenuBarPressed();
    void qtMenusClosed();
    Window* menusPanel = nullptr;
    int menusPanelNumber = 0;
    void qtDeminiaturized();
    // The desktop put the window into its task bar (the title bar's button).
    void qtMiniaturized();
    // The desktop put the window into full screen or took it out (its window
    // manager, a key of its own); nothing when kit already is in that state.
    void qtFullScreenChanged(bool on);
    // Enters or leaves full screen, telling the delegate and observers before
    // and after; askDesktop: the widget is asked to follow.
    void setFullScreen(bool on, bool askDesktop);
    void syncWidgetGeometry();
    double screenHeight() const;
};

}  // namespace kit
