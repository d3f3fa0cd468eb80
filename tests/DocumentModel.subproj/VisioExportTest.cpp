// The Visio 2003 XML writer: name escaping, paper numbers, colour values,
// and whole documents read back by libvisio (vsd2raw, vsd2xhtml) and xmllint.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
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

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}
bool have(const char* program) { return !run(std::string("command -v ") + program).empty(); }
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(VisioExport, NamesAreEscapedOnce) {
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
    for (const Case& c : cases) EXPECT_EQ(ZDVisioXMLExportFilter::escapedString(c.in), c.out) << c.in;
}

TEST(VisioExport, PapersAndColours) {
    struct Paper {
        draw::Size size;
        int number;
    } papers[] = {{{612, 792}, 18}, {{612, 1008}, 5}, {{2448, 3168}, 26}, {{595.28, 841.89}, 9}, {{595, 842}, 0},
                  {{1224, 1584}, 24}, {{100, 100}, 0}};
    for (const Paper& p : papers) EXPECT_EQ(ZDVisioXMLExportFilter::paperSizeNumber(p.size), p.number) << p.size.width;
    EXPECT_EQ(ZDVisioXMLExportFilter::stringForColor(draw::Color::blackColor()), "0");
    EXPECT_EQ(ZDVisioXMLExportFilter::stringForColor(draw::Color::calibratedRGB(1, 0, 0)), "2");
    EXPECT_EQ(ZDVisioXMLExportFilter::stringForColor(draw::Color::fromRGB255(18, 52, 86)), "#123456");
    EXPECT_EQ(ZDVisioXMLExportFilter::stringForColor(std::nullopt), "0");
}

