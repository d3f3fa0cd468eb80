// Window frames of the document window: the frame of a new window, cascading
// clear of the inspector windows, the zoom-button frame, and the window
// events that follow the frame, the mouse and the restored state.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "DravelShapes/ZDModel.h"
#include "ZorvAppKit/ZAWindowCascade.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDPaneController.h"
#include "control.subproj/core/ZDWindowFrames.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "gadgets.subproj/ZDModeController.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "kit/Application.h"
#include "kit/Cursor.h"
#include "kit/Event.h"
#include "kit/RulerView.h"
#include "kit/Screen.h"
#include "kit/TestHooks.h"
#include "kit/Toolbar.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace ZDWindowFrames;

namespace {

std::optional<std::vector<draw::Rect>>& screenFramesOverride() {
    static std::optional<std::vector<draw::Rect>> frames;
    return frames;
}

// The window cascade of the document windows (one for the class).
ZAWindowCascade& documentWindowCascade() {
    static ZAWindowCascade cascade = [] {
        ZAWindowCascade c;
        c.setCascadeStep(CascadeStep);
        return c;
    }();
    return cascade;
}

// The frames document windows were given when they were placed.
std::map<const kit::Window*, draw::Rect>& placedFrames() {
    static std::map<const kit::Window*, draw::Rect> frames;
    return frames;
}

// The inspector windows on screen: the visible floating panels.
std::vector<kit::Window*> visibleInspectorWindows(const kit::Window* except) {
    std::vector<kit::Window*> out;
    if (!kit::Application::exists()) return out;
    for (kit::Window* w : kit::Application::shared().windows())
        if (w != except && w->isVisible() && w->level() == kit::WindowLevel::Floating) out.push_back(w);
    return out;
}

}  // namespace

std::vector<draw::Rect> ZDScreenVisibleFrames() {
    if (screenFramesOverride()) return *screenFramesOverride();
    // Every screen of the desktop, the primary one first.
    std::vector<draw::Rect> out;
    for (const kit::Screen& screen : kit::Screen::screens()) {
        draw::Rect v = screen.visibleFrame();
        if (v.size.width > 0 && v.size.height > 0) out.push_back(v);
    }
    return out;
}

std::optional<bool>& positionsWindowsOverride() {
    static std::optional<bool> on;
    return on;
}

bool ZDDesktopPositionsWindows() {
    if (positionsWindowsOverride()) return *positionsWindowsOverride();
    // An empty list of screens set for testing stands for such a desktop.
    if (screenFramesOverride()) return !screenFramesOverride()->empty();
    return kit::Screen::canPositionWindows();
}

void ZDRememberPlacedWindowFrame(const kit::Window& window, const draw::Rect& frame) { placedFrames()[&window] = frame; }

void DravelWindowController::setDesktopPositionsWindowsForTesting(std::optional<bool> on) {
    positionsWindowsOverride() = on;
}

bool ZDPointOnSomeScreen(draw::Point p) {
    auto frames = ZDScreenVisibleFrames();
    // Where the desktop places windows itself, any stored place is allowed:
    // it is not used anyway, only the size is.
    if (frames.empty() || !ZDDesktopPositionsWindows()) return true;
    for (auto& f : frames)
        if (p.x >= f.origin.x && p.x < f.origin.x + f.size.width && p.y > f.origin.y &&
            p.y <= f.origin.y + f.size.height)
            return true;
    return false;
}

draw::Rect ZDFrameFittedToScreen(const draw::Rect& frame) {
    auto frames = ZDScreenVisibleFrames();
    if (frames.empty()) return frame;
    const draw::Point topLeft{frame.origin.x, frame.origin.y + frame.size.height};
    draw::Rect v = frames.front();
    for (auto& f : frames)
        if (topLeft.x >= f.origin.x && topLeft.x < f.origin.x + f.size.width && topLeft.y > f.origin.y &&
            topLeft.y <= f.origin.y + f.size.height) {
            v = f;
            break;
        }
    if (frame.size.width <= v.size.width && frame.size.height <= v.size.height) return frame;
    draw::Rect r = frame;
    r.size.width = std::min(r.size.width, v.size.width);
    r.size.height = std::min(r.size.height, v.size.height);
    // Keep the top where it was when it fits, and the whole frame on the screen.
    r.origin.y = frame.origin.y + frame.size.height - r.size.height;
    r.origin.x = std::clamp(r.origin.x, v.origin.x, v.origin.x + v.size.width - r.size.width);
    r.origin.y = std::clamp(r.origin.y, v.origin.y, v.origin.y + v.size.height - r.size.height);
    return r;
}

