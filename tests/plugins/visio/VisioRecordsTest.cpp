// The records read from Visio XML elements: shapes, their geometry, style
// sheets and masters.

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "DravelShapes/ZDImportGeometry.h"
#include "VisioTestSupport.h"
#include "iPad/Import/DPVisioXMLMaster.h"
#include "iPad/Import/DPVisioXMLShape.h"
#include "iPad/Import/DPVisioXMLStyleSheet.h"
#include "iPad/Import/VisioCells.h"

using namespace visiotest;
using draw::Point;

namespace {

// Parses small Visio XML snippets and checks the shape, style sheet and master records built from
// them, then compares the cell number readers with the C library. element() turns text into a tree
// and reports a parse failure against the snippet, handing back a placeholder element so that the
// test can go on. Record runs a snippet through the shape reader, after which the tests look at
// plain fields, at the stroke and fill paths, or at the result of the page transform. Cell lengths
// are in inches and most expected values in points, so a factor of 72 runs through the numbers.
// State that spans shapes within an import sits in a context object, which a test either leaves to
// Record or passes in.
std::shared_ptr<ZFXMLElement> element(const std::string& xml) {
    auto tree = ZFXMLParser::parseElementTree(xml);
    EXPECT_TRUE(tree.ok()) << xml;
    return tree.ok() ? tree.value() : std::make_shared<ZFXMLElement>("Empty");
}

// Keeps the context, the tree and the shape alive together. Members are initialised in declaration
// order, so context and tree have to stay above record, whose initialiser dereferences tree and
// may bind to context. With no shared pointer each Record gets a context of its own; a shared one
// belongs to the caller.
struct Record {
    explicit Record(const std::string& xml, DPVisioXMLShapeContext* shared = nullptr)
        : tree(element(xml)), record(*tree, shared ? *shared : context, std::nullopt) {}
    DPVisioXMLShapeContext context;
    std::shared_ptr<ZFXMLElement> tree;
    DPVisioXMLShape record;
};

// Reduces a path to the end point of each element, so curve control points are dropped. ClosePath
// is left out, which means a closed outline shows its start twice only if a segment really returns
// there.
std::vector<Point> onCurvePoints(const draw::BezierPath& p) {
    std::vector<Point> out;
    for (const auto& e : p.elements())
        if (e.type != draw::PathElementType::ClosePath) out.push_back(e.endPoint());
    return out;
}

}  // namespace

// Values from XForm, TextBlock and LayerMem all land in one flat record. The sample mixes filled,
// empty and absent cells because each follows its own rule: PinX 1.25 becomes 1.25 * 72 = 90, the
// empty Height becomes 0, and the absent drawing scale becomes 1.
TEST(VisioShapeRecordTest, CellsAreReadInPoints) {
    Record s("<Shape ID='7' Type='Shape' NameU='Box' Name='Local' Master='3' MasterShape='9'>"
            "<XForm><PinX>1.25</PinX><PinY>2</PinY><Width>1.000001</Width><Height></Height><Angle>0.5</Angle>"
            "<FlipX>1</FlipX></XForm><TextBlock><LeftMargin>0.5</LeftMargin><DefaultTabStop>0.5</DefaultTabStop>"
            "</TextBlock><LayerMem><LayerMember>0;2</LayerMember></LayerMem></Shape>");
    const auto& r = s.record;
    EXPECT_EQ(r.shapeID, "7");
    // NameU wins over Name for a shape; masters choose the other way round.
    EXPECT_EQ(r.name, "Box");
    EXPECT_EQ(r.master, "3");
    EXPECT_EQ(r.masterShape, "9");
    EXPECT_DOUBLE_EQ(r.pinX, 90);
    EXPECT_DOUBLE_EQ(r.pinY, 144);
    // The unrounded product is 72.000072, so the sixth decimal is what this value shows being
    // dropped.
    EXPECT_DOUBLE_EQ(r.width, 72.00007);  // rounded to five places
    EXPECT_DOUBLE_EQ(r.height, 0);        // empty cell
    EXPECT_DOUBLE_EQ(r.angle, static_cast<double>(0.5f));
    EXPECT_EQ(r.flipX, 1);
    EXPECT_DOUBLE_EQ(r.leftMargin, 36);
    EXPECT_DOUBLE_EQ(r.defaultTabStop, 0.5);  // inches, unconverted
    EXPECT_EQ(r.layerMember, "0;2");
    EXPECT_EQ(r.displayMode, 1);  // no Group section
    EXPECT_FALSE(r.shapeWasOriginallyALineInVisio);
    EXPECT_DOUBLE_EQ(r.drawingScale, 1.0);
    EXPECT_EQ(r.defaultUnits, 65u);

    Record bare("<Shape ID='1'><Group><DisplayMode></DisplayMode></Group><XForm1D><BeginX>1</BeginX></XForm1D></Shape>");
    // An empty DisplayMode cell gives the same 1 as a missing Group section, not the 0 that an
    // empty Height gives.
    EXPECT_EQ(bare.record.displayMode, 1);
    EXPECT_EQ(bare.record.isTextEditTarget, 0);
    EXPECT_DOUBLE_EQ(bare.record.pinX, 0);
    // The XForm1D section marks a shape as a line; its geometry plays no part, since this shape
    // has none.
    EXPECT_TRUE(bare.record.shapeWasOriginallyALineInVisio);
    EXPECT_DOUBLE_EQ(bare.record.beginX, 72);
    // Without a Geom section the path is absent altogether, which differs from the present but
    // empty path of a hidden section.
    EXPECT_FALSE(bare.record.rawStrokePath());
}

