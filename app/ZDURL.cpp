/*
 * Cuts a URL apart by searching for its delimiters, without decoding anything; only
 * queryParameters() decodes. It splits at "&" and "=" before calling percentDecode(), so an
 * encoded "%26" stays inside its value.
 */
#include "app/ZDURL.h"

#include <cctype>

namespace zd {

URL URL::parse(const std::string& text) {
    URL u;
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return u;
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char c = text[i];
        // Returning here leaves valid false and all parts empty.
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.') || (i == 0 && !std::isalpha(c))) return u;
    }
    u.scheme = text.substr(0, colon);
    std::string rest = text.substr(colon + 1);
    // The fragment goes first because it may hold a "?": "x:p#f?g" has the fragment "f?g" and no
    // query.
    if (auto hash = rest.find('#'); hash != std::string::npos) {
        u.fragment = rest.substr(hash + 1);
        rest.resize(hash);
    }
    if (auto q = rest.find('?'); q != std::string::npos) {
        u.query = rest.substr(q + 1);
        rest.resize(q);
    }
    if (rest.rfind("//", 0) == 0) {
        auto slash = rest.find('/', 2);
        u.host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    u.path = rest;
    u.valid = true;
    return u;
}

std::string percentDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Checking both digits first keeps std::stoi from throwing; an incomplete escape such as
        // "%4" is copied unchanged.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::map<std::string, std::string> queryParameters(const std::string& query) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    // After a trailing "&" start equals the size, which substr accepts; the empty pair is then
    // skipped.
    while (start <= query.size()) {
        std::size_t amp = query.find('&', start);
        std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (!pair.empty()) {
            auto eq = pair.find('=');
            if (eq == std::string::npos) out[percentDecode(pair)] = "";
            else out[percentDecode(pair.substr(0, eq))] = percentDecode(pair.substr(eq + 1));
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

}  // namespace zd
