/*
 * Keeps the floating inspectors, the stencil windows and the stencil browser, and remembers which
 * are on screen. Methods that show, hide or drop windows end in visibilityChanged, which saves the
 * workspace to the user defaults and posts a notification; restoreWorkspace reads the same
 * property list back and holds that step off until it is done. The inspector menu is rebuilt from
 * the embedded tabs and controllers_, so a change to either is followed by a menu update.
 */
#include "inspectors.subproj/ZDInspectorRegistry.h"

#include <algorithm>

#include "foundation/NotificationCenter.h"
#include "kit/Window.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/ZDFloatingInspectorController.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "kit/Menu.h"
#include "stencils/ZDFloatingStencilWindowController.h"

ZDInspectorRegistry::ZDInspectorRegistry() = default;
ZDInspectorRegistry::~ZDInspectorRegistry() = default;

ZDInspectorRegistry* ZDInspectorRegistry::inspectorRegistryForMainWindow() {
    // Lives for the process: its windows must not be torn down after the
    // desktop layer in the exit handlers.
    static ZDInspectorRegistry* registry = new ZDInspectorRegistry;
    return registry;
}

std::vector<draw::Rect> ZDInspectorRegistry::windowFramesToAvoidForWindowCascade(ZAWindowCascade&) {
    // Visibility is tested before window is called, because window on an inspector controller
    // would create the window just to measure it.
    std::vector<draw::Rect> frames;
    for (const auto& c : controllers_)
        if (c && c->isVisible() && c->window()) frames.push_back(c->window()->frame());
    for (const auto& w : stencilWindows_)
        if (w && w->isVisible() && w->window()) frames.push_back(w->window()->frame());
    if (browserWindow_ && browserWindow_->isVisible() && browserWindow_->window())
        frames.push_back(browserWindow_->window()->frame());
    return frames;
}

void ZDInspectorRegistry::setRulerConfiguration(fnd::Value configuration) {
    // Stored before the post, so an observer that reads it back gets the new value.
    rulerConfiguration_ = std::move(configuration);
    fnd::NotificationCenter::defaultCenter().post(InspectorUpdateRulerConfigurationNotification, this,
                                                  rulerConfiguration_);
}

void ZDInspectorRegistry::setSidebarConfiguration(fnd::Value configuration) {
    // Stored first, because hasEmbeddedInspectors reads it. The menu is updated below even when no
    // groups were made, since the embedded tabs may have come or gone.
    sidebarConfiguration_ = std::move(configuration);
    // A workspace without embedded inspectors needs floating ones.
    if (!hasEmbeddedInspectors() && controllers_.empty()) setFloatingInspectorGroups(defaultFloatingInspectorGroups());
    updateInspectorMainMenuForWindowController(nullptr);
    fnd::NotificationCenter::defaultCenter().post(UpdateSidebarConfigurationNotification, this,
                                                  sidebarConfiguration_);
}

bool ZDInspectorRegistry::hasEmbeddedInspectors() const {
    // No configuration at all (null) counts as embedded; one that is set but empty means none.
    return sidebarConfiguration_.isNull() || !sidebarConfiguration_.empty();
}

void ZDInspectorRegistry::setInspectorMainMenu(const std::shared_ptr<kit::MenuItem>& item) {
    inspectorMenuItem_ = item;
    updateInspectorMainMenuForWindowController(nullptr);
}

void ZDInspectorRegistry::updateInspectorMainMenuForWindowController(kit::WindowController*) {
    // The item is held weakly, so the menu may be gone by now or not yet set.
    std::shared_ptr<kit::MenuItem> item = inspectorMenuItem_.lock();
    if (!item) return;
    if (!item->submenu()) item->setSubmenu(std::make_shared<kit::Menu>(item->title()));
    kit::Menu& menu = *item->submenu();
    menu.removeAllItems();
    if (hasEmbeddedInspectors())
        for (const auto& tab : ZDTabbedInspector::defaultTabIdentifiers())
            menu.addItem(fnd::localizedString(tab), "switchToZDInspector:")->setRepresentedObject(tab);
    // At this point the menu holds only the embedded tabs, so the separator appears just when both
    // kinds are listed.
    if (!controllers_.empty() && menu.numberOfItems() > 0) menu.addSeparator();
    for (const auto& c : controllers_)
        menu.addItem(c->menuName(), "toggleFloatingInspector:")->setRepresentedObject(c);
}

