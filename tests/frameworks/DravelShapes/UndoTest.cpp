/*
 * Checks that changes to graphics can be undone and redone, and that owners are told of them. A
 * table pairs mutators with a function that reads back the affected state, and two tests run the
 * whole table, with and without an undo manager. The remaining tests cover unchanged values,
 * deletion through an owner, lines, groups and change notices. The undo tests call endEvent after
 * a change and before undo, and everything changed since the previous endEvent is then undone as
 * one step.
 */
#include "ModelTestSupport.h"

namespace {

// A mutator, and how to read back the state it changes.
struct MutatorCase {
    const char* name;
    // Takes the undo manager as an argument so that the same case can run with um and with
    // nullptr.
    std::function<void(ShapedGraphic&, fnd::UndoManager*)> change;
    // Returns a plain value, so states taken before, after and following an undo can be compared
    // with one another whatever their type.
    std::function<fnd::Value(const ShapedGraphic&)> state;
};

// Turns a rectangle into a value array, so that it can be compared like other states and nested in
// a larger one, as the setShape case does with the shape's name.
fnd::Value rectValue(const draw::Rect& r) { return fnd::array({r.x(), r.y(), r.width(), r.height()}); }

// The cases run on a fresh Rectangle at (10, 10), 40 by 30, and must leave a state that differs
// from its starting one, or EachMutatorUndoesAndRedoes reports that nothing changed. A new case
// therefore needs a value that is not the default, and a state function that reads everything the
// mutator touches, as the flip cases do with both the flag and the rotation.
std::vector<MutatorCase> mutatorCases() {
    return {
        {"setBounds", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setBounds({5, 6, 70, 80}, um); },
         [](const ShapedGraphic& g) { return rectValue(g.geometricBounds()); }},
        {"moveBy", [](ShapedGraphic& g, fnd::UndoManager* um) { g.moveBy(12, -3, um); },
         [](const ShapedGraphic& g) { return rectValue(g.geometricBounds()); }},
        {"setCenter", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setCenter({0, 0}, {10, 20}, um); },
         [](const ShapedGraphic& g) { return rectValue(g.geometricBounds()); }},
        {"setRotation", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setRotation(45, um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.rotation()); }},
        {"flipHorizontally", [](ShapedGraphic& g, fnd::UndoManager* um) { g.flipHorizontallyWithUndoManager(um); },
         [](const ShapedGraphic& g) { return fnd::array({g.flippedHorizontally(), g.rotation()}); }},
        {"flipVertically", [](ShapedGraphic& g, fnd::UndoManager* um) { g.flipVerticallyWithUndoManager(um); },
         [](const ShapedGraphic& g) { return fnd::array({g.flippedVertically(), g.rotation()}); }},
        {"setFillStyle", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setFillStyle(FillStyleElement::fillWithColor(draw::Color::greenColor()), um); },
         [](const ShapedGraphic& g) { return g.fillStyle()->propertyListRepresentation(); }},
        {"setFillStyleDraws", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setFillStyleDraws(false, um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.fillStyle()->draws()); }},
        {"setStrokeStyle", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setStrokeStyle(g.strokeStyle()->styleWithLineWidth(9), um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.strokeStyle()->lineWidth()); }},
        {"setShadowStyle", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setShadowStyle(ShadowStyleElement::defaultShadow(), um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.shadowStyle() != nullptr); }},
        {"setNotes", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setNotesString("notes", um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.notesString()); }},
        {"setUserData", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setUserData(fnd::dict({{"a", 1}}), um); },
         [](const ShapedGraphic& g) { return g.userData(); }},
        {"setGraphicName", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setGraphicName("name", um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.graphicName()); }},
        {"setLink", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setLink(Link::linkWithURLString("x:y"), um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.link() ? g.link()->url() : std::string()); }},
        {"setIsLocked", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setIsLocked(true, um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.isLocked()); }},
        {"setMaintainAspectRatio", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setMaintainAspectRatio(true, um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.maintainAspectRatio()); }},
        {"setAllowConnections", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setAllowConnections(false, um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.allowConnections()); }},
        {"setShape", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setShape(Shape::shapeWithShapeName("Circle"), {1, 2, 3, 4}, um); },
         [](const ShapedGraphic& g) { return fnd::array({g.shape()->shapeName(), rectValue(g.geometricBounds())}); }},
        {"convertToBezier", [](ShapedGraphic& g, fnd::UndoManager* um) { g.convertToBezierShapeWithUndoManager(um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.shape()->shapeName()); }},
        {"setTextContents", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setTextContents("text", um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.textArea()->string()); }},
        {"setTextPlacement", [](ShapedGraphic& g, fnd::UndoManager* um) { g.setTextPlacement(TextPositionStyle::PlacementBottom, um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.textPositionStyle()->textPlacement()); }},
        {"scaleStroke", [](ShapedGraphic& g, fnd::UndoManager* um) { g.scaleStroke(2.5, um); },
         [](const ShapedGraphic& g) { return fnd::Value(g.strokeStyle()->lineWidth()); }},
        {"applyStyle", [](ShapedGraphic& g, fnd::UndoManager* um) {
             // Two styles go in with one call, and the state reads both fill and stroke, so an
             // undo that restored just one of them would fail.
             StyleDictionary d;
             addStyle(FillStyleElement::fillWithColor(draw::Color::yellowColor()), d);
             addStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(4), d);
             g.applyStyle(d, um);
         },
         [](const ShapedGraphic& g) { return fnd::array({g.fillStyle()->propertyListRepresentation(), g.strokeStyle()->lineWidth()}); }},
    };
}

}  // namespace

