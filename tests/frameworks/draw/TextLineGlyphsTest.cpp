/*
 * Draws each sample text at each transform twice, once with plain lines left to pango's renderer
 * and once with them drawn straight, and expects the same bytes from both. The test hands one
 * layout per sample to drawnPicture, which paints it on a fresh white surface and returns the
 * pixels with the number of lines drawn straight. The switch between the two ways and the line
 * count live outside the layout, so the switch is set before drawing and the count is read on both
 * sides of it.
 */
#include "draw/TextLayout.h"
#include "draw/TextLineGlyphs.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace draw;

namespace {

TextAttributes font(double size, const char* family = "Helvetica") {
    TextAttributes a;
    a.font = Font::withFamily(family, size);
    return a;
}

// The bytes of the text drawn into a fresh picture at a transform.
struct Drawn {
    std::vector<unsigned char> bytes;
    std::size_t straight = 0;  // lines drawn straight
};

// Applied as a translation, then the zoom, then the rotation; yUp negates the vertical scale, so
// that y grows towards the top of the picture.
struct Transform {
    const char* what;
    double zoom, degrees;
    bool yUp;
    double offsetX, offsetY;  // the surface's device offset
};

Drawn drawnPicture(const TextLayout& layout, const Transform& f, bool straight) {
    const int W = 360, H = 260;
    // The switch is not part of the layout and outlives this call, which is why it is set back to
    // true at the end for whatever draws next.
    detail::setShowsPlainLinesStraight(straight);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_surface_set_device_offset(s, f.offsetX, f.offsetY);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Cairo adds the device offset to device coordinates, so it is taken off here and the text
    // lands on the same pixels with or without one: for an offset of -37, 20.3 + 37 = 57.3, which
    // the surface moves back to 20.3. Coming before the scale, the translation is in pixels at any
    // zoom.
    cairo_translate(cr, 20.3 - f.offsetX, (f.yUp ? H - 20.6 : 20.6) - f.offsetY);
    cairo_scale(cr, f.zoom, f.yUp ? -f.zoom : f.zoom);
    cairo_rotate(cr, f.degrees * M_PI / 180);
    cairo_set_source_rgba(cr, 0.1, 0.2, 0.6, 0.8);
    // The count runs on from one drawing to the next, so only its growth over this draw belongs to
    // this picture.
    const std::size_t before = detail::plainLinesShownStraight();
    // In the y-up space the origin is at 260 - 20.6 = 239.4 pixels from the top, and 260 - 40.6 =
    // 219.4 pixels up from there is 20 from the top. Dividing by the zoom cancels the scale, so a
    // zoom does not move that point off the picture.
    layout.draw(cr, Point(3.25, f.yUp ? (H - 40.6) / f.zoom : 4.5));
    Drawn out;
    out.straight = detail::plainLinesShownStraight() - before;
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    // Whole rows are copied by the stride, 360 * 4 = 1440 bytes each, and 260 of them.
    out.bytes.assign(d, d + static_cast<std::size_t>(cairo_image_surface_get_stride(s)) * H);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    detail::setShowsPlainLinesStraight(true);
    return out;
}

}  // namespace

