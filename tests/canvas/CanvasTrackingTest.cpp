// Presses on the canvas with the selection tool, scripted through the
// application's queue on the manual clock: what the press selects, the
// dead zone, moves and their one "Move" step, knob drags, guides before
// graphics, the rubber band, double clicks, and the loop's way out when the
// pressed graphic goes away.

#include "support/CanvasHost.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "DravelScale/ZDScale.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ModelNotifications.h"
#include "foundation/NotificationCenter.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/TableGroup.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/Workspace.h"
#include "kit/WindowPixelsTesting.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideList.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/UserDefaults.h"
#include "kit/HapticFeedback.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

using Tracking = WindowAreaCanvasHostTest;

// A canvas point, as click, dragPath and post take it; win turns it into the window point that
// postAtWindow takes. The 50 x 40 box placed at (20, 20) has its centre at (45, 40).
draw::Point centerOf(const Graphic& g) { return g.frame().center(); }

TEST_F(Tracking, ClicksSelectExtendToggleAndClear) {
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 120, 20);
    struct Step {
        draw::Point at;
        unsigned flags;
        std::vector<Graphic*> selected;
    };
    // The steps run on one selection, so their order matters: Shift adds b to the a of the first
    // click, and Command takes a out of that pair, which leaves b alone.
    const Step steps[] = {
        {centerOf(*a), 0, {a.get()}},
        {centerOf(*b), kit::EventModifierFlags::Shift, {a.get(), b.get()}},
        {centerOf(*a), kit::EventModifierFlags::Command, {b.get()}},  // toggles a off
        {{300, 300}, 0, {}},                                           // empty space clears
    };
    for (const Step& s : steps) {
        click(s.at, s.flags);
        std::vector<Graphic*> got;
        for (auto& g : sel->selectedGraphics()) got.push_back(g.get());
        // Comparing vectors checks the order as well: after the Shift-click a has to come before
        // b.
        EXPECT_EQ(got, s.selected) << s.at.x << "," << s.at.y;
    }
}

TEST_F(Tracking, ADragMovesTheGraphicAsOneNamedStepAndUndoPutsItBack) {
    auto a = addBox(canvas, 20, 20);
    endTurn();
    const draw::Point from = centerOf(*a);
    dragPath(from, {{from.x + 10, from.y + 5}, {from.x + 30, from.y + 20}});
    // The start slid one point towards the pointer: the graphic lags by it,
    // and with no guide and no snapping grid its origin lands on the nearest
    // step of 1/64 in (1.125 pt at 100 %): 49 and 39 become 49.5 and 39.375.
    EXPECT_DOUBLE_EQ(a->frame().x(), 49.5);
    EXPECT_DOUBLE_EQ(a->frame().y(), 39.375);
    EXPECT_EQ(undo->undoActionName(), "Move");
    ASSERT_EQ(sel->count(), 1u);
    undo->undo();
    EXPECT_DOUBLE_EQ(a->frame().x(), 20);
    EXPECT_DOUBLE_EQ(a->frame().y(), 20);
    EXPECT_FALSE(undo->canUndo());  // the press and the move were one step
}

TEST_F(Tracking, UndoAndRedoOfAGestureBringBackTheSelectionOfBeforeAndAfter) {
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 120, 20);
    sel->clearAndSelectGraphic(b);
    endTurn();
    undo->removeAllActions();
    const draw::Point from = centerOf(*a);
    dragPath(from, {{from.x + 10, from.y + 30}, {from.x + 20, from.y + 60}});
    ASSERT_TRUE(sel->graphicIsSelected(a.get()));
    undo->undo();
    EXPECT_TRUE(sel->graphicIsSelected(b.get()));
    EXPECT_FALSE(sel->graphicIsSelected(a.get()));
    undo->redo();
    EXPECT_TRUE(sel->graphicIsSelected(a.get()));
    EXPECT_FALSE(sel->graphicIsSelected(b.get()));
    EXPECT_DOUBLE_EQ(a->frame().y(), 78.75);  // 79 on the 1.125 pt step
}

TEST_F(Tracking, OnePixelIsInsideTheDeadZoneTheSecondIsADrag) {
    auto a = addBox(canvas, 20, 20);
    endTurn();
    const draw::Point w = win(centerOf(*a));
    postAtWindow(kit::EventType::LeftMouseDown, w);
    postAtWindow(kit::EventType::LeftMouseDragged, {w.x + 1, w.y});
    postAtWindow(kit::EventType::LeftMouseDragged, {w.x, w.y + 1});
    postAtWindow(kit::EventType::LeftMouseUp, {w.x + 1, w.y});
    app->processEvents();
    EXPECT_DOUBLE_EQ(a->frame().x(), 20);
    EXPECT_NE(undo->undoActionName(), "Move");
    postAtWindow(kit::EventType::LeftMouseDown, w);
    postAtWindow(kit::EventType::LeftMouseDragged, {w.x + 2, w.y});
    postAtWindow(kit::EventType::LeftMouseUp, {w.x + 2, w.y});
    app->processEvents();
    EXPECT_DOUBLE_EQ(a->frame().x(), 21.375);  // two pixels less the point of slop, 21, on the 1.125 pt step
    EXPECT_EQ(undo->undoActionName(), "Move");
}

// The dead zone is the 3 x 3 pixel square around the press (window
// coordinates, y up): its corners are still inside, two pixels along any
// axis are outside.
TEST_F(Tracking, TheDeadZoneIsTheSquareOfPixelsAroundThePress) {
    auto a = addBox(canvas, 20, 20);
    endTurn();
    const struct {
        double dx, dy;
        bool drags;
    } cases[] = {{1, 1, false},  {-1, -1, false}, {1, -1, false}, {-1, 1, false},
                 {2, 0, true},   {-2, 0, true},   {0, 2, true},   {0, -2, true}, {2, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // Without this, the "Move" left by a case that drags would still be the action name in a
        // later case that must not drag.
        undo->removeAllActions();
        const draw::Rect before = a->frame();
        // The box is not put back between the cases, so the frame to compare with and the press
        // point are taken anew from where the last drag left it. Two pixels less the point of slop
        // still shift the frame by one, enough for the comparison to notice.
        const draw::Point w = win(centerOf(*a));
        postAtWindow(kit::EventType::LeftMouseDown, w);
        postAtWindow(kit::EventType::LeftMouseDragged, {w.x + c.dx, w.y + c.dy});
        postAtWindow(kit::EventType::LeftMouseUp, {w.x + c.dx, w.y + c.dy});
        app->processEvents();
        EXPECT_EQ(undo->undoActionName() == "Move", c.drags);
        EXPECT_EQ(a->frame() != before, c.drags);
    }
}

TEST_F(Tracking, TheReleaseIsAppliedAfterTheLastQueuedDrag) {
    auto a = addBox(canvas, 20, 20);
    const draw::Point from = centerOf(*a);
    post(kit::EventType::LeftMouseDown, from);
    post(kit::EventType::LeftMouseDragged, {from.x + 3, from.y});
    post(kit::EventType::LeftMouseDragged, {from.x + 10, from.y});
    post(kit::EventType::LeftMouseUp, {from.x + 41, from.y});
    app->processEvents();
    // 60 and 20 on the 1.125 pt step: the y that did not move lands on it too.
    EXPECT_DOUBLE_EQ(a->frame().x(), 59.625);
    EXPECT_DOUBLE_EQ(a->frame().y(), 20.25);
}

// A manual guide at x 100 pulls a dragged box whose left edge comes within
// 4 points of it, while the canvas shows its guides; hidden, it does not,
// and the edge lands on the snapping step (98 becomes 97.875).
TEST_F(Tracking, ADraggedGraphicSnapsToAManualGuideOnlyWhileGuidesShow) {
    canvas->addVerticalGuide(std::make_shared<ZDManualGuide>(100, true), nullptr);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        canvas->portfolio()->setShowGuides(shown, nullptr);
        auto a = addBox(canvas, 20, 20);
        endTurn();
        const draw::Point from = centerOf(*a);
        dragPath(from, {{from.x + 40, from.y}, {from.x + 79, from.y}});
        EXPECT_DOUBLE_EQ(a->frame().x(), shown ? 100 : 97.875);
        canvas->removeGraphics({a.get()}, nullptr);
        endTurn();
    }
}

