#include "stencils/ZDFloatingStencilWindowController.h"

#include <filesystem>

#include "foundation/Strings.h"
#include "kit/Window.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilListView.h"

ZDFloatingStencilWindowController::ZDFloatingStencilWindowController(std::string stencilPath)
    : path_(std::move(stencilPath)) {}

ZDFloatingStencilWindowController::~ZDFloatingStencilWindowController() {
    if (window_) window_->orderOut();
}

kit::Window* ZDFloatingStencilWindowController::window() {
    if (window_) return window_.get();
    const draw::Rect content{0, 0, ZDIAllStencils::PreferredWidth, ZDIAllStencils::PreferredHeight};
    window_ = std::make_unique<kit::Window>(content, kit::WindowStyle::Titled | kit::WindowStyle::Closable |
                                                         kit::WindowStyle::Resizable |
                                                         kit::WindowStyle::UtilityWindow);
    window_->setLevel(kit::WindowLevel::Floating);
    std::unique_ptr<kit::View> view;
    if (isBrowser()) {
        browser_ = std::make_shared<ZDIAllStencils>();
        view = browser_->takeView();
        window_->setTitle(fnd::localizedString("Stencils"));
    } else {
        auto list = std::make_unique<ZDStencilListView>(content);
        std::filesystem::path p(path_);
        list->setTitle(p.stem().string());
        list->setStencils({{p.stem().string(), path_, p.parent_path().string(), false}});
        view = std::move(list);
        window_->setTitle(fnd::localizedString("Stencil: ") + p.stem().string());
    }
    list_ = dynamic_cast<ZDStencilListView*>(view.get());
    window_->setContentView(std::move(view));
    return window_.get();
}

void ZDFloatingStencilWindowController::setTopLeftBelowPoint(draw::Point p) {
    kit::Window* w = window();
    draw::Rect f = w->frame();
    w->setFrameOrigin({p.x, p.y - TopGap - f.size.height});
}

ZDStencilListView* ZDFloatingStencilWindowController::listView() {
    window();
    return list_;
}

void ZDFloatingStencilWindowController::showWindow() { window()->orderFront(); }

void ZDFloatingStencilWindowController::close() {
    if (window_) window_->orderOut();
}

bool ZDFloatingStencilWindowController::isVisible() const { return window_ && window_->isVisible(); }
