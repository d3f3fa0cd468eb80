/*
 * Runs a floating window around a stencil browser, either for one stencil or for browsing. Window
 * and browser are built together on the first call of window(), and methods that test window_ or
 * browser_ directly work without forcing that. Configuration is saved as the browser's own
 * dictionary plus frame, stencil path and window state, and is restored in an order that shows the
 * window last. Closing by the user is reported through a delayed timer rather than from within the
 * close.
 */
#include "stencils/ZDFloatingStencilWindowController.h"

#include <algorithm>
#include <filesystem>

#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "kit/Screen.h"
#include "kit/Window.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilDetailController.h"

ZDFloatingStencilWindowController::ZDFloatingStencilWindowController(std::string stencilPath)
    : path_(std::move(stencilPath)) {}

ZDFloatingStencilWindowController::~ZDFloatingStencilWindowController() {
    // The timer's callback captures this, so it must not fire after destruction.
    if (forgetTimer_) forgetTimer_->invalidate();
    if (window_) {
        window_->setDelegate(nullptr);
        window_->orderOut();
    }
    // The window's views refer to the browser: they go first.
    window_.reset();
    browser_.reset();
}

kit::Window* ZDFloatingStencilWindowController::window() {
    if (window_) return window_.get();
    const draw::Rect content{0, 0, ZDIAllStencils::PreferredWidth, ZDIAllStencils::PreferredHeight};
    window_ = std::make_unique<kit::Window>(content, kit::WindowStyle::Titled | kit::WindowStyle::Closable |
                                                         kit::WindowStyle::Resizable |
                                                         kit::WindowStyle::UtilityWindow);
    window_->setLevel(kit::WindowLevel::Floating);
    window_->setMinSize({440, 300});
    window_->setDelegate(this);
    browser_ = std::make_shared<ZDIAllStencils>();
    window_->setContentView(browser_->takeView());
    browser_->setupAsInspector(true);
    // The window's smallest size follows the browser's orientation.
    browser_->setHostMinimumSizeHandler([this](draw::Size size) {
        // The test also covers teardown: reset() nulls window_ before it deletes the window.
        if (window_) window_->setMinSize(size);
    });
    // The handler was installed after setupAsInspector, so the size already in force is applied by
    // hand.
    window_->setMinSize(browser_->hostMinimumSize());
    // A window for one stencil starts with its navigation collapsed whatever navigationCollapsed_
    // says; the flag decides only for a browser.
    if (!isBrowser()) {
        browser_->showStencil(path_);
        browser_->collapseNavigation();
    } else if (navigationCollapsed_) {
        browser_->collapseNavigation();
    }
    updateWindowTitle();
    return window_.get();
}

ZDIAllStencils* ZDFloatingStencilWindowController::stencilBrowser() {
    window();
    return browser_.get();
}

// May be called before the window exists: window() reads the flag when it builds the browser.
// Passing false only stores the flag and does not expand a navigation already collapsed.
void ZDFloatingStencilWindowController::setNavigationCollapsed(bool on) {
    navigationCollapsed_ = on;
    if (browser_ && on) browser_->collapseNavigation();
}

// Uses the first stencil shown once the browser exists, and the path before that, without building
// the window. A file "Arrows.dvstencil" gives "Stencils: Arrows" in English; with no name the
// title is the plain word.
std::string ZDFloatingStencilWindowController::windowTitle() {
    std::string first;
    if (browser_) {
        const auto& shown = browser_->detailController().selectedStencils();
        if (!shown.empty()) first = std::filesystem::path(shown.front()).stem().string();
    } else if (!isBrowser()) {
        first = std::filesystem::path(path_).stem().string();
    }
    const std::string stencils = fnd::localizedString("Stencils");
    return first.empty() ? stencils : stencils + ": " + first;
}

void ZDFloatingStencilWindowController::updateWindowTitle() {
    if (window_) window_->setTitle(windowTitle());
}

void ZDFloatingStencilWindowController::setTopLeftBelowPoint(draw::Point p) {
    kit::Window* w = window();
    draw::Rect f = w->frame();
    // The frame's origin is its bottom edge, so the height is subtracted too: for p.y 800 and a
    // height of 500, the bottom lies at 300 less TopGap.
    w->setFrameOrigin({p.x, p.y - TopGap - f.size.height});
    keepOnScreen();
}

draw::Rect ZDFloatingStencilWindowController::frameKeptOnScreen(draw::Rect f, const draw::Rect& v) {
    // An empty visible area offers nothing to fit into, so the frame stays as it is.
    if (v.size.width <= 0 || v.size.height <= 0) return f;
    // Shrinking comes before moving: it keeps each upper limit at or above its lower one, which
    // std::clamp requires. In an area from 0 to 1000, a frame at x 900 and 300 wide moves to x
    // 700.
    f.size.width = std::min(f.size.width, v.size.width);
    f.size.height = std::min(f.size.height, v.size.height);
    f.origin.x = std::clamp(f.origin.x, v.origin.x, v.origin.x + v.size.width - f.size.width);
    f.origin.y = std::clamp(f.origin.y, v.origin.y, v.origin.y + v.size.height - f.size.height);
    return f;
}

