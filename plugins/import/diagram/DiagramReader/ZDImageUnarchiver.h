#pragma once
// ZDImageUnarchiver: the bitmap of an archived NXBitmapImageRep (the old
// typed-stream form Diagram! packages keep images in), found by landmarks:
// the class name, the instance variables' type string, then the width,
// height, alpha flag, colour components, bits per sample, bytes per row and
// the pixel planes. Every read is checked against the data: a read past the
// end, a missing landmark or a size beyond 16384 pixels a side gives no image.
// The reader keeps its own copy of the bytes, so it may outlive what it was
// made from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "draw/Image.h"

class ZDImageUnarchiver {
public:
    explicit ZDImageUnarchiver(std::string data) : data_(std::move(data)) {}

    draw::Image::Ptr attemptToReadImage();

    // Typed-stream integers: below 0x80 the byte; 0x81 two bytes and 0x82
    // four, low byte first; other bytes from 0x80 their own value. Nothing
    // past the end.
    std::optional<std::int64_t> readInt();
    // The same at index of data, moving index past what it read.
    static std::optional<std::int64_t> readIntAt(std::string_view data, std::size_t& index);
    std::optional<std::int16_t> readShort();
    std::optional<std::uint8_t> readChar();
    // Moves just past the next occurrence of the bytes; false (not moving) when there is none.
    bool findString(std::string_view bytes);
    std::int64_t index() const { return index_; }

private:
    std::string data_;
    std::int64_t index_ = 0;
};
