// Knob resizes (aspect ratio, centring, flips) as one undo step, groups,
// virtual groups, subgraphs, tables and batched moves.

#include <cmath>

#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "ModelTestSupport.h"

namespace {

// Drives graphics through the same sequence a pointer gesture uses, then compares the resulting
// rectangles, points and undo depth with worked-out numbers. The fixture's owner starts with one
// 100 by 50 rectangle, and a gesture runs begin, update with a tracking state, end, then endEvent.
// Most checks then undo and expect the starting geometry back exactly. Edits given a null undo
// manager serve as setup or as moves that a surrounding bracket records. Knob numbers run from 1
// at the top-left down the left side and round to 8 at the top middle, with y growing downward.
struct KnobScene : UndoFixture {
    TestOwner owner;
    std::shared_ptr<ShapedGraphic> s = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 100, 50});
    void SetUp() override { owner.add(s); }
    // One drag of a knob to a point, bracketed as the tracking loop does.
    int drag(int knob, draw::Point to, bool aspect, bool centre) {
        // The begin and end calls must surround the update, and both use the same graphic. The
        // size and centre are read before the update, because the update changes the bounds they
        // come from.
        s->beginTrackingKnob(ZDKnob::knobWithNumber(knob, ZDKnob::ResizeKnob));
        ZDKnobTrackingState state;
        state.setKnob(knob);
        state.setOriginalSize(s->geometricBounds().size);
        state.setCenterPoint(s->center());
        state.setMaintainAspectRatio(aspect);
        state.setShouldCenter(centre);
        s->updateGraphicByTrackingKnob(state, to, &um);
        s->endTrackingKnobWithUndoManager(&um);
        endEvent();
        // The update may replace the knob in the state when the pointer crosses the fixed edge, so
        // the caller gets the knob held at the end: a drag that starts on 6 and crosses the left
        // edge returns 2.
        return state.knob();
    }
};