TEST(VisioExport, ADocumentOpensInLibvisio) {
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
    std::ofstream(path, std::ios::binary) << text;
    if (have("xmllint")) {
        EXPECT_EQ(run("xmllint --noout '" + path + "' 2>&1"), "");
    }
    if (!have("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string raw = run("vsd2raw '" + path + "' 2>&1");
    EXPECT_EQ(count(raw, "startPage"), 2u) << raw.substr(0, 3000);
    EXPECT_NE(raw.find("R&D é"), std::string::npos) << raw.substr(0, 3000);
    // The two spaces come back as a space and a space run.
    EXPECT_NE(raw.find("insertText (Hello )\n            insertSpace\n            insertText (world)"), std::string::npos)
        << raw.substr(0, 3000);
    EXPECT_GE(count(raw, "drawPath"), 4u) << raw.substr(0, 3000);
    const std::string xhtml = run("vsd2xhtml '" + path + "' 2>/dev/null; echo rc=$?");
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
    ASSERT_NE(second, std::string::npos);
    const std::string boldText = s.substr(first, s.find("</Text>", first) - first);
    const std::string tabbedText = s.substr(second, s.find("</Text>", second) - second);
    EXPECT_EQ(boldText, "<Text><cp IX=\"0\"/><pp IX=\"0\"/>one <cp IX=\"1\"/>two<cp IX=\"2\"/> three");
    EXPECT_EQ(tabbedText, "<Text><cp IX=\"0\"/><pp IX=\"0\"/><tp IX=\"0\"/>a\tb");
    EXPECT_NE(s.find("<Position>1.388889</Position>"), std::string::npos);
    EXPECT_NE(s.find("<Alignment>2</Alignment>"), std::string::npos);
    EXPECT_NE(s.find("<Style>1</Style>"), std::string::npos);
    EXPECT_EQ(count(s, "<Para "), 2u);
    EXPECT_EQ(count(s, "<Char "), 4u);
}

TEST(VisioExport, LibreOfficeDrawConvertsTheDrawing) {
    if (!have("soffice")) GTEST_SKIP() << "LibreOffice Draw is not installed";
    auto portfolio = std::make_shared<ZDPortfolio>();
    while (portfolio->models().size() < 2) portfolio->addModelWithUndoManager(nullptr);
    const char* words[] = {"Alpha", "Beta"};
    for (std::size_t i = 0; i < 2; ++i) {
        auto& m = portfolio->models()[i];
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({400 + 100.0 * i, 300}, nullptr);
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {50, 50, 200, 80});
        shape->textArea()->setContents(draw::AttributedString(std::string_view(words[i])), nullptr);
        m->addGraphic(shape, nullptr);
    }
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string dir = ::testing::TempDir() + "soffice-" + std::to_string(::getpid());
    const std::string path = dir + "/labels.vdx";
    run("mkdir -p '" + dir + "'");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data->data()), long(data->size()));
    // A profile of its own, and at most two minutes.
    run("cd '" + dir + "' && timeout 120 soffice -env:UserInstallation=file://" + dir +
        "/profile --headless --convert-to pdf --outdir '" + dir + "' '" + path + "' >/dev/null 2>&1");
    const std::string pdf = dir + "/labels.pdf";
    const std::string info = run("pdfinfo '" + pdf + "' 2>&1");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    const std::string words1 = run("pdftotext -f 1 -l 1 '" + pdf + "' - 2>&1");
    const std::string words2 = run("pdftotext -f 2 -l 2 '" + pdf + "' - 2>&1");
    EXPECT_NE(words1.find("Alpha"), std::string::npos) << words1;
    EXPECT_NE(words2.find("Beta"), std::string::npos) << words2;
    // Draw gives all pages of a document one size: the largest canvas's.
    const std::string sizes = run("pdfinfo -f 1 -l 2 '" + pdf + "' 2>&1");
    const auto at = sizes.find("Page    2 size:");
    ASSERT_NE(at, std::string::npos) << sizes;
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(sizes.c_str() + at, "Page    2 size: %lf x %lf", &w, &h), 2) << sizes;
    EXPECT_NEAR(w, 500, 0.5);
    EXPECT_NEAR(h, 300, 0.5);
    run("rm -rf '" + dir + "'");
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
    EXPECT_EQ(count(s, "<ForeignData ForeignType=\"Bitmap\" CompressionType=\"PNG\">iVBORw0KGgo"), 1u) << s.substr(0, 400);
    EXPECT_EQ(count(s, "<Shape "), 2u);  // the shape of the missing image is still written
    if (!have("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "images.vdx";
    std::ofstream(path, std::ios::binary) << s;
    const std::string raw = run("vsd2raw '" + path + "' 2>&1");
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
    EXPECT_NE(s.find("<EndArrow>4</EndArrow>"), std::string::npos) << s;
    EXPECT_NE(s.find("<EndArrowSize>"), std::string::npos);
    EXPECT_EQ(s.find("<BeginArrow>"), std::string::npos);  // no tail end
    const int size = ZDVisioXMLExportFilter::arrowSizeCode(head.get(), 1, 1);
    EXPECT_GE(size, 0);
    EXPECT_LE(size, 6);
    EXPECT_LE(ZDVisioXMLExportFilter::arrowSizeCode(head.get(), 1, 1), ZDVisioXMLExportFilter::arrowSizeCode(head.get(), 1, 4));
    if (!have("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "arrows.vdx";
    std::ofstream(path, std::ios::binary) << s;
    EXPECT_NE(run("vsd2raw '" + path + "' 2>&1").find("draw:marker-end-path"), std::string::npos);
}

TEST(VisioExport, WindowsRecordTheirStates) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    ZDVisioXMLExportFilter writer;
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
    EXPECT_NE(s.find("ViewCenterX=\"1\" ViewCenterY=\"0.5\""), std::string::npos) << s.substr(s.find("<Windows"));
    EXPECT_NE(s.find("<SnapSettings>54</SnapSettings>"), std::string::npos);
    // Without windows the list is empty.
    ZDVisioXMLExportFilter bare;
    auto none = bare.dataForPortfolio(*portfolio);
    EXPECT_NE(std::string(none->begin(), none->end()).find("<Windows/>"), std::string::npos);
}

TEST(VisioExport, LocksUserDataAndShadowOffsets) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    ZDModel& canvas = *portfolio->models()[0];
    auto locked = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 72, 72});
    locked->setIsLocked(true, nullptr);
    locked->setUserData(fnd::Value(fnd::Dictionary{{"Owner", fnd::Value("R&D")}, {"Count", fnd::Value(3)}}), nullptr);
    canvas.addGraphic(locked, nullptr);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 72, 72, 72});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 72, 72, 72});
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
    const std::string red = ZDVisioXMLExportFilter::stringForColor(draw::Color::calibratedRGB(1, 0, 0));
    const std::string blue = ZDVisioXMLExportFilter::stringForColor(draw::Color::calibratedRGB(0, 0, 1));
    const auto linear = base->styleWithFillType(FillStyleElement::LinearGradient)
                            ->styleWithGradientColor(draw::Color::calibratedRGB(0, 0, 1));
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
    for (const char* e : {"<ShdwPattern>1</ShdwPattern>", "<ShapeShdwType>1</ShapeShdwType>",
                          "<ShapeShdwOffsetX>0.041667", "<ShapeShdwOffsetY>-0.055556", "<LinePattern>9</LinePattern>",
                          "<Rounding>0.125000</Rounding>"})
        EXPECT_NE(s.find(e), std::string::npos) << e << "\n" << s.substr(0, 4000);

    // A circle's outline: cubic curves as NURBS rows, no straight pieces.
    auto circle = ShapedGraphic::graphicWithShapeName("Circle", {72, 72, 144, 144});
    s = write(circle);
    EXPECT_GE(count(s, "<NURBSTo "), 4u) << s.substr(0, 4000);
    EXPECT_NE(s.find("Unit=\"NURBS\" F=\"NURBS(1, 3, 0, 0, "), std::string::npos);
    EXPECT_LE(count(s, "<LineTo "), 1u);
    if (!have("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "curves.vdx";
    std::ofstream(path, std::ios::binary) << s;
    const std::string raw = run("vsd2raw '" + path + "' 2>&1");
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
    a->setMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(1), nullptr);  // the middles of the four sides
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 72, 72, 72});
    b->setMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(1), nullptr);
    auto c = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 300, 72, 72});
    c->setMagnets({}, nullptr);
    for (const auto& g : {a, b, c}) canvas.addGraphic(g, nullptr);
    const auto magnetsOfA = a->magnetLocations();
    ASSERT_EQ(magnetsOfA.size(), 4u);
    auto first = LineGraphic::lineWithPoints({magnetsOfA[1], {400, 108}});
    first->setTail(std::make_shared<Connection>(a, 2), nullptr);
    first->setHead(std::make_shared<Connection>(b, 0), nullptr);
    auto second = LineGraphic::lineWithPoints({{300, 200}, {436, 300}});
    second->setHead(std::make_shared<Connection>(c, 0), nullptr);
    canvas.addGraphic(first, nullptr);
    canvas.addGraphic(second, nullptr);
    // The magnet of b nearest to the first line's head point.
    const auto magnetsOfB = b->magnetLocations();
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
    for (const char* e : {"<X F=\"Width*0.500000\">", "<Y F=\"Height*1.000000\">", "<Type>0</Type>"})
        EXPECT_NE(s.find(e), std::string::npos) << e;
    EXPECT_NE(s.find("FromPart=\"9\" ToSheet=\"1\" ToCell=\"Connections.Row_1.X\" ToPart=\"101\""), std::string::npos) << s;
    const std::string toB = "FromPart=\"12\" ToSheet=\"2\" ToCell=\"Connections.Row_" + std::to_string(nearest) +
                            ".X\" ToPart=\"" + std::to_string(nearest + 100) + "\"";
    EXPECT_NE(s.find(toB), std::string::npos) << toB;
    EXPECT_NE(s.find("ToSheet=\"3\" ToCell=\"PinX\" ToPart=\"3\""), std::string::npos);
    if (!have("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "magnets.vdx";
    std::ofstream(path, std::ios::binary) << s;
    EXPECT_NE(run("vsd2raw '" + path + "' 2>&1").find("startPage"), std::string::npos);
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
    canvas.layers()[0]->addGraphics({label, line}, nullptr);
    label->setLabelConnection(line->createConnectionAtPoint({180, 300}, -1), nullptr);
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    for (const char* e : {"<FlipX>1</FlipX>", "<FlipY>1</FlipY>", "<TxtPinX F=\"Width*0.500000\">2</TxtPinX>",
                          "<TxtWidth F=\"Width*1\">2</TxtWidth>", "<TxtHeight F=\"Height*1\">1</TxtHeight>",
                          "<TxtAngle>", "<TxtWidth>0.5</TxtWidth>", "<TxtHeight>0.25</TxtHeight>"})
        EXPECT_NE(s.find(e), std::string::npos) << e << "\n" << s.substr(0, 5000);
    EXPECT_EQ(count(s, "<TextXForm>"), 3u) << "the two shapes and the line with one label";
    EXPECT_EQ(count(s, "<TextXForm/>"), 0u);
    if (!have("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "textxform.vdx";
    std::ofstream(path, std::ios::binary) << s;
    EXPECT_NE(run("vsd2raw '" + path + "' 2>&1").find("startPage"), std::string::npos);
}

// Metafiles are written as they were read (EMF as "EnhMetaFile", WMF as
// "MetaFile", neither compressed as PNG); a translucent image records its
// transparency.
TEST(VisioExport, MetafilesKeepTheirBytesAndTranslucentImagesTheirTransparency) {
    auto le32 = [](fnd::Bytes& d, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = std::uint8_t(v >> (8 * i));
    };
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
    g->setImageFill(g->imageFill()->fillWithImageOpacity(0.25), nullptr);
    portfolio->models()[0]->addGraphic(g, nullptr);
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string s(data->begin(), data->end());
    EXPECT_NE(s.find("<Image>\n          <Transparency>0.750000</Transparency>"), std::string::npos) << s.substr(0, 4000);
    if (!have("vsd2raw")) GTEST_SKIP() << "libvisio-tools is not installed";
    const std::string path = ::testing::TempDir() + "translucent.vdx";
    std::ofstream(path, std::ios::binary) << s;
    EXPECT_NE(run("vsd2raw '" + path + "' 2>&1").find("image/png"), std::string::npos);
}
