// Glue and routing: which end a Connect glues, the line types of the route
// styles and the hop types of the line-jump settings.

#include <gtest/gtest.h>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "VisioTestSupport.h"

using namespace visiotest;

namespace {

// A one-inch square pinned at (x, 2). At x = 1 it covers 0.5 to 1.5 inches and at x = 4 it covers
// 3.5 to 4.5, so the connector below starts on the right edge of the first box and ends on the
// left edge of the second.
std::string box(const std::string& id, double x) {
    return "<Shape ID='" + id + "' Type='Shape'>" + xform(x, 2, 1, 1) + polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
           "</Shape>";
}

// A connector from (1.5, 2) to (3.5, 2) with the given layout cells, with or without a jump drawn in it.
std::string connector(const std::string& layout, bool jump = false) {
    // The id is fixed at 3, which the Connect rows name, so a document can hold one such
    // connector. The local pin is half the width, so the line starts at 2.5 - 1 = 1.5, the same x
    // as BeginX. A jump is an arc from x = 1 to x = 1.2 between the two straight pieces.
    return "<Shape ID='3' Type='Shape'><XForm><PinX>2.5</PinX><PinY>2</PinY><Width>2</Width><Height>0</Height>"
           "<LocPinX>1</LocPinX><LocPinY>0</LocPinY></XForm><XForm1D><BeginX>1.5</BeginX><BeginY>2</BeginY>"
           "<EndX>3.5</EndX><EndY>2</EndY></XForm1D><Misc><ObjType>2</ObjType></Misc><Layout>" +
           layout +
           "</Layout><Geom IX='0'><NoFill>1</NoFill><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo>" +
           std::string(jump ? "<ArcTo><X>1.2</X><Y>0</Y><A>0.1</A></ArcTo>" : "") +
           "<LineTo><X>2</X><Y>0</Y></LineTo></Geom></Shape>";
}

// The pointer belongs to the outcome, so the caller must keep that outcome in a variable for as
// long as it uses the line. The result is null when the first canvas holds no line, and the tests
// assert on that before they dereference it.
const LineGraphic* lineOf(const DPVisioXMLImporter::Outcome& o) {
    for (const auto& g : graphicsOf(o, 0))
        if (auto* l = dynamic_cast<const LineGraphic*>(g.get())) return l;
    return nullptr;
}

}  // namespace

// Both ends are glued in each document, so the cases differ in the layout cells and the jump. The
// third and fourth rows differ in ConLineRouteExt, which turns an orthogonal line into a curved
// one, and the last two in ConLineJumpStyle, where 2 gives hop type 101 and 9 gives 4.
TEST(VisioGlueTest, RouteStylesAndLineJumps) {
    Shape::LibraryScope library;
    struct Case {
        const char* layout;
        int lineType, hopType;
        // Rows that leave this out get a jump, so hop type 0 in the rows with ConLineJumpCode 1
        // comes from that code and not from a missing arc.
        bool jump = true;
    } cases[] = {
        // A connector without a jump in its outline draws no hops, whatever its settings.
        {"<ShapeRouteStyle>2</ShapeRouteStyle><ConLineJumpCode>2</ConLineJumpCode><ConLineJumpStyle>2</ConLineJumpStyle>",
         StrokeStyleElement::StraightLine, 0, false},
        {"<ShapeRouteStyle>16</ShapeRouteStyle><ConLineJumpCode>1</ConLineJumpCode>", StrokeStyleElement::StraightLine, 0},
        {"<ShapeRouteStyle>1</ShapeRouteStyle><ConLineJumpCode>1</ConLineJumpCode>", StrokeStyleElement::OrthogonalLine, 0},
        {"<ShapeRouteStyle>1</ShapeRouteStyle><ConLineRouteExt>2</ConLineRouteExt><ConLineJumpCode>1</ConLineJumpCode>",
         StrokeStyleElement::CurvedLine, 0},
        {"<ShapeRouteStyle>2</ShapeRouteStyle><ConLineJumpCode>2</ConLineJumpCode><ConLineJumpStyle>2</ConLineJumpStyle>",
         StrokeStyleElement::StraightLine, 101},
        {"<ShapeRouteStyle>2</ShapeRouteStyle><ConLineJumpCode>2</ConLineJumpCode><ConLineJumpStyle>9</ConLineJumpStyle>",
         StrokeStyleElement::StraightLine, 4},
    };
    for (const Case& c : cases) {
        const std::string doc = "<VisioDocument><Pages><Page ID='0' Name='P'><Shapes>" + box("1", 1) + box("2", 4) +
                                connector(c.layout, c.jump) +
                                "</Shapes><Connects><Connect FromSheet='3' FromCell='BeginX' FromPart='9' ToSheet='1' "
                                "ToPart='3'/><Connect FromSheet='3' FromCell='EndX' FromPart='12' ToSheet='2' ToPart='3'/>"
                                "</Connects></Page></Pages></VisioDocument>";
        auto glued = importXML(doc);
        const LineGraphic* line = lineOf(glued);
        ASSERT_TRUE(line) << c.layout;
        // Both glued ends are required first, since a connector that had lost its glue could still
        // carry the expected line type.
        ASSERT_TRUE(line->tail() && line->head()) << c.layout;
        EXPECT_EQ(line->strokeStyle()->lineType(), c.lineType) << c.layout;
        EXPECT_EQ(line->strokeStyle()->hopType(), c.hopType) << c.layout;
    }
}

