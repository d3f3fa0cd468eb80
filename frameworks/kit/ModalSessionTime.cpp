#include "kit/ModalSessionTime.h"

#include <mutex>

#include "foundation/RunLoop.h"

namespace kit::detail {

namespace {
struct State {
    std::mutex mutex;
    int depth = 0;
    double total = 0;
    double startedAt = 0;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

ModalSessionScope::ModalSessionScope() {
    const double now = fnd::RunLoop::main().clock()->now();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.depth++ == 0) s.startedAt = now;
}

ModalSessionScope::~ModalSessionScope() {
    const double now = fnd::RunLoop::main().clock()->now();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (--s.depth == 0 && now > s.startedAt) s.total += now - s.startedAt;
}

double secondsInModalSessions(const fnd::Clock& clock) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.depth == 0) return s.total;
    const double now = clock.now();
    return s.total + (now > s.startedAt ? now - s.startedAt : 0);
}

}  // namespace kit::detail