TEST_F(Tracking, ShiftKeepsTheMoveOnTheLeadingAxis) {
    auto a = addBox(canvas, 20, 20);
    const draw::Point from = centerOf(*a);
    // Shift held after the press (a Shift-press extends the selection instead).
    post(kit::EventType::LeftMouseDown, from);
    post(kit::EventType::LeftMouseDragged, {from.x + 40, from.y + 10}, kit::EventModifierFlags::Shift);
    post(kit::EventType::LeftMouseUp, {from.x + 60, from.y + 30}, kit::EventModifierFlags::Shift);
    app->processEvents();
    EXPECT_DOUBLE_EQ(a->frame().y(), 20.25);  // back to the start height, on the 1.125 pt step
    EXPECT_GT(a->frame().x(), 70);
}

TEST_F(Tracking, APressOnALockedGraphicThenADragBandsFromAnEmptySelection) {
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 120, 20);
    a->setIsLocked(true, nullptr);
    sel->clearAndSelectGraphic(b);
    const draw::Point from = centerOf(*a);
    // The band runs from (45, 40) to (51, 46), wholly inside the locked box and far from b at x =
    // 120. A press that grabbed the locked graphic would have moved it instead.
    dragPath(from, {{from.x + 5, from.y + 5}, {from.x + 6, from.y + 6}});
    EXPECT_DOUBLE_EQ(a->frame().x(), 20);
    // The small band met the locked graphic only; b left the selection.
    EXPECT_FALSE(sel->graphicIsSelected(b.get()));
}

TEST_F(Tracking, TheRubberBandSelectsWhatItMeetsAndShiftTogglesAgainstThePress) {
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 120, 20);
    auto c = addBox(canvas, 220, 20);
    // The band ends at (150, 50), in the middle of b, which spans x 120 to 170. Meeting a graphic
    // is enough; it need not be enclosed. c starts at x = 220 and stays out.
    dragPath({10, 10}, {{100, 30}, {150, 50}});
    EXPECT_TRUE(sel->graphicIsSelected(a.get()));
    EXPECT_TRUE(sel->graphicIsSelected(b.get()));
    EXPECT_FALSE(sel->graphicIsSelected(c.get()));
    // Shift: a toggles off, c toggles on.
    dragPath({10, 100}, {{30, 40}, {250, 40}}, kit::EventModifierFlags::Shift);
    // Both the band drawn to (30, 40) and the final one meet a, yet it is toggled once. The toggle
    // is worked out from the selection at the press; toggling the result of the previous event
    // would switch a back on.
    EXPECT_FALSE(sel->graphicIsSelected(a.get()));
    // b lies in the final band too and was selected at the press, so it goes off just as a does.
    EXPECT_FALSE(sel->graphicIsSelected(b.get()));
    EXPECT_TRUE(sel->graphicIsSelected(c.get()));
    EXPECT_TRUE(gv->rubberbandRect().isEmpty());
}

TEST_F(Tracking, TheEightKnobsResizeFlipCentreAndKeepTheAspect) {
    struct Case {
        // Knob 1 is the top left corner, 5 the bottom right one, 6 the middle of the right edge
        // and 7 the top right corner.
        int knob;
        draw::Point by;       // the pointer's movement from the knob
        unsigned flags;
        draw::Rect expected;  // from {100, 100, 50, 40}
        bool flipsH;
    };
    // Without modifiers the opposite corner stays. Pulling knob 1 from x = 100 to 180 passes the
    // fixed right edge at 150, so the box becomes the 30 points from 150 to 180, flipped. Option
    // mirrors the change about the centre: 10 points on the right edge add 20 to the width and the
    // centre stays at x = 125. Shift carries the factor over: the width goes from 50 to 100, so
    // the height goes from 40 to 80.
    const Case cases[] = {
        {5, {20, 10}, 0, {100, 100, 70, 50}, false},
        {1, {-10, -10}, 0, {90, 90, 60, 50}, false},
        {1, {80, 0}, 0, {150, 100, 30, 40}, true},  // knob 1 past the right edge: now knob 7
        {6, {10, 0}, kit::EventModifierFlags::Option, {90, 100, 70, 40}, false},
        {6, {50, 0}, kit::EventModifierFlags::Shift, {100, 100, 100, 80}, false},
    };
    for (const Case& c : cases) {
        auto g = addBox(canvas, 100, 100);
        sel->clearAndSelectGraphic(g);
        endTurn();
        const draw::Point k = g->pointForKnob(c.knob);
        // A knob follows the pointer in full, unlike a move, which lags by the point of slop: 20
        // points on knob 5 make the width exactly 70.
        dragPath(k, {{k.x + c.by.x / 2, k.y + c.by.y / 2}, {k.x + c.by.x, k.y + c.by.y}}, c.flags);
        const draw::Rect r = g->geometricBounds();
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9) << c.knob;
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9) << c.knob;
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9) << c.knob;
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9) << c.knob;
        EXPECT_EQ(g->flippedHorizontally(), c.flipsH) << c.knob;
        EXPECT_EQ(undo->undoActionName(), "Resize") << c.knob;
        // One undo has to restore the bounds and the flip together; the knob dragged past the
        // right edge changes both.
        undo->undo();
        EXPECT_EQ(g->geometricBounds(), (draw::Rect{100, 100, 50, 40})) << c.knob;
        EXPECT_FALSE(g->flippedHorizontally()) << c.knob;
        // The next case puts its box in the same place, so this one has to go first, or two boxes
        // would lie under the pointer.
        canvas->removeGraphics({g.get()}, nullptr);
        undo->removeAllActions();
    }
}

