/*
 * Runs queued work in turns on the loop's own thread. Work waits in lists inside Impl, and adding
 * it normally ends in wake(), which ends a wait in runOnce and calls the driver's handler.
 * processPending works through the lists for one mode, while runOnce and runUntil add the waiting
 * around it. Impl's mutex guards just the posted calls, the woken flag and the wakeup handler; the
 * rest relies on staying on one thread. Callbacks may change the lists, so work is moved out or
 * snapshotted before it is called, and flags tell a snapshot what has since been cancelled.
 */
#include "foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "foundation/Log.h"

namespace fnd {

// ---- clocks ---------------------------------------------------------------

double SteadyClock::now() const {
    using namespace std::chrono;
    // Converting to a double duration keeps the fraction: 1500 ms of ticks become 1.5.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {
// One mutex serves every ManualClock. Being a function-local static, it is built on first use,
// even when that happens during static initialization.
std::mutex& manualClockMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

double ManualClock::now() const {
    std::lock_guard lock(manualClockMutex());
    return now_;
}
void ManualClock::advance(double seconds) {
    std::lock_guard lock(manualClockMutex());
    now_ += seconds;
}
void ManualClock::setNow(double t) {
    std::lock_guard lock(manualClockMutex());
    now_ = t;
}

// ---- modes ----------------------------------------------------------------

RunLoopModes::RunLoopModes(std::initializer_list<std::string_view> modes) {
    for (auto m : modes) modes_.emplace_back(m);
}

// CommonModes is expanded here, not when it is added: a set holding it matches the three built-in
// modes, while a mode with another name must be listed itself.
bool RunLoopModes::contains(std::string_view mode) const {
    for (const auto& m : modes_) {
        if (m == mode) return true;
        if (m == CommonModes &&
            (mode == DefaultRunLoopMode || mode == EventTrackingRunLoopMode || mode == ModalPanelRunLoopMode))
            return true;
    }
    return false;
}

void RunLoopModes::add(std::string_view mode) {
    if (std::find(modes_.begin(), modes_.end(), mode) == modes_.end()) modes_.emplace_back(mode);
}

namespace {
void mergeModes(RunLoopModes& into, const RunLoopModes& more) {
    for (const auto& m : more.modes()) into.add(m);
}

// Takes the elements matching pred out of v and returns them. The caller
// destroys them only after v is consistent again: the destructor of a
// captured object may call back into the loop and change v.
template <class V, class Pred>
V extractIf(V& v, Pred pred) {
    // Both lists keep the original order. After the swap, kept holds just moved-from shared
    // pointers, so destroying it runs no captured destructors.
    V removed, kept;
    for (auto& e : v) (pred(e) ? removed : kept).push_back(std::move(e));
    v.swap(kept);
    return removed;
}
}  // namespace

// ---- timers ---------------------------------------------------------------

Timer::Timer(double interval, bool repeats, Callback callback)
    : interval_(interval), repeats_(repeats), callback_(std::move(callback)) {}

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Callback callback) {
    // The constructor is private, so std::make_shared could not reach it. Shared ownership from
    // the start is what lets weak_from_this() work in fire() and invalidate().
    return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(callback)));
}

// Works before scheduling too: the set flag makes addTimer keep this date instead of computing now
// + interval. Once scheduled, the loop is woken so that a wait or driver picks up the new date.
void Timer::setFireDate(double date) {
    fireDate_ = date;
    fireDateSet_ = true;
    if (loop_) loop_->timerChanged();
}

void Timer::invalidate() {
    auto self = weak_from_this().lock();  // the loop may hold the last reference
    // The timer is marked dead and detached before the loop drops its entry. A turn that already
    // listed it as due sees valid_ false and skips it, and a second call finds no loop to leave.
    valid_ = false;
    if (loop_) {
        RunLoop* loop = loop_;
        loop_ = nullptr;
        loop->removeTimer(this);
    }
}

void Timer::fire() {
    if (!valid_) return;
    // Holds a reference so that a callback that invalidates the timer, dropping the loop's
    // reference, does not destroy it while it runs.
    auto self = weak_from_this().lock();
    // Restoring the earlier value, not false, keeps the flag set for an outer firing when the
    // callback calls fire() again.
    bool wasFiring = firing_;
    firing_ = true;
    if (callback_) callback_(*this);
    firing_ = wasFiring;
    if (!repeats_) invalidate();
}

// ---- the run loop ---------------------------------------------------------

