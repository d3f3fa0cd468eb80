/*
 * Checks the rulers of a scroll view: their units, the spacing and position of their marks, their
 * layout, their drawing and the mouse handling they share with a client view. The fixture places a
 * document much larger than the visible area in a 400 by 300 scroll view and shows both rulers.
 * Scrolling and magnification of that view then change what the rulers report. Three kinds of
 * coordinates meet here: document points, locations along a ruler, and window points whose y grows
 * upwards. Tests of drawing turn ruler points into window points and read pixels from a snapshot,
 * and tests of clicks post events at such points and then run the queue.
 */
#include <cmath>

#include "ScrollViewTestSupport.h"
#include <cairo.h>

#include "draw/Image.h"
#include "kit/Event.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

class Rulers : public kittest::ScrollViewTest {
protected:
    void SetUp() override {
        ScrollViewTest::SetUp();
        // The limits are widened so that the magnifications used below, from 0.25 to 64, are not
        // clamped.
        scroll->setMinMagnification(0.01);
        scroll->setMaxMagnification(100);
        doc = static_cast<Doc*>(scroll->contentView()->addSubview(std::make_unique<Doc>(Rect(0, 0, 5000, 5000))));
        scroll->setHasHorizontalRuler(true);
        scroll->setHasVerticalRuler(true);
        scroll->setRulersVisible(true);
        h = scroll->horizontalRulerView();
        v = scroll->verticalRulerView();
    }
    // The labelled marks of a ruler in a span of its locations.
    static std::vector<std::pair<double, std::string>> labels(RulerView* r, double from, double to) {
        std::vector<std::pair<double, std::string>> out;
        // Level 0 marks are the ones that carry a label; higher levels are the shorter marks
        // between them.
        for (auto& m : r->hashMarksInRange(from, to))
            if (m.level == 0) out.emplace_back(m.location, m.label);
        return out;
    }
    RulerView* h = nullptr;
    RulerView* v = nullptr;
};

using Labels = std::vector<std::pair<double, std::string>>;

TEST(RulerUnits, BuiltInAndRegisteredUnits) {
    struct Case {
        const char* name;
        const char* abbreviation;
        // Size of one unit in points, at 72 points to the inch: a centimeter is 72 / 2.54, about
        // 28.35.
        double points;
    } cases[] = {{"Points", "pt", 1}, {"Inches", "in", 72}, {"Centimeters", "cm", 72 / 2.54}, {"Picas", "pc", 12}};
    for (auto& c : cases) {
        const RulerUnit* u = RulerView::unitNamed(c.name);
        ASSERT_NE(u, nullptr) << c.name;
        EXPECT_EQ(u->abbreviation, c.abbreviation);
        EXPECT_NEAR(u->unitToPoints, c.points, 1e-9);
        EXPECT_FALSE(u->stepUpCycle.empty());
        EXPECT_FALSE(u->stepDownCycle.empty());
    }
    RulerView::registerUnit("Furlongs", "fur", 10, {5.0}, {0.5, 0.2});
    const RulerUnit* f = RulerView::unitNamed("Furlongs");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->abbreviation, "fur");
    EXPECT_EQ(f->stepDownCycle, (std::vector<double>{0.5, 0.2}));
    // Cycles that would never end a step loop are replaced; a bad size is refused.
    RulerView::registerUnit("Loops", "lp", 5, {1.0, 0.5}, {1.0, 2.0});
    ASSERT_NE(RulerView::unitNamed("Loops"), nullptr);
    for (double s : RulerView::unitNamed("Loops")->stepUpCycle) EXPECT_GT(s, 1);
    for (double s : RulerView::unitNamed("Loops")->stepDownCycle) EXPECT_LT(s, 1);
    // A unit of zero points would put all marks in one place, so the name stays unknown.
    RulerView::registerUnit("Nothing", "no", 0, {2.0}, {0.5});
    EXPECT_EQ(RulerView::unitNamed("Nothing"), nullptr);
}

TEST_F(Rulers, UnknownUnitsKeepTheCurrentOnes) {
    ASSERT_TRUE(h->setMeasurementUnits("Centimeters"));
    // A failed call returns false and leaves the ruler as it was, so a caller can try a name
    // without saving the old one.
    EXPECT_FALSE(h->setMeasurementUnits("Cubits"));
    EXPECT_EQ(h->measurementUnits(), "Centimeters");
}

