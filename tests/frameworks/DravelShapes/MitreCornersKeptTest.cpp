// A graphic keeps the corners its stroke mitres from one change to the next
// (through moves): every change of the stroke's width or join, of the
// outline, of the size or the turn, and the undo of each, must measure the
// tips afresh. Each step is compared, in the drawing bounds and the hit
// test over a grid around the graphic, with the same graphic made new from
// the changed one's state, and must change some answer (so that a kept
// reach gone stale would show).

#include <functional>
#include <string>

#include "DravelShapes/StyleElements.h"
#include "ModelTestSupport.h"

namespace {

struct MitreCornersKept : UndoFixture {
    TestOwner owner;

    struct Answers {
        draw::Rect bounds;
        std::string hits;
    };
    static Answers answers(const Graphic& g) {
        Answers a{g.drawingBounds(), {}};
        for (double y = -40; y <= 480; y += 4)
            for (double x = 160; x <= 440; x += 4) a.hits += g.isHitByPoint({x, y}, 0, true) ? '1' : '0';
        return a;
    }
    static bool same(const Answers& a, const Answers& b) {
        return draw::nearlyEqual(a.bounds, b.bounds, 1e-9) && a.hits == b.hits;
    }

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // Measures (so that the corners are kept), then takes each step and
    // undoes them all, comparing each state with fresh().
    void run(Graphic& g, const std::function<std::shared_ptr<Graphic>()>& fresh, const std::vector<Step>& steps) {
        Answers before = answers(g);
        ASSERT_TRUE(same(before, answers(*fresh())));
        for (const Step& step : steps) {
            step.change();
            endEvent();
            const Answers now = answers(g);
            EXPECT_TRUE(same(now, answers(*fresh()))) << step.name;
            EXPECT_FALSE(same(now, before)) << step.name << " changes the answers";
            before = now;
        }
        for (std::size_t i = steps.size(); i-- > 0;) {
            ASSERT_TRUE(um.canUndo());
            um.undo();
            const Answers now = answers(g);
            EXPECT_TRUE(same(now, answers(*fresh()))) << "undo of " << steps[i].name;
            EXPECT_FALSE(same(now, before)) << "undo of " << steps[i].name << " changes the answers";
            before = now;
        }
    }
};

std::shared_ptr<const StrokeStyleElement> mitred(double width) {
    return StrokeStyleElement::defaultStroke()->styleWithLineWidth(width)->styleWithLineJoin(draw::LineJoinStyle::Miter);
}

// The stroke's steps each graphic takes first, then its own.
std::vector<MitreCornersKept::Step> strokeStepsAnd(Graphic& g, fnd::UndoManager& um, std::vector<MitreCornersKept::Step> own) {
    auto join = [&g, &um](draw::LineJoinStyle j) { g.setStrokeStyle(g.strokeStyle()->styleWithLineJoin(j), &um); };
    std::vector<MitreCornersKept::Step> steps = {
        {"a wider stroke", [&g, &um] { g.setStrokeStyle(mitred(24), &um); }},
        {"round joins", [join] { join(draw::LineJoinStyle::Round); }},
        {"mitred again", [join] { join(draw::LineJoinStyle::Miter); }},
    };
    steps.insert(steps.end(), own.begin(), own.end());
    return steps;
}

TEST_F(MitreCornersKept, AShapesTipsFollowEveryChangeButAMove) {
    auto shape = ShapedGraphic::graphicWithShapeName("Diamond", {280, 100, 40, 240});
    shape->setFillStyleDraws(false, nullptr);
    shape->setStrokeStyle(mitred(12), nullptr);
    owner.add(shape);
    auto fresh = [&]() -> std::shared_ptr<Graphic> {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", shape->bounds());
        g->setShape(shape->shape(), nullptr);
        g->setFillStyleDraws(false, nullptr);
        g->setStrokeStyle(shape->strokeStyle(), nullptr);
        g->setRotation(shape->rotation(), nullptr);
        return g;
    };
    run(*shape, fresh,
        strokeStepsAnd(*shape, um, {
            {"another outline in the same box", [&] { shape->setShape(Shape::shapeWithShapeName("VerticalTriangle"), &um); }},
            {"the diamond again", [&] { shape->setShape(Shape::shapeWithShapeName("Diamond"), &um); }},
            {"narrower", [&] { shape->setBounds({285, 100, 30, 240}, &um); }},
            {"moved", [&] { shape->moveBy(7.25, -11.5, &um); }},
            {"turned", [&] { shape->setRotation(35, &um); }},
            {"moved turned", [&] { shape->moveBy(-20, 13, &um); }},
        }));
}

TEST_F(MitreCornersKept, ALinesBendsFollowEveryChangeButAMove) {
    // The middle point moves within the line's box: the outline changes, its size does not.
    auto line = LineGraphic::lineWithPoints({{200, 60}, {300, 400}, {400, 60}});
    line->setStrokeStyle(mitred(12), nullptr);
    owner.add(line);
    auto fresh = [&]() -> std::shared_ptr<Graphic> {
        auto l = LineGraphic::lineWithPoints(line->points());
        l->setStrokeStyle(line->strokeStyle(), nullptr);
        return l;
    };
    run(*line, fresh,
        strokeStepsAnd(*line, um, {
            {"the bend moved within the box", [&] { line->setPoints({{200, 60}, {250, 400}, {400, 60}}, &um); }},
            {"moved", [&] { line->moveBy(7.25, -11.5, &um); }},
        }));
}

}  // namespace
