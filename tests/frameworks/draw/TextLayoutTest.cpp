#include "draw/TextLayout.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace draw;

namespace {

const char* kParagraph =
    "The quick brown fox jumps over the lazy dog while the cat watches from the warm windowsill, "
    "unimpressed by all the commotion in the garden below.";

TextAttributes fontAttributes(double size, const char* family = "Helvetica") {
    TextAttributes a;
    a.font = Font::withFamily(family, size);
    return a;
}

AttributedString text(const char* s, double size = 12) { return AttributedString(s, fontAttributes(size)); }

// The start of each line identifies the line breaks without any sizes, so layouts at different
// scales can be compared directly.
std::vector<std::size_t> lineStarts(const TextLayout& layout) {
    std::vector<std::size_t> out;
    for (const auto& l : layout.lines()) out.push_back(l.range.location);
    return out;
}

// Multiplies the font size of each run and keeps its other attributes. It walks the runs of the
// original while changing the copy, so the list it iterates over stays as it is.
AttributedString scaled(const AttributedString& s, double factor) {
    AttributedString out = s;
    for (const auto& run : s.runs()) {
        TextAttributes a = run.attributes;
        a.font = a.fontOrDefault().withSize(a.fontOrDefault().pointSize() * factor);
        out.setAttributes(a, run.range);
    }
    return out;
}

// An image surface with its context, painted white first, so that dark pixels can only come from
// what a test draws.
struct Bitmap {
    cairo_surface_t* surface;
    cairo_t* cr;
    Bitmap(int w, int h) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    ~Bitmap() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    bool dark(int x, int y) {
        // Cairo requires a flush before the pixels are read directly, or pending drawing could be
        // missing from them.
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        // Rows are stride bytes apart. ARGB32 is a 32-bit number in native byte order, so the
        // shifts below hold on any machine.
        uint32_t px = *reinterpret_cast<uint32_t*>(data + y * stride + x * 4);
        // Text is black on white, so one channel is enough. Below 128 means at least about half
        // covered, which leaves out faint antialiased edges.
        return ((px >> 8) & 0xFF) < 128;  // green channel
    }
    // Dark pixels inside and outside a device rectangle.
    std::pair<int, int> count(const Rect& r) {
        // The rectangle is widened by one pixel on each side, so antialiasing at its border does
        // not count as ink outside.
        int in = 0, out = 0;
        for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
                if (dark(x, y)) (r.minX() - 1 <= x && x <= r.maxX() + 1 && r.minY() - 1 <= y && y <= r.maxY() + 1 ? in : out)++;
        return {in, out};
    }
};

}  // namespace

TEST(TextLayout, SizeToFitWrapsAtTheWidth) {
    AttributedString s = text(kParagraph);
    TextLayout unbounded(s);
    EXPECT_FALSE(unbounded.wraps());
    EXPECT_EQ(unbounded.lineCount(), 1u);
    double fullWidth = unbounded.usedSize().width;
    // An unwrapped layout must agree with the font's own measurement of the same string.
    EXPECT_NEAR(fullWidth, Font::withFamily("Helvetica", 12).widthOfString(kParagraph), 1.0);

    std::size_t previousLines = 1;
    for (double width : {400.0, 200.0, 100.0}) {
        TextLayout layout(s, width);
        Size size = layout.usedSize();
        EXPECT_LE(size.width, width + 1e-6) << width;
        // The lower limit catches lines that break too early: at least one line has to fill more
        // than 60 percent of the width.
        EXPECT_GT(size.width, width * 0.6) << width;
        for (const auto& line : layout.lines()) EXPECT_LE(line.usedRect.maxX(), width + 1e-6);
        // Each width is half of the one before, so the number of lines has to grow every time.
        EXPECT_GT(layout.lineCount(), previousLines) << width;
        previousLines = layout.lineCount();
        // The height ends exactly at the bottom of the last line, without extra space below it.
        EXPECT_NEAR(size.height, layout.lines().back().rect.maxY(), 1e-9);
        EXPECT_EQ(TextLayout::sizeToFit(s, width), size);
        // Laid out again in exactly the size it needs, the lines stay the same.
        TextLayout refit(s, size.width);
        // A used width reported even slightly too small would push a word of the widest line down
        // and change the breaks.
        EXPECT_EQ(lineStarts(refit), lineStarts(layout)) << width;
    }
    // Lines cover the text without gaps.
    TextLayout layout(s, 150);
    // Each line must start where the one before ended, from 0 up to the full length, so no
    // character is lost or counted twice.
    std::size_t next = 0;
    for (const auto& line : layout.lines()) {
        EXPECT_EQ(line.range.location, next);
        next = line.range.end();
        EXPECT_GT(line.baseline, line.rect.minY());
        EXPECT_LT(line.baseline, line.rect.maxY());
    }
    EXPECT_EQ(next, s.length());
}

