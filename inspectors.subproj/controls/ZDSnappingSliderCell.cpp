/*
 * Copies the Shift state of each tracking event into tick-mark snapping, leaving sliders without
 * tick marks as they are.
 */
#include "inspectors.subproj/controls/ZDSnappingSliderCell.h"

#include "kit/Event.h"

void ZDSnappingSliderCell::followShift(const kit::Event& e) {
    if (numberOfTickMarks() > 0) setAllowsTickMarkValuesOnly(e.modifiers() & kit::EventModifierFlags::Shift);
}

void ZDSnappingSliderCell::startTrackingAt(const kit::Event& e) { followShift(e); }

void ZDSnappingSliderCell::continueTracking(const kit::Event& e) { followShift(e); }
