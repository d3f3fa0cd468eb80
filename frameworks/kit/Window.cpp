#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"
#include "kit/BackingStore.h"

#include "kit/WindowFocus.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <chrono>
#include <cairo.h>
#include <cmath>
#include <utility>

#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "foundation/NotificationCenter.h"
#include "kit/WindowMiniaturizing.h"
#include "foundation/RunLoop.h"
#include "kit/DialogSupport.h"
#include "kit/DirtyRects.h"
#include "kit/Layer.h"
#include "kit/QtBridge.h"
#include "kit/Screen.h"
#include "kit/SubviewWalk.h"
#include "kit/TextField.h"
#include "kit/TextView.h"
#include "kit/Toolbar.h"
#include "kit/UserActions.h"
#include "kit/View.h"
#include "kit/WindowController.h"
#include "kit/WindowImpl.h"
#include "kit/WindowKinds.h"

namespace kit {

using draw::Point;
using draw::Rect;
using draw::Size;

namespace {
int nextWindowNumber = 1;
std::function<fnd::UndoManager*(Window&)>& undoManagerHook() {
    static std::function<fnd::UndoManager*(Window&)> h;
    return h;
}
void post(const char* name, const Window* w) { fnd::NotificationCenter::defaultCenter().post(name, w); }
}  // namespace

// ---- Impl ---------------------------------------------------------------------------

void Window::Impl::forgetView(View* v) {
    dirtyViews.erase(v);
    if (mouseDownView == v) mouseDownView = nullptr;
    if (firstResponder == v) firstResponder = self;
    if (initialFirstResponder == v) initialFirstResponder = nullptr;
    insideAreas.erase(std::remove_if(insideAreas.begin(), insideAreas.end(), [&](auto& a) { return a.first == v; }),
                      insideAreas.end());
    for (auto& s : v->subviews()) forgetView(s.get());
}

void Window::Impl::commitFieldEditing(View* within) {
    auto* field = dynamic_cast<TextField*>(firstResponder);
    if (!field || !field->isEditing()) return;
    // A sheet's buttons read its fields as they stand: its Cancel sends no
    // field's action, and the sheet keeps its typing while it is up.
    if (!within && (self->isSheet() || endingSheet)) return;
    if (within && field != within && !field->isDescendantOf(within)) return;
    field->commitEditing();
}

static Rect keepOnScreen(const Window::Impl& d, Rect f);

void Window::Impl::viewBecameDirty(View* v) { dirtyViews.insert(v); }
void Window::Impl::layerNeedsDisplay() { layersAnimating = true; }
void Window::Impl::overlayNeedsDisplay(const Rect& r) {
    if (!r.isEmpty()) overlayDirty.push_back(r);
}

double Window::Impl::screenHeight() const { return qtbridge::primaryScreenGeometry().size.height; }

void Window::Impl::syncWidgetGeometry() {
    if (!widget || embedded) return;  // an embedded widget is placed by what holds it
    const double H = screenHeight();
    requestedSize = frame.size;
    qtbridge::setWidgetGeometry(widget, int(std::lround(frame.origin.x)),
                                int(std::lround(H - frame.maxY())), int(std::lround(frame.size.width)),
                                int(std::lround(frame.size.height)));
}

void Window::Impl::qtResized(int width, int height) {
    if (int(std::lround(frame.size.width)) == width && int(std::lround(frame.size.height)) == height) return;
    // Keep the top edge where it was (Qt keeps the top-left corner).
    double top = frame.maxY();
    frame.size = Size(width, height);
    frame.origin.y = top - height;
    if (content) content->setFrame(Rect(0, 0, width, height));
    // The native widgets are placed from the window's top: a content view
    // that kept its frame (one its owner sizes itself) does not place them
    // again, though the window's height changed.
    placeNativeWidgets();
    dirty.assign(1, Rect(0, 0, width, height));
    if (delegate) delegate->windowDidResize(*self);
    post(WindowDidResizeNotification, self);
    keepOnScreenOnceFramed();
}

void Window::Impl::qtMoved(int x, int y) {
    double newX = x, newY = screenHeight() - y - frame.size.height;
    if (newX == frame.origin.x && newY == frame.origin.y) return keepOnScreenOnceFramed();
    frame.origin = Point(newX, newY);
    if (delegate) delegate->windowDidMove(*self);
    post(WindowDidMoveNotification, self);
    // The window manager framing a new window may push it down by its
    // title bar, past the bottom of the screen.
    keepOnScreenOnceFramed();
}

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The borders the window manager draws around a framed window's widget.
static std::array<int, 4> windowManagerBorders(void* widget) {
    std::array<int, 4> b{};
    qtbridge::windowManagerBorders(widget, b[0], b[1], b[2], b[3]);
    return b;
}

void Window::Impl::keepOnScreenOnceFramed() {
    if (!widget || !visible || !qtbridge::isFramed(widget)) return;
    if (!awaitsFraming) {
        // Framed before: only borders drawn anew around the size the program
        // asked for move it again (not a size the user is dragging to).
        if (keptBorders[0] < 0 || frame.size != requestedSize) return;
        const std::array<int, 4> now = windowManagerBorders(widget);
        if (std::equal(now.begin(), now.end(), keptBorders) || !qtbridge::isPlaced(widget)) return;
        std::copy(now.begin(), now.end(), keptBorders);
        if (Rect kept = keepOnScreen(*this, frame); kept != frame) self->setFrame(kept, false);
        return;
    }
    // Until the window shows, the window manager may still move it, and
    // kit's frame may hold a passing size. A shown window passes through
    // sizes on the way to the one asked for (its content before its tool
    // bar is laid out, say): a frame kept on screen at such a size would put
    // the window's bottom off screen once the size asked for arrives. Only a
    // size or a place the window system refuses for good (a window whose
    // content cannot fill it, on a screen smaller than it) is taken as it
    // is, after a while.
    if ((frame.size != requestedSize || !qtbridge::isPlaced(widget)) && steadySeconds() < grantDeadline) {
        // Framed once the size arrives (its resize comes here), else at the deadline.
        if (!grantTimerSet) {
            grantTimerSet = true;
            Window* w = self;
            const int number = w->windowNumber();
            fnd::RunLoop::main().scheduleTimer(
                grantDeadline - steadySeconds() + 0.05, false,
                [w, number](fnd::Timer&) {
                    if (Application::shared().windowWithNumber(number) != w) return;
                    w->d_->grantTimerSet = false;
                    w->d_->keepOnScreenOnceFramed();
                },
                fnd::CommonModes);
        }
        return;
    }
    awaitsFraming = false;
    const std::array<int, 4> borders = windowManagerBorders(widget);
    std::copy(borders.begin(), borders.end(), keptBorders);
    if (Rect kept = keepOnScreen(*this, frame); kept != frame) self->setFrame(kept, false);
}

void Window::Impl::qtCloseRequested() {
    // A sheet is answered, never closed from outside: the desktop's close
    // (Alt+F4, the title bar's button) is its Cancel, as Escape is, or ends
    // it cancelled where it has none. Closed as a window, it would leave the
    // window it stands over waiting for it, taking no key and no click.
    if (Window* parent = self->sheetParent()) {
        if (!dialogs::pressCancelButton(*self) && parent->attachedSheet() == self)
            parent->endSheet(self, ModalResponseCancel);
        return;
    }
    if (internal::isTracking()) {
        // An interaction that waits for more than its press (a line drawn
        // click by click) ends first: what it made is part of what the
        // document asks to save.
        Application::shared().interruptTracking();
        Window* w = self;
        const int number = w->windowNumber();
        dialogs::afterEvents([w, number] {
            if (Application::shared().windowWithNumber(number) == w) w->performClose(nullptr);
        });
        return;
    }
    self->performClose(nullptr);
}

namespace {
bool keyFromDesktop = false;  // the desktop activated the window: kit only follows
const Window* losingFocusWindow = nullptr;  // ends its field editing as it loses the focus
}  // namespace

bool isLosingFocus(const Window& window) { return losingFocusWindow == &window; }

void Window::Impl::qtActivated(bool active) {
    if (embedded) return;  // the activation is the window's it sits in
    if (!active) {
        // Another program or window took the focus: what was typed is kept.
        const Window* was = std::exchange(losingFocusWindow, self);
        commitFieldEditing();
        losingFocusWindow = was;
        return;
    }
    // The desktop raises the window it activates (a click, the window
    // manager's switcher): kit's order of windows follows, so the frontmost
    // window of a document is the one the user went to last.
    if (visible) Application::shared().windowOrderChanged(self, true);
    // A window with a sheet up answers through its sheet: the sheet takes the
    // keys (Return, Escape, typing), the window stays the main one.
    Window* front = sheet;
    while (front && front->d_->sheet && front->d_->sheet->isVisible()) front = front->d_->sheet;
    if (front && front->isVisible()) {
        if (!front->isKeyWindow()) front->makeKeyWindow();
        else if (front->d_->widget) qtbridge::activateWidget(front->d_->widget);
        if (!main && dialogs::carriesMenuBar(*self)) self->makeMainWindow();
        return;
    }
    if (!key) {
        keyFromDesktop = true;
        self->makeKeyWindow();
        keyFromDesktop = false;
        if (key) {
            awaitsActivatingClick = true;
            activatedByDesktopAt = std::chrono::steady_clock::now();
        }
    }
    // A document window the user activates (a click, the window manager) is
    // also the main one, so commands on the current document act on it;
    // panels and dialogs leave the main window where it was.
    if (!main && dialogs::carriesMenuBar(*self)) self->makeMainWindow();
    // An alert shown as a sheet is the desktop's dialog: it takes the keys back.
    if (widget) qtbridge::activateWindowModalDialogOf(widget);
}

void Window::Impl::qtMenuBarPressed() {
    const bool activatedByThePress =
        awaitsActivatingClick && std::chrono::steady_clock::now() - activatedByDesktopAt <
                                     std::chrono::milliseconds(Window::ActivatingClickMilliseconds);
    awaitsActivatingClick = false;
    if (!activatedByThePress || !key) return;
    Window* panel = Application::shared().previousKeyWindow();
    if (!panel || panel == self || !panel->isVisible() || panel->isSheet() || !panel->canBecomeKeyWindow() ||
        dialogs::carriesMenuBar(*panel) || !dialogs::carriesMenuBar(*self))
        return;
    // The desktop has the focus here already; kit asks for none while the menus open.
    keyFromDesktop = true;
    panel->makeKeyWindow();
    keyFromDesktop = false;
    if (!panel->isKeyWindow()) return;
    menusPanel = panel;
    menusPanelNumber = panel->windowNumber();
}

void Window::Impl::qtMenusClosed() {
    Window* panel = std::exchange(menusPanel, nullptr);
    if (!panel || Application::shared().windowWithNumber(menusPanelNumber) != panel) return;
    if (!panel->isKeyWindow() || !panel->isVisible() || !panel->d_->widget) return;
    // A command of the menus may put another window in front (Help >
    // Welcome) by the time the request goes out: that one keeps the focus.
    const int number = menusPanelNumber;
    qtbridge::activateWidgetAlways(panel->d_->widget, [panel, number] {
        return Application::shared().windowWithNumber(number) == panel && panel->isKeyWindow();
    });
}

void Window::Impl::ensureSurface() {
    const double scale = backingScale;
    // A hair of tolerance: 100 points at 1.1 must not become 111 pixels.
    int w = std::max(1, int(std::ceil(frame.size.width * scale - 1e-6)));
    int h = std::max(1, int(std::ceil(frame.size.height * scale - 1e-6)));
    if (surface && w == surfaceWidth && h == surfaceHeight && scale == surfaceScale) return;
    if (surface) cairo_surface_destroy(surface);
    if (overlay) cairo_surface_destroy(overlay);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    overlay = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);  // starts transparent
    // Drawing stays in points; cairo puts scale device pixels in each.
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_surface_set_device_scale(overlay, scale, scale);
    surfaceWidth = w;
    surfaceHeight = h;
    surfaceScale = scale;
    dirty.assign(1, Rect(0, 0, frame.size.width, frame.size.height));
}

