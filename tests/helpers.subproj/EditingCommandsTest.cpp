// The canvas's text, line, merge, layer and context-menu commands: the
// hyphenation toggle and its titles, merged drawing of groups, reversing
// lines, deleting a line's selected points, a new layer from the selection,
// labels styled only on canvases that style themselves, and a walk of both
// context menus in which every item has a target that answers it. Each
// command is one named undo step; one that cannot act beeps and records none.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "CanvasCommandsTestSupport.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "draw/TextLayout.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

using namespace helperstest;

namespace {

class EditingCommandsTest : public CanvasCommandsTest {
protected:
    void SetUp() override {
        CanvasCommandsTest::SetUp();
        // The pasteboard commands, as the application registers them at start-up.
        static bool registered = false;
        // The flag is static because googletest builds a new fixture object for each test; a
        // member flag would register the commands again every time.
        if (!registered) GraphicViewPasteboard::registerCommands();
        registered = true;
    }
    // The text is set without an undo manager, and the box is 80 by 40 at the top of the canvas,
    // so callers vary x alone.
    std::shared_ptr<Graphic> textBox(double x, const char* text) {
        auto g = box(x, 0, 80, 40);
        g->textArea()->setTextContents(text, nullptr);
        return g;
    }
    std::shared_ptr<LineGraphic> line(std::vector<draw::Point> points) {
        auto l = LineGraphic::lineWithPoints(std::move(points));
        canvas->addGraphic(l, nullptr);
        return l;
    }
    // The step count and the last name, to see that a refused command recorded nothing.
    std::pair<bool, std::string> lastStep() { return {um->canUndo(), um->canUndo() ? um->undoActionName() : ""}; }
    // The count runs on across tests and commands, so compare it with a value taken just before
    // the command.
    int beeps() { return kit::Application::shared().beepCount(); }
};

// The command looks at the selected texts together. Starting with a on and b off, the first toggle
// switches both on and the second switches both off. The box without text is selected too and must
// not count as a text that lacks hyphenation.
TEST_F(EditingCommandsTest, HyphenationTurnsOnForAllWhenOneTextLacksItThenOffAndUndoes) {
    openCanvas();
    auto a = textBox(0, "alpha"), b = textBox(100, "beta"), empty = box(200, 0);
    a->textArea()->setAllowsHyphenation(true, nullptr);
    select({a, b, empty});
    settle();
    // One item serves both rounds, so validation has to rewrite its title from Allow to Disallow
    // rather than leave what it finds.
    kit::MenuItem item("Allow Hyphenation", "toggleHyphenation:");
    struct Case {
        bool before;  // a's state going in
        bool after;   // both texts' after the toggle
        const char* title;  // the item's title before the toggle
    };
    // Mixed: on for both ("Allow"); all on: off for both ("Disallow").
    for (Case c : {Case{true, true, "Allow Hyphenation"}, Case{true, false, "Disallow Hyphenation"}}) {
        // a is on before both rounds; what differs is b, off in the first and on in the second. A
        // title chosen from the first text alone would fail here.
        ASSERT_EQ(a->textArea()->allowsHyphenation(), c.before);
        ASSERT_TRUE(gv->validateMenuItem(item));
        EXPECT_EQ(item.title(), c.title);
        perform("toggleHyphenation:");
        EXPECT_EQ(a->textArea()->allowsHyphenation(), c.after);
        EXPECT_EQ(b->textArea()->allowsHyphenation(), c.after);
        EXPECT_EQ(um->undoActionName(), "Hyphenation");
    }
    // A title that reads neither stays as it is.
    kit::MenuItem renamed("Word Breaks", "toggleHyphenation:");
    EXPECT_TRUE(gv->validateMenuItem(renamed));
    EXPECT_EQ(renamed.title(), "Word Breaks");
    // The first undo takes back the switch to off, leaving both on. The second must give each text
    // its own earlier value, a on and b off, and not one value for both.
    um->undo();
    EXPECT_TRUE(a->textArea()->allowsHyphenation());
    EXPECT_TRUE(b->textArea()->allowsHyphenation());
    um->undo();
    EXPECT_TRUE(a->textArea()->allowsHyphenation());
    EXPECT_FALSE(b->textArea()->allowsHyphenation());
    // No text to act on: disabled, and the command changes nothing.
    select({empty});
    settle();
    EXPECT_FALSE(enabled("toggleHyphenation:"));
    perform("toggleHyphenation:");
    EXPECT_FALSE(um->canUndo());
}

TEST_F(EditingCommandsTest, HyphenationIsKeptInTheFile) {
    openCanvas();
    for (bool on : {true, false}) {
        auto a = textBox(0, "Donaudampfschifffahrt");
        a->textArea()->setAllowsHyphenation(on, nullptr);
        auto copy = box(0, 100, 80, 40);
        // The property list is read into a fresh box, so the flag can come from nowhere but the
        // list or the default. Trying both values also catches a reader that switches hyphenation
        // on regardless.
        copy->textArea()->loadPropertyListRepresentation(a->textArea()->propertyListRepresentation());
        EXPECT_EQ(copy->textArea()->allowsHyphenation(), on);
    }
}

TEST_F(EditingCommandsTest, TextBecomesShapesOfItsGlyphsInOneStep) {
    openCanvas();
    // The plain box is selected as well to show that a graphic without text is skipped: two
    // selected graphics yield one new one, not two.
    auto a = textBox(0, "Hi"), plain = box(200, 0);
    select({a, plain});
    settle();
    ASSERT_TRUE(enabled("convertTextToPaths:"));
    const std::size_t before = canvas->graphics().size();
    perform("convertTextToPaths:");
    ASSERT_EQ(canvas->graphics().size(), before + 1);
    // The text is moved into the outlines rather than copied. Were it left in place, the words
    // would be drawn twice, once as text and once as shapes.
    EXPECT_TRUE(a->textArea()->contents().empty());
    ASSERT_EQ(selection()->count(), 1u);
    auto made = std::dynamic_pointer_cast<ShapedGraphic>(selection()->selectedGraphics().front());
    ASSERT_TRUE(made);
    EXPECT_TRUE(std::dynamic_pointer_cast<const BezierShape>(made->shape()));
    // The outlines lie on the text, in front of its graphic.
    EXPECT_TRUE(draw::containsRect(a->frame(), made->frame()));
    // A lower index in the layer is nearer the front, so the outlines must have the smaller one to
    // lie over the box they came from.
    EXPECT_LT(made->layer()->indexOfGraphic(made.get()), a->layer()->indexOfGraphic(a.get()));
    EXPECT_EQ(um->undoActionName(), "Convert Text to Shapes");
    um->undo();
    EXPECT_EQ(canvas->graphics().size(), before);
    EXPECT_EQ(a->textArea()->string(), "Hi");
    // No text left to convert: disabled, a beep, no step.
    select({plain});
    settle();
    EXPECT_FALSE(enabled("convertTextToPaths:"));
    perform("convertTextToPaths:");
    EXPECT_FALSE(um->canUndo());
}

TEST_F(EditingCommandsTest, WhileEditingHyphenationActsOnTheEditedGraphicOnly) {
    openCanvas();
    auto a = textBox(0, "alpha"), b = textBox(100, "beta");
    select({a, b});
    // Opening b's text for editing narrows the command's scope from the two selected graphics to
    // b.
    gv->editTextArea(b->textArea());
    ASSERT_EQ(gv->editingGraphic(), b.get());
    // The result is 1 although two texts are selected, matching the one text that is being edited.
    EXPECT_EQ(canvascommands::allowHyphenation(*gv, true), 1);
    EXPECT_FALSE(a->textArea()->allowsHyphenation());
    // b is read once the editing session has ended, to show that the change made during it
    // survives into the graphic's stored text.
    gv->endEditing();
    EXPECT_TRUE(b->textArea()->allowsHyphenation());
}

TEST_F(EditingCommandsTest, MergedDrawingMakesOrMarksAGroupAndUngroupsByTag) {
    openCanvas();
    struct Case {
        int shapes;      // loose shapes selected (0: one group of two selected)
        long tag;
        bool madeGroup;  // a merged group is selected afterwards
        const char* undoName;
    };
    // The tag picks how the group is drawn and becomes its drawMergedType: 1 is union, 2
    // intersection and 3 subtraction. Tag 0, tried after the loop, means draw separately.
    const Case cases[] = {
        {3, 1, true, "Union"},
        {2, 3, true, "Subtraction"},
        {0, 2, true, "Intersection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.undoName);
        for (auto g : canvas->graphics()) canvas->removeGraphics({g.get()}, nullptr);
        std::vector<std::shared_ptr<Graphic>> members;
        // A case with shapes 0 still needs two members for its ready-made group, hence the max: 3
        // gives three boxes, while 2 and 0 give two. At 30 apart and 50 wide, neighbours overlap.
        for (int i = 0; i < std::max(c.shapes, 2); ++i) members.push_back(box(i * 30, 0));
        std::shared_ptr<Group> existing;
        if (c.shapes == 0) {
            // Grouped without an undo manager, so the undo further down can take back the merging
            // but not the group itself.
            existing = Group::groupGraphics(members, nullptr);
            select({existing});
        } else {
            select(members);
        }
        settle();
        const std::size_t before = canvas->graphics().size();
        perform("_mergeShapes:", c.tag);
        ASSERT_EQ(selection()->count(), 1u);
        auto* group = dynamic_cast<Group*>(selection()->selectedGraphics().front().get());
        ASSERT_TRUE(group);
        EXPECT_TRUE(group->drawMerged());
        EXPECT_EQ(group->drawMergedType(), c.tag);
        if (existing) {
            EXPECT_EQ(group, existing.get());  // no new group round a selected group
        }
        EXPECT_EQ(um->undoActionName(), c.undoName);
        // For loose shapes the undo must bring the count back, as from one group to three boxes.
        // For a ready-made group the count is the same before and after, so the drawMerged flag is
        // what shows that the undo worked.
        um->undo();
        EXPECT_EQ(canvas->graphics().size(), before);
        if (existing) {
            EXPECT_FALSE(existing->drawMerged());
        }
    }
    // Tag 0: every selected merged group goes back to its members, selected.
    for (auto g : canvas->graphics()) canvas->removeGraphics({g.get()}, nullptr);
    auto x = box(0, 0), y = box(30, 0), z = box(200, 0);
    select({x, y});
    perform("_mergeShapes:", 1);
    // Drops the step that made the merged group, leaving "Draw Separately" as the one name the
    // stack can report.
    settle();
    perform("_mergeShapes:", 0);
    EXPECT_EQ(selection()->count(), 2u);
    EXPECT_TRUE(selection()->graphicIsSelected(x.get()));
    EXPECT_EQ(um->undoActionName(), "Draw Separately");
    // Nothing merged selected: disabled, a beep and no step.
    select({z});
    settle();
    // enabled() builds an item without setting a tag, and here the tag decides what the command
    // means, so the item is made by hand.
    kit::MenuItem separately("Draw Separately", "_mergeShapes:");
    separately.setTag(0);
    EXPECT_FALSE(gv->validateMenuItem(separately));
    const int beeped = beeps();
    perform("_mergeShapes:", 0);
    EXPECT_EQ(beeps(), beeped + 1);
    EXPECT_FALSE(um->canUndo());
}

TEST_F(EditingCommandsTest, ReverseLineSwapsEndsKeepsLabelsInPlaceAndUndoes) {
    openCanvas();
    auto a = box(0, 0), b = box(300, 0);
    // The ends lie at the boxes' centres, (25, 20) and (325, 20), and the bend at x 150 is off the
    // middle between them.
    auto l = line({a->center(), {150, 100}, b->center()});
    l->setTail(a.get(), nullptr);
    l->setHead(b.get(), nullptr);
    auto label = l->createLabel(nullptr);
    // The connection is changed on a copy and then set on the label, so the label takes the new
    // position through its setter.
    auto c = label->labelConnection()->copy();
    c->setPosition(0.25);
    label->setLabelConnection(c, nullptr);
    // This is a copy of the points, not a reference, so it still holds the old order after the
    // command has run.
    const auto points = l->points();
    select({l});
    settle();
    ASSERT_TRUE(enabled("reverseLine:"));
    perform("reverseLine:");
    EXPECT_EQ(l->tailGraphic(), b.get());
    EXPECT_EQ(l->headGraphic(), a.get());
    // Reversing three points swaps the first and last and leaves index 1 where it was, so the bend
    // must keep its x of 150.
    EXPECT_NEAR(l->points()[1].x, points[1].x, 1e-9);
    // Position is a fraction of the way from tail to head. With the ends swapped, the same spot a
    // quarter along becomes 1 - 0.25 = 0.75; leaving 0.25 would make the label jump to the other
    // side.
    EXPECT_NEAR(label->labelConnection()->position(), 0.75, 1e-9);
    EXPECT_EQ(um->undoActionName(), "Reverse Line");
    um->undo();
    EXPECT_EQ(l->tailGraphic(), a.get());
    EXPECT_EQ(l->headGraphic(), b.get());
    EXPECT_NEAR(label->labelConnection()->position(), 0.25, 1e-9);
    // Shapes only: disabled, a beep, no step.
    select({a});
    settle();
    EXPECT_FALSE(enabled("reverseLine:"));
    perform("reverseLine:");
    EXPECT_FALSE(um->canUndo());
}

TEST_F(EditingCommandsTest, DeleteRemovesTheSelectedPointsOfALineKeepingTwo) {
    openCanvas();
    struct Case {
        std::vector<int> knobs;  // point knobs selected (1-based)
        std::size_t pointsAfter;  // 0: the line itself is deleted
        const char* undoName;     // nullptr: refused, no step
    };
    const Case cases[] = {
        {{2}, 3, "Delete Point"},
        {{2, 3}, 2, "Delete Point"},
        {{1, 2, 3}, 4, nullptr},  // would leave one point
        {{}, 0, "Delete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knobs.size());
        auto l = line({{0, 0}, {50, 50}, {100, 0}, {150, 50}});
        select({l});
        for (int k : c.knobs) selection()->setSelectedKnob({k, ZDKnob::PointKnob}, true);
        settle();
        perform("delete:");
        if (!c.undoName) {
            EXPECT_EQ(l->pointCount(), 4u);
            EXPECT_FALSE(um->canUndo());
        } else if (c.pointsAfter == 0) {
            EXPECT_EQ(l->model(), nullptr);
            EXPECT_EQ(um->undoActionName(), c.undoName);
        } else {
            EXPECT_EQ(l->pointCount(), c.pointsAfter);
            EXPECT_EQ(um->undoActionName(), c.undoName);
            um->undo();
            EXPECT_EQ(l->pointCount(), 4u);
        }
        if (l->model()) canvas->removeGraphics({l.get()}, nullptr);
    }
    // Cut takes the whole line, whatever points are selected.
    auto cutLine = line({{0, 0}, {50, 50}, {100, 0}});
    select({cutLine});
    selection()->setSelectedKnob({2, ZDKnob::PointKnob});
    settle();
    perform("cut:");
    EXPECT_EQ(cutLine->model(), nullptr);
    EXPECT_EQ(um->undoActionName(), "Cut");
}

// A shape of two outlines: every point of one selected takes that outline
// away in the one "Delete Point" step, the other staying where it was; an
// outline left with one point, or no outline left, is refused.
TEST_F(EditingCommandsTest, DeleteTakesAwayAnOutlineWhoseEveryPointIsSelected) {
    openCanvas();
    // Two squares side by side: knobs 11, 14, 17, 20 on the left one,
    // 23, 26, 29, 32 on the right one.
    draw::BezierPath two;
    two.appendRect({0, 0, 0.4, 1});
    two.appendRect({0.6, 0, 0.4, 1});
    auto bezier = [](const std::shared_ptr<Graphic>& g) {
        return std::dynamic_pointer_cast<const BezierShape>(static_cast<ShapedGraphic&>(*g).shape());
    };
    auto points = [](std::initializer_list<int> numbers) {
        std::vector<ZDKnobRef> knobs;
        for (int n : numbers) knobs.push_back({n, ZDKnob::PointKnob});
        return knobs;
    };
    struct Case {
        std::vector<ZDKnobRef> knobs;
        std::size_t outlinesAfter, elementsAfter;  // 0 elements: refused with a beep, no step
        draw::Rect frameAfter;
    };
    const Case cases[] = {
        {points({23, 26, 29, 32}), 1, 12, {0, 0, 40, 100}},
        {points({11, 14, 17, 20}), 1, 12, {60, 0, 40, 100}},
        // One outline goes, a point of the other one too.
        {points({14, 23, 26, 29, 32}), 1, 9, {0, 0, 40, 100}},
        // Every point of both: the shape would be left with nothing.
        {points({11, 14, 17, 20, 23, 26, 29, 32}), 0, 0, {}},
        // Three of four: the outline would keep one point.
        {points({23, 26, 29}), 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.knobs.size() << " points from knob " << c.knobs.front().number);
        auto s = box(0, 0, 100, 100);
        static_cast<ShapedGraphic&>(*s).setShape(std::make_shared<BezierShape>(two), nullptr);
        ASSERT_EQ(bezier(s)->closedSubpaths().size(), 2u);
        ASSERT_EQ(bezier(s)->elementCount(), 24u);
        um->removeAllActions();
        select({s});
        for (const ZDKnobRef& k : c.knobs) selection()->setSelectedKnob(k, true);
        settle();
        const int beepsBefore = beeps();
        const auto shapeBefore = static_cast<ShapedGraphic&>(*s).shape();
        const draw::Rect frameBefore = s->geometricBounds();
        perform("delete:");
        EXPECT_EQ(s->model(), canvas);
        if (c.elementsAfter == 0) {
            EXPECT_EQ(beeps(), beepsBefore + 1);
            EXPECT_FALSE(um->canUndo());
            EXPECT_EQ(static_cast<ShapedGraphic&>(*s).shape(), shapeBefore);
        } else {
            EXPECT_EQ(beeps(), beepsBefore);
            EXPECT_EQ(bezier(s)->closedSubpaths().size(), c.outlinesAfter);
            EXPECT_EQ(bezier(s)->elementCount(), c.elementsAfter);
            const draw::Rect frame = s->geometricBounds();
            EXPECT_NEAR(frame.x(), c.frameAfter.x(), 1e-9);
            EXPECT_NEAR(frame.y(), c.frameAfter.y(), 1e-9);
            EXPECT_NEAR(frame.width(), c.frameAfter.width(), 1e-9);
            EXPECT_NEAR(frame.height(), c.frameAfter.height(), 1e-9);
            EXPECT_EQ(um->undoStackDepth(), 1u);
            EXPECT_EQ(um->undoMenuItemTitle(), "Undo Delete Point");
            um->undo();
            EXPECT_EQ(static_cast<ShapedGraphic&>(*s).shape(), shapeBefore);
            EXPECT_EQ(s->geometricBounds(), frameBefore);
        }
        canvas->removeGraphics({s.get()}, nullptr);
    }
}

TEST_F(EditingCommandsTest, DeleteRemovesTheSelectedPointsOfAnEditableShapeAndKeepsTheShape) {
    openCanvas();
    auto bezierBox = [&](double x) {
        auto s = box(x, 0, 100, 100);
        static_cast<ShapedGraphic&>(*s).convertToBezierShapeWithUndoManager(nullptr);
        return s;
    };
    auto elements = [](const std::shared_ptr<Graphic>& g) -> std::size_t {
        auto bezier = std::dynamic_pointer_cast<const BezierShape>(static_cast<ShapedGraphic&>(*g).shape());
        return bezier ? bezier->elementCount() : 0;
    };
    struct Case {
        std::vector<ZDKnobRef> knobs;
        std::size_t elementsAfter;  // 0: refused with a beep, no step
        bool stock = false;         // the square not made editable: the point editor shows its points all the same
    };
    // The square's points are knobs 11, 14, 17 and 20.
    const Case cases[] = {
        {{{14, ZDKnob::PointKnob}}, 9},
        {{{11, ZDKnob::PointKnob}, {20, ZDKnob::PointKnob}}, 6},
        // An outline keeps two points.
        {{{11, ZDKnob::PointKnob}, {14, ZDKnob::PointKnob}, {17, ZDKnob::PointKnob}}, 0},
        // A handle is not a point.
        {{{11, ZDKnob::FirstControlKnob}}, 0},
        {{{14, ZDKnob::PointKnob}}, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.knobs.size() << (c.stock ? " stock" : ""));
        auto s = c.stock ? box(0, 0, 100, 100) : bezierBox(0);
        select({s});
        for (const ZDKnobRef& k : c.knobs) selection()->setSelectedKnob(k, true);
        settle();
        const int beepsBefore = beeps();
        const auto shapeBefore = static_cast<ShapedGraphic&>(*s).shape();
        ASSERT_TRUE(enabled("delete:"));
        perform("delete:");
        EXPECT_EQ(s->model(), canvas);
        EXPECT_TRUE(selection()->graphicIsSelected(s.get()));
        if (c.elementsAfter == 0) {
            EXPECT_EQ(beeps(), beepsBefore + 1);
            EXPECT_FALSE(um->canUndo());
            EXPECT_EQ(static_cast<ShapedGraphic&>(*s).shape(), shapeBefore);
            EXPECT_EQ(selection()->selectedKnobs(), c.knobs);
        } else {
            EXPECT_EQ(elements(s), c.elementsAfter);
            EXPECT_EQ(um->undoStackDepth(), 1u);
            EXPECT_EQ(um->undoActionName(), "Delete Point");
            EXPECT_TRUE(selection()->selectedKnobs().empty());
            um->undo();
            EXPECT_EQ(static_cast<ShapedGraphic&>(*s).shape(), shapeBefore);
        }
        canvas->removeGraphics({s.get()}, nullptr);
    }
    // A locked shape keeps its points, silently and with no step.
    auto locked = bezierBox(0);
    locked->setIsLocked(true, nullptr);
    select({locked});
    selection()->setSelectedKnob({14, ZDKnob::PointKnob});
    settle();
    int beepsBefore = beeps();
    perform("delete:");
    EXPECT_EQ(elements(locked), 12u);
    EXPECT_EQ(locked->model(), canvas);
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(beeps(), beepsBefore);
    canvas->removeGraphics({locked.get()}, nullptr);
    // Two shapes selected with points of one of them: both go.
    auto a = bezierBox(0), b = bezierBox(200);
    select({a, b});
    selection()->setSelectedKnob({14, ZDKnob::PointKnob});
    settle();
    perform("delete:");
    EXPECT_EQ(a->model(), nullptr);
    EXPECT_EQ(b->model(), nullptr);
    EXPECT_EQ(um->undoActionName(), "Delete");
}

TEST_F(EditingCommandsTest, NewLayerFromSelectionMovesTheGraphicsInOrderAsOneStep) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0), c = box(200, 0);
    ZDLayer* old = a->layer();
    const std::size_t layers = canvas->combinedLayers().size();
    // If the command followed the selection order, a and c could not be told apart from a correct
    // result by layer alone; the index comparison below settles it.
    select({c, a});  // selection order differs from the stacking order
    settle();
    ASSERT_TRUE(enabled("newLayerFromSelection:"));
    perform("newLayerFromSelection:");
    ASSERT_EQ(canvas->combinedLayers().size(), layers + 1);
    // Combined layers run from front to back, so the new layer is expected in front of the old
    // one, where its graphics stay visible.
    ZDLayer* made = canvas->combinedLayers().front().get();
    EXPECT_NE(made, old);
    EXPECT_EQ(canvas->activeLayer(), made);
    EXPECT_EQ(a->layer(), made);
    EXPECT_EQ(c->layer(), made);
    EXPECT_EQ(b->layer(), old);
    // c was in front of a and stays so.
    EXPECT_LT(made->indexOfGraphic(c.get()), made->indexOfGraphic(a.get()));
    EXPECT_EQ(selection()->count(), 2u);
    EXPECT_EQ(um->undoActionName(), "New Layer from Selection");
    um->undo();
    EXPECT_EQ(canvas->combinedLayers().size(), layers);
    // One undo must remove the layer and also return the graphics to the layer they came from,
    // without a second step for the move.
    EXPECT_EQ(a->layer(), old);
    // A member of a group, or a graphic on a locked layer, cannot move.
    auto group = Group::groupGraphics({a, b}, nullptr);
    // a now sits inside a group, and moving it to another layer would tear it out of that group,
    // so the command is off.
    select({a});
    EXPECT_FALSE(enabled("newLayerFromSelection:"));
    old->setIsLocked(true, nullptr);
    select({c});
    EXPECT_FALSE(enabled("newLayerFromSelection:"));
    // Unlocked again so that the empty selection is the one reason left for the command to be off.
    old->setIsLocked(false, nullptr);
    select({});
    EXPECT_FALSE(enabled("newLayerFromSelection:"));
}

TEST_F(EditingCommandsTest, ANewLabelIsFilledWithTheCanvasColourSoTheLineStopsAtItsText) {
    openCanvas();
    auto l = line({{0, 0}, {200, 0}});
    const std::pair<std::optional<draw::Color>, draw::Color> cases[] = {
        {std::nullopt, draw::Color::whiteColor()},
        {draw::Color::deviceRGB(0.2, 0.3, 0.4), draw::Color::deviceRGB(0.2, 0.3, 0.4)},
    };
    for (const auto& [background, expected] : cases) {
        canvas->setBackgroundColor(background, nullptr);
        Graphic* label = gv->directEditing().addLabelToLine(*l);
        ASSERT_TRUE(label);
        ASSERT_TRUE(label->fillStyle());
        EXPECT_TRUE(label->fillStyle()->draws());
        EXPECT_EQ(label->fillStyle()->color(), expected);
        gv->endEditing();
    }
}

TEST_F(EditingCommandsTest, ALabelKeepsItsLookOnACanvasThatDoesNotStyleItself) {
    openCanvas();
    auto l = line({{0, 0}, {200, 0}});
    ASSERT_FALSE(canvas->layoutInfo().autoStyle);
    Graphic* label = gv->directEditing().addLabelToLine(*l);
    ASSERT_TRUE(label);
    EXPECT_EQ(OutlineStyler::prototypeOf(*label), nullptr);
    EXPECT_EQ(um->undoActionName(), "Label");
}

}  // namespace

