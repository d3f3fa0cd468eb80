// Scroll views driven by wheel and magnify events through the queue, with
// their live-scroll notifications; context menus on a secondary click.

#include "ScrollViewTestSupport.h"
#include "draw/Image.h"
#include "foundation/NotificationCenter.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/Scroller.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

// Events go through the application's queue and not straight to the view, so routing is tested as
// well. The clip view shows 400 x 300 of a 4000 x 3000 document, so at magnification 1 its origin
// can run from 0 to 3600 across and 0 to 2700 up; starting at (1000, 1000) leaves room in every
// direction.
class Scrolling : public kittest::ScrollViewTest {
protected:
    void SetUp() override {
        ScrollViewTest::SetUp();
        auto d = std::make_unique<Doc>(Rect(0, 0, 4000, 3000));
        // Taken before the move: the scroll view owns the document from then on, and doc is only a
        // borrowed pointer.
        doc = d.get();
        scroll->setDocumentView(std::move(d));
        scroll->contentView()->scrollToPoint(Point(1000, 1000));
        window->makeKeyAndOrderFront();
        // Observing with scroll as the sender keeps out other scroll views' notifications; passing
        // this as the observer lets TearDown remove all three registrations with one call.
        for (const char* n : {ScrollViewWillStartLiveScrollNotification, ScrollViewDidLiveScrollNotification,
                              ScrollViewDidEndLiveScrollNotification})
            fnd::NotificationCenter::defaultCenter().addObserver(this, n, scroll, [this](const fnd::Notification& note) {
                notes.push_back(note.name.substr(10));  // without "ScrollView"
            });
    }
    void TearDown() override {
        // The blocks write to this fixture's notes, so they must be gone before the fixture is.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        // Destroys the scroll view and the document with the window, while the application is
        // still set up; scroll and doc must not be used afterwards.
        window.reset();
        ScrollViewTest::TearDown();
    }
    // Posts one wheel event at the middle of the window and processes it at once, so the caller
    // can read origin() and notes right after.
    void wheel(double dy, bool precise, unsigned phase = EventPhase::None, unsigned momentum = EventPhase::None,
               double dx = 0) {
        Event e = Event::mouse(EventType::ScrollWheel, Point(200, 150), window.get(), 0, 0);
        e.hasPreciseScrollingDeltas = precise;
        // A precise event carries its points in the scrolling deltas and a tenth of them here: a
        // dy of 20 gives deltaY 2 and scrollingDeltaY 20. For a wheel notch both hold the same
        // number.
        e.deltaX = precise ? dx / 10 : dx;
        e.deltaY = precise ? dy / 10 : dy;
        e.scrollingDeltaX = dx;
        e.scrollingDeltaY = dy;
        e.phase = phase;
        e.momentumPhase = momentum;
        app->postEvent(e);
        app->processEvents();
    }
    // The corner of the visible part in document coordinates; scrolling moves the clip view's
    // bounds, not the document.
    Point origin() const { return scroll->contentView()->bounds().origin; }
    std::vector<std::string> notes;
};