TEST_F(Rulers, HashMarkSpacingFollowsUnitsAndMagnification) {
    struct Case {
        const char* units;
        double magnification;
        // Expected spacing in units. For inches at 1x, labels are 72 points apart and marks 0.125
        // * 72 = 9; halving again would give 4.5, below 5. For centimeters, a label step of 2
        // gives about 56.7 points, and 2 * 0.5 * 0.2 = 0.2 gives marks about 5.7 apart. For points
        // at 2x, 10 units cover just 20, so labels go to 100, and five halvings give 3.125 units,
        // or 6.25 on screen.
        double labelUnits, markUnits;
    } cases[] = {
        {"Inches", 1, 1, 0.125},              // 72 pt per inch: halves while marks stay 5 pt apart
        {"Inches", 0.25, 4, 0.5},             // labels step up (x2, x2) until 40 pt apart
        {"Inches", 2, 0.5, 0.0625},           // labels subdivide while they stay apart
        {"Inches", 64, 1.0 / 64, 1.0 / 512},  // the deepest zoom still gives readable spacing
        {"Centimeters", 1, 2, 0.2},           // the down cycle alternates 0.5, 0.2
        {"Points", 2, 100, 3.125},            // up by tens, then halves
        {"Picas", 1, 10, 0.625},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.units) + " at " + std::to_string(c.magnification));
        ASSERT_TRUE(h->setMeasurementUnits(c.units));
        scroll->setMagnification(c.magnification);
        EXPECT_NEAR(h->clientScale(), c.magnification, 1e-9);
        EXPECT_NEAR(h->labelSpacingInUnits(), c.labelUnits, 1e-12);
        EXPECT_NEAR(h->markSpacingInUnits(), c.markUnits, 1e-12);
        const double pointsPerUnit = RulerView::unitNamed(c.units)->unitToPoints;
        // These two checks test the table itself: each expected spacing, turned into distance on
        // screen, must respect the ruler's minimum.
        EXPECT_GE(c.labelUnits * pointsPerUnit * c.magnification, RulerView::MinimumLabelDistance);
        EXPECT_GE(c.markUnits * pointsPerUnit * c.magnification, RulerView::MinimumMarkDistance);
    }
}

TEST_F(Rulers, MarksAndLabelsSitAtTheirClientCoordinates) {
    ASSERT_TRUE(h->setMeasurementUnits("Inches"));
    EXPECT_EQ(labels(h, 0, 200), (Labels{{0, "0"}, {72, "1"}, {144, "2"}}));
    // Every eighth of an inch has a mark; halves are longer than quarters.
    auto marks = h->hashMarksInRange(0, 72);
    // Eight intervals have nine marks, since both ends of the range are included.
    ASSERT_EQ(marks.size(), 9u);
    // Index 4 is the half inch, index 2 a quarter and index 1 an eighth, at 72 / 8 = 9.
    EXPECT_EQ(marks[4].level, 1);
    EXPECT_EQ(marks[2].level, 2);
    EXPECT_EQ(marks[1].level, 3);
    EXPECT_DOUBLE_EQ(marks[1].location, 9);

    // The offset moves the zero mark, not the range asked for: label n sits at 36 + 72 * n, so -1
    // falls at -36, and -2 at -108 is outside the second range.
    h->setOriginOffset(36);
    EXPECT_EQ(labels(h, 0, 200), (Labels{{36, "0"}, {108, "1"}, {180, "2"}}));
    EXPECT_EQ(labels(h, -80, 0), (Labels{{-36, "-1"}}));
    h->setOriginOffset(0);

    // Subdivided labels carry their decimals.
    scroll->setMagnification(2, Point(0, 0));
    // At 2x an inch takes 144 along the ruler, so 72 is the half inch.
    EXPECT_EQ(labels(h, 0, 150), (Labels{{0, "0"}, {72, "0.5"}, {144, "1"}}));
}

