// Text import: character, paragraph and tab rows, fields, bullets, case,
// the symbol font and the final line break, as a table of small drawings.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "DravelShapes/Shape.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "VisioTestSupport.h"
#include "foundation/Log.h"

using namespace visiotest;

namespace {

// One shape with the given rows and text, in a document of the given version.
DPVisioXMLImporter::Outcome shapeWithText(const std::string& rows, const std::string& text,
                                          const std::string& version = "11.0") {
    // The box is 2 by 1 inches with its centre at (2, 2). The rows stand between the geometry and
    // the text, and both strings are raw XML, so a text may hold cp, pp, tp and fld elements.
    const std::string shape = "<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 1) +
                              polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) + rows + "<Text>" + text + "</Text></Shape>";
    std::string doc = pageWith(shape);
    // Swaps the opening tag at position 0 for one with a version, which works because pageWith
    // starts with exactly that tag. An empty version leaves the root without the attribute.
    if (!version.empty()) doc.replace(0, std::string("<VisioDocument>").size(), "<VisioDocument version='" + version + "'>");
    return importXML(doc);
}

// Null when nothing was imported or the first graphic has no text area. The pointer belongs to a
// graphic inside the Outcome, so callers keep that in a variable of their own.
const TextArea* textAreaOf(const DPVisioXMLImporter::Outcome& o) {
    const auto& gs = graphicsOf(o, 0);
    return gs.empty() ? nullptr : gs[0]->textArea();
}

}  // namespace

TEST(VisioTextTest, RunsAndTheirRows) {
    Shape::LibraryScope library;
    // Each case is one set of rows and one text. In the first, the line of two spaces takes no
    // bullet and the last line break is dropped, so the result ends in those spaces. In the field
    // cases the element's own content, "old", is never shown: the row with the same IX supplies
    // the value, and with no such row nothing is added.
    struct Case {
        const char* name;
        std::string rows, text, expected;
    } cases[] = {
        {"bullets before each line that has words", "<Para IX='0'><Bullet>2</Bullet></Para>", "one\ntwo\n  \n",
         "\u25C6 one\n\u25C6 two\n  "},
        {"upper case", "<Char IX='0'><Case>1</Case></Char>", "abc", "ABC"},
        {"initial capitals", "<Char IX='0'><Case>2</Case></Char>", "hello wORLD", "Hello World"},
        {"the symbol font", "<Char IX='0'><Font>Wingdings</Font></Char>", "\u00FC", "\u2713"},
        {"the symbol font on plain letters", "<Char IX='0'><Font>Wingdings</Font></Char>", "!A", "\u270F\u270C"},
        {"plain and other letters side by side", "", "plain, <cp IX='0'/>caf\u00E9 \u2713", "plain, caf\u00E9 \u2713"},
        {"private-use breaks and tabs", "", "a\uE00Ab\uE009c", "a\nb\tc"},
        {"a field shows its value", "<Field IX='0'><Value>42</Value></Field>", "n=<fld IX='0'>old</fld>", "n=42"},
        {"a field without a field row adds nothing", "", "n=<fld IX='3'>old</fld>", "n="},
        {"two line breaks in a row take one bullet", "<Para IX='0'><Bullet>2</Bullet></Para>", "a\n\nb",
         "\u25C6 a\n\n\u25C6 b"},
        {"a line break followed only by spaces takes none", "<Para IX='0'><Bullet>1</Bullet></Para>", "a\n  ",
         "\u2219 a\n  "},
    };
    for (const Case& c : cases) {
        auto o = shapeWithText(c.rows, c.text);
        const TextArea* t = textAreaOf(o);
        // A failed ASSERT leaves the whole test and not just this case, because the next line
        // needs the pointer. A failed EXPECT lets the remaining cases run.
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->string(), c.expected) << c.name;
    }
}

TEST(VisioTextTest, TheFinalLineBreakByVersion) {
    Shape::LibraryScope library;
    // In the 11.0 and 12.0 cases exactly one final break goes. CR LF and LF CR each count as one,
    // while of two line feeds the first stays: "ab\n\n" becomes "ab\n". Version 10.0 keeps its
    // break, carriage return included.
    struct Case {
        std::string version, text, expected;
    } cases[] = {
        // XML reads a bare CR LF as LF: the carriage returns are written as references.
        {"11.0", "ab&#13;\n", "ab"}, {"11.0", "ab\n&#13;", "ab"}, {"11.0", "ab\n", "ab"}, {"12.0", "ab\n\n", "ab\n"},
        {"10.0", "ab&#13;\n", "ab\r\n"}, {"", "ab\n", "ab"},  // a document without a version is current
    };
    for (const Case& c : cases) {
        auto o = shapeWithText("", c.text, c.version);
        const TextArea* t = textAreaOf(o);
        ASSERT_TRUE(t) << c.version;
        EXPECT_EQ(t->string(), c.expected) << "version '" << c.version << "'";
    }
}

