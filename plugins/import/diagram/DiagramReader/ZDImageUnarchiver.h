#pragma once
// ZDImageUnarchiver: the bitmap of an archived NXBitmapImageRep (the old
// typed-stream form Diagram! packages keep images in), found by landmarks:
// the class name, the instance variables' type string, then the width,
// height, alpha flag, colour components, bits per sample, bytes per row and
// the pixel planes. Every read is checked against the data: a read past the
// end, a missing landmark or a size beyond 16384 pixels a side gives no image.

#include <cstdint>
#include <optional>
#include <string_view>

#include "draw/Image.h"

class ZDImageUnarchiver {
public:
    explicit ZDImageUnarchiver(std::string_view data) : data_(data) {}

    draw::Image::Ptr attemptToReadImage();

    // Typed-stream integers: below 0x80 the byte; 0x81 two bytes and 0x82
    // four, low byte first; other bytes from 0x80 their own value. Nothing
    // past the end.
    std::optional<std::int64_t> readInt();
    std::optional<std::int16_t> readShort();
    std::optional<std::uint8_t> readChar();
    // Moves just past the next occurrence of the bytes; false (not moving) when there is none.
    bool findString(std::string_view bytes);
    std::int64_t index() const { return index_; }

private:
    std::string_view data_;
    std::int64_t index_ = 0;
};