TEST(VisioShapeRecordTest, PropertiesFieldsCommentsAndConnectionPoints) {
    Record s("<Shape ID='1'>"
            "<Prop><Label>On</Label><Value>1</Value><Type>3</Type></Prop>"
            "<Prop><Label>Off</Label><Value>0</Value><Type>3</Type></Prop>"
            "<Prop><Label>Two</Label><Value>2</Value><Type>3</Type></Prop>"
            "<Prop><Label>Skipped</Label><Value>x</Value><Type>1</Type></Prop>"
            "<Prop><Label>Also</Label><Value>x</Value><Type>4</Type></Prop>"
            "<Prop><Label>NoValue</Label></Prop>"
            "<Prop><Label>Name</Label><Value>first</Value></Prop><Prop><Label>Name</Label><Value>second</Value></Prop>"
            "<Field IX='0'><Value>today</Value></Field><Field><Value>no index</Value></Field>"
            "<Misc><Comment>one <b>two</b> three</Comment></Misc>"
            "<Connection IX='0'><X>1</X><Y>0.5</Y></Connection><Connection IX='1'/></Shape>");
    const auto& r = s.record;
    ASSERT_TRUE(r.properties);
    // Type 3 is read as a yes/no value, but only "1" and "0" are translated, so "2" passes through
    // as text. Types 1 and 4 are dropped even with a value, as is a property with no Value. A
    // repeated label keeps its last value.
    const std::map<std::string, std::string> expected = {{"On", "YES"}, {"Off", "NO"}, {"Two", "2"}, {"Name", "second"}};
    EXPECT_EQ(*r.properties, expected);
    ASSERT_TRUE(r.ixToFields);
    // A Field without IX is dropped, whereas a Char row of a style sheet without IX is filed under
    // "0".
    EXPECT_EQ(*r.ixToFields, (std::map<std::string, std::string>{{"0", "today"}}));
    // The text is collected in document order through nested elements, so the word inside the
    // inner tag keeps its place.
    EXPECT_EQ(r.comments, "one two three");
    ASSERT_TRUE(r.magnetPoints);
    // A Connection with no cells still yields a point at the origin. Skipping it would shift the
    // positions of the points that follow.
    EXPECT_EQ(*r.magnetPoints, (std::vector<Point>{{72, 36}, {0, 0}}));
}

