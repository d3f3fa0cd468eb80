// The import driver, pages and shapes, on small hand-written documents.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "DravelShapes/Shape.h"
#include "DravelShapes/ZDLayer.h"
#include "VisioTestSupport.h"
#include "foundation/Log.h"

using namespace visiotest;

namespace {

// Builds a shape one inch on a side with its pin at (pinX, pinY) in inches. The extra text goes in
// between the transform and the geometry, so a caller can pass any whole sections there, such as
// Fill, Line, LayerMem or Text, but not loose cells.
std::string square(const std::string& id, double pinX, double pinY, const std::string& extra = "") {
    return "<Shape ID='" + id + "' Type='Shape'>" + xform(pinX, pinY, 1, 1) + extra +
           polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
}

// The width and height are put into the XML as they come, so a caller writes them as inches in
// text. What is passed as extraProps lands inside PageProps beside them, which is where the
// drawing and page scale belong. One square at (1, 1) keeps the page from being empty.
std::string pageSized(const std::string& w, const std::string& h, const std::string& extraProps = "") {
    return "<VisioDocument><Pages><Page ID='0'><PageSheet><PageProps><PageWidth>" + w + "</PageWidth><PageHeight>" + h +
           "</PageHeight>" + extraProps + "</PageProps></PageSheet><Shapes>" + square("1", 1, 1) +
           "</Shapes></Page></Pages></VisioDocument>";
}

}  // namespace

// A document without pages is well formed, so it counts as a success: no parse error, and a
// portfolio with exactly one canvas that holds nothing. The bare root element and a root with an
// empty Masters section must end the same way.
TEST(VisioDriverTest, DocumentsWithoutPagesOpenOneEmptyCanvas) {
    for (const char* xml : {"<VisioDocument/>", "<VisioDocument version='11.0'><Masters/></VisioDocument>"}) {
        auto o = importXML(xml);
        EXPECT_FALSE(o.parseError) << xml;
        ASSERT_TRUE(o.portfolio);
        ASSERT_EQ(o.portfolio->models().size(), 1u) << xml;
        EXPECT_TRUE(o.portfolio->models()[0]->graphics().empty());
    }
}

TEST(VisioDriverTest, MalformedDocumentsReportTheParserFault) {
    struct Case {
        const char* xml;
        const char* line;
    } cases[] = {
        {"<VisioDocument><Pages><Page ID='0'>", "line 1"},
        {"<VisioDocument>\n<Pages>\n</VisioDocument>", "line 3"},
        {"garbage", "line 1"},
        {"", "line"},
    };
    for (const auto& c : cases) {
        auto o = importXML(c.xml);
        // This must stop the test when no error came back, because the next check reads through
        // parseError. That check looks for a part of the description, so the parser may word the
        // rest of its message as it likes.
        ASSERT_TRUE(o.parseError) << c.xml;
        EXPECT_NE(o.parseError->localizedDescription.find(c.line), std::string::npos) << o.parseError->message();
    }
}

// The line feeds between the sections are layout and must not reach the text, while a blank that
// makes up a whole run must. The runs here are "a", " " and "b" with a line feed; joined and with
// the final line feed taken off they give "a b".
TEST(VisioDriverTest, WhitespaceIsKeptOnlyInsideText) {
    auto o = importXML(pageWith("<Shape ID='1' Type='Shape'>\n  " + xform(1, 1, 1, 1) +
                                polygonGeom({{0, 0}, {1, 0}, {1, 1}}) +
                                "<Char IX='0'/><Char IX='1'/>\n  <Text><cp IX='0'/>a<cp IX='1'/> <cp IX='0'/>b\n</Text>\n"
                                "</Shape>"));
    const auto& gs = graphicsOf(o, 0);
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_EQ(textOf(*gs[0]), "a b");  // the space between rows stays; the last line feed ends the text
}

// The same square is read twice, once with the style sheet 0 from the resource folder and once
// with a document that brings its own. The shape itself sets no line cells, so any difference in
// its stroke comes from the style sheet alone.
TEST(VisioDriverTest, ADocumentStyleSheetZeroReplacesTheBuiltInOne) {
    const std::string shape = square("1", 1, 1);
    auto builtIn = importXML(pageWith(shape));
    // pageWith returns a whole document, so its opening root tag is cut off by length and the
    // style sheets are placed in front of the pages within one root. This holds as long as
    // pageWith begins with exactly that tag, without attributes.
    auto own = importXML("<VisioDocument><StyleSheets><StyleSheet ID='0'><Line><LineWeight>0.05</LineWeight>"
                         "<LinePattern>1</LinePattern><LineColor>#00FF00</LineColor></Line><Char IX='0'/>"
                         "<Para IX='0'/></StyleSheet></StyleSheets>" +
                         pageWith(shape).substr(std::string("<VisioDocument>").size()));
    ASSERT_EQ(graphicsOf(builtIn, 0).size(), 1u);
    ASSERT_EQ(graphicsOf(own, 0).size(), 1u);
    // Line weights are inches in the file and points in the model: 0.72 points is 0.01 inch, and
    // the document's own 0.05 inch times 72 gives 3.6.
    EXPECT_NEAR(graphicsOf(builtIn, 0)[0]->strokeStyle()->lineWidth(), 0.72, 1e-9);
    EXPECT_NEAR(graphicsOf(own, 0)[0]->strokeStyle()->lineWidth(), 3.6, 1e-9);
    EXPECT_EQ(graphicsOf(own, 0)[0]->strokeStyle()->color().hexString(), draw::Color::fromRGB255(0, 255, 0).hexString());
}

// The built-in style sheet 0 is read from the resource folder, so a folder that does not exist
// makes it unavailable. A document with a shape then throws a runtime_error out of the import,
// where a malformed document would hand back a parseError instead.
TEST(VisioDriverTest, MissingStyleSheetZeroEndsTheImportWithAnError) {
    DPVisioXMLImporter::setResourceFolder("/nonexistent");
    EXPECT_THROW(DPVisioXMLImporter::portfolioFromVisioXMLData(pageWith(square("1", 1, 1)), fnd::TypeVisioXML),
                 std::runtime_error);
    // Without shapes nothing asks for it.
    EXPECT_NO_THROW(DPVisioXMLImporter::portfolioFromVisioXMLData("<VisioDocument/>", fnd::TypeVisioXML));
    // The folder is a static setting that outlives this test, so it has to be put back for the
    // tests that run after it in the same process. The checks above are EXPECT ones, which let the
    // test go on to this line even when they fail.
    DPVisioXMLImporter::setResourceFolder(ZD_VISIO_RESOURCES);
}

