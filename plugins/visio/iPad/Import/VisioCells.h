#pragma once
// Reading Visio XML cells: a cell is a child element whose value is its
// character data. A missing element or empty text gives the default.

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include <locale.h>

#include "VisioXMLTree.h"

namespace visio {

// Logged for embedded data whose ForeignType the reader does not know.
inline constexpr const char* UnknownForeignTypeMessage =
    "This file contains an object with an unknown 'ForeignType', and therefore does not fit the "
    "Visio 2003 XML format.";

// The leading integer of the text (0 without one); saturates instead of overflowing.
inline std::int64_t leadingInteger(const std::string& text) {
    const char* s = text.c_str();
    // The usual form, digits after an optional minus, read in place; the
    // rest (leading space, a plus, overflow) as the C library reads it.
    if (!text.empty() && ((s[0] >= '0' && s[0] <= '9') || s[0] == '-')) {
        long long v = 0;
        if (std::from_chars(s, s + text.size(), v, 10).ec == std::errc()) return static_cast<std::int64_t>(v);
    }
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    return end == s ? 0 : static_cast<std::int64_t>(v);
}

// The plain decimal at the start of [s, end): an optional minus and at most
// 19 digits with at most one point among or before them, followed by no
// exponent and no hexadecimal mark, whose digits read as a whole number of
// at most 2^53. That number and the power of ten of the digits after the
// point are both doubles exactly, so their quotient rounds as the C library
// rounds the text. False (out untouched) for any other text.
inline bool plainDecimal(const char* s, const char* end, double& out) {
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    const char* p = s;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int count = 0, afterPoint = 0;
    bool point = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (++count > 19) return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (point) ++afterPoint;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (count == 0 || digits > (std::uint64_t(1) << 53)) return false;
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')) return false;
    const double v = static_cast<double>(digits) / powersOfTen[afterPoint];
    out = negative ? -v : v;
    return true;
}

// The leading number of the text (0 without one; not-a-number and infinities
// read 0), with a full stop for the decimal point whatever the locale.
inline double leadingDouble(const std::string& text) {
    const char* s = text.c_str();
    if (double v = 0; plainDecimal(s, s + text.size(), v)) return v;
    // The usual forms (an optional minus, digits, a point, an exponent) read
    // in place, rounded as the C library rounds; the rest (leading space, a
    // plus, hexadecimal, words, out of range) by the C library.
    if (!text.empty() && ((s[0] >= '0' && s[0] <= '9') || s[0] == '-' || s[0] == '.')) {
        double v = 0;
        const auto read = std::from_chars(s, s + text.size(), v);
        if (read.ec == std::errc() && *read.ptr != 'x' && *read.ptr != 'X') return std::isfinite(v) ? v : 0;
    }
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    double v = c ? ::strtod_l(s, &end, c) : std::strtod(s, &end);
    if (end == s || !std::isfinite(v)) return 0;
    return v;
}

inline const VisioXMLElement* child(const VisioXMLElement* element, std::string_view name) {
    return element ? element->firstChildNamed(name) : nullptr;
}

// The character data of a cell element ("" for none). A cell holds one run
// of text, which is answered where it stands; other contents are gathered
// into scratch.
inline const std::string& cellData(const VisioXMLElement* cell, std::string& scratch) {
    static const std::string none;
    if (!cell || cell->children().empty()) return none;
    if (const std::string* text = cell->onlyText()) return *text;
    scratch = VisioCharacterData(cell);
    return scratch;
}

// The text of the named child cell, empty when it is missing.
inline std::string cellText(const VisioXMLElement* section, std::string_view name) {
    std::string scratch;
    return cellData(child(section, name), scratch);
}

inline bool hasCell(const VisioXMLElement* section, std::string_view name) {
    std::string scratch;
    return !cellData(child(section, name), scratch).empty();
}

inline std::int64_t integerCell(const VisioXMLElement* section, std::string_view name, std::int64_t fallback = 0) {
    std::string scratch;
    const std::string& t = cellData(child(section, name), scratch);
    return t.empty() ? fallback : leadingInteger(t);
}

// A number cell: read in single precision, widened.
inline double numberCell(const VisioXMLElement* section, std::string_view name, double fallback = 0) {
    std::string scratch;
    const std::string& t = cellData(child(section, name), scratch);
    return t.empty() ? fallback : static_cast<double>(static_cast<float>(leadingDouble(t)));
}

// Inches to points at a drawing scale, rounded to five decimal places (half to even).
inline double inchesToPoints(double inches, double scale) {
    if (scale == 0 || !std::isfinite(scale)) scale = 1;
    double v = std::nearbyint(inches * 72.0 * 100000.0 / scale) / 100000.0;
    return std::isfinite(v) ? v : 0;
}

inline double lengthCell(const VisioXMLElement* section, std::string_view name, double scale = 1, double fallback = 0) {
    std::string scratch;
    const std::string& t = cellData(child(section, name), scratch);
    return t.empty() ? fallback : inchesToPoints(leadingDouble(t), scale);
}

}  // namespace visio
