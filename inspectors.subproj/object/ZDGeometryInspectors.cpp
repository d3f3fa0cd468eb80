#include "inspectors.subproj/ZDInspectorPanes.h"

#include "inspectors.subproj/object/ZDIGeometry.h"

void registerGeometryInspectorPanes() {
    registerGeometryNibs();
    ZIInspector::registerInspectorClass("ZDIGeometry", [](const fnd::Value& d) { return std::make_shared<ZDIGeometry>(d); });
}
