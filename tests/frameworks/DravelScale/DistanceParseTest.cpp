/*
 * Checks the distance expression parser, which turns text such as "3 ft 6 in" into a number plus a
 * unit code. Tables pair input text with the expected value and unit, or with the expected error
 * code, and loops feed the rows to ZDDistanceParseExpression. The remaining tests cover nesting
 * depth, the sign of zero, and ZDDistanceParse, which answers through two output pointers and a
 * bool. Lengths in different units meet in points, 72 to the inch, so expected values for mixed
 * input are point sums divided by the size of the result unit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "DravelScale/ZDDistanceParse.h"
#include "DravelScale/ZDScale.h"

using namespace ZDScaleUnits;

namespace {

// Points in one centimetre, about 28.346. Keeping the quotient avoids a rounded literal that could
// miss the 1e-9 tolerance below.
constexpr double kCm = 72.0 / 2.54;

struct GoodCase {
    const char* text;
    int defaultUnits;
    // Length in points that 100% stands for. With a base of 72 and inches as the default unit,
    // "50%" is 36 points, hence 0.5 in.
    std::optional<double> base;
    double value;  // in units
    int units;
};

// A distance takes the first unit written in the text, or the default if there is none. In "2 in +
// 3 cm" that is inches: 144 + 85.04 points, divided by 72, is about 3.181. A bare number after a
// foot mark counts as inches, so "3' 6" is 3.5 ft, whereas the 1 in "2 in - 1" takes the default
// unit.
const GoodCase kGood[] = {
    {"2", Points, {}, 2, Points},
    {"2", Inches, {}, 2, Inches},
    {"  1.5 in  ", Points, {}, 1.5, Inches},
    {"1.5in", Points, {}, 1.5, Inches},
    {".5 in", Points, {}, 0.5, Inches},
    {"-2pt", Inches, {}, -2, Points},
    {"\u22122 pt", Inches, {}, -2, Points},
    {"+3 mm", Points, {}, 3, Millimeters},
    {"3'6\"", Points, {}, 3.5, Feet},
    {"3' 6", Points, {}, 3.5, Feet},
    {"3\u2032 6\u2033", Points, {}, 3.5, Feet},
    {"3 ft 6 in", Points, {}, 3.5, Feet},
    {"2 in + 3 cm", Points, {}, (144 + 3 * kCm) / 72, Inches},
    {"2 in - 1", Centimeters, {}, (144 - kCm) / 72, Inches},
    {"1/4", Inches, {}, 0.25, Inches},
    {"1 / 4 in", Points, {}, 0.25, Inches},
    {"3/4\"", Points, {}, 0.75, Inches},
    {"1 + 1/2 in", Inches, {}, 1.5, Inches},
    {"1 + 1/2 in", Points, {}, 37.0 / 72, Inches},  // the bare 1 is in the default unit
    {"3 / 2 in", Points, {}, 1.5, Inches},
    {"(1+2)*3 mm", Points, {}, 9, Millimeters},
    {"(1 + 2) mm * 3", Points, {}, 9, Millimeters},
    {"2 \u00d7 3 pt", Points, {}, 6, Points},
    {"6 pt \u00f7 2", Points, {}, 3, Points},
    {"10 cm / 2", Points, {}, 5, Centimeters},
    {"1 in / 1 cm", Feet, {}, 2.54, Feet},  // a ratio of distances is a plain number
    {"2 - -3", Points, {}, 5, Points},
    {"50%", Points, 200.0, 100, Points},
    {"50%", Inches, 72.0, 0.5, Inches},
    {"25 % + 1 in", Points, 144.0, 1.5, Inches},
    {"1,250 ft", Points, {}, 1250, Feet},
    {"1,250.5", Points, {}, 1250.5, Points},
    // every unit by name, abbreviation or another spelling
    {"1 inch", Points, {}, 1, Inches},
    {"2 inches", Points, {}, 2, Inches},
    {"1 pica", Points, {}, 1, Picas},
    {"1 pc", Points, {}, 1, Picas},
    {"1 centimetre", Points, {}, 1, Centimeters},
    {"1 Centimeters", Points, {}, 1, Centimeters},
    {"1 foot", Points, {}, 1, Feet},
    {"2 feet", Points, {}, 2, Feet},
    {"1 metre", Points, {}, 1, Meters},
    {"1 m", Points, {}, 1, Meters},
    {"1 yd", Points, {}, 1, Yards},
    {"1 mile", Points, {}, 1, Miles},
    {"1 px", Points, {}, 1, Pixels},
    {"3 points", Inches, {}, 3, Points},
    {"1 millimeter", Points, {}, 1, Millimeters},
    {"1 KM", Points, {}, 1, Kilometers},
};

TEST(DistanceParse, TableOfGoodInput) {
    for (const GoodCase& c : kGood) {
        ZDDistanceParseOptions options;
        options.defaultUnits = c.defaultUnits;
        options.percentageBase = c.base;
        auto r = ZDDistanceParseExpression(c.text, options);
        // An ASSERT leaves the test here, before r-> reads a value that a failed parse does not
        // have.
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().message();
        EXPECT_NEAR(r->value, c.value, 1e-9) << c.text;
        EXPECT_EQ(r->units, c.units) << c.text;
    }
}

TEST(DistanceParse, UnitSizesInPoints) {
    const std::pair<const char*, double> sizes[] = {
        {"1 in", 72},   {"1 pc", 12},          {"1 cm", kCm},          {"1 ft", 864},
        {"1 m", kCm * 100}, {"1 yd", 2592},    {"1 mi", 72.0 * 63360}, {"1 px", 1},
        {"1 pt", 1},    {"1 mm", kCm / 10},    {"1 km", kCm * 100000},
    };
    for (auto [text, points] : sizes) {
        auto r = ZDDistanceParseExpression(text, {});
        ASSERT_TRUE(r.ok()) << text;
        // The tolerance grows with the unit, because sizes run from 1 point to 4,561,920 points
        // for a mile.
        EXPECT_NEAR(r->points(), points, 1e-6 * points) << text;
    }
}

struct BadCase {
    std::string text;
    int code;
    const char* mentions;  // part of the message, or null
};

TEST(DistanceParse, TableOfBadInput) {
    // Near misses mark where the grammar stops: "1e5" has no exponent form, so the e is taken for
    // a unit, and "1,5" fails although "1,250" parses. Two 200-digit factors each fit a double,
    // but their product, near 1e400, does not. The 100,000 open parentheses are unbalanced too,
    // yet the complexity error has to win.
    const BadCase bad[] = {
        {"", ZDScaleEmptyStringError, nullptr},
        {"   \t", ZDScaleEmptyStringError, nullptr},
        {"2 furlongs", ZDScaleUnknownUnitError, "furlongs"},
        {"abc", ZDScaleUnknownUnitError, "abc"},
        {"1e5", ZDScaleUnknownUnitError, "e"},
        {"(1+2", ZDScaleUnbalancedParenthesesError, nullptr},
        {"((2 in)", ZDScaleUnbalancedParenthesesError, nullptr},
        {"1+2)", ZDScaleUnbalancedParenthesesError, nullptr},
        {")", ZDScaleUnbalancedParenthesesError, nullptr},
        {"1/0", ZDScaleDivisionByZeroError, nullptr},
        {"1/0 in", ZDScaleDivisionByZeroError, nullptr},
        {"1 in / (2 - 2)", ZDScaleDivisionByZeroError, nullptr},
        {"2 in * 3 in", ZDScaleUnitMismatchError, nullptr},
        {"3 / (2 in)", ZDScaleUnitMismatchError, nullptr},
        {"(2 in) cm", ZDScaleUnitMismatchError, "cm"},
        {"50%", ZDScalePercentageNotAllowedError, nullptr},
        {"2 +", ZDScaleSyntaxError, nullptr},
        {"in", ZDScaleSyntaxError, "in"},
        {"2 in cm", ZDScaleSyntaxError, nullptr},
        {"2 in 3", ZDScaleSyntaxError, nullptr},
        {"1..2", ZDScaleSyntaxError, nullptr},
        {"1 in #", ZDScaleSyntaxError, "#"},
        {"1,5", ZDScaleSyntaxError, nullptr},
        {std::string(400, '9'), ZDScaleNumberTooLargeError, nullptr},
        {std::string(200, '9') + " * " + std::string(200, '9'), ZDScaleNumberTooLargeError, nullptr},
        {std::string(60, '(') + "1" + std::string(60, ')'), ZDScaleTooComplexError, nullptr},
        {std::string(500, '-') + "1", ZDScaleTooComplexError, nullptr},
        {std::string(100000, '('), ZDScaleTooComplexError, nullptr},
        {"1" + std::string(2000, '+'), ZDScaleTooComplexError, nullptr},
    };
    for (const BadCase& c : bad) {
        auto r = ZDDistanceParseExpression(c.text, {});
        // Cuts the text so that a failure on the 100,000-character row stays readable.
        std::string shown = c.text.substr(0, 40);
        // The streamed r->value is evaluated only if the assertion fails, which is when a value
        // exists.
        ASSERT_FALSE(r.ok()) << shown << " parsed as " << r->value;
        EXPECT_EQ(r.error().domain, ZDScaleErrorDomain) << shown;
        EXPECT_EQ(r.error().code, c.code) << shown << ": " << r.error().message();
        EXPECT_FALSE(r.error().localizedDescription.empty()) << shown;
        if (c.mentions) {
            EXPECT_NE(r.error().localizedDescription.find(c.mentions), std::string::npos)
                << shown << ": " << r.error().localizedDescription;
        }
    }
}

TEST(DistanceParse, NestingWithinTheLimitParses) {
    // Forty levels must pass where the table above expects sixty to be refused, so the limit has
    // to stay between the two.
    std::string text = std::string(40, '(') + "2 in" + std::string(40, ')');
    auto r = ZDDistanceParseExpression(text, {});
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->value, 2);
    EXPECT_EQ(r->units, Inches);
}

TEST(DistanceParse, ClassicFormKeepsDefaultUnitsAndLeavesOutputsOnFailure) {
    double value = 7;
    // Read as well as written: the incoming unit is the default for a bare number, so "3" stays in
    // centimetres.
    int units = Centimeters;
    EXPECT_TRUE(ZDDistanceParse(&value, &units, "3"));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(units, Centimeters);
    EXPECT_TRUE(ZDDistanceParse(&value, &units, "2 ft"));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(units, Feet);
    // Puts back values that differ from the last result, so that a write made before the failure
    // would show.
    value = 7;
    units = Centimeters;
    EXPECT_FALSE(ZDDistanceParse(&value, &units, "2 parsecs"));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(units, Centimeters);
    EXPECT_FALSE(ZDDistanceParse(&value, &units, "10%"));  // no base in the classic form
    EXPECT_FALSE(ZDDistanceParse(nullptr, nullptr, ""));
}

TEST(DistanceParse, NoNegativeZero) {
    auto r = ZDDistanceParseExpression("-0 in", {});
    ASSERT_TRUE(r.ok());
    // A comparison with 0 would pass for -0.0 as well; the sign bit tells them apart.
    EXPECT_FALSE(std::signbit(r->value));
}

}  // namespace
