#pragma once
// ZDInspectorRegistry: the application's one inspector registry: the
// workspace (the inspector sidebar's configuration and the floating
// inspector groups), the rulers' inspector configuration, the floating
// inspector windows and the floating stencil windows.
//
// The workspace embeds its inspectors in the document windows' sidebars
// unless its sidebar configuration is an empty list; then the inspectors
// live in floating windows, one per group. Which floating inspectors and
// stencil windows are visible is kept in the user defaults under
// WorkspaceDefaultsKey, so they come back at the next launch
// (restoreWorkspace).

#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/Value.h"
#include "ZorvAppKit/ZAWindowCascade.h"

namespace kit {
class MenuItem;
class WindowController;
}
class ZDFloatingInspectorController;
class ZDFloatingStencilWindowController;

// Posted by the registry when a configuration changes (user info: the new configuration).
inline constexpr const char* UpdateSidebarConfigurationNotification = "UpdateSidebarConfigurationNotification";
inline constexpr const char* InspectorUpdateRulerConfigurationNotification = "InspectorUpdateRulerConfigurationNotification";
// Posted by the registry when a floating inspector or stencil window shows or hides (object: the registry).
inline constexpr const char* InspectorVisibilityDidChangeNotification = "InspectorVisibilityDidChangeNotification";

class ZDInspectorRegistry : public ZAWindowCascadeDataSource {
public:
    ZDInspectorRegistry();
    ~ZDInspectorRegistry();

    // The registry of the main window (one per process).
    static ZDInspectorRegistry* inspectorRegistryForMainWindow();

    // New windows cascade clear of the visible floating inspector and stencil windows.
    std::vector<draw::Rect> windowFramesToAvoidForWindowCascade(ZAWindowCascade&) override;

    // The rulers' inspector configuration; null when there is none.
    const fnd::Value& rulerConfiguration() const { return rulerConfiguration_; }
    void setRulerConfiguration(fnd::Value configuration);
    // The inspector sidebar's configuration: null for the built-in tabs, an
    // empty list when the workspace keeps its inspectors in floating windows.
    const fnd::Value& sidebarConfiguration() const { return sidebarConfiguration_; }
    void setSidebarConfiguration(fnd::Value configuration);
    // Whether the workspace's inspectors live in the document windows' sidebars.
    bool hasEmbeddedInspectors() const;
    // The Inspectors menu's item (held weakly); its submenu is rebuilt now
    // and for each window that becomes key.
    void setInspectorMainMenu(const std::shared_ptr<kit::MenuItem>& item);
    // Rebuilds the application's inspector menu for the window (nothing
    // without one): one item per inspector tab of the sidebar
    // (switchToZDInspector:, the tab identifier as represented object), then
    // one per floating inspector group (toggleFloatingInspector:, the
    // controller as represented object).
    void updateInspectorMainMenuForWindowController(kit::WindowController* windowController);

    // ---- floating inspectors
    // The groups of floating inspectors: a list of {"MenuName": name,
    // "Tabs": [identifiers]}; replaces the controllers (their windows close).
    void setFloatingInspectorGroups(const fnd::Value& groups);
    // The groups a floating workspace gets by default: one "Inspectors"
    // group with the sidebar's tabs.
    static fnd::Value defaultFloatingInspectorGroups();
    const std::vector<std::shared_ptr<ZDFloatingInspectorController>>& controllers() const { return controllers_; }
    bool isAnyFloatingInspectorVisible() const;
    void showAllInspectors();
    void hideAllInspectors();
    // Shows or hides one group (the Inspectors menu's items).
    void showGroup(ZDFloatingInspectorController& controller);
    void hideGroup(ZDFloatingInspectorController& controller);

    // ---- floating stencil windows
    // Opens the stencil file in a new floating stencil window whose left edge
    // is at the point and whose top is 10 points below it; collapses its
    // navigation on request; lists it with the windows saved in the
    // workspace when inWorkspace.
    ZDFloatingStencilWindowController* addFloatingStencil(const std::string& stencilPath, draw::Point point,
                                                          bool collapseNavigation, bool inWorkspace);
    const std::vector<std::shared_ptr<ZDFloatingStencilWindowController>>& floatingStencilWindows() const {
        return stencilWindows_;
    }
    bool hasCachedStencilWindows() const { return !stencilWindows_.empty(); }
    void openFloatingStencilWindows();
    void closeFloatingStencilWindows();
    // Closes them when some are visible, else opens them.
    void toggleFloatingStencilWindows();
    // The main floating stencil window is the browser of every stencil.
    ZDFloatingStencilWindowController* openStencilBrowserWindowAtPoint(draw::Point point);
    ZDFloatingStencilWindowController* stencilBrowserWindow() const { return browserWindow_.get(); }
    void closeStencilBrowserWindow();
    void closeMainFloatingStencilWindow() { closeStencilBrowserWindow(); }
    bool isMainStencilWindowOpen() const;

    // Closes and forgets every floating inspector and stencil window (a new workspace).
    void removeAllFloatingWindows();

    // ---- the workspace in the user defaults
    static constexpr const char* WorkspaceDefaultsKey = "ZDInspectorWorkspace";
    // {"VisibleInspectors": [menu names], "StencilWindows": [paths],
    //  "StencilBrowserVisible": bool}.
    fnd::Value workspacePropertyList() const;
    // Shows the floating inspectors and stencil windows the stored workspace lists.
    void restoreWorkspace();
    void saveWorkspace() const;

private:
    void visibilityChanged();
    std::vector<std::shared_ptr<ZDFloatingStencilWindowController>>& detachedStencilWindows();

    fnd::Value rulerConfiguration_;
    fnd::Value sidebarConfiguration_;
    std::vector<std::shared_ptr<ZDFloatingInspectorController>> controllers_;
    std::vector<std::shared_ptr<ZDFloatingStencilWindowController>> stencilWindows_;
    std::shared_ptr<ZDFloatingStencilWindowController> browserWindow_;
    std::weak_ptr<kit::MenuItem> inspectorMenuItem_;
    std::vector<std::shared_ptr<ZDFloatingStencilWindowController>> detached_;
    bool restoring_ = false;
};
