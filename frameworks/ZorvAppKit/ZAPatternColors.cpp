/*
 * Draws two-colour 8 by 8 patterns from a bit table, recognises them again in pattern colours, and
 * renders a hue and saturation disc. A palette row becomes a mask image, the mask is filled with
 * the two colours, and the result is wrapped as a pattern colour. Recognition runs the other way:
 * it takes two colours from the bitmap, draws the rows with them and compares pixels until one
 * fits. Both directions rely on pixel (0, 0) being background in the table.
 */
#include "ZorvAppKit/ZAPatternColors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The 23 templates: one byte per row from the top, a set bit is a
// foreground pixel (the most significant bit leftmost). Every pixel (0, 0)
// is background, so each pattern is found again from its own pixels.
constexpr std::uint8_t Templates[23][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},  // 1: sparse dots
    {0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00, 0x88},  // 2: dots
    {0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55},  // 3: dense dots
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},  // 4: checker 50 %
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},  // 5: 87 %
    {0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00},  // 6: horizontal lines
    {0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00},  // 7: wide horizontal lines
    {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44},  // 8: vertical lines
    {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66},  // 9: wide vertical lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x00},  // 10: diagonal up
    {0x00, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 11: diagonal down
    {0x11, 0x22, 0x44, 0x08, 0x11, 0x22, 0x44, 0x08},  // 12: dense diagonal up (no corner)
    {0x08, 0x44, 0x22, 0x11, 0x08, 0x44, 0x22, 0x11},  // 13: dense diagonal down
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // 14: grid
    {0x22, 0x22, 0xFF, 0x22, 0x22, 0xFF, 0x22, 0x22},  // 15: fine grid
    {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x00},  // 16: diagonal cross
    {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00},  // 17: squares
    {0x00, 0x3C, 0x7E, 0x7E, 0x7E, 0x7E, 0x3C, 0x00},  // 18: circles
    {0x08, 0x14, 0x22, 0x41, 0x22, 0x14, 0x08, 0x00},  // 19: diamonds
    {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00, 0x00},  // 20: plus signs
    {0x10, 0x38, 0x7C, 0xFE, 0x00, 0x00, 0x00, 0x00},  // 21: triangles
    {0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0x00},  // 22: large checker (corner background)
    {0x18, 0x24, 0x42, 0x81, 0x81, 0x42, 0x24, 0x18},  // 23: waves
};

// Rows count from 1 while the table counts from 0, and bit 7 is the left column. For row 1, x = 7
// and y = 7 read 0x01 unshifted and give 1, the one foreground pixel of that pattern.
bool isForegroundPixel(long row, int x, int y) { return (Templates[row - 1][y] >> (7 - x)) & 1; }

struct Rgba {
    int r, g, b, a;
};

std::optional<Rgba> bytesOf(const draw::Color& c) {
    auto rgb = c.usingRGB();
    if (!rgb) return std::nullopt;
    auto q = [](double v) { return int(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255)); };
    return Rgba{q(rgb->red()), q(rgb->green()), q(rgb->blue()), q(rgb->alpha())};
}

std::uint32_t premultipliedWord(const Rgba& c) {
    // Adding 127 before the division rounds to the nearest integer: 200 at alpha 128 is (25600 +
    // 127) / 255 = 100.
    auto pm = [&](int v) { return std::uint32_t((v * c.a + 127) / 255); };
    return (std::uint32_t(c.a) << 24) | (pm(c.r) << 16) | (pm(c.g) << 8) | pm(c.b);
}

bool similar(const draw::Rgba8& a, const draw::Rgba8& b) {
    // The tolerance of 2 per channel absorbs small rounding differences from premultiplying and
    // converting colours, which an exact comparison would take for a different pattern.
    auto near = [](int x, int y) { return std::abs(x - y) <= 2; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

draw::Color colorOf(const draw::Rgba8& p) {
    return draw::Color::calibratedRGB(p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0);
}

constexpr double TwoPi = 6.283185307179586;

void hsvToRgb(double h, double s, double v, double& r, double& g, double& b) {
    // Wraps the hue into one turn, and x then picks one of six sectors: hue 0.5 gives x = 3 and f
    // = 0, so full saturation yields (0, v, v). The modulo covers a tiny negative hue that rounds
    // up to exactly 1.
    h = h - std::floor(h);
    const double x = h * 6;
    const int i = int(x) % 6;
    const double f = x - std::floor(x);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
}
}  // namespace

std::shared_ptr<const draw::Image> ZAPatternColors::templateImage(long row) {
    if (row < 1 || row > 23) return nullptr;
    std::vector<std::uint32_t> px(64);
    // Foreground pixels are cleared to alpha 0 and the rest are opaque black; patternColorAtIndex
    // reads just that alpha to choose between its two colours.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[std::size_t(y * 8 + x)] = isForegroundPixel(row, x, y) ? 0u : 0xFF000000u;
    auto image = draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(px.data()));
    return image.ok() ? image.value() : nullptr;
}