TEST_F(Scrolling, WheelEventsScrollByLinesOrPointsWithinTheDocument) {
    // A mouse wheel notch scrolls a line (10 points); up moves towards the top.
    wheel(1, false);
    EXPECT_EQ(origin(), Point(1000, 1010));
    // Three notches down take 30 points off 1010.
    wheel(-3, false);
    EXPECT_EQ(origin(), Point(1000, 980));
    // An event without phases is a whole live scroll by itself, so each of the two notches gives a
    // start, one step and an end.
    EXPECT_EQ(notes, (std::vector<std::string>{"WillStartLiveScrollNotification", "DidLiveScrollNotification",
                                               "DidEndLiveScrollNotification", "WillStartLiveScrollNotification",
                                               "DidLiveScrollNotification", "DidEndLiveScrollNotification"}));
    // Precise deltas are points, divided by the magnification; a swipe to the left scrolls right.
    notes.clear();
    scroll->setMagnification(2, Point(1100, 1075));
    // Read after magnifying, which moves the origin too.
    Point before = origin();
    wheel(20, true, EventPhase::Began, EventPhase::None, -8);
    wheel(10, true, EventPhase::Changed);
    wheel(0, true, EventPhase::Ended);
    // At magnification 2 the -8 across becomes 4 points to the right, and 20 + 10 + 0 upwards
    // becomes 15.
    EXPECT_EQ(origin(), Point(before.x + 4, before.y + 15));
    // One live scroll for the whole gesture, momentum included.
    wheel(6, true, EventPhase::None, EventPhase::Began);
    wheel(0, true, EventPhase::None, EventPhase::Ended);
    // Two runs from start to end: Began, Changed and Ended give the first with three steps, and
    // the momentum pair gives the second with two. An event with a delta of zero still counts as a
    // step.
    EXPECT_EQ(notes, (std::vector<std::string>{"WillStartLiveScrollNotification", "DidLiveScrollNotification",
                                               "DidLiveScrollNotification", "DidLiveScrollNotification",
                                               "DidEndLiveScrollNotification", "WillStartLiveScrollNotification",
                                               "DidLiveScrollNotification", "DidLiveScrollNotification",
                                               "DidEndLiveScrollNotification"}))
        << "got " << notes.size();
    // Never past the document's edges.
    scroll->setMagnification(1);
    // Each event asks for 100 lines, or 1000 points, so the edge is reached within the first few
    // and the rest push against it.
    for (int i = 0; i < 500; ++i) wheel(100, false);
    // The highest origin is the document's height less the visible height.
    EXPECT_EQ(origin().y, 3000 - 300);
    // A positive dx scrolls to the left, so the limit here is 0 and not 3600.
    for (int i = 0; i < 500; ++i) wheel(0, false, EventPhase::None, EventPhase::None, 100);
    EXPECT_EQ(origin().x, 0);
}

TEST_F(Scrolling, FlippedDocumentsScrollTheSameWayOnScreen) {
    // This is a plain field, so setting it tells the scroll view nothing; the origin is set again
    // afterwards to start from a known place.
    doc->flipped = true;
    scroll->contentView()->scrollToPoint(Point(1000, 1000));
    // Flipped: y grows downwards, so scrolling up (towards the top) lowers the origin.
    wheel(2, false);
    EXPECT_EQ(origin(), Point(1000, 980));
}

TEST_F(Scrolling, MagnifyKeepsThePointUnderThePointerWithinLimits) {
    scroll->setAllowsMagnification(true);
    scroll->setMinMagnification(0.5);
    scroll->setMaxMagnification(4);
    // Off the centre, so that keeping the point is not the same as keeping the centre.
    const Point under = doc->convertPointFromView(Point(100, 60), nullptr);
    // The same place in the window as the point noted above, so the document point under it can be
    // compared before and after.
    Event e = Event::mouse(EventType::Magnify, Point(100, 60), window.get(), 0, 0);
    e.magnification = 1;  // twice the size
    app->postEvent(e);
    app->processEvents();
    EXPECT_DOUBLE_EQ(scroll->magnification(), 2);
    Point now = doc->convertPointFromView(Point(100, 60), nullptr);
    EXPECT_NEAR(now.x, under.x, 1e-9);
    EXPECT_NEAR(now.y, under.y, 1e-9);
    // Starting from 2, the repeated event would go well past 4; the result has to stop exactly at
    // the maximum.
    for (int i = 0; i < 5; ++i) {
        app->postEvent(e);
        app->processEvents();
    }
    EXPECT_DOUBLE_EQ(scroll->magnification(), 4);
    e.magnification = -0.9;
    // The same at the lower end: the shrinking stops at 0.5.
    for (int i = 0; i < 5; ++i) {
        app->postEvent(e);
        app->processEvents();
    }
    EXPECT_DOUBLE_EQ(scroll->magnification(), 0.5);
    // A scroll view that does not magnify leaves the gesture alone.
    scroll->setAllowsMagnification(false);
    e.magnification = 1;
    app->postEvent(e);
    app->processEvents();
    EXPECT_DOUBLE_EQ(scroll->magnification(), 0.5);
}

