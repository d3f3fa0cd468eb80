#include "inspectors.subproj/ZDInspectorPanes.h"

void registerGeometryInspectorPanes() {}
