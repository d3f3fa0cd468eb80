// The selection tool's cursor: the handle under the pointer gives a resize
// cursor turned with its graphic (a rotate cursor with Ctrl), Alt over a
// graphic the crosshair and the distances to it, a shown and unlocked guide
// its own cursor; read after real pointer moves and modifier changes.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/Log.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "kit/Application.h"
#include "kit/Cursor.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

namespace F = kit::EventModifierFlags;

class SelectionCursor : public ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        setCanvasArea({640, 560});  // a document window's on the test screen
        modes()->switchToSelectionMode();
        ASSERT_TRUE(dynamic_cast<ZDSelectionTool*>(modes()->currentTool()));
        scroll = gv->enclosingScrollView();
        ASSERT_NE(scroll, nullptr);
    }
    // A real move of the pointer to a canvas point, with modifier keys
    // (pressed or released before the move, as the keyboard reports them).
    void moveTo(draw::Point at, unsigned flags = 0) {
        if (flags != app->currentModifierFlags()) post(kit::EventType::FlagsChanged, at, flags);
        post(kit::EventType::MouseMoved, at, flags);
        app->processEvents();
    }
    void flags(unsigned f, draw::Point at) {
        post(kit::EventType::FlagsChanged, at, f);
        app->processEvents();
    }
    std::string cursorName() const {
        const kit::Cursor c = kit::Cursor::current();
        EXPECT_TRUE(scroll->documentCursor() && *scroll->documentCursor() == c) << "the canvas's cursor is the one shown";
        return c.isImageCursor() ? c.imageName() : c == kit::Cursor::arrow() ? "arrow"
                                                : c == kit::Cursor::crosshair() ? "crosshair"
                                                : c == kit::Cursor::IBeam() ? "ibeam" : "other";
    }
    kit::ScrollView* scroll = nullptr;
};

TEST_F(SelectionCursor, AHandlesCursorTurnsWithItsGraphicAndCtrlTurnsItIntoARotation) {
    auto box = addBox(canvas, 200, 200);
    sel->clearAndSelectGraphic(box);
    display();
    struct Case {
        double rotation;
        int knob;
        unsigned flags;
        const char* cursor;
    };
    // The Command flag is the one that asks for a rotation. In the last row, 75 degrees is two
    // steps, so handle 1 becomes 7 and the picture is RotateNE.
    const Case cases[] = {
        {0, 1, 0, "ResizeDiagonallyDownhill"},
        {29, 1, 0, "ResizeDiagonallyDownhill"},
        {30, 1, 0, "ResizeVertically"},
        {74, 1, 0, "ResizeVertically"},
        {75, 1, 0, "ResizeDiagonallyUphill"},
        {30, 2, 0, "ResizeDiagonallyDownhill"},
        {0, 4, 0, "ResizeVertically"},
        {0, 6, 0, "ResizeHorizontally"},
        {0, 1, F::Command, "RotateNW"},
        {0, 5, F::Command, "RotateSE"},
        {75, 1, F::Command, "RotateNE"},
    };
    for (const Case& c : cases) {
        box->setRotation(c.rotation, nullptr);
        display();
        // Neighbouring rows often expect the same cursor, so each starts from the arrow; otherwise
        // a cursor left from the row before could pass. The move also lets go of Command.
        moveTo({10, 10});  // away first
        ASSERT_EQ(cursorName(), "arrow");
        // The point is asked of the graphic after its rotation, so the pointer meets the handle
        // where it now lies.
        moveTo(box->pointForKnob(c.knob), c.flags);
        EXPECT_EQ(cursorName(), c.cursor) << c.rotation << "° knob " << c.knob << " flags " << c.flags;
    }
    // Away from the handles the arrow comes back.
    moveTo(box->frame().center());
    // The last row held Command, and this move releases it as well as leaving the handle.
    EXPECT_EQ(cursorName(), "arrow");
}

