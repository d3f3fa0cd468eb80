#pragma once
// A URL split into its parts (scheme ":" ["//" host] path ["?" query] ["#" fragment]),
// with percent-decoding of the query's parameters. Enough for the
// application's own URL scheme; no normalisation is done.

#include <map>
#include <string>

namespace zd {

struct URL {
    std::string scheme;  // as written (not lowered)
    std::string host;
    std::string path;    // still percent-encoded, as the platform answers it
    std::string query;   // without the "?"; unchanged
    std::string fragment;
    bool valid = false;  // false when there is no scheme

    static URL parse(const std::string& text);
};

std::string percentDecode(const std::string& s);
// "a=1&b=x%20y" -> {a: 1, b: x y}; '+' stays '+'. A later repeat wins.
std::map<std::string, std::string> queryParameters(const std::string& query);

}  // namespace zd