draw::Size ZDMinimumWindowSizeOnScreen(draw::Size minimum) {
    auto frames = ZDScreenVisibleFrames();
    if (frames.empty()) return minimum;
    const draw::Rect& v = frames.front();
    return {std::floor(std::min(minimum.width, v.size.width)), std::floor(std::min(minimum.height, v.size.height))};
}

void DravelWindowController::setScreenFramesForTesting(std::vector<draw::Rect> frames) {
    // Windows are kept on the same screens as the frames are made for.
    kit::testing::setScreensForTesting(frames);
    screenFramesOverride() = std::move(frames);
}

void DravelWindowController::useDesktopScreens() {
    kit::testing::setScreensForTesting({});
    screenFramesOverride().reset();
}

// ---- the frame of a new window

double DravelWindowController::toolbarHeight() const {
    auto* self = const_cast<DravelWindowController*>(this);
    kit::Toolbar* tb = self->isWindowLoaded() ? kit::windowToolbar(*self->window()) : nullptr;
    // The menu bar of titled windows sits above the toolbar.
    return (tb ? tb->height() : 0) + kit::Application::shared().menuBarHeight();
}

draw::Rect DravelWindowController::defaultWindowFrame() const {
    auto screens = ZDScreenVisibleFrames();
    const bool hasScreen = !screens.empty();
    const draw::Rect v = hasScreen ? screens.front() : draw::Rect{0, 0, NoScreenWidth, NoScreenHeight};
    auto* self = const_cast<DravelWindowController*>(this);
    const draw::Rect proposed{v.origin, {ProposedFrameSize, ProposedFrameSize}};
    // Before the window exists (it is being made), the smallest document window.
    draw::Rect r = self->isWindowLoaded()
                       ? self->windowWillUseStandardFrame(*self->window(), proposed)
                       : draw::Rect{proposed.origin, {std::max(ProposedFrameSize, MinimumWindowWidth),
                                                      std::max(ProposedFrameSize, MinimumWindowHeight)}};
    // Centred across the visible area, its top at the top of it. Where no
    // screen is known the 1024 by 768 area stands for one, so a new window
    // never starts taller than that.
    // The toolbar sits above the frame (the content area), so the frame's
    // top goes that far below the top of the visible area.
    (void)hasScreen;
    const double top = v.origin.y + v.size.height - toolbarHeight();
    double h = std::min(top - v.origin.y, r.size.height);
    // Never wider than the visible area, even where that is narrower than
    // the smallest document window.
    const double width = std::min(r.size.width, v.size.width);
    draw::Rect out{std::floor(v.origin.x + v.size.width / 2 - width / 2), std::ceil(top - h), std::floor(width),
                   std::floor(h)};
    return cascadedFrameAvoidingInspectors(out);
}

