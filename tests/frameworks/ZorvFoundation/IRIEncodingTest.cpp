// IRI percent-encoding of links and of file names.

#include <gtest/gtest.h>

#include "ZorvFoundation/ZFIRIEncoding.h"

// Delimiters such as ?, &, [ and # stay, because a whole reference needs them. A percent sign
// stays when two hex digits follow it, so %41%zz% becomes %41%25zz%25.
TEST(IRIEncoding, ReferencesKeepTheirStructureAndEscapes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"https://example.org/a b?x=1&y=[2]#top", "https://example.org/a%20b?x=1&y=[2]#top"},
        {"http://ex.org/%41%zz%", "http://ex.org/%41%25zz%25"},
        {"http://ex.org/é", "http://ex.org/é"},
        {"a<b>\"c\"{d}|e\\f^g`h", "a%3Cb%3E%22c%22%7Bd%7D%7Ce%5Cf%5Eg%60h"},
        {std::string("tab\there\n", 9), "tab%09here%0A"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fullyEncodeAsIURIReference(c.in), c.out) << c.in;
}

// A segment is a single name, so /, ?, # and % are escaped as well, or they would split it. The
// characters &, : and @ and the non-ASCII é stay as they are.
TEST(IRIEncoding, SegmentsEncodeEverySeparator) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Sheet 1.html", "Sheet%201.html"},
        {"a/b?c#d%e", "a%2Fb%3Fc%23d%25e"},
        {"R&D é:@.html", "R&D%20é:@.html"},
    };
    for (const Case& c : cases) EXPECT_EQ(fullyEncodeAsIURI(c.in), c.out) << c.in;
}