TEST(VisioTextTest, CharacterAndParagraphAttributes) {
    Shape::LibraryScope library;
    // Sizes are in inches: 0.1666667 * 72 is 12 points. Style adds up flags, and 7 stands for
    // bold, italic and underline together, as the checks below expect. The cp, pp and tp elements
    // in the text each switch to another row from that point on.
    auto o = shapeWithText(
        "<Char IX='0'><Size>0.1666667</Size><Style>7</Style></Char><Char IX='1'><Size>0.1666667</Size><Pos>1</Pos></Char>"
        "<Char IX='2'><Style>8</Style></Char>"
        "<Para IX='0'><SpLine>-1.2</SpLine><HorzAlign>2</HorzAlign></Para><Para IX='1'><SpLine>0.25</SpLine></Para>"
        "<Tabs IX='0'><Tab IX='0'><Position>1</Position><Alignment>2</Alignment></Tab>"
        "<Tab IX='1'><Position>2</Position><Alignment>3</Alignment></Tab></Tabs>",
        "AB<cp IX='1'/>CD<cp IX='2'/>EF<cp IX='0'/><pp IX='1'/>\nGH<tp IX='0'/>IJ");
    const TextArea* t = textAreaOf(o);
    ASSERT_TRUE(t);
    const draw::AttributedString& s = t->contents();
    // The switching elements leave no characters behind. The runs therefore start at index 0 (AB),
    // 2 (CD), 4 (EF), 7 (GH, after the line break at 6) and 9 (IJ), and these are the indexes used
    // below.
    ASSERT_EQ(s.string(), "ABCDEF\nGHIJ");
    const draw::TextAttributes& ab = s.attributesAtIndex(0);
    ASSERT_TRUE(ab.font);
    EXPECT_NEAR(ab.font->pointSize(), 12, 1e-3);
    EXPECT_TRUE(ab.font->isBold());
    EXPECT_TRUE(ab.font->isItalic());
    EXPECT_TRUE(ab.underlineStyle.has_value());
    ASSERT_TRUE(ab.paragraphStyle);
    // The negative SpLine of -1.2 is relative to the text and comes out as a multiple of 1, that
    // is, single spacing. The positive one in paragraph row 1 is a distance in inches.
    EXPECT_NEAR(ab.paragraphStyle->lineHeightMultiple, 1.0, 1e-6);
    EXPECT_EQ(ab.paragraphStyle->alignment, draw::TextAlignment::Right);
    // The document has a tab row 0, but the text has not selected it yet at this point; its stops
    // start at the tp element before IJ.
    EXPECT_TRUE(ab.paragraphStyle->tabStops.empty());
    // Row 1: a superscript two thirds the size.
    const draw::TextAttributes& cd = s.attributesAtIndex(2);
    ASSERT_TRUE(cd.font);
    // 12 points times two thirds is 8.
    EXPECT_NEAR(cd.font->pointSize(), 8, 1e-3);
    EXPECT_EQ(cd.superscript, 1);
    // Style 8 (small caps) is not applied: plain text.
    const draw::TextAttributes& ef = s.attributesAtIndex(4);
    ASSERT_TRUE(ef.font);
    EXPECT_FALSE(ef.font->isBold());
    EXPECT_FALSE(ef.underlineStyle.has_value());
    // Paragraph row 1: 18 points of line with a 12-point font is 5 points of spacing.
    const draw::TextAttributes& gh = s.attributesAtIndex(7);
    // The text went back to character row 0 just before this paragraph row took over, so the font
    // here is the 12-point one again.
    ASSERT_TRUE(gh.paragraphStyle);
    EXPECT_NEAR(gh.paragraphStyle->lineSpacing, 5, 1e-3);
    const draw::TextAttributes& ij = s.attributesAtIndex(9);
    ASSERT_TRUE(ij.paragraphStyle);
    // The positions are inches as well, so the first stop at 1 lands on 72 points. Alignment 2 is
    // a right tab and 3 a decimal one.
    ASSERT_EQ(ij.paragraphStyle->tabStops.size(), 2u);
    EXPECT_EQ(ij.paragraphStyle->tabStops[0].type, draw::TabStopType::Right);
    EXPECT_NEAR(ij.paragraphStyle->tabStops[0].location, 72, 1e-3);
    EXPECT_EQ(ij.paragraphStyle->tabStops[1].type, draw::TabStopType::Decimal);
}

TEST(VisioTextTest, TextInItsShapeWrapsAndTakesTheAlignedVerticalMargin) {
    Shape::LibraryScope library;
    // With both margins set, top and bottom padding are equal and come from one margin only: the
    // top one for align 0, the bottom one for align 2. Centred text (1) takes the smaller, as the
    // last two cases show: 0.1 against 0.2 gives 7, and 0.3 against 0.2 gives 14.
    struct Case {
        const char* align;
        double top, bottom;
        double padding;  // expected top and bottom padding
    } cases[] = {{"0", 0.1, 0.2, 7}, {"2", 0.1, 0.2, 14}, {"1", 0.1, 0.2, 7}, {"1", 0.3, 0.2, 14}};
    for (const Case& c : cases) {
        const std::string block = "<TextBlock><TopMargin>" + std::to_string(c.top) + "</TopMargin><BottomMargin>" +
                                  std::to_string(c.bottom) + "</BottomMargin><VerticalAlign>" + c.align +
                                  "</VerticalAlign></TextBlock>";
        auto o = shapeWithText(block, "hello");
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u);
        auto* solid = dynamic_cast<const SolidGraphic*>(gs[0].get());
        ASSERT_TRUE(solid && solid->textPositionStyle());
        // An exact comparison works because the padding comes in whole points: 0.1 inch is 7.2
        // points and gives 7, and 0.2 inch is 14.4 and gives 14.
        EXPECT_EQ(solid->textPositionStyle()->paddings().top, c.padding) << c.align << " " << c.top;
        EXPECT_EQ(solid->textPositionStyle()->paddings().bottom, c.padding) << c.align << " " << c.top;
        EXPECT_TRUE(solid->textPositionStyle()->autoWrap());
        EXPECT_EQ(solid->textPositionStyle()->textFlow(), TextPositionStyle::FlowOverflow);
    }
}

