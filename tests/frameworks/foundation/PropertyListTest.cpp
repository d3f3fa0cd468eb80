/*
 * Checks that property lists can be written, read and recognised in three forms: XML, binary and
 * OpenStep text. Tests mostly build a Value, write it, read the result back and compare, while
 * others feed hand-written input to a reader and check the parsed value or the error's domain,
 * code or text. XML and binary share one parameterised suite; the text form has its own tests
 * because its numbers, booleans and dates come back as strings. File tests work inside a temporary
 * directory made for each test. A Result is checked with ok() in an ASSERT before it is
 * dereferenced, so a failed step ends the test instead of reading a value that isn't there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "foundation/PropertyList.h"

using namespace fnd;

namespace {

// Builds one dictionary that mixes the value kinds both codecs must keep, with integers on either
// side of the 8, 16 and 32 bit limits, the smallest and largest doubles, non-ASCII keys and empty
// containers. Null is left out because writers refuse it. The dates are whole seconds, since XML
// dates hold no fraction; the older one is 36525 days before 2001-01-01, which is 1901-01-01.
Value richValue() {
    Bytes bytes;
    // The cast keeps the low eight bits, so the pattern wraps: i = 36 gives 252 and i = 37 gives
    // 259 - 256 = 3. With 300 entries the length itself no longer fits in one byte.
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
    return dict({
        {"string", "plain"},
        {"escapes", "a & b < c > d \"q\" 'a' \\ \t tab\nline"},
        {"unicode", "Grüße 日本語 😀 \U0001D11E"},
        {"ключ 🔑", "unicode key"},
        {"empty string", ""},
        {"ints", array({0, 1, -1, 127, 128, 255, 256, 65535, 65536, 4294967295LL, 4294967296LL,
                        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()})},
        {"reals", array({0.0, 0.1, -2.5, 1.0 / 3.0, 1e-300, 5e-324, DBL_MAX, -DBL_MAX, 1e20, 123456789.125})},
        {"bools", array({true, false})},
        {"date", Date{789654321}},
        {"old date", Date{-3155760000.0}},
        {"data", Value(bytes)},
        {"empty data", Value(Bytes{})},
        {"empty array", Value(Array{})},
        {"empty dict", Value(Dictionary{})},
        {"nested", dict({{"a", array({dict({{"b", array({array({}), dict({})})}}), "x"})}})},
    });
}

// One row of the parameterised suite. Writing goes through writePropertyList with the format,
// while reading uses the codec's own function, so a round trip doesn't depend on format detection.
struct Codec {
    const char* name;
    PropertyListFormat format;
    // A plain function pointer, so a reader placed here must match this signature exactly, without
    // default arguments.
    Result<Value> (*read)(std::string_view);
};

// Carries no state of its own; a TEST_P on it runs once for each Codec listed in the instantiation
// below.
class RoundTrip : public ::testing::TestWithParam<Codec> {};

TEST_P(RoundTrip, EveryValueTypeSurvives) {
    const Codec& c = GetParam();
    Value v = richValue();
    auto bytes = writePropertyList(v, c.format);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message();
    auto back = c.read(*bytes);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, v) << back->debugDescription();
    // Detection by content picks the same codec.
    PropertyListFormat detected{};
    auto again = readPropertyList(*bytes, &detected);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(detected, c.format);
    EXPECT_EQ(*again, v);
}

// Unlike the test above, the value here is the root object itself, with no array or dictionary
// around it.
TEST_P(RoundTrip, ScalarsAtTopLevelAndSpecialReals) {
    const Codec& c = GetParam();
    for (const Value& v : {Value("top"), Value(42), Value(-7.25), Value(true), Value(Date{0}),
                           Value(std::numeric_limits<double>::infinity()),
                           Value(-std::numeric_limits<double>::infinity()), Value(std::nan(""))}) {
        auto bytes = writePropertyList(v, c.format);
        ASSERT_TRUE(bytes.ok()) << bytes.error().message();
        auto back = c.read(*bytes);
        ASSERT_TRUE(back.ok()) << v.debugDescription() << ": " << back.error().message();
        // For the NaN entry this holds only if Value's == treats two NaNs as equal, which plain
        // double comparison does not. The infinities must keep their sign.
        EXPECT_EQ(*back, v) << back->debugDescription();
    }
}

// The null sits two containers deep. Element 0 of "outer" is the integer 1 and element 1 is the
// dictionary, so the path in the message must read outer[1].inner, with array indexes counted from
// zero.
TEST_P(RoundTrip, NullIsRefusedWithItsKeyPath) {
    const Codec& c = GetParam();
    Value v = dict({{"outer", array({1, dict({{"inner", Value()}})})}});
    auto bytes = writePropertyList(v, c.format);
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(bytes.error().is(PlatformErrorDomain, PropertyListWriteInvalidError));
    EXPECT_NE(bytes.error().localizedDescription.find("outer[1].inner"), std::string::npos)
        << bytes.error().localizedDescription;
}

TEST_P(RoundTrip, InvalidUTF8IsRefusedOnWrite) {
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. Malformed text
    // like this is an error in both codecs, whereas well-formed characters that XML can't hold are
    // replaced, as a later test shows.
    auto bytes = writePropertyList(dict({{"k", "bad \xC3\x28 byte"}}), GetParam().format);
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(bytes.error().is(PlatformErrorDomain, PropertyListWriteInvalidError));
}

// The last argument turns the codec's name into the test's suffix, as in
// Codecs/RoundTrip.EveryValueTypeSurvives/XML. GoogleTest accepts only letters, digits and
// underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Codecs, RoundTrip,
                         ::testing::Values(Codec{"XML", PropertyListFormat::XML, readXMLPropertyList},
                                           Codec{"Binary", PropertyListFormat::Binary, readBinaryPropertyList}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyListBinary, DatesKeepFractionsAndSharedStringsAreStoredOnce) {
    // The word appears three times as an element and once as a dictionary key, so the search below
    // also proves that keys share storage with string values. The quarter second would be lost in
    // XML, which is why this test is binary only.
    Value v = array({Date{0.25}, "repeated", "repeated", "repeated", dict({{"repeated", 1}})});
    auto bytes = writeBinaryPropertyList(v);
    ASSERT_TRUE(bytes.ok());
    auto back = readBinaryPropertyList(*bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, v);
    std::string_view b = *bytes;
    std::size_t first = b.find("repeated");
    // Without this check a missing string would make the next search start from a wrapped position
    // and prove nothing.
    ASSERT_NE(first, std::string_view::npos);
    EXPECT_EQ(b.find("repeated", first + 1), std::string_view::npos);
}

TEST(PropertyListXML, WritesTheUsualForm) {
    // The keys are given with b first, yet the expected text lists them as a, b, c, d. The bytes
    // 1, 2, 3 become AQID in base64, and the empty dictionary collapses to a single tag.
    Value v = dict({{"b", array({1, "x & <y>"})}, {"a", true}, {"c", Value(Bytes{1, 2, 3})}, {"d", Value(Dictionary{})}});
    auto xml = writeXMLPropertyList(v);
    ASSERT_TRUE(xml.ok());
    // Compares the whole document, so a change in indentation, key order, header or the final
    // newline fails here.
    EXPECT_EQ(*xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a</key>\n"
              "\t<true/>\n"
              "\t<key>b</key>\n"
              "\t<array>\n"
              "\t\t<integer>1</integer>\n"
              "\t\t<string>x &amp; &lt;y&gt;</string>\n"
              "\t</array>\n"
              "\t<key>c</key>\n"
              "\t<data>\n"
              "\tAQID\n"
              "\t</data>\n"
              "\t<key>d</key>\n"
              "\t<dict/>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST(PropertyListXML, WrapsLongDataAndKeepsCarriageReturns) {
    // 1000 bytes make 334 groups of four base64 characters, 1336 in all, far over the line limit
    // checked below unless the writer breaks them up.
    Bytes big(1000, 0xAB);
    // An XML parser turns a literal CR LF, or a lone CR, into LF. The text can compare equal after
    // reading only if the writer escapes its carriage returns.
    Value v = dict({{"blob", Value(big)}, {"text", "one\r\ntwo\r"}});
    auto xml = writeXMLPropertyList(v);
    ASSERT_TRUE(xml.ok());
    std::size_t longest = 0, start = 0;
    // Runs one step past the last character so that the end of the text counts as a line end;
    // otherwise a final line without a newline would go unmeasured.
    for (std::size_t i = 0; i <= xml->size(); ++i)
        if (i == xml->size() || (*xml)[i] == '\n') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    EXPECT_LE(longest, 130u);
    auto back = readXMLPropertyList(*xml);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, v);
}

TEST(PropertyListXML, ReadsEntitiesCDATACommentsAndSpacedBase64) {
    // Packs lenient forms into one document: an entity that refers to another entity, CDATA
    // followed by plain text and a comment, base64 split over indented lines, padded and
    // hexadecimal integers, and an empty element written as a tag pair.
    const char* xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist [ <!ENTITY co \"Zorv &amp; Co\"> <!ENTITY nested \"[&co;]\"> ]>\n"
        "<plist version=\"1.0\"><dict>\n"
        "  <key>name</key><string>&nested; &#x1F600;&lt;</string>\n"
        "  <key>cdata</key><string><![CDATA[<raw> & ]]>tail<!-- note --></string>\n"
        "  <key>data</key><data>\n    AQID\n    BAU=\n  </data>\n"
        "  <key>empty</key><string/>\n"
        "  <key>spaces</key><string>  </string>\n"
        "  <key>int</key><integer> -12 </integer>\n"
        "  <key>hex</key><integer>0x1F</integer>\n"
        "  <key>real</key><real>2.5e3</real>\n"
        "  <key>nan</key><real>nan</real>\n"
        "  <key>inf</key><real>-infinity</real>\n"
        "  <key>date</key><date>2001-01-01T00:01:00Z</date>\n"
        "  <key>f</key><false></false>\n"
        "</dict></plist>";
    auto v = readXMLPropertyList(xml);
    ASSERT_TRUE(v.ok()) << v.error().message();
    // &nested; expands to [&co;], which expands again to [Zorv & Co], so entities resolve inside
    // entities.
    EXPECT_EQ((*v)["name"].stringValue(), "[Zorv & Co] \U0001F600<");
    EXPECT_EQ((*v)["cdata"].stringValue(), "<raw> & tail");
    // The line breaks and indentation are skipped: AQID decodes to 1, 2, 3 and BAU= to 4, 5.
    EXPECT_EQ((*v)["data"].dataValue(), (Bytes{1, 2, 3, 4, 5}));
    // A self-closed string element must give an empty string, not a null.
    EXPECT_TRUE((*v)["empty"].isString());
    // Whitespace is content inside a string, though the padding around the integer -12 is dropped.
    EXPECT_EQ((*v)["spaces"].stringValue(), "  ");
    EXPECT_EQ((*v)["int"], Value(-12));
    EXPECT_EQ((*v)["hex"], Value(31));
    EXPECT_EQ((*v)["real"], Value(2500.0));
    EXPECT_TRUE(std::isnan((*v)["nan"].realValue()));
    EXPECT_EQ((*v)["inf"].realValue(), -std::numeric_limits<double>::infinity());
    // Date counts seconds from 2001-01-01 00:00:00 UTC, so one minute later is 60.
    EXPECT_EQ((*v)["date"], Value(Date{60}));
    EXPECT_EQ((*v)["f"], Value(false));
}

TEST(PropertyListXML, ExternalEntitiesAreNeverRead) {
    char path[] = "/tmp/plist-secretXXXXXX";
    // mkstemp replaces the trailing X characters in place, so path must be a writable array and
    // holds the real name only after this call.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "secret", 6), 6);
    close(fd);
    std::string xml = std::string("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file://") + path +
                      "\">]><plist><string>&x;</string></plist>";
    auto v = readXMLPropertyList(xml);
    // Removed before the assertions, since a failing ASSERT returns from the test at once and
    // would leave the file behind.
    unlink(path);
    ASSERT_FALSE(v.ok());
    // The word is both the file's content and part of its name, so the message may quote neither.
    EXPECT_EQ(v.error().localizedDescription.find("secret"), std::string::npos);
}

TEST(PropertyListXML, LaterDuplicateKeyWins) {
    auto v = readXMLPropertyList("<plist><dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer>"
                                 "</dict></plist>");
    ASSERT_TRUE(v.ok());
    // The repeated key is no error: the 2 replaces the 1 and a single entry remains.
    EXPECT_EQ(*v, dict({{"a", 2}}));
}

TEST(PropertyListXML, UnknownVersionHasItsOwnCode) {
    auto v = readXMLPropertyList("<plist version=\"7.0\"><true/></plist>");
    ASSERT_FALSE(v.ok());
    // An unsupported version has a code apart from the one for corrupt input, so a caller can tell
    // the two cases apart.
    EXPECT_EQ(v.error().code, PropertyListReadUnknownVersionError);
    EXPECT_TRUE(readXMLPropertyList("<true/>").ok());  // the <plist> wrapper is optional
}

TEST(PropertyListXML, ErrorsNameTheLine) {
    auto v = readXMLPropertyList("<plist>\n<dict>\n<key>a</key>\n<integer>zz</integer>\n</dict>\n</plist>");
    ASSERT_FALSE(v.ok());
    EXPECT_TRUE(v.error().is(PlatformErrorDomain, PropertyListReadCorruptError));
    EXPECT_NE(v.error().localizedDescription.find("line 4"), std::string::npos) << v.error().localizedDescription;
    EXPECT_NE(v.error().localizedDescription.find("zz"), std::string::npos);
}

TEST(PropertyListText, ReadsTheOldStyleSyntax) {
    // Exercises both comment styles, bare words with punctuation, both quote characters, a
    // trailing comma in a list and hex data broken by spaces and a newline. C++ consumes one level
    // of backslashes, so the parser sees \t where the literal has two backslashes before the t.
    const char* text =
        "// a comment\n"
        "{\n"
        "  word = some_Word.1:$/-;\n"
        "  \"quoted key\" = \"tab\\there \\\"q\\\" back\\\\slash\\nnl \\U00e9\\u20AC \\UD83D\\UDE00 \\101\";\n"
        "  /* block\n comment */ list = ( a, \"b c\", (), {}, ( nested ), );\n"
        "  blob = <0001 02ff\n AB>;\n"
        "  empty = \"\";\n"
        "  single = 'it\\'s';\n"
        "  dict = { inner = value; last = x };\n"
        "}\n";
    auto v = readOpenStepPropertyList(text);
    ASSERT_TRUE(v.ok()) << v.error().message();
    EXPECT_EQ((*v)["word"].stringValue(), "some_Word.1:$/-");
    // \U takes four hex digits, and the pair D83D DE00 joins into one emoji rather than two
    // characters. \101 is octal: 64 + 1 = 65, the letter A.
    EXPECT_EQ((*v)["quoted key"].stringValue(), "tab\there \"q\" back\\slash\nnl é€ 😀 A");
    // The comma after ( nested ) adds no element, so the list has five entries.
    EXPECT_EQ((*v)["list"], array({"a", "b c", Value(Array{}), Value(Dictionary{}), array({"nested"})}));
    // Whitespace may fall between hex digits: 0001, 02ff and AB join into five bytes, and the
    // digits may be in either case.
    EXPECT_EQ((*v)["blob"].dataValue(), (Bytes{0x00, 0x01, 0x02, 0xff, 0xab}));
    EXPECT_EQ((*v)["empty"], Value(""));
    EXPECT_EQ((*v)["single"], Value("it's"));
    EXPECT_EQ((*v)["dict"], dict({{"inner", "value"}, {"last", "x"}}));
}

