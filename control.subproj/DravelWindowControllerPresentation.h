#pragma once
// Presentation mode follows the window's full-screen transitions: entering
// full screen while the canvas view is presenting prepares the window before
// it grows and starts the presentation after; leaving full screen, however
// it happens (the Present command, Escape, the desktop's window manager),
// brings the chrome back before the window shrinks and ends the presentation
// after. Each step runs once per transition.

#include <vector>

#include "foundation/ObserverToken.h"

class DravelWindowController;

// Observes the full-screen transitions of the controller's window; the
// tokens end the observation.
void ZDObserveFullScreenForPresentation(DravelWindowController& controller, std::vector<fnd::ObserverToken>& tokens);