TEST(VisioTextTest, OneVerticalMarginMovesTheTextOffTheAlignedEdge) {
    Shape::LibraryScope library;
    // The shape of shapeWithText is one inch (72 points) high.
    struct Case {
        const char* align;
        double top, bottom;  // inches
        bool moved;
        // The offset is a fraction of the shape's height, not a length: a margin of 0.25 inch is
        // 18 points, and 18 / 72 is 0.25. In this table a bottom margin that counts has the same
        // positive sign as a top one.
        double offsetY;
    } cases[] = {
        {"0", 0.5, 0, true, 0.5},    // top margin, top aligned: 36 / 72
        {"1", 0.25, 0, true, 0.25},  // top margin, centred
        {"2", 0.25, 0, false, 0},    // top margin, bottom aligned: no move
        {"2", 0, 0.25, true, 0.25},  // bottom margin, bottom aligned
        {"0", 0, 0.25, false, 0},    // bottom margin, top aligned: no move
        {"1", 0, 0, false, 0},       // no margin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.align) + " " + std::to_string(c.top) + " " + std::to_string(c.bottom));
        const std::string block = "<TextBlock><TopMargin>" + std::to_string(c.top) + "</TopMargin><BottomMargin>" +
                                  std::to_string(c.bottom) + "</BottomMargin><VerticalAlign>" + c.align +
                                  "</VerticalAlign></TextBlock>";
        auto o = shapeWithText(block, "hello");
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u);
        auto* solid = dynamic_cast<const SolidGraphic*>(gs[0].get());
        ASSERT_TRUE(solid && solid->textPositionStyle());
        const auto& position = *solid->textPositionStyle();
        // A single margin never turns into padding; it shows in the offset alone. That is the
        // difference from the case with both margins.
        EXPECT_EQ(position.paddings().top, 0);
        EXPECT_EQ(position.paddings().bottom, 0);
        // Leaving the default scale is the sign that the text was moved, so the offset is checked
        // only then.
        EXPECT_EQ(!position.useDefaultScale(), c.moved);
        if (c.moved) {
            EXPECT_NEAR(position.offsetFromCenter().y, c.offsetY, 1e-6);
        }
    }
}

TEST(VisioTextTest, TheLogLevelGatesTheTextDiagnostics) {
    Shape::LibraryScope library;
    // A shape that draws nothing holds its rotated text block itself.
    const std::string unfilled = "<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 1) +
                                 "<Geom IX='0'><NoFill>1</NoFill><NoLine>1</NoLine><MoveTo><X>0</X><Y>0</Y></MoveTo>"
                                 "<LineTo><X>2</X><Y>0</Y></LineTo><LineTo><X>2</X><Y>1</Y></LineTo>"
                                 "<LineTo><X>0</X><Y>1</Y></LineTo><LineTo><X>0</X><Y>0</Y></LineTo></Geom>"
                                 "<TextXForm><TxtAngle>0.5</TxtAngle></TextXForm><Text><cp IX='0'/>Hello</Text></Shape>";
    // Each message has its own threshold: reuse of the containing shape is logged from level 1,
    // creation of a text-holding shape from level 2, and the element types and the stroke path
    // from level 3.
    struct Case {
        unsigned level;
        bool types, creating, reusing;
    } cases[] = {{0, false, false, false}, {1, false, false, true}, {2, false, true, true}, {3, true, true, true}};
    // The level is a global, so its value is kept here and put back after the last case.
    const unsigned before = ZDVisioLogLevel;
    for (const Case& c : cases) {
        ZDVisioLogLevel = c.level;
        // A new capture for each level, started before the import, so messages from the level
        // before cannot satisfy these checks.
        fnd::LogCapture capture;
        auto o = importXML(pageWith(unfilled));
        ASSERT_EQ(graphicsOf(o, 0).size(), 1u) << c.level;
        EXPECT_EQ(capture.contains("Type cp, "), c.types) << c.level;
        EXPECT_EQ(capture.contains("Type text, Hello"), c.types) << c.level;
        EXPECT_EQ(capture.contains("We are creating a text-holding shape for this text Hello."), c.creating) << c.level;
        EXPECT_EQ(capture.contains("re-use the containing shape"), c.reusing) << c.level;
        // A drawn shape's outline, as the custom shape compares it.
        auto drawn = shapeWithText("", "Box");
        ASSERT_EQ(graphicsOf(drawn, 0).size(), 1u) << c.level;
        // The same capture is still running, so it also holds what the second import logged. That
        // import is needed because this message is about a shape that is drawn.
        EXPECT_EQ(capture.contains("normalized stroke path is moveto"), c.types) << c.level;
    }
    ZDVisioLogLevel = before;
}

