#pragma once
// Localized string tables: <resources>/<Table>.strings of a bundle, a text
// property list of the ".strings" form ("key" = "value";). Tables are read
// once and kept. A missing key answers the given value, or the key itself
// when no value is given, so an interface never shows an empty label.

#include <string>
#include <string_view>

namespace fnd {

class Bundle;

inline constexpr const char* DefaultStringTable = "Localizable";

// bundle nullptr means the main bundle; an empty table means "Localizable".
std::string localizedString(std::string_view key, std::string_view table = {}, const Bundle* bundle = nullptr,
                            std::string_view value = {});

// Forgets every table read so far (tests that rewrite tables).
void flushStringTables();

}  // namespace fnd
