#pragma once
// ZDInspectorRegistry: the application's one inspector registry, shared by
// every document window. The layout of the ruler bar, the inspector sidebar
// and the floating inspector windows comes from the shipped configuration
// lists ("RulerInspectors", "EmbeddedInspectors", "FloatingTabless") or the
// stored workspace. Three workspaces are built in ("Sidebar", "Floating",
// "Palettes", rows 0-2 of the workspace list) beside those the user saves;
// floating stencil windows and the colour and font panels are kept with the
// workspace. The Inspectors menu lists the tabs and the workspaces with
// their keys.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ZorvAppKit/ZAWindowCascade.h"
#include "ZorvInspector/ZIInspectorRegistry.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "draw/Geometry.h"
#include "foundation/ObserverToken.h"
#include "foundation/Value.h"
#include "kit/Responder.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDWorkspace.h"

namespace kit {
class MenuItem;
}
class ZDDocumentWindow;
class ZDFloatingStencilWindow;
class ZDInspectorRegistry;
class ZDStencilTabs;
class ZDStencilWindows;

// The target of the Inspectors menu's workspace items.
class ZDWorkspaceMenuTarget : public kit::Responder {
public:
    explicit ZDWorkspaceMenuTarget(ZDInspectorRegistry& registry);
    const kit::ActionTable& actionTable() const override;
    void switchToWorkspace(kit::Object* sender);
    void saveWorkspace(kit::Object* sender);
    void editWorkspaces(kit::Object* sender);

private:
    ZDInspectorRegistry& registry_;
};

// Posted by the registry when a configuration changes.
inline constexpr const char* UpdateSidebarConfigurationNotification = "UpdateSidebarConfigurationNotification";
inline constexpr const char* InspectorUpdateRulerConfigurationNotification = "InspectorUpdateRulerConfigurationNotification";
// Posted at the end of every configuration load (tools rebuild their inspectors).
inline constexpr const char* ToolConfigurationNotification = "ToolConfigurationNotification";
// Posted by the registry when a floating inspector or stencil window shows or hides (object: the registry).
inline constexpr const char* InspectorVisibilityDidChangeNotification = "InspectorVisibilityDidChangeNotification";

class ZDInspectorRegistry : public ZIInspectorRegistry, public ZAWindowCascadeDataSource {
public:
    ZDInspectorRegistry();
    ~ZDInspectorRegistry() override;
    // The target of the workspace items (switchToWorkspace:, saveWorkspace:, editWorkspaces:).
    ZDWorkspaceMenuTarget* workspaceMenuTarget();

    // The registry of the main window (one per process).
    static ZDInspectorRegistry* inspectorRegistryForMainWindow();
    // The workspace defaults version and the workspace class; run once at start-up.
    static void setUpWorkspaces();

    ZDWorkspace& workspace();

    // ---- the document windows
    // Each document window hands itself in when its document is attached
    // and takes itself out when it is detached; one that is gone (its
    // token expired) is passed over. Kept in the order they came.
    void addDocumentWindow(const ZDShownWindow& window);
    void removeDocumentWindow(const ZDDocumentWindow* window);
    // The document windows handed in and still there.
    std::vector<ZDShownWindow> documentWindows() const;
    // The one of them that is the application's main window, else the first; null when none.
    ZDShownWindow mainDocumentWindow() const;

    // New windows cascade clear of the visible floating inspector and stencil windows.
    std::vector<draw::Rect> windowFramesToAvoidForWindowCascade(ZAWindowCascade&) override;

    // ---- configurations
    // The workspace's; loaded first when empty.
    const fnd::Value& rulerConfiguration();
    // The ruler bar's group of panes: the ruler configuration when it is a
    // group, else the first group among its tabs (the shipped list keeps the
    // group in a one-tab strip); none when it holds no group.
    fnd::Value rulerGroupConfiguration();
    const fnd::Value& sidebarInspectorConfiguration();
    // Whether the workspace's inspectors live in the document windows' sidebars.
    bool hasEmbeddedInspectors();
    // The layout from the workspace (stored, or the built-in one being switched to).
    void loadConfigurations();
    void saveConfigurations();
    void restoreFloatingWindows();
    void delayedFloat();
    // What the main document window (else the first one) inspects; empty when there is none.
    std::shared_ptr<const ZDShownObjectSet> mainWindowInspection();
    // The first turn of the application: the stored layout, or "Sidebar" on a first launch.
    void controllerStartedRunning() override;
    void rulerConfigurationChanged(const void* object, const fnd::Value& configuration);
    void infoConfigurationChanged(const void* object, const fnd::Value& configuration);
    void floatingInfoConfigurationChanged();

