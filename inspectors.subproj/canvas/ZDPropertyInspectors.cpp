#include "inspectors.subproj/ZDInspectorPanes.h"

void registerPropertyInspectorPanes() {}