// A text made with the text tool fits its text (autosizing 1). A size the user
// gives it with a knob stays through later typing: a new width is kept and
// only the height follows the text (2), a new height keeps the whole box (0).
// Undo of the resize brings back the fitting along with the size.
TEST_F(Tracking, AKnobResizeOfAFittingTextKeepsTheGivenSizeThroughTyping) {
    struct Case {
        const char* name;
        int knob;
        draw::Point by;
        int autosizing;  // after the drag
        bool undoFirst;
    };
    const Case cases[] = {
        {"widen", 6, {80, 0}, 2, false},
        {"heighten", 4, {0, 40}, 0, false},
        {"both", 5, {80, 40}, 0, false},
        {"undo", 5, {80, 40}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 40, 30});
        g->setVerticalPadding(0, nullptr);
        g->setPaddingAroundTextInPixels(0, nullptr);
        g->setAutoWrap(true, nullptr);
        g->setAutosizing(1, nullptr);
        g->setTextContents("Some text here", nullptr);
        canvas->addGraphic(g, nullptr);
        const draw::Rect fitted = g->geometricBounds();
        ASSERT_GT(fitted.width(), 40);
        sel->clearAndSelectGraphic(g);
        endTurn();
        const draw::Point k = g->pointForKnob(c.knob);
        dragPath(k, {{k.x + c.by.x / 2, k.y + c.by.y / 2}, {k.x + c.by.x, k.y + c.by.y}});
        const draw::Rect resized = g->geometricBounds();
        EXPECT_NEAR(resized.width(), fitted.width() + c.by.x, 1e-9);
        EXPECT_NEAR(resized.height(), fitted.height() + c.by.y, 1e-9);
        EXPECT_EQ(undo->undoActionName(), "Resize");
        if (c.undoFirst) {
            undo->undo();
            EXPECT_EQ(g->geometricBounds(), fitted);
        }
        EXPECT_EQ(g->autosizing(), c.autosizing);
        TextArea* t = g->textArea();
        t->beginEditing();
        t->textStorage()->replaceCharacters({t->contents().length(), 0}, " and more");
        t->endEditing(undo);
        endTurn();
        const draw::Rect typed = g->geometricBounds();
        EXPECT_EQ(typed.origin, fitted.origin);
        switch (c.autosizing) {
        case 2:
            EXPECT_EQ(typed.width(), resized.width());
            EXPECT_NEAR(typed.height(), TextArea::sizeRequiredToFit(t->layout(), resized.width()).height, 0.5);
            break;
        case 0: EXPECT_EQ(typed, resized); break;
        default:  // fitting again: the longer text widens the box
            EXPECT_NEAR(typed.width(), TextArea::sizeRequiredToFit(t->layout(), draw::TextLayout::UnboundedWidth).width, 0.5);
            EXPECT_GT(typed.width(), fitted.width());
        }
        canvas->removeGraphics({g.get()}, nullptr);
        undo->removeAllActions();
    }
}

// A shape that resizes itself to its text and does not wrap starts wrapping
// at the width a knob gives it; Undo of the resize turns wrapping off again.
TEST_F(Tracking, WideningAShapeThatFitsItsTextTurnsWrappingOn) {
    auto g = std::static_pointer_cast<ShapedGraphic>(addBox(canvas, 100, 100, "Some text here"));
    g->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    g->setAutoWrap(false, nullptr);
    ASSERT_TRUE(g->sizesToFitText());
    sel->clearAndSelectGraphic(g);
    endTurn();
    const draw::Point k = g->pointForKnob(6);
    dragPath(k, {{k.x + 40, k.y}, {k.x + 80, k.y}});
    EXPECT_TRUE(g->textPositionStyle()->autoWrap());
    EXPECT_EQ(undo->undoActionName(), "Resize");
    undo->undo();
    EXPECT_FALSE(g->textPositionStyle()->autoWrap());
}

// The tip of a corner drag, plain and with Shift: both dimensions in the
// canvas's units with their share of the size at the press.
TEST_F(Tracking, TheResizeTipShowsBothDimensionsAndTheirPercentages) {
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    // The scale is dereferenced on the next line, so the test must stop here if there is none.
    ASSERT_TRUE(canvas->displayScale());
    const ZDScale& scale = *canvas->displayScale();
    struct Case {
        unsigned flags;
        draw::Size size;
        const char* percentages[2];
    };
    // The percentages compare with the 50 x 40 at the press: 75 / 50 is 150 % and 40 / 40 is 100
    // %. With Shift the height follows the width, and 60 / 40 is 150 % as well.
    const Case cases[] = {
        {0, {75, 40}, {"150", "100"}},
        {kit::EventModifierFlags::Shift, {75, 60}, {"150", "150"}},
    };
    for (const Case& c : cases) {
        auto g = addBox(canvas, 100, 100);  // 50 x 40
        sel->clearAndSelectGraphic(g);
        endTurn();
        std::string during;
        // Runs once the queued press and drag are used up, with the button still held: it reads
        // the tip in mid-drag and then posts the release that ends the loop. The text read doubles
        // as the flag that this has been done, so no second release follows.
        app->setIdleHandler([&] {
            if (!during.empty()) return false;
            during = tip.text();
            post(kit::EventType::LeftMouseUp, {175, 140 + c.size.height - 40}, c.flags);
            return true;
        });
        post(kit::EventType::LeftMouseDown, {150, 140}, c.flags);
        // The pointer goes where the corner of the expected size will be: from (150, 140) to (175,
        // 140) plain and to (175, 160) with Shift.
        post(kit::EventType::LeftMouseDragged, {175, 140 + c.size.height - 40}, c.flags);
        app->processEvents();
        // The handler refers to locals of this loop pass and must not outlive them.
        app->setIdleHandler(nullptr);
        EXPECT_EQ(g->geometricBounds().size, c.size) << c.flags;
        const double step = 1 / gv->pixelsPerPoint();
        // The last argument is true for a dimension that still has its size from the press: the
        // height of 40 in the plain case, neither dimension with Shift. The step is one screen
        // pixel expressed in points.
        EXPECT_EQ(during, "w: " + scale.unitStringForValue(c.size.width, step, c.size.width == 50) + " (" +
                              c.percentages[0] + "%)\nh: " +
                              scale.unitStringForValue(c.size.height, step, c.size.height == 40) + " (" +
                              c.percentages[1] + "%)")
            << c.flags;
        canvas->removeGraphics({g.get()}, nullptr);
    }
}

TEST_F(Tracking, TheMoveTipMeasuresFromTheRulerOriginAndEditsOnlyWhatStayed) {
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    ASSERT_TRUE(canvas->displayScale());
    canvas->displayScale()->setRepresentativeFractionUnits(ZDScaleUnits::Points, nullptr);
    canvas->setRulerOrigin({-1000, -2000}, nullptr);
    const ZDScale& scale = *canvas->displayScale();
    auto g = addBox(canvas, 20, 20);  // 50 x 40
    endTurn();
    const double step = 1 / gv->pixelsPerPoint();
    auto tipFor = [&](bool editX, bool editY) {
        const draw::Point o = g->geometricBounds().origin;
        return "x: " + scale.unitStringForValue(o.x + 1000, step, editX) + "\ny: " +
               scale.unitStringForValue(o.y + 2000, step, editY);
    };
    std::vector<std::string> seen;
    std::vector<std::string> expected;
    post(kit::EventType::LeftMouseDown, {45, 40});
    post(kit::EventType::LeftMouseDragged, {85, 40});
    int idle = 0;
    app->setIdleHandler([&] {
        // After the step, then after the pointer rested for four periodic
        // events (the tip shown again), release.
        ++idle;
        if (idle == 1) {
            seen.push_back(tip.text());
            expected.push_back(tipFor(false, true));
        } else if (idle == 6) {
            seen.push_back(tip.text());
            expected.push_back(tipFor(true, true));
            post(kit::EventType::LeftMouseUp, {85, 40});
            return true;
        }
        return false;
    });
    app->processEvents();
    app->setIdleHandler(nullptr);
    EXPECT_DOUBLE_EQ(g->geometricBounds().x(), 59);
    // Beyond a thousand points a shown value groups its digits; one for
    // editing does not.
    ASSERT_EQ(scale.unitStringForValue(1059, step, false), "1,059 pt");
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(expected.front(), "x: 1,059 pt\ny: 2020 pt");
}

