// The selection's handles in the overlay: which graphics show which knobs
// for the current tool, the rotation knob and its hit test, the smart
// guides shown by the overlay, and the connection-target feedback layers.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/OverlayView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "draw/Targets.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Layer.h"
#include "kit/Window.h"

namespace {

using canvashost::ToolCanvasHostTest;

// Sets up two 50 by 40 boxes on the tool canvas and checks the overlay in two ways. Handles are
// drawn straight into an offscreen bitmap, whose pixels are then probed at known canvas points.
// Connection feedback is read from the overlay's layer tree instead, by layer count, colour, width
// and animation. The selection, the current tool and the highlight mode are shared state that both
// ways depend on, so a test sets them before it draws or animates.
class OverlayHandles : public ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        // A stored layout animation preference would carry over from outside the test, so it is
        // dropped before anything is laid out.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(LayoutAnimationTypePreferenceKey);
        // At zoom 1 the canvas agrees with the knob scale of 1 that the drawing and hit test calls
        // below pass.
        gv->setZoom(1);
        box = canvashost::addBox(canvas, 60, 60, "Box");
        other = canvashost::addBox(canvas, 160, 60);
        overlay = gv->overlayView();
        // A fatal failure here in SetUp keeps the test body from running, so the tests use the
        // overlay without checking it again.
        ASSERT_NE(overlay, nullptr);
        // Flushes the drawing caused by the setup, so that later counts and repaint rectangles
        // come from the test's own steps.
        window()->displayIfNeeded();
    }
    ZDSelection& selection() { return *gv->selection(); }
    void select(std::vector<std::shared_ptr<Graphic>> graphics) {
        selection().clearAndSelectGraphics(graphics);
    }
    // The handles drawn at 100 % into a bitmap in canvas coordinates.
    std::unique_ptr<draw::BitmapTarget> drawHandles(const Graphic* target = nullptr) {
        // Only the handles are drawn here, never the graphics themselves, so ink at a box's corner
        // means a knob and not the box's own outline. The bitmap is flipped so that y grows
        // downwards as on the canvas, and a canvas point can be probed unchanged. At 300 by 200 it
        // covers every graphic the drawing tests place. The result is null if the bitmap can't be
        // made.
        draw::BitmapOptions options;
        options.flipped = true;
        auto bitmap = draw::BitmapTarget::create({300, 200}, options);
        EXPECT_TRUE(bitmap.ok());
        if (!bitmap.ok()) return nullptr;
        overlay->drawHandlesForSelectedGraphics(bitmap.value()->context(), selection().selectedGraphics(), target, nullptr,
                                                &selection(), 1);
        return std::move(bitmap.value());
    }
    // Relies on the bitmap being transparent wherever nothing was drawn; even a faint antialiased
    // edge counts as ink.
    static bool inked(const draw::BitmapTarget& b, draw::Point p) { return b.colorAtPoint(p).a > 0; }
    // The assertions return from this helper only. A missing tool marks the test as failed, but
    // the caller's next lines still run with the former tool.
    void useTool(const std::string& label) {
        ZDModeController* mc = modes();
        ASSERT_NE(mc, nullptr);
        ZDTool* tool = mc->toolWithLabel(label);
        ASSERT_NE(tool, nullptr) << label;
        mc->setCurrentTool(tool);
    }
    OverlayView* overlay = nullptr;
    std::shared_ptr<Graphic> box, other;
};