namespace {
// Sane backing scales only: a broken screen report must not make a huge or empty surface.
double saneScale(double scale) { return std::isfinite(scale) && scale >= 0.25 && scale <= 16 ? scale : 1.0; }

void backingPropertiesChanged(View* v) {
    v->viewDidChangeBackingProperties();
    if (Layer* l = v->layer()) l->setNeedsDisplay();
    // The hook may change the subviews: walk by index.
    for (std::size_t i = 0; i < v->subviews().size(); ++i) backingPropertiesChanged(v->subviews()[i].get());
}
}  // namespace

void Window::Impl::updateBackingScale() {
    setBackingScale(widget ? qtbridge::widgetBackingScale(widget) : Screen::screenForRect(frame).backingScaleFactor());
}

void Window::Impl::setBackingScale(double scale) {
    scale = saneScale(scale);
    if (scale == backingScale) return;
    const double old = backingScale;
    backingScale = scale;
    dirty.assign(1, Rect(0, 0, frame.size.width, frame.size.height));
    if (content) backingPropertiesChanged(content.get());
    fnd::NotificationCenter::defaultCenter().post(WindowDidChangeBackingPropertiesNotification, self,
                                                  fnd::dict({{WindowOldScaleFactorKey, old}}));
}

// False, having placed nothing of it, at a widget the window does not hold
// yet when onlyHeld is set.
static bool placeNative(Window::Impl& d, View* v, bool parentHidden, bool onlyHeld = false) {
    bool hidden = parentHidden || v->isHidden();
    if (void* nw = v->nativeWidget()) {
        if (onlyHeld && d.widget && !qtbridge::holdsNativeWidget(d.widget, nw)) return false;
        const draw::AffineTransform toWindow = v->transformToWindow();
        Rect r = toWindow.transformRect(v->nativeWidgetRect());
        int x = int(std::lround(r.origin.x)), y = int(std::lround(d.frame.size.height - r.maxY()));
        int w = int(std::lround(r.size.width)), h = int(std::lround(r.size.height));
        // The widget shows only where the view does: not in a hidden view,
        // nor where its superviews clip it (a scrolled clip view, a pane
        // pushed to no width).
        int cx = 0, cy = 0, cw = 0, ch = 0;
        if (!hidden) {
            Rect vis = v->visibleRect();
            if (!vis.isEmpty()) {
                Rect inWindow = toWindow.transformRect(vis);
                cx = int(std::lround(inWindow.origin.x)) - x;
                cy = int(std::lround(d.frame.size.height - inWindow.maxY())) - y;
                cw = int(std::lround(inWindow.size.width));
                ch = int(std::lround(inWindow.size.height));
            }
        }
        const bool shown = !hidden && cw > 0 && ch > 0;
        if (d.widget) qtbridge::placeNativeWidget(d.widget, nw, x, y, w, h, shown, cx, cy, cw, ch);
        v->nativeWidgetPlaced(x, y, w, h);
    }
    for (auto& s : v->subviews())
        if (!placeNative(d, s.get(), hidden, onlyHeld)) return false;
    return true;
}

void Window::Impl::placeNativeWidgets() {
    if (content) placeNative(*this, content.get(), false);
}

void Window::Impl::placeNativeWidgetsOf(View* v) {
    if (!content) return;
    if (!v || v == content.get() || !v->isDescendantOf(content.get())) {
        placeNativeWidgets();
        return;
    }
    const bool hidden = v->superview()->isHiddenOrHasHiddenAncestor();
    if (!placeNative(*this, v, hidden, true)) placeNativeWidgets();
}

void Window::Impl::releaseNativeWidget(View* v) {
    if (void* nw = v->nativeWidget()) qtbridge::releaseNativeWidget(widget, nw);
}

void Window::Impl::destroyDesktopWindow() {
    visible = false;
    void* w = std::exchange(widget, nullptr);
    if (w) qtbridge::destroyWindowWidget(w);
}

namespace {
void collectAreas(View* v, std::vector<std::tuple<View*, TrackingArea, Rect>>& out) {
    if (v->isHidden()) return;
    for (auto& a : v->trackingAreas()) {
        Rect r = (a.options & TrackingAreaOptions::InVisibleRect) ? v->visibleRect() : a.rect;
        Rect vis = v->visibleRect();
        r = draw::intersectionRect(r, vis);
        out.emplace_back(v, a, v->transformToWindow().transformRect(r));
    }
    for (auto& s : v->subviews()) collectAreas(s.get(), out);
}
}  // namespace

void Window::Impl::updateTracking(const Event& e) {
    if (!content) return;
    std::vector<std::tuple<View*, TrackingArea, Rect>> areas;
    collectAreas(content.get(), areas);
    const Point p = e.locationInWindow;
    std::vector<std::pair<View*, long>> nowInside;
    std::vector<std::pair<Responder*, Event>> sends;
    for (auto& [v, a, r] : areas) {
        bool in = draw::mouseInRect(p, r, false);
        bool was = std::find(insideAreas.begin(), insideAreas.end(), std::make_pair(v, a.number)) != insideAreas.end();
        if (in) nowInside.emplace_back(v, a.number);
        Event te = e;
        te.trackingUserData = a.userData;
        te.trackingNumber = a.number;
        if (a.options & TrackingAreaOptions::MouseEnteredAndExited) {
            if (in && !was) { te.type = EventType::MouseEntered; sends.emplace_back(a.owner, te); }
            if (!in && was) { te.type = EventType::MouseExited; sends.emplace_back(a.owner, te); }
        }
        if (in && (a.options & TrackingAreaOptions::MouseMoved) && e.type == EventType::MouseMoved) {
            te.type = EventType::MouseMoved;
            sends.emplace_back(a.owner, te);
        }
    }
    insideAreas = nowInside;
    trackingDirty = false;
    for (auto& [owner, te] : sends) {
        if (te.type == EventType::MouseEntered) owner->mouseEntered(te);
        else if (te.type == EventType::MouseExited) owner->mouseExited(te);
        else owner->mouseMoved(te);
    }
}

namespace {
void resetRects(View* v) {
    v->discardCursorRects();
    v->resetCursorRects();
    forEachSubviewWhileHooksRun(v, [](View* s) { resetRects(s); });
}
bool cursorAt(View* v, Point p, Cursor& out) {
    if (v->isHidden()) return false;
    for (auto it = v->subviews().rbegin(); it != v->subviews().rend(); ++it)
        if (cursorAt(it->get(), p, out)) return true;
    auto inv = v->transformToWindow().inverted();
    if (!inv) return false;
    Point local = inv->transformPoint(p);
    Rect vis = v->visibleRect();
    for (auto it = v->cursorRects().rbegin(); it != v->cursorRects().rend(); ++it)
        if (v->mouseInRect(local, draw::intersectionRect(it->first, vis))) {
            out = it->second;
            return true;
        }
    return false;
}
}  // namespace

void Window::Impl::updateCursor(Point p) {
    if (!content) return;
    if (!cursorRectsValid) {
        resetRects(content.get());
        cursorRectsValid = true;
    }
    if (!Cursor::stack().empty()) return;  // a pushed cursor wins during a gesture
    Cursor c = Cursor::arrow();
    cursorAt(content.get(), p, c);
    if (!(c == Cursor::current())) c.set();
}

// ---- Window --------------------------------------------------------------------------

Window::Window(const Rect& contentRect, unsigned styleMask) : d_(std::make_unique<Impl>()) {
    d_->self = this;
    d_->number = nextWindowNumber++;
    d_->style = styleMask;
    d_->frame = contentRect;
    d_->firstResponder = this;
    d_->backingScale = saneScale(Screen::screenForRect(contentRect).backingScaleFactor());
    setContentView(std::make_unique<View>(Rect(0, 0, contentRect.size.width, contentRect.size.height)));
    Application::shared().addWindow(this);
}

