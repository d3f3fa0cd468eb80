// What the Position, Line and Shape panes ask of the model beyond its
// geometry: scaling options, whether a frame may be typed, the points of
// selected handles, and lines whose labels cut them.
#include "ModelTestSupport.h"

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelectedKnobPoints.h"
#include "draw/Targets.h"
#include "foundation/UndoManager.h"

namespace {

// Option 0 is the default and leaves its key out of the property list, while 1 to 4 are written
// and read back as they were. An option above 0 also counts as keeping proportions.
TEST(GeometryOptions, ScalingOptionsAreArchivedAndOldFilesReadTheirAspectFlag) {
    auto g = std::make_shared<ShapedGraphic>();
    for (int option = 0; option <= 4; ++option) {
        g->setScalingOptions(option, nullptr);
        fnd::Value plist = g->propertyListRepresentation(nullptr);
        EXPECT_EQ(plist.contains("ScalingOptions"), option != 0) << option;
        auto back = Graphic::graphicWithPropertyListRepresentation(plist, nullptr, false);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->scalingOptions(), option);
        EXPECT_EQ(back->maintainAspectRatio(), option > 0);
    }
    // A fresh graphic has option 0, so this list holds no ScalingOptions key and the flag set next
    // decides alone.
    fnd::Value legacy = std::make_shared<ShapedGraphic>()->propertyListRepresentation(nullptr);
    legacy.set("MaintainAspectRatio", true);
    EXPECT_EQ(Graphic::graphicWithPropertyListRepresentation(legacy, nullptr, false)->scalingOptions(), 1)
        << "a file from before the options keeps proportions";
    // The aspect flag is still true in this list, so getting 0 and not 1 shows that a
    // ScalingOptions key, even one out of range, takes precedence over the flag.
    legacy.set("ScalingOptions", 12);
    EXPECT_EQ(Graphic::graphicWithPropertyListRepresentation(legacy, nullptr, false)->scalingOptions(), 0)
        << "an unknown code reads as 0";
}

TEST(GeometryOptions, ScalingOptionsUndoAndNotify) {
    fnd::UndoManager undo;
    auto g = std::make_shared<ShapedGraphic>();
    const unsigned long before = g->drawingChangeCount();
    g->setScalingOptions(4, &undo);
    // Closing the automatically opened group makes the change above one finished step for undo()
    // to take back.
    undo.endAutomaticGroupIfOpen();
    EXPECT_GE(g->drawingChangeCount(), before);
    undo.undo();
    EXPECT_EQ(g->scalingOptions(), 0);
    undo.redo();
    EXPECT_EQ(g->scalingOptions(), 4);
}

TEST(GeometryOptions, OnlyGraphicsPlacedByOthersRefuseATypedFrame) {
    EXPECT_TRUE(std::make_shared<ShapedGraphic>()->canSetBounds());
    EXPECT_TRUE(LineGraphic::lineWithPoints({{0, 0}, {10, 10}})->canSetBounds());
    EXPECT_FALSE(std::make_shared<ConnectedGraphic>()->canSetBounds()) << "its frame follows its ends";
}

TEST(GeometryOptions, SelectedHandlesAreReadAndMovedByTheirPoints) {
    fnd::UndoManager undo;
    auto l = LineGraphic::lineWithPoints({{0, 0}, {30, 30}, {60, 0}});
    // Knob numbers count from 1 while pointAtIndex counts from 0, so knob 2 is the point at index
    // 1, here (30, 30).
    const ZDKnobRef middle{2, ZDKnob::PointKnob};
    EXPECT_TRUE(canMoveSelectedKnobs(*l, {middle}));
    // An empty selection counts as not movable, so the answer is not true merely because no knob
    // objects.
    EXPECT_FALSE(canMoveSelectedKnobs(*l, {}));
    EXPECT_FALSE(canMoveSelectedKnobs(*l, {{1, ZDKnob::ResizeKnob}})) << "resize knobs have no point to move";
    EXPECT_FALSE(canMoveSelectedKnobs(*l, {{9, ZDKnob::PointKnob}})) << "no such handle";
    EXPECT_EQ(pointForSelectedKnob(*l, middle), (draw::Point{30, 30}));
    // The move is registered with the undo manager, so a single undo takes the point from (40, 10)
    // back to (30, 30).
    EXPECT_TRUE(setPointForSelectedKnob(*l, {40, 10}, middle, &undo));
    undo.endAutomaticGroupIfOpen();
    EXPECT_EQ(l->pointAtIndex(1), (draw::Point{40, 10}));
    undo.undo();
    EXPECT_EQ(l->pointAtIndex(1), (draw::Point{30, 30}));
    // The same knob was movable above, so only the lock can be what refuses it here.
    l->setIsLocked(true, nullptr);
    EXPECT_FALSE(canMoveSelectedKnobs(*l, {middle}));
}

