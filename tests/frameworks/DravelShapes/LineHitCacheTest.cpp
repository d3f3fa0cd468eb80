// A line keeps what its hit test needs between tests: every change of the
// line (its points, a moved end, its stroke, arrows, line type, bar,
// control points, undo) must be hit-tested fresh. Each step is compared,
// over a grid of points around the line, with a line made new from the
// changed line's state, and must change some answer (so a stale answer
// would show).

#include <functional>
#include <string>

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/StyleElements.h"
#include "ModelTestSupport.h"

namespace {

struct LineHitCache : UndoFixture {
    TestOwner owner;
    std::shared_ptr<ShapedGraphic> a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 60, 60});
    std::shared_ptr<ShapedGraphic> b = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 0, 60, 60});
    std::shared_ptr<LineGraphic> line = LineGraphic::lineWithPoints({{30, 30}, {330, 30}});
    void SetUp() override {
        owner.add(a);
        owner.add(b);
        owner.add(line);
        line->setTail(a.get(), nullptr);
        line->setHead(b.get(), nullptr);
    }

    // The same line made new: nothing kept from earlier tests.
    std::shared_ptr<LineGraphic> freshCopy() const {
        auto fresh = LineGraphic::lineWithPoints(line->points());
        fresh->setStrokeStyle(line->strokeStyle(), nullptr);
        fresh->setRelativeControlPoints(line->relativeControlPoints(), nullptr);
        fresh->setOrthogonalBarPosition(line->orthogonalBarPosition(), nullptr);
        return fresh;
    }

    // The answers over the grid, as a string of 0 and 1.
    static std::string answers(const LineGraphic& l, double padding) {
        std::string s;
        for (double y = -80; y <= 260; y += 6)
            for (double x = -20; x <= 400; x += 6) s += l.isHitByPoint({x, y}, padding, false) ? '1' : '0';
        return s;
    }
};

TEST_F(LineHitCache, EveryChangeOfTheLineIsHitTestedFresh) {
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a point moved", [&] { line->setPoints({line->tailPoint(), {180, 200}, line->headPoint()}, nullptr); }},
        {"a wider stroke", [&] { line->setStrokeStyle(line->strokeStyle()->styleWithLineWidth(24), nullptr); }},
        {"a head arrow", [&] { line->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr); }},
        {"a larger head", [&] { line->setHeadScale(3, nullptr); }},
        {"the end's shape moved", [&] {
             b->moveBy(0, 150, &um);
             endEvent();
         }},
        {"undo of the move", [&] { um.undo(); }},
        {"orthogonal", [&] { line->setLineType(StrokeStyleElement::OrthogonalLine, nullptr); }},
        {"the bar moved", [&] { line->setOrthogonalBarPosition(0.1, nullptr); }},
        {"bezier", [&] { line->setLineType(StrokeStyleElement::BezierLine, nullptr); }},
        {"a control point moved", [&] { line->setControlPoint({150, 250}, line->pointAtIndex(1), 1, nullptr); }},
        {"a thinner stroke", [&] { line->setStrokeStyle(line->strokeStyle()->styleWithLineWidth(1), nullptr); }},
        {"moved whole", [&] { line->moveBy(7, -11, nullptr); }},
    };
    for (double padding : {0.0, 5.0}) {
        // Fill what the line keeps, then change it step by step.
        std::string before = answers(*line, padding);
        EXPECT_TRUE(before == answers(*freshCopy(), padding));
        for (const Step& step : steps) {
            step.change();
            const std::string now = answers(*line, padding);
            EXPECT_TRUE(now == answers(*freshCopy(), padding)) << step.name << ", padding " << padding;
            EXPECT_TRUE(now != before) << step.name << " changes what is hit, padding " << padding;
            before = now;
        }
        // Back to a straight line for the second round.
        line->setLineType(StrokeStyleElement::StraightLine, nullptr);
        line->setPoints({line->tailPoint(), line->headPoint()}, nullptr);
        line->setStrokeStyle(StrokeStyleElement::defaultStroke(), nullptr);
        line->setOrthogonalBarPosition(-1, nullptr);
        line->setRelativeControlPoints({}, nullptr);
    }
}

TEST_F(LineHitCache, ACopyOfALineFollowsItsOwnChanges) {
    EXPECT_TRUE(line->isHitByPoint({150, 30}, 0, false));
    auto copy = std::dynamic_pointer_cast<LineGraphic>(line->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isHitByPoint({150, 30}, 0, false));
    copy->moveBy(0, 100, nullptr);
    EXPECT_FALSE(copy->isHitByPoint({150, 30}, 0, false));
    EXPECT_TRUE(copy->isHitByPoint({150, 130}, 0, false));
    EXPECT_TRUE(line->isHitByPoint({150, 30}, 0, false)) << "the original stays where it is";
}

}  // namespace