// The start is always {100, 100, 100, 50}, so the results can be worked by hand. With the aspect
// kept, a corner taken to (400, 200) offers 300 by 100, and the smaller scale wins: 200 by 100.
// Centred, x = 220 is 70 from the centre at 150, so the width is 140 starting at 80. Past the left
// edge, x = 60 leaves 60 to 100, mirrored. A pointer exactly on the fixed edge gives width 1 and
// no flip.
TEST_F(KnobScene, ResizeCasesAndEachIsOneUndoStep) {
    struct Case {
        const char* name;
        int knob;
        draw::Point to;
        bool aspect, centre;
        draw::Rect expect;
        int knobAfter;
        bool flippedH, flippedV;
    } cases[] = {
        {"corner", 5, {250, 200}, false, false, {100, 100, 150, 100}, 5, false, false},
        {"edge keeps height", 6, {300, 500}, false, false, {100, 100, 200, 50}, 6, false, false},
        {"aspect from a corner", 5, {400, 200}, true, false, {100, 100, 200, 100}, 5, false, false},
        {"aspect from an edge", 6, {300, 0}, true, false, {100, 100, 200, 100}, 6, false, false},
        {"centred", 6, {220, 0}, false, true, {80, 100, 140, 50}, 6, false, false},
        {"past the left edge flips", 6, {60, 0}, false, false, {60, 100, 40, 50}, 2, true, false},
        {"past the top edge flips", 4, {0, 80}, false, false, {100, 80, 100, 20}, 8, false, true},
        {"minimum size", 6, {100, 0}, false, false, {100, 100, 1, 50}, 6, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The depth is taken afresh for each case, so the check below measures what this one drag
        // added, whatever earlier cases left on the stack.
        std::size_t depth = um.undoStackDepth();
        int k = drag(c.knob, c.to, c.aspect, c.centre);
        EXPECT_TRUE(draw::nearlyEqual(s->geometricBounds(), c.expect, 1e-9))
            << s->geometricBounds().x() << "," << s->geometricBounds().y() << " " << s->geometricBounds().width() << "x"
            << s->geometricBounds().height();
        EXPECT_EQ(k, c.knobAfter);
        EXPECT_EQ(s->flippedHorizontally(), c.flippedH);
        EXPECT_EQ(s->flippedVertically(), c.flippedV);
        EXPECT_EQ(um.undoStackDepth(), depth + 1);
        // Besides checking the restore, this undo puts the rectangle back for the next case;
        // without it the expected rectangles would no longer apply. The flips must come back in
        // the same step as the bounds.
        um.undo();
        EXPECT_EQ(s->geometricBounds(), (draw::Rect{100, 100, 100, 50}));
        EXPECT_FALSE(s->flippedHorizontally());
        EXPECT_FALSE(s->flippedVertically());
    }
}

TEST_F(KnobScene, SmartGuidesSnapTheMovingEdgeAndTheSize) {
    // Another graphic whose right edge is at 305 and whose width is 130.
    int other = 0;
    // The cache entry needs only an address to identify the other graphic, so a local int serves.
    // Its box spans 175 to 305 across, which gives the two targets used below: an edge at 305 and
    // a width of 130.
    std::vector<ZDGuideCacheEntry> entries{{&other, {175, 300, 130, 40}, 0}};
    ZDGuideCache cache(entries, true);
    auto resize = [&](draw::Point to, ZDGuideCache* c) {
        // Each call starts from the same box, since a snapped result would otherwise shift the
        // next measurement. No begin or end is used, and nothing is recorded.
        s->setBounds({100, 100, 100, 50}, nullptr);
        ZDKnobTrackingState state;
        state.setKnob(6);
        state.setOriginalSize({100, 50});
        state.setGuideCache(c);
        s->updateGraphicByTrackingKnob(state, to, nullptr);
        return s->geometricBounds();
    };
    EXPECT_EQ(resize({303, 0}, &cache).maxX(), 305);  // the edge meets the other's edge
    // A width of 130 puts the moving edge at 230, and the pointer at 228 is 2 away, so the size
    // snaps although no edge of the other graphic lies there.
    EXPECT_EQ(resize({228, 0}, &cache).width(), 130);  // the same width as the other
    EXPECT_EQ(resize({260, 0}, &cache).maxX(), 260);  // nothing near
    EXPECT_EQ(resize({303, 0}, nullptr).maxX(), 303);  // no guides
    // The modifier stays set on the cache, so this case has to come last. The pointer and the
    // cache are those of the first case; only the modifier changes the answer from 305 to 303.
    cache.setReverseModifier(true);  // Command turns them off for this drag
    EXPECT_EQ(resize({303, 0}, &cache).maxX(), 303);
}

// Resizing moves the centre the shape turns about, so the unrotated origin has to shift for the
// opposite edge to stay put. Here the fixed edge's midpoint is at (150, 75) on screen. With width
// 225 the centre must be 112.5 below it, at (150, 187.5), which makes the unrotated box start at
// (37.5, 162.5) rather than (100, 100).
TEST_F(KnobScene, ARotatedGraphicKeepsItsFixedEdgeOnScreen) {
    s->setRotation(90, nullptr);
    // Rotated a quarter turn, knob 6 (the right edge) points down on screen.
    draw::Point fixedBefore = s->transform().transformPoint({100, 125});
    drag(6, {150, 300}, false, false);
    // The pointer 175 below the centre is 175 right of it in the shape's axes.
    EXPECT_NEAR(s->geometricBounds().width(), 225, 1e-9);
    // The local point is taken from the new bounds, as the left edge no longer has x = 100 there;
    // only its place on screen is kept.
    draw::Point fixedAfter = s->transform().transformPoint({s->geometricBounds().minX(), s->geometricBounds().midY()});
    EXPECT_NEAR(fixedAfter.x, fixedBefore.x, 1e-9);
    EXPECT_NEAR(fixedAfter.y, fixedBefore.y, 1e-9);
}

TEST_F(KnobScene, AFlippedGraphicsKnobsStayOnTheEdgesTheyMove) {
    // A flip mirrors the outline, not the knobs: the knob on an edge on
    // screen drags that edge.
    struct Case {
        const char* name;
        bool flipH, flipV;
        double rotation;
        draw::Point place;  // the knob's place in the unrotated bounds {100, 100, 100, 50}
        int knob;
        draw::Point drag;   // along the graphic's own axes
        // For turned cases only the width and height of this rectangle are compared, because a
        // resize about a moved centre also shifts the unrotated origin.
        draw::Rect expect;
    } cases[] = {
        {"flipped horizontally, right edge", true, false, 0, {200, 125}, 6, {20, 0}, {100, 100, 120, 50}},
        {"flipped horizontally, top-left", true, false, 0, {100, 100}, 1, {-10, -10}, {90, 90, 110, 60}},
        {"flipped vertically, bottom edge", false, true, 0, {150, 150}, 4, {0, 20}, {100, 100, 100, 70}},
        {"flipped both ways, bottom-right", true, true, 0, {200, 150}, 5, {20, 10}, {100, 100, 120, 60}},
        {"turned and flipped horizontally, right edge", true, false, 30, {200, 125}, 6, {20, 0}, {100, 100, 120, 50}},
        {"turned and flipped vertically, top edge", false, true, 90, {150, 100}, 8, {0, -20}, {100, 80, 100, 70}},
    };
    // Turns a point about a centre without using the graphic's own transform, so the expected
    // places are worked out independently. At 90 degrees about (150, 125), the top middle (150,
    // 100) has offset (0, -25) and lands at (175, 125).
    auto onScreen = [](draw::Point p, draw::Point c, double degrees) {
        const double r = degrees * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
        return draw::Point{c.x + (p.x - c.x) * cs - (p.y - c.y) * sn, c.y + (p.x - c.x) * sn + (p.y - c.y) * cs};
    };
    // Indexed by knob number. Entry 0 is the centre and only fills the slot, which is why the loop
    // below starts at 1.
    const draw::Point places[] = {{150, 125}, {100, 100}, {100, 125}, {100, 150}, {150, 150},
                                  {200, 150}, {200, 125}, {200, 100}, {150, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This loop has no undo to reset the shape, so bounds, rotation and both flips are set
        // outright for each case. Setting the flips to explicit values keeps one case's mirror
        // from leaking into the next.
        s->setBounds({100, 100, 100, 50}, nullptr);
        s->setRotation(c.rotation, nullptr);
        s->setFlippedHorizontally(c.flipH, nullptr);
        s->setFlippedVertically(c.flipV, nullptr);
        const draw::Point centre = s->center();
        for (int k = 1; k <= 8; ++k) {
            const draw::Point want = onScreen(places[k], centre, c.rotation), got = s->pointForKnob(k);
            EXPECT_NEAR(got.x, want.x, 1e-9) << "knob " << k;
            EXPECT_NEAR(got.y, want.y, 1e-9) << "knob " << k;
        }
        const draw::Point at = onScreen(c.place, centre, c.rotation);
        // The knob is found from its screen position, not taken from the table, so hit testing and
        // dragging must agree on which edge the knob belongs to.
        const auto hit = s->knobUnderPoint(at, 1, true);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->knobNumber, c.knob);
        // The opposite corner of the one dragged stays where it is on screen.
        const draw::Point fixedPlace{300 - c.place.x, 250 - c.place.y};
        // The fixed place is the grabbed one reflected through the centre (150, 125), hence 300 -
        // x and 250 - y. For the right edge at (200, 125) it is (100, 125); for a corner it is the
        // opposite corner.
        const draw::Point fixedBefore = onScreen(fixedPlace, centre, c.rotation);
        // The offset is added in the unrotated frame and the sum is then turned, so a drag of 20
        // means 20 along the shape's own axis at whatever angle. The knob must come back
        // unchanged, as none of these drags crosses the fixed edge.
        EXPECT_EQ(drag(hit->knobNumber, onScreen({c.place.x + c.drag.x, c.place.y + c.drag.y}, centre, c.rotation),
                       false, false),
                  c.knob);
        const draw::Rect b = s->geometricBounds();
        EXPECT_NEAR(b.width(), c.expect.width(), 1e-9);
        EXPECT_NEAR(b.height(), c.expect.height(), 1e-9);
        EXPECT_EQ(s->flippedHorizontally(), c.flipH);
        EXPECT_EQ(s->flippedVertically(), c.flipV);
        // The fixed place is carried over as a fraction of the box, 0, 0.5 or 1 on each axis, then
        // turned about the new centre. The old centre would give a wrong point, since the resize
        // has moved it.
        const draw::Point fixedAfter = onScreen({b.minX() + (fixedPlace.x - 100) / 100 * b.width(),
                                                 b.minY() + (fixedPlace.y - 100) / 50 * b.height()},
                                                s->center(), c.rotation);
        EXPECT_NEAR(fixedAfter.x, fixedBefore.x, 1e-9);
        EXPECT_NEAR(fixedAfter.y, fixedBefore.y, 1e-9);
        if (c.rotation == 0) { EXPECT_TRUE(draw::nearlyEqual(b, c.expect, 1e-9)); }
    }
}

// The group's box is the union of the shape and the line, {100, 100, 100, 150}. The members must
// mirror with it, and the whole gesture must cost one step rather than one per member.
TEST_F(KnobScene, DraggingAGroupPastItsEdgeMirrorsItsMembersInOneUndoStep) {
    auto line = LineGraphic::lineWithPoints({{100, 200}, {200, 250}});
    // The shape enters the group below, so it is first taken out of the owner's own list;
    // otherwise it would be listed both there and in the group.
    owner.graphics.clear();
    auto group = Group::groupWithGraphics({s, line});
    owner.add(group);
    group->beginTrackingKnob(ZDKnob::knobWithNumber(6, ZDKnob::ResizeKnob));
    ZDKnobTrackingState state;
    state.setKnob(6);
    state.setOriginalSize(group->geometricBounds().size);
    // The right edge dragged 100 past the left one: mirrored, same width.
    group->updateGraphicByTrackingKnob(state, {0, 0}, &um);
    group->endTrackingKnobWithUndoManager(&um);
    endEvent();
    EXPECT_EQ(state.knob(), 2);
    EXPECT_TRUE(draw::nearlyEqual(group->geometricBounds(), draw::Rect{0, 100, 100, 150}, 1e-9));
    // The shape was on the left of the group: now it is on the right.
    EXPECT_TRUE(draw::nearlyEqual(s->geometricBounds(), draw::Rect{0, 100, 100, 50}, 1e-9));
    // Each x maps to 200 - x: the tail at 100 stays, the head at 200 goes to 0, and y is kept. End
    // points are compared because the line's box would be the same whether or not it was mirrored.
    EXPECT_TRUE(draw::nearlyEqual(line->tailPoint(), draw::Point{100, 200}, 1e-9));
    EXPECT_TRUE(draw::nearlyEqual(line->headPoint(), draw::Point{0, 250}, 1e-9));
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(group->geometricBounds(), (draw::Rect{100, 100, 100, 150}));
    EXPECT_TRUE(draw::nearlyEqual(line->headPoint(), draw::Point{200, 250}, 1e-9));
}

// With true, flipKnob exchanges left and right; with false, top and bottom. A knob on the mirror
// axis maps to itself, as 4 does in the first case and 6 in the second.
TEST(Knobs, FlipKnobAndKnobUnderPoint) {
    EXPECT_EQ(Graphic::flipKnob(1, true), 7);
    EXPECT_EQ(Graphic::flipKnob(2, true), 6);
    EXPECT_EQ(Graphic::flipKnob(4, true), 4);
    EXPECT_EQ(Graphic::flipKnob(1, false), 3);
    EXPECT_EQ(Graphic::flipKnob(8, false), 4);
    EXPECT_EQ(Graphic::flipKnob(6, false), 6);
    auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 50});
    EXPECT_EQ(s->knobUnderPoint({101, 26}, 1, true), ZDKnob::knobWithNumber(6, ZDKnob::ResizeKnob));
    // The point is 1 away from knob 6 on both axes, within reach, so only the last argument makes
    // the difference. The line's point knob below is found even with that argument false.
    EXPECT_FALSE(s->knobUnderPoint({101, 26}, 1, false).has_value());
    EXPECT_FALSE(s->knobUnderPoint({50, 25}, 1, true).has_value());
    auto line = LineGraphic::lineWithPoints({{0, 0}, {100, 0}});
    // Point knobs are numbered from 1, so the line's second point is knob 2.
    EXPECT_EQ(line->knobUnderPoint({99, 1}, 1, false), ZDKnob::knobWithNumber(2, ZDKnob::PointKnob));
}

