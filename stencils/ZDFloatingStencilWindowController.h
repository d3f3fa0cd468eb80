#pragma once
// ZDFloatingStencilWindowController: a floating utility window showing a
// stencil browser: the main one (every stencil), or one opened for a single
// stencil (its file), whose source list starts collapsed. The window is made
// on first use; the program's close only orders it out, so it can be shown
// again. When the user closes it (its title bar's close button, File > Close)
// the owner is told half a second later, through the close handler, to forget
// the window. Its title names the first stencil the browser shows
// ("Stencils: Arrows").

#include <functional>
#include <memory>
#include <string>

#include "draw/Geometry.h"
#include "foundation/Value.h"

#include "inspectors.subproj/framework/ZDStencilWindows.h"
#include "kit/Window.h"

namespace fnd {
class Timer;
}
class ZDIAllStencils;

// The floating stencil windows the inspector registry keeps are made here.
class ZDFloatingStencilWindows : public ZDStencilWindows {
public:
    std::shared_ptr<ZDFloatingStencilWindow> makeFloatingStencilWindow(
        const std::string& stencilPath, std::function<void(ZDFloatingStencilWindow*)> closed) override;
};

class ZDFloatingStencilWindowController : public ZDFloatingStencilWindow, public kit::WindowDelegate {
public:
    // stencilPath empty: the browser of every stencil.
    explicit ZDFloatingStencilWindowController(std::string stencilPath = {});
    ~ZDFloatingStencilWindowController() override;
    ZDFloatingStencilWindowController(const ZDFloatingStencilWindowController&) = delete;
    ZDFloatingStencilWindowController& operator=(const ZDFloatingStencilWindowController&) = delete;

    const std::string& stencilPath() const override { return path_; }
    bool isBrowser() const override { return path_.empty(); }
    kit::Window* window() override;
    bool isWindowLoaded() const override { return window_ != nullptr; }
    // The window's frame puts its left edge at the point's x and its top 10
    // points below the point's y (screen coordinates, bottom-left origin).
    void setTopLeftBelowPoint(draw::Point screenPoint) override;
    static constexpr double TopGap = 10;
    // frame moved (and shrunk where it is larger) into a screen's visible
    // frame, its top edge, the title bar, inside first.
    static draw::Rect frameKeptOnScreen(draw::Rect frame, const draw::Rect& visibleFrame);
    // Moves the window onto the screen holding most of it (the primary one
    // when none does); new, restored and shown windows go through it.
    void keepOnScreen();

    void showWindow() override;
    void close() override;
    bool isVisible() const override;

    bool isNavigationCollapsed() const override { return navigationCollapsed_; }
    void setNavigationCollapsed(bool on) override;
    // The browser shown in the window (made with it).
    ZDIAllStencils* stencilBrowser() override;
    // "Stencils", or "Stencils: " and the first shown stencil's name.
    std::string windowTitle();
    void updateWindowTitle();
    // The browser's configuration with the window's frame, and "miniature"
    // YES when the window is minimised or "hidden" YES when it is not shown.
    fnd::Value configuration() override;
    // Writes the window's "miniature" or "hidden" entry into c.
    void addWindowState(fnd::Value& c) override;
    // Shows, hides or minimises the window as c's entries say.
    void applyWindowState(const fnd::Value& c) override;
    void loadConfiguration(const fnd::Value& configuration) override;

    // Called on the main loop CloseForgetDelay seconds after the user closed
    // the window; the owner forgets (and so destroys) the controller there.
    void setCloseHandler(std::function<void(ZDFloatingStencilWindow*)> handler) {
        closeHandler_ = std::move(handler);
    }
    static constexpr double CloseForgetDelay = 0.5;
    bool windowShouldClose(kit::Window&) override;

private:
    std::function<void(ZDFloatingStencilWindow*)> closeHandler_;
    std::shared_ptr<fnd::Timer> forgetTimer_;
    std::string path_;
    std::unique_ptr<kit::Window> window_;
    std::shared_ptr<ZDIAllStencils> browser_;
    bool navigationCollapsed_ = false;
};