namespace {

struct TimerEntry {
    std::shared_ptr<Timer> timer;
    RunLoopModes modes;
};

struct PerformEntry {
    const void* target;
    std::string selector;
    PerformArgument argument;
    double fireDate;
    std::uint64_t order;
    std::function<void()> fn;
    RunLoopModes modes;
    // Cancelling takes the entry out of the pending list, but a turn may already hold it in its
    // due list; this flag makes that turn skip it.
    bool cancelled = false;
};

struct NextTurnEntry {
    std::uint64_t order;
    std::function<void()> fn;
    RunLoopModes modes;
};

struct ObserverEntry {
    std::uint64_t id;
    TurnPhase phase;
    int order;
    std::function<void(std::string_view)> fn;
    bool removed = false;
};

// Owned through a shared_ptr of its own so that observer tokens can hold a weak reference and
// outlive the loop.
struct ObserverRegistry {
    std::vector<std::shared_ptr<ObserverEntry>> entries;
    std::uint64_t nextId = 1;
};

std::thread::id& mainThreadId() {
    static std::thread::id id;
    return id;
}

}  // namespace

struct RunLoop::Impl {
    std::shared_ptr<Clock> clock;
    std::vector<TimerEntry> timers;
    std::vector<std::shared_ptr<PerformEntry>> performs;
    std::vector<NextTurnEntry> nextTurn;
    std::vector<std::function<void()>> beforeDisplay;
    std::function<void()> displayHandler;
    std::shared_ptr<ObserverRegistry> observers = std::make_shared<ObserverRegistry>();
    std::vector<std::string> modeStack;
    // One counter for timers, performs and next-turn calls. It breaks ties between equal fire
    // dates across timers and performs, and marks which next-turn calls predate a turn.
    std::uint64_t seq = 1;
    bool stopRequested = false;

    // Shared with other threads.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> posted;
    // Lets a wait end for changes that post no call, such as a moved timer. Cleared under the
    // mutex before runOnce waits and when a turn takes the posted calls.
    bool woken = false;
    std::function<void()> wakeupHandler;

    // The handler is copied under the lock and called after it is released, so it may post or call
    // setWakeupHandler without deadlocking on the mutex.
    void wake() {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex);
            woken = true;
            handler = wakeupHandler;
        }
        cv.notify_all();
        if (handler) handler();
    }

    bool hasPosted() {
        std::lock_guard lock(mutex);
        return !posted.empty();
    }

    // Works on a sorted snapshot, so observers may add or remove others while it runs. One added
    // now waits for a later pass; one removed now is skipped through its flag. The stable sort
    // keeps registration order among equal orders.
    void runObservers(TurnPhase phase, std::string_view mode) {
        std::vector<std::shared_ptr<ObserverEntry>> list;
        for (const auto& e : observers->entries)
            if (e->phase == phase) list.push_back(e);
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
        auto keep = observers;
        for (const auto& e : list)
            if (!e->removed) e->fn(mode);
    }
};

RunLoop::RunLoop(std::shared_ptr<Clock> clock) : d_(std::make_unique<Impl>()) {
    d_->clock = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

// Timers can outlive the loop through other owners. Clearing loop_ keeps their later setFireDate()
// or invalidate() from reaching a destroyed loop.
RunLoop::~RunLoop() {
    for (auto& t : d_->timers) {
        t.timer->loop_ = nullptr;
        t.timer->valid_ = false;
    }
}

RunLoop& RunLoop::main() {
    static RunLoop* loop = [] {
        mainThreadId() = std::this_thread::get_id();
        return new RunLoop;  // lives to the end of the process
    }();
    return *loop;
}

bool RunLoop::isMainThread() {
    // Makes sure the thread id has been recorded before it is compared.
    main();
    return std::this_thread::get_id() == mainThreadId();
}

// A null clock selects the steady clock. Fire dates already stored are not converted, so they are
// read on the new clock's scale from here on.
void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    d_->clock = clock ? std::move(clock) : std::make_shared<SteadyClock>();
    d_->wake();
}

const std::shared_ptr<Clock>& RunLoop::clock() const { return d_->clock; }
double RunLoop::now() const { return d_->clock->now(); }