// A virtual group passes edits on to its members without taking them from their owner. The undo
// manager is handed to every edit on purpose: the point is that it still records nothing.
TEST_F(KnobScene, VirtualGroupResizesMembersAndRecordsNoUndo) {
    auto t = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 100, 100, 50});
    owner.add(t);
    auto group = std::make_shared<Group>();
    group->setIsVirtual(true);
    group->setGraphics({s, t}, &um);
    EXPECT_EQ(s->owner(), &owner);  // members stay where they are
    // The members' union is 300 by 50, so both axes double. The second shape starts 200 from the
    // left edge and ends 400 from it, at x = 500, and the move then adds 10 to give the expected
    // 510.
    group->setBounds({100, 100, 600, 100}, &um);
    group->moveBy(10, 0, &um);
    group->setOnlyConnectToTheGroup(true, &um);
    EXPECT_FALSE(um.canUndo());
    EXPECT_EQ(s->geometricBounds(), (draw::Rect{110, 100, 200, 100}));
    EXPECT_EQ(t->geometricBounds(), (draw::Rect{510, 100, 200, 100}));
}

// Grouping members that already belong to a group must nest the new group in that one, not in the
// owner, and ungrouping must hand them back to it.
TEST_F(KnobScene, GroupAndUngroupInAnOwnerGroup) {
    auto t = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 100, 100, 50});
    auto outer = Group::groupWithGraphics({t});
    owner.add(outer);
    auto u = ShapedGraphic::graphicWithShapeName("Circle", {300, 300, 10, 10});
    outer->setGraphics({t, u}, nullptr);
    auto inner = Group::groupGraphics({t, u}, &um);
    ASSERT_TRUE(inner);
    EXPECT_EQ(outer->graphics().size(), 1u);
    EXPECT_EQ(inner->group(), outer.get());
    // The point is the centre of the small circle, two levels down. One query descends to the
    // circle itself, the other stops at the direct member that contains it.
    EXPECT_EQ(outer->deepestHitGraphic({305, 305}), u.get());
    EXPECT_EQ(outer->firstLevelHitGraphic({305, 305}), inner.get());
    auto members = inner->ungroupWithUndoManager(&um);
    EXPECT_EQ(members.size(), 2u);
    EXPECT_EQ(outer->graphics().size(), 2u);
    EXPECT_EQ(t->group(), outer.get());
    // Grouping and ungrouping both precede this single endEvent, so the one undo below takes back
    // both. The last check also covers the members' order, which a count alone would miss.
    endEvent();
    um.undo();
    EXPECT_EQ(outer->graphics().size(), 2u);
    EXPECT_EQ(t->group(), outer.get());
    EXPECT_EQ(outer->graphics()[0].get(), t.get());
}