// Shape 2 names fill style 3, which has no fill of its own and passes on to style 2. There the
// foreground is the number 30, looked up among the document's colour entries as #102030. Style
// sheet 4 names itself, so following the names has to notice the loop in order to end.
TEST(VisioDriverTest, ColourEntriesAndStyleChainsApply) {
    const std::string doc =
        "<VisioDocument><Colors><ColorEntry IX='30' RGB='#102030'/></Colors><StyleSheets>"
        "<StyleSheet ID='2'><Fill><FillForegnd>30</FillForegnd><FillPattern>1</FillPattern></Fill></StyleSheet>"
        "<StyleSheet ID='3' FillStyle='2'/><StyleSheet ID='4' FillStyle='4'/></StyleSheets>" +
        pageWith(square("1", 1, 1, "") + "<Shape ID='2' Type='Shape' FillStyle='3'>" + xform(3, 1, 1, 1) +
                 polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>" +
                 "<Shape ID='3' Type='Shape' FillStyle='4'>" + xform(5, 1, 1, 1) +
                 polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>")
            .substr(std::string("<VisioDocument>").size());
    auto o = importXML(doc);
    const auto& gs = graphicsOf(o, 0);
    ASSERT_EQ(gs.size(), 3u);
    // Front first: shape 3 (a cycle of names ends at style sheet 0: white), 2 (through 3 to 2), 1 (default white).
    EXPECT_EQ(gs[1]->fillStyle()->color().hexString(), draw::Color::fromRGB255(0x10, 0x20, 0x30).hexString());
    // Style 4 sets no fill cells, so once its loop is cut there is nothing but style sheet 0 to
    // take a colour from. That makes shape 3 look the same as shape 1, which names no fill style.
    EXPECT_EQ(gs[0]->fillStyle()->color().hexString(), draw::Color::fromRGB255(255, 255, 255).hexString());
    EXPECT_EQ(gs[2]->fillStyle()->color().hexString(), draw::Color::fromRGB255(255, 255, 255).hexString());
}

// Pages are counted in letter sheets of 8.5 by 11 inches. 17 by 11 is two upright sheets side by
// side; 11 by 8.5 is one sheet turned on its side, with orientation 1. 17 by 22 drawn at 2 to 1
// shrinks to 8.5 by 11 and is one sheet. 10 by 10 is no whole number of sheets, so the canvas
// takes the size itself: 10 times 72 is 720 points.
TEST(VisioPageTest, PageCountsFromThePaper) {
    struct Case {
        const char* w;
        const char* h;
        const char* props;
        // An across of -1 marks the row whose canvas is not measured in pages. Such a row is
        // checked against canvasW and canvasH, which the other rows leave at 0 and never read; the
        // page counts and the orientation are not looked at for it.
        int across, down, orientation;
        double canvasW, canvasH;
    } cases[] = {
        {"17", "11", "", 2, 1, 0, 0, 0},
        {"11", "8.5", "", 1, 1, 1, 0, 0},
        {"10", "10", "", -1, -1, 0, 720, 720},
        {"17", "22", "<DrawingScale>2</DrawingScale><PageScale>1</PageScale>", 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto o = importXML(pageSized(c.w, c.h, c.props));
        ASSERT_EQ(o.portfolio->models().size(), 1u);
        const auto& m = *o.portfolio->models()[0];
        if (c.across > 0) {
            EXPECT_EQ(m.horizontalPages(), c.across) << c.w << "x" << c.h;
            EXPECT_EQ(m.verticalPages(), c.down) << c.w << "x" << c.h;
            EXPECT_EQ(m.pageOrientation(), c.orientation) << c.w << "x" << c.h;
            // The canvas holds the page.
            EXPECT_GE(m.finiteCanvasRect().size.width + 1e-6, std::atof(c.w) * 72 / (c.props[0] ? 2 : 1));
            // A row with extra properties is the one drawn at 2 to 1, so a non-empty props string
            // halves the size: 22 inches give 22 * 72 / 2 = 792 points. The canvas may be larger
            // than the page but not smaller, and the small addition forgives rounding.
            EXPECT_GE(m.finiteCanvasRect().size.height + 1e-6, std::atof(c.h) * 72 / (c.props[0] ? 2 : 1));
        } else {
            EXPECT_FALSE(m.canvasSizeIsMeasuredInPages());
            EXPECT_NEAR(m.finiteCanvasRect().size.width, c.canvasW, 1e-6);
            EXPECT_NEAR(m.finiteCanvasRect().size.height, c.canvasH, 1e-6);
        }
    }
}

// Page 1 turns into a master canvas because pages 2 and 3 name it as their background. It is made
// once although it is named twice, and it no longer counts among the ordinary canvases, which
// leaves four of the five pages there. Page 4 names an ID that no page has and page 5 names
// itself, so neither gets a shared layer.
TEST(VisioPageTest, BackgroundPagesBecomeMasterCanvasesInOrder) {
    // A null back leaves the BackPage attribute out altogether, which is different from naming a
    // page that does not exist. The ID also goes into the name, so page "1" can be recognised by
    // its title P1.
    auto page = [](const char* id, const char* back) {
        return std::string("<Page ID='") + id + "' Name='P" + id + "'" + (back ? std::string(" BackPage='") + back + "'" : "") +
               "><Shapes>" + square("1", 1, 1) + "</Shapes></Page>";
    };
    auto o = importXML("<VisioDocument><Pages>" + page("1", nullptr) + page("2", "1") + page("3", "1") +
                       page("4", "9") + page("5", "5") + "</Pages></VisioDocument>");
    const auto& p = *o.portfolio;
    ASSERT_EQ(p.masterModels().size(), 1u);
    EXPECT_EQ(p.masterModels()[0]->sheetTitle(), "P1");
    ASSERT_EQ(p.models().size(), 4u);
    std::vector<std::size_t> shared;
    for (const auto& m : p.models()) shared.push_back(m->sharedLayers().size());
    EXPECT_EQ(shared, (std::vector<std::size_t>{1, 1, 0, 0}));  // a later or own page is ignored
}

// The type passed with the data decides what is read from it: as a stencil, the masters are laid
// out on one canvas; as a drawing, the same bytes have no pages and end like any document without
// pages.
TEST(VisioPageTest, StencilMastersAreLaidOutOnTheFirstCanvas) {
    auto o = importFixture("shapes.vsx", fnd::TypeVisioXMLStencil);
    ASSERT_FALSE(o.parseError);
    ASSERT_EQ(o.portfolio->models().size(), 1u);
    const auto& m = *o.portfolio->models()[0];
    ASSERT_EQ(m.graphics().size(), 2u);
    std::vector<std::string> names;
    for (const auto& g : m.graphics()) names.push_back(g->graphicName());
    // The names are sorted before they are compared, so the test does not depend on the order in
    // which the masters are laid out.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Round", "Square"}));
    EXPECT_EQ(m.canvasSizingMode(), 2);
    EXPECT_EQ(m.horizontalPages(), 2);
    // The same file read as a drawing has no page: one empty canvas.
    auto drawing = importFixture("shapes.vsx", fnd::TypeVisioXML);
    ASSERT_EQ(drawing.portfolio->models().size(), 1u);
    EXPECT_TRUE(drawing.portfolio->models()[0]->graphics().empty());
}

// A shape is left out when its position is beyond reason, here a pin at 1e16 inches, or when every
// layer it belongs to is hidden. One layer that is not hidden is enough to show it, so "0;1" is
// kept. Layer 2 has an empty Visible cell, which does not count as hidden.
TEST(VisioShapeImportTest, SkippedShapes) {
    const std::string layers = "<PageSheet><Layer IX='0'><Visible>0</Visible></Layer><Layer IX='1'><Visible>1</Visible>"
                               "</Layer><Layer IX='2'><Visible></Visible></Layer></PageSheet>";
    struct Case {
        std::string extra;
        double pinX;
        std::size_t count;
    } cases[] = {
        {"", 1e16, 0},
        {"<LayerMem><LayerMember>0</LayerMember></LayerMem>", 1, 0},
        {"<LayerMem><LayerMember>0;7</LayerMember></LayerMem>", 1, 1},  // an unknown layer shows it
        {"<LayerMem><LayerMember>0;1</LayerMember></LayerMem>", 1, 1},
        {"<LayerMem><LayerMember>2</LayerMember></LayerMem>", 1, 1},
    };
    for (const auto& c : cases) {
        const std::string s = "<Shape ID='1' Type='Shape'>" + xform(c.pinX, 1, 1, 1) + c.extra +
                              polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
        // The outcome is a temporary that lives until the end of this statement, so the size has
        // to be read within it. A reference to the graphics kept for later would point into a
        // destroyed portfolio.
        EXPECT_EQ(graphicsOf(importXML(pageWith(s, layers)), 0).size(), c.count) << c.extra << c.pinX;
    }
}

// A shape without either name leaves the graphic's name empty; none is made up for it. The comment
// becomes the notes as plain text: the tags inside it go and the words on both sides stay joined,
// so "swings <b>in</b>" gives "swings in".
TEST(VisioShapeImportTest, AShapesNameNotesAndDataReachItsGraphic) {
    struct Case {
        const char* attributes;
        const char* misc;
        const char* name;
        const char* notes;
    } cases[] = {
        {" NameU='Wall.12' Name='Mur.12'", "", "Wall.12", ""},  // the universal name first
        {" Name='Mur.12'", "", "Mur.12", ""},
        {"", "", "", ""},
        {" NameU='Door'", "<Misc><Comment>swings <b>in</b></Comment></Misc>", "Door", "swings in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string s = std::string("<Shape ID='1' Type='Shape'") + c.attributes + ">" + xform(1, 1, 1, 1) + c.misc +
                              polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
        auto o = importXML(pageWith(s));
        ASSERT_EQ(graphicsOf(o, 0).size(), 1u);
        const Graphic& g = *graphicsOf(o, 0)[0];
        EXPECT_EQ(g.graphicName(), c.name);
        EXPECT_EQ(g.notesString(), c.notes);
    }
}

// What becomes of an outline depends on its points and also on its line and fill cells. The
// ellipse is centred at (0.5, 0.5) with axis points at (1, 0.5) and (0.5, 1), so both radii are
// 0.5 and it is recognised as a circle. The arc closed by a line is neither a polygon nor a
// library shape, so it gets a shape of its own.
TEST(VisioShapeImportTest, OutlinesBecomeLinesLibraryShapesPolygonsOrCustomShapes) {
    Shape::LibraryScope library;
    struct Case {
        std::string geom, line;
        const char* kind;  // class, or the shape name's start
    } cases[] = {
        {polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), "", "Rectangle"},
        {"<Geom><Ellipse><X>0.5</X><Y>0.5</Y><A>1</A><B>0.5</B><C>0.5</C><D>1</D></Ellipse></Geom>", "", "Circle"},
        // An open outline with a line pattern is a line; without one a (filled) custom shape.
        {"<Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>1</Y></LineTo></Geom>", "", "LineGraphic"},
        {"<Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>1</Y></LineTo></Geom>",
         "<Line><LinePattern>0</LinePattern></Line>", "visioImport-"},
        {"<Geom><NoFill>1</NoFill>" + polygonGeom({{0, 0}, {1, 0.2}, {0.7, 1}, {0.1, 0.6}}).substr(6), "", "Bezier"},
        {"<Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><ArcTo><X>1</X><Y>0</Y><A>0.3</A></ArcTo>"
         "<LineTo><X>0</X><Y>0</Y></LineTo></Geom>",
         "", "visioImport-"},
    };
    for (const auto& c : cases) {
        auto o = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) + c.line + c.geom + "</Shape>"));
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u) << c.kind;
        std::string kind = gs[0]->className();
        // A shaped graphic is judged by the name of its shape, anything else by its class name,
        // which is how "LineGraphic" can stand in the same column as "Rectangle".
        if (auto* sg = dynamic_cast<const ShapedGraphic*>(gs[0].get())) kind = sg->shape()->shapeName();
        // rfind from position 0 finds a match just at the start, so this compares beginnings. The
        // custom shapes need that, since a running number follows "visioImport-".
        EXPECT_EQ(kind.rfind(c.kind, 0), 0u) << kind << " for " << c.geom;
    }
}