// A null or invalidated timer is ignored. Adding a timer twice to this loop merges the modes and
// leaves its date and order alone, so there is one entry per timer. A timer belongs to one loop at
// a time, since it has a single loop_ pointer.
void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, const RunLoopModes& modes) {
    if (!timer || !timer->valid_) return;
    if (timer->loop_ == this) {
        for (auto& e : d_->timers)
            if (e.timer == timer) mergeModes(e.modes, modes);
        d_->wake();
        return;
    }
    if (timer->loop_) {
        logf("RunLoop: a timer is scheduled on another run loop; ignored");
        return;
    }
    timer->loop_ = this;
    // For example, with now() at 10 and an interval of 2, the first firing is at 12, unless a date
    // was set beforehand.
    if (!timer->fireDateSet_) timer->fireDate_ = now() + timer->interval_;
    timer->fireDateSet_ = true;
    timer->order_ = d_->seq++;
    d_->timers.push_back({timer, modes});
    d_->wake();
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Timer::Callback callback,
                                              const RunLoopModes& modes) {
    auto t = Timer::create(interval, repeats, std::move(callback));
    addTimer(t, modes);
    return t;
}

void RunLoop::timerChanged() {
    d_->wake();
}

void RunLoop::removeTimer(Timer* t) {
    auto& v = d_->timers;
    v.erase(std::remove_if(v.begin(), v.end(), [t](const TimerEntry& e) { return e.timer.get() == t; }), v.end());
}

// A negative delay counts as zero. Even then fn does not run inside this call: it needs a turn.
// Requested by a posted call, it can still run later in the same turn, because due work is
// collected after the posted calls; requested by a timer callback, it waits for another turn.
void RunLoop::perform(const void* target, std::string_view selector, const PerformArgument& argument, double delay,
                      std::function<void()> fn, const RunLoopModes& modes) {
    auto e = std::make_shared<PerformEntry>();
    e->target = target;
    e->selector = std::string(selector);
    e->argument = argument;
    e->fireDate = now() + std::max(0.0, delay);
    e->order = d_->seq++;
    e->fn = std::move(fn);
    e->modes = modes;
    d_->performs.push_back(std::move(e));
    d_->wake();
}

void RunLoop::cancelPreviousPerformRequests(const void* target, std::string_view selector,
                                            const PerformArgument& argument) {
    auto removed = extractIf(d_->performs, [&](const std::shared_ptr<PerformEntry>& e) {
        return e->target == target && e->selector == selector && e->argument == argument;
    });
    for (auto& e : removed) e->cancelled = true;
}

void RunLoop::cancelPreviousPerformRequests(const void* target) {
    auto removed = extractIf(d_->performs, [&](const std::shared_ptr<PerformEntry>& e) { return e->target == target; });
    for (auto& e : removed) e->cancelled = true;
}

bool RunLoop::hasPendingPerform(const void* target, std::string_view selector, const PerformArgument& argument) const {
    for (const auto& e : d_->performs)
        if (e->target == target && e->selector == selector && e->argument == argument) return true;
    return false;
}

void RunLoop::performOnNextTurn(std::function<void()> fn, const RunLoopModes& modes) {
    d_->nextTurn.push_back({d_->seq++, std::move(fn), modes});
    d_->wake();
}

void RunLoop::performBeforeNextDisplay(std::function<void()> fn) {
    d_->beforeDisplay.push_back(std::move(fn));
    d_->wake();
}

void RunLoop::runBeforeDisplayBlocks() {
    // Taking the whole list first means a block that queues another one neither disturbs this loop
    // nor runs in the same pass.
    auto blocks = std::move(d_->beforeDisplay);
    d_->beforeDisplay.clear();
    for (auto& b : blocks)
        if (b) b();
}

bool RunLoop::hasBeforeDisplayBlocks() const { return !d_->beforeDisplay.empty(); }

void RunLoop::setDisplayHandler(std::function<void()> handler) { d_->displayHandler = std::move(handler); }

ObserverToken RunLoop::addTurnObserver(TurnPhase phase, std::function<void(std::string_view)> fn, int order) {
    auto e = std::make_shared<ObserverEntry>();
    e->id = d_->observers->nextId++;
    e->phase = phase;
    e->order = order;
    e->fn = std::move(fn);
    d_->observers->entries.push_back(e);
    std::weak_ptr<ObserverRegistry> weak = d_->observers;
    std::uint64_t id = e->id;
    return ObserverToken([weak, id] {
        auto reg = weak.lock();
        if (!reg) return;
        // Entries taken out stay alive in removed until the registry is consistent, and the flag
        // reaches any snapshot that runObservers is still walking.
        auto removed = extractIf(reg->entries, [id](const auto& x) { return x->id == id; });
        for (auto& x : removed) x->removed = true;
    });
}

void RunLoop::postToMain(std::function<void()> fn) {
    {
        std::lock_guard lock(d_->mutex);
        d_->posted.push_back(std::move(fn));
    }
    d_->wake();
}

void RunLoop::setWakeupHandler(std::function<void()> handler) {
    std::lock_guard lock(d_->mutex);
    d_->wakeupHandler = std::move(handler);
}

