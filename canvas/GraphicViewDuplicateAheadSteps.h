#pragma once
// How the pictures a Duplicate lays are made ahead in turns, for tests.
#include <cstddef>

namespace duplicateahead {

// An offset of a part of a device pixel draws the copies into their
// picture ahead for about this long a turn, at least 16 copies a turn (0:
// 16 a turn).
void setCopiesDrawnATurn(double seconds);
// The turns that went on drawing a picture of copies begun before, by
// every view so far.
std::size_t turnsResumed();

}  // namespace duplicateahead
