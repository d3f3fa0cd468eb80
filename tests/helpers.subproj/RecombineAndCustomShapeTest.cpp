// Recombining a combined shape from its kept operands, and edited shapes
// made into named custom shapes of the library.
#include "CanvasCommandsTestSupport.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDShapeCombining.h"
#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnits.h"
#include "draw/PathBoolean.h"

using namespace helperstest;

namespace {

using RecombineTest = CanvasCommandsTest;

// The cast is unchecked: pass only graphics known to be shaped ones, such as those made by box or
// oval.
ShapedGraphic& shaped(const std::shared_ptr<Graphic>& g) { return static_cast<ShapedGraphic&>(*g); }

// Two 100 x 100 squares overlapping by 50 x 100, combined; then the outline
// is spoiled by a point edit, and recombining rebuilds it by the same boolean.
TEST_F(RecombineTest, RecombiningRebuildsTheOutlineByTheBooleanThatMadeIt) {
    struct Case {
        const char* action;
        int type;
        double area;
    };
    // Back covers x 0 to 100 and front 50 to 150, both 100 high. The union is 20000 less the
    // shared 5000, so 15000; the intersection is the shared 50 x 100; subtracting front from back
    // leaves the other 50 x 100. The last two have equal areas, so only the type tells them apart.
    const Case cases[] = {
        {"unionShapes:", 1, 15000},
        {"intersectShapes:", 2, 5000},
        {"subtractShapes:", 3, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Every case gets a new canvas and undo stack. Google Test has already called SetUp for
        // the first round and calls TearDown after the last, so the calls stay paired.
        TearDown();
        SetUp();
        openCanvas();
        auto back = box(0, 0, 100, 100), front = box(50, 0, 100, 100);
        select({front, back});
        EXPECT_EQ(validate("recombineShapes:"), 0u);  // not combined yet
        perform(c.action);
        // The combined shape lives on in back, the lower of the two, so the rest of the case goes
        // on using that pointer.
        EXPECT_EQ(shaped(back).combinedShapesType(), c.type);
        // Spoil the outline.
        shaped(back).setBezierPath(draw::BezierPath::rect({0, 0, 10, 10}), nullptr);
        // After settle the undo stack is empty, so the depth of 1 below counts the recombining
        // alone and not the combining before it.
        settle();
        EXPECT_EQ(validate("recombineShapes:"), 1u);
        perform("recombineShapes:");
        EXPECT_NEAR(draw::pathArea(back->solidPath()), c.area, 1);
        EXPECT_EQ(canvas->graphics().size(), 1u);
        EXPECT_EQ(um->undoStackDepth(), 1u);
        EXPECT_EQ(um->undoActionName(), "Recombine");
        um->undo();
        // Undo goes back to the spoiled 10 x 10 outline, area 100, and not to the first combined
        // one. The type stays, so the shape could be recombined again.
        EXPECT_NEAR(draw::pathArea(back->solidPath()), 100, 1e-6);
        EXPECT_EQ(shaped(back).combinedShapesType(), c.type);
    }
}

// The type is saved with the kept shapes and read back; a file without it
// (or with a damaged one) still uncombines, but cannot recombine.
TEST_F(RecombineTest, TheBooleanIsSavedAndOldFilesStillUncombine) {
    openCanvas();
    auto back = box(0, 0, 100, 100), front = box(50, 0, 100, 100);
    select({front, back});
    perform("intersectShapes:");
    fnd::Value plist = back->propertyListRepresentation(nullptr);
    EXPECT_EQ(plist["CombinedShapesType"].intValue(), 2);
    struct Case {
        const char* what;
        fnd::Value type;  // null: the key left out
        int read;
    };
    // The saved type for an intersection is 2. A missing key, a number outside the known types and
    // a string all read back as 0, which stands for no known boolean.
    const Case cases[] = {
        {"kept", fnd::Value(2), 2},
        {"older file", fnd::Value(), 0},
        {"out of range", fnd::Value(7), 0},
        {"not a number", fnd::Value("union"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fnd::Value p = plist;
        // Leaving the key out is a different case from storing a null under it, so the list is
        // rebuilt from a dictionary without the key.
        if (c.type.isNull()) {
            fnd::Dictionary d = p.dictionaryValue();
            d.erase("CombinedShapesType");
            p = fnd::Value(std::move(d));
        } else p.set("CombinedShapesType", c.type);
        auto read = std::dynamic_pointer_cast<ShapedGraphic>(Graphic::graphicWithPropertyListRepresentation(p, nullptr, false));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->combinedShapesType(), c.read);
        // The two operands are read whatever became of the type, and uncombining needs nothing
        // else.
        EXPECT_EQ(read->combinedShapes().size(), 2u);
        canvas->addGraphic(read, nullptr);
        read->setBezierPath(draw::BezierPath::rect({0, 0, 10, 10}), nullptr);  // spoilt since
        select({read});
        EXPECT_EQ(validate("recombineShapes:"), c.read ? 1u : 0u);
        EXPECT_EQ(validate("uncombineShapes:"), 1u);
        // The count is taken before the command, so the difference shows whether it was refused.
        // With type 2 there is no new beep and one undo step; with type 0 there is one beep and no
        // step.
        const int beeps = app->beepCount();
        settle();
        perform("recombineShapes:");
        EXPECT_EQ(app->beepCount(), beeps + (c.read ? 0 : 1));
        EXPECT_EQ(um->undoStackDepth(), c.read ? 1u : 0u);
        perform("uncombineShapes:");
        // Uncombining puts both operands back and leaves them selected, also for the shapes that
        // could not be recombined.
        EXPECT_EQ(selection()->count(), 2u);
    }
}

TEST_F(RecombineTest, LockedOrSeveralSelectedAreRefused) {
    openCanvas();
    auto back = box(0, 0, 100, 100), front = box(50, 0, 100, 100), other = box(300, 0, 20, 20);
    select({front, back});
    perform("unionShapes:");
    // Back alone could be recombined, so it is the second selected graphic that makes the command
    // unavailable here. Below, back is selected alone and only its lock stands in the way.
    select({back, other});
    EXPECT_EQ(validate("recombineShapes:"), 0u);
    back->setIsLocked(true, nullptr);
    select({back});
    EXPECT_EQ(validate("recombineShapes:"), 0u);
    settle();
    const int beeps = app->beepCount();
    // The command is also sent directly, past the menu's validation: it has to refuse by itself,
    // with one beep and nothing on the undo stack.
    perform("recombineShapes:");
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(um->undoStackDepth(), 0u);
}

using CustomShapeTest = CanvasCommandsTest;

// The toggle's title and state by what is selected.
TEST_F(CustomShapeTest, TheToggleReadsMakeCustomShapeWhenEditedShapesOutnumberStockOnes) {
    struct Case {
        int bezier, stock, merged;
        const char* title;
        bool enabled;
    };
    // Point-edited shapes and merged groups both count as edited. The title follows the majority:
    // 1 edited against 1 stock is a tie and keeps "Make Points Editable", while 2 against 1 gives
    // "Make Custom Shape". Both of those are disabled, because the item is enabled only when the
    // selection holds edited shapes alone or stock shapes alone.
    const Case cases[] = {
        {1, 1, 0, "Make Points Editable", false}, {2, 0, 0, "Make Custom Shape", true},
        {1, 0, 1, "Make Custom Shape", true},     {0, 2, 0, "Make Points Editable", true},
        {0, 0, 1, "Make Custom Shape", true},     {2, 1, 0, "Make Custom Shape", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bezier << c.stock << c.merged);
        TearDown();
        SetUp();
        openCanvas();
        std::vector<std::shared_ptr<Graphic>> picked;
        for (int i = 0; i < c.bezier; ++i) {
            // Shapes of a kind stand 120 apart and each kind has its own row (y 0, 200 and 400),
            // so shapes of different cases never need to overlap to be picked.
            auto g = oval(i * 120, 0, 100, 100);
            shaped(g).convertToBezierShapeWithUndoManager(nullptr);
            picked.push_back(g);
        }
        for (int i = 0; i < c.stock; ++i) picked.push_back(oval(i * 120, 200, 100, 100));
        for (int i = 0; i < c.merged; ++i) {
            // The two boxes overlap by 25. Grouped and drawn merged they count as one edited
            // shape, although neither box had its points edited.
            auto a = box(i * 120, 400, 50, 50), b = box(i * 120 + 25, 400, 50, 50);
            auto group = Group::groupGraphics({a, b}, nullptr);
            group->setDrawMergedType(1, nullptr);
            group->setDrawMerged(true, nullptr);
            picked.push_back(group);
        }
        select(picked);
        kit::MenuItem item("Make Points Editable", "toggleShapePointsEditable:");
        // Validation does two things: it returns whether the item is enabled and it rewrites the
        // item's title, so the title is read only afterwards.
        EXPECT_EQ(gv->validateMenuItem(item), c.enabled);
        EXPECT_EQ(item.title(), c.title);
    }
}

TEST_F(CustomShapeTest, EditedShapesBecomeNamedLibraryShapesAndBackAgain) {
    Shape::LibraryScope library;
    openCanvas();
    // The ovals differ in size and only the first is turned, yet both must end up with the same
    // library name. The name therefore depends on the outline within its box and not on the box's
    // size or the rotation.
    auto a = oval(0, 0, 100, 60), b = oval(200, 0, 40, 80);
    a->setRotation(30, nullptr);
    for (auto& g : {a, b}) shaped(g).convertToBezierShapeWithUndoManager(nullptr);
    // The drawn path is kept before the command, which replaces the shape it comes from.
    const draw::BezierPath before = a->solidPath();
    select({a, b});
    settle();
    perform("toggleShapePointsEditable:");
    EXPECT_EQ(um->undoStackDepth(), 1u);
    EXPECT_EQ(um->undoActionName(), "Make Custom");
    auto custom = std::dynamic_pointer_cast<const LoadableShape>(shaped(a).shape());
    ASSERT_TRUE(custom);
    // Equal outlines share one library shape, known by its name.
    EXPECT_EQ(shaped(b).shape()->shapeName(), custom->shapeName());
    EXPECT_EQ(Shape::shapeWithShapeName(custom->shapeName()), custom);
    EXPECT_EQ(a->rotation(), 30);
    // These bounds are those of the unturned box, so they stay 100 x 60 at a rotation of 30; the
    // solid path below has the rotation in it.
    EXPECT_EQ(a->geometricBounds(), (draw::Rect{0, 0, 100, 60}));
    EXPECT_NEAR(draw::pathArea(a->solidPath()), draw::pathArea(before), 1e-6);
    // The outline is named from the drawn one, mapped back into the box:
    // the same to well below a pixel.
    const draw::Rect aBefore = before.bounds(), aAfter = a->solidPath().bounds();
    EXPECT_NEAR(aAfter.x(), aBefore.x(), 1e-6);
    EXPECT_NEAR(aAfter.y(), aBefore.y(), 1e-6);
    EXPECT_NEAR(aAfter.width(), aBefore.width(), 1e-6);
    EXPECT_NEAR(aAfter.height(), aBefore.height(), 1e-6);
    // Now stock shapes: the toggle makes them editable again.
    kit::MenuItem item("Make Custom Shape", "toggleShapePointsEditable:");
    EXPECT_TRUE(gv->validateMenuItem(item));
    EXPECT_EQ(item.title(), "Make Points Editable");
    um->undo();
    // One undo takes the shape back from the library's to its own editable outline.
    EXPECT_TRUE(std::dynamic_pointer_cast<const BezierShape>(shaped(a).shape()));
    // A second outline gets a name of its own.
    auto c = box(400, 0, 50, 50);
    shaped(c).convertToBezierShapeWithUndoManager(nullptr);
    // Moving one point makes the box an irregular outline, for which the library has no shape yet.
    shaped(c).moveKnob(ZDKnob::knobWithNumber(11, ZDKnob::PointKnob), {10, 10}, nullptr);
    // Turned and flipped: the outline is taken in its unturned, unflipped
    // box, so the shape shows as it did.
    c->setFlippedHorizontally(true, nullptr);
    c->setRotation(20, nullptr);
    const draw::BezierPath cBefore = c->solidPath();
    select({c});
    perform("toggleShapePointsEditable:");
    ASSERT_TRUE(std::dynamic_pointer_cast<const LoadableShape>(shaped(c).shape()));
    EXPECT_NE(shaped(c).shape()->shapeName(), custom->shapeName());
    // The flip and the rotation must remain properties of the graphic. Were they worked into the
    // outline as well, they would be applied twice when it is drawn.
    EXPECT_TRUE(c->flippedHorizontally());
    EXPECT_EQ(c->rotation(), 20);
    const draw::Rect drawnBefore = cBefore.bounds(), drawnAfter = c->solidPath().bounds();
    EXPECT_NEAR(drawnAfter.x(), drawnBefore.x(), 1e-6);
    EXPECT_NEAR(drawnAfter.y(), drawnBefore.y(), 1e-6);
    EXPECT_NEAR(drawnAfter.width(), drawnBefore.width(), 1e-6);
    EXPECT_NEAR(drawnAfter.height(), drawnBefore.height(), 1e-6);
    EXPECT_NEAR(draw::pathArea(c->solidPath()), draw::pathArea(cBefore), 1e-6);
}

TEST(CustomShapeNames, OutlinesWithoutAreaGetNoNameAndEqualOnesShareOne) {
    Shape::LibraryScope library;
    const draw::BezierPath square = draw::BezierPath::rect({0, 0, 1, 1});
    const std::string first = customShapeNameForOutline(square);
    struct Case {
        const char* what;
        draw::BezierPath outline;
        bool named, same;
    };
    // The straight line has a 1 x 1 bounding box but encloses nothing, so it is the area that
    // decides and not the bounds.
    const Case cases[] = {
        {"empty", draw::BezierPath(), false, false},
        {"a straight line", draw::BezierPath::line({0, 0}, {1, 1}), false, false},
        {"the same square", draw::BezierPath::rect({0, 0, 1, 1}), true, true},
        {"another outline", draw::BezierPath::oval({0, 0, 1, 1}), true, false},
    };
    // The "same" column relies on this: with an empty first name, the outlines that get no name
    // would compare equal to it.
    EXPECT_FALSE(first.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = customShapeNameForOutline(c.outline);
        EXPECT_EQ(!name.empty(), c.named);
        EXPECT_EQ(name == first, c.same);
        if (c.named) {
            // A name is of use at once: asking for it has also put the shape in the library, where
            // it can be looked up.
            EXPECT_TRUE(std::dynamic_pointer_cast<const LoadableShape>(Shape::shapeWithShapeName(name)));
        }
    }
}

using CanvasUnitsTest = CanvasCommandsTest;

// The units item checks the canvas's unit and sets it, one undoable step;
// a read-only document refuses it.
TEST_F(CanvasUnitsTest, TheUnitsItemSetsAndChecksTheCanvasUnits) {
    openCanvas();
    ZDScale* scale = canvas->displayScale().get();
    ASSERT_TRUE(scale);
    const int before = scale->displayUnits();
    // The other unit is chosen to differ from the present one, so that setting it is a real change
    // and leaves an undo step.
    const int other = before == ZDScaleUnits::Centimeters ? ZDScaleUnits::Points : ZDScaleUnits::Centimeters;
    kit::MenuItem current("", "setCanvasUnits:"), chosen("", "setCanvasUnits:");
    // An item carries its unit in its tag; validation compares that with the canvas's unit and
    // sets the check mark.
    current.setTag(before);
    chosen.setTag(other);
    EXPECT_TRUE(gv->validateMenuItem(current));
    EXPECT_TRUE(gv->validateMenuItem(chosen));
    EXPECT_EQ(current.state(), kit::ControlState::On);
    EXPECT_EQ(chosen.state(), kit::ControlState::Off);
    settle();
    perform("setCanvasUnits:", other);
    EXPECT_EQ(scale->displayUnits(), other);
    EXPECT_EQ(um->undoStackDepth(), 1u);
    // The check mark changes only on validation, so the item is validated again after the command.
    gv->validateMenuItem(chosen);
    EXPECT_EQ(chosen.state(), kit::ControlState::On);
    um->undo();
    EXPECT_EQ(scale->displayUnits(), before);
    kit::MenuItem bad("", "setCanvasUnits:");
    // No unit has the number 999. Such an item is disabled, and the command sent directly with
    // that tag leaves the unit as it was.
    bad.setTag(999);
    EXPECT_FALSE(gv->validateMenuItem(bad));
    perform("setCanvasUnits:", 999);
    EXPECT_EQ(scale->displayUnits(), before);
}

TEST_F(CanvasUnitsTest, AReadOnlyDocumentKeepsItsUnits) {
    // The argument opens the document read-only; the centimetres asked for below are a valid unit,
    // so only that can disable the item.
    openCanvas(true);
    kit::MenuItem item("", "setCanvasUnits:");
    item.setTag(ZDScaleUnits::Centimeters);
    EXPECT_FALSE(gv->validateMenuItem(item));
}

}  // namespace
