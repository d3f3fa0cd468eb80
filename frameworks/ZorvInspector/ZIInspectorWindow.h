#pragma once
// The floating inspector windows' closing flag: set only while one of them is
// being ordered out, so that code run meanwhile (window and visibility
// notifications) can tell a close from other changes.

namespace kit {
class Window;
}

namespace ZIInspectorWindow {

// Orders the inspector window out with the flag set.
void orderOut(kit::Window& window);
bool isClosing();

}  // namespace ZIInspectorWindow