// Posted calls count in any mode, next-turn calls and fire dates in this mode only. Waiting
// before-display blocks do not make a turn ready.
bool RunLoop::hasReadyWork(std::string_view mode) const {
    if (d_->hasPosted()) return true;
    for (const auto& n : d_->nextTurn)
        if (n.modes.contains(mode)) return true;
    auto next = nextFireDate(mode);
    return next && *next <= now();
}

// Timers that are firing are left out. A one-shot timer keeps its past date during its callback,
// so counting it would make a nested loop see ready work that it cannot run.
std::optional<double> RunLoop::nextFireDate(std::string_view mode) const {
    std::optional<double> best;
    for (const auto& t : d_->timers)
        if (t.timer->valid_ && !t.timer->firing_ && t.modes.contains(mode) && (!best || t.timer->fireDate_ < *best))
            best = t.timer->fireDate_;
    for (const auto& p : d_->performs)
        if (p->modes.contains(mode) && (!best || p->fireDate < *best)) best = p->fireDate;
    return best;
}

std::string RunLoop::currentMode() const { return d_->modeStack.empty() ? std::string() : d_->modeStack.back(); }
int RunLoop::turnDepth() const { return static_cast<int>(d_->modeStack.size()); }

bool RunLoop::processPending(std::string_view mode) {
    Impl& d = *d_;
    // Next-turn calls numbered from here on wait for a later turn. If seq is 7, calls numbered up
    // to 6 may run now, and one queued by an observer or callback of this turn gets 7 or more.
    const std::uint64_t boundary = d.seq;
    d.modeStack.emplace_back(mode);
    bool did = false;

    d.runObservers(TurnPhase::TurnStart, mode);

    // Calls posted from other threads.
    std::deque<std::function<void()>> posted;
    {
        std::lock_guard lock(d.mutex);
        // The calls run from a local list without the lock, so they may post again; what they post
        // stays for the next turn.
        posted.swap(d.posted);
        d.woken = false;
    }
    for (auto& fn : posted) {
        did = true;
        if (fn) fn();
    }

    // Due timers and delayed performs, earliest first.
    const double t = now();
    struct Due {
        double date;
        std::uint64_t order;
        std::shared_ptr<Timer> timer;
        std::shared_ptr<PerformEntry> perform;
    };
    std::vector<Due> due;
    for (const auto& e : d.timers)
        if (e.timer->valid_ && !e.timer->firing_ && e.modes.contains(mode) && e.timer->fireDate_ <= t)
            due.push_back({e.timer->fireDate_, e.timer->order_, e.timer, nullptr});
    for (const auto& p : d.performs)
        if (p->modes.contains(mode) && p->fireDate <= t) due.push_back({p->fireDate, p->order, nullptr, p});
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.date != b.date ? a.date < b.date : a.order < b.order;
    });
    for (auto& item : due) {
        if (item.timer) {
            Timer& timer = *item.timer;
            // Skip a timer invalidated or moved by an earlier callback.
            if (!timer.valid_ || timer.loop_ != this || timer.firing_ || timer.fireDate_ > t) continue;
            did = true;
            if (timer.repeats_) {
                // The floor on the interval avoids dividing by zero below and makes the date move
                // forward.
                double interval = std::max(timer.interval_, 1e-4);
                double next = timer.fireDate_ + interval;
                // Skips missed firings while staying on the timer's grid. With date 10, interval 1
                // and t 13.5, it adds floor(3.5) + 1 = 4 and gives 14.
                if (next <= t) next = timer.fireDate_ + interval * (std::floor((t - timer.fireDate_) / interval) + 1);
                // Date and order are updated before the callback, so a setFireDate() made inside
                // it wins, and a nested turn sees the next date, not the one being served.
                timer.fireDate_ = next;
                timer.order_ = d.seq++;
                timer.firing_ = true;
                if (timer.callback_) timer.callback_(timer);
                timer.firing_ = false;
            } else {
                timer.fire();
            }
        } else {
            auto& p = item.perform;
            if (p->cancelled) continue;
            auto& v = d.performs;
            // Removed before the call, so fn can request the same perform again and
            // hasPendingPerform no longer reports this one.
            v.erase(std::remove(v.begin(), v.end(), p), v.end());
            did = true;
            if (p->fn) p->fn();
        }
    }

    // Next-turn calls queued before this turn began.
    for (;;) {
        // Searches from the beginning each time, because the call may add or remove entries and
        // invalidate iterators.
        auto it = std::find_if(d.nextTurn.begin(), d.nextTurn.end(),
                               [&](const NextTurnEntry& n) { return n.order < boundary && n.modes.contains(mode); });
        if (it == d.nextTurn.end()) break;
        auto fn = std::move(it->fn);
        d.nextTurn.erase(it);
        did = true;
        if (fn) fn();
    }

    d.runObservers(TurnPhase::TurnEnd, mode);

    // The display pass.
    runBeforeDisplayBlocks();
    if (d.displayHandler) {
        // Calls a copy, so the handler may replace itself through setDisplayHandler without
        // destroying the function being run.
        auto handler = d.displayHandler;
        handler();
    }

    d.modeStack.pop_back();
    return did;
}

