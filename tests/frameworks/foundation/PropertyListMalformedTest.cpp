/*
 * Feeds damaged, hostile-sized and unusual input to the binary, XML and OpenStep property list
 * readers. Binary files are assembled by BPlist from raw object bytes, so a single header, offset
 * or trailer field can be falsified while the rest stays consistent; the text formats use literal
 * documents. A refusal nearly always has to pass isCorrupt, and some tests also look for a word in
 * the message. Valid inputs stand beside the broken ones to show that the limits do not refuse
 * ordinary lists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>

#include "foundation/PropertyList.h"

using namespace fnd;

namespace {

// Demands the reader's own domain and code together with a non-empty description, so a failure of
// some other kind does not count as a proper refusal.
bool isCorrupt(const Result<Value>& r) {
    return !r.ok() && r.error().is(PlatformErrorDomain, PropertyListReadCorruptError) &&
           !r.error().localizedDescription.empty();
}

// ---------------------------------------------------------------------------
// A small builder of binary property lists from raw object bytes.

std::string be(std::uint64_t v, unsigned n) {
    std::string s;
    // Goes from the highest byte to the lowest, so be(258, 2) gives 01 02. With n at 0 the result
    // is empty; above 8 the shift would exceed the 64-bit value.
    for (unsigned i = n; i-- > 0;) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Lays out magic, objects, offset table and trailer in that order. Object 0 is the top object
// unless top says otherwise, and references inside the objects are plain indexes into this vector.
struct BPlist {
    std::vector<std::string> objects;
    std::string magic = "bplist00";
    unsigned offsetSize = 2, refSize = 1;
    // When set, these replace the true values in the trailer only; the layout of the bytes does
    // not change.
    std::optional<std::uint64_t> numObjects, top, tableOffset;
    // Pairs of an object index and the false offset to write for it. The index must be that of an
    // existing object.
    std::vector<std::pair<std::size_t, std::uint64_t>> offsetOverrides;

    std::string build() const {
        std::string out = magic;
        std::vector<std::uint64_t> offsets;
        for (const auto& o : objects) {
            // Taken before the object is appended, so it is the object's start counted from the
            // first byte of the file; the first one is 8.
            offsets.push_back(out.size());
            out += o;
        }
        for (auto [i, v] : offsetOverrides) offsets[i] = v;
        std::uint64_t table = out.size();
        for (auto o : offsets) out += be(o, offsetSize);
        // Six zero bytes, two sizes of one byte and three numbers of eight bytes make up the
        // 32-byte trailer.
        out += std::string(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(refSize);
        out += be(numObjects.value_or(objects.size()), 8);
        out += be(top.value_or(0), 8);
        out += be(tableOffset.value_or(table), 8);
        return out;
    }
};

BPlist objs(std::vector<std::string> objects) {
    BPlist p;
    p.objects = std::move(objects);
    return p;
}

// Takes ints because values such as 0xA1 in a braced list of char would be a narrowing error where
// char is signed.
std::string s(std::initializer_list<int> bytes) {
    std::string r;
    for (int b : bytes) r += static_cast<char>(b);
    return r;
}

TEST(PropertyListBinaryMalformed, TableOfBrokenFiles) {
    const std::string validArray = s({0xA1, 0x01});
    const std::string one = s({0x10, 0x01});
    struct Case {
        const char* what;
        BPlist plist;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, BPlist p) { cases.push_back({what, std::move(p)}); };
    // A correct list that is read successfully at the end of this test, so each variant below
    // fails because of its one change.
    BPlist base = objs({validArray, one});

    { auto p = base; p.magic = "bplist99"; add("bad magic", p); }
    { auto p = base; p.offsetSize = 0; add("offset size 0", p); }
    { auto p = base; p.refSize = 9; add("reference size 9", p); }
    { auto p = base; p.numObjects = 0; add("no objects", p); }
    { auto p = base; p.top = 2; add("top object out of range", p); }
    { auto p = base; p.tableOffset = 1ull << 40; add("offset table beyond the end", p); }
    { auto p = base; p.tableOffset = 3; add("offset table inside the header", p); }
    { auto p = base; p.numObjects = 1ull << 62; add("absurd object count", p); }
    { auto p = base; p.offsetOverrides = {{1, 0xFFFF}}; add("object offset past the objects", p); }
    { auto p = base; p.offsetOverrides = {{1, 2}}; add("object offset inside the header", p); }
    // Only objects 0 and 1 exist, and the array refers to number 5.
    add("reference out of range", objs({s({0xA1, 0x05}), one}));
    add("array contains itself", objs({s({0xA1, 0x00})}));
    // Object 0 is an array holding object 1, a dictionary whose value is object 0 again. The loop
    // shows only after passing through two containers.
    add("indirect cycle", objs({s({0xA1, 0x01}), s({0xD1, 0x02, 0x00}), s({0x51, 'k'})}));
    add("dictionary key is a number", objs({s({0xD1, 0x01, 0x01}), one}));
    // The count fills eight bytes, so the reader has to compare it with the available bytes before
    // it reserves or multiplies anything.
    add("absurd array count", objs({s({0xAF, 0x13, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})}));
    // Two bytes per unit turn this count into nearly 2^64, which no longer fits a signed 64-bit
    // size.
    add("absurd UTF-16 count", objs({s({0x6F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})}));
    add("bad count marker", objs({s({0x5F, 0x22, 0x00})}));
    // Announces ten characters where three follow. The offset table and trailer come right after,
    // so a check against the end of the file alone would take their bytes for text.
    add("truncated string", objs({s({0x5A, 'a', 'b', 'c'})}));
    add("truncated data", objs({s({0x44, 1, 2})}));
    add("truncated integer", objs({s({0x13, 0, 0, 0})}));
    add("integer size 32", objs({s({0x15, 0})}));
    // The upper eight bytes hold 1 and the lower eight hold 0, which is 2^64 and too large for 64
    // bits.
    add("128-bit integer too large", objs({s({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})}));
    add("real of one byte", objs({s({0x20, 0})}));
    add("bad date size", objs({s({0x32, 0, 0, 0, 0})}));
    add("unknown marker", objs({s({0x70})}));
    add("null object", objs({s({0x00})}));

    for (const auto& c : cases) {
        std::string bytes = c.plist.build();
        auto r = readBinaryPropertyList(bytes);
        EXPECT_TRUE(isCorrupt(r)) << c.what << (r.ok() ? ": read as " + r->debugDescription() : "");
        if (!r.ok()) {
            // The message must tell where in the file the trouble lies.
            EXPECT_NE(r.error().localizedDescription.find("offset"), std::string::npos) << c.what;
        }
    }
    EXPECT_TRUE(isCorrupt(readBinaryPropertyList("")));
    EXPECT_TRUE(isCorrupt(readBinaryPropertyList("bplist00")));
    EXPECT_TRUE(readBinaryPropertyList(base.build()).ok());
}

TEST(PropertyListBinaryMalformed, ReadsWhatOtherWritersProduce) {
    // Sizes and forms our writer never produces but others do.
    BPlist p = objs({s({0xA6, 1, 2, 3, 4, 5, 6}),
              s({0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),
              s({0x22, 0x3F, 0xC0, 0x00, 0x00}),                    // float 1.5
              s({0x62, 0x00, 0xE9, 0xD8, 0x3D}),                    // "é" + lone high surrogate
              s({0x81, 0x01, 0x02}),                                // uid 258
              s({0x5F, 0x10, 0x03, 'a', 'b', 'c'}),                 // long-form count
              s({0xC1, 0x02})});                                    // a set
    auto r = readBinaryPropertyList(p.build());
    ASSERT_TRUE(r.ok()) << r.error().message();
    // The sixteen-byte integer is -2 in two's complement, the lone surrogate becomes U+FFFD, bytes
    // 01 02 give the uid 258 as a dictionary, and the set turns into an array.
    EXPECT_EQ(*r, array({-2, 1.5, "é\uFFFD", dict({{"CF$UID", 258}}), "abc", array({1.5})}));
}

TEST(PropertyListBinaryMalformed, DeepNestingIsRefused) {
    BPlist p;
    // Indexes run up to 2000, which do not fit into a single byte.
    p.refSize = 2;
    const int depth = 2000;
    // Array i holds only object i + 1, so the file is well formed and its depth is the only reason
    // to refuse it.
    for (int i = 0; i < depth; ++i) p.objects.push_back(s({0xA1}) + be(static_cast<std::uint64_t>(i + 1), 2));
    p.objects.push_back(s({0x09}));
    EXPECT_TRUE(isCorrupt(readBinaryPropertyList(p.build())));
}

// Levels of arrays, each holding `fanout` references to the next level; the
// last level is one small dictionary (a "graphic").
std::string sharedLevels(int levels, int fanout) {
    BPlist p;
    p.refSize = 1;
    for (int i = 0; i < levels; ++i) {
        // Counts below 15 fit into the low half of the marker. Larger ones follow as a one-byte
        // integer, so 100 becomes AF 10 64; fanout must therefore stay below 256.
        std::string a = fanout < 15 ? s({0xA0 | fanout}) : s({0xAF, 0x10, fanout});
        // The references are the same byte repeated, which keeps the file small while the decoded
        // tree grows as fanout to the power of levels. An index must fit that byte.
        for (int k = 0; k < fanout; ++k) a += static_cast<char>(i + 1);
        p.objects.push_back(a);
    }
    // { "Class": "Shape" } with its key and value after it.
    p.objects.push_back(s({0xD1, levels + 1, levels + 2}));
    // The key is object levels + 1 and the value levels + 2, so these two have to be added in this
    // order.
    p.objects.push_back(s({0x55}) + "Class");
    p.objects.push_back(s({0x55}) + "Shape");
    return p.build();
}

TEST(PropertyListBinaryMalformed, SharedObjectsAreDecodedOnce) {
    // Each array holds the next one twice: 256 graphics from a few bytes, shared.
    const int levels = 8;
    auto r = readBinaryPropertyList(sharedLevels(levels, 2));
    ASSERT_TRUE(r.ok()) << r.error().message();
    // Follows the second reference at each level, the one that would come from the shared copy,
    // down to the dictionary.
    const Value* v = &*r;
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(v->size(), 2u);
        v = &(*v)[std::size_t{1}];
    }
    EXPECT_EQ(*v, dict({{"Class", "Shape"}}));
}

TEST(PropertyListBinaryMalformed, SharedObjectsCannotExpandPastABudget) {
    struct Row {
        const char* name;
        int levels, fanout;
    } rows[] = {
        {"2^60 graphics", 60, 2},
        {"a million graphics", 3, 100},
        {"62,500 graphics", 2, 250},
    };
    // The rows expand to 2^60, 100^3 = 1,000,000 and 250^2 = 62,500 dictionaries. The smallest
    // shows that the budget lies below that number.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes = sharedLevels(row.levels, row.fanout);
        // Confirms that the refusal comes from the expansion and not from the size of the input.
        ASSERT_LT(bytes.size(), 1000u);
        auto r = readBinaryPropertyList(bytes);
        ASSERT_TRUE(isCorrupt(r));
        EXPECT_NE(r.error().localizedDescription.find("too many objects"), std::string::npos)
            << r.error().localizedDescription;
    }
}

// Mixes text beyond ASCII, integers of several widths, a real, a boolean, a date, data and empty
// containers, so that cuts and changed bytes hit many kinds of object.
Value sample() {
    return dict({{"name", "Zorv 😀"},
                 {"list", array({1, -300, 70000, 5000000000LL, 2.5, true, Date{12.5}, Value(Bytes{1, 2, 3})})},
                 {"nested", dict({{"a", array({})}, {"b", dict({})}, {"c", "ü"}})}});
}

TEST(PropertyListBinaryMalformed, EveryPrefixFailsCleanly) {
    auto bytes = writeBinaryPropertyList(sample());
    ASSERT_TRUE(bytes.ok());
    // Runs from the empty input to one byte short. The trailer sits at the very end, so any cut
    // makes the reader take other bytes for it.
    for (std::size_t n = 0; n < bytes->size(); ++n) {
        auto r = readBinaryPropertyList(std::string_view(*bytes).substr(0, n));
        EXPECT_TRUE(isCorrupt(r)) << "prefix of " << n << " bytes";
    }
    EXPECT_TRUE(readBinaryPropertyList(*bytes).ok());
}

TEST(PropertyListBinaryMalformed, ChangedBytesNeverCrash) {
    auto bytes = writeBinaryPropertyList(sample());
    ASSERT_TRUE(bytes.ok());
    // A fixed seed makes a failing change come back on the next run.
    std::mt19937 rng(1234);
    int failures = 0;
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            std::string b = *bytes;
            // The first two rounds write the extremes FF and 00, the other two a pseudo-random
            // byte.
            b[i] = static_cast<char>(k == 0 ? 0xFF : k == 1 ? 0x00 : rng());
            auto r = readBinaryPropertyList(b);
            // A changed byte may still give a readable list, for example another letter in a
            // string, so success is accepted and only the kind of failure is checked.
            if (!r.ok()) {
                ++failures;
                EXPECT_TRUE(isCorrupt(r));
            }
        }
    }
    // Guards against the loop passing without a single refusal having been tested.
    EXPECT_GT(failures, 0);
}

TEST(PropertyListXMLMalformed, TableOfBrokenDocuments) {
    // Covers empty documents, misplaced or unpaired keys, bad scalars, unclosed elements and
    // entities. The two long integers lie outside the signed 64-bit range, the negative one by
    // exactly 1.
    const char* cases[] = {
        "",
        "   ",
        "<plist></plist>",
        "<plist/>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>x</string></dict></plist>",
        "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
        "<plist><key>a</key></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><integer></integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><integer>-9223372036854775809</integer></plist>",
        "<plist><real>abc</real></plist>",
        "<plist><real>1.5.2</real></plist>",
        "<plist><date>2020-13-01T00:00:00Z</date></plist>",
        "<plist><date>2021-02-29T00:00:00Z</date></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><data>!!!!</data></plist>",
        "<plist><data>A</data></plist>",
        "<plist><true>yes</true></plist>",
        "<plist><foo/></plist>",
        "<plist><string><b/></string></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><array><string>a</string></plist>",
        "<plist><dict><key>a",
        "<plist>text<true/></plist>",
        "<plist><string>&undefined;</string></plist>",
        "<plist><plist/></plist>",
        "<plist><string>a</strin></plist>",
        "not xml at all <",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY m \"<b/>\">]><plist><string>&m;</string></plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"&a;\">]><plist><string>&a;</string></plist>",
    };
    for (const char* c : cases) {
        auto r = readXMLPropertyList(c);
        EXPECT_TRUE(isCorrupt(r)) << c << (r.ok() ? " read as " + r->debugDescription() : "");
    }
}

TEST(PropertyListXMLMalformed, EntityExpansionIsBounded) {
    std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
    // Each entity refers ten times to the one before, so e7 stands for ten million copies of e0
    // although the document stays short.
    for (int i = 1; i < 8; ++i)
        doc += "<!ENTITY e" + std::to_string(i) + " \"" + std::string("&e") + std::to_string(i - 1) + ";" +
               "&e" + std::to_string(i - 1) + ";&e" + std::to_string(i - 1) + ";&e" + std::to_string(i - 1) +
               ";&e" + std::to_string(i - 1) + ";&e" + std::to_string(i - 1) + ";&e" + std::to_string(i - 1) +
               ";&e" + std::to_string(i - 1) + ";&e" + std::to_string(i - 1) + ";&e" + std::to_string(i - 1) +
               ";\">";
    doc += "]><plist><string>&e7;</string></plist>";
    // Any error will do here, as opposed to the other tests, which ask for the corrupt-file code.
    EXPECT_FALSE(readXMLPropertyList(doc).ok());
}

TEST(PropertyListXMLMalformed, TextFromEntitiesIsBoundedByTheDocumentSize) {
    // One entity of 1,000 characters: referred to 5,000 times it is 5 MB of
    // text from 15 KB of document; referred to a few times it is ordinary text.
    auto doc = [](int references) {
        std::string d = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"" + std::string(1000, 'x') +
                        "\">]><plist><array><string>";
        for (int i = 0; i < references; ++i) d += "&e;";
        return d + "</string></array></plist>";
    };
    auto bomb = readXMLPropertyList(doc(5000));
    ASSERT_TRUE(isCorrupt(bomb));
    EXPECT_NE(bomb.error().localizedDescription.find("too much text"), std::string::npos)
        << bomb.error().localizedDescription;
    // The same entity used three times must give its 3,000 characters, so entities as such are not
    // refused.
    auto fine = readXMLPropertyList(doc(3));
    ASSERT_TRUE(fine.ok()) << fine.error().message();
    EXPECT_EQ((*fine)[std::size_t{0}].stringValue(), std::string(3000, 'x'));
}

TEST(PropertyListXMLMalformed, DeepNestingIsRefused) {
    std::string doc = "<plist>";
    // The arrays are opened and never closed; the reader must come back with an error instead of
    // running out of stack.
    for (int i = 0; i < 5000; ++i) doc += "<array>";
    EXPECT_TRUE(isCorrupt(readXMLPropertyList(doc)));
}

TEST(PropertyListXMLMalformed, EveryPrefixFailsOrGivesTheWholeValue) {
    auto xml = writeXMLPropertyList(sample());
    ASSERT_TRUE(xml.ok());
    auto whole = readXMLPropertyList(*xml);  // XML dates keep whole seconds only
    ASSERT_TRUE(whole.ok());
    for (std::size_t n = 0; n < xml->size(); ++n) {
        auto r = readXMLPropertyList(std::string_view(*xml).substr(0, n));
        // A cut that removes only what follows the complete root element can still be read, and
        // must then give the full value, never a part of it.
        if (r.ok()) {
            EXPECT_EQ(*r, *whole) << "prefix of " << n << " bytes";
        } else {
            EXPECT_TRUE(isCorrupt(r)) << n;
        }
    }
}

TEST(PropertyListTextMalformed, TableOfBrokenText) {
    struct Case {
        const char* text;
        // The line the error message has to name, counted from 1.
        long line;
    };
    const Case cases[] = {
        {"{ a = b; ", 1},
        {"{ a = b }  x", 1},
        {"{\n a = b\n c = d; }", 3},
        {"{ a b; }", 1},
        {"{ a = ; }", 1},
        {"{ = b; }", 1},
        {"( a, b", 1},
        {"( a b )", 1},
        {"(\n a,\n ,\n)", 3},
        {"\"open string", 1},
        {"'open", 1},
        {"<0f", 1},
        {"<0fb>", 1},
        {"<0g>", 1},
        {"a = b; c", 1},
        {"a = b;\nc = ;", 2},
        {"/* never closed", 1},
        {"{ a = b; } }", 1},
        {"\"a\" \"b\"", 1},
        {"{ key = \"\\U\"; }", 1},
        {"#", 1},
    };
    for (const Case& c : cases) {
        auto r = readOpenStepPropertyList(c.text);
        ASSERT_TRUE(isCorrupt(r)) << c.text << (r.ok() ? " read as " + r->debugDescription() : "");
        EXPECT_NE(r.error().localizedDescription.find("line " + std::to_string(c.line)), std::string::npos)
            << c.text << ": " << r.error().localizedDescription;
    }
}

TEST(PropertyListTextMalformed, DeepNestingAndPrefixes) {
    // Nesting this deep must end in an error value; one stack frame per bracket without a limit
    // could exhaust the stack.
    EXPECT_TRUE(isCorrupt(readOpenStepPropertyList(std::string(100000, '('))));
    EXPECT_TRUE(isCorrupt(readOpenStepPropertyList(std::string(100000, '{'))));
    auto text = writeOpenStepPropertyList(dict({{"a", array({"x y", Value(Bytes{1, 2})})}, {"b", dict({{"c", "d"}})}}));
    ASSERT_TRUE(text.ok());
    std::string_view t = *text;
    // Drops the last closing brace and whatever follows it, so the outer dictionary is unclosed in
    // every prefix tried.
    t = t.substr(0, t.rfind('}'));
    // Starts at one character, which leaves the empty text out of this check.
    for (std::size_t n = 1; n <= t.size(); ++n) {
        auto r = readOpenStepPropertyList(t.substr(0, n));
        EXPECT_TRUE(isCorrupt(r)) << "prefix " << t.substr(0, n);
    }
}

}  // namespace
