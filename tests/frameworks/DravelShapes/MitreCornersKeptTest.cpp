// A graphic keeps the corners its stroke mitres from one change to the next
// (through moves): every change of the stroke's width or join, of the
// outline, of the size or the turn, and the undo of each, must measure the
// tips afresh. Each step is compared, in the drawing bounds and the hit
// test over a grid around the graphic, with the same graphic made new from
// the changed one's state, and must change some answer (so that a kept
// reach gone stale would show).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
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

// A shape whose bounds can also be grown by the tips of every corner of its
// outline, each measured (not only those near the sides of its points' box),
// as the kept tips are: measured at a change but a move, kept through moves.
struct EveryTipShape : ShapedGraphic {
    MiterTips every;
    void measureEveryTip() { every = measureMiterTips(false); }
    draw::Rect grownByKeptTips() const { return withMiterTips(frameWithMargin()); }
    draw::Rect grownByEveryTip() const {
        const bool turned = rotation() != 0 || flippedHorizontally() || flippedVertically();
        return withTipsIn(frameWithMargin(), every, turned ? center() : bounds().origin);
    }
    draw::Rect frameWithMargin() const {
        const double o = strokeOutset() + 1;
        return draw::insetRect(trueFrame(), -o, -o);
    }
};

bool sameBits(const draw::Rect& a, const draw::Rect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A ring of sharp spikes: points out at r1 and in at r2 in turn.
draw::BezierPath spikes(int points, double r1, double r2) {
    draw::BezierPath ring;
    for (int i = 0; i < points; ++i) {
        const double t = 2 * M_PI * i / points, r = i % 2 ? r2 : r1;
        const draw::Point p{300 + r * std::cos(t), 240 + r * std::sin(t)};
        if (i == 0) ring.moveTo(p);
        else ring.lineTo(p);
    }
    ring.closePath();
    return ring;
}

// The tips measured only at the corners near the sides of the outline's
// points' box grow the bounds as every corner's tips do, to the bit, kept
// through the steps of a point drag, moves, turns and flips.
TEST(MitreCornersNearTheSides, GrowTheBoundsAsEveryCornersTips) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<EveryTipShape>()> make;
        double width;
    };
    auto named = [](const char* shape, draw::Rect box) {
        return [shape, box] {
            auto g = std::make_shared<EveryTipShape>();
            g->setShape(Shape::shapeWithShapeName(shape), box, nullptr);
            return g;
        };
    };
    auto ring = [](int points, double r1, double r2) {
        return [points, r1, r2] {
            const draw::BezierPath path = spikes(points, r1, r2);
            auto g = std::make_shared<EveryTipShape>();
            g->setShape(BezierShape::shapeWithPath(path, path.bounds()), path.bounds(), nullptr);
            return g;
        };
    };
    const Case cases[] = {
        {"a thin diamond", named("Diamond", {280, 100, 40, 240}), 12},
        {"a star", named("AdjustableStar", {100.25, 80.5, 170, 150}), 8},
        {"a ring of 400 spikes", ring(400, 200, 185), 3},
        {"a ring of 40 deep spikes", ring(40, 200, 60), 6},
        {"a ring of 2,000 spikes, hair-thin", ring(2000, 200, 199), 1},
    };
    bool grew = false;
    for (const Case& c : cases) {
        auto g = c.make();
        g->setFillStyleDraws(false, nullptr);
        g->setStrokeStyle(mitred(c.width), nullptr);
        auto check = [&](const char* step, bool moved = false) {
            if (!moved) g->measureEveryTip();
            const draw::Rect kept = g->grownByKeptTips(), every = g->grownByEveryTip();
            EXPECT_TRUE(sameBits(kept, every)) << c.name << ", " << step << ": " << kept.x() << "," << kept.y() << " "
                                               << kept.width() << "x" << kept.height() << " against " << every.x() << ","
                                               << every.y() << " " << every.width() << "x" << every.height();
            grew = grew || !sameBits(every, g->frameWithMargin());
        };
        check("made");
        if (auto bez = std::dynamic_pointer_cast<const BezierShape>(g->shape())) {
            const int n = static_cast<int>(bez->elementCount()) - 1;
            // A point at the right side out, one on the left side in, a
            // point inside the box, then them back.
            g->moveBezierKnobs({11}, {9.5, 0.25}, nullptr);
            check("a point past the right side");
            g->moveBezierKnobs({11 + 3 * (n / 2)}, {7.75, 1}, nullptr);
            check("a point on the left side moved in");
            g->moveBezierKnobs({11 + 3 * (n / 4 + 1), 11 + 3 * (n / 8 + 1)}, {-3.5, 2.5}, nullptr);
            check("points inside moved");
            g->moveBezierKnobs({11 + 3 * (n / 2)}, {-7.75, -1}, nullptr);
            g->moveBezierKnobs({11}, {-9.5, -0.25}, nullptr);
            check("the points back");
        }
        g->moveBy(7.25, -11.5, nullptr);
        check("moved", true);
        g->moveBy(1000.125, 0.1, nullptr);
        check("moved far", true);
        g->setRotation(35, nullptr);
        check("turned");
        g->moveBy(-20, 13, nullptr);
        check("moved turned", true);
        g->setRotation(0, nullptr);
        g->setFlippedHorizontally(true, nullptr);
        check("flipped");
    }
    EXPECT_TRUE(grew) << "some case's tips reach past the frame's margin";
}

}  // namespace

