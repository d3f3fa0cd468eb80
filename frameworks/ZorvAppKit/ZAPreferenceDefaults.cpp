/*
 * Reads and writes user defaults through typed calls, with colours and floats as the two cases
 * that need conversion. The free functions convert colours to and from property list values and
 * the class hands its colour calls to them, while its other calls go straight to the store it
 * points at. No value is cached here, so a read reflects the store as it is at that moment.
 */
#include "ZorvAppKit/ZAPreferenceDefaults.h"

#include "ZorvAppKit/ZAColorPalette.h"
#include "foundation/UserDefaults.h"

std::optional<draw::Color> ZAColorForKey(const fnd::UserDefaults& defaults, std::string_view key) {
    return ZAColorPalette::colorFromPropertyList(defaults.objectForKey(key));
}

fnd::Value ZAPropertyListForColor(const draw::Color& color) {
    double r = 0, g = 0, b = 0, a = 1;
    color.getRGBA(r, g, b, a);
    return fnd::Value(fnd::Array{fnd::Value(r), fnd::Value(g), fnd::Value(b), fnd::Value(a)});
}

// Removing the key uncovers a registered default, if there is one, so a read after clearing may
// still give a colour.
void ZASetColorForKey(fnd::UserDefaults& defaults, const std::optional<draw::Color>& color, std::string_view key) {
    if (!color) defaults.removeObjectForKey(key);
    else defaults.setObject(key, ZAPropertyListForColor(*color));
}

ZAPreferenceDefaults::ZAPreferenceDefaults() : defaults_(&fnd::UserDefaults::standardUserDefaults()) {}

fnd::Value ZAPreferenceDefaults::objectForKey(std::string_view key) const { return defaults_->objectForKey(key); }
bool ZAPreferenceDefaults::boolForKey(std::string_view key) const { return defaults_->boolForKey(key); }
std::int64_t ZAPreferenceDefaults::integerForKey(std::string_view key) const { return defaults_->integerForKey(key); }
float ZAPreferenceDefaults::floatForKey(std::string_view key) const {
    return static_cast<float>(defaults_->doubleForKey(key));
}
double ZAPreferenceDefaults::doubleForKey(std::string_view key) const { return defaults_->doubleForKey(key); }
std::string ZAPreferenceDefaults::stringForKey(std::string_view key) const { return defaults_->stringForKey(key); }
std::optional<draw::Color> ZAPreferenceDefaults::colorForKey(std::string_view key) const {
    return ZAColorForKey(*defaults_, key);
}

void ZAPreferenceDefaults::setObject(const fnd::Value& value, std::string_view key) { defaults_->setObject(key, value); }
void ZAPreferenceDefaults::setBool(bool value, std::string_view key) { defaults_->setBool(key, value); }
void ZAPreferenceDefaults::setInteger(std::int64_t value, std::string_view key) { defaults_->setInteger(key, value); }
// Widening to double is exact, so floatForKey gets the same float back: 0.1f is stored as about
// 0.100000001490116 and narrows to 0.1f again.
void ZAPreferenceDefaults::setFloat(float value, std::string_view key) {
    defaults_->setDouble(key, static_cast<double>(value));
}
void ZAPreferenceDefaults::setDouble(double value, std::string_view key) { defaults_->setDouble(key, value); }
// The key comes second here but first in the store's call; both are string views, so a swap would
// compile unnoticed.
void ZAPreferenceDefaults::setString(std::string_view value, std::string_view key) { defaults_->setString(key, value); }
void ZAPreferenceDefaults::setColor(const std::optional<draw::Color>& color, std::string_view key) {
    ZASetColorForKey(*defaults_, color, key);
}
void ZAPreferenceDefaults::removeObjectForKey(std::string_view key) { defaults_->removeObjectForKey(key); }
