// The kinds of an image reference's original bytes that writers keep as
// they are (ImageReference.h).

#include <cstdint>

#include "DravelShapes/ImageReference.h"

namespace {

std::uint32_t le32(const fnd::Bytes& d, std::size_t at) {
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
}
std::uint16_t le16(const fnd::Bytes& d, std::size_t at) { return std::uint16_t(d[at] | d[at + 1] << 8); }

}  // namespace

bool ImageReference::isVisioEMF() const {
    // EMR_HEADER (type 1) with the " EMF" signature at offset 40.
    return data_ && data_->size() >= 88 && le32(*data_, 0) == 1 && le32(*data_, 40) == 0x464D4520;
}

bool ImageReference::isVisioWMF() const {
    if (!data_) return false;
    const fnd::Bytes& d = *data_;
    if (d.size() >= 22 + 18 && le32(d, 0) == 0x9AC6CDD7) return true;  // placeable
    // A plain metafile header: type 1 (memory) or 2 (disk), 9 words long.
    return d.size() >= 18 && (le16(d, 0) == 1 || le16(d, 0) == 2) && le16(d, 2) == 9;
}

bool ImageReference::isVisioFriendlyBMP() const {
    if (!data_ || data_->size() < 14 + 40 || (*data_)[0] != 'B' || (*data_)[1] != 'M') return false;
    const fnd::Bytes& d = *data_;
    const std::uint32_t pixels = le32(d, 10), header = le32(d, 14);
    if (header != 40 && header != 108 && header != 124) return false;
    const auto width = std::int32_t(le32(d, 18)), height = std::int32_t(le32(d, 22));
    const unsigned planes = le16(d, 26), bits = le16(d, 28), compression = le32(d, 30);
    std::uint32_t colours = le32(d, 46);
    if (width <= 0 || height == 0 || planes != 1) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    // 0 uncompressed, 1 RLE8, 2 RLE4.
    if (!(compression == 0 || (compression == 1 && bits == 8) || (compression == 2 && bits == 4))) return false;
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    if (colours > 256) return false;
    // Readers rebuild the file header from the info header and the colour
    // table, so the pixels must follow them directly.
    if (std::uint64_t(pixels) != 14ull + header + 4ull * colours) return false;
    if (compression == 0) {
        const std::uint64_t row = (std::uint64_t(width) * bits + 31) / 32 * 4;
        const std::uint64_t rows = height < 0 ? std::uint64_t(-std::int64_t(height)) : std::uint64_t(height);
        if (pixels + row * rows > d.size()) return false;
    }
    return pixels < d.size();
}
