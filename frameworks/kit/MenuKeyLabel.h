#pragma once
// A menu item's key equivalent as the menu shows it beside the title
// ("Ctrl+Shift+S"), for texts that name the item's key, so that they say
// what the menu says.

#include <string>

namespace kit {

class MenuItem;

// Empty for an item without a key equivalent.
std::string keyEquivalentLabel(const MenuItem& item);

}  // namespace kit