TEST_F(KnobScene, SubgraphCollapsesAndExpandsWithUndo) {
    auto bg = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto m1 = ShapedGraphic::graphicWithShapeName("Circle", {100, 100, 40, 40});
    auto m2 = ShapedGraphic::graphicWithShapeName("Circle", {200, 100, 40, 40});
    auto sub = std::make_shared<Subgraph>();
    owner.add(sub);
    sub->setGraphics({m1, m2}, nullptr);
    sub->setBackgroundGraphic(bg, nullptr);
    // The members cover {100, 100, 140, 40}, and a margin of 10 on each side gives this box. The
    // background's own earlier rectangle has no effect.
    EXPECT_EQ(bg->geometricBounds(), (draw::Rect{90, 90, 160, 60}));
    sub->collapseWithUndoManager(&um);
    endEvent();
    EXPECT_TRUE(sub->isCollapsed());
    // Collapsing keeps the centre: both the expanded and the collapsed box are centred on (170,
    // 120).
    EXPECT_EQ(bg->geometricBounds(), (draw::Rect{134, 102, 72, 36}));
    EXPECT_EQ(sub->geometricBounds(), bg->geometricBounds());
    // The point is inside the first circle but left of the collapsed box, which starts at x = 134,
    // so a hit could come only from a hidden member.
    EXPECT_EQ(sub->hitGraphic({120, 120}, 0, false), nullptr);  // hidden member
    // Moving the collapsed box must carry the hidden members along. After expanding, the first
    // circle is at x = 200 and the background at 190, both 100 further right.
    sub->moveBy(100, 0, &um);
    endEvent();
    sub->expandWithUndoManager(&um);
    endEvent();
    EXPECT_FALSE(sub->isCollapsed());
    EXPECT_EQ(m1->geometricBounds(), (draw::Rect{200, 100, 40, 40}));
    EXPECT_EQ(bg->geometricBounds(), (draw::Rect{190, 90, 160, 60}));
    // Three events were recorded, so three undos unwind them in reverse: the expansion, the move,
    // then the collapse. After the first the subgraph is collapsed again.
    um.undo();
    EXPECT_TRUE(sub->isCollapsed());
    um.undo();
    um.undo();
    EXPECT_FALSE(sub->isCollapsed());
    EXPECT_EQ(bg->geometricBounds(), (draw::Rect{90, 90, 160, 60}));
    EXPECT_EQ(m2->geometricBounds(), (draw::Rect{200, 100, 40, 40}));
}

