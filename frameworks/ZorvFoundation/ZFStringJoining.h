#pragma once
// Joining lists of strings for display.

#include <string>
#include <vector>

// The strings in order, separated by a comma and a space ("a, b, c"); empty
// strings keep their place.
std::string componentsJoinedByComma(const std::vector<std::string>& components);