// Three probes tell the knob sets apart. With both boxes selected the frame runs from 60,60 to
// 210,100, so the box's corner and the other's far corner are both frame corners. The box's right
// middle, 110,80, lies inside that frame, where the frame has no knob.
TEST_F(OverlayHandles, WhichKnobsShowForTheSelection) {
    // box 60,60 50x40; other 160,60 50x40.
    const draw::Point boxCorner{60, 60}, boxRightMiddle{110, 80}, otherCorner{210, 100};
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool boxCornerKnob, boxInnerKnob, otherCornerKnob, rotationKnob;
    } cases[] = {
        {"one shape: its knobs and the rotation knob", [&] { select({box}); }, true, true, false, true},
        {"locked: grey knobs, no rotation knob",
         [&] {
             box->setIsLocked(true, nullptr);
             select({box});
         },
         true, true, false, false},
        {"two shapes: the frame's knobs only",
         [&] { select({box, other}); }, true, false, true, false},
        {"nothing selected", [&] { select({}); }, false, false, false, false},
    };
    for (const auto& c : cases) {
        // The locked case leaves the box locked, so the lock is cleared before each case arranges
        // its own state.
        box->setIsLocked(false, nullptr);
        c.arrange();
        auto b = drawHandles();
        ASSERT_TRUE(b);
        EXPECT_EQ(inked(*b, boxCorner), c.boxCornerKnob) << c.name;
        EXPECT_EQ(inked(*b, boxRightMiddle), c.boxInnerKnob) << c.name;
        EXPECT_EQ(inked(*b, otherCorner), c.otherCornerKnob) << c.name;
        // The centre is worked out from the box whether or not its knob is drawn, and the
        // dereference needs a value in the locked case too.
        EXPECT_EQ(inked(*b, *OverlayView::rotationKnobCenter(*box, 1)), c.rotationKnob) << c.name;
    }
    // The locked graphic's knobs are grey, the others' in the selection colour.
    box->setIsLocked(true, nullptr);
    select({box});
    auto locked = drawHandles();
    const draw::Rgba8 grey = locked->colorAtPoint(boxCorner);
    // Equal red, green and blue make a grey of whatever lightness, so the check doesn't depend on
    // the exact shade.
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    box->setIsLocked(false, nullptr);
    auto unlocked = drawHandles();
    const draw::Rgba8 blue = unlocked->colorAtPoint(boxCorner);
    EXPECT_GT(blue.b, blue.r);
}

TEST_F(OverlayHandles, EditingTextHidesTheHandlesOfTheOneSelectedGraphic) {
    select({box});
    ASSERT_NE(gv->startEditingText(box->textArea()), nullptr);
    // Selected again once the editor is open, so that missing handles are due to the editing and
    // not to an empty selection.
    select({box});
    auto b = drawHandles();
    EXPECT_FALSE(inked(*b, {60, 60}));
    EXPECT_EQ(overlay->rotationKnobGraphic(), nullptr);
    gv->endEditing();
    EXPECT_EQ(overlay->rotationKnobGraphic(), box.get());
}

TEST_F(OverlayHandles, TheLinesEndKnobsAndThePointEditor) {
    // The first point is the tail and the last the head, which is why 40,150 and 240,150 are
    // probed.
    auto line = LineGraphic::lineWithPoints({{40, 150}, {140, 170}, {240, 150}});
    canvas->addGraphic(line, nullptr);
    select({line});
    auto b = drawHandles();
    EXPECT_TRUE(inked(*b, {40, 150})) << "tail knob";
    EXPECT_TRUE(inked(*b, {240, 150})) << "head knob";
    EXPECT_FALSE(OverlayView::rotationKnobCenter(*line, 1)) << "a line has no rotation knob";
    EXPECT_FALSE(overlay->isPointEditing());
    useTool("Point Editor");
    EXPECT_TRUE(overlay->isPointEditing());
    select({box});
    EXPECT_EQ(overlay->rotationKnobGraphic(), nullptr) << "point editing shows no rotation knob";
    auto pointEditing = drawHandles();
    EXPECT_TRUE(inked(*pointEditing, {60, 60})) << "the one selected graphic keeps its knobs";
    // The centre can still be computed while points are edited; only the drawing leaves the knob
    // out.
    EXPECT_FALSE(inked(*pointEditing, *OverlayView::rotationKnobCenter(*box, 1)));
}

