// The pen on a canvas view of its own: gestures of clicks, drags, moves and keys
// and the closed Bézier shape they leave (its points and whether it stays).

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDPenTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "kit/Application.h"
#include "kit/Window.h"


using namespace canvashost;

namespace {

namespace F = kit::EventModifierFlags;
using T = kit::EventType;

// Both coordinates are compared with EXPECT, so a miss in x still reports y and the points after
// it are still checked.
void expectPoint(draw::Point got, draw::Point want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-6) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6) << what;
}

// One step of a gesture, in canvas points.
struct Step {
    // DoubleDown is a press with a click count of 2. A Key step uses only its key and flags, and
    // an Interrupt uses none of the other fields.
    enum Kind { Move, Down, Drag, Up, DoubleDown, Key, Interrupt } kind;
    draw::Point at{};
    unsigned flags = 0;
    char32_t key = 0;
};

// The tests hand run() a list of steps, then read the result back from the canvas with
// drawnPoints(). Expected points go through seen() or mirror(), so they are snapped in the same
// way as the pen's input.
class PenDrawing : public ToolCanvasHostTest {
protected:
    // Picks the pen with its key before playing the steps in order. The ASSERT leaves only this
    // method when the pen is not current, so a caller goes on with nothing drawn.
    void run(const std::vector<Step>& steps) {
        key('e');
        ASSERT_EQ(toolLabel(), "Pen");
        for (const Step& s : steps) {
            switch (s.kind) {
            case Step::Move: post(T::MouseMoved, s.at, s.flags); break;
            case Step::Down: post(T::LeftMouseDown, s.at, s.flags); break;
            case Step::DoubleDown: post(T::LeftMouseDown, s.at, s.flags, 2); break;
            case Step::Drag: post(T::LeftMouseDragged, s.at, s.flags); break;
            case Step::Up: post(T::LeftMouseUp, s.at, s.flags); break;
            case Step::Key: {
                const std::string k = kit::utf8FromCodePoint(s.key);
                // Code points from 0xF700 up get the Function flag as well; Return (13) or Delete
                // (127) lie below and go with the step's flags alone.
                const unsigned flags = s.key >= 0xF700 ? s.flags | F::Function : s.flags;
                app->postEvent(kit::Event::key(T::KeyDown, k, k, flags, 0, false, window()));
                app->postEvent(kit::Event::key(T::KeyUp, k, k, flags, 0, false, window()));
                break;
            }
            case Step::Interrupt:  // what a menu opening or another window taking the focus sends
                app->postEvent(kit::Event::other(T::ApplicationDefined, 1, 0, 0, window()));
                break;
            }
        }
        // Key and Interrupt steps are posted to the queue, so it is processed here, before the
        // caller looks at the canvas.
        app->processEvents();
    }
    // The drawn shape's points in canvas coordinates, or none.
    ZDSubpathPoints drawnPoints() const {
        // front() needs a layer to exist. Only the front layer is searched, and the first Bézier
        // shape found on it is the one returned.
        if (canvas->layers().empty()) return {};
        for (const auto& g : canvas->layers().front()->graphics())
            if (auto* s = dynamic_cast<ShapedGraphic*>(g.get()))
                if (auto* b = dynamic_cast<const BezierShape*>(s->shape().get())) {
                    EXPECT_TRUE(b->closedSubpaths().at(0));
                    // The subpath holds three points for each anchor: anchor i at 3i, its outgoing
                    // control at 3i + 1 and the next anchor's incoming control at 3i + 2. As the
                    // path is closed, the last point is the incoming control of the first anchor.
                    return b->pointSubpathsByApplyingGraphicTransform(*s).at(0);
                }
        return {};
    }
    // Where the pen places a canvas point posted as a window location
    // (snapped to the canvas's smallest interesting distance).
    draw::Point seen(draw::Point p) const {
        // The point takes the same way as a posted event, to a window location and back into the
        // view, before it is snapped. Comparing with the raw point could miss by the snapping
        // distance.
        return gv->nearestInterestingPoint(gv->convertPointFromView(win(p), nullptr));
    }
    // Both points are snapped before the reflection 2a - c. With no snapping, anchor (100, 300)
    // and control (130, 270) give (70, 330).
    draw::Point mirror(draw::Point anchor, draw::Point control) const {
        const draw::Point a = seen(anchor), c = seen(control);
        return {2 * a.x - c.x, 2 * a.y - c.y};
    }
    // Counts over all layers, so a graphic left on a layer other than the front one is noticed
    // too.
    std::size_t graphicCount() const {
        std::size_t n = 0;
        for (const auto& l : canvas->layers()) n += l->graphics().size();
        return n;
    }
};

// Clicks with the pointer moved there first, as a mouse does.
std::vector<Step> clickAt(draw::Point p, unsigned flags = 0) {
    return {{Step::Move, p, flags}, {Step::Down, p, flags}, {Step::Up, p, flags}};
}
// The left side is taken by value, so a shared start such as `first` can be extended in many cases
// without changing.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Step> keyStep(char32_t c) { return {{Step::Key, {}, 0, c}}; }

