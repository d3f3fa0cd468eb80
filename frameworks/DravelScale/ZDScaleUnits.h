#pragma once
// The measurement units of rulers, unit fields and drawing scales.
//
// Every unit has a code (stored in documents, carried as the tag of menu
// items), a name ("Inches", also the value of the ruler-units preference), an
// abbreviation ("in") and its size in points (1/72 inch). Codes 10 to 12 are
// not used.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZDScaleUnits {

enum Code : int {
    Inches = 1,
    Picas = 2,
    Centimeters = 3,
    Feet = 4,
    Meters = 5,
    Yards = 6,
    Miles = 7,
    Pixels = 8,
    Points = 9,
    Millimeters = 13,
    Kilometers = 14,
};

struct UnitInfo {
    int code;
    const char* name;          // "Inches": menu title and preference value
    const char* singularName;  // "Inch"
    const char* abbreviation;  // "in"
    double points;             // points per one unit
    int paperUnit;             // the paper unit that goes with it as a display unit
    int largerUnit;            // the next larger unit of its family, 0 when none
    double step;               // stepper increment in units
    double tinyStep;           // stepper increment in units when stepping by tiny units
    bool binaryFractions;      // steps are halved (1/2, 1/4 ...) rather than 1-2-5 decimals
};

// All units in menu order.
const std::vector<UnitInfo>& allUnits();
// The unit of a code; nothing for an unknown code.
const UnitInfo* unitInfo(int code);
bool isValidUnit(int code);

// Points per unit; 1 for an unknown code (so an unknown unit never divides by zero).
double pointsPerUnit(int code);

// The unit a word names, case-insensitively: names, singular names,
// abbreviations and common spellings ("metre", "inch", "pt", "\"", "'").
std::optional<int> unitForWord(std::string_view word);

}  // namespace ZDScaleUnits
