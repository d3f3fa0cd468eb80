#pragma once
// Why a field's editing ends: a delegate told of the end can ask whether it
// comes from the window losing the focus (another window or program became
// active, or the window resigns key) rather than from the user's own move.

namespace kit {

class Window;

// True while window ends its field editing because it loses the focus.
bool isLosingFocus(const Window& window);

// Posted on the default centre, the window as object, after makeFirstResponder
// gave the window's focus to another responder.
inline constexpr const char* WindowFirstResponderDidChangeNotification = "WindowFirstResponderDidChangeNotification";

}  // namespace kit
