#include "app/ZDObscureText.h"

#include <glib.h>

namespace {

bool keeps(gunichar c) {
    if (g_unichar_isspace(c) || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONNECT_PUNCTUATION:
    case G_UNICODE_DASH_PUNCTUATION:
    case G_UNICODE_OPEN_PUNCTUATION:
    case G_UNICODE_CLOSE_PUNCTUATION:
    case G_UNICODE_INITIAL_PUNCTUATION:
    case G_UNICODE_FINAL_PUNCTUATION:
    case G_UNICODE_OTHER_PUNCTUATION:
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string ZDObscureString(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // A byte that is not UTF-8 is content too.
            out += 'x';
            ++p;
            continue;
        }
        const char* next = g_utf8_next_char(p);
        if (keeps(c)) out.append(p, next);
        else out += 'x';
        p = next;
    }
    return out;
}

std::optional<std::string> ZDObscureString(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return ZDObscureString(*s);
}

std::string ZDObscureStringKeepingTextTags(const std::string& s) {
    std::string out;
    std::size_t p = 0;
    const std::size_t n = s.size();
    while (p < n) {
        std::size_t open = s.find("<%", p);
        if (open == std::string::npos) break;
        std::size_t close = s.find("%>", open + 2);
        if (close == std::string::npos) break;
        out += ZDObscureString(s.substr(p, open - p));
        out += s.substr(open, close + 2 - open);
        p = close + 2;
    }
    if (p < n) out += ZDObscureString(s.substr(p));
    return out;
}

std::optional<std::string> ZDObscureStringKeepingTextTags(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return ZDObscureStringKeepingTextTags(*s);
}

fnd::Value ZDObscureUserData(const fnd::Value& userData) {
    fnd::Value out{fnd::Dictionary{}};
    for (const auto& [key, value] : userData.dictionaryValue()) {
        fnd::Value v = value;
        if (value.isString()) {
            v = fnd::Value(ZDObscureString(value.stringValue()));
        } else if (value.isArray()) {
            fnd::Array a;
            for (const auto& e : value.arrayValue())
                a.push_back(e.isString() ? fnd::Value(ZDObscureString(e.stringValue())) : e);
            v = fnd::Value(std::move(a));
        }
        out.set(ZDObscureString(key), std::move(v));
    }
    return out;
}
