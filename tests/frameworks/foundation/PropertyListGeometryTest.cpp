/*
 * Checks the text forms of numbers, points, sizes, rectangles and dates in property lists, in both
 * directions. Tables pair a value with its text or a text with the forms that may accept it, and
 * one loop runs the checks over the rows. Writing has one exact form, while reading allows spacing
 * and number variants but refuses anything left over or missing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/PropertyList.h"

using namespace fnd;

namespace {

TEST(PropertyListGeometry, FormatRealIsShortestExact) {
    struct Case {
        double d;
        const char* text;
    };
    // Negative zero loses its sign, and very large or small values switch to an exponent, as 1e20
    // does.
    const Case cases[] = {{1, "1"},       {0.5, "0.5"},   {-2.25, "-2.25"}, {1e20, "1e+20"}, {0.1, "0.1"},
                          {100, "100"},   {0, "0"},       {-0.0, "0"},      {1.0 / 3, "0.3333333333333333"},
                          {1e-7, "1e-07"}, {123456.5, "123456.5"}};
    for (const Case& c : cases) EXPECT_EQ(formatReal(c.d), c.text) << c.d;
    // Includes the smallest subnormal and the largest finite double. Exact equality is meant here:
    // the written digits must lead back to the very same number.
    for (double d : {0.1, 1.0 / 3, 5e-324, 1.7976931348623157e308, -123.456e-10}) {
        PointValue p;
        ASSERT_TRUE(pointFromString(stringFromPoint({d, -d}), p));
        EXPECT_EQ(p.x, d);
        EXPECT_EQ(p.y, -d);
    }
}

TEST(PropertyListGeometry, WritesTheThreeForms) {
    EXPECT_EQ(stringFromPoint({1, 2.5}), "{1, 2.5}");
    EXPECT_EQ(stringFromSize({-3, 0}), "{-3, 0}");
    EXPECT_EQ(stringFromRect({{10, 20}, {30.5, 40}}), "{{10, 20}, {30.5, 40}}");
}

TEST(PropertyListGeometry, ParsesLenientlyAndRefusesOtherForms) {
    struct Case {
        const char* text;
        // Points and sizes share one syntax, so a single flag serves both parsers.
        bool point;  // parses as a point/size
        bool rect;
    };
    const Case cases[] = {
        {"{1, 2}", true, false},
        {"  {  1 ,2 }  ", true, false},
        {"{1.5e2,-3}", true, false},
        {"{+1, .5}", true, false},
        {"{{1, 2}, {3, 4}}", false, true},
        {" { {1,2} , {3,4} } ", false, true},
        {"", false, false},
        {"{1}", false, false},
        {"{1, 2, 3}", false, false},
        {"1, 2", false, false},
        {"{1, 2", false, false},
        {"{1, 2}}", false, false},
        {"{a, b}", false, false},
        {"{1, 2} x", false, false},
        {"{nan, 1}", false, false},
        {"{{1, 2}, {3}}", false, false},
        {"{{1, 2}, {3, 4}", false, false},
        {"{{1, 2} {3, 4}}", false, false},
    };
    for (const Case& c : cases) {
        // The sevens occur in none of the texts, so a parser that wrote to its output before
        // failing would be noticed.
        PointValue p{7, 7};
        SizeValue s{7, 7};
        RectValue r{{7, 7}, {7, 7}};
        EXPECT_EQ(pointFromString(c.text, p), c.point) << c.text;
        EXPECT_EQ(sizeFromString(c.text, s), c.point) << c.text;
        EXPECT_EQ(rectFromString(c.text, r), c.rect) << c.text;
        // This also covers the valid rectangles, which are failures to the point parser.
        if (!c.point) {
            EXPECT_EQ(p.x, 7) << "a failed parse leaves the output alone: " << c.text;
        }
    }
    PointValue p;
    ASSERT_TRUE(pointFromString("{+1, .5}", p));
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 0.5);
    RectValue r;
    ASSERT_TRUE(rectFromString("{{1, 2}, {3, 4}}", r));
    EXPECT_EQ(r.origin.x, 1);
    EXPECT_EQ(r.origin.y, 2);
    EXPECT_EQ(r.size.width, 3);
    EXPECT_EQ(r.size.height, 4);
}

TEST(PropertyListDates, XMLDateStrings) {
    struct Case {
        double seconds;  // since 2001-01-01
        const char* text;
    };
    // Dates before the reference round down, not towards zero. The last row is -172799.25 seconds,
    // which floors to -172800 and gives midnight; cutting off the fraction would give 00:00:01.
    const Case cases[] = {{0, "2001-01-01T00:00:00Z"},
                          {-1, "2000-12-31T23:59:59Z"},
                          {-978307200, "1970-01-01T00:00:00Z"},
                          {4118520000, "2131-07-07T01:20:00Z"},
                          {1136073599, "2036-12-31T23:59:59Z"},
                          {-2 * 86400.0 + 0.75, "2000-12-30T00:00:00Z"}};
    for (const Case& c : cases) {
        EXPECT_EQ(xmlDateString(Date{c.seconds}), c.text) << c.seconds;
        Date d;
        ASSERT_TRUE(dateFromXMLString(c.text, d)) << c.text;
        // The text has whole seconds only, so reading it back gives the floor of the original
        // value.
        EXPECT_EQ(d.secondsSinceReferenceDate, std::floor(c.seconds)) << c.text;
    }
    Date d;
    // The offset is subtracted: 02:00:00.5 at +02:00 is half a second past midnight UTC. Unlike
    // the writer, the reader keeps the fraction.
    ASSERT_TRUE(dateFromXMLString("2001-01-01T02:00:00.5+02:00", d));
    EXPECT_EQ(d.secondsSinceReferenceDate, 0.5);
    // 2024 is a leap year, whereas 2100 in the list below is not, being divisible by 100 but not
    // by 400.
    ASSERT_TRUE(dateFromXMLString("2024-02-29T12:00:00Z", d));
    for (const char* bad : {"2001-01-01", "2001-01-01T00:00:00", "2001-02-30T00:00:00Z", "2001-01-01T24:00:00Z",
                            "2001-1-01T00:00:00Z", "2001-01-01T00:00:00Zjunk", "2100-02-29T00:00:00Z"})
        EXPECT_FALSE(dateFromXMLString(bad, d)) << bad;
}

}  // namespace