TEST(VisioShapeImportTest, PolygonsDropTheClosingPoint) {
    // polygonGeom writes a whole section that opens with "<Geom>". Dropping those six characters
    // lets the test open the section itself and put a NoFill cell in front of the points.
    auto o = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) + "<Fill><FillPattern>0</FillPattern></Fill>" +
                                "<Geom><NoFill>1</NoFill>" +
                                polygonGeom({{0, 0}, {1, 0.2}, {0.7, 1}, {0.1, 0.6}}).substr(6) + "</Shape>"));
    const auto& gs = graphicsOf(o, 0);
    ASSERT_EQ(gs.size(), 1u);
    auto* bezier = dynamic_cast<const BezierShape*>(static_cast<const ShapedGraphic&>(*gs[0]).shape().get());
    ASSERT_NE(bezier, nullptr);
    ASSERT_EQ(bezier->unitPointSubpaths().size(), 1u);
    // Each corner takes three entries in the subpath, so four corners make 12. Had the repeat of
    // the first point been kept, it would be 15.
    EXPECT_EQ(bezier->unitPointSubpaths()[0].size(), 4u * 3u);  // four corners, no repeat of the first
    // With the closing point gone, the closed flag is what still tells that the last corner joins
    // the first, so the two must change together.
    EXPECT_TRUE(bezier->closedSubpaths()[0]);
}

// Both shapes have the same geometry rows but differ in pin and size, and neither of these may
// lead to a second entry in the library. The line pattern of 0 is needed: with a line to draw,
// this open outline would become a line graphic and have no shape to share.
TEST(VisioShapeImportTest, EqualCustomOutlinesShareOneShape) {
    Shape::LibraryScope library;
    // The expected names end in 1 and 2, and numbering goes on from the names already in the
    // library. Custom shapes left from an earlier import would shift them, so the library has to
    // start from the built-in shapes.
    Shape::resetShapeLibraryToBuiltInShapes();
    const std::string open = "<Line><LinePattern>0</LinePattern></Line><Geom><MoveTo><X>0</X><Y>0</Y>"
                             "</MoveTo><LineTo><X>1</X><Y>1</Y></LineTo></Geom>";
    auto o = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) + open + "</Shape><Shape ID='2' Type='Shape'>" +
                                xform(5, 2, 2, 2) + open + "</Shape>"));
    const auto& gs = graphicsOf(o, 0);
    ASSERT_EQ(gs.size(), 2u);
    auto& a = static_cast<const ShapedGraphic&>(*gs[0]);
    auto& b = static_cast<const ShapedGraphic&>(*gs[1]);
    // This compares pointers, so it asks for the very same shape object and not for two that look
    // alike.
    EXPECT_EQ(a.shape(), b.shape());
    EXPECT_EQ(a.shape()->shapeName(), "visioImport-1");
    // A later import finds the same outline among the library's shapes, and
    // numbers a new one on from the names the library already has.
    auto same = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) + open + "</Shape>"));
    EXPECT_EQ(static_cast<const ShapedGraphic&>(*graphicsOf(same, 0)[0]).shape(), a.shape());
    const std::string zigzag = "<Line><LinePattern>0</LinePattern></Line><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo>"
                               "<LineTo><X>1</X><Y>1</Y></LineTo><LineTo><X>2</X><Y>0</Y></LineTo></Geom>";
    auto other = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 1) + zigzag + "</Shape>"));
    // The second import found its outline in the library and added nothing, so 2 is the next free
    // number for the zigzag.
    EXPECT_EQ(static_cast<const ShapedGraphic&>(*graphicsOf(other, 0)[0]).shape()->shapeName(), "visioImport-2");
}

// The file gives angles in radians, counted anticlockwise with y going up, while the model counts
// the other way. 0.5235987755983 is a sixth of pi, or 30 degrees, and arrives as -30. Both sides
// of the check are brought into one turn first: -30 becomes 330, and -330 becomes 30.
TEST(VisioShapeImportTest, RotationTurnsTheOtherWay) {
    struct Case {
        const char* angle;
        double rotation;
    } cases[] = {{"0.5235987755983", -30}, {"-0.5235987755983", -330}, {"0", 0}};
    for (const auto& c : cases) {
        auto o = importXML(pageWith("<Shape ID='1' Type='Shape'>" +
                                    xform(2, 2, 2, 1, std::string("<Angle>") + c.angle + "</Angle>") +
                                    polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) + "</Shape>"));
        ASSERT_EQ(graphicsOf(o, 0).size(), 1u);
        // The model keeps rotations in 0..360.
        EXPECT_NEAR(std::fmod(graphicsOf(o, 0)[0]->rotation() + 360, 360), std::fmod(c.rotation + 360, 360), 1e-3)
            << c.angle;
    }
}

// A shape without geometry is kept just for the sake of its text, so shape 2, which has neither,
// disappears. The carrier's stroke and fill have to be switched off, because the default style
// would otherwise put a white box with a border around the note.
TEST(VisioShapeImportTest, TextOnlyShapesCarryTheirTextInvisibly) {
    auto o = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) + "<Text>Note</Text></Shape>"
                                "<Shape ID='2' Type='Shape'>" + xform(4, 2, 1, 1) + "</Shape>"));
    const auto& gs = graphicsOf(o, 0);
    ASSERT_EQ(gs.size(), 1u);  // the empty one is dropped
    EXPECT_EQ(textOf(*gs[0]), "Note");
    EXPECT_FALSE(gs[0]->strokeStyle()->draws());
    EXPECT_FALSE(gs[0]->fillStyle()->draws());
}