TEST(TextLayout, SameLineBreaksAtEveryScale) {
    AttributedString s = text(kParagraph);
    // A run in another font and size makes the breaks depend on mixed metrics: 15 units from index
    // 20 on.
    s.addAttributes(fontAttributes(17, "Times"), {20, 15});
    for (double width : {90.0, 137.0, 211.0}) {
        TextLayout base(s, width);
        for (double factor : {2.0, 4.0, 0.5}) {
            // Fonts and width grow by the same factor, so the breaks agree only if glyph advances
            // scale evenly. Advances rounded to whole pixels would add up differently at each
            // size.
            TextLayout big(scaled(s, factor), width * factor);
            EXPECT_EQ(lineStarts(big), lineStarts(base)) << "width " << width << " x" << factor;
            EXPECT_NEAR(big.usedSize().height, base.usedSize().height * factor, 0.01 * factor);
        }
    }
    // Drawing at 4x does not touch the layout.
    TextLayout layout(s, 137);
    auto before = lineStarts(layout);
    Bitmap bmp(600, 600);
    cairo_scale(bmp.cr, 4, 4);
    layout.draw(bmp.cr, Point(0, 0));
    EXPECT_EQ(lineStarts(layout), before);
}

TEST(TextLayout, IndexToPointAndBackRoundTripsForEveryCaretIndex) {
    // Wrapped lines, an explicit line break, an emoji (two units), a
    // combining accent and an empty paragraph.
    AttributedString s = text("Caf\x65\xCC\x81 with \xF0\x9F\x98\x80 emoji and several words to wrap\n\nlast line");
    TextLayout layout(s, 90);
    ASSERT_GT(layout.lineCount(), 3u);
    std::size_t checked = 0;
    // The loop includes the index equal to the length, since the caret can also stand after the
    // last character.
    for (std::size_t i = 0; i <= s.length(); ++i) {
        // An index inside a composed character has no caret of its own. The accent at 4 belongs to
        // the e at 3, so 4 is skipped. The length check comes first because no character starts at
        // the end.
        if (i < s.length() && s.composedCharacterRange(i).location != i) continue;  // inside a character
        Rect caret = layout.caretRect(i);
        EXPECT_GT(caret.height(), 0) << i;
        // A hair to the right of the caret keeps the point on the side of the character that
        // starts there.
        Point p(caret.x() + 0.01, caret.midY());
        EXPECT_EQ(layout.characterIndexForPoint(p), i) << "index " << i;
        ++checked;
    }
    // Makes sure the skip above did not leave out most of the text and let the test pass with
    // little checked.
    EXPECT_GT(checked, 50u);
    // Indexes advance left to right within a line and move down across lines.
    EXPECT_LT(layout.caretRect(1).x(), layout.caretRect(2).x());
    EXPECT_LT(layout.caretRect(0).midY(), layout.caretRect(s.length()).midY());
    // Points far outside clamp to the ends.
    EXPECT_EQ(layout.characterIndexForPoint(Point(-50, -50)), 0u);
    EXPECT_EQ(layout.characterIndexForPoint(Point(1000, 1000)), s.length());
    // Caret stepping skips whole composed characters.
    std::size_t emoji = s.utf16().find(u"\U0001F600");
    // The emoji is a surrogate pair, so a step has to cross both units in either direction.
    EXPECT_EQ(layout.nextCaretIndex(emoji), emoji + 2);
    EXPECT_EQ(layout.previousCaretIndex(emoji + 2), emoji);
    EXPECT_EQ(layout.nextCaretIndex(3), 5u);  // e + combining acute
}

TEST(TextLayout, SelectionRectsCoverTheRangeLineByLine) {
    AttributedString s = text(kParagraph);
    TextLayout layout(s, 120);
    ASSERT_GE(layout.lineCount(), 3u);
    const auto& lines = layout.lines();
    // Starts 4 units into the first line. The length then puts the end 2 units before the end of
    // the second line, so both lines are selected only in part.
    Range r{lines[0].range.location + 4, lines[1].range.end() - lines[0].range.location - 6};
    auto rects = layout.selectionRects(r);
    ASSERT_GE(rects.size(), 2u);
    Rect box = layout.boundingRectForRange(r);
    // The box takes the full height of both lines, not just that of their glyphs.
    EXPECT_NEAR(box.minY(), lines[0].rect.minY(), 1e-6);
    EXPECT_NEAR(box.maxY(), lines[1].rect.maxY(), 1e-6);
    EXPECT_NEAR(rects.front().minX(), layout.caretRect(r.location).x(), 0.01);
    EXPECT_TRUE(layout.selectionRects({5, 0}).empty());
}

