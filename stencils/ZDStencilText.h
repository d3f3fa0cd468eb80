#pragma once
// Text matching of the stencil browser: case-insensitive containment (the
// graphics filter) and a folding that also drops diacritics (searching
// stencils by name and content: "resume" finds "Résumé").

#include <string>
#include <string_view>

namespace zdstencil {

// The text case folded, decomposed and without combining marks.
std::string foldedForSearch(std::string_view text);
// Whether text contains term ignoring case (diacritics count).
bool containsIgnoringCase(std::string_view text, std::string_view term);
// Whether text contains term ignoring case and diacritics.
bool containsFolded(std::string_view text, std::string_view term);
// Whether a line of text (both already folded) matches "*pattern*", with
// the pattern's wildcards keeping their meaning: "*" any run of characters,
// "?" any one character. Without wildcards: plain containment.
bool matchesLikePattern(std::string_view text, std::string_view pattern);

}  // namespace zdstencil
