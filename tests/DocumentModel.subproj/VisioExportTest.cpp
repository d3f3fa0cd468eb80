// The Visio 2003 XML writer: name escaping, paper numbers, colour values,
// and whole documents read back by libvisio (vsd2raw, vsd2xhtml) and xmllint.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>

#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "draw/Targets.h"
#include "ZorvAppKit/ZAPatternColors.h"
#include "support/ExternalTools.h"

namespace {

// The search goes on one character after each hit, so overlapping hits would count too. Callers
// end a tag with a space where a longer name begins the same way: "<Page " does not match
// "<Pages>".
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(VisioExport, NamesAreEscapedOnce) {
    // A name made of white space alone is written with each character's code added to 0xE000: a
    // space (0x20) becomes E020 and a tab (0x09) E009. White space next to other text is kept, as
    // in "tab\tkept". Characters outside ASCII become one reference of four hex digits, a
    // semicolon is written that way too, and a control character such as 0x01 is dropped.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"R&D é", "R&amp;D &#x00e9;"},
        {"   ", "&#xe020;&#xe020;&#xe020;"},
        {"", ""},
        {"\t\n", "&#xe009;&#xe00a;"},
        {"a;b<c>'\"", "a&#x003b;b&lt;c&gt;&apos;&quot;"},
        {"plain name", "plain name"},
        {std::string("a\x01" "b"), "ab"},
        {"tab\tkept", "tab\tkept"},
    };
    // The literal "a\x01" "b" in the table is split because a hex escape takes in every hex digit
    // after it: joined, "\x01b" would be the single character 0x1B.
    for (const Case& c : cases) EXPECT_EQ(ZDVisioXMLExportFilter::escapedString(c.in), c.out) << c.in;
}

TEST(VisioExport, PapersAndColours) {
    // Sizes are in points. The match allows little slack: 595.28 x 841.89 is found as 9, but the
    // rounded 595 x 842 is not and gives 0, the answer for a size without a number.
    struct Paper {
        draw::Size size;
        int number;
    } papers[] = {{{612, 792}, 18}, {{612, 1008}, 5}, {{2448, 3168}, 26}, {{595.28, 841.89}, 9}, {{595, 842}, 0},
                  {{1224, 1584}, 24}, {{100, 100}, 0}};
    for (const Paper& p : papers) EXPECT_EQ(ZDVisioXMLExportFilter::paperSizeNumber(p.size), p.number) << p.size.width;
    // Black and red come out as palette numbers, other colours as hex digits: 18, 52 and 86 are
    // 12, 34 and 56 in hex. No colour at all is written like black, "0".
    EXPECT_EQ(ZDVisioXMLExportFilter::stringForColor(draw::Color::blackColor()), "0");
    EXPECT_EQ(ZDVisioXMLExportFilter::stringForColor(draw::Color::calibratedRGB(1, 0, 0)), "2");
    EXPECT_EQ(ZDVisioXMLExportFilter::stringForColor(draw::Color::fromRGB255(18, 52, 86)), "#123456");
    EXPECT_EQ(ZDVisioXMLExportFilter::stringForColor(std::nullopt), "0");
}

TEST(VisioExport, ADocumentOpensInLibvisio) {
    // Pages are added until there are two, not twice, so the test holds whether or not a new
    // portfolio starts with a page of its own.
    auto portfolio = std::make_shared<ZDPortfolio>();
    while (portfolio->models().size() < 2) portfolio->addModelWithUndoManager(nullptr);
    ZDModel& first = *portfolio->models()[0];
    first.setSheetTitle("R&D é", nullptr);
    portfolio->models()[1]->setSheetTitle("Second", nullptr);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {300, 72, 72, 72});
    a->textArea()->setContents(draw::AttributedString(std::string_view("Hello  world")), nullptr);
    first.addGraphic(a, nullptr);
    first.addGraphic(b, nullptr);
    auto line = LineGraphic::lineWithPoints({{216, 108}, {300, 108}});
    // Both ends are tied to whole shapes, which is what the number 0 stands for. Each tied end is
    // to give one Connect element, so the single line accounts for the two counted below: part 9
    // is its tail and part 12 its head.
    line->setTail(std::make_shared<Connection>(a, 0), nullptr);
    line->setHead(std::make_shared<Connection>(b, 0), nullptr);
    first.addGraphic(line, nullptr);
    auto g1 = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 300, 50, 50});
    auto g2 = ShapedGraphic::graphicWithShapeName("Diamond", {150, 300, 50, 50});
    portfolio->models()[1]->addGraphic(Group::groupWithGraphics({g1, g2}), nullptr);

    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string text(data->begin(), data->end());
    EXPECT_NE(text.find("<VisioDocument xmlns=\"http://schemas.microsoft.com/visio/2003/core\">"), std::string::npos);
    EXPECT_NE(text.find("NameU=\"R&amp;D &#x00e9;\""), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find("<PaperSize>18</PaperSize>"), std::string::npos);
    EXPECT_NE(text.find("Hello  world"), std::string::npos);  // white space kept in Text
    EXPECT_EQ(count(text, "<Connect "), 2u);
    EXPECT_NE(text.find("FromPart=\"9\""), std::string::npos);
    EXPECT_NE(text.find("FromPart=\"12\""), std::string::npos);
    EXPECT_EQ(count(text, "<Page "), 2u);
    // Shape IDs run on across pages: three on the first, then the group and its two members.
    EXPECT_NE(text.find("ID=\"6\""), std::string::npos);

    const std::string path = ::testing::TempDir() + "drawing.vdx";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // another program opens the file.
    std::ofstream(path, std::ios::binary) << text;
    if (zdtest::haveProgram("xmllint")) {
        // With `--noout` xmllint prints nothing for a well-formed document. Its error output is
        // joined in, so an empty string means success and a failure shows the parser's message.
        EXPECT_EQ(zdtest::runCommand("xmllint --noout '" + path + "' 2>&1"), "");
    }
    // The skip returns from the test, so it stands after the checks that need no outside program;
    // those have run by then, and a failure among them still counts.
    if (!zdtest::haveProgram("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string raw = zdtest::runCommand("vsd2raw '" + path + "' 2>&1");
    EXPECT_EQ(count(raw, "startPage"), 2u) << raw.substr(0, 3000);
    EXPECT_NE(raw.find("R&D é"), std::string::npos) << raw.substr(0, 3000);
    // The two spaces come back as a space and a space run.
    EXPECT_NE(raw.find("insertText (Hello )\n            insertSpace\n            insertText (world)"), std::string::npos)
        << raw.substr(0, 3000);
    EXPECT_GE(count(raw, "drawPath"), 4u) << raw.substr(0, 3000);
    // The exit status is echoed into the output, because the text is what the test gets back from
    // the command. Error output is dropped here so that warnings do not mix with the XHTML.
    const std::string xhtml = zdtest::runCommand("vsd2xhtml '" + path + "' 2>/dev/null; echo rc=$?");
    EXPECT_NE(xhtml.find("<svg"), std::string::npos) << xhtml.substr(0, 500);
    EXPECT_NE(xhtml.find("rc=0"), std::string::npos);
}

TEST(VisioExport, TextRowsFollowTheRunsAndParagraphs) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 200, 72});
    draw::AttributedString text(std::string_view("one two three"));
    draw::TextAttributes bold;
    bold.font = draw::Font::withFamily("Helvetica", 12, draw::FontWeightBold);
    // The range is a start and a length: "two" begins at character 4 and is 3 long. Making it bold
    // cuts the text into three runs, "one ", "two" and " three", with the spaces staying in the
    // plain ones.
    text.addAttributes(bold, {4, 3});
    shape->textArea()->setContents(text, nullptr);
    portfolio->models()[0]->addGraphic(shape, nullptr);
    auto tabbed = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 200, 200, 72});
    draw::AttributedString right(std::string_view("a\tb"));
    draw::TextAttributes stops;
    draw::ParagraphStyle style;
    style.tabStops = {{draw::TabStopType::Right, 100}};
    stops.paragraphStyle = style;
    right.addAttributes(stops, {0, 3});
    tabbed->textArea()->setContents(right, nullptr);
    portfolio->models()[0]->addGraphic(tabbed, nullptr);

    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    // The shapes are written back to front: the first added (at the back) first.
    const auto first = s.find("<Text>"), second = s.find("<Text>", first + 1);
    // Checking the second position covers both. If no Text element existed, `first + 1` would wrap
    // round to 0 and the second search would find nothing either.
    ASSERT_NE(second, std::string::npos);
    const std::string boldText = s.substr(first, s.find("</Text>", first) - first);
    const std::string tabbedText = s.substr(second, s.find("</Text>", second) - second);
    // Each run opens with a `cp` mark that numbers its character row, so the bold word takes row 1
    // and the plain text after it a row of its own, 2, although it looks like row 0. The numbers
    // start at 0 again in the next shape.
    EXPECT_EQ(boldText, "<Text><cp IX=\"0\"/><pp IX=\"0\"/>one <cp IX=\"1\"/>two<cp IX=\"2\"/> three");
    EXPECT_EQ(tabbedText, "<Text><cp IX=\"0\"/><pp IX=\"0\"/><tp IX=\"0\"/>a\tb");
    // A tab stop at 100 points is 100 / 72 = 1.388889 inches. The right-hand stop is written as
    // alignment 2 and the bold run of the other shape as style 1.
    EXPECT_NE(s.find("<Position>1.388889</Position>"), std::string::npos);
    EXPECT_NE(s.find("<Alignment>2</Alignment>"), std::string::npos);
    EXPECT_NE(s.find("<Style>1</Style>"), std::string::npos);
    EXPECT_EQ(count(s, "<Para "), 2u);
    // Three runs in the first shape and one in the second make four character rows; each shape has
    // one paragraph, hence two paragraph rows.
    EXPECT_EQ(count(s, "<Char "), 4u);
}