TEST(TextLayout, AlignmentAndParagraphSpacing) {
    // Both indents get the same value, so a line is shifted alike whether it starts a paragraph or
    // continues one. The newline makes two paragraphs.
    auto styled = [](TextAlignment align, double head = 0, double spacing = 0) {
        AttributedString s = text("short\nthe much longer second line");
        ParagraphStyle st;
        st.alignment = align;
        st.headIndent = head;
        st.firstLineHeadIndent = head;
        st.paragraphSpacing = spacing;
        s.setParagraphStyle(st, {0, s.length()});
        return s;
    };
    TextLayout center(styled(TextAlignment::Center), 300);
    EXPECT_NEAR(center.lines()[0].usedRect.midX(), 150, 0.5);
    TextLayout right(styled(TextAlignment::Right), 300);
    EXPECT_NEAR(right.lines()[0].usedRect.maxX(), 300, 0.5);
    // Without a width, alignment is within the widest line.
    TextLayout centerUnbounded(styled(TextAlignment::Center));
    EXPECT_NEAR(centerUnbounded.lines()[0].usedRect.midX(), centerUnbounded.lines()[1].usedRect.midX(), 0.5);
    TextLayout indented(styled(TextAlignment::Left, 20), 300);
    EXPECT_NEAR(indented.usedRect().minX(), 20, 0.01);
    TextLayout plain(styled(TextAlignment::Left));
    // The indent counts as part of the used width, also when no width is given.
    EXPECT_NEAR(TextLayout(styled(TextAlignment::Left, 20)).usedSize().width, plain.usedSize().width + 20, 0.01);
    TextLayout spaced(styled(TextAlignment::Left, 0, 10), 300);
    // The height grows by 10 and not by 20: spacing goes between the two paragraphs and is not
    // added after the last.
    EXPECT_NEAR(spaced.usedSize().height, TextLayout(styled(TextAlignment::Left), 300).usedSize().height + 10, 0.01);
    EXPECT_NEAR(spaced.lines()[1].rect.minY(), plain.lines()[1].rect.minY() + 10, 0.01);
}

TEST(TextLayout, EmptyTextAndTrailingNewlineKeepALine) {
    // The extra parentheses are needed. Without them C++ would read this line as the declaration
    // of a function.
    TextLayout empty((AttributedString()));
    ASSERT_EQ(empty.lineCount(), 1u);
    EXPECT_GT(empty.usedSize().height, 10);
    EXPECT_EQ(empty.caretRect(0).height(), empty.lines()[0].rect.height());
    TextLayout trailing(text("abc\n"));
    ASSERT_EQ(trailing.lineCount(), 2u);
    // The newline belongs to the line it ends, which gives 4 units, and an empty line starting at
    // 4 follows so that the caret has a place to stand.
    EXPECT_EQ(trailing.lines()[0].range, (Range{0, 4}));
    EXPECT_EQ(trailing.lines()[1].range, (Range{4, 0}));
    EXPECT_EQ(trailing.lineIndexForCharacter(4), 1u);
}

TEST(TextLayout, DrawsDarkPixelsInsideItsUsedRectUprightInBothOrientations) {
    AttributedString s = text("Hello drawing layer, here is some wrapped text", 14);
    TextLayout layout(s, 120);
    Rect used = layout.usedRect();
    const int W = 160, H = 120;

    Bitmap flipped(W, H);  // cairo's own space: y down
    layout.draw(flipped.cr, Point(10, 10));
    // The used rectangle is in layout coordinates and has to be moved by the drawing origin before
    // it is compared with pixels.
    auto [in, out] = flipped.count(offsetRect(used, 10, 10));
    EXPECT_GT(in, 100);
    EXPECT_EQ(out, 0);

    Bitmap unflipped(W, H);  // y up, origin at the bottom-left
    cairo_translate(unflipped.cr, 0, H);
    cairo_scale(unflipped.cr, 1, -1);
    // Under the flipped matrix the device y is H - (H - 10) = 10, the same place as in the first
    // bitmap. The layout has to turn its glyphs upright for the pixels to agree.
    layout.draw(unflipped.cr, Point(10, H - 10));
    int differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) differing += flipped.dark(x, y) != unflipped.dark(x, y);
    EXPECT_EQ(differing, 0);

    Bitmap big(W * 4, H * 4);
    cairo_scale(big.cr, 4, 4);
    layout.draw(big.cr, Point(10, 10));
    // The scale applies to the origin too: (x + 10) * 4 = 4x + 40.
    Rect bigUsed(used.x() * 4 + 40, used.y() * 4 + 40, used.width() * 4, used.height() * 4);
    auto [in4, out4] = big.count(bigUsed);
    // Four times the scale gives about 16 times the area. Asking for 8 leaves room for edges that
    // round differently.
    EXPECT_GT(in4, in * 8);
    EXPECT_EQ(out4, 0);
}

namespace {

// Pixels of one colour (within a tolerance) and their bounding box in device pixels.
struct ColourCount {
    int n = 0;
    int minX = 1 << 30, maxX = -1;
    int minY = 1 << 30, maxY = -1;
};

ColourCount countColour(cairo_surface_t* surface, int r, int g, int b) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    ColourCount c;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const int pr = (px >> 16) & 0xFF, pg = (px >> 8) & 0xFF, pb = px & 0xFF;
            if (std::abs(pr - r) < 40 && std::abs(pg - g) < 40 && std::abs(pb - b) < 40) {
                ++c.n;
                c.minX = std::min(c.minX, x);
                c.maxX = std::max(c.maxX, x);
                c.minY = std::min(c.minY, y);
                c.maxY = std::max(c.maxY, y);
            }
        }
    return c;
}

}  // namespace