// While expanded, the box follows from the members plus four margins, so a knob drag has to be
// turned into a margin: the distance from the pointer to the members' edge on that side.
TEST_F(KnobScene, ResizingASubgraphChangesItsMarginsOnly) {
    auto bg = ShapedGraphic::graphicWithShapeName("Rectangle", {});
    auto m1 = ShapedGraphic::graphicWithShapeName("Circle", {100, 100, 40, 40});
    auto m2 = ShapedGraphic::graphicWithShapeName("Circle", {200, 100, 40, 40});
    auto sub = std::make_shared<Subgraph>();
    owner.add(sub);
    sub->setGraphics({m1, m2}, nullptr);
    sub->setBackgroundGraphic(bg, nullptr);
    auto drag = [&](int knob, draw::Point to, bool centre) {
        sub->beginTrackingKnob(ZDKnob::knobWithNumber(knob, ZDKnob::ResizeKnob));
        ZDKnobTrackingState state;
        state.setKnob(knob);
        state.setShouldCenter(centre);
        sub->updateGraphicByTrackingKnob(state, to, &um);
        sub->endTrackingKnobWithUndoManager(&um);
        endEvent();
    };
    drag(2, {70, 0}, false);  // 30 left of the members
    EXPECT_EQ(sub->margins(), (Subgraph::Margins{30, 10, 10, 10}));
    // The left edge moves from 90 to 70 while the right edge stays at 250, hence the width of 180.
    EXPECT_EQ(bg->geometricBounds(), (draw::Rect{70, 90, 180, 60}));
    // The members end at x = 240, so a pointer at 150 would mean a margin of -90; it is held at 0
    // and the box never cuts into the members.
    drag(6, {150, 0}, false);  // into the members: the margin stops at 0
    EXPECT_EQ(sub->margins().right, 0);
    // The members end at y = 140, so the pointer at 160 makes a margin of 20, and centring gives
    // the top the same value.
    drag(4, {0, 160}, true);  // centred: top and bottom alike
    EXPECT_EQ(sub->margins().top, 20);
    EXPECT_EQ(sub->margins().bottom, 20);
    EXPECT_EQ(m1->geometricBounds(), (draw::Rect{100, 100, 40, 40}));  // members never move
    auto copy = sub->copy();
    auto* s2 = static_cast<Subgraph*>(copy.get());
    EXPECT_EQ(s2->margins(), sub->margins());
    EXPECT_EQ(s2->geometricBounds(), sub->geometricBounds());
    EXPECT_TRUE(s2->backgroundGraphic());
    // Three drags, three undos. The copy made in between must not add a step, or the original
    // margins would not be reached here.
    um.undo();
    um.undo();
    um.undo();
    EXPECT_EQ(sub->margins(), (Subgraph::Margins{10, 10, 10, 10}));
    EXPECT_EQ(bg->geometricBounds(), (draw::Rect{90, 90, 160, 60}));
    // Collapsed, it resizes like any graphic.
    sub->collapseWithUndoManager(nullptr);
    // The same helper now drives a plain resize, and the background must follow the subgraph's
    // bounds.
    drag(6, {300, 0}, false);
    EXPECT_EQ(sub->geometricBounds().maxX(), 300);
    EXPECT_EQ(bg->geometricBounds().maxX(), 300);
}

