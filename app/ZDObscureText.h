#pragma once
// Obscuring the user's texts for a feedback copy of a document: every letter,
// digit and symbol becomes "x"; white space, line breaks and punctuation stay,
// so the shape of the text survives while its content does not. Text tags
// ("<%" name "%>") can be kept whole.

#include <optional>
#include <string>

#include "foundation/Value.h"

// The string with every character that is neither white space nor
// punctuation replaced by "x" (one "x" per character). None stays none.
std::string ZDObscureString(const std::string& s);
std::optional<std::string> ZDObscureString(const std::optional<std::string>& s);

// As ZDObscureString, but each complete text tag, from "<%" through the next
// "%>", is copied unchanged. An unclosed "<%" is obscured with the rest.
std::string ZDObscureStringKeepingTextTags(const std::string& s);
std::optional<std::string> ZDObscureStringKeepingTextTags(const std::optional<std::string>& s);

// The obscured form of user data: keys and string values obscured, arrays
// element by element; other values are kept. A non-dictionary gives an
// empty dictionary. Two keys that become equal keep the later one.
fnd::Value ZDObscureUserData(const fnd::Value& userData);
