// Lines' points, Bezier control points, hops and labels through their script properties and commands.

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "ScriptBridgeTestSupport.h"

namespace {

using kit::JSValue;

// Line properties and commands are driven from script and checked on two lines that SetUp puts on
// the first canvas. One is free, with four known points; the other, joined, connects shapes a and
// b at both ends. The split matters because the ends of an attached line follow rules that a free
// line does not have. Both are reachable from script and as C++ pointers, so a test can write
// through one side and check on the other. SetUp must run the base fixture first, since it uses
// that fixture's canvas, script context and shapes.
class ScriptLinesTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        free = LineGraphic::lineWithPoints({{10, 200}, {50, 220}, {90, 200}, {130, 240}});
        first->addGraphic(free, nullptr);
        // This line is made in C++, so scripts know it only once its script object is set as a
        // global.
        context->engine().setGlobal("free", context->scriptObjectForGraphic(free));
        run("var joined = a.connect(b)");
        settle();
        // Takes the last line on the canvas that is not free, which is the one connect() has just
        // made.
        for (const auto& g : first->graphics())
            if (auto l = std::dynamic_pointer_cast<LineGraphic>(g); l && l != free) joined = l;
        ASSERT_NE(joined, nullptr);
        // The tests on attached ends mean nothing unless the line is attached at both of them.
        ASSERT_TRUE(joined->head() && joined->tail());
    }
    std::shared_ptr<LineGraphic> free, joined;
};

TEST_F(ScriptLinesTest, APointListOfAnotherLengthAddsOrRemovesPoints) {
    run("free.pointList = [[0, 0], [10, 10]]");
    EXPECT_EQ(free->points(), (std::vector<draw::Point>{{0, 0}, {10, 10}}));
    run("free.pointList = [[0, 0], [10, 10], [20, 0], [30, 10], [40, 0]]");
    EXPECT_EQ(free->pointCount(), 5u);
    EXPECT_EQ(run("free.pointList.map(p => p.join()).join(' ')"), JSValue("0,0 10,10 20,0 30,10 40,0"));
    EXPECT_EQ(failure("free.pointList = [[1, 1]]"), "-10024|A line has at least two points.");
    EXPECT_EQ(failure("free.pointList = [[1, 1], 'x']").substr(0, 2), "6|");
    // Both refused lists leave the five points alone, including the one whose first item was
    // valid.
    EXPECT_EQ(free->pointCount(), 5u);
    undoAll();
    EXPECT_EQ(free->pointCount(), 4u);
}

TEST_F(ScriptLinesTest, ControlPointListsBelongToBezierLines) {
    EXPECT_EQ(run("free.controlPointList"), JSValue::null());
    // A path needs one start point and then three points per curve: 4, 7, 10 and so on. Six do not
    // fit, so the list is ignored without an error and the line stays straight.
    run("free.controlPointList = [[0, 0], [1, 1], [2, 2], [3, 3], [4, 4], [5, 5]]");  // 6: not a path
    EXPECT_EQ(free->lineType(), StrokeStyleElement::StraightLine);
    // Seven points make two curves, and setting them turns the straight line into a Bezier line.
    run("free.controlPointList = [[0, 0], [10, -10], [20, -10], [30, 0], [40, 10], [50, 10], [60, 0]]");
    EXPECT_EQ(run("free.lineType"), JSValue("bezier"));
    // Items 0, 3 and 6 of the list are the line's own points; the four between them are control
    // points.
    EXPECT_EQ(free->points(), (std::vector<draw::Point>{{0, 0}, {30, 0}, {60, 0}}));
    EXPECT_EQ(run("free.controlPointList.map(p => p.join()).join(' ')"),
              JSValue("0,0 10,-10 20,-10 30,0 40,10 50,10 60,0"));
    undoAll();
    EXPECT_EQ(free->lineType(), StrokeStyleElement::StraightLine);
    EXPECT_EQ(free->pointCount(), 4u);
}

