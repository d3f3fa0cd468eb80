#pragma once
// kit::endDesktop: the end of the program's desktop side.
//
// main calls it last, once Application::run has returned and the program's
// own objects (its delegate and controllers, with their windows and views)
// are gone. It destroys the toolkit's application object; nothing of the
// toolkit may be made or destroyed after it, so no static that the process
// destroys later may own any of it.
//
// The widgets of controls out of any window go first (their controls hold
// them weakly). Another widget still alive keeps the toolkit running for its
// owner; with the exit checks on (ZD_RUNNING_TESTS or ZD_EXIT_CHECKS set) it
// is reported on standard error and the status becomes ExitCheckFailedStatus.
// With the checks on, a widget destroyed after the end is reported with its
// backtrace and aborts the program; without them kit leaves it alone.

namespace kit {

inline constexpr int ExitCheckFailedStatus = 70;

// Returns the status the program ends with (status, or ExitCheckFailedStatus).
int endDesktop(int status);

// True once endDesktop has ended the toolkit.
bool desktopHasEnded();

}  // namespace kit
