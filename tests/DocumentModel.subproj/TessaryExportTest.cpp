// The outliner XML of version 3: columns, items, runs and their styles,
// notes and children, read back with xmllint.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "DocumentModel.subproj/ZDTessaryExportFilter.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Font.h"
#include "draw/RTF.h"
#include "support/ExternalTools.h"

namespace {

using Topic = ZDTessaryExportFilter::Topic;

// Returns an empty string when the filter gives no data, after recording the failure. The searches
// in the tests then fail in the ordinary way and nothing is read from an absent result.
std::string xml(const std::vector<Topic>& topics) {
    ZDTessaryExportFilter filter;
    auto data = filter.dataForTopics(topics);
    EXPECT_TRUE(data);
    return data ? std::string(data->begin(), data->end()) : "";
}

// Makes a topic with text alone: no graphic, so no fill or notes, and no children. The attributes
// cover the whole string, which is thus a single run.
Topic text(const std::string& s, draw::TextAttributes a = {}) {
    Topic t;
    t.text = draw::AttributedString(std::string_view(s), a);
    return t;
}

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    // Moves on by one character after a hit, so hits may overlap: "aa" is found twice in "aaa".
    // For whole tags, as used here, this makes no difference.
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(TessaryExport, NoTopicsStillGiveColumnsAndAnEmptyRoot) {
    const std::string s = xml({});
    EXPECT_NE(s.find("<outline xmlns=\"http://www.tessary.com/namespace/Outliner/v3\">"), std::string::npos) << s;
    // The opening tag is compared as one piece of text, so the order of the attributes matters as
    // well as their values. The note column comes out as :0 and the title column as :1.
    EXPECT_NE(s.find("<column is-outline-column=\"no\" id=\":0\" is-note-column=\"yes\" maximum-width=\"1000000\" "
                     "minimum-width=\"13\" prints=\"yes\" sort=\"none\" status-sort=\"none\" text-export-width=\"40\" "
                     "width=\"100\" type=\"text\">"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("id=\":1\" is-note-column=\"no\""), std::string::npos);
    EXPECT_NE(s.find("<lit>Title</lit>"), std::string::npos);
    EXPECT_EQ(s.find("<lit>Notes</lit>"), std::string::npos);  // the note column has no name
    EXPECT_NE(s.find("<root/>"), std::string::npos) << s;
}

TEST(TessaryExport, RunStylesAreWrittenOnlyWhenNotTheDefault) {
    draw::TextAttributes plain;
    plain.font = draw::Font::withFamily("Helvetica", 12);
    draw::TextAttributes black = plain;
    black.foregroundColor = draw::Color::blackColor();
    // White text, like text with no colour, writes no style at all, whereas black is written out
    // and brings the font family and size with it. Anyone changing what counts as the default
    // colour has to change these two cases together.
    draw::TextAttributes white = plain;
    white.foregroundColor = draw::Color::calibratedRGB(1, 1, 1, 1);
    draw::TextAttributes bold = plain;
    bold.font = draw::Font::withFamily("Helvetica", 12, draw::FontWeightBold);
    draw::TextAttributes underlined = plain;
    underlined.underlineStyle = draw::UnderlineStyle::Double;
    draw::TextAttributes linked = plain;
    linked.link = "https://example.org";
    // Line styles with a pattern in bits 0x0700 and the by-word bit 0x8000.
    auto lined = [&](int underline, int strikethrough) {
        draw::TextAttributes a = plain;
        if (underline) a.underlineStyle = static_cast<draw::UnderlineStyle>(underline);
        if (strikethrough) a.strikethroughStyle = static_cast<draw::UnderlineStyle>(strikethrough);
        return a;
    };
    // `absent` matters as much as `present`: it shows that no further key was written. The by-word
    // bit of 0x8409, for example, must leave no affinity on a strikethrough. Needles such as
    // ">single<" take in the brackets so that they match only a whole value.
    struct Case {
        draw::TextAttributes attributes;
        std::vector<std::string> present, absent;
    } cases[] = {
        {plain, {"<run>\n"}, {"<style>"}},
        {white, {}, {"<style>"}},
        {black, {"<value key=\"font-family\">Helvetica</value>", "<value key=\"font-size\">12.000000</value>",
                 "<value key=\"font-fill\">", "<color w=\"0\"/>"}, {}},
        {bold, {"<value key=\"font-weight\">9.000000</value>"}, {"font-italic"}},
        {underlined, {"<value key=\"underline-style\">double</value>"}, {">single<", "underline-pattern"}},
        {lined(0x0301, 0), {"<value key=\"underline-style\">single</value>",
                            "<value key=\"underline-pattern\">dash dot</value>"}, {"strikethrough"}},
        {lined(0x0001, 0), {"<value key=\"underline-style\">single</value>"}, {"underline-pattern"}},
        {lined(0x0009, 0), {"<value key=\"underline-style\">double</value>"}, {">single<", "underline-pattern"}},
        {lined(0x8102, 0), {"<value key=\"underline-style\">thick</value>",
                            "<value key=\"underline-pattern\">dot</value>",
                            "<value key=\"underline-affinity\">by word</value>"}, {}},
        {lined(0, 0x8409), {"<value key=\"strikethrough-style\">double</value>",
                            "<value key=\"strikethrough-pattern\">dash dot dot</value>"},
         {"affinity", "underline"}},
        {lined(0, 0x0201), {"<value key=\"strikethrough-pattern\">dash</value>"}, {"underline"}},
        {linked, {"<lit><cell href=\"https://example.org\" name=\"Topic\"/></lit>"}, {"<lit>Topic</lit>"}},
    };
    for (const Case& c : cases) {
        const std::string s = xml({text("Topic", c.attributes)});
        // Searching from <root> on keeps the column definitions ahead of it from satisfying or
        // spoiling a check.
        const std::string items = s.substr(s.find("<root>"));
        for (const auto& p : c.present) EXPECT_NE(items.find(p), std::string::npos) << p << "\n" << items;
        for (const auto& a : c.absent) EXPECT_EQ(items.find(a), std::string::npos) << a << "\n" << items;
    }
}

TEST(TessaryExport, LinePatternsOfPastedRichTextReachTheRunStyles) {
    // Rich text as word processors put it on the clipboard, read by the RTF
    // reader that pasted text and the outline import go through.
    struct Case {
        // RTF control words that are put in front of the text. A number can carry the whole mask:
        // \strikestyle1025 is 0x0401, pattern 4 (dash dot dot) with a single line, the same bits
        // as in the test above.
        const char* words;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"\\uldashd", {"<value key=\"underline-style\">single</value>",
                        "<value key=\"underline-pattern\">dash dot</value>"}, {"strikethrough", "affinity"}},
        {"\\ul", {"<value key=\"underline-style\">single</value>"}, {"underline-pattern", "affinity"}},
        {"\\uldb", {"<value key=\"underline-style\">double</value>"}, {"underline-pattern", ">single<"}},
        {"\\uld", {"<value key=\"underline-pattern\">dot</value>"}, {"strikethrough"}},
        {"\\uldash", {"<value key=\"underline-pattern\">dash</value>"}, {"dash dot"}},
        {"\\uldashdd", {"<value key=\"underline-pattern\">dash dot dot</value>"}, {}},
        {"\\ulthdashd", {"<value key=\"underline-style\">thick</value>",
                          "<value key=\"underline-pattern\">dash dot</value>"}, {">single<"}},
        {"\\ulw", {"<value key=\"underline-style\">single</value>",
                    "<value key=\"underline-affinity\">by word</value>"}, {"underline-pattern"}},
        {"\\striked1", {"<value key=\"strikethrough-style\">double</value>"}, {"strikethrough-pattern", "underline"}},
        {"\\strike\\strikestyle1025", {"<value key=\"strikethrough-style\">single</value>",
                                         "<value key=\"strikethrough-pattern\">dash dot dot</value>"}, {"underline"}},
    };
    for (const Case& c : cases) {
        // The braces confine the control words to the one word. The space after them only ends the
        // control word and is not part of the text, and \fs24 counts half points, so the font is
        // 12 points.
        const std::string rtf = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}\n"
                                            "\\pard\\plain\\f0\\fs24 {") + c.words + " Topic}\\par\n}";
        auto read = draw::readRTF(rtf);
        ASSERT_TRUE(read.ok()) << rtf;
        const std::string s = xml({Topic{nullptr, *read, {}}});
        const std::string items = s.substr(s.find("<root>"));
        for (const auto& p : c.present) EXPECT_NE(items.find(p), std::string::npos) << c.words << ": " << p << "\n" << items;
        for (const auto& a : c.absent) EXPECT_EQ(items.find(a), std::string::npos) << c.words << ": " << a << "\n" << items;
    }
}

