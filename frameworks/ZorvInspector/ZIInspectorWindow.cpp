/*
 * Keeps the closing flag and the list of inspector windows as process-wide state.
 */
#include "ZorvInspector/ZIInspectorWindow.h"

#include <set>

#include "kit/Window.h"

namespace {
bool closing = false;
std::set<const kit::Window*>& inspectorWindows() {
    // Never deleted, so a window destroyed during static destruction can still be unlisted.
    static auto* windows = new std::set<const kit::Window*>;
    return *windows;
}
}  // namespace

void ZIInspectorWindow::orderOut(kit::Window& window) {
    // The former value is put back, so a nested orderOut does not clear the flag for the outer
    // one.
    const bool was = closing;
    closing = true;
    window.orderOut();
    closing = was;
}

bool ZIInspectorWindow::isClosing() { return closing; }

bool ZIInspectorWindow::isInspectorWindow(const kit::Window* window) {
    return window && inspectorWindows().count(window) > 0;
}
void ZIInspectorWindow::addInspectorWindow(const kit::Window* window) {
    if (window) inspectorWindows().insert(window);
}
void ZIInspectorWindow::removeInspectorWindow(const kit::Window* window) { inspectorWindows().erase(window); }