    // ---- workspaces
    static std::string defaultWorkspaceName();
    static std::string sidebarDefaultWorkspaceName();
    static std::string floatingDefaultWorkspaceName();
    static std::string floatingTablessWorkspaceName();
    std::size_t numberOfDefaultWorkspaces() const override { return 3; }
    // The workspace list, the built-in three at rows 0-2.
    std::vector<std::string> sharedWorkspaces() const;
    std::vector<std::string> workspaceNames() const override { return sharedWorkspaces(); }
    void loadWorkspace(const std::string& name) override;
    void switchToDefaultWorkspace();
    void switchToFloating();
    void switchToFloatingTabless();
    void resetToDefaultWorkspace();
    // What the configuration loader is doing: 0 an ordinary load, 1-3 switching
    // to "Sidebar", "Floating", "Palettes", 4 loading a saved workspace.
    int isSwitching() const { return switching_; }
    // Deletes the saved workspaces at the rows (built-in rows refused with a beep).
    bool deleteWorkspacesAtRows(std::vector<std::size_t> rows);

    // ---- floating inspectors
    std::vector<std::shared_ptr<ZDInspectorController>> controllers() const;
    void showGroup(ZDInspectorController& controller);
    void hideGroup(ZDInspectorController& controller);
    void showAllInspectors();
    void hideAllInspectors();
    // Shows the floating groups holding the panes of the identifiers (by
    // their tab or a pane of it) with that tab selected; answers the tabs.
    std::vector<std::string> forceInspectorsVisible(const std::set<std::string>& paneIdentifiers);
    // Gives every document window the workspace's sidebar, toolbar and status bar.
    void updateDocumentSidebars();
    // The workspace keeps whether the main document window shows its toolbar and status bar.
    void takeWindowBarsIntoWorkspace();
    // The tab of the shipped sidebar holding the pane (the tab's own identifier for a tab); empty when none.
    static std::string tabIdentifierForPane(const std::string& paneIdentifier);
    // Groups in the short form {"MenuName": name, "Tabs": [identifiers]}:
    // replaces the floating windows.
    void setFloatingInspectorGroups(const fnd::Value& groups);
    static fnd::Value defaultFloatingInspectorGroups();
    // Replaces the sidebar configuration: null for the shipped sidebar, an
    // empty dictionary or list for none (the inspectors float).
    void setSidebarConfiguration(fnd::Value configuration);
    void setRulerConfiguration(fnd::Value configuration);

    // ---- the Inspectors menu and user-made containers
    void setInspectorMainMenu(const std::shared_ptr<kit::MenuItem>& item);
    std::shared_ptr<kit::MenuItem> inspectorMainMenu() const { return inspectorMenuItem_.lock(); }
    // For the document window that is the main window (none when the main
    // window is none of them).
    void updateInspectorMainMenu();
    // For the window's sidebar tabs (null: the sidebar configuration's).
    void updateInspectorMainMenuForWindowController(ZDDocumentWindow* window);
    void buildWorkspacesInMenu() { updateInspectorMainMenu(); }
    std::vector<std::string> uniqueInspectorDisplayNamesForWindowController(ZDDocumentWindow* window);
    // Repeated names numbered in order: Shape, Shape -> Shape 1, Shape 2.
    static std::vector<std::string> uniqueDisplayNames(std::vector<std::string> names);
    static constexpr const char* CustomGroupIdentifierPrefix = "com.zorvworks.ZorvDravel.inspectorGroup.custom";
    static constexpr const char* CustomWindowIdentifierPrefix = "com.zorvworks.ZorvDravel.inspector";
    static constexpr int MaximumCustomGroups = 10;
    static constexpr int MaximumCustomWindows = 30;
    std::optional<std::string> unusedTabIdentifier(const ZDTabbedInspector* tabbedInspector) const;
    std::optional<std::string> unusedMainIdentifier() const;
    // A new floating window holding the pane dictionary's pane; null (with a
    // beep and a log line) past the thirtieth window.
    ZDInspectorController* addANewTabbedInspectorWithInspector(const fnd::Value& paneDictionary);
    void removeTabbedInspector(ZDTabbedInspector* tabbedInspector);
    void removeEmptyTabs();