TEST_F(OverlayHandles, ThePointEditorShowsAShapesPointHandlesOnlySelectedOnesFilled) {
    // box 60,60 50x40: its corners are outline points, its side middles resize knobs only.
    useTool("Point Editor");
    select({box});
    auto b = drawHandles();
    // The corners are at 60 and 60 + 50 across, 60 and 60 + 40 down. The side middles below lie
    // halfway between them, for example 85 = 60 + 50 / 2.
    for (draw::Point corner : {draw::Point{60, 60}, {110, 60}, {110, 100}, {60, 100}})
        EXPECT_TRUE(inked(*b, corner)) << corner.x << "," << corner.y;
    for (draw::Point side : {draw::Point{85, 60}, {110, 80}, {85, 100}, {60, 80}})
        EXPECT_FALSE(inked(*b, side)) << "no resize knob at " << side.x << "," << side.y;
    // An unselected point is hollow (white inside), a selected one filled.
    auto knob = static_cast<ShapedGraphic&>(*box).bezierKnobUnderPoint({60, 60}, 1);
    ASSERT_TRUE(knob);
    const draw::Rgba8 hollow = b->colorAtPoint({60, 60});
    EXPECT_EQ(hollow.r, 255);
    EXPECT_EQ(hollow.b, 255);
    // A knob is named by its number together with its type, both taken from the hit at the corner,
    // so the selection refers to the very point probed before and after.
    const ZDKnobRef ref{knob->knobNumber, knob->knobType};
    selection().setSelectedKnob(ref);
    auto filled = drawHandles();
    const draw::Rgba8 blue = filled->colorAtPoint({60, 60});
    EXPECT_GT(blue.b, blue.r);
}

TEST_F(OverlayHandles, TheTargetLineShowsItsHandles) {
    auto line = LineGraphic::lineWithPoints({{40, 150}, {240, 150}});
    canvas->addGraphic(line, nullptr);
    select({box});
    // The line is handed over as the target while only the box is selected, so its end knobs can't
    // come from the selection.
    auto b = drawHandles(line.get());
    EXPECT_TRUE(inked(*b, {40, 150}));
    EXPECT_TRUE(inked(*b, {240, 150}));
}

TEST_F(OverlayHandles, TheRotationKnobHitTest) {
    const draw::Point c = OverlayView::rotationKnobCenter(*box, 1).value();
    // The knob sits above the middle of the top side: 60 + 50 / 2 = 85 across, and its distance up
    // from the top at 60.
    EXPECT_DOUBLE_EQ(c.x, 85);
    EXPECT_DOUBLE_EQ(c.y, 60 - OverlayView::RotationKnobDistance);
    struct Case {
        const char* name;
        draw::Point p;
        double knobScale;
        bool hit;
    } cases[] = {
        {"centre", c, 1, true},
        {"at the radius", {c.x + OverlayView::RotationKnobRadius, c.y}, 1, true},
        {"beyond the slop", {c.x + OverlayView::RotationKnobRadius + 2, c.y}, 1, false},
        {"the top knob", {85, 60}, 1, false},
        {"at 400 % the knob is a quarter as far",
         {85, 60 - OverlayView::RotationKnobDistance / 4}, 0.25, true},
    };
    for (const auto& k : cases) EXPECT_EQ(OverlayView::rotationKnobHit(*box, k.p, k.knobScale), k.hit) << k.name;
    // Turned a quarter, the knob lies beside the graphic.
    box->setRotation(90, nullptr);
    const draw::Point turned = OverlayView::rotationKnobCenter(*box, 1).value();
    // The box turns about its centre, 85,80. The knob, formerly 20 (half the height) plus its
    // distance above that centre, now lies as far to one side at the same height. The absolute
    // value accepts either side, and the tolerance absorbs rounding in the rotation.
    EXPECT_NEAR(turned.y, 80, 1e-6);
    EXPECT_NEAR(std::fabs(turned.x - 85), 20 + OverlayView::RotationKnobDistance, 1e-6);
    EXPECT_TRUE(OverlayView::rotationKnobHit(*box, turned, 1));
    // Locked graphics and lines have none.
    box->setIsLocked(true, nullptr);
    // The same point hit just before, so only the lock can make it miss.
    EXPECT_FALSE(OverlayView::rotationKnobHit(*box, turned, 1));
    // A line's knobs are its points: two, three or more, never the eight resize knobs.
    for (const auto& points : std::vector<std::vector<draw::Point>>{
             {{0, 0}, {50, 0}}, {{0, 0}, {25, 10}, {50, 0}}, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}}}) {
        // The longest line has nine points, more than the eight resize knobs, so a point's index
        // can't be mistaken for a resize knob's at any count.
        auto line = LineGraphic::lineWithPoints(points);
        EXPECT_FALSE(OverlayView::rotationKnobCenter(*line, 1)) << points.size() << " points";
        for (const auto& p : points) EXPECT_FALSE(OverlayView::rotationKnobHit(*line, p, 1)) << points.size() << " points";
    }
}

