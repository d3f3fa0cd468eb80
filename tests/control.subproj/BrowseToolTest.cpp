// Clicks on the canvas with the browse tool and while presenting, the
// browse tool's cursor, the rulers' corner and the canvas view's drag types.

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ModelNotifications.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/ZDWindowChrome.h"
#include "gadgets.subproj/ZDBrowseTool.h"
#include "gadgets.subproj/ZDModeController.h"
#include "draw/Image.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Event.h"
#include "kit/Layer.h"
#include "kit/TestHooks.h"
#include "kit/Pasteboard.h"
#include "kit/RulerView.h"
#include "kit/Window.h"
#include "kit/Workspace.h"

using namespace controltest;

namespace {

// Fixture for mouse gestures sent through the application's event queue. Addresses handed to the
// workspace are collected in opened, which is how the tests tell whether a graphic's action ran.
class BrowseToolTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Events left from earlier work would be handled along with the first gesture and would
        // upset the check that the queue ends empty.
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        // Only openURL operations are kept, with their arguments appended in order. Opening one
        // address twice therefore gives two entries and fails a comparison with a single one.
        kit::testing::setWorkspaceRecorder([this](const std::string& op, const std::vector<std::string>& args) {
            if (op == "openURL") opened.insert(opened.end(), args.begin(), args.end());
        });
    }
    void TearDown() override {
        // The recorder captures this, so it is removed while the fixture still exists.
        kit::testing::setWorkspaceRecorder(nullptr);
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        ControlTest::TearDown();
    }
    DravelWindowController* openShown() {
        DravelWindowController* wc = open(2);
        wc->showWindow(nullptr);
        display();
        return wc;
    }
    std::shared_ptr<Graphic> linkedBox(double x, double y, const std::string& url) {
        auto g = addBox(doc->canvas(0), x, y);
        g->setLink(Link::linkWithURLString(url), nullptr);
        return g;
    }
    // The middle of a graphic in window coordinates, scrolled into view first.
    draw::Point windowPointOf(DravelWindowController* wc, const Graphic& g) {
        GraphicView* gv = wc->graphicView();
        // Scrolling comes before the conversion because it changes where the graphic lies in the
        // window. For the same reason a point obtained earlier goes stale when a later call has to
        // scroll.
        gv->scrollRectToVisible(g.frame());
        const draw::Rect f = g.frame();
        return gv->convertPointToView({f.midX(), f.midY()}, nullptr);
    }
    // Only queues the event; nothing reacts until processEvents runs. The point is in window
    // coordinates.
    void post(DravelWindowController* wc, kit::EventType type, draw::Point p) {
        app->postEvent(kit::Event::mouse(type, p, wc->window()));
    }
    // A press at from, drags through the points, and the release at the last one.
    void click(DravelWindowController* wc, draw::Point from, std::vector<draw::Point> path = {}) {
        // The whole gesture is queued before any of it is handled, so a tracking loop entered on
        // the press finds its drags and release waiting. With an empty path the release falls on
        // from; with {offAll} the events are down at from, dragged at offAll and up at offAll.
        post(wc, kit::EventType::LeftMouseDown, from);
        draw::Point last = from;
        for (draw::Point p : path) {
            post(wc, kit::EventType::LeftMouseDragged, p);
            last = p;
        }
        post(wc, kit::EventType::LeftMouseUp, last);
        app->processEvents();
    }
    void useBrowseTool(DravelWindowController* wc) {
        ZDModeController* mc = wc->modeController();
        mc->setCurrentTool(mc->toolWithLabel("Browse"));
        // A failed ASSERT returns from this helper only; the calling test goes on with whatever
        // tool is current.
        ASSERT_EQ(mc->currentTool()->localizedLabel(), "Browse");
    }

    std::vector<std::string> opened;
};

