#include <gtest/gtest.h>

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
    b.mutableDictionary()["list"].append(3);
    EXPECT_EQ(a["name"].stringValue(), "one");
    EXPECT_EQ(a["list"].size(), 2u);
    EXPECT_EQ(b["name"].stringValue(), "two");
    EXPECT_EQ(b["list"].size(), 3u);
    EXPECT_NE(a, b);
    b = a;
    EXPECT_EQ(a, b);
}

TEST(Value, IntegerAndRealNeverEqual) {
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value(1.0), Value(1.0));
    EXPECT_NE(Value("1"), Value(1));
}

TEST(Value, RemoveAndContains) {
    Value d = dict({{"a", 1}});
    EXPECT_TRUE(d.contains("a"));
    EXPECT_TRUE(d.remove("a"));
    EXPECT_FALSE(d.remove("a"));
    EXPECT_FALSE(d.contains("a"));
}

TEST(Result, CarriesValueOrError) {
    Result<int> ok(4);
    Result<int> bad(Error(PlatformErrorDomain, FileReadNoSuchFileError, "missing"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 4);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, 260);
    EXPECT_EQ(bad.valueOr(9), 9);
    EXPECT_TRUE(Error::userCancelled().isUserCancelled());
}
