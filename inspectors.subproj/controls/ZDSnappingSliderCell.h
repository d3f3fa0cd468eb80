#pragma once
// ZDSnappingSliderCell: a slider with tick marks that keeps to the tick-mark
// values while Shift is held when the drag starts.

#include "kit/Slider.h"

class ZDSnappingSliderCell : public kit::Slider {
public:
    using kit::Slider::Slider;
    void mouseDown(const kit::Event& e) override;
};