TEST_F(BrowseToolTest, AClickRunsTheActionOnceOnlyWhenReleasedOverThePressedGraphic) {
    DravelWindowController* wc = openShown();
    auto linked = linkedBox(40, 40, "https://example.com/a");
    auto other = linkedBox(200, 40, "https://example.com/b");
    auto plain = addBox(doc->canvas(0), 40, 200);
    useBrowseTool(wc);
    const draw::Point onLinked = windowPointOf(wc, *linked);
    const draw::Point onOther = windowPointOf(wc, *other);
    const draw::Point onPlain = windowPointOf(wc, *plain);
    // The point (400, 400) is in the canvas view's coordinates, well past the origins of the three
    // boxes, and is converted without scrolling.
    const draw::Point offAll = wc->graphicView()->convertPointToView({400, 400}, nullptr);

    struct Case {
        const char* name;
        draw::Point from;
        std::vector<draw::Point> path;
        std::vector<std::string> opens;
    };
    // The wiggle case moves by (2, 1) and comes back, so a small drag must still count as a click.
    // In the case that drags onto the other box, neither address may open: not that of the pressed
    // graphic, nor that of the one under the release.
    const Case cases[] = {
        {"click", onLinked, {}, {"https://example.com/a"}},
        {"wiggle and release on it", onLinked, {{onLinked.x + 2, onLinked.y + 1}, onLinked}, {"https://example.com/a"}},
        {"drag off", onLinked, {offAll}, {}},
        {"drag onto another linked graphic", onLinked, {onOther}, {}},
        {"graphic without action", onPlain, {}, {}},
        {"empty canvas", offAll, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list gathers over the whole test, so it is emptied to compare this case alone.
        opened.clear();
        click(wc, c.from, c.path);
        EXPECT_EQ(opened, c.opens);
        // The browse tool neither selects nor leaves the gesture's events queued.
        EXPECT_TRUE(wc->viewModel()->currentSelection()->isEmpty());
        EXPECT_EQ(app->queuedEventCount(), 0u);
    }
}

TEST_F(BrowseToolTest, OnlyWebAndMailLinksOpenWithoutAskingOthersShowTheAddressFirst) {
    DravelWindowController* wc = openShown();
    useBrowseTool(wc);
    struct Case {
        const char* url;
        bool asks;
        long answer;  // the button pressed when asked
        bool opens;
    };
    // For rows that do not ask, the answer is a filler that goes unused. The upper-case HTTP row
    // checks that the scheme is matched without regard to case. The file address appears twice,
    // once per button, to show that the answer decides and not the address.
    const Case cases[] = {
        {"https://example.com/a", false, 0, true},
        {"HTTP://example.com/b", false, 0, true},
        {"mailto:ann@example.com", false, 0, true},
        {"file:///usr/bin/xterm", true, kit::AlertFirstButtonReturn, true},
        {"file:///usr/bin/xterm", true, kit::AlertSecondButtonReturn, false},
        {"zorvdravel:/zorvjs-run?script=1", true, kit::AlertSecondButtonReturn, false},
        {"ftp://example.com/f", true, kit::AlertFirstButtonReturn, true},
    };
    double y = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        std::vector<std::string> asked;
        long defaultButton = 0;
        // The responder refers to locals of this pass of the loop, so it is taken out again before
        // they go out of scope.
        kit::testing::setAlertResponder([&](const kit::Alert& alert) {
            asked.push_back(alert.informativeText());
            defaultButton = alert.defaultButtonResponse();
            return c.answer;
        });
        auto g = linkedBox(40, y, c.url);
        // Boxes from earlier cases stay on the canvas, so the next one goes 60 lower: the seven
        // cases run from y = 40 to y = 400.
        y += 60;
        click(wc, windowPointOf(wc, *g));
        app->processEvents();
        kit::testing::setAlertResponder(nullptr);
        EXPECT_EQ(!asked.empty(), c.asks);
        if (c.asks) {
            // An exact count catches a second prompt for one click, and it guards the call to
            // front() below.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked.front(), c.url) << "the prompt shows the address";
            EXPECT_EQ(defaultButton, kit::AlertSecondButtonReturn) << "Return presses Cancel";
        }
        // The whole address is compared as written in the table, so a change of case or form on
        // the way to the workspace would fail as well.
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    }
}

