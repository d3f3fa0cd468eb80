#pragma once
// Pixel fixtures shared by the image tests.

#include <cstdint>
#include <functional>
#include <vector>

#include "draw/Image.h"
#include "draw/ImageDecoders.h"

namespace draw::test {

// Premultiplied ARGB pixels owned by the fixture, with a view onto them.
struct TestBitmap {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    double dpi = 72;
    bool hasAlpha = true;

    TestBitmap(int w, int h, const std::function<Rgba8(int, int)>& color) : width(w), height(h), pixels(std::size_t(w) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba8 c = color(x, y);
                pixels[std::size_t(y) * w + x] = detail::premultiply(c.r, c.g, c.b, c.a);
            }
    }
    BitmapView view() const {
        BitmapView v;
        v.width = width;
        v.height = height;
        v.stride = width * 4;
        v.data = reinterpret_cast<const std::uint8_t*>(pixels.data());
        v.dpiX = v.dpiY = dpi;
        v.hasAlpha = hasAlpha;
        return v;
    }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A smooth, photograph-like picture: gradients with a little texture.
inline TestBitmap photoLike(int w = 96, int h = 64) {
    return TestBitmap(w, h, [w, h](int x, int y) {
        const unsigned noise = (unsigned(x * 7919 + y * 104729) % 17);
        return Rgba8{std::uint8_t(x * 255 / (w - 1)), std::uint8_t(y * 255 / (h - 1)),
                     std::uint8_t((x + y) * 127 / (w + h) + noise), 255};
    });
}

// Flat regions plus an alpha ramp and a fully transparent band: the pixels a
// diagram export holds.
inline TestBitmap diagramLike(int w = 40, int h = 30) {
    return TestBitmap(w, h, [w](int x, int y) -> Rgba8 {
        if (y < 10) return x < w / 2 ? Rgba8{200, 30, 40, 255} : Rgba8{20, 120, 220, 255};
        if (y < 20) return Rgba8{10, 200, 90, std::uint8_t(x * 255 / (w - 1))};
        return Rgba8{0, 0, 0, 0};
    });
}

inline double meanAbsoluteError(const BitmapView& a, const BitmapView& b) {
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgba8 p = a.colorAt(x, y), q = b.colorAt(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / (3.0 * a.width * a.height);
}

}  // namespace draw::test