TEST_F(Rulers, RulersFollowScrollingAndMagnification) {
    ASSERT_TRUE(h->setMeasurementUnits("Inches"));
    ASSERT_TRUE(v->setMeasurementUnits("Inches"));
    window->makeKeyAndOrderFront();
    // Drawing once clears the dirty state, so a ruler that needs display later does so because of
    // the scroll.
    window->displayIfNeeded();
    EXPECT_FALSE(h->needsDisplay());
    EXPECT_FALSE(v->needsDisplay());

    scroll->contentView()->scrollToPoint(Point(100, 50));
    EXPECT_TRUE(h->needsDisplay());
    EXPECT_TRUE(v->needsDisplay());
    // Locations count from the visible edge. After scrolling by 100, inch 2 is at 144 - 100 = 44,
    // while inch 1 at -28 is out of range. The vertical ruler is shifted by 50, which puts inch 1
    // at 22.
    EXPECT_EQ(labels(h, 0, 200), (Labels{{44, "2"}, {116, "3"}, {188, "4"}}));
    EXPECT_EQ(labels(v, 0, 100), (Labels{{22, "1"}, {94, "2"}}));
    window->displayIfNeeded();

    scroll->setMagnification(4, Point(100, 50));
    EXPECT_TRUE(h->needsDisplay());
    // The difference of two locations leaves out the scroll position and shows the scale alone: 72
    // points * 4 = 288.
    EXPECT_NEAR(h->locationForClientCoordinate(172) - h->locationForClientCoordinate(100), 288, 1e-9);
    // The two conversions must undo each other, also with a scrolled and magnified document.
    EXPECT_NEAR(h->clientCoordinateForLocation(h->locationForClientCoordinate(333)), 333, 1e-9);
}

TEST_F(Rulers, VerticalRulerOfAFlippedDocumentCountsDownwards) {
    EXPECT_TRUE(h->isFlipped());  // horizontal rulers always are
    EXPECT_FALSE(v->isFlipped());
    doc->flipped = true;
    // The vertical ruler takes on the document's new direction when the scroll view lays itself
    // out again.
    scroll->tile();
    EXPECT_TRUE(v->isFlipped());
    ASSERT_TRUE(v->setMeasurementUnits("Inches"));
    // The document's top is the ruler's y = 0; values grow downwards with it.
    EXPECT_EQ(labels(v, 0, 150), (Labels{{0, "0"}, {72, "1"}, {144, "2"}}));
    // In window coordinates y grows upwards from the bottom of the 300 high view. The ruler's top
    // lies below the horizontal ruler, 31 thick, and the point is another 72 down, at 197.
    EXPECT_EQ(v->convertPointToView(Point(0, 72), nullptr).y, 300 - 31 - 72);
}

TEST_F(Rulers, RulersTileBesideTheClipView) {
    const double t = 16 + 15;  // rule and markers
    EXPECT_EQ(h->requiredThickness(), t);
    // Both rulers take 31 from the clip view, which leaves 369 by 269.
    EXPECT_EQ(scroll->contentView()->frame(), Rect(t, 0, 400 - t, 300 - t));
    EXPECT_EQ(h->frame(), Rect(t, 300 - t, 400 - t, t));
    EXPECT_EQ(v->frame(), Rect(0, 0, t, 300 - t));

    h->setReservedThicknessForAccessoryView(20);
    // The ruler takes ownership on the next line. The plain pointer is kept to read the frame and
    // is not used after the accessory view is taken off.
    auto* acc = new View(Rect(0, 0, 10, 10));
    h->setAccessoryView(std::unique_ptr<View>(acc));
    EXPECT_EQ(h->frame(), Rect(t, 300 - t - 20, 400 - t, t + 20));
    EXPECT_EQ(scroll->contentView()->frame(), Rect(t, 0, 400 - t, 300 - t - 20));
    EXPECT_EQ(acc->frame(), Rect(0, 0, 400 - t, 20));  // the outer part: the top of the flipped ruler
    // Counted from the outer edge: 20 for the accessory view and 15 for the markers. The rule's 16
    // lie beyond the baseline, towards the content.
    EXPECT_EQ(h->baselineLocation(), 20 + 15);
    h->setAccessoryView(nullptr);
    h->setReservedThicknessForAccessoryView(0);

    scroll->setHasVerticalRuler(false);
    // The ruler object stays and is merely hidden, so v can still be asked; the clip view and the
    // other ruler take over its space.
    EXPECT_TRUE(v->isHidden());
    EXPECT_EQ(scroll->contentView()->frame(), Rect(0, 0, 400, 300 - t));
    EXPECT_EQ(h->frame(), Rect(0, 300 - t, 400, t));

    scroll->setRulersVisible(false);
    EXPECT_TRUE(h->isHidden());
    EXPECT_EQ(scroll->contentView()->frame(), Rect(0, 0, 400, 300));

    // The scroll view keeps its layout when it is resized.
    scroll->setRulersVisible(true);
    scroll->setHasVerticalRuler(true);
    scroll->setFrame(Rect(0, 0, 300, 200));
    // The content is now 269 by 169, so y = 190 below falls in the horizontal ruler and y = 100 in
    // the document.
    EXPECT_EQ(scroll->contentView()->frame(), Rect(t, 0, 300 - t, 200 - t));
    // A hit in the ruler reaches the ruler, not the document.
    EXPECT_EQ(window->contentView()->hitTest(Point(100, 190)), h);
    EXPECT_EQ(window->contentView()->hitTest(Point(100, 100)), doc);
}