namespace {

// The responder an item's action goes to from the canvas view: the item's
// own target, else the view's chain, the window's delegate and controller,
// then the application's.
kit::Responder* handlerFor(GraphicView& view, const kit::MenuItem& item) {
    // An item with a target of its own gets no fallback: if that target does not answer the
    // action, the result is null even where the responder chain would have answered.
    if (item.target()) return item.target()->respondsTo(item.action()) ? item.target() : nullptr;
    kit::Window* window = view.window();
    for (kit::Responder* r = &view; r; r = r->nextResponder()) {
        if (r->respondsTo(item.action())) return r;
        // The walk stops at the window, after asking it, because its delegate and controller have
        // their turn next and the application comes last.
        if (r == window) break;
    }
    // Either may be absent, or the delegate may not be a responder, in which case the cast gives
    // null and the loop passes over it.
    if (window)
        for (kit::Responder* r : {dynamic_cast<kit::Responder*>(window->delegate()),
                                  static_cast<kit::Responder*>(window->windowController())})
            if (r && r->respondsTo(item.action())) return r;
    return kit::Application::shared().targetForAction(item.action());
}

// Visits the leaves of the menu tree. An item with a submenu is entered but not handed to fn,
// since it opens a menu and needs no handler for an action.
void walk(const kit::Menu& menu, const std::function<void(const kit::MenuItem&)>& fn) {
    for (const auto& item : menu.items()) {
        if (item->isSeparatorItem()) continue;
        if (item->submenu()) walk(*item->submenu(), fn);
        else fn(*item);
    }
}

// Separators are left out and submenu titles carry no mark, so "Align" matches whether or not it
// opens a submenu.
std::vector<std::string> topTitles(const kit::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items())
        if (!item->isSeparatorItem()) out.push_back(item->title());
    return out;
}

