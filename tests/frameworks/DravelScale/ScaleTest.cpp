/*
 * Checks the drawing scale object, which relates a length on paper to a length in the world, and
 * the units menu built on the same unit codes. Scale strings go in through setScaleString, and the
 * tests read back the representative fraction, the rewritten string and the formatted lengths. The
 * fraction is world length over paper length, so world points divided by it are paper points, a
 * step that several expectations rely on. Other tests follow state changes through undo,
 * notifications and property lists, where rejected input must leave a usable scale behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DravelScale/ZDDistanceParse.h"
#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnitsMenuOptions.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

using namespace ZDScaleUnits;

namespace {

// Points per centimetre, about 28.346, used to state metric expectations in points.
constexpr double kCm = 72.0 / 2.54;

TEST(Scale, FreshScaleIsOffAtOneToOneInInches) {
    ZDScale s;
    EXPECT_FALSE(s.scaleEnabled());
    EXPECT_EQ(s.scaleString(), "No Scale");
    // The stored pair stays readable while the scale is off, whereas scaleString reports "No
    // Scale" in that state.
    EXPECT_EQ(s.enabledScaleString(), "1 in = 1 in");
    EXPECT_EQ(s.representativeFraction(), 1);
    EXPECT_EQ(s.displayUnits(), Inches);
    EXPECT_EQ(s.paperUnits(), Inches);
    EXPECT_EQ(s.rulerUnits(), "Inches");
}

struct ValidScale {
    const char* text;
    // World length over paper length in the same unit. For "1/4 in = 1 ft" that is 864 points over
    // 18, so 48.
    double fraction;
    const char* written;  // scaleString afterwards
};

TEST(Scale, ValidScaleStrings) {
    const ValidScale valid[] = {
        {"1 in = 1 ft", 12, "1 in = 1 ft"},
        {"1in=1ft", 12, "1 in = 1 ft"},
        {"1pt=1pt", 1, "1 pt = 1 pt"},
        {"1/4 in = 1 ft", 48, "0.25 in = 1 ft"},
        {"1 cm = 1 m", 100, "1 cm = 1 m"},
        {"2 mm = 1 km", 500000, "2 mm = 1 km"},
        {" 1 : 12 ", 12, "1 in = 12 in"},  // a ratio takes the display units
        {"1 in = 10", 10, "1 in = 10 in"},
        {"No Scale", 1, "No Scale"},
        {"no scale", 1, "No Scale"},
    };
    for (const ValidScale& v : valid) {
        EXPECT_TRUE(ZDScale::validateScaleString(v.text).ok()) << v.text;
        // A new scale for each row, because a ratio such as "1 : 12" borrows the current display
        // units, which start as inches.
        ZDScale s;
        ASSERT_TRUE(s.setScaleString(v.text, nullptr).ok()) << v.text;
        // Relative tolerance, since the fractions range from 1 to 500000.
        EXPECT_NEAR(s.representativeFraction(), v.fraction, 1e-9 * v.fraction) << v.text;
        EXPECT_EQ(s.scaleString(), v.written) << v.text;
        // The written form reads back as the same scale.
        ZDScale again;
        ASSERT_TRUE(again.setScaleString(s.scaleString(), nullptr).ok()) << v.text;
        EXPECT_EQ(again, s) << v.text;
    }
}

TEST(Scale, InvalidScaleStringsSayWhyAndChangeNothing) {
    // A colon joins plain numbers, so "1 in : 1 ft" is a syntax error while "1 : 12" is valid.
    // Zero and negative lengths parse as distances but are refused here with codes of their own.
    const std::pair<const char*, int> invalid[] = {
        {"", ZDScaleEmptyStringError},
        {"   ", ZDScaleEmptyStringError},
        {"1 in", ZDScaleSyntaxError},
        {"= 1 ft", ZDScaleSyntaxError},
        {"1 in = 0 ft", ZDScaleZeroNumberError},
        {"1 in = -1 ft", ZDScaleNegativeNumberError},
        {"1 in = 1 furlong", ZDScaleUnknownUnitError},
        {"1 in = 1 ft = 2 m", ZDScaleSyntaxError},
        {"1 in : 1 ft", ZDScaleSyntaxError},
        {"a:b", ZDScaleUnknownUnitError},
        {"1 in = (1 ft", ZDScaleUnbalancedParenthesesError},
    };
    for (auto [text, code] : invalid) {
        fnd::Status v = ZDScale::validateScaleString(text);
        ASSERT_FALSE(v.ok()) << text;
        EXPECT_EQ(v.error().code, code) << text << ": " << v.error().message();
        EXPECT_FALSE(v.error().localizedDescription.empty());
        ZDScale s;
        // Starts from a scale other than the default, so that both a partial change and a silent
        // reset to "No Scale" would be caught.
        ASSERT_TRUE(s.setScaleString("1 in = 1 ft", nullptr).ok());
        EXPECT_FALSE(s.setScaleString(text, nullptr).ok());
        EXPECT_EQ(s.scaleString(), "1 in = 1 ft") << text;
    }
}

TEST(Scale, UnitFactorsFamiliesAndNames) {
    // Points per unit; a mile is 63360 inches, and 63360 * 72 is 4561920.
    const std::pair<int, double> factors[] = {
        {Inches, 72}, {Picas, 12},        {Centimeters, kCm},      {Feet, 864},      {Meters, kCm * 100},
        {Yards, 2592}, {Miles, 4561920},  {Pixels, 1},             {Points, 1},      {Millimeters, kCm / 10},
        {Kilometers, kCm * 100000},
    };
    for (auto [code, points] : factors) EXPECT_NEAR(ZDScale::scaleFactorForUnits(code), points, 1e-9 * points) << code;
    // An unknown code gets a factor of 1, so multiplying or dividing by it leaves a number
    // unchanged.
    EXPECT_EQ(ZDScale::scaleFactorForUnits(99), 1);
    EXPECT_EQ(ZDScale::largerUnitsForUnits(Inches), Feet);
    EXPECT_EQ(ZDScale::largerUnitsForUnits(Centimeters), Meters);
    // Zero means there is no such unit. It is the answer at the top of a family, for pixels, and
    // for an unknown code, and unitsForName gives it for an unknown name.
    EXPECT_EQ(ZDScale::largerUnitsForUnits(Kilometers), 0);
    EXPECT_EQ(ZDScale::largerUnitsForUnits(Pixels), 0);
    EXPECT_EQ(ZDScale::largerUnitsForUnits(99), 0);
    EXPECT_EQ(ZDScale::paperUnitForDisplayUnit(Feet), Inches);
    EXPECT_EQ(ZDScale::paperUnitForDisplayUnit(Meters), Centimeters);
    EXPECT_EQ(ZDScale::paperUnitForDisplayUnit(Kilometers), Millimeters);
    EXPECT_EQ(ZDScale::unitsForName("Inches"), Inches);
    EXPECT_EQ(ZDScale::unitsForName("Centimeters"), Centimeters);
    EXPECT_EQ(ZDScale::unitsForName("Parsecs"), 0);
    EXPECT_EQ(ZDScale::abbreviationForUnits(Millimeters), "mm");
}

struct UnitStringCase {
    const char* scale;
    int units;  // display units given after the scale string
    // Length on paper, before the scale is applied: 72 points at "1 in = 1 ft" reads as 1 ft.
    double points;
    // Precision wanted, in points; it decides how the value is rounded and how many decimals are
    // written.
    double smallest;
    // Text for editing leaves out the thousands separator: 1250 points gives "1250 pt" instead of
    // "1,250 pt".
    bool editing;
    const char* text;
};

TEST(Scale, UnitStringsUseTheSmallestPrecisionNeeded) {
    // Decimals stop once the text is close enough. For 73 points at a precision of 0.125, 1.01 in
    // would be 72.72 points, too far off, while 1.014 in is 73.008, so three decimals are written.
    // A tiny negative length must come out as "0 in", without a minus sign.
    const UnitStringCase cases[] = {
        {"No Scale", Inches, 108, 0.125, true, "1.5 in"},
        {"No Scale", Inches, 72, 0.125, true, "1 in"},
        {"No Scale", Inches, -108, 0.125, true, "-1.5 in"},
        {"No Scale", Inches, -0.0001, 0.125, true, "0 in"},
        {"No Scale", Inches, 73, 0.125, true, "1.014 in"},
        {"No Scale", Centimeters, 2 * kCm, 0.125, true, "2 cm"},
        {"No Scale", Points, 0.25, 0.125, true, "0.25 pt"},
        {"No Scale", Points, 12.4, 1, true, "12 pt"},
        {"No Scale", Points, 12.25, 0.5, true, "12.5 pt"},
        {"No Scale", Points, 1250, 1, false, "1,250 pt"},
        {"No Scale", Points, 1250, 1, true, "1250 pt"},
        {"1 in = 1 ft", Feet, 72, 0.125, true, "1 ft"},
        {"1 in = 1 ft", Feet, 36, 0.125, true, "0.5 ft"},
        {"1 in = 1 ft", Feet, 7200, 1, false, "100 ft"},
        {"1 cm = 1 m", Meters, kCm * 12.5, 0.125, true, "12.5 m"},
    };
    for (const UnitStringCase& c : cases) {
        ZDScale s;
        ASSERT_TRUE(s.setScaleString(c.scale, nullptr).ok());
        // With the scale on, the display units come from the scale string itself, so the row's
        // unit is then just the expected one.
        if (!s.scaleEnabled()) s.setRepresentativeFractionUnits(c.units, nullptr);
        EXPECT_EQ(s.displayUnits(), c.units) << c.scale;
        EXPECT_EQ(s.unitStringForValue(c.points, c.smallest, c.editing), c.text) << c.scale << " " << c.points;
    }
}

TEST(Scale, EditingStringsParseBackWithinTheirPrecision) {
    ZDScale s;
    ASSERT_TRUE(s.setScaleString("1 in = 8 ft", nullptr).ok());
    for (double points : {0.0, 1.0, 9.5, 100.25, 1234.5, -77.7}) {
        std::string text = s.unitStringForValue(points, 0.125, true);
        double value = 0;
        int units = s.displayUnits();
        ASSERT_TRUE(ZDDistanceParse(&value, &units, text)) << text;
        // The parsed value is a world length: units to points, then divided by the fraction of 96
        // to return to paper. For example, 9.5 points on paper are 912 in the world, about 1.056
        // ft.
        double back = value * ZDScale::scaleFactorForUnits(units) / s.representativeFraction();
        EXPECT_NEAR(back, points, 0.125) << text;
    }
}

TEST(Scale, PaperUnitStrings) {
    ZDScale s;
    ASSERT_TRUE(s.setScaleString("1 in = 1 ft", nullptr).ok());
    // Paper strings ignore the fraction: 72 points read 1 in here, although unitStringForValue
    // would give 1 ft.
    EXPECT_EQ(s.paperUnitStringForValue(72, 1, true), "1 in");
    EXPECT_EQ(s.paperUnitStringForValue(612, 1, true), "8.5 in");
}

TEST(Scale, SmallestInterestingDistanceSpansADevicePixel) {
    ZDScale points;
    points.setRepresentativeFractionUnits(Points, nullptr);
    EXPECT_DOUBLE_EQ(points.smallestInterestingDistance(1), 1);
    EXPECT_DOUBLE_EQ(points.smallestInterestingDistance(2), 0.5);
    // At 0.01 pixels per point, one pixel spans 100 points, and 128 is the next power of two that
    // covers it.
    EXPECT_DOUBLE_EQ(points.smallestInterestingDistance(0.01), 128);  // zoomed out: whole multiples
    // Zero and NaN give the same answer as a zoom of 1, which keeps a division by the zoom from
    // producing infinity or NaN.
    EXPECT_DOUBLE_EQ(points.smallestInterestingDistance(0), 1);
    EXPECT_DOUBLE_EQ(points.smallestInterestingDistance(NAN), 1);
    ZDScale inches;
    // 1/64 in is 1.125 points and covers a pixel; 1/128 in would be 0.5625 and fall short.
    EXPECT_DOUBLE_EQ(inches.smallestInterestingDistance(1), 72.0 / 64);
    ZDScale cm;
    cm.setRepresentativeFractionUnits(Centimeters, nullptr);
    EXPECT_NEAR(cm.smallestInterestingDistance(1), 0.05 * kCm, 1e-9);
    // One pixel spans 1000 points here, about 35.3 cm, and the step chosen is 50 cm.
    EXPECT_NEAR(cm.smallestInterestingDistance(0.001), 50 * kCm, 1e-9);
    ZDScale feet;  // 1 ft on 1 in: a foot covers 72 canvas points
    ASSERT_TRUE(feet.setScaleString("1 in = 1 ft", nullptr).ok());
    EXPECT_DOUBLE_EQ(feet.smallestInterestingDistance(1), 72.0 / 64);
}

TEST(Scale, StepperIncrements) {
    ZDScale s;
    // The tiny step is an eighth of an inch, 72 / 8 points, against a whole inch for the normal
    // one.
    EXPECT_EQ(s.stepperIncrementIncrementingByTinyUnits(true), 9);
    EXPECT_EQ(s.stepperIncrementIncrementingByTinyUnits(false), 72);
    ASSERT_TRUE(s.setScaleString("1 in = 1 ft", nullptr).ok());
    // An inch of the world is a twelfth of an inch on paper.
    EXPECT_DOUBLE_EQ(s.stepperIncrement() / s.representativeFraction(), 6);
    // Increments are in world points, so the paper step comes back as 108, and dividing by 12
    // gives an eighth of an inch on paper.
    EXPECT_DOUBLE_EQ(s.paperStepperIncrementIncrementingByTinyUnits(true) / s.representativeFraction(), 9);
}

TEST(Scale, ChangingUnitsKeepsTheRepresentativeFraction) {
    ZDScale on;
    ASSERT_TRUE(on.setScaleString("1 in = 1 ft", nullptr).ok());
    on.setRepresentativeFractionUnits(Meters, nullptr);
    EXPECT_EQ(on.displayUnits(), Meters);
    // The paper side stays at 1 in and the world side is converted: 1 ft is 0.3048 m, so the
    // fraction remains 12.
    EXPECT_NEAR(on.displayNumber(), 0.3048, 1e-12);
    EXPECT_NEAR(on.representativeFraction(), 12, 1e-9);
    ZDScale off;
    off.setRepresentativeFractionUnits(Centimeters, nullptr);
    EXPECT_EQ(off.displayUnits(), Centimeters);
    // With the scale off, the paper units follow the display units.
    EXPECT_EQ(off.paperUnits(), Centimeters);
    off.setRepresentativeFractionUnits(42, nullptr);  // unknown code ignored
    EXPECT_EQ(off.displayUnits(), Centimeters);
    // A zero length or an unknown unit code is refused with false, and the scale must not be
    // switched on by the attempt.
    EXPECT_FALSE(off.setDisplay(0, Feet, 1, Inches, nullptr));
    EXPECT_FALSE(off.setDisplay(1, 42, 1, Inches, nullptr));
    EXPECT_FALSE(off.scaleEnabled());
}

TEST(Scale, ChangesAreUndoableAndNotified) {
    fnd::UndoManager um;
    // Grouping is done by hand, so each begin/end pair below is one undo step.
    um.setGroupsByEvent(false);
    // Shared ownership lets the test destroy the scale while the undo manager still holds an entry
    // for it.
    auto scale = std::make_shared<ZDScale>();
    int notes = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        UnitChangeNotification, scale.get(), [&](const fnd::Notification&) { ++notes; });

    um.beginUndoGrouping();
    ASSERT_TRUE(scale->setScaleString("1 in = 1 ft", &um).ok());
    um.endUndoGrouping();
    um.beginUndoGrouping();
    scale->setRepresentativeFractionUnits(Meters, &um);
    um.endUndoGrouping();
    EXPECT_EQ(notes, 2);

    um.undo();
    EXPECT_EQ(scale->scaleString(), "1 in = 1 ft");
    um.undo();
    EXPECT_EQ(scale->scaleString(), "No Scale");
    // Undo posts a notification just as a direct change does: two changes and two undos make four.
    EXPECT_EQ(notes, 4);
    um.redo();
    EXPECT_EQ(scale->scaleString(), "1 in = 1 ft");

    // Setting the same state records and posts nothing.
    std::size_t depth = um.undoStackDepth();
    um.beginUndoGrouping();
    // The text differs from the stored form but describes the same state. The count of 5 checked
    // below therefore comes from the redo alone.
    ASSERT_TRUE(scale->setScaleString("1in=1ft", &um).ok());
    um.endUndoGrouping();
    EXPECT_EQ(um.undoStackDepth(), depth);
    EXPECT_EQ(notes, 5);

    // An undo left behind by a scale that is gone does nothing.
    um.beginUndoGrouping();
    // The scale is on at this point, so switching it off is a real change and records an entry.
    scale->setScaleEnabled(false, &um);
    um.endUndoGrouping();
    scale.reset();
    um.undo();
}

TEST(Scale, PropertyListRoundTripAndBadValues) {
    ZDScale s;
    ASSERT_TRUE(s.setScaleString("1 cm = 2.5 m", nullptr).ok());
    auto back = ZDScale::fromPropertyList(s.propertyListRepresentation());
    EXPECT_EQ(*back, s);
    // 77 is no unit code and -3 is not a valid length, so the defaults, inches and 1, take their
    // place.
    auto junk = ZDScale::fromPropertyList(fnd::dict({{"DisplayUnits", 77}, {"DisplayNumber", -3}, {"Enabled", true}}));
    EXPECT_EQ(junk->displayUnits(), Inches);
    EXPECT_EQ(junk->displayNumber(), 1);
    EXPECT_EQ(junk->representativeFraction(), 1);
    // A value of the wrong type still yields a scale, equal to a fresh one, so the result can be
    // dereferenced.
    auto none = ZDScale::fromPropertyList(fnd::Value("not a dictionary"));
    EXPECT_EQ(*none, ZDScale());
}

TEST(Scale, ScreenDPI) {
    // Takes the width in pixels and in millimetres and returns pixels per point: 1440 pixels over
    // 13.33 inches is 108 per inch, and 108 / 72 is 1.5. Zero means no usable answer, as for a
    // missing width.
    EXPECT_NEAR(ZDScale::screenDPI({1440, 1440 / 108.0 * 25.4}), 1.5, 1e-12);
    EXPECT_EQ(ZDScale::screenDPI({1440, 0}), 0);
    EXPECT_EQ(ZDScale::screenDPI({1440, 1}), 0);  // implausibly dense
    EXPECT_EQ(ZDScale::screenDPI({0, 300}), 0);
}

TEST(ScaleUnitsMenu, ItemsInGroupsWithTheCurrentOneChecked) {
    auto items = ZDScaleUnitsMenuOptions::menuItems(Centimeters);
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[0].title, "Inches");
    EXPECT_EQ(items[0].tag, Inches);
    EXPECT_TRUE(items[4].isSeparator());
    // Counted because the check inside the loop would pass if no item were checked at all.
    int checked = 0;
    for (const auto& item : items) {
        if (item.checked) {
            ++checked;
            EXPECT_EQ(item.tag, Centimeters);
        }
        // Separators stand for no unit, so their tag is not looked up.
        if (!item.isSeparator()) {
            EXPECT_EQ(ZDScaleUnitsMenuOptions::menuStringForUnit(item.tag), item.title);
        }
    }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(ZDScaleUnitsMenuOptions::menuStringForUnit(42), "");
}

}  // namespace