TEST_F(Rulers, RulerLinesMoveAndDraw) {
    ASSERT_TRUE(h->setMeasurementUnits("Inches"));
    window->makeKeyAndOrderFront();
    window->displayIfNeeded();

    // A location of -1 stands for no line: moving from it adds a line, and moving to it takes the
    // line away.
    h->moveRulerlineFromLocation(-1, 50);
    EXPECT_EQ(h->rulerlineLocations(), std::vector<double>{50});
    ASSERT_TRUE(h->needsDisplay());
    // Just a narrow strip around the line may be marked dirty, so tracking the mouse does not
    // repaint the whole ruler.
    for (const Rect& r : h->dirtyRects()) EXPECT_TRUE(r.minX() <= 50 && r.maxX() >= 50 && r.size.width <= 4);

    // A ruler line crosses the ruler's whole thickness; the plain ruler is light there.
    auto at = [&](double rx, double ry) {
        // A new snapshot is taken on each call, so a pixel shows the state after the latest move.
        auto img = window->snapshot();
        Point w = h->convertPointToView(Point(rx, ry), nullptr);
        // The image counts its rows from the top and the window from the bottom, so y is turned
        // over within the height of 300; the 1 is there because rows start at 0.
        return img->bitmap().colorAt(int(w.x), int(300 - w.y - 1));
    };
    EXPECT_LT(at(50, 25).r, 60);
    h->moveRulerlineFromLocation(50, 60);
    EXPECT_EQ(h->rulerlineLocations(), std::vector<double>{60});
    // The old place must be light again, or moving the line would leave a trail.
    EXPECT_GT(at(50, 25).r, 200);
    EXPECT_LT(at(60, 25).r, 60);
    h->moveRulerlineFromLocation(60, -1);
    EXPECT_TRUE(h->rulerlineLocations().empty());
    EXPECT_GT(at(60, 25).r, 200);
}

TEST_F(Rulers, HashMarksAreDrawnWhereTheyAre) {
    ASSERT_TRUE(h->setMeasurementUnits("Inches"));
    window->makeKeyAndOrderFront();
    auto pixel = [&](double rx, double ry) {
        auto img = window->snapshot();
        Point w = h->convertPointToView(Point(rx, ry), nullptr);
        return img->bitmap().colorAt(int(w.x), int(300 - w.y - 1));
    };
    // Marks rise from the ruler's bottom edge, beside the content (the ruler is flipped).
    const double nearContent = h->bounds().maxY() - 3;
    // The inch mark at 72 is drawn; between marks the ruler is light.
    EXPECT_LT(pixel(72, nearContent).r, 150);
    // Marks are 9 apart here, so 76 lies between those at 72 and 81.
    EXPECT_GT(pixel(76, nearContent).r, 200);
    EXPECT_GT(pixel(72, 5).r, 200);  // the marker area above the rule is empty
    // At 4x the inch mark moves to 288 and a quarter-inch mark appears at 72.
    scroll->setMagnification(4, Point(0, 0));
    // The clip view's origin is in document points, so it is multiplied by 4 to become a distance
    // along the ruler. Taking it off keeps the check right wherever magnifying left the document.
    EXPECT_LT(pixel(288 - scroll->contentView()->bounds().origin.x * 4, nearContent).r, 150);
    EXPECT_LT(pixel(72 - scroll->contentView()->bounds().origin.x * 4, nearContent).r, 150);
}

class Client : public View, public RulerClient {
public:
    using View::View;
    // While true, the client keeps the click for itself; when false, the ruler goes on to
    // rulerViewHandleMouseDown.
    bool usurp = true;
    // The callbacks in the order they came, so a test can compare the whole sequence.
    std::vector<std::string> calls;
    bool rulerViewUsurpMouseDown(RulerView& r, const Event&) override {
        calls.push_back(std::string("usurp ") + (r.orientation() == RulerOrientation::Horizontal ? "h" : "v"));
        return usurp;
    }
    void rulerViewHandleMouseDown(RulerView&, const Event&) override { calls.push_back("handle"); }
    double rulerViewWillMoveMarker(RulerView&, RulerMarker&, double location) override {
        calls.push_back("willMove");
        // The returned value replaces the proposed location: 95 / 10 = 9.5 rounds away from zero
        // to 10, which gives 100.
        return std::round(location / 10) * 10;  // snaps to tens
    }
    void rulerViewDidMoveMarker(RulerView&, RulerMarker&) override { calls.push_back("didMove"); }
    // Agrees to every removal and leaves no entry in calls.
    bool rulerViewShouldRemoveMarker(RulerView&, RulerMarker&) override { return true; }
    void rulerViewDidRemoveMarker(RulerView&, RulerMarker&) override { calls.push_back("didRemove"); }
};

