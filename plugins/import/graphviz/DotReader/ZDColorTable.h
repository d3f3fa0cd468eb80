#pragma once
// ZDColorTable: the DOT colour names (the X11 colour list in lower case
// without spaces, with gray and grey at 192, crimson and indigo added, and
// darkblue, darkcyan, darkgray, darkgrey, darkmagenta, darkred and
// lightgreen left out), and the reading of DOT colour values.

#include <optional>
#include <string_view>

#include "draw/Color.h"

class ZDColorTable {
public:
    // The named colour (exact, case-sensitive), opaque; none for an unknown name.
    static std::optional<draw::Color> colorForName(std::string_view name);
    // A DOT colour value: "#rrggbb[aa]", three numbers separated by single
    // spaces, or a name. None for anything else (an empty value included).
    static std::optional<draw::Color> colorForValue(std::string_view value);
    // Two hexadecimal digits as a component from 0 to 1 (a character that is
    // no digit counts 0); any other length gives 0.
    static double colorFromHex(std::string_view pair);
    // The number of named colours.
    static int count();
};
