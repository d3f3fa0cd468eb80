// The outliner XML converter: columns, nested and flat items, rich text and
// entities, dates, styles, and the documents that hold no outline.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "DravelShapes/NativeFormat.h"
#include "TessaryTestSupport.h"
#include "ZorvFoundation/ZFFileWrapper.h"
#include "plugins/import/tessary/TessaryReader/ZDOutlinerXMLConverter.h"

using namespace tessary_test;

namespace {

// Parses on the caller's converter when one is passed, so that its state outlives the call, and
// otherwise on a local one that lives for this call only. The outline comes back by value, so
// neither choice ties its lifetime to the converter.
std::optional<TYOutline> convert(const std::string& xml, ZDOutlinerXMLConverter* keep = nullptr) {
    ZDOutlinerXMLConverter local;
    return (keep ? *keep : local).loadXMLRepresentation(xml);
}

// An item without cols and one with an empty list both come back as an empty vector, so a
// comparison through this helper cannot tell them apart. Only the characters are kept; the
// attributes are checked separately in the style test.
std::vector<std::string> colsOf(const TYItem& item) {
    std::vector<std::string> out;
    if (item.cols)
        for (const auto& c : *item.cols) out.push_back(c.string());
    return out;
}

// The root item is dereferenced unchecked, so the outline must have one. A missing child makes
// at() throw, which fails the test instead of reading past the end. The reference points into the
// outline, which must therefore outlive it.
const TYItem& top(const TYOutline& o, std::size_t i) { return o.rootItem->children.at(i); }

}  // namespace

// Hexadecimal and decimal codes meet at the same character: 0x41 is 65, so "#x41" and "#65" both
// give "A". A name that is not known, such as "nbsp", comes back unchanged rather than as an empty
// text.
TEST(OutlinerConverter, EntityNamesTable) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"lt", "<"},      {"amp", "&"},  {"gt", ">"},         {"quot", "\""},    {"apos", "'"},
        {"#x41", "A"},    {"#65", "A"},  {"#xe9", "\u00e9"},  {"#x1F600", "\U0001F600"},
        {"#x", "\uFFFD" /* "#" and the decimal value of "x" */}, {"#", "#"},    {"nbsp", "nbsp"},    {"", ""},
        // Codes that are no character become the replacement character, never a broken byte sequence.
        {"#xD800", "\uFFFD"}, {"#x110000", "\uFFFD"}, {"#0", "\uFFFD"}, {"#99999999999999999999", "\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZDOutlinerXMLConverter::stringForEntityName(c.name), c.expected) << c.name;
}

// Paragraphs join with nothing between them, so "a" and "b" give "ab". Text counts only inside a
// lit element: the words placed directly in the paragraph and in the run disappear.
TEST(OutlinerConverter, RichTextJoinsParagraphsAndReadsEntitiesCellsAndPieces) {
    auto o = convert(document(
        "<columns>" + column("id=\"t\" type=\"text\"", "T") + "</columns><root>" +
        item("<text><p><run><lit>a</lit></run></p><p><run><lit>b</lit></run></p></text>") +
        item("<text><p>skipped<run>skipped<lit>x<cell name=\"N\"/>y</lit><lit>amp<amp/></lit></run></p></text>") +
        "</root>"));
    ASSERT_TRUE(o && o->rootItem);
    EXPECT_EQ(colsOf(top(*o, 0)), std::vector<std::string>{"ab"});
    // The cell gives its name attribute, so x, N and y make "xNy". The second lit gives two
    // ampersands: one from the piece of text that spells the entity name "amp", one from the amp
    // element.
    EXPECT_EQ(colsOf(top(*o, 1)), std::vector<std::string>{"xNy&&"});
}

// The columns are declared as Topic, Notes, Cost but come out as Topic, Cost, Notes. Identifiers
// are counted in the resulting order, and each item's values follow it too, which is what lets an
// identifier serve as an index into cols.
TEST(OutlinerConverter, NoteColumnBecomesTheLastTextColumn) {
    auto o = convert(document("<columns>" + column("id=\"t\" type=\"text\" is-outline-column=\"yes\"", "Topic") +
                              column("id=\"n\" type=\"text\" is-note-column=\"yes\"", "Notes") +
                              column("id=\"c\" type=\"number\"", "Cost") + "</columns><root>" +
                              item(txt("Plan") + "<number>3</number>", {}, "remember") +
                              item(txt("Build") + "<number>4</number>") + "</root>"));
    ASSERT_TRUE(o);
    ASSERT_EQ(o->columns.size(), 3u);
    EXPECT_EQ(o->columns[0].identifier, "0");
    EXPECT_EQ(o->columns[1].title, "Cost");
    EXPECT_EQ(o->columns[1].identifier, "1");  // the note column kept no place
    EXPECT_EQ(o->columns[2].identifier, "2");
    EXPECT_EQ(o->columns[2].type, "text");
    EXPECT_EQ(o->noteColumn, "2");
    EXPECT_EQ(o->outlineColumn, "0");
    EXPECT_EQ(colsOf(top(*o, 0)), (std::vector<std::string>{"Plan", "3", "remember"}));
    // An item without a note still gets an empty last value, so its list is as long as the column
    // list.
    EXPECT_EQ(colsOf(top(*o, 1)), (std::vector<std::string>{"Build", "4", ""}));
}

