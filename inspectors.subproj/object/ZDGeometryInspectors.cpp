#include "inspectors.subproj/ZDInspectorPanes.h"

#include "inspectors.subproj/object/ZDIGeometry.h"
#include "inspectors.subproj/object/ZDILine.h"

void registerGeometryInspectorPanes() {
    registerGeometryNibs();
    registerLineNibs();
    ZIInspector::registerInspectorClass("ZDILine", [](const fnd::Value& d) { return std::make_shared<ZDILine>(d); });
    ZIInspector::registerInspectorClass("ZDIGeometry", [](const fnd::Value& d) { return std::make_shared<ZDIGeometry>(d); });
}
