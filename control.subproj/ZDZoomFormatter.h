#pragma once
// ZDZoomFormatter: the zoom box's formatter. A zoom factor shows as a
// percentage ("150%", "33.33%"); typed text reads as a percentage, with or
// without the sign. Text that is no number, and a zoom outside the canvas
// view's range (or not finite), are refused with a message that says why.

#include <string>

#include "kit/Formatter.h"

class ZDZoomFormatter : public kit::Formatter {
public:
    std::string stringForObjectValue(const fnd::Value& value) const override;
    bool getObjectValue(fnd::Value& value, const std::string& string, std::string* errorDescription) const override;
};

// The percentage text of a zoom factor, as the zoom box and the status bar
// show it; any double (huge, infinite, not a number) gives a bounded text.
std::string ZDZoomPercentText(double zoom);
// The message for a zoom outside ZDMinZoom .. ZDMaxZoom, its bounds given as
// percentages when percent is set.
std::string ZDZoomOutOfRangeMessage(bool percent);
