// The zipped XML road: packages made here with libzip are turned into Visio
// XML by the package reader and import like the same drawing written as VDX;
// damaged, cyclic and oversized packages are refused with a reason.

#include <zip.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "DravelShapes/Shape.h"
#include "VisioTestSupport.h"
#include "package/DPVisioPackageReader.h"

using namespace visiotest;

namespace {

// This text opens the Relationships element and leaves it open, so each user appends its
// relationships and then the closing tag. Left unclosed, the part would not be well-formed.
const char* const RelsHeader =
    "<?xml version='1.0' encoding='UTF-8'?><Relationships "
    "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>";
// rel() puts this prefix before a short type, so "page" becomes the full relationship type ending
// in /page. Image and theme relationships belong to another namespace, which is why the tests that
// need them write the whole element by hand.
const char* const VisioRel = "http://schemas.microsoft.com/visio/2010/relationships/";
// The leading space lets this follow a bare element name, as in "<Pages" + Main. It also binds the
// r prefix; without it, a part using r:id would have an undeclared prefix.
const char* const Main = " xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
                         "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'";

using Parts = std::map<std::string, std::string>;

// The parts as a zip archive's bytes.
std::string zipOf(const Parts& parts) {
    // The archive is built wholly in memory: an empty buffer source is opened as a zip, filled,
    // closed and then read back. No temporary file is involved, so a test can damage the returned
    // string freely.
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    // Closing the archive drops its own reference to the source. This extra reference keeps the
    // buffer alive so it can be read after zip_close, and zip_source_free below balances it.
    zip_source_keep(src);
    for (const auto& [name, data] : parts) {
        // With a last argument of 0, libzip neither copies the bytes nor frees them. It reads them
        // while closing, so the strings must stay alive and unchanged until then; the loop binds
        // references to the map's own entries for that reason, not copies.
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    // The entries are compressed and written into src here, so the size and the bytes can only be
    // fetched after this call.
    zip_close(z);
    std::string out;
    zip_source_open(src);
    // Seeking to the end and asking for the position gives the archive's length. The string is
    // sized first, since the read fills it in place, and the second seek goes back to the start.
    zip_source_seek(src, 0, SEEK_END);
    out.resize(static_cast<std::size_t>(zip_source_tell(src)));
    zip_source_seek(src, 0, SEEK_SET);
    zip_source_read(src, out.data(), out.size());
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&err);
    return out;
}

// The target is relative to the folder of the part that owns the relationships: "pages/pages.xml"
// named by visio/document.xml means visio/pages/pages.xml. Nothing is escaped, so arguments must
// not contain quotes or markup characters.
std::string rel(const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id='" + id + "' Type='" + VisioRel + type + "' Target='" + target + "'/>";
}

std::string cell(const std::string& n, double v) {
    char value[32];
    std::snprintf(value, sizeof value, "%g", v);
    return "<Cell N='" + n + "' V='" + value + "'/>";
}

// A package of one page (with a master when masterShapes is given).
Parts packageWith(const std::string& pageShapes, const std::string& connects = "", const std::string& masterShapes = "") {
    // The parts form a chain that the reader follows by relationships: the root names the
    // document, the document names the page list and the page list names page1.xml. Each link's id
    // must match in both the part and its _rels file, so a test breaks the chain by erasing or
    // replacing one entry of the returned map.
    Parts p;
    p["_rels/.rels"] = std::string(RelsHeader) + rel("rId1", "document", "visio/document.xml") + "</Relationships>";
    p["visio/document.xml"] = std::string("<VisioDocument") + Main +
                              "><Colors><ColorEntry IX='2' RGB='#FF0000'/></Colors>"
                              "<StyleSheets><StyleSheet ID='3' NameU='Red'>" +
                              cell("LineWeight", 0.02) +
                              "<Cell N='LineColor' V='2'/></StyleSheet></StyleSheets></VisioDocument>";
    // The masters relationship is written only together with the master parts below. Naming it
    // without them would leave a relationship to a part that the package lacks.
    p["visio/_rels/document.xml.rels"] = std::string(RelsHeader) + rel("rId1", "pages", "pages/pages.xml") +
                                         (masterShapes.empty() ? "" : rel("rId2", "masters", "masters/masters.xml")) +
                                         "</Relationships>";
    // The page measures 8 by 6 inches. Its Rel holds just an id, and the part's name comes from
    // looking up rId1 in pages.xml.rels.
    p["visio/pages/pages.xml"] = std::string("<Pages") + Main + "><Page ID='0' NameU='Page-1'><PageSheet>" +
                                 cell("PageWidth", 8) + cell("PageHeight", 6) +
                                 "</PageSheet><Rel r:id='rId1'/></Page></Pages>";
    p["visio/pages/_rels/pages.xml.rels"] = std::string(RelsHeader) + rel("rId1", "page", "page1.xml") + "</Relationships>";
    p["visio/pages/page1.xml"] = std::string("<PageContents") + Main + "><Shapes>" + pageShapes + "</Shapes>" +
                                 (connects.empty() ? "" : "<Connects>" + connects + "</Connects>") + "</PageContents>";
    // Instances in the tests refer to this master with Master='7'. The ID and the rId1 link must
    // stay in step with those shapes and with the _rels part written below.
    if (!masterShapes.empty()) {
        p["visio/masters/masters.xml"] = std::string("<Masters") + Main +
                                         "><Master ID='7' NameU='Box'><Rel r:id='rId1'/></Master></Masters>";
        p["visio/masters/_rels/masters.xml.rels"] =
            std::string(RelsHeader) + rel("rId1", "master", "master1.xml") + "</Relationships>";
        p["visio/masters/master1.xml"] =
            std::string("<MasterContents") + Main + "><Shapes>" + masterShapes + "</Shapes></MasterContents>";
    }
    return p;
}

// The pin sits at the centre, because LocPinX and LocPinY are half the size: x 2 with width 2
// spans 1 to 3 inches. The rows are fractions of width and height and end where they began, giving
// a closed rectangle of one MoveTo and four LineTo rows. The extra text lands directly inside the
// Shape after the geometry, so it may hold cells, sections or text.
std::string boxShape(const std::string& id, double x, double y, double w, double h, const std::string& extra = "") {
    return "<Shape ID='" + id + "' Type='Shape' LineStyle='3'>" + cell("PinX", x) + cell("PinY", y) + cell("Width", w) +
           cell("Height", h) + cell("LocPinX", w / 2) + cell("LocPinY", h / 2) +
           "<Section N='Geometry' IX='0'><Cell N='NoFill' V='0'/>"
           "<Row T='RelMoveTo' IX='1'><Cell N='X' V='0'/><Cell N='Y' V='0'/></Row>"
           "<Row T='RelLineTo' IX='2'><Cell N='X' V='1'/><Cell N='Y' V='0'/></Row>"
           "<Row T='RelLineTo' IX='3'><Cell N='X' V='1'/><Cell N='Y' V='1'/></Row>"
           "<Row T='RelLineTo' IX='4'><Cell N='X' V='0'/><Cell N='Y' V='1'/></Row>"
           "<Row T='RelLineTo' IX='5'><Cell N='X' V='0'/><Cell N='Y' V='0'/></Row></Section>" +
           extra + "</Shape>";
}

// A function that returns a value cannot use ASSERT, so a refused package is recorded with EXPECT
// and an empty outcome is returned. Callers therefore assert the number of graphics before they
// index into them.
DPVisioXMLImporter::Outcome importPackage(const Parts& parts) {
    auto xml = vsdx::visioXMLFromPackage(zipOf(parts));
    EXPECT_TRUE(xml.ok()) << (xml.ok() ? "" : xml.error().localizedDescription);
    if (!xml.ok()) return {};
    return importXML(*xml);
}

// GoogleTest builds a new fixture object for each test, so every test gets its own LibraryScope,
// which lives from before the body starts until after it ends.
class VisioPackageTest : public ::testing::Test {
protected:
    Shape::LibraryScope library;
};

}  // namespace