TEST(VisioExport, LibreOfficeDrawConvertsTheDrawing) {
    if (!zdtest::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice Draw is not installed";
    auto portfolio = std::make_shared<ZDPortfolio>();
    while (portfolio->models().size() < 2) portfolio->addModelWithUndoManager(nullptr);
    const char* words[] = {"Alpha", "Beta"};
    for (std::size_t i = 0; i < 2; ++i) {
        auto& m = portfolio->models()[i];
        // With page units switched off the size that follows is in points, so the canvases are 400
        // and 500 wide and can be compared directly with the sizes pdfinfo prints.
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({400 + 100.0 * i, 300}, nullptr);
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {50, 50, 200, 80});
        shape->textArea()->setContents(draw::AttributedString(std::string_view(words[i])), nullptr);
        m->addGraphic(shape, nullptr);
    }
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    // The process ID in the name keeps test runs that happen at the same time from writing over
    // each other's files.
    const std::string dir = ::testing::TempDir() + "soffice-" + std::to_string(::getpid());
    const std::string path = dir + "/labels.vdx";
    zdtest::runCommand("mkdir -p '" + dir + "'");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data->data()), long(data->size()));
    // A profile of its own, and at most two minutes.
    zdtest::runCommand("cd '" + dir + "' && timeout 120 soffice -env:UserInstallation=file://" + dir +
        "/profile --headless --convert-to pdf --outdir '" + dir + "' '" + path + "' >/dev/null 2>&1");
    const std::string pdf = dir + "/labels.pdf";
    const std::string info = zdtest::runCommand("pdfinfo '" + pdf + "' 2>&1");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // The first and last page are set to the same number so that each label is looked for on its
    // own page; a search through the whole text would not notice swapped or merged pages. The dash
    // sends the text to standard output.
    const std::string words1 = zdtest::runCommand("pdftotext -f 1 -l 1 '" + pdf + "' - 2>&1");
    const std::string words2 = zdtest::runCommand("pdftotext -f 2 -l 2 '" + pdf + "' - 2>&1");
    EXPECT_NE(words1.find("Alpha"), std::string::npos) << words1;
    EXPECT_NE(words2.find("Beta"), std::string::npos) << words2;
    // Draw gives all pages of a document one size: the largest canvas's.
    const std::string sizes = zdtest::runCommand("pdfinfo -f 1 -l 2 '" + pdf + "' 2>&1");
    // The search text holds the padding pdfinfo puts before the page number when it is given a
    // range of pages, and the format string below must match it too. `sscanf` has to report both
    // numbers read, or the sizes checked next would still be 0.
    const auto at = sizes.find("Page    2 size:");
    ASSERT_NE(at, std::string::npos) << sizes;
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(sizes.c_str() + at, "Page    2 size: %lf x %lf", &w, &h), 2) << sizes;
    EXPECT_NEAR(w, 500, 0.5);
    EXPECT_NEAR(h, 300, 0.5);
    zdtest::runCommand("rm -rf '" + dir + "'");
}