// The same on outlines made at random (seeded): spiky rings open or closed,
// filled or not, strokes centred, inside or outside, free-hand, from hairline
// to 40 points, turned, flipped, then dragged by points, moved, resized and
// turned. The two boxes agree within a ten-millionth of a point (a box over
// fewer corners may round its last bit differently).
TEST(MitreCornersNearTheSides, RandomSpikyOutlinesGrowTheBoundsAsEveryCornersTips) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0, 1);
    int failures = 0;
    for (int shape = 0; shape < 3000 && failures < 10; ++shape) {
        const int n = 3 + int(u(rng) * 60);
        const double cx = 300 + u(rng) * 200, cy = 240 + u(rng) * 200, reach = 20 + u(rng) * 300;
        draw::BezierPath ring;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * M_PI * (i + (u(rng) - 0.5) * 0.9) / n;
            double r = i % 2 == 0 ? reach * (0.6 + 0.4 * u(rng)) : reach * u(rng) * (u(rng) < 0.5 ? 0.98 : 0.3);
            if (u(rng) < 0.2) r = reach * (0.85 + 0.15 * u(rng));
            const draw::Point p{cx + r * std::cos(t), cy + r * std::sin(t) * (0.2 + u(rng))};
            if (i == 0) ring.moveTo(p);
            else ring.lineTo(p);
        }
        if (u(rng) < 0.85) ring.closePath();
        auto g = std::make_shared<EveryTipShape>();
        g->setShape(BezierShape::shapeWithPath(ring, ring.bounds()), ring.bounds(), nullptr);
        g->setFillStyleDraws(u(rng) < 0.5, nullptr);
        auto stroke = mitred(0.5 + u(rng) * u(rng) * 40);
        const double type = u(rng);
        if (type < 0.25) stroke = stroke->styleWithStrokeType(StrokeStyleElement::StrokeOutside);
        else if (type < 0.45) stroke = stroke->styleWithStrokeType(StrokeStyleElement::StrokeInside);
        if (u(rng) < 0.15) stroke = stroke->styleWithFreeHand(true);
        g->setStrokeStyle(stroke, nullptr);
        const double turn = u(rng);
        if (turn < 0.3) g->setRotation(u(rng) * 360, nullptr);
        else if (turn < 0.4) g->setRotation(90 * int(u(rng) * 4), nullptr);
        if (u(rng) < 0.2) g->setFlippedHorizontally(true, nullptr);
        if (u(rng) < 0.2) g->setFlippedVertically(true, nullptr);
        auto check = [&](const std::string& step) {
            g->measureEveryTip();
            const draw::Rect kept = g->grownByKeptTips(), every = g->grownByEveryTip();
            const double e = 1e-7;
            const bool same = std::abs(kept.minX() - every.minX()) <= e && std::abs(kept.minY() - every.minY()) <= e &&
                              std::abs(kept.maxX() - every.maxX()) <= e && std::abs(kept.maxY() - every.maxY()) <= e;
            if (!same && ++failures <= 10)
                ADD_FAILURE() << "shape " << shape << ", " << step << ": " << kept.x() << "," << kept.y() << " "
                              << kept.width() << "x" << kept.height() << " against " << every.x() << "," << every.y()
                              << " " << every.width() << "x" << every.height();
        };
        check("made");
        for (int d = 0; d < 4; ++d) {
            auto bez = std::dynamic_pointer_cast<const BezierShape>(g->shape());
            if (!bez) break;
            const int e = int(u(rng) * (static_cast<int>(bez->elementCount()) - 1));
            g->moveBezierKnobs({11 + 3 * e}, {(u(rng) - 0.5) * 80, (u(rng) - 0.5) * 80}, nullptr);
            check("point drag " + std::to_string(d));
        }
        g->moveBy((u(rng) - 0.5) * 500, (u(rng) - 0.5) * 500, nullptr);
        check("moved");
        const draw::Rect b = g->bounds();
        g->setBounds({b.x(), b.y(), b.width() * (0.3 + u(rng) * 2), b.height() * (0.3 + u(rng) * 2)}, nullptr);
        check("resized");
        g->setRotation(u(rng) * 360, nullptr);
        check("turned");
        g->moveBy(3.3, -7.1, nullptr);
        check("turned and moved");
    }
    EXPECT_EQ(failures, 0);
}