// The same box is written twice, with relative rows in the package and absolute inches in the VDX.
// Both go through importXML, so a difference points to the package reader's conversion and not to
// the importer.
TEST_F(VisioPackageTest, APackageAndItsVDXImportAlike) {
    const std::string text = "<Text><cp IX='0'/>Hello box</Text>";
    auto fromPackage = importPackage(packageWith(boxShape("1", 2, 3, 2, 1, text)));
    const std::string vdx =
        "<VisioDocument><Colors><ColorEntry IX='2' RGB='#FF0000'/></Colors><StyleSheets><StyleSheet ID='3' "
        "NameU='Red'><Line><LineWeight>0.02</LineWeight><LineColor>2</LineColor></Line></StyleSheet></StyleSheets>"
        "<Pages><Page ID='0' NameU='Page-1'><PageSheet><PageProps><PageWidth>8</PageWidth><PageHeight>6</PageHeight>"
        "</PageProps></PageSheet><Shapes><Shape ID='1' Type='Shape' LineStyle='3'>" +
        xform(2, 3, 2, 1) + polygonGeom({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) + text +
        "</Shape></Shapes></Page></Pages></VisioDocument>";
    auto fromVDX = importXML(vdx);
    // Each count is asserted before the element is dereferenced, so a lost shape ends the test
    // with a message rather than an index past the end.
    ASSERT_EQ(graphicsOf(fromPackage, 0).size(), 1u);
    ASSERT_EQ(graphicsOf(fromVDX, 0).size(), 1u);
    const Graphic& a = *graphicsOf(fromPackage, 0)[0];
    const Graphic& b = *graphicsOf(fromVDX, 0)[0];
    EXPECT_EQ(textOf(a), "Hello box");
    EXPECT_EQ(textOf(a), textOf(b));
    EXPECT_NEAR(a.bounds().minX(), b.bounds().minX(), 1e-3);
    EXPECT_NEAR(a.bounds().minY(), b.bounds().minY(), 1e-3);
    // Drawing units are points, 72 to the inch, so the box of 2 by 1 inches must measure 144 by
    // 72. Checking against numbers as well as against the VDX result catches an error that both
    // sides share.
    EXPECT_NEAR(a.bounds().size.width, 2 * 72, 1e-3);
    EXPECT_NEAR(a.bounds().size.height, 72, 1e-3);
    EXPECT_NEAR(fromPackage.portfolio->models()[0]->finiteCanvasRect().size.width,
                fromVDX.portfolio->models()[0]->finiteCanvasRect().size.width, 1e-3);
    // The style sheet's colour index resolves through the document's colours.
    ASSERT_TRUE(a.strokeStyle() && b.strokeStyle());
    EXPECT_EQ(a.strokeStyle()->color().hexString(), b.strokeStyle()->color().hexString());
    // Comparing with red itself matters: two imports that both ignored the colour index could
    // still agree with each other.
    EXPECT_EQ(a.strokeStyle()->color().hexString(), draw::Color::fromRGB255(255, 0, 0).hexString());
    EXPECT_NEAR(a.strokeStyle()->lineWidth(), 0.02 * 72, 1e-3);
    // Both roads keep Visio's thinnest lines visible.
    EXPECT_TRUE(a.strokeStyle()->neverThinnerThanOnePoint());
    EXPECT_TRUE(b.strokeStyle()->neverThinnerThanOnePoint());
}

// Here the reader's XML text is examined, not the imported drawing. The input uses single quotes
// and Cell elements, while the expected pieces use double quotes and VDX element names, so a piece
// can only match what the reader wrote.
TEST_F(VisioPackageTest, WritesCellsIntoTheirSectionsAndRelativeRowsInInches) {
    auto xml = vsdx::visioXMLFromPackage(zipOf(packageWith(
        boxShape("1", 2, 3, 2, 1,
                 "<Cell N='FillForegnd' V='Themed'/><Cell N='LayerMember' V='0'/>"
                 "<Section N='Character'><Row IX='0'><Cell N='Font' V='Calibri'/><Cell N='Size' V='0.25'/></Row></Section>"
                 "<Section N='Connection'><Row IX='0'><Cell N='X' V='1'/><Cell N='Y' V='0.5'/></Row></Section>"
                 "<Section N='Property'><Row N='Cost'><Cell N='Value' V='12'/><Cell N='Label' V='Cost'/></Row></Section>"),
        "<Connect FromSheet='2' FromCell='BeginX' ToSheet='1' ToCell='Connections.X1'/>")));
    ASSERT_TRUE(xml.ok()) << xml.error().localizedDescription;
    // Each piece must occur or be absent according to its flag. The relative row 3 at (1, 1) in a
    // box of 2 by 1 inches becomes a LineTo at (2, 1), and no RelLineTo may be left. The font is
    // named in the package but numbered in VDX, so the FaceName entry and the Char row must carry
    // the same number, 100000.
    struct Case {
        const char* piece;
        bool present;
    } cases[] = {
        {"<XForm><PinX>2</PinX><PinY>3</PinY><Width>2</Width><Height>1</Height>", true},
        {"<LayerMem><LayerMember>0</LayerMember></LayerMem>", true},
        {"<MoveTo IX=\"1\"><X>0</X><Y>0</Y></MoveTo>", true},
        {"<LineTo IX=\"3\"><X>2</X><Y>1</Y></LineTo>", true},
        {"RelLineTo", false},
        {"FillForegnd", false},  // a themed value is left to the style
        {"<FaceName ID=\"100000\" Name=\"Calibri\"/>", true},
        {"<Char IX=\"0\"><Font>100000</Font><Size>0.25</Size></Char>", true},
        {"<Connection IX=\"0\"><X>1</X><Y>0.5</Y></Connection>", true},
        {"<Prop NameU=\"Cost\"><Value>12</Value><Label>Cost</Label></Prop>", true},
        {"<Connect FromSheet=\"2\" FromCell=\"BeginX\" ToSheet=\"1\" ToCell=\"Connections.X1\"></Connect>", true},
        {"<PageProps><PageWidth>8</PageWidth><PageHeight>6</PageHeight></PageProps>", true},
    };
    for (const Case& c : cases) EXPECT_EQ(xml->find(c.piece) != std::string::npos, c.present) << c.piece << "\n" << *xml;
}

// The master box is 3 by 2 inches with its local pin at the centre, and the instance places that
// pin at x 4. The inherited size gives 216 by 144 points, centred on 288; a local pin that was not
// inherited would shift the centre.
TEST_F(VisioPackageTest, InstancesTakeTheirMastersCellsAndGeometry) {
    // The instance sets only its pin: size and outline come from the master.
    const std::string master = boxShape("5", 1, 1, 3, 2);
    auto o = importPackage(packageWith("<Shape ID='1' Type='Shape' Master='7'>" + cell("PinX", 4) + cell("PinY", 3) +
                                           "</Shape>",
                                       "", master));
    ASSERT_EQ(graphicsOf(o, 0).size(), 1u);
    const draw::Rect b = graphicsOf(o, 0)[0]->bounds();
    EXPECT_NEAR(b.size.width, 3 * 72, 1e-3);
    EXPECT_NEAR(b.size.height, 2 * 72, 1e-3);
    EXPECT_NEAR(b.center().x, 4 * 72, 1e-3);
}

// The page's Rel leads through its own _rels part to the media file, with "../media" resolved from
// visio/pages. The three bytes "abc" become YWJj in base64. They are not a real picture, so this
// test stops at the XML and never imports it.
TEST_F(VisioPackageTest, PicturesAreCarriedAsForeignData) {
    Parts p = packageWith("<Shape ID='1' Type='Foreign'>" + cell("PinX", 1) + cell("PinY", 1) + cell("Width", 1) +
                          cell("Height", 1) +
                          "<ForeignData ForeignType='Bitmap' CompressionType='PNG'><Rel r:id='rId9'/></ForeignData></Shape>");
    p["visio/pages/_rels/page1.xml.rels"] =
        std::string(RelsHeader) +
        "<Relationship Id='rId9' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/image' "
        "Target='../media/image1.png'/></Relationships>";
    p["visio/media/image1.png"] = "abc";
    auto xml = vsdx::visioXMLFromPackage(zipOf(p));
    ASSERT_TRUE(xml.ok()) << xml.error().localizedDescription;
    EXPECT_NE(xml->find("<ForeignData ForeignType=\"Bitmap\" CompressionType=\"PNG\">YWJj</ForeignData>"),
              std::string::npos)
        << *xml;
}

TEST_F(VisioPackageTest, DamagedCyclicAndOversizedPackagesAreRefused) {
    // Every package case starts from a copy of this map and changes one thing, so the reason
    // reported can be traced to that change.
    const Parts good = packageWith(boxShape("1", 1, 1, 1, 1));
    // The bytes are owned by the case because the packages are built in inner blocks that end
    // before the loop runs. Empty braces for limits mean the defaults, and reason is a fragment
    // looked for anywhere in the error text.
    struct Case {
        const char* name;
        std::string bytes;
        vsdx::Limits limits;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"not a zip", "<VisioDocument/>", {}, "not a zip package"});
    {
        // A zip's central directory is at its end, so cutting the archive in half removes the
        // index of its entries.
        std::string truncated = zipOf(good);
        truncated.resize(truncated.size() / 2);
        cases.push_back({"truncated", truncated, {}, "not a zip package"});
    }
    {
        Parts p = good;
        p.erase("_rels/.rels");
        cases.push_back({"no document relationship", zipOf(p), {}, "no Visio document part"});
    }
    {
        Parts p = good;
        // The target resolves within visio/pages, so the page list names itself as its own page.
        // The expected reason is the one for a repeated part: the loop is reported on the second
        // naming.
        p["visio/pages/_rels/pages.xml.rels"] = std::string(RelsHeader) + rel("rId1", "page", "pages.xml") + "</Relationships>";
        cases.push_back({"a page list naming itself", zipOf(p), {}, "named more than once"});
    }
    {
        Parts p = good;
        // Both pages use rId1 and so lead to page1.xml. There is no cycle here, yet a part reached
        // twice gets the same refusal.
        p["visio/pages/pages.xml"] = std::string("<Pages") + Main +
                                     "><Page ID='0'><Rel r:id='rId1'/></Page><Page ID='1'><Rel r:id='rId1'/></Page></Pages>";
        cases.push_back({"two pages on one part", zipOf(p), {}, "named more than once"});
    }
    {
        Parts p = good;
        // The relationship in pages.xml.rels stays, so the package still promises a part that is
        // not in the archive.
        p.erase("visio/pages/page1.xml");
        cases.push_back({"a missing page part", zipOf(p), {}, "is missing"});
    }
    {
        Parts p = good;
        p["visio/pages/page1.xml"] = "<PageContents><Shapes>";
        cases.push_back({"a page that is not well-formed", zipOf(p), {}, "not well-formed"});
    }
    {
        Parts p = good;
        // This part is well-formed and in the right namespace; only its root element is wrong.
        // That separates this refusal from the one for broken XML above.
        p["visio/pages/page1.xml"] = std::string("<Pages") + Main + "/>";
        cases.push_back({"a page part of the wrong kind", zipOf(p), {}, "is not a PageContents part"});
    }
    {
        // Even the root relationships part is longer than 200 bytes, since its header and single
        // relationship come to about 260. The archive is otherwise the good one, so only the limit
        // can cause the refusal.
        vsdx::Limits small;
        small.maxPartSize = 200;
        cases.push_back({"a part over the size limit", zipOf(good), small, "larger than an import reads"});
    }
    {
        Parts p = good;
        // The page holds 1,048,576 spaces, is well-formed and has the right root. Both limits give
        // the same message, so the case name is what tells size from ratio when one fails.
        p["visio/pages/page1.xml"] = std::string("<PageContents") + Main + "><Shapes>" + std::string(1 << 20, ' ') +
                                     "</Shapes></PageContents>";
        vsdx::Limits ratio;
        ratio.maxRatio = 50;  // a megabyte of spaces deflates far below a fiftieth
        cases.push_back({"a part expanding past the ratio", zipOf(p), ratio, "larger than an import reads"});
    }
    for (const Case& c : cases) {
        auto xml = vsdx::visioXMLFromPackage(c.bytes, c.limits);
        // The error may only be read when there is no value, so this check has to come before the
        // next one. Being an ASSERT, it also ends the loop at the first package that is wrongly
        // accepted.
        ASSERT_FALSE(xml.ok()) << c.name;
        EXPECT_NE(xml.error().localizedDescription.find(c.reason), std::string::npos)
            << c.name << ": " << xml.error().localizedDescription;
    }
}

