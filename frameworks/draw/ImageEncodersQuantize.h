#pragma once
// Internal to the GIF encoder: colour quantization to a palette.

#include <array>
#include <cstdint>
#include <vector>

namespace draw::detail {

using Rgb = std::array<std::uint8_t, 3>;

// Opaque colours, three bytes per pixel, and which pixels take part
// (`use[i]` is nonzero for pixel i).
struct QuantizeInput {
    const std::uint8_t* rgb = nullptr;
    const std::uint8_t* use = nullptr;
    std::size_t count = 0;
};

// The distinct colours when there are at most maxColors of them; else empty.
std::vector<Rgb> exactPalette(const QuantizeInput& in, int maxColors);
// A palette of at most maxColors entries by median cut of a 15-bit histogram.
std::vector<Rgb> medianCutPalette(const QuantizeInput& in, int maxColors);
// A palette of at most maxColors entries from an octree with leaf merging.
std::vector<Rgb> octreePalette(const QuantizeInput& in, int maxColors);

// Maps colours to their nearest palette entry (squared RGB distance), with a
// cache; exact entries always map to themselves.
class PaletteMapper {
public:
    explicit PaletteMapper(const std::vector<Rgb>& palette);
    int map(int r, int g, int b);

private:
    int nearest(int r, int g, int b) const;
    const std::vector<Rgb>& palette_;
    std::vector<std::int16_t> cache_;  // by 6 bits per channel, -1 when not known
    std::vector<std::pair<std::uint32_t, int>> exact_;  // sorted colour -> index
};

}  // namespace draw::detail
