// Guides pulled out of the rulers or dragged on the canvas, and the ruler
// origin dragged out of the rulers' corner: scripted through the
// application's queue, the periodic events coming from the run loop's
// clock (the manual one, and once the real one).

#include <unistd.h>

#include <cmath>
#include <functional>

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnits.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideList.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDRulerView.h"
#include "control.subproj/core/ZDZoomCornerViewClient.h"
#include "kit/Cursor.h"
#include "kit/Menu.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "support/RealLoopSteps.h"


namespace {

// The view in the rulers' corner: it hands its presses to the canvas view.
class CornerView : public kit::View {
public:
    using kit::View::View;
    // With no client set the press ends here and nothing is dragged.
    void mouseDown(const kit::Event& event) override {
        if (client) client->cornerViewHandleMouseDown(*this, event);
    }
    // Borrowed, not owned: SetUp points it at the canvas view.
    ZDZoomCornerViewClient* client = nullptr;
};

// Runs whole mouse gestures against a canvas view with rulers. A test builds its steps with at()
// and rest(), and feed() plays them through the application's queue, so the code that tracks the
// drag fetches its own events just as it would from a user. Points are given in the window's
// coordinates; win(), onHorizontalRuler() and onCorner() do the converting.
class GuideDrags : public canvashost::ToolCanvasHostTest {
protected:
    void SetUp() override {
        // Installed before the base fixture sets up. TearDown clears the ruler maker again, since
        // that setting is static and would otherwise carry over into other tests.
        ZDRulerView::install();
        ToolCanvasHostTest::SetUp();
        sv = gv->enclosingScrollView();
        ASSERT_NE(sv, nullptr);
        // The rulers shown and the corner between them, as the window's canvas pane has them.
        sv->setHasHorizontalRuler(true);
        sv->setHasVerticalRuler(true);
        auto cornerView = std::make_unique<CornerView>(draw::Rect{0, 0, 16, 16});
        // The client is set while the concrete type is still at hand; the next line gives the view
        // away to the scroll view.
        cornerView->client = gv;
        sv->setCornerView(std::move(cornerView));
        // The model, the canvas view and the scroll view are each told separately that the rulers
        // show. Tiling comes after that and before the ruler views are fetched.
        viewModel()->setRulersVisible(true);
        gv->setRulersVisible(true);
        sv->setRulersVisible(true);
        sv->tile();
        h = sv->horizontalRulerView();
        v = sv->verticalRulerView();
        // Like the two rulers, a plain pointer to a view that belongs to the scroll view, valid
        // only while that lives.
        corner = sv->cornerView();
        ASSERT_TRUE(h && v && corner);
        ASSERT_TRUE(sv->rulersVisible());
        // With points as the unit the tips read in canvas numbers less the ruler origin, which is
        // what the expected texts such as "x: 110 pt" count on.
        canvas->displayScale()->setRepresentativeFractionUnits(ZDScaleUnits::Points, nullptr);
        endTurn();
        undo->removeAllActions();
    }
    void TearDown() override {
        // The tip window is shared by the whole process, so a tip left showing by a failed test
        // would be seen by the next one.
        ZAMouseTipWindow::sharedMouseTipWindow().hide();
        ToolCanvasHostTest::TearDown();
        GraphicView::setRulerViewMaker(nullptr);
    }
    ZDPortfolio& portfolio() { return *canvas->portfolio(); }
    // Queues the event and returns; nothing is handled until the application's loop runs.
    void postAtWindow(kit::EventType type, draw::Point windowPoint, unsigned flags = 0, int clicks = 1) {
        app->postEvent(kit::Event::mouse(type, windowPoint, window(), flags, clicks));
    }
    // A point on the horizontal ruler's rule band above canvas x, in the window.
    draw::Point onHorizontalRuler(double canvasX) const {
        // The x is converted from canvas to ruler so that it holds at any zoom or scroll position,
        // while the y is taken from the ruler's own bounds, 4 points inside its maximum edge.
        // Converting to a null view gives window coordinates.
        const draw::Point inRuler = gv->convertPointToView({canvasX, 0}, h);
        return h->convertPointToView({inRuler.x, h->bounds().maxY() - 4}, nullptr);
    }
    draw::Point onCorner() const {
        const draw::Rect b = corner->bounds();
        return corner->convertPointToView({b.midX(), b.midY()}, nullptr);
    }
    // Feeds the events one at a time, each once the loop has handled the
    // one before, asking check between them. A rest posts nothing: the
    // clock runs on to the loop's next periodic event.
    struct Feed {
        std::function<void()> post;   // none: a rest
        std::function<void()> check;  // after the event was handled
    };
    // The steps must not be empty, and the first must post an event, as it is called without a
    // test for a rest. For press, drag and release: the press is posted here, the first idle call
    // checks the press and posts the drag, the second checks the drag and posts the release, and
    // the release's check runs after the loop has returned.
    void feed(std::vector<Feed> steps) {
        std::size_t posted = 0, checked = 0;
        // The checked count trails the posted one, so each check runs once, after its own event
        // was handled and before the next one is queued.
        auto runChecks = [&] {
            for (; checked < posted; ++checked)
                if (steps[checked].check) steps[checked].check();
        };
        steps[posted++].post();
        app->setIdleHandler([&]() -> bool {
            runChecks();
            // False tells the loop that nothing new was queued; true, further down, that there is
            // an event to fetch.
            if (posted >= steps.size()) return false;
            Feed& s = steps[posted++];
            // The rest has already been counted as posted, so its check runs at the next idle
            // call, once the clock has moved on.
            if (!s.post) return false;
            s.post();
            return true;
        });
        app->processEvents();
        // The handler holds references to this function's locals and must be gone before they are.
        app->setIdleHandler(nullptr);
        runChecks();  // the release ends the loop before the handler sees it handled
        // Fails when the drag ended early and left steps that were never fed.
        EXPECT_EQ(posted, steps.size());
    }
    Feed rest(std::function<void()> check = {}) { return {nullptr, std::move(check)}; }
    Feed at(kit::EventType type, draw::Point inWindow, unsigned flags = 0, std::function<void()> check = {}) {
        return {[this, type, inWindow, flags] { postAtWindow(type, inWindow, flags); }, std::move(check)};
    }
    // A hidden window gives a marker text, so a test can tell "no tip" from a tip with empty text.
    std::string tipText() const {
        ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
        return tip.isVisible() ? tip.text() : std::string("(hidden)");
    }
    // Has the canvas view validate a throwaway item, the same call that sets the check mark of a
    // real one, so the menu's answer is tested and not just the portfolio's flag.
    bool guidesMenuChecked() {
        kit::MenuItem item("Guides", kit::Selector("showGuides:"), "");
        gv->validateMenuItem(item);
        return item.state() == kit::ControlState::On;
    }

