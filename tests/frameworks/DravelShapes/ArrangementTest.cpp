// The model's arrangement operations: orderings by place with their ties,
// the arrangement settings, grid fitting and shape booleans.
#include <gtest/gtest.h>

#include <algorithm>

#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDGraphRelations.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuidePlacement.h"
#include "DravelShapes/ZDGraphicOrdering.h"
#include "DravelShapes/ZDGridFitting.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDShapeCombining.h"
#include "draw/PathBoolean.h"
#include "foundation/UndoManager.h"

namespace {

// Each test starts from its own portfolio, holding one empty canvas and wired to an undo manager.
// Graphics go in through add(), which passes no undo manager, so the scene is set up outside the
// undo record; the tests hand &um to the operations they check. Since the canvas stacks graphics
// in the order they are added, the order of the add() calls is part of a test's input: a later
// graphic lies in front of an earlier one.
class ArrangementTest : public ::testing::Test {
protected:
    void SetUp() override {
        portfolio.setUndoManager(&um);
        model = portfolio.addModelAtIndex(0, nullptr);
    }
    std::shared_ptr<Graphic> add(double x, double y, double w = 10, double h = 10) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, w, h});
        model->addGraphic(g, nullptr);
        return g;
    }
    // Declared before the portfolio, which is given its address, so that it is destroyed after it.
    fnd::UndoManager um;
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> model;
};

// Spells a list as letters so that an order can be compared as a string: a graphic at index 0 of
// the key gives 'a', at index 1 'b'. A graphic missing from the key adds nothing, so the key has
// to hold every graphic that might turn up, and one listed twice gives its letter twice.
std::string names(const ZDGraphicList& list, const ZDGraphicList& key) {
    std::string out;
    for (const auto& g : list)
        for (std::size_t i = 0; i < key.size(); ++i)
            if (key[i] == g) out += char('a' + i);
    return out;
}

TEST_F(ArrangementTest, OrderingTiesGoByTheOtherAxisThenStackingOrder) {
    // b and c share a top edge; d and e share every edge (e in front).
    auto a = add(50, 0), b = add(30, 20), c = add(10, 20), d = add(0, 40), e = add(0, 40);
    ZDGraphicList all{a, b, c, d, e};
    EXPECT_EQ(names(orderGraphicsTopToBottom(all), all), "acbed");
    EXPECT_EQ(names(orderGraphicsLeftToRight(all), all), "edcba");
    EXPECT_EQ(names(orderGraphicsRightToLeft({d, e, c}), all), "ced");
    // Both tops are at 0, so only the bottom edges, 10 and 100, can put the tall one first.
    auto tall = add(100, 0, 10, 100);
    EXPECT_EQ(orderGraphicsBottomToTop({a, tall}).front(), tall);
}

TEST_F(ArrangementTest, SpacingAndAlignmentSettingsAreUndoable) {
    EXPECT_DOUBLE_EQ(model->spaceBetweenObjectsInColumn(), 18);
    model->setSpaceBetweenObjectsInColumn(30, &um);
    model->setRowAlignment(7, &um);  // clamped
    EXPECT_EQ(model->rowAlignment(), 2);
    // Closes the group that collected both settings; the single undo below then takes back the two
    // together.
    um.endAutomaticGroupIfOpen();
    um.undo();
    EXPECT_DOUBLE_EQ(model->spaceBetweenObjectsInColumn(), 18);
    EXPECT_EQ(model->rowAlignment(), 0);
}

TEST_F(ArrangementTest, GridFittingSnapsQuartersAndLeavesLockedGraphics) {
    GridInfo grid = model->gridInfo();
    grid.gridSpacing = 4;
    model->setGridInfo(grid, nullptr);
    struct Case {
        draw::Point p, expected;
    };
    // Each coordinate goes to the nearest multiple of 4, negative ones too: 5.9 gives 4 and -2.1
    // gives -4. A coordinate exactly half way, 6, goes up to 8.
    for (Case c : {Case{{1, 1}, {0, 0}}, Case{{2.1, 5.9}, {4, 4}}, Case{{-2.1, 6}, {-4, 8}}})
        EXPECT_EQ(forceGridPoint(*model, c.p), c.expected);
    // Position and size are rounded separately, not the far edges: width 9 becomes 8, whereas
    // rounding the right edge, 14, to 16 would make it 12. The height of 2 becomes a whole step of
    // 4 and does not collapse to nothing. The locked one is off the grid as well, so staying put
    // is a real result.
    auto g = add(5, 7, 9, 2), locked = add(1, 1, 3, 3);
    locked->setIsLocked(true, nullptr);
    EXPECT_TRUE(adjustGraphicsToGrid(*model, {g, locked}, true, true, &um));
    EXPECT_EQ(g->geometricBounds(), (draw::Rect{4, 8, 8, 4}));
    EXPECT_EQ(locked->geometricBounds(), (draw::Rect{1, 1, 3, 3}));
    // The answer tells whether anything changed: g is on the grid by now.
    EXPECT_FALSE(adjustGraphicsToGrid(*model, {g}, true, true, &um));
    // The centre starts at (3, 3), between grid points, so it has to move.
    EXPECT_TRUE(centerGraphicsOnGrid(*model, {add(0, 0, 6, 6)}, &um));
}

