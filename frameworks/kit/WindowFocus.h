#pragma once
// Why a field's editing ends: a delegate told of the end can ask whether it
// comes from the window losing the focus (another window or program became
// active, or the window resigns key) rather than from the user's own move.

namespace kit {

class Window;

// True while window ends its field editing because it loses the focus.
bool isLosingFocus(const Window& window);

}  // namespace kit
