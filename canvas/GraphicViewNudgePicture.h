#pragma once
// The canvas as its last passes drew it into the window: the whole pass
// when everything the front draws moves with the graphics (badges, the
// selection's highlights on top), else the pass before the front. When a
// nudge moves every graphic that shows by a whole number of device pixels,
// and nothing else the picture holds has changed, the next pass slides this
// picture instead of drawing every graphic again: only the pixels that come
// into view are drawn.
//
// While an arrow key is held its repeats move by fractions of a device pixel
// (the snapping step); such a move slides the picture by the whole pixels
// nearest the graphics' true offset since they were drawn, and the window
// shows the canvas approximately (every graphic within half a device pixel
// of its place, the error carried to the next slide, never growing) until
// the key settles: released, no repeat for a moment, or anything else drawn
// or done to the canvas; then one pass draws all of it as it is.
//
// For GraphicView's drawing pass and its nudges only.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <cairo.h>

#include "foundation/RunLoop.h"

#include "canvas/WindowPass.h"
#include "draw/Color.h"
#include "draw/Geometry.h"

class Graphic;
class GraphicView;
class ZDModel;
class ZDSelection;
namespace draw {
class Context;
}
namespace kit {
class Window;
}

namespace nudgepicture {

// The top-level graphics whose drawing bounds meet visible (view
// coordinates): those a pass over all of it draws. The canvas's index may
// name a few more, placed by their texts' containers until laid out.
std::vector<Graphic*> graphicsMeeting(ZDModel& model, const draw::Rect& visible);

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

// What the highlights beneath the graphics are drawn with, and whether the
// picture holds the whole pass: the front and the highlights on top too.
struct HighlightState {
    bool drawn = false;
    bool pointEditor = false;
    draw::Color color;
    bool front = false;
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
    // The marks the view's front draws that stay where they are while the
    // graphics move, as boxes in view coordinates (the sheet's corner mark);
    // none when such marks may lie anywhere (guides, the grid in front, the
    // origin's cross hairs, a rubber band, an open group's dimming). With
    // them known, the picture may hold the front and the highlights on top,
    // which move with the graphics.
    static std::optional<std::vector<draw::Rect>> stillFrontMarks(const GraphicView& view);

    // ---- a held key
    // Off, held keys slide only by whole pixels, as a single press does, and
    // draw whole otherwise (to compare); on by default.
    static void setApproximatesHeldKeys(bool on);
    static bool approximatesHeldKeys();
    // How long the window shows the canvas approximately after its last
    // slide before one pass draws it as it is, in seconds.
    static constexpr double kSettleInterval = 0.15;
    // Whether the window shows the canvas approximately: an exact pass is to come.
    bool approximate() const { return approximate_; }
    // Where the picture shows the graphics against where they are, in
    // device pixels (each within half a pixel; none when exact).
    draw::Point shownError() const { return error_; }
    // The same in view units.
    draw::Point shownOffsetInView() const;
    // Ends the approximate showing at once: the kept pixels are forgotten and
    // the view asked for a pass over all it shows. Nothing when exact.
    static void settle(GraphicView& view);
    // The passes of every view that slid approximately so far.
    static std::size_t approximateSlidesMade();

    // ---- a pass
    // Starts a pass into t: a picture of another size or transform is
    // forgotten; a pass over all of visible (device pixels) begins the list
    // of graphics drawn afresh.
    void beginPass(const Target& t, const draw::Rect& visibleInView, const HighlightState& highlights);
    // Each top-level graphic the pass draws.
    void noteDrawn(const std::shared_ptr<Graphic>& graphic, bool selected);
    // Whether the pending slide applies: the graphics of model meeting the
    // visible area (view coordinates) are those the nudge moved, as it left
    // them. Sets the device offset.
    bool canSlide(ZDModel& model, const draw::Rect& visible, const HighlightState& highlights);
    // Whether a nudge left a slide for the next pass to try.
    bool slidePending() const { return pending_; }
    // Paints the slid picture where it holds pixels of this pass, from and
    // to the plain area (view coordinates: where only the sheet lies beneath
    // the graphics) and away from the still marks of the front (when the
    // picture holds the front); the rest (returned, device pixels, owned by
    // the caller; null when none) is to be drawn.
    cairo_region_t* slide(const Target& t, const draw::Rect& plainInView, const std::vector<draw::Rect>& stillInView = {});
    // Whether the picture holds the front and the highlights on top (kept
    // at the end of the pass, and a slide gives them too).
    bool holdsFront() const { return highlights_.front; }
    // After the graphics: keeps the pass's pixels.
    void endPass(const Target& t, bool slid);
    // Device pixels to view coordinates (the box round them).
    draw::Rect viewRect(const cairo_region_t* region) const;
    // Draws into t one rectangle of region at a time, clipped to it, with
    // the part of dirty it covers: a stroke through a clip of one rectangle
    // antialiases as it does unclipped, through several it may not.
    void drawRectByRect(const Target& t, const cairo_region_t* region, const draw::Rect& dirty,
                        const std::function<void(const draw::Rect&, draw::Context&)>& draw) const;

    // ---- a nudge
    // Before the move: whether every graphic in the picture moves with it,
    // unchanged since drawn and selected as it was drawn.
    bool prepareSlide(const std::vector<std::shared_ptr<Graphic>>& moving, const ZDSelection& selection);
    // After the move by d (canvas units): each prepared graphic where the
    // move left it. held: the move of a held key's repeats, which may slide
    // by the nearest whole pixels.
    void setSlide(draw::Point d, bool held = false);
    void clearSlide();

