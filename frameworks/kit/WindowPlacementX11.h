#pragma once
// Where the X server shows a top-level window, and word of the window
// manager framing it: the frame's borders are known only some time after
// the window is shown, and only then can the whole frame be kept inside the
// screen. Private to kit; nothing here on other platforms (the functions
// answer "unknown" there).
#include <functional>

namespace kit::x11 {

// The client area's top-left corner in root coordinates and its size. False
// when not on X, or while the window is not viewable (it or its frame not
// mapped).
bool viewableGeometry(unsigned long window, int& x, int& y, int& width, int& height);
// The borders the window manager draws around a resizable window of the
// normal type with the usual decorations (left, right, top, bottom), asked
// of it with a window of that kind never shown, so that a window's first
// size can leave room for them before it is shown. Waits up to waitSeconds
// for the answer. Unknown when not on X or when the window manager offers
// no such answer, NotAnswered when it does not give it in time.
enum class FrameExtents { Known, Unknown, NotAnswered };
FrameExtents frameExtentsOfNormalWindow(double waitSeconds, int& left, int& right, int& top, int& bottom);

// Calls framed with the X window whenever the window manager may have
// framed or placed one of the program's windows (mapped, reparented,
// moved, exposed, frame extents set). Installed once; on other platforms nothing.
void watchFraming(std::function<void(unsigned long window)> framed);

// Calls destroyed with the X window when one of the program's top-level
// windows was destroyed by someone else (a tool that closes windows by
// destroying them): Qt itself is not told. Installed once; on other
// platforms nothing.
void watchDestroyedWindows(std::function<void(unsigned long window)> destroyed);

// Keys the X server sent to a window of the program that Qt has destroyed
// since (a dialog that answered, or its completion list, which held the
// keyboard while the server sent them; Qt reads them only when the main
// thread next takes its events) go to the window target names instead of
// being dropped (0: no window to take them). Installed once; on other
// platforms nothing.
void sendKeysOfGoneWindowsTo(std::function<unsigned long()> target);

// Gives the keyboard to the window to, when the window from has it (the X
// input focus), before from goes from the screen. The server sends each key
// to whoever has the keyboard when it is typed: once from is unmapped and
// until the window manager (or the program) gives the keyboard to another
// window, it would send the keys to the desktop. Nothing when not on X.
void handKeyboardOn(unsigned long from, unsigned long to);

// Takes WM_TRANSIENT_FOR off a shown window (Qt marks a utility window as
// transient for the whole program): the window manager then stacks it by
// itself, not with the program's other windows. Nothing when not on X.
void dropTransientFor(unsigned long window);

// Whether the program runs on an X server.
bool isAvailable();
// Sends the requests made so far to the X server now, rather than when the
// main thread next waits for events. Nothing when not on X.
void sendRequests();
// The mouse buttons the X server has down now, whoever holds the pointer
// (bit 0 the left button, 1 the right, 2 the middle). False when not on X.
bool pointerButtonsDown(unsigned& buttons);

}  // namespace kit::x11
