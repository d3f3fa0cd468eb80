// Run-loop timers on Qt's real event loop and the real clock: the
// application runs as the program does (Application::run) until a timer
// terminates it. Each test is bounded by a Qt timer of its own that ends the
// loop after a few seconds and fails the test.
//
// Lateness bound: a timer may fire at most 50 ms after its date, plus the
// worst lateness a plain sleeping thread saw meanwhile (a machine so loaded
// that the process is not scheduled delays every program alike). A frame is
// 17 ms at 60 Hz; the rest is room for tests running in parallel. A timer
// that is not woken for at all is late by seconds.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/QtBridge.h"

using namespace kit;

namespace {

constexpr double Lateness = 0.050;  // seconds
constexpr double Bound = 5.0;       // seconds of real time before a test gives up
constexpr int GuardSlot = 9;        // the driver uses slot 0

// A thread that sleeps 2 ms at a time and records how much later than asked
// it woke: what the machine's load alone does to any waiting program.
class StarvationMonitor {
public:
    StarvationMonitor() {
        thread_ = std::thread([this] {
            using namespace std::chrono;
            constexpr auto nap = milliseconds(2);
            while (!stop_) {
                const auto before = steady_clock::now();
                std::this_thread::sleep_for(nap);
                const double late = duration<double>(steady_clock::now() - before - nap).count();
                if (late > worst_) worst_ = late;
                if (late > 0.001) lost_ = lost_ + late;
            }
        });
    }
    ~StarvationMonitor() {
        stop_ = true;
        thread_.join();
    }
    double worst() const { return worst_; }  // seconds of the latest wake-up
    double lost() const { return lost_; }    // seconds of wake-ups later than 1 ms, summed

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> worst_{0}, lost_{0};
    std::thread thread_;
};

class RealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        start = fnd::RunLoop::main().now();
        monitor = std::make_unique<StarvationMonitor>();
    }
    void TearDown() override {
        monitor.reset();
        qtbridge::scheduleTimer(GuardSlot, 3600, [] {});
        KitTest::TearDown();
    }
    double lateness() const { return Lateness + monitor->worst(); }
    double elapsed() const { return fnd::RunLoop::main().now() - start; }

    // Runs the application until it terminates or the bound is reached.
    void runApplication() {
        qtbridge::scheduleTimer(GuardSlot, Bound, [this] {
            timedOut = true;
            qtbridge::quitQt();
        });
        app->run({});
        EXPECT_FALSE(timedOut) << "the run loop stalled: the program did not end within " << Bound << " s";
    }

    // Records when something scheduled for `due` seconds after the start ran.
    struct Firing {
        std::string what;
        double due, at;
    };
    void record(const std::string& what, double due) { firings.push_back({what, due, elapsed()}); }
    void expectOnTime() {
        for (const auto& f : firings) {
            EXPECT_GE(f.at, f.due - 1e-6) << f.what << " fired early";
            EXPECT_LE(f.at, f.due + lateness()) << f.what << " fired " << (f.at - f.due) * 1000 << " ms late";
        }
    }

    double start = 0;
    bool timedOut = false;
    std::vector<Firing> firings;
    std::unique_ptr<StarvationMonitor> monitor;
};

TEST_F(RealLoop, TimersAndADelayedPerformFireOnTimeAndTheProgramEnds) {
    auto& loop = fnd::RunLoop::main();
    const double dates[] = {0.040, 0.110, 0.230};
    for (int i = 0; i < 3; ++i)
        loop.scheduleTimer(dates[i], false, [this, i, d = dates[i]](fnd::Timer&) { record("one-shot " + std::to_string(i), d); });
    int ticks = 0;
    loop.scheduleTimer(0.030, true, [this, &ticks](fnd::Timer& t) {
        ++ticks;
        record("repeating tick " + std::to_string(ticks), 0.030 * ticks);
        if (ticks == 6) t.invalidate();
    });
    int token = 0;
    loop.perform(&token, "later:", nullptr, 0.170, [this] { record("delayed perform", 0.170); });
    loop.scheduleTimer(0.300, false, [this](fnd::Timer&) { app->terminate(nullptr); });

    runApplication();

    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(firings.size(), 3u + 6u + 1u);
    expectOnTime();
    EXPECT_TRUE(app->hasTerminated());
}

