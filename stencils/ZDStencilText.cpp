/*
 * Matches text by folding both the text and the term in the same way and then searching for one
 * byte sequence inside the other.
 */
#include "stencils/ZDStencilText.h"

#include <glib.h>

namespace zdstencil {

namespace {

std::string casefold(std::string_view text) {
    // GLib's folding needs valid UTF-8, so other bytes pass through unchanged.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        // Not UTF-8: fold the ASCII letters alone.
        std::string s(text);
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }
    gchar* f = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    std::string out(f ? f : "");
    g_free(f);
    return out;
}

}  // namespace

// Decomposing splits an accented letter into base and mark, and the loop drops the mark: "É" folds
// to "é", becomes "e" plus an accent, and ends as "e". Normalizing fails on invalid UTF-8, which
// leaves just the case folding.
std::string foldedForSearch(std::string_view text) {
    const std::string folded = casefold(text);
    gchar* nfd = g_utf8_normalize(folded.c_str(), static_cast<gssize>(folded.size()), G_NORMALIZE_NFD);
    if (!nfd) return folded;
    std::string out;
    for (const gchar* p = nfd; *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        const GUnicodeType t = g_unichar_type(c);
        if (t == G_UNICODE_NON_SPACING_MARK || t == G_UNICODE_SPACING_MARK || t == G_UNICODE_ENCLOSING_MARK) continue;
        out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    g_free(nfd);
    return out;
}

// An empty term matches nothing, though find would report it at position 0.
bool containsIgnoringCase(std::string_view text, std::string_view term) {
    if (term.empty()) return false;
    return casefold(text).find(casefold(term)) != std::string::npos;
}

bool containsFolded(std::string_view text, std::string_view term) {
    if (term.empty()) return false;
    return foldedForSearch(text).find(foldedForSearch(term)) != std::string::npos;
}

}  // namespace zdstencil
