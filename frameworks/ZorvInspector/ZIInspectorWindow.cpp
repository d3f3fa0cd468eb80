/*
 * Raises a flag while a window is ordered out, restoring the former value for nested calls.
 */
#include "ZorvInspector/ZIInspectorWindow.h"

#include "kit/Window.h"

namespace {
bool closing = false;
}

void ZIInspectorWindow::orderOut(kit::Window& window) {
    const bool was = closing;
    closing = true;
    window.orderOut();
    closing = was;
}

bool ZIInspectorWindow::isClosing() { return closing; }