std::optional<draw::Color> ZAPatternColors::patternColorAtIndex(long index, const draw::Color& fg,
                                                                     const draw::Color& bg) {
    if (index < 0) return std::nullopt;
    if (index == 0) return fg;
    if (index > 23) return std::nullopt;
    auto tmpl = templateImage(index);
    if (!tmpl) return std::nullopt;
    // Colours that cannot be converted draw as white (foreground) and black (background).
    const Rgba f = bytesOf(fg).value_or(Rgba{255, 255, 255, 255});
    const Rgba b = bytesOf(bg).value_or(Rgba{0, 0, 0, 255});
    std::vector<std::uint32_t> px(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px[std::size_t(y * 8 + x)] = tmpl->colorAt(x, y).a == 0 ? premultipliedWord(f) : premultipliedWord(b);
    auto image = draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(px.data()));
    if (!image.ok()) return std::nullopt;
    return draw::Color::patternWithImage(image.value());
}

bool ZAPatternColors::isPatternSimilarToPattern(const draw::Image& a, const draw::Image& b) {
    if (a.pixelWidth() < 8 || a.pixelHeight() < 8 || b.pixelWidth() < 8 || b.pixelHeight() < 8) return false;
    // A 16 by 16 bitmap is read at 0, 2, up to 14 on both axes, so a doubled copy of a pattern
    // compares equal to the 8 by 8 one.
    const int sa = a.pixelWidth() >= 16 ? 2 : 1, sb = b.pixelWidth() >= 16 ? 2 : 1;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            if (!similar(a.colorAt(i * sa, j * sa), b.colorAt(i * sb, j * sb))) return false;
    return true;
}

long ZAPatternColors::indexOfPattern(const draw::Color& color, std::optional<draw::Color>* fg,
                                          std::optional<draw::Color>* bg) {
    if (fg) *fg = std::nullopt;
    if (bg) *bg = std::nullopt;
    if (!color.isPattern()) {
        if (fg) *fg = color;
        return 0;
    }
    const auto& image = color.patternImage();
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return NotInPalette;
    const draw::Rgba8 c0 = image->colorAt(0, 0);
    std::optional<draw::Rgba8> c1;
    for (int x = 0; x < image->pixelWidth(); ++x)
        for (int y = 0; y < image->pixelHeight(); ++y)
            if (!similar(image->colorAt(x, y), c0)) {
                c1 = image->colorAt(x, y);
                break;
            }
    // Without a second colour there is no pattern to tell apart, as when foreground and background
    // were the same; the background stays empty.
    if (!c1) {
        if (fg) *fg = colorOf(c0);
        return 0;
    }
    const draw::Color f = colorOf(*c1), b = colorOf(c0);
    if (fg) *fg = f;
    if (bg) *bg = b;
    // Candidates are drawn in the bitmap's own two colours, so the palette's patterns are found
    // whatever colours they were drawn in.
    for (long i = 1; i <= 23; ++i) {
        auto candidate = patternColorAtIndex(i, f, b);
        if (candidate && candidate->patternImage() && isPatternSimilarToPattern(*candidate->patternImage(), *image))
            return i;
    }
    return NotInPalette;
}

std::shared_ptr<const draw::Image> ZAPatternColors::colorWheelImage(double w, double h, double scale,
                                                                  double brightness) {
    // The 4 pixels come off after scaling: 100 points at scale 2 give 196 pixels, not 192.
    const int n = int(std::trunc(std::min(w, h) * scale - 4.0));
    if (n <= 0) return nullptr;
    const double d = std::trunc(std::min(w, h) - 4.0);
    std::vector<std::uint8_t> px(std::size_t(n) * std::size_t(n) * 4, 0);
    const double r = n / 2.0;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            // Row numbers grow downwards, so Y is flipped to make angles run counterclockwise.
            // Pixels beyond the radius keep the buffer's zeros and stay transparent.
            const double X = col - r, Y = r - row, dist = std::hypot(X, Y);
            if (dist > r) continue;
            double alpha = 255;
            // Alpha falls from 255 to 0 over the last pixel of the radius; a distance of r - 0.25
            // gives 63.
            if (dist > r - 1) alpha = std::min(255.0, std::trunc((r - dist) * 255));
            // atan2 gives up to half a turn either way; negative results move up by one, so
            // straight down is -0.25 and becomes 0.75.
            double hue = std::atan2(Y, X) / TwoPi;
            if (hue < 0) hue += 1;
            double red, green, blue;
            hsvToRgb(hue, std::min(dist / r, 1.0), brightness, red, green, blue);
            // Premultiplied ARGB32, as cairo keeps it (native-endian words).
            const std::uint32_t a = std::uint32_t(alpha);
            const std::uint32_t R = std::uint32_t(red * 255 * alpha / 255), G = std::uint32_t(green * 255 * alpha / 255),
                                B = std::uint32_t(blue * 255 * alpha / 255);
            const std::uint32_t word = (a << 24) | (R << 16) | (G << 8) | B;
            std::memcpy(&px[(std::size_t(row) * std::size_t(n) + std::size_t(col)) * 4], &word, 4);
        }
    // The resolution ties pixels back to points: 196 pixels for 96 points give 147 dots per inch.
    auto image = draw::Image::fromBitmap(n, n, n * 4, px.data(), 72.0 * n / d, 72.0 * n / d);
    return image.ok() ? image.value() : nullptr;
}

