/*
 * Tests the RTF writer and reader against each other and against hand-written RTF. Attributed
 * strings built in code pass through writeRTF and readRTF and must come back run for run, while
 * literal documents fix which text, attributes and error codes the reader yields. Where several
 * spellings lead to one style, a literal is read, written and read again, so both directions are
 * checked. The tests share helpers but no state, so their order does not matter.
 */
#include "draw/RTF.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace draw;

namespace {

// Sets nothing but the font, so attributes a test does not assign stay at their defaults and any
// that turn up after a round trip make the comparison fail.
TextAttributes font(const char* family, double size, int weight = FontWeightRegular, bool italic = false) {
    TextAttributes a;
    a.font = Font::withFamily(family, size, weight, italic);
    return a;
}

// A failed read is recorded with EXPECT because gtest's ASSERT macros need a function returning
// void. The caller then gets an empty string, so its own comparison usually fails too; the first
// failure, which prints the RTF, is the one to look at.
AttributedString roundTrip(const AttributedString& s) {
    std::string rtf = writeRTF(s);
    auto back = readRTF(rtf);
    EXPECT_TRUE(back.ok()) << (back.ok() ? "" : back.error().message()) << "\n" << rtf;
    return back.ok() ? *back : AttributedString();
}

// Compares run boundaries as well as attributes, so text split into more or fewer runs fails even
// if it would look the same. The size check must stay an ASSERT: the loop indexes both run lists
// by the length of the first. An ASSERT here leaves only this helper, and the calling test goes
// on.
void expectSameRuns(const AttributedString& a, const AttributedString& b) {
    ASSERT_EQ(a.string(), b.string());
    ASSERT_EQ(a.runs().size(), b.runs().size());
    for (std::size_t i = 0; i < a.runs().size(); ++i) {
        EXPECT_EQ(a.runs()[i].range, b.runs()[i].range) << "run " << i;
        EXPECT_TRUE(a.runs()[i].attributes == b.runs()[i].attributes) << "run " << i;
    }
}

}  // namespace

TEST(RTF, StyledTextRoundTrips) {
    AttributedString s("Plain ", font("Helvetica", 12));
    TextAttributes boldRed = font("Helvetica", 14, FontWeightBold);
    boldRed.foregroundColor = Color::fromRGB255(200, 10, 20);
    boldRed.underlineStyle = UnderlineStyle::Single;
    s.append(AttributedString("bold red", boldRed));
    // RTF gives font sizes in half points, so 10.5 is stored exactly, as 21.
    TextAttributes other = font("Times New Roman", 10.5, FontWeightRegular, true);
    other.backgroundColor = Color::fromRGB255(255, 255, 0);
    other.strikethroughStyle = UnderlineStyle::Single;
    other.superscript = 1;
    other.kerning = 1.5;
    s.append(AttributedString(" italic", other));
    TextAttributes lowered = font("Courier", 9);
    lowered.baselineOffset = -2.5;
    lowered.underlineStyle = UnderlineStyle::Double;
    lowered.underlineColor = Color::fromRGB255(0, 0, 255);
    lowered.link = "https://example.com/a?b=1";
    s.append(AttributedString(" link", lowered));
    TextAttributes tagged = font("Liberation Sans", 12);
    tagged.shadow = TextShadow{Size(1, -1), 2, Color::fromRGB255(10, 20, 30)};
    tagged.strokeWidth = -3;
    // Braces and backslashes are RTF syntax and must be escaped to survive as text. The final
    // newline ends the first paragraph, which gives the two paragraph styles below separate
    // ranges.
    s.append(AttributedString(" <%Page%> {braces} \\slash\\\n", tagged));
    s.append(AttributedString("Second paragraph", font("Helvetica", 12)));

    ParagraphStyle first;
    first.alignment = TextAlignment::Center;
    first.headIndent = 10;
    first.firstLineHeadIndent = 25;
    first.tailIndent = -5;
    first.paragraphSpacing = 6;
    first.paragraphSpacingBefore = 3;
    first.lineSpacing = 2;
    first.tabStops = {{TabStopType::Left, 36}, {TabStopType::Right, 144}, {TabStopType::Decimal, 200}};
    ParagraphStyle second;
    second.alignment = TextAlignment::Justified;
    second.lineHeightMultiple = 1.5;
    // Taken after all the appends, since both ranges depend on the finished text. The second range
    // is a start and a length, hence the subtraction; together the two cover the string without
    // overlapping.
    Range p1 = s.paragraphRange({0, 0});
    s.setParagraphStyle(first, p1);
    s.setParagraphStyle(second, {p1.end(), s.length() - p1.end()});

    expectSameRuns(roundTrip(s), s);
}

