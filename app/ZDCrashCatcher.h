#pragma once
// The crash catcher: on a fatal signal, writes a report (signal, time, the
// backtrace of the crashing thread) into $XDG_STATE_HOME/zorvdravel/crashes/
// and lets the process die as it would have. Nothing is sent anywhere; the
// address reports are meant for is kept in the report for the user to use.

#include <string>

namespace ZCCCrashCatcher {

void setCrashEmailAddress(const std::string& address);
// Installs the handlers; the report folder is made now, so the handler only
// opens and writes a file.
void enableCrashCatching();
// The folder the reports go to.
std::string crashReportFolder();

}  // namespace ZCCCrashCatcher
