#pragma once
// Internal, for tests: synthetic Qt input events sent to a window's content
// widget, so the translation of Qt's input into kit events runs headless.
// The window must have been shown (it then has its widget). The translated
// events land in the application's queue.

#include "draw/Geometry.h"

namespace kit {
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

}  // namespace kit::qtinput::testing