// A child without a Master attribute takes the one of its group, and its own attribute wins if
// present. Shape 6 gets "4" in two steps, since shape 4 has first taken it from shape 1.
TEST(VisioShapeRecordTest, GroupChildrenInheritTheMasterAndTheirGroup) {
    Record s("<Shape ID='1' Type='Group' Master='4'><Shapes>"
            "<Shape ID='2'/><Shape ID='3' Master='5'/><Shape ID='4' Type='Group'><Shapes><Shape ID='6'/></Shapes></Shape>"
            "</Shapes></Shape>");
    const auto& r = s.record;
    ASSERT_EQ(r.shapes.size(), 3u);
    EXPECT_EQ(r.shapes[0]->master, "4");
    EXPECT_EQ(r.shapes[1]->master, "5");
    EXPECT_EQ(r.shapes[2]->shapes[0]->master, "4");  // inherited through an inheriting group
    EXPECT_EQ(r.shapes[2]->shapes[0]->parent, r.shapes[2].get());
    // parent is a plain pointer to the enclosing record, here the member inside s, so it holds
    // only while that record stays at its address.
    EXPECT_EQ(r.shapes[0]->parent, &r);

    // copy() is not a deep copy: the ID survives, but the children are left out and the drawing
    // scale is 0 instead of the 1 that a parsed shape starts with.
    auto copy = r.copy();
    EXPECT_TRUE(copy->shapes.empty());
    EXPECT_FALSE(copy->name);
    EXPECT_DOUBLE_EQ(copy->drawingScale, 0);
    EXPECT_EQ(copy->shapeID, "1");
}

// The steps run from the local point, relative to the local pin, through flip and rotation to the
// pin, and finally to a canvas whose y axis points down. The 792 is the page height in points, so
// a page y of 180 ends up at 612.
TEST(VisioShapeRecordTest, TransformPlacesLocalPointsOnTheCanvas) {
    struct Case {
        const char* xform;
        Point local, expected;
    } cases[] = {
        // Pin (2, 3) in, local pin (0.5, 0.5) in: local (0, 0) is 36 pt left and down of the pin.
        {"<PinX>2</PinX><PinY>3</PinY><LocPinX>0.5</LocPinX><LocPinY>0.5</LocPinY>", {0, 0}, {108, 792 - 180}},
        // Flipped horizontally about the local pin.
        {"<PinX>2</PinX><PinY>3</PinY><LocPinX>0.5</LocPinX><LocPinY>0.5</LocPinY><FlipX>1</FlipX>", {0, 0},
         {180, 792 - 180}},
        // A quarter turn counter-clockwise: local +x goes up the page (canvas y down).
        {"<PinX>2</PinX><PinY>3</PinY><Angle>1.5707963267949</Angle>", {72, 0}, {144, 792 - 288}},
        // A negative width without flip: the two corrections cancel.
        {"<PinX>2</PinX><PinY>3</PinY><Width>-1</Width><LocPinX>0.5</LocPinX>", {0, 0}, {108, 792 - 216}},
        // No XForm values: only the page flip.
        {"", {10, 20}, {10, 772}},
    };
    for (const auto& c : cases) {
        Record s(std::string("<Shape><XForm>") + c.xform + "</XForm></Shape>");
        // First case traced: the pin is (144, 216) and the local pin (36, 36), so local (0, 0)
        // lies at page (108, 180) and canvas (108, 612). With FlipX the x offset of -36 becomes
        // +36, giving 180. In the turned case the offset (72, 0) becomes (0, 72), giving page
        // (144, 288) and canvas (144, 504).
        const Point p = s.record.visioToDravelTransform(1, true, true, 792).transformPoint(c.local);
        // Angles are single precision.
        EXPECT_NEAR(p.x, c.expected.x, 1e-4) << c.xform;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4) << c.xform;
    }
    // A group member goes through its group's transform too.
    Record g("<Shape Type='Group'><XForm><PinX>4</PinX><PinY>4</PinY><LocPinX>1</LocPinX><LocPinY>1</LocPinY></XForm>"
            "<Shapes><Shape><XForm><PinX>1</PinX><PinY>1</PinY></XForm></Shape></Shapes></Shape>");
    // The child's origin sits at its pin, (72, 72) in group coordinates. That equals the group's
    // local pin, so it falls on the group's pin at (288, 288), and the page flip is applied once,
    // at the end: 792 - 288 = 504.
    const Point p = g.record.shapes[0]->visioToDravelTransform(1, true, true, 792).transformPoint({0, 0});
    EXPECT_NEAR(p.x, 288, 1e-6);
    EXPECT_NEAR(p.y, 792 - 288, 1e-6);
}

