/*
 * Converts zoom factors to percentage text and typed percentages back to factors, so 1.5 and
 * "150%" stand for the same zoom. Parsing trims the text, reads one number, checks it against the
 * zoom range and writes the result only after every check has passed. A refusal leaves the
 * caller's value as it was and explains itself through the error string, if one was given.
 */
#include "control.subproj/ZDZoomFormatter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDStringFormat.h"

std::string ZDZoomPercentText(double zoom) {
    if (!std::isfinite(zoom) || zoom <= 0) return "\u2014";
    double percent = zoom * 100;
    if (percent > 1e9) return ">999999999%";
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", percent);
    std::string s = text;
    // No trailing zeros: "150%", "33.33%", "12.5%".
    while (!s.empty() && s.back() == '0') s.pop_back();
    // Two decimals are printed, so the zero stripping stops at the point at the latest: 1.0 goes
    // from "100.00" to "100." and then "100".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + "%";
}

std::string ZDZoomOutOfRangeMessage(bool percent) {
    // The localized text is filled by hand, never used as a printf format.
    std::string message = ZDLocalized("Zoom value is out of range (%g ... %g)");
    // Each pass fills the first "%g" still left, so the lower bound must come first.
    for (double bound : {static_cast<double>(ZDMinZoom), ZDMaxZoom}) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", percent ? std::round(bound * 100) : bound);
        std::string text = number;
        if (percent) text += "%";
        if (std::size_t at = message.find("%g"); at != std::string::npos) message.replace(at, 2, text);
    }
    return message;
}

std::string ZDZoomFormatter::stringForObjectValue(const fnd::Value& value) const {
    return value.isNumber() ? ZDZoomPercentText(value.realValue(0)) : std::string();
}

bool ZDZoomFormatter::getObjectValue(fnd::Value& value, const std::string& string, std::string* error) const {
    std::string s = string;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.erase(0, 1);
    while (!s.empty() && blank(s.back())) s.pop_back();
    if (!s.empty() && s.back() == '%') s.pop_back();
    while (!s.empty() && blank(s.back())) s.pop_back();
    char* end = nullptr;
    const double percent = s.empty() ? 0 : std::strtod(s.c_str(), &end);
    // The number must use up the whole text: "15x" stops at the x and is refused.
    if (s.empty() || !end || *end != '\0') {
        if (error) *error = ZDLocalized("Type the zoom as a percentage, such as 150%.");
        return false;
    }
    const double zoom = percent / 100;
    // A hair of tolerance: 5% is the smallest zoom, whatever its rounding.
    const double min = static_cast<double>(ZDMinZoom) * (1 - 1e-6), max = ZDMaxZoom * (1 + 1e-9);
    if (!std::isfinite(zoom) || zoom < min || zoom > max) {
        if (error) *error = ZDZoomOutOfRangeMessage(true);
        return false;
    }
    // The tolerance may let a value just past a bound through; clamping brings it back into the
    // exact range.
    value = fnd::Value(std::clamp(zoom, static_cast<double>(ZDMinZoom), ZDMaxZoom));
    return true;
}
