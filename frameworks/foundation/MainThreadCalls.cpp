/*
 * Hands functions from worker threads to the main thread through one process-wide queue and blocks
 * each worker until its function has run. callOnMainThreadAndWait queues a shared record and posts
 * a run-loop task. serviceMainThreadCalls, run by that task or by a main thread that is itself
 * waiting, takes the records in order. Each record carries its completion and any exception back
 * to the worker.
 */
#include "foundation/MainThreadCalls.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "foundation/RunLoop.h"

namespace fnd {

namespace {

struct Call {
    std::function<void()> fn;
    bool done = false;
    std::exception_ptr failure;
};

struct Channel {
    std::mutex mutex;
    std::condition_variable done;
    std::deque<std::shared_ptr<Call>> waiting;
};

// Never destroyed: workers may still hand calls over while statics go.
Channel& channel() {
    static auto* c = new Channel;
    return *c;
}

}  // namespace

void callOnMainThreadAndWait(std::function<void()> fn) {
    if (!fn) return;
    if (RunLoop::isMainThread()) {
        // Queuing here would block the main thread on work that only it can run.
        fn();
        return;
    }
    auto call = std::make_shared<Call>();
    call->fn = std::move(fn);
    Channel& c = channel();
    {
        std::lock_guard lock(c.mutex);
        c.waiting.push_back(call);
    }
    // The run loop's next turn runs it, unless a blocking wait of the main thread does first.
    RunLoop::main().postToMain([] { serviceMainThreadCalls(); });
    std::unique_lock lock(c.mutex);
    c.done.wait(lock, [&] { return call->done; });
    if (call->failure) std::rethrow_exception(call->failure);
}

bool serviceMainThreadCalls() {
    if (!RunLoop::isMainThread()) return false;
    Channel& c = channel();
    bool ran = false;
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard lock(c.mutex);
            // Also the normal end for a posted task whose call an earlier round already ran.
            if (c.waiting.empty()) break;
            call = std::move(c.waiting.front());
            c.waiting.pop_front();
        }
        // The mutex is free while fn runs, so other workers can queue calls meanwhile. A caught
        // exception leaves the loop going for the remaining calls.
        try {
            call->fn();
        } catch (...) {
            call->failure = std::current_exception();
        }
        {
            // Set under the mutex so that the worker cannot miss the wake-up between testing done
            // and going to sleep.
            std::lock_guard lock(c.mutex);
            call->done = true;
        }
        c.done.notify_all();
        ran = true;
    }
    return ran;
}

bool mainThreadCallsAreWaiting() {
    Channel& c = channel();
    std::lock_guard lock(c.mutex);
    return !c.waiting.empty();
}

}  // namespace fnd
