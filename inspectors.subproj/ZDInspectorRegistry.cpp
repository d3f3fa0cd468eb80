#include "inspectors.subproj/ZDInspectorRegistry.h"

#include "foundation/NotificationCenter.h"

ZDInspectorRegistry* ZDInspectorRegistry::inspectorRegistryForMainWindow() {
    static ZDInspectorRegistry registry;
    return &registry;
}

void ZDInspectorRegistry::setRulerConfiguration(fnd::Value configuration) {
    rulerConfiguration_ = std::move(configuration);
    fnd::NotificationCenter::defaultCenter().post(InspectorUpdateRulerConfigurationNotification, this,
                                                  rulerConfiguration_);
}

void ZDInspectorRegistry::setSidebarConfiguration(fnd::Value configuration) {
    sidebarConfiguration_ = std::move(configuration);
    fnd::NotificationCenter::defaultCenter().post(UpdateSidebarConfigurationNotification, this,
                                                  sidebarConfiguration_);
}
