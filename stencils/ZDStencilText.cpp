/*
 * Folds text with GLib so that plain byte searches can ignore case, and for the stronger test
 * combining marks as well. The two containment tests fold both of their arguments themselves,
 * whereas the like test compares bytes as given and relies on its caller to have folded them. An
 * empty term or pattern matches nothing in all three.
 */
#include "stencils/ZDStencilText.h"

#include <glib.h>

#include <algorithm>
#include <string>

namespace zdstencil {

namespace {

std::string casefold(std::string_view text) {
    // g_utf8_casefold requires valid UTF-8, so malformed text has to be caught before it.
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

std::string foldedForSearch(std::string_view text) {
    const std::string folded = casefold(text);
    // Decomposition splits an accented letter, "é" into "e" and U+0301, so that the loop can drop
    // the mark and keep the letter. It answers null for invalid UTF-8; the text then keeps its
    // ASCII folding only.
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

bool containsIgnoringCase(std::string_view text, std::string_view term) {
    if (term.empty()) return false;
    return casefold(text).find(casefold(term)) != std::string::npos;
}

bool containsFolded(std::string_view text, std::string_view term) {
    if (term.empty()) return false;
    return foldedForSearch(text).find(foldedForSearch(term)) != std::string::npos;
}

namespace {

// Length of the UTF-8 sequence starting with byte c (1 for stray bytes).
std::size_t sequenceLength(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

// Whether the whole of text matches the pattern (iterative, with one
// backtracking point for the last "*": linear in practice, never exponential).
bool wholeMatches(std::string_view text, std::string_view pattern) {
    std::size_t t = 0, p = 0;
    // starP is the place after the last star, starT where its run ends so far. "aab" against
    // "*ab": the second "a" fails on "b", so starT moves to 1 and matching resumes at "ab".
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            // Steps over a whole character; the minimum keeps a sequence cut off at the end from
            // carrying t past the text.
            t += std::min(sequenceLength(static_cast<unsigned char>(text[t])), text.size() - t);
            ++p;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            // The last star takes one more character.
            starT += std::min(sequenceLength(static_cast<unsigned char>(text[starT])), text.size() - starT);
            t = starT;
            p = starP;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool matchesLikePattern(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return false;
    if (pattern.find_first_of("*?") == std::string_view::npos) return text.find(pattern) != std::string_view::npos;
    std::string like;
    like.reserve(pattern.size() + 2);
    like.push_back('*');
    like.append(pattern);
    like.push_back('*');
    // With "<=" an empty text or last line is still tried, so "*" matches it.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (wholeMatches(text.substr(start, end - start), like)) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace zdstencil
