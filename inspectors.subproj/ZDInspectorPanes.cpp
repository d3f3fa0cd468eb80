/*
 * Registers the inspector panes one group after another, and the stencil inspector after all of
 * them.
 */
#include "inspectors.subproj/ZDInspectorPanes.h"

#include "stencils/ZDStencilTab.h"

void registerInspectorPanes() {
    registerStyleInspectorPanes();
    registerGeometryInspectorPanes();
    registerTypeInspectorPanes();
    registerPropertyInspectorPanes();
    registerCanvasInspectorPanes();
    ZDStencilTab::registerStencilInspector();
}