// Makes an opaque 8 by 8 image of one gray for use as a marker. The context is destroyed before
// the image is made from the surface, and a failed conversion gives a null pointer.
std::shared_ptr<const draw::Image> square(double gray) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, gray, gray, gray);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto img = draw::Image::fromCairoSurface(s);
    cairo_surface_destroy(s);
    return img ? *img : nullptr;
}

TEST_F(Rulers, ClicksGoToTheClientUnlessAMarkerTakesThem) {
    auto* client = doc->addSubview(std::make_unique<Client>(Rect(0, 0, 5000, 5000)));
    h->setClientView(client);
    v->setClientView(client);
    window->makeKeyAndOrderFront();
    auto click = [&](RulerView* r, Point inRuler) {
        Point w = r->convertPointToView(inRuler, nullptr);
        app->postEvent(Event::mouse(EventType::LeftMouseDown, w, window.get()));
        // The release is queued together with the press, so code that follows the mouse after the
        // press finds its end.
        app->postEvent(Event::mouse(EventType::LeftMouseUp, w, window.get()));
        app->processEvents();
    };
    click(h, Point(100, 25));
    click(v, Point(20, 100));
    client->usurp = false;
    click(h, Point(100, 25));
    // The first two clicks stop at the usurping client, one for each ruler. The third is declined,
    // so the same click is offered again as handle.
    EXPECT_EQ(client->calls, (std::vector<std::string>{"usurp h", "usurp v", "usurp h", "handle"}));

    // A marker sits in the marker area with its origin point on the baseline.
    client->calls.clear();
    auto marker = std::make_shared<RulerMarker>(h, 72, square(0), Point(4, 0));
    h->addMarker(marker);
    // The origin point (4, 0) is the middle of the image's bottom edge. At location 72 the image
    // therefore starts at 72 - 4 = 68 and stands on the baseline with its full height of 8 above
    // it.
    EXPECT_EQ(marker->imageRectInRuler(), Rect(68, h->baselineLocation() - 8, 8, 8));
    auto img = window->snapshot();
    Point at = h->convertPointToView(Point(72, h->baselineLocation() - 4), nullptr);
    EXPECT_LT(img->bitmap().colorAt(int(at.x), int(300 - at.y)).r, 40);

    // Dragging it moves it (the client snaps the location) without a click reaching the client.
    const Point grab = h->convertPointToView(Point(72, h->baselineLocation() - 4), nullptr);
    app->postEvent(Event::mouse(EventType::LeftMouseDown, grab, window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, Point(grab.x + 9, grab.y), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, Point(grab.x + 23, grab.y), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, Point(grab.x + 23, grab.y), window.get()));
    app->processEvents();
    EXPECT_EQ(marker->markerLocation(), 100);  // 72 + 23, to the nearest ten
    // No usurp or handle appears, since the marker took the press. The client is asked about each
    // proposed location and told once, at the end, that the marker has moved.
    EXPECT_EQ(client->calls, (std::vector<std::string>{"willMove", "willMove", "willMove", "didMove"}));

    // Dragged off the ruler, a marker the client lets go is removed.
    client->calls.clear();
    // The marker has to be grabbed at 100, where the snapping left it.
    const Point grab2 = h->convertPointToView(Point(100, h->baselineLocation() - 4), nullptr);
    app->postEvent(Event::mouse(EventType::LeftMouseDown, grab2, window.get()));
    // At y = 150 the pointer is far below the ruler, which ends at 269 in the window.
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, Point(grab2.x, 150), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, Point(grab2.x, 150), window.get()));
    app->processEvents();
    EXPECT_TRUE(h->markers().empty());
    // The marker outlives its removal through the test's own shared pointer, and it no longer
    // refers to the ruler.
    EXPECT_EQ(marker->ruler(), nullptr);
    EXPECT_EQ(client->calls.back(), "didRemove");

    // A removed marker can be added again, and setting an empty list takes it off once more.
    h->addMarker(marker);
    h->setMarkers({});
    EXPECT_TRUE(h->markers().empty());
}

}  // namespace
