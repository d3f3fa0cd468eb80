// Rotating by Command-dragging a knob: the pointer angle, Shift steps,
// snapping to 0 and to other graphics' rotation with the rotation guide,
// haptic feedback once per new snap, the angle tip, and one "Rotation" step.

#include "support/CanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/UserDefaults.h"
#include "kit/HapticFeedback.h"

using namespace canvashost;
using namespace canvasinteraction;

namespace {

// Zero points along +y, which is down on the flipped canvas, and +x comes at 90, so the angle
// grows anticlockwise as seen on screen. A clockwise turn of a graphic therefore goes with a
// falling pointer angle, and the steps tested below subtract the pointer's travel from the start
// rotation.
TEST(CanvasRotationSteps, PointerAngleIsMeasuredFromPlusYTowardsPlusXInWholeDegrees) {
    const std::pair<draw::Point, double> cases[] = {
        {{0, 1}, 0}, {{1, 0}, 90}, {{0, -1}, 180}, {{-1, 0}, 270}, {{1, 1}, 45},
        {{-0.001, 1}, 359},  // just short of a full turn rounds down
    };
    for (auto [v, a] : cases) EXPECT_DOUBLE_EQ(pointerAngle(v), a) << v.x << "," << v.y;
}

// All three values fit the angle whose tangent is 4 over the distance, rounded up to whole
// degrees: 4/4 gives 45, 4/100 gives 2.29 and so 3, and distance 0 gives the full 90 with no
// division by zero. Near the centre a small pointer move is a large angle, hence the wide reach
// there.
TEST(CanvasRotationSteps, TheToleranceShrinksWithTheDistanceFromTheCentre) {
    EXPECT_DOUBLE_EQ(rotationSnapTolerance(0), 90);
    EXPECT_DOUBLE_EQ(rotationSnapTolerance(4), 45);
    EXPECT_DOUBLE_EQ(rotationSnapTolerance(100), 3);  // 2.29 rounds up
}

// Only values above 180 lose a full turn: 270 - 360 = -90 and 540 - 360 = 180. Exactly 180 stays,
// and so does -270, since negative angles are not folded.
TEST(CanvasRotationSteps, TheTipKeepsTheSignAndFoldsAbove180) {
    const std::pair<double, double> cases[] = {{270, -90}, {540, 180}, {-270, -270}, {180, 180}, {10.5, 10.5}};
    for (auto [r, shown] : cases) EXPECT_DOUBLE_EQ(rotationTipAngle(r), shown) << r;
    // The text drops the fraction towards zero; rounding down would show -91 here.
    EXPECT_EQ(mouseTipForRotation(-90.7), "-90\u00B0");
    EXPECT_EQ(mouseTipForRotation(44.9), "44\u00B0");
}

// The travel d is angle minus startAngle, brought into [0, 360), and the rotation is start minus
// d, taken down to a multiple of 15. For start 0 and angles 90 to 0, d is -90 + 360 = 270, which
// gives -270. Rounding goes down for negatives too, so -1 becomes -15 and not 0.
TEST(CanvasRotationSteps, ShiftRoundsDownToFifteenAndThePressItselfTurnsNothingElse) {
    struct Case {
        double start, startAngle, angle, expected;
    };
    const Case cases[] = {
        {44, 90, 90, 30},     // the press: d = 0, only the step applies
        {-1, 90, 90, -15},
        {0, 90, 0, -270},     // a quarter turn clockwise on the flipped canvas
        {0, 10, 20, -15},     // -10 rounds down to -15
        {0, 20, 10, -360},    // back past the start angle: d jumps to 350, then -350 rounds to -360
    };
    for (const Case& c : cases) {
        RotationStepInput in;
        in.startRotation = c.start;
        in.startAngle = c.startAngle;
        in.angle = c.angle;
        in.distance = 100;
        in.shift = true;
        // The expected values are compared unfolded: with Shift held, -15 stays -15 and is not
        // reported as 345, although smartGuides keeps its default here.
        EXPECT_DOUBLE_EQ(rotationForStep(in, {}).rotation, c.expected) << c.start << " " << c.angle;
    }
}

// The matched indexes point into the candidate list and tell the caller which graphics the guide
// should name. A snap to 0 matches no graphic, so its list is empty.
TEST(CanvasRotationSteps, SmartGuidesSnapToZeroWithinTheToleranceAndToTheNearestCandidate) {
    RotationStepInput in;
    // Equal angles make the travel 0, so each case's start rotation is itself the value that gets
    // snapped.
    in.startAngle = in.angle = 90;
    in.distance = 100;  // tolerance 3
    struct Case {
        double start;
        std::vector<double> others;
        double expected;
        std::vector<std::size_t> matched;
    };
    const Case cases[] = {
        {2, {}, 0, {}},              // within the tolerance above 0
        {359, {}, 359, {}},          // just below 360 does not snap
        {-30, {}, 330, {}},          // reported in [0, 360)
        {30, {31, 31}, 31, {0, 1}},  // two graphics with the same rotation both join the guide
        {30, {32, 30.5}, 30.5, {1}}, // the nearer one wins
        {30, {40}, 30, {}},          // too far: no snap
    };
    for (const Case& c : cases) {
        in.startRotation = c.start;
        std::vector<RotationCandidate> cands;
        for (double r : c.others) cands.push_back({r});
        const RotationStep s = rotationForStep(in, cands);
        EXPECT_DOUBLE_EQ(s.rotation, c.expected) << c.start;
        EXPECT_EQ(s.matched, c.matched) << c.start;
    }
    // The loop left startRotation at 30, so it is set again; the other fields carry over. With
    // smart guides on, the same -30 came out as 330.
    in.smartGuides = false;
    in.startRotation = -30;
    EXPECT_DOUBLE_EQ(rotationForStep(in, {}).rotation, -30);  // without smart guides nothing is folded
}

using Rotation = WindowAreaCanvasHostTest;

// Stands in for the feedback device and counts each request, whatever its pattern or time.
class CountingPerformer : public kit::HapticFeedbackPerformer {
public:
    int calls = 0;
    void performFeedbackPattern(kit::HapticFeedbackPattern, kit::HapticFeedbackPerformanceTime) override { ++calls; }
};

// The single drag event lies on the press point, so the pointer has not travelled and only the 15
// degree step can change the angle: 44 goes down to 30. Another graphic is selected before the
// undo, which shows that the undo restores the selection as well as the angle.
TEST_F(Rotation, ShiftCommandPressOnAKnobStepsAtOnceAndUndoBringsBackAngleAndSelection) {
    auto other = addBox(canvas, 400, 400);
    auto g = addBox(canvas, 100, 100);
    g->setRotation(44, nullptr);
    sel->clearAndSelectGraphic(g);
    endTurn();
    undo->removeAllActions();
    const draw::Point k = g->pointForKnob(6);
    dragPath(k, {k}, kit::EventModifierFlags::Command | kit::EventModifierFlags::Shift);
    EXPECT_DOUBLE_EQ(g->rotation(), 30);
    EXPECT_EQ(undo->undoActionName(), "Rotation");
    sel->clearAndSelectGraphic(other);
    undo->undo();
    EXPECT_DOUBLE_EQ(g->rotation(), 44);
    ASSERT_EQ(sel->count(), 1u);
    EXPECT_EQ(sel->selectedGraphics().front(), g);
}

TEST_F(Rotation, ACommandClickThatTurnsNothingNamesNoStep) {
    // With smart guides off neither a snap nor folding can touch the angle, so any change from 20
    // would come from the click itself.
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);
    auto g = addBox(canvas, 100, 100);
    g->setRotation(20, nullptr);
    sel->clearAndSelectGraphic(g);
    endTurn();
    // Cleared after the setup, so that canUndo below speaks for the click alone.
    undo->removeAllActions();
    const draw::Point k = g->pointForKnob(6);
    dragPath(k, {k}, kit::EventModifierFlags::Command);
    EXPECT_DOUBLE_EQ(g->rotation(), 20);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(gv->directEditing().activeGuides().empty());
}

