#pragma once
// ZDFloatingStencilWindowController: a floating utility window showing the
// browser of all stencils, or a single stencil (its file). The window is made
// on first use; closing only orders it out, so it can be shown again.

#include <memory>
#include <string>

#include "draw/Geometry.h"

namespace kit {
class Window;
}
class ZDIAllStencils;
class ZDStencilListView;

class ZDFloatingStencilWindowController {
public:
    // stencilPath empty: the browser of every stencil.
    explicit ZDFloatingStencilWindowController(std::string stencilPath = {});
    ~ZDFloatingStencilWindowController();
    ZDFloatingStencilWindowController(const ZDFloatingStencilWindowController&) = delete;
    ZDFloatingStencilWindowController& operator=(const ZDFloatingStencilWindowController&) = delete;

    const std::string& stencilPath() const { return path_; }
    bool isBrowser() const { return path_.empty(); }
    kit::Window* window();
    bool isWindowLoaded() const { return window_ != nullptr; }
    // The window's frame puts its left edge at the point's x and its top 10
    // points below the point's y (screen coordinates, bottom-left origin).
    void setTopLeftBelowPoint(draw::Point screenPoint);
    static constexpr double TopGap = 10;

    void showWindow();
    void close();
    bool isVisible() const;

    bool isNavigationCollapsed() const { return navigationCollapsed_; }
    void setNavigationCollapsed(bool on) { navigationCollapsed_ = on; }
    // The list shown in the window (the browser's, or the one stencil).
    ZDStencilListView* listView();

private:
    std::string path_;
    std::unique_ptr<kit::Window> window_;
    std::shared_ptr<ZDIAllStencils> browser_;
    ZDStencilListView* list_ = nullptr;
    bool navigationCollapsed_ = false;
};
