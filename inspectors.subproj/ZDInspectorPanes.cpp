/*
 * Calls the registration function of each pane group in turn, then the stencil tab's own
 * registration.
 */
#include "inspectors.subproj/ZDInspectorPanes.h"

#include "inspectors.subproj/framework/ZDStencilTab.h"

void registerInspectorPanes() {
    registerStyleInspectorPanes();
    registerGeometryInspectorPanes();
    registerTypeInspectorPanes();
    registerPropertyInspectorPanes();
    registerCanvasInspectorPanes();
    ZDStencilTab::registerStencilInspector();
}
