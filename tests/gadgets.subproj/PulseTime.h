#pragma once
// The canvas's target highlight pulses for a long while on the clock; on the
// manual clock it would never end, and the event processing that follows a
// click would keep redrawing it. This lets time pass (a bounded number of run
// loop turns, each moving the clock on) so that the pulse runs out while the
// application processes the events posted next.

#include "foundation/RunLoop.h"

namespace pulsetime {

inline void passDuringNextEvents(fnd::ManualClock& clock, int turns = 30, double step = 100.0) {
    if (turns <= 0) return;
    fnd::RunLoop::main().performOnNextTurn([&clock, turns, step] {
        clock.advance(step);
        passDuringNextEvents(clock, turns - 1, step);
    });
}

}  // namespace pulsetime