TEST(TextLineGlyphs, LinesDrawnStraightHaveThePixelsPangosRendererGives) {
    // Each text drawn through pango's renderer and straight, byte for byte
    // the same, at zooms whose glyph origins fall on half pixels, turned,
    // in a y-up space and into a surface with a device offset; lines with
    // lines and backgrounds drawn through the base renderer's layout of
    // them, shadows' glyph strings straight too; lines with what only the
    // renderer draws go to it.
    TextAttributes red = font(13), translucent = font(13), spaced = font(12), tight = font(12), raised = font(10),
                   lowered = font(10), under = font(12), struck = font(12), behind = font(12), italic = font(15),
                   doubled = font(12), shadowed = font(13);
    red.foregroundColor = Color::deviceRGB(0.8, 0.1, 0.1);
    translucent.foregroundColor = Color::deviceRGB(0.1, 0.5, 0.2, 0.45);
    spaced.kerning = 1.7;
    tight.kerning = 0;
    raised.baselineOffset = 3.5;
    lowered.superscript = -1;
    under.underlineStyle = UnderlineStyle::Single;
    struck.strikethroughStyle = UnderlineStyle::Single;
    behind.backgroundColor = Color::deviceRGB(0.9, 0.9, 0.2);
    doubled.underlineStyle = UnderlineStyle::Double;
    doubled.underlineColor = Color::deviceRGB(0.2, 0.7, 0.3);
    doubled.strikethroughStyle = UnderlineStyle::Single;
    doubled.strikethroughColor = Color::deviceRGB(0.7, 0.2, 0.3, 0.6);
    doubled.backgroundColor = Color::deviceRGB(0.5, 0.8, 0.9, 0.4);
    doubled.foregroundColor = Color::deviceRGB(0.3, 0.1, 0.5);
    // The shadow needs a value before the next two lines can write through it.
    shadowed.shadow = TextShadow{};
    shadowed.shadow->offset = {1.5, -2.25};
    shadowed.shadow->color = Color::deviceRGB(0.4, 0.4, 0.4, 0.7);
    italic.font = Font::withFamily("DejaVu Serif", 15, 400, true);
    auto runs = [](std::vector<std::pair<const char*, TextAttributes>> parts) {
        AttributedString s;
        for (const auto& [t, a] : parts) s.append(AttributedString(t, a));
        return s;
    };
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    TextAttributes centredSmall = font(9);
    centredSmall.paragraphStyle = centred;
    struct Case {
        const char* what;
        AttributedString text;
        double width;
        bool straight;  // drawn straight (else by pango's renderer)
    };
    const Case cases[] = {
        {"plain", AttributedString("Plain text, 12 points: Wavy AVA", font(12)), TextLayout::UnboundedWidth, true},
        {"runs of colours and fonts",
         runs({{"red ", red}, {"see-through ", translucent}, {"serif italic fj", italic}, {" plain", font(11)}}),
         TextLayout::UnboundedWidth, true},
        {"letter spacing and no kerning", runs({{"spaced out ", spaced}, {"AVAWAY", tight}}), TextLayout::UnboundedWidth,
         true},
        {"raised and lowered", runs({{"base ", font(12)}, {"up", raised}, {" and ", font(12)}, {"down", lowered}}),
         TextLayout::UnboundedWidth, true},
        {"marks and right to left",
         AttributedString("e\xcc\x81\xcc\xa3 a\xcc\x8a \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85",
                          font(14, "DejaVu Sans")),
         TextLayout::UnboundedWidth, true},
        {"wrapped and centred, tabs",
         AttributedString("The quick brown fox\tjumps over the lazy dog while the cat watches from the sill.",
                          centredSmall),
         110, true},
        {"underlined", runs({{"plain ", font(12)}, {"under", under}}), TextLayout::UnboundedWidth, true},
        {"struck through", AttributedString("struck", struck), TextLayout::UnboundedWidth, true},
        {"a background", AttributedString("  behind  ", behind), TextLayout::UnboundedWidth, true},
        {"all lines in colours over a see-through background, wrapped",
         runs({{"lined and ", doubled}, {"plain then ", font(11)}, {"raised", raised}, {" lined again", doubled}}), 90,
         true},
        {"shadowed runs", runs({{"shadowed ", shadowed}, {"and not ", font(12)}, {"under", under}}),
         TextLayout::UnboundedWidth, true},
        {"a glyph no font has", AttributedString("box \xf3\xb0\x80\x81 here", font(12)), TextLayout::UnboundedWidth,
         false},
    };
    // In order: name, zoom, degrees, yUp and the two device offsets.
    const Transform transforms[] = {
        {"100 %", 1, 0, false, 0, 0},     {"75 %", 0.75, 0, false, 0, 0}, {"150 %", 1.5, 0, false, 0, 0},
        {"a third", 1.0 / 3, 0, false, 0, 0}, {"turned", 1.25, 30, false, 0, 0}, {"y up", 1, 0, true, 0, 0},
        {"75 %, device offset", 0.75, 0, false, -37, -211},
    };
    for (const Case& c : cases) {
        // One layout serves all transforms and both ways of drawing, so a difference in pixels
        // comes from the drawing and not from another line break or glyph position.
        const TextLayout layout(c.text, c.width);
        for (const Transform& f : transforms) {
            SCOPED_TRACE(std::string(c.what) + ", " + f.what);
            const Drawn pango = drawnPicture(layout, f, false), straight = drawnPicture(layout, f, true);
            EXPECT_EQ(pango.straight, 0u);
            // A text drawn straight has each of its lines counted once; otherwise at least one
            // line must have gone to the renderer, which for a text of one line means a count of
            // 0.
            if (c.straight)
                EXPECT_EQ(straight.straight, layout.lines().size());
            else
                EXPECT_LT(straight.straight, layout.lines().size());
            // Has to stop the test on failure, as the loop below reads both pictures with one
            // index.
            ASSERT_EQ(pango.bytes.size(), straight.bytes.size());
            std::size_t differing = 0, inked = 0;
            for (std::size_t i = 0; i < pango.bytes.size(); ++i) {
                differing += pango.bytes[i] != straight.bytes[i];
                // Opaque white is 0xff in all four bytes of a pixel, so another value means
                // something was drawn; without this check two blank pictures would pass as equal.
                inked += pango.bytes[i] != 0xff;
            }
            EXPECT_GT(inked, 0u);
            EXPECT_EQ(differing, 0u);
        }
    }
}