TEST(VisioExport, ImagesAreEmbeddedAndMissingOnesLeftOut) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    auto bitmap = draw::BitmapTarget::createWithPixels(8, 4, {});
    ASSERT_TRUE(bitmap);
    (*bitmap)->context().fillRect({0, 0, 8, 4}, draw::Color::calibratedRGB(1, 0, 0, 1));
    auto pictured = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    pictured->setImageReference(ImageReference::referenceWithImage(*(*bitmap)->makeImage()), nullptr);
    auto missing = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 200, 144, 72});
    // This reference has a path but no data, and the path leads to no file, so nothing can be
    // loaded for it when the document is written.
    auto gone = std::make_shared<ImageReference>();
    gone->setLinkedPath("/nonexistent/picture.png");
    missing->setImageReference(gone, nullptr);
    portfolio->models()[0]->addGraphic(pictured, nullptr);
    portfolio->models()[0]->addGraphic(missing, nullptr);
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    EXPECT_EQ(count(s, "Type=\"Foreign\""), 1u);
    // The Base64 text is compared just at its start, where a PNG file has its fixed signature.
    // That proves that PNG data was embedded without tying the test to the compressed bytes, which
    // may differ between encoders.
    EXPECT_EQ(count(s, "<ForeignData ForeignType=\"Bitmap\" CompressionType=\"PNG\">iVBORw0KGgo"), 1u) << s.substr(0, 400);
    EXPECT_EQ(count(s, "<Shape "), 2u);  // the shape of the missing image is still written
    if (!zdtest::haveProgram("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "images.vdx";
    std::ofstream(path, std::ios::binary) << s;
    const std::string raw = zdtest::runCommand("vsd2raw '" + path + "' 2>&1");
    EXPECT_NE(raw.find("drawGraphicObject"), std::string::npos) << raw.substr(0, 2000);
    EXPECT_NE(raw.find("image/png"), std::string::npos) << raw.substr(0, 2000);
}

TEST(VisioExport, LineEndsBecomeVisioArrows) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    auto line = LineGraphic::lineWithPoints({{72, 72}, {300, 72}});
    auto head = LineEnd::lineEndWithName("FilledArrow");
    ASSERT_TRUE(head);
    line->setHeadArrow(head, nullptr);
    portfolio->models()[0]->addGraphic(line, nullptr);
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    // The line's head is Visio's end and its tail Visio's beginning. With an arrow on the head
    // alone, the document may have no BeginArrow cell anywhere.
    EXPECT_NE(s.find("<EndArrow>4</EndArrow>"), std::string::npos) << s;
    EXPECT_NE(s.find("<EndArrowSize>"), std::string::npos);
    EXPECT_EQ(s.find("<BeginArrow>"), std::string::npos);  // no tail end
    // The size code must stay within 0 to 6. With the last argument raised from 1 to 4 the code
    // may stay the same or grow but not shrink, so the check allows equality, which is needed
    // where the code has reached its limit.
    const int size = ZDVisioXMLExportFilter::arrowSizeCode(head.get(), 1, 1);
    EXPECT_GE(size, 0);
    EXPECT_LE(size, 6);
    EXPECT_LE(ZDVisioXMLExportFilter::arrowSizeCode(head.get(), 1, 1), ZDVisioXMLExportFilter::arrowSizeCode(head.get(), 1, 4));
    if (!zdtest::haveProgram("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "arrows.vdx";
    std::ofstream(path, std::ios::binary) << s;
    EXPECT_NE(zdtest::runCommand("vsd2raw '" + path + "' 2>&1").find("draw:marker-end-path"), std::string::npos);
}

TEST(VisioExport, WindowsRecordTheirStates) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    ZDVisioXMLExportFilter writer;
    // Four windows cover the combinations of zoomed and miniaturised, and the numbers below follow
    // in the same order. Zoomed adds 1073741824 to the plain 134217744 and miniaturised adds
    // 536870912; with both, 134217744 + 1610612736 = 1744830480.
    std::vector<ZDVisioXMLExportFilter::WindowState> windows(4);
    windows[1].zoomed = true;
    windows[2].miniaturised = true;
    windows[3].zoomed = windows[3].miniaturised = true;
    windows[3].snaps = true;
    windows[0].visibleRect = {0, 0, 144, 72};
    writer.setWindows(windows);
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    for (const char* state : {"134217744", "1207959568", "671088656", "1744830480"})
        EXPECT_NE(s.find(std::string("WindowState=\"") + state + "\""), std::string::npos) << state;
    EXPECT_NE(s.find("<Window ID=\"3\""), std::string::npos);
    // The centre of the visible rectangle {0, 0, 144, 72} is (72, 36) in points, which is (1, 0.5)
    // in inches. Its y is not turned over against the page height. IDs count from 0, so the fourth
    // window has ID 3.
    EXPECT_NE(s.find("ViewCenterX=\"1\" ViewCenterY=\"0.5\""), std::string::npos) << s.substr(s.find("<Windows"));
    EXPECT_NE(s.find("<SnapSettings>54</SnapSettings>"), std::string::npos);
    // Without windows the list is empty.
    ZDVisioXMLExportFilter bare;
    // A writer that was given no windows still writes the element, in its empty form.
    auto none = bare.dataForPortfolio(*portfolio);
    EXPECT_NE(std::string(none->begin(), none->end()).find("<Windows/>"), std::string::npos);
}

TEST(VisioExport, LocksUserDataAndShadowOffsets) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    ZDModel& canvas = *portfolio->models()[0];
    auto locked = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 72, 72});
    locked->setIsLocked(true, nullptr);
    // The dictionary becomes property rows with a label and a value. The string value carries the
    // unit STR, and its ampersand is escaped as it is in names.
    locked->setUserData(fnd::Value(fnd::Dictionary{{"Owner", fnd::Value("R&D")}, {"Count", fnd::Value(3)}}), nullptr);
    canvas.addGraphic(locked, nullptr);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 72, 72, 72});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 72, 72, 72});
    // The two shadows differ on purpose: the page holds one offset, so the writer has to combine
    // them. The locked rectangle gets no shadow here and has no part in the mean.
    a->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowVector({2, 4}), nullptr);
    b->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowVector({4, 8}), nullptr);
    canvas.addGraphic(a, nullptr);
    canvas.addGraphic(b, nullptr);
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    EXPECT_EQ(count(s, "<Protection>"), 1u);
    EXPECT_NE(s.find("<LockSelect>0</LockSelect>"), std::string::npos);
    EXPECT_NE(s.find("<Prop ID=\"0\" NameU=\"Row_0\">"), std::string::npos);
    EXPECT_NE(s.find("<Value Unit=\"STR\">R&amp;D</Value>"), std::string::npos) << s;
    EXPECT_NE(s.find("<Label>Owner</Label>"), std::string::npos);
    // The mean of (2, 4) and (4, 8) with y reversed: 3 / 72 and -6 / 72.
    EXPECT_NE(s.find("<ShdwOffsetX>0.041667</ShdwOffsetX>"), std::string::npos) << s.substr(0, 1500);
    EXPECT_NE(s.find("<ShdwOffsetY>-0.083333</ShdwOffsetY>"), std::string::npos);
}

