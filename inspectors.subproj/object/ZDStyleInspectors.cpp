#include "inspectors.subproj/ZDInspectorPanes.h"

void registerStyleInspectorPanes() {}