    // ---- stencil tabs
    // Who lets the tab strips take stencil files (the application hands it);
    // without one, a strip's buttons take no stencil drags.
    void setStencilTabs(ZDStencilTabs* tabs) { stencilTabs_ = tabs; }
    ZDStencilTabs* stencilTabs() const { return stencilTabs_; }

    // ---- floating stencil windows
    // Who makes the floating stencil windows (the application hands it);
    // without one, none is made and the calls below that make one answer null.
    void setStencilWindows(ZDStencilWindows* windows) { stencilWindowMaker_ = windows; }
    ZDFloatingStencilWindow* addFloatingStencil(const std::string& stencilPath, draw::Point point,
                                                bool collapseNavigation, bool inWorkspace);
    const std::vector<std::shared_ptr<ZDFloatingStencilWindow>>& floatingStencilWindows() const {
        return stencilWindows_;
    }
    bool hasCachedStencilWindows() const { return !stencilWindows_.empty(); }
    bool hasVisibleFloatingStencilWindows() const;
    void openFloatingStencilWindows();
    void closeFloatingStencilWindows();
    void toggleFloatingStencilWindows();
    void removeFloatingStencil(ZDFloatingStencilWindow* controller);
    ZDFloatingStencilWindow* openStencilBrowserWindowAtPoint(draw::Point point);
    ZDFloatingStencilWindow* stencilBrowserWindow() const { return browserWindow_.get(); }
    void closeStencilBrowserWindow();
    void closeMainFloatingStencilWindow() { closeStencilBrowserWindow(); }
    void openMainFloatingStencilWindow();
    bool isMainStencilWindowOpen() const;

    // Closes and forgets every floating inspector and stencil window.
    void removeAllFloatingWindows();

    // ---- the workspace in the user defaults
    // The key the first version kept the visible windows under; read once and removed.
    static constexpr const char* WorkspaceDefaultsKey = "ZDInspectorWorkspace";
    // Shows what the stored workspace had shown: floating inspectors, stencil
    // windows, the colour and font panels.
    void restoreWorkspace();
    void saveWorkspace();

private:
    void makeFloatingControllers();
    void visibilityChanged();
    void storeFloatingConfiguration();
    void showControllersStoredVisible();
    void migrateLandedWorkspace();
    void observeConfigurations();
    void switchTo(int mode);
    fnd::Value stencilWindowConfiguration(ZDFloatingStencilWindow& controller) const;
    // A new stencil window, or null without a maker. One the user closes is
    // forgotten when asked: not shown again, not saved.
    std::shared_ptr<ZDFloatingStencilWindow> makeStencilWindow(const std::string& stencilPath, bool forgetWhenClosed);
    std::shared_ptr<ZDFloatingStencilWindow> stencilWindowFromConfiguration(const fnd::Value& c);

    std::vector<std::shared_ptr<ZDFloatingStencilWindow>> stencilWindows_;
    std::shared_ptr<ZDFloatingStencilWindow> browserWindow_;
    std::vector<std::shared_ptr<ZDFloatingStencilWindow>> detached_;
    ZDStencilWindows* stencilWindowMaker_ = nullptr;
    ZDStencilTabs* stencilTabs_ = nullptr;
    std::vector<ZDShownWindow> documentWindows_;
    std::weak_ptr<kit::MenuItem> inspectorMenuItem_;
    std::vector<fnd::ObserverToken> observers_;
    std::unique_ptr<ZDWorkspaceMenuTarget> menuTarget_;
    std::vector<std::shared_ptr<kit::MenuItem>> retiredItems_;  // the menu's items before its last rebuild
    int switching_ = 0;
    bool restoring_ = false;
    bool loaded_ = false;
    bool restoredWindows_ = false;
};