// Dragging a table's edge adds or removes whole rows and columns instead of scaling cells. The
// order of the drags matters, as the undo checks unwind them one at a time.
TEST_F(KnobScene, TableGrowsByARowAndAColumnAndShrinksBack) {
    std::vector<std::shared_ptr<Graphic>> cells;
    for (int i = 0; i < 4; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {}));
    auto table = TableGroup::tableWithGraphics(cells, {0, 0, 100, 40}, 2, {20, 20}, 2, {60, 40});
    ASSERT_TRUE(table);
    // Four cells cannot fill three rows by two columns, and the result is null rather than a
    // partly filled table.
    EXPECT_FALSE(TableGroup::tableWithGraphics(cells, {0, 0, 10, 10}, 3, {}, 2, {}));
    owner.add(table);
    EXPECT_EQ(table->tableBoundsOfGraphic(table->graphicAtRow(1, 1)), (draw::Rect{60, 20, 40, 20}));
    auto dragKnob = [&](int knob, draw::Point to) {
        table->beginTrackingKnob(ZDKnob::knobWithNumber(knob, ZDKnob::ResizeKnob));
        ZDKnobTrackingState state;
        state.setKnob(knob);
        table->updateGraphicByTrackingKnob(state, to, &um);
        table->endTrackingKnobWithUndoManager(&um);
        endEvent();
    };
    dragKnob(4, {50, 62});  // a row further down
    EXPECT_EQ(table->rows(), 3);
    // The pointer is 25 past the right edge at 100, more than half of the last column's 40, so a
    // full column of 40 is added and the table becomes 140 wide.
    dragKnob(6, {125, 30});  // half a column further right
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->geometricBounds(), (draw::Rect{0, 0, 140, 60}));
    EXPECT_EQ(table->tableBoundsOfGraphic(table->graphicAtRow(2, 2)), (draw::Rect{100, 40, 40, 20}));
    // At x = 90 the third column (100 to 140) goes, while the second (60 to 100) stays because the
    // pointer is beyond its middle at 80. Likewise y = 35 is beyond the second row's middle at 30.
    dragKnob(6, {90, 30});
    dragKnob(4, {50, 35});
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->geometricBounds(), (draw::Rect{0, 0, 100, 40}));
    // Each drag is one undo step.
    um.undo();
    um.undo();
    // These two undos bring back the row and column just dropped. The next one takes back the
    // column drag only, leaving three rows and two columns for the steps below.
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    um.undo();
    EXPECT_EQ(table->columns(), 2);
    table->duplicateColumn(0, nullptr);
    EXPECT_EQ(table->columnWidths(), (std::vector<double>{60, 60, 40}));
    // Three rows remain at this point. Two removals leave one, and the third changes nothing, so a
    // table never becomes empty this way.
    table->removeRow(0, nullptr);
    table->removeRow(0, nullptr);
    table->removeRow(0, nullptr);  // the last row stays
    EXPECT_EQ(table->rows(), 1);
    // A pointer far away grows the table no further than the largest table.
    table->_extendAxis(0, 1e12, nullptr);
    // Axis 0 counts rows. The limit is compared through the class constant, so the check holds if
    // that constant changes.
    EXPECT_EQ(table->rows(), TableGroup::MaximumRowsOrColumns);
    // Sizes that make no sense take an equal share.
    std::vector<std::shared_ptr<Graphic>> two{ShapedGraphic::graphicWithShapeName("Rectangle", {}),
                                              ShapedGraphic::graphicWithShapeName("Rectangle", {})};
    auto odd = TableGroup::tableWithGraphics(two, {0, 0, 100, 10}, 1, {}, 2, {-5, std::nan("")});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->columnWidths(), (std::vector<double>{50, 50}));
}