TEST_F(SelectionCursor, ASelectionWithAGraphicThatCannotTurnKeepsItsResizeCursorUnderCtrl) {
    auto a = addBox(canvas, 200, 200), b = addBox(canvas, 300, 300);
    auto line = LineGraphic::lineWithPoints({{200, 400}, {260, 420}});
    canvas->addGraphic(line, nullptr);
    // The frame of all selected graphics: its top-left corner is handle 1.
    sel->clearAndSelectGraphics({a, b});
    display();
    // Both boxes can turn, so the corner of their common frame offers a rotation.
    moveTo({200, 200}, F::Command);
    EXPECT_EQ(cursorName(), "RotateNW");
    moveTo({200, 200});
    EXPECT_EQ(cursorName(), "ResizeDiagonallyDownhill");
    // The line starts at x 200 and lies below both boxes, so the common frame keeps its top-left
    // corner at 200, 200. The pointer can go to the same place, and only the line's inability to
    // turn changes the result.
    sel->clearAndSelectGraphics({a, b, line});
    display();
    moveTo({200, 200}, F::Command);
    EXPECT_EQ(cursorName(), "ResizeDiagonallyDownhill");
    // A locked graphic offers no handle.
    sel->clearAndSelectGraphic(a);
    // The box's own top-left corner is at 200, 200 too, so the lock alone accounts for the missing
    // handle.
    a->setIsLocked(true, nullptr);
    display();
    moveTo({200, 200});
    EXPECT_EQ(cursorName(), "arrow");
}

TEST_F(SelectionCursor, AltOverAGraphicShowsTheCrosshairAndTheDistancesUntilAltIsReleased) {
    auto a = addBox(canvas, 100, 100), b = addBox(canvas, 300, 100);
    sel->clearAndSelectGraphic(a);
    display();
    const draw::Point overB = b->frame().center();
    moveTo(overB, F::Option);
    EXPECT_EQ(cursorName(), "crosshair");
    ASSERT_EQ(gv->directEditing().activeGuides().size(), 1u);
    auto* guide = dynamic_cast<ZDMeasurementGuide*>(gv->directEditing().activeGuides().front().get());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->target().id, b.get());
    const auto m = guide->measurements();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_DOUBLE_EQ(m.front().distance, 300 - 150);  // from a's right edge to b's left
    // Releasing Alt with the pointer still takes them away.
    flags(0, overB);
    EXPECT_EQ(cursorName(), "arrow");
    EXPECT_TRUE(gv->directEditing().activeGuides().empty());
    // Alt over empty canvas: no guide, no crosshair.
    moveTo({500, 400}, F::Option);
    EXPECT_EQ(cursorName(), "arrow");
    EXPECT_TRUE(gv->directEditing().activeGuides().empty());
}

TEST_F(SelectionCursor, AGuideGivesItsCursorWithinTwoScreenPointsWhileShownAndUnlocked) {
    ZDPortfolio* portfolio = canvas->portfolio();
    ASSERT_NE(portfolio, nullptr);
    // The horizontal guide lies at y 300 and the vertical one at x 450, which the points in the
    // table are measured from.
    canvas->addHorizontalGuide(std::make_shared<ZDManualGuide>(300, false), nullptr);
    canvas->addVerticalGuide(std::make_shared<ZDManualGuide>(450, true), nullptr);
    portfolio->setShowGuides(true, nullptr);
    portfolio->setGuidesLocked(false, nullptr);
    gv->setZoom(1);
    display();
    // The names are taken from the view's own cursors, so changing a guide picture does not break
    // the table.
    const std::string horizontal = GraphicView::horizontalGuideCursor().imageName();
    const std::string vertical = GraphicView::verticalGuideCursor().imageName();
    struct Case {
        const char* name;
        bool shown, locked;
        double zoom;
        draw::Point at;
        std::string cursor;
    };
    // The reach is two points on screen, the limit included, so the canvas distance counts
    // multiplied by the zoom. At zoom 2 a distance of 1 makes 2 and still catches the guide, while
    // 1.5 makes 3 and misses. At zoom 1, y 298 is 2 away and y 303 is 3.
    const Case cases[] = {
        {"on the horizontal guide", true, false, 1, {200, 300}, horizontal},
        {"two points above it", true, false, 1, {200, 298}, horizontal},
        {"three points below it", true, false, 1, {200, 303}, "arrow"},
        {"at twice the size, one canvas unit off", true, false, 2, {200, 301}, horizontal},
        {"at twice the size, one and a half off", true, false, 2, {200, 301.5}, "arrow"},
        {"near the vertical guide", true, false, 1, {452, 100}, vertical},
        {"hidden guides", false, false, 1, {200, 300}, "arrow"},
        {"locked guides", true, true, 1, {200, 300}, "arrow"},
    };
    for (const Case& c : cases) {
        portfolio->setShowGuides(c.shown, nullptr);
        portfolio->setGuidesLocked(c.locked, nullptr);
        gv->setZoom(c.zoom);
        display();
        // Moving far from both guides first makes the cursor be worked out anew for each row,
        // after the visibility, lock and zoom have been set.
        moveTo({20, 20});
        moveTo(c.at);
        EXPECT_EQ(cursorName(), c.cursor) << c.name;
    }
}

}  // namespace