// Identifiers are places among the kept columns. The untyped column leaves no trace, so "b"
// becomes "0"; the untitled checkbox has no identifier but still uses up place 1, so "d" becomes
// "2". The outline-column and note-column attributes name columns by their id in the document and
// are translated to these places: "b" to "0" and "e" to "3".
TEST(OutlinerConverter, ColumnsTable) {
    auto o = convert(document(
        "<columns outline-column=\"b\" note-column=\"e\">"
        "<column id=\"a\"><title>" + txt("Untyped") + "</title></column>" +  // no type: no trace
        column("id=\"b\" type=\"text\"", "Topic") +
        "<column id=\"c\" type=\"checkbox\"/>" +                            // no title: no identifier
        column("id=\"d\" type=\"duration\" summary=\"sum\"", "Time",
               "<formatter hours-per-day=\"6\" should-use-verbose-format=\"yes\"/>") +
        column("id=\"e\" type=\"enumeration\" summary=\"hidden\"", "Kind") +
        column("id=\"f\" type=\"colour\"", "Odd") + column("id=\"g\" type=\"number\"", "N", "<formatter/>") +
        "</columns>"));
    ASSERT_TRUE(o);
    struct Expect {
        // An unset optional means the column must carry no such value, which differs from carrying
        // an empty string. The column of the unknown type "colour" is kept at place 4 with its
        // type unset.
        std::optional<std::string> identifier, title, type, summary;
    } expected[] = {
        {"0", "Topic", "text", std::nullopt},   {std::nullopt, "", "checkbox", std::nullopt},
        {"2", "Time", "duration", "sum"},       {"3", "Kind", "enumeration", "hidden"},
        {"4", "Odd", std::nullopt, std::nullopt}, {"5", "N", "number", std::nullopt},
    };
    // The loop indexes both lists together, so a difference in length has to end the test here.
    ASSERT_EQ(o->columns.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o->columns[i].identifier, expected[i].identifier);
        EXPECT_EQ(o->columns[i].title, expected[i].title.value_or(""));
        EXPECT_EQ(o->columns[i].type, expected[i].type);
        EXPECT_EQ(o->columns[i].summary, expected[i].summary);
    }
    EXPECT_EQ(o->outlineColumn, "0");
    EXPECT_EQ(o->noteColumn, "3");
    // Attributes the document gives arrive as strings, with "yes" turned into "YES". One it leaves
    // out, such as the hours per week, stays null instead of getting a default here.
    const fnd::Value& duration = o->columns[2].formatter;
    EXPECT_EQ(duration["Class"].stringValue(), "ZFTimeSpanFormatter");
    EXPECT_EQ(duration["hoursPerDay"].stringValue(), "6");
    EXPECT_TRUE(duration["hoursPerWeek"].isNull());
    EXPECT_EQ(duration["verbose"].stringValue(), "YES");
    EXPECT_EQ(o->columns[5].formatter["Class"].stringValue(), "NSNumberFormatter");
    EXPECT_TRUE(o->columns[5].formatter["Format"].isNull());  // an empty formatter gives no format
}

// Values are not cut to the number of columns: with none declared, the item still keeps its one
// text, and no outline column is chosen.
TEST(OutlinerConverter, EmptyColumnsStillGiveValues) {
    auto o = convert(document("<columns/><root>" + item(txt("only")) + "</root>"));
    ASSERT_TRUE(o && o->rootItem);
    EXPECT_TRUE(o->columns.empty());
    EXPECT_FALSE(o->outlineColumn);
    EXPECT_EQ(colsOf(top(*o, 0)), std::vector<std::string>{"only"});
}

