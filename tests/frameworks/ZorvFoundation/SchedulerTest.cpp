/*
 * Drives delayed and coalesced calls on the main run loop with a hand-moved clock, so that timing
 * is exact and no test sleeps. Work is put on the loop through the scheduler or through
 * queueSelectorOnce, the clock is advanced where a date matters, and turn() lets the loop run what
 * is due. The closures write to a log or a counter, which shows what ran and in which order. The
 * main loop is shared by the tests, so the fixture empties it before and after each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZorvFoundation/ZFQueueSelectorOnce.h"
#include "ZorvFoundation/ZFScheduler.h"

using namespace fnd;

namespace {

// The main run loop on a manual clock, emptied after each test.
struct MainLoopFixture : ::testing::Test {
    // Starts at 1000, and time moves only through advance(), so a delay of 0.2 falls due at
    // 1000.2.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
    std::vector<std::string> log;
    void SetUp() override {
        RunLoop::main().removeAllPending();
        RunLoop::main().setClock(clock);
    }
    void TearDown() override {
        // Pending closures refer to the fixture's log and to locals of the test that has just
        // ended, so they must be dropped before another test turns the loop.
        RunLoop::main().removeAllPending();
        RunLoop::main().setClock(nullptr);
    }
    void turn(std::string_view mode = DefaultRunLoopMode) { RunLoop::main().processPending(mode); }
};

// Stand for receivers by address alone. Two distinct objects are enough to tell requests apart,
// and their values are not read.
int receiverA, receiverB;

}  // namespace

TEST_F(MainLoopFixture, ScheduledEventRunsAtItsDate) {
    auto& s = ZFScheduler::mainScheduler();
    auto e = s.scheduleAfterDelay(0.2, [&] { log.push_back("update"); });
    EXPECT_TRUE(e->isScheduled());
    clock->advance(0.1);
    turn();
    EXPECT_TRUE(log.empty());
    clock->advance(0.1);
    turn(EventTrackingRunLoopMode);  // not held back by a tracking loop
    EXPECT_EQ(log, std::vector<std::string>{"update"});
    EXPECT_TRUE(e->hasFired());
    EXPECT_FALSE(e->isScheduled());
    EXPECT_EQ(s.scheduledEventCount(), 0u);
}

// A burst of requests, each aborting the previous event, yields one run
// 0.2 s after the last request.
TEST_F(MainLoopFixture, AbortingThePreviousEventCoalescesABurst) {
    auto& s = ZFScheduler::mainScheduler();
    std::shared_ptr<ZFScheduledEvent> pendingEvent;
    int runs = 0;
    auto request = [&] {
        // On the first request pendingEvent is still null, so aborting has to accept an empty
        // pointer.
        s.abortEvent(pendingEvent);
        pendingEvent = ZFScheduledEvent::initForObject(&receiverA, "_performUpdateInspectorSidebar", {},
                                                       RunLoop::main().now() + 0.2, [&] { ++runs; });
        s.scheduleEvent(pendingEvent);
    };
    // Requests fall at 1000.0, 1000.1 and so on up to 1000.4, and each one moves the due date on.
    // The last is due at 1000.6 while the loop ends at 1000.5, so nothing has run yet. The next
    // step of 0.1 reaches the date.
    for (int i = 0; i < 5; ++i) {
        request();
        clock->advance(0.1);
        turn();
    }
    EXPECT_EQ(runs, 0);
    clock->advance(0.1);
    turn();
    EXPECT_EQ(runs, 1);
    s.abortEvent(pendingEvent);  // already ran: nothing
    EXPECT_EQ(runs, 1);
}

TEST_F(MainLoopFixture, AbortEventsForObject) {
    auto& s = ZFScheduler::mainScheduler();
    s.scheduleSelector(&receiverA, "a", {}, 1, [&] { log.push_back("a"); });
    s.scheduleSelector(&receiverB, "b", {}, 1, [&] { log.push_back("b"); });
    auto e = s.scheduleSelector(&receiverA, "c", {}, 1, [&] { log.push_back("c"); });
    s.scheduleEvent(e);  // already scheduled: no second run
    // Matches by receiver and not by selector, so both "a" and "c" go while the event of receiverB
    // stays.
    s.abortEventsForObject(&receiverA);
    clock->advance(1);
    turn();
    EXPECT_EQ(log, std::vector<std::string>{"b"});
}

TEST_F(MainLoopFixture, QueueOnceCoalescesPerReceiverSelectorAndArgument) {
    // The result tells whether a call was queued. While one is pending, a repeat returns false and
    // its closure is discarded, which is why the log later shows "A update" and not "A update
    // again".
    EXPECT_TRUE(queueSelectorOnce(&receiverA, "update", [&] { log.push_back("A update"); }));
    EXPECT_FALSE(queueSelectorOnce(&receiverA, "update", [&] { log.push_back("A update again"); }));
    EXPECT_TRUE(queueSelectorOnce(&receiverB, "update", [&] { log.push_back("B update"); }));
    // The argument is part of the key, so the same receiver and selector can be pending once for
    // &receiverB and once more for the value 2.
    EXPECT_TRUE(queueSelectorOnce(&receiverA, "updateLayer:", &receiverB, [&] { log.push_back("A layer B"); }));
    EXPECT_FALSE(queueSelectorOnce(&receiverA, "updateLayer:", &receiverB, [&] { log.push_back("dup"); }));
    EXPECT_TRUE(queueSelectorOnce(&receiverA, "updateLayer:", Value(2), [&] { log.push_back("A layer 2"); }));
    EXPECT_TRUE(isSelectorQueued(&receiverA, "update"));
    EXPECT_TRUE(log.empty());  // nothing runs before the current event ends
    turn();
    EXPECT_EQ(log, (std::vector<std::string>{"A update", "B update", "A layer B", "A layer 2"}));
    EXPECT_FALSE(isSelectorQueued(&receiverA, "update"));
    log.clear();
    turn();
    EXPECT_TRUE(log.empty());
}

TEST_F(MainLoopFixture, QueueOnceRequestedWhileRunningRunsInTheNextTurn) {
    int runs = 0;
    // The closure captures itself by reference in order to queue itself again, so this variable
    // has to live through both turns.
    std::function<void()> update = [&] {
        ++runs;
        if (runs == 1) {
            // True here means that the pending mark is cleared before the closure is called. If it
            // were cleared afterwards, a request made during the update would be lost.
            EXPECT_TRUE(queueSelectorOnce(&receiverA, "update", update));
        }
    };
    queueSelectorOnce(&receiverA, "update", update);
    // The call queued during this turn waits for the next one. Otherwise a closure that keeps
    // queueing itself could hold the loop in a single turn.
    turn();
    EXPECT_EQ(runs, 1);
    turn();
    EXPECT_EQ(runs, 2);
}

TEST_F(MainLoopFixture, CancelledAndDroppedRequestsDoNotBlockNewOnes) {
    queueSelectorOnce(&receiverA, "update", [&] { log.push_back("cancelled"); });
    queueSelectorOnce(&receiverB, "update", [&] { log.push_back("B"); });
    cancelQueuedSelectors(&receiverA);
    turn();
    EXPECT_EQ(log, std::vector<std::string>{"B"});

    queueSelectorOnce(&receiverA, "reload", [&] { log.push_back("dropped"); });
    // The pending state has to follow the queued call itself. A separate mark left behind here
    // would make the request below return false, and "reload" could not be queued again.
    RunLoop::main().removeAllPending();  // the queued call is gone: no longer pending
    EXPECT_TRUE(queueSelectorOnce(&receiverA, "reload", [&] { log.push_back("again"); }));
    turn();
    EXPECT_EQ(log, (std::vector<std::string>{"B", "again"}));
}

TEST_F(MainLoopFixture, QueueOnceSkipsAnExpiredWeakReceiver) {
    auto row = std::make_shared<int>(1);
    // The request keeps only a weak reference. Queueing succeeds while row is alive, and the
    // receiver is looked at again when the call comes up.
    EXPECT_TRUE(queueSelectorOnce(std::weak_ptr<const void>(row), "update", {}, [&] { log.push_back("update"); }));
    row.reset();
    turn();
    EXPECT_TRUE(log.empty());
}
