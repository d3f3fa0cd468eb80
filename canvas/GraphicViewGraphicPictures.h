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
// A picture keeps only the pixels its graphic paints, row by row in runs,
// and is laid straight into the window's pixels with the arithmetic of
// cairo's OVER: laying it gives the pixels the graphic's own drawing gives up
// to the rounding of eight-bit channels. The graphic's fill, outline and text
// go onto the transparent picture and then over the window, one rounding
// more than drawn there one after the other: a level in a channel where its
// edges or translucent parts meet what lies beneath, and a level more for
// each translucent graphic laid over another (two for two).
//
// A graphic (or highlight) the view's visible edge cuts antialiases its
// edges as the cut lets it, several levels apart from a clip of its own: it
// is drawn cut at the visible edge, as a pass over the whole view cuts it,
// and laid within the pass's clip, so that a pass over a few strips (what a
// scroll brings into view, the strip under a scroller) gives the pixels a
// pass over the whole view gives.
//
// For GraphicView's drawing pass only.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <cairo.h>

#include "canvas/WindowPass.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Geometry.h"

class Graphic;
class ShadowStyleElement;
class GraphicView;
struct ZDDrawingViewProperties;
namespace draw {
class BezierPath;
}
namespace kit {
class Window;
}

namespace graphicpictures {

// Lays n premultiplied ARGB pixels of s over d, each as draw::pixelOver
// gives it (a clear pixel of s leaves d's, an opaque one replaces it).
void blendRowOver(std::uint32_t* d, const std::uint32_t* s, int n);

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
    // Pictures made of graphics and highlights the view's visible edge cuts.
    static std::size_t cutPicturesMade();
    // Whole pictures laid within the visible area for graphics its edge
    // cuts, where the cut leaves their pixels inside as they are.
    static std::size_t wholePicturesLaidCut();
    // Off, such graphics are drawn cut into pictures of their own, as before (to compare).
    static void setLaysWholeCut(bool on);
    // The pixels every view's pictures may hold before a pass over all that
    // shows lets go of those of graphics it did not draw (0, as at first:
    // ten windows' worth, at least a few million); smaller to see that
    // look-through at work (for tests).
    static void setBudget(long long pixels);
    // The pixels the pictures hold (the pictures kept from before a move aside).
    long long pixelsHeld() const { return pixelsHeld_; }

    // Starts a pass drawing into context: true when the pass can draw its
    // graphics from pictures (its target is the window's backing store,
    // clipped to whole device pixels).
    // Pictures made with another transform (beyond whole device pixels) or
    // other settings are forgotten.
    // visibleInView: the view's visible area (only graphics wholly inside
    // it are laid down from pictures).
    bool beginPass(draw::Context& context, const kit::Window* window, const ZDDrawingViewProperties& properties,
                   const draw::Rect& visibleInView);
    // The window passes begun so far (the first one draws without pictures).
    std::size_t passes() const { return pass_; }
    // The window pass the pictures were last laid in (its surface is not to
    // be drawn into: that pass is over); none before one.
    const std::optional<canvasdraw::WindowPass>& lastWindowPass() const { return lastWindowPass_; }
    // Starts a pass that lays the pictures into another image: an ARGB32
    // image of the size and device scale of the window pass like, drawn
    // into by context with like's transform and a clip of whole device
    // pixels, so that the pictures made for the window stand for their
    // graphics there as they do in the window. Such a pass makes no
    // picture: a graphic without one that stands for it wholly inside the
    // visible area (a highlight likewise) is drawn as before. False when
    // the pictures were not made for like's transform and settings (they
    // are kept for the window's passes all the same).
    bool beginPassInto(draw::Context& context, const canvasdraw::WindowPass& like,
                       const ZDDrawingViewProperties& properties, const draw::Rect& visibleInView);
    // The pass's clip changed (narrowed for a part of the pass, or back):
    // pictures are laid within the clip cr has now.
    void clipChanged(cairo_t* cr);
    // Ends the pass: pictures of graphics gone are let go, and after a pass
    // over all that shows (wholeView), while the pictures hold more than
    // their share, those of graphics it did not draw. The look through the
    // pictures that does so (a few milliseconds for many graphics) is left
    // to the idle turns after the pass (sweepDue, sweep), unless the
    // pictures hold half their share more.
    void endPass(bool wholeView);
    // Whether a look through the pictures waits (see endPass).
    bool sweepDue() const { return sweepDue_; }
    // Looks through them now: lets go of the pictures of graphics gone, and
    // while the pictures hold more than their share, those of graphics the
    // last pass over all that shows did not draw (nor any pass since).
    void sweep();
    // Draws the graphic itself (no shadow, no highlight) from its picture,
    // made now when there is none that stands for it. False: the graphic
    // does not go into a picture and is to be drawn as before.
    bool draw(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties);
    // A graphic the pass shows at a new scale without drawing it (laid from
    // a picture of the whole view drawn ahead): its picture is made after
    // the pass, with those of the graphics the pass drew (makeDrawnAhead).
    void noteDrawnAtNewScale(const Graphic& graphic, const ZDDrawingViewProperties& properties);
    // Whether the graphic the last draw returned false for is of a kind
    // pictures hold, drawn into this pass, that had none to stand for it
    // (too large, over the budget, the view's first pass): drawn as before,
    // it is to be cut as graphics of other kinds are (see drawCut).
    bool lastDrawnUnpictured() const { return unpictured_; }
    // A selection highlight of the graphic (its selectionHighlightPath
    // stroked width wide in colour), from its picture likewise: the one
    // beneath the graphic or the one on top of everything.
    enum class Highlight { Beneath = 1, OnTop = 2 };
    // laidHere: drawsInto(context) was asked already, and the context is
    // as it was then.
    bool drawHighlight(const Graphic& graphic, Highlight which, double width, const draw::Color& color,
                       draw::Context& context, bool laidHere = false);