TEST_F(VisioPackageTest, APartSectionTakesItsOtherCellsFromItsStyle) {
    // The shape sets only its line colour; its style sheet "Red" (ID 3) has the weight.
    auto xml = vsdx::visioXMLFromPackage(zipOf(packageWith(boxShape("1", 2, 3, 2, 1, "<Cell N='LineColor' V='#00FF00'/>"))));
    ASSERT_TRUE(xml.ok()) << xml.error().localizedDescription;
    // Searching from the shape's own position keeps a Line element ahead of it, such as a style
    // sheet's, from satisfying the checks. Only the text between the shape's Line tags is then
    // examined.
    const std::size_t shape = xml->find("<Shape ID=\"1\"");
    ASSERT_NE(shape, std::string::npos);
    const std::string line = xml->substr(xml->find("<Line>", shape), xml->find("</Line>", shape) - xml->find("<Line>", shape));
    EXPECT_NE(line.find("<LineColor>#00FF00</LineColor>"), std::string::npos) << line;
    EXPECT_NE(line.find("<LineWeight>0.02</LineWeight>"), std::string::npos) << line;
    // Importing the same XML shows that the merged section also reaches the graphic: a width of
    // 0.02 × 72 = 1.44 points from the style and green from the shape.
    auto o = importXML(*xml);
    ASSERT_EQ(graphicsOf(o, 0).size(), 1u);
    EXPECT_NEAR(graphicsOf(o, 0)[0]->strokeStyle()->lineWidth(), 0.02 * 72, 1e-3);
    EXPECT_EQ(graphicsOf(o, 0)[0]->strokeStyle()->color().hexString(), draw::Color::fromRGB255(0, 255, 0).hexString());
}