// The tip's window is shown (a round trip to the display server) only once
// the drag's first step is drawn and sent to the screen: the window's pass
// that first shows the moved box comes while the tip is still hidden, and
// the tip shows the position of that step when the loop waits for the next.
TEST_F(Tracking, AMovesFirstFrameIsDrawnBeforeItsTipIsShown) {
    // A view over the canvas that notes, at each pass that reaches it, where
    // the box stands and whether the tip shows.
    struct Witness : kit::View {
        using kit::View::View;
        std::function<void()> drawn;
        kit::View* hitTest(draw::Point) override { return nullptr; }
        void drawRect(const draw::Rect&, draw::Context&) override { drawn(); }
    };
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    tip.hide();
    auto g = addBox(canvas, 20, 20);  // 50 x 40
    endTurn();
    kit::View* content = window()->contentView();
    auto* witness = content->addSubview(std::make_unique<Witness>(content->bounds()));
    const draw::Rect start = g->frame();
    std::vector<std::pair<bool, bool>> passes;  // moved, tip shown
    witness->drawn = [&] { passes.emplace_back(!(g->frame() == start), tip.isVisible()); };
    post(kit::EventType::LeftMouseDown, {45, 40});
    post(kit::EventType::LeftMouseDragged, {85, 40});
    bool shownAtWait = false;
    std::string textAtWait;
    app->setIdleHandler([&] {
        shownAtWait = tip.isVisible();
        textAtWait = tip.text();
        post(kit::EventType::LeftMouseUp, {85, 40});
        app->setIdleHandler(nullptr);
        return true;
    });
    app->processEvents();
    app->setIdleHandler(nullptr);
    witness->removeFromSuperview();
    const auto firstMoved = std::find_if(passes.begin(), passes.end(), [](auto p) { return p.first; });
    ASSERT_NE(firstMoved, passes.end());
    EXPECT_FALSE(firstMoved->second);
    EXPECT_TRUE(shownAtWait);
    EXPECT_EQ(textAtWait.rfind("x: ", 0), 0u) << textAtWait;
    EXPECT_FALSE(tip.isVisible());  // hidden with the release
    EXPECT_GT(g->frame().x(), start.x());
}

// The document gathers a knob drag's changes and tells them once, when the
// drag ends.
TEST_F(Tracking, AKnobDragsChangesAreGatheredAndToldOnceWhenItEnds) {
    auto g = addBox(canvas, 100, 100);
    sel->clearAndSelectGraphic(g);
    endTurn();
    ZDPortfolio* portfolio = canvas->portfolio();
    ASSERT_NE(portfolio, nullptr);
    int told = 0;
    auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
        AccumulatedGraphicChangeNotification, g.get(), [&](const fnd::Notification&) { ++told; });
    const draw::Point k = g->pointForKnob(5);
    dragPath(k, {{k.x + 10, k.y + 5}, {k.x + 20, k.y + 10}, {k.x + 30, k.y + 15}});
    endTurn();
    EXPECT_EQ(g->geometricBounds(), (draw::Rect{100, 100, 80, 55}));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(portfolio->isAccumulatingGraphicChanges());
    // A click on a knob changes nothing and tells nothing.
    click(g->pointForKnob(5));
    endTurn();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(portfolio->isAccumulatingGraphicChanges());
}

