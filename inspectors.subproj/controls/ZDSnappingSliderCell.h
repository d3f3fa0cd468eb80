#pragma once
// ZDSnappingSliderCell: a slider with tick marks that keeps to the tick-mark
// values while Shift is held, read again at every step of a drag.

#include "kit/Slider.h"

class ZDSnappingSliderCell : public kit::Slider {
public:
    using kit::Slider::Slider;
    void startTrackingAt(const kit::Event& e) override;
    void continueTracking(const kit::Event& e) override;

private:
    void followShift(const kit::Event& e);
};