// The point is given in canvas coordinates and converted to the window's, which is what a mouse
// event carries.
kit::Event rightClickAt(GraphicView* gv, draw::Point p) {
    return kit::Event::mouse(kit::EventType::RightMouseDown, gv->convertPointToView(p, nullptr), gv->window());
}

TEST_F(EditingCommandsTest, EveryContextMenuItemHasATargetThatAnswersIt) {
    openCanvas();
    auto a = box(0, 0), b = box(30, 10);
    auto l = line({{200, 200}, {260, 240}, {300, 200}});
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Graphic>> selected;
        draw::Point click;
        std::vector<std::string> expected;  // among the top-level titles
    };
    const Case cases[] = {
        {"two shapes", {a, b}, {10, 10},
         {"Cut", "Copy", "Copy Object Style", "Paste Object Style", "Duplicate and Maintain Layers", "Copy As",
          "New Layer from Selection", "Group", "Unite Shapes", "Align", "Size", "Zoom to Selection"}},
        {"a line", {}, {260, 240}, {"Reverse Line", "Remove Extra Points", "Zoom to Selection"}},
        {"the canvas", {}, {600, 500}, {"Paste", "Snap to Grid", "Canvases", "Layers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selected);
        auto menu = canvascommands::contextMenuForEvent(*gv, rightClickAt(gv, c.click));
        ASSERT_TRUE(menu);
        auto list = topTitles(*menu);
        for (const auto& t : c.expected) EXPECT_NE(std::find(list.begin(), list.end(), t), list.end()) << t;
        int items = 0;
        walk(*menu, [&](const kit::MenuItem& item) {
            ++items;
            EXPECT_NE(handlerFor(*gv, item), nullptr) << item.title() << " " << item.action().name();
        });
        EXPECT_GT(items, 3);
    }
    // The canvas menu keeps its click for a paste.
    EXPECT_TRUE(gv->dragging().pasteState().maybeUseLastMouseClickForPaste);
    // Copy As lists the six formats in order.
    select({a});
    auto menu = canvascommands::contextMenuForEvent(*gv, rightClickAt(gv, {10, 10}));
    for (const auto& item : menu->items())
        if (item->title() == "Copy As") {
            EXPECT_EQ(topTitles(*item->submenu()), (std::vector<std::string>{"PDF", "PNG", "TIFF", "SVG", "AppleScript", "JavaScript"}));
        }
}

TEST_F(EditingCommandsTest, TheMenuGraphicAloneIsCopiedOrCut) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0);
    select({a, b});
    // Both boxes stay selected while b is the menu's target, so a command that went by the
    // selection would remove a too.
    gv->setContextMenuGraphic(b);
    settle();
    ASSERT_TRUE(enabled("cutTarget:"));
    perform("cutTarget:");
    EXPECT_EQ(b->model(), nullptr);
    EXPECT_EQ(a->model(), canvas);
    EXPECT_EQ(um->undoActionName(), "Cut");
    // The lookup answers with the matching type, or an empty string for none, so a size above zero
    // means the cut graphic reached the pasteboard.
    EXPECT_TRUE(kit::Pasteboard::general().availableTypeFromArray({"com.zorvworks.zorvdravel.graphics"}).size());
    um->undo();
    EXPECT_EQ(b->model(), canvas);
    // Without a menu graphic the target commands have nothing to act on and must be off.
    gv->setContextMenuGraphic(nullptr);
    EXPECT_FALSE(enabled("cutTarget:"));
    EXPECT_FALSE(enabled("copyTarget:"));
}

