// Glyph outlines of laid-out text (text turned into shapes) and hyphens at
// the breaks inside words where a paragraph hyphenates.

#include <gtest/gtest.h>

#include <string>

#include "draw/BezierPath.h"
#include "draw/PathBoolean.h"
#include "draw/TextLayout.h"

using namespace draw;

namespace {

AttributedString text(const char* s, double hyphenation = 0) {
    TextAttributes a;
    a.font = Font::withFamily("Helvetica", 24);
    ParagraphStyle p;
    p.hyphenationFactor = hyphenation;
    a.paragraphStyle = p;
    return AttributedString(s, a);
}

}  // namespace

TEST(TextGlyphOutline, OutlinesCoverTheGlyphsWhereTheyAreDrawn) {
    struct Case {
        const char* text;
        Point origin;
        bool empty;
    };
    const Case cases[] = {{"", {0, 0}, true}, {"   ", {0, 0}, true}, {"Hello", {0, 0}, false}, {"Hi\nthere", {50, 30}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextLayout layout(text(c.text));
        BezierPath outline = layout.glyphOutlines(c.origin);
        EXPECT_EQ(outline.isEmpty(), c.empty);
        if (c.empty) continue;
        Rect used = layout.usedRect();
        used.origin = used.origin + c.origin;
        Rect b = outline.bounds();
        // Inside the text's box, and some real area of ink.
        EXPECT_GE(b.minX(), used.minX() - 2);
        EXPECT_GE(b.minY(), used.minY() - 2);
        EXPECT_LE(b.maxX(), used.maxX() + 2);
        EXPECT_LE(b.maxY(), used.maxY() + 2);
        EXPECT_GT(pathArea(outline), 20.0);
    }
    // A long line keeps every glyph, wherever the text stands: its ink
    // reaches both ends of the line and is the sum of its words' ink.
    const char* words[] = {"Wide", "lines", "keep", "their", "farthest", "glyphs", "outlined", "too"};
    std::string sentence;
    double wordsInk = 0;
    for (const char* w : words) {
        sentence += sentence.empty() ? "" : " ";
        sentence += w;
        wordsInk += pathArea(TextLayout(text(w)).glyphOutlines({0, 0}));
    }
    for (Point origin : {Point{0, 0}, Point{900, 700}, Point{-400, -300}}) {
        TextLayout line(text(sentence.c_str()));
        const BezierPath ink = line.glyphOutlines(origin);
        const Rect used = line.usedRect();
        EXPECT_GT(used.width(), 400) << "one line, far wider than a glyph";
        EXPECT_NEAR(ink.bounds().minX(), used.minX() + origin.x, 4);
        EXPECT_NEAR(ink.bounds().maxX(), used.maxX() + origin.x, 4);
        EXPECT_NEAR(pathArea(ink), wordsInk, wordsInk * 0.02);
    }
    // Two lines: the second line's ink lies below the first's.
    TextLayout two(text("Hi\nthere"));
    BezierPath first = TextLayout(text("Hi")).glyphOutlines({0, 0});
    EXPECT_GT(two.glyphOutlines({0, 0}).bounds().maxY(), first.bounds().maxY() + 10);
}

TEST(TextGlyphOutline, AHyphenatingParagraphShowsAHyphenWhereAWordBreaks) {
    const std::string word = "Donaudampfschifffahrtsgesellschaft";
    // The ink of a layout's first line, and of a string laid out on one line.
    auto firstLineInk = [](const TextLayout& layout) {
        Rect line = layout.lines().front().rect;
        return pathArea(pathIntersection(layout.glyphOutlines({0, 0}), BezierPath::rect(line)));
    };
    auto ink = [](const std::string& s) { return pathArea(TextLayout(text(s.c_str())).glyphOutlines({0, 0})); };
    for (double factor : {0.0, 1.0}) {
        SCOPED_TRACE(factor);
        TextLayout layout(text(word.c_str(), factor), 80);
        ASSERT_GT(layout.lineCount(), 1u);
        const std::string head = word.substr(0, layout.lines().front().range.length);
        const double shown = firstLineInk(layout);
        if (factor > 0) {
            EXPECT_NEAR(shown, ink(head + "-"), 1.0);
            EXPECT_GT(shown, ink(head) + 2.0);
        } else {
            EXPECT_NEAR(shown, ink(head), 1.0);
        }
    }
}

// A paragraph that does not hyphenate shows no hyphen where its lines
// break, inside a word or at a soft hyphen; between words nothing changes.
TEST(TextGlyphOutline, AParagraphThatDoesNotHyphenateShowsNoHyphenAtItsBreaks) {
    auto ink = [](const std::u16string& s) {
        return pathArea(TextLayout(text(AttributedString(s).string().c_str())).glyphOutlines({0, 0}));
    };
    const char* const texts[] = {"Donaudampfschifffahrtsgesellschaft", "Donau\xc2\xad" "dampf\xc2\xad" "schiff\xc2\xad" "fahrt",
                                 "one two three four five"};
    for (const char* s : texts) {
        SCOPED_TRACE(s);
        TextLayout layout(text(s), 100);
        ASSERT_GT(layout.lineCount(), 1u);
        const LineFragment& first = layout.lines().front();
        std::u16string head = layout.attributedString().utf16().substr(first.range.location, first.range.length);
        while (!head.empty() && (head.back() == u' ' || head.back() == 0x00AD)) head.pop_back();
        const Rect line = first.rect;
        const double shown = pathArea(pathIntersection(layout.glyphOutlines({0, 0}), BezierPath::rect(line)));
        EXPECT_NEAR(shown, ink(head), 1.0);
    }
}