TEST_F(Tracking, AClickOnAKnobChangesNothing) {
    auto g = addBox(canvas, 100, 100);
    sel->clearAndSelectGraphic(g);
    endTurn();
    undo->removeAllActions();
    click(g->pointForKnob(5));
    EXPECT_EQ(g->geometricBounds(), (draw::Rect{100, 100, 50, 40}));
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(Tracking, CommandDragOfAKnobRotatesAsOneStep) {
    auto g = addBox(canvas, 100, 100);
    sel->clearAndSelectGraphic(g);
    endTurn();
    undo->removeAllActions();
    // The centre is (125, 120) and knob 6 lies 25 points to its right, at (150, 120). The drag
    // ends 25 points below the centre, at (125, 145), so the line from the centre to the pointer
    // has turned by 90 degrees, counted positive towards growing y.
    const draw::Point c = g->center();
    const draw::Point k = g->pointForKnob(6);  // straight right of the centre
    // A quarter turn: to straight below the centre (the canvas is flipped).
    dragPath(k, {{c.x + 20, c.y + 20}, {c.x, c.y + 25}}, kit::EventModifierFlags::Command);
    EXPECT_NEAR(g->rotation(), 90, 1e-6);
    EXPECT_EQ(undo->undoActionName(), "Rotation");
    undo->undo();
    EXPECT_NEAR(g->rotation(), 0, 1e-9);
}

TEST_F(Tracking, AGuideIsPressedBeforeTheGraphicUnderItUnlessGuidesAreLocked) {
    auto a = addBox(canvas, 20, 20);
    // The guide at y = 40 runs through the middle of the box, which spans y 20 to 60, so the press
    // at (45, 40) hits both and the order of hit testing decides which one moves.
    auto guide = std::make_shared<ZDManualGuide>(40, false);
    canvas->guideList()->addHorizontalGuide(guide, nullptr);
    endTurn();
    dragPath({45, 40}, {{45, 50}, {45, 60}});
    // A step of 1/64 inch is 1.125 points: 60 / 1.125 is 53.3, and 53 steps are 59.625. The guide
    // takes the pointer's own position with no slop taken off; 59 would have snapped to 58.5.
    EXPECT_DOUBLE_EQ(guide->position(), 59.625);  // snapped to 1/64 inch
    EXPECT_DOUBLE_EQ(a->frame().y(), 20);         // the graphic under the guide stayed
    undo->undo();
    EXPECT_DOUBLE_EQ(guide->position(), 40);
    canvas->portfolio()->setGuidesLocked(true, nullptr);
    dragPath({45, 40}, {{45, 50}, {45, 60}});
    EXPECT_DOUBLE_EQ(guide->position(), 40);
    EXPECT_GT(a->frame().y(), 20);
}

TEST_F(Tracking, AGuidePulledFromARulerJoinsTheCanvasWhereItIsDropped) {
    ASSERT_TRUE(canvas->horizontalGuides().empty());
    const draw::Point start = win({100, 0});
    postAtWindow(kit::EventType::LeftMouseDragged, win({100, 50}));
    postAtWindow(kit::EventType::LeftMouseUp, win({100, 80}));
    gv->directEditing().dragNewGuideFromRuler(false, kit::Event::mouse(kit::EventType::LeftMouseDown, start, window()));
    ASSERT_EQ(canvas->horizontalGuides().size(), 1u);
    EXPECT_DOUBLE_EQ(canvas->horizontalGuides().front()->position(), 79.875);  // snapped to 1/64 inch
    undo->undo();
    EXPECT_TRUE(canvas->horizontalGuides().empty());
}

TEST_F(Tracking, ADoubleClickOnAShapeOpensItsTextInPlace) {
    auto a = addBox(canvas, 20, 20, "Hello");
    endTurn();
    const draw::Point c = centerOf(*a);
    post(kit::EventType::LeftMouseDown, c, 0, 1);
    post(kit::EventType::LeftMouseUp, c, 0, 1);
    // The last argument is the click count; the 2 on this pair is what makes it a double click.
    post(kit::EventType::LeftMouseDown, c, 0, 2);
    post(kit::EventType::LeftMouseUp, c, 0, 2);
    app->processEvents();
    ASSERT_NE(gv->editorView(), nullptr);
    EXPECT_EQ(gv->editingGraphic(), a.get());
    // A single click elsewhere ends editing before the tool sees it.
    click({400, 400});
    EXPECT_EQ(gv->editorView(), nullptr);
}

TEST_F(Tracking, AGraphicRemovedDuringThePressEndsTheLoopAndRecordsNothing) {
    auto a = addBox(canvas, 20, 20);
    endTurn();
    undo->removeAllActions();
    const draw::Point from = centerOf(*a);
    post(kit::EventType::LeftMouseDown, from);
    post(kit::EventType::LeftMouseDragged, {from.x + 10, from.y});
    int idle = 0;
    // No release is ever queued, so processEvents can return only if the loop gives up by itself.
    // The first idle call takes the graphic away and posts one more drag to wake the loop; later
    // calls report that there is nothing left to do.
    app->setIdleHandler([&] {
        if (idle++ > 0) return false;
        // A script removes the graphic while the button is held.
        canvas->removeGraphics({a.get()}, nullptr);
        post(kit::EventType::LeftMouseDragged, {from.x + 20, from.y});
        return true;
    });
    app->processEvents();
    app->setIdleHandler(nullptr);
    // The test's own shared pointer keeps the graphic alive after its removal, so it can still be
    // asked for its layer.
    EXPECT_EQ(a->layer(), nullptr);
    EXPECT_NE(undo->undoActionName(), "Move");
    // Periodic events stopped: none arrives however long the clock runs.
    app->discardEventsMatchingMask(kit::EventMasks::Any);
    clock->advance(2.0);
    EXPECT_FALSE(app->nextEventMatchingMask(kit::EventMasks::Periodic, fnd::RunLoop::main().now(),
                                            fnd::EventTrackingRunLoopMode, false));
}

TEST_F(Tracking, AControlClickShowsTheContextMenuAndNoToolRuns) {
    auto a = addBox(canvas, 20, 20);
    int shown = 0;
    // The presenter is set for the class, not for this view, and refers to a local counter, so it
    // has to be reset before the test ends.
    GraphicView::setContextMenuPresenter([&](GraphicView&, const kit::Event&) { ++shown; });
    click(centerOf(*a), kit::EventModifierFlags::Control);
    GraphicView::setContextMenuPresenter(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(sel->isEmpty());
}

TEST_F(Tracking, ShiftClickOnTheLastSelectedMemberOfAnOpenGroupClosesAndSelectsTheGroup) {
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 50, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {120, 20, 50, 40});
    auto group = Group::groupWithGraphics({a, b});
    canvas->addGraphic(group, nullptr);
    endTurn();
    click(centerOf(*a));  // selects the group
    ASSERT_TRUE(sel->graphicIsSelected(group.get()));
    click(centerOf(*a));  // a second click on the selected group: the member
    ASSERT_TRUE(sel->graphicIsSelected(a.get()));
    // The second click has opened the group and left a as its one selected member, which is the
    // state the Shift-click below depends on.
    EXPECT_EQ(gv->openGroup(), group.get());
    click(centerOf(*a), kit::EventModifierFlags::Shift);
    EXPECT_TRUE(sel->graphicIsSelected(group.get()));
    EXPECT_FALSE(sel->graphicIsSelected(a.get()));
}

// Counts the requests for feedback and ignores their pattern and timing.
struct RecordingPerformer : kit::HapticFeedbackPerformer {
    int calls = 0;
    void performFeedbackPattern(kit::HapticFeedbackPattern, kit::HapticFeedbackPerformanceTime) override { ++calls; }
};

TEST_F(Tracking, ASmartGuideFoundInADragGivesHapticFeedbackOnlyWhenPreferred) {
    auto anchor = addBox(canvas, 20, 20);
    auto moving = addBox(canvas, 20, 200);
    auto performer = std::make_shared<RecordingPerformer>();
    kit::HapticFeedbackManager::setDefaultPerformer(performer);
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    for (bool on : {false, true}) {
        defaults.setBool("EnableHapticFeedback", on);
        defaults.setBool("EnableHapticFeedbackForGuides", on);
        performer->calls = 0;
        moving->setBounds({20, 200, 50, 40}, nullptr);
        // Drag to x = 22: the left edges align within reach.
        const draw::Point from = centerOf(*moving);
        dragPath(from, {{from.x + 10, from.y}, {from.x + 3, from.y}});
        EXPECT_DOUBLE_EQ(moving->frame().x(), 20) << on;
        EXPECT_EQ(performer->calls > 0, on);
        EXPECT_TRUE(gv->directEditing().activeGuides().empty());  // the guides go with the drag
    }
    defaults.removeObjectForKey("EnableHapticFeedback");
    defaults.removeObjectForKey("EnableHapticFeedbackForGuides");
    kit::HapticFeedbackManager::setDefaultPerformer(nullptr);
}

}  // namespace

namespace {

TEST_F(Tracking, GuidesFoundWhileHoldingStillShowOnceAndGoAtTheRelease) {
    auto anchor = addBox(canvas, 20, 20);
    auto held = addBox(canvas, 20, 200);  // left edges already aligned
    endTurn();
    post(kit::EventType::LeftMouseDown, centerOf(*held));
    std::size_t shown = 0;
    app->setIdleHandler([&] {
        // Nothing queued: the clock runs on to the periodic event half a
        // second after the press; once the guides show, release.
        if (shown || gv->directEditing().activeGuides().empty()) return false;
        shown = gv->directEditing().activeGuides().size();
        post(kit::EventType::LeftMouseUp, centerOf(*held));
        return true;
    });
    app->processEvents();
    app->setIdleHandler(nullptr);
    EXPECT_GT(shown, 0u);
    EXPECT_TRUE(gv->directEditing().activeGuides().empty());
    EXPECT_DOUBLE_EQ(held->frame().x(), 20);
    (void)anchor;
}

}  // namespace

