#pragma once
// Whether a coordinate measured at one place and moved by an offset is the
// double a measurement at the moved place gives.

#include <cmath>

namespace exactmoves {

// Whether a + b is a double (no rounding): Knuth's two-sum error is zero.
inline bool sumIsExact(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return (a - (s - bb)) + (b - bb) == 0;
}

// Whether a coordinate made at one place, moved by d, is the coordinate made
// at the place d further. There it was rounded from k + x (k not depending
// on the place x), and would be from k + x + d: the same rounding moved by d
// when both lie strictly inside one binade (neither is a power of two) and d
// is an even number of its steps (so that ties round alike).
inline bool movesExactly(double p, double d) {
    if (d == 0) return true;
    if (!std::isnormal(p)) return false;
    const double q = p + d;
    if (!std::isnormal(q) || (p < 0) != (q < 0)) return false;
    const int e = std::ilogb(p);
    if (std::ilogb(q) != e) return false;
    const double low = std::ldexp(1.0, e);
    if (std::fabs(p) == low || std::fabs(q) == low) return false;
    return std::fmod(d, std::ldexp(1.0, e - 51)) == 0;
}

}  // namespace exactmoves
