#pragma once
// Internal to the drawing layer: the pango side of draw::Font.

#include "draw/Font.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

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

// Applies those settings to a context.
void configureUnhintedContext(PangoContext* context);

}  // namespace draw
