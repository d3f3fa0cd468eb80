/*
 * Escapes text for IRIs byte by byte. Both encoders build a new string, copy the bytes that may
 * stay and hand the others to escape, which writes each as three characters. They differ in how
 * they treat "%" and the delimiters.
 */
#include "ZorvFoundation/ZFIRIEncoding.h"

#include <cctype>

namespace {

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The high four bits pick the first digit and the low four the second: a space, 0x20, becomes
// "%20".
void escape(std::string& out, unsigned char c) {
    static const char* hex = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}

}  // namespace

std::string fullyEncodeAsIURIReference(std::string_view text) {
    static constexpr std::string_view reserved = ":/?#[]@!$&'()*+,;=";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The two digits after a kept "%" pass here as unreserved characters. A "%" without two
        // hex digits after it is escaped: "100%" gives "100%25".
        if (c >= 0x80 || unreserved(c) || reserved.find(char(c)) != std::string_view::npos) out += char(c);
        else if (c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) out += '%';
        else escape(out, c);
    }
    return out;
}

std::string fullyEncodeAsIURI(std::string_view text) {
    static constexpr std::string_view kept = "!$&'()*+,;=:@";
    std::string out;
    for (unsigned char c : text) {
        // "%" is not kept, so text that is already encoded gets encoded again: "%20" becomes
        // "%2520".
        if (c >= 0x80 || unreserved(c) || kept.find(char(c)) != std::string_view::npos) out += char(c);
        else escape(out, c);
    }
    return out;
}
