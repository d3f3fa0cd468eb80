/*
 * Checks where graphics lie and what a point hits, using exact numbers worked out from small
 * shapes. Coordinates run y down, and a graphic keeps an unrotated box plus a rotation, so the
 * tests compare that box with the turned frame, the true outline and the larger area that stroke,
 * shadow and arrowheads cover. The hit tests then probe points inside, beside and between
 * graphics, varying the padding and whether clicks pass through an unfilled interior. No undo
 * manager is passed to the edits.
 */
#include "ModelTestSupport.h"

#include <cmath>

TEST(Geometry, RotationTurnsClockwiseAboutTheCentre) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 20});
    g->setRotation(90, nullptr);
    // In y-down coordinates a clockwise quarter turn takes the right edge's middle to the bottom.
    draw::Point p = g->transform().transformPoint({100, 10});
    // The centre is (50, 10). The point (100, 10) lies 50 to its right and ends up 50 below it, at
    // (50, 60).
    EXPECT_NEAR(p.x, 50, 1e-9);
    EXPECT_NEAR(p.y, 60, 1e-9);
    // The turned box is 20 wide and 100 high around the same centre (50, 10), so it starts at (40,
    // -40).
    EXPECT_TRUE(draw::nearlyEqual(g->frame(), {40, -40, 20, 100}, 1e-9));
    draw::Point back = g->inverseTransform().transformPoint(p);
    EXPECT_NEAR(back.x, 100, 1e-9);
    EXPECT_NEAR(back.y, 10, 1e-9);
}

TEST(Geometry, TrueFrameFollowsTheOutlineNotTheBox) {
    auto circle = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 100, 100});
    circle->setRotation(45, nullptr);
    // The rotated box reaches out to 50 * sqrt(2) from the centre; the circle does not.
    EXPECT_NEAR(circle->frame().width(), 100 * std::sqrt(2.0), 1e-6);
    // The turned box measures about 141.4 across, while the outline of a circle stays 100 wide at
    // every angle.
    EXPECT_NEAR(circle->trueFrame().width(), 100, 0.5);
}

TEST(Geometry, DrawingBoundsIncludeStrokeShadowAndArrowheads) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 50});
    g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(10), nullptr);
    draw::Rect plain = g->drawingBounds();
    // A stroke 10 wide is centred on the edge and reaches 5 beyond it, to x = -5 on the left and y
    // = 55 at the bottom.
    EXPECT_LE(plain.minX(), -5);
    EXPECT_GE(plain.maxY(), 55);
    g->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowVector({0, 20})->styleWithFuzziness(4), nullptr);
    draw::Rect shadowed = g->drawingBounds();
    // The shadow is moved down by 20, so the bottom grows by at least that much. The top stays put
    // because the offset is larger than the blur.
    EXPECT_GE(shadowed.maxY(), plain.maxY() + 20);
    EXPECT_EQ(shadowed.minY(), plain.minY());
    // The area to redraw must contain all that is drawn, or parts of the shadow would stay behind
    // after a change.
    EXPECT_TRUE(draw::containsRect(g->invalidationBounds(), shadowed));

    auto line = LineGraphic::lineWithPoints({{0, 0}, {100, 0}});
    draw::Rect bare = line->drawingBounds();
    line->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
    draw::Rect withArrow = line->drawingBounds();
    EXPECT_GT(withArrow.height(), bare.height());  // the head is wider than the line
}

TEST(Geometry, SetCenterAndMinimumOfLines) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    // The size changes along with the centre: 20 by 40 around (50, 50) starts at (40, 30).
    g->setCenter({50, 50}, {20, 40}, nullptr);
    EXPECT_EQ(g->geometricBounds(), draw::Rect(40, 30, 20, 40));
    auto line = LineGraphic::lineWithPoints({{10, 10}, {30, 50}});
    // Setting the bounds scales the points. The box grows from 20 by 40 to 40 by 80 with its
    // corner fixed, so (30, 50) goes to (10 + 20 * 2, 10 + 40 * 2) = (50, 90).
    line->setBounds({10, 10, 40, 80}, nullptr);
    EXPECT_EQ(line->points()[1], draw::Point(50, 90));
    EXPECT_FALSE(line->canRotate());
    EXPECT_TRUE(line->isConsideredALine());
}

