#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/MainThreadCalls.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"

using namespace fnd;

namespace {

// A gate the test opens to let a blocked operation go on.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false, reached = false;
    void pass() {
        std::unique_lock l(m);
        reached = true;
        cv.notify_all();
        cv.wait(l, [&] { return open; });
    }
    void waitReached() {
        std::unique_lock l(m);
        cv.wait(l, [&] { return reached; });
    }
    void release() {
        std::lock_guard l(m);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

TEST(OperationQueue, RunsInOrderOffMainAndCompletesOnMain) {
    RunLoop loop(std::make_shared<ManualClock>());
    OperationQueue queue("export", &loop);
    const auto mainId = std::this_thread::get_id();
    std::vector<int> ran;  // written by the worker only
    std::vector<int> completed;
    bool workOnMain = false, completionOffMain = false;
    for (int i = 0; i < 5; ++i) {
        queue.addOperation(
            [&, i](const Operation&) {
                if (std::this_thread::get_id() == mainId) workOnMain = true;
                ran.push_back(i);
            },
            [&, i](bool cancelled) {
                if (std::this_thread::get_id() != mainId) completionOffMain = true;
                EXPECT_FALSE(cancelled);
                completed.push_back(i);
            });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue.operationCount(), 0u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(completed.empty());  // completions wait for the main loop
    EXPECT_TRUE(loop.runUntil([&] { return completed.size() == 5; }));
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(workOnMain);
    EXPECT_FALSE(completionOffMain);
}

TEST(OperationQueue, CancellationSkipsPendingAndFlagsTheRunningOperation) {
    RunLoop loop(std::make_shared<ManualClock>());
    OperationQueue queue("export", &loop);
    Gate gate;
    std::atomic<bool> sawCancel{false}, pendingRan{false};
    std::vector<std::pair<int, bool>> completions;

    auto running = queue.addOperation(
        [&](const Operation& op) {
            gate.pass();
            sawCancel = op.isCancelled();
        },
        [&](bool c) { completions.push_back({1, c}); });
    auto pending = queue.addOperation([&](const Operation&) { pendingRan = true; },
                                      [&](bool c) { completions.push_back({2, c}); });
    gate.waitReached();
    EXPECT_TRUE(running->isExecuting());
    queue.cancelAllOperations();
    gate.release();
    queue.waitUntilAllOperationsAreFinished();

    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(pendingRan);
    EXPECT_TRUE(pending->isFinished());
    EXPECT_TRUE(loop.runUntil([&] { return completions.size() == 2; }));
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));

    // The queue goes on working after a cancellation.
    bool later = false;
    queue.addOperation([](const Operation&) {}, [&](bool c) { later = !c; });
    EXPECT_TRUE(loop.runUntil([&] { return later; }));
}

TEST(OperationQueue, CancellingOneOperationLeavesTheOthers) {
    RunLoop loop(std::make_shared<ManualClock>());
    OperationQueue queue("q", &loop);
    Gate gate;
    std::vector<int> ran;
    queue.addOperation([&](const Operation&) { gate.pass(); });
    auto second = queue.addOperation([&](const Operation&) { ran.push_back(2); });
    queue.addOperation([&](const Operation&) { ran.push_back(3); });
    gate.waitReached();
    second->cancel();
    gate.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, std::vector<int>{3});
}

TEST(OperationQueue, DestructionWaitsForTheRunningOperationAndDeliversCompletions) {
    RunLoop loop(std::make_shared<ManualClock>());
    Gate gate;
    std::atomic<bool> finishedWork{false};
    int completions = 0;
    std::thread opener;
    {
        OperationQueue queue("q", &loop);
        queue.addOperation(
            [&](const Operation&) {
                gate.pass();
                finishedWork = true;
            },
            [&](bool) { ++completions; });
        queue.addOperation([](const Operation&) {}, [&](bool) { ++completions; });
        gate.waitReached();
        opener = std::thread([&] { gate.release(); });
    }  // joins the worker: the running operation has finished
    opener.join();
    EXPECT_TRUE(finishedWork);
    EXPECT_TRUE(loop.runUntil([&] { return completions == 2; }));
}

// The end of the queues is seen from a process of its own: it lasts for the
// rest of the process.
class OperationQueueEnd : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

namespace endtest {
// Read by an exit handler, which takes no arguments.
std::shared_ptr<Operation> busy, waiting;
std::atomic<bool> waitingRan{false};
OperationQueue* leftOpen = nullptr;  // never destroyed, as the program's queues of static objects
void reportAtExit() {
    std::fprintf(stderr, "at exit: the busy operation %s, the waiting one %s\n",
                 busy->isFinished() && busy->isCancelled() ? "ended" : "still runs",
                 waitingRan ? "ran" : busy->isFinished() && waiting->isFinished() ? "was dropped" : "waits");
}

void exitWithAWorkerBusy() {
    auto* queue = leftOpen = new OperationQueue("busy at exit");
    std::atomic<bool> started{false};
    busy = queue->addOperation([&started](const Operation& op) {
        started = true;
        while (!op.isCancelled()) std::this_thread::yield();
    });
    waiting = queue->addOperation([](const Operation&) { waitingRan = true; });
    while (!started) std::this_thread::yield();
    std::atexit(reportAtExit);
    std::exit(0);
}

void workAfterTheEnd() {
    RunLoop loop(std::make_shared<ManualClock>());
    OperationQueue queue("ended", &loop);
    std::atomic<bool> started{false};
    std::atomic<int> ran{0};
    int completions = 0;
    auto running = queue.addOperation(
        [&](const Operation& op) {
            started = true;
            while (!op.isCancelled()) std::this_thread::yield();
        },
        [&](bool) { ++completions; });
    auto pending = queue.addOperation([&](const Operation&) { ++ran; }, [&](bool) { ++completions; });
    while (!started) std::this_thread::yield();
    OperationQueue::endAllQueues();
    const bool ended = running->isFinished() && running->isCancelled() && pending->isFinished() &&
                       pending->isCancelled() && queue.operationCount() == 0;
    OperationQueue later("made after the end", &loop);
    std::vector<std::shared_ptr<Operation>> refused = {
        queue.addOperation([&](const Operation&) { ++ran; }, [&](bool) { ++completions; }),
        later.addOperation([&](const Operation&) { ++ran; }, [&](bool) { ++completions; })};
    queue.waitUntilAllOperationsAreFinished();
    later.waitUntilAllOperationsAreFinished();
    while (loop.processPending()) {
    }
    bool refusedAll = later.operationCount() == 0;
    for (const auto& op : refused) refusedAll = refusedAll && op->isCancelled() && op->isFinished();
    std::fprintf(stderr, "ended %d, refused %d, ran %d, completions %d\n", ended, refusedAll, ran.load(), completions);
    std::exit(0);
}
}  // namespace endtest