namespace {

TEST_F(Tracking, ALineEndDraggedOntoAnotherShapeReconnectsAsOneReshape) {
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 220, 20);
    auto c = addBox(canvas, 220, 220);
    auto line = LineGraphic::lineWithPoints({a->frame().center(), b->frame().center()});
    canvas->addGraphic(line, nullptr);
    line->setTail(a.get(), nullptr);
    line->setHead(b.get(), nullptr);
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    // The last point is the head end, so this drag may change the head graphic and must leave the
    // tail on a.
    const draw::Point end = line->points().back();
    dragPath(end, {{end.x, end.y + 100}, c->frame().center()});
    EXPECT_EQ(line->headGraphic(), c.get());
    EXPECT_EQ(line->tailGraphic(), a.get());
    EXPECT_EQ(undo->undoActionName(), "Reshape");
    undo->undo();
    EXPECT_EQ(line->headGraphic(), b.get());
    // Dropped on nothing, the end stays free.
    const draw::Point end2 = line->points().back();
    // The drop point falls between b, which ends at y = 60, and c, which starts at y = 220, so no
    // shape is there to connect to.
    dragPath(end2, {{end2.x + 10, end2.y + 120}, {end2.x + 20, end2.y + 140}});
    EXPECT_EQ(line->headGraphic(), nullptr);
}

TEST_F(Tracking, ADraggedLineEndAttachesWhileHeldAndOnlyToGraphicsOfItsOwnLayer) {
    auto a = addBox(canvas, 20, 20);
    auto c = addBox(canvas, 220, 220);
    auto line = LineGraphic::lineWithPoints({a->frame().center(), {150, 150}});
    canvas->addGraphic(line, nullptr);
    line->setTail(a.get(), nullptr);
    // A shape on another visible layer, in front of the line's layer.
    auto front = canvas->addLayerAtCombinedIndex(0, nullptr);
    auto elsewhere = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 100, 50, 40});
    front->addGraphic(elsewhere, nullptr);
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    // Each stop: where the pointer rests, and what the head hangs on there
    // while the button is still down.
    struct Stop {
        draw::Point at;
        Graphic* head;
    };
    const Stop stops[] = {
        {c->frame().center(), c.get()},
        {{150, 320}, nullptr},
        {elsewhere->frame().center(), nullptr},
        {c->frame().center(), c.get()},
    };
    struct Seen {
        Graphic* head;
        draw::Point end;
        int stale;  // pixels that differ from a full redraw of the window
    };
    std::vector<Seen> seen;
    kit::Window& w = *window();
    post(kit::EventType::LeftMouseDown, {150, 150});
    post(kit::EventType::LeftMouseDragged, stops[0].at);
    app->setIdleHandler([&] {
        if (seen.size() == std::size(stops)) return false;
        w.displayIfNeeded();
        seen.push_back({line->headGraphic(), line->points().back(), kit::testing::pixelsDifferingFromFreshRender(w)});
        if (seen.size() < std::size(stops)) post(kit::EventType::LeftMouseDragged, stops[seen.size()].at);
        else post(kit::EventType::LeftMouseUp, stops[seen.size() - 1].at);
        return true;
    });
    app->processEvents();
    app->setIdleHandler(nullptr);
    ASSERT_EQ(seen.size(), std::size(stops));
    for (std::size_t i = 0; i < std::size(stops); ++i) {
        EXPECT_EQ(seen[i].head, stops[i].head) << "stop " << i;
        // Attached, the end sits on the shape's outline; free, at the pointer.
        EXPECT_EQ(seen[i].end != stops[i].at, stops[i].head != nullptr) << "stop " << i;
        EXPECT_EQ(seen[i].stale, 0) << "stop " << i;
    }
    EXPECT_EQ(line->headGraphic(), c.get());
    EXPECT_EQ(line->tailGraphic(), a.get());
    EXPECT_EQ(undo->undoActionName(), "Reshape");
    undo->undo();
    EXPECT_EQ(line->headGraphic(), nullptr);
    EXPECT_EQ(line->points().back(), (draw::Point{150, 150}));
    // Released over the shape on the other layer, the end stays free.
    dragPath({150, 150}, {{300, 120}, elsewhere->frame().center()});
    EXPECT_EQ(line->headGraphic(), nullptr);
    EXPECT_EQ(line->points().back(), elsewhere->frame().center());
}

// An attached end dragged off its shape in small steps: after every step
// the window shows what a full redraw shows (nothing of the line where it
// was, no knob squares along the way), and the end stays where it is let go.
TEST_F(Tracking, ALineEndDraggedOffItsShapeInSmallStepsLeavesNothingBehindAndStaysWhereLetGo) {
    auto a = addBox(canvas, 20, 20);
    auto c = addBox(canvas, 220, 220);
    auto line = LineGraphic::lineWithPoints({a->frame().center(), c->frame().center()});
    canvas->addGraphic(line, nullptr);
    line->setTail(a.get(), nullptr);
    line->setHead(c.get(), nullptr);
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    ASSERT_EQ(line->headGraphic(), c.get());
    const draw::Point start = line->points().back();
    std::vector<draw::Point> path;
    for (int i = 1; i <= 12; ++i) path.push_back({start.x - 3.0 * i, start.y - 9.0 * i});
    std::vector<int> stale;
    kit::Window& w = *window();
    post(kit::EventType::LeftMouseDown, start);
    post(kit::EventType::LeftMouseDragged, path[0]);
    app->setIdleHandler([&] {
        if (stale.size() == path.size()) return false;
        w.displayIfNeeded();
        stale.push_back(kit::testing::pixelsDifferingFromFreshRender(w));
        if (stale.size() < path.size()) post(kit::EventType::LeftMouseDragged, path[stale.size()]);
        else post(kit::EventType::LeftMouseUp, path.back());
        return true;
    });
    app->processEvents();
    app->setIdleHandler(nullptr);
    ASSERT_EQ(stale.size(), path.size());
    for (std::size_t i = 0; i < path.size(); ++i) EXPECT_EQ(stale[i], 0) << "step " << i;
    EXPECT_EQ(line->headGraphic(), nullptr);
    EXPECT_EQ(line->tailGraphic(), a.get());
    EXPECT_EQ(line->points().back(), path.back());
    EXPECT_EQ(undo->undoActionName(), "Reshape");
    endTurn();
    w.displayIfNeeded();
    EXPECT_EQ(kit::testing::pixelsDifferingFromFreshRender(w), 0) << "after the release";
    undo->undo();
    EXPECT_EQ(line->headGraphic(), c.get());
    EXPECT_EQ(line->points().back(), start);
    undo->redo();
    EXPECT_EQ(line->headGraphic(), nullptr);
    EXPECT_EQ(line->points().back(), path.back());
}

TEST_F(Tracking, ADraggedLineEndTakesAMagnetAndRefusesItsOwnLabelAndOptionInvertsConnecting) {
    auto a = addBox(canvas, 20, 20);
    auto c = addBox(canvas, 220, 220);  // 50 x 40
    auto& magnetic = static_cast<ZDMagneticGraphic&>(*c);
    magnetic.setMagnets({{0.5, 0}}, nullptr);  // the middle of the right edge
    const draw::Point magnet = magnetic.magnetLocations().at(0);
    auto line = LineGraphic::lineWithPoints({a->frame().center(), {150, 150}});
    canvas->addGraphic(line, nullptr);
    line->setTail(a.get(), nullptr);
    auto label = addBox(canvas, 400, 300);
    {
        auto connection = std::make_shared<Connection>(line, 0);
        connection->setPosition(0.5);
        label->setLabelConnection(connection, nullptr);
    }
    sel->clearAndSelectGraphic(line);
    endTurn();
    struct Case {
        const char* name;
        std::function<draw::Point()> to;
        unsigned flags;
        Graphic* head;
        int info;
    };
    const Case cases[] = {
        {"onto the magnet", [&] { return magnet; }, 0, c.get(), 1},
        {"Option: no connection", [&] { return magnet; }, kit::EventModifierFlags::Option, nullptr, 0},
        {"the line's own label", [&] { return label->frame().center(); }, 0, nullptr, 0},
    };
    for (const Case& k : cases) {
        line->setHead(std::shared_ptr<Connection>(), nullptr);
        line->setPoints({line->points().front(), {150, 150}}, nullptr);
        const draw::Point to = k.to();
        dragPath({150, 150}, {{(150 + to.x) / 2, (150 + to.y) / 2}, to}, k.flags);
        EXPECT_EQ(line->headGraphic(), k.head) << k.name;
        if (k.head) {
            ASSERT_TRUE(line->head()) << k.name;
            EXPECT_EQ(line->head()->targetInfo(), k.info) << k.name;
        }
    }
}

}  // namespace

