/*
 * Builds guide caches from small scenes of frames and checks which guides a proposed frame, size
 * or point meets and how far each would move it. A scene's frames become numbered entries, a query
 * compares the proposal with them within a reach, and the last guide of the answer is the deciding
 * one. Smart guide switches, axis constraint, grid filters and size tolerance are state of the
 * cache, so the same query can answer differently after a setter. Manual guides come from a model
 * handed to the cache, and the model's portfolio says whether they show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDGuideList.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

using draw::Rect;

// Graphics of a scene are named by small integers cast to identities.
const void* id(int n) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(n)); }

// Identities start at 1 in the order of the frames, so the expected lists below name the first
// frame 1, and no entry gets a null identity.
std::vector<ZDGuideCacheEntry> scene(const std::vector<Rect>& frames) {
    std::vector<ZDGuideCacheEntry> entries;
    for (std::size_t i = 0; i < frames.size(); ++i) entries.push_back({id(static_cast<int>(i + 1)), frames[i]});
    return entries;
}

// One row of the table: fixed frames, a moving frame and the guide expected for it. The delta is
// the aligned position minus the proposed one, so it is negative when the frame must move left or
// up. When no guide is expected, the delta, kind and graphics are not looked at.
struct Scene {
    const char* name;
    std::vector<Rect> others;
    Rect moving;
    // A distance equal to the reach is already too far: an edge at 104 does not meet one at 100
    // with a reach of 4.
    double reach;
    bool vertical;  // vertical guides (fix x) or horizontal ones (fix y)
    bool expectGuide;
    double delta;                 // on the guide's axis
    ZDGuide::Kind kind;           // of the deciding (last) guide
    std::vector<int> graphics;    // aligned graphics of the deciding guide
};

TEST(GuideCache, SceneTable) {
    // Spacing rows repeat a gap. After two frames with a gap of 20 (50 to 70), the second ends at
    // 120, so the moving left edge belongs at 140: 143 gives -3. Before two, the right edge
    // belongs at 80 and the left at 50: 48 gives 2. Between 50 and 130, a frame 30 wide leaves 25
    // on each side and belongs at 75: 73 gives 2.
    const Scene scenes[] = {
        {"left edge on left edge", {{100, 0, 50, 50}}, {102, 200, 30, 30}, 4, true, true, -2, ZDGuide::Kind::Position, {1}},
        {"right edge on right edge", {{100, 0, 50, 50}}, {117, 200, 30, 30}, 4, true, true, 3, ZDGuide::Kind::Position, {1}},
        {"centre on centre", {{100, 0, 50, 50}}, {111, 200, 30, 30}, 4, true, true, -1, ZDGuide::Kind::Position, {1}},
        {"abut: left edge on a right edge", {{100, 0, 50, 50}}, {151.5, 200, 30, 30}, 4, true, true, -1.5,
         ZDGuide::Kind::Position, {1}},
        {"too far", {{100, 0, 50, 50}}, {106, 200, 30, 30}, 4, true, false, 0, ZDGuide::Kind::Position, {}},
        {"reach is strict", {{100, 0, 50, 50}}, {104, 200, 30, 30}, 4, true, false, 0, ZDGuide::Kind::Position, {}},
        {"closest of several wins", {{100, 0, 50, 50}, {0, 300, 101, 10}}, {101.5, 200, 30, 30}, 4, true, true, -0.5,
         ZDGuide::Kind::Position, {2}},
        {"two graphics on one edge", {{100, 0, 50, 50}, {100, 400, 20, 20}}, {98, 200, 30, 30}, 4, true, true, 2,
         ZDGuide::Kind::Position, {1, 2}},
        {"top edge on top edge", {{0, 100, 50, 50}}, {300, 97, 30, 30}, 4, false, true, 3, ZDGuide::Kind::Position, {1}},
        {"middle on middle (y)", {{0, 100, 50, 50}}, {300, 108, 30, 30}, 4, false, true, 2, ZDGuide::Kind::Position, {1}},
        {"equal spacing after two", {{0, 0, 50, 50}, {70, 0, 50, 50}}, {143, 10, 30, 30}, 4, true, true, -3,
         ZDGuide::Kind::Spacing, {1, 2}},
        {"equal spacing before two", {{100, 0, 50, 50}, {170, 0, 50, 50}}, {48, 10, 30, 30}, 4, true, true, 2,
         ZDGuide::Kind::Spacing, {1, 2}},
        {"centred between two", {{0, 0, 50, 50}, {130, 0, 50, 50}}, {73, 10, 30, 30}, 4, true, true, 2,
         ZDGuide::Kind::Spacing, {1, 2}},
        {"spacing needs a shared band", {{0, 0, 50, 50}, {70, 500, 50, 50}}, {143, 10, 30, 30}, 4, true, false, 0,
         ZDGuide::Kind::Spacing, {}},
        {"equal spacing vertically", {{0, 0, 50, 50}, {0, 60, 50, 50}}, {10, 121, 30, 30}, 4, false, true, -1,
         ZDGuide::Kind::Spacing, {1, 2}},
    };
    for (const Scene& s : scenes) {
        ZDGuideCache cache(scene(s.others), true);
        ZDGuideArray guides = s.vertical ? cache.verticalGuidesWithProposedFrame(s.moving, s.reach)
                                         : cache.horizontalGuidesWithProposedFrame(s.moving, s.reach);
        if (!s.expectGuide) {
            EXPECT_TRUE(guides.empty()) << s.name;
            // Leaves before back() is called, which needs at least one guide.
            continue;
        }
        ASSERT_FALSE(guides.empty()) << s.name;
        const auto& g = guides.back();
        EXPECT_EQ(g->kind(), s.kind) << s.name;
        EXPECT_EQ(g->isVertical(), s.vertical) << s.name;
        double delta = s.vertical ? g->delta().x : g->delta().y;
        EXPECT_NEAR(delta, s.delta, 1e-9) << s.name;
        // A guide moves the frame on its own axis only; the other part of the delta must be
        // exactly 0, so that guides of both directions can be added up.
        EXPECT_EQ(s.vertical ? g->delta().y : g->delta().x, 0) << s.name;
        std::vector<int> ids;
        // Undoes the cast made by id() to get the small integers back.
        for (const auto& gg : g->graphics()) ids.push_back(static_cast<int>(reinterpret_cast<std::uintptr_t>(gg.id)));
        // Sorted because the table names which graphics align, not the order in which the guide
        // lists them.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, s.graphics) << s.name;
        // Every answered guide moves the frame by the same amount.
        for (const auto& other : guides) EXPECT_NEAR(s.vertical ? other->delta().x : other->delta().y, s.delta, 1e-6) << s.name;
        EXPECT_FALSE(g->lines(Rect{0, 0, 1000, 1000}).empty()) << s.name;
    }
}

TEST(GuideCache, EdgesThatAlignAtOnceAreAllAnswered) {
    // Left edge on graphic 1's left, right edge on graphic 2's right, same move.
    ZDGuideCache cache(scene({{100, 0, 10, 10}, {120, 300, 10, 10}}), true);
    // The left edge goes from 101 to 100 and the right edge from 131 to 130. Both need -1, but at
    // different positions, so they are two guides and not one.
    auto guides = cache.verticalGuidesWithProposedFrame({101, 100, 30, 10}, 4);
    ASSERT_EQ(guides.size(), 2u);
    for (const auto& g : guides) EXPECT_NEAR(g->delta().x, -1, 1e-9);
}

TEST(GuideCache, LineSpansAlignedGraphicsAndTheMovedFrame) {
    ZDGuideCache cache(scene({{100, 0, 50, 50}}), true);
    auto guides = cache.verticalGuidesWithProposedFrame({102, 200, 30, 30}, 4);
    ASSERT_EQ(guides.size(), 1u);
    // The line stands at the aligned x of 100, not the proposed 102. It runs from the graphic's
    // top at 0 to the moving frame's bottom, 200 + 30 = 230.
    auto lines = guides[0]->lines({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].from.x, 100);
    EXPECT_EQ(lines[0].to.x, 100);
    EXPECT_EQ(lines[0].from.y, 0);
    EXPECT_EQ(lines[0].to.y, 230);
    // A horizontal guide found in the same step moves the frame down by 5: the line follows.
    auto h = std::make_shared<ZDPositionGuide>();
    h->setIsVertical(false);
    h->setDelta({0, 5});
    ZDGuideArray all = {guides[0], h};
    // Each guide is found without knowing the others, so the end of the line has to be adjusted
    // afterwards by the move across: 230 + 5 = 235.
    guides[0]->modifyBasedOnOtherGuides(all);
    EXPECT_EQ(guides[0]->lines({})[0].to.y, 235);
}

TEST(GuideCache, SizeMatches) {
    ZDGuideCache cache(scene({{0, 0, 80, 40}, {500, 500, 120, 40}, {900, 0, 80, 10}}), true);
    // The nearest width is 80, 2 away. Graphics that share the matched width are all listed, which
    // is why the first and third both count.
    auto w = cache.findSizeMatchForProposedWidth(82);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->kind(), ZDGuide::Kind::SizeMatch);
    EXPECT_EQ(w->guidedSize().width, 80);
    EXPECT_EQ(w->graphics().size(), 2u);  // both graphics 80 wide
    // A width of 100 lies 20 from both 80 and 120, too far for the tolerance the cache starts
    // with.
    EXPECT_FALSE(cache.findSizeMatchForProposedWidth(100));
    auto h = cache.findSizeMatchForProposedHeight(37);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->guidedSize().height, 40);
    EXPECT_FALSE(cache.findSizeMatchForProposedHeight(25));
    // A height of 25 is 15 away from both 10 and 40, so it is refused at first and matched once
    // the tolerance is 20.
    cache.setSizeTolerance(20);
    EXPECT_TRUE(cache.findSizeMatchForProposedHeight(25));
}

TEST(GuideCache, PositionMatchInArrayAndSortedArrays) {
    ZDGuideCache cache(scene({{30, 0, 10, 10}, {10, 0, 50, 10}, {20, 0, 5, 10}}), true);
    // Left edges are 30, 10 and 20, right edges 40, 60 and 25. The widths differ, so the two
    // orders differ as well, and a place in one array says nothing about the other.
    EXPECT_EQ(cache.graphicsByMinX(), (std::vector<const void*>{id(2), id(3), id(1)}));
    EXPECT_EQ(cache.graphicsByMaxX(), (std::vector<const void*>{id(3), id(1), id(2)}));
    // The nearest right edge to 41.5 is 40, within the reach of 2. From 45 it is 5 away, so the
    // second search finds nothing.
    auto m = cache.positionMatchInArray(ZDGuideEdge::MaxX, 41.5, true, 2);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->position(), 40);
    EXPECT_NEAR(m->delta().x, -1.5, 1e-12);
    EXPECT_FALSE(cache.positionMatchInArray(ZDGuideEdge::MaxX, 45, true, 2));
}

TEST(GuideCache, AbutmentsForTheRulerOrigin) {
    ZDGuideCache cache(scene({{100, 100, 50, 50}}), true);
    // The frame has no width, so its left, middle and right fall together at 148 and meet the
    // graphic's right edge at 150.
    auto x = cache.findXAbutmentForProposedFrame({148, 0, 0, 500}, 4);
    ASSERT_TRUE(x);
    EXPECT_NEAR(x->delta().x, 2, 1e-12);
    auto y = cache.findYAbutmentForProposedFrame({0, 97, 500, 0}, 4);
    ASSERT_TRUE(y);
    EXPECT_NEAR(y->delta().y, 3, 1e-12);
    // Here 125 is exactly the graphic's middle, yet nothing is found: an abutment meets edges
    // only, and those are 25 away.
    EXPECT_FALSE(cache.findYAbutmentForProposedFrame({0, 125, 500, 0}, 4));
}

TEST(GuideCache, SwitchesReverseModifierAndAxisConstraint) {
    ZDGuideCache off(scene({{100, 100, 50, 50}}), false);
    EXPECT_FALSE(off.useSmartGuides());
    EXPECT_TRUE(off.verticalGuidesWithProposedFrame({101, 0, 10, 10}, 4).empty());
    // The modifier inverts the setting the cache was made with, and does not simply turn guides
    // on; the second cache below shows the other direction.
    off.setReverseModifier(true);  // Command turns them on for this drag
    EXPECT_TRUE(off.useSmartGuides());
    EXPECT_FALSE(off.verticalGuidesWithProposedFrame({101, 0, 10, 10}, 4).empty());

    ZDGuideCache on(scene({{100, 100, 50, 50}}), true);
    on.setReverseModifier(true);
    EXPECT_FALSE(on.useSmartGuides());
    // Has to be released first, or the guides would stay off and the empty answers below would
    // prove nothing about the constraint.
    on.setReverseModifier(false);
    on.setAxisConstraint(1);  // vertical movement only: x is locked
    // The frame is 1 away from the graphic on both axes, so whichever query comes back empty does
    // so because of the constraint alone.
    EXPECT_TRUE(on.verticalGuidesWithProposedFrame({101, 101, 10, 10}, 4).empty());
    EXPECT_FALSE(on.horizontalGuidesWithProposedFrame({101, 101, 10, 10}, 4).empty());
    on.setAxisConstraint(2);
    EXPECT_FALSE(on.verticalGuidesWithProposedFrame({101, 101, 10, 10}, 4).empty());
    EXPECT_TRUE(on.horizontalGuidesWithProposedFrame({101, 101, 10, 10}, 4).empty());
}

// The canvas's manual guides (a vertical one at x 200, a horizontal one at
// y 300) pull a moving frame by its nearest edge or middle, and compete with
// the graphics' guides: the nearer decides, and one just as near shows too.
TEST(GuideCache, ManualGuidesOfTheCanvasTakePartWhileTheyShow) {
    auto model = ZDModel::makeModel();
    ZDPortfolio portfolio;
    model->setPortfolio(&portfolio);
    portfolio.setShowGuides(true, nullptr);
    model->addVerticalGuide(std::make_shared<ZDManualGuide>(200, true), nullptr);
    model->addHorizontalGuide(std::make_shared<ZDManualGuide>(300, false), nullptr);
    // One moving frame with the switches in force. The count matters as much as the delta, since a
    // guide that is just as near must be added and not replace the first.
    struct Case {
        const char* name;
        Rect moving;
        bool smart, shown, disabled;
        int constraint;
        std::size_t guides;  // vertical ones found
        double delta;        // x of the deciding guide
    };
    // The vertical guide stands at 200. A frame at 168 has its right edge at 198, which gives 2;
    // one at 186 has its middle at 201, which gives -1; one at 205 is 5 away, past the reach of 4.
    const Case cases[] = {
        {"left edge near the guide", {202.5, 0, 30, 30}, true, true, false, 0, 1, -2.5},
        {"right edge near the guide", {168, 0, 30, 30}, true, true, false, 0, 1, 2},
        {"middle near the guide", {186, 0, 30, 30}, true, true, false, 0, 1, -1},
        {"out of reach", {205, 0, 30, 30}, true, true, false, 0, 0, 0},
        {"smart guides off: still pulled", {202.5, 0, 30, 30}, false, true, false, 0, 1, -2.5},
        {"guides hidden", {202.5, 0, 30, 30}, true, false, false, 0, 0, 0},
        {"canvas guides disabled", {202.5, 0, 30, 30}, true, true, true, 0, 0, 0},
        {"x locked", {202.5, 0, 30, 30}, true, true, false, 1, 0, 0},
        // The left edge is 1 from the graphic's right edge (150), the right
        // edge 2.5 from the guide.
        {"a nearer graphic edge wins", {151, 0, 46.5, 30}, true, true, false, 0, 1, -1},
        // Both edges 2 past what they meet: both guides show.
        {"just as near: both", {152, 0, 50, 30}, true, true, false, 0, 2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cache for each case keeps the constraint and the disabled switch from carrying
        // over. The portfolio is shared, so its setting is made anew each time.
        ZDGuideCache cache(scene({{100, 500, 50, 50}}), c.smart, model.get());
        // Set after the cache is built. In the hidden case the guides were still showing at that
        // moment and must not be found, so what counts is whether they show when the query is
        // made.
        portfolio.setShowGuides(c.shown, nullptr);
        cache.setDisableCanvasGuides(c.disabled);
        cache.setAxisConstraint(c.constraint);
        const ZDGuideArray v = cache.verticalGuidesWithProposedFrame(c.moving, 4);
        ASSERT_EQ(v.size(), c.guides);
        if (!v.empty()) {
            EXPECT_DOUBLE_EQ(v.back()->delta().x, c.delta);
            // First and last are both checked, so when two guides are answered they must agree on
            // the move.
            EXPECT_DOUBLE_EQ(v.front()->delta().x, c.delta);
        }
    }
    // A horizontal manual guide fixes y the same way.
    portfolio.setShowGuides(true, nullptr);
    // With no graphics in the scene, a guide can come only from the canvas.
    ZDGuideCache cache(scene({}), true, model.get());
    // The bottom edge is at 268.5 + 30 = 298.5, which leaves 1.5 to the guide at 300.
    const ZDGuideArray h = cache.horizontalGuidesWithProposedFrame({0, 268.5, 30, 30}, 4);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_DOUBLE_EQ(h.back()->delta().y, 1.5);
    // The canvas's own edges and middle pull nothing.
    const Rect canvasRect = model->finiteCanvasRect();
    // Keeps the manual guide at 200 out of the next query. The frame there spans the canvas middle
    // plus 2 to plus 32, so with the middle more than 40 from 200 each of its edges stays over 8
    // away, beyond the reach.
    ASSERT_GT(std::fabs(canvasRect.midX() - 200), 40);
    EXPECT_TRUE(cache.verticalGuidesWithProposedFrame({canvasRect.midX() + 2, 0, 30, 30}, 4).empty());
    EXPECT_TRUE(cache.verticalGuidesWithProposedFrame({canvasRect.minX() + 2, 0, 30, 30}, 4).empty());
    // The portfolio is a local declared after the model and so is destroyed first; letting go of
    // it here keeps the model from pointing at it after that.
    model->setPortfolio(nullptr);
}

TEST(GuideCache, GridFiltersKeepOnlyGridPositionsAndSizes) {
    ZDGuideCache cache(scene({{103, 0, 30, 13}, {110, 50, 30, 10}}), true);
    cache.setGrid(10);
    const Rect moving{104, 200, 50, 2};
    // The left edge at 104 is 1 from the edge at 103, which is nearer than the other edges and
    // middles.
    auto before = cache.verticalGuidesWithProposedFrame(moving, 5);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(static_cast<ZDPositionGuide&>(*before.back()).position(), 103);
    // Drops positions that are not multiples of the grid of 10. The nearest one left is 110, which
    // is 6 from 104: out of a reach of 5, within one of 7.
    cache.filterPositionsForGridSnapWithProposedRect(moving);
    EXPECT_TRUE(cache.verticalGuidesWithProposedFrame(moving, 5).empty());
    auto onGrid = cache.verticalGuidesWithProposedFrame(moving, 7);
    ASSERT_FALSE(onGrid.empty());
    EXPECT_EQ(static_cast<ZDPositionGuide&>(*onGrid.back()).position(), 110);

    EXPECT_TRUE(cache.findSizeMatchForProposedHeight(14));
    cache.filterSizesForGridSnapWithProposedRect(moving);
    EXPECT_TRUE(cache.findSizeMatchForProposedWidth(31));    // 30 is a multiple of 10
    EXPECT_FALSE(cache.findSizeMatchForProposedHeight(14));  // 13 is not; 10 is too far
    // Filtering hides entries without losing them, so the match at 103 is found again with the
    // reach of 5.
    cache.clearGridFilters();
    EXPECT_FALSE(cache.verticalGuidesWithProposedFrame(moving, 5).empty());
}

TEST(GuideCache, EmptyAndDegenerateInputs) {
    ZDGuideCache empty({}, true);
    EXPECT_TRUE(empty.verticalGuidesWithProposedFrame({0, 0, 10, 10}, 4).empty());
    EXPECT_FALSE(empty.findSizeMatchForProposedWidth(10));
    // NaN compares false with every number, so it has no place in a sorted order. An entry like
    // this must not upset the search.
    ZDGuideCache cache(scene({{NAN, 0, 10, 10}, {0, 0, 10, 10}}), true);
    EXPECT_TRUE(cache.verticalGuidesWithProposedFrame({NAN, 0, 10, 10}, 4).empty());
    // The frame is only 1 from the edge at 0, so it is the reach of 0, and below it the negative
    // one, that rules the guide out.
    EXPECT_TRUE(cache.verticalGuidesWithProposedFrame({1, 0, 10, 10}, 0).empty());
    EXPECT_TRUE(cache.verticalGuidesWithProposedFrame({1, 0, 10, 10}, -3).empty());
}

TEST(GuideCache, AngledGuideAlongARotatedGraphic) {
    // The third value is the rotation in degrees. Only the first graphic is turned by 45, so the
    // second must not answer for that angle.
    std::vector<ZDGuideCacheEntry> entries = {{id(1), {0, 0, 20, 20}, 45}, {id(2), {500, 0, 20, 20}, 30}};
    ZDGuideCache cache(entries, true);
    // The 45-degree line through (10, 10) passes through (110, 110).
    auto g = cache.angledGuideForPoint({111, 109}, 45, 4, false, false);
    ASSERT_TRUE(g);
    EXPECT_NEAR(g->delta().x, -1, 1e-9);
    EXPECT_NEAR(g->delta().y, 1, 1e-9);
    // The first flag holds x. At x 111 the line is at y 111, so the point slides 2 along y and
    // does not take the shortest way.
    auto onlyY = cache.angledGuideForPoint({111, 109}, 45, 4, true, false);
    ASSERT_TRUE(onlyY);
    EXPECT_EQ(onlyY->delta().x, 0);
    EXPECT_NEAR(onlyY->delta().y, 2, 1e-9);
    // With both axes held no move can reach the line, so there is no guide.
    EXPECT_FALSE(cache.angledGuideForPoint({111, 109}, 45, 4, true, true));
    EXPECT_FALSE(cache.angledGuideForPoint({111, 109}, 0, 4, false, false));
    // This point is 30 / sqrt(2), about 21, from the line, far outside the reach of 4.
    EXPECT_FALSE(cache.angledGuideForPoint({130, 100}, 45, 4, false, false));
    // A movement locked to one axis slides along it onto the line, never off it.
    cache.setAxisConstraint(2);  // horizontal movement only
    // Now y stays at 109, where the line is at x 109, so the move is -2. The constraint has the
    // same effect as holding y by the flag.
    auto alongX = cache.angledGuideForPoint({111, 109}, 45, 4, false, false);
    ASSERT_TRUE(alongX);
    EXPECT_NEAR(alongX->delta().x, -2, 1e-9);
    EXPECT_EQ(alongX->delta().y, 0);
    cache.setAxisConstraint(1);  // vertical movement only
    auto alongY = cache.angledGuideForPoint({111, 109}, 45, 4, false, false);
    ASSERT_TRUE(alongY);
    EXPECT_EQ(alongY->delta().x, 0);
    EXPECT_NEAR(alongY->delta().y, 2, 1e-9);
    // The constraint still holds x from above and the flag adds y, so the two sources of a held
    // axis combine.
    EXPECT_FALSE(cache.angledGuideForPoint({111, 109}, 45, 4, false, true)) << "both axes held";
}

TEST(GuideCache, ManyGraphicsQueryStaysCorrect) {
    // A grid of 10,000 frames, 100 apart: a frame near one column snaps to it.
    std::vector<Rect> frames;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) frames.push_back({i * 100.0, j * 100.0, 40, 40});
    ZDGuideCache cache(scene(frames), true);
    // Column 50 starts at x 5000, and y 20000 is below the last row, which ends at 9940, so the
    // frame stands beside no row. Its width equals the column's, so left, middle and right all
    // need the same -1.5.
    auto guides = cache.verticalGuidesWithProposedFrame({5001.5, 20000, 40, 40}, 4);
    ASSERT_FALSE(guides.empty());
    EXPECT_NEAR(guides.back()->delta().x, -1.5, 1e-9);
    EXPECT_EQ(guides.back()->graphics().size(), 100u);  // the whole column
}

}  // namespace