TEST(VisioGlueTest, WhichEndAConnectGlues) {
    Shape::LibraryScope library;
    struct Case {
        const char* connect;
        bool tail, head;
    } cases[] = {
        {"<Connect FromSheet='3' FromCell='BeginX' ToSheet='1' ToPart='3'/>", true, false},
        {"<Connect FromSheet='3' FromPart='12' ToSheet='2' ToPart='3'/>", false, true},
        // Written the other way round, without cells: the end nearer the target.
        {"<Connect FromSheet='2' ToSheet='3' FromPart='3'/>", false, true},
        {"<Connect FromSheet='1' ToSheet='3' FromPart='3'/>", true, false},
        // Part 0 is not glued; unknown sheets are skipped.
        {"<Connect FromSheet='3' FromCell='BeginX' ToSheet='1' ToPart='0'/>", false, false},
        {"<Connect FromSheet='3' FromCell='BeginX' ToSheet='9' ToPart='3'/>", false, false},
    };
    for (const Case& c : cases) {
        const std::string doc = "<VisioDocument><Pages><Page ID='0' Name='P'><Shapes>" + box("1", 1) + box("2", 4) +
                                connector("") + "</Shapes><Connects>" + c.connect +
                                "</Connects></Page></Pages></VisioDocument>";
        auto o = importXML(doc);
        const LineGraphic* line = lineOf(o);
        ASSERT_TRUE(line) << c.connect;
        EXPECT_EQ(line->tail() != nullptr, c.tail) << c.connect;
        EXPECT_EQ(line->head() != nullptr, c.head) << c.connect;
    }
}

// The head alone is glued, and ToPart decides how. Target info counts magnets from one: part 102
// names connection point 2 and gives 3, while part 5 takes the point where the line ends, number
// 0, and gives 1. Part 3 stands for the whole shape, with no magnet chosen or added.
TEST(VisioGlueTest, MagnetsUnderTheEndsOrMadeOnTheOutline) {
    Shape::LibraryScope library;
    // Box 2 spans x 3.5 to 4.5 inches; connection points at its left middle, top middle and right middle.
    const std::string points = "<Connection IX='0'><X>0</X><Y>0.5</Y></Connection><Connection IX='1'><X>0.5</X><Y>1</Y>"
                               "</Connection><Connection IX='2'><X>1</X><Y>0.5</Y></Connection>";
    // The points are in inches from the box's lower left corner, so (0, 0.5) on a box pinned at
    // (4, 2) lies at (3.5, 2), exactly where the connector ends.
    auto boxWithPoints = [&](const std::string& id, double x, bool withPoints) {
        return "<Shape ID='" + id + "' Type='Shape'>" + xform(x, 2, 1, 1) + (withPoints ? points : std::string()) +
               polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
    };
    struct Case {
        const char* name;
        bool withPoints;
        const char* toPart;
        int info;          // the head's target info; 0 for a new magnet's
        std::size_t magnets;
    } cases[] = {
        {"the end lies on connection point 0", true, "5", 1, 3},
        {"connection point 2 by its number", true, "102", 3, 3},
        {"no magnet under the end: one is made on the outline", false, "5", 1, 1},
        {"the whole shape", false, "3", Connection::NoMagnet, 0},
    };
    for (const Case& c : cases) {
        const std::string doc = "<VisioDocument><Pages><Page ID='0' Name='P'><Shapes>" + boxWithPoints("1", 1, false) +
                                boxWithPoints("2", 4, c.withPoints) + connector("") +
                                "</Shapes><Connects><Connect FromSheet='3' FromCell='EndX' ToSheet='2' ToPart='" +
                                c.toPart + "'/></Connects></Page></Pages></VisioDocument>";
        auto o = importXML(doc);
        const LineGraphic* line = lineOf(o);
        ASSERT_TRUE(line && line->head()) << c.name;
        EXPECT_EQ(line->head()->targetInfo(), c.info) << c.name;
        auto* target = dynamic_cast<const ZDMagneticGraphic*>(line->head()->targetGraphic());
        ASSERT_TRUE(target) << c.name;
        EXPECT_EQ(target->magnets().size(), c.magnets) << c.name;
        // Picks the one case in which the import had to make a magnet. Its place is checked in
        // points: 3.5 inches times 72 is 252.
        if (!c.withPoints && c.magnets == 1) {
            // On the left edge, where the connector arrives.
            const draw::Point at = target->magnetLocations()[0];
            EXPECT_NEAR(at.x, 3.5 * 72, 0.5) << c.name;
        }
    }
}

