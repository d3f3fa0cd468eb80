#pragma once
// The floating inspector windows' closing flag: set only while one of them is
// being ordered out, so that code run meanwhile (window and visibility
// notifications) can tell a close from other changes. The inspector
// controllers also list their windows here, so that views hosted in one can
// tell (a stencil browser's double click opens nothing there).

namespace kit {
class Window;
}

namespace ZIInspectorWindow {

// Orders the inspector window out with the flag set.
void orderOut(kit::Window& window);
bool isClosing();

// Whether the window is a floating inspector window.
bool isInspectorWindow(const kit::Window* window);
void addInspectorWindow(const kit::Window* window);
void removeInspectorWindow(const kit::Window* window);

}  // namespace ZIInspectorWindow
