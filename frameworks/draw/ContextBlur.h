#pragma once
// Gaussian-like blur of an 8-bit alpha mask, used for shadows (private to
// the drawing layer).

#include <cstdint>

namespace draw::detail {

// Blurs the mask in place with three box-blur passes in each direction,
// which together approximate a gaussian of standard deviation sigma
// (pixels). Pixels outside the mask count as transparent, so the caller
// pads the mask by shadowBlurPadding(sigma) on each side.
void blurAlphaMask(std::uint8_t* data, int width, int height, int stride, double sigma);

// Pixels a mask must extend beyond what is drawn so the blur is not cut off.
int shadowBlurPadding(double sigma);

}  // namespace draw::detail
