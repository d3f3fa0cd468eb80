#pragma once
// Styled text from HTML (what browsers and office programs put on the
// clipboard as text/html), read by Qt's HTML importer: the text with its
// fonts (family, size, bold, italic), colours and underlines; paragraphs
// become lines. Scripts, images and links are left out.

#include <optional>
#include <string>

#include "draw/AttributedString.h"

namespace kit {

// None when the markup holds no text.
std::optional<draw::AttributedString> attributedStringFromHTML(const std::string& html);

}  // namespace kit