// The group's own rectangle is put into the group as one more graphic. Mode 1 puts it behind the
// members, mode 2 in front of them, and mode 0 leaves it out, so the circle stays alone.
TEST(VisioShapeImportTest, GroupDisplayModeOrdersItsOwnDrawing) {
    auto group = [](const char* mode) {
        return pageWith(std::string("<Shape ID='1' Type='Group'>") + xform(3, 3, 2, 2) + "<Group><DisplayMode>" + mode +
                        "</DisplayMode></Group>" + polygonGeom({{0, 0}, {2, 0}, {2, 2}, {0, 2}}) + "<Shapes>" +
                        "<Shape ID='2' Type='Shape'>" + xform(1, 1, 1, 1) +
                        "<Geom><Ellipse><X>0.5</X><Y>0.5</Y><A>1</A><B>0.5</B><C>0.5</C><D>1</D></Ellipse></Geom>"
                        "</Shape></Shapes></Shape>");
    };
    auto names = [](const DPVisioXMLImporter::Outcome& o) {
        std::vector<std::string> out;
        const auto& gs = graphicsOf(o, 0);
        // If the import did not give exactly one group, an empty list comes back. The comparison
        // then fails with readable names, and the cast below never meets a graphic that is not a
        // group.
        if (gs.size() != 1 || !gs[0]->isGroup()) return out;
        for (const auto& g : static_cast<const Group&>(*gs[0]).graphics())
            out.push_back(static_cast<const ShapedGraphic&>(*g).shape()->shapeName());
        return out;
    };
    // The group's graphics are listed front first.
    EXPECT_EQ(names(importXML(group("1"))), (std::vector<std::string>{"Circle", "Rectangle"}));
    // The circle is the member and the rectangle is the group's own drawing, so here the own
    // drawing leads the list.
    EXPECT_EQ(names(importXML(group("2"))), (std::vector<std::string>{"Rectangle", "Circle"}));
    EXPECT_EQ(names(importXML(group("0"))), (std::vector<std::string>{"Circle"}));
}

// The group's text could end up both on the group and on the rectangle drawn for it. The test
// therefore counts every text in the whole tree and compares the complete map, which catches a
// text shown twice as well as one that is lost.
TEST(VisioShapeImportTest, AGroupWithItsOwnDrawingShowsItsTextOnce) {
    Shape::LibraryScope library;
    // A group drawing its own rectangle behind one member, with text of its own.
    auto o = importXML(pageWith(std::string("<Shape ID='1' Type='Group'>") + xform(3, 3, 2, 2) +
                                "<Group><DisplayMode>2</DisplayMode></Group>" +
                                polygonGeom({{0, 0}, {2, 0}, {2, 2}, {0, 2}}) + "<Text>GRPTEXT</Text><Shapes>" +
                                "<Shape ID='2' Type='Shape'>" + xform(1, 1, 1, 1) +
                                polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "<Text>A</Text></Shape></Shapes></Shape>"));
    std::map<std::string, int> shown;
    std::vector<const Graphic*> todo;
    for (const auto& g : graphicsOf(o, 0)) todo.push_back(g.get());
    // Groups can hold groups, so this walks the tree with a list of graphics still to visit: it
    // takes one off, counts its text and adds its members if it is a group. The order of the
    // visits does not matter for a count. The pointers stay valid because the outcome owns the
    // graphics.
    while (!todo.empty()) {
        const Graphic* g = todo.back();
        todo.pop_back();
        if (!textOf(*g).empty()) ++shown[textOf(*g)];
        if (g->isGroup())
            for (const auto& m : static_cast<const Group&>(*g).graphics()) todo.push_back(m.get());
    }
    EXPECT_EQ(shown, (std::map<std::string, int>{{"A", 1}, {"GRPTEXT", 1}}));
}

// Turns in the file and in the model run opposite ways. With the group turned by 30 degrees, the
// left square ends at 330 and the right one, with 30 of its own, at 300. Flipping the group alone
// mirrors the right square's 330 to 30. With both, that 30 and the group's 330 add up to a full
// turn, so 0 is expected.
TEST(VisioShapeImportTest, MembersTurnAndFlipWithTheirGroups) {
    Shape::LibraryScope library;
    // In a 2 by 1 inch group pinned at (3, 3): a 1-inch square on the left, one
    // on the right turned by 30 degrees of its own, and a four-cornered
    // polygon in the middle.
    const std::string members =
        "<Shapes><Shape ID='2' Type='Shape'>" + xform(0.5, 0.5, 1, 1) + polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
        "</Shape><Shape ID='3' Type='Shape'>" + xform(1.5, 0.5, 1, 1, "<Angle>0.5235987755983</Angle>") +
        polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape><Shape ID='4' Type='Shape'>" + xform(1, 0.5, 1, 1) +
        "<Fill><FillPattern>0</FillPattern></Fill><Geom><NoFill>1</NoFill>" +
        polygonGeom({{0, 0}, {1, 0.2}, {0.7, 1}, {0.1, 0.6}}).substr(6) + "</Shape></Shapes>";
    struct Member {
        double rotation;
        bool flipped;
    };
    struct Case {
        const char* cells;
        // The squares show a flip as a flag on the graphic. The polygon shows it in its corner
        // points instead, so just its rotation is listed, and that is the group's.
        Member left, right;
        double polygon;        // its corners carry the flips
        draw::Point leftCentre;  // where the groups' transforms put it, on an 11-inch page
    } cases[] = {
        {"<Angle>0.5235987755983</Angle>", {330, false}, {300, false}, 330,
         {72 * (3 - 0.5 * std::cos(M_PI / 6)), 792 - 72 * (3 - 0.5 * std::sin(M_PI / 6))}},
        {"<FlipX>1</FlipX>", {0, true}, {30, true}, 0, {72 * 3.5, 792 - 72 * 3}},
        {"<Angle>0.5235987755983</Angle><FlipX>1</FlipX>", {330, true}, {0, true}, 330,
         {72 * (3 + 0.5 * std::cos(M_PI / 6)), 792 - 72 * (3 + 0.5 * std::sin(M_PI / 6))}},
    };
    // How far apart two turns are, in degrees (angles are read in single precision).
    auto apart = [](double a, double b) {
        // Plain subtraction would call 359.9999 and 0 nearly a full turn apart. The difference is
        // taken within one turn and then the shorter way round, so this pair is 0.0001 apart.
        const double d = std::fmod(std::fabs(a - b), 360);
        return std::min(d, 360 - d);
    };
    for (const auto& c : cases) {
        auto o = importXML(pageWith("<Shape ID='1' Type='Group'>" + xform(3, 3, 2, 1, c.cells) + members + "</Shape>"));
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u) << c.cells;
        ASSERT_TRUE(gs[0]->isGroup());
        const auto& ms = static_cast<const Group&>(*gs[0]).graphics();
        ASSERT_EQ(ms.size(), 3u);  // front first: polygon, right, left
        const Graphic &left = *ms[2], &right = *ms[1], &polygon = *ms[0];
        ASSERT_TRUE(dynamic_cast<const BezierShape*>(static_cast<const ShapedGraphic&>(polygon).shape().get()));
        EXPECT_NEAR(apart(left.rotation(), c.left.rotation), 0, 1e-4) << c.cells;
        EXPECT_EQ(left.flippedHorizontally(), c.left.flipped) << c.cells;
        EXPECT_NEAR(apart(right.rotation(), c.right.rotation), 0, 1e-4) << c.cells;
        EXPECT_EQ(right.flippedHorizontally(), c.right.flipped) << c.cells;
        EXPECT_NEAR(apart(polygon.rotation(), c.polygon), 0, 1e-4) << c.cells;
        // The left square's centre lies half an inch to the left of the group's pin at (3, 3).
        // Turned by 30 degrees it comes to about 2.567 inches across and 2.75 up, which on an
        // 11-inch page is the point (184.8, 594). With the flip alone it moves to the other side
        // of the pin, 3.5 inches across.
        EXPECT_NEAR(left.center().x, c.leftCentre.x, 1e-3) << c.cells;
        EXPECT_NEAR(left.center().y, c.leftCentre.y, 1e-3) << c.cells;
        EXPECT_FALSE(left.flippedVertically());
    }
}

