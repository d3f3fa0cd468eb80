/*
 * Turns the text of a DOT colour attribute into a draw::Color. The first character picks the
 * reading: a digit or a point starts three numbers, "#" starts hexadecimal pairs that go through
 * colorFromHex, and other text is looked up by binary search in a constant table. No state is kept
 * between calls, and a name missing from the table yields no colour rather than a default.
 */
#include "ZDColorTable.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct NamedColor {
    const char* name;
    unsigned char red, green, blue;
};

// Sorted by name (byte order), so a binary search finds an exact match.
constexpr NamedColor colorNames[] = {
#include "DotColorNames.inc"
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

int ZDColorTable::count() { return static_cast<int>(std::size(colorNames)); }

std::optional<draw::Color> ZDColorTable::colorForName(std::string_view name) {
    auto end = std::end(colorNames);
    auto it = std::lower_bound(std::begin(colorNames), end, name,
                               [](const NamedColor& c, std::string_view n) { return std::string_view(c.name) < n; });
    // lower_bound stops at the first entry not below the name, which for an unknown name is a
    // neighbour or the end, so the entry must still be compared.
    if (it == end || std::string_view(it->name) != name) return std::nullopt;
    auto component = [](unsigned char v) { return static_cast<double>(static_cast<float>(v) / 255.0f); };
    return draw::Color::calibratedRGB(component(it->red), component(it->green), component(it->blue), 1);
}

double ZDColorTable::colorFromHex(std::string_view pair) {
    if (pair.size() != 2) return 0;
    return (16 * hexValue(pair[0]) + hexValue(pair[1])) / 255.0;
}

std::optional<draw::Color> ZDColorTable::colorForValue(std::string_view value) {
    if (value.empty()) return std::nullopt;
    char first = value[0];
    if (first == '.' || (first >= '0' && first <= '9')) {
        // Exactly three numbers, each separated by one space.
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (true) {
            std::size_t at = value.find(' ', start);
            parts.emplace_back(value.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
            if (at == std::string_view::npos) break;
            start = at + 1;
        }
        if (parts.size() != 3) return std::nullopt;
        double c[3];
        for (int i = 0; i < 3; ++i) {
            char* end = nullptr;
            c[i] = std::strtod(parts[i].c_str(), &end);
            // strtod has to use up the whole part, so "0.5x" is refused rather than read as 0.5.
            if (parts[i].empty() || end != parts[i].c_str() + parts[i].size()) return std::nullopt;
        }
        return draw::Color::calibratedRGB(c[0], c[1], c[2], 1);
    }
    if (first == '#') {
        if (value.size() < 7) return std::nullopt;
        // Alpha needs both of its digits: "#ff000080" gives 128 / 255, about 0.5, while a value of
        // eight characters stays opaque.
        double alpha = value.size() >= 9 ? colorFromHex(value.substr(7, 2)) : 1.0;
        return draw::Color::calibratedRGB(colorFromHex(value.substr(1, 2)), colorFromHex(value.substr(3, 2)),
                                          colorFromHex(value.substr(5, 2)), alpha);
    }
    return colorForName(value);
}