    kit::ScrollView* sv = nullptr;
    kit::RulerView* h = nullptr;
    kit::RulerView* v = nullptr;
    kit::View* corner = nullptr;
};

// The edge cases of both drags, one scripted gesture each.
TEST_F(GuideDrags, RulerClicksTipsSnappingAndTheOriginFollowThePointer) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // The rows share one fixture and run in order. Each may leave guides, origin, grid and zoom as
    // it likes, because the loop at the end puts them back before the next row.
    const Case cases[] = {
        {"a plain click on a ruler toggles guides and leaves no guide",
         [&] {
             ASSERT_TRUE(portfolio().showGuides());
             const draw::Point r = onHorizontalRuler(100);
             // A tremble inside the 5-point square is still a click.
             feed({at(kit::EventType::LeftMouseDown, r), at(kit::EventType::LeftMouseDragged, {r.x + 3, r.y + 2}),
                   at(kit::EventType::LeftMouseUp, {r.x + 3, r.y + 2})});
             EXPECT_FALSE(portfolio().showGuides());
             EXPECT_FALSE(guidesMenuChecked());
             EXPECT_TRUE(canvas->horizontalGuides().empty());
             // Showing guides is how the drawing is looked at: nothing to undo.
             EXPECT_FALSE(undo->canUndo()) << undo->undoMenuItemTitle();
             // The same click again, now with guides hidden, must bring them back.
             feed({at(kit::EventType::LeftMouseDown, r), at(kit::EventType::LeftMouseUp, r)});
             EXPECT_TRUE(portfolio().showGuides());
             EXPECT_TRUE(guidesMenuChecked());
             EXPECT_TRUE(canvas->horizontalGuides().empty());
             EXPECT_TRUE(h->rulerlineLocations().empty() && v->rulerlineLocations().empty());
             EXPECT_FALSE(undo->canUndo()) << undo->undoMenuItemTitle();
             // View ▸ Guides the same.
             for (bool shown : {false, true}) {
                 // Guides are showing when this loop starts, so the first call hides them and the
                 // second shows them: false, then true.
                 gv->showGuides(nullptr);
                 endTurn();
                 EXPECT_EQ(portfolio().showGuides(), shown);
                 EXPECT_EQ(guidesMenuChecked(), shown);
                 EXPECT_FALSE(undo->canUndo()) << undo->undoMenuItemTitle();
             }
         }},
        {"a pulled guide snaps, shows its tip, cursor and ruler line, and is one Add Guide",
         [&] {
             // Changes a copy of the current grid, so only the snapping differs and the spacing
             // stays as it was.
             canvas->setGridInfo([&] {
                 GridInfo g = canvas->gridInfo();
                 g.snapsToGrid = true;
                 return g;
             }(), nullptr);
             // Moves the origin off zero so that canvas and ruler numbers differ: the guide lands
             // at 54 on the canvas and the tip must say 54 - 10 = 44.
             canvas->setRulerOrigin({0, 10}, nullptr);
             const kit::Cursor before = kit::Cursor::current();
             const draw::Point r = onHorizontalRuler(100);
             std::string tip;
             std::vector<double> lines;
             bool guideCursor = false;
             // Tip, ruler line and cursor exist only during the drag, so they are captured in the
             // drag step's check and compared after the release. A guide pulled from the
             // horizontal ruler is itself horizontal, hence its line shows in the vertical ruler.
             feed({at(kit::EventType::LeftMouseDown, r),
                   at(kit::EventType::LeftMouseDragged, win({100, 50}), 0,
                      [&] {
                          tip = tipText();
                          lines = v->rulerlineLocations();
                          guideCursor = kit::Cursor::current() == GraphicView::horizontalGuideCursor();
                      }),
                   at(kit::EventType::LeftMouseUp, win({100, 50}))});
             ASSERT_EQ(canvas->horizontalGuides().size(), 1u);
             EXPECT_DOUBLE_EQ(canvas->horizontalGuides().front()->position(), 54);  // the grid point
             EXPECT_EQ(tip, "y: 44 pt");                                            // from the origin
             ASSERT_EQ(lines.size(), 1u);
             EXPECT_DOUBLE_EQ(lines[0], gv->convertPointToView({100, 54}, v).y);
             EXPECT_TRUE(guideCursor);
             EXPECT_TRUE(v->rulerlineLocations().empty());
             EXPECT_EQ(kit::Cursor::current(), before);
             EXPECT_EQ(tipText(), "(hidden)");
             EXPECT_EQ(undo->undoActionName(), "Add Guide");
             undo->undo();
             EXPECT_TRUE(canvas->horizontalGuides().empty());
         }},
        {"a guide held still gets its tip back in the form that parses back",
         [&] {
             // Puts the origin far to the left so that the reading passes a thousand: 120 -
             // (-1000) = 1120. Only then do the two forms of the tip differ, by the thousands
             // separator.
             canvas->setRulerOrigin({-1000, 0}, nullptr);
             auto guide = std::make_shared<ZDManualGuide>(100, true);
             // Added with no undo manager, so the drag's step is the only one on the stack. The
             // test keeps the guide to read its position later.
             canvas->addVerticalGuide(guide, nullptr);
             std::string moved, still;
             // The first text is taken right after the movement. The rests then let periodic
             // events come in with the pointer unmoved, and the text is taken again after the
             // fourth.
             feed({at(kit::EventType::LeftMouseDown, win({100, 200})),
                   at(kit::EventType::LeftMouseDragged, win({120, 200}), 0, [&] { moved = tipText(); }),
                   rest(), rest(), rest(), rest([&] { still = tipText(); }),
                   at(kit::EventType::LeftMouseUp, win({120, 200}))});
             EXPECT_EQ(moved, "x: 1,120 pt");
             EXPECT_EQ(still, "x: 1120 pt");
             EXPECT_DOUBLE_EQ(guide->position(), 120);
             EXPECT_EQ(undo->undoActionName(), "Move Guide");
             undo->undo();
             EXPECT_DOUBLE_EQ(guide->position(), 100);
         }},
        {"a guide dragged out of view loses its tip and ruler line and is one Delete Guide",
         [&] {
             auto guide = std::make_shared<ZDManualGuide>(100, true);
             canvas->addVerticalGuide(guide, nullptr);
             const draw::Rect vis = gv->visibleRect();
             std::string inside, outside;
             // Starts at a number the check has to overwrite; starting from zero, the test would
             // pass even if the check never ran.
             std::size_t linesOutside = 9;
             // The tip is read twice outside the view, once as the pointer leaves and once after
             // five rests, and the texts are joined. Two "(hidden)" in a row mean that holding
             // still out there does not bring the tip back.
             feed({at(kit::EventType::LeftMouseDown, win({100, 200})),
                   at(kit::EventType::LeftMouseDragged, win({110, 200}), 0, [&] { inside = tipText(); }),
                   at(kit::EventType::LeftMouseDragged, win({vis.minX() - 30, 200}), 0,
                      [&] {
                          outside = tipText();
                          linesOutside = h->rulerlineLocations().size();
                      }),
                   rest(), rest(), rest(), rest(), rest([&] { outside += tipText(); }),
                   at(kit::EventType::LeftMouseUp, win({vis.minX() - 30, 200}))});
             EXPECT_EQ(inside, "x: 110 pt");
             EXPECT_EQ(outside, "(hidden)(hidden)");
             EXPECT_EQ(linesOutside, 0u);
             EXPECT_TRUE(canvas->verticalGuides().empty());
             EXPECT_EQ(undo->undoActionName(), "Delete Guide");
             // The guide had moved to 110 before it left the view. Undo must restore it at 100,
             // where the gesture began, so the movement and the deletion are one step.
             undo->undo();
             ASSERT_EQ(canvas->verticalGuides().size(), 1u);
             EXPECT_DOUBLE_EQ(canvas->verticalGuides().front()->position(), 100);
         }},
        {"Shift keeps the larger movement of the origin, and a tie goes vertical",
         [&] {
             const kit::Cursor before = kit::Cursor::current();
             bool originCursor = false;
             // The origin starts at (0, 0), so the pointer has moved 130 across and 110 down. The
             // larger movement is kept and y stays 0, giving (130, 0).
             feed({at(kit::EventType::LeftMouseDown, onCorner()),
                   at(kit::EventType::LeftMouseDragged, win({130, 110}), kit::EventModifierFlags::Shift,
                      [&] { originCursor = kit::Cursor::current() == GraphicView::originDragCursor(); }),
                   at(kit::EventType::LeftMouseUp, win({130, 110}), kit::EventModifierFlags::Shift)});
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{130, 0}));
             EXPECT_TRUE(portfolio().originVisible());
             EXPECT_TRUE(originCursor);
             EXPECT_EQ(kit::Cursor::current(), before);
             EXPECT_EQ(undo->undoActionName(), "Move Origin");
             // This time the press lands on the origin itself, which the first drag left showing
             // at (130, 0). Both movements are 20, and the tie keeps the vertical one: x stays 130
             // and y becomes 20.
             feed({at(kit::EventType::LeftMouseDown, win({130, 0})),
                   at(kit::EventType::LeftMouseDragged, win({150, 20}), kit::EventModifierFlags::Shift),
                   at(kit::EventType::LeftMouseUp, win({150, 20}), kit::EventModifierFlags::Shift)});
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{130, 20}));
             EXPECT_FALSE(gv->drawsTemporaryOrigin());
             EXPECT_TRUE(h->rulerlineLocations().empty() && v->rulerlineLocations().empty());
         }},
        {"the origin snaps to a manual guide within 4 points, only while guides show",
         [&] {
             canvas->addVerticalGuide(std::make_shared<ZDManualGuide>(100, true), nullptr);
             canvas->addHorizontalGuide(std::make_shared<ZDManualGuide>(200, false), nullptr);
             // Drags from the corner to a canvas point and returns the horizontal ruler's lines as
             // they stood during the drag, since the release removes them.
             auto dragTo = [&](draw::Point p) {
                 std::vector<double> lines;
                 feed({at(kit::EventType::LeftMouseDown, onCorner()),
                       at(kit::EventType::LeftMouseDragged, win(p), 0, [&] { lines = h->rulerlineLocations(); }),
                       at(kit::EventType::LeftMouseUp, win(p))});
                 return lines;
             };
             // Both coordinates are 3 points from a guide, and each snaps by itself: 103 to 100
             // and 197 to 200.
             const std::vector<double> lines = dragTo({103, 197});
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{100, 200}));
             // The ruler line follows the snapped point.
             EXPECT_EQ(lines, std::vector<double>{std::floor(gv->convertPointToView({100, 200}, h).x)});
             // 105 is 5 points from the guide, just past the reach of 4, so the origin stays under
             // the pointer.
             dragTo({105, 250});
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{105, 250}));
             portfolio().setShowGuides(false, nullptr);
             // Only 2 points from either guide, which would snap if the guides were showing.
             dragTo({102, 198});
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{102, 198}));
         }},
        {"a closer edge of a graphic in view wins over the guide; Command reverses smart guides",
         [&] {
             canvashost::addBox(canvas, 200, 300);  // left edge at x 200, top at y 300
             canvas->addVerticalGuide(std::make_shared<ZDManualGuide>(197, true), nullptr);
             auto dragTo = [&](draw::Point p, unsigned flags) {
                 feed({at(kit::EventType::LeftMouseDown, onCorner(), flags),
                       at(kit::EventType::LeftMouseDragged, win(p), flags), at(kit::EventType::LeftMouseUp, win(p), flags)});
             };
             // 199 lies 1 point from the box's edge at 200 and 2 from the guide at 197. Both are
             // in reach and the nearer one wins.
             dragTo({199, 120}, 0);
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{200, 120}));
             // The same drop with Command held leaves the box's edges out, so the guide at 197
             // takes it although it is farther away.
             dragTo({199, 120}, kit::EventModifierFlags::Command);
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{197, 120}));
             dragTo({150, 302}, 0);  // the top edge, with no guide near
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{150, 300}));
         }},
        {"a click on the corner resets a shown origin and shows a hidden one where it was",
         [&] {
             canvas->setRulerOrigin({40, 60}, nullptr);
             portfolio().setOriginVisible(true, nullptr);
             // A press and release with no drag between them is what makes this a click on the
             // corner.
             feed({at(kit::EventType::LeftMouseDown, onCorner()), at(kit::EventType::LeftMouseUp, onCorner())});
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{0, 0}));
             EXPECT_FALSE(portfolio().originVisible());
             EXPECT_EQ(undo->undoActionName(), "Reset Origin");
             // The reset changed both the origin's place and its visibility, and one undo has to
             // bring back the two together.
             undo->undo();
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{40, 60}));
             EXPECT_TRUE(portfolio().originVisible());
             // Hidden directly, with the origin still at (40, 60), so the next click has a hidden
             // origin to show. It must not reset it as the first click did.
             portfolio().setOriginVisible(false, nullptr);
             feed({at(kit::EventType::LeftMouseDown, onCorner()), at(kit::EventType::LeftMouseUp, onCorner())});
             EXPECT_EQ(canvas->rulerOrigin(), (draw::Point{40, 60}));
             EXPECT_TRUE(portfolio().originVisible());
             EXPECT_FALSE(gv->drawsTemporaryOrigin());
         }},
        {"the origin held beyond the edge keeps the view scrolling on each periodic event",
         [&] {
             // Enlarged so that there is canvas to the right of the view left to scroll to.
             gv->setZoom(4);
             endTurn();
             const draw::Rect frame = sv->contentView()->frame();
             // Right of the visible canvas, in the window (not in the view).
             const draw::Point beyond = sv->convertPointToView({frame.maxX() + 20, frame.midY()}, nullptr);
             std::vector<double> xs;
             auto record = [&] { xs.push_back(gv->visibleRect().origin.x); };
             // The pointer goes to the middle of the view first and only then past its right edge.
             // The position is recorded once after that movement and once after each of three
             // rests, four samples in all, and each must lie farther right than the one before
             // although the pointer no longer moves.
             feed({at(kit::EventType::LeftMouseDown, onCorner()),
                   at(kit::EventType::LeftMouseDragged, win(gv->visibleRect().center())),
                   at(kit::EventType::LeftMouseDragged, beyond, 0, record), rest(record), rest(record), rest(record),
                   at(kit::EventType::LeftMouseUp, beyond)});
             ASSERT_EQ(xs.size(), 4u);
             for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GT(xs[i], xs[i - 1]) << i;
             // The loop's own periodic events stopped with it.
             app->discardEventsMatchingMask(kit::EventMasks::Any);
             // A full second passes on the manual clock. Any periodic events still running would
             // come due in it and be found by the query below, which has the current time as its
             // limit and so does not wait.
             clock->advance(1.0);
             EXPECT_FALSE(app->nextEventMatchingMask(kit::EventMasks::Periodic, fnd::RunLoop::main().now(),
                                                     fnd::EventTrackingRunLoopMode, false));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a plain canvas.
        while (!canvas->horizontalGuides().empty())
            canvas->removeHorizontalGuide(canvas->horizontalGuides().front(), nullptr);
        while (!canvas->verticalGuides().empty()) canvas->removeVerticalGuide(canvas->verticalGuides().front(), nullptr);
        // The setters are given no undo manager here. Guides must be showing and the origin
        // hidden, as the rows count on both.
        canvas->setRulerOrigin({0, 0}, nullptr);
        portfolio().setShowGuides(true, nullptr);
        portfolio().setOriginVisible(false, nullptr);
        canvas->setGridInfo(GridInfo{}, nullptr);
        gv->setZoom(1);
        // Closes whatever the resetting or the row before left open, so that clearing the stack
        // gets it too.
        endTurn();
        undo->removeAllActions();
        c.run();
        // A failed ASSERT leaves only the row's own function, so the loop goes on. Stopping the
        // periodic events and emptying the queue keeps an unfinished gesture out of the next row.
        app->stopPeriodicEvents();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
    }
}

