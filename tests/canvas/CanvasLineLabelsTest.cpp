// A double click on a line: a label where the click met the line in the
// text tool's font, or (the setting off, or Option inverting it, also on a
// knob) a point inserted there and selected as one "Point" step.

#include "CanvasInteractionSupport.h"

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "foundation/UserDefaults.h"

using namespace controltest;
using namespace interactiontest;

namespace {

// Each test starts from one level line, x 100 to 500 at y 300, so a click at x lies (x - 100) /
// 400 of the way along it.
class LineLabels : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        line = LineGraphic::lineWithPoints({{100, 300}, {500, 300}});
        canvas->addGraphic(line, nullptr);
        endTurn();
        // Emptied last, so that the undo names the tests read come from the double click and not
        // from adding the line.
        undo->removeAllActions();
    }
    void TearDown() override {
        // The standard defaults outlive the fixture; a value left here would decide what a double
        // click does in later tests.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("DoubleClickCreatesLabel");
        InteractionTest::TearDown();
    }
    // Two whole clicks at one place with click counts 1 and 2, queued together before any is
    // processed. The modifiers are held through both clicks, not just the second.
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
    // Size and colour are distinctive, so a label with default styling would fail. The face may
    // fall back, hence only size and colour are compared below.
    const auto font = std::make_shared<const FontStyleElement>(draw::Font::withNameOrFallback("Courier", 21),
                                                               draw::Color::calibratedRGB(0.2, 0.4, 0.6, 1));
    prototype->setFontStyle(font, nullptr);
    doubleClick({200, 300});
    ASSERT_EQ(sel->count(), 1u);
    auto* label = dynamic_cast<SolidGraphic*>(sel->selectedGraphics().front().get());
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->labelConnectionLine(), line.get());
    // (200 - 100) / 400 = 0.25 of the line's length.
    EXPECT_NEAR(label->labelConnection()->position(), 0.25, 1e-9);
    EXPECT_NEAR(label->center().x, 200, 1e-6);
    ASSERT_TRUE(label->fontStyle());
    EXPECT_EQ(label->fontStyle()->font().pointSize(), 21);
    EXPECT_EQ(label->fontStyle()->textColor(), font->textColor());
    // The undo name is read only once text editing has ended.
    gv->endEditing();
    EXPECT_EQ(undo->undoActionName(), "Label");
}

TEST_F(LineLabels, OffOrWithOptionTheDoubleClickInsertsAPointAndSelectsItsKnob) {
    struct Case {
        bool labels;
        unsigned flags;
    };
    // Setting off without Option, and setting on with Option, must lead to the same insertion.
    for (const Case& c : {Case{false, 0}, Case{true, kit::EventModifierFlags::Option}}) {
        fnd::UserDefaults::standardUserDefaults().setBool("DoubleClickCreatesLabel", c.labels);
        // Both passes share the line, so each begins again with two points, nothing selected and
        // no undo steps.
        line->setPoints({{100, 300}, {500, 300}}, nullptr);
        sel->clearSelection();
        endTurn();
        undo->removeAllActions();
        doubleClick({300, 300}, c.flags);
        ASSERT_EQ(line->points().size(), 3u) << c.labels;
        EXPECT_EQ(line->points()[1], (draw::Point{300, 300}));
        EXPECT_TRUE(sel->graphicIsSelected(line.get()));
        // Knob 2 is the inserted points()[1]: point knobs count from 1, the vector from 0.
        EXPECT_EQ(sel->selectedKnobs(), (std::vector<ZDKnobRef>{{2, ZDKnob::PointKnob}}));
        EXPECT_EQ(undo->undoActionName(), "Point");
        EXPECT_EQ(canvas->graphics().size(), 1u);  // no label
        // A single undo must remove the point.
        undo->undo();
        EXPECT_EQ(line->points().size(), 2u);
    }
}

TEST_F(LineLabels, AnOptionDoubleClickOnAKnobOfALineAddsAPointThereOrALabel) {
    // The knob of the middle point; the point editor was not the tool before.
    line->setPoints({{100, 300}, {300, 300}, {500, 300}}, nullptr);
    // Selected beforehand so that the double click at (300, 300) meets the middle point's knob.
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    fnd::UserDefaults::standardUserDefaults().setBool("DoubleClickCreatesLabel", false);
    doubleClick({300, 300}, kit::EventModifierFlags::Option);  // inverted: a label
    ASSERT_EQ(sel->count(), 1u);
    // The line was itself the one selected graphic before, so the count proves little; being
    // attached to the line shows that this is the label.
    EXPECT_EQ(sel->selectedGraphics().front()->labelConnectionLine(), line.get());
    EXPECT_EQ(line->points().size(), 3u);  // nothing dragged
    EXPECT_EQ(line->lineType(), StrokeStyleElement::StraightLine);
}

}  // namespace
