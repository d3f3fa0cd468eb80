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
    if (tabbed_) {
        tabbed_->onLayout = nullptr;
        tabbed_->onReleaseStencilBrowser = nullptr;
    }
    if (tabView_) {
        tabView_->takeStencilBrowserView = nullptr;
        tabView_->putAsideStencilBrowserView = nullptr;
        tabView_->setTabbedInspector(nullptr);
    }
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
    tabbed_->openStencilBrowser();  // laid out: the browser in place of the groups
    refresh();
}

void ZDInspectorViewController::refresh() {
    if (!isViewLoaded() || !tabView_) return;
    // The strip's view puts the browser in or takes it out as it lays out;
    // laid out and drawn again only when what it stacks changed (the panes
    // redraw what their values change).
    if (tabView_->layoutSelectedTabsIfChanged()) view()->setNeedsDisplay(true);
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
    // The stencil browser: made on first use, put aside while a tab shows,
    // released when the stencils no longer live in the inspectors.
    v->takeStencilBrowserView = [this]() -> std::unique_ptr<kit::View> {
        if (hiddenStencilView_) return std::move(hiddenStencilView_);
        if (!stencils_) stencils_ = std::make_shared<ZDIAllStencils>();
        std::unique_ptr<kit::View> made = stencils_->takeView();
        return made ? std::move(made) : std::make_unique<kit::View>();
    };
    v->putAsideStencilBrowserView = [this](std::unique_ptr<kit::View> browser) { hiddenStencilView_ = std::move(browser); };
    tabbed_->onReleaseStencilBrowser = [this] {
        if (tabView_ && tabView_->stencilBrowserView()) return;  // still shown
        hiddenStencilView_.reset();
        stencils_.reset();
    };
    return v;
}
