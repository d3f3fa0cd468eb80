#pragma once
// Percent-encoding of text for IRIs (RFC 3987): characters beyond ASCII
// stay as they are (UTF-8); what an IRI may not hold is written as %XX of
// its bytes.

#include <string>
#include <string_view>

// A whole IRI reference (a link as the user typed it): the reserved
// characters (":/?#[]@!$&'()*+,;=") and escapes already present ("%" and
// two hex digits) stay; spaces, controls, "<>\"{}|\\^`" and a lone "%" are
// encoded.
std::string fullyEncodeAsIURIReference(std::string_view text);
// One segment of an IRI (a file name): only unreserved characters,
// "!$&'()*+,;=:@" and characters beyond ASCII stay; everything else,
// "/", "?", "#" and "%" included, is encoded.
std::string fullyEncodeAsIURI(std::string_view text);
