// Views and windows: coordinates of flipped and scaled views, layers and
// their animations on the manual clock, tracking areas, cursor rectangles and
// the cursor stack, tool tips, and the window notifications and ordering.

#include "KitTestEnvironment.h"
#include "draw/BezierPath.h"
#include "draw/Image.h"
#include "foundation/NotificationCenter.h"
#include "kit/Cursor.h"
#include "kit/Event.h"
#include "kit/Layer.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;
using draw::Size;

namespace {

class Flipped : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

class Views : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
    }
    void TearDown() override {
        while (!Cursor::stack().empty()) Cursor::pop();
        window.reset();
        KitTest::TearDown();
    }
    void moveTo(Point p, EventType t = EventType::MouseMoved) {
        app->postEvent(Event::mouse(t, p, window.get(), 0, 0));
        app->processEvents();
    }
    std::unique_ptr<Window> window;
};

TEST_F(Views, FlippedAndScaledViewsConvertThroughTheWindow) {
    View* content = window->contentView();
    auto* flipped = content->addSubview(std::make_unique<Flipped>(Rect(50, 40, 200, 100)));
    View* inner = flipped->addSubview(std::make_unique<View>(Rect(10, 10, 40, 20)));
    // A flipped view's origin is its top left: (0, 0) is at window (50, 140).
    EXPECT_EQ(flipped->convertPointToView(Point(0, 0), nullptr), Point(50, 140));
    EXPECT_EQ(flipped->convertPointToView(Point(20, 30), nullptr), Point(70, 110));
    // An unflipped subview of a flipped view: its frame's origin is its top left
    // in the parent, its own y still grows upwards.
    EXPECT_EQ(inner->convertPointToView(Point(0, 0), nullptr), Point(60, 110));
    EXPECT_EQ(inner->convertPointToView(Point(0, 20), nullptr), Point(60, 130));
    EXPECT_EQ(inner->convertPointFromView(Point(60, 130), nullptr), Point(0, 20));
    EXPECT_EQ(content->hitTest(Point(61, 111)), inner);
    EXPECT_EQ(content->hitTest(Point(61, 135)), flipped);
    EXPECT_EQ(content->hitTest(Point(10, 10)), content);
    EXPECT_EQ(content->hitTest(Point(500, 10)), nullptr);

    // Bounds at half the frame size draw at twice the size (zoom 2), moved by the origin.
    View* zoomed = content->addSubview(std::make_unique<View>(Rect(0, 0, 100, 100)));
    zoomed->setBounds(Rect(10, 10, 50, 50));
    EXPECT_EQ(zoomed->convertPointToView(Point(10, 10), nullptr), Point(0, 0));
    EXPECT_EQ(zoomed->convertPointToView(Point(35, 20), nullptr), Point(50, 20));
    EXPECT_EQ(zoomed->convertSizeToView(Size(5, 5), nullptr), Size(10, 10));
    EXPECT_EQ(zoomed->convertRectFromView(Rect(0, 0, 20, 20), nullptr), Rect(10, 10, 10, 10));

    // The visible part is clipped by every ancestor.
    View* clipped = flipped->addSubview(std::make_unique<View>(Rect(150, 80, 100, 100)));
    EXPECT_EQ(clipped->visibleRect(), Rect(0, 80, 50, 20));
    flipped->setHidden(true);
    EXPECT_TRUE(clipped->visibleRect().isEmpty());
    EXPECT_EQ(content->hitTest(Point(61, 111)), content);

    // Screen coordinates are the window's content origin plus the base coordinates.
    EXPECT_EQ(window->convertPointToScreen(Point(5, 6)), Point(105, 106));
    EXPECT_EQ(window->convertRectFromScreen(Rect(110, 120, 5, 5)), Rect(10, 20, 5, 5));
}