// The path runs from 1 to 3 inches across the page and has a small arc in it. With the jump code
// the arc is a hop and not part of the route, so just the ends remain, at 72 and 216 points.
// Without the code the arc is real geometry and is flattened into at least eight further points.
TEST(VisioShapeImportTest, ConnectorsWithLineJumpsKeepTheirEnds) {
    // move, line, a jump (an arc), line.
    const std::string geom = "<Geom><NoFill>1</NoFill><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo>"
                             "<ArcTo><X>1.2</X><Y>0</Y><A>0.1</A></ArcTo><LineTo><X>2</X><Y>0</Y></LineTo></Geom>";
    const std::string hops = "<Layout><ConLineJumpCode>2</ConLineJumpCode></Layout>";
    for (bool withHops : {true, false}) {
        // The XForm1D section is what makes this shape a connector. Its transform is 2 inches wide
        // and has no height, so the import also has to cope with a height of zero.
        auto o = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 0) + (withHops ? hops : "") +
                                    "<XForm1D><BeginX>1</BeginX></XForm1D>" + geom + "</Shape>"));
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u);
        auto* line = dynamic_cast<const LineGraphic*>(gs[0].get());
        ASSERT_NE(line, nullptr) << withHops;
        if (withHops) {
            ASSERT_EQ(line->points().size(), 2u);
            EXPECT_NEAR(line->points()[0].x, 72, 1e-6);
            EXPECT_NEAR(line->points()[1].x, 216, 1e-6);
        } else {
            EXPECT_GE(line->points().size(), 2u + 8u);  // the arc flattened into its points
        }
    }
}

TEST(VisioShapeImportTest, PicturesAreDecodedOnceAndTheirTemporaryFilesRemoved) {
    // A private temporary folder for this test, to see what is left behind.
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "visiotmp-XXXXXX").string();
    // mkdtemp writes the name it chose over the X characters, so it needs the string's own buffer,
    // and tmpl holds the real folder afterwards. This has to succeed before TMPDIR is pointed at
    // the folder.
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const char* oldTmp = std::getenv("TMPDIR");
    // The value is copied because the pointer from getenv may no longer hold after setenv. From
    // here on oldTmp just tells whether the variable was set at all, which an empty copy could
    // not.
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmpl.c_str(), 1);

    // A 1 by 1 BMP, white.
    const std::string bmp = "Qk06AAAAAAAAADYAAAAoAAAAAQAAAAEAAAABABgAAAAAAAQAAAATCwAAEwsAAAAAAAAAAAAA////AA==";
    auto picture = [](const std::string& id, double x, const std::string& type, const std::string& data) {
        return "<Shape ID='" + id + "' Type='Foreign'>" + xform(x, 1, 1, 1) + "<ForeignData ForeignType='" + type +
               "'>" + data + "</ForeignData>" + polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
    };
    fnd::LogCapture log;
    // Pictures 1 and 2 hold the same data, the second with white space around it, and both must
    // read. Picture 3 is not a bitmap, picture 4 is of a kind that is not taken, and picture 5 is
    // a metafile that breaks off early.
    auto o = importXML(pageWith(picture("1", 1, "Bitmap", bmp) + picture("2", 3, "Bitmap", "\n  " + bmp + "\n") +
                                picture("3", 5, "Bitmap", "bm90IGFuIGltYWdl") + picture("4", 7, "Object", bmp) +
                                picture("5", 9, "EnhMetaFile", "AQAAAGwAAAA=")));
    const auto& gs = graphicsOf(o, 0);
    ASSERT_EQ(gs.size(), 5u);
    // Front first: 5, 4, 3 failed; 2 and 1 show the picture.
    EXPECT_TRUE(gs[4]->imageFill());
    EXPECT_TRUE(gs[3]->imageFill());
    // A picture that fails keeps its place on the canvas as a shape filled with mid grey, so the
    // five shapes still make five graphics, and the import goes on with the next one.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(gs[i]->imageFill()) << i;
        EXPECT_EQ(gs[i]->fillStyle()->color().hexString(), draw::Color::fromRGB255(128, 128, 128).hexString()) << i;
    }
    EXPECT_TRUE(o.imageReadError);
    EXPECT_TRUE(fs::is_empty(tmpl));
    // Each failure is logged as what it is: a picture that does not read, or
    // data of a kind the reader does not take (OLE objects among them).
    const char* unknownKind =
        "This file contains an object with an unknown 'ForeignType', and therefore does not fit the Visio 2003 XML "
        "format.";
    // Pictures 3 and 5 are of known kinds but do not read, which makes two of these messages;
    // picture 4 gives the one about its kind. The capture keeps counting across imports, so the
    // "Strange" picture below raises the second count from 1 to 2.
    EXPECT_EQ(log.count("An image in this file could not be parsed."), 2u);
    EXPECT_EQ(log.count(unknownKind), 1u);
    auto unknown = importXML(pageWith(picture("1", 1, "Strange", bmp)));
    EXPECT_EQ(log.count(unknownKind), 2u);

    // A file that stops inside a picture leaves nothing behind either.
    auto cut = importXML(pageWith(picture("1", 1, "Bitmap", bmp)).substr(0, 300));
    EXPECT_TRUE(cut.parseError);
    EXPECT_TRUE(fs::is_empty(tmpl));

    // A variable that was not set before has to be removed again, since an empty TMPDIR is not the
    // same as none. The folder goes last, when nothing points to it any more.
    if (oldTmp) ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(tmpl);
}