// Fill and shadow cells by style, line cells, and curves written as NURBS
// rows; libvisio reads the curve back as a curve.
TEST(VisioExport, FillsShadowsLinesAndCurves) {
    const auto base = FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0));
    // Expected colours come from the writer's own conversion, so these cases test which cells are
    // written and not how a colour is spelled, which has its own test.
    const std::string red = ZDVisioXMLExportFilter::stringForColor(draw::Color::calibratedRGB(1, 0, 0));
    const std::string blue = ZDVisioXMLExportFilter::stringForColor(draw::Color::calibratedRGB(0, 0, 1));
    // Red stays the fill colour and blue becomes the second colour of the gradient. They are
    // looked for in FillForegnd and FillBkgnd, and a plain fill must not have the second cell.
    const auto linear = base->styleWithFillType(FillStyleElement::LinearGradient)
                            ->styleWithGradientColor(draw::Color::calibratedRGB(0, 0, 1));
    // A linear gradient takes the pattern of the nearest quarter turn: 316 degrees is 46 from 270
    // but 44 from a full turn, so it gets 25, the same as 0. A radial one gives 40 with its centre
    // at {0, 0} and 39 with the centre moved to {0.4, 0.6}. A fill that is not drawn still writes
    // its colour and is switched off by pattern 0.
    struct Case {
        const char* label;
        std::shared_ptr<const FillStyleElement> fill;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    } cases[] = {
        {"solid", base, {"<FillPattern>1</FillPattern>", "<FillForegnd>" + red + "</FillForegnd>"}, {"<FillBkgnd>"}},
        {"not drawn", base->styleWithDraws(false), {"<FillPattern>0</FillPattern>", "<FillForegnd>" + red + "</FillForegnd>",
                                                    "<FillForegndTrans>0.000000</FillForegndTrans>"}, {"<FillBkgnd>"}},
        {"linear 0", linear->styleWithGradientAngle(0), {"<FillPattern>25</FillPattern>", "<FillBkgnd>" + blue + "</FillBkgnd>"}, {}},
        {"linear 90", linear->styleWithGradientAngle(90), {"<FillPattern>28</FillPattern>"}, {}},
        {"linear 180", linear->styleWithGradientAngle(180), {"<FillPattern>27</FillPattern>"}, {}},
        {"linear 270", linear->styleWithGradientAngle(270), {"<FillPattern>30</FillPattern>"}, {}},
        {"linear 316", linear->styleWithGradientAngle(316), {"<FillPattern>25</FillPattern>"}, {}},
        {"radial centre", linear->styleWithFillType(FillStyleElement::RadialGradient)->styleWithGradientCenter({0, 0}),
         {"<FillPattern>40</FillPattern>", "<FillBkgnd>" + blue + "</FillBkgnd>"}, {}},
        {"radial corner", linear->styleWithFillType(FillStyleElement::RadialGradient)->styleWithGradientCenter({0.4, 0.6}),
         {"<FillPattern>39</FillPattern>"}, {}},
    };
    // Writes one graphic alone on a page. If the writer fails, the failure is recorded and an
    // empty string returned, so that a search for an expected cell fails too and the remaining
    // cases still run.
    auto write = [](const std::shared_ptr<Graphic>& g) {
        auto portfolio = std::make_shared<ZDPortfolio>();
        if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
        portfolio->models()[0]->addGraphic(g, nullptr);
        ZDVisioXMLExportFilter writer;
        auto data = writer.dataForPortfolio(*portfolio);
        EXPECT_TRUE(data);
        return data ? std::string(data->begin(), data->end()) : std::string();
    };
    for (const Case& c : cases) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
        g->setFillStyle(c.fill, nullptr);
        const std::string s = write(g);
        for (const auto& e : c.expected) EXPECT_NE(s.find(e), std::string::npos) << c.label << ": " << e;
        for (const auto& e : c.absent) EXPECT_EQ(s.find(e), std::string::npos) << c.label << ": " << e;
    }

    // A shadow of (3, 4) points, a dashed line with rounded corners.
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    g->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowVector({3, 4}), nullptr);
    g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLinePattern(1)->styleWithCornerRadius(9), nullptr);
    std::string s = write(g);
    // Lengths are in inches: 3 / 72 = 0.041667 and a corner radius of 9 / 72 = 0.125. The vertical
    // offset changes sign, -4 / 72 = -0.055556, because y points up in Visio and down on the
    // canvas.
    for (const char* e : {"<ShdwPattern>1</ShdwPattern>", "<ShapeShdwType>1</ShapeShdwType>",
                          "<ShapeShdwOffsetX>0.041667", "<ShapeShdwOffsetY>-0.055556", "<LinePattern>9</LinePattern>",
                          "<Rounding>0.125000</Rounding>"})
        EXPECT_NE(s.find(e), std::string::npos) << e << "\n" << s.substr(0, 4000);

    // A circle's outline: cubic curves as NURBS rows, no straight pieces.
    auto circle = ShapedGraphic::graphicWithShapeName("Circle", {72, 72, 144, 144});
    s = write(circle);
    // At least four curve rows are asked for, one for each quarter of the circle. A single LineTo
    // is tolerated, since a row that closes the outline may be written; more would mean that the
    // curve had been flattened into segments.
    EXPECT_GE(count(s, "<NURBSTo "), 4u) << s.substr(0, 4000);
    EXPECT_NE(s.find("Unit=\"NURBS\" F=\"NURBS(1, 3, 0, 0, "), std::string::npos);
    EXPECT_LE(count(s, "<LineTo "), 1u);
    if (!zdtest::haveProgram("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "curves.vdx";
    std::ofstream(path, std::ios::binary) << s;
    const std::string raw = zdtest::runCommand("vsd2raw '" + path + "' 2>&1");
    EXPECT_NE(raw.find("svg:d"), std::string::npos) << raw.substr(0, 3000);
    EXPECT_NE(raw.find("C"), std::string::npos);
}

// Magnets are written as connection points in the shape's frame; an end on
// a magnet connects to its row, an end on the whole shape to the nearest
// magnet, or to the pin of a shape without magnets.
TEST(VisioExport, MagnetsBecomeConnectionPoints) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    ZDModel& canvas = *portfolio->models()[0];
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    a->setMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(3), nullptr);  // the middles of the four sides
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 72, 72, 72});
    b->setMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(3), nullptr);
    auto c = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 300, 72, 72});
    // Its magnets are taken away so that the line tied to this shape has no row to connect to and
    // falls back to the pin.
    c->setMagnets({}, nullptr);
    // The order of adding fixes the sheet IDs used in the checks: a is 1, b is 2 and c is 3.
    for (const auto& g : {a, b, c}) canvas.addGraphic(g, nullptr);
    const auto magnetsOfA = a->magnetLocations();
    ASSERT_EQ(magnetsOfA.size(), 4u);
    auto first = LineGraphic::lineWithPoints({magnetsOfA[1], {400, 108}});
    // A connection number counts magnets from 1, as 0 stands for the whole shape. Number 2 is
    // therefore the magnet at index 1, where the line's tail point was placed, and it must come
    // out as Row_1 with part 101, the row plus 100.
    first->setTail(std::make_shared<Connection>(a, 2), nullptr);
    first->setHead(std::make_shared<Connection>(b, 0), nullptr);
    auto second = LineGraphic::lineWithPoints({{300, 200}, {436, 300}});
    second->setHead(std::make_shared<Connection>(c, 0), nullptr);
    canvas.addGraphic(first, nullptr);
    canvas.addGraphic(second, nullptr);
    // The magnet of b nearest to the first line's head point.
    const auto magnetsOfB = b->magnetLocations();
    // The test works out the nearest magnet itself and so does not depend on the order of the
    // magnets. The point (400, 108) is the middle of b's left side, so one magnet should lie right
    // on it; with equal distances the lower index stays.
    std::size_t nearest = 0;
    for (std::size_t k = 0; k < magnetsOfB.size(); ++k)
        if (std::hypot(magnetsOfB[k].x - 400, magnetsOfB[k].y - 108) <
            std::hypot(magnetsOfB[nearest].x - 400, magnetsOfB[nearest].y - 108))
            nearest = k;

    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    EXPECT_EQ(count(s, "<Connection ID="), 8u) << "four for each of a and b, none for c";
    // The middle of the top side is half the width along and the full height up. A factor of 1 for
    // the top shows that rows count y from the shape's bottom edge.
    for (const char* e : {"<X F=\"Width*0.500000\">", "<Y F=\"Height*1.000000\">", "<Type>0</Type>"})
        EXPECT_NE(s.find(e), std::string::npos) << e;
    EXPECT_NE(s.find("FromPart=\"9\" ToSheet=\"1\" ToCell=\"Connections.Row_1.X\" ToPart=\"101\""), std::string::npos) << s;
    const std::string toB = "FromPart=\"12\" ToSheet=\"2\" ToCell=\"Connections.Row_" + std::to_string(nearest) +
                            ".X\" ToPart=\"" + std::to_string(nearest + 100) + "\"";
    EXPECT_NE(s.find(toB), std::string::npos) << toB;
    EXPECT_NE(s.find("ToSheet=\"3\" ToCell=\"PinX\" ToPart=\"3\""), std::string::npos);
    if (!zdtest::haveProgram("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "magnets.vdx";
    std::ofstream(path, std::ios::binary) << s;
    EXPECT_NE(zdtest::runCommand("vsd2raw '" + path + "' 2>&1").find("startPage"), std::string::npos);
}

// The text block's place: a shape's text offset and rotation, a line's one
// label; flipped shapes record both flips.
TEST(VisioExport, TextTransformsAndFlips) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    ZDModel& canvas = *portfolio->models()[0];
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    box->setFlippedHorizontally(true, nullptr);
    box->setFlippedVertically(true, nullptr);
    canvas.addGraphic(box, nullptr);
    auto line = LineGraphic::lineWithPoints({{72, 300}, {288, 300}});
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 36, 18});
    // Both graphics are put on the layer before the label is tied to the line. The point (180,
    // 300) is halfway along the line, which runs from 72 to 288.
    canvas.layers()[0]->addGraphics({label, line}, nullptr);
    label->setLabelConnection(line->createConnectionAtPoint({180, 300}, -1), nullptr);
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    // The box is 144 x 72 points, so its text block is 2 x 1 inches and is given by formulas on
    // the shape's size. The label's block has fixed sizes without a formula, 36 / 72 = 0.5 and 18
    // / 72 = 0.25, because it does not grow with the line.
    for (const char* e : {"<FlipX>1</FlipX>", "<FlipY>1</FlipY>", "<TxtPinX F=\"Width*0.500000\">1</TxtPinX>",
                          "<TxtWidth F=\"Width*1\">2</TxtWidth>", "<TxtHeight F=\"Height*1\">1</TxtHeight>",
                          "<TxtAngle>", "<TxtWidth>0.5</TxtWidth>", "<TxtHeight>0.25</TxtHeight>"})
        EXPECT_NE(s.find(e), std::string::npos) << e << "\n" << s.substr(0, 5000);
    // The box and the line: a line's only label is the line's text, not a shape.
    EXPECT_EQ(count(s, "<TextXForm>"), 2u);
    EXPECT_EQ(count(s, "<TextXForm/>"), 0u);
    if (!zdtest::haveProgram("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "textxform.vdx";
    std::ofstream(path, std::ios::binary) << s;
    EXPECT_NE(zdtest::runCommand("vsd2raw '" + path + "' 2>&1").find("startPage"), std::string::npos);
}

// Metafiles are written as they were read (EMF as "EnhMetaFile", WMF as
// "MetaFile", neither compressed as PNG); a translucent image records its
// transparency.
TEST(VisioExport, MetafilesKeepTheirBytesAndTranslucentImagesTheirTransparency) {
    // Metafile headers are little-endian, so the lowest byte goes first whatever machine runs the
    // test. The value 108 is written as 6C 00 00 00.
    auto le32 = [](fnd::Bytes& d, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = std::uint8_t(v >> (8 * i));
    };
    // Just enough of a header is filled in for the data to be known as an EMF file; the rest stays
    // zero. The length at offset 4 equals the size of the buffer, so the header record is the
    // whole file.
    fnd::Bytes emf(108, 0);
    le32(emf, 0, 1);            // the header record
    le32(emf, 4, 108);
    le32(emf, 40, 0x464D4520);  // " EMF"
    fnd::Bytes wmf(40, 0);
    le32(wmf, 0, 0x9AC6CDD7);   // a placeable metafile
    struct Case {
        const char* label;
        fnd::Bytes data;
        const char* element;
    } cases[] = {
        {"emf", emf, "<ForeignData ForeignType=\"EnhMetaFile\">AQAAAGwAAAA"},
        {"wmf", wmf, "<ForeignData ForeignType=\"MetaFile\">183Gmg"},
    };
    for (const Case& c : cases) {
        auto portfolio = std::make_shared<ZDPortfolio>();
        if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
        auto reference = std::make_shared<ImageReference>();
        // The bytes are set as the reference's original data together with their type. They must
        // come out as they went in, so the expected text breaks off inside the Base64 data, after
        // its first characters.
        reference->setOriginalData(std::make_shared<const fnd::Bytes>(c.data), c.label, nullptr);
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
        g->setImageReference(reference, nullptr);
        portfolio->models()[0]->addGraphic(g, nullptr);
        ZDVisioXMLExportFilter writer;
        auto data = writer.dataForPortfolio(*portfolio);
        ASSERT_TRUE(data);
        const std::string s(data->begin(), data->end());
        EXPECT_NE(s.find(c.element), std::string::npos) << c.label << "\n" << s.substr(0, 3000);
        EXPECT_EQ(s.find("CompressionType"), std::string::npos) << c.label;
        EXPECT_EQ(count(s, "Type=\"Foreign\""), 1u) << c.label;
    }

    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    auto bitmap = draw::BitmapTarget::createWithPixels(8, 4, {});
    ASSERT_TRUE(bitmap);
    (*bitmap)->context().fillRect({0, 0, 8, 4}, draw::Color::calibratedRGB(0, 0, 1, 1));
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    g->setImageReference(ImageReference::referenceWithImage(*(*bitmap)->makeImage()), nullptr);
    // Visio stores how much shows through and the fill how much covers, so an opacity of 0.25 is
    // written as 1 - 0.25 = 0.75.
    g->setImageFill(g->imageFill()->fillWithImageOpacity(0.25), nullptr);
    portfolio->models()[0]->addGraphic(g, nullptr);
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    // The line break and the indentation are part of the search text, which ties the transparency
    // to the Image section. A Transparency cell elsewhere would not satisfy it, but changing the
    // writer's indentation breaks this check.
    EXPECT_NE(s.find("<Image>\n          <Transparency>0.750000</Transparency>"), std::string::npos) << s.substr(0, 4000);
    if (!zdtest::haveProgram("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "translucent.vdx";
    std::ofstream(path, std::ios::binary) << s;
    EXPECT_NE(zdtest::runCommand("vsd2raw '" + path + "' 2>&1").find("image/png"), std::string::npos);
}

namespace {

// The document without the indentation between its elements.
std::string exportPortfolio(const ZDPortfolio& portfolio) {
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(portfolio);
    if (!data) return {};
    std::string out;
    for (std::size_t i = 0; i < data->size(); ++i) {
        const char c = char((*data)[i]);
        if (c == '\n' && !out.empty() && out.back() == '>') {
            std::size_t j = i + 1;
            while (j < data->size() && (*data)[j] == ' ') ++j;
            if (j < data->size() && (*data)[j] == '<') {
                // The loop's own increment then lands on the '<', which is copied in the next
                // round.
                i = j - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}
// A page is added only if the portfolio starts without one, so callers can count on `models()[0]`.
std::shared_ptr<ZDPortfolio> onePage() {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    return portfolio;
}
// The text of the first element named so from `from` on.
std::string element(const std::string& s, const std::string& name, std::size_t from = 0) {
    const auto at = s.find("<" + name, from);
    if (at == std::string::npos) return {};
    const auto end = s.find("</" + name + ">", at);
    return end == std::string::npos ? s.substr(at, s.find('>', at) - at + 1) : s.substr(at, end - at + name.size() + 3);
}
void writeFile(const std::string& path, const std::string& s) { std::ofstream(path, std::ios::binary) << s; }

}  // namespace

// Geometry rows carry their formulas; closed outlines close once; rows
// number on across the sections of one path.
TEST(VisioExport, GeometryRowsAndTheirFormulas) {
    auto portfolio = onePage();
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    portfolio->models()[0]->addGraphic(box, nullptr);
    const std::string s = exportPortfolio(*portfolio);
    const std::string geom = element(s, "Geom");
    ASSERT_FALSE(geom.empty()) << s;
    EXPECT_NE(geom.find("<NoFill>0</NoFill><NoLine>0</NoLine>"), std::string::npos) << geom;
    EXPECT_EQ(count(s, "<Geom "), 1u);
    EXPECT_EQ(count(geom, "<MoveTo "), 1u);
    // Four sides: the last one either closes the path itself or is the closing row.
    EXPECT_EQ(count(geom, "<LineTo "), 4u) << geom;
    // One MoveTo and four LineTo rows take numbers 1 to 5. A sixth row would mean that the outline
    // had been closed twice, once by its last side and once more by a closing row.
    EXPECT_EQ(geom.find("IX=\"6\""), std::string::npos) << geom;
    // The top right corner is (Width*1, Height*1).
    EXPECT_NE(geom.find("<X F=\"Width*1.000000\">2</X><Y F=\"Height*1.000000\">1</Y>"), std::string::npos) << geom;
    EXPECT_NE(geom.find("<X F=\"Width*0.000000\">0</X><Y F=\"Height*0.000000\">0</Y>"), std::string::npos) << geom;
}

// Connector shapes tie their position to their ends; lines and other
// outline-less graphics carry Layout cells from their line style.
TEST(VisioExport, ConnectorFormulasAndLayoutCells) {
    auto portfolio = onePage();
    ZDModel& canvas = *portfolio->models()[0];
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 72, 72});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 72, 72, 72});
    canvas.addGraphic(a, nullptr);
    canvas.addGraphic(b, nullptr);
    auto connected = std::make_shared<ConnectedGraphic>();
    // The ends lie on the facing sides of the two boxes, at x = 72 + 72 = 144 and x = 300, halfway
    // down at y = 108. The tail therefore begins at 144 / 72 = 2 inches, the value looked for in
    // BeginX.
    connected->setTailPoint({144, 108}, {300, 108}, nullptr);
    connected->setTail(std::make_shared<Connection>(a, 0), nullptr);
    connected->setHead(std::make_shared<Connection>(b, 0), nullptr);
    canvas.addGraphic(connected, nullptr);
    const std::string s = exportPortfolio(*portfolio);
    for (const char* e : {"<Angle F=\"ATAN2(EndY-BeginY,EndX-BeginX)\">", "<PinX F=\"(BeginX+EndX)/2\">",
                          "<PinY F=\"(BeginY+EndY)/2\">", "<Width F=\"SQRT((EndX-BeginX)^2+(EndY-BeginY)^2)\">",
                          "<LocPinX F=\"Width*0.5\">", "<LocPinY F=\"Height*0.5\">",
                          "<GlueType>2</GlueType><ObjType>4</ObjType>", "<XForm1D><BeginX>2</BeginX>"})
        EXPECT_NE(s.find(e), std::string::npos) << e << "\n" << s.substr(0, 4000);
    EXPECT_EQ(count(s, "<Connect "), 2u);
    EXPECT_EQ(count(s, "<Layout>"), 0u) << "shaped graphics have no Layout";

    // Each entry is a piece of the Layout element with its cells side by side, so their order is
    // checked along with their values; this works because `exportPortfolio` takes out the
    // indentation. The hop type decides the two jump cells, and the line type the route style and
    // the route extension. Line types 0 and 2 share extension 1 but differ in style, and type 3
    // has extension 2.
    struct Hop {
        int hop, lineType;
        const char* cells;
    } hops[] = {
        {0, 0, "<ConLineJumpCode>4</ConLineJumpCode><ConLineJumpStyle>0</ConLineJumpStyle>"},
        {1, 0, "<ConLineJumpCode>2</ConLineJumpCode><ConLineJumpStyle>1</ConLineJumpStyle>"},
        {2, 2, "<ConLineJumpStyle>3</ConLineJumpStyle><ShapePermeableX>1</ShapePermeableX><ShapePermeableY>1</ShapePermeableY><ShapeRouteStyle>1</ShapeRouteStyle><ConFixedCode>2</ConFixedCode><ConLineRouteExt>1</ConLineRouteExt>"},
        {0, 3, "<ShapeRouteStyle>0</ShapeRouteStyle><ConFixedCode>2</ConFixedCode><ConLineRouteExt>2</ConLineRouteExt>"},
        {0, 0, "<ShapeRouteStyle>2</ShapeRouteStyle><ConFixedCode>2</ConFixedCode><ConLineRouteExt>1</ConLineRouteExt>"},
    };
    for (const Hop& h : hops) {
        auto page = onePage();
        auto line = LineGraphic::lineWithPoints({{72, 72}, {300, 72}});
        // The style is built from the line's own stroke, so everything except the hop and the line
        // type keeps its default.
        auto stroke = line->strokeStyle()->styleWithHopType(h.hop)->styleWithLineType(h.lineType);
        line->setStrokeStyle(stroke, nullptr);
        page->models()[0]->addGraphic(line, nullptr);
        const std::string out = exportPortfolio(*page);
        if (line->strokeStyle()->hopType() != h.hop) continue;  // a hop type the model does not keep
        EXPECT_NE(element(out, "Layout").find(h.cells), std::string::npos) << h.hop << "/" << h.lineType << "\n"
                                                                           << element(out, "Layout");
    }
}

// A filled shape whose text does not wrap becomes the shape without text
// and an unfilled text shape; wrapping text stays in its shape. A line's
// only label is the line's text; two labels stay shapes of their own.
TEST(VisioExport, TextSplitAndLineLabels) {
    struct Case {
        bool wrap;
        std::size_t shapes;
    } cases[] = {{true, 1}, {false, 2}};
    for (const Case& c : cases) {
        auto portfolio = onePage();
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
        box->setTextContents("Kept apart", nullptr);
        box->setTextPositionStyle(box->textPositionStyle()->styleWithAutoWrap(c.wrap), nullptr);
        portfolio->models()[0]->addGraphic(box, nullptr);
        const std::string s = exportPortfolio(*portfolio);
        EXPECT_EQ(count(s, "<Shape "), c.shapes) << c.wrap;
        // The text must appear exactly once: splitting may neither lose it nor write it into both
        // shapes.
        EXPECT_EQ(count(s, "Kept apart"), 1u) << c.wrap;
        if (c.shapes == 2) {
            // The first shape (the graphic) has no text, the second no fill and no outline.
            const auto second = s.find("<Shape ID=\"2\"");
            ASSERT_NE(second, std::string::npos);
            EXPECT_EQ(s.substr(0, second).find("<Text>"), std::string::npos);
            EXPECT_NE(s.find("<FillPattern>0</FillPattern>", second), std::string::npos);
            EXPECT_EQ(s.find("<Geom ", second), std::string::npos);
            // Other programs read the text shape too.
            if (!zdtest::haveProgram("vsd2raw")) continue;
            const std::string path = ::testing::TempDir() + "split-" + std::to_string(::getpid()) + ".vdx";
            writeFile(path, s);
            const std::string raw = zdtest::runCommand("vsd2raw '" + path + "' 2>&1");
            EXPECT_NE(raw.find("insertText (Kept apart)"), std::string::npos) << raw.substr(0, 3000);
        }
    }
    // One label merges into the line and leaves a single shape. Two labels give three, the line
    // and each label, since a shape has room for one text block.
    for (int labels : {1, 2}) {
        auto portfolio = onePage();
        ZDModel& canvas = *portfolio->models()[0];
        auto line = LineGraphic::lineWithPoints({{72, 300}, {288, 300}});
        canvas.layers()[0]->addGraphic(line, nullptr);
        for (int i = 0; i < labels; ++i) {
            auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 36, 18});
            label->setTextContents(i ? "second" : "first", nullptr);
            canvas.layers()[0]->addGraphic(label, nullptr);
            // The labels sit at x = 120 and x = 220, both on the line between 72 and 288 and far
            // enough apart to stay separate.
            label->setLabelConnection(line->createConnectionAtPoint({120.0 + 100 * i, 300}, -1), nullptr);
        }
        const std::string s = exportPortfolio(*portfolio);
        EXPECT_EQ(count(s, "<Shape "), std::size_t(labels == 1 ? 1 : 3)) << labels;
        EXPECT_EQ(count(s, "first"), 1u);
        if (labels == 1) {
            EXPECT_NE(s.find("<TextBlock>"), std::string::npos);
            EXPECT_NE(element(s, "Text").find("first"), std::string::npos);
        }
        // The loop goes on instead of skipping the test: a skip would return here and leave the
        // case with two labels unchecked.
        if (!zdtest::haveProgram("vsd2raw")) continue;
        const std::string path = ::testing::TempDir() + "labels" + std::to_string(labels) + ".vdx";
        writeFile(path, s);
        const std::string raw = zdtest::runCommand("vsd2raw '" + path + "' 2>&1");
        EXPECT_NE(raw.find("insertText (first)"), std::string::npos) << raw.substr(0, 3000);
    }
}