// A timer that fires while a nested loop waits (a tracking loop, a modal
// session) is run by that loop; the timers due after it returns are still
// woken for by Qt's loop.
TEST_F(RealLoop, TimersAfterANestedLoopStillFire) {
    auto& loop = fnd::RunLoop::main();
    bool nestedReturned = false;
    loop.scheduleTimer(0.030, false, [&](fnd::Timer&) {
        // Waits 100 ms for an event that never comes.
        auto e = app->nextEventMatchingMask(EventMasks::Any, loop.now() + 0.100, fnd::DefaultRunLoopMode, true);
        EXPECT_FALSE(e.has_value());
        nestedReturned = true;
    });
    loop.scheduleTimer(0.060, false, [this](fnd::Timer&) { record("inside the nested loop", 0.060); });
    loop.scheduleTimer(0.200, false, [this, &nestedReturned](fnd::Timer&) {
        EXPECT_TRUE(nestedReturned);
        record("after the nested loop", 0.200);
        app->terminate(nullptr);
    });

    runApplication();

    ASSERT_EQ(firings.size(), 2u);
    expectOnTime();
}

// A timer removed or moved later leaves the wake-up armed for its old date:
// the pass then finds nothing due and must arm again for the next one.
TEST_F(RealLoop, RemovedAndMovedTimersLeaveTheOthersOnTime) {
    auto& loop = fnd::RunLoop::main();
    bool removedFired = false, movedEarly = false;
    std::shared_ptr<fnd::Timer> removed, moved;
    int token = 0;
    // Scheduled first, so it comes first however long the scheduling below takes.
    loop.scheduleTimer(0.010, false, [&](fnd::Timer&) {
        removed->invalidate();
        moved->setFireDate(start + 0.150);
        loop.cancelPreviousPerformRequests(&token);
    });
    removed = loop.scheduleTimer(0.050, false, [&](fnd::Timer&) { removedFired = true; });
    moved = loop.scheduleTimer(0.040, false, [&](fnd::Timer&) {
        if (elapsed() < 0.150) movedEarly = true;
        record("moved timer", 0.150);
    });
    loop.perform(&token, "cancelled:", nullptr, 0.045, [&] { removedFired = true; });
    loop.scheduleTimer(0.220, false, [this](fnd::Timer&) {
        record("last timer", 0.220);
        app->terminate(nullptr);
    });

    runApplication();

    EXPECT_FALSE(removedFired);
    EXPECT_FALSE(movedEarly);
    ASSERT_EQ(firings.size(), 2u);
    expectOnTime();
}

// Several repeating timers of short, unrelated intervals keep firing: none
// stalls the others.
TEST_F(RealLoop, FiveRepeatingTimersKeepFiring) {
    auto& loop = fnd::RunLoop::main();
    const double intervals[] = {0.007, 0.011, 0.013, 0.017, 0.019};
    constexpr double Span = 0.400;
    std::vector<int> counts(5, 0);
    std::vector<double> worst(5, 0);
    for (int i = 0; i < 5; ++i)
        loop.scheduleTimer(intervals[i], true, [&, i](fnd::Timer& t) {
            ++counts[i];
            // Lateness against this firing's own date (missed dates are skipped).
            worst[i] = std::max(worst[i], loop.now() - (t.fireDate() - t.interval()));
        });
    loop.scheduleTimer(Span, false, [this](fnd::Timer&) { app->terminate(nullptr); });

    runApplication();

    for (int i = 0; i < 5; ++i) {
        // A loaded machine may skip a few dates (and those of the time the
        // process was not scheduled); a stalled timer stops for good.
        const int expected = int(std::max(0.0, Span - monitor->lost()) / intervals[i]);
        EXPECT_GE(counts[i], expected * 2 / 3) << "timer every " << intervals[i] * 1000 << " ms";
        EXPECT_LE(worst[i], lateness()) << "timer every " << intervals[i] * 1000 << " ms";
    }
}

}  // namespace