// The text can take three ways: into the shape itself when the block allows it, onto a separate
// shape grouped with the first when the block has a background, or onto a label riding on the line
// when the shape is a connector. The parts below go through them in that order.
TEST(VisioShapeImportTest, TextGoesIntoItsShapeOrOntoAShapeOverItsTextBlock) {
    const std::string square = polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    // A plain text block that fills the shape: the text is the shape's, default placement.
    auto plain = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(3, 3, 2, 1) + square + "<Text>Plain</Text></Shape>"));
    ASSERT_EQ(graphicsOf(plain, 0).size(), 1u);
    auto& p = static_cast<const ShapedGraphic&>(*graphicsOf(plain, 0)[0]);
    EXPECT_EQ(textOf(p), "Plain");
    // The default scale is what a shape has when its text simply fills it. Shapes without a text
    // block of their own should keep it, so that the text follows a later change of size.
    EXPECT_TRUE(p.textUseDefaultScale());

    // A text block below the shape, half its width: offset and scale.
    auto below = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(3, 3, 2, 1) + square +
                                    "<TextXForm><TxtPinX>1</TxtPinX><TxtPinY>-0.5</TxtPinY><TxtWidth>1</TxtWidth>"
                                    "<TxtHeight>0.5</TxtHeight><TxtLocPinX>0.5</TxtLocPinX><TxtLocPinY>0.25</TxtLocPinY>"
                                    "</TextXForm><Text>Below</Text></Shape>"));
    ASSERT_EQ(graphicsOf(below, 0).size(), 1u);
    auto& bl = static_cast<const ShapedGraphic&>(*graphicsOf(below, 0)[0]);
    EXPECT_FALSE(bl.textUseDefaultScale());
    const draw::Rect tr = bl.placedTextRect();
    EXPECT_NEAR(tr.size.width, 72, 1e-6);
    EXPECT_NEAR(tr.size.height, 36, 1e-6);
    EXPECT_NEAR(tr.center().x, 216, 1e-6);
    EXPECT_NEAR(tr.center().y, 792 - 180, 1e-6);  // half an inch below the bottom edge (3 - 0.5 - 0.5 inches up)

    // A text background or a turned block: a separate shape over the block.
    auto shaded = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(3, 3, 2, 1) + square +
                                     "<TextBlock><TextBkgnd>3</TextBkgnd></TextBlock><Text>Shaded</Text></Shape>"));
    // The text shape and the shape, joined in a group that takes the shape's place.
    ASSERT_EQ(graphicsOf(shaded, 0).size(), 1u);
    ASSERT_TRUE(graphicsOf(shaded, 0)[0]->isGroup());
    const auto& joined = static_cast<const Group&>(*graphicsOf(shaded, 0)[0]).graphics();
    // The group stands in for the one shape of the file, so the canvas still holds a single
    // graphic for it. Within the group the text shape has to be in front, or the filled square
    // would cover it.
    ASSERT_EQ(joined.size(), 2u);
    auto& sh = *joined[0];  // in front
    EXPECT_EQ(textOf(sh), "Shaded");
    EXPECT_TRUE(sh.fillStyle()->draws());
    EXPECT_EQ(sh.fillStyle()->color().hexString(), draw::Color::fromRGB255(255, 0, 0).hexString());  // index 3 - 1

    // A line's text becomes its label, centred on the text block's pin.
    auto line = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 0) +
                                   "<XForm1D><BeginX>1</BeginX></XForm1D><TextXForm><TxtPinX>0.5</TxtPinX><TxtPinY>0</TxtPinY>"
                                   "<TxtWidth>1</TxtWidth><TxtHeight>0.25</TxtHeight><TxtLocPinX>0.5</TxtLocPinX>"
                                   "<TxtLocPinY>0.125</TxtLocPinY></TextXForm>"
                                   "<Geom><NoFill>1</NoFill><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>2</X><Y>0</Y></LineTo></Geom>"
                                   "<Text>Label</Text></Shape>"));
    const auto& ls = graphicsOf(line, 0);
    ASSERT_EQ(ls.size(), 2u);
    // The two graphics are told apart by their text, since their order is not what is tested here.
    // If neither had the text "Label", the check of the label's text below would fail.
    Graphic* label = textOf(*ls[0]) == "Label" ? ls[0].get() : ls[1].get();
    Graphic* carrier = label == ls[0].get() ? ls[1].get() : ls[0].get();
    ASSERT_TRUE(carrier->isLineGraphic());
    EXPECT_EQ(textOf(*label), "Label");
    // The line starts 1 inch across the page and the block's pin is 0.5 inches along it, so the
    // centre is at 1.5 inches, or 108 points. The block's local pin is its own middle, so pin and
    // centre fall together.
    EXPECT_NEAR(label->bounds().center().x, 108, 1e-6);  // a quarter of the way along the 2-inch line
    EXPECT_NEAR(label->bounds().center().y, 792 - 144, 1e-6);
    EXPECT_NEAR(label->bounds().size.width, 72, 1e-6);
    ASSERT_TRUE(label->labelConnection());
    EXPECT_EQ(label->labelConnectionLine(), carrier);
    // It rides on the line: moved with it.
    carrier->moveBy(0, 72, nullptr);
    // y grows downwards on the canvas, so moving the line by 72 takes the label from 792 - 144 to
    // 792 - 72. The label itself was never moved; it has to follow through its connection to the
    // line.
    EXPECT_NEAR(label->bounds().center().x, 108, 1e-6);
    EXPECT_NEAR(label->bounds().center().y, 792 - 72, 1e-6);

    // A text block half an inch above the line rides on it there; one beyond
    // its end would jump more than ten points onto it and stays free.
    auto blockAt = [](const char* pinX, const char* pinY) {
        return importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 0) +
                                  "<XForm1D><BeginX>1</BeginX></XForm1D><TextXForm><TxtPinX>" + pinX +
                                  "</TxtPinX><TxtPinY>" + pinY + "</TxtPinY><TxtWidth>1</TxtWidth><TxtHeight>0.25</TxtHeight>"
                                  "<TxtLocPinX>0.5</TxtLocPinX><TxtLocPinY>0.125</TxtLocPinY></TextXForm>"
                                  "<Geom><NoFill>1</NoFill><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>2</X><Y>0</Y></LineTo></Geom>"
                                  "<Text>T</Text></Shape>"));
    };
    struct Case {
        const char* pinX;
        const char* pinY;
        bool label;
        // The first block is half an inch, or 36 points, above the line, and as a label it has to
        // stay at that distance. The second is pinned 3 inches along a line of 2 inches: 72 points
        // past its end, at 4 inches or 288 points across. It must stay exactly there, without a
        // connection.
        draw::Point centre;
    } cases[] = {{"0.5", "0.5", true, {108, 792 - 144 - 36}}, {"3", "0", false, {288, 792 - 144}}};
    for (const auto& c : cases) {
        auto o = blockAt(c.pinX, c.pinY);
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 2u);
        const Graphic* t = textOf(*gs[0]) == "T" ? gs[0].get() : gs[1].get();
        EXPECT_EQ(t->labelConnection() != nullptr, c.label) << c.pinX;
        EXPECT_NEAR(t->bounds().center().x, c.centre.x, 1e-3) << c.pinX;
        EXPECT_NEAR(t->bounds().center().y, c.centre.y, 1e-3) << c.pinX;
    }
}

// A picture takes the place of the fill and must leave the stroke alone. The two shapes differ in
// position and line pattern, so the frame can depend on nothing but the pattern: 1 draws it with
// 0.02 * 72 = 1.44 points, 0 does not.
TEST(VisioShapeImportTest, APictureKeepsTheLineItsShapeGives) {
    // A picture framed by a line (as the Visio XML writer gives an image
    // with a stroke) shows the frame; one whose line pattern is 0 shows none.
    const std::string bmp = "Qk06AAAAAAAAADYAAAAoAAAAAQAAAAEAAAABABgAAAAAAAQAAAATCwAAEwsAAAAAAAAAAAAA////AA==";
    auto picture = [&](const std::string& id, double x, int pattern) {
        return "<Shape ID='" + id + "' Type='Foreign'>" + xform(x, 1, 1, 1) + "<Line><LinePattern>" +
               std::to_string(pattern) + "</LinePattern><LineWeight>0.02</LineWeight><LineColor>0</LineColor></Line>" +
               "<ForeignData ForeignType='Bitmap'>" + bmp + "</ForeignData>" +
               polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
    };
    auto o = importXML(pageWith(picture("1", 1, 1) + picture("2", 3, 0)));
    const auto& gs = graphicsOf(o, 0);
    ASSERT_EQ(gs.size(), 2u);
    // Front first: the unframed picture, then the framed one.
    for (const auto& g : gs) ASSERT_TRUE(g->imageFill());
    ASSERT_TRUE(gs[1]->strokeStyle());
    EXPECT_TRUE(gs[1]->strokeStyle()->draws());
    EXPECT_NEAR(gs[1]->strokeStyle()->lineWidth(), 0.02 * 72, 0.01);
    // Either way of having no frame will do: no stroke style at all, or one that does not draw.
    EXPECT_TRUE(!gs[0]->strokeStyle() || !gs[0]->strokeStyle()->draws());
}

// The instances are plain shapes without picture data or geometry of their own, so everything but
// their transform has to come from the master's shape. An unreadable picture in a master must give
// the same grey shape and the same error mark as one standing directly on a page.
TEST(VisioShapeImportTest, AnInstanceShowsItsMasterShapesPicture) {
    Shape::LibraryScope library;
    // A 1 by 1 BMP, white; and text that is no picture.
    const std::string bmp = "Qk06AAAAAAAAADYAAAAoAAAAAQAAAAEAAAABABgAAAAAAAQAAAATCwAAEwsAAAAAAAAAAAAA////AA==";
    auto master = [](const std::string& id, const std::string& data) {
        return "<Master ID='" + id + "'><Shapes><Shape ID='1' Type='Foreign'>" + xform(0.5, 0.5, 1, 1) +
               "<ForeignData ForeignType='Bitmap'>" + data + "</ForeignData>" +
               polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape></Shapes></Master>";
    };
    auto instance = [](const std::string& id, double x, const std::string& masterID) {
        return "<Shape ID='" + id + "' Type='Shape' Master='" + masterID + "'>" + xform(x, 1, 1, 1) + "</Shape>";
    };
    const std::string xml = "<VisioDocument><Masters>" + master("5", bmp) + master("6", "bm90IGFuIGltYWdl") +
                            "</Masters><Pages><Page ID='0' Name='P'><Shapes>" + instance("1", 1, "5") +
                            instance("2", 3, "6") + "</Shapes></Page></Pages></VisioDocument>";
    auto o = importXML(xml);
    const auto& gs = graphicsOf(o, 0);
    ASSERT_EQ(gs.size(), 2u);
    // Front first: the instance of the unreadable picture, then the picture's.
    EXPECT_TRUE(gs[1]->imageFill());
    EXPECT_FALSE(gs[0]->imageFill());
    EXPECT_EQ(gs[0]->fillStyle()->color().hexString(), draw::Color::fromRGB255(128, 128, 128).hexString());
    EXPECT_TRUE(o.imageReadError);
}