    // Between passes, while the view is idle: makes the pictures of the
    // highlights beneath (beneathWidth wide) and on top (onTopWidth) in
    // color of the graphics whose own pictures stand for them, as a window
    // pass would make them at their first selection, so that the first
    // Select All lays them instead. Goes on from where the last call
    // stopped for about seconds; true while graphics are left. Makes
    // nothing inside a pass, before a window pass or while copies are lent
    // pictures. Highlights made so by every view so far (for tests).
    bool makeHighlightsAhead(double beneathWidth, double onTopWidth, const draw::Color& color, double seconds);
    static std::size_t highlightsMadeAhead();
    // Whether their highlights are to be made ahead now, asked after each
    // pass (wholeView: it was over all that shows): true after the first
    // such pass over the whole view, and again after any pass that drew a
    // selected graphic's highlight with no picture of it, its own picture
    // made anew in that pass (a graphic moved off its pixels or changed, as
    // a held arrow key snapped to a guide leaves them): the walk starts
    // over, and makes those (and any other left behind).
    bool beginHighlightsAhead(bool wholeView) {
        if (!aheadBegun_) {
            if (!wholeView) return false;
        } else {
            if (!aheadStale_) return false;
            aheadKind_ = 1;
            aheadAt_ = 0;
            aheadDone_ = false;
        }
        aheadStale_ = false;
        return aheadBegun_ = true;
    }
    // Off, no highlight is made ahead (to compare).
    static void setMakesHighlightsAhead(bool on);
    // Whether highlights begun ahead are left to make.
    bool highlightsAheadLeft() const { return aheadBegun_ && !aheadDone_; }

