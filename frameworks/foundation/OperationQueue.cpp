#include "foundation/OperationQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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
    std::thread worker;

    void run();
};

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

OperationQueue::OperationQueue(std::string name, RunLoop* completionLoop) : d_(std::make_unique<Impl>()) {
    d_->name = std::move(name);
    d_->loop = completionLoop ? completionLoop : &RunLoop::main();
    d_->worker = std::thread([d = d_.get()] { d->run(); });
}

OperationQueue::~OperationQueue() {
    cancelAllOperations();
    {
        std::lock_guard lock(d_->mutex);
        d_->stopping = true;
    }
    d_->wake.notify_all();
    if (d_->worker.joinable()) d_->worker.join();
}

const std::string& OperationQueue::name() const { return d_->name; }

std::shared_ptr<Operation> OperationQueue::addOperation(Work work, Completion completion) {
    auto op = std::make_shared<Operation>();
    {
        std::lock_guard lock(d_->mutex);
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
    std::unique_lock lock(d_->mutex);
    d_->finished.wait(lock, [&] { return d_->unfinished.empty(); });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(d_->mutex);
    return d_->unfinished.size();
}

}  // namespace fnd