// Text the shape cannot hold itself (here turned against the shape) goes to
// a text-holding shape, which, like text in the shape, overflows (flow 0)
// and wraps.
TEST(VisioTextTest, TheTextHoldingShapeOverflowsAndWraps) {
    Shape::LibraryScope library;
    // With both NoFill and NoLine the shape draws nothing and can hold the turned text itself.
    // With an empty string it is drawn, and a separate shape has to take the text.
    for (const char* fill : {"<NoFill>1</NoFill><NoLine>1</NoLine>", ""}) {
        SCOPED_TRACE(*fill ? "reused" : "new holder");
        const std::string shape = "<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 1) + "<Geom IX='0'>" + fill +
                                  "<MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>2</X><Y>0</Y></LineTo>"
                                  "<LineTo><X>2</X><Y>1</Y></LineTo><LineTo><X>0</X><Y>1</Y></LineTo>"
                                  "<LineTo><X>0</X><Y>0</Y></LineTo></Geom>"
                                  "<TextXForm><TxtAngle>0.5</TxtAngle></TextXForm><Text>Hello</Text></Shape>";
        auto o = importXML(pageWith(shape));
        const SolidGraphic* holder = nullptr;
        std::vector<const Graphic*> all;
        // Collects the page's graphics and the members of its groups, one level deep, because the
        // holder may lie beside the drawn shape in a group.
        for (const auto& g : graphicsOf(o, 0)) {
            all.push_back(g.get());
            if (g->isGroup())
                for (const auto& m : static_cast<const Group&>(*g).graphics()) all.push_back(m.get());
        }
        // The holder is found by its text and not by its position, so one search serves both the
        // reused and the new shape.
        for (const Graphic* g : all)
            if (auto* s = dynamic_cast<const SolidGraphic*>(g); s && s->textArea() && s->textArea()->contents().string() == "Hello")
                holder = s;
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->textFlow(), 0);
        EXPECT_TRUE(holder->textPositionStyle()->autoWrap());
    }
}

TEST(VisioTextTest, FaceNamesTakeAnInstalledFamilyElseOneByCharacterSetOrPanose) {
    // Takes whatever family the machine lists first, so the test does not depend on one particular
    // font. With no families at all, at(0) throws.
    const std::string installed = draw::Font::availableFamilies().at(0);
    const std::string none = "No Such Family Anywhere";
    // The order of precedence is an installed family, then the character set, then Panos. The
    // second case shows it: "2 2 6" alone would give Times, but character set 128 wins. In the
    // Panos cases the third number sets the weight: 2 gives 100, 4 gives 300, 6 gives 400, 7 gives
    // 600, 9 gives 700 and 11 gives 900. Without a third number the weight is 400.
    struct Case {
        std::string name;
        long long charSets;
        const char* panos;  // null: no Panos attribute
        const char* family;
        int weight;
    } cases[] = {
        {installed, 128, nullptr, installed.c_str(), 400},  // installed wins over the character set
        {none, 128, "2 2 6", "Hiragino Kaku Gothic Pro", 400},
        {none, 0, nullptr, "Helvetica", 400},
        {none, 0, "", "Helvetica", 400},
        {none, 0, "2 2 6 4", "Times", 400},
        {none, 0, "2 11 9 4", "Helvetica", 700},
        {none, 0, "2 5 4", "Courier", 300},
        {none, 0, "2", "Courier", 400},
        {none, 0, "3 0 7", "Brush Script MT", 600},
        {none, 0, "4", "Zapfino", 400},
        {none, 0, "5 0 11", "Symbol", 900},
        {none, 0, "9 0 2", "Helvetica", 100},
        {"", 0, "2 2", "Times", 400},
    };
    for (const Case& c : cases) {
        // An absent attribute is passed as a null pointer and an empty one as a pointer to an
        // empty string. The table has a case for each, and both end at Helvetica 400.
        const std::string panos = c.panos ? c.panos : "";
        const auto face = DPVisioXMLImporter::faceNameFor(c.name, c.charSets, c.panos ? &panos : nullptr);
        EXPECT_EQ(face.family, c.family) << c.name << " / " << panos;
        EXPECT_EQ(face.weight, c.weight) << c.name << " / " << panos;
    }

    // In a document: the face's weight reaches the text; a face name without
    // an ID is dropped.
    Shape::LibraryScope library;
    // The Font cell of a character row refers to a face by its ID. Face 3 has Panos 2 2 9, which
    // means Times at weight 700, and face 4 has 2 11 5, which means Helvetica at a normal weight.
    // Neither name is installed, so Panos decides for both.
    auto o = importXML("<VisioDocument><FaceNames><FaceName ID='3' Name='" + none +
                       "' Panos='2 2 9 3'/><FaceName ID='4' Name='" + none + "' Panos='2 11 5'/><FaceName Name='" +
                       installed + "'/></FaceNames><Pages><Page ID='0' Name='P'><Shapes><Shape ID='1' Type='Shape'>" +
                       xform(2, 2, 2, 1) + polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) +
                       "<Char IX='0'><Font>3</Font></Char><Char IX='1'><Font>4</Font></Char>"
                       "<Text><cp IX='0'/>AB<cp IX='1'/>CD</Text></Shape></Shapes></Page></Pages></VisioDocument>");
    const TextArea* t = textAreaOf(o);
    ASSERT_TRUE(t);
    const draw::AttributedString& s = t->contents();
    ASSERT_EQ(s.string(), "ABCD");
    ASSERT_TRUE(s.attributesAtIndex(0).font);
    EXPECT_EQ(s.attributesAtIndex(0).font->familyName(), "Times");
    // Weight 700 arrives as a bold font. The other run checks that the weight is not simply
    // carried on to the next face.
    EXPECT_TRUE(s.attributesAtIndex(0).font->isBold());
    ASSERT_TRUE(s.attributesAtIndex(2).font);
    EXPECT_EQ(s.attributesAtIndex(2).font->familyName(), "Helvetica");
    EXPECT_FALSE(s.attributesAtIndex(2).font->isBold());
}