// The order of the Connect rows matters. In the first case the head is already glued at part 102
// and holds info 3 when the tail's part 3 is read, so the tail gets 3 as well. In the second there
// is no head to copy from and the tail gets NoMagnet.
TEST(VisioGlueTest, PartThreeTakesTheTargetInfoOfTheHead) {
    Shape::LibraryScope library;
    const std::string points = "<Connection IX='0'><X>0</X><Y>0.5</Y></Connection><Connection IX='1'><X>0.5</X><Y>1</Y>"
                               "</Connection><Connection IX='2'><X>1</X><Y>0.5</Y></Connection>";
    const std::string withPoints = "<Shape ID='2' Type='Shape'>" + xform(4, 2, 1, 1) + points +
                                   polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
    struct Case {
        const char* name;
        const char* connects;
        int tailInfo;
    } cases[] = {
        {"the head glued at connection point 2 first", "<Connect FromSheet='3' FromCell='EndX' ToSheet='2' ToPart='102'/>"
                                                      "<Connect FromSheet='3' FromCell='BeginX' ToSheet='1' ToPart='3'/>", 3},
        {"no head yet", "<Connect FromSheet='3' FromCell='BeginX' ToSheet='1' ToPart='3'/>", Connection::NoMagnet},
    };
    for (const Case& c : cases) {
        const std::string doc = "<VisioDocument><Pages><Page ID='0' Name='P'><Shapes>" + box("1", 1) + withPoints +
                                connector("") + "</Shapes><Connects>" + c.connects +
                                "</Connects></Page></Pages></VisioDocument>";
        auto o = importXML(doc);
        const LineGraphic* line = lineOf(o);
        ASSERT_TRUE(line && line->tail()) << c.name;
        EXPECT_EQ(line->tail()->targetInfo(), c.tailInfo) << c.name;
        // The line still starts on box 1 (which has no magnet of that number).
        EXPECT_NEAR(line->points().front().x, 1.5 * 72, 1) << c.name;
    }
}

