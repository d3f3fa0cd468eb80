#pragma once
// Internal: the Qt side of kit's accessibility (implemented in
// Accessibility.cpp, called by QtBridge.cpp).

namespace kit::accessibility {

// Installs the factory that gives each window's content widget an accessible
// interface listing the window's accessible views. Called right after Qt's
// application object is made (so that it is asked before Qt's own
// factories) and before any widget is asked for its interface.
void installQtBridge();

}  // namespace kit::accessibility