TEST(TessaryExport, ItemsCarryFillNotesAndOneChildrenElementPerChild) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    // The doubled spaces and the final newline are there to show that the writer neither trims nor
    // collapses white space in notes.
    g->setNotes(draw::AttributedString(std::string_view("  keep  this\n")), nullptr);
    Topic top = text("Top");
    top.graphic = g;
    for (const char* name : {"A", "B", "C"}) top.children.push_back(text(name));
    auto blank = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    blank->setNotes(draw::AttributedString(std::string_view("")), nullptr);
    Topic empty = text("Empty");
    empty.graphic = blank;
    const std::string s = xml({top, empty});
    EXPECT_NE(s.find("<item children-are-sections=\"no\" expanded=\"yes\" state=\"unchecked\">"), std::string::npos);
    const auto background = s.find("<value key=\"text-background-color\">");
    ASSERT_NE(background, std::string::npos) << s;
    // Both searches start at the background key and must stop at the same place: the first colour
    // after the key has to be the red of the fill, not some later colour.
    EXPECT_EQ(s.find("<color r=\"1\" g=\"0\" b=\"0\"/>", background), s.find("<color", background));
    EXPECT_NE(s.find("<note expanded=\"no\">"), std::string::npos);
    EXPECT_NE(s.find("<lit>  keep  this\n</lit>"), std::string::npos) << s;  // white space kept exactly
    EXPECT_EQ(count(s, "<note "), 1u);  // empty notes write none
    EXPECT_EQ(count(s, "<children>"), 3u);
    // The skip stands after the text checks, so these still count on a machine without xmllint.
    if (zdtest::runCommand("command -v xmllint").empty()) GTEST_SKIP() << "xmllint is not installed";
    const std::string path = ::testing::TempDir() + "contents.xml";
    std::ofstream(path, std::ios::binary) << s;
    EXPECT_EQ(zdtest::runCommand("xmllint --noout '" + path + "' 2>&1"), "");
    // The five items are Top, its children A, B and C, and Empty. The document has a default
    // namespace, so a plain //item would match nothing; local-name() looks past it.
    EXPECT_EQ(zdtest::runCommand("xmllint --xpath 'count(//*[local-name()=\"item\"])' '" + path + "' 2>&1"), "5\n");
}
