#pragma once

// A star of sharp spikes as a closed outline of straight pieces, for the
// tests of snapped corners and of pictures drawn small.

#include <cmath>
#include <numbers>

#include "draw/BezierPath.h"

namespace testsupport {

// A star of `spikes` tips meeting at `tipDegrees`, `outer` points from its
// centre (the origin) to a tip, the first tip straight up, every side in
// `pieces` pieces.
inline draw::BezierPath starOutline(int spikes, double tipDegrees, double outer, int pieces) {
    const double step = std::numbers::pi / spikes, tanHalf = std::tan(tipDegrees / 2 * std::numbers::pi / 180);
    const double inner = outer * tanHalf / (std::sin(step) + tanHalf * std::cos(step));
    draw::BezierPath star;
    draw::Point last{};
    for (int k = 0; k <= 2 * spikes; ++k) {
        const double radius = k % 2 ? inner : outer, a = k * step;
        const draw::Point p{radius * std::sin(a), -radius * std::cos(a)};
        if (k == 0) star.moveTo(p);
        else
            for (int piece = 1; piece <= pieces; ++piece)
                star.lineTo({last.x + (p.x - last.x) * piece / pieces, last.y + (p.y - last.y) * piece / pieces});
        last = p;
    }
    star.closePath();
    return star;
}

}  // namespace testsupport