namespace {

// A zigzag of sharp spikes along x (open, or closed back along a flat
// bottom): count points, spikes depth deep, gap apart, from a seed's jitter.
draw::BezierPath zigzag(int count, double gap, double depth, bool closed, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    draw::BezierPath path;
    for (int i = 0; i < count; ++i) {
        const draw::Point p{100 + i * gap + (u(rng) - 0.5) * gap * 0.6, 200 + (i % 2 ? depth * (0.7 + 0.3 * u(rng)) : u(rng))};
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    if (closed) {
        path.lineTo({100 + count * gap, 200 + depth + 20});
        path.lineTo({100 - gap, 200 + depth + 20});
        path.closePath();
    }
    return path;
}

// The outline of points, long enough to be remembered: a closed one goes on
// along a straight run 40 below them, an open one 20 apart to the right of
// its last point (straight pieces that change nothing of what the snap
// makes of the points).
draw::BezierPath padded(const std::vector<draw::Point>& points, bool closed) {
    std::vector<draw::Point> all = points;
    const int fill = std::max(0, 64 - static_cast<int>(points.size())) + 8;
    double minX = 1e9, maxX = -1e9, maxY = -1e9;
    for (const draw::Point& q : points) minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), maxY = std::max(maxY, q.y);
    for (int k = 0; k < fill; ++k) {
        if (closed) {
            const double t = double(k) / (fill - 1);
            all.push_back({std::round(maxX + 40 - t * (maxX - minX + 80)), std::round(maxY + 40)});
        } else {
            all.push_back({points.back().x + 20.0 * (k + 1), points.back().y});
        }
    }
    draw::BezierPath path;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i == 0) path.moveTo(all[i]);
        else path.lineTo(all[i]);
    }
    if (closed) path.closePath();
    return path;
}

struct MemoStep {
    std::vector<int> anchors;  // the path elements whose points move
    draw::Point by;
};

