#pragma once
// fnd::RunLoop: the main thread's loop of turns, its clock, timers, delayed
// performs, next-turn calls and before-display blocks.
//
// Time. Every timer, delay and periodic event is measured on the run loop's
// Clock (seconds on a monotonic scale). The real clock is the steady clock;
// tests install a ManualClock and advance it by hand, so nothing in a test
// waits for wall-clock time.
//
// Modes. Each turn runs in one mode. A timer or delayed perform is scheduled
// in a set of modes and only fires during turns of one of them: a timer of
// DefaultRunLoopMode does not fire while a tracking loop runs turns in
// EventTrackingRunLoopMode. Scheduling in CommonModes means both.
//
// A turn (processPending / runOnce) does, in order:
//   1. the TurnStart observers;
//   2. the calls posted with postToMain (from any thread);
//   3. the due timers and delayed performs of the mode, earliest fire date
//      first (equal dates in scheduling order); each fires at most once per
//      turn;
//   4. the next-turn calls of the mode queued before this turn began;
//   5. the TurnEnd observers (the undo manager closes its event group here);
//   6. the display pass: before-display blocks queued before the pass, then
//      the display handler (the desktop layer redraws its windows there).
//
// The desktop layer drives the main run loop from Qt's event loop: it calls
// processPending(mode) when woken (setWakeupHandler) and when nextFireDate(mode)
// is reached. Standing alone, runOnce/runUntil drive it.
//
// All members except postToMain and the wakeup are for the loop's own thread.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ObserverToken.h"
#include "foundation/Value.h"

namespace fnd {

// ---- clocks ---------------------------------------------------------------

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic scale (the origin is arbitrary).
    virtual double now() const = 0;
    // False for a clock that only moves when told (a run loop never waits for it).
    virtual bool advancesByItself() const { return true; }
};

// The real clock: std::chrono::steady_clock in seconds.
class SteadyClock final : public Clock {
public:
    double now() const override;
};

// A clock that moves only when a test advances it. Thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0) : now_(start) {}
    double now() const override;
    bool advancesByItself() const override { return false; }
    void advance(double seconds);
    void setNow(double t);

private:
    double now_;
};

// ---- modes ----------------------------------------------------------------

inline constexpr std::string_view DefaultRunLoopMode{"DefaultRunLoopMode"};
inline constexpr std::string_view EventTrackingRunLoopMode{"EventTrackingRunLoopMode"};
inline constexpr std::string_view ModalPanelRunLoopMode{"ModalPanelRunLoopMode"};
// Not a mode of its own: scheduling in it means DefaultRunLoopMode and
// EventTrackingRunLoopMode (and ModalPanelRunLoopMode).
inline constexpr std::string_view CommonModes{"CommonModes"};

// A set of modes to schedule in; { DefaultRunLoopMode } by default.
class RunLoopModes {
public:
    RunLoopModes() : modes_{std::string(DefaultRunLoopMode)} {}
    RunLoopModes(std::string_view mode) : modes_{std::string(mode)} {}
    RunLoopModes(const char* mode) : modes_{std::string(mode)} {}
    RunLoopModes(std::initializer_list<std::string_view> modes);
    // True when a turn in mode runs what is scheduled in this set.
    bool contains(std::string_view mode) const;
    void add(std::string_view mode);
    const std::vector<std::string>& modes() const { return modes_; }

private:
    std::vector<std::string> modes_;
};

// ---- timers ---------------------------------------------------------------

class RunLoop;

// A one-shot or repeating timer. Scheduled on a run loop, it is kept alive by
// that loop until it is invalidated (a one-shot timer invalidates itself after
// firing). A repeating timer's next fire date is the previous one plus the
// interval; when the loop was late by several intervals it fires once and
// moves to the first fire date after now (missed firings are skipped).
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // A timer that is not scheduled yet: its fire date is set when it is
    // added to a run loop (now + interval) unless setFireDate was called.
    static std::shared_ptr<Timer> create(double interval, bool repeats, Callback callback);

    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    double fireDate() const { return fireDate_; }
    // Moves the next firing (on the run loop's clock).
    void setFireDate(double date);
    bool isValid() const { return valid_; }
    // Stops the timer for good and removes it from its run loop.
    void invalidate();
    // Fires now, out of schedule (a one-shot timer is then invalidated; a
    // repeating timer keeps its schedule).
    void fire();

    // Any value the owner wants to keep with the timer.
    Value userInfo;

private:
    friend class RunLoop;
    Timer(double interval, bool repeats, Callback callback);

    double interval_;
    bool repeats_;
    Callback callback_;
    double fireDate_ = 0;
    bool fireDateSet_ = false;
    bool valid_ = true;
    bool firing_ = false;
    std::uint64_t order_ = 0;
    RunLoop* loop_ = nullptr;
};

// ---- delayed performs -----------------------------------------------------

// The argument of a delayed perform, compared when cancelling: either an
// object identity or a property-list value (null when none).
class PerformArgument {
public:
    PerformArgument() = default;
    PerformArgument(std::nullptr_t) {}
    PerformArgument(const void* object) : object_(object) {}
    PerformArgument(const char* s) : value_(s) {}
    PerformArgument(std::string s) : value_(std::move(s)) {}
    PerformArgument(Value v) : value_(std::move(v)) {}

