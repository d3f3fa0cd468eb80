#pragma once
// ZAPreferenceDefaults: typed access to user defaults as the preference panes
// and the application use it, including colours and 4-byte floats.
//
// Colours are stored as an array of four numbers (red, green, blue, alpha,
// each 0 to 1); colorForKey also reads the "#rrggbb" / "#rrggbbaa" strings
// and three-number arrays of the colour palettes, and answers nothing for a
// missing or unreadable value. Floats are stored as numbers rounded to float
// precision, so what is read back is what a float slider showed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "draw/Color.h"
#include "foundation/Value.h"

namespace fnd {
class UserDefaults;
}

// The colour of key in defaults (application domain, then registered defaults).
std::optional<draw::Color> ZAColorForKey(const fnd::UserDefaults& defaults, std::string_view key);
// Stores color under key; no colour removes the key's own value.
void ZASetColorForKey(fnd::UserDefaults& defaults, const std::optional<draw::Color>& color, std::string_view key);
// The stored form of a colour.
fnd::Value ZAPropertyListForColor(const draw::Color& color);

class ZAPreferenceDefaults {
public:
    // Over the standard user defaults.
    ZAPreferenceDefaults();
    explicit ZAPreferenceDefaults(fnd::UserDefaults& defaults) : defaults_(&defaults) {}

    fnd::UserDefaults& userDefaults() const { return *defaults_; }

    fnd::Value objectForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    float floatForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::string stringForKey(std::string_view key) const;
    std::optional<draw::Color> colorForKey(std::string_view key) const;

    void setObject(const fnd::Value& value, std::string_view key);
    void setBool(bool value, std::string_view key);
    void setInteger(std::int64_t value, std::string_view key);
    void setFloat(float value, std::string_view key);
    void setDouble(double value, std::string_view key);
    void setString(std::string_view value, std::string_view key);
    void setColor(const std::optional<draw::Color>& color, std::string_view key);
    void removeObjectForKey(std::string_view key);

private:
    fnd::UserDefaults* defaults_;
};