TEST(RTF, UnicodeRoundTripsThroughEscapes) {
    // Accents, CJK, an emoji outside the BMP (a surrogate pair), combining marks.
    AttributedString s("Cr\xC3\xA8" "me br\xC3\xBBl\xC3\xA9" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 e\xCC\x81 \xE2\x82\xAC",
                       font("Helvetica", 12));
    std::string rtf = writeRTF(s);
    // The loop variable has to be unsigned: where plain char is signed, bytes from 0x80 up would
    // be negative and pass this check.
    for (unsigned char c : rtf) EXPECT_LT(c, 0x80) << "RTF is 7-bit";
    EXPECT_NE(rtf.find("\\u-10179?"), std::string::npos);  // high surrogate of U+1F600
    expectSameRuns(roundTrip(s), s);
    // A one-character text carrying only a font (the font pasteboard form).
    AttributedString t("T", font("Times", 18, FontWeightBold, true));
    AttributedString back = roundTrip(t);
    ASSERT_TRUE(back.attributesAtIndex(0).font);
    EXPECT_EQ(back.attributesAtIndex(0).font->postScriptName(), "Times-BoldItalic");
    EXPECT_EQ(back.attributesAtIndex(0).font->pointSize(), 18);
}

TEST(RTF, ReadsCommonRTFOfOtherPrograms) {
    const char* rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2580\n"
        "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\froman\\fcharset0 Times-Roman;}\n"
        "{\\colortbl;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\n"
        "{\\*\\expandedcolortbl;;\\csgenericrgb\\c100000\\c0\\c0;}\n"
        "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Ignored}}\n"
        "\\paperw11900\\margl1440\\pard\\tx560\\tx1120\\qc\\partightenfactor0\n"
        "\\f0\\fs24 \\cf2 Caf\\'e9 \\'80uro\\tab x\\line y\\par\n"
        "\\pard\\plain \\f1\\fs20\\b B{\\i I}\\b0 n \\uc2\\u8364\\'80\\'80! \\uc1\\u20320? \\{\\}\\\\"
        "{\\*\\unknowndestination skipped {nested}}\n"
        "}";
    auto r = readRTF(rtf);
    ASSERT_TRUE(r.ok()) << r.error().message();
    const AttributedString& s = *r;
    EXPECT_EQ(s.string(),
              "Caf\xC3\xA9 \xE2\x82\xACuro\tx\xE2\x80\xA8y\n"
              "BIn \xE2\x82\xAC! \xE4\xBD\xA0 {}\\");
    const auto& first = s.attributesAtIndex(0);
    ASSERT_TRUE(first.font);
    EXPECT_EQ(first.font->familyName(), "Helvetica");
    EXPECT_EQ(first.font->pointSize(), 12);
    // Colour table entries count from 0 and the first one is empty, so \cf2 is the red entry, not
    // the white one.
    EXPECT_EQ(first.foregroundColor, Color::fromRGB255(255, 0, 0));
    ASSERT_TRUE(first.paragraphStyle);
    EXPECT_EQ(first.paragraphStyle->alignment, TextAlignment::Center);
    // Tab positions are in twips, twenty to the point: 560 / 20 = 28 and 1120 / 20 = 56.
    EXPECT_EQ(first.paragraphStyle->tabStops, (std::vector<TabStop>{{TabStopType::Left, 28}, {TabStopType::Left, 56}}));
    // Attribute indexes count UTF-16 units, so the search runs on utf16(). Here B is at 14; in the
    // UTF-8 string it would be at 19, because the accent, the euro sign and the line separator
    // take extra bytes.
    std::size_t b = s.utf16().find(u'B');
    const auto& bold = s.attributesAtIndex(b);
    EXPECT_EQ(bold.font->postScriptName(), "Times-Bold");
    EXPECT_EQ(bold.font->pointSize(), 10);
    EXPECT_FALSE(bold.foregroundColor);  // \plain reset the colour
    EXPECT_FALSE(bold.paragraphStyle);   // \pard reset the paragraph
    EXPECT_EQ(s.attributesAtIndex(b + 1).font->postScriptName(), "Times-BoldItalic");
    // Closing the inner group ends the italic and \b0 ends the bold, so this letter has neither.
    EXPECT_EQ(s.attributesAtIndex(b + 2).font->postScriptName(), "Times-Roman");
}