void forgetFrameAutosave(Window* window);

Window::~Window() {
    forgetFrameAutosave(this);
    setWindowIsPanel(*this, false);
    if (d_->sheetParent) {
        d_->sheetParent->d_->sheet = nullptr;
        d_->sheetParent = nullptr;
    }
    if (d_->sheet) d_->sheet->d_->sheetParent = nullptr;
    if (d_->fieldEditorView) d_->fieldEditorView->setFieldEditorOwner(nullptr);
    if (d_->content) d_->content->setWindowRecursive(nullptr);
    d_->content.reset();
    Application::shared().removeWindow(this);
    if (d_->widget) qtbridge::destroyWindowWidget(d_->widget);
    if (d_->surface) cairo_surface_destroy(d_->surface);
    if (d_->overlay) cairo_surface_destroy(d_->overlay);
}

int Window::windowNumber() const { return d_->number; }
unsigned Window::styleMask() const { return d_->style; }

// A titled window the program places lies wholly inside the visible area of
// its screen (the one holding most of it), its title bar and borders
// included: where it is larger than that area it is made smaller, never
// below its minimum size unless the area itself is smaller (a small screen,
// or a large scale factor), then the minimum gives way. Where the desktop
// places windows itself only the size is kept within the area.
static Rect keepOnScreen(const Window::Impl& d, Rect f) {
    if (!d.widget || d.fullScreen || d.sheetParent || !(d.style & WindowStyle::Titled)) return f;
    Rect visible = Screen::screenForRect(f).visibleFrame();
    if (visible.isEmpty()) visible = Screen::mainScreenVisibleFrame();
    if (visible.isEmpty()) return f;
    const double above = qtbridge::chromeHeightAbove(d.widget);
    const double below = qtbridge::chromeHeightBelow(d.widget);
    int leftBorder = 0, rightBorder = 0;
    qtbridge::chromeWidthsBeside(d.widget, leftBorder, rightBorder);
    const double wide = visible.size.width - leftBorder - rightBorder;
    if (f.size.width > wide && wide > 0) f.size.width = wide;
    // A window taller than the visible area would hide its bottom (the
    // status bar, the zoom box) below the screen: it is made shorter.
    const double room = visible.size.height - above - below;
    if (f.size.height > room && room > 0) {
        f.origin.y = f.maxY() - room;
        f.size.height = room;
    }
    if (!Screen::canPositionWindows()) return f;
    // Its right edge inside, then its left; its bottom edge (the status
    // bar) above the bottom of the visible area, then its title bar below
    // the top.
    if (f.maxX() + rightBorder > visible.maxX()) f.origin.x = visible.maxX() - rightBorder - f.size.width;
    if (f.minX() - leftBorder < visible.minX()) f.origin.x = visible.minX() + leftBorder;
    if (f.minY() - below < visible.minY()) f.origin.y = visible.minY() + below;
    if (f.maxY() + above > visible.maxY()) f.origin.y = visible.maxY() - above - f.size.height;
    return f;
}

// The minimum size the window's widget is held to: the window's own, unless
// the frame kept on screen had to be smaller.
// A window made without Resizable keeps the size the program gives it: the
// window manager is told that size as both limits, so it offers no resize
// and no maximize, and each frame the program sets moves both limits.
static bool sizeFixedByStyle(const Window::Impl& d) { return !(d.style & WindowStyle::Resizable) && !d.embedded; }
static void holdWidgetMinimum(const Window::Impl& d, const Rect& f) {
    if (!d.widget) return;
    if (sizeFixedByStyle(d)) {
        const int width = int(std::lround(f.size.width)), height = int(std::lround(f.size.height));
        qtbridge::setWidgetSizeLimits(d.widget, width, height, width, height);
        return;
    }
    qtbridge::setWidgetMinimumSize(d.widget, int(std::min(d.minSize.width, f.size.width)),
                                   int(std::min(d.minSize.height, f.size.height)));
}

// An embedded window moves with the window it sits in, which tells it
// nothing: its place is read from its widget when asked.
static const Rect& currentFrame(Window::Impl& d) {
    if (d.embedded && d.widget) {
        int x = 0, y = 0;
        if (qtbridge::embeddedWidgetScreenOrigin(d.widget, x, y)) d.frame.origin = Point(x, d.screenHeight() - y - d.frame.size.height);
    }
    return d.frame;
}

Rect Window::frame() const { return currentFrame(*d_); }
void Window::setFrame(const Rect& frame, bool display) {
    Rect f = frame;
    f.size.width = std::max(f.size.width, d_->minSize.width);
    f.size.height = std::max(f.size.height, d_->minSize.height);
    if (d_->maxSize.width > 0) f.size.width = std::min(f.size.width, std::max(d_->maxSize.width, d_->minSize.width));
    if (d_->maxSize.height > 0) f.size.height = std::min(f.size.height, std::max(d_->maxSize.height, d_->minSize.height));
    f = keepOnScreen(*d_, f);
    holdWidgetMinimum(*d_, f);
    bool moved = f.origin != d_->frame.origin, resized = f.size != d_->frame.size;
    d_->frame = f;
    if (resized && d_->content) d_->content->setFrame(Rect(0, 0, f.size.width, f.size.height));
    if (resized) d_->placeNativeWidgets();  // from the window's top, which moved for them
    d_->syncWidgetGeometry();
    if (moved || resized) d_->updateBackingScale();  // it may now be on another screen
    // A shown window the program makes larger or smaller: the window manager
    // may frame it anew at that size (its borders change with what it
    // offers), so it is kept on screen again once the size is granted.
    if (resized && d_->visible && d_->widget && !d_->embedded && !d_->awaitsFraming) {
        d_->awaitsFraming = true;
        d_->grantDeadline = steadySeconds() + 2;
    }
    if (resized) {
        d_->dirty.assign(1, Rect(0, 0, f.size.width, f.size.height));
        if (d_->delegate) d_->delegate->windowDidResize(*this);
        post(WindowDidResizeNotification, this);
    }
    if (moved) {
        if (d_->delegate) d_->delegate->windowDidMove(*this);
        post(WindowDidMoveNotification, this);
    }
    if (display && resized) displayIfNeeded();
}
void Window::setFrameOrigin(Point p) { setFrame(Rect(p, d_->frame.size), false); }
Rect Window::contentRect() const { return d_->frame; }
void Window::setContentSize(Size s) { setFrame(Rect(d_->frame.origin.x, d_->frame.maxY() - s.height, s.width, s.height)); }
Rect Window::frameRectForContentRect(const Rect& r) const { return r; }
Rect Window::contentRectForFrameRect(const Rect& r) const { return r; }
Size Window::minSize() const { return d_->minSize; }
void Window::setMinSize(Size s) {
    d_->minSize = s;
    if (sizeFixedByStyle(*d_)) {
        // Its size is the program's: a larger minimum makes the frame larger (its top stays).
        const Rect& f = d_->frame;
        const Size grown(std::max(s.width, f.size.width), std::max(s.height, f.size.height));
        if (grown != f.size) setFrame(Rect(f.origin.x, f.maxY() - grown.height, grown.width, grown.height));
        else holdWidgetMinimum(*d_, f);
        return;
    }
    holdWidgetMinimum(*d_, keepOnScreen(*d_, Rect(d_->frame.origin, {std::max(s.width, d_->frame.size.width),
                                                                     std::max(s.height, d_->frame.size.height)})));
}
Size Window::contentMinSize() const { return d_->minSize; }
void Window::setContentMinSize(Size s) { setMinSize(s); }
Size Window::contentMaxSize() const { return d_->maxSize; }
void Window::setContentMaxSize(Size s) {
    d_->maxSize = s;
    if (sizeFixedByStyle(*d_)) holdWidgetMinimum(*d_, d_->frame);
    else if (d_->widget) qtbridge::setWidgetMaximumSize(d_->widget, int(s.width), int(s.height));
}

void Window::center() {
    // Across the visible area of the main screen, a third of the room above it.
    Rect screen = Screen::mainScreenVisibleFrame();
    if (screen.isEmpty()) screen = qtbridge::primaryScreenGeometry();
    setFrameOrigin(Point(std::round(screen.minX() + (screen.size.width - d_->frame.size.width) / 2),
                         std::round(screen.minY() + (screen.size.height - d_->frame.size.height) * 2 / 3)));
}

Point Window::convertPointToScreen(Point p) const { return p + currentFrame(*d_).origin; }
Point Window::convertPointFromScreen(Point p) const { return p - currentFrame(*d_).origin; }
Rect Window::convertRectToScreen(const Rect& r) const { return Rect(r.origin + currentFrame(*d_).origin, r.size); }
Rect Window::convertRectFromScreen(const Rect& r) const { return Rect(r.origin - currentFrame(*d_).origin, r.size); }
Point Window::mouseLocationOutsideOfEventStream() const {
    return convertPointFromScreen(Application::shared().mouseLocation());
}
double Window::backingScaleFactor() const { return d_->backingScale; }
Screen Window::screen() const { return Screen::screenForRect(d_->frame); }

const std::string& Window::title() const { return d_->title; }
void Window::setTitle(std::string title) {
    d_->title = std::move(title);
    if (d_->widget) qtbridge::setWidgetTitle(d_->widget, d_->title, d_->edited);
}
const std::string& Window::representedFilename() const { return d_->representedFilename; }
void Window::setRepresentedFilename(std::string path) { d_->representedFilename = std::move(path); }
void Window::setTitleWithRepresentedFilename(const std::string& path) {
    setRepresentedFilename(path);
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    setTitle(name);
}
bool Window::isDocumentEdited() const { return d_->edited; }

