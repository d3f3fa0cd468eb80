#pragma once
// ZDDistanceParse: reads a distance typed into a unit field.
//
// The text is a number with or without a unit ("2", "1.5 in", "-2pt", "3'6\"",
// "3 ft 6 in") or an arithmetic expression of them with + - * / and
// parentheses ("2 in + 3 cm", "1/4", "(1+2)*3 mm"). A number without a unit is
// in the default unit; a unit after a parenthesis applies to its contents as a
// number. A percentage ("50%") is that share of a base distance the caller
// gives. Distances may be added and subtracted, multiplied and divided by
// plain numbers; a distance divided by a distance is a plain number.
//
// The result is a number in the unit the text named (its first unit when it
// named several: "2 in + 3 cm" answers inches) or in the default unit, and
// that unit's code. Bad input answers an error that says what is wrong;
// nesting is limited so that long input cannot exhaust the stack.

#include <cstddef>
#include <optional>
#include <string_view>

#include "foundation/Result.h"

struct ZDDistance {
    double value = 0;  // in units
    int units = 0;     // unit code
    // The distance in points (value x points per unit).
    double points() const;
};

struct ZDDistanceParseOptions {
    int defaultUnits = 9;  // points
    // Base distance of percentages, in points; percentages are refused without one.
    std::optional<double> percentageBase;
};

// Longest accepted text and deepest nesting of parentheses and signs.
inline constexpr std::size_t ZDDistanceParseMaxLength = 1000;
inline constexpr int ZDDistanceParseMaxDepth = 50;

fnd::Result<ZDDistance> ZDDistanceParseExpression(std::string_view text, const ZDDistanceParseOptions& options);

// The classic form: true when text is a distance; value receives the number and
// units (holding the default unit on entry) the unit the text named.
bool ZDDistanceParse(double* value, int* units, std::string_view text);