TEST(PropertyListText, ReadsStringTables) {
    // A string table is a run of entries without the surrounding braces. An entry with no value,
    // such as "Alone", maps the key to itself.
    const char* strings =
        "/* Menu titles */\n"
        "\"Undo %@\" = \"Undo %@\";\n"
        "Copy = \"Copy\";\n"
        "\"Alone\";\n"
        "\"Line\\nBreak\" = \"Two\\nLines\";\n";
    auto v = readOpenStepPropertyList(strings);
    ASSERT_TRUE(v.ok()) << v.error().message();
    EXPECT_EQ(*v, dict({{"Undo %@", "Undo %@"}, {"Copy", "Copy"}, {"Alone", "Alone"}, {"Line\nBreak", "Two\nLines"}}));
    // Text with nothing but a comment is a valid, empty table here, whereas readPropertyList
    // treats blank input as an error.
    auto empty = readOpenStepPropertyList("  /* nothing */ \n");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, Value(Dictionary{}));
}

TEST(PropertyListText, StringTablesInUTF16WithByteOrderMark) {
    // The leading U+FEFF is the byte order mark that tells the reader the encoding and byte order.
    // It must not end up in the first key.
    std::u16string text = u"\uFEFF\"Grüße\" = \"😀\";\n";
    std::string bytes;
    for (char16_t c : text) {
        // Puts the low byte first, making the bytes little-endian, so the mark comes out as FF FE.
        // The emoji takes two char16_t units, each written the same way.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    PropertyListFormat f{};
    auto v = readPropertyList(bytes, &f);
    ASSERT_TRUE(v.ok()) << v.error().message();
    // The encoding isn't reported separately: a UTF-16 table is detected as OpenStep just like a
    // UTF-8 one.
    EXPECT_EQ(f, PropertyListFormat::OpenStep);
    EXPECT_EQ(*v, dict({{"Grüße", "😀"}}));
}

TEST(PropertyListText, RoundTripsStringsDataAndContainers) {
    // Holds only strings, data and containers, because these come back unchanged from the text
    // form. Even the digits in "deepest" are strings. The control character and carriage return
    // must survive here, and the empty key has to be written in a form that can be read again.
    Value v = dict({{"plain", "word"},
                    {"needs quotes", "a b \"c\" \\ \n\t\r \x01 é 😀"},
                    {"", "empty key"},
                    {"list", array({"", "x", array({}), dict({})})},
                    // Words that would start a comment when written bare.
                    {"//key", array({"///3", "/*x", "a//b", "/path/to"})},
                    {"data", Value(Bytes{0, 1, 2, 3, 4, 250})},
                    {"nested", dict({{"deeper", dict({{"deepest", array({"1", "2"})}})}})}});
    auto text = writeOpenStepPropertyList(v);
    ASSERT_TRUE(text.ok());
    auto back = readOpenStepPropertyList(*text);
    ASSERT_TRUE(back.ok()) << back.error().message() << "\n" << *text;
    EXPECT_EQ(*back, v) << *text;
}

TEST(PropertyListText, WritesScalarsAsStrings) {
    Value v = array({42, -1.5, true, false, Date{0}});
    auto text = writeOpenStepPropertyList(v);
    ASSERT_TRUE(text.ok());
    auto back = readOpenStepPropertyList(*text);
    ASSERT_TRUE(back.ok()) << *text;
    // The text form carries no type for scalars, and the reader doesn't guess one from a bare
    // word: true becomes the string "1" and false becomes "0".
    EXPECT_EQ(*back, array({"42", "-1.5", "1", "0", "2001-01-01 00:00:00 +0000"}));
}

TEST(PropertyListText, RefusesNullAndBadKeysWithTheirKeyPath) {
    // The first failure is the one reported, at the path of the value that failed.
    auto null = writeOpenStepPropertyList(dict({{"outer", array({1, dict({{"inner", Value()}, {"z", Value()}})})}}));
    ASSERT_FALSE(null.ok());
    EXPECT_TRUE(null.error().is(PlatformErrorDomain, PropertyListWriteInvalidError));
    EXPECT_NE(null.error().localizedDescription.find("outer[1].inner"), std::string::npos)
        << null.error().localizedDescription;

    // The malformed text is in the key this time, so keys must be checked as well as values.
    auto key = writeOpenStepPropertyList(dict({{"list", array({dict({{"bad \xC3\x28", "v"}})})}}));
    ASSERT_FALSE(key.ok());
    EXPECT_NE(key.error().localizedDescription.find("UTF-8"), std::string::npos) << key.error().localizedDescription;
}

TEST(PropertyListDetection, ByContent) {
    struct Case {
        const char* bytes;
        PropertyListFormat format;
        Value expected;
    };
    // A leading < can open either XML or hex data, and <dict> even starts with the hex digit d, so
    // detection has to look further than one character. A byte order mark and white space may come
    // before the XML, and the plist wrapper may be absent.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>", PropertyListFormat::XML, "x"},
        {"\xEF\xBB\xBF\n  <plist><integer>3</integer></plist>", PropertyListFormat::XML, 3},
        {"<dict><key>k</key><true/></dict>", PropertyListFormat::XML, dict({{"k", true}})},
        {"<0fbe>", PropertyListFormat::OpenStep, Value(Bytes{0x0f, 0xbe})},
        {"< de ad >", PropertyListFormat::OpenStep, Value(Bytes{0xde, 0xad})},
        {"{ a = b; }", PropertyListFormat::OpenStep, dict({{"a", "b"}})},
        {"( 1, 2 )", PropertyListFormat::OpenStep, array({"1", "2"})},
        {"\"k\" = \"v\";", PropertyListFormat::OpenStep, dict({{"k", "v"}})},
        {"bare", PropertyListFormat::OpenStep, "bare"},
    };
    for (const Case& c : cases) {
        PropertyListFormat f{};
        auto v = readPropertyList(c.bytes, &f);
        ASSERT_TRUE(v.ok()) << c.bytes << ": " << v.error().message();
        EXPECT_EQ(f, c.format) << c.bytes;
        EXPECT_EQ(*v, c.expected) << c.bytes;
    }
    // Tested outside the table because a binary list contains zero bytes, and a case held as const
    // char* would be cut off at the first one.
    auto bin = writeBinaryPropertyList(array({1}));
    ASSERT_TRUE(bin.ok());
    PropertyListFormat f{};
    ASSERT_TRUE(readPropertyList(*bin, &f).ok());
    EXPECT_EQ(f, PropertyListFormat::Binary);
    // Input that is empty or only white space is an error, not an empty dictionary.
    EXPECT_FALSE(readPropertyList("").ok());
    EXPECT_FALSE(readPropertyList(" \n\t").ok());
}

