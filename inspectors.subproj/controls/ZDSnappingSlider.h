#pragma once
// ZDSnappingSlider: a slider with tick marks that keeps to the tick-mark
// values while Shift is held when the drag starts.

#include "kit/Slider.h"

class ZDSnappingSlider : public kit::Slider {
public:
    using kit::Slider::Slider;
    void mouseDown(const kit::Event& e) override;
};
