#pragma once
// RTF reading and writing of attributed text: the font and style pasteboards
// and rich text exchanged with other programs.
//
// The writer emits plain RTF 1 (ANSI, a font and a colour table, character
// and paragraph formatting, \uN? escapes for everything outside ASCII).
// The reader takes that and the common RTF of other programs: nested groups,
// ignorable \* destinations, \'hh bytes in Windows-1252, \uN with \ucN,
// \pard and \plain, \tab, \line and the escaped \{ \} \\. Malformed input
// gives an error, never a crash.

#include <string>
#include <string_view>

#include "draw/AttributedString.h"
#include "foundation/Result.h"

namespace draw {

inline constexpr const char* RTFErrorDomain = "ZorvRTFErrorDomain";
enum RTFErrorCode : int {
    RTFNotRTFError = 1,           // does not start with {\rtf
    RTFUnbalancedGroupsError = 2, // a brace without its partner, or data after the end
    RTFTooDeeplyNestedError = 3,  // groups nested beyond any sensible document
    RTFMalformedError = 4,        // a broken control word or escape
};

// The RTF of the text (no document attributes: no paper size or margins).
std::string writeRTF(const AttributedString& text);

// The attributed text of RTF data.
fnd::Result<AttributedString> readRTF(std::string_view rtf);

}  // namespace draw