TEST(Geometry, ConnectedGraphicSpansItsEnds) {
    ConnectedGraphic c;
    // The ends are 100 apart, straight down. The graphic stores this as a box 100 wide turned by
    // 90 degrees, whose left middle must map back onto the tail.
    c.setTailPoint({0, 0}, {0, 100}, nullptr);
    EXPECT_NEAR(c.rotation(), 90, 1e-9);
    EXPECT_NEAR(c.geometricBounds().width(), 100, 1e-9);
    draw::Point tail = c.transform().transformPoint({c.geometricBounds().minX(), c.geometricBounds().midY()});
    EXPECT_NEAR(tail.x, 0, 1e-9);
    EXPECT_NEAR(tail.y, 0, 1e-9);
}

TEST(HitTesting, FilledUnfilledAndRotatedShapes) {
    auto filled = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 50});
    auto hollow = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 50});
    hollow->setFillStyleDraws(false, nullptr);
    hollow->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2), nullptr);
    struct Case {
        const char* what;
        Graphic* g;
        draw::Point p;
        double padding;
        bool clickThrough;
        bool hit;
    };
    // The hollow rectangle's stroke is 2 wide and covers x from 99 to 101 at the right edge. That
    // makes 100.5 a hit and 104 a miss, while a padding of 3 reaches from 101 to exactly 104 and
    // still counts.
    std::vector<Case> cases = {
        {"inside filled", filled.get(), {50, 25}, 0, true, true},
        {"outside filled", filled.get(), {150, 25}, 0, true, false},
        {"near edge without padding", filled.get(), {103, 25}, 0, true, false},
        {"near edge with padding", filled.get(), {103, 25}, 4, true, true},
        {"hollow interior, click through", hollow.get(), {50, 25}, 0, true, false},
        {"hollow interior, no click through", hollow.get(), {50, 25}, 0, false, true},
        {"hollow stroke", hollow.get(), {100.5, 25}, 0, true, true},
        {"hollow stroke outside width", hollow.get(), {104, 25}, 0, true, false},
        {"hollow stroke within padding", hollow.get(), {104, 25}, 3, true, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.g->isHitByPoint(c.p, c.padding, c.clickThrough), c.hit) << c.what;

    auto rotated = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 10});
    // Turned about its centre (50, 5), the bar covers x 45 to 55 and y -45 to 55.
    rotated->setRotation(90, nullptr);
    EXPECT_TRUE(rotated->isHitByPoint({50, 45}, 0, true));   // on the turned bar
    EXPECT_FALSE(rotated->isHitByPoint({90, 5}, 0, true));   // where the unturned bar was
    EXPECT_EQ(rotated->hitGraphic({50, 45}, 0, true), rotated.get());
}

TEST(HitTesting, LinesTextAndGroupMembers) {
    auto line = LineGraphic::lineWithPoints({{0, 0}, {100, 100}});
    // The point is about 0.7 from the diagonal. The next one, (50, 60), is about 7.1 away, so with
    // a padding of 6 the line itself must account for the last 1.1.
    EXPECT_TRUE(line->isHitByPoint({50, 51}, 0, true));
    EXPECT_FALSE(line->isHitByPoint({50, 60}, 0, true));
    EXPECT_TRUE(line->isHitByPoint({50, 60}, 6, true));

    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 200, 100});
    shape->setFillStyleDraws(false, nullptr);
    shape->setTextContents("Middle", nullptr);
    EXPECT_NE(shape->textAreaAtPoint({100, 50}), nullptr);
    // Inside the shape's box but away from the centred word: only the text's own area counts.
    EXPECT_EQ(shape->textAreaAtPoint({10, 10}), nullptr);
    EXPECT_TRUE(shape->isHitByPoint({100, 50}, 0, true));  // the text is hit through an empty fill

    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {5, 5, 10, 10});
    auto group = Group::groupWithGraphics({a, b});  // a is in front
    // The members overlap from 5 to 10 in both directions, so (7, 7) lies in both and the front
    // one wins, while (13, 13) lies in b alone. The answer is the member, not the group.
    EXPECT_EQ(group->hitGraphic({7, 7}, 0, true), a.get());
    EXPECT_EQ(group->hitGraphic({13, 13}, 0, true), b.get());
    EXPECT_EQ(group->hitGraphic({30, 30}, 0, true), nullptr);
}