TEST(VisioExport, ShapeNamesCarryTheirStyleWhenShort) {
    auto portfolio = onePage();
    ZDModel& canvas = *portfolio->models()[0];
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 72, 72});
    auto line = LineGraphic::lineWithPoints({{72, 300}, {288, 300}});
    canvas.addGraphic(box, nullptr);
    canvas.addGraphic(line, nullptr);
    const std::string s = exportPortfolio(*portfolio);
    // The number after the dot is the shape's place on the page, so the box ends in 1 and the line
    // in 2. Between the shape's name and that number stands a short description of its fill or
    // stroke.
    EXPECT_NE(s.find("Name=\"Rectangle Fill.1\""), std::string::npos) << s.substr(0, 3000);
    EXPECT_NE(s.find("Name=\"Line 1 pt Line.2\""), std::string::npos) << s.substr(0, 3000);
    EXPECT_EQ(shortHumanReadableDescription(*FillStyleElement::fillWithColor(draw::Color::blackColor())->styleWithDraws(false), 0xffffff),
              "No Fill");
}

// Pattern colours of the palette write Visio's pattern number with both
// colours; a pattern Visio has no number for writes pattern 0.
TEST(VisioExport, PatternColoursBecomeVisioPatterns) {
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0), blue = draw::Color::calibratedRGB(0, 0, 1);
    // An 8 x 8 tile of opaque black with three white pixels in one corner, meant to match no
    // pattern of the palette. With black and white alone, the order of the colour channels in
    // memory makes no difference.
    std::vector<std::uint32_t> odd(64, 0xFF000000u);
    odd[0] = odd[9] = odd[1] = 0xFFFFFFFFu;
    // A row is 8 pixels of 4 bytes, hence 32 bytes. The tile is passed as plain bytes, as the
    // function takes no 32-bit values.
    auto oddImage = draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(odd.data())).value();
    // Visio's number is the palette index plus one: index 3 gives 4 and index 23 gives 24. The
    // second palette case swaps the colours, so blue (4) must now be the foreground, which shows
    // that the order of the arguments carries through. A plain colour is pattern 1.
    struct Case {
        const char* what;
        draw::Color colour;
        std::string cells;
    } cases[] = {
        {"row 3", *ZAPatternColors::patternColorAtIndex(3, red, blue),
         "<FillPattern>4</FillPattern><FillForegnd>2</FillForegnd><FillForegndTrans>0.000000</FillForegndTrans><FillBkgnd>4</FillBkgnd>"},
        {"row 23", *ZAPatternColors::patternColorAtIndex(23, blue, red), "<FillPattern>24</FillPattern><FillForegnd>4</FillForegnd>"},
        {"foreign", draw::Color::patternWithImage(oddImage), "<FillPattern>0</FillPattern>"},
        {"plain", red, "<FillPattern>1</FillPattern><FillForegnd>2</FillForegnd>"},
    };
    for (const Case& c : cases) {
        auto portfolio = onePage();
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 72, 72});
        box->setFillStyle(FillStyleElement::fillWithColor(c.colour), nullptr);
        portfolio->models()[0]->addGraphic(box, nullptr);
        const std::string s = exportPortfolio(*portfolio);
        EXPECT_NE(element(s, "Fill").find(c.cells), std::string::npos) << c.what << "\n" << element(s, "Fill");
    }
}

