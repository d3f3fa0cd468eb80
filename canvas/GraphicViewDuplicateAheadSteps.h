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
// The canvas's picture (nothing selected) is drawn ahead in bands of whole
// device rows, a turn going on to the next band until it has spent the
// copies' time a turn: this many rows a band (0: as many as the rows drawn
// so far say fit in the rest of the turn).
void setCanvasRowsABand(int rows);
// The turns that drew some of a canvas's picture made ahead, by every view
// so far, and the most device rows one of them drew since the rows a band
// were last set.
std::size_t canvasTurns();
int canvasMostRowsATurn();

}  // namespace duplicateahead
