/*
 * Builds immutable-style colour values and answers questions about them. A colour carries a space
 * tag, four components held in 0..1 and, depending on its kind, a name or a shared pattern image.
 * The factories convert their input to RGB at once, so the readers, mixing and comparisons work on
 * the same stored numbers whatever the space. System colours choose between light and dark values
 * at the moment they are created, from one process-wide flag. Lookup by name tries the built-in
 * factories first and then a mutex-guarded map of application colours, which the first lookup that
 * gets that far fills from the main bundle's property list.
 */
#include "draw/Color.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"

namespace draw {

namespace {

// NaN needs its own test: std::clamp compares with <, which is false for NaN, so NaN would pass
// through unchanged. Here it becomes 0.
double clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// The weights add up to 1, so white gives 1 and a gray gives its own level, up to rounding.
double luminance(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// Splits the hue circle into six sectors; in each, one component is at v, one at the lowest value
// p, and the third ramps between them as q (falling) or t (rising). For h = 0.25, s = 1, v = 1: h6
// = 1.5, sector 1, f = 0.5, q = 0.5, which gives (0.5, 1, 0).
void hsbToRgb(double h, double s, double v, double& r, double& g, double& b) {
    // A hue of -0.25 becomes 0.75, and 1 becomes 0, the same red.
    h = h - std::floor(h);  // hue wraps around
    s = clamp01(s);
    v = clamp01(v);
    if (s == 0) {
        r = g = b = v;
        return;
    }
    const double h6 = h * 6.0;
    // The remainder matters for a tiny negative hue: the wrap above can round it to exactly 1, so
    // h6 is 6 and must fall back to sector 0.
    const int sector = static_cast<int>(std::floor(h6)) % 6;
    const double f = h6 - std::floor(h6);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
}

// The inverse of hsbToRgb. The largest component decides which third of the circle the hue lies
// in, and the difference of the other two shifts it from there. For (1, 0, 0.5): delta = 1, hh =
// -0.5, then -0.083, and finally about 0.917 after wrapping.
void rgbToHsb(double r, double g, double b, double& h, double& s, double& v) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    v = mx;
    const double delta = mx - mn;
    // Black has no largest component to divide by, so its saturation is set to 0.
    s = mx > 0 ? delta / mx : 0;
    // Grays have no hue; returning 0 here also avoids dividing by a zero delta.
    if (delta <= 0) {
        h = 0;
        return;
    }
    double hh;
    if (mx == r) hh = (g - b) / delta;
    else if (mx == g) hh = 2 + (b - r) / delta;
    else hh = 4 + (r - g) / delta;
    hh /= 6;
    if (hh < 0) hh += 1;
    // Adding 1 to a tiny negative hue can round to exactly 1; this keeps the result below 1.
    if (hh >= 1) hh -= 1;
    h = hh;
}

}  // namespace

Color::Color() = default;

// The factories end up here, so out-of-range or NaN components are corrected in one place and the
// other methods can rely on 0..1.
Color::Color(Space space, double r, double g, double b, double a)
    : space_(space), r_(clamp01(r)), g_(clamp01(g)), b_(clamp01(b)), a_(clamp01(a)) {}

Color Color::deviceRGB(double r, double g, double b, double a) { return {Space::DeviceRGB, r, g, b, a}; }
Color Color::calibratedRGB(double r, double g, double b, double a) {
    return {Space::CalibratedRGB, r, g, b, a};
}
// Grays store their level in all three components, so code that reads RGB needs no special case
// for them.
Color Color::deviceGray(double w, double a) { return {Space::DeviceGray, w, w, w, a}; }
Color Color::calibratedGray(double w, double a) { return {Space::CalibratedGray, w, w, w, a}; }

// The HSB values are not kept. A colour made with hue 0.3 and saturation 0 is stored as a gray and
// reports hue 0 afterwards.
Color Color::deviceHSB(double h, double s, double v, double a) {
    double r, g, b;
    hsbToRgb(h, s, v, r, g, b);
    return {Space::DeviceRGB, r, g, b, a};
}

Color Color::calibratedHSB(double h, double s, double v, double a) {
    double r, g, b;
    hsbToRgb(h, s, v, r, g, b);
    return {Space::CalibratedRGB, r, g, b, a};
}

// Dividing by 255.0 avoids integer division. Values outside 0..255 are clamped, so 300 counts as
// 255.
Color Color::fromRGB255(int r, int g, int b, int a) {
    return calibratedRGB(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

// A null image gives the clear colour instead of a pattern. The black components are placeholders:
// the conversions and comparisons test isPattern() before using them.
Color Color::patternWithImage(std::shared_ptr<const Image> image) {
    if (!image) return clearColor();
    Color c(Space::Pattern, 0, 0, 0, 1);
    c.pattern_ = std::move(image);
    return c;
}

namespace {

// Atomic because colours may be created on one thread while another switches the appearance.
std::atomic<bool> gDarkSystemColors{false};

// A dark replacement for one system colour. The name must match the one its factory passes to
// namedSystem exactly; without a match the light values stay in use.
struct DarkValue {
    std::string_view name;
    double r, g, b, a;
};

// The system colours on a dark window: light text and lines, dark grounds.
constexpr DarkValue kDarkSystemColors[] = {
    {"selectedControlColor", 0.0, 0.35, 0.75, 1},
    {"secondarySelectedControlColor", 0.27, 0.27, 0.28, 1},
    {"alternateSelectedControlColor", 0.0, 0.35, 0.85, 1},
    {"selectedTextBackgroundColor", 0.15, 0.33, 0.6, 1},
    {"keyboardFocusIndicatorColor", 0.1, 0.5, 1.0, 0.5},
    {"controlBackgroundColor", 0.118, 0.118, 0.125, 1},
    {"controlColor", 0.24, 0.24, 0.25, 1},
    {"controlTextColor", 1, 1, 1, 0.85},
    {"disabledControlTextColor", 1, 1, 1, 0.25},
    {"textColor", 1, 1, 1, 1},
    {"textBackgroundColor", 0.118, 0.118, 0.125, 1},
    {"windowBackgroundColor", 0.176, 0.176, 0.188, 1},
    {"gridColor", 0.3, 0.3, 0.3, 1},
    {"highlightColor", 0.7, 0.7, 0.7, 1},
    {"shadowColor", 0, 0, 0, 1},
    {"labelColor", 1, 1, 1, 0.85},
    {"secondaryLabelColor", 1, 1, 1, 0.55},
    {"tertiaryLabelColor", 1, 1, 1, 0.25},
    {"separatorColor", 1, 1, 1, 0.1},
    {"knobColor", 1, 1, 1, 0.5},
};

}  // namespace

// Affects colours created from now on. A system colour obtained earlier keeps its components, so
// callers must ask for it again after a switch.
void Color::setDarkSystemColors(bool dark) { gDarkSystemColors = dark; }
bool Color::darkSystemColors() { return gDarkSystemColors; }

// The components passed in are the light values; with the dark flag set, a table row of the same
// name replaces all four, alpha included. The choice is made once, here, and not when the colour
// is drawn.
Color Color::namedSystem(const char* name, double r, double g, double b, double a) {
    if (gDarkSystemColors)
        for (const DarkValue& v : kDarkSystemColors)
            if (v.name == name) {
                r = v.r;
                g = v.g;
                b = v.b;
                a = v.a;
                break;
            }
    Color c(Space::Named, r, g, b, a);
    c.name_ = name;
    return c;
}

Color Color::blackColor() { return calibratedGray(0); }
Color Color::whiteColor() { return calibratedGray(1); }
// Black with zero alpha, which shows when mixing: white blended halfway with it is a 0.5 gray at
// alpha 0.5, not a half-transparent white.
Color Color::clearColor() { return calibratedGray(0, 0); }
Color Color::grayColor() { return calibratedGray(0.5); }
Color Color::lightGrayColor() { return calibratedGray(2.0 / 3.0); }
Color Color::darkGrayColor() { return calibratedGray(1.0 / 3.0); }
Color Color::redColor() { return calibratedRGB(1, 0, 0); }
Color Color::greenColor() { return calibratedRGB(0, 1, 0); }
Color Color::blueColor() { return calibratedRGB(0, 0, 1); }
Color Color::cyanColor() { return calibratedRGB(0, 1, 1); }
Color Color::magentaColor() { return calibratedRGB(1, 0, 1); }
Color Color::yellowColor() { return calibratedRGB(1, 1, 0); }
Color Color::orangeColor() { return calibratedRGB(1, 0.5, 0); }
Color Color::purpleColor() { return calibratedRGB(0.5, 0, 0.5); }
Color Color::brownColor() { return calibratedRGB(0.6, 0.4, 0.2); }

// The system colours below give their light values here. A new one also needs a row in
// kDarkSystemColors to change with the appearance, and a row in the table of named() to be found
// by name.
Color Color::selectedControlColor() { return namedSystem("selectedControlColor", 0.70, 0.84, 1.0); }
Color Color::secondarySelectedControlColor() {
    return namedSystem("secondarySelectedControlColor", 0.86, 0.86, 0.86);
}
Color Color::alternateSelectedControlColor() {
    return namedSystem("alternateSelectedControlColor", 0.0, 0.39, 0.88);
}
Color Color::selectedTextBackgroundColor() {
    return namedSystem("selectedTextBackgroundColor", 0.70, 0.84, 1.0);
}
Color Color::keyboardFocusIndicatorColor() {
    return namedSystem("keyboardFocusIndicatorColor", 0.0, 0.40, 1.0, 0.5);
}
Color Color::controlBackgroundColor() { return namedSystem("controlBackgroundColor", 1, 1, 1); }
Color Color::controlColor() { return namedSystem("controlColor", 1, 1, 1); }
Color Color::controlTextColor() { return namedSystem("controlTextColor", 0, 0, 0, 0.85); }
Color Color::disabledControlTextColor() { return namedSystem("disabledControlTextColor", 0, 0, 0, 0.25); }
Color Color::textColor() { return namedSystem("textColor", 0, 0, 0); }
Color Color::textBackgroundColor() { return namedSystem("textBackgroundColor", 1, 1, 1); }
Color Color::windowBackgroundColor() { return namedSystem("windowBackgroundColor", 0.925, 0.925, 0.925); }
Color Color::gridColor() { return namedSystem("gridColor", 0.8, 0.8, 0.8); }
Color Color::highlightColor() { return namedSystem("highlightColor", 1, 1, 1); }
Color Color::shadowColor() { return namedSystem("shadowColor", 0, 0, 0); }
Color Color::labelColor() { return namedSystem("labelColor", 0, 0, 0, 0.85); }
Color Color::secondaryLabelColor() { return namedSystem("secondaryLabelColor", 0, 0, 0, 0.5); }
Color Color::tertiaryLabelColor() { return namedSystem("tertiaryLabelColor", 0, 0, 0, 0.26); }
Color Color::separatorColor() { return namedSystem("separatorColor", 0, 0, 0, 0.1); }
Color Color::knobColor() { return namedSystem("knobColor", 0, 0, 0, 0.5); }

namespace {

// Built on first use, so it is ready even when called during static initialisation. Hold
// applicationColorsMutex() for as long as the returned reference or an iterator into it is used.
std::map<std::string, Color>& applicationColors() {
    static std::map<std::string, Color> colors;
    return colors;
}

std::mutex& applicationColorsMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

// Built-in names win: an application colour registered under one of them is not reached from here.
// An unknown name gives nullopt.
std::optional<Color> Color::named(std::string_view name) {
    using Factory = Color (*)();
    // The array size must equal the number of rows. A spare row would hold an empty name and a
    // null function, and looking up an empty name would then call it.
    static const std::array<std::pair<std::string_view, Factory>, 35> table{{
        {"blackColor", &blackColor},
        {"whiteColor", &whiteColor},
        {"clearColor", &clearColor},
        {"grayColor", &grayColor},
        {"lightGrayColor", &lightGrayColor},
        {"darkGrayColor", &darkGrayColor},
        {"redColor", &redColor},
        {"greenColor", &greenColor},
        {"blueColor", &blueColor},
        {"cyanColor", &cyanColor},
        {"magentaColor", &magentaColor},
        {"yellowColor", &yellowColor},
        {"orangeColor", &orangeColor},
        {"purpleColor", &purpleColor},
        {"brownColor", &brownColor},
        {"selectedControlColor", &selectedControlColor},
        {"secondarySelectedControlColor", &secondarySelectedControlColor},
        {"alternateSelectedControlColor", &alternateSelectedControlColor},
        {"selectedTextBackgroundColor", &selectedTextBackgroundColor},
        {"keyboardFocusIndicatorColor", &keyboardFocusIndicatorColor},
        {"controlBackgroundColor", &controlBackgroundColor},
        {"controlColor", &controlColor},
        {"controlTextColor", &controlTextColor},
        {"disabledControlTextColor", &disabledControlTextColor},
        {"textColor", &textColor},
        {"textBackgroundColor", &textBackgroundColor},
        {"windowBackgroundColor", &windowBackgroundColor},
        {"gridColor", &gridColor},
        {"knobColor", &knobColor},
        {"highlightColor", &highlightColor},
        {"shadowColor", &shadowColor},
        {"labelColor", &labelColor},
        {"secondaryLabelColor", &secondaryLabelColor},
        {"tertiaryLabelColor", &tertiaryLabelColor},
        {"separatorColor", &separatorColor},
    }};
    for (const auto& [n, f] : table)
        if (n == name) return f();
    static std::once_flag loaded;
    // Concurrent first callers wait here until loading is done. A missing bundle or file also
    // counts as done and is not tried again. Loading must come before the lock below, because
    // registerNamedColor takes the same non-recursive mutex and would deadlock.
    std::call_once(loaded, [] {
        if (auto bundle = fnd::Bundle::mainBundle()) {
            const std::string path = bundle->pathForResource("NamedColors", "plist");
            if (!path.empty()) loadNamedColorsFromFile(path);
        }
    });
    std::lock_guard<std::mutex> lock(applicationColorsMutex());
    auto& colors = applicationColors();
    // The dark appearance takes a colour's variant named with "Dark" after
    // it where there is one, under the colour's own name.
    if (gDarkSystemColors)
        if (auto it = colors.find(std::string(name) + "Dark"); it != colors.end()) {
            // Renames a copy, so the map entry keeps its own name. In the dark, asking for
            // "accent" returns the components of "accentDark" with the name "accent".
            Color c = it->second;
            c.name_ = std::string(name);
            return c;
        }
    if (auto it = colors.find(std::string(name)); it != colors.end()) return it->second;
    return std::nullopt;
}

// The last registration of a name wins. That includes the property list: loaded on the first
// lookup past the built-ins, it replaces colours of the same name registered before then. An empty
// name is ignored.
void Color::registerNamedColor(std::string_view name, double r, double g, double b, double a) {
    if (name.empty()) return;
    std::lock_guard<std::mutex> lock(applicationColorsMutex());
    applicationColors().insert_or_assign(std::string(name), namedSystem(std::string(name).c_str(), r, g, b, a));
}

// Expects a dictionary of names to arrays of three or four numbers in 0..1. An unreadable file
// changes nothing, and an unusable entry is skipped without stopping the rest.
void Color::loadNamedColorsFromFile(const std::string& path) {
    auto plist = fnd::readPropertyListFile(path);
    if (!plist.ok() || !plist.value().isDictionary()) return;
    for (const auto& [name, value] : plist.value().dictionaryValue()) {
        const fnd::Array& c = value.arrayValue();
        if (c.size() < 3 || c.size() > 4) continue;
        // Alpha stays 1 when the array has just three numbers.
        double v[4] = {0, 0, 0, 1};
        bool usable = true;
        for (std::size_t i = 0; i < c.size(); ++i) {
            // Old-style property lists hold numbers as strings.
            const std::string& text = c[i].stringValue();
            // The -1 lies outside the accepted range, so an element that yields it makes the whole
            // entry unusable.
            v[i] = text.empty() ? c[i].realValue(-1) : std::strtod(text.c_str(), nullptr);
            // One component out of range rejects the colour; it is not clamped as it would be by
            // the constructor.
            usable = usable && std::isfinite(v[i]) && v[i] >= 0 && v[i] <= 1;
        }
        if (usable) registerNamedColor(name, v[0], v[1], v[2], v[3]);
    }
}

double Color::white() const {
    if (isPattern()) return 0;
    // Reads the level directly, which avoids the rounding of the weighted sum.
    if (isGray()) return r_;
    return luminance(r_, g_, b_);
}

// Does not test for a pattern, which yields its placeholder components.
void Color::getRGBA(double& r, double& g, double& b, double& a) const {
    r = r_;
    g = g_;
    b = b_;
    a = a_;
}

void Color::getHSBA(double& h, double& s, double& v, double& a) const {
    rgbToHsb(r_, g_, b_, h, s, v);
    a = a_;
}

double Color::hue() const {
    double h, s, v, a;
    getHSBA(h, s, v, a);
    return h;
}

double Color::saturation() const {
    double h, s, v, a;
    getHSBA(h, s, v, a);
    return s;
}

double Color::brightness() const {
    double h, s, v, a;
    getHSBA(h, s, v, a);
    return v;
}

// Space, name and pattern are kept, so a named colour with another alpha still carries its name.
Color Color::withAlpha(double alpha) const {
    Color c = *this;
    c.a_ = clamp01(alpha);
    return c;
}

// Relabels the stored components without converting them and drops the name. A pattern has no
// single colour, hence nullopt.
std::optional<Color> Color::usingRGB() const {
    if (isPattern()) return std::nullopt;
    return calibratedRGB(r_, g_, b_, a_);
}

// Colour is reduced to luminance: pure red becomes a gray of 0.299, with its alpha unchanged.
std::optional<Color> Color::usingGray() const {
    if (isPattern()) return std::nullopt;
    return calibratedGray(white(), a_);
}

// Fraction 0 gives this colour's components and 1 those of the other; values beyond are clamped.
// Alpha is mixed separately and does not weight the colour components. The result is calibrated
// RGB even at the ends, so it may differ from either input under ==.
std::optional<Color> Color::blended(double fraction, const Color& other) const {
    if (isPattern() || other.isPattern()) return std::nullopt;
    const double f = clamp01(fraction);
    auto mix = [f](double x, double y) { return x + (y - x) * f; };
    return calibratedRGB(mix(r_, other.r_), mix(g_, other.g_), mix(b_, other.b_), mix(a_, other.a_));
}

// Compares each component on its own and ignores space and name. Patterns match only when they
// share the same image object, and a pattern never matches a plain colour.
bool Color::isSimilarTo(const Color& other, double tolerance) const {
    if (isPattern() || other.isPattern())
        return isPattern() && other.isPattern() && pattern_ == other.pattern_;
    return std::fabs(r_ - other.r_) <= tolerance && std::fabs(g_ - other.g_) <= tolerance &&
           std::fabs(b_ - other.b_) <= tolerance && std::fabs(a_ - other.a_) <= tolerance;
}

bool Color::isLight() const {
    if (isPattern()) return false;
    // The luminance as seen over a white ground, which contributes 1 - alpha. Black at alpha 0.25
    // gives 0.75 and counts as light; at alpha 0.5 it gives exactly 0.5 and does not.
    const double shown = a_ * luminance(r_, g_, b_) + (1 - a_);
    return shown > 0.5;
}

// Alpha is left out, and a pattern gives its placeholder black. Halves round up: 0.5 becomes
// 127.5, then 128, so orange is "#ff8000".
std::string Color::hexString() const {
    auto c = [](double v) { return static_cast<int>(std::round(clamp01(v) * 255.0)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c(r_), c(g_), c(b_));
    return buf;
}

// Exact comparison, including space and name: device red and calibrated red are unequal. For
// computed components, isSimilarTo allows for rounding.
bool Color::operator==(const Color& o) const {
    return space_ == o.space_ && r_ == o.r_ && g_ == o.g_ && b_ == o.b_ && a_ == o.a_ &&
           name_ == o.name_ && pattern_ == o.pattern_;
}

}  // namespace draw
