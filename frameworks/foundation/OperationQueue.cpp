#include "foundation/OperationQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/MainThreadCalls.h"
#include "foundation/RunLoop.h"

namespace fnd {

namespace {
struct Job {
    std::shared_ptr<Operation> op;
    OperationQueue::Work work;
    OperationQueue::Completion completion;
};
}  // namespace

struct OperationQueue::Impl {
    std::string name;
    RunLoop* loop;
    mutable std::mutex mutex;
    std::condition_variable wake;      // the worker waits for jobs
    std::condition_variable finished;  // waitUntilAllOperationsAreFinished waits for idle
    std::deque<Job> jobs;
    std::vector<std::shared_ptr<Operation>> unfinished;
    bool stopping = false;
    bool ended = false;  // endAllQueues came: no more work
    std::mutex joining;  // the owner and endAllQueues may both stop the worker
    std::thread worker;
    bool workerReturned = false;  // run() is over (guarded by mutex)

    void run();
    void stopWorker();
    // Waits on mutex and changed until done(), running on the way the calls
    // workers hand to the main thread.
    template <typename Done>
    void waitServicingMainThreadCalls(std::condition_variable& changed, Done done);
    void end();
};

namespace {

// The queues alive, for endAllQueues. Never destroyed: queues held by
// static objects go after every other static.
struct LiveQueues {
    std::mutex mutex;
    std::vector<std::weak_ptr<OperationQueue::Impl>> queues;
    bool ended = false;
};
LiveQueues& liveQueues() {
    static auto* live = new LiveQueues;
    return *live;
}

// The main thread's thread-local objects are destroyed when exit() begins,
// before static objects and atexit handlers (which may be those of the
// libraries the workers draw and read with).
struct EndQueuesAtExit {
    ~EndQueuesAtExit() { OperationQueue::endAllQueues(); }
};
void endQueuesWhenTheMainThreadExits() {
    if (!RunLoop::isMainThread()) return;
    static thread_local EndQueuesAtExit atExit;
    (void)atExit;
}

}  // namespace

// Runs jobs in order until stopped and drained.
void OperationQueue::Impl::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (jobs.empty()) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        Operation& op = *job.op;
        if (!op.isCancelled() && job.work) {
            op.executing_.store(true);
            job.work(op);
            op.executing_.store(false);
        }
        bool cancelled = op.isCancelled();
        if (job.completion) {
            loop->postToMain([completion = std::move(job.completion), cancelled] { completion(cancelled); });
        }
        {
            std::lock_guard lock(mutex);
            op.finished_.store(true);
            std::erase(unfinished, job.op);
        }
        finished.notify_all();
    }
}

void OperationQueue::Impl::stopWorker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    std::lock_guard lock(joining);
    if (!worker.joinable() || worker.get_id() == std::this_thread::get_id()) return;
    // The running operation may wait for the main thread: the main thread
    // runs what it hands over until the worker is done.
    if (RunLoop::isMainThread()) waitServicingMainThreadCalls(finished, [this] { return workerReturned; });
    worker.join();
}

template <typename Done>
void OperationQueue::Impl::waitServicingMainThreadCalls(std::condition_variable& changed, Done done) {
    std::unique_lock lock(mutex);
    while (!done()) {
        if (changed.wait_for(lock, std::chrono::milliseconds(2), done)) break;
        lock.unlock();
        serviceMainThreadCalls();
        lock.lock();
    }
}

void OperationQueue::Impl::end() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex);
        ended = true;
        for (auto& op : unfinished) op->cancel();
        dropped.swap(jobs);
    }
    stopWorker();
    {
        std::lock_guard lock(mutex);
        for (const Job& job : dropped) {
            job.op->finished_.store(true);
            std::erase(unfinished, job.op);
        }
    }
    finished.notify_all();
    // What the dropped work and completions hold goes here, on the caller's thread.
    dropped.clear();
}

OperationQueue::OperationQueue(std::string name, RunLoop* completionLoop) : d_(std::make_shared<Impl>()) {
    d_->name = std::move(name);
    d_->loop = completionLoop ? completionLoop : &RunLoop::main();
    endQueuesWhenTheMainThreadExits();
    LiveQueues& live = liveQueues();
    std::lock_guard lock(live.mutex);
    if (live.ended) {
        d_->ended = true;  // made after the end: it never runs anything
        return;
    }
    std::erase_if(live.queues, [](const std::weak_ptr<Impl>& q) { return q.expired(); });
    live.queues.push_back(d_);
    d_->worker = std::thread([d = d_.get()] {
        d->run();
        {
            std::lock_guard lock(d->mutex);
            d->workerReturned = true;
        }
        d->finished.notify_all();
    });
}

OperationQueue::~OperationQueue() {
    cancelAllOperations();
    d_->stopWorker();
}

const std::string& OperationQueue::name() const { return d_->name; }

std::shared_ptr<Operation> OperationQueue::addOperation(Work work, Completion completion) {
    auto op = std::make_shared<Operation>();
    {
        std::lock_guard lock(d_->mutex);
        if (d_->ended) {
            op->cancel();
            op->finished_.store(true);
            return op;
        }
        d_->jobs.push_back({op, std::move(work), std::move(completion)});
        d_->unfinished.push_back(op);
    }
    d_->wake.notify_all();
    return op;
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard lock(d_->mutex);
    for (auto& op : d_->unfinished) op->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    if (RunLoop::isMainThread()) {
        // An operation may wait for the main thread meanwhile.
        d_->waitServicingMainThreadCalls(d_->finished, [&] { return d_->unfinished.empty(); });
        return;
    }
    std::unique_lock lock(d_->mutex);
    d_->finished.wait(lock, [&] { return d_->unfinished.empty(); });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(d_->mutex);
    return d_->unfinished.size();
}

void OperationQueue::endAllQueues() {
    std::vector<std::shared_ptr<Impl>> queues;
    {
        LiveQueues& live = liveQueues();
        std::lock_guard lock(live.mutex);
        live.ended = true;
        for (const auto& q : live.queues)
            if (auto queue = q.lock()) queues.push_back(std::move(queue));
        live.queues.clear();
    }
    for (const auto& queue : queues) queue->end();
}

void OperationQueue::allowNewQueues() {
    LiveQueues& live = liveQueues();
    std::lock_guard lock(live.mutex);
    live.ended = false;
}

}  // namespace fnd