namespace {

// A theme with its colour scheme and two variation schemes.
std::string themePart() {
    // Each slot holds a distinct colour, so a match tells which slot was read. The light colour is
    // FEFFFF and not pure white, so finding it cannot be the result of a plain white default.
    auto srgb = [](const char* v) { return std::string("<a:srgbClr val='") + v + "'/>"; };
    std::string scheme = "<a:clrScheme name='T'><a:dk1>" + srgb("000000") + "</a:dk1><a:lt1>" + srgb("FEFFFF") +
                         "</a:lt1><a:dk2>" + srgb("44546A") + "</a:dk2><a:lt2>" + srgb("E7E6E6") + "</a:lt2>";
    const char* accents[] = {"5B9BD5", "ED7D31", "A5A5A5", "FFC000", "4672C4", "70AD47"};
    for (int i = 0; i < 6; ++i)
        scheme += "<a:accent" + std::to_string(i + 1) + ">" + srgb(accents[i]) + "</a:accent" + std::to_string(i + 1) + ">";
    scheme += "<a:extLst><a:ext uri='{DDD2D869-C2EF-471E-B8FA-914AFA308C9F}'><vt:variationClrSchemeLst "
              "xmlns:vt='http://schemas.microsoft.com/office/visio/2012/theme'>";
    // The two variation schemes differ only in their first colour, 112233 against 445566, and the
    // other six are 999999. Colour 1 therefore shows which scheme was chosen, and 999999 would
    // reveal a wrong position within it.
    for (const char* first : {"112233", "445566"}) {
        scheme += "<vt:variationClrScheme>";
        for (int i = 1; i <= 7; ++i)
            scheme += "<vt:varColor" + std::to_string(i) + ">" + srgb(i == 1 ? first : "999999") + "</vt:varColor" +
                      std::to_string(i) + ">";
        scheme += "</vt:variationClrScheme>";
    }
    scheme += "</vt:variationClrSchemeLst></a:ext></a:extLst></a:clrScheme>";
    return "<?xml version='1.0'?><a:theme xmlns:a='http://schemas.openxmlformats.org/drawingml/2006/main' name='T'>"
           "<a:themeElements>" + scheme + "</a:themeElements></a:theme>";
}

}  // namespace

