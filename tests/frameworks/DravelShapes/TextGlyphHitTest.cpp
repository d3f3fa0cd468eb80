// A colour dragged over a shape's text targets the text only on its glyphs:
// the text's area also holds room between words and lines, beside short
// lines and a small margin, and there the whole graphic is the target.

#include <gtest/gtest.h>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "ZDModelTestSupport.h"
#include "draw/TextLayout.h"

namespace {

std::shared_ptr<ShapedGraphic> box(ZDModel& canvas, draw::Rect r, const char* text) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    canvas.addGraphic(g, nullptr);
    if (text) g->setTextContents(text, nullptr);
    return g;
}

// Layout points of a text mapped to the canvas.
struct TextPoints {
    const TextArea& area;
    const draw::TextLayout& layout() const { return area.layout(); }
    const draw::LineFragment& line(std::size_t i) const { return layout().lines().at(i); }
    double middleOf(std::size_t i) const { return line(i).baseline - line(i).ascent / 2; }
    draw::Point canvas(draw::Point q) const { return area.textTransform().transformPoint(q); }
    // The middle of the character at index, on its line.
    draw::Point onCharacter(std::size_t index) const {
        const draw::Rect r = layout().boundingRectForRange({index, 1});
        return canvas({r.midX(), middleOf(layout().lineIndexForCharacter(index))});
    }
};

TEST(TextGlyphHit, AColourTargetsTheTextOnlyOnItsGlyphs) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    // "Hello world" is wider than "Hi": beside "Hi" lies room of the text's area.
    auto g = box(*canvas, {0, 0, 200, 80}, "Hello world\nHi");
    auto turned = box(*canvas, {300, 0, 200, 80}, "Hello world\nHi");
    turned->setRotation(30, nullptr);
    auto empty = box(*canvas, {600, 0, 100, 60}, nullptr);
    const TextPoints t{*g->textArea()}, r{*turned->textArea()};
    ASSERT_EQ(t.layout().lineCount(), 2u);
    const draw::LineFragment& first = t.line(0);
    const draw::LineFragment& second = t.line(1);
    ASSERT_LT(second.usedRect.maxX() + 6, first.usedRect.maxX());
    const draw::Rect used = t.layout().usedRect();

    struct Case {
        const char* what;
        const ShapedGraphic* graphic;
        draw::Point at;
        bool inTextArea;
        int expected;
    };
    const Case cases[] = {
        {"on the H", g.get(), t.onCharacter(0), true, Graphic::HighlightText},
        {"on the w", g.get(), t.onCharacter(6), true, Graphic::HighlightText},
        {"on the i of Hi", g.get(), t.onCharacter(13), true, Graphic::HighlightText},
        {"the space between words", g.get(), t.onCharacter(5), true, Graphic::HighlightWhole},
        {"beside the short line", g.get(), t.canvas({second.usedRect.maxX() + 3, t.middleOf(1)}), true,
         Graphic::HighlightWhole},
        {"in the margin before the text", g.get(), t.canvas({used.minX() - 1, t.middleOf(0)}), true,
         Graphic::HighlightWhole},
        {"in the margin under the text", g.get(), t.canvas({second.usedRect.midX(), used.maxY() + 1}), true,
         Graphic::HighlightWhole},
        {"on the outline, away from the text", g.get(), {0.2, 5}, false, Graphic::HighlightStroke},
        {"inside, away from the text", g.get(), {5, 5}, false, Graphic::HighlightWhole},
        {"on the turned shape's H", turned.get(), r.onCharacter(0), true, Graphic::HighlightText},
        {"the turned shape's space", turned.get(), r.onCharacter(5), true, Graphic::HighlightWhole},
        {"a shape without text", empty.get(), {650, 30}, false, Graphic::HighlightWhole},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.graphic->textAreaAtPoint(c.at) != nullptr, c.inTextArea) << c.what;
        EXPECT_EQ(c.graphic->highlightStyleForPoint(c.at), c.expected) << c.what;
    }
    // The turned shape's H, taken as a point of the unturned one, misses.
    EXPECT_FALSE(turned->textArea()->textReallyHitAtPoint(t.onCharacter(0)));
    EXPECT_FALSE(empty->textArea() && empty->textArea()->textReallyHitAtPoint({650, 30}));
}

TEST(TextGlyphHit, RoomInTheTextOnTheStrokeTargetsTheWholeGraphic) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    // A thick stroke under a two-line text: the narrow first line's
    // neighbourhood lies on the top edge's stroke and in the text's area.
    auto g = box(*canvas, {0, 0, 120, 30}, "i\nWWWWWWW");
    g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(24), nullptr);
    const TextPoints t{*g->textArea()};
    ASSERT_EQ(t.layout().lineCount(), 2u);
    const draw::Point beside = t.canvas({t.line(0).usedRect.maxX() + 3, t.middleOf(0)});
    ASSERT_NE(g->textAreaAtPoint(beside), nullptr);
    draw::BezierPath outline = g->untransformedPath();
    outline.setLineWidth(24);
    ASSERT_TRUE(outline.isStrokeHitByPoint(g->inverseTransform().transformPoint(beside), 0));
    EXPECT_EQ(g->highlightStyleForPoint(beside), Graphic::HighlightWhole);
    EXPECT_EQ(g->highlightStyleForPoint(t.onCharacter(0)), Graphic::HighlightText);
    // Off the text's area the same stroke is the target.
    EXPECT_EQ(g->highlightStyleForPoint({119, 15}), Graphic::HighlightStroke);
}

}  // namespace