TEST_F(PenDrawing, GesturesGiveTheirAnchorsAndWhetherTheShapeStays) {
    const draw::Point A{100, 300}, B{200, 300}, C{200, 350}, D{150, 450};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<draw::Point> anchors;  // empty: nothing stays
    };
    // The start shared by the cases: one fixed anchor at A, with no pointer move yet.
    const std::vector<Step> first = {{Step::Down, A}, {Step::Up, A}};
    // Until the shape ends, a floating anchor follows the pointer and becomes the last one when
    // Return is pressed. In the Delete case A, B and C are fixed and the pointer is at D: Delete
    // drops C, and Return leaves A, B, D. Double-clicks are spelled out as a press with count 1,
    // then one with count 2, as a mouse sends them.
    const Case cases[] = {
        {"click, click, double-click: three anchors",
         first + clickAt(B) + std::vector<Step>{{Step::Move, C}, {Step::Down, C}, {Step::Up, C}, {Step::DoubleDown, C}, {Step::Up, C}},
         {A, B, C}},
        {"click then double-click: a straight pair is no shape",
         first + std::vector<Step>{{Step::Move, B}, {Step::Down, B}, {Step::Up, B}, {Step::DoubleDown, B}, {Step::Up, B}},
         {}},
        {"Return after the first anchor: two anchors ending at the pointer", first + std::vector<Step>{{Step::Move, B}} + keyStep(13),
         {A, B}},
        {"Enter ends like Return", first + clickAt(B) + std::vector<Step>{{Step::Move, C}} + keyStep(3), {A, B, C}},
        {"clicking the first anchor closes the shape without a floating anchor",
         first + clickAt(B) + clickAt(C) + clickAt({A.x + 1, A.y - 1}),
         {A, B, C}},
        {"Delete takes the last fixed anchor, the floating one stays",
         first + clickAt(B) + clickAt(C) + std::vector<Step>{{Step::Move, D}} + keyStep(127) + keyStep(13),
         {A, B, D}},
        {"Forward Delete likewise",
         first + clickAt(B) + clickAt(C) + std::vector<Step>{{Step::Move, D}} + keyStep(kit::FunctionKey::Delete) + keyStep(13),
         {A, B, D}},
        {"Delete with one fixed anchor cancels", first + std::vector<Step>{{Step::Move, B}} + keyStep(127), {}},
        {"Escape cancels", first + clickAt(B) + std::vector<Step>{{Step::Move, C}} + keyStep(27), {}},
        {"an interruption keeps what was drawn, as Return does",
         first + clickAt(B) + std::vector<Step>{{Step::Move, C}, {Step::Interrupt}}, {A, B, C}},
        {"an interruption after the first anchor alone keeps no shape", first + std::vector<Step>{{Step::Interrupt}}, {}},
        {"Return with only the first anchor and no move: a lone point, kept as two", first + keyStep(13), {A, A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once and will call TearDown after the body.
        // Tearing down first and setting up again keeps the calls paired and gives each case its
        // own canvas and undo history.
        TearDown();
        SetUp();
        const std::size_t before = graphicCount();
        run(c.steps);
        const ZDSubpathPoints pts = drawnPoints();
        if (c.anchors.empty()) {
            // A cancelled shape must leave neither a graphic nor an undo step behind.
            EXPECT_EQ(graphicCount(), before);
            EXPECT_TRUE(pts.empty());
            EXPECT_FALSE(undo->canUndo());
            continue;
        }
        // Three anchors make 9 points and two make 6. The ASSERT also guards the indexing below,
        // and ends the whole test, not just this case.
        ASSERT_EQ(pts.size(), 3 * c.anchors.size());
        for (std::size_t i = 0; i < c.anchors.size(); ++i) expectPoint(pts[3 * i], seen(c.anchors[i]), "anchor " + std::to_string(i));
        // One undoable step, which takes the shape away again.
        EXPECT_EQ(undo->undoActionName(), "Create");
        ASSERT_EQ(sel->count(), 1u);
        EXPECT_TRUE(sel->selectedKnobs().empty());
        undo->undo();
        EXPECT_TRUE(drawnPoints().empty());
    }
}

TEST_F(PenDrawing, ADragAtAPointPullsOutItsControlsMirroredThroughIt) {
    const draw::Point A{100, 300}, B{200, 300};
    // The drag at the first anchor, then one at the second.
    run({{Step::Down, A},
         {Step::Drag, {120, 280}},
         {Step::Drag, {130, 270}},
         {Step::Up, {130, 270}},
         {Step::Move, B},
         {Step::Down, B},
         {Step::Drag, {220, 340}},
         {Step::Up, {220, 340}},
         {Step::Move, {300, 300}},
         {Step::Key, {}, 0, 13}});
    // The fixed anchors A and B and the floating one at (300, 300) make three anchors, hence 9
    // points.
    const ZDSubpathPoints pts = drawnPoints();
    ASSERT_EQ(pts.size(), 9u);
    expectPoint(pts[0], seen(A), "first anchor");
    expectPoint(pts[1], seen({130, 270}), "its outgoing control follows the drag");
    // Index 8 is the last point of the closed path, which leads back into the first anchor.
    expectPoint(pts[8], mirror(A, {130, 270}), "its incoming control mirrored");
    expectPoint(pts[3], seen(B), "second anchor stays where pressed");
    expectPoint(pts[4], seen({220, 340}), "its outgoing control");
    expectPoint(pts[2], mirror(B, {220, 340}), "its incoming control mirrored");
    expectPoint(pts[6], seen({300, 300}), "the floating anchor at the pointer");
}

TEST_F(PenDrawing, ShiftConstrainsADraggedControlToItsAnchorAndTheNextAnchorToTheLast) {
    const draw::Point A{100, 300};
    run({{Step::Down, A},
         {Step::Drag, {140, 303}, F::Shift},
         {Step::Up, {140, 303}, F::Shift},
         {Step::Move, {200, 396}, F::Shift},
         {Step::Key, {}, 0, 13}});
    const ZDSubpathPoints pts = drawnPoints();
    ASSERT_EQ(pts.size(), 6u);
    const draw::Point a = seen(A);
    EXPECT_NEAR(pts[1].y, a.y, 1e-6) << "constrained to the horizontal";
    // The drag went 40 to the right and 3 along y. The bound of 30 leaves room for snapping, yet
    // fails if the control collapses onto its anchor.
    EXPECT_GT(pts[1].x, a.x + 30);
    expectPoint(pts[5], {2 * a.x - pts[1].x, a.y}, "mirror of the constrained control");
    // The floating anchor on the diagonal from the first.
    EXPECT_NEAR(pts[3].x - a.x, pts[3].y - a.y, 1e-6);
    // The pointer is 100 across and 96 along y from A, so Shift brings it to equal distances. An
    // anchor lying on A itself would also pass the equality above; this bound rules that out.
    EXPECT_GT(pts[3].x, a.x + 90);
}

// The closing press at (101, 301) is only near A, yet it counts as a press on the first anchor,
// which stays at A.
TEST_F(PenDrawing, ClosingOnTheFirstAnchorAndDraggingShapesItsControls) {
    const draw::Point A{100, 300}, B{200, 300}, C{200, 350};
    run({{Step::Down, A}, {Step::Up, A}, {Step::Move, B}, {Step::Down, B}, {Step::Up, B}, {Step::Move, C}, {Step::Down, C},
         {Step::Up, C}, {Step::Move, {101, 301}}, {Step::Down, {101, 301}}, {Step::Drag, {80, 320}}, {Step::Up, {80, 320}}});
    const ZDSubpathPoints pts = drawnPoints();
    // Still three anchors: the closing press added none.
    ASSERT_EQ(pts.size(), 9u);
    expectPoint(pts[0], seen(A), "first anchor");
    expectPoint(pts[6], seen(C), "last anchor");
    // The dragged control is the first anchor's incoming one, pulled by the
    // drag; its outgoing one mirrors it through the anchor.
    expectPoint(pts[8], seen({80, 320}), "incoming control of the first anchor");
    // With no snapping, (80, 320) mirrored through (100, 300) is (120, 280).
    expectPoint(pts[1], mirror(A, {80, 320}), "outgoing control of the first anchor");
}

// The events are posted by hand because run() sends the key's release at once, while here it must
// come in the middle of the drawing.
TEST_F(PenDrawing, AHeldPenReleasedWhileDrawingRevertsOnceTheShapeIsDone) {
    modes()->switchToSelectionMode();
    app->postEvent(kit::Event::key(T::KeyDown, "e", "e", 0, 0, false, window()));
    app->processEvents();
    ASSERT_EQ(toolLabel(), "Pen");
    // The key is down and not yet released, which makes the pen a temporary tool over the
    // selection tool.
    ASSERT_TRUE(modes()->toolWithLabel("Pen")->isTemporary());
    post(T::LeftMouseDown, {100, 300});
    post(T::LeftMouseUp, {100, 300});
    post(T::MouseMoved, {200, 300});
    // The release arrives with the shape unfinished, so the pen has to stay until Return ends it;
    // switching back at once would cut the drawing short.
    app->postEvent(kit::Event::key(T::KeyUp, "e", "e", 0, 0, false, window()));
    app->postEvent(kit::Event::key(T::KeyDown, "\r", "\r", 0, 0, false, window()));
    app->processEvents();
    // Two anchors, the clicked one and the floating one at (200, 300), show that Return still
    // reached the pen after the release.
    EXPECT_EQ(drawnPoints().size(), 6u);
    EXPECT_EQ(toolLabel(), "Selection");
    EXPECT_FALSE(modes()->toolWithLabel("Pen")->isTemporary());
}


}  // namespace
