#pragma once
// Fills the placeholders of a localized format ("%@", "%ld", "%lu", "%d",
// "%g", "%%") in order with the given texts. Formats come from string tables
// whose values are translated, so placeholders are filled by position only;
// missing arguments leave their placeholder empty, extra ones are ignored.

#include <string>
#include <string_view>
#include <vector>

std::string ZDFormat(std::string_view format, const std::vector<std::string>& arguments);

// The localized text for an English key of the application's default table.
std::string ZDLocalized(std::string_view english);