// Gives each test its own empty directory, so entries() can reveal a leftover temporary file
// without interference from other tests.
class PropertyListFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X characters in place, so this must be a writable array, and dir is
        // copied from it only afterwards.
        char tmpl[] = "/tmp/plist-fileXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Counts the direct children of dir without descending into subdirectories. The empty braces
    // stand for the end iterator.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    }
    std::string dir;
};

TEST_F(PropertyListFile, WritesAtomicallyAndReadsBackInEveryFormat) {
    std::string path = dir + "/settings.plist";
    Value v = dict({{"name", "value"}, {"n", 3}});
    // The path stays the same throughout, so the second and third writes replace an existing file
    // of another format, and detection must follow the new content.
    for (auto format : {PropertyListFormat::XML, PropertyListFormat::Binary, PropertyListFormat::OpenStep}) {
        ASSERT_TRUE(writePropertyListFile(v, path, format).ok());
        PropertyListFormat detected{};
        auto back = readPropertyListFile(path, &detected);
        ASSERT_TRUE(back.ok()) << back.error().message();
        EXPECT_EQ(detected, format);
        // The text form would return the integer 3 as the string "3", so equality is checked only
        // for the other two.
        if (format != PropertyListFormat::OpenStep) {
            EXPECT_EQ(*back, v);
        }
        EXPECT_EQ(entries(), 1u);  // no temporary file left beside it
    }
}

