// The align, distribute, offset and spread commands: where the graphics end
// up, the reference graphic, and one named undo step.
#include "CanvasCommandsTestSupport.h"

using namespace helperstest;

namespace {

using AlignCommandsTest = CanvasCommandsTest;

TEST_F(AlignCommandsTest, EdgesAndCentresLineUpOnTheFirstSelectedGraphic) {
    struct Case {
        const char* action;
        bool byX;        // the coordinate compared
        // A plain function pointer is enough because the lambdas below capture nothing. It reads
        // the same edge from every graphic after the command.
        double (*edge)(const draw::Rect&);
        double expected;  // the first given graphic's edge
        const char* undo;
    };
    // The expected values come from the first box, at (100, 50) and 50 x 40: left 100, right 150,
    // middle 125, top 50, bottom 90, middle 70. The other two boxes differ in size and place, so
    // an edge mixed up with another shows.
    const Case cases[] = {
        {"alignLeftEdges:", true, [](const draw::Rect& r) { return r.minX(); }, 100, "Align Column"},
        {"alignRightEdges:", true, [](const draw::Rect& r) { return r.maxX(); }, 150, "Align Column"},
        {"alignVerticalCenters:", true, [](const draw::Rect& r) { return r.midX(); }, 125, "Align Column"},
        {"alignTopEdges:", false, [](const draw::Rect& r) { return r.minY(); }, 50, "Align Row"},
        {"alignBottomEdges:", false, [](const draw::Rect& r) { return r.maxY(); }, 90, "Align Row"},
        {"alignHorizontalCenters:", false, [](const draw::Rect& r) { return r.midY(); }, 70, "Align Row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Each case gets a fresh fixture, so the undo depth of 1 and the starting places belong to
        // that case alone and not to the command before it.
        TearDown();
        SetUp();
        openCanvas();
        auto a = box(100, 50), b = box(20, 300, 80, 60), d = box(400, 10, 30, 30);
        select({a, b, d});
        settle();
        EXPECT_EQ(validate(c.action), 1u);
        perform(c.action);
        for (const auto& g : {a, b, d}) EXPECT_DOUBLE_EQ(c.edge(g->trueFrame()), c.expected);
        EXPECT_EQ(um->undoStackDepth(), 1u);
        EXPECT_EQ(um->undoActionName(), c.undo);
        // A single undo has to bring back both moved boxes. If the command had recorded one step
        // per graphic, one of them would stay aligned.
        um->undo();
        EXPECT_EQ(origin(b), (draw::Point{20, 300}));
        EXPECT_EQ(origin(d), (draw::Point{400, 10}));
    }
}

TEST_F(AlignCommandsTest, TheReferenceFollowsThePreferenceTheOptionFlagAndALockedGraphic) {
    openCanvas();
    auto a = box(100, 0), b = box(20, 100), c = box(60, 200);
    select({a, b, c});
    // "selection": the left-most graphic's edge.
    ZFPreference::preferenceForKey(AlignHelper::BehaviorPreferenceKey)->setStringValue(AlignHelper::Selection);
    // The first selected graphic is at 100 and the left-most at 20. All three land on 20, so the
    // preference and not the selection order chose the reference.
    perform("alignLeftEdges:");
    for (const auto& g : {a, b, c}) EXPECT_DOUBLE_EQ(g->trueFrame().minX(), 20);

    // The option flag turns "first selected object" into "selection" once.
    ZFPreference::preferenceForKey(AlignHelper::BehaviorPreferenceKey)->restoreDefaultValue();
    a->moveBy(80, 0, nullptr);  // a at 100 again, b and c at 20
    AlignHelper helper;
    helper.setOptionFlag(true);
    EXPECT_TRUE(helper.alignBySelection());
    // The 2 lines up right edges. The list starts with b, whose right edge is 20 + 50 = 70, while
    // a reaches 100 + 50 = 150. Ending at 150 shows that the outermost edge was used and not the
    // first graphic's.
    helper.makeColumn(2, 0, {b, a, c}, canvas, false, um);
    // The call has used the flag up. A later call on the same helper follows the preference again.
    EXPECT_FALSE(helper.optionFlag());
    for (const auto& g : {a, b, c}) EXPECT_DOUBLE_EQ(g->trueFrame().maxX(), 150);  // a is right-most

    // One locked graphic is the reference and stays.
    c->setIsLocked(true, nullptr);
    // The column above left c at 100, so this puts it at 400, away from a and b. The lock stops
    // commands, not moveBy().
    c->moveBy(300, 0, nullptr);  // locked graphics still move through the model
    settle();
    // a is still first in the selection, at 100, yet the locked graphic at 400 decides: a single
    // lock outranks the selection order.
    perform("alignLeftEdges:");
    EXPECT_DOUBLE_EQ(c->trueFrame().minX(), 400);
    EXPECT_DOUBLE_EQ(a->trueFrame().minX(), 400);
    EXPECT_DOUBLE_EQ(b->trueFrame().minX(), 400);
}

TEST_F(AlignCommandsTest, TwoLockedGraphicsLeaveTheFirstAlignableOneAsReference) {
    openCanvas();
    auto a = box(10, 0), b = box(200, 100), l1 = box(300, 200), l2 = box(400, 300);
    l1->setIsLocked(true, nullptr);
    l2->setIsLocked(true, nullptr);
    // With two locked graphics neither can be the one reference, so the choice falls to a at 10. b
    // moves from 200 to 10, and the locked ones keep 300 and 400 although they are selected.
    select({a, l1, b, l2});
    perform("alignLeftEdges:");
    EXPECT_DOUBLE_EQ(b->trueFrame().minX(), 10);
    EXPECT_DOUBLE_EQ(l1->trueFrame().minX(), 300);
    EXPECT_DOUBLE_EQ(l2->trueFrame().minX(), 400);
}

TEST_F(AlignCommandsTest, SpreadKeepsTheEndsAndLeavesEqualGaps) {
    openCanvas();
    // Selection order differs from top-to-bottom order.
    auto a = box(0, 0, 50, 10), d = box(0, 300, 50, 40), b = box(0, 40, 50, 20), c = box(0, 100, 50, 30);
    // Given out of order on purpose: the command has to sort by position, or the gaps would be
    // laid out between the wrong neighbours.
    select({d, b, a, c});
    settle();
    perform("spreadColumn:");
    EXPECT_EQ(um->undoActionName(), "Distribute");
    EXPECT_DOUBLE_EQ(a->trueFrame().minY(), 0);
    EXPECT_DOUBLE_EQ(d->trueFrame().minY(), 300);
    // 340 tall, 100 of graphics: three gaps of 80.
    EXPECT_DOUBLE_EQ(b->trueFrame().minY(), 90);
    // Traced down the column: a ends at 10, so b starts at 10 + 80 = 90 and ends at 110, c starts
    // at 190 and ends at 220, and 220 + 80 = 300 is where d already stands.
    EXPECT_DOUBLE_EQ(c->trueFrame().minY(), 190);
}

TEST_F(AlignCommandsTest, SpreadToTheCanvasLeavesGapsAtBothEnds) {
    openCanvas();
    const draw::Rect page = canvas->finiteCanvasRect();
    auto a = box(10, 0, 40, 20), b = box(70, 0, 40, 20), c = box(200, 0, 40, 20);
    select({a, b, c});
    AlignHelper helper;
    EXPECT_TRUE(helper.makeRow(-1, 2, {a, b, c}, canvas, true, um));
    // Three boxes of 40 take 120 of the width. The rest is split into four gaps, two between the
    // boxes and one at each end; a page 720 wide would give 150 each. The page is asked for its
    // size, so no paper size is assumed.
    const double gap = (page.size.width - 120) / 4;
    EXPECT_NEAR(a->trueFrame().minX(), page.minX() + gap, 1e-9);
    EXPECT_NEAR(c->trueFrame().maxX(), page.maxX() - gap, 1e-9);
    EXPECT_NEAR(b->trueFrame().minX() - a->trueFrame().maxX(), gap, 1e-9);
}

TEST_F(AlignCommandsTest, OffsetStacksByTheCanvasSpacingFromTheTopMostGraphic) {
    openCanvas();
    canvas->setSpaceBetweenObjectsInColumn(12, nullptr);
    auto a = box(0, 100, 50, 20), b = box(30, 0, 50, 30), c = box(60, 400, 50, 10);
    select({a, b, c});
    settle();
    // The top-most graphic is b, not the first selected, and it stays at 0. It ends at 30, so a
    // goes to 30 + 12 = 42 and ends at 62, and c goes to 62 + 12 = 74.
    perform("offsetVertically:");
    EXPECT_EQ(um->undoActionName(), "Spacing");
    EXPECT_DOUBLE_EQ(b->trueFrame().minY(), 0);
    EXPECT_DOUBLE_EQ(a->trueFrame().minY(), 42);
    EXPECT_DOUBLE_EQ(c->trueFrame().minY(), 74);
    // Not aligned across.
    EXPECT_DOUBLE_EQ(c->trueFrame().minX(), 60);
}

TEST_F(AlignCommandsTest, OneGraphicIsCentredOnTheCanvasButNotInAColumnOfItsOwn) {
    openCanvas();
    const draw::Rect page = canvas->finiteCanvasRect();
    auto a = box(10, 10, 40, 20);
    select({a});
    EXPECT_EQ(validate("distributeColumn:"), 0u);
    settle();
    // perform() sends the action without validating it first, so this checks the command itself:
    // even when sent, it moves nothing and leaves no step.
    perform("distributeColumn:");
    EXPECT_EQ(origin(a), (draw::Point{10, 10}));
    EXPECT_EQ(um->undoStackDepth(), 0u);
    // Along the canvas a single graphic is enough, because the page is the reference and no second
    // graphic is needed.
    EXPECT_EQ(validate("distributeColumnAlongCanvas:"), 1u);
    perform("alignVerticalCentersToCanvas:");
    EXPECT_DOUBLE_EQ(a->trueFrame().midX(), page.midX());
}

TEST_F(AlignCommandsTest, TheCanvasColumnAlignmentDecidesAlignColumn) {
    openCanvas();
    canvas->setColumnAlignment(2, nullptr);
    auto a = box(100, 0, 50, 10), b = box(0, 50, 80, 10);
    select({a, b});
    // alignColumn: names no edge, so the canvas setting picks it. With 2 the right edges meet: b,
    // 80 wide, moves from 0 to 70 and ends at 150, where a ends.
    perform("alignColumn:");
    EXPECT_DOUBLE_EQ(b->trueFrame().maxX(), 150);
}

TEST_F(AlignCommandsTest, ManyGraphicsAlignAsOneStepUndoneExactly) {
    openCanvas();
    std::vector<std::shared_ptr<Graphic>> all;
    // Left edges repeat from 0 to 96, and the first box stands at 0, which makes 0 the common edge
    // whether the first or the left-most graphic is the reference.
    for (int i = 0; i < 2000; ++i) all.push_back(box(i % 97, i * 3.0, 10, 2));
    select(all);
    settle();
    perform("alignLeftEdges:");
    EXPECT_EQ(um->undoStackDepth(), 1u);
    // ASSERT stops at the first wrong graphic, where EXPECT could report up to 2000 failures.
    for (const auto& g : all) ASSERT_DOUBLE_EQ(g->trueFrame().minX(), 0);
    um->undo();
    // Each graphic has to return to its own place, not to a shared offset: number 100, for
    // example, goes back to 100 % 97 = 3.
    for (int i = 0; i < 2000; ++i) ASSERT_DOUBLE_EQ(all[std::size_t(i)]->trueFrame().minX(), i % 97);
}

}  // namespace