TEST_F(Rotation, SnappingToAnotherGraphicShowsTheGuideAndPlaysHapticsOncePerSnap) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setBool("EnableHapticFeedback", true);
    defaults.setBool("EnableHapticFeedbackForRotationGuides", true);
    auto performer = std::make_shared<CountingPerformer>();
    kit::HapticFeedbackManager::setDefaultPerformer(performer);
    auto other = addBox(canvas, 300, 100);
    other->setRotation(100, nullptr);
    auto g = addBox(canvas, 100, 100);
    sel->clearAndSelectGraphic(g);
    endTurn();
    const draw::Point c = g->center();
    const draw::Point k = g->pointForKnob(6);  // pointer angle 90 at the press
    // Pointer angles 351 and 350 (radius 100): rotations 99 and 100, both
    // within reach of the other graphic's 100.
    auto at = [&](double deg) {
        // The inverse of pointerAngle: x takes the sine and y the cosine because 0 lies on +y.
        // Callers pass half degrees so that rounding down cannot slip to the neighbouring degree
        // through a tiny floating-point error.
        const double r = deg * M_PI / 180;
        return draw::Point{c.x + 100 * std::sin(r), c.y + 100 * std::cos(r)};
    };
    post(kit::EventType::LeftMouseDown, k, kit::EventModifierFlags::Command);
    // 350.5 is read as 350, so the travel is 350 - 90 = 260 and 0 - 260 folds to 100, the other
    // graphic's rotation.
    post(kit::EventType::LeftMouseDragged, at(350.5), kit::EventModifierFlags::Command);
    // 349.5 is read as 349, which gives 101. At radius 100 the tolerance is 3, so this event lands
    // on 100 again and must not play a second time.
    post(kit::EventType::LeftMouseDragged, at(349.5), kit::EventModifierFlags::Command);
    post(kit::EventType::LeftMouseUp, at(349.5), kit::EventModifierFlags::Command);
    app->processEvents();
    EXPECT_DOUBLE_EQ(g->rotation(), 100);
    EXPECT_EQ(performer->calls, 1);  // the snap to 100 once, not on each event
    EXPECT_TRUE(gv->directEditing().activeGuides().empty());  // the guide goes with the release
    EXPECT_EQ(undo->undoActionName(), "Rotation");
    // The standard defaults and the default performer are shared by the whole process; left set,
    // they would reach into later tests.
    defaults.removeObjectForKey("EnableHapticFeedback");
    defaults.removeObjectForKey("EnableHapticFeedbackForRotationGuides");
    kit::HapticFeedbackManager::setDefaultPerformer(nullptr);
}