    // The passes of every view that slid a picture so far (for tests and benchmarks).
    static std::size_t slidesMade();
    // Of those, the slides prepared from the graphics the last slide kept.
    static std::size_t keptSlidesMade();

    // ---- the canvas as the window shows it
    // The picture's pixels as they are now (a new reference, owned by the
    // caller, to be read only; the picture writes no more into them), when it holds all the
    // view showed in its last pass as the window shows it now: exact, every
    // graphic it holds unchanged since drawn and selected as then, and each
    // of meetingVisible (the graphics meeting what shows) among them. Null
    // otherwise. The view has drawn everything it was asked to. Only the
    // pixels within shownRegion() are of the canvas.
    cairo_surface_t* copyOfShown(const std::vector<Graphic*>& meetingVisible, const ZDSelection& selection) const;
    // What the picture's pixels were drawn with: the last pass's target
    // (without its surface) and highlights, and the device pixels it showed.
    canvasdraw::WindowPass drawnWith() const;
    // In a pass that lays down pixels standing for all that shows (kept as
    // the window showed the canvas it shows now): the picture holds them
    // over region as well as what the pass draws, and the graphics it
    // holds are those named after (noteDrawn) alone.
    void holdShown(cairo_surface_t* pixels, const cairo_region_t* region);
    const HighlightState& highlights() const { return highlights_; }
    const cairo_region_t* shownRegion() const { return shown_; }

private:
    struct Drawn {
        std::weak_ptr<Graphic> graphic;
        unsigned long count = 0;
        bool selected = false;
        // The graphic's drawing bounds as it was at count, when a slide
        // measured them (a held key's next batch starts from them).
        bool measured = false;
        draw::Rect bounds;
        unsigned long named = 0;  // the naming it was last named in
    };
    struct Moved {
        std::weak_ptr<Graphic> graphic;
        draw::Rect before;
        draw::Rect after;
        unsigned long count = 0;
        bool selected = false;
        Drawn* entry = nullptr;  // its entry in drawn_, while drawn_ keeps its entries
    };
    void forgetPixels();
    // Before the picture writes into its pixels: when they are shared (a
    // copyOfShown still held), it takes pixels of its own, with those of keep
    // (device pixels) as they were.
    void ownPixels(const cairo_region_t* keep);
    // The list of graphics drawn begins again (their entries let go).
    void clearDrawn();
    // The approximate showing ends after seconds (0: in the next turn).
    void settleAfter(double seconds);
    // The device pixels a rectangle of the view touches.
    cairo_rectangle_int_t deviceBox(const draw::Rect& r) const;
    cairo_surface_t* pixels_ = nullptr;
    cairo_region_t* valid_ = nullptr;   // device pixels the picture holds
    cairo_region_t* shown_ = nullptr;   // the view's visible area in the last pass
    int width_ = 0, height_ = 0;
    double scaleX_ = 1, scaleY_ = 1;
    cairo_matrix_t matrix_{};
    cairo_format_t format_ = CAIRO_FORMAT_ARGB32;
    HighlightState highlights_;
    std::unordered_map<const Graphic*, Drawn> drawn_;
    // Counts the times drawn_ let entries go or took new ones: a slide
    // updates the entries its nudge found in place while none did.
    unsigned long drawnChanges_ = 0;
    unsigned long preparedAt_ = 0;
    // A pass over everything that shows names the graphics afresh: the
    // list begins again with the first graphic it draws, or at its end,
    // unless its slide keeps the graphics the picture holds.
    bool clearsDrawn_ = false;
    // Such a pass names them in place: each entry it names carries the
    // naming's number, and those that do not are let go at the pass's end.
    bool renaming_ = false;
    unsigned long naming_ = 0;
    bool recording_ = false;
    bool wholePass_ = false;  // the pass draws all that shows
    // The nudge's graphics and its move.
    std::vector<Moved> prepared_;           // those the picture holds
    std::vector<const Graphic*> moving_;  // all it moves (identities only, sorted)
    // The graphics of the last slide, kept from the end of its pass for the
    // next nudge of the same graphics in the same selection while nothing
    // anywhere has changed since (the model's change stamp still, no entry
    // of drawn_ taken or let go): the checks of each graphic then hold as
    // they did, and each stands where that slide left it.
    struct KeptSlide {
        bool valid = false;
        unsigned long changes = 0;  // ZDModel::changeStamp() at the end of the pass
        unsigned long drawnAt = 0;  // drawnChanges_ then
        const ZDSelection* selection = nullptr;
        unsigned long selectionCount = 0;
        std::vector<const Graphic*> order;  // the moving graphics as the nudge gave them
        std::vector<const Graphic*> sorted;
        std::vector<Moved> prepared;
    };
    KeptSlide kept_, preparing_;
    bool keepable_ = false;  // the pending slide may be kept at its pass's end
    bool pending_ = false;
    unsigned long setAt_ = 0;  // ZDModel::changeStamp() when the pending slide was set
    draw::Point move_{0, 0};
    int offsetX_ = 0, offsetY_ = 0;
    // A held key's slides.
    GraphicView* view_ = nullptr;
    bool held_ = false;            // the pending move may slide approximately
    bool approximateSlide_ = false;  // this pass's slide is approximate
    draw::Point nextError_{0, 0};
    draw::Point error_{0, 0};      // of the picture's pixels
    bool approximate_ = false;     // of the window
    std::shared_ptr<fnd::Timer> settleTimer_;
};

}  // namespace nudgepicture