TEST_F(UndoFixture, EachMutatorUndoesAndRedoes) {
    for (const auto& c : mutatorCases()) {
        // A new shape per case keeps one mutator's result from becoming the next one's starting
        // state.
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 30});
        fnd::Value before = c.state(*g);
        c.change(*g, &um);
        endEvent();
        fnd::Value after = c.state(*g);
        // Without this check a mutator that did nothing would pass the undo and redo comparisons,
        // as all states would be equal.
        EXPECT_NE(before, after) << c.name << " changed nothing";
        ASSERT_TRUE(um.canUndo()) << c.name;
        um.undo();
        EXPECT_EQ(c.state(*g), before) << c.name << " undo";
        ASSERT_TRUE(um.canRedo()) << c.name;
        um.redo();
        EXPECT_EQ(c.state(*g), after) << c.name << " redo";
        // After the redo the stack still holds this case's action. Left there, it would satisfy
        // the next case's canUndo() check even if that mutator registered nothing.
        um.removeAllActions();
    }
}

TEST_F(UndoFixture, NullUndoManagerRecordsNothing) {
    for (const auto& c : mutatorCases()) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 30});
        fnd::Value before = c.state(*g);
        // The change itself must still happen; just the recording is left out. The fixture's um is
        // never handed over, so an entry found in it would have come by some other route. It is
        // not cleared between cases, so such an entry would make the later cases fail as well.
        c.change(*g, nullptr);
        endEvent();
        EXPECT_NE(c.state(*g), before) << c.name;
        EXPECT_FALSE(um.canUndo()) << c.name;
    }
}

TEST_F(UndoFixture, SettingTheSameValueRecordsNothing) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 30});
    // These repeat what the new shape already has: its creation bounds, no rotation, an empty name
    // and its own fill style object. A setter has to compare before it registers, or the user
    // would meet undo steps with no visible effect.
    g->setBounds({10, 10, 40, 30}, &um);
    g->setRotation(0, &um);
    g->setGraphicName("", &um);
    g->setFillStyle(g->fillStyle(), &um);
    endEvent();
    EXPECT_FALSE(um.canUndo());
}

TEST_F(UndoFixture, DeleteAsksTheOwnerAndUndoReinsertsAtTheSameIndex) {
    TestOwner owner;
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    auto c = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 0, 10, 10});
    owner.add(a);
    owner.add(b);
    owner.add(c);
    // The middle graphic is deleted on purpose: on undo, index 1 tells a true reinsertion from
    // appending at the end or inserting at the front.
    b->deleteGraphicWithUndoManager(&um);
    endEvent();
    ASSERT_EQ(owner.graphics.size(), 2u);
    EXPECT_EQ(b->owner(), nullptr);
    um.undo();
    ASSERT_EQ(owner.graphics.size(), 3u);
    // Compares pointers, so the undo must put back the same object and not an equal copy; its link
    // to the owner has to return as well.
    EXPECT_EQ(owner.graphics[1], b);
    EXPECT_EQ(b->owner(), &owner);
    um.redo();
    EXPECT_EQ(owner.graphics.size(), 2u);
}