// On the real clock: pulled to the edge and held there, the origin keeps
// the view scrolling until the release, and nothing periodic is left.
class GuideDragsRealLoop : public GuideDrags {
protected:
    // The base fixture sets up first, and only then is the run loop given the real clock. The
    // alarm after it ends the process after 20 seconds should the tracking loop never return.
    void SetUp() override {
        GuideDrags::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    // The pending alarm is cancelled before anything else, or it could go off during a later test.
    void TearDown() override {
        ::alarm(0);
        GuideDrags::TearDown();
    }
};

TEST_F(GuideDragsRealLoop, TheOriginHeldAtTheEdgeKeepsScrolling) {
    gv->setZoom(4);
    endTurn();
    const draw::Rect frame = sv->contentView()->frame();
    const draw::Point beyond = sv->convertPointToView({frame.maxX() + 20, frame.midY()}, nullptr);
    // The starting values are chosen to fail: -1 differs from the 0 of the position it is compared
    // with, and the flag starts true, so a last step that never ran cannot pass.
    double startX = 0, heldX = 0, afterX = 0, laterX = -1;
    bool periodicLeft = true;
    auto& loop = fnd::RunLoop::main();
    double releasedAt = 0;
    using Steps = testsupport::RealLoopSteps;
    // The drag's own loop runs in the tracking mode: the steps run there too.
    const fnd::RunLoopModes modes{std::string(fnd::CommonModes)};
    // The steps run from within the run loop while the drag's own loop is tracking the mouse,
    // which is how they can watch the scrolling and then post the release that ends it.
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {[&] {
             // Read before the press is even queued, so it is the position with no scrolling at
             // all.
             startX = gv->visibleRect().origin.x;
             postAtWindow(kit::EventType::LeftMouseDown, onCorner());
             postAtWindow(kit::EventType::LeftMouseDragged, win(gv->visibleRect().center()));
             postAtWindow(kit::EventType::LeftMouseDragged, beyond);
         },
         // Resting there: the view goes on scrolling, well beyond what one
         // step alone scrolls (the pointer's 20 points and the 5 around it).
         Steps::until([&] { return gv->visibleRect().origin.x - startX > 3 * 25.0 / 4; },
                      "the view scrolling on while the pointer rests beyond its edge",
                      [&] {
                          // Taken before the release is posted, while the view is still being
                          // scrolled.
                          heldX = gv->visibleRect().origin.x;
                          postAtWindow(kit::EventType::LeftMouseUp, beyond);
                      }),
         [&] {
             // The position to compare with later. The time taken along with it starts the wait of
             // 0.4 seconds, long enough for scrolling that had not stopped to show.
             afterX = gv->visibleRect().origin.x;
             releasedAt = loop.now();
         },
         // Some periods of the scrolling later.
         Steps::until([&] { return loop.now() - releasedAt >= 0.4; }, "a while after the release",
                      [&] {
                          laterX = gv->visibleRect().origin.x;
                          periodicLeft = app->nextEventMatchingMask(kit::EventMasks::Periodic, loop.now(),
                                                                    fnd::EventTrackingRunLoopMode, false)
                                             .has_value();
                      })},
        0.05, modes);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    // At zoom 4 one step of 25 view points is 25 / 4 = 6.25 on the canvas. Three of them make
    // 18.75, which the first movement alone cannot reach, so the periodic events must have
    // scrolled too.
    EXPECT_GT(heldX - startX, 3 * 25.0 / 4);
    // Not an equality: the view may scroll once more between the reading of the held position and
    // the handling of the release.
    EXPECT_GE(afterX, heldX);
    EXPECT_DOUBLE_EQ(laterX, afterX);  // the release ended the scrolling
    EXPECT_FALSE(periodicLeft);
    EXPECT_TRUE(portfolio().originVisible());
}

}  // namespace
