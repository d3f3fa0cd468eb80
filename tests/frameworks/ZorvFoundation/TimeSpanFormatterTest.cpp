// Durations in work units, short and verbose.

#include <gtest/gtest.h>

#include <cmath>

#include "ZorvFoundation/ZFTimeSpanFormatter.h"

// With 8 hours a day, 40 hours make a week and 160 hours a month, that is 5 days and 20 days. So
// 41 hours and 120 seconds split into 40 h, 1 h and 2 min.
TEST(TimeSpanFormatter, Table) {
    struct Case {
        double seconds;
        bool verbose;
        float hoursPerDay;
        const char* expected;
    } cases[] = {
        {0, false, 8, "0h"},          {0, true, 8, "0 hours"},
        {3600, false, 8, "1h"},       {5400, false, 8, "1h 30m"},
        {8 * 3600, false, 8, "1d"},   {9 * 3600, true, 8, "1 day 1 hour"},
        {40 * 3600, false, 8, "1w"},  {41 * 3600 + 120, true, 8, "1 week 1 hour 2 minutes"},
        {160 * 3600, false, 8, "1mo"}, {-3600, false, 8, "-1h"},
        {6 * 3600, false, 6, "1d"},   {6 * 3600, false, 0 /* no days */, "6h"},
        {29, false, 8, "0h"},         {NAN, false, 8, ""},
    };
    // With zero hours per day there is no day unit and 6 hours stay "6h". A span of 29 seconds
    // shows as "0h", and NaN gives an empty string.
    for (const auto& c : cases) {
        ZFTimeSpanFormatter f;
        f.setUseVerboseFormat(c.verbose);
        f.setHoursPerDay(c.hoursPerDay);
        EXPECT_EQ(f.stringForSeconds(c.seconds), c.expected) << c.seconds;
    }
}