    // A window pass with another transform (a zoom) or other settings than
    // the pictures were made with draws every graphic as it is, as the
    // first pass does, and makes no picture: the pictures of the graphics
    // it drew (and of the highlights it drew) are made afterwards, while
    // the view is idle, by makeDrawnAhead. Whether some are left to make.
    bool drawnAheadLeft() const { return drawnAhead_; }
    // Between passes: makes the pictures of the graphics the last such pass
    // drew, as a window pass would make them (properties: the view's drawing
    // properties), and those of the highlights it drew of them (widths and
    // colour as for makeHighlightsAhead). Goes on from where the last call
    // stopped for about seconds; true while graphics are left. Pictures
    // made so by every view so far (for tests).
    bool makeDrawnAhead(const ZDDrawingViewProperties& properties, double beneathWidth, double onTopWidth,
                        const draw::Color& color, double seconds);
    static std::size_t drawnMadeAhead();
    // Off, a pass with another transform than the pictures' makes them
    // itself, as before (to compare).
    static void setMakesDrawnAhead(bool on);
    // The idle steps that make pictures ahead, one run at a time: true when
    // none was running (the caller runs them now), until stepsEnded.
    bool beginSteps() {
        if (steps_) return false;
        return steps_ = true;
    }
    void stepsEnded() { steps_ = false; }
    // The slots a pass at a new scale forgot (freeing those of 10,000
    // graphics is a few milliseconds) are let go after it, in the idle
    // steps: up to blocks of them; true while some are left.
    bool releaseForgotten(std::size_t blocks);
    // Blocks of forgotten slots not let go yet (for tests).
    std::size_t forgottenBlocks() const { return forgotten_.size(); }

    // A graphic whose own picture stands for it as it is and lies wholly
    // within the view's visible area: all the pass draws of it is that
    // picture (a graphic kept as a picture casts no shadow), laid by
    // layStanding, with the highlight beneath it first when selected.
    // Found once a pass, in the order asked the pass before (the graphics
    // of a layer's pass come in the same order pass after pass).
    struct Standing {
        void* slot = nullptr;
        explicit operator bool() const { return slot != nullptr; }
    };
    // Whether the pass's context, as it stands, is one the pictures are laid
    // into (its target, transform and clip): asked once before graphics are
    // found standing, which then are laid into it.
    bool drawsInto(draw::Context& context) const;
    Standing standing(const Graphic& graphic, const ZDDrawingViewProperties& properties);
    // Off, no graphic is found standing and every graphic takes the steps
    // it took before (to compare).
    static void setFindsStanding(bool on);
    // Graphics laid as standing by every view so far (for tests).
    static std::size_t standingLaid();
    // Lays the standing graphic's picture down.
    void layStanding(Standing standing);
    // While laying is held, the pictures laid are written later, all at
    // once in the order laid: when the hold ends, at writeLaid, and before
    // the pictures themselves draw otherwise into the pass. Many are written
    // in bands of rows, each band on a thread of its own, each pixel given
    // the same pictures in the same order as when laid one by one. The
    // caller draws nothing into the pass itself while laid pictures wait.
    void holdLaying(bool on);
    void writeLaid();
    // Before something else draws within rect (the pass's user space): the
    // pictures laid and waiting that may meet it are written (those in the
    // tiles of rows and columns it meets); the others keep waiting. Paused,
    // the pictures laid are written at once (what draws meanwhile lays them
    // within the rectangle written) and those waiting keep waiting.
    void writeLaidMeeting(const draw::Rect& rect);
    // As writeLaidMeeting, but when many wait (enough for bands of rows),
    // all of them are written now, in bands.
    void writeLaidBefore(const draw::Rect& rect);
    void pauseHolding(bool paused);
    // Off, laying is never held and every picture is written as laid (to
    // compare); on, runs of at least fewest pictures are written in bands
    // (fewer are written on this thread). Pictures written in bands of rows
    // by every view so far.
    static void setWritesInBands(bool on, std::size_t fewest = 256);
    static std::size_t writtenInBands();
    // The highlight of a standing graphic, as drawHighlight draws it.
    bool drawHighlightOfStanding(Standing standing, const Graphic& graphic, Highlight which, double width,
                                 const draw::Color& color, draw::Context& context);