TEST_F(ScriptLinesTest, AttachedEndsKeepTheirPlaces) {
    run("joined.insertPoint([200, 100], 0)");
    ASSERT_EQ(joined->pointCount(), 3u);
    // Index 0 would put the point before the attached tail, so it goes in just after it, as point
    // 1.
    EXPECT_EQ(joined->pointAtIndex(1), draw::Point(200, 100));
    run("joined.insertPoint([210, 90])");
    ASSERT_EQ(joined->pointCount(), 4u);
    // With no index the point goes just before the attached head: second to last, not last.
    EXPECT_EQ(joined->pointAtIndex(2), draw::Point(210, 90));
    const draw::Point tail = joined->pointAtIndex(0), head = joined->pointAtIndex(3);
    // All four commands are ignored without an error: an attached end can be neither moved nor
    // removed through its point.
    run("joined.replacePoint(0, [1, 1]); joined.replacePoint(3, [1, 1]); joined.removePoint(0); joined.removePoint(3)");
    EXPECT_EQ(joined->pointAtIndex(0), tail);
    EXPECT_EQ(joined->pointAtIndex(3), head);
    EXPECT_EQ(joined->pointCount(), 4u);
    // An unset point goes halfway between its neighbours.
    run("free.insertPoint([-1, -1], 2)");
    // The neighbours are (50, 220) and (90, 200), so the halfway point is (70, 210).
    EXPECT_EQ(free->pointAtIndex(2), draw::Point(70, 210));
    run("free.replacePoint(1, [-1, 5])");
    // Replacing with an unset point changes nothing. Halfway between the neighbours (10, 200) and
    // (70, 210) would have been (40, 205).
    EXPECT_EQ(free->pointAtIndex(1), draw::Point(50, 220));
    // The line has five points by now, and 5 is allowed because it means after the last one.
    EXPECT_EQ(failure("free.insertPoint([1, 1], 9)"), "3|The index must be from 0 to 5.");
}

TEST_F(ScriptLinesTest, HopTypesTravelAsCodes) {
    run("free.hopType = 'ZDH5'");
    EXPECT_EQ(free->lineStyle()->hopType(), 100);
    // A value may be written as a code or as a name, but it reads back as the name; the model
    // stores a number, 100 for this one.
    EXPECT_EQ(run("free.hopType"), JSValue("round hops over all"));
    run("free.hopType = 'square hops'");
    EXPECT_EQ(free->lineStyle()->hopType(), 2);
    run("free.lineType = 'ZDL4'");
    EXPECT_EQ(free->lineType(), StrokeStyleElement::BezierLine);
}

TEST_F(ScriptLinesTest, LabelsRideOnTheLine) {
    // A shape that is not a label answers null to the label properties and does not fail.
    EXPECT_EQ(run("a.labelOffset === null && a.labelPosition === null && a.labelRotationType === null"), JSValue(true));
    run("var label = joined.makeLabel({textSize: 9})");
    std::shared_ptr<ShapedGraphic> made;
    // The new label is the only one on the canvas at this point, so the search cannot pick a wrong
    // one.
    for (const auto& g : first->graphics())
        if (g->isLineLabel()) made = std::dynamic_pointer_cast<ShapedGraphic>(g);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->textArea()->string(), "Line Label");
    EXPECT_FALSE(made->fillStyle()->draws());
    // The text size comes from the record; the missing stroke and shadow are what a new label
    // starts with.
    EXPECT_EQ(run("label.drawsStroke + ' ' + label.shadow + ' ' + label.textSize"), JSValue("false false 9"));
    // A new label sits at 0.5, the middle of the line.
    EXPECT_EQ(run("joined.labels.length + ' ' + (label.labelLine === joined) + ' ' + label.labelPosition"),
              JSValue("1 true 0.5"));
    run("label.labelPosition = 0.25; label.labelOffset = 6; label.labelRotationType = 'ZDX2'");
    EXPECT_EQ(made->labelConnection()->position(), 0.25);
    EXPECT_EQ(made->labelConnection()->offset(), 6);
    EXPECT_EQ(run("label.labelRotationType"), JSValue("parallel"));
    // An existing shape becomes a label; a line cannot.
    run("b.labelLine = free");
    EXPECT_EQ(run("free.labels[0] === b"), JSValue(true));
    EXPECT_EQ(failure("joined.addLabel(free)"), "-10024|Line label must be a solid graphic");
    EXPECT_EQ(failure("joined.addLabel(far)"), "3|A label must be on the line's canvas.");
    run("joined.removeLabel(0)");
    // Removing a label takes it off the canvas, not just off the line. The shared pointer keeps it
    // alive for this check.
    EXPECT_EQ(made->model(), nullptr);
    // The shape b became a label of free, so joined has none left after its only one was removed.
    EXPECT_EQ(failure("joined.removeLabel(0)"), "3|The line has no label 0.");
    undoAll();
    EXPECT_FALSE(b->isLineLabel());
}

}  // namespace