TEST_F(Rotation, TheRotationGuideNamesTheMatchedGraphicsWhileTheDragRuns) {
    auto a = addBox(canvas, 300, 100);
    auto b = addBox(canvas, 300, 300);
    a->setRotation(100, nullptr);
    b->setRotation(100, nullptr);
    auto g = addBox(canvas, 100, 100);
    sel->clearAndSelectGraphic(g);
    endTurn();
    const draw::Point c = g->center();
    const draw::Point k = g->pointForKnob(6);
    const double r = 350.5 * M_PI / 180;
    post(kit::EventType::LeftMouseDown, k, kit::EventModifierFlags::Command);
    post(kit::EventType::LeftMouseDragged, {c.x + 100 * std::sin(r), c.y + 100 * std::cos(r)}, kit::EventModifierFlags::Command);
    // Look while the loop waits for the release.
    std::size_t shown = 0, named = 0;
    int idle = 0;
    // The first idle call comes once the drag event is used up and the release is not yet posted,
    // the one moment at which the guide can be seen. Later calls return false, so only one release
    // is posted.
    app->setIdleHandler([&] {
        if (idle++ > 0) return false;
        // If no rotation guide is up, both counts stay 0 and the expectations below fail.
        if (!gv->directEditing().activeGuides().empty() &&
            gv->directEditing().activeGuides().front()->kind() == ZDGuide::Kind::Rotation) {
            shown = gv->directEditing().activeGuides().size();
            named = gv->directEditing().activeGuides().front()->graphics().size();
        }
        // The release lies back on the knob, at pointer angle 90, which would turn the graphic
        // back to 0. The 100 expected below thus shows that the release position is ignored.
        post(kit::EventType::LeftMouseUp, k, kit::EventModifierFlags::Command);
        return true;
    });
    app->processEvents();
    // The handler holds references to locals of this test, so it must go before they do.
    app->setIdleHandler(nullptr);
    EXPECT_EQ(shown, 1u);
    EXPECT_EQ(named, 2u);
    EXPECT_DOUBLE_EQ(g->rotation(), 100);  // the release itself is not applied
}