TEST_F(VisioPackageTest, ThemedColoursComeFromTheTheme) {
    // Both cells hold the word Themed where a colour would be, so a colour in the output has to
    // come from the quick-style index and the theme.
    const std::string themed = "<Cell N='FillForegnd' V='Themed' F='THEMEVAL()'/><Cell N='LineColor' V='Themed' F='Inh'/>";
    // As the cases show, index 0 is the dark colour, 1 the light one and 2 onward the accents, so
    // 5 is accent 4, FFC000. Index 100 is the first variation colour. An index that names nothing,
    // such as 42, must leave the fill to its default, just as a missing quick style does.
    struct Case {
        const char* name;
        std::string quickStyle;  // the shape's quick-style cells
        const char* variation;   // the page's VariationColorIndex, or null
        const char* fill;        // expected, or null for the default
        const char* line;
    } cases[] = {
        {"accent 4 and dark", "<Cell N='QuickStyleFillColor' V='5'/><Cell N='QuickStyleLineColor' V='0'/>", nullptr,
         "#FFC000", "#000000"},
        {"light and accent 1", "<Cell N='QuickStyleFillColor' V='1'/><Cell N='QuickStyleLineColor' V='2'/>", nullptr,
         "#FEFFFF", "#5B9BD5"},
        {"variation colour 1 of the first scheme", "<Cell N='QuickStyleFillColor' V='100'/>", nullptr, "#112233", nullptr},
        {"variation colour 1 of the page's scheme", "<Cell N='QuickStyleFillColor' V='100'/>", "1", "#445566", nullptr},
        {"an index outside the theme", "<Cell N='QuickStyleFillColor' V='42'/>", nullptr, nullptr, nullptr},
        {"no quick style", "", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Parts p = packageWith(boxShape("1", 2, 3, 2, 1, themed + c.quickStyle));
        p["visio/theme/theme1.xml"] = themePart();
        // The theme is reachable only through the document's relationships, so its entry is
        // inserted before the closing tag. Adding the part alone would leave it unconnected.
        std::string& rels = p["visio/_rels/document.xml.rels"];
        rels.insert(rels.find("</Relationships>"),
                    "<Relationship Id='rId9' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                    "theme' Target='theme/theme1.xml'/>");
        // The page's index counts from zero: 1 selects the second scheme and so 445566. Without
        // the cell, the same quick-style index gives 112233 from the first.
        if (c.variation) {
            std::string& pages = p["visio/pages/pages.xml"];
            pages.insert(pages.find("</PageSheet>"), std::string("<Cell N='VariationColorIndex' V='") + c.variation + "'/>");
        }
        auto xml = vsdx::visioXMLFromPackage(zipOf(p));
        ASSERT_TRUE(xml.ok()) << c.name;
        const std::size_t shape = xml->find("<Shape ID=\"1\"");
        ASSERT_NE(shape, std::string::npos) << c.name;
        const std::string rest = xml->substr(shape);
        // With no colour expected, the search text is just the opening tag, so the check demands
        // that the shape has no themed fill element at all. With one expected, the tag must be
        // followed at once by that colour.
        EXPECT_EQ(rest.find(std::string("<FillForegnd F=\"THEMEVAL()\">") + (c.fill ? c.fill : "")) != std::string::npos,
                  c.fill != nullptr)
            << c.name << "\n" << rest;
        if (c.line) {
            EXPECT_NE(rest.find(std::string(">") + c.line + "</LineColor>"), std::string::npos) << c.name;
        }
        // The drawing reads whatever the theme gives.
        auto o = importXML(*xml);
        ASSERT_EQ(graphicsOf(o, 0).size(), 1u) << c.name;
        // The expected string is split into pairs of hex digits after the #, so #FFC000 gives 255,
        // 192 and 0. The comparison runs only when the graphic has a fill style; the XML check
        // above applies in either case.
        if (c.fill && graphicsOf(o, 0)[0]->fillStyle()) {
            EXPECT_EQ(graphicsOf(o, 0)[0]->fillStyle()->color().hexString(),
                      draw::Color::fromRGB255(std::stoi(std::string(c.fill).substr(1, 2), nullptr, 16),
                                              std::stoi(std::string(c.fill).substr(3, 2), nullptr, 16),
                                              std::stoi(std::string(c.fill).substr(5, 2), nullptr, 16))
                          .hexString())
                << c.name;
        }
    }
}

// The expected colour comes from a real drawing, which checks the reader against a theme that
// themePart did not write. Without the shared fixtures the test is skipped and does not fail.
TEST_F(VisioPackageTest, AThemedFixtureTakesItsVariationColour) {
    const std::string path = std::string(ZD_SHARED_FIXTURES) + "/visio/qs-box.vsdx";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) GTEST_SKIP() << "no shared fixtures";
    std::string bytes;
    char buffer[65536];
    // The loop appends just the n bytes that each read delivered and stops at a read of zero, so a
    // file larger than the 64 KB buffer, or an empty one, is handled the same way.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    auto xml = vsdx::visioXMLFromPackage(bytes);
    ASSERT_TRUE(xml.ok()) << xml.error().localizedDescription;
    // Quick-style fill colour 106: the seventh colour of the first variation
    // scheme, as libvisio's vsd2raw gives it (#fec000).
    EXPECT_NE(xml->find("#FEC000</FillForegnd>"), std::string::npos);
}

// Each colour is looked for anywhere in the XML. The test thus proves that all seven come out as
// fills, but not which box has which.
TEST_F(VisioPackageTest, QuickStyleColoursFrom200NameTheVariationColoursToo) {
    const std::string path = std::string(ZD_SHARED_FIXTURES) + "/visio/color-boxes.vsdx";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) GTEST_SKIP() << "no shared fixtures";
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    auto xml = vsdx::visioXMLFromPackage(bytes);
    ASSERT_TRUE(xml.ok()) << xml.error().localizedDescription;
    // Seven boxes with quick-style fill colours 200 to 206: the variation's
    // seven colours, as libvisio fills them.
    for (const char* fill : {"#5B9BD5", "#759FCC", "#41719C", "#BDD0E9", "#ED7D31", "#70AD47", "#FEC000"})
        EXPECT_NE(xml->find(std::string(fill) + "</FillForegnd>"), std::string::npos) << fill;
}