TEST_F(UndoFixture, UndoOfALineAndAGroupRestoresThePoints) {
    auto line = LineGraphic::lineWithPoints({{0, 0}, {10, 10}});
    line->moveBy(5, 5, &um);
    // Both changes fall in one event. The move gives (5, 5) and (15, 15), then the second point is
    // set to (50, 60); a single undo must go back past the moved state to (0, 0) and (10, 10).
    line->setPoint({50, 60}, 1, &um);
    endEvent();
    EXPECT_EQ(line->points()[1], draw::Point(50, 60));
    um.undo();
    EXPECT_EQ(line->points()[0], draw::Point(0, 0));
    EXPECT_EQ(line->points()[1], draw::Point(10, 10));

    auto m1 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto m2 = ShapedGraphic::graphicWithShapeName("Rectangle", {30, 0, 10, 10});
    auto group = Group::groupWithGraphics({m1, m2});
    // The members span (0, 0, 40, 10), so these bounds double both directions. The second member
    // goes from x = 30 to 60 and from 10 by 10 to 20 by 20.
    group->setBounds({0, 0, 80, 20}, &um);
    endEvent();
    EXPECT_TRUE(draw::nearlyEqual(m2->geometricBounds(), {60, 0, 20, 20}, 1e-9));
    // The endEvent above makes the resize a step of its own, so this move is a second one and two
    // undos are needed below. The first member, resized to 20 by 20 at x = 0, now stands at x =
    // 10.
    group->moveBy(10, 0, &um);
    endEvent();
    EXPECT_TRUE(draw::nearlyEqual(m1->geometricBounds(), {10, 0, 20, 20}, 1e-9));
    um.undo();
    um.undo();
    EXPECT_TRUE(draw::nearlyEqual(m1->geometricBounds(), {0, 0, 10, 10}, 1e-9));
    EXPECT_TRUE(draw::nearlyEqual(group->geometricBounds(), {0, 0, 40, 10}, 1e-9));
}

TEST(ChangeNotices, NestedChangesReachTheOwnerOnceWithTheOldBounds) {
    TestOwner owner;
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    owner.add(g);
    // Taken before the change, since the owner must be given the area the graphic used to cover,
    // and that can no longer be read from the graphic afterwards.
    draw::Rect before = g->invalidationBounds();
    unsigned long count = g->drawingChangeCount();
    g->flipHorizontallyWithUndoManager(nullptr);  // two inner changes within one bracket
    EXPECT_EQ(owner.willChanges, 1);
    EXPECT_EQ(owner.didChanges, 1);
    EXPECT_EQ(owner.oldBounds.back(), before);
    EXPECT_GT(g->drawingChangeCount(), count);

    // The move between these two calls must not reach the owner, neither at once nor when notices
    // are allowed again: didChanges stays at the 1 left by the flip.
    g->disallowNotifications();
    g->moveBy(3, 3, nullptr);
    g->allowNotifications();
    EXPECT_EQ(owner.didChanges, 1);
}

TEST(ChangeNotices, MembersReportThroughTheirGroup) {
    TestOwner owner;
    auto m = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto group = Group::groupWithGraphics({m});
    owner.add(group);
    // The owner holds the group and not the member, so the single notice has to travel up through
    // the group. With one member, the group's bounds are that member's and follow it to x = 100.
    m->moveBy(100, 0, nullptr);
    EXPECT_EQ(owner.didChanges, 1);
    EXPECT_TRUE(draw::nearlyEqual(group->geometricBounds(), {100, 0, 10, 10}, 1e-9));
    EXPECT_EQ(m->greatestAncestor(), group.get());
    EXPECT_EQ(m->getUID(), 100);  // the document's identifier, through the group
}
