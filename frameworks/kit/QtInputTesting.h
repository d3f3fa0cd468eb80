#pragma once
// Internal, for tests: synthetic Qt input events sent to a window's content
// widget, so the translation of Qt's input into kit events runs headless.
// The window must have been shown (it then has its widget). The translated
// events land in the application's queue.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "draw/Geometry.h"

namespace kit {
class View;
class Window;
}

namespace kit::qtinput::testing {

enum class NativeGesture { Begin, End, Zoom, Rotate, Swipe, Pan };
// A touchpad gesture event at locationInWindow (base coordinates) with Qt's value.
void sendNativeGesture(Window& window, NativeGesture type, draw::Point locationInWindow, double value);

enum class ScrollPhase { None, Begin, Update, End, Momentum };
// A wheel event: pixel deltas (0, 0 for a wheel without them) and angle deltas in eighths of a degree.
void sendWheel(Window& window, draw::Point locationInWindow, draw::Point pixelDelta, draw::Point angleDelta,
               ScrollPhase phase);

// A touch-screen pinch update centred at locationInWindow: scale relative to
// the last update and the rotation angle before and now (Qt's degrees).
void sendPinch(Window& window, draw::Point locationInWindow, double scaleFactor, double lastRotation,
               double rotation);

// Keyboard modifiers as Qt has them (a bit set).
namespace QtModifier {
inline constexpr unsigned Shift = 1, Ctrl = 2, Alt = 4, Meta = 8, Keypad = 16;
}

enum class QtKey {
    Character,  // a key that types text (the text given)
    Return, Enter, Tab, Backtab, Escape, Backspace, Delete,
    Left, Right, Up, Down, Home, End, PageUp, PageDown, F1, F12,
    Shift, Control, Alt, Meta,
};
// A key press (or release) as Qt would deliver it; for Character, text is
// what the key types and letter the key's letter ('a' for the A key).
void sendKey(Window& window, QtKey key, bool press, unsigned qtModifiers, const std::string& text = {},
             char letter = 0, bool autoRepeat = false);
// The same as X delivers it: with the key's scan code and the server's time
// in milliseconds, which a held key's repeats (a release and a press) share.
void sendKeyAt(Window& window, QtKey key, bool press, const std::string& text, char letter, unsigned scanCode,
               unsigned long long time, bool autoRepeat = false);

enum class QtMouse { Press, Release, Move, DoubleClick };
enum class QtButton { None, Left, Right, Middle };
// A mouse event; buttons held is the button for presses and moves while dragging.
void sendMouse(Window& window, QtMouse kind, QtButton button, draw::Point locationInWindow, unsigned qtModifiers);
// A press or release of a button as the desktop's window system delivers
// it (through Qt's window-system interface), so Qt's record of the held
// buttons follows; a move keeps the buttons held.
void sendSystemMouse(Window& window, QtMouse kind, QtButton button, draw::Point locationInWindow);
// A left press or release over window while the pop-up window popup shows:
// Qt hands it to the pop-up's own widget, at a point outside it.
void sendMouseWhilePopupShows(Window& popup, Window& window, QtMouse kind, draw::Point locationInWindow);

// Calls fn from Qt's loop after seconds of real time: also inside the turns
// that busy work (a running script) gives the interface, where kit's own
// timers wait. For input arriving while the main thread is busy.
void callAfterRealDelay(double seconds, std::function<void()> fn);

// A left click (press and release) sent to a view's own widget, as the tool
// bar's widgets receive them, at the centre of its child button `child`
// (a segment), or of the widget itself for -1. False without such a widget.
bool clickNativeWidget(const View& view, int child = -1);
// A press (or a release) of the left button on a child button of a view's
// widget (-1: the widget), at a point of that child's top-left based
// coordinates; false when there is no such child.
bool pressNativeWidget(const View& view, int child, draw::Point inChild, bool press);
// The tool tip the desktop shows when the pointer rests on that child button
// of the view's own widget (or on the widget, for -1): "" when none shows.
std::string toolTipOverNativeWidget(const View& view, int child = -1);
// A key typing text sent to a view's own widget (a text field's line edit).
void typeIntoNativeWidget(const View& view, const std::string& text);
// A key press and release sent to a view's own widget (a field in the tool
// bar): what the widget leaves unhandled goes on to its parents, as Qt's
// own keys do. Arguments as for sendKey.
void sendKeyToNativeWidget(const View& view, QtKey key, unsigned qtModifiers, const std::string& text = {},
                           char letter = 0);
// A key press (or release) delivered as the desktop's window system does:
// Qt gives it to the widget with the keyboard focus in the focused window
// and records the modifiers held. False when no window has the focus.
// Arguments as for sendKey; pressAndReleaseKeyToFocus sends both.
bool sendKeyToFocus(QtKey key, bool press, unsigned qtModifiers, const std::string& text = {}, char letter = 0);
bool pressAndReleaseKeyToFocus(QtKey key, unsigned qtModifiers, const std::string& text = {}, char letter = 0);
// A left click at the centre of the view's own widget delivered as the
// desktop does: Qt gives it to the child widget under the point (a field's
// line edit) and moves the keyboard focus as a click does. False without a widget.
bool clickNativeWidgetAsTheDesktop(const View& view);
// Whether Qt's keyboard focus is in the view's own widget (or a child of it).
bool hasKeyboardFocus(const View& view);
// Keys typing text (a Return for '\r') sent to the widget that has the
// keyboard focus, whichever window it is in; false when none has it.
bool typeIntoFocusedWidget(const std::string& text);
// The desktop asks to close the window (its title bar's close button).
void requestCloseAsTheDesktop(Window& window);
// The widget's minimum width (0 without a widget).
double nativeWidgetMinimumWidth(const View& view);

// A right click on the window's tool bar: the titles of the menu it opens
// (empty when none opens). The menu stays open for chooseFromOpenPopUpMenu.
std::vector<std::string> openToolbarContextMenu(Window& window);
// Opens the window's tool bar overflow (its » button); false without one.
bool openToolbarOverflow(Window& window);
// The pointer at that point of the window (top-left origin) as the tool
// bar is told the pointer left it, as when a drag starts from an item in
// its open overflow, or the pointer moves off the bar.
void toolbarToldPointerLeft(Window& window, draw::Point locationInWindow);
// The height of the window's tool bar (0 without one), and whether its
// overflow is open.
double toolbarHeight(Window& window);
// Moves the pointer to that point of the window (top-left origin) as a
// drag that has the pointer does: no widget is told it entered or left.
void movePointerAsADragDoes(Window& window, draw::Point locationInWindow);
bool toolbarOverflowIsOpen(Window& window);
// Chooses the item of that title in the pop-up menu open now; false without one.
bool chooseFromOpenPopUpMenu(const std::string& title);
// The check boxes of the dialog of that object name shown now (title,
// checked); clicking one by its title; closing the dialog as Escape does.
std::vector<std::pair<std::string, bool>> dialogCheckBoxes(const std::string& objectName);
bool clickDialogCheckBox(const std::string& objectName, const std::string& title);
void closeDialog(const std::string& objectName);
// That dialog's title and its width (0 without one); the width of a text
// set bold in the dialog's face, as a title bar sets it.
std::string dialogTitle(const std::string& objectName);
double dialogWidth(const std::string& objectName);
double boldTextWidthInDialog(const std::string& objectName, const std::string& text);

// The desktop (its window manager) puts the window into full screen or
// restores it, as a window-manager key would; kit is told as it would be.
void setFullScreenByDesktop(Window& window, bool fullScreen);
// The desktop maximises the window (its title bar's button); whether the
// window is maximised there now.
void setMaximizedByDesktop(Window& window);
bool isMaximizedOnDesktop(Window& window);

}  // namespace kit::qtinput::testing
