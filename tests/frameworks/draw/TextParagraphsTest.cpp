// A text of several paragraphs lays out as its paragraphs would, each laid
// out alone and stacked: the same line breaks, line boxes, carets, hits,
// words and pixels.

#include "draw/TextLayout.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace draw;

namespace {

const char* kLong =
    "The quick brown fox jumps over the lazy dog while the cat watches from the warm windowsill.";

// Filled in by position, so a case that gives only name, text and width is centred Helvetica, and
// one that sets a later flag has to spell out the fields before it.
struct Case {
    const char* name;
    std::string text;
    double width;  // UnboundedWidth: one line per paragraph
    TextAlignment alignment = TextAlignment::Center;
    const char* family = "Helvetica";
    bool spaced = false;   // spacing, indents and a line height
    bool styled = false;   // runs of another colour, weight and underline
    bool hyphens = false;  // words broken at line ends show a hyphen
};

// Puts one paragraph style over the whole text, which lets the test read the spacing at index 0
// and use it for all paragraphs.
AttributedString make(const Case& c) {
    TextAttributes a;
    a.font = Font::withFamily(c.family, 12);
    ParagraphStyle st;
    st.alignment = c.alignment;
    if (c.spaced) {
        st.lineSpacing = 2;
        st.paragraphSpacing = 5;
        st.paragraphSpacingBefore = 3;
        st.firstLineHeadIndent = 10;
        st.headIndent = 4;
        st.tailIndent = -6;
        st.minimumLineHeight = 16;
    }
    if (c.hyphens) st.hyphenationFactor = 1;
    a.paragraphStyle = st;
    AttributedString s(c.text, a);
    if (c.styled) {
        // Ranges are a location and a length, and these two overlap: for 120 units red covers 40
        // to 69 and bold 60 to 83, so 60 to 69 lie in both.
        const std::size_t n = s.length();
        TextAttributes red;
        red.foregroundColor = Color::deviceRGB(0.8, 0.1, 0.1);
        s.addAttributes(red, {n / 3, n / 4});
        TextAttributes bold;
        bold.font = Font::withFamily(c.family, 12).withBold(true);
        bold.underlineStyle = UnderlineStyle::Single;
        s.addAttributes(bold, {n / 2, n / 5});
    }
    return s;
}

// The paragraphs of the text: ranges without their terminators.
std::vector<Range> paragraphsOf(const AttributedString& s) {
    std::vector<Range> out;
    const std::u16string& t = s.utf16();
    std::size_t start = 0;
    // Runs one step past the last unit, where the end of the text closes the last paragraph even
    // if it is empty: "a\n\nb c\n" gives {0, 1}, {2, 0}, {3, 3} and {7, 0}.
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != u'\n' && t[i] != u'\r' && t[i] != 0x2029) continue;
        out.push_back({start, i - start});
        // A carriage return and line feed are one terminator; without the extra step an empty
        // paragraph would appear between them. In "one two\r\nthree" the return is at 7 and the
        // next paragraph starts at 9.
        if (i + 1 < t.size() && t[i] == u'\r' && t[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return out;
}

// A white picture of fixed size with its context, both let go together. The test draws the whole
// text into one and the separate paragraphs into another.
struct Pixels {
    cairo_surface_t* surface;
    cairo_t* cr;
    Pixels() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 420, 420);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    ~Pixels() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::string bytes() {
        cairo_surface_flush(surface);
        const int n = cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface);
        // The length is passed along, so zero bytes among the pixels do not cut the string short.
        return std::string(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)), std::size_t(n));
    }
};

// Line boxes of unbounded text are as wide as its widest line.
void expectSameRect(const Rect& a, const Rect& b, double dy, const std::string& what, bool sameWidth = true) {
    EXPECT_DOUBLE_EQ(a.x(), b.x()) << what;
    // The y of b is shifted by a sum of heights and spacings, which can round differently from the
    // layout's own sum; values that are not shifted are compared more strictly.
    EXPECT_NEAR(a.y(), b.y() + dy, 1e-9) << what;
    if (sameWidth) {
        EXPECT_DOUBLE_EQ(a.width(), b.width()) << what;
    }
    EXPECT_DOUBLE_EQ(a.height(), b.height()) << what;
}

