// A double click on a line: a label where the click met the line in the
// text tool's font, or (the setting off, or Option inverting it, also on a
// knob) a point inserted there and selected as one "Point" step. A label
// nudged alone changes its place on its line, and keeps it.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include <cmath>
#include <optional>

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "canvas/GraphicViewDragging.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "foundation/UserDefaults.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

class LineLabels : public WindowAreaToolCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaToolCanvasHostTest::SetUp();
        line = LineGraphic::lineWithPoints({{100, 300}, {500, 300}});
        canvas->addGraphic(line, nullptr);
        endTurn();
        undo->removeAllActions();
    }
    void TearDown() override {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("DoubleClickCreatesLabel");
        WindowAreaToolCanvasHostTest::TearDown();
    }
    void doubleClick(draw::Point at, unsigned flags = 0) {
        post(kit::EventType::LeftMouseDown, at, flags, 1);
        post(kit::EventType::LeftMouseUp, at, flags, 1);
        post(kit::EventType::LeftMouseDown, at, flags, 2);
        post(kit::EventType::LeftMouseUp, at, flags, 2);
        app->processEvents();
    }
    std::shared_ptr<LineGraphic> line;
};

TEST_F(LineLabels, ALabelGoesWhereTheClickMetTheLineInTheTextToolsFont) {
    fnd::UserDefaults::standardUserDefaults().setBool("DoubleClickCreatesLabel", true);
    SolidGraphic* prototype = nullptr;
    for (const auto& tool : modes()->tools())
        if (auto* text = dynamic_cast<ZDTextTool*>(tool)) prototype = dynamic_cast<SolidGraphic*>(text->prototype().get());
    ASSERT_NE(prototype, nullptr);
    // The text tool's font and colour are those of its sample's first character.
    const auto font = std::make_shared<const FontStyleElement>(draw::Font::withNameOrFallback("Courier", 21),
                                                               draw::Color::calibratedRGB(0.2, 0.4, 0.6, 1));
    draw::TextAttributes first;
    first.font = font->font();
    first.foregroundColor = font->textColor();
    ASSERT_NE(prototype->textArea(), nullptr);
    prototype->textArea()->setContents(draw::AttributedString("A", first), nullptr);
    doubleClick({200, 300});
    ASSERT_EQ(sel->count(), 1u);
    auto* label = dynamic_cast<SolidGraphic*>(sel->selectedGraphics().front().get());
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->labelConnectionLine(), line.get());
    EXPECT_NEAR(label->labelConnection()->position(), 0.25, 1e-9);
    EXPECT_NEAR(label->center().x, 200, 1e-6);
    ASSERT_TRUE(label->fontStyle());
    EXPECT_EQ(label->fontStyle()->font().pointSize(), 21);
    EXPECT_EQ(label->fontStyle()->textColor(), font->textColor());
    gv->endEditing();
    EXPECT_EQ(undo->undoActionName(), "Label");
}

// A text-tool click on a line edits the text of its label under the click,
// even a label lying behind the line; elsewhere on the line it adds a label.
// A locked line gets no label: the click makes a text shape.
TEST_F(LineLabels, TheTextToolEditsTheLabelUnderTheClickElseAddsOne) {
    auto labels = [&] {
        std::vector<Graphic*> out;
        line->addLabelGraphics(out);
        return out;
    };
    auto textClick = [&](draw::Point at) {
        modes()->switchToTool(modes()->toolWithLabel("Text"), true);
        post(kit::EventType::LeftMouseDown, at);
        post(kit::EventType::LeftMouseUp, at);
        app->processEvents();
    };
    textClick({200, 300});
    ASSERT_EQ(labels().size(), 1u);
    Graphic* label = labels().front();
    EXPECT_EQ(gv->editingGraphic(), label);
    EXPECT_EQ(undo->undoActionName(), "Label");
    gv->endEditing();
    static_cast<SolidGraphic*>(label)->setTextContents("Behind", nullptr);
    // Sent behind its line: the line is in front where the label's text is.
    canvas->layers()[0]->moveGraphic(*label, canvas->layers()[0]->graphics().size() - 1, nullptr);
    endTurn();
    const draw::Point onLabel = label->geometricBounds().center();
    ASSERT_TRUE(line->isHitByPoint(onLabel, gv->hitPadding(), false));
    textClick(onLabel);
    EXPECT_EQ(labels().size(), 1u) << "the label under the click is edited, not a new one added";
    EXPECT_EQ(gv->editingGraphic(), label);
    gv->endEditing();

    line->setIsLocked(true, nullptr);
    const std::size_t graphics = canvas->graphics().size();
    textClick({400, 300});
    EXPECT_EQ(labels().size(), 1u);
    EXPECT_EQ(canvas->graphics().size(), graphics + 1) << "a text shape of its own";
    gv->endEditing();
}