namespace {

// The master's rectangle in absolute rows (inches of a 4 × 2 shape), as VDX
// writes a whole section; rows is IX to (x, y), in IX order, -1 leaves a row out.
std::string vdxShapeWithRows(const std::vector<std::pair<double, double>>& rows) {
    // Rows are numbered consecutively from 1 and the first is the MoveTo. A list of four points
    // therefore gives rows 1 to 4 without a gap, which is how the expected shape for a deleted row
    // is written.
    std::string g = "<Geom IX='0'><NoFill>0</NoFill>";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const char* row = i == 0 ? "MoveTo" : "LineTo";
        g += std::string("<") + row + " IX='" + std::to_string(i + 1) + "'><X>" + std::to_string(rows[i].first) +
             "</X><Y>" + std::to_string(rows[i].second) + "</Y></" + row + ">";
    }
    g += "</Geom>";
    // Page size, pin and line style repeat those of the package built by the test below, so the
    // two drawings should differ in nothing but how their geometry is stated.
    return "<VisioDocument><StyleSheets><StyleSheet ID='3' NameU='Red'><Line><LineWeight>0.02</LineWeight></Line>"
           "</StyleSheet></StyleSheets><Pages><Page ID='0' NameU='Page-1'><PageSheet><PageProps><PageWidth>8</PageWidth>"
           "<PageHeight>6</PageHeight></PageProps></PageSheet><Shapes><Shape ID='1' Type='Shape' LineStyle='3'>" +
           xform(4, 3, 4, 2) + g + "</Shape></Shapes></Page></Pages></VisioDocument>";
}

// The graphic's data as "key=value, ..." in key order.
std::string userDataOf(const Graphic& g) {
    // Data that is not a dictionary gives the same empty string as an empty dictionary, so a test
    // expecting "" accepts either. A value that is not a string shows up as "?" instead of being
    // dropped.
    std::string out;
    if (!g.userData().isDictionary()) return out;
    for (const auto& [k, v] : g.userData().dictionaryValue())
        out += (out.empty() ? "" : ", ") + k + "=" + (v.isString() ? v.stringValue() : std::string("?"));
    return out;
}

// For a shaped graphic this is the name of its shape, such as Rectangle, and for other graphics
// the class name. The tests use it to see whether an outline was recognised as a known shape or
// kept as an imported one.
std::string kindOf(const Graphic& g) {
    if (auto* sg = dynamic_cast<const ShapedGraphic*>(&g)) return sg->shape()->shapeName();
    return g.className();
}

// Only the point where each element ends is kept: the third point of a curve, whose first two are
// control points, and the only point of a move or line. Closing elements add no point of their
// own.
std::vector<draw::Point> outlineOf(const Graphic& g) {
    std::vector<draw::Point> out;
    const draw::BezierPath path = g.solidPath();
    for (const auto& e : path.elements())
        if (e.type != draw::PathElementType::ClosePath) out.push_back(e.points[e.type == draw::PathElementType::CurveTo ? 2 : 0]);
    return out;
}

}  // namespace

// An instance lists only the rows and cells of its master's geometry that it
// changes: the rest come from the master shape, so it imports as the whole
// section would. The master: a rectangle (MoveTo and four LineTo rows).
TEST_F(VisioPackageTest, InstancesOverridingSomeGeometryRowsKeepTheMastersOthers) {
    // The master is 3 by 2 inches but the instance is 4 by 2. Inherited relative rows must be
    // scaled by the instance's size: X 1 has to become 4, and 3 would show that the master's width
    // was used.
    const std::string master = boxShape("5", 1, 1, 3, 2);
    const auto instance = [](const std::string& geometry) {
        return "<Shape ID='1' Type='Shape' Master='7' LineStyle='3'>" + cell("PinX", 4) + cell("PinY", 3) +
               cell("Width", 4) + cell("Height", 2) + cell("LocPinX", 2) + cell("LocPinY", 1) + geometry + "</Shape>";
    };
    const std::vector<std::pair<double, double>> rectangle{{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}};
    // Rows are matched by IX, and a cell that is not listed, or a missing row type, comes from the
    // master. Deleting row 3 leaves (0, 0), (4, 0), (0, 2), (0, 0); an added row 6 at (1, 1) is
    // appended as (4, 2). Rows given as 4 and then 2 must still come out in IX order, or the
    // outline would cross itself.
    struct Case {
        const char* what;
        std::string geometry;
        std::vector<std::pair<double, double>> whole;  // the section the instance stands for
    } cases[] = {
        {"only the X of rows 2 and 3",
         "<Section N='Geometry' IX='0'><Row IX='2'><Cell N='X' V='1' F='Inh'/></Row>"
         "<Row IX='3'><Cell N='X' V='1' F='Inh'/></Row></Section>",
         rectangle},
        {"rows 2 to 4",
         "<Section N='Geometry' IX='0'><Row T='RelLineTo' IX='2'><Cell N='X' V='1'/><Cell N='Y' V='0'/></Row>"
         "<Row T='RelLineTo' IX='3'><Cell N='X' V='1'/><Cell N='Y' V='1'/></Row>"
         "<Row T='RelLineTo' IX='4'><Cell N='X' V='0'/><Cell N='Y' V='1'/></Row></Section>",
         rectangle},
        {"row 3 deleted", "<Section N='Geometry' IX='0'><Row IX='3' Del='1'/></Section>",
         {{0, 0}, {4, 0}, {0, 2}, {0, 0}}},
        {"a row the master lacks",
         "<Section N='Geometry' IX='0'><Row T='RelLineTo' IX='6'><Cell N='X' V='1'/><Cell N='Y' V='1'/></Row></Section>",
         {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}, {4, 2}}},
        {"rows given out of order",
         "<Section N='Geometry' IX='0'><Row IX='4'><Cell N='Y' V='1'/></Row><Row IX='2'><Cell N='Y' V='0'/></Row></Section>",
         rectangle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto merged = importPackage(packageWith(instance(c.geometry), "", master));
        auto whole = importXML(vdxShapeWithRows(c.whole));
        ASSERT_EQ(graphicsOf(merged, 0).size(), 1u);
        ASSERT_EQ(graphicsOf(whole, 0).size(), 1u);
        const Graphic& a = *graphicsOf(merged, 0)[0];
        const Graphic& b = *graphicsOf(whole, 0)[0];
        if (c.whole == rectangle) { EXPECT_EQ(kindOf(a), "Rectangle"); }
        else EXPECT_NE(kindOf(a), "Rectangle");
        // The call rfind(prefix, 0) == 0 asks whether the name starts with the prefix. Imported
        // shapes only have to agree in having it, as the rest of the name may differ; names
        // without it must match exactly.
        EXPECT_EQ(kindOf(a).rfind("visioImport-", 0) == 0, kindOf(b).rfind("visioImport-", 0) == 0) << kindOf(a);
        if (kindOf(b).rfind("visioImport-", 0) != 0) { EXPECT_EQ(kindOf(a), kindOf(b)); }
        // Pin (4, 3) in, 4 × 2 in: x from 2 to 6 in.
        EXPECT_NEAR(a.bounds().minX(), 2 * 72, 1e-3);
        // These sizes hold for the case with a deleted row as well: the triangle (0, 0), (4, 0),
        // (0, 2) still spans 4 by 2 inches.
        EXPECT_NEAR(a.bounds().size.width, 4 * 72, 1e-3);
        EXPECT_NEAR(a.bounds().size.height, 2 * 72, 1e-3);
        EXPECT_NEAR(a.bounds().minY(), b.bounds().minY(), 1e-3);
        const auto pa = outlineOf(a), pb = outlineOf(b);
        // The loop below indexes both outlines with one counter, so their lengths must be known to
        // be equal first.
        ASSERT_EQ(pa.size(), pb.size());
        for (std::size_t i = 0; i < pa.size(); ++i) {
            EXPECT_NEAR(pa[i].x, pb[i].x, 1e-3) << i;
            EXPECT_NEAR(pa[i].y, pb[i].y, 1e-3) << i;
        }
    }
}