void ZDFloatingStencilWindowController::keepOnScreen() {
    if (!window_ || !kit::Screen::canPositionWindows()) return;
    const draw::Rect f = window_->frame();
    const draw::Rect kept = frameKeptOnScreen(f, kit::Screen::screenForRect(f).visibleFrame());
    // The frame is set only when something differs, so a window that already fits is left alone.
    if (kept.origin.x != f.origin.x || kept.origin.y != f.origin.y || kept.size.width != f.size.width ||
        kept.size.height != f.size.height)
        window_->setFrame(kept, false);
}

fnd::Value ZDFloatingStencilWindowController::configuration() {
    fnd::Value c = stencilBrowser()->configuration();
    const draw::Rect f = window()->frame();
    c.mutableDictionary()["frame"] =
        fnd::Value(fnd::stringFromRect({{f.origin.x, f.origin.y}, {f.size.width, f.size.height}}));
    c.mutableDictionary()["stencil"] = fnd::Value(path_);
    addWindowState(c);
    return c;
}

void ZDFloatingStencilWindowController::addWindowState(fnd::Value& c) {
    auto& d = c.mutableDictionary();
    // Both keys are dropped first, since the dictionary may carry a state saved earlier. At most
    // one is written back, miniature before hidden, and neither means visible. A window not yet
    // built counts as hidden.
    d.erase("miniature");
    d.erase("hidden");
    if (window_ && window_->isMiniaturized()) d["miniature"] = fnd::Value("YES");
    else if (!isVisible()) d["hidden"] = fnd::Value("YES");
}

namespace {
// Strings match only in these exact spellings, so "Yes" counts as false, as does a missing key.
bool yes(const fnd::Value& v) {
    if (v.isString()) return v.stringValue() == "YES" || v.stringValue() == "yes" || v.stringValue() == "true" || v.stringValue() == "1";
    return v.isNumber() && v.boolValue(false);
}
}  // namespace

void ZDFloatingStencilWindowController::loadConfiguration(const fnd::Value& c) {
    stencilBrowser()->loadConfiguration(c);
    fnd::RectValue r;
    // A missing, malformed or empty frame is skipped and the window keeps the one it has.
    if (c["frame"].isString() && fnd::rectFromString(c["frame"].stringValue(), r) && r.size.width > 0 && r.size.height > 0)
        window()->setFrame({r.origin.x, r.origin.y, r.size.width, r.size.height}, false);
    keepOnScreen();
    updateWindowTitle();
    // Comes last because it may show the window, which by then has its contents, frame and title.
    applyWindowState(c);
}

void ZDFloatingStencilWindowController::applyWindowState(const fnd::Value& c) {
    if (yes(c["miniature"])) {
        // Shown first: only a window on the screen goes into the task bar.
        if (!window()->isMiniaturized()) {
            showWindow();
            window_->miniaturize();
        }
    } else if (yes(c["hidden"])) {
        close();
    } else {
        showWindow();
    }
}

void ZDFloatingStencilWindowController::showWindow() {
    window();
    keepOnScreen();
    window_->orderFront();
    updateWindowTitle();
}

void ZDFloatingStencilWindowController::close() {
    // The window is only taken off the screen; it and the browser stay, so showWindow brings back
    // the same contents.
    if (window_) window_->orderOut();
}

bool ZDFloatingStencilWindowController::windowShouldClose(kit::Window&) {
    // A pending or fired timer stays in forgetTimer_, so repeated closing arms no second one and
    // the handler is called at most once.
    if (closeHandler_ && !forgetTimer_) {
        // Later, not now: the window is still closing.
        forgetTimer_ = fnd::Timer::create(CloseForgetDelay, false, [this](fnd::Timer&) {
            // The handler may release this controller and closeHandler_ with it; the local copy
            // keeps the running function alive.
            auto handler = closeHandler_;
            handler(this);
        });
        fnd::RunLoop::main().addTimer(forgetTimer_);
    }
    return true;
}

bool ZDFloatingStencilWindowController::isVisible() const { return window_ && window_->isVisible(); }

std::shared_ptr<ZDFloatingStencilWindow> ZDFloatingStencilWindows::makeFloatingStencilWindow(
    const std::string& stencilPath, std::function<void(ZDFloatingStencilWindow*)> closed) {
    auto window = std::make_shared<ZDFloatingStencilWindowController>(stencilPath);
    if (closed) window->setCloseHandler(std::move(closed));
    return window;
}
