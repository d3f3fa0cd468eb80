/*
 * Makes the geometry, line, alignment and shape panes available by name: it registers their
 * layouts first, then a factory for each class name that builds a new pane from the value it is
 * given. It has to run before a pane is requested by one of these names.
 */
#include "inspectors.subproj/ZDInspectorPanes.h"

#include "inspectors.subproj/object/ZDIAlign.h"
#include "inspectors.subproj/object/ZDIGeometry.h"
#include "inspectors.subproj/object/ZDILine.h"
#include "inspectors.subproj/object/ZDIShape.h"

void registerGeometryInspectorPanes() {
    registerGeometryNibs();
    registerLineNibs();
    registerAlignmentNibs();
    registerShapeNibs();
    ZIInspector::registerInspectorClass("ZDIShape", [](const fnd::Value& d) { return std::make_shared<ZDIShape>(d); });
    // Workspaces saved by earlier versions name the class ZDIAlignment.
    for (const char* name : {"ZDIAlign", "ZDIAlignment"})
        ZIInspector::registerInspectorClass(name, [](const fnd::Value& d) { return std::make_shared<ZDIAlign>(d); });
    ZIInspector::registerInspectorClass("ZDILine", [](const fnd::Value& d) { return std::make_shared<ZDILine>(d); });
    ZIInspector::registerInspectorClass("ZDIGeometry", [](const fnd::Value& d) { return std::make_shared<ZDIGeometry>(d); });
}