// A page whose sheet comes before its shapes has them imported one by one as
// they end; one whose sheet comes after them (or is missing) is read whole.
// Both give the same canvas, whatever the order of the page's sections.
TEST(VisioPageTest, APageReadsAlikeWhateverTheOrderOfItsSections) {
    // The sheet holds what the import of the shapes depends on: the scale of 2 to 1 for sizes and
    // positions, and the layers, of which 0 is hidden. If shapes were taken in before these are
    // known, the result would differ, so a sheet that comes late forces the page to be read whole.
    const std::string sheet = "<PageSheet><PageProps><PageWidth>17</PageWidth><PageHeight>11</PageHeight>"
                              "<DrawingScale>2</DrawingScale><PageScale>1</PageScale></PageProps>"
                              "<RulerGrid><XGridSpacing>0.5</XGridSpacing></RulerGrid>"
                              "<Layer IX='0'><Visible>0</Visible></Layer><Layer IX='1'><Visible>1</Visible></Layer></PageSheet>";
    const std::string connector =
        "<Shape ID='4' Type='Shape'>" + xform(0, 0, 1, 1) +
        "<XForm1D><BeginX>1.5</BeginX><BeginY>1</BeginY><EndX>4</EndX><EndY>1</EndY></XForm1D>"
        "<Geom><NoFill>1</NoFill><MoveTo><X>1.5</X><Y>1</Y></MoveTo><LineTo><X>4</X><Y>1</Y></LineTo></Geom></Shape>";
    // The list mixes the kinds that could go wrong: a shape with text, one on a visible layer, one
    // on the hidden layer that has to drop out, a connector, and a polygon with text.
    const std::string shapes =
        "<Shapes>" + square("1", 1, 1, "<Text>one</Text>") + square("2", 5, 1, "<LayerMem><LayerMember>1</LayerMember></LayerMem>") +
        square("3", 3, 3, "<LayerMem><LayerMember>0</LayerMember></LayerMem>") + connector +
        "<Shape ID='5' Type='Shape'>" + xform(3, 5, 2, 1) +
        polygonGeom({{0, 0}, {2, 0}, {1.5, 1}, {0.2, 0.8}}) + "<Text>custom</Text></Shape></Shapes>";
    // The connections name shapes by ID, so they can be settled only when the connector and both
    // squares are known. In one of the orders below they come before any shape and have to be kept
    // until then.
    const std::string connects = "<Connects><Connect FromSheet='4' FromCell='BeginX' ToSheet='1' ToPart='3'/>"
                                 "<Connect FromSheet='4' FromCell='EndX' ToSheet='2' ToPart='3'/></Connects>";
    // A second list of shapes on the same page. The case that uses it expects the same result as
    // without it, so this square must not appear.
    const std::string other = "<Shapes>" + square("9", 7, 7) + "</Shapes>";
    // The sections are used for two pages, the second with the first as its background, so a
    // master canvas and an ordinary one are both built from them. The whole portfolio is returned
    // as a property list, which lets a single comparison cover shapes, connections, layers, grid
    // and page size.
    auto read = [](const std::string& sections) {
        Shape::LibraryScope library;
        auto o = importXML("<VisioDocument><Pages><Page ID='0' Name='P'>" + sections +
                           "</Page><Page ID='1' Name='Q' BackPage='0'>" + sections + "</Page></Pages></VisioDocument>");
        EXPECT_EQ(o.portfolio->masterModels().size(), 1u);
        EXPECT_FALSE(o.parseError);
        return o.portfolio ? o.portfolio->propertyListRepresentation() : fnd::Value();
    };
    // The reference comes from the order in which the sheet follows the shapes, so it is read
    // whole. The cases with the sheet in front are held against it.
    const fnd::Value whole = read(shapes + sheet + connects);
    struct Case {
        const char* order;
        std::string sections;
    } cases[] = {
        {"sheet, shapes, connections", sheet + shapes + connects},
        {"sheet, connections, shapes", sheet + connects + shapes},
        {"sheet, shapes, connections, a second list of shapes", sheet + shapes + connects + other},
        {"shapes, connections, sheet", shapes + connects + sheet},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.sections), whole) << c.order;
    // Without a sheet the page takes the defaults, read whole as before.
    auto bare = importXML(pageWith(square("1", 1, 1) + square("2", 3, 1)));
    EXPECT_EQ(graphicsOf(bare, 0).size(), 2u);
}

// A fault inside a page leaves that page out, the shapes read before it too.
TEST(VisioPageTest, APageCutShortByAFaultIsLeftOut) {
    // The empty PageSheet in front matters: with it, shapes are imported as they end, so the cut
    // page has already made two graphics when the fault comes. Those have to be dropped again.
    const std::string page1 = "<Page ID='0' Name='P'><PageSheet/><Shapes>" + square("1", 1, 1) + "</Shapes></Page>";
    // The cut page would have taken the first as its background.
    const std::string cut =
        "<Page ID='1' Name='Q' BackPage='0'><PageSheet/><Shapes>" + square("1", 1, 1) + square("2", 3, 1) + "<Shape";
    auto o = importXML("<VisioDocument><Pages>" + page1 + cut);
    ASSERT_TRUE(o.parseError);
    ASSERT_TRUE(o.portfolio);
    // Just the finished page remains. It is still an ordinary canvas and not a master, because the
    // page that named it as a background never came to its end.
    ASSERT_EQ(o.portfolio->models().size(), 1u);
    EXPECT_EQ(o.portfolio->models()[0]->sheetTitle(), "P");
    EXPECT_TRUE(o.portfolio->masterModels().empty());
}

// A page's graphics lie as if each shape's were put on the canvas in turn:
// the last shape's frontmost, a line's label in front of its line, and the
// document's identifiers given in the order the shapes come.
TEST(VisioPageTest, AShapesGraphicsLieInFrontOfTheEarlierShapes) {
    Shape::LibraryScope library;
    std::string shapes;
    for (int i = 1; i <= 4; ++i)
        shapes += "<Shape ID='" + std::to_string(i) + "' NameU='s" + std::to_string(i) + "' Type='Shape'>" +
                  xform(i * 2, 1, 1, 1) + polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
    shapes += "<Shape ID='5' NameU='line' Type='Shape'>" + xform(0, 0, 1, 1) +
              "<XForm1D><BeginX>1</BeginX><BeginY>3</BeginY><EndX>6</EndX><EndY>3</EndY></XForm1D>"
              "<Geom><NoFill>1</NoFill><MoveTo><X>1</X><Y>3</Y></MoveTo><LineTo><X>6</X><Y>3</Y></LineTo></Geom>"
              "<Text>label</Text></Shape>";
    shapes += "<Shape ID='6' NameU='s6' Type='Shape'>" + xform(3, 5, 1, 1) + polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
              "</Shape>";
    // With a sheet in front the shapes are imported as they come, without one the page is read
    // whole. The two ways have to agree on both the order and the identifiers.
    for (const std::string& sheet : {std::string("<PageSheet/>"), std::string()}) {
        auto o = importXML("<VisioDocument><Pages><Page ID='0' Name='P'>" + sheet + "<Shapes>" + shapes +
                           "</Shapes></Page></Pages></VisioDocument>");
        const auto& gs = graphicsOf(o, 0);
        std::vector<std::string> names;
        // The line and its label come from the same shape of the file, so they are told apart by
        // kind and text; the rest go by their names.
        for (const auto& g : gs) names.push_back(g->isLineGraphic() ? "line" : textOf(*g) == "label" ? "label" : g->graphicName());
        EXPECT_EQ(names, (std::vector<std::string>{"s6", "label", "line", "s4", "s3", "s2", "s1"})) << sheet;
        // The list runs from front to back and later shapes lie further in front, so the
        // identifiers have to fall all along it. This includes the label, which comes after its
        // own line.
        for (std::size_t i = 1; i < gs.size(); ++i)
            EXPECT_GT(gs[i - 1]->uniqueID(), gs[i]->uniqueID()) << sheet << " " << names[i - 1] << " over " << names[i];
    }
}