// The dates are written in local time, so the zone is fixed first and tzset makes the C library
// take it up. The setting lasts for the rest of the process. 14:30 at +0100 is 13:30 UTC, still
// March 5. A formatter that names no styles gives a medium date with a short time.
TEST(OutlinerConverter, DateColumnsAreTextWrittenWithTheirStyles) {
    setenv("TZ", "UTC", 1);
    tzset();
    auto o = convert(document("<columns>" + column("id=\"t\" type=\"text\"", "T") +
                              column("id=\"d\" type=\"date\"", "Due", "<formatter type=\"date\" date=\"medium\" time=\"none\"/>") +
                              column("id=\"s\" type=\"date\"", "Start", "<formatter type=\"date\"/>") +
                              "</columns><root>" +
                              item(txt("a") + "<date>2024-03-05 14:30:00 +0100</date><date>2024-12-31 23:05:00 +0000</date>") +
                              item(txt("b") + "<date>yesterday</date><date>2024-13-01 00:00:00 +0000</date>") +
                              "</root>"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->columns[1].type, "text");
    EXPECT_EQ(colsOf(top(*o, 0)), (std::vector<std::string>{"a", "Mar 5, 2024", "Dec 31, 2024, 11:05 PM"}));
    // A word that is no date and a month 13 both give an empty text, which keeps the later values
    // in their columns.
    EXPECT_EQ(colsOf(top(*o, 1)), (std::vector<std::string>{"b", "", ""}));
}

// The time is 09:08:07 at two hours behind UTC, so each expected text shows 11:08:07 or a part of
// it. A style of None drops its half together with the separating comma.
TEST(OutlinerConverter, DateStylesTable) {
    setenv("TZ", "UTC", 1);
    tzset();
    auto t = ZDOutlinerXMLConverter::parseNormalDate("2024-07-04 09:08:07 -0200");
    ASSERT_TRUE(t);
    using S = ZDOutlinerXMLConverter::DateStyle;
    struct Case {
        S date, time;
        const char* expected;
    } cases[] = {
        {S::Short, S::None, "7/4/24"},
        {S::Medium, S::Short, "Jul 4, 2024, 11:08 AM"},
        {S::Long, S::Medium, "July 4, 2024, 11:08:07 AM"},
        {S::None, S::Long, "11:08:07 AM UTC"},
    };
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
    // the comma between date and time would otherwise split the macro's argument.
    for (const auto& c : cases) EXPECT_EQ((ZDOutlinerXMLConverter::DateFormatter{c.date, c.time}.stringFromTime(*t)), c.expected);
    // A style name the converter does not know falls back to Medium. The parser below is strict
    // instead: the offset must be there, nothing may follow it, and a "T" cannot replace the
    // space.
    EXPECT_EQ(ZDOutlinerXMLConverter::formatterStyleFromTYDateFormatString("full"), S::Medium);
    for (const char* bad : {"2024-07-04 09:08:07", "2024-07-04 09:08:07 +0200 extra", "", "2024-07-04T09:08:07 +0000"})
        EXPECT_FALSE(ZDOutlinerXMLConverter::parseNormalDate(bad)) << bad;
}

// Only items whose chain of parents ends at the top survive. Item 4 names a parent that does not
// exist and takes its child 5 with it, the item without an id is dropped, and 6 and 7 name each
// other, so neither is reached. Among siblings the rank decides: "two" with rank 1 comes before
// "one" with rank 2.
TEST(OutlinerConverter, FlatItemsAttachByParentAndRank) {
    auto o = convert(document(
        "<columns>" + column("id=\"t\" type=\"text\"", "T") + "</columns><items>"
        "<item id=\"1\" rank=\"2\">" + txt("one") + "</item>"
        "<item id=\"2\" rank=\"1\">" + txt("two") + "</item>"  // smaller rank: before the last
        "<item id=\"3\" parent-id=\"1\" rank=\"5\">" + txt("child") + "<note>" + txt("n") + "</note></item>"
        "<item id=\"4\" parent-id=\"missing\">" + txt("orphan") + "</item>"
        "<item id=\"5\" parent-id=\"4\">" + txt("orphan's child") + "</item>"
        "<item>" + txt("no id") + "</item>"
        "<item id=\"6\" parent-id=\"7\">" + txt("loop a") + "</item>"
        "<item id=\"7\" parent-id=\"6\">" + txt("loop b") + "</item>"
        "</items>"));
    ASSERT_TRUE(o && o->rootItem);
    const auto& items = o->rootItem->children;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(colsOf(items[0]), std::vector<std::string>{"two"});
    EXPECT_EQ(colsOf(items[1]), std::vector<std::string>{"one"});
    ASSERT_EQ(items[1].children.size(), 1u);
    EXPECT_EQ(colsOf(items[1].children[0]), std::vector<std::string>{"child"});  // the note is no value
    EXPECT_EQ(items[1].children[0].rank, 5);
    EXPECT_EQ(items[1].children[0].parentID, "1");
}

// Each item names the one before it as its parent, giving a single chain 50 items longer than the
// limit. What lies deeper is cut off while the document as a whole still loads.
TEST(OutlinerConverter, DeepFlatChainsStopAtTheDepthLimit) {
    std::string body = "<columns>" + column("id=\"t\" type=\"text\"", "T") + "</columns><items>";
    const std::size_t n = ZDOutlinerXMLConverter::MaximumItemDepth + 50;
    for (std::size_t i = 0; i < n; ++i)
        body += "<item id=\"" + std::to_string(i) + "\"" + (i ? " parent-id=\"" + std::to_string(i - 1) + "\"" : "") +
                "><text/></item>";
    auto o = convert(document(body + "</items>"));
    ASSERT_TRUE(o && o->rootItem);
    std::size_t depth = 0;
    // The loop counts steps from one item to its child, which is one fewer than the items on the
    // chain, hence the depth + 1 below.
    for (const TYItem* at = &o->rootItem->children.at(0); !at->children.empty(); at = &at->children[0]) ++depth;
    EXPECT_EQ(depth + 1, ZDOutlinerXMLConverter::MaximumItemDepth);
}

// Sizes show the order of the cascade: the base style says 9, the named style the topic column
// inherits says 20, and 20 wins. The child's own style sets only italic, so its size still comes
// from the column.
TEST(OutlinerConverter, StylesCascadeIntoValueAttributes) {
    auto o = convert(document(
        "<named-styles><style name=\"Strong\"><value key=\"font/weight\">bold</value>"
        "<value key=\"font/size\">20</value></style></named-styles>"
        "<columns outline-column=\"t\">" +
        column("id=\"t\" type=\"text\"", "Topic", "<style><inherited-style name=\"Strong\"/><value key=\"font/fill\">#ff0000</value></style>") +
        column("id=\"c\" type=\"text\"", "Other") + "</columns>"
        "<settings><base-style><style><value key=\"font/family\">Courier</value><value key=\"font/size\">9</value></style></base-style></settings>"
        "<root><style/>" +
        item(txt("styled") + txt("plain"),
             {"<item><style><value key=\"font/italic\">yes</value></style><values>" + txt("child") + "</values></item>"}) +
        "</root>"));
    ASSERT_TRUE(o && o->rootItem);
    const auto& cols = *top(*o, 0).cols;
    const draw::TextAttributes& a = cols[0].attributesAtIndex(0);
    ASSERT_TRUE(a.font);
    EXPECT_EQ(a.font->pointSize(), 20);
    EXPECT_GE(a.font->weight(), draw::FontWeightBold);
    ASSERT_TRUE(a.foregroundColor);
    const draw::TextAttributes& child = top(*o, 0).children.at(0).cols->at(0).attributesAtIndex(0);
    ASSERT_TRUE(child.font);
    EXPECT_TRUE(child.font->isItalic());
    EXPECT_EQ(child.font->pointSize(), 20);  // from the topic column's style
}

// The last sample starts with the gzip signature but has no valid stream behind it, so failed
// decompression must also end in no outline rather than in an error thrown at the caller.
TEST(OutlinerConverter, DocumentsThatHoldNoOutline) {
    for (const char* bytes : {"", "plain words", "{ plist = 1; }", "<outline><unclosed>", "\x1f\x8b\x08 broken gzip"})
        EXPECT_FALSE(convert(bytes)) << bytes;
}

// The same compressed bytes load directly and as a package member. Within a package the member's
// name decides: "other.xml" holds a complete outline, yet the package is refused for want of
// "contents.xml".
TEST(OutlinerConverter, CompressedDocumentsAndPackages) {
    std::string xml = document("<columns>" + column("id=\"t\" type=\"text\"", "T") + "</columns><root>" + item(txt("z")) + "</root>");
    auto gz = gzipCompress(xml);
    ASSERT_TRUE(gz);
    auto o = convert(*gz);
    ASSERT_TRUE(o && o->rootItem);
    EXPECT_EQ(colsOf(top(*o, 0)), std::vector<std::string>{"z"});

    ZFFileWrapper package = ZFFileWrapper::directory("Doc.tyxline");
    package.addFileWrapper(ZFFileWrapper::regularFile("contents.xml", *gz));
    ZDOutlinerXMLConverter c;
    EXPECT_TRUE(c.loadXMLFromFileWrapper(package));
    ZFFileWrapper empty = ZFFileWrapper::directory("Empty.tyxline");
    empty.addFileWrapper(ZFFileWrapper::regularFile("other.xml", xml));
    EXPECT_FALSE(c.loadXMLFromFileWrapper(empty));
}