TEST_F(ArrangementTest, CombiningKeepsTheBackMostShapeAndRefusesEmptyResults) {
    auto back = add(0, 0, 100, 100), front = add(50, 50, 100, 100);
    // The list names the front shape first, yet the back one is kept: stacking decides, not the
    // list's order. Its 10000 square points lose the 50 by 50 overlap, leaving 7500, and the front
    // shape leaves the canvas.
    auto result = combineShapes({front, back}, ZDCombineType::Subtraction, &um);
    ASSERT_EQ(result, back);
    EXPECT_NEAR(draw::pathArea(back->solidPath()), 7500, 1);
    EXPECT_EQ(model->graphics().size(), 1u);
    auto far = add(500, 500, 10, 10);
    // The two do not touch. An empty result is refused with null and both shapes stay on the
    // canvas, as does a lone shape with nothing to combine with.
    EXPECT_EQ(combineShapes({far, back}, ZDCombineType::Intersection, &um), nullptr);
    EXPECT_EQ(model->graphics().size(), 2u);
    EXPECT_EQ(combineShapes({far}, ZDCombineType::Union, &um), nullptr);
}

// A stroke set never to draw thinner than one point (a hairline from a
// Visio drawing) is cut back for its arrowheads, hit and turned into a shape
// at the width it draws, as a one-point stroke is, not at the width it holds.
TEST_F(ArrangementTest, AStrokeNeverThinnerThanOnePointIsCutHitAndConvertedAtItsDrawnWidth) {
    auto hairline = StrokeStyleElement::defaultStroke()->styleWithLineWidth(0.005)->styleWithNeverThinnerThanOnePoint(true);
    auto onePoint = StrokeStyleElement::defaultStroke()->styleWithLineWidth(1);
    auto lineWith = [&](const std::shared_ptr<const StrokeStyleElement>& stroke, double y) {
        auto line = std::make_shared<LineGraphic>();
        line->setPoints({{20, y}, {120, y}}, nullptr);
        line->setStrokeStyle(stroke, nullptr);
        line->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
        model->addGraphic(line, nullptr);
        return line;
    };
    auto thin = lineWith(hairline, 40), plain = lineWith(onePoint, 80);
    EXPECT_DOUBLE_EQ(thin->bezierPathInsetForArrows().bounds().maxX(), plain->bezierPathInsetForArrows().bounds().maxX())
        << "the line ends where its arrowhead begins";
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 120, 40, 30});
    box->setStrokeStyle(hairline, nullptr);
    // The point tested below lies inside the box, 0.4 under its top edge, so a drawn fill could
    // answer for the outline. It is within half of the drawn one-point width but far outside half
    // of the stored 0.005.
    box->setFillStyleDraws(false, nullptr);
    model->addGraphic(box, nullptr);
    EXPECT_TRUE(box->isHitByPoint({40, 120.4}, 0, false)) << "on the drawn outline";
    auto thinShape = convertLineToShape(*thin, nullptr), plainShape = convertLineToShape(*plain, nullptr);
    ASSERT_TRUE(thinShape && plainShape);
    EXPECT_NEAR(thinShape->frame().size.height, plainShape->frame().size.height, 0.01) << "the shape is as wide as the line drawn";
}

