#pragma once
// The alert when no feedback mail could be composed (no mail program on the
// desktop): the address to write to, with a button that copies it, and,
// when a copy of the document was made to attach, where that copy is.

#include <string>

void ZDPresentFeedbackMailFailure(const std::string& address, const std::string& copyPath);

// The address the document windows' feedback sheets mail to (the
// application sets it at launch).
std::string ZDFeedbackMailAddress();