TEST_F(KnobScene, ACellThatChangesSizeResizesItsRowAndColumn) {
    std::vector<std::shared_ptr<Graphic>> cells;
    for (int i = 0; i < 4; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {}));
    // Empty size lists divide the bounds evenly: columns of 40 and rows of 20.
    auto table = TableGroup::tableWithGraphics(cells, {0, 0, 80, 40}, 2, {}, 2, {});
    owner.add(table);
    Graphic* cell = table->graphicAtRow(0, 0);
    // Growing one cell from 40 by 20 to 60 by 30 widens its column and heightens its row. The
    // diagonal cell shares neither, so it keeps its size and only moves, to (60, 30). One undo
    // must also bring that neighbour back.
    cell->setBounds({0, 0, 60, 30}, &um);
    endEvent();
    EXPECT_EQ(table->columnWidths(), (std::vector<double>{60, 40}));
    EXPECT_EQ(table->rowHeights(), (std::vector<double>{30, 20}));
    EXPECT_EQ(table->graphicAtRow(1, 1)->geometricBounds(), (draw::Rect{60, 30, 40, 20}));
    EXPECT_EQ(table->geometricBounds(), (draw::Rect{0, 0, 100, 50}));
    um.undo();
    EXPECT_EQ(table->columnWidths(), (std::vector<double>{40, 40}));
    EXPECT_EQ(table->graphicAtRow(1, 1)->geometricBounds(), (draw::Rect{40, 20, 40, 20}));
}

TEST_F(KnobScene, AVirtualGroupOfCellsIsBracketedOnTheTable) {
    std::vector<std::shared_ptr<Graphic>> cells;
    for (int i = 0; i < 4; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {}));
    auto table = TableGroup::tableWithGraphics(cells, {0, 0, 80, 40}, 2, {}, 2, {});
    owner.add(table);
    auto virtualGroup = std::make_shared<Group>();
    virtualGroup->setIsVirtual(true);
    virtualGroup->setGraphics({cells[0], cells[1]}, nullptr);  // the first row
    Group* found = nullptr;
    // The call returns whether the members are table cells and reports their table through the
    // pointer.
    ASSERT_TRUE(virtualGroup->_containsGraphicsFromTableGroup(&found));
    EXPECT_EQ(found, table.get());
    // The table is told which cells are about to change and whether the change is over, so the row
    // and column sizes are read only after the end call. The group goes from 80 by 20 to 160 by
    // 30, making each of its cells 80 by 30; the second row takes the new widths but keeps its
    // height of 20.
    table->startManipulationOfContainedGraphics(virtualGroup->graphics(), false);
    virtualGroup->setBounds({0, 0, 160, 30}, &um);  // the row twice as wide, taller
    table->endManipulationOfContainedGraphics();
    endEvent();
    EXPECT_EQ(table->columnWidths(), (std::vector<double>{80, 80}));
    EXPECT_EQ(table->rowHeights(), (std::vector<double>{30, 20}));
    EXPECT_EQ(table->graphicAtRow(1, 1)->geometricBounds(), (draw::Rect{80, 30, 80, 20}));
    EXPECT_EQ(um.undoStackDepth(), 0u);  // the table has no undo manager of its own here
    auto plainGroup = Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 10, 10})});
    EXPECT_FALSE(plainGroup->_containsGraphicsFromTableGroup(&found));
}

TEST_F(KnobScene, GroupBracketRecordsTheMembersAndSeesExternalConnections) {
    auto t = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 100, 100, 50});
    auto u = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 300, 50, 50});
    owner.graphics.clear();
    auto group = Group::groupWithGraphics({s, t});
    owner.add(group);
    owner.add(u);
    EXPECT_FALSE(group->_containsExternalConnection());
    // This line belongs to the owner, not to the group, yet it counts as an external connection
    // because it ties a member to a shape outside.
    auto inner = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
    owner.add(inner);
    inner->setTail(s.get(), nullptr);
    inner->setHead(u.get(), nullptr);
    EXPECT_TRUE(group->_containsExternalConnection());
    // The rotation itself is given no undo manager, so the one step expected below can come only
    // from this bracket, which must restore the members as well as the group.
    group->startManipulationByGroupWithUndoManager(&um);
    group->setRotation(90, nullptr);
    group->stopManipulationByGroupWithUndoManager(&um);
    endEvent();
    EXPECT_EQ(s->rotation(), 90);
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(s->rotation(), 0);
    EXPECT_EQ(s->geometricBounds(), (draw::Rect{100, 100, 100, 50}));
    EXPECT_EQ(group->geometricBounds(), (draw::Rect{100, 100, 400, 50}));
}

