#include "inspectors.subproj/ZDInspectorViewController.h"

#include <string>

#include "DravelShapes/Graphic.h"
#include "inspectors.subproj/ZDInspectorSummaryView.h"
#include "stencils/ZDIAllStencils.h"

ZDInspectorViewController::ZDInspectorViewController() : tabbed_(std::make_unique<ZDTabbedInspector>()) {}

ZDInspectorViewController::~ZDInspectorViewController() = default;

std::vector<std::string> ZDInspectorViewController::selectedTabIdentifiers() const {
    return tabbed_ ? tabbed_->selectedTabIdentifiers() : std::vector<std::string>{};
}

void ZDInspectorViewController::setSelectedTabIdentifiers(const std::vector<std::string>& identifiers) {
    if (identifiers.empty() || !tabbed_) return;
    tabbed_->setSelectedTabIdentifiers(identifiers, {});
    refresh();
}

void ZDInspectorViewController::openStencilBrowser() {
    if (!tabbed_) return;
    tabbed_->openStencilBrowser();
    refresh();
}

void ZDInspectorViewController::refresh() {
    if (!isViewLoaded()) return;
    kit::View* root = view();
    const bool stencils = tabbed_ && tabbed_->isShowingStencilBrowser();
    if (stencils && !stencilView_) {
        if (!stencils_) stencils_ = std::make_shared<ZDIAllStencils>();
        std::unique_ptr<kit::View> v = hiddenStencilView_ ? std::move(hiddenStencilView_) : stencils_->takeView();
        if (!v) v = std::make_unique<kit::View>();
        v->setFrame(root->bounds());
        stencilView_ = root->addSubview(std::move(v));
    } else if (!stencils && stencilView_) {
        hiddenStencilView_ = stencilView_->removeFromSuperview();
        stencilView_ = nullptr;
    }
    root->setNeedsDisplay(true);
}

void ZDInspectorViewController::invalidate() { invalid_ = true; }

std::unique_ptr<kit::View> ZDInspectorViewController::loadView() {
    auto v = std::make_unique<ZDInspectorSummaryView>(draw::Rect{0, 0, 240, 400}, tabbed_.get());
    v->setAutoresizesSubviews(true);
    return v;
}
