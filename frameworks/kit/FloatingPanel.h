#pragma once
// Internal: the plumbing the shared panels (fonts, colours) have in common.
// Only kit's .cpp files include this.

namespace kit {

class Window;

// Orders the panel front as the desktop's floating tool window: above the
// document windows, without a taskbar entry of its own.
void orderFrontFloatingPanel(Window& panel);

}  // namespace kit