TEST_F(KnobScene, AResizedGroupWithAnOutsideConnectionFitsItsMembersAfterward) {
    // The group holds a shape and a line from it to a shape outside; once
    // the resize ends the line goes back to the outside shape, and the
    // group's box is made anew round what its members now cover.
    auto u = ShapedGraphic::graphicWithShapeName("Rectangle", {500, 400, 50, 50});
    auto line = LineGraphic::lineWithPoints({{150, 125}, {525, 425}});
    owner.graphics.clear();
    owner.add(u);
    auto group = Group::groupWithGraphics({s, line});
    owner.add(group);
    line->setTail(s.get(), nullptr);
    line->setHead(u.get(), nullptr);
    line->resetPath();
    ASSERT_TRUE(group->_containsExternalConnection());
    // Measured from the members' current bounds at each call, so it can be compared with the
    // group's box after every drag and every undo.
    auto membersBox = [&] { return draw::unionRect(s->geometricBounds(), line->geometricBounds()); };
    struct Case {
        const char* name;
        int knob;
        draw::Point to;
        bool lineTells;  // whether the line reports its changes to the group
    };
    // The cases are cumulative: each starts from the box the previous one left, with no reset.
    // That is why the checks compare with the members' box instead of fixed rectangles.
    const Case cases[] = {
        {"narrower from the right", 6, {300, 0}, true},
        {"lower from the top", 8, {0, 300}, true},
        {"past the left edge", 6, {0, 0}, true},
        {"wider, the line telling nothing", 6, {700, 0}, false},
    };
    for (const auto& c : cases) {
        // With the line silenced, the group cannot learn of its change from a notification and
        // must still measure it when the gesture ends. Notifications are turned back on before the
        // checks.
        if (!c.lineTells) line->disallowNotifications();
        group->beginTrackingKnob(ZDKnob::knobWithNumber(c.knob, ZDKnob::ResizeKnob));
        ZDKnobTrackingState state;
        state.setKnob(c.knob);
        state.setOriginalSize(group->geometricBounds().size);
        state.setCenterPoint(group->center());
        const draw::Rect b = group->geometricBounds();
        // Only the dragged edge moves: the other coordinate stays on it.
        const draw::Point to = c.knob == 6 ? draw::Point{c.to.x, b.midY()} : draw::Point{b.midX(), c.to.y};
        group->updateGraphicByTrackingKnob(state, to, &um);
        group->endTrackingKnobWithUndoManager(&um);
        if (!c.lineTells) line->allowNotifications();
        endEvent();
        // The negative inset widens the target by 2 on each side, to 498 to 552 across and 398 to
        // 452 down, so an end lying on the shape's outline passes.
        EXPECT_TRUE(draw::pointInRect(line->headPoint(), draw::insetRect(u->geometricBounds(), -2, -2)))
            << c.name << ": the line still reaches u";
        EXPECT_TRUE(draw::nearlyEqual(group->geometricBounds(), membersBox(), 1e-9)) << c.name;
    }
    // Undone step by step, the group keeps fitting its members.
    while (um.canUndo()) {
        um.undo();
        EXPECT_TRUE(draw::nearlyEqual(group->geometricBounds(), membersBox(), 1e-9));
    }
}

TEST_F(KnobScene, EfficientMoveRecordsOneUndoStepWithTheLinesThatFollowed) {
    auto t = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 100, 100, 50});
    owner.add(t);
    auto line = LineGraphic::lineWithPoints({{150, 125}, {450, 125}});
    owner.add(line);
    line->setTail(s.get(), nullptr);
    line->setHead(t.get(), nullptr);
    auto before = line->points();
    auto prepared = prepareToEfficientlyMoveBaseGraphics({s});
    // The line is included because one of its ends follows the moving shape. The shape at its
    // other end is not, as it stays where it is.
    EXPECT_EQ(prepared.size(), 2u);  // the shape and its line
    UndoableModelManipulationController::beginChangeType(0, prepared);
    // Ten moves of 10 go by unrecorded, as in a drag with many pointer events; the undo step is
    // registered once, afterwards.
    for (int i = 0; i < 10; ++i) s->moveBy(0, 10, nullptr);
    finishEfficientMoveOfModifiableGraphics(prepared, nullptr);
    // The owner of this scene has no undo manager: record with the fixture's.
    um.beginUndoGrouping();
    // Each prepared graphic records its own change, and the grouping around the loop joins the
    // shape's and the line's into one step. Without it the depth could differ from the 1 checked
    // below.
    for (auto& g : prepared) g->finishGeometricManipulationWithUndoManager(&um);
    um.endUndoGrouping();
    endEvent();
    EXPECT_NE(line->points(), before);
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(s->geometricBounds(), (draw::Rect{100, 100, 100, 50}));
    EXPECT_EQ(line->points(), before);
    // The callback is run for each graphic with the undo manager to record with. A single undo
    // must then bring back both shapes, to 400 and 100.
    performMultiGraphicManipulationOnBaseGraphics({s.get(), t.get()}, [](Graphic& g, fnd::UndoManager* u) { g.moveBy(5, 0, u); }, &um);
    endEvent();
    EXPECT_EQ(t->geometricBounds().x(), 405);
    um.undo();
    EXPECT_EQ(t->geometricBounds().x(), 400);
    EXPECT_EQ(s->geometricBounds().x(), 100);
}

}  // namespace
