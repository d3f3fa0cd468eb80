#pragma once
// ZDURLFormatter: shows link texts as absolute URLs, putting the web scheme
// in front of a bare web address ("www.example.com" -> "http://www.example.com").
// Any text is taken as it is when typed.

#include "kit/Formatter.h"

class ZDURLFormatter : public kit::Formatter {
public:
    std::string stringForObjectValue(const fnd::Value& value) const override;
    bool getObjectValue(fnd::Value& value, const std::string& string, std::string* errorDescription) const override;
    bool isPartialStringValid(const std::string&) const { return true; }
    // 0 for what looks like a web address, 2 for anything else.
    static int detectType(const std::string& text);
    // The text encoded as an IRI reference, its bytes beyond ASCII percent-encoded as in a URL.
    static std::string encodeAsURIReference(const std::string& text);
};
