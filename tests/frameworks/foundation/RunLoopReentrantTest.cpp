// Discarded work whose captured objects call back into the loop while they
// are destroyed (as a window controller's destructor cancels its requests).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"

using namespace fnd;

namespace {

// Two objects that lend their addresses as perform targets; their values are never read.
int targetA, targetB;

// Calls back into the loop from its destructor.
struct Reentrant {
    Reentrant(RunLoop* l, std::vector<std::string>* g, std::string n) : loop(l), log(g), name(std::move(n)) {}
    Reentrant(const Reentrant&) = delete;
    RunLoop* loop;
    std::vector<std::string>* log;
    std::string name;
    // Runs while the loop is discarding whatever held this object, so the loop is re-entered
    // halfway through its own clean-up. The queued lambdas copy the log pointer with `[log = log]`
    // instead of capturing `this`, which would dangle by the time they run.
    ~Reentrant() {
        loop->cancelPreviousPerformRequests(&targetB);
        loop->performOnNextTurn([log = log] { log->push_back("late"); });
        loop->perform(&targetA, "late", {}, 0, [log = log] { log->push_back("late perform"); });
        loop->scheduleTimer(0, false, [log = log](Timer&) { log->push_back("late timer"); });
        loop->postToMain([log = log] { log->push_back("late post"); });
        log->push_back("destroyed " + name);
    }
};

struct Fixture : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100);
    std::vector<std::string> log;  // outlives the loop
    RunLoop loop{clock};

    std::shared_ptr<Reentrant> make(std::string name) {
        return std::make_shared<Reentrant>(&loop, &log, std::move(name));
    }
};

}  // namespace

TEST_F(Fixture, RemoveAllPendingSurvivesDestructorsThatQueueWork) {
    // Four rounds leave several entries in each queue, so destroying one entry changes queues that
    // still hold others.
    for (int i = 0; i < 4; ++i) {
        loop.perform(&targetB, "p", {}, 1, [r = make("perform")] {});
        loop.performOnNextTurn([r = make("next")] {});
        loop.performBeforeNextDisplay([r = make("display")] {});
        loop.scheduleTimer(5, true, [r = make("timer")](Timer&) {});
        loop.postToMain([r = make("post")] {});
    }
    loop.removeAllPending();
    EXPECT_EQ(std::count(log.begin(), log.end(), "destroyed next"), 4);
    EXPECT_EQ(std::count(log.begin(), log.end(), "destroyed post"), 4);
    // The destructors queue new work during the removal, some of it due at once. That work has to
    // be gone too, or the loop would still report something ready.
    EXPECT_FALSE(loop.hasReadyWork());
    EXPECT_FALSE(loop.nextFireDate().has_value());
    log.clear();
    // Ten seconds is past the 1 second performs and the 5 second timers, so a leftover entry would
    // write to the log in one of the two turns. The `log.front()` message is evaluated only when
    // the check fails.
    clock->advance(10);
    loop.processPending();
    loop.processPending();
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(Fixture, CancellingAPerformWhoseDestructorCancelsOthers) {
    // Destroying the cancelled call's state cancels targetB's calls too.
    loop.perform(&targetA, "a", {}, 1, [r = make("a")] {});
    loop.perform(&targetB, "b", {}, 1, [this] { log.push_back("b ran"); });
    loop.perform(&targetB, "b2", {}, 1, [this] { log.push_back("b2 ran"); });
    // The cancelled closure owns the last reference to its `Reentrant`, whose destructor drops "b"
    // and "b2" and queues "late" on `targetA`. The selector "late" doesn't match "a", so that new
    // call survives and runs once below.
    loop.cancelPreviousPerformRequests(&targetA, "a", {});
    EXPECT_FALSE(loop.hasPendingPerform(&targetA, "a", {}));
    EXPECT_FALSE(loop.hasPendingPerform(&targetB, "b", {}));
    clock->advance(2);
    loop.processPending();
    EXPECT_EQ(std::count(log.begin(), log.end(), "b ran"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "late perform"), 1);
}

TEST_F(Fixture, RemovingAnObserverWhoseStateRemovesAnother) {
    // The first observer's state owns the second observer's token.
    struct Holder {
        ObserverToken token;
    };
    int calls = 0;
    auto holder = std::make_shared<Holder>();
    holder->token = loop.addTurnObserver(TurnPhase::TurnEnd, [&](std::string_view) { ++calls; });
    // Moving `holder` makes this closure its sole owner, so removing the first observer also
    // destroys the second one's token.
    auto first = loop.addTurnObserver(TurnPhase::TurnEnd, [h = std::move(holder)](std::string_view) {});
    auto third = loop.addTurnObserver(TurnPhase::TurnEnd, [&](std::string_view) { calls += 10; });
    first.reset();
    loop.processPending();
    // The second observer adds 1 and the third adds 10: 11 would mean that the second was still
    // called, 0 that the third was lost.
    EXPECT_EQ(calls, 10);
}
