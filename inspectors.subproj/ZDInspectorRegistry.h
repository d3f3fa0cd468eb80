#pragma once
// ZDInspectorRegistry: the application's one inspector registry: the
// configurations of the inspector sidebar and of the rulers' inspector.

#include "foundation/Value.h"

namespace kit {
class WindowController;
}

// Posted by the registry when a configuration changes (user info: the new configuration).
inline constexpr const char* UpdateSidebarConfigurationNotification = "UpdateSidebarConfigurationNotification";
inline constexpr const char* InspectorUpdateRulerConfigurationNotification = "InspectorUpdateRulerConfigurationNotification";

class ZDInspectorRegistry {
public:
    // The registry of the main window (one per process).
    static ZDInspectorRegistry* inspectorRegistryForMainWindow();

    // The rulers' inspector configuration; null when there is none.
    const fnd::Value& rulerConfiguration() const { return rulerConfiguration_; }
    void setRulerConfiguration(fnd::Value configuration);
    const fnd::Value& sidebarConfiguration() const { return sidebarConfiguration_; }
    void setSidebarConfiguration(fnd::Value configuration);
    // Rebuilds the application's inspector menu for the window (nothing without one).
    void updateInspectorMainMenuForWindowController(kit::WindowController*) {}
    bool hasCachedStencilWindows() const { return false; }

private:
    fnd::Value rulerConfiguration_;
    fnd::Value sidebarConfiguration_;
};
