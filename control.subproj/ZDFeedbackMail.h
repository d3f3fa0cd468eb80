#pragma once
// The alert when no feedback mail could be composed (no mail program on the
// desktop): the address to write to, with a button that copies it, and,
// when a copy of the document was made to attach, where that copy is.

#include <chrono>
#include <functional>
#include <string>

void ZDPresentFeedbackMailFailure(const std::string& address, const std::string& copyPath);

// The address the document windows' feedback sheets mail to (the
// application sets it at launch).
std::string ZDFeedbackMailAddress();

// The time the name of a feedback copy is made from (the system clock when
// empty), for tests.
void ZDSetFeedbackClockForTesting(std::function<std::chrono::system_clock::time_point()> clock);