// A double click on a line's arrowhead, off the line's path, adds no label:
// a label goes only where the click meets the path, as with the text tool.
TEST_F(LineLabels, ADoubleClickOnAnArrowheadAddsNoLabel) {
    fnd::UserDefaults::standardUserDefaults().setBool("DoubleClickCreatesLabel", true);
    line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(8), nullptr);
    line->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
    endTurn();
    undo->removeAllActions();
    // A point of the arrowhead's wing: it hits the line, not its path.
    const double pad = gv->hitPadding();
    std::optional<draw::Point> wing;
    for (double x = 500; x > 440 && !wing; x -= 1)
        for (double y = 300; y < 340 && !wing; y += 0.5)
            if (line->isHitByPoint({x, y}, pad, false) && !line->bezierPath().isStrokeHitByPoint({x, y}, pad))
                wing = draw::Point{x, y};
    ASSERT_TRUE(wing) << "the arrowhead reaches past the path";
    ASSERT_EQ(gv->graphicUnderPoint(*wing, 0).get(), line.get());
    doubleClick(*wing);
    std::vector<Graphic*> labels;
    line->addLabelGraphics(labels);
    EXPECT_TRUE(labels.empty());
    EXPECT_EQ(canvas->graphics().size(), 1u);
    EXPECT_EQ(gv->editingGraphic(), nullptr);
    EXPECT_FALSE(undo->canUndo());
    // The click goes on as a single click: the line is selected.
    EXPECT_TRUE(sel->graphicIsSelected(line.get()));

    // On the path, beside the arrowhead, the label comes.
    doubleClick({430, 300});
    labels.clear();
    line->addLabelGraphics(labels);
    ASSERT_EQ(labels.size(), 1u);
    gv->endEditing();
}

TEST_F(LineLabels, OffOrWithOptionTheDoubleClickInsertsAPointAndSelectsItsKnob) {
    struct Case {
        bool labels;
        unsigned flags;
    };
    for (const Case& c : {Case{false, 0}, Case{true, kit::EventModifierFlags::Option}}) {
        fnd::UserDefaults::standardUserDefaults().setBool("DoubleClickCreatesLabel", c.labels);
        line->setPoints({{100, 300}, {500, 300}}, nullptr);
        sel->clearSelection();
        endTurn();
        undo->removeAllActions();
        doubleClick({300, 300}, c.flags);
        ASSERT_EQ(line->points().size(), 3u) << c.labels;
        EXPECT_EQ(line->points()[1], (draw::Point{300, 300}));
        EXPECT_TRUE(sel->graphicIsSelected(line.get()));
        EXPECT_EQ(sel->selectedKnobs(), (std::vector<ZDKnobRef>{{2, ZDKnob::PointKnob}}));
        EXPECT_EQ(undo->undoActionName(), "Point");
        EXPECT_EQ(canvas->graphics().size(), 1u);  // no label
        undo->undo();
        EXPECT_EQ(line->points().size(), 2u);
    }
}

TEST_F(LineLabels, AnOptionDoubleClickOnAKnobOfALineAddsAPointThereOrALabel) {
    // The knob of the middle point; the point editor was not the tool before.
    line->setPoints({{100, 300}, {300, 300}, {500, 300}}, nullptr);
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    fnd::UserDefaults::standardUserDefaults().setBool("DoubleClickCreatesLabel", false);
    doubleClick({300, 300}, kit::EventModifierFlags::Option);  // inverted: a label
    ASSERT_EQ(sel->count(), 1u);
    EXPECT_EQ(sel->selectedGraphics().front()->labelConnectionLine(), line.get());
    EXPECT_EQ(line->points().size(), 3u);  // nothing dragged
    EXPECT_EQ(line->lineType(), StrokeStyleElement::StraightLine);
}

}  // namespace