TEST_F(BrowseToolTest, AMemberWithoutActionRunsItsGroupsActionExceptWhilePresenting) {
    DravelWindowController* wc = openShown();
    auto member = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 50, 40});
    auto mate = ShapedGraphic::graphicWithShapeName("Rectangle", {150, 40, 50, 40});
    auto group = Group::groupWithGraphics({member, mate});
    // The link sits on the group alone; neither rectangle has one. The click on the member's
    // middle, (65, 60), has to find its action one level up.
    group->setLink(Link::linkWithURLString("https://example.com/group"), nullptr);
    doc->canvas(0)->addGraphic(group, nullptr);
    useBrowseTool(wc);
    click(wc, windowPointOf(wc, *member));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/group"});
    auto* tool = dynamic_cast<ZDBrowseTool*>(wc->modeController()->currentTool());
    ASSERT_NE(tool, nullptr);
    // The tool's target is the graphic whose action ran, the group, and not the rectangle under
    // the pointer.
    EXPECT_EQ(tool->targetGraphic(), group.get());
    EXPECT_EQ(tool->targetHighlightMode(), ZDBrowseTool::BrowseHighlightMode);
}

TEST_F(BrowseToolTest, PresentingClicksRunActionsAndTheSelectionToolOnlySelects) {
    DravelWindowController* wc = openShown();
    auto linked = linkedBox(40, 40, "https://example.com/a");
    // The selection tool selects and runs nothing.
    click(wc, windowPointOf(wc, *linked));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{linked});

    wc->showPresentation(nullptr);
    ASSERT_TRUE(wc->isPresenting());
    // The point is worked out anew, because presenting can change the scale and scroll position
    // that the earlier one was based on.
    click(wc, windowPointOf(wc, *linked));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/a"});
    auto* tool = dynamic_cast<ZDBrowseTool*>(wc->modeController()->currentTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->targetHighlightMode(), ZDBrowseTool::PresentationHighlightMode);
    // The same command ends the presentation. The tool in use before it, here the selection tool,
    // has to be current again.
    wc->showPresentation(nullptr);
    EXPECT_EQ(wc->modeController()->currentTool()->localizedLabel(), "Selection");
}

