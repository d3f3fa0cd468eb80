#pragma once
// The program's application controller: DravelAppDelegate answering its
// questions from the document controller and the desktop.

#include <memory>

namespace fnd {
class UserDefaults;
}
class DravelAppDelegate;

std::unique_ptr<DravelAppDelegate> ZDMakeApplicationController();

// Seconds between a change and its autosave, from the user default
// "AutosavingDelay": 30 when it is not set, 0 (no timed autosave) for a
// value of 0 or less.
inline constexpr const char* AutosavingDelayKey = "AutosavingDelay";
double autosavingDelayFromDefaults(fnd::UserDefaults& defaults);
