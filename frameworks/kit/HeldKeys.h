#pragma once
// The modifier keys held now, asked of the window system rather than read
// from the last event: a key released while another program's window had
// the keyboard (the window manager's Alt+Tab) sent this program no event.

namespace kit {

// kit's modifier flags (EventModifierFlags); 0 without a desktop.
unsigned heldModifierFlags();

}  // namespace kit
