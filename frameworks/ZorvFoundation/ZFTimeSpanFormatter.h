#pragma once
// ZFTimeSpanFormatter: a duration in seconds written in work units, largest
// first: "1w 2d 3h 30m", or verbose "1 week 2 days 3 hours 30 minutes". A
// day, week and month hold the configured numbers of working hours.

#include <string>

class ZFTimeSpanFormatter {
public:
    void setHoursPerDay(float hours) { hoursPerDay_ = hours; }
    void setHoursPerWeek(float hours) { hoursPerWeek_ = hours; }
    void setHoursPerMonth(float hours) { hoursPerMonth_ = hours; }
    void setUseVerboseFormat(bool verbose) { verbose_ = verbose; }
    float hoursPerDay() const { return hoursPerDay_; }
    float hoursPerWeek() const { return hoursPerWeek_; }
    float hoursPerMonth() const { return hoursPerMonth_; }

    // "0h" (verbose "0 hours") for zero; a negative span starts with "-";
    // a value that is not finite gives "".
    std::string stringForSeconds(double seconds) const;

private:
    float hoursPerDay_ = 8, hoursPerWeek_ = 40, hoursPerMonth_ = 160;
    bool verbose_ = false;
};
