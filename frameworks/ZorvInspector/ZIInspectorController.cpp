/*
 * Makes a controller's window on first need and keeps it listed with ZIInspectorWindow until the
 * controller goes. orderFront and setExpanded create the window through window(), while isVisible,
 * orderOut and updateWindowTitle leave a missing one unmade. Groups hold plain pointers to their
 * controllers, and addController and removeController set the link in both directions.
 */
#include "ZorvInspector/ZIInspectorController.h"

#include <algorithm>

#include "ZorvInspector/ZIInspectorWindow.h"
#include "kit/View.h"
#include "kit/Window.h"

ZIInspectorController::ZIInspectorController() = default;

ZIInspectorController::~ZIInspectorController() {
    if (group_) group_->removeController(this);
    if (window_) {
        // The window is ordered out while still listed, so code run by the close can recognise it
        // as an inspector window; it is unlisted before window_ destroys it.
        ZIInspectorWindow::orderOut(*window_);
        ZIInspectorWindow::removeInspectorWindow(window_.get());
    }
}

void ZIInspectorController::setMenuName(std::string name) {
    menuName_ = std::move(name);
    updateWindowTitle();
}

void ZIInspectorController::updateWindowTitle() {
    if (window_) window_->setTitle(windowTitle());
}

kit::Window* ZIInspectorController::window() {
    if (window_) return window_.get();
    // Screen coordinates, bottom-left origin (kit converts at the platform's
    // edge); the registry moves the window to its saved or computed place.
    const draw::Rect content = InitialContentRect;
    // window_ is set before makeContentView runs, so a subclass that calls window() from there
    // gets this window and not a second one.
    window_ = std::make_unique<kit::Window>(content, kit::WindowStyle::Titled | kit::WindowStyle::Closable |
                                                         kit::WindowStyle::Resizable |
                                                         kit::WindowStyle::UtilityWindow);
    ZIInspectorWindow::addInspectorWindow(window_.get());
    window_->setLevel(kit::WindowLevel::Floating);
    window_->setTitle(windowTitle());
    // Fixed width: the window resizes in height only.
    window_->setContentMinSize({DefaultWidth, 100});
    window_->setContentMaxSize({DefaultWidth, 0});
    window_->setContentView(makeContentView({0, 0, content.size.width, content.size.height}));
    // The content may compose the title (its tabs are known now).
    updateWindowTitle();
    return window_.get();
}

bool ZIInspectorController::isVisible() const { return window_ && window_->isVisible(); }

void ZIInspectorController::orderFront() { window()->orderFront(); }

void ZIInspectorController::orderOut() {
    if (window_) ZIInspectorWindow::orderOut(*window_);
}

void ZIInspectorController::setExpanded(bool expanded, draw::Point topLeft) {
    expanded_ = expanded;
    kit::Window* w = window();
    draw::Rect f = w->frame();
    // The origin is the bottom-left corner: a frame 400 high with its top left at (500, 700) gets
    // the origin (500, 300).
    f.origin = {topLeft.x, topLeft.y - f.size.height};
    w->setFrame(f, false);
}

void ZIInspectorGroup::addController(ZIInspectorController* c) {
    if (!c || std::find(controllers_.begin(), controllers_.end(), c) != controllers_.end()) return;
    controllers_.push_back(c);
    c->setGroup(this);
}

void ZIInspectorGroup::removeController(ZIInspectorController* c) {
    controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), c), controllers_.end());
    // Cleared only while it points here, as the controller may have joined another group since.
    if (c && c->group() == this) c->setGroup(nullptr);
}