TEST(VisioGeometryTest, SectionsBecomeStrokeAndFillPaths) {
    // A one-inch square, closed.
    Record square("<Shape>" + polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>");
    const auto& r = square.record;
    ASSERT_TRUE(r.rawStrokePath() && r.fillPath());
    EXPECT_EQ(r.geometryCount, 1u);
    EXPECT_FALSE(r.cannotBeRepresentedAsLine);
    EXPECT_FALSE(r.lineIsCurvy);
    // The fifth point comes from a segment back to the start, because the helper skips the
    // ClosePath that follows it.
    EXPECT_EQ(onCurvePoints(*r.rawStrokePath()), (std::vector<Point>{{0, 0}, {72, 0}, {72, 72}, {0, 72}, {0, 0}}));
    EXPECT_EQ(r.rawStrokePath()->elements().back().type, draw::PathElementType::ClosePath);
    EXPECT_EQ(r.fillPath()->elements().back().type, draw::PathElementType::ClosePath);

    // A second MoveTo: no closing, the fill joins the outlines, not a line.
    Record two("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo>"
              "<MoveTo><X>0</X><Y>1</Y></MoveTo><LineTo><X>0</X><Y>0</Y></LineTo></Geom></Shape>");
    // The last point equals the first, (0, 0), yet the stroke stays open because a second MoveTo
    // has begun another outline.
    EXPECT_TRUE(two.record.cannotBeRepresentedAsLine);
    EXPECT_NE(two.record.rawStrokePath()->elements().back().type, draw::PathElementType::ClosePath);
    // Element 2 is where the second MoveTo falls. In the fill it turns into a LineTo, so the two
    // pieces bound one area instead of two separate outlines.
    EXPECT_EQ(two.record.fillPath()->elementAt(2).type, draw::PathElementType::LineTo);
}

// The section count and the presence of paths are independent. A NoShow section is not counted but
// still creates paths, and a section whose MoveTo is deleted is counted and keeps its paths. Only
// the section holding nothing but flags leaves both untouched.
TEST(VisioGeometryTest, FlagSectionsAndDeletedRows) {
    struct Case {
        const char* geoms;
        std::uint64_t count;
        bool hasPaths;
    } cases[] = {
        {"<Geom><NoFill>1</NoFill><NoLine>0</NoLine></Geom>", 0, false},  // flags only: skipped
        {"<Geom><NoShow>1</NoShow><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo></Geom>", 0, true},
        {"<Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo></Geom>"
         "<Geom><MoveTo><X>0</X><Y>1</Y></MoveTo><LineTo><X>1</X><Y>1</Y></LineTo></Geom>", 2, true},
        {"<Geom><MoveTo Del='1'><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo></Geom>", 1, true},
    };
    for (const auto& c : cases) {
        Record s(std::string("<Shape>") + c.geoms + "</Shape>");
        EXPECT_EQ(s.record.geometryCount, c.count) << c.geoms;
        EXPECT_EQ(s.record.rawStrokePath().has_value(), c.hasPaths) << c.geoms;
    }
    // NoShow: neither path receives the rows after it.
    Record hidden("<Shape><Geom><NoShow>1</NoShow><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo>"
                 "</Geom></Shape>");
    EXPECT_TRUE(hidden.record.rawStrokePath()->isEmpty());
    EXPECT_TRUE(hidden.record.fillPath()->isEmpty());
    // All lines off: the stroke answers the outline of the fill.
    Record noLine("<Shape><Geom><NoLine>1</NoLine><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>1</X><Y>0</Y></LineTo>"
                 "<LineTo><X>1</X><Y>1</Y></LineTo><LineTo><X>0</X><Y>0</Y></LineTo></Geom></Shape>");
    // rawStrokePath() reports what the rows drew, which is nothing under NoLine, while
    // strokePath() falls back to the fill outline. Code that needs to know whether lines were
    // switched off has to ask the raw path.
    EXPECT_TRUE(noLine.record.rawStrokePath()->isEmpty());
    ASSERT_TRUE(noLine.record.strokePath());
    EXPECT_FALSE(noLine.record.strokePath()->isEmpty());
    EXPECT_TRUE(noLine.record.cannotBeRepresentedAsLine);
}

TEST(VisioGeometryTest, CurvedRows) {
    auto endOf = [](const DPVisioXMLShape& r) { return r.rawStrokePath()->currentPoint(); };
    // ArcTo with a negligible bow is a line; a bow of half the chord a half circle.
    Record flat("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><ArcTo><X>2</X><Y>0</Y><A>0.0001</A></ArcTo></Geom></Shape>");
    EXPECT_EQ(flat.record.rawStrokePath()->elementAt(1).type, draw::PathElementType::LineTo);
    // The flag follows the kind of row, not the element drawn: the arc was flattened to a LineTo
    // and the shape still counts as curvy.
    EXPECT_TRUE(flat.record.lineIsCurvy);
    Record half("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><ArcTo><X>2</X><Y>0</Y><A>1</A></ArcTo></Geom></Shape>");
    // The chord is 2 inches, or 144 points, and the bow of 1 inch is 72 points. A bow equal to
    // half the chord is the radius, hence bounds of 144 by 72.
    const draw::Rect hb = half.record.rawStrokePath()->bounds();
    EXPECT_NEAR(hb.size.width, 144, 0.01);
    EXPECT_NEAR(hb.size.height, 72, 0.01);
    EXPECT_NEAR(endOf(half.record).x, 144, 1e-6);
    Record mirrored("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><ArcTo><X>2</X><Y>0</Y><A>-1</A></ArcTo></Geom></Shape>");
    const draw::Rect mb = mirrored.record.rawStrokePath()->bounds();
    // A negative bow bulges to the other side of the chord. The chord lies on y = 0, so the lowest
    // y of this arc is the negated highest y of the other.
    EXPECT_NEAR(mb.origin.y, -hb.maxY(), 0.01);  // the mirror image across the chord

    // EllipticalArcTo through collinear points is a line; the upper half of a 2:1 ellipse.
    Record collinear("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><EllipticalArcTo><X>2</X><Y>0</Y><A>1</A><B>0</B>"
                    "<C>0</C><D>1</D></EllipticalArcTo></Geom></Shape>");
    // The point (A, B) = (1, 0) lies on the straight line from (0, 0) to (2, 0), so no ellipse can
    // be fitted through the three.
    EXPECT_EQ(collinear.record.rawStrokePath()->elementAt(1).type, draw::PathElementType::LineTo);
    Record ellipse("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><EllipticalArcTo><X>2</X><Y>0</Y><A>1</A><B>0.5</B>"
                  "<C>0</C><D>2</D></EllipticalArcTo></Geom></Shape>");
    // The arc passes through (1, 0.5) with axis ratio 2 and no tilt. That gives half axes of 72
    // and 36 points around (72, 0), and the upper half spans y from 0 to 36.
    const draw::Rect eb = ellipse.record.rawStrokePath()->bounds();
    EXPECT_NEAR(eb.size.width, 144, 0.05);
    EXPECT_NEAR(eb.size.height, 36, 0.05);
    EXPECT_NEAR(eb.origin.y, 0, 0.05);

    // PolylineTo in fractions of a 2 by 1 inch shape.
    Record poly("<Shape><XForm><Width>2</Width><Height>1</Height></XForm><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo>"
               "<PolylineTo><X>9</X><Y>9</Y><A>POLYLINE(0, 0, 0.5, 1, 1, 0)</A></PolylineTo></Geom></Shape>");
    // The two leading zeros of the formula are the coordinate kinds for x and y, not a point. The
    // pair (0.5, 1) then gives (0.5 * 144, 1 * 72) = (72, 72). The row's own X and Y of 9 inches
    // do not show up in the path.
    EXPECT_EQ(onCurvePoints(*poly.record.rawStrokePath()), (std::vector<Point>{{0, 0}, {72, 72}, {144, 0}}));

    // NURBSTo with a short formula: a curve whose controls are its ends.
    Record nurbs("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><NURBSTo><X>1</X><Y>1</Y><E>NURBS(1, 3)</E></NURBSTo>"
                "</Geom></Shape>");
    const auto& ne = nurbs.record.rawStrokePath()->elementAt(1);
    ASSERT_EQ(ne.type, draw::PathElementType::CurveTo);
    EXPECT_EQ(ne.points[0], (Point{0, 0}));
    EXPECT_EQ(ne.points[1], (Point{72, 72}));

    // A degree-3 spline needs four control points before it draws.
    Record three("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><SplineStart><X>1</X><Y>1</Y><D>3</D></SplineStart>"
                "<SplineKnot><X>2</X><Y>0</Y></SplineKnot></Geom></Shape>");
    // The current point counts as a control point. Here there are (0, 0), (1, 1) and (2, 0), one
    // short of degree + 1 = 4, so only the MoveTo is left.
    EXPECT_EQ(onCurvePoints(*three.record.rawStrokePath()).size(), 1u);
    Record four("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><SplineStart><X>1</X><Y>1</Y><D>3</D></SplineStart>"
               "<SplineKnot><X>2</X><Y>0</Y></SplineKnot><SplineKnot><X>3</X><Y>1</Y></SplineKnot></Geom></Shape>");
    // The second knot supplies the fourth control point and completes one cubic, which ends at (3,
    // 1) inches, or (216, 72) points.
    ASSERT_EQ(four.record.rawStrokePath()->elementCount(), 2u);
    EXPECT_EQ(four.record.rawStrokePath()->elementAt(1).points[2], (Point{216, 72}));
    // Degree 1 lines go to both paths.
    Record linear("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><SplineStart><X>1</X><Y>1</Y><D>1</D></SplineStart>"
                 "</Geom></Shape>");
    // Degree 1 needs just two control points, so SplineStart itself completes a segment without
    // any knot after it.
    EXPECT_EQ(linear.record.rawStrokePath()->elementCount(), 2u);
    EXPECT_EQ(linear.record.fillPath()->elementCount(), 2u);
}

TEST(VisioGeometryTest, RowsWithoutACurrentPointStartAtThePreviousPointOrTheirEnd) {
    Record s("<Shape><Geom><LineTo><X>1</X><Y>0</Y></LineTo><ArcTo><X>2</X><Y>0</Y><A>0</A></ArcTo></Geom></Shape>");
    // With no MoveTo before it, the LineTo only sets a start at its own end, (72, 0). The arc has
    // a bow of 0 and runs straight on from there to (144, 0).
    EXPECT_EQ(onCurvePoints(*s.record.rawStrokePath()), (std::vector<Point>{{72, 0}, {144, 0}}));
    Record first("<Shape><Geom><NURBSTo><X>1</X><Y>1</Y><E>NURBS(1,3,0,0,0.5,0.5,0,1)</E></NURBSTo></Geom></Shape>");
    ASSERT_FALSE(first.record.rawStrokePath()->isEmpty());
    EXPECT_EQ(first.record.rawStrokePath()->elementAt(0).type, draw::PathElementType::MoveTo);
}

TEST(VisioGeometryTest, SplinesDoNotLeakIntoTheNextImport) {
    // A SplineKnot without a SplineStart before it adds nothing, whatever an
    // earlier import left.
    DPVisioXMLShapeContext first;
    // Degree 1 is chosen because one further point would be enough to draw. If the spline begun
    // here were visible to the next record, its stray knot would add a segment at once.
    Record started("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><SplineStart><X>1</X><Y>1</Y><D>1</D></SplineStart>"
                  "</Geom></Shape>", &first);
    // This record uses its own context, so the only point is its MoveTo and the knot at (360, 360)
    // is not drawn.
    Record knot("<Shape><Geom><MoveTo><X>0</X><Y>0</Y></MoveTo><SplineKnot><X>5</X><Y>5</Y></SplineKnot></Geom></Shape>");
    EXPECT_EQ(onCurvePoints(*knot.record.rawStrokePath()).size(), 1u);
}

TEST(VisioStyleSheetTest, SectionsAndRows) {
    // The parsed tree is a temporary that is gone after this statement, so the fields checked
    // below cannot depend on it.
    DPVisioXMLStyleSheet none(*element("<StyleSheet ID='5'/>"));
    EXPECT_FALSE(none.setsTextBlock);
    EXPECT_DOUBLE_EQ(none.defaultTabStops, 0);
    EXPECT_EQ(none.verticalAlign, 0u);
    EXPECT_EQ(none.linePattern, 0);
    EXPECT_DOUBLE_EQ(none.lineWeight, 0);
    // A style sheet without a Group section reports 2 here, whereas a shape in the same situation
    // reports 1.
    EXPECT_EQ(none.displayMode, 2);
    EXPECT_TRUE(DPVisioXMLStyleSheet::isEmptyTextStyleSheet(none));

    // TextBlock, Line and Layout are present but empty, which is not the same as missing. Their
    // presence sets the flags and brings in defaults, so the line pattern is 1 and the weight
    // 0.72, where the sheet without sections has 0 for both.
    DPVisioXMLStyleSheet s(*element(
        "<StyleSheet LineStyle='1' FillStyle='2' TextStyle='3'><TextBlock/><Line/><Layout/>"
        "<Fill><ShapeShdwOffsetX>0.125</ShapeShdwOffsetX><ShapeShdwOffsetY>0.125</ShapeShdwOffsetY></Fill>"
        "<Char IX='1'><Font>4</Font><Color>2</Color><Size>0.25</Size><Style>1</Style></Char>"
        "<Char IX='1'><Size>0.1667</Size></Char><Char><Font>9</Font></Char>"
        "<Para IX='0'><SpLine>-1.2</SpLine></Para><Tabs IX='2'><Tab><Position>1</Position><Alignment>2</Alignment></Tab>"
        "</Tabs></StyleSheet>"));
    EXPECT_EQ(s.lineStyle, "1");
    EXPECT_EQ(s.fillStyle, "2");
    EXPECT_EQ(s.textStyle, "3");
    EXPECT_TRUE(s.setsTextBlock && s.setsLine && s.setsFill && s.lookForHops);
    // Half an inch converted to points, unlike defaultTabStop of a shape, which stays in inches.
    EXPECT_DOUBLE_EQ(s.defaultTabStops, 36);
    EXPECT_EQ(s.verticalAlign, 1u);
    EXPECT_EQ(s.linePattern, 1);
    EXPECT_DOUBLE_EQ(s.lineWeight, 0.72);
    EXPECT_DOUBLE_EQ(s.beginArrowSize, 2.0);
    EXPECT_DOUBLE_EQ(s.shapeShdwOffsetX, 9);
    // The vertical offset changes sign as well as unit: 0.125 * 72 = 9 becomes -9, while the
    // horizontal one stays positive.
    EXPECT_DOUBLE_EQ(s.shapeShdwOffsetY, -9);
    ASSERT_EQ(s.ixToChar.count("1"), 1u);
    const auto& c = s.ixToChar.at("1");
    // Rows with the same IX are merged cell by cell. The size goes from 0.25 inch to 0.1667 * 72 =
    // 12.0024, and font, color and style remain from the first row.
    EXPECT_DOUBLE_EQ(c.size, 12.0024);  // the second row changed only the size
    EXPECT_EQ(c.font, "4");
    EXPECT_EQ(c.color, "2");
    EXPECT_EQ(c.style, 1);
    EXPECT_EQ(s.ixToChar.at("0").font, "9");  // no IX: row 0
    EXPECT_DOUBLE_EQ(s.ixToPara.at("0").spLine, static_cast<double>(-1.2f));
    // The raw value is held in single precision, hence the cast above. That float times 72 would
    // be about -86.4000034, too far off for this comparison, so the scaled value has to come from
    // a double or be rounded.
    EXPECT_DOUBLE_EQ(s.ixToPara.at("0").spLineScaled, -86.4);
    EXPECT_EQ(s.ixToPara.at("0").horzAlign, 1);
    ASSERT_EQ(s.ixToTab.at("2").size(), 1u);
    EXPECT_DOUBLE_EQ(s.ixToTab.at("2")[0].position, 72);
}

// A missing page cell falls back to 612 by 792 points, which is 8.5 by 11 inches. Nested shapes
// are flattened into one list with a group ahead of its members, so shape 5 comes first, then 6
// and 7.
TEST(VisioMasterTest, PageCellsAndFlattenedShapes) {
    DPVisioXMLShapeContext context;
    auto plain = DPVisioXMLMaster::masterFromXMLElement(*element("<Master ID='1' NameU='U'/>"), context);
    ASSERT_TRUE(plain);
    EXPECT_DOUBLE_EQ(plain->pageWidth, 612);
    EXPECT_DOUBLE_EQ(plain->pageHeight, 792);
    EXPECT_EQ(plain->stencilName, "U");
    EXPECT_EQ(plain->shapeWithID(std::nullopt), nullptr);

    auto scaled = DPVisioXMLMaster::masterFromXMLElement(
        *element("<Master ID='2' Name='N' NameU='U'><PageSheet><PageProps><PageScale>1</PageScale>"
                 "<DrawingScale>12</DrawingScale><PageWidth>102</PageWidth></PageProps></PageSheet>"
                 "<Shapes><Shape ID='5' Type='Group'><Shapes><Shape ID='6'/><Shape ID='7'/></Shapes></Shape></Shapes>"
                 "</Master>"),
        context);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->stencilName, "N");
    // The page scale over the drawing scale is 1 / 12, so 102 inches give 102 * 72 / 12 = 612. The
    // default height is scaled as well.
    EXPECT_DOUBLE_EQ(scaled->pageWidth, 612);
    EXPECT_DOUBLE_EQ(scaled->pageHeight, 66);  // 792 / 12
    ASSERT_EQ(scaled->shapes.size(), 3u);
    EXPECT_EQ(scaled->shapes[0]->shapeID, "5");
    EXPECT_EQ(scaled->shapeWithID(std::string("7")), scaled->shapes[2]);
    // No ID means the first shape in the list, or null when the list is empty, as for the plain
    // master. An ID that is not found gives null and does not fall back to the first shape.
    EXPECT_EQ(scaled->shapeWithID(std::nullopt), scaled->shapes[0]);
    EXPECT_EQ(scaled->shapeWithID(std::string("99")), nullptr);

    // An element of another kind yields no master, and the context's log has to hold an entry by
    // then.
    EXPECT_FALSE(DPVisioXMLMaster::masterFromXMLElement(*element("<Page/>"), context));
    EXPECT_FALSE(context.log.empty());
}