void Window::setDocumentEdited(bool edited) {
    d_->edited = edited;
    if (d_->widget) qtbridge::setWidgetTitle(d_->widget, d_->title, edited);
}

View* Window::contentView() const { return d_->content.get(); }
void Window::setContentView(std::unique_ptr<View> view) {
    if (d_->content) d_->content->setWindowRecursive(nullptr);
    d_->content = std::move(view);
    if (!d_->content) return;
    d_->content->setFrame(Rect(0, 0, d_->frame.size.width, d_->frame.size.height));
    d_->content->setWindowRecursive(this);
    d_->content->setNeedsDisplay(true);
    d_->invalidateTracking();
}

bool Window::isVisible() const { return d_->visible; }
bool Window::isKeyWindow() const { return d_->key; }
bool Window::isMainWindow() const { return d_->main; }
bool Window::canBecomeKeyWindow() const { return (d_->style & WindowStyle::Titled) || isSheet(); }
bool Window::canBecomeMainWindow() const {
    return (d_->style & WindowStyle::Titled) && !isSheet() && d_->visible && isDocumentWindow(*this);
}

void Window::makeKeyWindow() {
    if (!canBecomeKeyWindow()) return;
    Application::shared().setKeyWindow(this);
}
void Window::makeMainWindow() {
    if (!canBecomeMainWindow()) return;
    Application::shared().setMainWindow(this);
}

void Window::becomeKeyWindow() {
    const bool fromDesktop = std::exchange(keyFromDesktop, false);
    d_->key = true;
    if (d_->firstResponder == this && d_->initialFirstResponder) makeFirstResponder(d_->initialFirstResponder);
    d_->keyViewChanged(d_->firstResponder);
    if (d_->delegate) d_->delegate->windowDidBecomeKey(*this);
    post(WindowDidBecomeKeyNotification, this);
    // Asked once; the desktop's notice of it is not taken for a new activation.
    if (d_->widget && !fromDesktop) qtbridge::activateWidget(d_->widget);
}
void Window::resignKeyWindow() {
    d_->awaitsActivatingClick = false;
    const Window* was = std::exchange(losingFocusWindow, this);
    d_->commitFieldEditing();
    losingFocusWindow = was;
    d_->key = false;
    d_->keyViewChanged(d_->firstResponder);
    if (d_->delegate) d_->delegate->windowDidResignKey(*this);
    post(WindowDidResignKeyNotification, this);
}
void Window::becomeMainWindow() {
    d_->main = true;
    if (d_->delegate) d_->delegate->windowDidBecomeMain(*this);
    post(WindowDidBecomeMainNotification, this);
}
void Window::resignMainWindow() {
    d_->main = false;
    if (d_->delegate) d_->delegate->windowDidResignMain(*this);
    post(WindowDidResignMainNotification, this);
}

void Window::orderFront(Object*) {
    if (d_->embedded) return;  // shown where its host puts it
    if (!d_->widget) {
        d_->widget = qtbridge::createWindowWidget(this);
        qtbridge::setWidgetTitle(d_->widget, d_->title, d_->edited);
        if (sizeFixedByStyle(*d_)) {
            holdWidgetMinimum(*d_, d_->frame);
        } else {
            qtbridge::setWidgetMinimumSize(d_->widget, int(d_->minSize.width), int(d_->minSize.height));
            qtbridge::setWidgetMaximumSize(d_->widget, int(d_->maxSize.width), int(d_->maxSize.height));
        }
        // Floating panels stay above the document windows on the desktop too.
        if (d_->level == WindowLevel::Floating) qtbridge::setWidgetFloating(d_->widget, true);
        // Only document windows carry the menu bar (never tips, sheets, dialogs or panels).
        if (Menu* m = Application::shared().mainMenu(); m && dialogs::carriesMenuBar(*this))
            qtbridge::setWidgetMenuBar(d_->widget, m);
        d_->placeNativeWidgets();
        d_->syncWidgetGeometry();  // lays out the chrome the placement measures
        // A window the window manager frames gets its first size with room
        // for the borders it will draw: kept on screen only once framed, it
        // would be made smaller then and drawn whole a second time.
        if ((d_->style & WindowStyle::Titled) && (d_->style & WindowStyle::Resizable) && !d_->sheetParent &&
            !d_->fullScreen && d_->level == WindowLevel::Normal)
            qtbridge::anticipateFraming(d_->widget);
    }
    if (Rect kept = keepOnScreen(*d_, d_->frame); kept != d_->frame) setFrame(kept, false);
    holdWidgetMinimum(*d_, d_->frame);
    d_->syncWidgetGeometry();
    d_->visible = true;
    d_->closed = false;
    const bool wasMiniaturized = d_->miniaturized;
    if (d_->miniaturized && d_->widget) qtbridge::setWidgetMinimized(d_->widget, false);
    d_->miniaturized = false;
    if (wasMiniaturized) post(WindowDidDeminiaturizeNotification, this);
    // Showing may report the place and size the widget had when it was last
    // shown (those notices come before the new geometry takes effect): where
    // the desktop lets programs place windows, the frame set here stands.
    const Rect wanted = d_->frame;
    // A sheet comes above the floating panels, as alerts do: else a panel covers its buttons.
    if (d_->sheetParent) dialogs::keepAboveFloatingPanels(d_->widget);
    // It hangs from its window, whose controls take nothing while it is up.
    if (d_->sheetParent && d_->sheetParent->d_->widget) qtbridge::setWidgetSheetOf(d_->widget, d_->sheetParent->d_->widget);
    qtbridge::setWidgetVisible(d_->widget, true);
    d_->updateBackingScale();  // the screen Qt put the window on
    if (Screen::canPositionWindows() && d_->frame != wanted) {
        d_->frame = wanted;
        if (d_->content) d_->content->setFrame(Rect(0, 0, wanted.size.width, wanted.size.height));
    }
    d_->syncWidgetGeometry();
    d_->awaitsFraming = true;
    d_->grantDeadline = steadySeconds() + 2;
    d_->keepOnScreenOnceFramed();
    qtbridge::raiseWidget(d_->widget);
    Application::shared().windowOrderChanged(this, true);
    if (d_->content) d_->content->setNeedsDisplay(true);
}
void Window::orderBack(Object*) {
    orderFront(nullptr);
    Application::shared().windowOrderChanged(this, false);
}
void Window::orderOut(Object*) {
    if (!d_->visible) return;
    d_->commitFieldEditing();
    d_->visible = false;
    if (d_->widget) qtbridge::setWidgetVisible(d_->widget, false);
    Application::shared().windowOrderChanged(this, false);
}
void Window::makeKeyAndOrderFront(Object* sender) {
    orderFront(sender);
    makeKeyWindow();
    makeMainWindow();
}
int Window::level() const { return d_->level; }
void Window::setLevel(int level) {
    const bool wasFloating = d_->level == WindowLevel::Floating;
    d_->level = level;
    if (d_->widget && wasFloating != (level == WindowLevel::Floating))
        qtbridge::setWidgetFloating(d_->widget, level == WindowLevel::Floating);
    if (d_->visible) Application::shared().windowOrderChanged(this, true);
}
bool Window::isMiniaturized() const { return d_->miniaturized; }
void Window::miniaturize(Object*) {
    if (d_->miniaturized || !d_->visible) return;
    // The widget stays: the desktop shows it in its task bar, from where it comes back.
    d_->miniaturized = true;
    d_->visible = false;
    if (d_->widget) qtbridge::setWidgetMinimized(d_->widget, true);
    Application::shared().windowOrderChanged(this, false);
    post(WindowDidMiniaturizeNotification, this);
}
void Window::deminiaturize(Object*) { makeKeyAndOrderFront(nullptr); }

void Window::performWindowDragWithEvent(const Event& event) {
    ++d_->windowDrags;
    if (!d_->visible) return;
    // Where the program cannot place windows the desktop moves it (and keeps it reachable).
    if (!Screen::canPositionWindows()) {
        if (d_->widget) qtbridge::startWidgetSystemMove(d_->widget);
        return;
    }
    // The window follows the pointer here rather than in the window manager's
    // move, which lets it go off screen: every step goes through setFrame,
    // which keeps the window (its title bar first) on the visible area. The
    // pointer is read from the server, since an event's place in the window
    // is stale while the window is being moved; without a server (headless)
    // events are taken as placed in the window where the press found it.
    const Point start = convertPointToScreen(event.locationInWindow), origin = d_->frame.origin;
    auto pointer = [&](const Event& e) {
        draw::Point p;
        return qtbridge::pointerLocationOnScreen(p) ? p : Point(start.x + e.locationInWindow.x - event.locationInWindow.x,
                                                                start.y + e.locationInWindow.y - event.locationInWindow.y);
    };
    Point last = start;
    auto moveTo = [&](Point p) {
        if (p == last) return;
        last = p;
        setFrameOrigin({origin.x + p.x - start.x, origin.y + p.y - start.y});
    };
    Application& app = Application::shared();
    while (auto next = app.nextEventMatchingMask(EventMasks::LeftMouseDragged | EventMasks::LeftMouseUp, std::nullopt,
                                                 fnd::EventTrackingRunLoopMode, true)) {
        moveTo(pointer(*next));
        if (next->type == EventType::LeftMouseUp) break;
    }
}
int Window::windowDragCount() const { return d_->windowDrags; }

void Window::performClose(Object*) {
    if (d_->sheet) {
        Application::shared().beep();
        return;
    }
    // The typing goes in before the delegate decides (a document asks
    // whether to save its changes: they include it).
    d_->commitFieldEditing();
    if (d_->delegate && !d_->delegate->windowShouldClose(*this)) return;
    close();
}

void Window::close() {
    if (d_->closing) return;
    d_->closing = true;
    d_->closed = true;
    d_->commitFieldEditing();  // before the delegate takes the window's views down
    if (d_->delegate) d_->delegate->windowWillClose(*this);
    post(WindowWillCloseNotification, this);
    orderOut(nullptr);
    d_->closing = false;
}