TEST(RTF, MalformedInputGivesErrors) {
    struct Case {
        const char* rtf;
        RTFErrorCode code;
    } cases[] = {
        {"", RTFNotRTFError},
        {"plain text", RTFNotRTFError},
        {"{\\rtf1 unclosed", RTFUnbalancedGroupsError},
        {"{\\rtf1 {inner}", RTFUnbalancedGroupsError},
        {"{\\rtf1 text}}", RTFUnbalancedGroupsError},
        {"{\\rtf1 text} more", RTFUnbalancedGroupsError},
        {"{\\rtf1 bad \\'zz escape}", RTFMalformedError},
        {"{\\rtf1 cut \\'4", RTFMalformedError},
        {"{\\rtf1 trailing \\", RTFMalformedError},
    };
    for (const auto& c : cases) {
        auto r = readRTF(c.rtf);
        ASSERT_FALSE(r.ok()) << c.rtf;
        EXPECT_EQ(r.error().domain, RTFErrorDomain);
        EXPECT_EQ(r.error().code, c.code) << c.rtf;
        EXPECT_FALSE(r.error().localizedDescription.empty());
    }
    // The braces balance, so depth alone is what makes this input fail.
    std::string deep = "{\\rtf1 " + std::string(5000, '{') + std::string(5000, '}') + "}";
    auto r = readRTF(deep);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, RTFTooDeeplyNestedError);
    // Huge numbers and odd words are read without harm.
    auto odd = readRTF("{\\rtf1\\fs99999999999999999 x\\u-99999999999? \\abcdefghijklmnopqrstuvwxyzabcdefghijklmn y}\n\0");
    // Only acceptance is checked here; the size and text that result are left open.
    EXPECT_TRUE(odd.ok());
    // Trailing white space after the document is fine.
    EXPECT_TRUE(readRTF("{\\rtf1 ok}\r\n").ok());
}

TEST(RTF, EmptyTextWritesAValidDocument) {
    // An empty string is itself rejected as not RTF, so the writer has to produce a document group
    // even for no text.
    auto r = readRTF(writeRTF(AttributedString()));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->empty());
}

namespace {

// Whether rtf holds the control word w itself, not only a longer word starting with it.
bool hasWord(const std::string& rtf, const std::string& w) {
    for (auto at = rtf.find("\\" + w); at != std::string::npos; at = rtf.find("\\" + w, at + 1)) {
        const std::size_t next = at + 1 + w.size();
        if (next >= rtf.size() || !std::isalpha(static_cast<unsigned char>(rtf[next]))) return true;
    }
    return false;
}

// Maps a missing style to 0, so the table treats no style and an explicit zero style alike.
int bits(const std::optional<UnderlineStyle>& style) { return style ? static_cast<int>(*style) : 0; }

}  // namespace