// Presentation behaviour 1: nothing is highlighted on hover; while the button
// is down the graphic under the pointer is outlined in the presentation
// colour and width, the outline follows the pointer onto another graphic, and
// the release clears it. The press goes through the real event loop, and the
// overlay is looked at while the tracking loop waits for more events.
TEST_F(BrowseToolTest, PresentingWithTheHighlightWhileTheButtonIsDown) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    // Both settings are stored before the window opens and the presentation starts, so they are in
    // place whenever they are read.
    d.setInteger("PresentationHighlightBehavior", 1);
    d.setDouble("PresentationHighlightWidth", 5);
    DravelWindowController* wc = openShown();
    auto linked = linkedBox(40, 40, "https://example.com/a");
    auto other = linkedBox(200, 40, "https://example.com/b");
    wc->showPresentation(nullptr);
    ASSERT_TRUE(wc->isPresenting());
    GraphicView* gv = wc->graphicView();
    OverlayView* overlay = gv->overlayView();
    ASSERT_NE(overlay, nullptr);
    auto* tool = dynamic_cast<ZDBrowseTool*>(wc->modeController()->currentTool());
    ASSERT_NE(tool, nullptr);
    const draw::Point onLinked = windowPointOf(wc, *linked), onOther = windowPointOf(wc, *other);

    // A copy of what the overlay shows at one moment. The values are stored and checked after the
    // gesture, since the overlay goes on changing while the button is down.
    struct Seen {
        const Graphic* target = nullptr;
        std::size_t layers = 0;
        std::optional<draw::Color> colour;
        double width = 0;
        bool still = false;
    };
    auto look = [&] {
        Seen s;
        s.target = gv->targetGraphic();
        s.layers = overlay->animationLayerCount();
        if (s.layers > 0) {
            // Only the first sublayer is read. If it is no shape layer, colour stays empty and
            // still stays false, so the expectations below fail without a null pointer being used.
            if (auto* outline = dynamic_cast<kit::ShapeLayer*>(overlay->layer()->sublayers().front().get())) {
                s.colour = outline->strokeColor();
                s.width = outline->lineWidth();
                s.still = !outline->hasAnimations();
            }
        }
        return s;
    };
    // Hovering shows nothing.
    wc->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, onLinked, wc->window()));
    const Seen hovering = look();
    EXPECT_EQ(hovering.layers, 0u);

    std::vector<Seen> during;
    // Runs when the event loop has nothing left to handle, and the size of during serves as the
    // step counter. Step 0 records the state after the press and drags onto the other box; step 1
    // records that, drags back and releases. From then on it posts nothing and returns false.
    app->setIdleHandler([&] {
        if (during.size() == 0) {
            during.push_back(look());
            post(wc, kit::EventType::LeftMouseDragged, onOther);
            return true;
        }
        if (during.size() == 1) {
            during.push_back(look());
            post(wc, kit::EventType::LeftMouseDragged, onLinked);
            post(wc, kit::EventType::LeftMouseUp, onLinked);
            return true;
        }
        return false;
    });
    opened.clear();
    // The press is posted alone. click() would queue the release with it, and the loop would never
    // be idle with the button down.
    post(wc, kit::EventType::LeftMouseDown, onLinked);
    app->processEvents();
    app->setIdleHandler(nullptr);
    // Taken before the presentation ends, so that an empty overlay is the work of the release and
    // not of leaving the presentation.
    const Seen after = look();
    wc->showPresentation(nullptr);
    // The defaults are shared by the whole process. They are removed before the checks below, as a
    // failed ASSERT would leave the test early.
    d.removeObjectForKey("PresentationHighlightBehavior");
    d.removeObjectForKey("PresentationHighlightWidth");

    // The checks below index entries 0 and 1, so both looks must have happened.
    ASSERT_EQ(during.size(), 2u);
    for (const Seen& s : during) {
        EXPECT_EQ(s.layers, 1u);
        EXPECT_EQ(s.colour, draw::Color::redColor().withAlpha(1)) << "the presentation colour (none stored: red)";
        EXPECT_GT(s.width, 5.0);
        EXPECT_TRUE(s.still);
    }
    EXPECT_EQ(during[0].target, linked.get());
    EXPECT_EQ(during[1].target, other.get()) << "the highlight follows the pointer";
    // The outline's own width (the stroke and 3, on the presentation's scale)
    // and the presentation width.
    const double own = (linked->strokeStyle()->lineWidth() + 3.0) * gv->pixelsPerPoint();
    EXPECT_NEAR(during[0].width - 5.0, own, 0.1 * own);
    // Released over the pressed graphic: its action runs and the highlight goes.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/a"});
    EXPECT_EQ(after.layers, 0u);
    EXPECT_EQ(after.target, nullptr);
}

TEST_F(BrowseToolTest, HoveringTargetsTheLinkedGraphicAndTheCursorFollowsTheTool) {
    DravelWindowController* wc = openShown();
    auto linked = linkedBox(40, 40, "https://example.com/a");
    auto plain = addBox(doc->canvas(0), 40, 200);
    useBrowseTool(wc);
    kit::ScrollView* sv = wc->graphicView()->enclosingScrollView();
    ASSERT_NE(sv, nullptr);
    EXPECT_EQ(sv->documentCursor(), kit::Cursor::pointingHand());

    auto* tool = dynamic_cast<ZDBrowseTool*>(wc->modeController()->currentTool());
    // The event is handed straight to the window controller and not queued, so the target can be
    // read at once.
    wc->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, windowPointOf(wc, *linked), wc->window()));
    EXPECT_EQ(tool->targetGraphic(), linked.get());
    wc->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, windowPointOf(wc, *plain), wc->window()));
    // A graphic without a link must clear the target; keeping the last linked one would leave it
    // highlighted.
    EXPECT_EQ(tool->targetGraphic(), nullptr);
    EXPECT_TRUE(opened.empty());

    wc->modeController()->switchToSelectionMode();
    // The cursor has to change with the tool itself: no mouse event comes in between.
    EXPECT_EQ(sv->documentCursor(), kit::Cursor::arrow());
}

