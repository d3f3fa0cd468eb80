#pragma once
// One premultiplied ARGB32 pixel laid over another, rounded as cairo's own
// compositing (pixman) rounds: each channel s + d * (255 - alpha of s) / 255,
// rounded, then a saturating add. Code that writes prepared pictures straight
// into an image surface's pixels uses it to give, bit for bit, what cairo
// gives for the same OVER.

#include <cstdint>

namespace draw {

inline std::uint32_t pixelOver(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t ia = 255 - (s >> 24);
    std::uint32_t rb = (d & 0xff00ff) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    std::uint32_t ag = ((d >> 8) & 0xff00ff) * ia + 0x800080;
    ag = ((ag + ((ag >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    rb += s & 0xff00ff;
    rb |= 0x10000100 - ((rb >> 8) & 0xff00ff);
    ag += (s >> 8) & 0xff00ff;
    ag |= 0x10000100 - ((ag >> 8) & 0xff00ff);
    return (rb & 0xff00ff) | ((ag & 0xff00ff) << 8);
}

}  // namespace draw