    // Draws, by paint, a graphic (its shadow, the highlight beneath it and
    // itself) that the pass's clip cuts inside the view's visible area as a
    // pass over the whole visible area draws it: a shadow blurs what its clip
    // lets it, and edges antialias as the clip lets them, several levels
    // apart in a strip of their own. The pixels round it are kept, it is
    // drawn cut only by the visible area, and those outside the pass's clip
    // are put back. False: not cut, or to be drawn as before (a graphic that
    // filters what lies beneath it reads pixels outside the clip, and one
    // the pass lays from its pictures is cut by them).
    // passNumber: the view's pass (what it draws into and its clip are read
    // once a pass while its transform and clip's extents stay); reach: how
    // far beyond its bounds the graphic may paint (view coordinates);
    // drawnInView: the rectangles the pass draws (view coordinates), for a
    // clip cairo cannot list in whole pixels because the view's visible area
    // has a side between pixels (a view placed off the window's device pixels).
    static bool drawCut(const Graphic& graphic, draw::Context& context, const kit::Window* window, std::size_t passNumber,
                        const std::function<draw::Rect()>& visibleInView,
                        const std::function<std::vector<draw::Rect>()>& drawnInView, const std::function<double()>& reach,
                        bool picturesInPass, const ZDDrawingViewProperties& properties,
                        const std::function<void()>& paint);
    // The shadow the graphic casts, when it draws one: its own, or a group's
    // drawn merged (its frontmost member's, cast by the merged outline).
    static const ShadowStyleElement* castShadow(const Graphic& graphic);

    // Where the graphic (its outline and its selection highlight's), drawn
    // with the transform m (its user space to the surface's) and device
    // scale, then moved by offset device pixels, crosses the columns from x0
    // to x1 with an edge a clip's side there splits (see drawCut: all but
    // level and upright edges; a curve is taken whole, and a curve spanning
    // up to 96 device pixels only with shortCurvesToo): for each such piece,
    // the device rows where it lies within the columns and the columns it
    // spans in them, padded by pad pixels, appended to boxes. With
    // strokeToo, where its stroke's outer edges cross them as well (a wide
    // stroke on a steep edge crosses a column many rows from where its
    // centre line does: about half its width times the slope), and the
    // rows about its joins and ends (over every column).
    static void boxesCrossingColumns(const Graphic& graphic, const cairo_matrix_t& m, double scaleX, double scaleY,
                                     draw::Point offset, double x0, double x1, double pad, bool shortCurvesToo,
                                     std::vector<draw::Rect>& boxes, bool strokeToo = false);

    // The width of the highlight beneath a selected graphic, asked once a
    // pass (the screen's answer does not change within one).
    double beneathHighlightWidth() const { return beneathWidth_; }
    void setBeneathHighlightWidth(double width) { beneathWidth_ = width; }

    std::size_t count() const { return indexed_; }

    // Copies that each draw as their original (the one at the same index)
    // moved by offset (view coordinates): while neither changes, a copy's
    // pictures are its original's laid down offset, when the offset is a
    // whole number of device pixels (a graphic's fills, strokes and texts
    // cover the same pixels with the same coverage moved by whole pixels)
    // and the two are of a kind pictures hold; else the copy is drawn. The
    // copies the next pass over everything does not show draw themselves
    // when shown; those of an earlier call not shown yet likewise. Pictures
    // lent so far (for tests and benchmarks).
    // stampBefore: the canvas's change stamp just before the copies were
    // made; where it is the one noteOriginalsAhead saw, the originals are
    // as it found them, and what it read of them stands.
    void lend(const std::vector<std::shared_ptr<Graphic>>& originals, const std::vector<std::shared_ptr<Graphic>>& copies,
              draw::Point offset, std::optional<unsigned long> stampBefore = std::nullopt);
    // While a large selection rests: what the loans' test reads of each of
    // graphics (a group's members as lend notes them), in their order, at
    // the canvas's change stamp now, for the Duplicate that may follow.
    void noteOriginalsAhead(const std::vector<const Graphic*>& graphics);
    // Loans whose original's half was taken from what was read ahead (for
    // tests); off, nothing is read ahead (for the benchmarks' baseline).
    static std::size_t originalsTakenAsReadAhead();
    static void setReadsOriginalsAhead(bool on);
    static std::size_t picturesLent();
    // Whether every copy of the last call still draws as its original moved
    // by a whole number of device pixels of the last pass (asked once for
    // each: the answer stands for the copy's pictures after).
    bool copiesDrawAsLent();
    // Whether every copy of the last call still draws as its original moved
    // by the offset, whatever part of a pixel it is (asked as above).
    bool copiesDrawAsMoved();
    // The last call's copies' own pictures and their highlights on top
    // (those not in a group), borrowed from their originals' ahead of the
    // pass that lays them, for about seconds; whether any is left. A copy
    // that has moved since (a nudge) borrows nothing, so the pass that
    // moves them finds pictures that follow them.
    bool lendHighlightsAhead(double width, const draw::Color& color, double seconds);
    // Graphics a window pass showed without drawing them (laid from
    // pictures of the canvas drawn ahead, which may show the view scrolled
    // where no pass drew before): the pictures of those without one are
    // made between passes, as a window pass would make them, by
    // makeShownAhead, so that the next pass (a nudge's) lays them; from
    // selectedFrom on, with their highlights (selected graphics). The
    // graphics are named while the canvas stands as the pass showed it
    // (stamp: its change stamp then) and followed only while it does.
    void noteShownUndrawn(std::vector<const Graphic*> graphics, std::size_t selectedFrom, unsigned long stamp);
    // Goes on from where the last call stopped for about seconds (stampNow:
    // the canvas's change stamp now; widths and colour of the highlights as
    // for makeHighlightsAhead); true while graphics are left. Pictures made
    // so by every view so far (for tests).
    bool makeShownAhead(const ZDDrawingViewProperties& properties, double beneathWidth, double onTopWidth,
                        const draw::Color& color, unsigned long stampNow, double seconds);
    static std::size_t shownMadeAhead();

private:
    // A picture's runs, never changed once made: a copy lent its original's
    // picture shares them (where they start and how many words, kept beside
    // them so that laying them reads no more than a vector would).
    class Runs {
    public:
        Runs() = default;
        // Copied, never moved from: a picture moved away still holds what it says.
        Runs(const Runs&) = default;
        Runs& operator=(const Runs&) = default;
        Runs& operator=(std::vector<std::uint32_t>&& words) {
            keep_ = words.empty() ? nullptr : std::make_shared<const std::vector<std::uint32_t>>(std::move(words));
            data_ = keep_ ? keep_->data() : nullptr;
            size_ = keep_ ? keep_->size() : 0;
            return *this;
        }
        const std::uint32_t* data() const { return data_; }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }

    private:
        std::shared_ptr<const std::vector<std::uint32_t>> keep_;
        const std::uint32_t* data_ = nullptr;
        std::size_t size_ = 0;
    };
    // One picture: the pixels it paints as runs along rows, each two words
    // (its place in the box, its length and whether every pixel is opaque)
    // and its pixels, premultiplied ARGB.
    struct Picture {
        bool present = false;
        bool empty = false;    // the graphic paints nothing: nothing to lay down
        bool refused = false;  // the graphic is drawn, as it stands
        unsigned long count = 0;
        double strokeWidth = 0;  // a highlight's
        const draw::Color* color = nullptr;  // a highlight's, as colorOf names it
        int x = 0, y = 0, width = 0, height = 0;  // device pixels, from the whole part of the translation
        // Where the graphic lay when the picture was last made or moved (its
        // frame's origin, view coordinates): a graphic only moved since then
        // is its picture moved by as much, when that is whole device pixels.
        draw::Point place;
        std::size_t lastPass = 0;  // laid down (or refused) last
        std::size_t madePass = 0;
        Runs runs;
        // A picture cut at the view's visible edge: the visible device
        // pixels it was cut at, from the whole part of the translation.
        int withinX0 = 0, withinY0 = 0, withinX1 = 0, withinY1 = 0;
        // The device pixels it holds as a pass over the whole view draws
        // them (the clip of the pass it was made in, within the visible
        // area), from the whole part of the translation: a pass drawing
        // elsewhere draws the graphic cut afresh.
        int heldX0 = 0, heldY0 = 0, heldX1 = 0, heldY1 = 0;
    };
    // A graphic's pictures: itself, the highlight beneath it, the one on
    // top; and the same cut at the view's visible edge, for a graphic the
    // edge cuts.
    struct Slot {
        std::weak_ptr<const Graphic> graphic;
        const Graphic* key = nullptr;  // the address it is kept for (none while free)
        // Where it came in each order of look-ups the pass before (see Order).
        std::uint32_t orderAt[2] = {0, 0};
        Picture kinds[3];
        // The highlights (1 << kind) a pass drawing without pictures drew of it.
        std::uint8_t drawnHighlights = 0;
        std::unique_ptr<Picture[]> cuts;  // three, made for the first cut
        // The pictures kinds held before the graphic moved off their pixels
        // (three, made for the first): an undo or a move back brings it
        // where one of them stands for it again.
        std::unique_ptr<Picture[]> before;
    };
    // A device rectangle [x0, x1) x [y0, y1).
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    // Starts a pass laying into pass's surface (into: not the window's, see beginPassInto).
    bool beginPassOn(draw::Context& context, const canvasdraw::WindowPass& pass, const ZDDrawingViewProperties& properties,
                     const draw::Rect& visibleInView, bool into);
    // The pass's context may draw from pictures: its target, transform and clip.
    bool drawsHere(cairo_t* cr) const;
    // The graphic's slot, made when asked; none for a graphic not held by reference.
    Slot* slotOf(const Graphic& graphic, bool make);
    // The picture that stands for the kind, or none (a stale one let go, or
    // kept as the one before when the graphic only moved off its pixels);
    // color as colorOf names it. A graphic that only moved since a picture
    // of it was made, by whole device pixels, is that picture moved.
    Picture* current(Slot& slot, int kind, const Graphic& graphic, double strokeWidth, const draw::Color* color);
    // Whether picture p (of the stroke width and colour asked) stands for
    // the graphic once moved to where it lies now, and moves it there.
    bool follows(Picture& p, const Graphic& graphic, double strokeWidth, const draw::Color* color) const;
    // Lets go of the slot's pictures kept from before a move.
    void releaseBefore(Slot& slot);
    // Pixels held by the pictures kept from before a move; they hold at
    // most half the budget (beyond it a picture replaced is let go).
    long long beforeHeld_ = 0;
    // The colours pictures were made with, each kept once: a picture names
    // its colour by its place here, so that telling whether it stands reads
    // no colour of its own (none for the plain colour a graphic's own
    // picture is asked with). The pass asks with one colour after another.
    const draw::Color* colorOf(const draw::Color& color);
    std::deque<draw::Color> colors_;
    const draw::Color* lastColor_ = nullptr;
    // A picture of the device pixels round paints (view coordinates), drawn
    // by paint into a context like the pass's own; false when too large.
    // withinVisible: cut at the view's visible area, as a pass over the whole view draws it.
    bool make(Picture& picture, const Graphic& graphic, const draw::Rect& paints, draw::Context& context,
              const std::function<void(draw::Context&)>& paint, bool withinVisible = false);
    // Lays the picture down; false when its pixels reach past the view's
    // visible area: cut by the view's edge, a graphic's antialiasing follows
    // the clip there (cairo approximates what lies outside), so the graphic
    // is drawn.
    // cut: laid even where its pixels reach past the visible area (they were
    // cut there); within: only its pixels inside that device rectangle.
    bool lay(Picture& picture, bool cut = false, const Box* within = nullptr);
    // Before pictures are written into the target behind cairo's back.
    void noteWriting();
    // Whether the view's visible edge cuts what paints (a view rectangle)
    // along rows only, which leaves every pixel inside as drawn whole: its
    // whole picture then stands for the cut one.
    bool cutsAlongRowsOnly(const draw::Rect& paints) const;
    // Draws what paint draws of a graphic the view's edge cuts as a pass over
    // the whole view would, within this pass's clip, from the cut picture
    // kept in cut while the graphic, the stroke width and colour (a
    // highlight's) and the visible area's place against it stay and the
    // pass draws within the pixels it was made for, else made now (paints:
    // the view rectangle paint may paint); false when it is to be drawn as
    // before.
    bool layCut(Picture& cut, const Graphic& graphic, double strokeWidth, const draw::Color& color,
                const std::function<draw::Rect()>& paints, draw::Context& context,
                const std::function<void(draw::Context&)>& paint);
    // A picture laid and not yet written: its runs and its place (device pixels).
    struct Laid {
        const std::uint32_t* begin = nullptr;
        const std::uint32_t* end = nullptr;
        int x = 0, y = 0, width = 0, height = 0;
        Box within{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};  // written only inside
    };
    // Writes the picture's pixels within the device rectangle.
    void layWithin(const Laid& laid, const Box& within) const;
    std::vector<Laid> laid_;
    bool holding_ = false, paused_ = false;
    // The clip's extents cut in tiles (rows of bands, columns), and for each
    // tile how many of the pictures waiting it has written.
    struct Tiles {
        int top = 0, left = 0, rowStep = 1, columnStep = 1, rows = 0, columns = 0;
        std::vector<std::size_t> written;
    };
    Tiles tiles_;
    void makeTiles();
    // Writes the waiting pictures in the tiles of row from column c0 to c1.
    void writeTiles(int row, int c0, int c1);
    bool shows(int x, int y, int width, int height) const;
    // The device pixels the pass draws, within the visible area: the
    // extents of its clip there (empty when it draws none of them).
    Box clipWithinVisible() const;
    void release(Picture& p);
    void releaseCuts(Slot& slot);
    // The slot's cut picture of the kind (the three made when first asked).
    Picture& cutOf(Slot& slot, int kind);
    // later: the slots are let go by releaseForgotten (a pass drawing its
    // graphics as they are, which makes no picture in their place).
    void forgetAll(bool later = false);
    // The copy's picture of the kind made from its original's, when lent.
    bool borrow(Slot& slot, int kind, const Graphic& copy, double strokeWidth, const draw::Color& color);
    // A copy and its original as lent, with their change counts then; whether
    // the copy draws as its original moved is asked when the copy is first
    // drawn (neither having changed since, it is what it was when lent).
    struct Loan {
        std::weak_ptr<const Graphic> original, copy;
        unsigned long originalCount = 0, copyCount = 0;
        signed char lends = 0;  // not asked yet; 1 lends; -1 does not
        // The original's half of the test, read ahead (at originalCount).
        bool originalKnown = false, originalAlone = false;
        draw::Rect originalBounds;
    };
    struct OriginalAhead {
        const Graphic* graphic = nullptr;
        unsigned long count = 0;
        bool alone = false;
        draw::Rect bounds;
    };
    std::vector<OriginalAhead> originalsAhead_;
    unsigned long originalsAheadStamp_ = 0;
    // The loans of the last call and their offset; the copies' addresses in
    // an open-addressed table naming each one's loan (one past its place).
    std::vector<Loan> loans_;
    std::vector<std::pair<const Graphic*, std::uint32_t>> loanIndex_;
    draw::Point loanOffset_;
    std::size_t lendAheadAt_ = 0;  // the loans whose highlights on top were borrowed ahead
    // The graphics noteShownUndrawn named, and the next one to look at.
    std::vector<const Graphic*> shownUndrawn_;
    std::size_t shownSelectedFrom_ = 0;
    unsigned long shownStamp_ = 0;
    std::size_t shownAt_ = 0;
    Loan* loanOf(const Graphic& copy);
    void dropLoans();

    // The slots by graphic: an open-addressed table of addresses (small, so
    // a look-up seldom waits on memory) naming slots kept in the order made.
    struct Index {
        const Graphic* graphic = nullptr;
        Slot* slot = nullptr;
    };
    Slot* find(const Graphic* graphic) const;
    Slot* insert(const Graphic* graphic);
    void erase(const Graphic* graphic);
    std::vector<Index> index_;
    std::size_t indexed_ = 0;
    // Slots are made in blocks (a slot never moves while kept).
    static constexpr std::size_t kSlotsPerBlock = 256;
    std::vector<std::unique_ptr<Slot[]>> store_;
    std::vector<std::unique_ptr<Slot[]>> forgotten_;
    std::size_t stored_ = 0;
    std::vector<Slot*> free_;
    // The slots in the order a pass asked for them, kept for the next pass:
    // asked in the same order, each is read from the list (the slots ahead
    // fetched from memory while the pass lays those before) rather than
    // looked up. A graphic out of order is looked up, and the list read on
    // from where it came the pass before.
    struct Order {
        std::vector<Index> last, now;
        std::size_t at = 0;
    };
    enum { kDrawingOrder = 0, kHighlightsOnTop = 1 };
    Order orders_[2];
    Slot* slotInOrder(const Graphic& graphic, int order);
    Slot* checkedSlot(Slot* slot, const Graphic& graphic);
    bool drawHighlightIn(Slot* slot, const Graphic& graphic, Highlight which, double width, const draw::Color& color,
                         draw::Context& context);
    // What a highlight's stroke covers, measured by cairo with the pass's transform.
    draw::Rect highlightPaints(const draw::BezierPath& path) const;
    // What the last window pass's context drew with, for pictures made
    // between passes as that pass would have made them: its default user
    // space, antialiasing, tolerance, font options and kind of device.
    struct PassLook {
        bool known = false;
        cairo_matrix_t base{};
        cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
        double tolerance = 0.1;
        cairo_font_options_t* fonts = nullptr;
        draw::ContextInfo info;
    };
    PassLook passLook_;
    void notePassLook(draw::Context& context);
    // The kind of highlight (beneath, then on top) and the next slot (in
    // the order made) makeHighlightsAhead looks at.
    int aheadKind_ = 1;
    std::size_t aheadAt_ = 0;
    bool aheadBegun_ = false;
    bool aheadDone_ = false;
    // A pass drew a highlight without a picture of it (see beginHighlightsAhead).
    bool aheadStale_ = false;
    // The pass draws every graphic as it is (see drawnAheadLeft); the next
    // slot makeDrawnAhead looks at, while drawnAhead_.
    bool direct_ = false;
    bool drawnAhead_ = false;
    std::size_t drawnAt_ = 0;
    bool steps_ = false;
    // A look through the pictures waits, against the last pass over all
    // that shows.
    bool sweepDue_ = false;
    std::size_t sweepPass_ = 0;
    // The graphic's own picture: a refusal (drawn as it stands), or made as a window pass makes it.
    void refuse(Picture& body, const Graphic& graphic);
    bool makeBody(Picture& body, const Graphic& graphic, const ZDDrawingViewProperties& properties, draw::Context& context);
    // Runs paint with a context like the last window pass's (see PassLook).
    void inPassLook(const std::function<void(draw::Context&)>& paint);
    // Makes the graphic's highlight of kind as a window pass would (its body's picture standing for it).
    bool makeHighlight(Slot& slot, const Graphic& graphic, int kind, double width, const draw::Color& color,
                       const draw::Color* named, draw::Context& context);
    // The slot asked for last (a graphic's highlight is drawn just before it).
    const Graphic* lastKey_ = nullptr;
    Slot* lastSlot_ = nullptr;
    bool inPass_ = false;
    bool unpictured_ = false;  // see lastDrawnUnpictured
    bool makes_ = true;  // the pass may make pictures (a window's pass)
    std::optional<canvasdraw::WindowPass> lastWindowPass_;
    std::size_t pass_ = 0;
    long long pixelsHeld_ = 0;
    long long budget_ = 0;  // pixels
    // What the pictures were drawn with.
    bool made_ = false;
    cairo_matrix_t matrix_{};      // the pass's user space to the target (before the device scale)
    double scaleX_ = 1, scaleY_ = 1;
    double fractionX_ = 0, fractionY_ = 0;  // of the device translation
    int wholeX_ = 0, wholeY_ = 0;           // of this pass's device translation
    int shownX0_ = 0, shownY0_ = 0, shownX1_ = 0, shownY1_ = 0;  // device pixels wholly inside the visible area
    Box visible_;                                                 // device pixels the visible area meets
    double pixelsPerPoint_ = 1, backingScale_ = 1, knobSize_ = 0;
    double thinnest_ = 0;
    double beneathWidth_ = 0;
    bool defuzz_ = true, dark_ = false, screen_ = true, printing_ = false;
    cairo_surface_t* target_ = nullptr;
    // The target's pixels and the pass's clip as device rectangles; the
    // clip's extents in user space, to notice a clip set since.
    std::uint32_t* pixels_ = nullptr;
    int stride_ = 0;  // in pixels
    std::vector<Box> clip_;
    double clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;
    bool clipKnown_ = false;
    bool wrote_ = false;
    // Where pictures are drawn before their painted pixels are kept (clear).
    cairo_surface_t* scratch_ = nullptr;
    int scratchWidth_ = 0, scratchHeight_ = 0;
};

}  // namespace graphicpictures
