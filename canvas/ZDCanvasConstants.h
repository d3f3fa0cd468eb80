#pragma once
// The canvas's exact numbers and rounding rules, kept in one place so that
// drawing, zooming and the rulers agree to the last bit.

#include <cmath>
#include <cstdio>

// Zoom limits. The smallest zoom is 0.05 held in single precision, so its
// double value is 0.05000000074505806.
extern const float ZDMinZoom;
extern const double ZDMaxZoom;  // 64.0

namespace zdcanvas {

// The alpha of the selection highlights and of the highlight colours: 0.6
// in single precision.
inline constexpr double kHighlightAlpha = static_cast<double>(0.6f);

// ln 2 as the single-precision constant 0.6931471824645996 (zoom steps of
// the wheel and gestures are powers of two through it).
inline constexpr double kLn2 = static_cast<double>(0.693147182464599609375f);

// Plain rounding: halves go away from zero (ruler lines, zoom percentages).
inline double roundHalfAwayFromZero(double v) { return std::round(v); }

// Banker's rounding: halves go to the even neighbour (script sizes, pixel
// and point snapping).
inline double roundTiesToEven(double v) {
    const double r = std::round(v);
    if (std::fabs(v - std::trunc(v)) == 0.5 && std::fmod(r, 2.0) != 0) return r - std::copysign(1.0, v);
    return r;
}

// A zoom rounded to two decimal places as a decimal number: written with six
// decimals ("%f"), then rounded at the second, halves away from zero, so
// that 1.005 becomes 1.01 (binary arithmetic would make it 1.00).
inline double roundZoomToHundredths(double zoom) {
    if (!std::isfinite(zoom)) return zoom;
    char text[64];
    std::snprintf(text, sizeof text, "%f", std::fabs(zoom));
    long long whole = 0, micro = 0;
    const char* p = text;
    for (; *p && *p != '.'; ++p) whole = whole * 10 + (*p - '0');
    int digits = 0;
    if (*p == '.')
        for (++p; *p && digits < 6; ++p, ++digits) micro = micro * 10 + (*p - '0');
    for (; digits < 6; ++digits) micro *= 10;
    const long long hundredths = (whole * 1000000 + micro + 5000) / 10000;
    return std::copysign(static_cast<double>(hundredths) / 100, zoom);
}

}  // namespace zdcanvas
