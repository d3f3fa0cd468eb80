#pragma once
// A string as a double-quoted JSON (and JavaScript) string literal: quotes,
// backslashes and control characters escaped, other bytes (UTF-8) kept.

#include <cstdio>
#include <string>
#include <string_view>

namespace fnd {

inline std::string quotedJSONString(std::string_view s) {
    std::string out = "\"";
    out.reserve(s.size() + 2);
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

}  // namespace fnd