TEST(TextLayout, ShadowsAndOutlinesAreDrawnForTheirRunsOnly) {
    AttributedString s = text("MMMM WWWW", 24);
    TextAttributes shadowed;
    // The shadow has no blur, so it is solid red, and the shift of 30 points leaves much of it
    // uncovered by the black glyphs.
    shadowed.shadow = TextShadow{Size(30, 0), 0, Color::deviceRGB(1, 0, 0)};
    s.addAttributes(shadowed, Range{0, 4});
    TextAttributes outlined;
    outlined.strokeWidth = 6;
    outlined.strokeColor = Color::deviceRGB(0, 0, 1);
    // The runs are 0..3 and 5..8. The space at 4 belongs to neither, and the font set at the start
    // remains in place.
    s.addAttributes(outlined, Range{5, 4});
    TextLayout layout(s);
    const double secondRunX = layout.caretPosition(5).x;
    const double firstRunEnd = layout.caretPosition(4).x;

    Bitmap b(400, 80);
    layout.draw(b.cr, Point(10, 10));
    const ColourCount red = countColour(b.surface, 255, 0, 0);
    const ColourCount blue = countColour(b.surface, 0, 0, 255);
    // The shadow lies 30 points to the right of the first run's glyphs.
    EXPECT_GT(red.n, 50);
    // 10 is the drawing origin and 30 the shadow offset. The 2 pixels allow for glyph edges that
    // do not sit exactly on the caret.
    EXPECT_GE(red.minX, 10 + 30 - 2);
    EXPECT_LE(red.maxX, 10 + firstRunEnd + 30 + 2);
    // The outline is stroked around the second run's glyphs only.
    EXPECT_GT(blue.n, 50);
    // A stroke reaches to both sides of the outline, so some blue may lie a little to the left of
    // where the run starts.
    EXPECT_GE(blue.minX, 10 + secondRunX - 4);

    // Without the attributes neither colour is drawn.
    TextLayout plain(text("MMMM WWWW", 24));
    Bitmap p(400, 80);
    plain.draw(p.cr, Point(10, 10));
    EXPECT_EQ(countColour(p.surface, 255, 0, 0).n, 0);
    EXPECT_EQ(countColour(p.surface, 0, 0, 255).n, 0);
}

// layout drawn at (10, 10) into pixels, or into a recording that keeps
// text (as a PDF does, where pango draws the glyphs) then painted there.
static void drawAt10(const TextLayout& layout, Bitmap& into, bool recorded) {
    if (!recorded) return layout.draw(into.cr, Point(10, 10));
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    ASSERT_TRUE(cairo_surface_has_show_text_glyphs(recording));
    cairo_t* rc = cairo_create(recording);
    layout.draw(rc, Point(10, 10));
    cairo_destroy(rc);
    cairo_set_source_surface(into.cr, recording, 0, 0);
    cairo_paint(into.cr);
    cairo_surface_destroy(recording);
}

// An outline leaves the lines under and through its text as they are without
// one: they go over the glyphs and their outlines, in their own colour or
// the text's (an outline-only run's glyphs are drawn clear).
TEST(TextLayout, LinesUnderAndThroughOutlinedTextShowAsWithoutTheOutline) {
    enum Line { Under, Through };
    struct Case {
        const char* what;
        Line line;
        double strokeWidth;  // > 0 outline only, < 0 fill and outline
        bool lineColour;     // a colour of its own (green), else the text's (blue)
    } cases[] = {
        {"underline, outline only", Under, 8, true},
        {"underline, outline only, text colour", Under, 8, false},
        {"underline, fill and outline", Under, -8, true},
        {"strike-through, outline only", Through, 8, true},
        {"strike-through, fill and outline", Through, -8, true},
    };
    const Color ink = Color::deviceRGB(0, 0, 1), green = Color::deviceRGB(0, 1, 0);
    // Pixels of the line's colour: green, or blue where no glyph is filled.
    auto linePixels = [](cairo_surface_t* surface, bool greenLine, int fromRow) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        std::vector<bool> mask;
        for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
                const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                const int r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
                const int own = greenLine ? g : b, other = std::max(r, greenLine ? b : g);
                mask.push_back(y >= fromRow && own > 160 && other < 100);
            }
        return mask;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lined = [&](std::optional<double> stroke) {
            // No descender where the line has the glyphs' colour.
            AttributedString s = text(c.lineColour ? "HgHg" : "HHHH", 40);
            TextAttributes a;
            a.foregroundColor = ink;
            if (c.line == Under) a.underlineStyle = UnderlineStyle::Thick;
            else a.strikethroughStyle = UnderlineStyle::Thick;
            if (c.lineColour) (c.line == Under ? a.underlineColor : a.strikethroughColor) = green;
            if (stroke) {
                a.strokeWidth = *stroke;
                a.strokeColor = Color::deviceRGB(1, 0, 0);
            }
            s.addAttributes(a, Range{0, 4});
            return TextLayout(s);
        };
        const TextLayout plain = lined(std::nullopt), outlined = lined(c.strokeWidth);
        // A text-coloured underline is told from the glyphs below the
        // outline's reach past the baseline.
        const int fromRow = c.lineColour ? 0 : int(10 + plain.lines()[0].baseline + 3);
        // Into pixels, and into a recording that keeps text (as a PDF
        // does), where pango draws the glyphs.
        for (const bool recorded : {false, true}) {
            SCOPED_TRACE(recorded ? "recorded" : "pixels");
            Bitmap p(260, 80), o(260, 80);
            drawAt10(plain, p, recorded);
            drawAt10(outlined, o, recorded);
            const std::vector<bool> want = linePixels(p.surface, c.lineColour, fromRow),
                                    got = linePixels(o.surface, c.lineColour, fromRow);
            int line = 0, differ = 0;
            for (std::size_t i = 0; i < want.size(); ++i) {
                line += want[i];
                differ += want[i] != got[i];
            }
            EXPECT_GT(line, 150);
            EXPECT_LT(differ, line / 20) << "of " << line;
        }
    }
}