namespace {

// The artboard tool resizes an artboard by its knobs and moves it by its
// outline or, while the document shows them, by its movement handle; the
// cursor says which before the press. Elsewhere it draws a new artboard.
TEST_F(SelectionCursor, TheArtboardToolResizesOrMovesAnArtboardAndItsCursorSaysWhich) {
    ZDPortfolio* portfolio = canvas->portfolio();
    ASSERT_NE(portfolio, nullptr);
    // Moves go exactly where dragged.
    portfolio->setSmartGuidesEnabled(false, nullptr);
    portfolio->setDistanceGuidesEnabled(false, nullptr);
    modes()->switchToTool(modes()->toolWithLabel("Artboard"), true);
    ASSERT_EQ(modes()->currentTool()->label(), "Artboard");
    dragPath({100, 100}, {{200, 150}, {300, 200}});
    ASSERT_EQ(sel->count(), 1u);
    auto board = sel->selectedGraphics().front();
    ASSERT_EQ(board->geometricBounds(), (draw::Rect{100, 100, 200, 100}));
    ZDLayer* layer = board->layer();
    display();
    struct Case {
        const char* where;
        draw::Point at;
        const char* hidden;  // cursor while movement handles are hidden
        const char* shown;   // and while they are shown
    };
    const Case cases[] = {
        {"corner knob", board->pointForKnob(1), "ResizeDiagonallyDownhill", "ResizeDiagonallyDownhill"},
        {"side knob", board->pointForKnob(6), "ResizeHorizontally", "ResizeHorizontally"},
        {"outline", {100, 120}, "BiDirectional", "BiDirectional"},
        {"inside", {150, 130}, "crosshair", "crosshair"},
        {"middle", {200, 150}, "crosshair", "BiDirectional"},
        {"empty canvas", {500, 400}, "crosshair", "crosshair"},
    };
    for (bool shown : {false, true}) {
        portfolio->setMovementHandleVisible(shown, nullptr);
        display();
        for (const Case& c : cases) {
            moveTo(c.at);
            EXPECT_EQ(cursorName(), shown ? c.shown : c.hidden) << c.where << (shown ? " (handles shown)" : "");
        }
    }
    // With the handles shown, a press in the middle moves the artboard whole.
    undo->removeAllActions();
    dragPath({200, 150}, {{210, 160}, {230, 170}});
    const draw::Rect moved = board->geometricBounds();
    EXPECT_NEAR(moved.x(), 130, 2);
    EXPECT_NEAR(moved.y(), 120, 2);
    EXPECT_EQ(moved.size, (draw::Size{200, 100}));
    EXPECT_EQ(undo->undoActionName(), "Move");
    EXPECT_EQ(layer->graphics().size(), 1u);
    // Hidden, the same press draws a new artboard on top of it.
    portfolio->setMovementHandleVisible(false, nullptr);
    dragPath({230, 170}, {{250, 190}, {270, 200}});
    EXPECT_EQ(layer->graphics().size(), 2u);
    EXPECT_EQ(board->geometricBounds(), moved);
    // A knob of an artboard not selected: selected and resized in one press.
    ASSERT_FALSE(sel->graphicIsSelected(board.get()));
    undo->removeAllActions();
    const draw::Point corner = board->pointForKnob(5);
    dragPath(corner, {{corner.x + 10, corner.y}, {corner.x + 20, corner.y}});
    EXPECT_TRUE(sel->graphicIsSelected(board.get()));
    EXPECT_EQ(board->geometricBounds().width(), 220);
    EXPECT_EQ(undo->undoActionName(), "Resize");
    EXPECT_EQ(layer->graphics().size(), 2u);
}

// The movement handle in the middle of a selection moves it, with the
// two-way cursor over it, while the document shows movement handles; the
// same press between the graphics otherwise starts a rubber band.
// The point editor chosen shows the crosshair over a selected shape's edge
// (a double click there adds a point); held only by its key it adds none, so
// the edge gives the arrow, while its point handles keep the two-way arrow.
TEST_F(SelectionCursor, ThePointEditorHeldByItsKeyGivesTheArrowOverTheEdge) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 200, 100});
    canvas->addGraphic(g, nullptr);
    sel->clearAndSelectGraphic(g);
    display();
    const draw::Point edge{200, 100}, corner{300, 200};
    auto keyEvent = [&](kit::EventType type) {
        app->postEvent(kit::Event::key(type, "f", "f", 0, 0, false, window()));
        app->processEvents();
    };
    keyEvent(kit::EventType::KeyDown);  // held
    ASSERT_EQ(modes()->currentTool()->label(), "Point Editor");
    ASSERT_TRUE(modes()->currentTool()->isTemporary());
    moveTo(edge);
    EXPECT_EQ(cursorName(), "arrow");
    moveTo(corner);
    EXPECT_EQ(cursorName(), "BiDirectional");
    keyEvent(kit::EventType::KeyUp);  // a tap: the point editor stays chosen
    ASSERT_EQ(modes()->currentTool()->label(), "Point Editor");
    ASSERT_FALSE(modes()->currentTool()->isTemporary());
    moveTo(edge);
    EXPECT_EQ(cursorName(), "crosshair");
    moveTo(corner);
    EXPECT_EQ(cursorName(), "BiDirectional");
}

