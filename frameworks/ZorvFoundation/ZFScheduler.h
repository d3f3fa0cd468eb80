#pragma once
// ZFScheduler: runs scheduled events on the main thread at their date, through
// the main run loop's clock (in every common mode, so tracking loops do not
// hold them back). ZFScheduledEvent: one such event, made for an object, a
// selector name and an argument (which identify it) and the block to run.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/RunLoop.h"

class ZFScheduler;

class ZFScheduledEvent {
public:
    // An event that runs fn at date (on the main run loop's clock).
    static std::shared_ptr<ZFScheduledEvent> initForObject(const void* object, std::string_view selector,
                                                           const fnd::PerformArgument& argument, double date,
                                                           std::function<void()> fn);
    // An event that runs fn delay seconds from now.
    static std::shared_ptr<ZFScheduledEvent> eventAfterDelay(double delay, std::function<void()> fn);

    const void* object() const { return object_; }
    const std::string& selector() const { return selector_; }
    const fnd::PerformArgument& argument() const { return argument_; }
    double fireDate() const { return fireDate_; }
    // True once the event ran.
    bool hasFired() const { return fired_; }
    // True while the event waits in a scheduler.
    bool isScheduled() const { return scheduler_ != nullptr; }

    // Runs the block now (the scheduler does this at the fire date).
    void invoke();

    ZFScheduledEvent(const void* object, std::string selector, fnd::PerformArgument argument, double date,
                     std::function<void()> fn);

private:
    friend class ZFScheduler;
    const void* object_;
    std::string selector_;
    fnd::PerformArgument argument_;
    double fireDate_;
    std::function<void()> fn_;
    bool fired_ = false;
    ZFScheduler* scheduler_ = nullptr;
    std::shared_ptr<fnd::Timer> timer_;
};

class ZFScheduler {
public:
    // The scheduler of the main run loop.
    static ZFScheduler& mainScheduler();

    // A scheduler on loop (the main run loop when null).
    explicit ZFScheduler(fnd::RunLoop* loop = nullptr);
    ~ZFScheduler();
    ZFScheduler(const ZFScheduler&) = delete;
    ZFScheduler& operator=(const ZFScheduler&) = delete;

    // Schedules event at its fire date (an event already due runs in the next
    // turn). Scheduling an event that is already scheduled does nothing.
    void scheduleEvent(const std::shared_ptr<ZFScheduledEvent>& event);
    // Makes and schedules an event that runs fn after delay seconds.
    std::shared_ptr<ZFScheduledEvent> scheduleSelector(const void* object, std::string_view selector,
                                                       const fnd::PerformArgument& argument, double delay,
                                                       std::function<void()> fn);
    std::shared_ptr<ZFScheduledEvent> scheduleAfterDelay(double delay, std::function<void()> fn);
    // Removes event before it runs (nothing when it ran or was never scheduled).
    void abortEvent(const std::shared_ptr<ZFScheduledEvent>& event);
    // Aborts every scheduled event made for object.
    void abortEventsForObject(const void* object);
    std::size_t scheduledEventCount() const;

    fnd::RunLoop& runLoop() const { return *loop_; }

private:
    void fired(ZFScheduledEvent* event);

    fnd::RunLoop* loop_;
    std::vector<std::shared_ptr<ZFScheduledEvent>> events_;
};