TEST_F(EditingCommandsTest, ZoomToSelectionFitsTheSelectionInTheView) {
    openCanvas();
    auto a = box(100, 100, 40, 20);
    select({a});
    ASSERT_TRUE(enabled("zoomToSelection:"));
    host.model.setFitInWindow(true);
    const draw::Rect shown = gv->convertRectToView(gv->visibleRect(), nullptr);
    const draw::Rect drawn = ZDModel::integralDrawingBoundsForGraphics({a});
    perform("zoomToSelection:");
    // The drawing bounds fill the visible area, with no room added, and
    // the zoom chosen stays.
    EXPECT_NEAR(gv->zoom(), std::min(shown.width() / drawn.width(), shown.height() / drawn.height()), 1e-6);
    EXPECT_GT(gv->zoom(), 2.0);
    EXPECT_FALSE(host.model.fitInWindow());
    EXPECT_TRUE(draw::containsRect(gv->visibleRect(), draw::insetRect(drawn, 0.5, 0.5)));
    select({});
    EXPECT_FALSE(enabled("zoomToSelection:"));
}

}  // namespace

#include "DravelScale/ZDScale.h"

namespace {

TEST_F(EditingCommandsTest, TheOffsetItemsNameTheCanvasGap) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0);
    select({a, b});
    // The column gap serves the vertical offset and the row gap the horizontal one. The values
    // differ, 12 and 30, so that a mix-up of the two would show in the titles.
    canvas->setSpaceBetweenObjectsInColumn(12, nullptr);
    canvas->setSpaceBetweenObjectsInRow(30, nullptr);
    struct Case {
        const char* action;
        const char* format;
        double gap;
    };
    for (Case c : {Case{"offsetVertically:", "Offset Vertically by ", 12}, Case{"offsetHorizontally:", "Offset Horizontally by ", 30}}) {
        kit::MenuItem item("Offset", c.action);
        EXPECT_TRUE(gv->validateMenuItem(item));
        // The expected text is built with the canvas's own scale, so the check holds for whatever
        // unit the canvas displays.
        EXPECT_EQ(item.title(), c.format + canvas->displayScale()->unitStringForValue(c.gap, false));
    }
}

}  // namespace