// A Windows bitmap Visio reads is kept as it is; others become PNG.
TEST(VisioExport, VisioFriendlyBitmapsKeepTheirBytes) {
    // Builds a 2 x 2 Windows bitmap by hand. Rows are padded to multiples of 4 bytes: 24 bits give
    // (48 + 31) / 32 * 4 = 8 bytes, 8 bits give 4. Depths up to 8 bits need a palette of 4 bytes a
    // colour, so the 8-bit file starts its pixels at 14 + 40 + 1024 = 1078, the 24-bit one at 54.
    auto bmp = [](int bits, int compression) {
        const int w = 2, h = 2, row = (w * bits + 31) / 32 * 4, colours = bits <= 8 ? 1 << bits : 0;
        const int offset = 14 + 40 + 4 * colours, size = offset + row * h;
        fnd::Bytes d(std::size_t(size), 0);
        auto put = [&](int at, std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) d[std::size_t(at + i)] = std::uint8_t(v >> (8 * i));
        };
        d[0] = 'B', d[1] = 'M';
        put(2, std::uint32_t(size), 4);
        // A reader finds the pixels through this offset, so it has to count the palette too; with
        // a wrong value palette bytes would be read as pixels.
        put(10, std::uint32_t(offset), 4);
        put(14, 40, 4);
        put(18, w, 4);
        put(22, h, 4);
        put(26, 1, 2);
        put(28, std::uint32_t(bits), 2);
        put(30, std::uint32_t(compression), 4);
        // The value 0x80 serves every depth: as a colour channel it is a middle tone, and as an
        // index it is 128, within the palette of 256 entries.
        for (int i = offset; i < size; ++i) d[std::size_t(i)] = 0x80;
        return d;
    };
    struct Case {
        const char* what;
        fnd::Bytes data;
        bool kept;
    } cases[] = {
        {"24-bit", bmp(24, 0), true},
        {"8-bit", bmp(8, 0), true},
        {"32-bit", bmp(32, 0), false},
        {"bitfields", bmp(16, 3), false},
    };
    for (const Case& c : cases) {
        auto reference = ImageReference::referenceWithData(c.data, "bmp");
        // A bitmap that cannot be decoded never reaches the writer. That is accepted for the
        // variants that would not be kept anyway, but it fails a case that expects its bytes to
        // survive.
        if (!reference.ok()) {
            EXPECT_FALSE(c.kept) << c.what << ": a kept bitmap must decode";
            continue;
        }
        EXPECT_EQ(reference.value()->isVisioFriendlyBMP(), c.kept) << c.what;
        auto portfolio = onePage();
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 72, 72});
        box->setImageReference(reference.value(), nullptr);
        portfolio->models()[0]->addGraphic(box, nullptr);
        const std::string s = exportPortfolio(*portfolio);
        if (c.kept) {
            // The file as it was: "BM" is "Qk" in Base64.
            EXPECT_NE(s.find("<ForeignData ForeignType=\"Bitmap\">Qk"), std::string::npos) << c.what;
        } else {
            EXPECT_NE(s.find("CompressionType=\"PNG\""), std::string::npos) << c.what;
        }
        // The round trip makes sense only for kept files: the reader must hand back the same
        // bitmap, still labelled as one and starting with the same bytes.
        if (!c.kept || !zdtest::haveProgram("vsd2xhtml")) continue;
        const std::string path = ::testing::TempDir() + "bitmap.vdx";
        writeFile(path, s);
        const std::string xhtml = zdtest::runCommand("vsd2xhtml '" + path + "' 2>&1");
        EXPECT_NE(xhtml.find("image/bmp;base64,Qk"), std::string::npos) << c.what << "\n" << xhtml.substr(0, 2000);
    }
}

