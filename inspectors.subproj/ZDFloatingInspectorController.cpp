/*
 * Pairs one tabbed inspector with a window made only on demand. window builds it on the first call
 * and showGroup goes through that, while the other methods test window_ first, so asking or hiding
 * does not create it.
 */
#include "inspectors.subproj/ZDFloatingInspectorController.h"

#include "inspectors.subproj/ZDInspectorSummaryView.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "kit/Window.h"

ZDFloatingInspectorController::ZDFloatingInspectorController(std::string menuName,
                                                             std::vector<std::string> tabIdentifiers)
    : menuName_(std::move(menuName)), inspector_(std::make_unique<ZDTabbedInspector>(std::move(tabIdentifiers))) {}

ZDFloatingInspectorController::~ZDFloatingInspectorController() {
    if (window_) window_->orderOut();
}

kit::Window* ZDFloatingInspectorController::window() {
    if (window_) return window_.get();
    window_ = std::make_unique<kit::Window>(draw::Rect{0, 0, Width, Height},
                                            kit::WindowStyle::Titled | kit::WindowStyle::Closable |
                                                kit::WindowStyle::UtilityWindow);
    window_->setLevel(kit::WindowLevel::Floating);
    window_->setTitle(menuName_);
    // The view gets a plain pointer to the inspector; inspector_ is declared before window_, so
    // the window and its view are destroyed first.
    window_->setContentView(std::make_unique<ZDInspectorSummaryView>(draw::Rect{0, 0, Width, Height}, inspector_.get()));
    return window_.get();
}

bool ZDFloatingInspectorController::isVisible() const { return window_ && window_->isVisible(); }

void ZDFloatingInspectorController::showGroup() { window()->orderFront(); }

void ZDFloatingInspectorController::hideGroup() {
    if (window_) window_->orderOut();
}

void ZDFloatingInspectorController::setNeedsUpdate() {
    // Counted even while no window exists.
    ++updates_;
    if (window_) window_->setViewsNeedDisplay(true);
}
