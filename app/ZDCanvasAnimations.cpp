// The automatic layout's moves slide over the canvas.

#include "ZorvBase/ZBLoadAction.h"
#include "canvas/GraphicView.h"

ZB_LOAD_ACTION("installCanvasAnimations") { GraphicView::installLayoutMoveAnimations(); }