// The canvas shows the hovered graphic's link badge, and only while the
// pointer is over it (links not shown all the time).
TEST_F(BrowseToolTest, HoveringALinkedGraphicShowsItsLinkBadge) {
    DravelWindowController* wc = openShown();
    auto linked = linkedBox(120, 120, "https://example.com/a");
    auto plain = addBox(doc->canvas(0), 120, 300);
    useBrowseTool(wc);
    GraphicView* gv = wc->graphicView();
    const draw::Point over = windowPointOf(wc, *linked), away = windowPointOf(wc, *plain);
    // Dark pixels in the badge's place, as the window shows it.
    auto badgeInk = [&] {
        wc->window()->displayIfNeeded();
        auto shot = wc->window()->snapshot(1);
        // The value -1 marks a missing snapshot, which a count of 0 dark pixels could not be told
        // from.
        if (!shot) return -1;
        const draw::Rect r = gv->convertRectToView(gv->linkDrawingBoundsInView(*linked), nullptr);
        // Window coordinates grow upwards and the snapshot's rows downwards, so y is flipped with
        // the content height. With a height of 600, a badge from y = 100 to 120 covers rows 480 to
        // 499. The snapshot is taken at scale 1, so points and pixels match.
        const double h = wc->window()->contentView()->frame().size.height;
        int ink = 0;
        for (int y = int(h - r.maxY()); y < int(h - r.minY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
                // The badge's rectangle may reach past the window's edge, where there is no pixel
                // to read.
                if (x < 0 || y < 0 || x >= shot->pixelWidth() || y >= shot->pixelHeight()) continue;
                const draw::Rgba8 c = shot->colorAt(x, y);
                // A pixel counts as dark when the mean of its channels is under 160: (90, 120,
                // 150) has mean 120 and adds 1, white adds 0.
                ink += (c.r + c.g + c.b) / 3 < 160;
            }
        return ink;
    };
    // Starting away from the box gives the count for the bare canvas, which the other two counts
    // are measured against.
    wc->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, away, wc->window()));
    const int without = badgeInk();
    wc->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, over, wc->window()));
    EXPECT_EQ(gv->targetGraphic(), linked.get());
    const int with = badgeInk();
    wc->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, away, wc->window()));
    EXPECT_EQ(gv->targetGraphic(), nullptr);
    // Rules out the -1 of a failed snapshot, which would make the comparisons below meaningless.
    // The margin of 10 keeps a few stray dark pixels from passing for a badge.
    ASSERT_GE(without, 0);
    EXPECT_GT(with, without + 10);
    // Exact equality is asked for here: leaving the graphic must redraw the badge's area just as
    // it was.
    EXPECT_EQ(badgeInk(), without);
    // Another tool leaves no badge behind.
    wc->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, over, wc->window()));
    wc->modeController()->switchToSelectionMode();
    EXPECT_EQ(gv->targetGraphic(), nullptr);
}

TEST_F(BrowseToolTest, TheCornerViewSitsBetweenTheRulersWithTheCanvasViewAsClient) {
    DravelWindowController* wc = openShown();
    wc->setRulersShouldBeVisible(true);
    ZoomScrollView* sv = wc->graphicViewController()->graphicViewContainer();
    auto* corner = dynamic_cast<ZDZoomCornerView*>(sv->cornerView());
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->superview(), sv);
    EXPECT_EQ(corner->client(), wc->graphicView());
    EXPECT_FALSE(corner->isHidden());
    ASSERT_NE(sv->horizontalRulerView(), nullptr);
    ASSERT_NE(sv->verticalRulerView(), nullptr);
    // Left of the horizontal ruler, above the vertical one.
    const draw::Rect h = sv->horizontalRulerView()->frame(), v = sv->verticalRulerView()->frame();
    // The corner takes its width from the vertical ruler and its height from the horizontal one.
    // With a vertical ruler 20 wide and a horizontal one 18 high at y = 0, the frame is (0, 0, 20,
    // 18).
    EXPECT_EQ(corner->frame(), draw::Rect(0, h.minY(), v.size.width, h.size.height));

    wc->setRulersShouldBeVisible(false);
    // The pointer obtained earlier is used again, so turning the rulers off has to hide the corner
    // view and not destroy it.
    EXPECT_TRUE(corner->isHidden());
}

