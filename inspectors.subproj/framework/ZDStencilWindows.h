#pragma once
// ZDStencilWindows: the floating stencil windows as the inspector registry
// keeps them. The registry lists them, places, shows and closes them, and
// keeps them in the workspace; the stencil browser's folder makes them and
// fills them, and the application hands its maker to the registry.

#include <functional>
#include <memory>
#include <string>

#include "draw/Geometry.h"
#include "foundation/Value.h"

namespace kit {
class Window;
}
class ZDIAllStencils;

// A floating window showing a stencil browser: the main one (every stencil)
// or one opened for a single stencil file.
class ZDFloatingStencilWindow {
public:
    virtual ~ZDFloatingStencilWindow() = default;

    // The stencil file shown; empty for the browser of every stencil.
    virtual const std::string& stencilPath() const = 0;
    virtual bool isBrowser() const = 0;
    // The window, made on first use.
    virtual kit::Window* window() = 0;
    virtual bool isWindowLoaded() const = 0;
    virtual bool isVisible() const = 0;
    virtual void showWindow() = 0;
    // Orders the window out; it can be shown again.
    virtual void close() = 0;
    // The browser the window shows.
    virtual ZDIAllStencils* stencilBrowser() = 0;
    // Whether the browser's source list is collapsed.
    virtual bool isNavigationCollapsed() const = 0;
    virtual void setNavigationCollapsed(bool on) = 0;
    // The window's left edge at the point's x, its top a little below the
    // point (screen coordinates).
    virtual void setTopLeftBelowPoint(draw::Point screenPoint) = 0;
    // The browser's configuration with the window's "frame", and "miniature"
    // YES when the window is minimised or "hidden" YES when it is not shown;
    // loading one restores the frame and the browser, and shows, hides or
    // minimises the window.
    virtual fnd::Value configuration() = 0;
    virtual void loadConfiguration(const fnd::Value& configuration) = 0;
    // Writes the window's "miniature" or "hidden" entry into c.
    virtual void addWindowState(fnd::Value& c) = 0;
    // Shows, hides or minimises the window as c's entries say.
    virtual void applyWindowState(const fnd::Value& c) = 0;
};

class ZDStencilWindows {
public:
    virtual ~ZDStencilWindows() = default;
    // A new floating stencil window for the stencil file (empty: the browser
    // of every stencil), not shown yet. When the user closes it, closed is
    // called on the main loop a moment later with the window, for its owner
    // to forget it; the program's own close calls nothing.
    virtual std::shared_ptr<ZDFloatingStencilWindow> makeFloatingStencilWindow(
        const std::string& stencilPath, std::function<void(ZDFloatingStencilWindow*)> closed) = 0;
};