// ---- floating inspectors

fnd::Value ZDInspectorRegistry::defaultFloatingInspectorGroups() {
    // One group with the default tabs, under the keys that setFloatingInspectorGroups reads.
    fnd::Array tabs;
    for (const auto& t : ZDTabbedInspector::defaultTabIdentifiers()) tabs.emplace_back(t);
    fnd::Value group{fnd::Dictionary{}};
    group.set("MenuName", "Inspectors");
    group.set("Tabs", fnd::Value(tabs));
    return fnd::Value(fnd::Array{group});
}

void ZDInspectorRegistry::setFloatingInspectorGroups(const fnd::Value& groups) {
    // Hidden explicitly, since a controller shared elsewhere would survive the clear with its
    // window still up.
    for (auto& c : controllers_) c->hideGroup();
    controllers_.clear();
    for (const auto& g : groups.arrayValue()) {
        std::vector<std::string> tabs;
        for (const auto& t : g["Tabs"].arrayValue())
            if (t.isString()) tabs.push_back(t.stringValue());
        if (tabs.empty()) continue;
        // A group without a name takes that of its first tab: tabs a and b with no MenuName give
        // a. The check above makes sure there is a first tab, and the name is copied before the
        // next line moves tabs away.
        std::string name = g["MenuName"].isString() ? g["MenuName"].stringValue() : tabs.front();
        controllers_.push_back(std::make_shared<ZDFloatingInspectorController>(std::move(name), std::move(tabs)));
    }
    updateInspectorMainMenuForWindowController(nullptr);
    visibilityChanged();
}

bool ZDInspectorRegistry::isAnyFloatingInspectorVisible() const {
    return std::any_of(controllers_.begin(), controllers_.end(), [](auto& c) { return c->isVisible(); });
}

void ZDInspectorRegistry::showAllInspectors() {
    // The save and the post come once after the loop, not once per window.
    for (auto& c : controllers_) c->showGroup();
    visibilityChanged();
}

void ZDInspectorRegistry::hideAllInspectors() {
    for (auto& c : controllers_) c->hideGroup();
    visibilityChanged();
}

void ZDInspectorRegistry::showGroup(ZDFloatingInspectorController& controller) {
    // Calling the controller directly would show the window too, but neither save nor post the
    // change.
    controller.showGroup();
    visibilityChanged();
}

void ZDInspectorRegistry::hideGroup(ZDFloatingInspectorController& controller) {
    controller.hideGroup();
    visibilityChanged();
}

// ---- floating stencil windows

ZDFloatingStencilWindowController* ZDInspectorRegistry::addFloatingStencil(const std::string& stencilPath,
                                                                            draw::Point point,
                                                                            bool collapseNavigation,
                                                                            bool inWorkspace) {
    auto controller = std::make_shared<ZDFloatingStencilWindowController>(stencilPath);
    // Placed and collapsed before it is shown, so that it does not appear elsewhere first.
    controller->setTopLeftBelowPoint(point);
    controller->setNavigationCollapsed(collapseNavigation);
    controller->showWindow();
    // Taken before the move, which leaves controller null.
    ZDFloatingStencilWindowController* raw = controller.get();
    // A window outside the workspace is kept alive by the registry all the
    // same, but not listed (so it is not reopened with the others).
    if (inWorkspace) stencilWindows_.push_back(std::move(controller));
    else detachedStencilWindows().push_back(std::move(controller));
    visibilityChanged();
    return raw;
}

std::vector<std::shared_ptr<ZDFloatingStencilWindowController>>& ZDInspectorRegistry::detachedStencilWindows() {
    return detached_;
}

void ZDInspectorRegistry::openFloatingStencilWindows() {
    for (auto& w : stencilWindows_) w->showWindow();
    visibilityChanged();
}

void ZDInspectorRegistry::closeFloatingStencilWindows() {
    // Closed windows stay in the list, so openFloatingStencilWindows can bring the same ones back.
    for (auto& w : stencilWindows_) w->close();
    visibilityChanged();
}

void ZDInspectorRegistry::toggleFloatingStencilWindows() {
    // One visible window is enough to close: with 1 of 3 open, the first call closes it and the
    // next opens all 3.
    bool anyVisible = std::any_of(stencilWindows_.begin(), stencilWindows_.end(), [](auto& w) { return w->isVisible(); });
    if (anyVisible) closeFloatingStencilWindows();
    else openFloatingStencilWindows();
}

