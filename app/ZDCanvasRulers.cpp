// Canvas views show the application's rulers.

#include "ZorvBase/ZBLoadAction.h"
#include "gadgets.subproj/ZDRulerView.h"

ZB_LOAD_ACTION("installCanvasRulers") { ZDRulerView::install(); }
