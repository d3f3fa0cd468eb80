/*
 * Turns link text into a URL for display and takes typed text back unchanged. stringForObjectValue
 * encodes the text first, then adds the web scheme if the raw text looks like a web address and
 * the encoded one has no scheme.
 */
#include "inspectors.subproj/controls/ZDURLFormatter.h"

#include <cctype>
#include <cstdio>

#include "ZorvFoundation/ZFIRIEncoding.h"

namespace {

// The scheme of a URI reference ("mailto" of "mailto:a@b"), empty when it has none.
std::string schemeOf(const std::string& s) {
    // A scheme starts with a letter and runs to the first colon. Any character not allowed in it
    // ends the search, so "a/b:c" has none.
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return {};
    for (std::size_t i = 1; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ':') return s.substr(0, i);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

}  // namespace

std::string ZDURLFormatter::encodeAsURIReference(const std::string& text) {
    // The IRI reference, then its bytes beyond ASCII as a URL holds them.
    std::string out;
    for (unsigned char c : fullyEncodeAsIURIReference(text)) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // Room for the percent sign, two hex digits and the closing zero: the two UTF-8 bytes
            // of "é" become %C3%A9.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

int ZDURLFormatter::detectType(const std::string& text) {
    if (text.size() >= 4 && (text.compare(0, 3, "www") == 0 || text.compare(text.size() - 3, 3, "com") == 0)) return 0;
    return 2;
}

std::string ZDURLFormatter::stringForObjectValue(const fnd::Value& value) const {
    if (!value.isString() || value.stringValue().empty()) return {};
    const std::string& text = value.stringValue();
    std::string encoded = encodeAsURIReference(text);
    if (detectType(text) == 0 && schemeOf(encoded).empty()) encoded = "http://" + encoded;
    return encoded;
}

bool ZDURLFormatter::getObjectValue(fnd::Value& value, const std::string& string, std::string*) const {
    value = fnd::Value(string);
    return true;
}
