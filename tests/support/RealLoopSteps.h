#pragma once
// Runs a test's steps on the real run loop, one after another: a step starts
// a gap after the one before returned and once the application's queue holds
// none of the events it posted, after the work queued for the turn. Timers
// at fixed times can fire in one pass on a loaded machine, so a step would
// read the state before the events of the step before were handled; chained
// steps cannot.
//
// A step may wait for a state instead of a time: RealLoopSteps::until(...)
// runs (or just passes) once its condition holds, checked a gap apart while
// the loop handles events, timers and queued work. A condition that does not
// come true within its limit fails the test with what it waited for and ends
// the run, so a step never reads a state that has not come yet and a slow
// machine costs only the time the state takes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/RunLoop.h"
#include "kit/Application.h"

namespace testsupport {

class RealLoopSteps {
public:
  // How long a condition may take before the test fails: far more than
  // any state takes on a loaded machine or in the sanitizer build, and
  // short of the alarms that bound whole tests.
  static constexpr double DefaultLimit = 15.0;

  class Step {
  public:
    // Any callable: run once the step before has been handled.
    template <class F, class = std::enable_if_t<
                           !std::is_same_v<std::decay_t<F>, Step> &&
                           std::is_invocable_v<F &>>>
    Step(F f) : run_(std::move(f)) {}

    bool ready() const { return !ready_ || ready_(); }
    void run() const {
      if (run_)
        run_();
    }

  private:
    friend class RealLoopSteps;
    Step() = default;
    std::function<void()> run_;
    std::function<bool()> ready_;
    std::string what_;
    double limit_ = DefaultLimit;
  };

  // A step that waits until ready() holds, then runs then (which may be
  // empty). what names the state in the failure.
  static Step until(std::function<bool()> ready, std::string what,
                    std::function<void()> then = {},
                    double limit = DefaultLimit) {
    Step s;
    s.ready_ = std::move(ready);
    s.run_ = std::move(then);
    s.what_ = std::move(what);
    s.limit_ = limit;
    return s;
  }

  // modes: where the steps' timers fire; the common modes reach a tracking
  // loop that a step started (a line being drawn runs its own).
  RealLoopSteps(kit::Application *app, std::vector<Step> steps,
                double gap = 0.05, fnd::RunLoopModes modes = {})
      : app_(app), steps_(std::move(steps)), gap_(gap),
        modes_(std::move(modes)) {}

  // Runs the application until the last step has run, then terminates it.
  // A condition that timed out ends the run early (the test has failed).
  // An application ended by an earlier test of the process runs again.
  void run() {
    app_->resumeAfterTermination();
    scheduleNext();
    app_->run({});
  }

  // Whether every step ran (no condition timed out).
  bool finished() const { return next_ == steps_.size() && !timedOut_; }

private:
  using Clock = std::chrono::steady_clock;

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
    if (next_ >= steps_.size()) {
      app_->terminate(nullptr);
      return;
    }
    const Step &step = steps_[next_];
    if (!step.ready()) {
      if (!waitingSince_)
        waitingSince_ = Clock::now();
      const double waited =
          std::chrono::duration<double>(Clock::now() - *waitingSince_)
              .count();
      if (waited < step.limit_) {
        scheduleNext();
        return;
      }
      ADD_FAILURE() << "step " << next_ + 1 << " waited " << waited
                    << " s for: " << step.what_;
      timedOut_ = true;
      app_->terminate(nullptr);
      return;
    }
    waitingSince_.reset();
    ++next_;
    step.run();
    scheduleNext();
  }

  kit::Application *app_;
  std::vector<Step> steps_;
  double gap_;
  fnd::RunLoopModes modes_;
  std::size_t next_ = 0;
  int waits_ = 0;
  std::optional<Clock::time_point> waitingSince_;
  bool timedOut_ = false;
};

inline bool runRealLoopSteps(kit::Application *app,
                             std::vector<RealLoopSteps::Step> steps,
                             double gap = 0.05,
                             fnd::RunLoopModes modes = {}) {
  RealLoopSteps r(app, std::move(steps), gap, std::move(modes));
  r.run();
  return r.finished();
}

} // namespace testsupport
