// Canvas views answer the canvas commands, validate them and show the canvas context menu.

#include "ZorvBase/ZBLoadAction.h"
#include "helpers.subproj/CanvasCommands.h"

ZB_LOAD_ACTION("installCanvasCommands") { installCanvasCommands(); }