#include <unistd.h>

#include <filesystem>

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

TEST_F(EditingCommandsTest, RestyleSelectionStylesOnlyTheSelectedTopicsAsOneStep) {
    // The style: a circle topic whose child is a diamond.
    auto stylePortfolio = std::make_shared<ZDPortfolio>();
    auto style = stylePortfolio->addModelAtIndex(0, nullptr);
    ZDLayer* styleLayer = style->layers()[0].get();
    auto top = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 50, 50});
    auto child = ShapedGraphic::graphicWithShapeName("Diamond", {0, 100, 50, 50});
    styleLayer->addGraphic(top, nullptr);
    styleLayer->addGraphic(child, nullptr);
    // The two points merely bring the line into being; what makes the diamond a child of the
    // circle is the tail and head set below.
    auto styleLine = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
    styleLayer->addGraphic(styleLine, nullptr);
    styleLine->setTail(top.get(), nullptr);
    styleLine->setHead(child.get(), nullptr);
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time from writing into, or deleting, one
    // another's folder.
    fs::path dir = fs::temp_directory_path() / ("zd-restyle-selection-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "Hierarchy.dvtemplate";
    ASSERT_TRUE(writePortfolio(*stylePortfolio, file.string(), NativeWriteOptions{}).ok());

    openCanvas();
    auto r = box(0, 0), a = box(0, 100), b = box(0, 200);
    // Builds the chain r, a, b, which puts a one level below the root and gives it a neighbour on
    // either side that must not change.
    for (auto [tail, head] : {std::pair{r, a}, std::pair{a, b}}) {
        auto l = line({tail->center(), head->center()});
        l->setTail(tail.get(), nullptr);
        l->setHead(head.get(), nullptr);
    }
    // Without a style there is nothing to restyle from.
    select({a});
    EXPECT_FALSE(enabled("synchronizeStyle:"));
    canvas->setOutlineStyleURL("file://" + file.string(), nullptr);
    // Drops styles kept from earlier loads, so that the template written above is what gets read.
    OutlineStyler::clearCache();
    settle();
    ASSERT_TRUE(enabled("synchronizeStyle:"));
    perform("synchronizeStyle:");
    auto shapeName = [](const std::shared_ptr<Graphic>& g) {
        auto* s = dynamic_cast<ShapedGraphic*>(g.get());
        return s && s->shape() ? s->shape()->shapeName() : std::string();
    };
    // a takes the diamond of the style's child topic, not the circle of its top one. Its level
    // therefore comes from its place under r, even though r is not selected.
    EXPECT_EQ(shapeName(a), "Diamond");
    EXPECT_EQ(shapeName(r), "Rectangle");  // not selected: left alone
    EXPECT_EQ(shapeName(b), "Rectangle");
    EXPECT_EQ(um->undoActionName(), "Restyle Selection");
    um->undo();
    EXPECT_EQ(shapeName(a), "Rectangle");
    fs::remove_all(dir);
    OutlineStyler::clearCache();
}

