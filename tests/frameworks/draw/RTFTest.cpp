#include "draw/RTF.h"

#include <gtest/gtest.h>

using namespace draw;

namespace {

TextAttributes font(const char* family, double size, int weight = FontWeightRegular, bool italic = false) {
    TextAttributes a;
    a.font = Font::withFamily(family, size, weight, italic);
    return a;
}

AttributedString roundTrip(const AttributedString& s) {
    std::string rtf = writeRTF(s);
    auto back = readRTF(rtf);
    EXPECT_TRUE(back.ok()) << (back.ok() ? "" : back.error().message()) << "\n" << rtf;
    return back.ok() ? *back : AttributedString();
}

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
    EXPECT_EQ(first.foregroundColor, Color::fromRGB255(255, 0, 0));
    ASSERT_TRUE(first.paragraphStyle);
    EXPECT_EQ(first.paragraphStyle->alignment, TextAlignment::Center);
    EXPECT_EQ(first.paragraphStyle->tabStops, (std::vector<TabStop>{{TabStopType::Left, 28}, {TabStopType::Left, 56}}));
    std::size_t b = s.utf16().find(u'B');
    const auto& bold = s.attributesAtIndex(b);
    EXPECT_EQ(bold.font->postScriptName(), "Times-Bold");
    EXPECT_EQ(bold.font->pointSize(), 10);
    EXPECT_FALSE(bold.foregroundColor);  // \plain reset the colour
    EXPECT_FALSE(bold.paragraphStyle);   // \pard reset the paragraph
    EXPECT_EQ(s.attributesAtIndex(b + 1).font->postScriptName(), "Times-BoldItalic");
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
    std::string deep = "{\\rtf1 " + std::string(5000, '{') + std::string(5000, '}') + "}";
    auto r = readRTF(deep);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, RTFTooDeeplyNestedError);
    // Huge numbers and odd words are read without harm.
    auto odd = readRTF("{\\rtf1\\fs99999999999999999 x\\u-99999999999? \\abcdefghijklmnopqrstuvwxyzabcdefghijklmn y}\n\0");
    EXPECT_TRUE(odd.ok());
    // Trailing white space after the document is fine.
    EXPECT_TRUE(readRTF("{\\rtf1 ok}\r\n").ok());
}

TEST(RTF, EmptyTextWritesAValidDocument) {
    auto r = readRTF(writeRTF(AttributedString()));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->empty());
}