Responder* Window::firstResponder() const { return d_->firstResponder; }

bool Window::makeFirstResponder(Responder* responder) {
    if (!responder) responder = this;
    if (responder == d_->firstResponder) return true;
    if (responder != this && !responder->acceptsFirstResponder()) return false;
    Responder* old = d_->firstResponder;
    if (old && old != this && !old->resignFirstResponder()) return false;
    d_->firstResponder = this;
    if (responder != this && !responder->becomeFirstResponder()) {
        d_->keyViewChanged(old);
        if (old != this) post(WindowFirstResponderDidChangeNotification, this);
        return false;
    }
    d_->firstResponder = responder;
    d_->keyViewChanged(old);
    post(WindowFirstResponderDidChangeNotification, this);
    return true;
}

Responder* Window::initialFirstResponder() const { return d_->initialFirstResponder; }
void Window::setInitialFirstResponder(Responder* r) { d_->initialFirstResponder = r; }

void Window::endEditingFor(Object*) {
    if (d_->fieldEditorView && d_->firstResponder == d_->fieldEditorView) makeFirstResponder(nullptr);
}

WindowDelegate* Window::delegate() const { return d_->delegate; }
void Window::setDelegate(WindowDelegate* d) { d_->delegate = d; }
WindowController* Window::windowController() const { return d_->controller; }
void Window::setWindowController(WindowController* wc) { d_->controller = wc; }

fnd::UndoManager* Window::undoManager() {
    if (d_->delegate)
        if (auto* u = d_->delegate->windowWillReturnUndoManager(*this)) return u;
    if (undoManagerHook())
        if (auto* u = undoManagerHook()(*this)) return u;
    if (!d_->ownUndoManager) d_->ownUndoManager = std::make_unique<fnd::UndoManager>();
    return d_->ownUndoManager.get();
}

// ---- events -------------------------------------------------------------------------

View* Window::mouseDownView() const { return d_->mouseDownView; }
bool Window::isHandlingActivatingClick() const { return d_->mouseDownActivated; }
bool Window::acceptsMouseMovedEvents() const { return d_->acceptsMouseMoved; }
void Window::setAcceptsMouseMovedEvents(bool on) { d_->acceptsMouseMoved = on; }

static bool viewKeyEquivalent(View* v, const Event& e) {
    if (v->isHidden()) return false;
    if (forEachSubviewWhileHooksRun(v, [&e](View* s) { return viewKeyEquivalent(s, e); })) return true;
    return v->performKeyEquivalent(e);
}

bool Window::performKeyEquivalent(const Event& e) {
    return d_->content && viewKeyEquivalent(d_->content.get(), e);
}

void Window::keyDown(const Event& e) {
    // Keys no view took: key equivalents, Escape as cancelOperation:, Tab
    // (see handleUnconsumedKey).
    if (d_->handleUnconsumedKey(e)) return;
    // In a sheet or dialog Escape presses its Cancel button.
    if (e.firstCharacterIgnoringModifiers() == 27 && dialogs::pressCancelButton(*this)) return;
    // Otherwise Escape takes a full-screen window out of full screen.
    if (e.firstCharacterIgnoringModifiers() == 27 && d_->fullScreen && !d_->sheet) {
        toggleFullScreen(this);
        return;
    }
    // And it closes a panel.
    if (e.firstCharacterIgnoringModifiers() == 27 && !(e.modifierFlags & (EventModifierFlags::Command |
        EventModifierFlags::Option | EventModifierFlags::Shift)) && dialogs::closePanelForEscape(*this))
        return;
    Responder::keyDown(e);
}

void Window::invalidateCursorRectsForView(View*) { d_->cursorRectsValid = false; }
void Window::resetCursorRects() { d_->cursorRectsValid = false; }

void Window::sendEvent(const Event& e) {
    View* content = d_->content.get();
    if (!content) return;
    auto hit = [&]() -> View* {
        View* v = content->hitTest(e.locationInWindow);
        return v;
    };
    switch (e.type) {
    case EventType::LeftMouseDown:
    case EventType::RightMouseDown:
    case EventType::OtherMouseDown: {
        if (d_->sheet) {  // a window with a sheet takes no clicks
            Application::shared().beep();
            return;
        }
        View* v = hit();
        if (!v) return;
        bool wasKey = d_->key;
        // The press that brings the window forward: the window was not key,
        // or the desktop made it key just before handing the press on.
        const bool activatedJustBefore =
            d_->awaitsActivatingClick &&
            std::chrono::steady_clock::now() - d_->activatedByDesktopAt < std::chrono::milliseconds(ActivatingClickMilliseconds);
        d_->awaitsActivatingClick = false;
        struct Activating {
            bool& flag;
            bool was;
            ~Activating() { flag = was; }
        } activating{d_->mouseDownActivated, d_->mouseDownActivated};
        d_->mouseDownActivated = e.type == EventType::LeftMouseDown && !d_->embedded && (!wasKey || activatedJustBefore);
        // An embedded window is never key: its clicks act at once.
        if (!wasKey && !d_->embedded && e.type == EventType::LeftMouseDown) {
            makeKeyAndOrderFront(nullptr);
            if (!v->acceptsFirstMouse(&e)) return;
        }
        if (e.type == EventType::LeftMouseDown && v->acceptsFirstResponderOnMouseDown()) makeFirstResponder(v);
        d_->mouseDownView = v;
        if (e.type == EventType::LeftMouseDown) v->mouseDown(e);
        else if (e.type == EventType::RightMouseDown) v->rightMouseDown(e);
        else v->otherMouseDown(e);
        return;
    }
    case EventType::LeftMouseDragged:
    case EventType::RightMouseDragged:
    case EventType::OtherMouseDragged:
    case EventType::LeftMouseUp:
    case EventType::RightMouseUp:
    case EventType::OtherMouseUp: {
        View* v = d_->mouseDownView ? d_->mouseDownView : hit();
        if (!v) return;
        switch (e.type) {
        case EventType::LeftMouseDragged: v->mouseDragged(e); break;
        case EventType::RightMouseDragged: v->rightMouseDragged(e); break;
        case EventType::OtherMouseDragged: v->otherMouseDragged(e); break;
        case EventType::LeftMouseUp: v->mouseUp(e); break;
        case EventType::RightMouseUp: v->rightMouseUp(e); break;
        default: v->otherMouseUp(e); break;
        }
        if (e.type == EventType::LeftMouseUp || e.type == EventType::RightMouseUp || e.type == EventType::OtherMouseUp)
            d_->mouseDownView = nullptr;
        d_->updateTracking(e);
        return;
    }
    case EventType::MouseMoved:
        d_->updateTracking(e);
        d_->updateCursor(e.locationInWindow);
        if (d_->acceptsMouseMoved && d_->firstResponder) d_->firstResponder->mouseMoved(e);
        return;
    case EventType::MouseEntered:
    case EventType::MouseExited:
        d_->updateTracking(e);
        return;
    case EventType::KeyDown:
        d_->awaitsActivatingClick = false;
        // The toolbar's opened overflow lies over the content: Escape closes
        // it before it reaches the view with the focus, which keeps it.
        if (e.firstCharacterIgnoringModifiers() == 27 &&
            !(e.modifierFlags & (EventModifierFlags::Command | EventModifierFlags::Option | EventModifierFlags::Shift |
                                 EventModifierFlags::Control)))
            if (Toolbar* toolbar = windowToolbar(*this); toolbar && toolbar->closeOverflow()) return;
        if (d_->firstResponder) d_->firstResponder->keyDown(e);
        return;
    case EventType::KeyUp:
        if (d_->firstResponder) d_->firstResponder->keyUp(e);
        return;
    case EventType::FlagsChanged:
        if (d_->firstResponder) d_->firstResponder->flagsChanged(e);
        return;
    case EventType::ScrollWheel:
        if (View* v = hit()) v->scrollWheel(e);
        return;
    case EventType::Magnify:
        if (View* v = hit()) v->magnify(e);
        return;
    case EventType::Rotate:
        if (View* v = hit()) v->rotate(e);
        return;
    case EventType::Swipe:
        if (View* v = hit()) v->swipe(e);
        return;
    case EventType::BeginGesture:
        if (View* v = hit()) v->beginGesture(e);
        return;
    case EventType::EndGesture:
        if (View* v = hit()) v->endGesture(e);
        return;
    case EventType::CursorUpdate:
        d_->updateCursor(e.locationInWindow);
        return;
    default:
        return;
    }
}

// ---- sheets ---------------------------------------------------------------------------

