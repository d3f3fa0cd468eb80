// Text editing that a graphic tool starts: an empty text is typed into in
// the style of the first character of the tool's prototype text, a text
// with contents keeps its own; the tool hears the modifier keys of the
// event that started the editing.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphTextView.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDGraphicTools.h"

using namespace canvashost;

namespace {

// A graphic tool whose press opens the text of the graphic under it, as the
// text tool's does.
class OpeningTool : public ZDGraphicTool {
public:
    // The prototype is moved on to the base class, whose typingAttributes() the tests read; this
    // class adds no style of its own, so the style checked comes from the base alone.
    explicit OpeningTool(std::shared_ptr<Graphic> prototype) : ZDGraphicTool("Typing Test", std::move(prototype)) {}
    bool mouseDown(const kit::Event& e, GraphicView& view) override {
        const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
        auto hit = view.graphicUnderPoint(p, 0);
        // Editing starts only where a graphic with a text area lies under the press. A press
        // elsewhere is still answered with true and starts nothing.
        if (hit && hit->textArea()) view.startEditingText(hit->textArea());
        return true;
    }
    void flagsChanged(const kit::Event& e, GraphicView&) override {
        // Counts the calls and keeps the last flags, so a test can tell that the tool heard the
        // editing event once and with which keys.
        ++flagsSeen;
        lastFlags = e.modifierFlags;
    }
    int flagsSeen = 0;
    unsigned lastFlags = 0;
};

using TypingAttributes = ToolCanvasHostTest;

TEST_F(TypingAttributes, AnEmptyTextTakesTheToolsPrototypeTextStyleAndTheToolHearsTheFlags) {
    // The name may fall back to another font. The checks compare with this same object and not
    // with a name, so they hold either way.
    const draw::Font big = draw::Font::withNameOrFallback("Courier", 31);
    auto prototype = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 72});
    draw::TextAttributes attributes;
    attributes.font = big;
    prototype->textArea()->setContents(draw::AttributedString("Abc", attributes), nullptr);
    // addTool() takes over the unique_ptr, so the test keeps a plain pointer that is good only
    // while the tool stays added. The downcast holds because the tool made here is an OpeningTool.
    auto* tool = static_cast<OpeningTool*>(modes()->addTool(std::make_unique<OpeningTool>(prototype)));
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(tool->prototypesDefaultsKey());
    ASSERT_TRUE(tool->typingAttributes());
    EXPECT_EQ(tool->typingAttributes()->font, big);

    auto empty = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 100, 80});
    auto written = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 100, 100, 80});
    written->textArea()->setTextContents("Hello", nullptr);
    canvas->addGraphic(empty, nullptr);
    canvas->addGraphic(written, nullptr);
    endTurn();
    const draw::TextAttributes own = written->textArea()->contents().attributesAtIndex(0);
    // If new text already came in the big font, the second case below could not tell a kept style
    // from a taken one, so the test stops here.
    ASSERT_NE(own.font, big);

    struct Case {
        const char* what;
        Graphic* graphic;
        draw::Point at;
        unsigned flags;
        bool takesTheTools;
    };
    // Each point is the centre of its graphic: 100 + 100 / 2 = 150 and 100 + 80 / 2 = 140 for the
    // empty one, 350 and 140 for the written one.
    const Case cases[] = {
        {"empty text", empty.get(), {150, 140}, kit::EventModifierFlags::Option, true},
        {"text with contents", written.get(), {350, 140}, 0, false},
    };
    for (const Case& c : cases) {
        modes()->setCurrentTool(tool, true);
        const int before = tool->flagsSeen;
        click(c.at, c.flags);
        endTurn();
        ASSERT_EQ(gv->editingGraphic(), c.graphic) << c.what;
        ASSERT_NE(gv->editorView(), nullptr);
        if (c.takesTheTools)
            EXPECT_EQ(gv->editorView()->typingAttributes().font, big) << c.what;
        else
            EXPECT_NE(gv->editorView()->typingAttributes().font, big) << c.what;
        // Compared with the count taken before the click, so exactly one call per started editing
        // is accepted, neither none nor two.
        EXPECT_EQ(tool->flagsSeen, before + 1) << c.what;
        // Both sides are masked to the Option bit, so other bits do not matter. The second case
        // expects it clear, which shows that the Option of the first case was not kept.
        EXPECT_EQ(tool->lastFlags & kit::EventModifierFlags::Option, c.flags & kit::EventModifierFlags::Option) << c.what;
        gv->endEditing();
        endTurn();
    }
    modes()->switchToSelectionMode();
}

TEST_F(TypingAttributes, APrototypeWithoutTextGivesNone) {
    struct PlainTool : ZDShapeTool {
        PlainTool() : ZDShapeTool("Typing Test Plain", ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 72})) {}
    } tool;
    // The stored prototypes are cleared before loadTool(), so that the tool has only the textless
    // rectangle given in its constructor.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(tool.prototypesDefaultsKey());
    tool.loadTool();
    EXPECT_FALSE(tool.typingAttributes());
}

}  // namespace
