// Points, sizes, colours and user data as scripts pass them.

#include <cmath>

#include "DravelShapes/StyleElements.h"
#include "ScriptBridgeTestSupport.h"

namespace {

// Each case runs one assignment and compares a single text, so accepted and refused values share
// one table. Refusals split by kind: a wrong shape or type gives error 6 naming the type received,
// while null and undefined give error 5 because they count as no value.
TEST_F(ScriptBridgeTest, PointsAreTwoNumbersOrARecord) {
    const struct {
        const char* value;
        const char* outcome;  // the origin after, or the error
    } cases[] = {
        {"[3, 4]", "3,4"},
        {"{x: 3, y: 4}", "3,4"},
        {"{y: 7}", "0,7"},
        {"[3, 4, 5]", "6|Attempted to set origin to a value of type list (must be point)"},
        {"[3]", "6|Attempted to set origin to a value of type list (must be point)"},
        {"{}", "6|Attempted to set origin to a value of type record (must be point)"},
        {"'3, 4'", "6|Attempted to set origin to a value of type text (must be point)"},
        {"null", "5|No value provided for 'origin'"},
        {"undefined", "5|No value provided for 'origin'"},
    };
    for (const auto& c : cases) {
        // Starting again from 10,20 makes the partial record telling: {y: 7} must give 0,7, so an
        // absent x becomes 0 and does not keep the old 10.
        a->setBounds({10, 20, 100, 50}, nullptr);
        std::string f = failure(std::string("a.origin = ") + c.value);
        std::string outcome = f == "no error" ? run("a.origin.join()").toString() : f;
        EXPECT_EQ(outcome, c.outcome) << c.value;
        if (f != "no error") {
            // A refused value must leave the whole rectangle alone, not only the coordinate that
            // failed.
            EXPECT_EQ(a->geometricBounds(), draw::Rect(10, 20, 100, 50)) << c.value;
        }
    }
    // A point reads back as a list.
    EXPECT_EQ(run("Array.isArray(a.centerPoint) && a.size.length"), kit::JSValue(2));
}

TEST_F(ScriptBridgeTest, ColoursAreListsInEitherScaleOrNames) {
    const struct {
        const char* value;
        // The expected components are read only when error is null; the zeros in the failing rows
        // are fillers.
        double r, g, bl, alpha;
        const char* error;
    } cases[] = {
        {"[65535, 0, 0]", 1, 0, 0, 1, nullptr},
        {"[0.5, 0.5, 0.5, 0.25]", 0.5, 0.5, 0.5, 0.25, nullptr},
        {"[-2, 0, 0]", 32769.0 / 65535.0, 0, 0, 1, nullptr},
        {"'blue'", 0, 0, 1, 1, nullptr},
        {"[1, 0]", 0, 0, 0, 0, "6|Not correct number of color elements"},
        {"[1, 0, 0, 0, 1]", 0, 0, 0, 0, "6|Not correct number of color elements"},
        {"'no such colour'", 0, 0, 0, 0, "6|Can't convert into color"},
        {"true", 0, 0, 0, 0, "6|Can't convert into color"},
    };
    for (const auto& c : cases) {
        // Green is the known start. A refused colour must still read back as 0,1,0,1, where the
        // last 1 is the alpha given to a list of three numbers.
        run("a.fillColor = [0, 1, 0]");
        std::string f = failure(std::string("a.fillColor = ") + c.value);
        if (c.error) {
            EXPECT_EQ(f, c.error) << c.value;
            EXPECT_EQ(run("a.fillColor.join()"), kit::JSValue("0,1,0,1")) << c.value;
            continue;
        }
        ASSERT_EQ(f, "no error") << c.value;
        kit::JSValue read = run("a.fillColor");
        // Reading gives four components even when three were set, and the size is asserted because
        // the next lines index the array.
        ASSERT_EQ(read.array().size(), 4u) << c.value;
        // Reading uses the 0 to 1 scale whichever scale was set, so 65535 comes back as 1. The
        // negative row expects 32769 / 65535, about 0.50002, so a negative number is not simply
        // clamped to 0.
        EXPECT_NEAR(read.array()[0].toNumber(), c.r, 1e-6) << c.value;
        EXPECT_NEAR(read.array()[1].toNumber(), c.g, 1e-6) << c.value;
        EXPECT_NEAR(read.array()[2].toNumber(), c.bl, 1e-6) << c.value;
        EXPECT_NEAR(read.array()[3].toNumber(), c.alpha, 1e-6) << c.value;
    }
}

TEST_F(ScriptBridgeTest, UserDataHoldsTextAndAnEmptiedRecordIsNone) {
    EXPECT_EQ(run("a.userData"), kit::JSValue::null());
    run("a.userData = {owner: 'me', step: '2'}");
    EXPECT_EQ(run("a.userData.owner + a.userData.step"), kit::JSValue("me2"));
    // Only text is stored, which is why step is '2' above and a bare 3 is refused.
    EXPECT_EQ(failure("a.userData = {count: 3}"), "6|Attempted to set value to a value of type number (must be text)");
    // The refused record replaces nothing: the earlier owner is still there.
    EXPECT_EQ(run("a.userData.owner"), kit::JSValue("me"));
    run("a.userData = {}");
    EXPECT_TRUE(a->userData().isNull());
    EXPECT_EQ(run("a.userData"), kit::JSValue::null());
    // The tag lives inside the user data under "_tag", so setting it on a graphic without user
    // data has to create the record again.
    run("a.tag = 'T1'");
    EXPECT_EQ(a->userData()["_tag"].stringValue(), "T1");
}

TEST_F(ScriptBridgeTest, EnumerationsTakeTermsOrCodes) {
    run("var line = a.connect(b)");
    ASSERT_EQ(first->graphics().size(), 3u);
    // Both spellings must read back as the term. Going through 'straight' each time keeps the
    // second pass from succeeding on what the first one left.
    for (const char* v : {"'curved'", "'ZDL2'"}) {
        run("line.lineType = 'straight'");
        run(std::string("line.lineType = ") + v);
        EXPECT_EQ(run("line.lineType"), kit::JSValue("curved")) << v;
    }
    EXPECT_EQ(failure("line.lineType = 'wavy'").substr(0, 2), "6|");
}

}  // namespace