void Window::beginSheet(Window* sheet, std::function<void(ModalResponse)> completion) {
    if (!sheet || sheet == this) return;
    if (d_->sheet) {  // one sheet at a time: the next waits until this one ends
        Window* current = d_->sheet;
        auto prev = std::move(d_->sheetCompletion);
        d_->sheetCompletion = [this, sheet, completion, prev](ModalResponse r) mutable {
            if (prev) prev(r);
            // A waiting sheet whose window went meanwhile is not begun: its
            // completion hears that it was abandoned.
            const auto& live = Application::shared().windows();
            if (std::find(live.begin(), live.end(), sheet) == live.end()) {
                if (completion) completion(ModalResponseAbort);
                return;
            }
            beginSheet(sheet, std::move(completion));
        };
        (void)current;
        return;
    }
    post(WindowWillBeginSheetNotification, this);
    d_->sheet = sheet;
    d_->sheetCompletion = std::move(completion);
    sheet->d_->sheetParent = this;
    Rect r = sheet->frame();
    Rect place(d_->frame.origin.x + (d_->frame.size.width - r.size.width) / 2, d_->frame.maxY() - r.size.height,
               r.size.width, r.size.height);
    if (d_->delegate) {
        Rect pos = d_->delegate->windowWillPositionSheet(*this, *sheet, Rect(0, d_->frame.size.height, d_->frame.size.width, 0));
        place.origin.y = d_->frame.origin.y + pos.origin.y - r.size.height;
    }
    // A sheet longer than the room below the parent's top would hide its
    // buttons below the screen: it moves up (over the parent's title bar if
    // need be), and one taller than the screen is made shorter. Its own
    // title bar and borders count once the desktop has framed it.
    auto keepSheetOnScreen = [this, sheet](Rect f) {
        Rect visible = Screen::screenForRect(d_->frame).visibleFrame();
        if (visible.isEmpty()) visible = Screen::mainScreenVisibleFrame();
        if (visible.isEmpty()) return f;
        const double above = sheet->d_->widget ? qtbridge::chromeHeightAbove(sheet->d_->widget) : 0;
        const double below = sheet->d_->widget ? qtbridge::chromeHeightBelow(sheet->d_->widget) : 0;
        const double room = visible.size.height - above - below;
        if (room > 0 && f.size.height > room) f.size.height = room;
        if (f.size.width > visible.size.width) f.size.width = visible.size.width;
        if (f.maxY() > visible.maxY() - above) f.origin.y = visible.maxY() - above - f.size.height;
        if (f.minY() < visible.minY() + below) f.origin.y = visible.minY() + below;
        if (f.maxX() > visible.maxX()) f.origin.x = visible.maxX() - f.size.width;
        if (f.minX() < visible.minX()) f.origin.x = visible.minX();
        return f;
    };
    place = keepSheetOnScreen(place);
    sheet->setFrame(place, false);
    sheet->makeKeyAndOrderFront(nullptr);
    const Rect framed = keepSheetOnScreen(place);
    if (framed != place) sheet->setFrame(framed, false);
}

void Window::endSheet(Window* sheet, ModalResponse response) {
    if (!sheet || d_->sheet != sheet) return;
    d_->sheet = nullptr;
    sheet->d_->sheetParent = nullptr;
    sheet->d_->endingSheet = true;
    sheet->orderOut(nullptr);
    sheet->d_->endingSheet = false;
    if (sheet->d_->widget) qtbridge::setWidgetSheetOf(sheet->d_->widget, nullptr);
    auto completion = std::move(d_->sheetCompletion);
    d_->sheetCompletion = nullptr;
    if (d_->visible) makeKeyWindow();
    post(WindowDidEndSheetNotification, this);
    if (!completion) return;
    completion(response);
    // What the completion holds, often the sheet itself, goes on the next
    // turn: the sheet may be ending from inside one of its own events (its
    // Cancel button), which still uses it as it returns.
    fnd::RunLoop::main().postToMain([held = std::move(completion)]() mutable { held = nullptr; });
}

Window* Window::attachedSheet() const { return d_->sheet; }
Window* Window::sheetParent() const { return d_->sheetParent; }
bool Window::isSheet() const { return d_->sheetParent != nullptr; }

// ---- full screen --------------------------------------------------------------------

void Window::toggleFullScreen(Object*) { d_->setFullScreen(!d_->fullScreen, true); }

void Window::Impl::setFullScreen(bool on, bool askDesktop) {
    if (on == fullScreen) return;
    // When the desktop put the widget into full screen it already has its
    // size there: kit's frame follows without asking the widget to move. On
    // the way out the widget takes kit's frame from before again.
    auto place = [&](const Rect& r) {
        void* keep = widget;
        if (!askDesktop && on) widget = nullptr;
        self->setFrame(r);
        widget = keep;
    };
    if (on) {
        if (delegate) delegate->windowWillEnterFullScreen(*self);
        post(WindowWillEnterFullScreenNotification, self);
        frameBeforeFullScreen = frame;
        maximizedBeforeFullScreen = widget && qtbridge::widgetIsMaximized(widget);
        fullScreen = true;
        style |= WindowStyle::FullScreen;
        Rect screen = qtbridge::primaryScreenGeometry();
        place(Rect(0, 0, screen.size.width, screen.size.height));
        if (widget && askDesktop) qtbridge::setWidgetFullScreen(widget, true);
        if (delegate) delegate->windowDidEnterFullScreen(*self);
        post(WindowDidEnterFullScreenNotification, self);
    } else {
        if (delegate) delegate->windowWillExitFullScreen(*self);
        post(WindowWillExitFullScreenNotification, self);
        fullScreen = false;
        style &= ~WindowStyle::FullScreen;
        if (widget && askDesktop) qtbridge::setWidgetFullScreen(widget, false, maximizedBeforeFullScreen);
        // A window that was maximised is maximised again: it keeps the frame
        // the desktop gives it, which kit's frame from before is.
        if (widget && qtbridge::widgetIsMaximized(widget)) {
            void* keep = widget;
            widget = nullptr;
            self->setFrame(frameBeforeFullScreen);
            widget = keep;
        } else {
            place(frameBeforeFullScreen);
        }
        if (delegate) delegate->windowDidExitFullScreen(*self);
        // The delegate may have brought back chrome it hid (a toolbar above
        // the content): the content keeps its frame from before, the window
        // grows around it.
        if (widget && !qtbridge::widgetIsMaximized(widget) && frame != frameBeforeFullScreen) place(frameBeforeFullScreen);
        else if (widget && !qtbridge::widgetIsMaximized(widget)) syncWidgetGeometry();
        // The window manager frames it again: kept on screen with its borders.
        awaitsFraming = true;
        grantDeadline = steadySeconds() + 2;
        keepOnScreenOnceFramed();
        post(WindowDidExitFullScreenNotification, self);
    }
}

void Window::Impl::qtFullScreenChanged(bool on) {
    // Changes kit asked for itself arrive here too, with the state already set.
    setFullScreen(on, false);
}

bool Window::isFullScreen() const { return d_->fullScreen; }

// ---- display --------------------------------------------------------------------------

void Window::setViewsNeedDisplay(bool flag) {
    if (flag) d_->dirty.assign(1, Rect(0, 0, d_->frame.size.width, d_->frame.size.height));
    else d_->dirty.clear();
}
bool Window::viewsNeedDisplay() const {
    return !d_->dirty.empty() || !d_->dirtyViews.empty() || !d_->overlayDirty.empty() || d_->layersAnimating;
}
void Window::viewNeedsDisplay(const Rect& r) { d_->dirty.push_back(r); }
const std::vector<Rect>& Window::lastDisplayedRects() const { return d_->lastDisplayed; }
const std::vector<Rect>& Window::lastOverlayRects() const { return d_->lastOverlay; }

namespace {

struct PaintState {
    cairo_t* cr;
    double height;  // content height: window y up -> device y down
    double now;
    const std::vector<Rect>* rects;  // window coordinates; all of the clip when null
    bool overlay;                    // the overlay pass: layers and overlay views only
    double width;                    // content width
};

void clipToRects(cairo_t* cr, const std::vector<Rect>& rs, double height) {
    cairo_identity_matrix(cr);
    for (const Rect& r : rs) cairo_rectangle(cr, r.origin.x, height - r.maxY(), r.size.width, r.size.height);
    cairo_clip(cr);
}

void setViewMatrix(cairo_t* cr, const draw::AffineTransform& toWindow, double height) {
    // device <- window <- view
    draw::AffineTransform dev = draw::concat(toWindow, draw::AffineTransform(1, 0, 0, -1, 0, height));
    cairo_matrix_t m;
    cairo_matrix_init(&m, dev.a, dev.b, dev.c, dev.d, dev.tx, dev.ty);
    cairo_set_matrix(cr, &m);
}

// A view's area in the window, its sides on the window's right and bottom
// edges taken out to the whole device pixels there: where the window's size
// ends on part of a pixel its passes draw the last column and row whole, and
// a view reaching them is drawn under a clip on whole pixels (cairo covers a
// line or an edge under a clip off the pixels a few levels apart from under
// one on them, all over the pass, so a pass reaching that row would draw
// otherwise than a pass beside it).
Rect outToTheWindowsLastPixels(const Rect& inWindow, const PaintState& ps) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(ps.cr), &sx, &sy);
    if (sx != sy || !(sx > 0) || inWindow.isEmpty()) return inWindow;
    const double eps = 1e-9;
    const double right = std::ceil(ps.width * sx - 1e-6) / sx, bottom = ps.height - std::ceil(ps.height * sx - 1e-6) / sx;
    double x0 = inWindow.minX(), y0 = inWindow.minY(), x1 = inWindow.maxX(), y1 = inWindow.maxY();
    if (std::fabs(x1 - ps.width) <= eps && right > x1) x1 = right;
    if (std::fabs(y0) <= eps && bottom < y0) y0 = bottom;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// A view's area whose sides inside the window lie on part of a device pixel