// Runs the steps of a point drag on a shape of path stroked width wide on
// a target of scale, each step's outline made from the memo of the last and
// afresh; they must agree in every element and in the points kept plain.
// Answers how many outlines the memo redid round their moved points, and
// adds to keptChanges how many steps changed the points kept plain.
std::size_t dragAgainstFreshOutlines(const draw::BezierPath& path, double width, double scale,
                                     const std::vector<MemoStep>& steps, int& keptChanges, const std::string& name) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", path.bounds());
    g->setShape(BezierShape::shapeWithPath(path, path.bounds()), path.bounds(), nullptr);
    g->setStrokeStyle(mitred(width), nullptr);
    draw::PixelGrid grid;
    grid.toPixels = draw::AffineTransform::scaling(scale, scale);
    grid.pixelScale = scale;
    grid.deviceScale = scale;
    Graphic::SnappedOutlineMemo memo;
    std::vector<std::size_t> kept, fresh, last;
    g->pathOfTypeOnPixels(1, width, &grid, 0, true, &last, &memo);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        std::vector<int> knobs;
        for (int a : steps[k].anchors) knobs.push_back(11 + 3 * a);
        g->moveBezierKnobs(knobs, {steps[k].by.x, steps[k].by.y}, nullptr);
        const draw::BezierPath redone = g->pathOfTypeOnPixels(1, width, &grid, 0, true, &kept, &memo);
        const draw::BezierPath made = g->pathOfTypeOnPixels(1, width, &grid, 0, true, &fresh);
        EXPECT_TRUE(redone.elements() == made.elements()) << name << ", step " << k;
        EXPECT_EQ(kept, fresh) << name << ", step " << k;
        if (kept != last) ++keptChanges;
        last = kept;
    }
    return memo.redoneNear;
}

}  // namespace

// A long snapped outline redone only round the points a drag moved is, to
// the bit, the outline made afresh, and keeps the same points plain: points
// next to an open path's ends and at them, a closed path's seam, a corner
// that turns from mitred to bevelled and back, a point dragged onto and past
// its neighbour, many points at once, a corner whose put-back reaches past
// the points first judged (the stretch is widened, not the put-back made
// there), a stretch that would end among points at one place, at scales 1,
// 1.5 and 2.
TEST(SnappedOutlineMemo, AnOutlineRedoneWhereItMovedIsTheOutlineMadeAfresh) {
    struct Case {
        const char* name;
        draw::BezierPath path;
        double width;
        std::vector<MemoStep> steps;
    };
    const draw::BezierPath open = zigzag(200, 3.7, 38, false, 1), closed = zigzag(200, 3.7, 38, true, 2);
    const int last = 199;
    // The zigzag's points alternate 0 and 38 deep, 3.7 apart: point 101's
    // corner, at 6 degrees, is bevelled; drawn 7.4 across it mitres.
    const Case cases[] = {
        {"the point next to an open path's start, then the start", open, 2,
         {{{1}, {0.3, 0.2}}, {{1}, {0.25, -0.4}}, {{0}, {0.4, 0.3}}, {{0}, {-0.6, 0.1}}, {{2}, {0.35, 0.35}}}},
        {"the point next to an open path's end, then the end", open, 2,
         {{{last - 1}, {0.3, 0.2}}, {{last - 1}, {-0.3, -0.45}}, {{last}, {0.4, 0.3}}, {{last}, {-0.6, 0.1}}}},
        {"a closed path's seam", closed, 2,
         {{{0}, {0.3, 0.2}}, {{0, last + 2}, {0.45, -0.3}}, {{last + 2}, {-0.4, 0.35}}, {{last}, {0.3, 0.3}}, {{1}, {-0.2, 0.4}}}},
        {"a corner from bevelled to mitred and back", open, 3,
         {{{100}, {-1.5, 0}}, {{102}, {1.5, 0}}, {{100}, {-0.7, 0.1}}, {{102}, {0.6, 0}}, {{100}, {2.2, -0.1}}, {{102}, {-2.1, 0}}}},
        {"a point dragged onto its neighbour and past it", open, 2,
         {{{60}, {1.2, 0}}, {{60}, {1.3, 0}}, {{60}, {1.2, 38}}, {{60}, {1.5, 0.3}}, {{60}, {2.9, -0.2}}, {{61}, {-9, -38}}}},
        {"fifty points at once, sub-pixel steps", closed, 1,
         [] {
             std::vector<MemoStep> steps;
             std::vector<int> anchors;
             for (int i = 0; i < 50; ++i) anchors.push_back(i * 4);
             for (int k = 0; k < 12; ++k) steps.push_back({anchors, {0.37 * (k % 3 - 1), 0.23 * ((k + 1) % 3 - 1)}});
             return steps;
         }()},
        // Short sides doubling back at sub-pixel distances, a thin stroke: a
        // corner judged at the second step would put back a point beyond
        // those judged round the moved one.
        {"a corner put back beyond the points judged", padded({{458, 194}, {457, 192}, {457, 192}, {456.5, 191.5},
                                                                {457, 193}, {456.25, 191.5}, {457.5, 194.75}}, true),
         0.75, {{{1, 2, 4, 5}, {-0.3125, -0.375}}, {{0}, {-0.5, 0}}}},
        // A wide stroke; the moved point lies beside three points at one
        // place, where a stretch must not end.
        {"a stretch's end among points at one place",
         padded({{56, -596},  {56, -596},  {62, -593},  {67, -591},   {73, -585},        {76, -585},   {79, -579},  {87, -579},
                 {88, -579},  {91, -579},  {91, -579},  {92, -445},   {85, -439},        {85, -439},   {80, -434},  {80, -431},
                 {92, -378},  {91, -375},  {93, -373},  {93, -373},   {94, -372},        {90, -369},   {88, -366},  {89, -365},
                 {92, -359},  {93, -357},  {91, -360},  {91, -360},   {89, -362},        {91, -360},   {144, -232}, {115, -42},
                 {120, -38.5}, {116.75, -39.625}, {117, -39.5}, {117, -39.5}, {117, -39.5}},
                false),
         23, {{{31}, {1, -2}}}},
    };
    std::size_t redone = 0;
    int keptChanges = 0;
    for (const Case& c : cases)
        for (double scale : {1.0, 1.5, 2.0})
            redone += dragAgainstFreshOutlines(c.path, c.width, scale, c.steps, keptChanges,
                                               std::string(c.name) + " at " + std::to_string(scale));
    EXPECT_GT(redone, 60u) << "the outlines were redone round their moved points";
    EXPECT_GT(keptChanges, 10) << "some steps change which points are kept plain";
}