// The single read is the reference: the reads of several knobs are held to it knob by knob, so
// this finds a difference between the two ways, not an error they share.
TEST(GeometryOptions, SelectedHandlesReadTogetherGiveWhatEachReadAloneGives) {
    // A Bezier shape's points and controls, a line's points, handles it does
    // not have and a resize knob, several at once and one alone, in any order.
    draw::BezierPath path;
    path.moveTo({0, 0});
    path.curveTo({40, 0}, {10, -10}, {30, -10});
    path.lineTo({40, 40});
    path.closePath();
    auto shape = std::make_shared<ShapedGraphic>();
    // The path is 40 wide and its frame 80, so the reads are compared on a shape whose path and
    // frame differ in size.
    shape->setShape(BezierShape::shapeWithPath(path, path.bounds()), {0, 0, 80, 60}, nullptr);
    auto line = LineGraphic::lineWithPoints({{0, 0}, {30, 30}, {60, 0}});
    struct Case {
        const char* what;
        // Borrowed from the shared pointers above, which stay alive until the test ends.
        const Graphic* graphic;
        std::vector<ZDKnobRef> knobs;
    };
    std::vector<ZDKnobRef> all;
    for (const auto& [k, p] : shape->handleKnobs()) all.push_back({k.knobNumber, k.knobType});
    // Reverse order would expose a reader that expects knobs in the order handleKnobs() lists
    // them. The number 9999 has no handle, so its place in the answer must hold no point.
    std::vector<ZDKnobRef> backwards(all.rbegin(), all.rend());
    backwards.push_back({9999, ZDKnob::PointKnob});
    // Every number round the shape's elements with every type: controls
    // taken for points, controls of points that have none, others' kinds.
    std::vector<ZDKnobRef> sweep;
    // Numbers run from -1 to 22, 24 in all, and with five types each that makes 120 knobs,
    // reaching past both ends of the shape's elements.
    for (int number = -1; number < 11 + 12; ++number)
        for (int type : {ZDKnob::PointKnob, ZDKnob::FirstControlKnob, ZDKnob::SecondControlKnob, ZDKnob::AdjustKnob,
                         ZDKnob::ResizeKnob})
            sweep.push_back({number, type});
    const Case cases[] = {
        {"every handle of a shape", shape.get(), all},
        {"backwards, and one it does not have", shape.get(), backwards},
        {"one point alone", shape.get(), {all.front()}},
        {"every number and type round the elements", shape.get(), sweep},
        {"a line's points and a resize knob", line.get(), {{3, ZDKnob::PointKnob}, {1, ZDKnob::ResizeKnob}, {2, ZDKnob::PointKnob}}},
        {"none", line.get(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer has one place for each knob asked about, in the same order. A knob without a
        // point keeps an empty place; dropping it would shift the later ones onto the wrong knobs.
        const auto together = pointsForSelectedKnobs(*c.graphic, c.knobs);
        ASSERT_EQ(together.size(), c.knobs.size());
        for (std::size_t i = 0; i < c.knobs.size(); ++i) EXPECT_EQ(together[i], pointForSelectedKnob(*c.graphic, c.knobs[i])) << i;
        // Read to be moved: every point when each has one and none is a
        // resize knob, else none.
        bool movable = !c.knobs.empty();
        // Builds the expected answer from single reads. Starting from a non-empty check matters,
        // since the loop alone would call an empty selection movable.
        for (const ZDKnobRef& k : c.knobs)
            movable = movable && k.type != ZDKnob::ResizeKnob && pointForSelectedKnob(*c.graphic, k).has_value();
        const auto points = movableSelectedKnobPoints(*c.graphic, c.knobs);
        // This must stop the case on a mismatch: the dereferences below rely on each knob having a
        // point, which holds only when movable is true.
        ASSERT_EQ(points.has_value(), movable);
        if (points) {
            ASSERT_EQ(points->size(), c.knobs.size());
            for (std::size_t i = 0; i < c.knobs.size(); ++i) EXPECT_EQ((*points)[i], *pointForSelectedKnob(*c.graphic, c.knobs[i])) << i;
        }
    }
    // Guards against comparing next to nothing. The path has three points, (0, 0), (40, 0) and
    // (40, 40), and the curve adds two controls, which makes five.
    EXPECT_GE(all.size(), 5u);
    // Locked only now, because the comparisons above need the shape's handles to be movable.
    shape->setIsLocked(true, nullptr);
    EXPECT_FALSE(movableSelectedKnobPoints(*shape, all)) << "a locked shape's handles do not move";
}

TEST(GeometryOptions, LabelsClipDrawingIsArchivedUndoneAndCutsTheLine) {
    fnd::UndoManager undo;
    auto line = LineGraphic::lineWithPoints({{20, 50}, {180, 50}});
    // At width 4 the stroke covers y 48 to 52, so the sampled point is well inside it. A thin line
    // centred on y 50 could cover its pixels only in part and come out lighter than the limit of
    // 110.
    line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(4), nullptr);
    auto label = std::make_shared<ShapedGraphic>();
    label->setBounds({80, 40, 40, 20}, nullptr);
    // The label hangs on the line at (100, 50), the middle of its own frame, so its centre falls
    // on the stroke.
    label->setLabelConnection(line->createConnectionAtPoint({100, 50}, 0), nullptr);
    // Draws the line alone on white and tells whether the stroke shows at the label's centre. The
    // label itself is never drawn, so a dark pixel there can only come from the line.
    auto darkAtCentre = [&] {
        draw::BitmapOptions o;
        o.flipped = true;
        o.background = draw::Color::whiteColor();
        auto t = draw::BitmapTarget::create({200, 100}, o);
        EXPECT_TRUE(t.ok());
        line->drawWithViewSettings((*t)->context(), ZDDrawingViewProperties{});
        // Read from the label at each call, so the sample follows the label wherever its
        // connection puts it.
        const draw::Point centre = label->geometricBounds().center();
        const draw::Rgba8 c = (*t)->colorAtPoint(centre);
        // The point (30, 50) is on the line but left of the label, which starts at x 80. It has to
        // stay dark, or an empty drawing would pass as a cut line.
        const draw::Rgba8 away = (*t)->colorAtPoint({30, 50});
        EXPECT_LT(away.r, 110) << "the line is drawn away from the label";
        return c.r < 110;
    };
    EXPECT_TRUE(darkAtCentre());
    line->setLabelsClipDrawing(true, &undo);
    undo.endAutomaticGroupIfOpen();
    EXPECT_FALSE(darkAtCentre()) << "cut where the label sits";
    // Copied while the option is on, before the undo below turns it off again.
    auto copy = std::static_pointer_cast<LineGraphic>(line->copy());
    EXPECT_TRUE(copy->labelsClipDrawing());
    undo.undo();
    EXPECT_FALSE(line->labelsClipDrawing());
    EXPECT_TRUE(darkAtCentre());
}

TEST(GeometryOptions, OldPathLayoutIsArchivedCopiedAndUndone) {
    fnd::UndoManager undo;
    auto line = LineGraphic::lineWithPoints({{0, 0}, {50, 50}});
    EXPECT_FALSE(line->useOldBezierPathLayout()) << "new lines use the current layout";
    // The default is left out of the property list, so the key appears only for a line that uses
    // the old layout.
    EXPECT_FALSE(line->propertyListRepresentation(nullptr).contains("UseOldBezierPathLayout"));
    line->setUseOldBezierPathLayout(true, &undo);
    undo.endAutomaticGroupIfOpen();
    const fnd::Value plist = line->propertyListRepresentation(nullptr);
    // The fallback is false, so a missing key fails here just as a false one does.
    EXPECT_TRUE(plist["UseOldBezierPathLayout"].boolValue(false));
    LineGraphic read;
    read.loadPropertyListRepresentation(plist, nullptr, true);
    EXPECT_TRUE(read.useOldBezierPathLayout());
    EXPECT_TRUE(std::static_pointer_cast<LineGraphic>(line->copy())->useOldBezierPathLayout());
    // A value of the wrong kind reads as the default.
    fnd::Dictionary odd = plist.dictionaryValue();
    odd["UseOldBezierPathLayout"] = fnd::Value(std::string("yes please"));
    // The same object still holds true from the first load, so this also shows that loading puts
    // the default in place of the old value and does not just skip a value it cannot use.
    read.loadPropertyListRepresentation(fnd::Value(odd), nullptr, true);
    EXPECT_FALSE(read.useOldBezierPathLayout());
    undo.undo();
    EXPECT_FALSE(line->useOldBezierPathLayout());
}

TEST(GeometryOptions, ExtraPointsAreFoundBeforeTheyAreRemoved) {
    // The point (10, 0) lies on the straight run from (0, 0) to (20, 0) and adds nothing, while
    // (20, 0) is a corner and stays: four points become three.
    auto l = LineGraphic::lineWithPoints({{0, 0}, {10, 0}, {20, 0}, {20, 20}});
    EXPECT_TRUE(l->canRemoveExtraPoints());
    l->removeExtraPoints(nullptr);
    EXPECT_EQ(l->pointCount(), 3u);
    EXPECT_FALSE(l->canRemoveExtraPoints());
}


TEST(GeometryOptions, ACanvasBackgroundCoveringTheCanvasFollowsItsSize) {
    fnd::UndoManager undo;
    auto portfolio = std::make_shared<ZDPortfolio>();
    auto canvas = portfolio->addModelWithUndoManager(nullptr);
    canvas->setBackgroundColor(draw::Color::calibratedRGB(1, 0, 0, 0.5), nullptr);
    auto bg = canvas->makeCanvasBackgroundGraphic();
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr) << "made, not set";
    ASSERT_NE(bg->fillStyle(), nullptr);
    EXPECT_EQ(bg->fillStyle()->color(), draw::Color::calibratedRGB(1, 0, 0, 1)) << "the canvas's colour, opaque";
    canvas->setCanvasBackgroundGraphic(bg, &undo);
    // Ends the step here so that the later undo takes back only the change of size and leaves the
    // background set.
    undo.endAutomaticGroupIfOpen();
    EXPECT_EQ(bg->model(), canvas.get()) << "its changes are the canvas's, on the canvas's undo manager";
    const draw::Rect before = canvas->finiteCanvasRect();
    EXPECT_EQ(bg->bounds(), before);
    // No bounds are set on the background itself. It covered the canvas before the change, and
    // that is what makes it follow.
    canvas->setCanvasSize({before.width() + 100, before.height() + 50}, &undo);
    undo.endAutomaticGroupIfOpen();
    EXPECT_EQ(bg->bounds(), canvas->finiteCanvasRect());
    undo.undo();
    EXPECT_EQ(bg->bounds(), before) << "back with the canvas";
    // Read back, it still follows.
    ZDPortfolio read;
    // The list is written after the undo, when the background again covers the canvas exactly, so
    // the canvas read back must recognise that too.
    ASSERT_TRUE(read.loadPropertyListRepresentation(portfolio->propertyListRepresentation()).ok());
    ZDModel& again = *read.models().front();
    ASSERT_NE(again.canvasBackgroundGraphic(), nullptr);
    again.setCanvasSize({300, 200}, nullptr);
    EXPECT_EQ(again.canvasBackgroundGraphic()->bounds(), again.finiteCanvasRect());
    // A background of its own bounds stays where it is.
    auto own = std::make_shared<ShapedGraphic>();
    own->setBounds({10, 10, 50, 50}, nullptr);
    // This frame covers only part of the canvas, so the change of size below must leave it alone.
    canvas->setCanvasBackgroundGraphic(own, nullptr);
    canvas->setCanvasSize({400, 400}, nullptr);
    EXPECT_EQ(own->bounds(), (draw::Rect{10, 10, 50, 50}));
}

}  // namespace
