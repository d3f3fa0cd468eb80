/*
 * Runs a tabbed inspector strip together with the view that displays it, and swaps a stencil
 * browser in over the tabs when the strip asks for it. The strip holds the state: callers change
 * it through the methods here, which then bring the view in step. The strip may exist without a
 * view, so the methods that touch the view check for it first.
 */
#include "inspectors.subproj/ZDInspectorViewController.h"

#include <string>

#include "DravelShapes/Graphic.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "stencils/ZDIAllStencils.h"

ZDInspectorViewController::ZDInspectorViewController() : tabbed_(std::make_unique<ZDTabbedInspector>()) {
    tabbed_->setEmbedded(true);
    // The workspace's sidebar layout, when it has one.
    const fnd::Value& c = ZDInspectorRegistry::inspectorRegistryForMainWindow()->workspace().sidebarInspectorConfiguration();
    if (c.isDictionary() && !c.empty()) tabbed_->loadConfiguration(c, true);
}

ZDInspectorViewController::~ZDInspectorViewController() {
    // The view may outlive the strip (its pane controller keeps it): unhook both ways.
    if (tabbed_) tabbed_->onLayout = nullptr;
    if (tabView_) tabView_->setTabbedInspector(nullptr);
    // The strip goes last, once the view no longer holds its raw pointer to it.
    tabbed_.reset();
}

void ZDInspectorViewController::loadTabConfiguration(const fnd::Value& configuration, bool updateSelection) {
    if (!tabbed_) return;
    tabbed_->loadConfiguration(configuration, updateSelection);
    if (tabView_) tabView_->reloadTabs();
}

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

// A non-null stencilView_ means the browser is on screen, so a repeated call with nothing changed
// adds or removes no view.
void ZDInspectorViewController::refresh() {
    if (!isViewLoaded()) return;
    kit::View* root = view();
    const bool stencils = tabbed_ && tabbed_->isShowingStencilBrowser();
    if (stencils && !stencilView_) {
        if (!stencils_) stencils_ = std::make_shared<ZDIAllStencils>();
        // The view taken out at the last switch is used again; the browser is asked for one only
        // when none is kept.
        std::unique_ptr<kit::View> v = hiddenStencilView_ ? std::move(hiddenStencilView_) : stencils_->takeView();
        if (!v) v = std::make_unique<kit::View>();
        // Set at each showing, since the sidebar may have been resized while the browser was out
        // of it.
        v->setFrame(root->bounds());
        stencilView_ = root->addSubview(std::move(v));
    } else if (!stencils && stencilView_) {
        // Ownership comes back from the superview here, which keeps the browser's view alive until
        // it is shown again.
        hiddenStencilView_ = stencilView_->removeFromSuperview();
        stencilView_ = nullptr;
    }
    if (tabView_ && !stencils) tabView_->layoutSelectedTabs();
    root->setNeedsDisplay(true);
}

void ZDInspectorViewController::invalidate() { invalid_ = true; }

std::unique_ptr<kit::View> ZDInspectorViewController::loadView() {
    auto v = std::make_unique<ZDTabbedInspectorView>(draw::Rect{0, 0, 296, 400}, tabbed_.get());
    v->setAutoresizesSubviews(true);
    tabView_ = v.get();
    // Layouts may follow a change of the tabs themselves: the buttons are made again too.
    tabbed_->onLayout = [this] {
        if (tabView_) tabView_->reloadTabs();
    };
    return v;
}