TEST_F(BrowseToolTest, DraggingOutOfTheCornerMovesTheRulerOriginAndBackResetsIt) {
    DravelWindowController* wc = openShown();
    wc->setRulersShouldBeVisible(true);
    ZoomScrollView* sv = wc->graphicViewController()->graphicViewContainer();
    kit::View* corner = sv->cornerView();
    GraphicView* gv = wc->graphicView();
    ZDModel* canvas = doc->canvas(0);
    const draw::Point inCorner = corner->convertPointToView({corner->bounds().midX(), corner->bounds().midY()}, nullptr);
    const draw::Rect visible = gv->visibleRect();
    // On the origin's 1/64-inch snapping steps.
    const draw::Point target{std::floor(visible.midX() / 9) * 9, std::floor(visible.midY() / 9) * 9};
    // The press lies in the corner view and the drag ends on the canvas, so the corner must keep
    // following the pointer outside its own bounds.
    click(wc, inCorner, {gv->convertPointToView(target, nullptr)});
    EXPECT_NEAR(canvas->rulerOrigin().x, target.x, 1e-6);
    EXPECT_NEAR(canvas->rulerOrigin().y, target.y, 1e-6);
    EXPECT_TRUE(canvas->portfolio()->originVisible());

    // Out and back into the corner over a shown origin: hidden and reset.
    click(wc, inCorner, {gv->convertPointToView(target, nullptr), inCorner});
    EXPECT_EQ(canvas->rulerOrigin(), draw::Point(0, 0));
    EXPECT_FALSE(canvas->portfolio()->originVisible());
}

TEST_F(BrowseToolTest, TheCanvasViewTakesItsDragTypes) {
    DravelWindowController* wc = openShown();
    GraphicView* gv = wc->graphicView();
    const auto& types = gv->registeredDraggedTypes();
    EXPECT_EQ(types, GraphicView::graphicViewPasteboardTypes());
    for (const char* t : {GraphicsPasteboardType, GraphicStyleType, kit::PasteboardTypeColor,
                          kit::PasteboardTypeFileURL, kit::PasteboardTypeURL, kit::PasteboardTypeString})
        EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;
    // Each image type twice: as the contents of a file of the type and as itself.
    for (const char* image : {kit::PasteboardTypePNG, kit::PasteboardTypeTIFF, kit::PasteboardTypePDF}) {
        long n = 0;
        // Counts the types that end in the image type's name, which takes in both the bare name
        // and a longer type built on it. The length test comes first because the unsigned
        // subtraction would wrap for a shorter type and compare would throw.
        for (const auto& t : types)
            if (t.size() >= std::string(image).size() && t.compare(t.size() - std::string(image).size(), std::string::npos, image) == 0)
                ++n;
        EXPECT_EQ(n, 2) << image;
    }
    // A replaced canvas view registers too.
    wc->graphicViewController()->setupNewGraphicViewForModel(wc->viewModel());
    // The view is fetched from the controller again, since gv was taken before the replacement and
    // no longer stands for the current canvas view.
    EXPECT_EQ(wc->graphicView()->registeredDraggedTypes(), GraphicView::graphicViewPasteboardTypes());
    // A drag of graphics offers a type the canvas view registered.
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    // A pasteboard of its own keeps the shared ones untouched. It holds a single type, so the
    // lookup below can succeed only if the canvas view registered that type.
    pb.declareTypes({GraphicsPasteboardType}, nullptr);
    EXPECT_EQ(pb.availableTypeFromArray(wc->graphicView()->registeredDraggedTypes()), GraphicsPasteboardType);
    pb.releaseGlobally();
}

}  // namespace