// Face names carry the PANOSE-1 numbers of the face that draws the font.
TEST(VisioExport, FaceNamesCarryPanose) {
    const std::string panose = draw::Font::withFamily("Helvetica", 12).panose1String();
    auto portfolio = onePage();
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    box->setTextContents("Panose", nullptr);
    portfolio->models()[0]->addGraphic(box, nullptr);
    const std::string s = exportPortfolio(*portfolio);
    // Whether the numbers exist depends on the fonts installed, so without them there is nothing
    // to compare and the test is skipped.
    if (panose.empty()) GTEST_SKIP() << "the installed Helvetica face has no PANOSE numbers";
    int numbers = 0;
    // The first round counts the number at the start and each space found adds another, so nine
    // single spaces make ten numbers.
    for (std::size_t at = 0; at != std::string::npos; at = panose.find(' ', at + 1)) ++numbers;
    EXPECT_EQ(numbers, 10) << panose;
    EXPECT_NE(s.find("<FaceName ID=\"0\" Name=\"Helvetica\" Panos=\"" + panose + "\"/>"), std::string::npos)
        << element(s, "FaceNames");
    EXPECT_NE(s.find("<FontEntry ID=\"0\" Name=\"Helvetica\"/>"), std::string::npos);
    if (!zdtest::haveProgram("vsd2raw")) return;
    const std::string path = ::testing::TempDir() + "panose.vdx";
    writeFile(path, s);
    EXPECT_NE(zdtest::runCommand("vsd2raw '" + path + "' 2>&1").find("insertText (Panose)"), std::string::npos);
}

