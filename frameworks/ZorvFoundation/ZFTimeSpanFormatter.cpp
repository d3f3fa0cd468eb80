/*
 * Turns a duration into text by greedy division: it goes from months down to minutes, takes the
 * whole count of the current unit, and hands the remainder on to the next one.
 */
#include "ZFTimeSpanFormatter.h"

#include <cmath>
#include <cstdio>

std::string ZFTimeSpanFormatter::stringForSeconds(double seconds) const {
    if (!std::isfinite(seconds)) return {};
    std::string out;
    if (seconds < 0) out = "-", seconds = -seconds;
    struct Unit {
        double seconds;
        const char *shortName, *singular, *plural;
    };
    // Units that do not fit their configured hours (0 or negative) are left out.
    const Unit units[] = {
        {hoursPerMonth_ * 3600.0, "mo", "month", "months"}, {hoursPerWeek_ * 3600.0, "w", "week", "weeks"},
        {hoursPerDay_ * 3600.0, "d", "day", "days"},        {3600.0, "h", "hour", "hours"},
        {60.0, "m", "minute", "minutes"},
    };
    // Whole minutes; the remainder below a minute is rounded.
    double rest = std::round(seconds / 60.0) * 60.0;
    bool wrote = false;
    for (const Unit& u : units) {
        // Written as a negated comparison so that a NaN length is skipped too, as NaN fails >=.
        if (!(u.seconds >= 60.0) || !std::isfinite(u.seconds)) continue;
        // The small addend keeps a quotient just under a whole number from losing one. With 8-hour
        // days, 108000 s gives 3.75, so 3 days, and leaves 21600 s, or 6 hours.
        double count = std::floor(rest / u.seconds + 1e-9);
        if (count < 1) continue;
        rest -= count * u.seconds;
        if (wrote) out += ' ';
        char number[64];
        std::snprintf(number, sizeof number, "%.0f", count);
        out += number;
        if (verbose_) {
            out += ' ';
            out += count == 1 ? u.singular : u.plural;
        } else {
            out += u.shortName;
        }
        wrote = true;
    }
    if (!wrote) out += verbose_ ? "0 hours" : "0h";
    return out;
}