// A master's other geometry sections come along; one the instance deletes does not.
TEST_F(VisioPackageTest, InstancesKeepTheMastersOtherSectionsAndDropDeletedOnes) {
    // The second section is an unfilled horizontal line at half height. It is easy to tell from
    // the rectangle by its IX, and the instance never lists its rows.
    const std::string second = "<Section N='Geometry' IX='1'><Cell N='NoFill' V='1'/>"
                               "<Row T='RelMoveTo' IX='1'><Cell N='X' V='0'/><Cell N='Y' V='0.5'/></Row>"
                               "<Row T='RelLineTo' IX='2'><Cell N='X' V='1'/><Cell N='Y' V='0.5'/></Row></Section>";
    const std::string master = boxShape("5", 1, 1, 3, 2, second);
    // The returned text starts at the pages, because the master's own geometry may appear earlier
    // in the XML and would match the same searches. On failure it is empty, so the checks for kept
    // sections fail too.
    const auto xmlOf = [&](const std::string& geometry) {
        auto xml = vsdx::visioXMLFromPackage(zipOf(packageWith(
            "<Shape ID='1' Type='Shape' Master='7'>" + cell("PinX", 4) + cell("PinY", 3) + cell("Width", 4) +
                cell("Height", 2) + geometry + "</Shape>",
            "", master)));
        EXPECT_TRUE(xml.ok());
        const std::string text = xml.ok() ? *xml : std::string();
        const std::size_t page = text.find("<Pages>");
        return page == std::string::npos ? std::string() : text.substr(page);
    };
    const std::string kept = xmlOf("<Section N='Geometry' IX='0'><Row IX='2'><Cell N='X' V='1'/></Row></Section>");
    EXPECT_NE(kept.find("<Geom IX=\"0\">"), std::string::npos) << kept;
    EXPECT_NE(kept.find("<Geom IX=\"1\">"), std::string::npos) << kept;
    EXPECT_LT(kept.find("<Geom IX=\"0\">"), kept.find("<Geom IX=\"1\">"));
    const std::string dropped = xmlOf("<Section N='Geometry' IX='0'><Row IX='2'><Cell N='X' V='1'/></Row></Section>"
                                      "<Section N='Geometry' IX='1' Del='1'/>");
    EXPECT_NE(dropped.find("<Geom IX=\"0\">"), std::string::npos) << dropped;
    // The searched text leaves out the closing bracket, so a section that was written with further
    // attributes instead of being dropped is caught too.
    EXPECT_EQ(dropped.find("<Geom IX=\"1\""), std::string::npos) << dropped;
    // Connection points listed with only their X keep the master's Y.
    const std::string masterWithPoint =
        boxShape("5", 1, 1, 3, 2, "<Section N='Connection'><Row IX='0'><Cell N='X' V='1'/><Cell N='Y' V='0.5'/></Row></Section>");
    auto xml = vsdx::visioXMLFromPackage(zipOf(packageWith(
        "<Shape ID='1' Type='Shape' Master='7'>" + cell("PinX", 4) + cell("PinY", 3) +
            "<Section N='Connection'><Row IX='0'><Cell N='X' V='2' F='Inh'/></Row></Section></Shape>",
        "", masterWithPoint)));
    ASSERT_TRUE(xml.ok());
    const std::string pages = xml->substr(xml->find("<Pages>"));
    const std::size_t row = pages.find("<Connection IX=\"0\">");
    ASSERT_NE(row, std::string::npos) << pages;
    // The row is cut out before its cells are checked, so an X or Y of some other row cannot
    // match. Starting the searches with ">" allows attributes on the element and still demands the
    // whole number.
    const std::string point = pages.substr(row, pages.find("</Connection>", row) - row);
    EXPECT_NE(point.find(">2</X>"), std::string::npos) << point;
    EXPECT_NE(point.find(">0.5</Y>"), std::string::npos) << point;
}

