/*
 * Chooses tick-only values from Shift at each press, before the inherited tracking begins.
 */
#include "inspectors.subproj/controls/ZDSnappingSlider.h"

#include "kit/Event.h"

void ZDSnappingSlider::mouseDown(const kit::Event& e) {
    if (numberOfTickMarks() > 0) setAllowsTickMarkValuesOnly(e.modifiers() & kit::EventModifierFlags::Shift);
    kit::Slider::mouseDown(e);
}