TEST_F(OverlayHandles, SmartGuidesAreShownByTheOverlay) {
    ZDGuideArray guides{std::make_shared<ZDRotationGuide>(box.get(), box->bounds())};
    gv->directEditing().showActiveGuides(guides);
    ASSERT_EQ(overlay->guides().size(), 1u);
    // Compares pointers: the overlay must show the very guide that was handed in, not an equal
    // one.
    EXPECT_EQ(overlay->guides().front(), guides.front());
    // Read after the guides are set and before the window displays, so a canvas redraw caused by
    // showing them would raise the count.
    const std::size_t passes = gv->drawingPasses();
    window()->displayIfNeeded();
    EXPECT_EQ(gv->drawingPasses(), passes) << "guides never redraw the canvas";
    gv->directEditing().removeActiveGuides();
    EXPECT_TRUE(overlay->guides().empty());
}

TEST_F(OverlayHandles, ASelectionChangeRepaintsTheOldAndNewHandlesInTheOverlay) {
    select({box});
    // Displaying between the two selections uses up the first one's repaint, so the rectangles
    // read below belong to the change from box to other.
    window()->displayIfNeeded();
    select({other});
    window()->displayIfNeeded();
    draw::Rect u;
    // The first rectangle replaces the empty start value, so the union does not begin at the
    // origin.
    for (const draw::Rect& r : window()->lastOverlayRects()) u = u.isEmpty() ? r : draw::unionRect(u, r);
    const draw::Rect knobOfBox = gv->convertRectToView({60 - 2, 60 - 2 - OverlayView::RotationKnobDistance, 4, 4}, nullptr);
    const draw::Rect knobOfOther = gv->convertRectToView({185 - 2, 60 - 2 - OverlayView::RotationKnobDistance, 4, 4}, nullptr);
    EXPECT_TRUE(draw::intersectsRect(u, knobOfBox)) << "where the old rotation knob was";
    EXPECT_TRUE(draw::intersectsRect(u, knobOfOther)) << "where the new one is";
}

TEST_F(OverlayHandles, TheConnectionTargetsHandle) {
    auto line = LineGraphic::lineWithPoints({{40, 150}, {140, 150}, {240, 150}});
    canvas->addGraphic(line, nullptr);
    auto handleColour = [&]() -> std::optional<draw::Color> {
        // The outline is the first sublayer and the handle the last. With fewer than two there is
        // only the outline, which must not be taken for a handle.
        const auto& layers = overlay->layer()->sublayers();
        if (layers.size() < 2) return std::nullopt;
        auto* shape = dynamic_cast<kit::ShapeLayer*>(layers.back().get());
        return shape ? shape->fillColor() : std::nullopt;
    };
    // With -1 the handle is sought near the given point. 100,155 is 5 points from the line at y
    // 150 and gets one; 100,190 is 40 away, beyond the 15 allowed, and gets none. The other cases
    // pass a default point.
    struct Case {
        long info;
        draw::Point near;
        std::optional<draw::Color> colour;
    } cases[] = {
        {0, {}, draw::Color::redColor()},
        {2, {}, draw::Color::greenColor()},
        {1, {}, draw::Color::blueColor()},
        {-1, {100, 155}, draw::Color::magentaColor()},
        {-1, {100, 190}, std::nullopt},  // no point of the line within 15 points: no handle
    };
    for (const auto& c : cases) {
        overlay->animateTargetConnection(*line, c.info, c.near);
        // The cases run on one overlay, and the last expects the count back at 1, so each call
        // must replace the layers of the one before rather than add to them.
        EXPECT_EQ(overlay->animationLayerCount(), c.colour ? 2u : 1u) << c.info;
        EXPECT_EQ(handleColour(), c.colour) << c.info;
        if (c.colour) {
            // The handle pulses; the outline stands still.
            EXPECT_TRUE(overlay->layer()->sublayers().back()->hasAnimations());
            EXPECT_FALSE(overlay->layer()->sublayers().front()->hasAnimations());
        }
    }
}

