/*
 * Pins down Value, a container for data whose type is known only at run time, and Result, which
 * holds either a value or an error. Asking a Value for the wrong type yields the caller's default
 * or a null Value, so reading nested data needs no type checks. Copies act as independent values
 * even though they share storage until one is written. Equality takes the type into account as
 * well as the content.
 */
#include <gtest/gtest.h>

#include <limits>

#include "foundation/Result.h"
#include "foundation/Value.h"

using namespace fnd;

TEST(Value, TypedAccessorsAnswerDefaultsForOtherTypes) {
    Value s("text");
    EXPECT_EQ(s.integerValue(7), 7);
    EXPECT_EQ(s.realValue(1.5), 1.5);
    EXPECT_TRUE(s.boolValue(true));
    EXPECT_EQ(Value(3).stringValue("none"), "none");
    EXPECT_EQ(Value(2.9).integerValue(), 2);
    EXPECT_EQ(Value(-2.9).integerValue(), -2);
    EXPECT_EQ(Value(true).integerValue(), 1);
    EXPECT_TRUE(Value().isNull());
    EXPECT_TRUE(Value(3)["key"].isNull());
    EXPECT_TRUE(Value(3)[0].isNull());
}

TEST(Value, CopiesShareUntilWritten) {
    Value a = dict({{"name", "one"}, {"list", array({1, 2})}});
    Value b = a;
    b.set("name", "two");
    // The write goes two levels down, so both the dictionary and the list inside it must be
    // separated from a. If only the outer one were copied, a's list would grow to 3 as well.
    b.mutableDictionary()["list"].append(3);
    EXPECT_EQ(a["name"].stringValue(), "one");
    EXPECT_EQ(a["list"].size(), 2u);
    EXPECT_EQ(b["name"].stringValue(), "two");
    EXPECT_EQ(b["list"].size(), 3u);
    EXPECT_NE(a, b);
    b = a;
    EXPECT_EQ(a, b);
}

// A whole number and a real stay different even when they compare equal in arithmetic, so a change
// of type alone counts as a change.
TEST(Value, IntegerAndRealNeverEqual) {
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value(1.0), Value(1.0));
    EXPECT_NE(Value("1"), Value(1));
}

TEST(Value, UnsignedIntegersAboveTheSignedRangeStayExact) {
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    Value v = Value::unsignedInteger(top);
    Value copy = v, moved = Value(v), assigned;
    assigned = copy;
    // Every way of duplicating must carry the unsigned mark along with the bits.
    for (const Value* x : {&v, &copy, &moved, &assigned}) {
        EXPECT_TRUE(x->isInteger());
        EXPECT_TRUE(x->isUnsignedInteger());
        EXPECT_EQ(x->unsignedIntegerValue(), top);
    }
    // The largest 64-bit unsigned number has the same bits as -1, so equality has to look at the
    // mark too.
    EXPECT_NE(v, Value(-1));
    EXPECT_EQ(v, Value::unsignedInteger(top));
    // Within the signed range it is an ordinary integer.
    EXPECT_EQ(Value::unsignedInteger(7), Value(7));
    EXPECT_FALSE(Value::unsignedInteger(7).isUnsignedInteger());
    // The unsigned reading of other values.
    struct Case {
        Value value;
        std::uint64_t expected;
    } cases[] = {{Value(-1), 0},    {Value(42), 42},           {Value(2.9), 2}, {Value(-3.5), 0},
                 {Value(1e30), top}, {Value(true), 1},         {Value("9"), 99}};
    // Negative numbers are raised to 0 and 1e30 is limited to the largest value. The string "9" is
    // not parsed and yields the default 99.
    for (const Case& c : cases) EXPECT_EQ(c.value.unsignedIntegerValue(99), c.expected) << c.value.debugDescription();
}

TEST(Value, RemoveAndContains) {
    Value d = dict({{"a", 1}});
    EXPECT_TRUE(d.contains("a"));
    // The result tells whether the key was there, so the second removal answers false without
    // failing.
    EXPECT_TRUE(d.remove("a"));
    EXPECT_FALSE(d.remove("a"));
    EXPECT_FALSE(d.contains("a"));
}

TEST(Result, CarriesValueOrError) {
    Result<int> ok(4);
    Result<int> bad(Error(PlatformErrorDomain, FileReadNoSuchFileError, "missing"));
    // Success is asserted before the dereference, since a Result holding an error has no value to
    // read.
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 4);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, 260);
    EXPECT_EQ(bad.valueOr(9), 9);
    EXPECT_TRUE(Error::userCancelled().isUserCancelled());
}
