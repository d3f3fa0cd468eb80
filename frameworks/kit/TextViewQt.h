#pragma once
// Internal: the desktop's input methods for kit::TextView (Qt's input-method
// events and queries on a window's content widget), and for tests the same
// events sent by hand. Implemented in TextViewQt.cpp.

#include <string>

#include "draw/Geometry.h"

namespace kit {
class Window;
}

namespace kit::textinput {

// Qt's input-method event or query (a QEvent*) for the window's first
// responder; false when the first responder is no text view.
bool handleEvent(Window& window, void* qevent);

namespace testing {

// A QInputMethodEvent sent to the window's content widget: the preedit
// string with the cursor at preeditCursor (UTF-16 units), and a commit
// string (either may be empty).
void sendInputMethod(Window& window, const std::string& preedit, int preeditCursor, const std::string& commit);

// The answers of the content widget to the input method's queries.
struct InputMethodState {
    bool enabled = false;
    std::string surroundingText;
    int cursorPosition = -1;
    int anchorPosition = -1;
    draw::Rect cursorRectangle;  // Qt widget coordinates (top-left origin)
};
InputMethodState queryInputMethod(Window& window);

}  // namespace testing

}  // namespace kit::textinput