// (a view an odd number of points from the window's edge at a scale of 1.5):
// the view is drawn under a clip on the whole pixels inside its area, as at
// the window's own edges (cairo covers a line or an edge under a clip off
// the pixels a few levels apart from under one on them), and then over the
// pixels it shares with what lies beside it under a clip on its exact area
// there, so what ends at the side is covered there once, by cairo.
struct SharedSides {
    cairo_surface_t* target = nullptr;
    double scale = 1;
    // Device pixels: the area rounded out and the shared columns and rows
    // (-1 when a side lies on whole pixels or on the window's edge).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int left = -1, right = -1, top = -1, bottom = -1;
    Rect exact;    // the area itself (window coordinates)
    bool any() const { return left >= 0 || right >= 0 || top >= 0 || bottom >= 0; }
    // The area's whole device pixels, the shared ones left out (window
    // coordinates).
    Rect interior(double height) const {
        const int ix0 = x0 + (left >= 0), ix1 = x1 - (right >= 0), iy0 = y0 + (top >= 0), iy1 = y1 - (bottom >= 0);
        if (ix1 <= ix0 || iy1 <= iy0) return {};
        return Rect(ix0 / scale, height - iy1 / scale, (ix1 - ix0) / scale, (iy1 - iy0) / scale);
    }
    // The part of the area on each shared column and row (window coordinates).
    std::vector<Rect> strips(double height) const {
        std::vector<Rect> out;
        auto add = [&](int px0, int px1, int py0, int py1) {
            Rect r = draw::intersectionRect(
                exact, Rect(px0 / scale, height - py1 / scale, (px1 - px0) / scale, (py1 - py0) / scale));
            if (!r.isEmpty()) out.push_back(r);
        };
        if (top >= 0) add(x0, x1, top, top + 1);
        if (bottom >= 0 && bottom != top) add(x0, x1, bottom, bottom + 1);
        const int sy0 = y0 + (top >= 0), sy1 = y1 - (bottom >= 0 && bottom != top);
        if (sy1 > sy0) {
            if (left >= 0) add(left, left + 1, sy0, sy1);
            if (right >= 0 && right != left) add(right, right + 1, sy0, sy1);
        }
        return out;
    }
};

// The shared sides of area (window coordinates, the window's right and
// bottom edges rounded out already) when the pass draws into an image at a
// scale and the view is drawn upright; none otherwise.
SharedSides sharedSidesOf(const Rect& area, const draw::AffineTransform& toWindow, const PaintState& ps) {
    SharedSides s;
    cairo_surface_t* target = cairo_get_target(ps.cr);
    if (area.isEmpty() || toWindow.b != 0 || toWindow.c != 0 || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return s;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return s;
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    if (sx != sy || !(sx > 0) || ox != 0 || oy != 0) return s;
    const double eps = 1e-6;
    const double dx0 = area.minX() * sx, dx1 = area.maxX() * sx;
    const double dy0 = (ps.height - area.maxY()) * sx, dy1 = (ps.height - area.minY()) * sx;
    if (!(std::fabs(dx0) < 1e8 && std::fabs(dx1) < 1e8 && std::fabs(dy0) < 1e8 && std::fabs(dy1) < 1e8)) return s;
    auto offPixels = [&](double d) { return std::fabs(d - std::round(d)) > eps; };
    s.target = target;
    s.scale = sx;
    s.x0 = static_cast<int>(std::floor(dx0 + eps));
    s.y0 = static_cast<int>(std::floor(dy0 + eps));
    s.x1 = static_cast<int>(std::ceil(dx1 - eps));
    s.y1 = static_cast<int>(std::ceil(dy1 - eps));
    if (s.x1 <= s.x0 || s.y1 <= s.y0) return {};
    if (offPixels(dx0)) s.left = s.x0;
    if (offPixels(dx1)) s.right = s.x1 - 1;
    if (offPixels(dy0)) s.top = s.y0;
    if (offPixels(dy1)) s.bottom = s.y1 - 1;
    s.exact = area;
    return s;
}

// Draws v (and its subviews) where it meets clip (window coordinates): in
// the main pass the views outside the overlay plane, in the overlay pass the
// views in it and every view's layer tree.
void paintView(View* v, const Rect& clip, PaintState& ps, bool inOverlay) {
    if (v->isHidden()) return;
    inOverlay = inOverlay || v->drawsInOverlay();
    if (!ps.overlay && inOverlay) return;
    draw::AffineTransform toWindow = v->transformToWindow();
    // The view's own area, as its subviews are clipped to it.
    const Rect exact = draw::intersectionRect(toWindow.transformRect(v->bounds()), clip);
    if (exact.isEmpty()) return;
    Rect area = outToTheWindowsLastPixels(exact, ps);
    const SharedSides shared = sharedSidesOf(area, toWindow, ps);
    // Layers keep the area's own clip.
    std::vector<Rect> layerPieces;
    if (ps.rects) {
        for (const Rect& r : *ps.rects) {
            Rect p = draw::intersectionRect(r, area);
            if (!p.isEmpty()) layerPieces.push_back(p);
        }
        if (layerPieces.empty()) return;
    } else {
        layerPieces.push_back(area);
    }
    // The rectangles being drawn that meet this view (window coordinates):
    // where the view shares pixels, its whole pixels inside first, then the
    // shared columns and rows under a clip on the view's exact area there,
    // so cairo's own coverage of what ends at the side counts once while the
    // rest of the view is drawn under a clip on whole pixels (as a full
    // redraw draws it).
    std::vector<Rect> pieces, sharedPieces;
    if (!shared.any()) {
        pieces = layerPieces;
    } else {
        const Rect interior = shared.interior(ps.height);
        for (const Rect& p : layerPieces) {
            Rect q = draw::intersectionRect(p, interior);
            if (!q.isEmpty()) pieces.push_back(q);
            for (const Rect& strip : shared.strips(ps.height)) {
                Rect e = draw::intersectionRect(p, strip);
                if (!e.isEmpty()) sharedPieces.push_back(e);
            }
        }
    }
    auto inv = toWindow.inverted();
    if (!inv) return;
    cairo_t* cr = ps.cr;
    if (!v->nativeWidget() && inOverlay == ps.overlay) {
        auto drawUnder = [&](const std::vector<Rect>& clipRects) {
            if (clipRects.empty()) return;
            cairo_save(cr);
            // Clip in device space first: the clip stays small even for a huge view.
            clipToRects(cr, clipRects, ps.height);
            setViewMatrix(cr, toWindow, ps.height);
            Rect box;
            std::vector<Rect> inView;
            for (const Rect& p : clipRects) {
                Rect r = draw::intersectionRect(inv->transformRect(p), v->bounds());
                if (r.isEmpty()) continue;
                inView.push_back(r);
                box = draw::unionRect(box, r);
            }
            if (!box.isEmpty()) {
                v->viewWillDraw();
                v->beginDrawing(std::move(inView));
                {
                    draw::Context ctx(cr);
                    v->drawRect(box, ctx);
                }
                v->endDrawing();
            }
            cairo_restore(cr);
        };
        drawUnder(pieces);
        drawUnder(sharedPieces);
    }
    // viewWillDraw and drawRect may change the subviews.
    forEachSubviewWhileHooksRun(v, [&](View* s) { paintView(s, exact, ps, inOverlay); });
    if (Layer* layer = v->layer(); layer && ps.overlay) {
        cairo_save(cr);
        clipToRects(cr, layerPieces, ps.height);
        setViewMatrix(cr, toWindow, ps.height);
        layer->render(cr, ps.now);
        cairo_restore(cr);
    }
}

void clearDirty(View* v) {
    v->clearDirty();
    for (auto& s : v->subviews()) clearDirty(s.get());
}

bool anyLayerAnimating(View* v, double now) {
    bool any = false;
    if (Layer* l = v->layer()) any = l->advanceAnimations(now) || any;
    for (auto& s : v->subviews()) any = anyLayerAnimating(s.get(), now) || any;
    return any;
}

void collectLayerAreas(View* v, std::vector<Rect>& out) {
    if (v->layer()) out.push_back(v->transformToWindow().transformRect(v->visibleRect()));
    for (auto& s : v->subviews()) collectLayerAreas(s.get(), out);
}

// r (window coordinates, y up, content height H) rounded out to whole device
// pixels of a backing store at scale pixels per point (rows counted from the top).
Rect pixelAlignedRect(const Rect& r, double H, double scale) {
    if (r.isEmpty()) return {};
    const double eps = 1e-6;
    const double x0 = std::floor(r.minX() * scale + eps), x1 = std::ceil(r.maxX() * scale - eps);
    const double t0 = std::floor((H - r.maxY()) * scale + eps), t1 = std::ceil((H - r.minY()) * scale - eps);
    if (x1 <= x0 || t1 <= t0) return {};
    return Rect(x0 / scale, H - t1 / scale, (x1 - x0) / scale, (t1 - t0) / scale);
}

// Rounds the rectangles to whole device pixels of the window and merges them down to limit.
std::vector<Rect> alignedRects(const std::vector<Rect>& in, double W, double H, double scale, std::size_t limit) {
    std::vector<Rect> out;
    for (const Rect& r : in)
        addDirtyRect(out, pixelAlignedRect(draw::intersectionRect(r, Rect(0, 0, W, H)), H, scale), limit);
    // A merge rounds nothing off: unions of aligned rectangles stay aligned.
    // Two rectangles whose union covers nothing else (a graphic's old and new
    // places a step apart, side by side in one band) are one: the same
    // pixels, drawn under one rectangular clip instead of a region.
    for (bool merged = true; merged && out.size() > 1;) {
        merged = false;
        for (std::size_t i = 0; i < out.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < out.size() && !merged; ++j)
                if (dirtyUnionGrowth(out[i], out[j]) <= 0) {
                    out[i] = draw::unionRect(out[i], out[j]);
                    out.erase(out.begin() + std::ptrdiff_t(j));
                    merged = true;
                }
    }
    return out;
}

void paintBackground(cairo_t* cr, const std::vector<Rect>& rects, double height) {
    cairo_save(cr);
    clipToRects(cr, rects, height);
    // The window background; the dark appearance's own when it is on.
    if (draw::Color::darkSystemColors()) {
        const draw::Color c = draw::Color::windowBackgroundColor();
        cairo_set_source_rgb(cr, c.red(), c.green(), c.blue());
    } else {
        cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    }
    cairo_paint(cr);
    cairo_restore(cr);
}

Rect boundingBox(const std::vector<Rect>& rects) {
    Rect u;
    for (const Rect& r : rects) u = draw::unionRect(u, r);
    return u;
}

}  // namespace

