/*
 * Drives a `RunLoop` mostly by hand, through a `ManualClock` that starts at 100, so that due times
 * are exact and no test sleeps. The usual path is to queue callbacks, advance the clock, run a
 * turn with `processPending`, and compare the log with the expected order. Advancing the clock
 * runs nothing by itself; callbacks run inside the turn that follows. The last part turns to
 * `runUntil`, including a post from a second thread and a timer on a real clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/RunLoop.h"

using namespace fnd;

namespace {

// Members are destroyed in reverse order, so `log` goes before `loop`. A callback left in the
// queue may refer to `log`, but must not own an object whose destructor writes to it.
struct RunLoopFixture : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100);
    RunLoop loop{clock};
    std::vector<std::string> log;
};

int targetA, targetB;

}  // namespace

TEST_F(RunLoopFixture, OneShotTimerFiresOnceWhenDue) {
    auto t = loop.scheduleTimer(2.0, false, [&](Timer&) { log.push_back("fired"); });
    // Fire dates are absolute clock times: 100 + 2.
    EXPECT_DOUBLE_EQ(t->fireDate(), 102);
    // 101.999 is just short of 102, so the turn must leave the timer alone.
    clock->advance(1.999);
    loop.processPending();
    EXPECT_TRUE(log.empty());
    clock->advance(0.001);
    loop.processPending();
    // A second turn at the same time shows that the one-shot timer isn't fired again.
    loop.processPending();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(t->isValid());
    EXPECT_FALSE(loop.nextFireDate().has_value());
}

TEST_F(RunLoopFixture, DueTimersFireInFireDateOrder) {
    loop.scheduleTimer(3, false, [&](Timer&) { log.push_back("c"); });
    loop.scheduleTimer(1, false, [&](Timer&) { log.push_back("a"); });
    loop.scheduleTimer(2, false, [&](Timer&) { log.push_back("b1"); });
    loop.scheduleTimer(2, false, [&](Timer&) { log.push_back("b2"); });
    loop.scheduleTimer(5, false, [&](Timer&) { log.push_back("later"); });
    EXPECT_DOUBLE_EQ(*loop.nextFireDate(), 101);
    clock->advance(3);
    loop.processPending();
    // The fire dates are 103, 101, 102, 102 and 105 in scheduling order. The loop sorts by date,
    // and the two timers at 102 keep the order in which they were scheduled.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b1", "b2", "c"}));
    EXPECT_DOUBLE_EQ(*loop.nextFireDate(), 105);
}

TEST_F(RunLoopFixture, RepeatingTimerSkipsMissedFiringsAndInvalidates) {
    int count = 0;
    // The timer is handed to its own callback, which can stop it without capturing `t`.
    auto t = loop.scheduleTimer(1.0, true, [&](Timer& self) {
        if (++count == 3) self.invalidate();
    });
    clock->advance(1);
    loop.processPending();
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(t->fireDate(), 102);
    // The clock goes from 101 to 104.5, past the firings at 102, 103 and 104. They collapse into
    // one, and the next date is 105: the timer stays on its original one-second grid instead of
    // restarting from the late firing, which would give 105.5.
    clock->advance(3.5);  // late by several intervals: one firing
    loop.processPending();
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(t->fireDate(), 105);
    // At 105.5 the third firing invalidates the timer, so the ten further seconds below add
    // nothing.
    clock->advance(1);
    loop.processPending();
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(t->isValid());
    clock->advance(10);
    loop.processPending();
    EXPECT_EQ(count, 3);
}

TEST_F(RunLoopFixture, DefaultModeTimerWaitsWhileTracking) {
    loop.scheduleTimer(1, false, [&](Timer&) { log.push_back("default"); });
    // A timer in `CommonModes` fires in tracking turns as well, while one scheduled without a mode
    // waits for a default turn.
    loop.scheduleTimer(1, false, [&](Timer&) { log.push_back("common"); }, CommonModes);
    loop.scheduleTimer(1, false, [&](Timer&) { log.push_back("tracking"); }, EventTrackingRunLoopMode);
    clock->advance(2);
    loop.processPending(EventTrackingRunLoopMode);
    EXPECT_EQ(log, (std::vector<std::string>{"common", "tracking"}));
    EXPECT_FALSE(loop.nextFireDate(EventTrackingRunLoopMode).has_value());
    // The default timer has been due since 101 and the clock shows 102, so it's ready as soon as
    // its own mode is asked about.
    EXPECT_TRUE(loop.hasReadyWork(DefaultRunLoopMode));
    loop.processPending(DefaultRunLoopMode);
    EXPECT_EQ(log.back(), "default");
}

TEST_F(RunLoopFixture, TimerInvalidatedByAnEarlierOneDoesNotFire) {
    // Declared ahead of the first timer because that timer's callback captures it by reference;
    // it's assigned before any turn runs.
    std::shared_ptr<Timer> second;
    loop.scheduleTimer(1, false, [&](Timer&) {
        log.push_back("first");
        second->invalidate();
    });
    second = loop.scheduleTimer(1, false, [&](Timer&) { log.push_back("second"); });
    clock->advance(1);
    loop.processPending();
    // Both timers are due at 101. The loop has to check validity again just before each firing; a
    // list of due timers gathered earlier would still contain the second.
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST_F(RunLoopFixture, DelayedPerformsAndTheirCancellation) {
    auto add = [&](const void* target, const char* sel, PerformArgument arg, const char* tag) {
        // `tag` is captured by value since the helper's parameters are gone when the call runs; it
        // points to string literals, which stay alive.
        loop.perform(target, sel, arg, 0.5, [this, tag] { log.push_back(tag); });
    };
    add(&targetA, "reload:", &targetB, "A reload B");
    add(&targetA, "reload:", nullptr, "A reload none");
    add(&targetA, "reload:", Value(3), "A reload 3");
    add(&targetA, "update", {}, "A update");
    add(&targetB, "reload:", &targetB, "B reload B");

    EXPECT_TRUE(loop.hasPendingPerform(&targetA, "reload:", &targetB));
    // A request matches on target, selector and argument together, so of the four "reload:" calls
    // only the one on `targetA` with `&targetB` is dropped. Those with a null argument, with 3, or
    // on the other target remain.
    loop.cancelPreviousPerformRequests(&targetA, "reload:", &targetB);
    loop.cancelPreviousPerformRequests(&targetA, "reload:", Value(4));  // other argument: kept
    EXPECT_FALSE(loop.hasPendingPerform(&targetA, "reload:", &targetB));
    clock->advance(0.5);
    loop.processPending();
    EXPECT_EQ(log, (std::vector<std::string>{"A reload none", "A reload 3", "A update", "B reload B"}));

    log.clear();
    add(&targetA, "reload:", nullptr, "x");
    add(&targetA, "update", {}, "y");
    add(&targetB, "update", {}, "z");
    // Without a selector, every call on `targetA` goes, whatever its selector or argument.
    loop.cancelPreviousPerformRequests(&targetA);
    clock->advance(1);
    loop.processPending();
    EXPECT_EQ(log, std::vector<std::string>{"z"});
}

TEST_F(RunLoopFixture, PerformCancelledByAnEarlierCallbackDoesNotRun) {
    loop.perform(&targetA, "first", {}, 0, [&] {
        log.push_back("first");
        // Both calls are due in the same turn, so this cancels one that is about to run. Running a
        // batch collected beforehand without another check would log "second".
        loop.cancelPreviousPerformRequests(&targetB);
    });
    loop.perform(&targetB, "second", {}, 0, [&] { log.push_back("second"); });
    loop.processPending();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST_F(RunLoopFixture, TurnOrderTimersThenNextTurnThenEndThenDisplay) {
    auto start = loop.addTurnObserver(TurnPhase::TurnStart, [&](std::string_view) { log.push_back("start"); });
    auto end = loop.addTurnObserver(TurnPhase::TurnEnd, [&](std::string_view) { log.push_back("end"); });
    // The order value -1 places this observer ahead of "end", although it was added later.
    auto early = loop.addTurnObserver(TurnPhase::TurnEnd, [&](std::string_view) { log.push_back("end-early"); }, -1);
    loop.setDisplayHandler([&] { log.push_back("display"); });
    loop.performBeforeNextDisplay([&] { log.push_back("before-display"); });
    loop.performOnNextTurn([&] {
        log.push_back("next-turn");
        // Queued during the turn: runs in the following one.
        loop.performOnNextTurn([&] { log.push_back("next-turn-2"); });
        // The display step comes after the turn's end observers, so a block queued here is still
        // in time for this turn. The nested `performOnNextTurn` call, by contrast, waits.
        loop.performBeforeNextDisplay([&] { log.push_back("before-display-2"); });
    });
    loop.perform(&targetA, "later", {}, 0, [&] { log.push_back("perform"); });
    loop.postToMain([&] { log.push_back("posted"); });

    EXPECT_TRUE(loop.processPending());
    // The calls were queued in nearly the opposite order, so this sequence comes from the loop's
    // phases: posted work, due performs, next-turn calls, end observers, then display blocks and
    // the display handler.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "posted", "perform", "next-turn", "end-early", "end",
                                             "before-display", "before-display-2", "display"}));
    log.clear();
    loop.setDisplayHandler(nullptr);
    loop.processPending();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "next-turn-2", "end-early", "end"}));
    log.clear();
    // Resetting the tokens removes the observers. With the queues empty as well, the turn finds
    // nothing to do and returns false.
    start.reset();
    end.reset();
    early.reset();
    EXPECT_FALSE(loop.processPending());
    EXPECT_TRUE(log.empty());
}

TEST_F(RunLoopFixture, BeforeDisplayBlocksQueuedByABlockWaitForTheNextPass) {
    loop.performBeforeNextDisplay([&] {
        log.push_back("one");
        loop.performBeforeNextDisplay([&] { log.push_back("two"); });
    });
    // A pass takes the blocks that were queued when it began. If it also ran those added
    // meanwhile, a block that queues itself again would keep the pass from ending.
    loop.runBeforeDisplayBlocks();
    EXPECT_EQ(log, std::vector<std::string>{"one"});
    EXPECT_TRUE(loop.hasBeforeDisplayBlocks());
    loop.runBeforeDisplayBlocks();
    EXPECT_EQ(log, (std::vector<std::string>{"one", "two"}));
}

TEST_F(RunLoopFixture, NextTurnCallsRespectModes) {
    loop.performOnNextTurn([&] { log.push_back("common"); });
    loop.performOnNextTurn([&] { log.push_back("default"); }, DefaultRunLoopMode);
    // A call queued without a mode runs in the tracking turn; the one bound to the default mode
    // stays queued until a default turn comes.
    loop.processPending(EventTrackingRunLoopMode);
    EXPECT_EQ(log, std::vector<std::string>{"common"});
    loop.processPending(DefaultRunLoopMode);
    EXPECT_EQ(log, (std::vector<std::string>{"common", "default"}));
}

TEST_F(RunLoopFixture, NestedTurnsReportTheirMode) {
    std::vector<std::string> modes;
    auto obs = loop.addTurnObserver(TurnPhase::TurnEnd, [&](std::string_view m) { modes.emplace_back(m); });
    loop.performOnNextTurn([&] {
        modes.push_back("outer:" + loop.currentMode());
        loop.processPending(EventTrackingRunLoopMode);  // a tracking loop inside an event
    }, DefaultRunLoopMode);
    loop.processPending(DefaultRunLoopMode);
    // The inner turn finishes first, so its end is reported before the outer one's. The outer turn
    // then still reports its own mode, which shows that nesting doesn't overwrite it.
    EXPECT_EQ(modes, (std::vector<std::string>{"outer:DefaultRunLoopMode", "EventTrackingRunLoopMode",
                                               "DefaultRunLoopMode"}));
    // Outside a turn the current mode is empty.
    EXPECT_EQ(loop.currentMode(), "");
}

TEST_F(RunLoopFixture, RepeatingTimerDoesNotFireInsideItsOwnCallback) {
    int count = 0;
    loop.scheduleTimer(1, true, [&](Timer&) {
        ++count;
        // This moves the clock from 101 to 106, well past the next interval. If the nested turn
        // could fire the same timer, its callback would start another nested turn, and so on
        // without end.
        clock->advance(5);
        loop.processPending();  // nested turn while the timer fires
    });
    clock->advance(1);
    loop.processPending();
    EXPECT_EQ(count, 1);
}

TEST_F(RunLoopFixture, PostToMainFromAnotherThreadWakesRunUntil) {
    std::atomic<bool> done{false};
    int wakeups = 0;
    loop.setWakeupHandler([&] { ++wakeups; });
    // The worker only posts; the block that sets `done` is run by the loop inside `runUntil`.
    std::thread worker([&] { loop.postToMain([&] { done = true; }); });
    EXPECT_TRUE(loop.runUntil([&] { return done.load(); }));
    // Joining before `wakeups` is read makes sure that a handler call made on the worker has
    // finished.
    worker.join();
    // The handler refers to a local variable, while the loop belongs to the fixture and outlives
    // this body.
    loop.setWakeupHandler(nullptr);
    EXPECT_GE(wakeups, 1);
}

TEST_F(RunLoopFixture, RunUntilWithManualClockReturnsWhenIdle) {
    // Nothing can happen without the test advancing time: runUntil gives up.
    loop.scheduleTimer(10, false, [&](Timer&) { log.push_back("t"); });
    EXPECT_FALSE(loop.runUntil([] { return false; }, DefaultRunLoopMode, 60, 0.01));
    EXPECT_TRUE(log.empty());
}

TEST_F(RunLoopFixture, SetFireDateMovesATimer) {
    auto t = loop.scheduleTimer(10, false, [&](Timer&) { log.push_back("t"); });
    // Moves the date from 110 to 101, so one second is enough.
    t->setFireDate(clock->now() + 1);
    clock->advance(1);
    loop.processPending();
    EXPECT_EQ(log, std::vector<std::string>{"t"});
}

TEST_F(RunLoopFixture, RemoveAllPendingDropsEverything) {
    auto t = loop.scheduleTimer(1, true, [&](Timer&) { log.push_back("t"); });
    loop.perform(&targetA, "p", {}, 0, [&] { log.push_back("p"); });
    loop.performOnNextTurn([&] { log.push_back("n"); });
    loop.performBeforeNextDisplay([&] { log.push_back("d"); });
    // Removal also invalidates the repeating timer, which the test can still query because `t`
    // keeps the object alive.
    loop.removeAllPending();
    clock->advance(5);
    loop.processPending();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(t->isValid());
}

TEST(RunLoopReal, SteadyClockRunOnceWaitsForTheTimer) {
    // A real clock and a zero-length timer: runOnce fires it without a sleep in the test.
    RunLoop loop;
    bool fired = false;
    loop.scheduleTimer(0, false, [&](Timer&) { fired = true; });
    // The predicate becomes true only through the timer's callback, so a true result means that it
    // fired.
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, DefaultRunLoopMode, 5));
}