TEST(VisioTextTest, TabRowsComeFromTheShapeItsTextStyleOrItsMasterShapeOnly) {
    Shape::LibraryScope library;
    const std::string tabsAt = "<Tabs IX='1'><Tab IX='0'><Position>POS</Position><Alignment>0</Alignment></Tab></Tabs>";
    auto tabs = [&](double inches) {
        std::string t = tabsAt;
        // The search is case-sensitive, so it finds the POS placeholder and not the start of
        // "Position". The lambda returns by value, so the result is a copy of the local string.
        return t.replace(t.find("POS"), 3, std::to_string(inches));
    };
    auto box = [](const std::string& id, const std::string& attributes, const std::string& cells) {
        return "<Shape ID='" + id + "' Type='Shape'" + attributes + ">" + xform(1, 1, 2, 1) +
               polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) + cells + "</Shape>";
    };
    auto master = [&](const std::string& id, const std::string& shape) {
        return "<Master ID='" + id + "'><Shapes>" + shape + "</Shapes></Master>";
    };
    auto document = [&](const std::string& styleSheets, const std::string& masters, const std::string& shape) {
        return "<VisioDocument><StyleSheets>" + styleSheets + "</StyleSheets><Masters>" + masters +
               "</Masters><Pages><Page ID='0' Name='P'><Shapes>" + shape + "</Shapes></Page></Pages></VisioDocument>";
    };
    // Selects tab row 1 before the first character, so the paragraph style at index 0 already
    // carries the stops.
    const std::string text = "<Text><pp IX='0'/><tp IX='1'/>a\tb</Text>";
    const std::string styled = "<StyleSheet ID='7' NameU='T'>" + tabs(2) + "</StyleSheet>";
    // Each possible source puts its stop at a different place: the shape at 1 inch, the text style
    // at 2, the master shape at 3. The position in points, 72, 144 or 216, therefore tells which
    // one answered. The last two cases place a row one step further away, where it must not be
    // found.
    struct Case {
        const char* name;
        std::string xml;
        double firstTab;  // points; 0 for no tab stops
    } cases[] = {
        {"own row", document("", "", box("1", "", tabs(1) + text)), 72},
        {"text style's row", document(styled, "", box("1", " TextStyle='7'", text)), 144},
        {"master shape's own row", document("", master("5", box("1", "", tabs(3))), box("1", " Master='5'", text)), 216},
        {"the master's master is not asked",
         document("", master("5", box("1", "", tabs(3))) + master("6", box("1", " Master='5'", "")),
                  box("1", " Master='6'", text)),
         0},
        {"the master shape's text style is not asked",
         document(styled, master("5", box("1", " TextStyle='7'", "")), box("1", " Master='5'", text)), 0},
    };
    for (const Case& c : cases) {
        auto o = importXML(c.xml);
        const TextArea* t = textAreaOf(o);
        ASSERT_TRUE(t) << c.name;
        const auto& style = t->contents().attributesAtIndex(0).paragraphStyle;
        // No paragraph style and a style without stops both count as having no tabs.
        if (c.firstTab == 0) {
            EXPECT_TRUE(!style || style->tabStops.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(style) << c.name;
        ASSERT_FALSE(style->tabStops.empty()) << c.name;
        EXPECT_NEAR(style->tabStops[0].location, c.firstTab, 1e-3) << c.name;
    }
}

namespace {

// The graphic (at any depth) whose text is `text`.
const SolidGraphic* holderOf(const DPVisioXMLImporter::Outcome& o, const std::string& text) {
    // A stack of graphics still to visit, so groups are searched at any depth. The first match
    // ends the search, and null means that no SolidGraphic has this text. The pointer is valid as
    // long as the Outcome is kept.
    std::vector<const Graphic*> todo;
    for (const auto& g : graphicsOf(o, 0)) todo.push_back(g.get());
    while (!todo.empty()) {
        const Graphic* g = todo.back();
        todo.pop_back();
        if (auto* s = dynamic_cast<const SolidGraphic*>(g); s && textOf(*s) == text) return s;
        if (g->isGroup())
            for (const auto& m : static_cast<const Group&>(*g).graphics()) todo.push_back(m.get());
    }
    return nullptr;
}

// A 2 by 1 inch box at (2, 2) whose text goes to a text-holding shape (it has
// a text background), with the given text block cells.
std::string boxWithHeldText(const std::string& cells, const std::string& text, const std::string& extra = "") {
    // The cells go into the text block, while extra goes into the XForm, where a test can turn or
    // flip the box.
    return "<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 1, extra) + polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) +
           "<TextBlock><TextBkgnd>2</TextBkgnd>" + cells + "</TextBlock>" + "<Text>" + text +
           "</Text></Shape>";
}

}  // namespace

// A text block smaller than its text grows about its centre to the room the
// text needs when it wraps at the block's width; a roomy block keeps its size.
TEST(VisioTextTest, ATextBlockSmallerThanItsTextGrowsToIt) {
    Shape::LibraryScope library;
    // The local pins are half the block's size, which puts the block's centre on the shape's
    // centre at (1, 0.5). The sizes are inches times 72: 0.3 by 0.2 becomes 21.6 by 14.4, and 4 by
    // 1 becomes 288 by 72.
    struct Case {
        const char* block;  // TextXForm cells: width and height in inches, centred on the shape
        bool grows;
        double width, height;  // the block's own size in points
    } cases[] = {
        {"<TxtWidth>0.3</TxtWidth><TxtHeight>0.2</TxtHeight><TxtLocPinX>0.15</TxtLocPinX><TxtLocPinY>0.1</TxtLocPinY>",
         true, 21.6, 14.4},
        {"<TxtWidth>4</TxtWidth><TxtHeight>1</TxtHeight><TxtLocPinX>2</TxtLocPinX><TxtLocPinY>0.5</TxtLocPinY>",
         false, 288, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const std::string shape = "<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 1) +
                                  polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) +
                                  "<TextBlock><TextBkgnd>2</TextBkgnd></TextBlock><TextXForm><TxtPinX>1</TxtPinX>"
                                  "<TxtPinY>0.5</TxtPinY>" + c.block + "</TextXForm>"
                                  "<Text>A wide text that needs room</Text></Shape>";
        auto o = importXML(pageWith(shape));
        const SolidGraphic* h = holderOf(o, "A wide text that needs room");
        ASSERT_TRUE(h);
        const draw::Rect r = h->bounds();
        EXPECT_NEAR(r.center().x, 144, 1e-6);
        // Visio measures y upwards from the bottom of the page and the canvas measures it
        // downwards. Two inches are 144 points, and on a page 792 points high that gives 648. The
        // centre is the same in both cases, since growing must not shift the block.
        EXPECT_NEAR(r.center().y, 792 - 144, 1e-6);
        if (c.grows) {
            // Wide enough for its widest word ("needs", wider than 0.3 inch), and
            // high enough for the lines the text wraps into at that width.
            const draw::Size need = TextArea::sizeRequiredToFit(
                h->textArea()->layoutIntendedForTokensResolved(false), r.size.width - 2 * h->textPositionStyle()->paddings().left);
            // Measures one word by itself, five characters from index 17. The check on the next
            // line ties these numbers to the text, so a change to the sentence cannot quietly
            // measure something else.
            const draw::Size word = TextArea::sizeRequiredToFit(
                draw::TextLayout(h->textArea()->contents().substring({17, 5})), 0);
            EXPECT_EQ(h->textArea()->contents().substring({17, 5}).string(), "needs");
            EXPECT_GT(r.size.width, c.width);
            // The small allowance covers rounding when the block is exactly as wide as the word.
            EXPECT_GE(r.size.width + 1e-6, word.width);
            EXPECT_GT(r.size.height, c.height);
            // The height to compare with is worked out from the width the import arrived at, less
            // the padding on both sides, and then divided by 1.2. A measured height of 72 points
            // would mean a block of 60.
            EXPECT_NEAR(r.size.height, need.height / 1.2, 0.5);
        } else {
            EXPECT_NEAR(r.size.width, c.width, 1e-6);
            EXPECT_NEAR(r.size.height, c.height, 1e-6);
        }
    }
}

// The text-holding shape of a group member turns with the member and its
// group: a flip across turns it half round.
TEST(VisioTextTest, AHeldTextTurnsWithItsGroup) {
    Shape::LibraryScope library;
    // The angles are in radians, and 0.5235987755983 is 30 degrees. Visio turns counter-clockwise
    // and the graphic clockwise, so 30 degrees becomes 330. A member turned 30 within a group
    // turned 30 adds up to 60 and becomes 300.
    struct Case {
        const char* group;
        const char* member;
        double rotation;
    } cases[] = {
        {"<Angle>0.5235987755983</Angle>", "", 330},
        {"<Angle>0.5235987755983</Angle>", "<Angle>0.5235987755983</Angle>", 300},
        {"<FlipX>1</FlipX>", "", 180},
        {"", "", 0},
    };
    // Measures the shorter way round the circle, so that 359.99 and 0 are 0.01 apart, and -30 and
    // 330 count as the same direction.
    auto apart = [](double a, double b) {
        const double d = std::fmod(std::fabs(a - b), 360);
        return std::min(d, 360 - d);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " / " + c.member);
        // The group's cells go into its own XForm and the member's into that of the box inside it,
        // so each can be turned by itself.
        auto o = importXML(pageWith(std::string("<Shape ID='10' Type='Group'>") + xform(4, 4, 4, 2, c.group) +
                                    "<Shapes>" + boxWithHeldText("", "Held", c.member) + "</Shapes></Shape>"));
        const SolidGraphic* h = holderOf(o, "Held");
        ASSERT_TRUE(h);
        EXPECT_NEAR(apart(h->rotation(), c.rotation), 0, 1e-4) << h->rotation();
    }
}

