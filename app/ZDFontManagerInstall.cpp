// Every report of the selected font to the font manager goes through the
// application's font manager extension, which tells the inspectors.

#include "ZorvBase/ZBLoadAction.h"
#include "gadgets.subproj/ZDFontManager.h"

ZB_LOAD_ACTION("installFontManagerExtension") { ZDFontManager::install(); }