draw::Rect DravelWindowController::cascadedFrameAvoidingInspectors(const draw::Rect& frame) const {
    auto* self = const_cast<DravelWindowController*>(this);
    const kit::Window* own = self->isWindowLoaded() ? self->window() : nullptr;
    auto screens = ZDScreenVisibleFrames();
    // Two windows never lie on each other (a second new document would hide
    // the first): move down and right while another window's top-left corner
    // is less than a step from this one's. Not only an exact match: the
    // window manager puts a window below its title bar, a little off the
    // place asked for, and the next window asks for that same place. The
    // frame stays on the screen: it is made smaller where it would leave it,
    // and where too little room is left it starts again at the top of the
    // screen, one column further right.
    auto clearOfExactOverlap = [own, &screens](const draw::Rect& frame) {
        draw::Rect r = frame;
        if (!kit::Application::exists()) return r;
        const double step = ExactOverlapCascadeOffset;
        const auto& windows = kit::Application::shared().windows();
        std::erase_if(placedFrames(), [&](const auto& entry) {
            return std::find(windows.begin(), windows.end(), entry.first) == windows.end();
        });
        auto covered = [&](const draw::Rect& candidate) {
            auto near = [&](const draw::Rect& f) {
                return std::abs(f.origin.x - candidate.origin.x) < step && std::abs(f.maxY() - candidate.maxY()) < step;
            };
            for (kit::Window* w : windows) {
                // Floating panels are the cascade's to avoid.
                if (w == own || !w->isVisible() || w->level() == kit::WindowLevel::Floating) continue;
                if (near(w->frame())) return true;
                if (auto placed = placedFrames().find(w); placed != placedFrames().end() && near(placed->second))
                    return true;
            }
            return false;
        };
        std::optional<draw::Rect> screen;
        for (const draw::Rect& v : screens)
            if (frame.origin.x >= v.minX() && frame.origin.x < v.maxX() && frame.maxY() > v.minY() &&
                frame.maxY() <= v.maxY()) {
                screen = v;
                break;
            }
        if (!screen && !screens.empty()) screen = screens.front();
        int column = 0;
        for (int guard = 0; guard < 64 && covered(r); ++guard) {
            const double top = r.maxY() - ExactOverlapCascadeOffset;
            r.origin.x += ExactOverlapCascadeOffset;
            r.origin.y = top - r.size.height;
            if (!screen) continue;
            const draw::Rect& v = *screen;
            const double minWidth = std::min(MinimumWindowWidth, v.size.width);
            const double minHeight = std::min(MinimumWindowHeight, v.size.height);
            if (r.maxX() > v.maxX()) r.size.width = std::max(v.maxX() - r.origin.x, minWidth);
            if (r.minY() < v.minY()) {
                r.size.height = std::max(top - v.minY(), minHeight);
                r.origin.y = top - r.size.height;
            }
            if (r.maxX() > v.maxX() + 0.5 || r.minY() < v.minY() - 0.5) {
                ++column;
                const double inset = column * ExactOverlapCascadeOffset;
                r.size.width = std::min(frame.size.width, v.size.width - inset);
                r.size.height = std::min(frame.size.height, v.size.height);
                r.origin.x = v.minX() + inset;
                r.origin.y = v.maxY() - r.size.height;
                if (r.size.width < minWidth) break;  // no column left: as good as it gets
            }
        }
        return r;
    };
    // Where the desktop places the window, that is all.
    if (screens.empty() || !ZDDesktopPositionsWindows()) return clearOfExactOverlap(frame);
    // The inspector windows, the last group's last inspector first.
    std::vector<kit::Window*> avoid = visibleInspectorWindows(own);
    std::reverse(avoid.begin(), avoid.end());
    ZAWindowCascade& cascade = documentWindowCascade();
    cascade.setScreenFrame(screens.front());
    return clearOfExactOverlap(cascade.nextWindowFrameFromStartingFrame(frame, avoid));
}

// ---- the zoom-button frame

namespace {

// The scroll view's frame for a content size: its scrollers overlay the
// content and it draws no border, so the frame is the content's size.
draw::Size scrollFrameSizeForContentSize(draw::Size content) { return content; }

}  // namespace

