#pragma once
// Work over a picture's device rows split into bands, each band on a thread
// of its own: what each band does touches only its own rows, so the bands
// together give the pixels one pass over all the rows gives.

#include <cstddef>
#include <functional>
#include <vector>

namespace canvasdraw {

struct RowBand {
    int y0 = 0, y1 = 0;  // device rows [y0, y1)
};

// Rows [top, bottom) in bands for items pieces of work: one band for few
// items or few rows, else as many as the cores allow, at most four.
std::vector<RowBand> rowBandsFor(int top, int bottom, std::size_t items, std::size_t fewItems = 128);

// Runs work on each band: with more than one, the bands on threads kept for
// them while this thread runs meanwhile, then this thread takes any band no
// kept thread has begun; all are done before it returns. With one, meanwhile
// and then that band here. Bands of calls made at once (from several
// threads, or from within a band) share the kept threads.
void inRowBands(const std::vector<RowBand>& bands, const std::function<void(const RowBand&)>& work,
                const std::function<void()>& meanwhile = {});

}  // namespace canvasdraw