// A shape's stroke and fill are made from its own cells alone: the same after
// any other shape (shapes in a row with the same line or fill share the
// style made for the first) as imported by itself.
TEST(VisioShapeImportTest, AnImportedGraphicsDrawingIsThatOfItsFinalValues) {
    // Squares, a polygon, a custom outline, a shape with a shadow, notes and
    // magnets, one without drawing but with text, and a line: what each
    // graphic kept of its drawing is what it works out again from its values.
    const std::string shapes =
        square("1", 1, 1) +
        square("2", 3, 1, "<Fill><ShdwPattern>1</ShdwPattern></Fill><Line><LineWeight>0.1</LineWeight></Line>"
                          "<Misc><Comment>a note</Comment></Misc><Connection IX='0'><X>0.5</X><Y>0</Y></Connection>") +
        "<Shape ID='3' Type='Shape'>" + xform(5, 1, 2, 1) + polygonGeom({{0, 0}, {2, 0}, {1, 1}}) + "</Shape>" +
        "<Shape ID='4' Type='Shape'>" + xform(7, 1, 1, 1) +
        "<Geom IX='0'><MoveTo><X>0</X><Y>0</Y></MoveTo><ArcTo><X>1</X><Y>0</Y><A>0.3</A></ArcTo>"
        "<LineTo><X>0</X><Y>0</Y></LineTo></Geom></Shape>" +
        "<Shape ID='5' Type='Shape'>" + xform(9, 1, 1, 1) + "<Text>only text</Text></Shape>" +
        "<Shape ID='6' Type='Shape'>" + xform(2, 3, 1, 1) +
        "<XForm1D><BeginX>1</BeginX><BeginY>3</BeginY><EndX>4</EndX><EndY>3</EndY></XForm1D>"
        "<Geom IX='0'><NoFill>1</NoFill><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>3</X><Y>0</Y></LineTo></Geom></Shape>";
    for (const std::string& sheet : {std::string("<PageSheet/>"), std::string()}) {
        Shape::LibraryScope library;
        auto o = importXML(pageWith(shapes, sheet));
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 6u) << sheet;
        for (const auto& g : gs) {
            // The bounds are copied before resetPath throws away what the graphic had worked out,
            // so the two values are independent. A difference would mean that some value was set
            // after the drawing was kept, without the drawing being renewed.
            const draw::Rect kept = g->drawingBounds();
            g->resetPath();
            EXPECT_EQ(kept, g->drawingBounds()) << g->graphicName() << " " << sheet;
        }
    }
}

// -0.0 and 0.0 compare equal as numbers but are written differently and differ in their bits. If
// the sign came through the import, equal outlines could be saved differently or be taken for two
// shapes.
TEST(VisioShapeImportTest, NegativeZerosInAnOutlineReadAsZeros) {
    // Each outline with "-0" where the other has "0": polygons, a curve's
    // control point, an open line and a connector.
    const std::pair<const char*, const char*> geometries[] = {
        {"<MoveTo><X>-0</X><Y>-0</Y></MoveTo><LineTo><X>1</X><Y>-0</Y></LineTo><LineTo><X>1</X><Y>1</Y></LineTo>"
         "<LineTo><X>-0</X><Y>1</Y></LineTo><LineTo><X>-0</X><Y>-0</Y></LineTo>",
         "<MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo><LineTo><X>1</X><Y>1</Y></LineTo>"
         "<LineTo><X>0</X><Y>1</Y></LineTo><LineTo><X>0</X><Y>0</Y></LineTo>"},
        {"<MoveTo><X>-0</X><Y>0</Y></MoveTo><ArcTo><X>1</X><Y>-0</Y><A>-0.2</A></ArcTo><LineTo><X>-0</X><Y>0</Y></LineTo>",
         "<MoveTo><X>0</X><Y>0</Y></MoveTo><ArcTo><X>1</X><Y>0</Y><A>-0.2</A></ArcTo><LineTo><X>0</X><Y>0</Y></LineTo>"},
        {"<MoveTo><X>-0</X><Y>-0</Y></MoveTo><LineTo><X>1</X><Y>-0</Y></LineTo>",
         "<MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo>"},
    };
    // The "-0" in BeginX is in both documents of a pair, so what differs between them is just the
    // geometry rows. The flag tests the same rows as a connector's path and as a plain shape's
    // outline.
    auto shape = [](const char* rows, bool connector) {
        return std::string("<Shape ID='1' Type='Shape'>") + xform(2, 2, 1, 1) +
               (connector ? "<XForm1D><BeginX>-0</BeginX><BeginY>2</BeginY><EndX>3</EndX><EndY>2</EndY></XForm1D>" : "") +
               "<Geom IX='0'>" + rows + "</Geom></Shape>";
    };
    auto written = [](const DPVisioXMLImporter::Outcome& o) {
        std::vector<fnd::Value> out;
        for (const auto& g : graphicsOf(o, 0)) out.push_back(g->propertyListRepresentation(nullptr));
        return out;
    };
    for (const auto& [negative, positive] : geometries)
        for (bool connector : {false, true}) {
            Shape::LibraryScope library;
            // Both documents are read within the same library scope, so the arc outline read
            // second should find the shape made for the first. If the zeros were kept apart, it
            // would get a new name, and that would show in the property list.
            const auto a = importXML(pageWith(shape(negative, connector))), b = importXML(pageWith(shape(positive, connector)));
            // Two empty lists would compare equal, so the test first makes sure that something was
            // imported.
            ASSERT_FALSE(graphicsOf(a, 0).empty()) << negative;
            EXPECT_EQ(written(a), written(b)) << negative << (connector ? " (connector)" : "");
        }
}

TEST(VisioShapeImportTest, AShapesStrokeAndFillDoNotDependOnTheShapeBefore) {
    Shape::LibraryScope library;
    // The rows are ordered so that neighbours are either equal or differ in little. The first two
    // share everything, the third changes just the line weight, and the fourth changes the fill by
    // one step of blue. A style wrongly carried over from the row before would show in the row
    // that follows.
    const char* const cells[] = {
        "<Fill><FillForegnd>#ff0000</FillForegnd></Fill><Line><LineWeight>0.02</LineWeight></Line>",
        "<Fill><FillForegnd>#ff0000</FillForegnd></Fill><Line><LineWeight>0.02</LineWeight></Line>",
        "<Fill><FillForegnd>#ff0000</FillForegnd></Fill><Line><LineWeight>0.03</LineWeight></Line>",
        "<Fill><FillForegnd>#ff0001</FillForegnd></Fill><Line><LineWeight>0.03</LineWeight></Line>",
        "<Fill><FillForegnd>#ff0001</FillForegnd><FillPattern>0</FillPattern></Fill><Line><LinePattern>2</LinePattern></Line>",
        "<Fill><FillForegnd>#00ff00</FillForegnd><FillBkgnd>#0000ff</FillBkgnd><FillPattern>2</FillPattern></Fill>",
        "<Fill><FillForegnd>#00ff00</FillForegnd><FillBkgnd>#0000ff</FillBkgnd><FillPattern>26</FillPattern></Fill>",
        "<Fill><FillForegnd>#00ff00</FillForegnd><FillBkgnd>#0000ff</FillBkgnd><FillPattern>26</FillPattern></Fill>"
        "<Line><LineCap>1</LineCap><Rounding>0.1</Rounding></Line>",
        "<Line><LineColor>#336699</LineColor><LineColorTrans>0.5</LineColorTrans></Line>",
        "<Line><LineColor>#336699</LineColor><LineColorTrans>0.5</LineColorTrans></Line><Fill><ShdwPattern>1</ShdwPattern></Fill>",
        "",
    };
    auto shape = [](int id, const std::string& extra) { return square(std::to_string(id), id * 1.5, 1, extra); };
    // A missing style is turned into an empty value, so a graphic without a fill equals another
    // without one and differs from a graphic that has one.
    auto styles = [](const Graphic& g) {
        return std::make_pair(g.strokeStyle() ? g.strokeStyle()->propertyListRepresentation() : fnd::Value(),
                              g.fillStyle() ? g.fillStyle()->propertyListRepresentation() : fnd::Value());
    };
    std::string all;
    int id = 0;
    for (const char* c : cells) all += shape(++id, c);
    for (const std::string& sheet : {std::string("<PageSheet/>"), std::string()}) {
        auto together = importXML(pageWith(all, sheet));
        const auto& gs = graphicsOf(together, 0);
        ASSERT_EQ(gs.size(), std::size(cells)) << sheet;
        for (std::size_t i = 0; i < std::size(cells); ++i) {
            // The single shape gets the same ID, position and cells as in the full page; what is
            // different is that nothing comes before it. The graphics of the full page lie front
            // first, so with 11 rows the one for row 0 is at index 10.
            auto alone = importXML(pageWith(shape(static_cast<int>(i) + 1, cells[i]), sheet));
            ASSERT_EQ(graphicsOf(alone, 0).size(), 1u) << cells[i];
            // The last shape lies frontmost.
            EXPECT_EQ(styles(*gs[std::size(cells) - 1 - i]), styles(*graphicsOf(alone, 0)[0])) << cells[i];
        }
    }
}