TEST_F(PropertyListFile, FailureLeavesTheOldFile) {
    std::string path = dir + "/keep.plist";
    ASSERT_TRUE(writePropertyListFile(dict({{"old", 1}}), path).ok());
    // Sets a mode to look for after the replacement below, because a writer that swaps in a new
    // file has to carry the old permissions over itself.
    chmod(path.c_str(), 0640);
    // The null makes the write fail. The old content must still be readable afterwards, with no
    // partial file beside it.
    EXPECT_FALSE(writePropertyListFile(dict({{"bad", Value()}}), path).ok());
    auto back = readPropertyListFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, dict({{"old", 1}}));
    EXPECT_EQ(entries(), 1u);
    // A replacement keeps the file's permissions.
    ASSERT_TRUE(writePropertyListFile(dict({{"new", 1}}), path).ok());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    auto missingFolder = writePropertyListFile(dict({}), dir + "/no/such/folder.plist");
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.error().domain, PlatformErrorDomain);
    // The platform error wraps the cause that made the write fail, so callers can still reach it.
    EXPECT_TRUE(missingFolder.error().underlying);
}

TEST_F(PropertyListFile, ReadErrorsUsePlatformCodes) {
    auto missing = readPropertyListFile(dir + "/absent.plist");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().is(PlatformErrorDomain, FileReadNoSuchFileError));
    // The stream is a temporary destroyed at the end of this statement, which flushes and closes
    // the file before it is read.
    std::ofstream(dir + "/bad.plist") << "<plist><dict>";
    auto bad = readPropertyListFile(dir + "/bad.plist");
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().is(PlatformErrorDomain, PropertyListReadCorruptError));
}

}  // namespace