// Two running values tie the layouts together: line counts through the lines of the whole text,
// and dy is how far down the current paragraph starts. What a paragraph answers alone is expected
// of the whole text with r.location added to indexes and dy added to heights.
TEST(TextLayoutParagraphs, SeveralParagraphsLayOutAsEachAloneStacked) {
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
    const Case cases[] = {
        {"a shape's two lines", "Step 3\nOwner: finance", 60},
        {"left, unbounded", "First line\nSecond, longer line\nThird", TextLayout::UnboundedWidth, TextAlignment::Left},
        {"right, wrapping", std::string(kLong) + "\n" + kLong, 90, TextAlignment::Right},
        {"justified, spaced and indented", std::string(kLong) + "\n" + kLong + "\nend", 130, TextAlignment::Justified,
         "Helvetica", true},
        {"runs of their own", std::string(kLong) + "\nOwner: finance and " + kLong, 110, TextAlignment::Natural,
         "Helvetica", false, true},
        {"words wider than the line", "Supercalifragilistic words\nexpialidocious\nco\xC2\xADoperation", 38},
        {"hyphenating", "Supercalifragilistic words\nexpialidocious", 38, TextAlignment::Left, "Helvetica", false, false,
         true},
        {"other terminators", "one two\r\nthree four\xE2\x80\xA9" "five", 45},
        {"tabs", "a\tb\tc\nd\te", TextLayout::UnboundedWidth, TextAlignment::Left},
        {"empty paragraphs", "a\n\nb c\n", 50},
        {"right to left after left to right", "abc def\n" + hebrew + "\n" + hebrew + " 12", 60, TextAlignment::Natural,
         "DejaVu Sans"},
        {"without a strong direction after right to left", hebrew + "\n123 456\nabc", 60, TextAlignment::Natural,
         "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AttributedString s = make(c);
        const TextLayout whole(s, c.width);
        const auto& lines = whole.lines();
        const std::vector<Range> paragraphs = paragraphsOf(s);
        const ParagraphStyle& st = s.attributesAtIndex(0).paragraphStyleOrDefault();

        Pixels together, apart;
        whole.draw(together.cr, {5, 5});
        std::size_t line = 0;
        double dy = 0;
        for (std::size_t pi = 0; pi < paragraphs.size(); ++pi) {
            const Range r = paragraphs[pi];
            const TextLayout alone(s.substring(r), c.width);
            const auto& own = alone.lines();
            // The first paragraph gets no spacing before it. In the spaced case the gap between
            // two paragraphs is thus 2 + 5 from the end of one and 3 from the start of the next,
            // 10 in all.
            if (pi > 0) dy += st.paragraphSpacingBefore;
            // Stops the test before the loop below could read past the lines of the whole text.
            ASSERT_LE(line + own.size(), lines.size());
            for (std::size_t k = 0; k < own.size(); ++k, ++line) {
                const std::string what = "paragraph " + std::to_string(pi) + " line " + std::to_string(k);
                EXPECT_EQ(lines[line].range.location, r.location + own[k].range.location) << what;
                // The ranges leave out the terminators, so the length of a paragraph's last line
                // may differ between the two layouts and is not compared.
                if (k + 1 < own.size()) {
                    EXPECT_EQ(lines[line].range.length, own[k].range.length) << what;
                }
                // An empty paragraph alone has no attributes to align it by.
                if (r.length == 0) {
                    EXPECT_NEAR(lines[line].rect.y(), own[k].rect.y() + dy, 1e-9) << what;
                    EXPECT_DOUBLE_EQ(lines[line].rect.height(), own[k].rect.height()) << what;
                } else if (std::isfinite(c.width) || c.alignment == TextAlignment::Left) {
                    // Without a width limit the line box follows the widest line of its layout,
                    // which a paragraph alone may not contain. Then only left-aligned text keeps
                    // its place, and the box width is left out.
                    expectSameRect(lines[line].rect, own[k].rect, dy, what, std::isfinite(c.width));
                    expectSameRect(lines[line].usedRect, own[k].usedRect, dy, what);
                }
                EXPECT_NEAR(lines[line].baseline, own[k].baseline + dy, 1e-9) << what;
                EXPECT_DOUBLE_EQ(lines[line].ascent, own[k].ascent) << what;
                EXPECT_DOUBLE_EQ(lines[line].descent, own[k].descent) << what;
            }
            // Carets, hits and words of every position.
            for (std::size_t i = 0; r.length > 0 && i <= r.length; ++i) {
                const std::string what = "paragraph " + std::to_string(pi) + " index " + std::to_string(i);
                expectSameRect(whole.caretRect(r.location + i), alone.caretRect(i), dy, what);
                EXPECT_EQ(whole.wordRange(r.location + i).location, r.location + alone.wordRange(i).location) << what;
                EXPECT_EQ(whole.wordRange(r.location + i).length, alone.wordRange(i).length) << what;
                // A result of 0 is left out, because in the whole text the search can go on into
                // the paragraph before.
                if (std::size_t w = alone.previousWordStart(i); w > 0) {
                    EXPECT_EQ(whole.previousWordStart(r.location + i), r.location + w) << what;
                }
                for (int direction : {-1, 1}) {
                    std::size_t v = alone.visualCaretIndex(i, direction);
                    // A caret that reaches either edge of the paragraph is not compared, as in the
                    // whole text there may be a neighbour to move into.
                    if (v > 0 && v < r.length) {
                        EXPECT_EQ(whole.visualCaretIndex(r.location + i, direction), r.location + v) << what;
                    }
                }
                if (i < r.length) {
                    auto a = whole.selectionRects({r.location + i, 1});
                    auto b = alone.selectionRects({i, 1});
                    ASSERT_EQ(a.size(), b.size()) << what;
                    for (std::size_t k = 0; k < a.size(); ++k) expectSameRect(a[k], b[k], dy, what);
                }
            }
            for (const LineFragment& f : own) {
                if (r.length == 0) break;
                const double y = f.rect.midY();
                // Starts 4 before the left edge and ends near 4 past the right one, so points
                // outside the line are tried too; steps of 1.7 fall at varying places within the
                // characters, and the fraction is compared along with the index.
                for (double x = -4; x < f.rect.maxX() + 4; x += 1.7) {
                    double fa = 0, fb = 0;
                    EXPECT_EQ(whole.characterIndexForPoint({x, y + dy}, &fa), r.location + alone.characterIndexForPoint({x, y}, &fb))
                        << "paragraph " << pi << " at " << x;
                    EXPECT_DOUBLE_EQ(fa, fb);
                }
            }
            // The whole text was drawn at {5, 5}, so shifting each paragraph by dy should put it
            // on the same pixels.
            alone.draw(apart.cr, {5, 5 + dy});
            // The spacing after a paragraph is added even for the last one, where the layout has
            // none, so the height check after the loop takes it off once. For three spaced
            // paragraphs of heights a, b and c that leaves a + b + c + 20.
            dy += alone.usedSize().height + st.lineSpacing + st.paragraphSpacing;
        }
        // No line of the whole text is left over that a paragraph did not account for.
        EXPECT_EQ(line, lines.size());
        EXPECT_NEAR(whole.usedSize().height, dy - st.lineSpacing - st.paragraphSpacing, 1e-9);
        if (std::isfinite(c.width) || c.alignment == TextAlignment::Left) {
            // Compared as a plain truth value, so that a failure does not print two strings of
            // 705600 bytes.
            EXPECT_TRUE(together.bytes() == apart.bytes());
        }
    }
}

}  // namespace
