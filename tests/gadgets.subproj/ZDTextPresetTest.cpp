// The text tool's shipped preset and its default prototype are the same
// borderless, unfilled text shape showing "A"; a click with the tool makes
// a shape of that style whose text starts empty.

#include "tests/control.subproj/canvas/CanvasInteractionSupport.h"

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDGraphicTools.h"

using namespace controltest;
using namespace interactiontest;

namespace {

void expectBorderlessText(const Graphic& g, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(g.geometricBounds().size, (draw::Size{40, 30}));
    EXPECT_FALSE(g.fillStyle() && g.fillStyle()->draws());
    EXPECT_FALSE(g.strokeStyle() && g.strokeStyle()->draws());
    EXPECT_FALSE(g.shadowStyle() && g.shadowStyle()->draws());
    const auto* solid = dynamic_cast<const SolidGraphic*>(&g);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->autosizing(), 1);
    EXPECT_EQ(solid->verticalPadding(), 0);
    ASSERT_NE(g.textArea(), nullptr);
    EXPECT_EQ(g.textArea()->string(), "A");
}

TEST(TextPreset, TheShippedPresetAndTheDefaultAreABorderlessTextShape) {
    kit::Application::shared();
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    ZDTextTool tool;
    defaults.removeObjectForKey(tool.prototypesDefaultsKey());
    tool.resetDefaults();  // the shipped preset
    ASSERT_NE(tool.prototype(), nullptr);
    expectBorderlessText(*tool.prototype(), "shipped preset");
    auto fallback = tool.defaultPrototype();
    ASSERT_NE(fallback, nullptr);
    expectBorderlessText(*fallback, "default prototype");
    EXPECT_TRUE(tool.graphicAppliesToTool(*fallback));
}

// A stored text prototype is given the tool's size, non-drawing styles and
// sample letter; what it stored of its own (here a padding) stays.
TEST(TextPreset, ALoadedPrototypeTakesTheToolsSizeStylesAndLetter) {
    kit::Application::shared();
    auto stored = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 120, 90});
    stored->setFillStyleDraws(true, nullptr);
    stored->setStrokeStyleDraws(true, nullptr);
    stored->setShadowStyleDraws(true, nullptr);
    stored->setTextContents("Hello", nullptr);
    stored->setVerticalPadding(7, nullptr);
    ZDTextTool tool;
    PropertyListImportContext context;
    auto loaded = tool.loadPrototypeUsingPropertyList(stored->propertyListRepresentation(nullptr), context);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->geometricBounds(), (draw::Rect{10, 10, 40, 30}));
    EXPECT_FALSE(loaded->fillStyle() && loaded->fillStyle()->draws());
    EXPECT_FALSE(loaded->strokeStyle() && loaded->strokeStyle()->draws());
    EXPECT_FALSE(loaded->shadowStyle() && loaded->shadowStyle()->draws());
    ASSERT_NE(loaded->textArea(), nullptr);
    EXPECT_EQ(loaded->textArea()->string(), "A");
    const auto* solid = dynamic_cast<const SolidGraphic*>(loaded.get());
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->autosizing(), 1);
    EXPECT_EQ(solid->verticalPadding(), 7);
}

// The popover names a text style by its font and size; the tool's graphics on
// a canvas are exactly shapes with text; two count as one text style when
// their fonts and text placements agree, whatever else they show.
TEST(TextPreset, TheTextToolNamesItsStylesByFontAndTakesOnlyShapesWithText) {
    kit::Application::shared();
    ZDTextTool tool;
    auto text = [](const char* contents, double size) {
        auto g = std::dynamic_pointer_cast<SolidGraphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 60, 30}));
        g->setFontStyle(std::make_shared<FontStyleElement>(draw::Font::withFamily("Helvetica", size), draw::Color::blackColor()),
                        nullptr);
        g->setTextContents(contents, nullptr);
        if (g->textArea() && *contents) g->textArea()->setFont(draw::Font::withFamily("Helvetica", size), nullptr);
        return g;
    };
    EXPECT_EQ(tool.descriptionForPrototype(*text("A", 12)), "Helvetica 12.0pt");
    EXPECT_EQ(tool.descriptionForPrototype(*text("A", 18.5)), "Helvetica 18.5pt");
    EXPECT_EQ(tool.descriptionForPrototype(*text("", 9)), "Helvetica 9.0pt") << "the font new text would get";

    struct Case {
        const char* name;
        std::shared_ptr<Graphic> graphic;
        bool applies;
    };
    auto connected = std::make_shared<ConnectedGraphic>();
    connected->setTextContents("On a connection", nullptr);
    const Case cases[] = {
        {"a shape with text", text("Hello", 12), true},
        {"a shape with an empty text", text("", 12), false},
        {"a shape of a subclass, with text", connected, false},
        {"a line", LineGraphic::lineWithPoints({{0, 0}, {40, 0}}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(tool.graphicAppliesToTool(*c.graphic), c.applies) << c.name;

    auto a = text("One", 12), b = text("Two", 12);
    b->setFillStyleDraws(true, nullptr);
    b->setStrokeStyleDraws(true, nullptr);
    EXPECT_TRUE(tool.graphicPrototypeIsEquivalentToPrototype(*a, *b)) << "fill and line do not count";
    // Texts of one font and placement are one text style whatever their colours.
    {
        auto red = text("Red", 12), blue = text("Blue", 12);
        red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
        blue->setFillStyle(FillStyleElement::fillWithColor(draw::Color::blueColor()), nullptr);
        blue->setStrokeStyle(blue->strokeStyle()->styleWithLineWidth(4), nullptr);
        EXPECT_TRUE(tool.graphicPrototypeIsEquivalentToPrototype(*red, *blue)) << "fills of other colours";
        EXPECT_TRUE(red->isSimilarToGraphic(*blue, true, 264));
        EXPECT_FALSE(red->isSimilarToGraphic(*blue, true, Graphic::SimilarAllStyles)) << "the full mask tells them apart";
        EXPECT_FALSE(red->isSimilarToGraphic(*blue, true, ZDStyleKind::Fill));
        EXPECT_FALSE(red->isSimilarToGraphic(*blue, true, ZDStyleKind::Stroke));
    }
    auto bigger = text("One", 24);
    EXPECT_FALSE(tool.graphicPrototypeIsEquivalentToPrototype(*a, *bigger)) << "the font counts";
}

class TextPresetClick : public InteractionTest {};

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