ZDFloatingStencilWindowController* ZDInspectorRegistry::openStencilBrowserWindowAtPoint(draw::Point point) {
    // The point counts only when the browser is first made; afterwards the same controller is
    // shown again without being placed anew.
    if (!browserWindow_) {
        browserWindow_ = std::make_shared<ZDFloatingStencilWindowController>();
        browserWindow_->setTopLeftBelowPoint(point);
    }
    browserWindow_->showWindow();
    visibilityChanged();
    return browserWindow_.get();
}

void ZDInspectorRegistry::closeStencilBrowserWindow() {
    if (!browserWindow_) return;
    browserWindow_->close();
    visibilityChanged();
}

bool ZDInspectorRegistry::isMainStencilWindowOpen() const { return browserWindow_ && browserWindow_->isVisible(); }

void ZDInspectorRegistry::removeAllFloatingWindows() {
    // Windows are closed before the lists let go of them, because a holder elsewhere could keep a
    // controller alive. The menu is updated after the clearing, as its items refer to the
    // controllers.
    for (auto& c : controllers_) c->hideGroup();
    for (auto& w : stencilWindows_) w->close();
    for (auto& w : detached_) w->close();
    if (browserWindow_) browserWindow_->close();
    controllers_.clear();
    stencilWindows_.clear();
    detached_.clear();
    browserWindow_.reset();
    updateInspectorMainMenuForWindowController(nullptr);
    visibilityChanged();
}

// ---- the workspace in the user defaults

fnd::Value ZDInspectorRegistry::workspacePropertyList() const {
    // Only visible windows are recorded, inspectors by menu name and stencils by path; detached
    // stencil windows are left out, so a restore does not reopen them.
    fnd::Array visible, stencils;
    for (auto& c : controllers_)
        if (c->isVisible()) visible.emplace_back(c->menuName());
    for (auto& w : stencilWindows_)
        if (w->isVisible()) stencils.emplace_back(w->stencilPath());
    fnd::Value plist{fnd::Dictionary{}};
    plist.set("VisibleInspectors", fnd::Value(visible));
    plist.set("StencilWindows", fnd::Value(stencils));
    plist.set("StencilBrowserVisible", isMainStencilWindowOpen());
    return plist;
}

void ZDInspectorRegistry::saveWorkspace() const {
    fnd::UserDefaults::standardUserDefaults().setObject(WorkspaceDefaultsKey, workspacePropertyList());
}

void ZDInspectorRegistry::restoreWorkspace() {
    fnd::Value plist = fnd::UserDefaults::standardUserDefaults().objectForKey(WorkspaceDefaultsKey);
    if (!plist.isDictionary()) return;
    // Keeps openStencilBrowserWindowAtPoint below from saving and posting on its own; both happen
    // once, after the flag is cleared.
    restoring_ = true;
    // Names that match no current controller are passed over, and groups sharing a menu name are
    // all shown.
    for (const auto& name : plist["VisibleInspectors"].arrayValue())
        for (auto& c : controllers_)
            if (name.isString() && c->menuName() == name.stringValue()) c->showGroup();
    for (const auto& path : plist["StencilWindows"].arrayValue()) {
        if (!path.isString()) continue;
        // A path listed twice opens one window, since the first is already in stencilWindows_ when
        // the second is tested.
        bool known = std::any_of(stencilWindows_.begin(), stencilWindows_.end(),
                                 [&](auto& w) { return w->stencilPath() == path.stringValue(); });
        if (known) continue;
        auto w = std::make_shared<ZDFloatingStencilWindowController>(path.stringValue());
        w->showWindow();
        stencilWindows_.push_back(std::move(w));
    }
    // A missing key counts as false, and the point is ignored if the browser was made earlier.
    if (plist["StencilBrowserVisible"].boolValue(false)) openStencilBrowserWindowAtPoint({0, 0});
    restoring_ = false;
    visibilityChanged();
}

void ZDInspectorRegistry::visibilityChanged() {
    if (restoring_) return;
    saveWorkspace();
    fnd::NotificationCenter::defaultCenter().post(InspectorVisibilityDidChangeNotification, this);
}