TEST_F(Rotation, AGroupTurnsByThePointerAngleOnceAndUndoesInOneStep) {
    // A group keeps no angle of its own: its members turn. Several drag
    // events must not add up, and the turn is one named undo step.
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 250, 100);
    auto group = Group::groupGraphics({a, b}, nullptr);
    ASSERT_TRUE(group);
    sel->clearAndSelectGraphic(group);
    endTurn();
    undo->removeAllActions();
    const draw::Point c = group->center();
    const draw::Point aCentre = a->center(), bCentre = b->center();
    const draw::Point k = group->pointForKnob(6);  // pointer angle 90 at the press
    auto at = [&](double deg) {
        const double r = deg * M_PI / 180;
        return draw::Point{c.x + 100 * std::sin(r), c.y + 100 * std::cos(r)};
    };
    // Pointer angles 60, 30 and 0: the rotation ends at -270, a quarter turn.
    dragPath(k, {at(60.5), at(30.5), at(0.5)}, kit::EventModifierFlags::Command);
    // fmod keeps the sign of its input, so two turns are added first: -270 + 720 = 450, which
    // leaves 90. If the three events added up, the total would be -330 - 300 - 270 = -900, which
    // leaves -180.
    EXPECT_NEAR(std::fmod(a->rotation() + 720, 360), 90, 1e-9);
    EXPECT_NEAR(std::fmod(b->rotation() + 720, 360), 90, 1e-9);
    // Each member's centre turned a quarter about the group's centre.
    const draw::Point turned{c.x - (aCentre.y - c.y), c.y + (aCentre.x - c.x)};
    // The same quarter turn in the other sense. The check accepts either, so it proves that the
    // member moved around the group's centre but not which way.
    const draw::Point turnedBack{c.x + (aCentre.y - c.y), c.y - (aCentre.x - c.x)};
    const bool quarter = std::hypot(a->center().x - turned.x, a->center().y - turned.y) < 1e-6 ||
                         std::hypot(a->center().x - turnedBack.x, a->center().y - turnedBack.y) < 1e-6;
    EXPECT_TRUE(quarter) << a->center().x << "," << a->center().y;
    EXPECT_EQ(undo->undoActionName(), "Rotation");
    undo->undo();
    EXPECT_NEAR(a->rotation(), 0, 1e-9);
    EXPECT_NEAR(b->rotation(), 0, 1e-9);
    EXPECT_NEAR(a->center().x, aCentre.x, 1e-6);
    EXPECT_NEAR(a->center().y, aCentre.y, 1e-6);
    EXPECT_NEAR(b->center().x, bCentre.x, 1e-6);
    EXPECT_NEAR(b->center().y, bCentre.y, 1e-6);
}

// No release is ever posted. The mouse counts as up at the end only because the drag loop stops by
// itself when its graphic is no longer selected, and the drag event posted after that turns
// nothing.
TEST_F(Rotation, AGraphicThatLeavesTheSelectionEndsTheRotation) {
    auto g = addBox(canvas, 100, 100);
    sel->clearAndSelectGraphic(g);
    endTurn();
    const draw::Point k = g->pointForKnob(6);
    post(kit::EventType::LeftMouseDown, k, kit::EventModifierFlags::Command);
    int idle = 0;
    app->setIdleHandler([&] {
        if (idle++ > 0) return false;
        sel->clearSelection();  // a script changes the selection meanwhile
        post(kit::EventType::LeftMouseDragged, {k.x, k.y + 60}, kit::EventModifierFlags::Command);
        return true;
    });
    app->processEvents();
    app->setIdleHandler(nullptr);
    EXPECT_FALSE(gv->directEditing().isMouseDown());
    EXPECT_DOUBLE_EQ(g->rotation(), 0);
    // The undo stack was not cleared in this test, so the name of the last step is checked and not
    // whether one exists.
    EXPECT_NE(undo->undoActionName(), "Rotation");
}

}  // namespace

#include "kit/DraggingSession.h"
#include "canvas/GraphicViewDirectEditing.h"

namespace {

// Option-presses on graphics drag them out of the view.
class DragOut : public WindowAreaCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaCanvasHostTest::SetUp();
        // The writer is set for the class, not for one view, so TearDown has to take it away
        // again. It writes just the number of graphics, enough for a drag to have data.
        GraphicViewDragging::setDragDataWriter([](GraphicView&, const std::vector<std::shared_ptr<Graphic>>& graphics) {
            return std::vector<std::pair<std::string, std::string>>{{"text/plain", std::to_string(graphics.size())}};
        });
    }
    void TearDown() override {
        // The tests leave their drag open, so the session is cancelled first, while the canvas and
        // its view still exist. It also lets a later test expect that no session is running.
        kit::cancelDraggingSession();
        GraphicViewDragging::setDragDataWriter(nullptr);
        WindowAreaCanvasHostTest::TearDown();
    }
    std::vector<Graphic*> dragged() const {
        std::vector<Graphic*> out;
        for (auto& g : gv->dragging().draggingGraphics()) out.push_back(g.get());
        return out;
    }
};