TEST_F(ArrangementTest, AncestorsDescendantsAndRelatedFollowTheLines) {
    // a -> b -> c, d -> b, and e alone.
    auto a = add(0, 0), b = add(100, 0), c = add(200, 0), d = add(100, 100), e = add(300, 300);
    // Joins two graphics by a line from tail to head. Placing its ends on the centres is not
    // relied on for the connection; setTail and setHead make it.
    auto link = [&](const std::shared_ptr<Graphic>& tail, const std::shared_ptr<Graphic>& head) {
        auto line = LineGraphic::lineWithPoints({tail->center(), head->center()});
        model->addGraphic(line, nullptr);
        line->setTail(tail.get(), nullptr);
        line->setHead(head.get(), nullptr);
        return std::shared_ptr<Graphic>(line);
    };
    auto ab = link(a, b), bc = link(b, c), db = link(d, b);
    ZDGraphicList key{a, b, c, d, e, ab, bc, db};
    // Sorts the letters, so these checks compare which graphics are found and not their order.
    auto sorted = [&](const ZDGraphicList& list) {
        std::string s = names(list, key);
        std::sort(s.begin(), s.end());
        return s;
    };
    // Names: a b c d e, then the lines f (ab), g (bc), h (db).
    EXPECT_EQ(sorted(ancestorGraphics({c})), "abcdfgh");
    EXPECT_EQ(sorted(ancestorGraphics({a})), "a");
    // Follows the lines from tail to head only: a, f, b, g, c. d also leads into b, but lies
    // against that direction.
    EXPECT_EQ(sorted(descendentGraphics({a})), "abcfg");
    EXPECT_EQ(sorted(descendentGraphics({d})), "bcdgh");
    EXPECT_EQ(sorted(relatedGraphics({c})), "abcdfgh");
    EXPECT_EQ(sorted(relatedGraphics({e})), "e");
    // The given graphic comes first.
    EXPECT_EQ(ancestorGraphics({c}).front(), c);
    // Similar: the four other rectangles, not the lines.
    EXPECT_EQ(sorted(similarGraphics(*model, {a})), "abcde");
}

TEST_F(ArrangementTest, NewGuidesTakeTheMiddleThenTheQuartersOfTheFreeSpace) {
    auto guideAt = [&](double y) { model->addHorizontalGuide(std::make_shared<ZDManualGuide>(y, false), nullptr); };
    // The last two arguments are a start and a length, so the space runs from 100 to 500: its
    // middle is 300 and its quarters are 200 and 400.
    EXPECT_DOUBLE_EQ(freeGuidePosition(*model, false, 100, 400), 300);
    guideAt(300);
    EXPECT_DOUBLE_EQ(freeGuidePosition(*model, false, 100, 400), 200);
    guideAt(200);
    EXPECT_DOUBLE_EQ(freeGuidePosition(*model, false, 100, 400), 400);
    // 1.0 away occupies a place, 1.01 leaves it free; vertical guides do not count.
    struct Case {
        double existing, expected;
    };
    // With 300 and 200 taken, 400 is next. A guide at 401 blocks it and the search moves on to the
    // eighths, the first being 100 + 400 / 8 = 150; the upright guide at 150 would block that if
    // it counted.
    for (Case c : {Case{401, 150}, Case{401.01, 400}}) {
        auto m = portfolio.addModelAtIndex(1, nullptr);
        for (double y : {300.0, 200.0, c.existing}) m->addHorizontalGuide(std::make_shared<ZDManualGuide>(y, false), nullptr);
        m->addVerticalGuide(std::make_shared<ZDManualGuide>(150, true), nullptr);
        EXPECT_DOUBLE_EQ(freeGuidePosition(*m, false, 100, 400), c.expected) << c.existing;
    }
    // A crowded view: every candidate taken, the search ends on the middle.
    auto crowded = portfolio.addModelAtIndex(1, nullptr);
    // Guides every 0.5 from 0 to 4 leave no point of the space more than 0.25 from one.
    for (int i = 0; i <= 8; ++i) crowded->addVerticalGuide(std::make_shared<ZDManualGuide>(i * 0.5, true), nullptr);
    EXPECT_DOUBLE_EQ(freeGuidePosition(*crowded, true, 0, 4), 2);
}

TEST_F(ArrangementTest, PointsSnapToGuidesWithinFourPointsEachAxisAlone) {
    model->addVerticalGuide(std::make_shared<ZDManualGuide>(100, true), nullptr);
    model->addHorizontalGuide(std::make_shared<ZDManualGuide>(50, false), nullptr);
    struct Case {
        draw::Point p, expected;
    };
    // A distance of exactly 4 still snaps and 4.5 does not. In the first case x moves to 100 while
    // y, 40 away from its guide, stays.
    for (Case c : {Case{{104, 10}, {100, 10}}, Case{{104.5, 10}, {104.5, 10}}, Case{{96, 46}, {100, 50}},
                   Case{{300, 54.5}, {300, 54.5}}})
        EXPECT_EQ(guidedPoint(*model, c.p), c.expected);
    // Hidden guides do not attract: with them shown, this point would go to (100, 50).
    portfolio.setShowGuides(false, nullptr);
    EXPECT_EQ(guidedPoint(*model, {104, 46}), (draw::Point{104, 46}));
}

}  // namespace
