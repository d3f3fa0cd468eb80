#pragma once
// Internal to kit: a count of the user's actions, the key presses and
// clicks the application has dispatched. What happens between two counts
// (a window losing the focus to an alert, a sheet taking the keys) is part
// of one action, so a control can tell a repeat caused by its own answer
// from a new request of the user's.

#include <functional>

namespace kit {
struct Event;
}

namespace kit::internal {

unsigned long long userActionCount();
// Whether a key press or click is being dispatched right now (the count's
// last action is still going on).
bool isDispatchingUserAction();

// Whether a tracking loop (a wait in the event-tracking mode) is under way.
bool isTracking();

// A press, release or move the window system delivered to a window's
// content, before it is queued: false when it is the release of a press
// whose release kit made up already (a tracking loop waited for it while
// it went elsewhere: see Application::nextEventMatchingMask).
bool takeWindowSystemMouseEvent(const Event& e);

// Runs the action of an item chosen in a menu of the desktop's (the menu
// bar, a pop-up) as the event being handled, one carrying the modifiers held
// as it was chosen: the action reads them there (Shift for a tenfold step),
// not from whatever event came before the menu opened.
void performMenuChoice(unsigned modifierFlags, const std::function<void()>& perform);

// Runs what a key does that a native widget took itself (Return in a line
// edit) with that key as the event being handled, so the delegates it calls
// read the key's modifiers there.
void performNativeKey(const Event& key, const std::function<void()>& perform);

// Runs what a press does that a native widget took (a control in the tool
// bar that acts on its press) with that press as the event being handled
// and counted as the user's action, so a tracking loop it starts begins there.
void performNativePress(const Event& press, const std::function<void()>& perform);

}  // namespace kit::internal
