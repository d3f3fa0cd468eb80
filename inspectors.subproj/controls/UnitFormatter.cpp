/*
 * Hands values to and from the field as plain text and only filters what is typed, so nothing here
 * fails on a malformed number.
 */
#include "inspectors.subproj/controls/UnitFormatter.h"

#include <algorithm>

std::string UnitFormatter::stringForObjectValue(const fnd::Value& v) const {
    // As a field without a formatter shows its value.
    if (v.isString()) return v.stringValue();
    if (v.isInteger() || v.isBoolean()) return std::to_string(v.integerValue());
    if (v.isReal()) return kit::formatShortestDouble(v.realValue());
    return {};
}

bool UnitFormatter::getObjectValue(fnd::Value& value, const std::string& string, std::string*) const {
    value = fnd::Value(string);
    return true;
}

bool UnitFormatter::isValidCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '%' || c == '.' || c == ',';
}

bool UnitFormatter::isPartialStringValid(const std::string& partial, std::string*, std::string*) const {
    // any_of is false for an empty range, so the empty text needs its own test.
    return partial.empty() || std::any_of(partial.begin(), partial.end(), isValidCharacter);
}
