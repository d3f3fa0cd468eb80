#pragma once
// Internal to the image encoders: pixel conversions they share.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/Image.h"
#include "foundation/Result.h"

namespace draw::detail {

inline fnd::Error encodeError(std::string description) {
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, std::move(description));
}

// An error when the bitmap cannot be encoded at all, else an empty error.
inline fnd::Error checkEncodable(const BitmapView& b, const char* format) {
    if (!b.isValid()) return encodeError(std::string("The image has no pixels to write as ") + format + ".");
    return fnd::Error();
}

inline double chosenDpi(double optionDpi, double bitmapDpi) {
    if (optionDpi > 0 && std::isfinite(optionDpi)) return optionDpi;
    if (bitmapDpi > 0 && std::isfinite(bitmapDpi)) return bitmapDpi;
    return 72.0;
}

// Straight-alpha components of a premultiplied ARGB word.
inline void unpremultiply(std::uint32_t p, std::uint8_t out[4]) {
    const unsigned a = p >> 24;
    if (a == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (a == 255) {
        out[0] = std::uint8_t(r); out[1] = std::uint8_t(g); out[2] = std::uint8_t(b); out[3] = 255;
        return;
    }
    auto un = [a](unsigned c) { unsigned v = (c * 255 + a / 2) / a; return std::uint8_t(v > 255 ? 255 : v); };
    out[0] = un(r); out[1] = un(g); out[2] = un(b); out[3] = std::uint8_t(a);
}

// The premultiplied word composited over an opaque background, as R G B.
inline void flatten(std::uint32_t p, const Rgba8& bg, std::uint8_t out[3]) {
    const unsigned a = p >> 24, ia = 255 - a;
    auto over = [ia](unsigned c, unsigned b) {
        const unsigned v = c + (b * ia + 127) / 255;
        return std::uint8_t(v > 255 ? 255 : v);
    };
    out[0] = over((p >> 16) & 0xFF, bg.r);
    out[1] = over((p >> 8) & 0xFF, bg.g);
    out[2] = over(p & 0xFF, bg.b);
}

// Whether the encoders write an alpha channel: the bitmap has one and the
// options do not ask for opaque output.
inline bool wantsAlpha(const BitmapView& b, bool opaque) { return !opaque && b.hasAlpha; }

}  // namespace draw::detail