    const void* object() const { return object_; }
    const Value& value() const { return value_; }
    bool isNone() const { return object_ == nullptr && value_.isNull(); }
    bool operator==(const PerformArgument& o) const { return object_ == o.object_ && value_ == o.value_; }

private:
    const void* object_ = nullptr;
    Value value_;
};

// ---- the run loop ---------------------------------------------------------

enum class TurnPhase { TurnStart, TurnEnd };

class RunLoop {
public:
    // A run loop on its own clock (the steady clock when none is given).
    explicit RunLoop(std::shared_ptr<Clock> clock = nullptr);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The main thread's run loop (made on first use; the thread that first
    // asks for it is the main thread).
    static RunLoop& main();
    static bool isMainThread();

    // ---- clock
    void setClock(std::shared_ptr<Clock> clock);
    const std::shared_ptr<Clock>& clock() const;
    double now() const;

    // ---- timers
    // Schedules the timer in modes (its fire date becomes now + interval
    // unless already set). Adding a scheduled timer again adds modes.
    void addTimer(const std::shared_ptr<Timer>& timer, const RunLoopModes& modes = {});
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Callback callback,
                                         const RunLoopModes& modes = {});

    // ---- delayed performs (the run loop's counterpart of perform-after-delay)
    // Calls fn after delay seconds in one of modes. The target, selector name
    // and argument identify the request for cancellation only.
    void perform(const void* target, std::string_view selector, const PerformArgument& argument,
                 double delay, std::function<void()> fn, const RunLoopModes& modes = {});
    // Cancels the pending requests with exactly this target, selector and argument.
    void cancelPreviousPerformRequests(const void* target, std::string_view selector,
                                       const PerformArgument& argument);
    // Cancels every pending request for target.
    void cancelPreviousPerformRequests(const void* target);
    bool hasPendingPerform(const void* target, std::string_view selector, const PerformArgument& argument) const;

    // ---- next turn, before display
    // Calls fn in the next turn of one of modes (CommonModes by default), after
    // that turn's timers. Calls queued during a turn never run in the same turn.
    void performOnNextTurn(std::function<void()> fn, const RunLoopModes& modes = CommonModes);
    // Queues fn for the next display pass (any mode).
    void performBeforeNextDisplay(std::function<void()> fn);
    // Runs the before-display blocks queued so far, oldest first (blocks
    // queued meanwhile wait for the next pass). The display pass calls this;
    // so does a window that displays outside a turn.
    void runBeforeDisplayBlocks();
    bool hasBeforeDisplayBlocks() const;
    // Called at the end of each display pass (the desktop layer redraws here).
    void setDisplayHandler(std::function<void()> handler);

    // ---- turn observers
    // Observer called at the start or end of every turn, with the turn's
    // mode. Lower order runs first; equal order in registration order.
    [[nodiscard]] ObserverToken addTurnObserver(TurnPhase phase, std::function<void(std::string_view mode)> fn,
                                                int order = 0);

    // ---- other threads
    // Thread-safe: queues fn to run in the loop's next turn (any mode) and
    // wakes the loop.
    void postToMain(std::function<void()> fn);
    // Called, possibly on another thread, whenever work is added that an
    // external driver must notice (a posted call, a new or moved timer, a
    // next-turn call).
    void setWakeupHandler(std::function<void()> handler);

    // ---- running
    // One turn in mode, without waiting. Returns true when something ran
    // (a posted call, timer, perform or next-turn call).
    bool processPending(std::string_view mode = DefaultRunLoopMode);
    // Waits, when nothing is ready, until untilDate (on the loop's clock) or
    // until something is ready, then runs one turn. With a clock that does
    // not advance by itself only posted calls are waited for, for at most
    // maxRealWait seconds of real time. Returns true when something ran.
    bool runOnce(std::string_view mode = DefaultRunLoopMode, std::optional<double> untilDate = std::nullopt,
                 double maxRealWait = 5.0);
    // Runs turns in mode until predicate answers true or timeout seconds of
    // the loop's clock have passed (with a manual clock: until no turn has
    // anything to do and no posted call comes within maxRealWait). Returns the
    // predicate's last answer.
    bool runUntil(const std::function<bool()>& predicate, std::string_view mode = DefaultRunLoopMode,
                  double timeout = 60.0, double maxRealWait = 5.0);
    // Asks a runUntil/runOnce in progress to return after its current turn.
    void stop();

    // The earliest fire date of the timers and performs of mode, or none.
    std::optional<double> nextFireDate(std::string_view mode = DefaultRunLoopMode) const;
    // True when a turn in mode has something to run right now.
    bool hasReadyWork(std::string_view mode = DefaultRunLoopMode) const;
    // The mode of the turn running now (innermost when nested), empty outside a turn.
    std::string currentMode() const;
    int turnDepth() const;

    // Drops every timer, perform, next-turn call, posted call and
    // before-display block (tests reset the main loop with it).
    void removeAllPending();

    struct Impl;

private:
    friend class Timer;
    void timerChanged();
    void removeTimer(Timer* t);
    std::unique_ptr<Impl> d_;
};

}  // namespace fnd
