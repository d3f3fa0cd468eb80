#pragma once
// The canvas as its last passes drew it into the window, before what is
// drawn in front of the graphics (badges, guides, the selection's
// highlights on top). When a nudge moves every graphic that shows by a whole
// number of device pixels, and nothing else drawn beneath the front has
// changed, the next pass slides this picture instead of drawing every
// graphic again: only the pixels that come into view are drawn.
//
// For GraphicView's drawing pass and its nudges only.

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <cairo.h>

#include "canvas/WindowPass.h"
#include "draw/Color.h"
#include "draw/Geometry.h"

class Graphic;
class GraphicView;
class ZDSelection;
namespace draw {
class Context;
}
namespace kit {
class Window;
}

namespace nudgepicture {

// The window's backing store a pass draws into, with the pixels it draws.
struct Target : canvasdraw::WindowPass {
    cairo_t* cr = nullptr;
    cairo_region_t* needed = nullptr;  // device pixels of the pass (owned)
    Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target();
};

// The target of a pass into the window's backing store; none for any other
// target (a snapshot, a print, a test's fresh drawing) or a pass with no pixels.
std::unique_ptr<Target> targetOf(draw::Context& context, const kit::Window* window);

// What the highlights beneath the graphics are drawn with.
struct HighlightState {
    bool drawn = false;
    bool pointEditor = false;
    draw::Color color;
    bool operator==(const HighlightState& o) const;
};

class Picture {
public:
    ~Picture();
    // The view's picture (made on first use), or none; it goes with the view.
    static Picture& of(GraphicView& view);
    static Picture* existing(const GraphicView& view);
    static void drop(GraphicView& view);
    // Off, no picture is kept and every pass draws whole (to compare); each
    // view lets its picture go at its next pass.
    static void setEnabled(bool on);
    static bool enabled();

    // ---- a pass
    // Starts a pass into t: a picture of another size or transform is
    // forgotten; a pass over all of visible (device pixels) begins the list
    // of graphics drawn afresh.
    void beginPass(const Target& t, const draw::Rect& visibleInView, const HighlightState& highlights);
    // Each top-level graphic the pass draws.
    void noteDrawn(const std::shared_ptr<Graphic>& graphic, bool selected);
    // Whether the pending slide applies: the graphics meeting the visible
    // area are those the nudge moved, as it left them. Sets the device offset.
    bool canSlide(const std::vector<Graphic*>& meetingVisible, const HighlightState& highlights);
    // Paints the slid picture where it holds pixels of this pass, from and
    // to the plain area (view coordinates: where only the sheet lies beneath
    // the graphics); the rest (returned, device pixels, owned by the caller;
    // null when none) is to be drawn.
    cairo_region_t* slide(const Target& t, const draw::Rect& plainInView);
    // After the graphics: keeps the pass's pixels.
    void endPass(const Target& t, bool slid);
    // Device pixels to view coordinates (the box round them).
    draw::Rect viewRect(const cairo_region_t* region) const;

    // ---- a nudge
    // Before the move: whether every graphic in the picture moves with it,
    // unchanged since drawn and selected as it was drawn.
    bool prepareSlide(const std::vector<std::shared_ptr<Graphic>>& moving, const ZDSelection& selection);
    // After the move by d (canvas units): each prepared graphic where the move left it.
    void setSlide(draw::Point d);
    void clearSlide();

    // The passes of every view that slid a picture so far (for tests and benchmarks).
    static std::size_t slidesMade();

private:
    struct Drawn {
        std::weak_ptr<Graphic> graphic;
        unsigned long count = 0;
        bool selected = false;
    };
    struct Moved {
        std::weak_ptr<Graphic> graphic;
        draw::Rect before;
        unsigned long count = 0;
        bool selected = false;
    };
    void forgetPixels();
    cairo_surface_t* pixels_ = nullptr;
    cairo_region_t* valid_ = nullptr;   // device pixels the picture holds
    cairo_region_t* shown_ = nullptr;   // the view's visible area in the last pass
    int width_ = 0, height_ = 0;
    double scaleX_ = 1, scaleY_ = 1;
    cairo_matrix_t matrix_{};
    cairo_format_t format_ = CAIRO_FORMAT_ARGB32;
    HighlightState highlights_;
    std::unordered_map<const Graphic*, Drawn> drawn_;
    bool recording_ = false;
    // The nudge's graphics and its move.
    std::vector<Moved> prepared_;           // those the picture holds
    std::unordered_set<const Graphic*> moving_;  // all it moves (identities only)
    bool pending_ = false;
    draw::Point move_{0, 0};
    int offsetX_ = 0, offsetY_ = 0;
};

}  // namespace nudgepicture
