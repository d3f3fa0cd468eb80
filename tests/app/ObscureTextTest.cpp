#include <gtest/gtest.h>

#include "app/ZDObscureText.h"

namespace {

TEST(ObscureText, KeepsWhiteSpaceAndPunctuation) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Hello, world 42!", "xxxxx, xxxxx xx!"},
        {"", ""},
        {" .,;:\t\n-()%", " .,;:\t\n-()%"},
        {"$5 + x <= y", "xx x x xx x"},
        {"Größe über", "xxxxx xxxx"},
        {"«Ja»—nein", "«xx»—xxxx"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZDObscureString(std::string(c.in)), c.out) << c.in;
    EXPECT_FALSE(ZDObscureString(std::optional<std::string>()).has_value());
}

TEST(ObscureText, TextTagsStayWhole) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ab <%Page%> cd", "xx <%Page%> xx"},
        {"<%A%><%B%>", "<%A%><%B%>"},
        {"Page <%Page%> of <%Pages", "xxxx <%Page%> xx x%xxxxx"},
        {"<%", "x%"},
        {"no tags", "xx xxxx"},
        {"%> then <%T%>", "%x xxxx <%T%>"},  // ">" is a symbol
    };
    for (const auto& c : cases) EXPECT_EQ(ZDObscureStringKeepingTextTags(std::string(c.in)), c.out) << c.in;
    EXPECT_FALSE(ZDObscureStringKeepingTextTags(std::optional<std::string>()).has_value());
}

TEST(ObscureText, UserDataKeysValuesAndArrays) {
    fnd::Value data;
    data.set("Owner", fnd::Value("Ann Lee"));
    data.set("Aaaaa", fnd::Value("second"));  // becomes the same key as "Owner"
    fnd::Array tags;
    tags.push_back(fnd::Value("red, blue"));
    tags.push_back(fnd::Value(7));
    data.set("Tags", fnd::Value(tags));
    data.set("Nr", fnd::Value(3));

    fnd::Value out = ZDObscureUserData(data);
    EXPECT_EQ(out.size(), 3u);
    // Keys are visited in order, so the later of two colliding keys wins.
    EXPECT_EQ(out["xxxxx"], fnd::Value("xxx xxx"));
    EXPECT_EQ(out["xx"], fnd::Value(3));
    EXPECT_EQ(out["xxxx"][0], fnd::Value("xxx, xxxx"));
    EXPECT_EQ(out["xxxx"][1], fnd::Value(7));
    EXPECT_TRUE(ZDObscureUserData(fnd::Value()).isDictionary());
}

}  // namespace
