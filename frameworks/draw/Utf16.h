#pragma once
// Internal to the drawing layer: UTF-8 <-> UTF-16 conversion and the one map
// between UTF-16 indexes (what AttributedString and TextLayout expose) and
// UTF-8 byte offsets (what pango works in).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace draw::utf16 {

// Invalid UTF-8 becomes U+FFFD.
std::u16string fromUtf8(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);

inline bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The UTF-8 form of a UTF-16 text with the offsets of both kept side by side.
class ByteMap {
public:
    explicit ByteMap(std::u16string_view text);

    const std::string& utf8() const { return utf8_; }
    std::size_t utf16Length() const { return byteAt_.empty() ? utf8_.size() : byteAt_.size() - 1; }

    // Byte offset of the UTF-16 index (clamped to the end). An index between
    // the two halves of a surrogate pair maps to the start of the pair.
    std::size_t byteOffset(std::size_t index) const;
    // UTF-16 index of a byte offset (clamped); an offset inside a character's
    // bytes maps to that character's index.
    std::size_t utf16Index(std::size_t byteOffset) const;

private:
    std::string utf8_;
    // utf16Length() + 1 entries; none for ASCII text, where both are the same.
    std::vector<std::uint32_t> byteAt_;
};

}  // namespace draw::utf16
