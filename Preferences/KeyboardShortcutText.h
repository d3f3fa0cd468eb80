#pragma once
// Text helpers of the shortcut model: Unicode case mapping and code points.

#include <string>
#include <string_view>

std::string ZDUppercaseString(std::string_view s);
std::string ZDLowercaseString(std::string_view s);
// The first code point of s (0 when empty).
char32_t ZDFirstCodePoint(std::string_view s);
// The strings in the KeyboardShortcuts table (English as the key).
std::string ZDShortcutString(const char* english);