// testfile3.vsdx: the orange "Process" box (PinX 5.61 in, Width 2.95 in,
// LocPinX 1.48 in) lists only part of its master's rectangle.
TEST_F(VisioPackageTest, TheFixturesProcessBoxIsARectangleInPlace) {
    const std::string path = std::string(ZD_SHARED_FIXTURES) + "/visio/testfile3.vsdx";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) GTEST_SKIP() << "no shared fixtures";
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    auto xml = vsdx::visioXMLFromPackage(bytes);
    ASSERT_TRUE(xml.ok()) << xml.error().localizedDescription;
    auto o = importXML(*xml);
    // The box has no text of its own: it is found by where it should be.
    std::vector<std::shared_ptr<Graphic>> todo = graphicsOf(o, 0);
    std::vector<std::string> found;
    // The box may lie inside groups, so this walks the whole tree with a stack and looks at the
    // members of a group rather than at the group itself. Copying the shared pointer before the
    // pop keeps the group alive while its members are pushed, which may move the vector's storage.
    while (!todo.empty()) {
        auto g = todo.back();
        todo.pop_back();
        if (g->isGroup()) {
            for (const auto& m : static_cast<const Group&>(*g).graphics()) todo.push_back(m);
            continue;
        }
        const draw::Rect b = g->bounds();
        if (std::fabs(b.minX() - 297.6) < 0.5 && std::fabs(b.maxX() - 510.2) < 0.5) {
            found.push_back(kindOf(*g));
            // Its custom properties are all its master's: the box lists none.
            EXPECT_EQ(userDataOf(*g), "Cost=0, End Date=0, Function=, Owner=0, Process Number=0, Start Date=0");
        }
    }
    // Comparing the whole list fails when no graphic lies at that place, when more than one does,
    // or when the one found is not a Rectangle.
    EXPECT_EQ(found, std::vector<std::string>{"Rectangle"});
}

// A master's other row sections reach an instance that does not list them
// (its custom properties, its text's character rows), merged by row where it
// A shape's universal name (else its local one) names its graphic.
TEST_F(VisioPackageTest, AShapesNameNamesItsGraphic) {
    // Replacing zero characters inserts the attributes just before Type, which puts them on the
    // Shape's own tag. The first shape has both names and must use NameU; the second has only Name
    // and must fall back to it.
    auto named = [](const char* id, double x, const std::string& attributes) {
        std::string shape = boxShape(id, x, 3, 2, 1);
        shape.replace(shape.find(" Type="), 0, attributes);
        return shape;
    };
    auto o = importPackage(packageWith(named("1", 2, " NameU='Wall.12' Name='Mur.12'") + named("2", 5, " Name='Porte'")));
    ASSERT_EQ(graphicsOf(o, 0).size(), 2u);
    // A set makes the check independent of the order in which the graphics are returned. Both
    // names must be present, and an extra or unnamed graphic would change the set.
    std::set<std::string> names;
    for (const auto& g : graphicsOf(o, 0)) names.insert(g->graphicName());
    EXPECT_EQ(names, (std::set<std::string>{"Wall.12", "Porte"}));
}

// lists some rows, and not where it deletes the section.
TEST_F(VisioPackageTest, TheMastersRowSectionsReachTheInstance) {
    // Property rows are matched by their name, N, where geometry and character rows go by IX. The
    // name is also the key under which the value appears in the graphic's data.
    const std::string props = "<Section N='Property'>"
                              "<Row N='Cost'><Cell N='Value' V='12'/><Cell N='Label' V='Cost'/><Cell N='Type' V='2'/></Row>"
                              "<Row N='Owner'><Cell N='Value' V='Ann' U='STR'/><Cell N='Label' V='Owner'/>"
                              "<Cell N='Type' V='0'/></Row></Section>";
    const std::string chars = "<Section N='Character'><Row IX='0'><Cell N='Size' V='0.25'/></Row></Section>";
    const std::string master = boxShape("5", 1, 1, 3, 2, props + chars);
    // Changing only Cost's value must keep the Owner row, and the new row Due is added beside the
    // master's two, sorted between them. Deleting the section leaves no data at all. Character
    // sizes are in inches: 0.25 × 72 = 18 points from the master, and 0.125 gives 9 when the
    // instance overrides row 0.
    struct Case {
        const char* what;
        std::string own;  // the instance's own sections
        const char* data;
        double size;  // points
    } cases[] = {
        {"none listed", "", "Cost=12, Owner=Ann", 18},
        {"one property's value changed",
         "<Section N='Property'><Row N='Cost'><Cell N='Value' V='30' F='Inh'/></Row></Section>", "Cost=30, Owner=Ann", 18},
        {"a property added",
         "<Section N='Property'><Row N='Due'><Cell N='Value' V='May' U='STR'/><Cell N='Label' V='Due'/></Row></Section>",
         "Cost=12, Due=May, Owner=Ann", 18},
        {"properties deleted, characters changed",
         "<Section N='Property' Del='1'/><Section N='Character'><Row IX='0'><Cell N='Size' V='0.125'/></Row></Section>",
         "", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The instance has text of its own but no character row unless the case adds one, so its
        // size can only come from the master's row 0.
        auto o = importPackage(packageWith("<Shape ID='1' Type='Shape' Master='7'>" + cell("PinX", 4) + cell("PinY", 3) +
                                               c.own + "<Text>Hello</Text></Shape>",
                                           "", master));
        ASSERT_EQ(graphicsOf(o, 0).size(), 1u);
        const Graphic& g = *graphicsOf(o, 0)[0];
        EXPECT_EQ(userDataOf(g), c.data);
        const TextArea* t = g.textArea();
        ASSERT_TRUE(t);
        ASSERT_EQ(t->string(), "Hello");
        // The attributes at the first character stand for the whole word, as the text has no
        // formatting marks that would divide it into runs.
        const draw::TextAttributes& a = t->contents().attributesAtIndex(0);
        ASSERT_TRUE(a.font);
        EXPECT_NEAR(a.font->pointSize(), c.size, 1e-3);
    }
}
