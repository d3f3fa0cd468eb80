// The bands of rows a pass writes on several threads: every band run once
// and done before the call returns, whoever runs it, and the threads that
// run them kept from one pass to the next.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "canvas/RowBands.h"

namespace {

using canvasdraw::RowBand;

std::vector<RowBand> bandsOf(int rows, int count) {
    std::vector<RowBand> bands;
    const int step = (rows + count - 1) / count;
    for (int y = 0; y < rows; y += step) bands.push_back({y, std::min(rows, y + step)});
    return bands;
}

// Each row's count of runs; every row of every band once, or the call is wrong.
struct Rows {
    explicit Rows(int n) : runs(static_cast<std::size_t>(n)) {}
    std::vector<std::atomic<int>> runs;
    void band(const RowBand& b) {
        for (int y = b.y0; y < b.y1; ++y) runs[static_cast<std::size_t>(y)].fetch_add(1);
        // Long enough that the other bands run meanwhile.
        volatile double x = 0;
        for (int i = 0; i < 20000; ++i) x = x + i;
    }
    int wrongRows() const {
        int wrong = 0;
        for (const auto& r : runs) wrong += r.load() != 1;
        return wrong;
    }
};

TEST(RowBands, EveryBandRunsOnceAndIsDoneBeforeTheCallReturns) {
    struct Case {
        const char* name;
        int bands;
        bool meanwhile;
        bool nestedInMeanwhile;  // another call's bands while the kept threads run these
        bool nestedInBand;       // a call from within a band
    } cases[] = {
        {"one band", 1, false, false, false},
        {"one band, meanwhile", 1, true, false, false},
        {"two bands", 2, false, false, false},
        {"four bands", 4, false, false, false},
        {"four bands, meanwhile", 4, true, false, false},
        {"more bands than threads", 9, false, false, false},
        {"a call within meanwhile", 4, true, true, false},
        {"a call within each band", 4, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 20; ++round) {
            Rows rows(400), inner(400 * c.bands);
            std::atomic<int> meanwhileRuns{0};
            const auto bands = bandsOf(400, c.bands);
            std::function<void()> meanwhile;
            if (c.meanwhile)
                meanwhile = [&] {
                    ++meanwhileRuns;
                    if (c.nestedInMeanwhile)
                        canvasdraw::inRowBands(bandsOf(400, 4), [&](const RowBand& b) { inner.band(b); });
                };
            canvasdraw::inRowBands(
                bands,
                [&](const RowBand& b) {
                    rows.band(b);
                    if (c.nestedInBand) {
                        // Rows of their own for each outer band.
                        const int base = 400 * (b.y0 * c.bands / 400);
                        std::vector<RowBand> within = bandsOf(400, 4);
                        for (RowBand& w : within) w = {w.y0 + base, w.y1 + base};
                        canvasdraw::inRowBands(within, [&](const RowBand& w) { inner.band(w); });
                    }
                },
                meanwhile);
            EXPECT_EQ(rows.wrongRows(), 0);
            EXPECT_EQ(meanwhileRuns.load(), c.meanwhile ? 1 : 0);
            // The call within meanwhile writes the first 400 rows of its own.
            if (c.nestedInMeanwhile) {
                EXPECT_EQ(inner.wrongRows(), 400 * c.bands - 400);
            }
            if (c.nestedInBand) {
                EXPECT_EQ(inner.wrongRows(), 0);
            }
        }
    }
}

TEST(RowBands, CallsFromSeveralThreadsAtOnceEachGetTheirBands) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 30; ++round) {
                Rows rows(256);
                canvasdraw::inRowBands(bandsOf(256, 4), [&](const RowBand& b) { rows.band(b); });
                wrong += rows.wrongRows();
            }
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(RowBands, ThePassesShareTheThreadsThatRunTheirBands) {
    // A thread's first band marks it: a thread started for each pass would
    // mark itself anew every pass.
    static std::atomic<int> threadsSeen{0};
    thread_local bool seen = false;
    auto mark = [] {
        if (!seen) {
            seen = true;
            ++threadsSeen;
        }
    };
    mark();  // this thread
    const int before = threadsSeen.load();
    for (int pass = 0; pass < 40; ++pass) {
        Rows rows(256);
        canvasdraw::inRowBands(bandsOf(256, 4), [&](const RowBand& b) {
            mark();
            rows.band(b);
        });
        ASSERT_EQ(rows.wrongRows(), 0);
    }
    // At most the four kept threads besides this one.
    EXPECT_LE(threadsSeen.load() - before, 4);
}

}  // namespace
