// Time the user spends in modal sessions (alerts, panels, modal windows), so
// that a running script's time limit can leave it out. Kit-internal.
#pragma once

namespace fnd {
class Clock;
}

namespace kit::detail {

// Marks one modal session for its lifetime (sessions nest; the outermost counts).
class ModalSessionScope {
public:
    ModalSessionScope();
    ~ModalSessionScope();
    ModalSessionScope(const ModalSessionScope&) = delete;
    ModalSessionScope& operator=(const ModalSessionScope&) = delete;
};

// Seconds spent in modal sessions so far on the main run loop's clock, the
// session running now included up to clock's now. Any thread.
double secondsInModalSessions(const fnd::Clock& clock);

// The same on the steady wall clock, for a watcher that must not depend on a
// run loop clock that only moves when told (as tests set it).
double wallSecondsInModalSessions();

}  // namespace kit::detail
