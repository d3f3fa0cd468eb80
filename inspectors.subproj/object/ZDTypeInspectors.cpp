#include "inspectors.subproj/ZDInspectorPanes.h"

void registerTypeInspectorPanes() {}
