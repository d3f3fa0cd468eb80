#pragma once
// Internal to the drawing layer: the pango side of draw::Font.

#include "draw/Font.h"

#include <cstddef>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayoutLine PangoLayoutLine;

namespace draw {

struct FontAccess {
    // A new description of the installed face that draws the font (the caller
    // frees it with pango_font_description_free).
    static PangoFontDescription* newDescription(const Font& font);
    // The same description from the calling thread's cache (the caller
    // neither frees nor keeps it: it stays valid until the thread's next call).
    static const PangoFontDescription* sharedDescription(const Font& font);
};

// The calling thread's pango context for measuring: 72 dpi (one pixel is
// one point), hinting and metric rounding off, so that measurements do not
// depend on the scale text is later drawn at.
PangoContext* measuringPangoContext();

// Makes context (null: the thread's own) the one measuringPangoContext
// answers on this thread; answers the previous one (FontMap::Use).
PangoContext* exchangeMeasuringPangoContext(PangoContext* context);

// Takes the context of a font map handed over to this thread (a reference
// held: FontMap::handOverToThisThread).
void adoptMeasuringPangoContext(PangoContext* context);
// Whether text laid out with context may be used here as it stands: it is
// the one measuringPangoContext answers, or one handed over to this thread
// while no FontMap is in use on it.
bool isMeasuringPangoContextHere(const PangoContext* context);

// Applies those settings to a context.
void configureUnhintedContext(PangoContext* context);

// Kept fonts. cairo makes one scaled font for each face, size, transform
// and set of options, and every thread that asks for the same gets the same
// one. The cairo this runs with lets go of a font's last reference outside
// its font map's lock and then checks that the font is not in use; another
// thread can take that very font up again from the map in between and start
// measuring or drawing with it, and the check aborts the process. That
// happens whenever threads lay out or draw text in the same fonts at once
// (the canvas on the main thread, its thumbnails and exports on workers): a
// font's last reference goes each time a thread moves on to another font.
// So every font text is laid out or drawn with is kept (a reference held)
// from its first use: its last reference is then never let go while text
// is at work. Kept fonts are let go all at once, when there are many and
// no thread lays out or draws text.

// While alive, the thread lays out or draws text: kept fonts stay kept.
// Nests; text layouts and font metrics hold one where they use pango.
class TextWork {
public:
    TextWork();
    ~TextWork();
    TextWork(const TextWork&) = delete;
    TextWork& operator=(const TextWork&) = delete;
};

// Keeps the fonts the runs of line are laid out with, and adds those not
// there yet to fonts (if given); an empty line, the font its height comes
// from (that of context and description).
void keepFontsOfLine(PangoLayoutLine* line, PangoContext* context, const PangoFontDescription* description,
                     std::vector<cairo_scaled_font_t*>* fonts);

// Where a text's fonts were last kept for drawing: the transform to the
// target's pixels, the kind of target and its font options, as of the
// kept fonts' last letting go.
struct DrawnFonts {
    double xx = 0, yx = 0, xy = 0, yy = 0;
    int surfaceType = 0;
    unsigned long options = 0;
    unsigned generation = 0;
    bool valid = false;
    bool operator==(const DrawnFonts&) const = default;
};
// Keeps the fonts cairo makes of a text's fonts to draw them on cr as it
// stands (its transform, target and the target's font options), unless
// drawnFonts says they are kept already; then records it there.
void keepFontsDrawnOn(cairo_t* cr, const std::vector<cairo_scaled_font_t*>& fonts, DrawnFonts& drawnFonts);

// Lets go of the caller's references to fonts a text was laid out or
// drawn with, each kept first: a reference let go is then never a font's
// last while text is at work.
void releaseScaledFonts(const std::vector<cairo_scaled_font_t*>& fonts);

// Whether font is kept, how many are, and how many at most before they are
// let go (answers the previous limit); for tests.
bool isKeptScaledFont(cairo_scaled_font_t* font);
std::size_t keptScaledFontCount();
std::size_t exchangeKeptScaledFontLimit(std::size_t limit);

}  // namespace draw