TEST(RTF, UnderlineAndStrikethroughWordsKeepTheirPatternBothWays) {
    // Line words as word processors write them, the model's bits they give (the
    // line in the low bits, the pattern in 0x0700, by word in 0x8000) and the
    // word written back.
    struct Case {
        const char* words;
        int underline, strikethrough;
        // Null when no line is left, in which case no word is looked for.
        const char* written;
    } cases[] = {
        {"\\ul", 0x0001, 0, "ul"},
        {"\\uld", 0x0101, 0, "uld"},
        {"\\uldash", 0x0201, 0, "uldash"},
        {"\\uldashd", 0x0301, 0, "uldashd"},
        {"\\uldashdd", 0x0401, 0, "uldashdd"},
        {"\\ulth", 0x0002, 0, "ulth"},
        {"\\ulthd", 0x0102, 0, "ulthd"},
        {"\\ulthdash", 0x0202, 0, "ulthdash"},
        {"\\ulthdashd", 0x0302, 0, "ulthdashd"},
        {"\\ulthdashdd", 0x0402, 0, "ulthdashdd"},
        {"\\uldb", 0x0009, 0, "uldb"},
        {"\\ulw", 0x8001, 0, "ulw"},
        // Lines the model has no pattern for read as the nearest one.
        {"\\ulldash", 0x0201, 0, "uldash"},
        {"\\ulthldash", 0x0202, 0, "ulthdash"},
        {"\\ulwave", 0x0001, 0, "ul"},
        {"\\ulhwave", 0x0002, 0, "ulth"},
        {"\\ululdbwave", 0x0009, 0, "uldb"},
        {"\\uldashd\\ulnone", 0, 0, nullptr},
        {"\\uldashd\\ul0", 0, 0, nullptr},
        {"\\uldashd\\uld0", 0, 0, nullptr},
        {"\\strike", 0, 0x0001, "strike"},
        {"\\striked1", 0, 0x0009, "strikedl"},
        {"\\striked1\\striked0", 0, 0, nullptr},
        {"\\strike\\strike0", 0, 0, nullptr},
        // What the line words cannot say follows as the whole style.
        {"\\strike\\strikestyle513", 0, 0x0201, "strikestyle513"},
        {"\\uld\\ulstyle33025", 0x8101, 0, "ulstyle33025"},
        {"\\uldb\\ulstyle1033 \\strikethick\\strikestyle770", 0x0409, 0x0302, "ulstyle1033"},
        {"\\ulth\\ulstyle0", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The space after the words only ends the last control word, so the text is "a b": index 0
        // precedes the line words and index 2 follows them.
        const std::string rtf = std::string("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0\\fs24 a ") + c.words + " b}";
        auto read = readRTF(rtf);
        ASSERT_TRUE(read.ok()) << rtf;
        const TextAttributes& a = read->attributesAtIndex(2);
        EXPECT_EQ(bits(a.underlineStyle), c.underline) << c.words;
        EXPECT_EQ(bits(a.strikethroughStyle), c.strikethrough) << c.words;
        EXPECT_EQ(bits(read->attributesAtIndex(0).underlineStyle), 0) << c.words;
        const std::string written = writeRTF(*read);
        if (c.written) { EXPECT_TRUE(hasWord(written, c.written)) << c.words << "\n" << written; }
        auto again = readRTF(written);
        ASSERT_TRUE(again.ok()) << written;
        EXPECT_EQ(bits(again->attributesAtIndex(2).underlineStyle), c.underline) << c.words << "\n" << written;
        EXPECT_EQ(bits(again->attributesAtIndex(2).strikethroughStyle), c.strikethrough) << c.words << "\n" << written;
    }
}

TEST(RTF, EveryLinePatternTheModelHoldsRoundTrips) {
    for (int line : {0x01, 0x02, 0x09})
        for (int pattern : {0x0000, 0x0100, 0x0200, 0x0300, 0x0400})
            for (int byWord : {0, 0x8000}) {
                // The three parts use separate bits, so they combine without loss: 0x09 | 0x0400 |
                // 0x8000 is 0x8409.
                const int style = line | pattern | byWord;
                TextAttributes under = font("Helvetica", 12);
                under.underlineStyle = static_cast<UnderlineStyle>(style);
                TextAttributes strike = font("Helvetica", 12);
                strike.strikethroughStyle = static_cast<UnderlineStyle>(style);
                TextAttributes both = under;
                // A fixed strikethrough beside a changing underline shows that the two styles are
                // kept apart when one run has both.
                both.strikethroughStyle = static_cast<UnderlineStyle>(0x0201);
                AttributedString s("plain ", font("Helvetica", 12));
                s.append(AttributedString("under ", under));
                s.append(AttributedString("strike ", strike));
                s.append(AttributedString("both", both));
                // Failures are reported from inside the helpers, so the trace is what tells which
                // of the 30 combinations failed; it prints in decimal.
                SCOPED_TRACE(style);
                expectSameRuns(roundTrip(s), s);
            }
}