TEST_F(SelectionCursor, TheMovementHandleOfASelectionMovesItWhileShown) {
    ZDPortfolio* portfolio = canvas->portfolio();
    ASSERT_NE(portfolio, nullptr);
    // Moves go exactly where dragged.
    portfolio->setSmartGuidesEnabled(false, nullptr);
    portfolio->setDistanceGuidesEnabled(false, nullptr);
    auto a = addBox(canvas, 100, 100), b = addBox(canvas, 400, 100);
    auto line = LineGraphic::lineWithPoints({{100, 300}, {200, 300}, {200, 400}});
    canvas->addGraphic(line, nullptr);
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Graphic>> selected;
        std::vector<Graphic*> moved;
    };
    const Case cases[] = {
        {"two boxes, between them", {a, b}, {a.get(), b.get()}},
        {"a bent line, off its path", {line}, {line.get()}},
    };
    for (const Case& c : cases) {
        for (bool shown : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (shown ? " (shown)" : " (hidden)"));
            portfolio->setMovementHandleVisible(shown, nullptr);
            sel->clearAndSelectGraphics(c.selected);
            display();
            draw::Rect frame = c.selected.front()->frame();
            for (const auto& g : c.selected) frame = draw::unionRect(frame, g->frame());
            const draw::Point middle = frame.center();
            moveTo(middle);
            EXPECT_EQ(cursorName(), shown ? "BiDirectional" : "arrow");
            std::vector<draw::Point> before;
            for (Graphic* g : c.moved) before.push_back(g->frame().origin);
            undo->removeAllActions();
            dragPath(middle, {{middle.x + 10, middle.y + 5}, {middle.x + 20, middle.y + 10}});
            for (std::size_t i = 0; i < c.moved.size(); ++i) {
                const draw::Point o = c.moved[i]->frame().origin;
                if (shown) {
                    EXPECT_NEAR(o.x, before[i].x + 20, 2);
                    EXPECT_NEAR(o.y, before[i].y + 10, 2);
                } else {
                    EXPECT_EQ(o, before[i]);
                }
            }
            if (shown) EXPECT_EQ(undo->undoActionName(), "Move");
            else EXPECT_FALSE(undo->canUndo());
            if (shown) undo->undo();
        }
    }
}

}  // namespace