TEST_F(Scrolling, ScrollRectToVisibleMovesAsLittleAsNeeded) {
    // The answer tells whether anything moved. The visible part is x 1000 to 1400 and y 1000 to
    // 1300, which holds this rectangle whole.
    EXPECT_FALSE(doc->scrollRectToVisible(Rect(1100, 1100, 50, 50)));  // already shown
    // The right edge is at 1500, so the origin goes to 1500 - 400 = 1100; the height range is
    // already visible and y stays.
    EXPECT_TRUE(doc->scrollRectToVisible(Rect(1450, 1100, 50, 50)));
    EXPECT_EQ(origin(), Point(1100, 1000));  // its right edge at the clip's right edge
    EXPECT_TRUE(doc->scrollRectToVisible(Rect(900, 800, 10, 10)));
    // Both sides lie before the visible part, so the origin goes just to the rectangle's own
    // corner.
    EXPECT_EQ(origin(), Point(900, 800));
    EXPECT_TRUE(doc->scrollRectToVisible(Rect(3990, 2990, 50, 50)));  // partly outside the document
    // The rectangle ends at 4040 and 3040, but the origin stops at 4000 - 400 and 3000 - 300.
    EXPECT_EQ(origin(), Point(3600, 2700));
}

TEST_F(Scrolling, OverlayScrollersShowWhileScrollingAndFollowTheClipView) {
    scroll->setHasVerticalScroller(true);
    scroll->setHasHorizontalScroller(true);
    Scroller* v = scroll->verticalScroller();
    Scroller* h = scroll->horizontalScroller();
    ASSERT_TRUE(v && h);
    // Over the clip view's edges, taking no room from it.
    EXPECT_EQ(scroll->contentView()->frame(), Rect(0, 0, 400, 300));
    // Each scroller stops one thickness short of the bottom right corner, so the two never
    // overlap.
    EXPECT_EQ(v->frame(), Rect(400 - Scroller::Thickness, Scroller::Thickness, Scroller::Thickness, 300 - Scroller::Thickness));
    EXPECT_EQ(h->frame(), Rect(0, 0, 400 - Scroller::Thickness, Scroller::Thickness));
    EXPECT_FALSE(v->isShown());
    // The visible share of the document: 300 of 3000 here, and 400 of 4000 across.
    EXPECT_DOUBLE_EQ(v->knobProportion(), 0.1);
    EXPECT_DOUBLE_EQ(h->knobProportion(), 0.1);
    // The value is the origin's share of the range it can move in, 4000 - 400 = 3600, not of the
    // document's width.
    EXPECT_DOUBLE_EQ(h->doubleValue(), 1000.0 / 3600);
    // An unflipped origin counts from the bottom, so the distance from the top is 2700 - 1000 =
    // 1700. The wheel notch below raises the origin by 10 and the distance falls to 1690.
    EXPECT_DOUBLE_EQ(v->doubleValue(), 1700.0 / 2700);  // from the top of an unflipped document

    wheel(1, false);
    EXPECT_TRUE(v->isShown());
    EXPECT_TRUE(h->isShown());
    EXPECT_DOUBLE_EQ(v->doubleValue(), 1690.0 / 2700);
    {  // the knob is drawn over the content; the rest of the track is not
        auto img = window->snapshot();
        const Rect k = v->rectForKnob();
        const Point in = v->convertPointToView(Point(k.midX(), k.midY()), nullptr);
        // A spot on the bare track, 20 points above the knob, to compare with the knob's middle.
        const Point off = v->convertPointToView(Point(k.midX(), k.maxY() + 20), nullptr);
        // Bitmap rows count from the top and window points from the bottom, hence 300 minus y.
        const auto pin = img->bitmap().colorAt(int(in.x), int(300 - in.y));
        const auto poff = img->bitmap().colorAt(int(off.x), int(300 - off.y));
        // The knob has to be clearly darker than the content beside it, by more than 60 in the red
        // channel.
        EXPECT_LT(pin.r, poff.r - 60);
    }
    // Runs the event loop a little past the delay, so the hiding has happened by the time of the
    // checks.
    app->runFor(Scroller::HideDelay + 0.1);
    EXPECT_FALSE(v->isShown());
    EXPECT_FALSE(h->isShown());
    // Hidden, the edge belongs to the document again.
    scroll->contentView()->scrollToPoint(Point(1000, 1000));
    // Scrolling from code, as just above, does not bring the scrollers back, so the hit goes
    // through to the document.
    EXPECT_EQ(window->contentView()->hitTest(Point(395, 150)), doc);
    // Nothing to scroll: no knob, never shown.
    scroll->setMinMagnification(0.05);
    // At a tenth of its size the 4000 x 3000 document just fills the 400 x 300 clip view. The
    // minimum is lowered first so that 0.1 is within the limits.
    scroll->setMagnification(0.1);
    EXPECT_GE(v->knobProportion(), 1);
    wheel(1, false);
    EXPECT_FALSE(v->isShown());
    EXPECT_TRUE(v->rectForKnob().isEmpty());
}