bool RunLoop::runOnce(std::string_view mode, std::optional<double> untilDate, double maxRealWait) {
    Impl& d = *d_;
    if (!hasReadyWork(mode)) {
        double waitFor = 0;
        if (d.clock->advancesByItself()) {
            // The wait ends at the nearest limit. With now at 100, untilDate 130, a timer due at
            // 102 and maxRealWait 5, it lasts 2 seconds; without the timer, 5. A date already past
            // gives no wait.
            double deadline = untilDate ? *untilDate : now() + maxRealWait;
            if (auto next = nextFireDate(mode)) deadline = std::min(deadline, *next);
            waitFor = std::min(deadline - now(), maxRealWait);
        } else if (!untilDate || *untilDate > now()) {
            // A manual clock never reaches a date by itself: wait for other threads only.
            waitFor = maxRealWait;
        }
        if (waitFor > 0) {
            std::unique_lock lock(d.mutex);
            // Forgets earlier wakes, whose work was checked above. A call posted since that check
            // still ends the wait, because the condition also looks at posted.
            d.woken = false;
            d.cv.wait_for(lock, std::chrono::duration<double>(waitFor),
                          [&] { return d.woken || !d.posted.empty(); });
        }
    }
    return processPending(mode);
}

// The predicate is tested before each turn and once more on giving up, so a change made by the
// last turn counts. With a clock that does not advance by itself, timeout is not used.
bool RunLoop::runUntil(const std::function<bool()>& predicate, std::string_view mode, double timeout,
                       double maxRealWait) {
    Impl& d = *d_;
    const double start = now();
    for (;;) {
        if (predicate()) return true;
        if (d.stopRequested) {
            // Uses up the request, so it does not end a later runUntil as well.
            d.stopRequested = false;
            return predicate();
        }
        if (d.clock->advancesByItself()) {
            if (now() - start >= timeout) return predicate();
            runOnce(mode, start + timeout, maxRealWait);
        } else if (hasReadyWork(mode)) {
            processPending(mode);
        } else {
            // Only another thread can make progress now: wait for a posted call.
            std::unique_lock lock(d.mutex);
            bool got = d.cv.wait_for(lock, std::chrono::duration<double>(maxRealWait),
                                     [&] { return !d.posted.empty(); });
            // processPending locks the same mutex, so it must be released first.
            lock.unlock();
            if (!got) return predicate();
            processPending(mode);
        }
    }
}

void RunLoop::stop() {
    d_->stopRequested = true;
    d_->wake();
}

void RunLoop::removeAllPending() {
    // The discarded work is destroyed only after every list is consistent
    // again, and outside the lock: the destructor of something a call or a
    // timer captured may cancel, perform, schedule or post in turn. What such
    // destructors add is discarded by the next pass.
    for (int pass = 0; pass < 16; ++pass) {
        std::vector<TimerEntry> timers;
        std::vector<std::shared_ptr<PerformEntry>> performs;
        std::vector<NextTurnEntry> nextTurn;
        std::vector<std::function<void()>> beforeDisplay;
        std::deque<std::function<void()>> posted;
        timers.swap(d_->timers);
        performs.swap(d_->performs);
        nextTurn.swap(d_->nextTurn);
        beforeDisplay.swap(d_->beforeDisplay);
        {
            std::lock_guard lock(d_->mutex);
            posted.swap(d_->posted);
        }
        if (timers.empty() && performs.empty() && nextTurn.empty() && beforeDisplay.empty() && posted.empty())
            return;
        for (auto& t : timers) {
            t.timer->loop_ = nullptr;
            t.timer->valid_ = false;
        }
        // A turn in progress may still hold these entries in its due list; the flag stops them
        // there, as valid_ does for the timers.
        for (auto& p : performs) p->cancelled = true;
    }
    logf("RunLoop: work keeps being queued while pending work is discarded");
}

}  // namespace fnd
