/*
 * Walks the bytes with one cursor, index_, shared by both methods: attemptToReadColors jumps it
 * from landmark to landmark and readComponent moves it past each value. Colours completed before a
 * failed component are kept, so a list that is present but unreadable gives an empty vector, not
 * none.
 */
#include "ZDColorListUnarchiver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ZDImageUnarchiver.h"

std::optional<double> ZDColorListUnarchiver::readComponent() {
    if (index_ >= data_.size()) return std::nullopt;
    if (static_cast<std::uint8_t>(data_[index_]) == 0x83) {
        if (data_.size() - index_ < 5) return std::nullopt;
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(data_[index_ + 1 + i])) << (8 * i);
        index_ += 5;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) return std::nullopt;
        return std::clamp(static_cast<double>(f), 0.0, 1.0);
    }
    std::size_t at = index_;
    auto v = ZDImageUnarchiver::readIntAt(data_, at);
    if (!v) return std::nullopt;
    index_ = at;
    return std::clamp(static_cast<double>(*v), 0.0, 1.0);
}

std::optional<std::vector<draw::Color>> ZDColorListUnarchiver::attemptToReadColors() {
    index_ = 0;
    auto list = data_.find("NSColorList");
    if (list == std::string_view::npos) return std::nullopt;
    index_ = list + 11;
    // Each literal is split because the letters f are hexadecimal digits too and would otherwise
    // be taken into the escape before them.
    static const std::string rgba("\x84\x04" "ffff", 6), grey("\x84\x02" "ff", 4);
    std::vector<draw::Color> colors;
    while (colors.size() < MaximumColors) {
        auto a = data_.find(rgba, index_), g = data_.find(grey, index_);
        if (a == std::string_view::npos && g == std::string_view::npos) break;
        bool isRGB = a != std::string_view::npos && (g == std::string_view::npos || a <= g);
        index_ = (isRGB ? a + rgba.size() : g + grey.size());
        if (isRGB) {
            // Separate declarators are evaluated left to right, so the components leave index_ in
            // file order; as arguments of one call their order would not be fixed.
            auto r = readComponent(), gr = readComponent(), b = readComponent(), al = readComponent();
            if (!r || !gr || !b || !al) break;
            colors.push_back(draw::Color::calibratedRGB(*r, *gr, *b, *al));
        } else {
            auto w = readComponent(), al = readComponent();
            if (!w || !al) break;
            colors.push_back(draw::Color::calibratedGray(*w, *al));
        }
    }
    return colors;
}