TEST_F(Scrolling, DraggingTheKnobScrollsAndAClickBesideItPages) {
    scroll->setHasVerticalScroller(true);
    Scroller* v = scroll->verticalScroller();
    // An event without movement is enough to show them. It also posts live-scroll notifications,
    // which is why notes is cleared next.
    wheel(0, false);  // shows the scrollers
    notes.clear();
    ASSERT_TRUE(v->isShown());
    const Rect knob = v->rectForKnob();
    // How far the knob can move along its track; this distance stands for the whole scroll range
    // of 2700 points.
    const double travel = v->bounds().size.height - knob.size.height;
    const Point grab = v->convertPointToView(Point(knob.midX(), knob.midY()), nullptr);
    // The events below are only a knob drag if the press lands on the scroller, so the test stops
    // here otherwise.
    ASSERT_EQ(window->contentView()->hitTest(grab), v);
    const double before = origin().y;
    app->postEvent(Event::mouse(EventType::LeftMouseDown, grab, window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, Point(grab.x, grab.y - 10), window.get()));
    // Now 30 points off to the side: the drag goes on, and only the vertical distance from the
    // press counts, 26 points in all and not 10 + 26.
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, Point(grab.x + 30, grab.y - 26), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, Point(grab.x + 30, grab.y - 26), window.get()));
    app->processEvents();
    // Down the screen is towards the bottom of the document: smaller y.
    EXPECT_NEAR(origin().y, before - 26 / travel * 2700, 1e-6);
    EXPECT_EQ(origin().x, 1000);
    // The drag is one live scroll, however many events it takes.
    EXPECT_EQ(notes, (std::vector<std::string>{"WillStartLiveScrollNotification", "DidLiveScrollNotification",
                                               "DidLiveScrollNotification", "DidLiveScrollNotification",
                                               "DidEndLiveScrollNotification"}));
    EXPECT_TRUE(v->isShown());  // still, for a moment after the drag

    // A click below the knob scrolls a page down (the visible height less pageScroll).
    const Rect k = v->rectForKnob();
    const double y0 = origin().y;
    const Point below = v->convertPointToView(Point(k.midX(), k.minY() - 5), nullptr);
    app->postEvent(Event::mouse(EventType::LeftMouseDown, below, window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, below, window.get()));
    app->processEvents();
    EXPECT_DOUBLE_EQ(origin().y, y0 - (300 - scroll->pageScroll()));
    // Near the top of the track, far from the knob: the click still moves one page, not to the
    // place clicked, so the origin returns exactly to y0.
    const Point above = v->convertPointToView(Point(k.midX(), v->bounds().maxY() - 2), nullptr);
    app->postEvent(Event::mouse(EventType::LeftMouseDown, above, window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, above, window.get()));
    app->processEvents();
    EXPECT_DOUBLE_EQ(origin().y, y0);
}

