#include "inspectors.subproj/ZDInspectorPanes.h"

void registerInspectorPanes() {
    registerStyleInspectorPanes();
    registerGeometryInspectorPanes();
    registerTypeInspectorPanes();
    registerPropertyInspectorPanes();
    registerCanvasInspectorPanes();
}