namespace {

TEST_F(Tracking, AnArtboardCarriesTheGraphicsOnItUnlessControlIsHeld) {
    auto on = addBox(canvas, 150, 150);
    auto locked = addBox(canvas, 200, 220);
    locked->setIsLocked(true, nullptr);
    auto off = addBox(canvas, 400, 150);
    auto layer = canvas->addLayerAtCombinedIndex(0, nullptr);
    layer->setIsArtboardLayer(true, nullptr);
    auto board = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 200, 200});
    layer->addGraphic(board, nullptr);
    endTurn();
    sel->clearAndSelectGraphic(board);
    const draw::Point from{110, 110};
    dragPath(from, {{from.x + 20, from.y}, {from.x + 41, from.y}});
    EXPECT_DOUBLE_EQ(board->frame().x(), 139.5);  // 140 on the 1.125 pt step
    EXPECT_DOUBLE_EQ(on->frame().x(), 189.5);     // carried by the same distance
    EXPECT_DOUBLE_EQ(locked->frame().x(), 200);  // locked graphics stay
    EXPECT_DOUBLE_EQ(off->frame().x(), 400);
    // Control held during the drag leaves the contents behind.
    const unsigned control = kit::EventModifierFlags::Control;
    const draw::Point again{150, 110};
    post(kit::EventType::LeftMouseDown, again);
    post(kit::EventType::LeftMouseDragged, {again.x + 20, again.y}, control);
    post(kit::EventType::LeftMouseUp, {again.x + 41, again.y}, control);
    app->processEvents();
    EXPECT_DOUBLE_EQ(board->frame().x(), 180);
    EXPECT_DOUBLE_EQ(on->frame().x(), 189.5);  // left behind
    undo->undo();
    EXPECT_DOUBLE_EQ(board->frame().x(), 139.5);
    EXPECT_DOUBLE_EQ(on->frame().x(), 189.5);
}

}  // namespace

namespace {

// Graphics that share one rotation show one frame turned like them, the
// smallest that holds them; any other mix shows the box of their frames.
TEST(SelectionFrameOfGraphics, IsTurnedOnlyWhenAllShareOneRotation) {
    auto box = [](double x, double rotation) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, 100, 50, 40});
        g->setRotation(rotation, nullptr);
        return g;
    };
    const double w = 100 * std::cos(M_PI / 6) + 50, h = 100 * std::sin(M_PI / 6) + 40;
    struct Case {
        double first, second, rotation;
        draw::Rect frame;
    };
    for (const Case& c : {Case{30, 30, 30, {175 - w / 2, 120 - h / 2, w, h}}, Case{0, 0, 0, {100, 100, 150, 40}},
                          Case{30, 45, 0, {}}, Case{30, NAN, 0, {}}}) {
        SCOPED_TRACE(c.second);
        std::vector<std::shared_ptr<Graphic>> gs{box(100, c.first), box(200, c.second)};
        const auto f = canvasinteraction::selectionFrame(gs);
        EXPECT_EQ(canvasinteraction::commonRotation(gs), c.rotation);
        EXPECT_EQ(f.rotation, c.rotation);
        const draw::Rect want = c.frame.width() > 0 ? c.frame : Group::computeBoundsWithGraphics(gs);
        EXPECT_NEAR(f.frame.x(), want.x(), 1e-9);
        EXPECT_NEAR(f.frame.y(), want.y(), 1e-9);
        EXPECT_NEAR(f.frame.width(), want.width(), 1e-9);
        EXPECT_NEAR(f.frame.height(), want.height(), 1e-9);
    }
}

// The knobs of two graphics turned alike stand on their turned frame and
// resize them along their own axes: they keep their turn and height.
TEST_F(Tracking, AKnobOfGraphicsTurnedAlikeResizesThemAlongTheirTurn) {
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 200, 100);
    a->setRotation(30, nullptr);
    b->setRotation(30, nullptr);
    sel->selectGraphics({a, b});
    endTurn();
    undo->removeAllActions();
    // The turned frame: centre (175, 120), 136.6 x 90; its axis as the
    // graphics draw theirs.
    const draw::Point c0 = a->center();
    const draw::Point along = a->transform().transformPoint({c0.x + 1, c0.y});
    const draw::Point u{along.x - c0.x, along.y - c0.y};
    const double w = 100 * std::cos(M_PI / 6) + 50;
    const draw::Point knob6{175 + u.x * w / 2, 120 + u.y * w / 2};
    // Where the unturned frame has its knob 6 nothing is resized.
    const draw::Rect plain = Group::computeBoundsWithGraphics({a, b});
    ASSERT_GT(std::hypot(knob6.x - plain.maxX(), knob6.y - plain.midY()), 10);
    dragPath({plain.maxX(), plain.midY()}, {{plain.maxX() + 1, plain.midY()}});
    EXPECT_NE(undo->undoActionName(), "Resize");
    undo->removeAllActions();
    sel->selectGraphics({a, b});
    endTurn();
    const draw::Point aStart = a->center(), bStart = b->center();
    dragPath(knob6, {{knob6.x + u.x * 10, knob6.y + u.y * 10}, {knob6.x + u.x * 20, knob6.y + u.y * 20}});
    EXPECT_EQ(undo->undoActionName(), "Resize");
    const double grown = 50 * (w + 20) / w;
    for (const auto& g : {a, b}) {
        EXPECT_NEAR(g->rotation(), 30, 1e-9);
        EXPECT_NEAR(g->geometricBounds().width(), grown, 0.05);
        EXPECT_NEAR(g->geometricBounds().height(), 40, 0.05);
    }
    // Both moved along the turned axis only, the farther one more.
    auto moved = [&](const Graphic& g, draw::Point from) {
        const draw::Point d{g.center().x - from.x, g.center().y - from.y};
        EXPECT_NEAR(d.x * -u.y + d.y * u.x, 0, 0.05);  // nothing across the axis
        return d.x * u.x + d.y * u.y;
    };
    EXPECT_LT(moved(*a, aStart), moved(*b, bStart));
    undo->undo();
    EXPECT_NEAR(a->geometricBounds().width(), 50, 1e-9);
    EXPECT_NEAR(b->center().x, bStart.x, 1e-9);
}

