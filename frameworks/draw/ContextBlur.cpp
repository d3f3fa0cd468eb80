// Three box-blur passes per axis approximate a gaussian closely (the
// central limit theorem) at a cost independent of the radius: each pass is
// a running sum.

#include "draw/ContextBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace draw::detail {

namespace {

constexpr int Passes = 3;

// Box widths whose three passes give the variance of a gaussian of sigma.
void boxSizesForGaussian(double sigma, int sizes[Passes]) {
    const double wIdeal = std::sqrt(12.0 * sigma * sigma / Passes + 1.0);
    int wl = static_cast<int>(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    if (wl < 1) wl = 1;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - Passes * wl * wl - 4.0 * Passes * wl - 3.0 * Passes) /
                          (-4.0 * wl - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    for (int i = 0; i < Passes; ++i) sizes[i] = i < m ? wl : wu;
}

// One horizontal box pass of radius r over every row: src -> dst.
void boxRows(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int stride, int r) {
    const int span = 2 * r + 1;
    // Fixed-point reciprocal: sum * recip >> 24 == round(sum / span).
    const std::uint32_t recip = static_cast<std::uint32_t>((1u << 24) / span);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = src + static_cast<std::size_t>(y) * stride;
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * stride;
        std::uint32_t sum = 0;
        for (int x = 0; x < std::min(r, width); ++x) sum += in[x];
        for (int x = 0; x < width; ++x) {
            const int add = x + r;
            const int sub = x - r - 1;
            if (add < width) sum += in[add];
            if (sub >= 0) sum -= in[sub];
            out[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (sum * recip + (1u << 23)) >> 24));
        }
    }
}

// One vertical box pass of radius r, walking rows with per-column sums so
// memory is read in order.
void boxColumns(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int stride, int r,
                std::vector<std::uint32_t>& sums) {
    const int span = 2 * r + 1;
    const std::uint32_t recip = static_cast<std::uint32_t>((1u << 24) / span);
    sums.assign(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < std::min(r, height); ++y) {
        const std::uint8_t* in = src + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) sums[x] += in[x];
    }
    for (int y = 0; y < height; ++y) {
        const int add = y + r;
        const int sub = y - r - 1;
        if (add < height) {
            const std::uint8_t* in = src + static_cast<std::size_t>(add) * stride;
            for (int x = 0; x < width; ++x) sums[x] += in[x];
        }
        if (sub >= 0) {
            const std::uint8_t* in = src + static_cast<std::size_t>(sub) * stride;
            for (int x = 0; x < width; ++x) sums[x] -= in[x];
        }
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (sums[x] * recip + (1u << 23)) >> 24));
    }
}

}  // namespace

int shadowBlurPadding(double sigma) {
    if (!(sigma > 0)) return 1;
    return static_cast<int>(std::ceil(3.0 * sigma)) + 2;
}

void blurAlphaMask(std::uint8_t* data, int width, int height, int stride, double sigma) {
    if (!data || width <= 0 || height <= 0 || !(sigma > 0.1)) return;
    int sizes[Passes];
    boxSizesForGaussian(sigma, sizes);
    std::vector<std::uint8_t> tmp(static_cast<std::size_t>(stride) * height);
    std::vector<std::uint32_t> sums;
    for (int i = 0; i < Passes; ++i) {
        const int r = (sizes[i] - 1) / 2;
        if (r <= 0) continue;
        boxRows(data, tmp.data(), width, height, stride, r);
        boxColumns(tmp.data(), data, width, height, stride, r, sums);
    }
}

}  // namespace draw::detail
