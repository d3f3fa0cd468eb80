#pragma once
// Floating stencil windows for tests of the inspector framework: no real
// window is made; each fake records where it was put and what it was told,
// and the maker keeps every window it made with the close callback it got.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inspectors.subproj/framework/ZDStencilWindows.h"

class FakeFloatingStencilWindow : public ZDFloatingStencilWindow {
public:
    explicit FakeFloatingStencilWindow(std::string path) : path(std::move(path)) {}
    std::string path;
    bool visible = false, collapsed = false;
    std::vector<draw::Point> placedBelow;
    std::function<void(ZDFloatingStencilWindow*)> closed;

    const std::string& stencilPath() const override { return path; }
    bool isBrowser() const override { return path.empty(); }
    kit::Window* window() override { return nullptr; }
    bool isWindowLoaded() const override { return false; }
    bool isVisible() const override { return visible; }
    void showWindow() override { visible = true; }
    void close() override { visible = false; }
    ZDIAllStencils* stencilBrowser() override { return nullptr; }
    bool isNavigationCollapsed() const override { return collapsed; }
    void setNavigationCollapsed(bool on) override { collapsed = on; }
    void setTopLeftBelowPoint(draw::Point point) override { placedBelow.push_back(point); }
    fnd::Value configuration() override { return fnd::Value(fnd::Dictionary{}); }
    void loadConfiguration(const fnd::Value&) override {}
    void addWindowState(fnd::Value& c) override {
        if (!visible) c.set("hidden", fnd::Value("YES"));
    }
    void applyWindowState(const fnd::Value& c) override { visible = !c.contains("hidden"); }
    // As the user's close does: the window goes, and its owner is told.
    void closeByTheUser() {
        visible = false;
        if (closed) closed(this);
    }
};

class FakeStencilWindows : public ZDStencilWindows {
public:
    std::vector<std::shared_ptr<FakeFloatingStencilWindow>> made;

    std::shared_ptr<ZDFloatingStencilWindow> makeFloatingStencilWindow(
        const std::string& stencilPath, std::function<void(ZDFloatingStencilWindow*)> closed) override {
        auto w = std::make_shared<FakeFloatingStencilWindow>(stencilPath);
        w->closed = std::move(closed);
        made.push_back(w);
        return w;
    }
};