// A worker still busy when the program returns from main (queues that no
// one destroys, as a window's picture renderer or a search): it is
// cancelled and waited for before the exit handlers run, where the libraries
// it draws and reads with free their tables.
TEST_F(OperationQueueEnd, AWorkerBusyAtExitEndsBeforeTheExitHandlersRun) {
    EXPECT_EXIT(endtest::exitWithAWorkerBusy(), testing::ExitedWithCode(0),
                "at exit: the busy operation ended, the waiting one was dropped");
}

// After the end nothing runs any more, on the queues alive then and on those
// made later; waiting returns at once, and of the completions only the one of
// the operation that was running is delivered.
TEST_F(OperationQueueEnd, AfterTheEndNoWorkOrCompletionRuns) {
    EXPECT_EXIT(endtest::workAfterTheEnd(), testing::ExitedWithCode(0), "ended 1, refused 1, ran 0, completions 1");
}

// ---- a worker waiting for the main thread ----------------------------------------------------

namespace mainwait {

// Ends the process when a wait never ends, so a deadlock fails the test.
struct Watchdog {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread t;
    explicit Watchdog(const char* what) {
        t = std::thread([this, what] {
            std::unique_lock l(m);
            if (!cv.wait_for(l, std::chrono::seconds(10), [&] { return done; })) {
                std::fprintf(stderr, "deadlock: %s\n", what);
                std::_Exit(3);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard l(m);
            done = true;
        }
        cv.notify_all();
        t.join();
    }
};

// The operation hands a call to the main thread; the call sees the main thread.
std::shared_ptr<Operation> addOperationCallingTheMainThread(OperationQueue& queue, std::atomic<int>& ranOnMain) {
    return queue.addOperation([&ranOnMain](const Operation&) {
        callOnMainThreadAndWait([&ranOnMain] {
            if (RunLoop::isMainThread()) ++ranOnMain;
        });
    });
}

void endWhileAWorkerWaitsForTheMainThread() {
    // Lives until the process ends, as an application's queues do (held
    // where the leak checker sees it).
    static auto* queue = new OperationQueue("waits for the main thread at exit");
    std::atomic<int> ranOnMain{0};
    std::atomic<bool> started{false};
    queue->addOperation([&](const Operation&) {
        started = true;
        callOnMainThreadAndWait([&ranOnMain] {
            if (RunLoop::isMainThread()) ++ranOnMain;
        });
    });
    while (!started) std::this_thread::yield();
    Watchdog watchdog("the end of the queues");
    OperationQueue::endAllQueues();
    std::fprintf(stderr, "ended; the call ran on the main thread %d time(s)\n", ranOnMain.load());
    std::exit(0);
}

}  // namespace mainwait

// The main thread waiting for a queue's operations runs what those
// operations hand to it, in the order handed; the waits end.
TEST(OperationQueue, WaitingOnTheMainThreadRunsTheCallsItsOperationsHandOver) {
    RunLoop::main();
    OperationQueue queue("hands calls to the main thread");
    std::atomic<int> ranOnMain{0};
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        queue.addOperation([&order, i](const Operation&) {
            callOnMainThreadAndWait([&order, i] { order.push_back(i); });
        });
    mainwait::addOperationCallingTheMainThread(queue, ranOnMain);
    {
        mainwait::Watchdog watchdog("waitUntilAllOperationsAreFinished");
        queue.waitUntilAllOperationsAreFinished();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ranOnMain.load(), 1);
    EXPECT_FALSE(mainThreadCallsAreWaiting());
    // On the main thread the call runs at once; an exception reaches the worker that handed it over.
    int inline_ = 0;
    callOnMainThreadAndWait([&] { ++inline_; });
    EXPECT_EQ(inline_, 1);
    std::atomic<bool> caught{false};
    queue.addOperation([&caught](const Operation&) {
        try {
            callOnMainThreadAndWait([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    {
        mainwait::Watchdog watchdog("waitUntilAllOperationsAreFinished with a throwing call");
        queue.waitUntilAllOperationsAreFinished();
    }
    EXPECT_TRUE(caught);
}

// A worker waiting for the main thread when the queues end at exit: the
// main thread runs its call and the end does not hang.
TEST_F(OperationQueueEnd, TheEndAtExitRunsTheCallAWorkerWaitsForOnTheMainThread) {
    EXPECT_EXIT(mainwait::endWhileAWorkerWaitsForTheMainThread(), testing::ExitedWithCode(0),
                "ended; the call ran on the main thread 1 time");
}