// A translucent line of outlined text takes one coat, as without the
// outline: into pixels, into a recording that keeps text (as a PDF does),
// and on a line with a glyph no font has (drawn as a box by pango).
TEST(TextLayout, TranslucentLinesOfOutlinedTextTakeOneCoatInEveryTarget) {
    struct Case {
        const char* what;
        const char* text;
        bool recorded;
        double strokeWidth;
    } cases[] = {
        {"pixels, fill and outline", "HHHH", false, -6},
        {"pixels, outline only", "HHHH", false, 6},
        {"recorded, fill and outline", "HHHH", true, -6},
        {"recorded, outline only", "HHHH", true, 6},
        {"unknown glyph, pixels", "HH\U0010FFFDHH", false, -6},
        {"unknown glyph, recorded", "HH\U0010FFFDHH", true, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lined = [&](std::optional<double> stroke) {
            AttributedString s = text(c.text, 40);
            TextAttributes a;
            a.foregroundColor = Color::deviceRGB(0, 0, 1, 0.4);
            a.underlineStyle = UnderlineStyle::Thick;
            if (stroke) {
                a.strokeWidth = *stroke;
                a.strokeColor = Color::deviceRGB(1, 0, 0);
            }
            s.addAttributes(a, Range{0, s.length()});
            return TextLayout(s);
        };
        const TextLayout plain = lined(std::nullopt), outlined = lined(c.strokeWidth);
        Bitmap p(320, 80), o(320, 80);
        drawAt10(plain, p, c.recorded);
        drawAt10(outlined, o, c.recorded);
        cairo_surface_flush(p.surface);
        cairo_surface_flush(o.surface);
        // Below the outline's reach past the baseline, where only the
        // underline is drawn.
        const int fromRow = int(10 + plain.lines()[0].baseline + 3);
        const int stride = cairo_image_surface_get_stride(p.surface);
        const unsigned char *pd = cairo_image_surface_get_data(p.surface), *od = cairo_image_surface_get_data(o.surface);
        int line = 0, differ = 0;
        for (int y = fromRow; y < 80; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint32_t pp = *reinterpret_cast<const uint32_t*>(pd + y * stride + x * 4),
                               op = *reinterpret_cast<const uint32_t*>(od + y * stride + x * 4);
                // Where the outline shows (red over green: the box of the
                // unknown glyph reaches below the baseline) it is no line.
                const auto red = [](uint32_t v) { return int((v >> 16) & 0xff); };
                const auto green = [](uint32_t v) { return int((v >> 8) & 0xff); };
                if ((pp & 0xffffff) == 0xffffff || red(op) > green(op) + 24) continue;
                ++line;
                int most = 0;
                for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((pp >> shift) & 0xff) - int((op >> shift) & 0xff)));
                differ += most > 24;
            }
        EXPECT_GT(line, 150);
        EXPECT_LT(differ, line / 20) << "of " << line;
    }
}

