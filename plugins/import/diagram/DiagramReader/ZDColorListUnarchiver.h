#pragma once
// ZDColorListUnarchiver: the colours of an archived colour list (the
// typed-stream "Colors.clr" of Diagram! packages), found by landmarks: the
// class name "NSColorList", then for each colour its components' type
// string, "ffff" (red, green, blue, alpha) or "ff" (white, alpha), each
// written as a shared type string (0x84, its length, the letters), and the
// components: 0x83 and a four-byte little-endian float, or a typed-stream
// integer. The colours come in the list's key order. Every read is checked
// against the data: a read past the end or a value that is not finite ends
// the list there; at most MaximumColors are read. The reader keeps its own
// copy of the bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/Color.h"

class ZDColorListUnarchiver {
public:
    static constexpr std::size_t MaximumColors = 10000;

    explicit ZDColorListUnarchiver(std::string data) : data_(std::move(data)) {}
    // The colours; none when the data holds no colour list.
    std::optional<std::vector<draw::Color>> attemptToReadColors();

private:
    std::optional<double> readComponent();
    std::string data_;
    std::size_t index_ = 0;
};
