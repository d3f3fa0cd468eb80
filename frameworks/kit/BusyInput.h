#pragma once
// The interface's turn while work holds the main thread (a running script).

#include <functional>

namespace kit {

struct Event;
class Button;
class Window;

// Qt's pending events are processed with the user's input held back except
// mouse and key events to the drawn area of window (its buttons; not its
// text fields or menus); the input events in the queue are taken out and
// offered to handle, which answers whether it used one; the others are
// refused as a modal session refuses input to other windows (a click or a
// key press beeps). Other events, timers and performs wait for the end of
// the work; the windows redraw. Does nothing inside a wait for events (a
// tracking loop, a modal session) or inside another busy turn.
void processInputWhileBusy(Window* window, const std::function<bool(const Event&)>& handle);
// True while processInputWhileBusy runs.
bool isInBusyTurn();

// The handler of a busy turn for a window whose one live control is a stop
// button: a press on the enabled button clicks it at once (the work holds
// the thread, so no tracking loop can follow), Escape or Ctrl+. calls
// cancel, and the rest of a click or a key press is used up with nothing to
// do. Answers whether it used the event.
bool handleStopInputWhileBusy(const Event& e, Button* stop, const std::function<void()>& cancel);

// Marks, while it lives, work that gives the interface turns: views that
// put off their redraws while work runs can redraw at once, since the turns
// draw them.
class BusyWork {
public:
    BusyWork();
    ~BusyWork();
    BusyWork(const BusyWork&) = delete;
    BusyWork& operator=(const BusyWork&) = delete;
    static bool isRunning();
};

}  // namespace kit