TEST_F(OverlayHandles, MagnetMarkersAndThePresentationHighlight) {
    auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(box.get());
    ASSERT_NE(magnetic, nullptr);
    // One magnet on each side of the box, so the layer counts below are the outline plus up to
    // four markers.
    magnetic->setMagnets({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, nullptr);
    ASSERT_EQ(magnetic->magnetLocations().size(), 4u);
    // A connection target with the canvas's magnets hidden: a marker at each.
    gv->setTargetHighlightMode(0x4);
    overlay->animateTargetGraphic(box.get());
    // One outline and four markers make 5.
    EXPECT_EQ(overlay->animationLayerCount(), 5u);
    // Shown on the canvas, they are not repeated.
    canvas->portfolio()->setMagnetsVisible(true, nullptr);
    overlay->animateTargetGraphic(box.get());
    EXPECT_EQ(overlay->animationLayerCount(), 1u);
    // Hidden again, since visible magnets would suppress the markers the next call is expected to
    // add.
    canvas->portfolio()->setMagnetsVisible(false, nullptr);
    // A giant magnet at one, markers at the other three.
    overlay->animateTargetWithMagnet(1, *box);
    // The outline, the giant magnet and three markers: 1 + 1 + 3 = 5.
    EXPECT_EQ(overlay->animationLayerCount(), 5u);
    // The presentation highlight: still, wider, in its own colour.
    gv->setTargetHighlightMode(0);
    overlay->animateTargetGraphic(box.get());
    auto* plain = dynamic_cast<kit::ShapeLayer*>(overlay->layer()->sublayers().front().get());
    ASSERT_NE(plain, nullptr);
    // Copied now because the later calls put up new layers, after which the pointer to this one
    // must not be used.
    const double plainWidth = plain->lineWidth();
    EXPECT_TRUE(plain->hasAnimations());
    // On hover (behaviour 0) and while the button is down (behaviour 1), badge or not.
    for (std::uint64_t mode : {0x81u, 0x89u, 0x101u, 0x109u}) {
        SCOPED_TRACE(mode);
        gv->setTargetHighlightMode(mode);
        overlay->animateTargetGraphic(box.get());
        // Just the outline: the magnets are hidden on the canvas again, yet this highlight adds no
        // markers for them.
        ASSERT_EQ(overlay->animationLayerCount(), 1u);
        auto* presented = dynamic_cast<kit::ShapeLayer*>(overlay->layer()->sublayers().front().get());
        ASSERT_NE(presented, nullptr);
        EXPECT_FALSE(presented->hasAnimations());
        EXPECT_DOUBLE_EQ(presented->lineWidth(), plainWidth + GraphicView::presentationHighlightWidth());
        EXPECT_EQ(presented->strokeColor(), GraphicView::presentationHighlightColor().withAlpha(1));
    }
    gv->setTargetHighlightMode(0);
}

// The target's colour by the highlight mode, first match winning: the whole
// graphic before the presentation, text modes, and otherwise the magnets'.
TEST_F(OverlayHandles, TheTargetsColourFollowsTheHighlightMode) {
    // 0x82 sets both 0x80 and 0x2 and expects the box's own highlight colour, which shows that 0x2
    // is tested before the presentation bits. Modes 0x4 and 0 match none of the earlier choices
    // and end at the magnet colour.
    struct Case {
        std::uint64_t mode;
        draw::Color colour;
    } cases[] = {
        {0x2, box->highlightColor()},          {0x82, box->highlightColor()},
        {0x80, GraphicView::presentationHighlightColor()}, {0x100, GraphicView::presentationHighlightColor()},
        {0x20, box->highlightColor()},         {0x40, box->highlightColor()},
        {0x4, box->magnetHighlightColor()},    {0, box->magnetHighlightColor()},
    };
    for (const Case& c : cases) {
        gv->setTargetHighlightMode(c.mode);
        overlay->animateTargetGraphic(box.get());
        // Only a lower bound, because the number of markers depends on the mode; the outline is
        // the front layer in each case.
        ASSERT_GE(overlay->animationLayerCount(), 1u) << c.mode;
        auto* outline = dynamic_cast<kit::ShapeLayer*>(overlay->layer()->sublayers().front().get());
        ASSERT_NE(outline, nullptr) << c.mode;
        // The layer's stroke is opaque, so the expected colour is compared at full alpha.
        EXPECT_EQ(outline->strokeColor(), c.colour.withAlpha(1)) << c.mode;
    }
    // If these two colours were equal, the table above could not tell a wrong choice between them
    // from a right one.
    EXPECT_NE(box->highlightColor(), box->magnetHighlightColor());
    gv->setTargetHighlightMode(0);
}

}  // namespace
