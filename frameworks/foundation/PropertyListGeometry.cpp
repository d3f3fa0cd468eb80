// Geometry strings ("{x, y}", "{w, h}", "{{x, y}, {w, h}}"), the shortest
// round-trip form of reals, and XML date strings.

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/PropertyList.h"
#include "foundation/PropertyListSupport.h"

namespace fnd {

// Turns reals, points, sizes, rects and dates into property list text and reads all but plain
// reals back. The string makers nest: a rect is braced from a point and a size, which are braced
// from two formatted reals. The geometry readers run one scanner over the text, and the date code
// converts between calendar dates and day counts, counting from 1970 in UTC. The readers return
// false on malformed input and set their output only once the whole string has been accepted.
std::string formatReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    if (d == 0) d = 0;  // "-0" reads back as 0 anyway; write the plain form
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

namespace {
std::string braced(std::string_view a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + b.size() + 4);
    s += '{';
    s += a;
    s += ", ";
    s += b;
    s += '}';
    return s;
}
}  // namespace

std::string stringFromPoint(PointValue p) { return braced(formatReal(p.x), formatReal(p.y)); }
std::string stringFromSize(SizeValue s) { return braced(formatReal(s.width), formatReal(s.height)); }
std::string stringFromRect(RectValue r) { return braced(stringFromPoint(r.origin), stringFromSize(r.size)); }

namespace {

// A cursor over the text: each step skips leading white space and moves i forward, and nothing
// moves it back. After a false return the position is of no use, so callers give up at once.
struct GeometryScanner {
    std::string_view s;
    std::size_t i = 0;

    void skipSpace() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    bool expect(char c) {
        skipSpace();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Takes everything up to the next comma or brace as the number, so junk such as "1x" reaches
    // parseReal whole instead of being cut short. Values that parse but are not finite are
    // refused.
    bool number(double& out) {
        skipSpace();
        std::size_t start = i;
        while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != '{') ++i;
        return plist::parseReal(s.substr(start, i - start), out) && std::isfinite(out);
    }
    // The && chain fixes the order of reading and stops at the first mismatch. In "{1, 2}" it
    // takes the brace, 1, the comma, 2 and the closing brace.
    bool pair(double& a, double& b) { return expect('{') && number(a) && expect(',') && number(b) && expect('}'); }
    bool atEnd() {
        skipSpace();
        return i == s.size();
    }
};

}  // namespace

bool pointFromString(std::string_view s, PointValue& out) {
    GeometryScanner sc{s};
    PointValue p;
    // atEnd() refuses trailing text, so "{1, 2} x" fails, while white space at the end is fine.
    if (!sc.pair(p.x, p.y) || !sc.atEnd()) return false;
    out = p;
    return true;
}

bool sizeFromString(std::string_view s, SizeValue& out) {
    GeometryScanner sc{s};
    SizeValue v;
    if (!sc.pair(v.width, v.height) || !sc.atEnd()) return false;
    out = v;
    return true;
}

bool rectFromString(std::string_view s, RectValue& out) {
    GeometryScanner sc{s};
    RectValue r;
    // The outer braces and the middle comma are read here, and pair() takes each inner group with
    // its own braces.
    if (!sc.expect('{') || !sc.pair(r.origin.x, r.origin.y) || !sc.expect(',') ||
        !sc.pair(r.size.width, r.size.height) || !sc.expect('}') || !sc.atEnd())
        return false;
    out = r;
    return true;
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down. Year -1
    // gives era -1 and yoe 399, keeping yoe within 0 to 399.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day within the March-based year: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5
    // = 306.
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01, era is 4 and doe 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. For day 0, doe is 135080 and (135080 - 92 +
    // 3 - 0) / 365 = 369, which makes the March-based year 1969.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the calendar year they belong to, undoing the shift in
    // daysFromCivil.
    y += m <= 2;
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table unchecked.
unsigned daysInMonth(std::int64_t y, unsigned m) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

// Whole seconds, as XML property lists store dates; the time is rounded down.
std::string xmlDateString(Date date) {
    // The dates the reader takes: years -9999 to 9999. Others are written as
    // the nearest of those, not as some unrelated date.
    static const double earliest = static_cast<double>(daysFromCivil(-9999, 1, 1) * 86400);
    static const double latest = static_cast<double>(daysFromCivil(9999, 12, 31) * 86400 + 86399);
    double t = std::floor(date.unixTime());
    // NaN must go before the clamp, which would let it through to an integer cast that has no
    // defined result.
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, earliest, latest);
    auto secs = static_cast<std::int64_t>(t);
    // Rounds the day down for times before 1970 so that rem stays within 0 to 86399. For secs =
    // -1, days is -1 and rem 86399, giving 23:59:59 on 1969-12-31.
    std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    std::int64_t rem = secs - days * 86400;
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[48];
    // A year before 0 is a minus sign and four digits ("-0042").
    std::snprintf(buf, sizeof buf, "%s%04lld-%02u-%02uT%02d:%02d:%02dZ", y < 0 ? "-" : "", static_cast<long long>(y < 0 ? -y : y), m, d,
                  static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60));
    return buf;
}

bool dateFromXMLString(std::string_view str, Date& out) {
    std::string_view s = plist::trim(str);
    std::size_t i = 0;
    // Reads exactly n digits, and moves i only when all of them are there.
    auto digits = [&](std::size_t n, std::int64_t& v) {
        if (i + n > s.size()) return false;
        v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            char c = s[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i += n;
        return true;
    };
    auto lit = [&](char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    bool negativeYear = lit('-');
    std::int64_t y, mo, d, h, mi, se;
    if (!digits(4, y)) return false;
    if (negativeYear) y = -y;
    if (!lit('-') || !digits(2, mo) || !lit('-') || !digits(2, d) || !lit('T') || !digits(2, h) || !lit(':') ||
        !digits(2, mi) || !lit(':') || !digits(2, se))
        return false;
    // The month is tested before daysInMonth uses it as an index. A seconds value of 60 and an
    // hour of 24 are refused.
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, static_cast<unsigned>(mo)) || h > 23 || mi > 59 || se > 59)
        return false;
    double fraction = 0;
    if (lit('.')) {
        std::size_t start = i;
        double scale = 0.1;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            fraction += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) return false;
    }
    std::int64_t offset = 0;
    if (lit('Z')) {
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int sign = s[i] == '-' ? -1 : 1;
        ++i;
        std::int64_t oh, om;
        if (!digits(2, oh)) return false;
        // The result is ignored on purpose: the colon is optional, so "+05:30" and "+0530" both
        // read as 19800 seconds.
        lit(':');
        if (!digits(2, om) || oh > 23 || om > 59) return false;
        offset = sign * (oh * 3600 + om * 60);
    } else {
        return false;
    }
    if (i != s.size()) return false;
    // Local time minus its offset is UTC: 12:00:00+02:00 becomes 10:00:00. The fraction is added
    // last and runs forward even before 1970, so 1969-12-31T23:59:59.5Z is -0.5.
    std::int64_t unix = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 +
                        mi * 60 + se - offset;
    out = Date::fromUnixTime(static_cast<double>(unix) + fraction);
    return true;
}

}  // namespace fnd
