#pragma once
// What a launch that handed its command line to the instance already running
// on the display says on standard output before it ends.

#include <string>
#include <vector>

// handedOver: the arguments as handed over (kit::argumentsForHandOver).
std::string ZDHandOverMessage(const std::vector<std::string>& handedOver);
