/*
 * Wraps GLib's UTF-8 case mapping and character decoding, and the lookup of translated texts, for
 * the shortcut code.
 */
#include "Preferences/KeyboardShortcutText.h"

#include <glib.h>

#include "foundation/Strings.h"

std::string ZDUppercaseString(std::string_view s) {
    gchar* u = g_utf8_strup(s.data(), gssize(s.size()));
    std::string r = u ? u : "";
    g_free(u);
    return r;
}

std::string ZDLowercaseString(std::string_view s) {
    gchar* u = g_utf8_strdown(s.data(), gssize(s.size()));
    std::string r = u ? u : "";
    g_free(u);
    return r;
}

char32_t ZDFirstCodePoint(std::string_view s) {
    if (s.empty()) return 0;
    std::string copy(s);
    gunichar c = g_utf8_get_char_validated(copy.c_str(), gssize(copy.size()));
    // GLib gives -1 for an invalid sequence and -2 for an incomplete one. The first byte's value
    // is used instead, so such text isn't mistaken for a code point.
    if (c == gunichar(-1) || c == gunichar(-2)) return static_cast<unsigned char>(s[0]);
    return char32_t(c);
}

std::string ZDShortcutString(const char* english) { return fnd::localizedString(english, "KeyboardShortcuts"); }
