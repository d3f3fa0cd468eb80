#pragma once
// Text helpers shared by the context and the targets (private to the
// drawing layer): cairo tag attribute values and PDF-safe link strings.

#include <cmath>
#include <cstdio>
#include <string>

struct _cairo_surface;

namespace draw::detail {

// A band of a bitmap's rows drawn in the whole picture's device space has a
// surface whose rows above its first are no memory of it: what reads the
// surface's pixels (a filter of what lies beneath a fill) reads from that
// row on. Any other surface's first row is 0.
void setFirstRowOfSurface(_cairo_surface* surface, int firstRow);
int firstRowOfSurface(_cairo_surface* surface);

// A single-quoted value for cairo's tag attributes; quotes and backslashes
// are escaped so a value cannot end early and add attributes of its own.
inline std::string quotedAttribute(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    out += '\'';
    return out;
}

inline std::string attributeNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", std::isfinite(v) ? v : 0.0);
    return buf;
}

// cairo writes link URIs and destination names into PDF literal strings
// as they are, so a parenthesis or backslash in them would end the string
// and let the rest be read as PDF syntax. Those characters and control
// bytes are percent-encoded. A URI also has spaces and non-ASCII bytes
// encoded (as a URI should); a name has '%' encoded, which keeps the mapping
// of names one to one.
inline std::string percentEncodedForPDF(const std::string& s, bool isName) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        const bool encode = c < 0x20 || c == 0x7f || c == '(' || c == ')' || c == '\\' ||
                            (isName ? c == '%' : (c == ' ' || c >= 0x80));
        if (encode) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace draw::detail
