/*
 * Registers the fill, canvas fill, stroke and shadow panes under their class names, each with a
 * factory that makes a new pane from a given value, and then registers the layouts that build the
 * bodies of these panes.
 */
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "inspectors.subproj/object/ZDIShadow.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "inspectors.subproj/object/ZDStyleNibs.h"

void registerStyleInspectorPanes() {
    ZIInspector::registerInspectorClass("ZDIFill", [](const fnd::Value& d) { return std::make_shared<ZDIFill>(d); });
    ZIInspector::registerInspectorClass("ZDICanvasFill",
                                        [](const fnd::Value& d) { return std::make_shared<ZDICanvasFill>(d); });
    ZIInspector::registerInspectorClass("ZDIStroke", [](const fnd::Value& d) { return std::make_shared<ZDIStroke>(d); });
    ZIInspector::registerInspectorClass("ZDIShadow", [](const fnd::Value& d) { return std::make_shared<ZDIShadow>(d); });
    registerStylePaneNibs();
}
