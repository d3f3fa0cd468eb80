// A click with the text tool makes a shape of the tool's style whose text
// starts empty; a style taken from the drawing is its sample letter.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDGraphicTools.h"

using namespace canvashost;

namespace {

class TextPresetClick : public ToolCanvasHostTest {};

TEST_F(TextPresetClick, AClickMakesTheStyleWithAnEmptyText) {
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Dravel Tool Text Prototypes");
    modes()->switchToTool(modes()->toolWithLabel("Text"), true);
    auto* tool = dynamic_cast<ZDTextTool*>(modes()->currentTool());
    ASSERT_NE(tool, nullptr);
    tool->resetDefaults();
    const std::size_t before = canvas->graphics().size();
    click({200, 200});
    ASSERT_EQ(canvas->graphics().size(), before + 1);
    const Graphic& made = *canvas->graphics().front();
    EXPECT_FALSE(made.strokeStyle() && made.strokeStyle()->draws());
    EXPECT_FALSE(made.fillStyle() && made.fillStyle()->draws());
    ASSERT_NE(made.textArea(), nullptr);
    EXPECT_EQ(made.textArea()->string(), "");
    ASSERT_NE(tool->prototype(), nullptr);
    EXPECT_EQ(tool->prototype()->textArea()->string(), "A");  // the prototype keeps its sample
}

// A text style taken from a drawing, by "Add to Favorite" or a pick in the
// popover's canvas styles, is made by the tool's loader as a stored one is:
// the sample letter at the tool's size, with the drawing's font and placement.
TEST_F(TextPresetClick, AStyleTakenFromTheDrawingIsTheSampleLetterInItsFontAndPlacement) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey("Dravel Tool Text Prototypes");
    auto* tool = dynamic_cast<ZDTextTool*>(modes()->toolWithLabel("Text"));
    ASSERT_NE(tool, nullptr);
    tool->resetDefaults();
    auto drawn = std::dynamic_pointer_cast<SolidGraphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {100, 120, 180, 60}));
    drawn->setFillStyleDraws(false, nullptr);
    drawn->setStrokeStyleDraws(false, nullptr);
    drawn->setShadowStyleDraws(false, nullptr);
    drawn->setFontStyle(std::make_shared<FontStyleElement>(draw::Font::withFamily("Helvetica", 20), draw::Color::blackColor()),
                        nullptr);
    drawn->setTextContents("Quarterly report", nullptr);
    drawn->textArea()->setFont(draw::Font::withFamily("Helvetica", 20), nullptr);
    drawn->setTextPlacement(2, nullptr);
    canvas->addGraphic(drawn, nullptr);
    ASSERT_NE(drawn->model(), nullptr) << "on the canvas";
    ASSERT_EQ(modes()->toolForGraphic(*drawn), tool);

    modes()->addGraphicToFavorites(*drawn);
    ASSERT_EQ(tool->favorites().size(), 1u);
    tool->setCurrentPrototype(*drawn);
    const std::pair<const char*, std::shared_ptr<Graphic>> taken[] = {{"Add to Favorite", tool->favorites().back()},
                                                                       {"canvas style picked", tool->prototype()}};
    for (const auto& [how, p] : taken) {
        SCOPED_TRACE(how);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->geometricBounds(), (draw::Rect{10, 10, 40, 30}));
        EXPECT_EQ(p->model(), nullptr);
        ASSERT_NE(p->textArea(), nullptr);
        EXPECT_EQ(p->textArea()->string(), "A");
        EXPECT_EQ(tool->descriptionForPrototype(*p), "Helvetica 20.0pt");
        const auto* solid = dynamic_cast<const SolidGraphic*>(p.get());
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(solid->autosizing(), 1);
        EXPECT_EQ(solid->textPositionStyle()->textPlacement(), 2);
        // The paddings are the drawing's: the loader sets only the tool's own.
        EXPECT_EQ(solid->verticalPadding(), drawn->verticalPadding());
    }
    EXPECT_EQ(drawn->textArea()->string(), "Quarterly report") << "the drawing keeps its own";
    EXPECT_EQ(drawn->geometricBounds(), (draw::Rect{100, 120, 180, 60}));
    defaults.removeObjectForKey("Dravel Tool Text Prototypes");
    tool->resetDefaults();
}

}  // namespace