// Edit ▸ Select ▸ Graphic Above/Below/Left/Right: the nearest shape whose
// centre lies strictly inside the direction's quarter around the selected
// graphic's centre; lines, locked shapes and shapes on hidden or locked
// layers are passed over; none found beeps and keeps the selection.
TEST_F(EditingCommandsTest, DirectionalSelectionTakesTheNearestShapeInsideTheDirectionsQuarter) {
    openCanvas();
    // Shapes by their centres.
    auto at = [&](double x, double y) { return box(x - 25, y - 20, 50, 40); };
    auto ref = at(300, 300);
    auto above = at(310, 200), farAbove = at(300, 100);
    auto left = at(180, 320);
    auto diagonal = at(400, 200);  // up and right at 45 degrees exactly: no direction
    auto right = at(520, 300);
    auto lockedRight = at(420, 300);
    lockedRight->setIsLocked(true, nullptr);
    auto line = LineGraphic::lineWithPoints({{290, 390}, {310, 390}});  // below, but a line
    canvas->addGraphic(line, nullptr);
    auto below = at(300, 480);
    // A row further down, out of the way of the shapes above: from the hub
    // to the right lie a shape on a hidden layer, one on a locked layer and
    // a group, all passed over; then two at the same distance; then, past
    // the canvas's diagonal, one more.
    auto hub = at(100, 1000);
    auto onLayer = [&](double x, double y, bool hidden) {
        auto layer = canvas->addLayerAtCombinedIndex(0, nullptr);
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x - 25, y - 20, 50, 40});
        layer->addGraphic(g, nullptr);
        if (hidden) layer->setIsVisible(false, nullptr);
        else layer->setIsLocked(true, nullptr);
        return std::shared_ptr<Graphic>(g);
    };
    auto group = Group::groupGraphics({at(200, 985), at(200, 1015)}, nullptr);
    ASSERT_TRUE(group);
    ASSERT_FALSE(group->isSolidGraphic());
    auto tieA = at(300, 960), tieB = at(300, 1040);
    const auto list = canvas->graphics();
    auto indexOf = [&](const std::shared_ptr<Graphic>& g) { return std::find(list.begin(), list.end(), g) - list.begin(); };
    const bool bLater = indexOf(tieB) > indexOf(tieA);
    const draw::Rect finite = canvas->finiteCanvasRect();
    const double canvasDiagonal = std::hypot(finite.width(), finite.height());
    auto beyond = at(300 + canvasDiagonal + 10, 1040);  // straight right of tieB, past the diagonal
    (void)beyond;
    onLayer(150, 1000, true);  // last: the new layers need not take the shapes above
    onLayer(170, 1000, false);
    std::map<Graphic*, std::string> names{{ref.get(), "ref"}, {above.get(), "above"}, {farAbove.get(), "far above"},
                                          {left.get(), "left"}, {diagonal.get(), "diagonal"}, {right.get(), "right"},
                                          {below.get(), "below"}, {hub.get(), "hub"},
                                          {tieA.get(), bLater ? "tie, earlier" : "tie, later"},
                                          {tieB.get(), bLater ? "tie, later" : "tie, earlier"}};
    auto selectedName = [&] {
        return selection()->count() == 1 ? names[selection()->selectedGraphics().front().get()] : std::string("?");
    };
    enum Mode { Plain, Editing, Presenting };
    struct Case {
        std::vector<std::shared_ptr<Graphic>> from;  // the selection; the last is the reference
        const char* action;
        const char* expected;  // nullptr: the selection kept; a beep unless presenting
        Mode mode = Plain;
    };
    const Case cases[] = {
        {{ref}, "selectGraphicAbove:", "above"},
        {{above}, "selectGraphicAbove:", "far above"},
        {{farAbove}, "selectGraphicAbove:", nullptr},
        {{ref}, "selectGraphicLeft:", "left"},
        {{ref}, "selectGraphicRight:", "right"},  // the locked one nearer is passed over
        {{ref}, "selectGraphicBelow:", "below"},  // the line nearer is passed over
        {{left}, "selectGraphicRight:", "ref"},
        {{right}, "selectGraphicLeft:", "diagonal"},  // the nearest in the quarter, not the straightest
        {{below}, "selectGraphicAbove:", "ref"},
        {{diagonal}, "selectGraphicBelow:", "below"},  // ref, at 45 degrees below-left, is in no quarter
        {{diagonal}, "selectGraphicLeft:", "above"},
        // Hidden and locked layers and the group passed over; of the two at
        // the same distance the later in the canvas's list.
        {{hub}, "selectGraphicRight:", "tie, later"},
        {{tieB}, "selectGraphicRight:", nullptr},  // the only one to the right is past the diagonal
        {{tieA}, "selectGraphicRight:", nullptr},
        // Several selected: from the last, and the result is all that stays selected.
        {{ref, hub}, "selectGraphicRight:", "tie, later"},
        {{hub, ref}, "selectGraphicRight:", "right"},
        {{ref, hub}, "selectGraphicLeft:", nullptr},
        // Typing goes on in the next shape's text.
        {{ref}, "selectGraphicRight:", "right", Editing},
        {{left}, "selectGraphicRight:", "ref", Editing},
        // Presenting: nothing happens, not even a beep.
        {{ref}, "selectGraphicAbove:", nullptr, Presenting},
        {{farAbove}, "selectGraphicAbove:", nullptr, Presenting},
        {{}, "selectGraphicAbove:", nullptr, Presenting},
    };
    for (const Case& c : cases) {
        select(c.from);
        std::string from;
        for (const auto& g : c.from) from += (from.empty() ? "" : " + ") + names[g.get()];
        SCOPED_TRACE(std::string(c.action) + " from " + (from.empty() ? "nothing" : from) +
                     (c.mode == Editing ? ", editing" : c.mode == Presenting ? ", presenting" : ""));
        if (c.mode == Editing) {
            ASSERT_TRUE(gv->editTextArea(c.from.back()->textArea()));
            select(c.from);
        }
        if (c.mode == Presenting) gv->setPresentationMode(true);
        const auto before = selection()->selectedGraphics();
        const int beeps = kit::Application::shared().beepCount();
        perform(c.action);
        if (c.expected) {
            EXPECT_EQ(selectedName(), c.expected);
            EXPECT_EQ(kit::Application::shared().beepCount(), beeps);
        } else {
            EXPECT_EQ(selection()->selectedGraphics(), before);
            EXPECT_EQ(kit::Application::shared().beepCount(), beeps + (c.mode == Presenting ? 0 : 1));
        }
        if (c.mode == Editing) {
            ASSERT_NE(gv->editorView(), nullptr);
            ASSERT_NE(gv->editingGraphic(), nullptr);
            EXPECT_EQ(names[gv->editingGraphic()], c.expected);
            gv->endEditing();
        }
        if (c.mode == Presenting) gv->setPresentationMode(false);
    }
    // Nothing selected: a beep.
    select({});
    const int beeps = kit::Application::shared().beepCount();
    perform("selectGraphicAbove:");
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 1);
    EXPECT_TRUE(selection()->isEmpty());
}

}  // namespace