// The same over seeded random zigzags and drags (a few points at a time, by
// up to a few device pixels), where the corners the snap puts back reach far
// along the outline.
TEST(SnappedOutlineMemo, RandomDragsOfZigzagsRedoneWhereTheyMovedAreTheOutlinesMadeAfresh) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> u(0, 1);
    std::size_t redone = 0;
    int keptChanges = 0;
    for (int shape = 0; shape < 60; ++shape) {
        const int count = 80 + int(u(rng) * 200);
        const bool closed = u(rng) < 0.6;
        const draw::BezierPath path = zigzag(count, 3.5 + u(rng) * 1.2, 36 + u(rng) * 6, closed, 100 + shape);
        const int anchors = count + (closed ? 2 : 0);
        std::vector<MemoStep> steps;
        for (int k = 0; k < 10; ++k) {
            MemoStep step;
            const int moved = 1 + int(u(rng) * 3);
            for (int m = 0; m < moved; ++m) step.anchors.push_back(int(u(rng) * anchors));
            std::sort(step.anchors.begin(), step.anchors.end());
            step.anchors.erase(std::unique(step.anchors.begin(), step.anchors.end()), step.anchors.end());
            step.by = {(u(rng) - 0.5) * 3, (u(rng) - 0.5) * 3};
            steps.push_back(step);
        }
        const double scales[] = {1, 1.5, 2};
        redone += dragAgainstFreshOutlines(path, 1 + u(rng) * 3, scales[shape % 3], steps, keptChanges,
                                           "zigzag " + std::to_string(shape));
    }
    EXPECT_GT(redone, 300u);
    EXPECT_GT(keptChanges, 30);
}