draw::Rect DravelWindowController::windowWillUseStandardFrame(kit::Window& w, const draw::Rect&) {
    GraphicView* gv = graphicView();
    draw::Size s = gv ? gv->drawingBounds().size : draw::Size{0, 0};
    auto screens = ZDScreenVisibleFrames();
    ZDModel* m = currentModel();
    if (m && m->autosizingBehavior() != 0 && !m->canvasSizeIsMeasuredInPages()) {
        draw::Rect v = screens.empty() ? draw::Rect{0, 0, NoScreenWidth, NoScreenHeight} : screens.front();
        s = {v.size.width * (1 - 2 * AutosizingScreenInset), v.size.height * (1 - 2 * AutosizingScreenInset)};
        if (auto* cc = canvasController(); cc && isShowingOutlineSidebar()) s.width -= cc->view()->frame().size.width;
        if (auto* ivc = inspectorViewController(); ivc && isShowingInspectorSidebar())
            s.width -= ivc->view()->frame().size.width;
    }
    if (gv && !(viewModel_ && viewModel_->fitInWindow())) s = gv->convertSizeToView(s, nullptr);
    if (kit::ScrollView* sv = gv ? gv->enclosingScrollView() : nullptr; sv && sv->rulersVisible()) {
        if (kit::RulerView* h = sv->horizontalRulerView(); h && sv->hasHorizontalRuler()) s.height += h->frame().size.height;
        if (kit::RulerView* v = sv->verticalRulerView(); v && sv->hasVerticalRuler()) s.width += v->frame().size.width;
    }
    s = scrollFrameSizeForContentSize(s);
    // The height the toolbar takes above the content.
    if (isToolbarShown()) s.height += w.frame().size.height - w.frameRectForContentRect(w.contentRect()).size.height;
    if (auto* ivc = inspectorViewController(); ivc && ivc->view()->frame().size.width > 1.0)
        s.width += ivc->view()->frame().size.width + ZDSplitView::DividerThickness;
    if (auto* cc = canvasController(); cc && isShowingOutlineSidebar())
        s.width += cc->view()->frame().size.width + ZDSplitView::DividerThickness;
    s.width += StandardFrameWidthAdjustment;
    s.height += StandardFrameHeightAdjustment;

    draw::Rect f = w.frameRectForContentRect({{0, 0}, s});
    if (!screens.empty()) {
        f.size.width = std::min(f.size.width, screens.front().size.width);
        f.size.height = std::min(f.size.height, screens.front().size.height - toolbarHeight());
    }
    f.size.width = std::max(f.size.width, w.minSize().width);
    f.size.height = std::max(f.size.height, w.minSize().height);
    // On a screen smaller than the smallest window the minimum gives way.
    if (!screens.empty()) {
        f.size.width = std::min(f.size.width, screens.front().size.width);
        f.size.height = std::min(f.size.height, std::max(1.0, screens.front().size.height - toolbarHeight()));
    }
    // The top edge stays where it is.
    const draw::Rect present = w.frame();
    f.origin = {present.origin.x, present.origin.y + present.size.height - f.size.height};
    shouldCheckCanvasSize();
    return draw::integralRect(f);
}

// ---- window events

void DravelWindowController::windowDidResize(kit::Window& w) {
    if (isClosing_ || isPresenting()) return;
    if (auto* gvc = graphicViewController()) gvc->updateForResize();
    currentWindowFrame_ = w.frame();
}

void DravelWindowController::windowDidMove(kit::Window& w) { currentWindowFrame_ = w.frame(); }

void DravelWindowController::windowDidDecodeRestorableState(kit::Window&) {
    setLastKeyView(graphicView());
    resetLastKeyView();
}

void DravelWindowController::mouseMoved(const kit::Event& event) {
    if (cursorHidden_) {
        // The pointer comes back with the first movement.
        cursorHidden_ = false;
        kit::Cursor::arrow().set();
        setCurrentCursor();
    }
    if (isPresenting()) {
        if (presentationModeTimer_) presentationModeTimer_->invalidate();
        std::weak_ptr<bool> alive = d_->alive;
        presentationModeTimer_ =
            fnd::RunLoop::main().scheduleTimer(PresentationCursorHideDelay, false, [this, alive](fnd::Timer&) {
                if (!alive.lock()) return;
                presentationModeTimer_.reset();
                hideCursor();
            });
    }
    fnd::NotificationCenter::defaultCenter().post(ZDMouseMovedNotfication, &event);
    if (modeController_) modeController_->mouseMoved(event);
    ZDAbstractWindowController::mouseMoved(event);
}

void DravelWindowController::hideCursor() {
    cursorHidden_ = true;
    kit::Cursor::hidden().set();
}

void DravelWindowController::setCurrentCursor() {
    if (modeController_) modeController_->setCurrentCursor();
}