// On a text-holding shape as in the shape itself: both vertical margins give
// the aligned one as padding, a single one moves the text off its edge.
TEST(VisioTextTest, HeldTextTakesTheVerticalMargins) {
    Shape::LibraryScope library;
    // The first case has both margins, about 4 and 6 points, and centred text takes the smaller as
    // padding. The second has the top margin alone, which leaves the padding at 0 and moves the
    // text by 0.25 of the height. The third has no margins, so nothing changes.
    struct Case {
        const char* cells;
        double padding;
        double offsetY;
    } cases[] = {
        {"<TopMargin>0.0555556</TopMargin><BottomMargin>0.0833333</BottomMargin><VerticalAlign>1</VerticalAlign>", 4, 0},
        {"<TopMargin>0.25</TopMargin><VerticalAlign>0</VerticalAlign>", 0, 0.25},  // 18 of the box's 72 points
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        auto o = importXML(pageWith(boxWithHeldText(c.cells, "Held")));
        const SolidGraphic* h = holderOf(o, "Held");
        ASSERT_TRUE(h && h->textPositionStyle());
        EXPECT_EQ(h->textPositionStyle()->paddings().top, c.padding);
        EXPECT_EQ(h->textPositionStyle()->paddings().bottom, c.padding);
        EXPECT_NEAR(h->textPositionStyle()->offsetFromCenter().y, c.offsetY, 1e-6);
    }
}