TEST(VisioExport, AnImageInsideAShapeIsWrittenWhereTheFillPlacesIt) {
    // An 8 x 4 image at its natural size in a 144 x 72 shape: scaled by an
    // (x, y) pair and moved by a fraction of its travel, or moved in points
    // as older files keep it.
    auto bitmap = draw::BitmapTarget::createWithPixels(8, 4, {});
    ASSERT_TRUE(bitmap);
    // The value begins after the tag's '>', so a formula attribute is passed over. A cell that is
    // not there gives NAN, which is near no number and so fails the comparison instead of passing
    // as 0.
    auto cell = [&](const std::string& s, const std::string& name) -> double {
        const auto at = s.find("<" + name);
        if (at == std::string::npos) return NAN;
        return std::stod(s.substr(s.find('>', at) + 1));
    };
    // The image starts centred. At 2 x 3 its size is 16 x 12, so centred it lies at ((144 - 16) /
    // 2, (72 - 12) / 2) = (64, 30). A fraction moves it by that part of half the summed sizes,
    // (144 + 16) / 2 = 80 and (72 + 12) / 2 = 42: 64 + 0.5 * 80 = 104 and 30 - 0.25 * 42 = 19.5.
    struct Case {
        bool fractional;
        draw::Point offset;
        double sx, sy;
        double x, y, w, h;  // expected, points from the shape's bottom left
    };
    for (const Case& c : {Case{true, {0.5, -0.25}, 2, 3, 104, 19.5, 16, 12}, Case{true, {0, 0}, 1, 1, 68, 34, 8, 4},
                          Case{false, {10, 5}, 2, 3, 74, 25, 16, 12}}) {
        auto portfolio = std::make_shared<ZDPortfolio>();
        if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
        auto pictured = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
        pictured->setImageReference(ImageReference::referenceWithImage(*(*bitmap)->makeImage()), nullptr);
        pictured->setImageSizing(ImageFill::Natural, nullptr);
        pictured->setComputedScale(c.sx, c.sy, nullptr);
        // The two kinds of offset have opposite vertical directions. A fraction's y is added to
        // the height above the bottom edge, while an offset in points runs downwards and is taken
        // off: (10, 5) moves the image from (64, 30) to (74, 25).
        if (c.fractional) pictured->setFractionalImageOffset(c.offset, nullptr);
        else pictured->setImageOffset(c.offset, nullptr);
        portfolio->models()[0]->addGraphic(pictured, nullptr);
        ZDVisioXMLExportFilter writer;
        auto data = writer.dataForPortfolio(*portfolio);
        ASSERT_TRUE(data);
        const std::string s(data->begin(), data->end());
        EXPECT_NEAR(cell(s, "ImgOffsetX"), c.x / 72, 1e-4) << c.offset.x;
        EXPECT_NEAR(cell(s, "ImgOffsetY"), c.y / 72, 1e-4) << c.offset.y;
        EXPECT_NEAR(cell(s, "ImgWidth"), c.w / 72, 1e-4);
        EXPECT_NEAR(cell(s, "ImgHeight"), c.h / 72, 1e-4);
    }
}

namespace {

// The cells of an element, name to (value, formula), read from the text.
std::map<std::string, std::pair<double, std::string>> cellsOf(const std::string& s, const std::string& element) {
    std::map<std::string, std::pair<double, std::string>> cells;
    const std::size_t start = s.find("<" + element + ">");
    const std::size_t end = s.find("</" + element + ">", start);
    // Both searches are checked together, since an opening tag without its closing tag has no
    // usable body either. Callers get an empty map and have to test for a cell before they read
    // it.
    if (start == std::string::npos || end == std::string::npos) return cells;
    // The closing tag must repeat the opening name, and a value may not contain another tag, so
    // just the innermost elements count as cells. The formula is optional and is an empty string
    // where the attribute is absent.
    const std::regex cell(R"re(<(\w+)(?: F="([^"]*)")?>([^<]*)</\1>)re");
    const std::string body = s.substr(start, end - start);
    for (std::sregex_iterator it(body.begin(), body.end(), cell), stop; it != stop; ++it)
        cells[(*it)[1]] = {std::atof((*it)[3].str().c_str()), (*it)[2]};
    return cells;
}

}  // namespace

// A shape's text block cells hold what their formulas work out to for the
// shape's size, so that a reader that takes the values (libvisio, our own
// import) places the text where one that evaluates the formulas does: text
// in a diamond, whose text area is smaller than the shape, and text moved
// off the centre.
TEST(VisioExport, TextBlockValuesAgreeWithTheirFormulas) {
    struct Case {
        const char* shape;
        const char* text;
        draw::Point offset;
    };
    // The diamond's text area is smaller than the shape, the second case moves the text off the
    // centre, and the third has no text at all but must still have all six cells.
    for (const Case& c : {Case{"Diamond", "Decision", {0, 0}}, Case{"Rectangle", "Moved", {0.25, -0.125}},
                          Case{"Rectangle", "", {0, 0}}}) {
        SCOPED_TRACE(std::string(c.shape) + " '" + c.text + "'");
        auto portfolio = std::make_shared<ZDPortfolio>();
        if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
        auto box = ShapedGraphic::graphicWithShapeName(c.shape, {72, 72, 144, 72});
        box->setTextContents(c.text, nullptr);
        box->setTextOffsetProportionalToGraphicCenter(c.offset, nullptr);
        portfolio->models()[0]->addGraphic(box, nullptr);
        ZDVisioXMLExportFilter writer;
        auto data = writer.dataForPortfolio(*portfolio);
        ASSERT_TRUE(data);
        const auto cells = cellsOf(std::string(data->begin(), data->end()), "TextXForm");
        const double width = 2, height = 1;  // inches
        for (const char* name : {"TxtPinX", "TxtLocPinX", "TxtPinY", "TxtLocPinY", "TxtWidth", "TxtHeight"}) {
            SCOPED_TRACE(name);
            // The cell's presence is asserted first because `at` throws for an unknown name, and
            // the exception would hide which cell was absent.
            ASSERT_EQ(cells.count(name), 1u);
            const auto& [value, formula] = cells.at(name);
            double factor = 0;
            // Searching backwards from position 0 is a test for the start of the string. The
            // prefix decides which side the factor belongs to; a formula on neither side stops the
            // test rather than being compared with the wrong one.
            const bool isWidth = formula.rfind("Width*", 0) == 0;
            ASSERT_TRUE(isWidth || formula.rfind("Height*", 0) == 0) << formula;
            factor = std::atof(formula.substr(formula.find('*') + 1).c_str());
            EXPECT_NEAR(value, factor * (isWidth ? width : height), 1e-5) << formula;
        }
        // The pin within the text block moves against the offset horizontally and with it
        // vertically, as y is turned over. For (0.25, -0.125) that is 2 * (0.5 - 0.25) = 0.5 and 1
        // * (0.5 - 0.125) = 0.375 inches.
        EXPECT_NEAR(cells.at("TxtLocPinX").first, width * (0.5 - c.offset.x), 1e-5);
        EXPECT_NEAR(cells.at("TxtLocPinY").first, height * (0.5 + c.offset.y), 1e-5);
    }
}
