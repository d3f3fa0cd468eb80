// The text tool's shipped preset and its default prototype are the same
// borderless, unfilled text shape showing "A"; a loaded prototype takes the
// tool's size and letter; the tool names its styles by font.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "draw/Color.h"
#include "draw/Font.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "kit/Application.h"

namespace {

// Pins down the look of the text tool's prototype on three paths: after a reset, after loading
// from a property list, and after a click on the canvas. The shared helper holds the look expected
// of both the reset prototype and the default one. User defaults outlive a single test, so the
// tests that call resetDefaults first remove the stored prototypes. The click test then compares
// the shape on the canvas with the prototype it came from, since the two differ in their text.
void expectBorderlessText(const Graphic& g, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(g.geometricBounds().size, (draw::Size{40, 30}));
    // A missing style and a style that is present but does not draw both count as unfilled, so
    // either may come back without failing here.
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
    // The stored shape differs from the tool's look in size, fill, stroke, shadow and letter, so a
    // loader that merely copied the list would fail the checks below.
    stored->setFillStyleDraws(true, nullptr);
    stored->setStrokeStyleDraws(true, nullptr);
    stored->setShadowStyleDraws(true, nullptr);
    stored->setTextContents("Hello", nullptr);
    stored->setVerticalPadding(7, nullptr);
    ZDTextTool tool;
    PropertyListImportContext context;
    auto loaded = tool.loadPrototypeUsingPropertyList(stored->propertyListRepresentation(nullptr), context);
    ASSERT_NE(loaded, nullptr);
    // The origin is replaced along with the size: stored at 0, 0 with 120 by 90, loaded at 10, 10
    // with 40 by 30.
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

}  // namespace
