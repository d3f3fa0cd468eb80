/*
 * Keeps the fixed table of measurement units and answers lookups in it. A lookup by code scans the
 * table, while a lookup by word goes through a lowercased hash map built from the same table plus
 * a list of extra spellings. Both are function-local statics, built on first use and not changed
 * afterwards, so the pointers and references handed out stay valid until static destruction.
 */
#include "DravelScale/ZDScaleUnits.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace ZDScaleUnits {

namespace {

constexpr double kPointsPerInch = 72.0;
// An inch is 2.54 cm, so a centimeter is 72 / 2.54, about 28.35 points; the metric rows scale from
// this.
constexpr double kPointsPerCentimeter = 72.0 / 2.54;

struct Alias {
    const char* word;
    int code;
};

// Words that name units besides their names and abbreviations.
const Alias kAliases[] = {
    {"inch", Inches},      {"inches", Inches},    {"\"", Inches},         {"\u2033", Inches},
    {"pica", Picas},       {"picas", Picas},      {"pc", Picas},
    {"centimeter", Centimeters}, {"centimeters", Centimeters}, {"centimetre", Centimeters},
    {"centimetres", Centimeters}, {"cm", Centimeters},
    {"foot", Feet},        {"feet", Feet},        {"ft", Feet},           {"'", Feet},  {"\u2032", Feet},
    {"meter", Meters},     {"meters", Meters},    {"metre", Meters},      {"metres", Meters}, {"m", Meters},
    {"yard", Yards},       {"yards", Yards},      {"yd", Yards},          {"yds", Yards},
    {"mile", Miles},       {"miles", Miles},      {"mi", Miles},
    {"pixel", Pixels},     {"pixels", Pixels},    {"px", Pixels},
    {"point", Points},     {"points", Points},    {"pt", Points},         {"pts", Points},
    {"millimeter", Millimeters}, {"millimeters", Millimeters}, {"millimetre", Millimeters},
    {"millimetres", Millimeters}, {"mm", Millimeters},
    {"kilometer", Kilometers}, {"kilometers", Kilometers}, {"kilometre", Kilometers},
    {"kilometres", Kilometers}, {"km", Kilometers},
};

std::string lowered(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, and the bytes of a non-ASCII
    // word can be negative where char is signed, hence the cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const std::vector<UnitInfo>& allUnits() {
    // Sizes are products of the two constants: a mile is 63360 inches, so 63360 * 72 = 4561920
    // points. The order of the rows matters only to code that lists them, as lookups compare the
    // code field.
    static const std::vector<UnitInfo> units = {
        {Inches, "Inches", "Inch", "in", kPointsPerInch, Inches, Feet, 1, 0.125, true},
        {Feet, "Feet", "Foot", "ft", kPointsPerInch * 12, Inches, Yards, 1, 1.0 / 12, true},
        {Yards, "Yards", "Yard", "yd", kPointsPerInch * 36, Inches, Miles, 1, 1.0 / 36, true},
        {Miles, "Miles", "Mile", "mi", kPointsPerInch * 63360, Inches, 0, 1, 0.01, false},
        {Millimeters, "Millimeters", "Millimeter", "mm", kPointsPerCentimeter / 10, Millimeters, Centimeters, 1, 1, false},
        {Centimeters, "Centimeters", "Centimeter", "cm", kPointsPerCentimeter, Centimeters, Meters, 1, 0.1, false},
        {Meters, "Meters", "Meter", "m", kPointsPerCentimeter * 100, Centimeters, Kilometers, 1, 0.01, false},
        {Kilometers, "Kilometers", "Kilometer", "km", kPointsPerCentimeter * 100000, Millimeters, 0, 1, 0.001, false},
        {Points, "Points", "Point", "pt", 1, Points, Picas, 1, 1, true},
        {Picas, "Picas", "Pica", "pc", 12, Picas, Inches, 1, 1.0 / 12, true},
        {Pixels, "Pixels", "Pixel", "px", 1, Pixels, 0, 1, 1, true},
    };
    return units;
}

const UnitInfo* unitInfo(int code) {
    for (const UnitInfo& u : allUnits())
        if (u.code == code) return &u;
    return nullptr;
}

bool isValidUnit(int code) { return unitInfo(code) != nullptr; }

double pointsPerUnit(int code) {
    const UnitInfo* u = unitInfo(code);
    return u ? u->points : 1.0;
}

std::optional<int> unitForWord(std::string_view word) {
    static const std::unordered_map<std::string, int> table = [] {
        std::unordered_map<std::string, int> t;
        for (const UnitInfo& u : allUnits()) {
            // emplace keeps an entry that already exists, so the unit table wins over the aliases
            // and repeated words such as "inch" do no harm.
            t.emplace(lowered(u.name), u.code);
            t.emplace(lowered(u.singularName), u.code);
            t.emplace(lowered(u.abbreviation), u.code);
        }
        // Alias words go in as written and must therefore be lowercase already, because the lookup
        // lowers only the word asked for.
        for (const Alias& a : kAliases) t.emplace(a.word, a.code);
        return t;
    }();
    // Only case is folded, so "CM" finds centimeters but " cm" with a space finds nothing.
    auto it = table.find(lowered(word));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

}  // namespace ZDScaleUnits
