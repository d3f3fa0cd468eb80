#pragma once
// What the tests comparing indexed and scanned drawing and hit testing share:
// a small seeded generator (the same scene on every run) and a switch that
// turns the canvases' spatial index off for the length of a scope.

#include <cstddef>
#include <cstdint>

#include "DravelShapes/ZDSpatialIndex.h"

namespace canvastest {

class Random {
public:
    explicit Random(std::uint32_t seed) : s_(seed) {}
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    std::size_t below(std::size_t n) { return next() % n; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (next() / 4294967296.0); }
    bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }

private:
    std::uint32_t s_;
};

struct IndexSwitch {
    explicit IndexSwitch(bool on) : was(ZDSpatialIndex::usesIndex()) { ZDSpatialIndex::setUsesIndex(on); }
    ~IndexSwitch() { ZDSpatialIndex::setUsesIndex(was); }
    IndexSwitch(const IndexSwitch&) = delete;
    IndexSwitch& operator=(const IndexSwitch&) = delete;
    bool was;
};

}  // namespace canvastest