// Which character row, paragraph row and text block a shape's text takes:
// its own sheet's, then along its text style, then its master shape's, then
// style sheet "0"'s row "0" (12 points, centred, margins of 4 points).
TEST(VisioTextTest, CharacterParagraphAndBlockRowsFollowTheTextStyleThenTheMaster) {
    Shape::LibraryScope library;
    // Takes points and writes the inches Visio stores: 36 points become 0.5.
    auto size = [](double points) {
        return "<Size>" + std::to_string(points / 72) + "</Size>";
    };
    auto sheet = [](const std::string& id, const std::string& attributes, const std::string& cells) {
        return "<StyleSheet ID='" + id + "' NameU='S" + id + "'" + attributes + ">" + cells + "</StyleSheet>";
    };
    auto box = [](const std::string& attributes, const std::string& cells) {
        return "<Shape ID='1' Type='Shape'" + attributes + ">" + xform(1, 1, 2, 1) +
               polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) + cells + "</Shape>";
    };
    auto document = [](const std::string& styleSheets, const std::string& masterShape, const std::string& shape) {
        return "<VisioDocument><StyleSheets>" + styleSheets + "</StyleSheets><Masters>" +
               (masterShape.empty() ? "" : "<Master ID='5'><Shapes>" + masterShape + "</Shapes></Master>") +
               "</Masters><Pages><Page ID='0' Name='P'><Shapes>" + shape + "</Shapes></Page></Pages></VisioDocument>";
    };
    // One text selects character row 2 and leaves the paragraph row alone; the other selects
    // paragraph row 1 and leaves the character row at 0. Each case thus looks at one kind of row
    // while the other falls back by its own path.
    const std::string charText = "<Text><cp IX='2'/>x</Text>", paraText = "<Text><pp IX='1'/>x</Text>";
    // Has character row 2 but no row 0, and paragraph row 1 but no other. The cases rely on these
    // gaps to tell a sheet that has no rows from one that only lacks the row asked for.
    const std::string sheet7 = sheet("7", "", "<Char IX='2'>" + size(36) + "</Char><Para IX='1'><HorzAlign>0</HorzAlign></Para>");
    // Differs from style sheet 7 in each value, so the result shows its source: 30 points against
    // 36, right against left, and margins of 0.5 inch, which are 36 points of padding against the
    // default 4.
    const std::string masterRows = box("", "<Char IX='0'>" + size(30) + "</Char><Char IX='2'>" + size(30) +
                                               "</Char><Para IX='1'><HorzAlign>2</HorzAlign></Para>"
                                               "<TextBlock><LeftMargin>0.5</LeftMargin><RightMargin>0.5</RightMargin></TextBlock>");
    using draw::TextAlignment;
    // The sizes tell where the character row was found: 36 is style sheet 7, 30 the master shape
    // and 12 the default. 18 and 24 stand in a row 0 while the text asks for row 2, so they must
    // never appear; their presence alone stops the search along the text styles. The padding is 36
    // only in the last case, because a shape that names a text style, even an unknown one, does
    // not take the master's text block.
    struct Case {
        const char* name;
        std::string xml;
        double points;  // the text's size
        TextAlignment alignment;
        double padding;  // across, from the text block
    } cases[] = {
        {"row 2 of the text style", document(sheet7, "", box(" TextStyle='7'", charText)), 36, TextAlignment::Center, 4},
        {"the own sheet has character rows: the text style is not asked",
         document(sheet7, "", box(" TextStyle='7'", "<Char IX='0'>" + size(18) + "</Char>" + charText)), 12,
         TextAlignment::Center, 4},
        {"... and the master answers", document(sheet7, masterRows, box(" TextStyle='7' Master='5'", "<Char IX='0'>" + size(18) + "</Char>" + charText)),
         30, TextAlignment::Center, 4},
        {"a chain of two text styles", document(sheet("8", " TextStyle='7'", "") + sheet7, "", box(" TextStyle='8'", charText)),
         36, TextAlignment::Center, 4},
        {"the first text style with character rows ends the chain",
         document(sheet("8", " TextStyle='7'", "<Char IX='0'>" + size(24) + "</Char>") + sheet7, "",
                  box(" TextStyle='8'", charText)),
         12, TextAlignment::Center, 4},
        // (Character row 0: the text style has rows but not that one, so the master's.)
        {"paragraph row 1 of the text style", document(sheet7, masterRows, box(" TextStyle='7' Master='5'", paraText)), 30,
         TextAlignment::Left, 4},
        {"paragraph row 1 the text style lacks comes from the master",
         document(sheet("8", "", "<Para IX='0'><HorzAlign>0</HorzAlign></Para>"), masterRows,
                  box(" TextStyle='8' Master='5'", paraText)),
         30, TextAlignment::Right, 4},
        {"paragraph rows look at one text style only",
         document(sheet("8", " TextStyle='7'", "") + sheet7, "", box(" TextStyle='8'", paraText)), 12,
         TextAlignment::Center, 4},
        {"an unknown text style: rows from the master, the block from sheet 0",
         document("", masterRows, box(" TextStyle='99' Master='5'", charText)), 30, TextAlignment::Center, 4},
        {"no text style: the block from the master", document("", masterRows, box(" Master='5'", charText)), 30,
         TextAlignment::Center, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = importXML(c.xml);
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u);
        auto* solid = dynamic_cast<const SolidGraphic*>(gs[0].get());
        ASSERT_TRUE(solid && solid->textArea());
        const draw::AttributedString& s = solid->textArea()->contents();
        ASSERT_EQ(s.string(), "x");
        const draw::TextAttributes& a = s.attributesAtIndex(0);
        ASSERT_TRUE(a.font && a.paragraphStyle);
        EXPECT_NEAR(a.font->pointSize(), c.points, 1e-3);
        EXPECT_EQ(a.paragraphStyle->alignment, c.alignment);
        // The left padding stands for the text block as a whole: it shows whether the block came
        // from the master shape or from the default.
        EXPECT_NEAR(solid->textPositionStyle()->paddings().left, c.padding, 1e-3);
    }
}

