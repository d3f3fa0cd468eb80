#pragma once
// kit::endDesktop: the end of the program's desktop side.
//
// main calls it last, once Application::run has returned and the program's
// own objects (its delegate and controllers, with their windows and views)
// are gone. It destroys the toolkit's application object; nothing of the
// toolkit may be made or destroyed after it, so no static that the process
// destroys later may own any of it.
//
// With the exit checks on (ZD_RUNNING_TESTS or ZD_EXIT_CHECKS set), a widget
// still alive when the toolkit ends is reported on standard error and the
// status becomes ExitCheckFailedStatus; a widget destroyed after the end is
// reported with its backtrace and aborts the program.

namespace kit {

inline constexpr int ExitCheckFailedStatus = 70;

// Returns the status the program ends with (status, or ExitCheckFailedStatus).
int endDesktop(int status);

// True once endDesktop has ended the toolkit.
bool desktopHasEnded();

}  // namespace kit
