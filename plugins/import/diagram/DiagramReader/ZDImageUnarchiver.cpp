/*
 * Digs a single bitmap out of archived bytes by searching for landmark strings and reading the
 * integers behind them, without parsing the archive's structure. The reads share the cursor
 * index_, so their order matters: findString places it just behind a landmark and the integer
 * reads go on from there. attemptToReadImage rewinds it, gathers and checks the header values,
 * then turns the samples into premultiplied 32-bit pixels.
 */
#include "ZDImageUnarchiver.h"

#include <string>
#include <vector>

std::optional<std::uint8_t> ZDImageUnarchiver::readChar() {
    if (index_ < 0 || static_cast<std::size_t>(index_) >= data_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(data_[static_cast<std::size_t>(index_++)]);
}

std::optional<std::int64_t> ZDImageUnarchiver::readIntAt(std::string_view data, std::size_t& index) {
    if (index >= data.size()) return std::nullopt;
    const auto first = static_cast<std::uint8_t>(data[index++]);
    // The bytes 81 2C 01 give 0x2C + 0x01 * 256 = 300.
    const std::size_t count = first == 0x81 ? 2 : first == 0x82 ? 4 : 0;
    if (count == 0) return static_cast<std::int64_t>(first);
    if (count > data.size() - index) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[index++])) << (8 * i);
    // Two-byte values stay unsigned, 0 to 65535, while four-byte values carry a sign: 82 FF FF FF
    // FF gives -1.
    return count == 2 ? static_cast<std::int64_t>(value) : static_cast<std::int64_t>(static_cast<std::int32_t>(value));
}

std::optional<std::int64_t> ZDImageUnarchiver::readInt() {
    if (index_ < 0) return std::nullopt;
    auto at = static_cast<std::size_t>(index_);
    auto value = readIntAt(data_, at);
    // The cursor is stored even after a failed read, so it may then stand behind a marker byte
    // whose value was cut short.
    index_ = static_cast<std::int64_t>(at);
    return value;
}

std::optional<std::int16_t> ZDImageUnarchiver::readShort() {
    auto v = readInt();
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

bool ZDImageUnarchiver::findString(std::string_view bytes) {
    if (bytes.empty() || index_ < 0 || static_cast<std::size_t>(index_) > data_.size()) return false;
    if (bytes.size() > data_.size() - static_cast<std::size_t>(index_)) return false;
    auto at = data_.find(bytes, static_cast<std::size_t>(index_));
    if (at == std::string_view::npos) return false;
    index_ = static_cast<std::int64_t>(at + bytes.size());
    return true;
}

draw::Image::Ptr ZDImageUnarchiver::attemptToReadImage() {
    index_ = 0;
    if (!findString("NXBitmapImageRep") || !findString("iisssss")) return nullptr;
    // The declarators run from left to right, so width is read before height, as the data has
    // them.
    auto width = readInt(), height = readInt();
    auto alpha = readShort(), components = readShort(), bits = readShort();
    if (!width || !height || !alpha || !components || !bits) return nullptr;
    if (!findString("is")) return nullptr;
    auto bytesPerRow = readInt();
    if (!bytesPerRow || !findString("ss")) return nullptr;
    constexpr std::int64_t MaximumSide = 16384;
    // These limits also bound the arithmetic below: a plane is at most 262144 * 16384 bytes, which
    // fits 64 bits.
    if (*width <= 0 || *height <= 0 || *width > MaximumSide || *height > MaximumSide || *bytesPerRow <= 0 ||
        *bytesPerRow > 16 * MaximumSide || *bits != 8 || *components < 1 || *components > 4)
        return nullptr;
    const std::int64_t plane = *bytesPerRow * *height;
    // The pixel array's type string holds its length, so 10 rows of 30 bytes must be announced as
    // "[300c]".
    if (!findString("[" + std::to_string(plane) + "c]")) return nullptr;
    const int samples = *components + (*alpha != 0 ? 1 : 0);
    const bool hasAlpha = (*alpha & 0xff) != 0;
    // Planes: two separate planes (grey and alpha, one byte between) when
    // there are two samples, else one block of meshed samples.
    const std::int64_t needed = samples == 2 ? 2 * plane + 1 : plane;
    // Every pixel read below relies on this check and on the two row checks after it; rows may be
    // padded but not shorter than their samples.
    if (index_ + needed > static_cast<std::int64_t>(data_.size())) return nullptr;
    const auto* p = reinterpret_cast<const std::uint8_t*>(data_.data()) + index_;
    const std::int64_t w = *width, h = *height;
    if (samples != 2 && *bytesPerRow < w * samples) return nullptr;
    if (samples == 2 && *bytesPerRow < w) return nullptr;
    std::vector<std::uint8_t> argb(static_cast<std::size_t>(w * h * 4));
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            std::uint8_t r, g, b, a = 255;
            if (samples == 2) {
                r = g = b = p[y * *bytesPerRow + x];
                a = p[plane + 1 + y * *bytesPerRow + x];
            } else {
                const std::uint8_t* s = p + y * *bytesPerRow + x * samples;
                if (*components >= 3) {
                    r = s[0], g = s[1], b = s[2];
                    if (samples == 4) a = s[3];
                } else {
                    r = g = b = s[0];
                }
            }
            // Four components without alpha also make four samples, so the fourth was just taken
            // as alpha and must be reset to opaque.
            if (!hasAlpha) a = 255;
            std::uint8_t* d = &argb[static_cast<std::size_t>((y * w + x) * 4)];
            // Premultiplied ARGB32 in native (little-endian) order: B, G, R, A.
            d[0] = static_cast<std::uint8_t>(b * a / 255);
            // The division rounds down: 200 at alpha 128 gives 25600 / 255 = 100.
            d[1] = static_cast<std::uint8_t>(g * a / 255);
            d[2] = static_cast<std::uint8_t>(r * a / 255);
            d[3] = a;
        }
    auto image = draw::Image::fromBitmap(static_cast<int>(w), static_cast<int>(h), static_cast<int>(w * 4), argb.data(), 72, 72, hasAlpha);
    return image ? *image : nullptr;
}
