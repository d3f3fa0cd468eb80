#pragma once
// UnitFormatter: the formatter of the distance fields. While the user types
// it refuses a text with nothing number-like in it: the text must hold a
// digit, "-", "%", "." or "," (letters may come with them: "2 in" and
// "12 pt" stand, "abc" and "in" do not). An empty text stands. The value is
// the text as typed; the field reads the distance from it.

#include <string>

#include "kit/Formatter.h"

class UnitFormatter : public kit::Formatter {
public:
    std::string stringForObjectValue(const fnd::Value& value) const override;
    bool getObjectValue(fnd::Value& value, const std::string& string, std::string* errorDescription) const override;
    // Never proposes another text nor says why.
    bool isPartialStringValid(const std::string& partialString, std::string* newEditingString,
                              std::string* errorDescription) const override;
    // The characters of which a text must hold one.
    static bool isValidCharacter(char c);
};
