#pragma once
// Internal, for tests: the keyboard as the desktop drives it. Keys are Qt key
// presses and releases sent to the widget that has Qt's focus in the window
// (its content widget when none), as a real keyboard's are; the window must
// have been shown. What Qt shows is read back without Qt in the test.

#include <string>

namespace kit {
class Button;
class TextField;
class View;
class Window;
}

namespace kit::keyboard::testing {

enum class Key { Return, Enter, Tab, Backtab, Escape, Space, Backspace, Left, Right, Up, Down };
// A key press and release; shift adds the Shift modifier.
void typeKey(Window& window, Key key, bool shift = false);
// Each character of text (ASCII letters, digits, punctuation) as its key.
void typeText(Window& window, const std::string& text);
// Function key Fn (1..35).
void typeFunctionKey(Window& window, int n);
// A letter key with the Command modifier (Control on this desktop), and Shift
// when asked: Command-Z, Shift-Command-Z.
void typeCommandKey(Window& window, char letter, bool shift = false);
// The key with the Command modifier held: Command-Return.
void typeCommandKey(Window& window, Key key);

// Whether the view's native widget (else the window's content widget, for a
// view without one) is the one Qt sends the window's keys to.
bool hasQtFocus(Window& window, View* view);
// Qt's focus to the view's native widget, as a click into it gives it.
void giveQtFocus(View& view);
// What the field's line edit shows.
std::string lineEditText(TextField& field);
// Selects length characters from start in the field's line edit, as a drag over them does.
void selectInLineEdit(TextField& field, int start, int length);
// Whether the button's widget is drawn as the default button.
bool isDrawnAsDefault(Button& button);

}  // namespace kit::keyboard::testing
