#include "inspectors.subproj/ZDInspectorPanes.h"

void registerCanvasInspectorPanes() {}
