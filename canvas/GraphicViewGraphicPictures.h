#pragma once
// Pictures of single graphics, kept between the canvas's passes into the
// window. A selection's highlight is drawn beneath each selected graphic, in
// its place in the drawing order, so selecting or deselecting many graphics
// changes pixels under and above each of them: the pass draws them all again
// in order. Drawn from a picture, a graphic is one copy of its pixels (the
// graphic drawn once onto a transparent picture, laid over what lies beneath
// it) instead of its fills, strokes and texts drawn anew.
//
// A picture stands for its graphic while the graphic is unchanged (its
// drawing change count), the pass draws with the same transform up to whole
// device pixels (a scroll keeps the pictures; a zoom does not) and the same
// settings. A graphic that draws with another compositing than painting over
// what lies beneath (blend modes, filters of the backdrop), casts a shadow
// into itself, shows an image or a tag's changing value, or belongs to a
// table is drawn as before.
//
// Laying a transparent picture over the pixels beneath gives the pixels the
// graphic's own drawing gives up to the rounding of eight-bit channels (a
// level or two where its edges or translucent parts meet what lies beneath).
//
// For GraphicView's drawing pass only.

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>

#include <cairo.h>

#include "draw/Color.h"
#include "draw/Geometry.h"

class Graphic;
class GraphicView;
struct ZDDrawingViewProperties;
namespace draw {
class Context;
}
namespace kit {
class Window;
}

namespace graphicpictures {

class Pictures {
public:
    ~Pictures();
    // The view's pictures (made on first use); they go with the view.
    static Pictures& of(GraphicView& view);
    static void drop(GraphicView& view);
    // Off, no picture is kept and every graphic is drawn (to compare); each
    // view lets its pictures go at its next pass.
    static void setEnabled(bool on);
    static bool enabled();
    // Pictures made and pictures laid down by every view so far (for tests
    // and benchmarks).
    static std::size_t picturesMade();
    static std::size_t picturesUsed();

    // Starts a pass drawing into context: true when the pass can draw its
    // graphics from pictures (its target is the window's backing store).
    // Pictures made with another transform (beyond whole device pixels) or
    // other settings are forgotten.
    // visibleInView: the view's visible area (only graphics wholly inside
    // it are laid down from pictures).
    bool beginPass(draw::Context& context, const kit::Window* window, const ZDDrawingViewProperties& properties,
                   const draw::Rect& visibleInView);
    // Ends the pass: pictures of graphics gone are let go, and after a pass
    // over all that shows (wholeView), while the pictures hold more than
    // their share, those of graphics it did not draw.
    void endPass(bool wholeView);
    // Draws the graphic itself (no shadow, no highlight) from its picture,
    // made now when there is none that stands for it. False: the graphic
    // does not go into a picture and is to be drawn as before.
    bool draw(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties);
    // A selection highlight of the graphic (its selectionHighlightPath
    // stroked width wide in colour), from its picture likewise: the one
    // beneath the graphic or the one on top of everything.
    enum class Highlight { Beneath = 1, OnTop = 2 };
    bool drawHighlight(const Graphic& graphic, Highlight which, double width, const draw::Color& color,
                       draw::Context& context);

    std::size_t count() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const Graphic> graphic;
        unsigned long count = 0;
        double strokeWidth = 0;  // a highlight's
        draw::Color color;
        cairo_surface_t* pixels = nullptr;
        bool empty = false;    // the graphic paints nothing: nothing to lay down
        bool refused = false;  // the graphic is drawn, as it stands
        int x = 0, y = 0, width = 0, height = 0;  // device pixels, from the whole part of the translation
        std::size_t lastPass = 0;  // laid down (or refused) last
        std::size_t madePass = 0;
    };
    struct Key {
        const Graphic* graphic;
        int kind;  // 0 the graphic, else a Highlight
        bool operator==(const Key& o) const { return graphic == o.graphic && kind == o.kind; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return std::hash<const void*>()(k.graphic) * 3 + static_cast<std::size_t>(k.kind); }
    };
    // The pass's context may draw from pictures: its target and transform.
    bool drawsHere(cairo_t* cr) const;
    // The entry that stands for the key, or none (a stale one let go).
    Entry* current(const Key& key, const Graphic& graphic, double strokeWidth, const draw::Color& color);
    // A picture of the device pixels round paints (view coordinates), drawn
    // by paint into a context like the pass's own; null when too large.
    Entry* make(const Key& key, const Graphic& graphic, const draw::Rect& paints, draw::Context& context,
                const std::function<void(draw::Context&)>& paint);
    // Lays the picture down; false when its pixels reach past the view's
    // visible area: cut by the view's edge, a graphic's antialiasing follows
    // the clip there (cairo approximates what lies outside), so the graphic
    // is drawn.
    bool lay(Entry& entry, cairo_t* cr);
    bool shows(int x, int y, int width, int height) const;
    void forgetAll();
    static void release(Entry& e);

    std::unordered_map<Key, Entry, KeyHash> entries_;
    bool inPass_ = false;
    std::size_t pass_ = 0;
    long long pixelsHeld_ = 0;
    long long budget_ = 0;  // pixels
    // What the pictures were drawn with.
    bool made_ = false;
    cairo_matrix_t matrix_{};      // the pass's user space to the target (before the device scale)
    double scaleX_ = 1, scaleY_ = 1;
    double fractionX_ = 0, fractionY_ = 0;  // of the device translation
    int wholeX_ = 0, wholeY_ = 0;           // of this pass's device translation
    int shownX0_ = 0, shownY0_ = 0, shownX1_ = 0, shownY1_ = 0;  // device pixels of the visible area
    double pixelsPerPoint_ = 1, backingScale_ = 1, knobSize_ = 0;
    double thinnest_ = 0;
    bool defuzz_ = true, dark_ = false, screen_ = true, printing_ = false;
    cairo_surface_t* target_ = nullptr;
    // Where pictures are drawn before their painted pixels are kept (clear).
    cairo_surface_t* scratch_ = nullptr;
    int scratchWidth_ = 0, scratchHeight_ = 0;
};

}  // namespace graphicpictures