// What XML 1.0 cannot hold is written as U+FFFD, so that every document
// written reads back; every other character survives both codecs.
TEST(PropertyListWriting, CharactersXMLCannotHoldAreReplacedAndTheRestRoundTrip) {
    struct Case {
        const char* name;
        std::string text;
        std::string xmlReadsBack;  // the binary form keeps the text as it was
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Some literals are split, as in "\xBE" "B", because B is a hex digit and would otherwise
    // become part of the escape. The strings with control characters have explicit lengths; for
    // NUL this is essential, since construction from a bare pointer would stop there. U+FDD0 and
    // U+10FFFF are noncharacters too, but XML 1.0 allows them, so they stay.
    const std::vector<Case> cases = {
        {"U+FFFE", "A\xEF\xBF\xBE" "B", "A" + fffd + "B"},
        {"U+FFFF", "A\xEF\xBF\xBF" "B", "A" + fffd + "B"},
        {"control character", std::string("A\x01" "B\x1F", 4), "A" + fffd + "B" + fffd},
        {"NUL", std::string("A\0B", 3), "A" + fffd + "B"},
        {"U+FFFD", "A" + fffd, "A" + fffd},
        {"U+FDD0", "A\xEF\xB7\x90", "A\xEF\xB7\x90"},
        {"U+10FFFF", "A\xF4\x8F\xBF\xBF", "A\xF4\x8F\xBF\xBF"},
        {"supplementary (surrogate pair in UTF-16)", "\xF0\x9F\x98\x80\xF0\x9D\x84\x9E", "\xF0\x9F\x98\x80\xF0\x9D\x84\x9E"},
        {"tab, newline, return", "a\tb\nc\rd", "a\tb\nc\rd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses the text as a value and as a key, so replacement is checked in both places and the
        // key is looked up below under its replaced form.
        Value v = dict({{"text", c.text}, {c.text, "as a key"}});
        auto xml = writeXMLPropertyList(v);
        ASSERT_TRUE(xml.ok()) << xml.error().message();
        auto back = readXMLPropertyList(*xml);
        ASSERT_TRUE(back.ok()) << back.error().message();
        EXPECT_EQ((*back)["text"].stringValue(), c.xmlReadsBack);
        EXPECT_EQ((*back)[c.xmlReadsBack].stringValue(), "as a key");
        auto bin = writeBinaryPropertyList(v);
        ASSERT_TRUE(bin.ok());
        auto binBack = readBinaryPropertyList(*bin);
        ASSERT_TRUE(binBack.ok());
        // Compares with the input as given, so the binary form must not replace anything.
        EXPECT_EQ(*binBack, v);
    }
}

// Every value a reader accepts is written back in both forms and reads back
// equal (XML dates hold whole seconds, so the values here use whole seconds).
TEST(PropertyListWriting, WhatIsReadIsWrittenAndReadBackEqual) {
    // A constant seed repeats the same values on each run of one build, so a failure can be
    // reproduced. Argument evaluation order in d.set below is up to the compiler, so another one
    // may generate different values.
    std::mt19937 random(20261227);
    auto randomString = [&] {
        // Each piece is a complete character, so any concatenation is valid UTF-8. Characters that
        // XML would replace must stay out of this list, or the equality check at the end would
        // fail.
        static const char* pieces[] = {"a", "Z", " ", "&", "<", ">", "\t", "\n", "é", "日", "😀", "\xEF\xB7\x90", "\"", "'"};
        std::string s;
        int n = static_cast<int>(random() % 8);
        for (int i = 0; i < n; ++i) s += pieces[random() % (sizeof pieces / sizeof *pieces)];
        return s;
    };
    // Held in a std::function so that the lambda can call itself by name. The depth argument is
    // what bounds the recursion.
    std::function<Value(int)> randomValue = [&](int depth) -> Value {
        // Cases 6 and 7 are the containers. At depth 4 only 0 to 5 can be drawn, so containers
        // occur at depths 0 to 3 and the recursion ends.
        switch (random() % (depth > 3 ? 6 : 8)) {
        case 0: return Value(randomString());
        // Shifts the generator's range of 0 to 2^32 - 1 down to -2^31 to 2^31 - 1, so negative
        // integers occur too.
        case 1: return Value(static_cast<long long>(random()) - (1LL << 31));
        // Dividing by 64 is exact in binary floating point, giving multiples of 1/64 from 0 up to
        // 1562.484375.
        case 2: return Value(static_cast<double>(random() % 100000) / 64.0);
        case 3: return Value(random() % 2 == 0);
        // The cast to long long comes before the subtraction because the generator's result is
        // unsigned and could wrap below zero. The outcome is a whole number of seconds, up to
        // about 63 years either side of 2001.
        case 4: return Value(Date{static_cast<double>(static_cast<long long>(random() % 4000000000LL) - 2000000000LL)});
        case 5: {
            Bytes b(random() % 9);
            for (auto& x : b) x = static_cast<std::uint8_t>(random());
            return Value(b);
        }
        case 6: {
            Array a;
            for (int i = static_cast<int>(random() % 4); i > 0; --i) a.push_back(randomValue(depth + 1));
            return Value(std::move(a));
        }
        default: {
            // Starts from an explicit empty dictionary: a default Value is null, which the writers
            // refuse when no entry is added.
            Value d{Dictionary{}};
            for (int i = static_cast<int>(random() % 4); i > 0; --i) d.set(randomString(), randomValue(depth + 1));
            return d;
        }
        }
    };
    for (int round = 0; round < 200; ++round) {
        Value v = randomValue(0);
        for (PropertyListFormat f : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
            auto bytes = writePropertyList(v, f);
            ASSERT_TRUE(bytes.ok()) << bytes.error().message();
            auto back = readPropertyList(*bytes);
            ASSERT_TRUE(back.ok()) << back.error().message();
            // Written again from what was read, the value is the same.
            auto again = writePropertyList(*back, f);
            ASSERT_TRUE(again.ok());
            // Compares bytes, not just values, so writing must be deterministic, including the
            // order of dictionary keys.
            EXPECT_EQ(*again, *bytes);
            EXPECT_EQ(*back, v) << v.debugDescription();
        }
    }
}

TEST(PropertyListWriting, DatesOutsideTheWritableRangeAreClampedToItsEnds) {
    struct Case {
        double unixTime;
        // Expected date text, or null when the case instead requires the exact time to come back.
        const char* xml;
    };
    // Unix time 253402300800 is one second past the last writable moment, so it falls back by that
    // second. The case without text lies 15330 days before 0001-01-01, which puts it in a year
    // below zero but inside the range.
    const std::vector<Case> cases = {
        {1e300, "9999-12-31T23:59:59Z"},
        {std::numeric_limits<double>::infinity(), "9999-12-31T23:59:59Z"},
        {-1e300, "-9999-01-01T00:00:00Z"},
        {-std::numeric_limits<double>::infinity(), "-9999-01-01T00:00:00Z"},
        {253402300800.0, "9999-12-31T23:59:59Z"},  // 10000-01-01
        {-62135596800.0 - 86400.0 * 365 * 42, nullptr},  // a year before 0 reads back
        {0, "1970-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unixTime);
        auto xml = writeXMLPropertyList(Value(Date::fromUnixTime(c.unixTime)));
        ASSERT_TRUE(xml.ok());
        if (c.xml) {
            EXPECT_NE(xml->find(c.xml), std::string::npos) << *xml;
        }
        auto back = readXMLPropertyList(*xml);
        // A clamped date must also be readable, so the ends of the range have to be valid for the
        // reader too.
        ASSERT_TRUE(back.ok()) << back.error().message() << "\n" << *xml;
        if (!c.xml) {
            EXPECT_EQ(back->dateValue().unixTime(), c.unixTime);
        }
    }
}

// A binary property list of one 128-bit integer object.
std::string binaryInteger128(std::uint64_t high, std::uint64_t low) {
    // The layout is 8 header bytes, a marker with 16 integer bytes, a one-byte offset table and a
    // 32-byte trailer, 58 bytes in total.
    std::string bin = "bplist00";
    // In the marker 0x14 the high nibble 1 means integer and the low nibble 4 means 2^4 = 16
    // bytes.
    bin += '\x14';
    // Binary lists are big-endian, so the high half goes first and each half starts with its top
    // byte.
    for (int i = 7; i >= 0; --i) bin += static_cast<char>((high >> (8 * i)) & 0xFF);
    for (int i = 7; i >= 0; --i) bin += static_cast<char>((low >> (8 * i)) & 0xFF);
    const std::size_t objectOffset = 8;
    // Equals 8 + 1 + 16 = 25, so it fits in the single trailer byte that stores it below.
    const std::size_t tableOffset = bin.size();
    bin += static_cast<char>(objectOffset);
    // The trailer's counts and offsets are eight-byte big-endian numbers, so small values go in
    // their last bytes, 15 and 31. The root object index ending at byte 23 stays zero, which
    // selects the only object.
    std::string trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = 1;  // one object
    trailer[31] = static_cast<char>(tableOffset);
    return bin + trailer;
}

TEST(PropertyListReading, UnsignedIntegersAboveTheSignedRangeStayExactIntegers) {
    // XML and binary files of other writers hold them.
    auto xml = readXMLPropertyList(
        "<plist version=\"1.0\"><array><integer>18446744073709551615</integer>"
        "<integer>9223372036854775808</integer><integer>0xFFFFFFFFFFFFFFFF</integer>"
        "<integer>9223372036854775807</integer><integer>-1</integer></array></plist>");
    ASSERT_TRUE(xml.ok()) << xml.error().message();
    EXPECT_EQ(xml->debugDescription(),
              "(18446744073709551615, 9223372036854775808, 18446744073709551615, 9223372036854775807, -1)");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE((*xml)[i].isInteger()) << i;
        EXPECT_TRUE((*xml)[i].isUnsignedInteger()) << i;
    }
    EXPECT_EQ((*xml)[0].unsignedIntegerValue(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ((*xml)[1].unsignedIntegerValue(), std::uint64_t(1) << 63);
    // 2^63 - 1 still fits the signed type, so it isn't marked unsigned even though it is positive;
    // the change comes at 2^63, the element before it.
    EXPECT_FALSE((*xml)[3].isUnsignedInteger());
    EXPECT_NE((*xml)[0], (*xml)[4]);  // the same 64 bits, another number
    // Callers of the signed and real readings get the nearest they can hold.
    EXPECT_EQ((*xml)[0].integerValue(), std::numeric_limits<std::int64_t>::max());
    // A double has 53 bits of precision, so both sides round to 2^64.
    EXPECT_EQ((*xml)[0].realValue(), 18446744073709551615.0);

    // A binary 128-bit integer object with the high half zero.
    auto back = readBinaryPropertyList(binaryInteger128(0, ~0ull));
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_TRUE(back->isInteger());
    EXPECT_EQ(back->debugDescription(), "18446744073709551615");
    EXPECT_EQ(*back, (*xml)[0]);
    // Negative 128-bit integers that fit 64 bits read; larger ones are refused.
    auto negative = readBinaryPropertyList(binaryInteger128(~0ull, ~0ull));
    ASSERT_TRUE(negative.ok()) << negative.error().message();
    EXPECT_EQ(*negative, Value(-1));
    // This is 2^64, one more than the largest unsigned 64-bit integer, and must be refused rather
    // than cut down to its low half of 0.
    EXPECT_FALSE(readBinaryPropertyList(binaryInteger128(1, 0)).ok());

    // Written and read again, in either form, they keep their type and value,
    // and 2^64 - 1 stays apart from -1 in a binary list's shared objects.
    const std::pair<PropertyListFormat, const char*> forms[] = {
        {PropertyListFormat::XML, "<integer>18446744073709551615</integer>"}, {PropertyListFormat::Binary, nullptr}};
    // Only the XML form has readable text to search for; for the binary form the null pointer
    // skips that check.
    for (const auto& [format, text] : forms) {
        auto bytes = writePropertyList(*xml, format);
        ASSERT_TRUE(bytes.ok()) << bytes.error().message();
        if (text) {
            EXPECT_NE(bytes->find(text), std::string::npos) << *bytes;
        }
        auto again = readPropertyList(*bytes);
        ASSERT_TRUE(again.ok()) << again.error().message();
        // The printed form is compared as well as ==, so a number that changed its kind but still
        // compared equal would show up here.
        EXPECT_EQ(again->debugDescription(), xml->debugDescription());
        EXPECT_EQ(*again, *xml);
    }
    auto text = writeOpenStepPropertyList((*xml)[0]);
    ASSERT_TRUE(text.ok());
    // A scalar at the root is written as a bare word followed by a newline.
    EXPECT_EQ(*text, "18446744073709551615\n");
}

TEST(PropertyListReading, EmptyInputSaysSoOnce) {
    for (std::string_view empty : {std::string_view(""), std::string_view("  \n\t ")}) {
        auto r = readPropertyList(empty);
        ASSERT_FALSE(r.ok());
        // Matches the complete message, so a cause repeated or appended to it would fail. Blank
        // input gives the same text as no input at all.
        EXPECT_EQ(r.error().localizedDescription, "The property list couldn’t be read: there is no content.");
    }
}

TEST(PropertyListReading, RepeatedValuesReadExactlyAndStayIndependent) {
    // Each pair is equal under ==, or holds the same bits, and is not the same value.
    struct Case {
        const char* first;
        const char* second;
        // Tells the pair apart where == can't, for example by the sign bit, since 0.0 == -0.0.
        std::function<bool(const Value&)> isFirst;
    };
    // YQ== is base64 for the byte 0x61, the letter a, so that string and data hold the same
    // content. A reader that reuses equal-looking values must still keep such pairs apart.
    const Case cases[] = {
        {"<real>0</real>", "<real>-0</real>", [](const Value& v) { return v.isReal() && !std::signbit(v.realValue()); }},
        {"<integer>1</integer>", "<real>1</real>", [](const Value& v) { return v.isInteger(); }},
        {"<true/>", "<integer>1</integer>", [](const Value& v) { return v.isBoolean(); }},
        {"<integer>18446744073709551615</integer>", "<integer>-1</integer>",
         [](const Value& v) { return v.isUnsignedInteger(); }},
        {"<string>a</string>", "<data>YQ==</data>", [](const Value& v) { return v.isString(); }},
        {"<array><string>x</string></array>", "<dict><key>0</key><string>x</string></dict>",
         [](const Value& v) { return v.isArray(); }},
    };
    for (const Case& c : cases) {
        // The same small dictionary around each, three times over, alternating.
        std::string xml = "<plist version=\"1.0\"><array>";
        // Even positions get the first value and odd ones the second, so a value wrongly reused
        // from a neighbouring dictionary flips the check below.
        for (int i = 0; i < 6; ++i)
            xml += std::string("<dict><key>k</key>") + (i % 2 ? c.second : c.first) + "<key>z</key><string>s</string></dict>";
        xml += "</array></plist>";
        auto read = readXMLPropertyList(xml);
        ASSERT_TRUE(read.ok()) << read.error().message();
        ASSERT_EQ(read->size(), 6u) << c.first;
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(c.isFirst((*read)[i]["k"]), i % 2 == 0) << c.first << " / " << c.second << " at " << i;
            EXPECT_EQ((*read)[i]["z"], Value("s"));
        }
    }

    // Equal dictionaries read from different places change one at a time.
    auto read = readXMLPropertyList(
        "<plist version=\"1.0\"><array><dict><key>a</key><array><integer>1</integer></array></dict>"
        "<dict><key>a</key><array><integer>1</integer></array></dict></array></plist>");
    ASSERT_TRUE(read.ok()) << read.error().message();
    // A copy, so the edits below must leave *read unchanged, as the last check confirms.
    Value root = *read;
    root.mutableArray()[0].set("b", 2);
    // Changes an array nested inside the second dictionary. If the two equal dictionaries still
    // shared storage, the 3 would also appear in the first.
    root.mutableArray()[1].mutableDictionary()["a"].append(3);
    EXPECT_EQ(root.debugDescription(), "({a = (1); b = 2}, {a = (1, 3)})");
    EXPECT_EQ(read->debugDescription(), "({a = (1)}, {a = (1)})");
}