// Cell numbers read as the C library reads them in the C locale: every form a
// cell may hold, and the forms read in place handed on where they stop.
TEST(VisioCellNumbers, ReadAsTheCLibraryReadsThem) {
    // The texts group around the places where a hand-written reader tends to part from strtod:
    // exponents that break off, hexadecimal, infinities and NaN, overflow and underflow, whole
    // numbers around 2^53 and 2^63, and more digits than a double can hold.
    const char* texts[] = {"0", "1", "-1", "1.25", "-0.5", ".5", "-.5", "0.1", "1e5", "1E-3", "2.5e+2", "1e", "1e+",
                           "12abc", "3.", "-", ".", "", " 4", "+4", "\t-2.5", "0x1A", "-0x10", "0X1p3", "inf",
                           "-inf", "nan", "-nan", "infinity", "1e400", "-1e400", "1e-400", "4.9e-324", "2.2250738585072014e-308",
                           "0.30000000000000004", "123456789012345678901234567890", "9223372036854775807",
                           "9223372036854775808", "-9223372036854775809", "00012", "-0", "1,5", "#FF0000", "1;2",
                           "-0.0", "0.3", "2.675", "1.3", "34.567", "0.000001", "1.7976931348623157", "5.5x",
                           "1.5E", "123.456e2", "9007199254740992", "9007199254740993", "-9007199254740993",
                           "900719925474099.3", "90071992547409.93", "4503599627370497.5", "0.1234567890123456789",
                           "1.000000000000000001", "1.0000000000000000001", "1234567890123456789",
                           "12345678901234567890", "0000000000000000000.1", "1..5", "-1.5-2"};
    for (const char* t : texts) {
        char* end = nullptr;
        double d = std::strtod(t, &end);
        // The reader differs from strtod in one respect: infinities, NaN and overflow such as
        // 1e400 all count as plain 0. Text without a number gives 0 too, while a result that
        // underflows is kept as it is.
        if (end == t || !std::isfinite(d)) d = 0;
        const double read = visio::leadingDouble(t);
        // Equality alone treats -0 and 0 as the same, so the sign is compared separately; "-0" has
        // to keep its minus.
        EXPECT_TRUE(read == d && std::signbit(read) == std::signbit(d)) << "'" << t << "': " << read << " against " << d;
        end = nullptr;
        long long i = std::strtoll(t, &end, 10);
        if (end == t) i = 0;
        // Integers are read in base 10 up to the first character that does not fit, so "1e5" gives
        // 1 and "0x1A" gives 0, although as doubles they are 100000 and 26. Out-of-range values
        // stop at the limits of long long, as strtoll does.
        EXPECT_EQ(visio::leadingInteger(t), i) << "'" << t << "'";
    }
}