TEST_F(Views, LayerAnimationsRunOnTheClockAndReportHowTheyStopped) {
    auto layer = std::make_shared<Layer>();
    layer->setOpacity(1);
    std::vector<bool> stops;
    Animation fade;
    fade.property = Animation::Property::Opacity;
    fade.fromOpacity = 0;
    fade.toOpacity = 1;
    fade.duration = 1;
    fade.autoreverses = true;
    fade.repeatCount = 2;
    fade.didStop = [&](bool finished) { stops.push_back(finished); };
    layer->addAnimation(fade, "fade");
    const double t0 = clock->now();
    struct Sample {
        double at, opacity;
    } samples[] = {{0, 0}, {0.5, 0.5}, {1.5, 0.5}, {1.75, 0.25}, {2.25, 0.25}, {3.5, 0.5}};
    for (auto& s : samples) EXPECT_NEAR(layer->presentationOpacity(t0 + s.at), s.opacity, 1e-9) << s.at;
    EXPECT_TRUE(layer->advanceAnimations(t0 + 3.9));
    EXPECT_TRUE(stops.empty());
    // Two cycles there and back: over after four seconds, then the model value shows.
    EXPECT_FALSE(layer->advanceAnimations(t0 + 4));
    EXPECT_EQ(stops, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(layer->presentationOpacity(t0 + 4), 1);

    // Replacing an animation under the same key and removing one stop them unfinished.
    Animation move;
    move.property = Animation::Property::Position;
    move.fromPosition = Point(0, 0);
    move.toPosition = Point(100, 0);
    move.duration = 2;
    move.didStop = [&](bool finished) { stops.push_back(finished); };
    layer->addAnimation(move, "move");
    EXPECT_EQ(layer->presentationPosition(clock->now() + 1), Point(50, 0));
    layer->addAnimation(move, "move");
    EXPECT_EQ(stops, (std::vector<bool>{true, false}));
    layer->removeAnimation("move");
    EXPECT_EQ(stops, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(layer->hasAnimations());
}

// A window destroyed while its layers animate (a document window that goes
// with its document) is left alone by the call that keeps the animation
// moving on the next turn: a window made in its place (at its address, as
// the allocator likes to) does not take that call for its own.
TEST_F(Views, AWindowDestroyedWhileItsLayersAnimateIsLeftAloneByTheNextTurn) {
    auto animated = std::make_unique<Window>(Rect(100, 100, 200, 200));
    View* v = animated->contentView()->addSubview(std::make_unique<View>(Rect(0, 0, 200, 200)));
    v->setWantsLayer(true);
    Animation fade;
    fade.duration = 60;
    v->layer()->addAnimation(fade, "fade");
    animated->makeKeyAndOrderFront();
    animated->displayIfNeeded();  // the animation goes on: another pass on the next turn
    animated.reset();
    auto next = std::make_unique<Window>(Rect(100, 100, 200, 200));
    next->makeKeyAndOrderFront();
    next->displayIfNeeded();
    ASSERT_FALSE(next->viewsNeedDisplay());
    bool askedForAPass = true;
    fnd::RunLoop::main().performOnNextTurn([&] { askedForAPass = next->viewsNeedDisplay(); });
    app->processEvents();
    EXPECT_FALSE(askedForAPass) << "the new window has nothing to animate";
}

TEST_F(Views, LayersAreCompositedAboveTheViewAndAnimateThroughDisplayPasses) {
    View* v = window->contentView()->addSubview(std::make_unique<View>(Rect(0, 0, 400, 300)));
    v->setWantsLayer(true);
    auto shape = std::make_shared<ShapeLayer>();
    shape->setBounds(Rect(0, 0, 20, 20));
    shape->setPosition(Point(10, 10));
    shape->setPath(std::make_shared<draw::BezierPath>(draw::BezierPath::rect(Rect(0, 0, 20, 20))));
    shape->setFillColor(draw::Color::deviceRGB(1, 0, 0));
    v->layer()->addSublayer(shape);
    window->makeKeyAndOrderFront();
    app->processEvents();
    auto pixel = [&](double x, double y) { return window->snapshot()->bitmap().colorAt(int(x), int(300 - y - 1)); };
    EXPECT_EQ(pixel(20, 20), (draw::Rgba8{255, 0, 0, 255}));
    EXPECT_NE(pixel(60, 20), (draw::Rgba8{255, 0, 0, 255}));

    bool stopped = false;
    Animation move;
    move.property = Animation::Property::Position;
    move.fromPosition = Point(10, 10);
    move.toPosition = Point(110, 10);
    move.duration = 1;
    move.didStop = [&](bool finished) { stopped = finished; };
    shape->addAnimation(move, "move");
    shape->setPosition(Point(110, 10));  // the model value the animation ends at
    clock->advance(0.4);
    app->processEvents();
    EXPECT_EQ(pixel(60, 20), (draw::Rgba8{255, 0, 0, 255}));  // at 50..70 now
    EXPECT_FALSE(stopped);
    clock->advance(0.7);
    app->processEvents();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(pixel(120, 20), (draw::Rgba8{255, 0, 0, 255}));
    EXPECT_NE(pixel(60, 20), (draw::Rgba8{255, 0, 0, 255}));
}

class Tracker : public View {
public:
    using View::View;
    std::vector<std::string> log;
    int marker = 7;
    void mouseEntered(const Event& e) override {
        log.push_back(std::string("entered") + (e.trackingUserData == &marker ? "+data" : ""));
    }
    void mouseExited(const Event&) override { log.push_back("exited"); }
    void mouseMoved(const Event& e) override {
        log.push_back("moved " + std::to_string(int(e.locationInWindow.x)));
    }
    void resetCursorRects() override { addCursorRect(Rect(0, 0, 50, 50), Cursor::IBeam()); }
};

TEST_F(Views, TrackingAreasSendEnteredMovedAndExitedToTheirOwner) {
    auto* t = window->contentView()->addSubview(std::make_unique<Tracker>(Rect(100, 100, 100, 100)));
    TrackingArea area;
    area.rect = Rect(0, 0, 50, 50);
    area.options = TrackingAreaOptions::MouseEnteredAndExited | TrackingAreaOptions::MouseMoved |
                   TrackingAreaOptions::ActiveAlways;
    area.userData = &t->marker;
    t->addTrackingArea(area);
    window->makeKeyAndOrderFront();
    moveTo(Point(10, 10));
    moveTo(Point(120, 120));
    moveTo(Point(130, 120));
    moveTo(Point(160, 120));  // outside the area, inside the view
    EXPECT_EQ(t->log, (std::vector<std::string>{"entered+data", "moved 120", "moved 130", "exited"}));

    // Dragging across the edge reports entering too; moved is only for moves.
    t->log.clear();
    moveTo(Point(110, 110), EventType::LeftMouseDragged);
    EXPECT_EQ(t->log, std::vector<std::string>{"entered+data"});

    // An area of the visible rectangle follows the view's size.
    t->log.clear();
    t->removeTrackingArea(t->trackingAreas().front().number);
    TrackingArea whole;
    whole.options = TrackingAreaOptions::MouseEnteredAndExited | TrackingAreaOptions::InVisibleRect |
                    TrackingAreaOptions::ActiveAlways;
    t->addTrackingArea(whole);
    moveTo(Point(190, 190));
    moveTo(Point(250, 190));
    EXPECT_EQ(t->log, (std::vector<std::string>{"entered", "exited"}));
}

TEST_F(Views, CursorRectanglesSetTheCursorAndThePushedOneWins) {
    auto* t = window->contentView()->addSubview(std::make_unique<Tracker>(Rect(100, 100, 100, 100)));
    window->makeKeyAndOrderFront();
    moveTo(Point(120, 120));
    EXPECT_EQ(Cursor::current(), Cursor::IBeam());
    moveTo(Point(180, 180));
    EXPECT_EQ(Cursor::current(), Cursor::arrow());
    Cursor::closedHand().push();
    moveTo(Point(120, 120));
    EXPECT_EQ(Cursor::current(), Cursor::closedHand());
    Cursor::pop();
    moveTo(Point(121, 121));
    EXPECT_EQ(Cursor::current(), Cursor::IBeam());
    // A hidden view has no cursor rectangles.
    t->setHidden(true);
    window->invalidateCursorRectsForView(t);
    moveTo(Point(122, 122));
    EXPECT_EQ(Cursor::current(), Cursor::arrow());
}

TEST_F(Views, ToolTipsComeFromRectanglesThenTheView) {
    View v(Rect(0, 0, 100, 100));
    EXPECT_EQ(v.toolTipAtPoint(Point(5, 5)), "");
    v.setToolTip("the view");
    long id = v.addToolTipRect(Rect(0, 0, 10, 10), "the corner");
    EXPECT_EQ(v.toolTipAtPoint(Point(5, 5)), "the corner");
    EXPECT_EQ(v.toolTipAtPoint(Point(50, 50)), "the view");
    EXPECT_GT(id, 0);
    v.addToolTipRect(Rect(5, 5, 10, 10), "the overlap");  // the later rectangle wins
    EXPECT_EQ(v.toolTipAtPoint(Point(7, 7)), "the overlap");
    v.removeAllToolTips();  // the rectangles and the view's own
    EXPECT_EQ(v.toolTipAtPoint(Point(5, 5)), "");
}

TEST_F(Views, KeyMainOrderingAndWindowNotifications) {
    auto& nc = fnd::NotificationCenter::defaultCenter();
    std::vector<std::string> seen;
    int owner = 0;
    for (const char* name : {WindowDidBecomeKeyNotification, WindowDidResignKeyNotification,
                             WindowDidBecomeMainNotification, WindowDidResignMainNotification,
                             WindowWillCloseNotification, WindowDidResizeNotification, WindowDidMoveNotification,
                             WindowWillEnterFullScreenNotification, WindowDidEnterFullScreenNotification,
                             WindowWillExitFullScreenNotification, WindowDidExitFullScreenNotification})
        nc.addObserver(&owner, name, nullptr, [&seen, this](const fnd::Notification& n) {
            std::string who = n.object == window.get() ? "A" : "B";
            seen.push_back(who + " " + n.name.substr(6));  // without "Window"
        });
    Window other(Rect(300, 300, 200, 150));
    window->makeKeyAndOrderFront();
    other.makeKeyAndOrderFront();
    EXPECT_TRUE(other.isKeyWindow());
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_EQ(app->keyWindow(), &other);
    EXPECT_EQ(app->mainWindow(), &other);
    auto order = app->orderedWindows();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], &other);
    EXPECT_EQ(order[1], window.get());
    // A floating window stays in front of normal ones brought forward later.
    other.setLevel(WindowLevel::Floating);
    window->makeKeyAndOrderFront();
    EXPECT_EQ(app->orderedWindows().front(), &other);
    EXPECT_TRUE(window->isKeyWindow());

    seen.clear();
    window->setFrame(Rect(120, 100, 500, 300));
    window->toggleFullScreen();
    EXPECT_TRUE(window->isFullScreen());
    window->toggleFullScreen();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_EQ(window->frame(), Rect(120, 100, 500, 300));  // back where it was
    window->close();
    EXPECT_FALSE(window->isVisible());
    nc.removeObserver(&owner);
    const std::vector<std::string> expected{
        "A DidResizeNotification", "A DidMoveNotification",
        "A WillEnterFullScreenNotification", "A DidResizeNotification", "A DidMoveNotification",
        "A DidEnterFullScreenNotification", "A WillExitFullScreenNotification", "A DidResizeNotification",
        "A DidMoveNotification", "A DidExitFullScreenNotification", "A WillCloseNotification"};
    std::vector<std::string> mine;
    for (auto& s : seen)
        if (s[0] == 'A' && s.find("Key") == std::string::npos && s.find("Main") == std::string::npos) mine.push_back(s);
    EXPECT_EQ(mine, expected);
    // Closing the key window hands key and main to the next window.
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_EQ(app->keyWindow(), &other);
}

}  // namespace
