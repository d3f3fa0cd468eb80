/*
 * Converts numbers to display text and typed text back to numbers. Both directions use the same
 * suffix and nil symbol, so text the formatter produced can be typed back in. Parsing strips the
 * decoration first, then reads the number, then checks it against the whole-number rule and the
 * limits, and writes to the caller's value only on success.
 */
#include "kit/Formatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>

namespace kit {

std::string formatShortestDouble(double d) {
    // Also catches negative zero, which compares equal to 0 and would otherwise come out as "-0".
    if (d == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

void NumberFormatter::setMinimumFractionDigits(int n) {
    minFraction_ = std::clamp(n, 0, 15);
    // The two limits push each other so that minimum <= maximum holds: a minimum of 5 set against
    // a maximum of 3 makes both 5.
    maxFraction_ = std::max(maxFraction_, minFraction_);
}
void NumberFormatter::setMaximumFractionDigits(int n) {
    maxFraction_ = std::clamp(n, 0, 15);
    minFraction_ = std::min(minFraction_, maxFraction_);
}

std::string NumberFormatter::stringForObjectValue(const fnd::Value& value) const {
    if (!value.isNumber()) {
        if (value.isString()) return value.stringValue();
        return nil_;
    }
    double d = value.realValue();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", maxFraction_, d);
    std::string s = buf;
    // Drop trailing zeros down to the minimum number of fraction digits.
    if (auto dot = s.find('.'); dot != std::string::npos) {
        // With three digits, 2.5 prints as "2.500"; a minimum of 0 trims it to "2.5", a minimum of
        // 2 to "2.50".
        std::size_t keep = dot + 1 + std::size_t(minFraction_);
        while (s.size() > keep && s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s + suffix_;
}

bool NumberFormatter::getObjectValue(fnd::Value& value, const std::string& string, std::string* error) const {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::string t = string;
    auto trim = [](std::string& x) {
        while (!x.empty() && std::isspace(static_cast<unsigned char>(x.front()))) x.erase(x.begin());
        while (!x.empty() && std::isspace(static_cast<unsigned char>(x.back()))) x.pop_back();
    };
    trim(t);
    if (!suffix_.empty()) {
        std::string sfx = suffix_;
        // The suffix is compared without its outer spaces, so " pt" accepts both "12 pt" and
        // "12pt".
        trim(sfx);
        if (!sfx.empty() && t.size() >= sfx.size() && t.compare(t.size() - sfx.size(), sfx.size(), sfx) == 0) {
            t.erase(t.size() - sfx.size());
            trim(t);
        }
    }
    if (t.empty() || (!nil_.empty() && t == nil_)) {
        if (!nil_.empty()) {
            value = fnd::Value();
            return true;
        }
        return fail("Invalid number");
    }
    // from_chars does not accept a leading plus sign.
    if (!t.empty() && t.front() == '+') t.erase(t.begin());
    double d = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    // The number must use up the whole text, so "12abc" fails; "inf" and "nan" do parse and are
    // refused by isfinite.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(d)) return fail("Invalid number");
    if (!allowsFloats_ && d != std::floor(d)) return fail("Invalid number: whole numbers only");
    if (minimum_ && d < *minimum_) return fail("Too small: the minimum is " + stringForObjectValue(*minimum_));
    if (maximum_ && d > *maximum_) return fail("Too large: the maximum is " + stringForObjectValue(*maximum_));
    if (!allowsFloats_) value = fnd::Value(static_cast<long long>(d));
    else value = fnd::Value(d);
    return true;
}

}  // namespace kit