// A shadow's offset is y-up on the page whichever way the drawing runs: the
// font panel's (2, -2) falls down and to the right of the glyphs.
TEST(TextLayout, AShadowsOffsetPointsTheSameWayOnThePageInFlippedAndUnflippedDrawings) {
    AttributedString s = text("MMMM", 24);
    TextAttributes shadowed;
    shadowed.foregroundColor = Color::deviceRGB(0, 0, 1);
    shadowed.shadow = TextShadow{Size(6, -12), 0, Color::deviceRGB(1, 0, 0)};
    s.addAttributes(shadowed, Range{0, 4});
    TextLayout layout(s);
    const int W = 200, H = 100;
    struct Case {
        const char* what;
        bool yUp;
    } cases[] = {{"flipped (y down)", false}, {"unflipped (y up)", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap b(W, H);
        if (c.yUp) {
            cairo_translate(b.cr, 0, H);
            cairo_scale(b.cr, 1, -1);
        }
        layout.draw(b.cr, Point(20, c.yUp ? H - 20 : 20));
        const ColourCount glyphs = countColour(b.surface, 0, 0, 255), shadow = countColour(b.surface, 255, 0, 0);
        ASSERT_GT(glyphs.n, 50);
        ASSERT_GT(shadow.n, 20);
        // Device rows run down the page: the shadow lies 12 below, 6 right.
        EXPECT_NEAR(shadow.maxY - glyphs.maxY, 12, 1.5);
        EXPECT_NEAR(shadow.maxX - glyphs.maxX, 6, 1.5);
    }
}

TEST(TextLayout, AnOutlineOfAnyWidthStaysWithinItsTextsPointSize) {
    // A width read from a file may be anything: the outline is stroked at
    // most as wide as the text's point size, so it stays near its glyphs
    // (cairo fails on huge widths).
    for (const double width : {1e300, -1e300, 1e20, 1e6, 500.0, -500.0}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        AttributedString s = text("MMMM WWWW", 24);
        TextAttributes outlined;
        outlined.strokeWidth = width;
        outlined.strokeColor = Color::deviceRGB(0, 0, 1);
        s.addAttributes(outlined, Range{5, 4});
        TextLayout layout(s);
        const double secondRunX = layout.caretPosition(5).x, end = layout.caretPosition(9).x;
        Bitmap b(400, 80);
        layout.draw(b.cr, Point(10, 10));
        const ColourCount blue = countColour(b.surface, 0, 0, 255);
        if (width > 0) EXPECT_GT(blue.n, 50);
        EXPECT_GE(blue.minX, 10 + secondRunX - 12 - 2);
        EXPECT_LE(blue.maxX, 10 + end + 12 + 2);
    }
}

// Word steps and word ranges follow pango's word breaking and cross paragraphs.
TEST(TextLayoutWords, StepsAndRangesAcrossParagraphs) {
    TextLayout layout(text("one, two\nthree  four"));
    //                     0123456789012345678901
    struct Case {
        std::size_t index, previousStart, nextEnd;
    };
    // Columns are the index, the previous word start and the next word end. At 5, a word start,
    // going back leads to 0 and not to 5 itself. At 8, the paragraph end, going forward crosses
    // into "three" and stops at 14.
    const Case cases[] = {
        {0, 0, 3},    {2, 0, 3},   {3, 0, 8},    {5, 0, 8},   {6, 5, 8},
        {8, 5, 14},   {9, 5, 14},  {10, 9, 14},  {14, 9, 20}, {20, 16, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.previousWordStart(c.index), c.previousStart) << "at " << c.index;
        EXPECT_EQ(layout.nextWordEnd(c.index), c.nextEnd) << "at " << c.index;
    }
    EXPECT_EQ(layout.wordRange(1), (Range{0, 3}));
    EXPECT_EQ(layout.wordRange(3), (Range{3, 2}));   // ", " between the words
    EXPECT_EQ(layout.wordRange(7), (Range{5, 3}));
    EXPECT_EQ(layout.wordRange(8), (Range{5, 3}));   // the end of a paragraph: the word before
    EXPECT_EQ(layout.wordRange(15), (Range{14, 2}));  // the double space
    EXPECT_EQ(layout.wordRange(16), (Range{16, 4}));
    // An index beyond the text is treated as its end, 20, where the word before applies: 16 to 19.
    EXPECT_EQ(layout.wordRange(99), (Range{16, 4}));  // clamped to the end

    // Empty text and an empty paragraph have no words.
    TextLayout empty(text(""));
    EXPECT_EQ(empty.previousWordStart(0), 0u);
    EXPECT_EQ(empty.nextWordEnd(0), 0u);
    EXPECT_EQ(empty.wordRange(0), (Range{0, 0}));
    TextLayout blank(text("a\n\nb"));
    // Index 2 is the empty paragraph between the newlines, so the range is empty but keeps its
    // place.
    EXPECT_EQ(blank.wordRange(2), (Range{2, 0}));
    // Characters outside the Basic Multilingual Plane count two units.
    TextLayout wide(text("x \xF0\x9F\x98\x80y z"));
    // The emoji takes 2 and 3 and y takes 4, so the end is 5. Counting code points would give 4.
    EXPECT_EQ(wide.nextWordEnd(2), 5u);
}

// Visual caret steps: in left-to-right text the logical neighbours (whole
// composed characters, across paragraph breaks); in right-to-left text the
// screen's left is the logical forward.
TEST(TextLayoutWords, VisualCaretSteps) {
    TextLayout ltr(text("ab\ncd"));
    EXPECT_EQ(ltr.visualCaretIndex(0, 1), 1u);
    EXPECT_EQ(ltr.visualCaretIndex(2, 1), 3u);   // over the line break
    EXPECT_EQ(ltr.visualCaretIndex(3, -1), 2u);  // back to the first paragraph's end
    // At either end of the text a step outward stays where it is.
    EXPECT_EQ(ltr.visualCaretIndex(0, -1), 0u);
    EXPECT_EQ(ltr.visualCaretIndex(5, 1), 5u);
    TextLayout accent(text("e\xCC\x81x"));  // e with a combining acute: one step
    EXPECT_EQ(accent.visualCaretIndex(0, 1), 2u);
    EXPECT_EQ(accent.visualCaretIndex(2, -1), 0u);

    AttributedString hebrew("\xD7\x90\xD7\x91\xD7\x92", fontAttributes(12, "DejaVu Sans"));
    TextLayout rtl(hebrew);
    // The second argument is a direction on the screen, -1 for left. In Hebrew the next letter
    // lies to the left, so that step goes from 1 to 2.
    EXPECT_EQ(rtl.visualCaretIndex(1, -1), 2u);
    EXPECT_EQ(rtl.visualCaretIndex(1, 1), 0u);
    // The caret of the logical start is at the right.
    EXPECT_GT(rtl.caretRect(0).x(), rtl.caretRect(3).x());
}

namespace {

// A layout handed to an equal text kept elsewhere answers and draws as one
// made for that text, after the text it was made for is gone.
TEST(TextLayoutRebind, AnEqualTextTakesTheLinesOverAndTheFirstMayGo) {
    TextAttributes spaced = fontAttributes(13);
    ParagraphStyle style;
    style.lineSpacing = 7;
    style.paragraphSpacing = 5;
    style.alignment = TextAlignment::Center;
    spaced.paragraphStyle = style;
    const AttributedString model(std::string(kParagraph) + "\nA second paragraph.", spaced);
    auto first = std::make_unique<AttributedString>(model);
    TextLayout layout = TextLayout::borrowing(*first, 150);
    ASSERT_GT(layout.lineCount(), 3u);
    const AttributedString second = model;
    layout.rebindEqualText(second);
    // The first text's storage is reused by another of other styles.
    first.reset();
    std::vector<std::unique_ptr<AttributedString>> others;
    for (int i = 0; i < 8; ++i) others.push_back(std::make_unique<AttributedString>(text("other", 30)));

    const TextLayout fresh(second, 150);
    EXPECT_EQ(&layout.attributedString(), &second);
    EXPECT_EQ(lineStarts(layout), lineStarts(fresh));
    EXPECT_EQ(layout.usedSize(), fresh.usedSize());
    EXPECT_EQ(layout.usedRect(), fresh.usedRect());
    EXPECT_EQ(layout.caretRect(40), fresh.caretRect(40));
    // Drawn alike.
    auto picture = [](const TextLayout& l) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
        cairo_t* cr = cairo_create(s);
        l.draw(cr, {5, 5});
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        std::vector<unsigned char> out(data, data + cairo_image_surface_get_stride(s) * 200);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return out;
    };
    const auto drawn = picture(layout);
    EXPECT_EQ(drawn, picture(fresh));
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0), static_cast<long>(drawn.size()));
}

}  // namespace

