/*
 * Converts text between UTF-8 and UTF-16 and translates positions between the two forms. Two
 * helpers encode and decode single characters. The map's constructor makes one pass over the
 * UTF-16 text, building the UTF-8 bytes and noting where each unit's character starts; toUtf8 is
 * that same pass with the offsets thrown away. ASCII text leaves the offset table empty, which the
 * lookups read as "index equals offset".
 */
#include "draw/Utf16.h"

#include <algorithm>

namespace draw::utf16 {
namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one code point at i (advancing i); U+FFFD for a bad sequence.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    // min is the smallest value that needs this many bytes, so overlong forms can be refused
    // below: C0 80 decodes to 0, under 0x80, and gives U+FFFD.
    char32_t c = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) { extra = 1; c = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; c = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; c = b0 & 0x07; min = 0x10000; }
    else { ++i; return 0xFFFD; }
    std::size_t k = i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        if (k >= s.size() || (byte(k) & 0xC0) != 0x80) {
            // k stands on the byte that broke the sequence, not past it, so E2 82 41 gives one
            // U+FFFD and then a normal 'A'.
            i = k;  // skip what was read of the broken sequence
            return 0xFFFD;
        }
        c = (c << 6) | (byte(k) & 0x3F);
    }
    i = k;
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    return c;
}

}  // namespace

std::u16string fromUtf8(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a sequence yields at most as many units as it has bytes (four bytes
    // give two units).
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = decodeUtf8(utf8, i);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here; the top ten bits give D83D and the low ten DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    return ByteMap(utf16).utf8();
}

ByteMap::ByteMap(std::u16string_view text) {
    // ASCII (most texts): one byte a unit, no table.
    if (std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; })) {
        utf8_.assign(text.begin(), text.end());
        return;
    }
    utf8_.reserve(text.size());
    byteAt_.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        byteAt_.push_back(static_cast<std::uint32_t>(utf8_.size()));
        if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            // The low half repeats the start of the pair, so "a" followed by U+1F600 gives the
            // table 0, 1, 1, 5.
            byteAt_.push_back(static_cast<std::uint32_t>(utf8_.size()));
            appendUtf8(utf8_, c);
            ++i;
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            appendUtf8(utf8_, 0xFFFD);
        } else {
            appendUtf8(utf8_, u);
        }
    }
    // The closing entry lets an index equal to the length map to the end of the bytes.
    byteAt_.push_back(static_cast<std::uint32_t>(utf8_.size()));
}

std::size_t ByteMap::byteOffset(std::size_t index) const {
    if (byteAt_.empty()) return std::min(index, utf8_.size());
    return byteAt_[std::min(index, utf16Length())];
}

std::size_t ByteMap::utf16Index(std::size_t byteOffset) const {
    if (byteOffset >= utf8_.size()) return utf16Length();
    if (byteAt_.empty()) return byteOffset;
    // The last index whose character starts at or before the offset; for a
    // surrogate pair (two indexes sharing a start) the first of the two.
    auto it = std::upper_bound(byteAt_.begin(), byteAt_.end(), static_cast<std::uint32_t>(byteOffset));
    // Entry 0 is 0, so the search cannot stop at begin() and the subtraction cannot wrap. With the
    // table 0, 1, 1, 5, offset 3 gives index 2 and the loop steps back to 1.
    std::size_t idx = static_cast<std::size_t>(it - byteAt_.begin()) - 1;
    while (idx > 0 && byteAt_[idx - 1] == byteAt_[idx]) --idx;
    return idx;
}

}  // namespace draw::utf16