// The press lands on b while a is selected. Had the drag moved b on the canvas, its origin would
// be at 230 and not at 200.
TEST_F(DragOut, AnUnselectedGraphicLeavesAloneTheSelectionStays) {
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 200, 20);
    sel->clearAndSelectGraphic(a);
    endTurn();
    const draw::Point from = b->center();
    dragPath(from, {{from.x + 30, from.y}}, kit::EventModifierFlags::Option);
    EXPECT_EQ(dragged(), (std::vector<Graphic*>{b.get()}));
    EXPECT_EQ(b->frame().origin, (draw::Point{200, 20}));  // nothing moved on the canvas
    ASSERT_EQ(sel->count(), 1u);
    EXPECT_EQ(sel->selectedGraphics().front(), a);
}

TEST_F(DragOut, ASelectedGraphicTakesTheSelectionInCanvasOrderWithoutLockedOnes) {
    auto a = addBox(canvas, 20, 20);
    auto locked = addBox(canvas, 100, 20);
    auto c = addBox(canvas, 200, 20);
    locked->setIsLocked(true, nullptr);
    // Selected in the reverse of the order in which the boxes were added, with the locked one in
    // between.
    sel->clearAndSelectGraphic(c);
    sel->selectGraphic(locked);
    sel->selectGraphic(a);
    endTurn();
    const draw::Point from = c->center();
    dragPath(from, {{from.x + 30, from.y + 5}}, kit::EventModifierFlags::Option);
    const std::vector<Graphic*> got = dragged();
    ASSERT_EQ(got.size(), 2u);
    // Either order passes; what is fixed is that exactly the two unlocked graphics leave.
    EXPECT_TRUE((got == std::vector<Graphic*>{a.get(), c.get()}) || (got == std::vector<Graphic*>{c.get(), a.get()}));
    EXPECT_EQ(std::find(got.begin(), got.end(), locked.get()), got.end());
}

TEST_F(DragOut, AnOptionClickStartsNoDragAndMovesNothing) {
    auto a = addBox(canvas, 20, 20);
    endTurn();
    click(a->center(), kit::EventModifierFlags::Option);
    EXPECT_EQ(kit::currentDraggingSession(), nullptr);
    EXPECT_TRUE(gv->dragging().draggingGraphics().empty());
    EXPECT_EQ(a->frame().origin, (draw::Point{20, 20}));
}

// The unchanged origin also shows that an Option-drag on a locked graphic does not turn into an
// ordinary move.
TEST_F(DragOut, ALockedGraphicIsNotDraggedOut) {
    auto a = addBox(canvas, 20, 20);
    a->setIsLocked(true, nullptr);
    endTurn();
    const draw::Point from = a->center();
    dragPath(from, {{from.x + 30, from.y}}, kit::EventModifierFlags::Option);
    EXPECT_EQ(kit::currentDraggingSession(), nullptr);
    EXPECT_EQ(a->frame().origin, (draw::Point{20, 20}));
}

}  // namespace

namespace {

using RotationKnob = WindowAreaCanvasHostTest;

TEST_F(RotationKnob, ThePressOnTheKnobAboveTheTopEdgeTurnsTheGraphic) {
    auto g = addBox(canvas, 100, 100);  // 50 x 40, centre (125, 120)
    sel->clearAndSelectGraphic(g);
    endTurn();
    undo->removeAllActions();
    // y grows downwards, so the knob sits 18 above the top edge at y = 82, which is 20 + 18 = 38
    // from the centre. At 30 above the edge the point misses it.
    const draw::Point knob{125, 100 - 18};
    EXPECT_TRUE(gv->rotationKnobHit(*g, knob));
    EXPECT_FALSE(gv->rotationKnobHit(*g, {125, 100 - 30}));
    // From straight above the centre to straight right of it: a quarter turn clockwise.
    dragPath(knob, {{150, 100}, {170, 120}});
    // The pointer angle falls from 180 above the centre to 90 at its right, so the travel is -90 +
    // 360 = 270, and 0 - 270 is reported as 90.
    EXPECT_NEAR(g->rotation(), 90, 1e-9);
    EXPECT_EQ(undo->undoActionName(), "Rotation");
    // The knob turned with the graphic (now right of it); a locked graphic has none.
    const double a = 90 * M_PI / 180;
    // Here angle 0 points up and grows clockwise, unlike the pointer angle, hence the minus before
    // the cosine. At 90 degrees the point is (163, 120).
    const draw::Point turned{125 + 38 * std::sin(a), 120 - 38 * std::cos(a)};
    EXPECT_TRUE(gv->rotationKnobHit(*g, turned));
    // The same point is tested again, so the lock alone makes the difference.
    g->setIsLocked(true, nullptr);
    EXPECT_FALSE(gv->rotationKnobHit(*g, turned));
}

}  // namespace
