#pragma once
// Pattern colours of the pattern palette as the model sees them: the row and
// the two colours a pattern colour was made of, and the pattern colour of a
// row made again from two colours. The palette installs the maker (and the
// describer, StyleElements.h) at start-up; without them no pattern is known.

#include <functional>
#include <optional>

#include "draw/Color.h"

struct PatternColorDescription {
    long row = 0;  // 1 to 23
    draw::Color foreground, background;
};

// The palette's row and colours of a pattern colour; none for a plain colour
// or a pattern that is none of the palette's.
std::optional<PatternColorDescription> describePatternColor(const draw::Color& color);
// The palette's pattern colour of row (1 to 23) in the two colours; none
// without a palette or for another row.
std::optional<draw::Color> patternColorForRow(long row, const draw::Color& foreground, const draw::Color& background);
void setPatternColorMaker(std::function<std::optional<draw::Color>(long, const draw::Color&, const draw::Color&)> maker);
