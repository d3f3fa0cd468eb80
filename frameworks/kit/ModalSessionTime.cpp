/*
 * Counts nested modal scopes under one mutex. When the count leaves zero, both the main run loop's
 * clock and the steady clock are noted; when it returns to zero, the elapsed time goes into a
 * total for each. The two readers add the stretch still running to the finished total, so an open
 * session already counts.
 */
#include "kit/ModalSessionTime.h"

#include <chrono>
#include <mutex>

#include "foundation/RunLoop.h"

namespace kit::detail {

namespace {
struct State {
    std::mutex mutex;
    int depth = 0;
    double total = 0;
    double startedAt = 0;
    double wallTotal = 0;
    double wallStartedAt = 0;
};
double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
State& state() {
    static State s;
    return s;
}
}  // namespace

ModalSessionScope::ModalSessionScope() {
    const double now = fnd::RunLoop::main().clock()->now();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.depth++ == 0) {
        s.startedAt = now;
        s.wallStartedAt = wallNow();
    }
}

ModalSessionScope::~ModalSessionScope() {
    const double now = fnd::RunLoop::main().clock()->now();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (--s.depth != 0) return;
    // A clock that stood still or went back adds nothing; a session from 10 to 14 adds 4.
    if (now > s.startedAt) s.total += now - s.startedAt;
    s.wallTotal += wallNow() - s.wallStartedAt;
}

double secondsInModalSessions(const fnd::Clock& clock) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.depth == 0) return s.total;
    const double now = clock.now();
    return s.total + (now > s.startedAt ? now - s.startedAt : 0);
}

double wallSecondsInModalSessions() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.depth == 0 ? s.wallTotal : s.wallTotal + (wallNow() - s.wallStartedAt);
}

}  // namespace kit::detail
