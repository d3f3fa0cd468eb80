// Canvas views and windows answer the Outline view's commands (handed to the window's sidebar).

#include "ZorvBase/ZBLoadAction.h"
#include "sidebar/ZDOutlineCommands.h"

ZB_LOAD_ACTION("installOutlineModeCommands") { installOutlineModeCommands(); }