// Text hidden by the shape's own style, or by that of the shape whose text it
// shows (its master shape's), is not imported.
TEST(VisioTextTest, HiddenTextShowsNothing) {
    Shape::LibraryScope library;
    auto box = [](const std::string& attributes, const std::string& cells) {
        return "<Shape ID='1' Type='Shape'" + attributes + ">" + xform(1, 1, 2, 1) +
               polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) + cells + "</Shape>";
    };
    auto document = [](const std::string& masterShape, const std::string& shape) {
        return "<VisioDocument><Masters><Master ID='5'><Shapes>" + masterShape +
               "</Shapes></Master></Masters><Pages><Page ID='0' Name='P'><Shapes>" + shape +
               "</Shapes></Page></Pages></VisioDocument>";
    };
    // The cell goes with the shape whose text it hides. In the last case the master shape hides
    // its own text, and the page shape still shows the one it brings along.
    const std::string hide = "<Misc><HideText>1</HideText></Misc>";
    struct Case {
        const char* name;
        std::string xml;
        std::string shown;
    } cases[] = {
        {"hidden by its own style", document(box("", ""), box("", hide + "<Text>own</Text>")), ""},
        {"the master shape's text hidden there", document(box("", hide + "<Text>master</Text>"), box(" Master='5'", "")), ""},
        {"the master shape's text", document(box("", "<Text>master</Text>"), box(" Master='5'", "")), "master"},
        {"its own text, though the master hides its own", document(box("", hide + "<Text>master</Text>"),
                                                                     box(" Master='5'", "<Text>own</Text>")),
         "own"},
    };
    for (const Case& c : cases) {
        auto o = importXML(c.xml);
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u) << c.name;
        // An empty string covers both a shape with no text area and one whose text area is empty,
        // so hidden text may be left out either way.
        EXPECT_EQ(textOf(*gs[0]), c.shown) << c.name;
    }
}

namespace {

TEST(VisioTextTest, ATextsPositionDoesNotDependOnTheTextBefore) {
    Shape::LibraryScope library;
    // Text blocks filling their shapes, each after one alike in all but one value.
    struct Case {
        double height;
        const char* block;
    } cases[] = {
        {1, ""},
        {1, ""},
        {1, "<TextBlock><VerticalAlign>0</VerticalAlign></TextBlock>"},
        {1, "<TextBlock><VerticalAlign>2</VerticalAlign></TextBlock>"},
        {1, "<TextBlock><LeftMargin>0.1</LeftMargin><RightMargin>0.1</RightMargin></TextBlock>"},
        {1, "<TextBlock><LeftMargin>0.1</LeftMargin><RightMargin>0.2</RightMargin></TextBlock>"},
        {1, "<TextBlock><TopMargin>0.1</TopMargin></TextBlock>"},
        {2, "<TextBlock><TopMargin>0.1</TopMargin></TextBlock>"},
        {2, "<TextBlock><TopMargin>0.2</TopMargin></TextBlock>"},
        {2, "<TextBlock><BottomMargin>0.2</BottomMargin><VerticalAlign>2</VerticalAlign></TextBlock>"},
        {2, "<TextBlock><TopMargin>0.2</TopMargin><BottomMargin>0.2</BottomMargin></TextBlock>"},
        {2, "<TextBlock><TopMargin>0.2</TopMargin><BottomMargin>0.3</BottomMargin></TextBlock>"},
        {2, "<TextBlock><TopMargin>0.2</TopMargin><BottomMargin>0.3</BottomMargin><VerticalAlign>2</VerticalAlign></TextBlock>"},
        {2, ""},
    };
    auto shape = [](int id, const Case& c) {
        // Shapes are one inch wide and 1.5 inches apart, so they do not overlap: the first covers
        // x 1 to 2, the second 2.5 to 3.5. The id also goes into the text, which makes each text
        // different.
        return "<Shape ID='" + std::to_string(id) + "' Type='Shape'>" + xform(id * 1.5, 2, 1, c.height) + c.block +
               polygonGeom({{0, 0}, {1, 0}, {1, c.height}, {0, c.height}}) + "<Text>text " + std::to_string(id) +
               "</Text></Shape>";
    };
    // Turns the whole position style into a plain value, so the comparison covers all that the
    // style writes out and not just single fields. Without a style the value is an empty one.
    auto position = [](const Graphic& g) {
        auto* solid = dynamic_cast<const SolidGraphic*>(&g);
        return solid && solid->textPositionStyle() ? solid->textPositionStyle()->propertyListRepresentation()
                                                   : fnd::Value();
    };
    std::string all;
    for (std::size_t i = 0; i < std::size(cases); ++i) all += shape(static_cast<int>(i) + 1, cases[i]);
    auto together = importXML(pageWith(all, "<PageSheet/>"));
    const auto& gs = graphicsOf(together, 0);
    ASSERT_EQ(gs.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Uses the same id, and so the same place and text, as in the joint document, along with
        // the same page sheet. The neighbours are then the only difference between the two
        // imports.
        auto alone = importXML(pageWith(shape(static_cast<int>(i) + 1, cases[i]), "<PageSheet/>"));
        ASSERT_EQ(graphicsOf(alone, 0).size(), 1u) << cases[i].block;
        // The last shape lies frontmost.
        EXPECT_EQ(position(*gs[std::size(cases) - 1 - i]), position(*graphicsOf(alone, 0)[0]))
            << i << " " << cases[i].height << " " << cases[i].block;
    }
}

}  // namespace
