#include "inspectors.subproj/controls/ZDSnappingSliderCell.h"

#include "kit/Event.h"

void ZDSnappingSliderCell::mouseDown(const kit::Event& e) {
    if (numberOfTickMarks() > 0) setAllowsTickMarkValuesOnly(e.modifiers() & kit::EventModifierFlags::Shift);
    kit::Slider::mouseDown(e);
}
