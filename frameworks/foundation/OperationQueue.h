#pragma once
// fnd::OperationQueue: a serial queue of operations on one worker thread.
//
// Operations run one at a time, in the order they were added. Each may have a
// completion that runs afterwards on the main run loop (RunLoop::postToMain of
// the loop given, the main loop by default), so exports report back on the
// main thread. Cancelling an operation that has not started skips its work
// (its completion still runs, told it was cancelled); a running operation
// sees its cancelled flag and may stop early.
//
// Every queue of the process ends with it: endAllQueues() cancels what has
// not started, waits for the running operations and ends the workers. It
// runs by itself when the process exits (on the main thread, before any
// static object is destroyed and any exit handler runs), so no worker is
// still busy while the libraries it uses tear down their state; the
// application calls it when its event loop is over.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace fnd {

class RunLoop;

class Operation {
public:
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const { return finished_.load(); }
    // Thread-safe; the work sees it through isCancelled().
    void cancel() { cancelled_.store(true); }

private:
    friend class OperationQueue;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
};

class OperationQueue {
public:
    // The work runs on the worker thread and may poll the operation's flag.
    using Work = std::function<void(const Operation& operation)>;
    // Runs on the main run loop; cancelled tells whether the operation was
    // cancelled (before or while it ran).
    using Completion = std::function<void(bool cancelled)>;

    explicit OperationQueue(std::string name = {}, RunLoop* completionLoop = nullptr);
    // Cancels what has not started and waits for the running operation.
    // Completions not yet run on the main loop are still delivered there.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    const std::string& name() const;

    std::shared_ptr<Operation> addOperation(Work work, Completion completion = {});
    // Cancels every operation not yet finished.
    void cancelAllOperations();
    // Blocks until every operation added so far has finished its work
    // (completions are delivered by the main loop afterwards). Must not be
    // called from an operation.
    void waitUntilAllOperationsAreFinished();
    // Operations added and not yet finished.
    std::size_t operationCount() const;

    // Ends every queue, those made later too: from then on an operation added
    // is answered cancelled and finished, its work and completion never run
    // (no run-loop turn comes any more). Completions of operations that had
    // not started are dropped; the running ones are waited for. Must not be
    // called from an operation.
    static void endAllQueues();
    // Queues made after this run again (those ended stay ended): for a
    // process that runs the application's loop more than once, as a test
    // program does.
    static void allowNewQueues();

    struct Impl;

private:
    std::shared_ptr<Impl> d_;  // shared with the list of live queues while it ends them
};

}  // namespace fnd