// A Connect between two plain shapes has no line to glue, so the shape it starts from is replaced
// by a ConnectedGraphic that points at the other shape. Lines glued to the old shape must follow
// to the new one, and part 0 or a group as the source leaves the shapes as they were.
TEST(VisioGlueTest, TwoShapesGluedWithoutALineMakeAConnectedGraphic) {
    Shape::LibraryScope library;
    struct Case {
        const char* name;
        std::string shapes;
        const char* connect;
        bool connected;
    } cases[] = {
        {"on the page", box("1", 1) + box("2", 4), "<Connect FromSheet='1' ToSheet='2' ToPart='3'/>", true},
        {"inside a group",
         "<Shape ID='5' Type='Group'>" + xform(2, 2, 2, 2) + "<Shapes>" + box("1", 0.5) + "</Shapes></Shape>" + box("2", 4),
         "<Connect FromSheet='1' ToSheet='2' ToPart='3'/>", true},
        {"part 0 glues nothing", box("1", 1) + box("2", 4), "<Connect FromSheet='1' ToSheet='2' ToPart='0'/>", false},
        {"a line glued to the shape before stays glued to it",
         box("1", 1) + box("2", 4) + connector(""),
         "<Connect FromSheet='3' FromCell='BeginX' ToSheet='1' ToPart='3'/><Connect FromSheet='1' ToSheet='2' ToPart='3'/>",
         true},
        {"a group is not glued", "<Shape ID='1' Type='Group'>" + xform(1, 2, 1, 1) + "<Shapes>" + box("7", 0.5) +
                                     "</Shapes></Shape>" + box("2", 4),
         "<Connect FromSheet='1' ToSheet='2' ToPart='3'/>", false},
    };
    for (const Case& c : cases) {
        const std::string doc = "<VisioDocument><Pages><Page ID='0' Name='P'><Shapes>" + c.shapes +
                                "</Shapes><Connects>" + c.connect + "</Connects></Page></Pages></VisioDocument>";
        auto o = importXML(doc);
        std::vector<std::shared_ptr<Graphic>> graphics;
        const LineGraphic* line = nullptr;
        for (const auto& g : graphicsOf(o, 0)) {
            if (auto* l = dynamic_cast<const LineGraphic*>(g.get())) line = l;
            else graphics.push_back(g);
        }
        ASSERT_EQ(graphics.size(), 2u) << c.name;
        if (line) {
            ASSERT_TRUE(line->tail()) << c.name;
            // The line was glued to the plain box first and the box was replaced afterwards, so a
            // tail still aimed at the old object would fail this cast.
            EXPECT_TRUE(dynamic_cast<const ConnectedGraphic*>(line->tail()->targetGraphic())) << c.name;
        }
        // The first shape keeps its place in the canvas's order, or in its group.
        const auto& reference = importXML("<VisioDocument><Pages><Page ID='0' Name='P'><Shapes>" + c.shapes +
                                          "</Shapes></Page></Pages></VisioDocument>");
        // The line is left out here as it was above, so that the indexes of both lists match.
        std::vector<std::shared_ptr<Graphic>> plain;
        for (const auto& g : graphicsOf(reference, 0))
            if (!g->isLineGraphic()) plain.push_back(g);
        ASSERT_EQ(plain.size(), 2u) << c.name;
        // Index of the leftmost shape in the import without Connects. It is then used on the glued
        // import, so a replacement that changed its place in the list would bring up the wrong
        // shape and fail the checks below. In the group case the group covers 1 to 3 inches and
        // box 2 starts at 3.5, so the group comes out as the first.
        const std::size_t at = plain[0]->bounds().origin.x < plain[1]->bounds().origin.x ? 0 : 1;
        const Graphic* first = graphics[at].get();
        const Graphic* other = graphics[1 - at].get();
        // A group stands for its single child, which is the replaced shape in one case and an
        // untouched box in the last.
        if (auto* group = dynamic_cast<const Group*>(first)) {
            ASSERT_EQ(group->graphics().size(), 1u) << c.name;
            first = group->graphics()[0].get();
        }
        auto* made = dynamic_cast<const ConnectedGraphic*>(first);
        EXPECT_EQ(made != nullptr, c.connected) << c.name;
        if (!made) continue;
        // The group pointer must be set exactly when the step into a group was taken, since first
        // then differs from the graphic on the page.
        EXPECT_EQ(made->group() != nullptr, graphics[at].get() != first) << c.name;
        const Connection* end = made->head() ? made->head().get() : made->tail().get();
        ASSERT_TRUE(end) << c.name;
        EXPECT_EQ(end->targetGraphic(), other) << c.name;
        // The shape's own look is kept.
        ASSERT_TRUE(made->shape()) << c.name;
        EXPECT_GT(made->bounds().size.width, 0) << c.name;
    }
}

// These parts mean three different things on a plain box, but on a group they end alike: the line
// meets the group itself and not box 7 inside it, and no magnet is recorded.
TEST(VisioGlueTest, ALineGluedToAGroupMeetsTheGroup) {
    Shape::LibraryScope library;
    const std::string group = "<Shape ID='2' Type='Group'>" + xform(4, 2, 1, 1) + "<Shapes>" + box("7", 0.5) +
                              "</Shapes></Shape>";
    for (const char* part : {"3", "5", "102"}) {
        const std::string doc = "<VisioDocument><Pages><Page ID='0' Name='P'><Shapes>" + box("1", 1) + group +
                                connector("") +
                                "</Shapes><Connects><Connect FromSheet='3' FromCell='EndX' ToSheet='2' ToPart='" + part +
                                "'/></Connects></Page></Pages></VisioDocument>";
        auto o = importXML(doc);
        const LineGraphic* line = lineOf(o);
        ASSERT_TRUE(line && line->head()) << part;
        auto* target = dynamic_cast<const Group*>(line->head()->targetGraphic());
        ASSERT_TRUE(target) << part;
        EXPECT_TRUE(target->onlyConnectToTheGroup()) << part;
        EXPECT_EQ(line->head()->targetInfo(), Connection::NoMagnet) << part;
    }
}