void Window::renderContent(cairo_t* cr, const Rect* dirtyInWindow) {
    Rect all(0, 0, d_->frame.size.width, d_->frame.size.height);
    Rect clip = dirtyInWindow ? draw::intersectionRect(*dirtyInWindow, all) : all;
    if (clip.isEmpty() || !d_->content) return;
    // On whole pixels of the target, as a pass draws: a window whose size
    // ends on part of a device pixel has its last row and column drawn whole.
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
    if (sx == sy && sx > 0) clip = pixelAlignedRect(clip, d_->frame.size.height, sx);
    // The backing store's drawing, then the overlay plane over it.
    std::vector<Rect> rects{clip};
    PaintState ps{cr, d_->frame.size.height, fnd::RunLoop::main().now(), &rects, false, d_->frame.size.width};
    paintBackground(cr, rects, ps.height);
    paintView(d_->content.get(), clip, ps, false);
    ps.overlay = true;
    paintView(d_->content.get(), clip, ps, false);
    d_->drawFocusRing(cr, clip, ps.height);
}

void Window::sendDisplayToScreen() {
    if (d_->widget) qtbridge::sendWidgetUpdates(d_->widget);
}

bool Window::hasPutDisplayOnScreen() const { return d_->displayOnScreen; }

void Window::performAfterDisplayIsOnScreen(std::function<void()> fn) {
    if (!fn) return;
    if (d_->displayOnScreen) fnd::RunLoop::main().performOnNextTurn(std::move(fn));
    else d_->afterDisplayOnScreen.push_back(std::move(fn));
}

void Window::Impl::contentPainted() {
    displayOnScreen = true;
    // In a later turn: the paint's pixels go to the window system as it
    // returns, before the work that waited for them.
    auto waiting = std::move(afterDisplayOnScreen);
    afterDisplayOnScreen.clear();
    for (auto& fn : waiting) fnd::RunLoop::main().performOnNextTurn(std::move(fn));
}

void Window::displayIfNeeded() {
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    if (!d_->content) return;
    // The controller may hold a redraw back (a batch of script commands draws
    // once); a window without its pixels yet always draws.
    if (!d_->forceDisplay && d_->surface && d_->controller && viewsNeedDisplay() &&
        d_->controller->windowShouldDeferDisplay())
        return;
    const double now = fnd::RunLoop::main().now();
    if (d_->layersAnimating) {
        d_->layersAnimating = anyLayerAnimating(d_->content.get(), now);
        collectLayerAreas(d_->content.get(), d_->overlayDirty);
    }
    // Four rectangles, or as many as a dirty view keeps that keeps more
    // than the usual eight.
    std::size_t limit = 4;
    for (View* v : d_->dirtyViews) {
        if (v->dirtyRectLimit() > 8) limit = std::max(limit, v->dirtyRectLimit());
        auto& into = v->isInOverlayPlane() ? d_->overlayDirty : d_->dirty;
        const draw::AffineTransform t = v->transformToWindow();
        for (const Rect& r : v->dirtyRects()) into.push_back(t.transformRect(r));
    }
    d_->dirtyViews.clear();
    if (d_->dirty.empty() && d_->overlayDirty.empty()) return;
    d_->ensureSurface();
    std::vector<Rect> raw, rawOverlay;
    raw.swap(d_->dirty);
    rawOverlay.swap(d_->overlayDirty);
    clearDirty(d_->content.get());
    const double W = d_->frame.size.width, H = d_->frame.size.height, scale = d_->surfaceScale;
    std::vector<Rect> rects = alignedRects(raw, W, H, scale, limit);
    // The overlay repaints wherever the backing store does.
    for (const Rect& r : rects) rawOverlay.push_back(r);
    std::vector<Rect> overlayRects = alignedRects(rawOverlay, W, H, scale, limit);
    d_->lastDisplayed = rects;
    d_->lastOverlay = overlayRects;
    if (d_->displayLog) d_->displayLog->push_back(rects);
    const Rect all(0, 0, W, H);
    if (!rects.empty()) {
        cairo_t* cr = cairo_create(d_->surface);
        PaintState ps{cr, H, now, &rects, false, W};
        paintBackground(cr, rects, H);
        paintView(d_->content.get(), boundingBox(rects), ps, false);
        cairo_destroy(cr);
        cairo_surface_flush(d_->surface);
    }
    if (!overlayRects.empty()) {
        cairo_t* cr = cairo_create(d_->overlay);
        cairo_save(cr);
        clipToRects(cr, overlayRects, H);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        PaintState ps{cr, H, now, &overlayRects, true, W};
        paintView(d_->content.get(), boundingBox(overlayRects), ps, false);
        cairo_save(cr);
        clipToRects(cr, overlayRects, H);
        d_->drawFocusRing(cr, all, H);
        cairo_restore(cr);
        cairo_destroy(cr);
        cairo_surface_flush(d_->overlay);
    }
    if (d_->widget) {
        // Qt's update rectangle is in whole points: round out.
        for (const auto* list : {&rects, &overlayRects})
            for (const Rect& area : *list) {
                const double x0 = std::floor(area.minX()), x1 = std::ceil(area.maxX());
                const double y0 = std::floor(H - area.maxY()), y1 = std::ceil(H - area.minY());
                qtbridge::updateWidget(d_->widget, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
            }
    }
    if (d_->layersAnimating) {
        // Keep the animations moving: another display pass on the next turn.
        // The window may be gone by then (closed with its document in this turn).
        fnd::RunLoop::main().performOnNextTurn(
            [this, number = windowNumber()] {
                const auto& windows = Application::shared().windows();
                if (std::find(windows.begin(), windows.end(), this) == windows.end() || windowNumber() != number)
                    return;
                d_->layersAnimating = true;
            },
            fnd::CommonModes);
    }
}

void Window::display() {
    setViewsNeedDisplay(true);
    d_->forceDisplay = true;
    displayIfNeeded();
    d_->forceDisplay = false;
}

std::shared_ptr<const draw::Image> Window::snapshot(double scale) {
    scale = scale > 0 ? saneScale(scale) : d_->backingScale;
    displayIfNeeded();
    d_->ensureSurface();
    if (!d_->dirty.empty()) displayIfNeeded();
    const int w = std::max(1, int(std::ceil(d_->frame.size.width * scale - 1e-6)));
    const int h = std::max(1, int(std::ceil(d_->frame.size.height * scale - 1e-6)));
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_set_device_scale(copy, scale, scale);
    cairo_t* cr = cairo_create(copy);
    renderContent(cr, nullptr);
    cairo_destroy(cr);
    // The image keeps its pixels; its resolution, not a device scale, says their size.
    cairo_surface_flush(copy);
    cairo_surface_set_device_scale(copy, 1, 1);
    auto img = draw::Image::fromCairoSurface(copy, 72 * scale, 72 * scale);
    cairo_surface_destroy(copy);
    if (!img) return nullptr;
    return *img;
}

void* Window::nativeWindow() const { return d_->widget; }

bool isBackingStoreOfWindow(const Window& window, const cairo_surface_t* surface) {
    return surface && window.impl().surface == surface;
}

bool isFreshDrawingOfWindow(const Window& window, const cairo_surface_t* surface) {
    return surface && window.impl().freshDrawing == surface;
}

int testing::planePixelsDifferingFromFreshDrawing(Window& w, bool overlay, int tolerance) {
    w.displayIfNeeded();
    Window::Impl& d = w.impl();
    if (!d.surface || !d.overlay || !d.content) return -1;
    const double W = d.frame.size.width, H = d.frame.size.height;
    // Whole device pixels, the last part-pixel row and column too, as a pass draws.
    const Rect all = pixelAlignedRect(Rect(0, 0, W, H), H, d.surfaceScale);
    cairo_surface_t* kept = overlay ? d.overlay : d.surface;
    cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.surfaceWidth, d.surfaceHeight);
    cairo_surface_set_device_scale(fresh, d.surfaceScale, d.surfaceScale);
    cairo_t* cr = cairo_create(fresh);
    std::vector<Rect> rects{all};
    PaintState ps{cr, H, fnd::RunLoop::main().now(), &rects, overlay, W};
    if (!overlay) paintBackground(cr, rects, H);
    d.freshDrawing = overlay ? nullptr : fresh;
    paintView(d.content.get(), all, ps, false);
    d.freshDrawing = nullptr;
    if (overlay) d.drawFocusRing(cr, all, H);
    cairo_destroy(cr);
    cairo_surface_flush(fresh);
    cairo_surface_flush(kept);
    const unsigned char* a = cairo_image_surface_get_data(kept);
    const unsigned char* b = cairo_image_surface_get_data(fresh);
    const int strideA = cairo_image_surface_get_stride(kept), strideB = cairo_image_surface_get_stride(fresh);
    int differing = 0;
    for (int y = 0; y < d.surfaceHeight; ++y)
        for (int x = 0; x < d.surfaceWidth; ++x) {
            const std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(a + y * strideA + x * 4);
            const std::uint32_t q = *reinterpret_cast<const std::uint32_t*>(b + y * strideB + x * 4);
            if (p == q) continue;
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > tolerance) {
                    ++differing;
                    break;
                }
        }
    cairo_surface_destroy(fresh);
    return differing;
}

void Window::setUndoManagerProvider(std::function<fnd::UndoManager*(Window&)> provider) {
    undoManagerHook() = std::move(provider);
}

// Internal: the Qt widget paints from the backing surface.
cairo_surface_t* windowBackingSurface(Window& w) {
    w.displayIfNeeded();
    w.impl().ensureSurface();
    if (!w.impl().dirty.empty()) w.displayIfNeeded();
    return w.impl().surface;
}

// Internal: the overlay plane Qt composites over the backing surface (same size).
cairo_surface_t* windowOverlaySurface(Window& w) { return w.impl().overlay; }

void testing::activateAsTheDesktop(Window& window) { qtbridge::testing::activateAsTheDesktop(window.nativeWindow()); }

void testing::processWindowSystemEvents(double seconds) {
    if (seconds > 0) qtbridge::waitForQtEvents(seconds);
    else qtbridge::processQtEvents();
}

}  // namespace kit