TEST_F(Scrolling, AFlippedDocumentsScrollerCountsFromItsOrigin) {
    doc->flipped = true;
    scroll->setHasVerticalScroller(true);
    scroll->contentView()->scrollToPoint(Point(0, 270));
    // With a flipped document the origin already counts from the top: 270 of 2700, with nothing to
    // subtract.
    EXPECT_DOUBLE_EQ(scroll->verticalScroller()->doubleValue(), 0.1);
    scroll->scrollToScrollerValue(ScrollerOrientation::Vertical, 0.5);
    // The reverse of the reading above: half of the 2700 points of range.
    EXPECT_EQ(origin().y, 1350);
}

// Stands for a view that implements a menu action and decides for itself whether the action is
// available; deletes counts how often it was performed.
class Responding : public View {
public:
    using View::View;
    int deletes = 0;
    bool allowDelete = true;
    void deleteItem(Object*) { ++deletes; }
    const ActionTable& actionTable() const override {
        // Built on View's table, so the actions View answers stay available; being static, it is
        // made once for all instances.
        static const ActionTable t = ActionTable::of<Responding>(View::actionTable(), {{"delete:", &Responding::deleteItem}});
        return t;
    }
    bool validateUserInterfaceItem(const UserInterfaceItem& item) override {
        if (item.action() == Selector("delete:")) return allowDelete;
        // Only the view's own action is decided here; the rest keep View's answer.
        return View::validateUserInterfaceItem(item);
    }
    bool acceptsFirstResponder() const override { return true; }
};

struct Watcher : MenuDelegate {
    std::vector<std::string> calls;
    void menuNeedsUpdate(Menu&) override { calls.push_back("needsUpdate"); }
    void menuWillOpen(Menu&) override { calls.push_back("willOpen"); }
    void menuDidClose(Menu&) override { calls.push_back("didClose"); }
};

TEST_F(Scrolling, SecondaryClickOpensTheViewsMenuValidatedAlongTheChain) {
    auto* v = window->contentView()->addSubview(std::make_unique<Responding>(Rect(10, 10, 100, 100)));
    auto menu = std::make_shared<Menu>("Context");
    menu->addItem("Unknown", "noSuchAction:");
    menu->addItem("Delete", "delete:");
    Watcher watcher;
    menu->setDelegate(&watcher);
    v->setMenu(menu);
    // Makes the view the first responder, where the search for a target of "delete:" begins.
    ASSERT_TRUE(window->makeFirstResponder(v));
    std::vector<bool> enabledWhenShown;
    // Stands in for the user: it sees the menu as it would be shown and answers the index of the
    // chosen item, 1 for Delete.
    Menu::setPopUpHandler([&](Menu& m) {
        // Read inside the handler, because the enabled states that matter are those at the moment
        // the menu is shown.
        enabledWhenShown = {m.itemAt(0)->isEnabled(), m.itemAt(1)->isEnabled()};
        return 1L;
    });
    auto rightClick = [&] {
        app->postEvent(Event::mouse(EventType::RightMouseDown, Point(50, 50), window.get()));
        app->postEvent(Event::mouse(EventType::RightMouseUp, Point(50, 50), window.get()));
        app->processEvents();
    };
    rightClick();
    // The delegate hears of the opening before it is asked to update the items.
    EXPECT_EQ(watcher.calls, (std::vector<std::string>{"willOpen", "needsUpdate", "didClose"}));
    // No responder implements "noSuchAction:", so validation turns that item off without asking
    // the view.
    EXPECT_EQ(enabledWhenShown, (std::vector<bool>{false, true}));
    EXPECT_EQ(v->deletes, 1);
    // Chosen while disabled (validation answers no): nothing is performed.
    v->allowDelete = false;
    rightClick();
    // The handler still answers 1, so it is the disabled state that keeps deletes at 1.
    EXPECT_EQ(enabledWhenShown, (std::vector<bool>{false, false}));
    EXPECT_EQ(v->deletes, 1);
    // Outside the view there is no menu.
    watcher.calls.clear();
    // The view covers 10 to 110 both ways, and this point lies well outside it.
    app->postEvent(Event::mouse(EventType::RightMouseDown, Point(300, 250), window.get()));
    app->processEvents();
    EXPECT_TRUE(watcher.calls.empty());
    // The handler is global and refers to enabledWhenShown, which ends with this test.
    Menu::setPopUpHandler(nullptr);
}

}  // namespace