TEST(TextLayout, DrawsTheSamePixelsIntoASurfaceOffsetByWholePixels) {
    // A part of a window drawn on its own (a surface whose device offset
    // puts its corner at a pixel of the window), or the window scrolled by
    // whole pixels, gives that part's pixels exactly: at zooms that put
    // glyph origins on half pixels too, wherever the text lies.
    const int W = 400, H = 60;
    struct Case {
        const char* what;
        double zoom;
    };
    const Case cases[] = {{"75 %", 0.75}, {"150 %", 1.5}, {"a half", 0.5}, {"a third", 1.0 / 3}, {"100 %", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int differing = 0, drawn = 0;
        for (int q = 0; q < 96; ++q) {
            const TextLayout layout(text(std::to_string(q * 37 + 6).c_str()));
            // Origins anywhere, reached through the zoom and a translation
            // of the view's.
            const double tx = 0.2 + 0.037 * q, deviceX = 130 + q * 0.2871, deviceY = 24 + q * 0.1713;
            const Point origin((deviceX - tx) / c.zoom, deviceY / c.zoom);
            Bitmap window(W, H);
            cairo_translate(window.cr, tx, 0);
            cairo_scale(window.cr, c.zoom, c.zoom);
            cairo_set_source_rgb(window.cr, 0, 0, 0);
            layout.draw(window.cr, origin);
            cairo_surface_flush(window.surface);
            // The part from (ox, oy), drawn on its own; and the window
            // scrolled by as many whole pixels.
            const int ox = 90 + 7 * (q % 5), oy = 1 + q % 3;
            for (const bool scrolled : {false, true}) {
                Bitmap part(W - ox, H - oy);
                if (scrolled) cairo_translate(part.cr, -ox, -oy);
                else cairo_surface_set_device_offset(part.surface, -ox, -oy);
                cairo_translate(part.cr, tx, 0);
                cairo_scale(part.cr, c.zoom, c.zoom);
                cairo_set_source_rgb(part.cr, 0, 0, 0);
                layout.draw(part.cr, origin);
                cairo_surface_flush(part.surface);
                const unsigned char* a = cairo_image_surface_get_data(window.surface);
                const unsigned char* b = cairo_image_surface_get_data(part.surface);
                const int sa = cairo_image_surface_get_stride(window.surface), sb = cairo_image_surface_get_stride(part.surface);
                for (int y = oy; y < H; ++y)
                    for (int x = ox; x < W; ++x) {
                        const auto p = *reinterpret_cast<const std::uint32_t*>(a + y * sa + x * 4);
                        const auto r = *reinterpret_cast<const std::uint32_t*>(b + (y - oy) * sb + (x - ox) * 4);
                        differing += p != r;
                        drawn += p != 0xffffffffu;
                    }
            }
        }
        EXPECT_GT(drawn, 2 * 96 * 10);
        EXPECT_EQ(differing, 0);
    }
}

TEST(TextLayout, DrawnUnderAClipGivesTheClipsPixelsOfTheWholeText) {
    // A pass over a thin strip draws each text it meets under the strip's
    // clip: the strip's pixels are those of the text drawn whole, for strips
    // hugging the text's ink on every side (where glyphs that reach beyond
    // their advance, underlines and backgrounds paint), at several
    // transforms, in spaces flipped either way.
    const int W = 320, H = 240;
    TextAttributes italic = fontAttributes(20, "DejaVu Serif");
    italic.font = Font::withFamily("DejaVu Serif", 20, 400, true);
    TextAttributes underlined = fontAttributes(14);
    underlined.underlineStyle = UnderlineStyle::Single;
    TextAttributes background = fontAttributes(12);
    background.backgroundColor = Color::deviceRGB(0.9, 0.2, 0.1);
    struct Text {
        const char* what;
        AttributedString string;
        double width;
        bool fills;  // underlines and backgrounds: cairo antialiases a sloped fill's edge apart under a clip
    };
    const Text texts[] = {
        {"italic overhangs", AttributedString("fjord ff", italic), TextLayout::UnboundedWidth, false},
        {"accents and descenders", AttributedString("\xc3\x85gypj \xc3\x89", fontAttributes(18)), TextLayout::UnboundedWidth, false},
        {"underlined", AttributedString("under line", underlined), TextLayout::UnboundedWidth, true},
        {"a background", AttributedString("  spaced  ", background), TextLayout::UnboundedWidth, true},
        {"wrapped and centred", AttributedString(kParagraph, fontAttributes(9)), 120, false},
    };
    struct Transform {
        const char* what;
        double zoom, degrees;
        bool yUp;
    };
    const Transform transforms[] = {
        {"100 %", 1, 0, false}, {"150 %", 1.5, 0, false}, {"a third", 1.0 / 3, 0, false},
        {"turned", 1.25, 30, false}, {"y up", 1, 0, true}, {"y up at 150 %", 1.5, 0, true},
    };
    for (const Text& t : texts) {
        TextAttributes centred = t.string.runs().front().attributes;
        ParagraphStyle p;
        p.alignment = TextAlignment::Center;
        centred.paragraphStyle = p;
        AttributedString s = t.string;
        if (t.width != TextLayout::UnboundedWidth) s.setAttributes(centred, {0, s.length()});
        const TextLayout layout(s, t.width);
        for (const Transform& f : transforms) {
            if (t.fills && f.degrees != 0) continue;
            SCOPED_TRACE(std::string(t.what) + ", " + f.what);
            auto place = [&](cairo_t* cr) {
                cairo_translate(cr, 40.3, f.yUp ? H - 20.6 : 20.6);
                cairo_scale(cr, f.zoom, f.yUp ? -f.zoom : f.zoom);
                cairo_rotate(cr, f.degrees * M_PI / 180);
                cairo_set_source_rgb(cr, 0, 0, 0);
            };
            const Point origin(3.25, f.yUp ? (H - 40.6) / f.zoom : 4.5);
            Bitmap whole(W, H);
            place(whole.cr);
            layout.draw(whole.cr, origin);
            cairo_surface_flush(whole.surface);
            const unsigned char* a = cairo_image_surface_get_data(whole.surface);
            const int sa = cairo_image_surface_get_stride(whole.surface);
            auto pixel = [](const unsigned char* d, int stride, int x, int y) {
                return *reinterpret_cast<const std::uint32_t*>(d + y * stride + x * 4);
            };
            // The drawn pixels' box.
            int x0 = W, y0 = H, x1 = -1, y1 = -1;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (pixel(a, sa, x, y) != 0xffffffffu) {
                        x0 = std::min(x0, x);
                        y0 = std::min(y0, y);
                        x1 = std::max(x1, x);
                        y1 = std::max(y1, y);
                    }
            ASSERT_LT(x0, x1);
            ASSERT_GT(x0, 3);
            ASSERT_GT(y0, 3);
            ASSERT_LT(x1, W - 4);
            ASSERT_LT(y1, H - 4);
            // Strips of one and two pixels from three pixels inside the box
            // to three outside it, on each side.
            struct Strip {
                int x, y, w, h;
            };
            std::vector<Strip> strips;
            for (int width : {1, 2})
                for (int k = -3; k <= 3; ++k) {
                    strips.push_back({x0 - k - width + 1, 0, width, H});
                    strips.push_back({x1 + k, 0, width, H});
                    strips.push_back({0, y0 - k - width + 1, W, width});
                    strips.push_back({0, y1 + k, W, width});
                }
            int differing = 0, inked = 0;
            for (const Strip& r : strips) {
                Bitmap part(W, H);
                cairo_rectangle(part.cr, r.x, r.y, r.w, r.h);
                cairo_clip(part.cr);
                place(part.cr);
                layout.draw(part.cr, origin);
                cairo_surface_flush(part.surface);
                const unsigned char* b = cairo_image_surface_get_data(part.surface);
                const int sb = cairo_image_surface_get_stride(part.surface);
                for (int y = std::max(0, r.y); y < std::min(H, r.y + r.h); ++y)
                    for (int x = std::max(0, r.x); x < std::min(W, r.x + r.w); ++x) {
                        differing += pixel(a, sa, x, y) != pixel(b, sb, x, y);
                        inked += pixel(a, sa, x, y) != 0xffffffffu;
                    }
            }
            EXPECT_GT(inked, 0);
            EXPECT_EQ(differing, 0);
        }
    }
}
