#pragma once
// Runs a test's steps on the real run loop, one after another: a step starts
// a gap after the one before returned and once the application's queue holds
// none of the events it posted, after the work queued for the turn. Timers
// at fixed times can fire in one pass on a loaded machine, so a step would
// read the state before the events of the step before were handled; chained
// steps cannot.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/RunLoop.h"
#include "kit/Application.h"

namespace testsupport {

class RealLoopSteps {
public:
  using Step = std::function<void()>;

  // modes: where the steps' timers fire; the common modes reach a tracking
  // loop that a step started (a line being drawn runs its own).
  RealLoopSteps(kit::Application *app, std::vector<Step> steps,
                double gap = 0.05, fnd::RunLoopModes modes = {})
      : app_(app), steps_(std::move(steps)), gap_(gap),
        modes_(std::move(modes)) {}

  // Runs the application until the last step has run, then terminates it.
  void run() {
    scheduleNext();
    app_->run({});
  }

private:
  // How many gaps a step waits for the queue to drain before it runs anyway
  // (events the platform keeps adding must not hang the test).
  static constexpr int MaxWaits = 40;

  void scheduleNext() {
    fnd::RunLoop::main().scheduleTimer(
        gap_, false, [this](fnd::Timer &) { fire(); }, modes_);
  }
  void fire() {
    if (app_->queuedEventCount() > 0 && waits_ < MaxWaits) {
      ++waits_;
      scheduleNext();
      return;
    }
    waits_ = 0;
    // A turn runs its due timers before the calls queued for it, so on a
    // starved machine this timer can come before work the last step queued:
    // the step runs in the next turn, after that work.
    fnd::RunLoop::main().performOnNextTurn([this] { runStep(); });
  }
  void runStep() {
    if (next_ < steps_.size()) {
      steps_[next_++]();
      scheduleNext();
    } else {
      app_->terminate(nullptr);
    }
  }

  kit::Application *app_;
  std::vector<Step> steps_;
  double gap_;
  fnd::RunLoopModes modes_;
  std::size_t next_ = 0;
  int waits_ = 0;
};

inline void runRealLoopSteps(kit::Application *app,
                             std::vector<RealLoopSteps::Step> steps,
                             double gap = 0.05,
                             fnd::RunLoopModes modes = {}) {
  RealLoopSteps(app, std::move(steps), gap, std::move(modes)).run();
}

} // namespace testsupport