namespace {

// Two shapes joined by a line that carries one label.
class LabelNudges : public WindowAreaToolCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaToolCanvasHostTest::SetUp();
        a = addBox(canvas, 100, 280);
        b = addBox(canvas, 400, 280);
        line = LineGraphic::lineWithPoints({a->center(), b->center()});
        canvas->addGraphic(line, nullptr);
        line->setTail(a.get(), nullptr);
        line->setHead(b.get(), nullptr);
        label = line->createLabel(nullptr);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->labelConnection(), nullptr);
        length = line->bezierPathForConnectionPosition().length();
        ASSERT_GT(length, 100);
        sel->clearAndSelectGraphic(label);
        endTurn();
        undo->removeAllActions();
    }
    void presses(char32_t c, int n, unsigned flags = 0) {
        for (int i = 0; i < n; ++i) key(c, flags);
    }
    std::shared_ptr<Graphic> a, b;
    std::shared_ptr<LineGraphic> line;
    std::shared_ptr<ShapedGraphic> label;
    double length = 0;
};

TEST_F(LabelNudges, ALoneLabelSlidesAlongItsLineAndAwayFromItWithinBounds) {
    Connection& c = *label->labelConnection();
    const double p0 = c.position();
    presses(kit::FunctionKey::RightArrow, 1);
    EXPECT_NEAR(c.position(), p0 + 1 / length, 1e-9);
    presses(kit::FunctionKey::LeftArrow, 3);
    EXPECT_NEAR(c.position(), p0 - 2 / length, 1e-9);
    EXPECT_EQ(c.offset(), 0);
    // Up moves the label above the line (drawn left to right), at most 40
    // points away.
    const double y0 = label->center().y;
    presses(kit::FunctionKey::UpArrow, 25);
    EXPECT_DOUBLE_EQ(c.offset(), -25);
    EXPECT_NEAR(label->center().y, y0 - 25, 1e-6);
    presses(kit::FunctionKey::UpArrow, 20);
    EXPECT_DOUBLE_EQ(c.offset(), -40);
    presses(kit::FunctionKey::DownArrow, 90);
    EXPECT_DOUBLE_EQ(c.offset(), 40);
    // Near the head a step right ends there and goes no further.
    gv->endNudgeRun();
    c.setPosition(1 - 0.5 / length);
    presses(kit::FunctionKey::RightArrow, 3);
    EXPECT_DOUBLE_EQ(c.position(), 1);
    // The label sits where its connection places it.
    const draw::Point placed = label->center();
    label->computeLabelLocation();
    EXPECT_NEAR(label->center().x, placed.x, 1e-9);
    EXPECT_NEAR(label->center().y, placed.y, 1e-9);
}

TEST_F(LabelNudges, TheNudgedPlaceSurvivesAMoveOfTheLinesShapeAndUndoesAsOneStep) {
    Connection& c = *label->labelConnection();
    const double p0 = c.position();
    const draw::Point start = label->center();
    presses(kit::FunctionKey::UpArrow, 25);
    presses(kit::FunctionKey::RightArrow, 4);
    const draw::Point nudged = label->center();
    EXPECT_NEAR(std::hypot(nudged.x - start.x, nudged.y - start.y), std::hypot(25.0, 4.0), 0.5);
    EXPECT_EQ(undo->undoActionName(), "Nudge");
    gv->endNudgeRun();
    // The shape at the head goes down 20 points: the label keeps its offset
    // and its share of the line.
    b->moveBy(0, 20, undo);
    EXPECT_DOUBLE_EQ(c.offset(), -25);
    EXPECT_NEAR(c.position(), p0 + 4 / length, 1e-9);
    const draw::Point onLine = line->bezierPathForConnectionPosition().pointAtPosition(c.position());
    EXPECT_NEAR(std::hypot(label->center().x - onLine.x, label->center().y - onLine.y), 25, 1.0);
    undo->undo();  // the shape's move
    undo->undo();  // the nudges, together
    EXPECT_EQ(c.offset(), 0);
    EXPECT_NEAR(c.position(), p0, 1e-12);
    EXPECT_NEAR(label->center().x, start.x, 1e-6);
    EXPECT_NEAR(label->center().y, start.y, 1e-6);
    undo->redo();
    EXPECT_DOUBLE_EQ(c.offset(), -25);
}

