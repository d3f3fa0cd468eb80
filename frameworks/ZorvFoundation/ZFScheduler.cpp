/*
 * Runs blocks at set dates, with one single-shot run loop timer for each scheduled event. The
 * scheduler's list owns the waiting events, and each event points back to its scheduler and holds
 * its timer. Firing, aborting and destroying the scheduler all clear those two links, so an
 * event's scheduler pointer is set only while it waits.
 */
#include "ZorvFoundation/ZFScheduler.h"

#include <algorithm>

// ---- ZFScheduledEvent ---------------------------------------------------------

ZFScheduledEvent::ZFScheduledEvent(const void* object, std::string selector, fnd::PerformArgument argument,
                                   double date, std::function<void()> fn)
    : object_(object), selector_(std::move(selector)), argument_(std::move(argument)), fireDate_(date),
      fn_(std::move(fn)) {}

std::shared_ptr<ZFScheduledEvent> ZFScheduledEvent::initForObject(const void* object, std::string_view selector,
                                                                  const fnd::PerformArgument& argument, double date,
                                                                  std::function<void()> fn) {
    return std::make_shared<ZFScheduledEvent>(object, std::string(selector), argument, date, std::move(fn));
}

std::shared_ptr<ZFScheduledEvent> ZFScheduledEvent::eventAfterDelay(double delay, std::function<void()> fn) {
    // The delay counts from creation, not from scheduling: made at 100 with delay 5, the event is
    // due at 105 even if scheduled at 103.
    return initForObject(nullptr, {}, {}, fnd::RunLoop::main().now() + delay, std::move(fn));
}

// Does not unschedule: a waiting event invoked by hand runs again at its date. The flag is set
// first, so hasFired is already true inside the block.
void ZFScheduledEvent::invoke() {
    fired_ = true;
    if (fn_) fn_();
}

// ---- ZFScheduler --------------------------------------------------------------

ZFScheduler& ZFScheduler::mainScheduler() {
    static ZFScheduler* scheduler = new ZFScheduler(&fnd::RunLoop::main());  // lives to the end of the process
    return *scheduler;
}

ZFScheduler::ZFScheduler(fnd::RunLoop* loop) : loop_(loop ? loop : &fnd::RunLoop::main()) {}

ZFScheduler::~ZFScheduler() {
    for (auto& e : events_) {
        // The timer callback captures this scheduler, so no timer may fire after it is gone.
        if (e->timer_) e->timer_->invalidate();
        e->timer_.reset();
        e->scheduler_ = nullptr;
    }
}

void ZFScheduler::scheduleEvent(const std::shared_ptr<ZFScheduledEvent>& event) {
    // Also refuses an event waiting in another scheduler; it must be aborted there first.
    if (!event || event->scheduler_) return;
    event->scheduler_ = this;
    events_.push_back(event);
    // A shared pointer in the callback would make a cycle, event to timer to callback to event.
    // The entry in events_ keeps the event alive instead.
    ZFScheduledEvent* raw = event.get();
    event->timer_ = fnd::Timer::create(0, false, [this, raw](fnd::Timer&) { fired(raw); });
    event->timer_->setFireDate(event->fireDate_);
    loop_->addTimer(event->timer_, fnd::CommonModes);
}

std::shared_ptr<ZFScheduledEvent> ZFScheduler::scheduleSelector(const void* object, std::string_view selector,
                                                                const fnd::PerformArgument& argument, double delay,
                                                                std::function<void()> fn) {
    auto e = ZFScheduledEvent::initForObject(object, selector, argument, loop_->now() + delay, std::move(fn));
    scheduleEvent(e);
    return e;
}

std::shared_ptr<ZFScheduledEvent> ZFScheduler::scheduleAfterDelay(double delay, std::function<void()> fn) {
    return scheduleSelector(nullptr, {}, {}, delay, std::move(fn));
}

void ZFScheduler::fired(ZFScheduledEvent* raw) {
    // Compares addresses only, so raw is not dereferenced unless the list still owns the event.
    auto it = std::find_if(events_.begin(), events_.end(), [raw](const auto& e) { return e.get() == raw; });
    if (it == events_.end()) return;
    std::shared_ptr<ZFScheduledEvent> event = *it;  // keeps it alive while it runs
    events_.erase(it);
    // The links are cleared before the block runs, so the block may schedule the same event again.
    event->scheduler_ = nullptr;
    event->timer_.reset();
    event->invoke();
}

void ZFScheduler::abortEvent(const std::shared_ptr<ZFScheduledEvent>& event) {
    if (!event || event->scheduler_ != this) return;
    if (event->timer_) event->timer_->invalidate();
    event->timer_.reset();
    event->scheduler_ = nullptr;
    std::erase(events_, event);
}

void ZFScheduler::abortEventsForObject(const void* object) {
    // abortEvent erases from events_, so the loop walks a copy. A null object matches the events
    // made by scheduleAfterDelay.
    auto copy = events_;
    for (auto& e : copy)
        if (e->object() == object) abortEvent(e);
}

std::size_t ZFScheduler::scheduledEventCount() const { return events_.size(); }