TEST_F(Tracking, AKnobOfAMultiSelectionResizesAllOfItAsOneStep) {
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 120, 20);
    sel->selectGraphics({a, b});
    endTurn();
    undo->removeAllActions();
    click({170, 60});  // knob 5 of the frame (20, 20, 150, 40): a click changes nothing
    EXPECT_EQ(a->geometricBounds(), (draw::Rect{20, 20, 50, 40}));
    EXPECT_FALSE(undo->canUndo());
    // The frame's corner goes from (170, 60) to (320, 100), so 150 x 40 becomes 300 x 80, a factor
    // of 2 both ways about the fixed corner (20, 20). b began 100 points from that corner and ends
    // 200 from it, at x = 220.
    dragPath({170, 60}, {{250, 80}, {320, 100}});
    EXPECT_EQ(a->geometricBounds(), (draw::Rect{20, 20, 100, 80}));
    EXPECT_EQ(b->geometricBounds(), (draw::Rect{220, 20, 100, 80}));
    EXPECT_EQ(undo->undoActionName(), "Resize");
    undo->undo();
    EXPECT_EQ(a->geometricBounds(), (draw::Rect{20, 20, 50, 40}));
    EXPECT_EQ(b->geometricBounds(), (draw::Rect{120, 20, 50, 40}));
    EXPECT_EQ(sel->count(), 2u);
}

}  // namespace

namespace {

TEST_F(Tracking, APressOnTheShownRulerOriginDragsItAsOneStep) {
    canvas->portfolio()->setOriginVisible(true, nullptr);
    canvas->setRulerOrigin({100, 100}, nullptr);
    endTurn();
    undo->removeAllActions();
    // The press is a point off the origin on each axis, yet the origin lands on the pointer
    // itself: 198 is 176 steps of 1.125 points and 153 is 136 steps, so snapping changes nothing
    // here.
    dragPath({101, 99}, {{150, 120}, {198, 153}});
    EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{198, 153}));  // on the 1/64-inch steps
    undo->undo();
    EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{100, 100}));
    // With guides locked the press is an ordinary one.
    canvas->portfolio()->setGuidesLocked(true, nullptr);
    dragPath({101, 99}, {{150, 120}, {200, 150}});
    EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{100, 100}));
}

}  // namespace

namespace {

TEST_F(Tracking, AShapeDroppedOnALineBecomesItsLabelAndTheLabelSlidesAlongIt) {
    auto line = LineGraphic::lineWithPoints({{100, 300}, {400, 300}});
    canvas->addGraphic(line, nullptr);
    auto shape = addBox(canvas, 100, 100);  // 50 x 40
    endTurn();
    undo->removeAllActions();
    // Centre (125, 120) dragged to about (250, 306): it snaps onto the line.
    const draw::Point from = shape->frame().center();
    // Less the point of slop the centre moves by (125, 186), from (125, 120) to (250, 306). That
    // is 6 points below the line at y = 300, close enough to attach.
    dragPath(from, {{from.x + 60, from.y + 100}, {from.x + 126, from.y + 187}});
    ASSERT_EQ(shape->labelConnectionLine(), line.get());
    EXPECT_NEAR(shape->center().y, 300, 1e-6);
    EXPECT_EQ(undo->undoActionName(), "Move");
    // Dragged along, the label stays on the line; with Shift it only moves off it.
    const draw::Point c = shape->center();
    // The pointer strays at most 10 points below the line, which is not enough to pull the label
    // off; only the travel along the line remains, 60 less the point of slop.
    dragPath(c, {{c.x + 30, c.y + 10}, {c.x + 60, c.y + 5}});
    EXPECT_EQ(shape->labelConnectionLine(), line.get());
    EXPECT_NEAR(shape->center().y, 300, 1e-6);
    EXPECT_NEAR(shape->center().x, c.x + 59, 1.5);
    const double along = shape->labelConnection()->position();
    undo->undo();
    EXPECT_NEAR(shape->center().x, c.x, 1e-6);
    // The position grows from the first point of the line towards the last, so undoing a slide to
    // the right has to make it smaller.
    EXPECT_LT(shape->labelConnection()->position(), along);
    // Dragged far away, it leaves the line.
    const draw::Point c2 = shape->center();
    dragPath(c2, {{c2.x, c2.y + 50}, {c2.x, c2.y + 150}});
    EXPECT_EQ(shape->labelConnectionLine(), nullptr);
    undo->undo();
    // Undo brings back the connection to the line, not just the place of the shape.
    EXPECT_EQ(shape->labelConnectionLine(), line.get());
}

}  // namespace

namespace {

TEST_F(Tracking, ALinkBadgeIsFollowedOnlyWhenTheButtonGoesUpOnIt) {
    // The window follows the links the view hands it.
    const std::vector<Graphic*>& followed = host.linksFollowed;
    auto a = addBox(canvas, 100, 100);
    a->setLink(Link::linkWithURLString("https://example.org/"), nullptr);
    canvas->portfolio()->setLinksVisible(true, nullptr);
    endTurn();
    const draw::Point badge = gv->linkDrawingBoundsInView(*a).center();
    // Dragged off the badge and released outside: not followed, nothing moved.
    dragPath(badge, {{badge.x + 40, badge.y + 40}, {badge.x + 60, badge.y + 60}});
    EXPECT_TRUE(followed.empty());
    EXPECT_DOUBLE_EQ(a->frame().x(), 100);
    // Off and back on before the release: followed.
    dragPath(badge, {{badge.x + 40, badge.y + 40}, {badge.x + 1, badge.y}});
    EXPECT_EQ(followed, (std::vector<Graphic*>{a.get()}));
}

}  // namespace

namespace {

TEST_F(Tracking, ShiftClickInAnOpenTableSelectsTheRectangleOfCellsBetween) {
    std::vector<std::shared_ptr<Graphic>> cells;
    // The cells' own origins do not matter; the table lays them out in its bounds of 90 x 60 as
    // three rows of 20 and three columns of 30.
    for (int i = 0; i < 9; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 30, 20}));
    auto table = TableGroup::tableWithGraphics(cells, {100, 100, 90, 60}, 3, {20, 20, 20}, 3, {30, 30, 30});
    ASSERT_NE(table, nullptr);
    canvas->addGraphic(table, nullptr);
    endTurn();
    // Reads the laid-out frame at each call, since the cells were created on top of one another at
    // the origin.
    auto cellCentre = [&](int row, int column) { return table->graphicAtRow(row, column)->frame().center(); };
    click(cellCentre(0, 0));  // the table
    ASSERT_TRUE(sel->graphicIsSelected(table.get()));
    click(cellCentre(0, 0));  // its cell, the table opened
    ASSERT_TRUE(sel->graphicIsSelected(table->graphicAtRow(0, 0)));
    click(cellCentre(1, 2), kit::EventModifierFlags::Shift);
    // The rectangle runs from the cell clicked before, (0, 0), to the one Shift-clicked, (1, 2):
    // two rows of three cells. Exactly 6 also means that the table itself is no longer selected.
    EXPECT_EQ(sel->count(), 6u);
    for (int r = 0; r <= 1; ++r)
        for (int c = 0; c <= 2; ++c) EXPECT_TRUE(sel->graphicIsSelected(table->graphicAtRow(r, c))) << r << "," << c;
    EXPECT_FALSE(sel->graphicIsSelected(table->graphicAtRow(2, 0)));
}

}  // namespace