TEST_F(LabelNudges, ALabelSelectedWithOthersFollowsItsLineAndTwoLabelsAloneStayPut) {
    Connection& c = *label->labelConnection();
    const double p0 = c.position();
    // With the tail's shape: the shape moves, the label keeps its place on the line.
    sel->clearAndSelectGraphic(a);
    sel->selectGraphic(label);
    endTurn();
    presses(kit::FunctionKey::RightArrow, 3);
    gv->endNudgeRun();
    EXPECT_DOUBLE_EQ(a->frame().x(), 103);
    EXPECT_EQ(c.offset(), 0);
    EXPECT_DOUBLE_EQ(c.position(), p0);
    const draw::Point placed = label->center();
    label->computeLabelLocation();
    EXPECT_NEAR(label->center().x, placed.x, 1e-9);
    EXPECT_NEAR(label->center().y, placed.y, 1e-9);
    // Two labels alone: nothing moves and nothing is recorded.
    auto other = line->createLabel(nullptr);
    ASSERT_NE(other, nullptr);
    other->labelConnection()->setPosition(0.25);
    other->computeLabelLocation();
    sel->clearAndSelectGraphic(label);
    sel->selectGraphic(other);
    endTurn();
    undo->removeAllActions();
    const draw::Point first = label->center(), second = other->center();
    presses(kit::FunctionKey::UpArrow, 2);
    EXPECT_EQ(label->center(), first);
    EXPECT_EQ(other->center(), second);
    EXPECT_FALSE(undo->canUndo());
}

// Pastes and duplicates cascade on from where nudged graphics went.
TEST_F(LabelNudges, ANudgeCarriesThePasteAndDuplicateCascadesAlong) {
    sel->clearAndSelectGraphic(a);
    endTurn();
    GraphicViewDragging::PasteState& ps = gv->dragging().pasteState();
    ps.pasteCascadeDelta = {10, 10};
    ps.lastPasteLocation = {100, 100};
    ps.duplicateCascadeDelta = {5, 5};
    presses(kit::FunctionKey::RightArrow, 2);
    presses(kit::FunctionKey::DownArrow, 1);
    EXPECT_EQ(ps.pasteCascadeDelta, (draw::Point{12, 11}));
    EXPECT_EQ(ps.lastPasteLocation, (draw::Point{102, 101}));
    EXPECT_EQ(ps.duplicateCascadeDelta, (draw::Point{7, 6}));
}

// Guides come from what stays put: a shape's attached line and the line's
// labels move with it, and lines take no part.
TEST_F(LabelNudges, GuidesComeFromTheGraphicsThatStayWhileTheSelectionMoves) {
    auto has = [](const std::vector<std::shared_ptr<Graphic>>& v, const std::shared_ptr<Graphic>& g) {
        return std::find(v.begin(), v.end(), g) != v.end();
    };
    const std::shared_ptr<Graphic> lineG = line, labelG = label;
    sel->clearAndSelectGraphic(a);
    endTurn();
    auto applicable = gv->directEditing().applicableGraphicsForGuides();
    EXPECT_FALSE(has(applicable, a));
    EXPECT_FALSE(has(applicable, lineG));
    EXPECT_FALSE(has(applicable, labelG));
    EXPECT_TRUE(has(applicable, b));
    // With the selection: the shape and the label, never the line.
    applicable = gv->directEditing().applicableGraphicsForGuides(true, false);
    EXPECT_TRUE(has(applicable, a));
    EXPECT_TRUE(has(applicable, labelG));
    EXPECT_FALSE(has(applicable, lineG));
    // A selected line leaves out its own labels; both shapes stay.
    sel->clearAndSelectGraphic(line);
    endTurn();
    applicable = gv->directEditing().applicableGraphicsForGuides();
    EXPECT_TRUE(has(applicable, a));
    EXPECT_TRUE(has(applicable, b));
    EXPECT_FALSE(has(applicable, labelG));
}

}  // namespace
