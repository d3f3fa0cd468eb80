/*
 * Gathers the registration of the canvas panes in one call, so its caller need not know the pane
 * classes. A new canvas pane joins them with its header and its registerPane() call in this
 * function.
 */
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/canvas/ZDICanvasSize.h"
#include "inspectors.subproj/canvas/ZDIDocumentFormat.h"
#include "inspectors.subproj/canvas/ZDIDocumentMargins.h"
#include "inspectors.subproj/canvas/ZDIGrid.h"
#include "inspectors.subproj/canvas/ZDILayout.h"
#include "inspectors.subproj/canvas/ZDIRulerUnits.h"
#include "inspectors.subproj/canvas/ZDISpotlight.h"

void registerCanvasInspectorPanes() {
    ZDICanvasSize::registerPane();
    ZDIGrid::registerPane();
    ZDIRulerUnits::registerPane();
    ZDILayout::registerPane();
    ZDIDocumentFormat::registerPane();
    ZDIDocumentMargins::registerPane();
    ZDISpotlight::registerPane();
}
