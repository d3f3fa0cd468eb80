#pragma once
// OverlayView: a transparent view over the canvas inside its zooming scroll
// view, on the window's overlay plane, so what it shows repaints without the
// canvas. It takes no mouse event. It draws the smart guides shown while
// graphics are dragged, and holds layers for the feedback of the current
// target graphic (an outline that pulses) and for graphics sliding from one
// frame to another (a snapshot that moves and fades out); layers animate on
// the run loop's clock and need no drawing of the canvas or of the overlay.
//
// It also draws the selection's handles (the canvas draws only the
// highlights): the knobs of one selected graphic, the frame knobs of a
// multiple selection, the point handles while the point editor or the pen
// is the tool, custom shapes' adjust handles, the handles of the graphic
// being created and of a target line, and the rotation knob of one selected
// graphic that can rotate.
//
// The overlay finds the canvas view as its scroll view's document view;
// without one every request does nothing. Its coordinates are flipped, as
// the canvas view's are.
//
// Rotation knob, shared with the knob tracking of the canvas: the tracking
// code asks OverlayView::rotationKnobHit(graphic, point, knobScale) (canvas
// coordinates, knobScale = 1 / pixels per point) before the resize knobs, and
// drags the rotation itself; the overlay only draws the knob, and draws the
// rotation guide as one of its smart guides.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DravelShapes/ZDKnob.h"
#include "draw/Color.h"
#include "draw/Geometry.h"
#include "foundation/NotificationCenter.h"
#include "kit/View.h"

class Graphic;
class GraphicView;
class LineGraphic;
class ZDGuide;
class ZDSelection;
namespace draw {
class Image;
}
namespace kit {
class Layer;
}

class OverlayView : public kit::View {
public:
    explicit OverlayView(const draw::Rect& frame);
    ~OverlayView() override;

    bool isFlipped() const override { return true; }
    // Every click passes through to the canvas.
    kit::View* hitTest(draw::Point) override { return nullptr; }
    // The canvas view below (the scroll view's document view), or none.
    GraphicView* graphicView() const;
    void viewDidMoveToSuperview() override;

    // ---- canvas to overlay
    struct Mapping {
        draw::AffineTransform transform;  // canvas coordinates to the overlay's
        double lineWidth = 1;             // one overlay point in canvas units
        draw::Rect canvasVisibleRect;     // the canvas view's visible rectangle
    };
    Mapping canvasToOverlayMapping() const;

    // ---- smart guides
    // Appends the guide and redraws the area it covers.
    void addGuide(std::shared_ptr<ZDGuide> guide);
    // Empties the list and redraws the visible area; nothing without guides.
    void clearGuides();
    const std::vector<std::shared_ptr<ZDGuide>>& guides() const { return guides_; }
    // Replaces the list without redrawing.
    void setGuides(std::vector<std::shared_ptr<ZDGuide>> guides) { guides_ = std::move(guides); }
    // Replaces the list and redraws where the old and the new guides lie,
    // as one area converted once; nothing when both lists are empty.
    void showGuides(std::vector<std::shared_ptr<ZDGuide>> guides);
    // The colour of guides without their own; installed by the application
    // (the user's smart-guides colour), black while none is.
    static void setSmartGuidesColorSource(std::function<draw::Color()> source);
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

    // ---- handles
    // Draws the handles into a context already in canvas coordinates;
    // drawRect runs it with the canvas view's selection, line target and
    // graphic being created at the view's knob scale (1 / pixels per point).
    void drawHandlesForSelectedGraphics(draw::Context& context, const std::vector<std::shared_ptr<Graphic>>& selected,
                                        const Graphic* target, const Graphic* creating, const ZDSelection* selection,
                                        double knobScale);
    // The point editor or the pen is the canvas's current tool.
    bool isPointEditing() const;
    // Marks for redisplay the handles drawn last and where they are now (the
    // overlay also repaints wherever the canvas does).
    void invalidateHandles();
    void invalidateHandlesAround(const fnd::Notification& n);

    // ---- rotation knob (canvas coordinates; knobScale = 1 / pixels per point)
    // While a drag reshapes one graphic's points, its handles are laid from
    // one picture of them kept in the overlay plane's pixels (made at the
    // first pass of the drag): a pass draws afresh, in order, only where a
    // knob, control point or arm has moved since the picture was made, and
    // the frame knobs; every other pixel is the picture's. The plane then
    // holds what drawing every handle one by one gives.
    void beginKeepingHandlesOf(const Graphic& graphic);
    void endKeepingHandles();
    // Whether kept pictures are used at all (the default); off, every pass
    // draws the handles one by one (for comparing the two).
    static void setKeepsHandlesPictures(bool flag);
    // Passes whose handles were laid from a kept picture.
    std::size_t passesFromKeptHandles() const { return passesFromKeptHandles_; }

    static constexpr double RotationKnobDistance = 18;  // screen points beyond the top middle knob
    static constexpr double RotationKnobRadius = 4.5;   // screen points
    // The movement handle of a multiple selection's frame, drawn in its middle
    // while the document shows movement handles.
    static constexpr double MovementHandleRadius = ZDKnob::MovementHandleRadius;  // screen points
    static void drawMovementHandle(draw::Context& context, draw::Point center, double knobScale, const draw::Color& color);
    // Where the knob of the graphic lies: beyond its top edge's middle,
    // turned with the graphic; none for a graphic without the eight resize
    // knobs (a line).
    static std::optional<draw::Point> rotationKnobCenter(const Graphic& graphic, double knobScale);
    // Whether a graphic shows the knob here: it can rotate and is neither a
    // line nor locked.
    static bool showsRotationKnob(const Graphic& graphic);
    // Whether the point falls on the graphic's rotation knob (within its
    // radius and a point of slop); false for a graphic without one.
    static bool rotationKnobHit(const Graphic& graphic, draw::Point point, double knobScale);
    // The one graphic whose rotation knob is shown now, or none.
    const Graphic* rotationKnobGraphic() const;

    // ---- target feedback
    static constexpr double TargetStartingOpacity = static_cast<double>(0.6f);
    static constexpr double PulseDuration = 1.0;   // to transparent, then back
    static constexpr double PulseRepeatCount = 1000;
    // Replaces all feedback by the target graphic's outline in its
    // highlight colour, pulsing, with markers at its magnets when the
    // canvas's highlight mode asks for a connection target and the canvas
    // does not show magnets. In the presentation highlight modes (0x80 on
    // hover, 0x100 while the button is down) the outline is drawn in the
    // presentation colour, wider by the presentation highlight width, and
    // stands still. None clears the feedback. A line target gets its connection
    // feedback instead.
    void animateTargetGraphic(const Graphic* target);
    // Replaces all feedback by the line's outline (still) and a pulsing
    // handle: red at its first point (info 0), green at its last, blue at
    // another point, magenta where the line passes nearest the point (info
    // -1; no handle when the line passes no nearer than 15 points).
    void animateTargetConnection(const LineGraphic& line, long info, draw::Point nearPoint);
    // Replaces all feedback by the graphic's outline (still) and a pulsing
    // giant magnet at one of its magnets (an index into its magnet
    // locations), with markers at the others as animateTargetGraphic does.
    void animateTargetWithMagnet(std::size_t magnet, const Graphic& graphic);
    static constexpr double MagnetMarkerRadius = 3.5;  // screen points
    static constexpr double GiantMagnetRadius = 8;
    static constexpr double TargetHandleSize = 7;
    // The highlight colour of a target outline for the canvas's mode.
    draw::Color targetHighlightColor(const Graphic& graphic) const;
    // The outline layer of a graphic (null without a canvas view or path).
    std::shared_ptr<kit::Layer> targetOutlineLayer(const Graphic& graphic) const;

    // The feedback of animateTargetGraphic and animateTargetWithMagnet, asked
    // for now and built when the overlay next draws (or is asked for its
    // layers): a request marks the overlay for display and replaces the one
    // before, so a pointer crossing many graphics between two frames builds
    // only the last one's layers. The canvas's highlight mode and, for a line
    // target, the pointer are taken when asked; the pulse starts then too.
    // Any other feedback call drops a request not yet built. None clears the
    // feedback at once.
    void requestTargetGraphic(const Graphic* target);
    void requestTargetWithMagnet(std::size_t magnet, const Graphic& graphic);
    bool hasRequestedFeedback() const { return request_.has_value(); }
    // Builds the requested feedback now; nothing without a request.
    void applyRequestedFeedback();
    void viewWillDraw() override;

    // ---- drop feedback
    // Where dragged graphics would land (canvas coordinates), outlined, with
    // their picture drawn in it; none clears it. Redraws the old and new area.
    void setDropFeedback(const std::optional<draw::Rect>& rect, std::shared_ptr<const draw::Image> image);
    const std::optional<draw::Rect>& dropFeedbackRect() const { return dropRect_; }

    // ---- move animations
    static constexpr double MoveDuration = 0.25;
    // Slides a snapshot of the graphic from start to end (overlay
    // coordinates) while it fades out; when it stops (run out or cleared)
    // the handler hears of the graphic.
    void animate(const std::shared_ptr<Graphic>& graphic, const draw::Rect& start, const draw::Rect& end);
    using FinishedAnimatingHandler = std::function<void(Graphic&)>;
    void setFinishedAnimatingHandler(FinishedAnimatingHandler handler) { finished_ = std::move(handler); }
    // ---- deletion puff
    static constexpr double PuffSize = 20;         // screen points, square
    static constexpr double PuffDuration = 0.35;   // seconds to transparent
    // A small grey cloud centred on the canvas point that fades out on the
    // run loop's clock and then goes: where something was deleted. Target
    // feedback coming and going leaves it alone.
    void showPuff(draw::Point canvasPoint);
    // The puffs shown now.
    std::size_t puffCount() const;

    // Removes every feedback layer and snapshot (stopping their animations);
    // a puff fades out by itself.
    void clearAnimations();
    // The layers shown now (feedback and snapshots).
    std::size_t animationLayerCount() const;

    // Marks each graphic's area (its invalidation rectangle) for redisplay.
    void invalidateWithGraphics(const std::vector<const Graphic*>& graphics);

private:
    draw::Rect handlesExtent() const;
    void addMagnetMarkers(const Graphic& graphic, long except);
    std::shared_ptr<kit::Layer> markerLayer(draw::Point canvasPoint, double radius, const draw::Color& stroke,
                                            const std::optional<draw::Color>& fill, bool square) const;
    void pulse(const std::shared_ptr<kit::Layer>& layer) const;
    // The canvas's highlight mode, or the one a request was made in while
    // it is being built.
    std::uint64_t highlightMode(const GraphicView& gv) const;
    struct FeedbackRequest {
        std::weak_ptr<const Graphic> graphic;
        std::optional<std::size_t> magnet;  // a targeted magnet, or the graphic's feedback
        draw::Point near{NAN, NAN};         // a line target's pointer, canvas coordinates
        std::uint64_t mode = 0;
        double time = 0;                     // run loop clock: when the pulse starts
        bool marked = false;                 // the overlay was marked for display in a window
    };
    std::optional<FeedbackRequest> request_;
    std::optional<std::uint64_t> buildingMode_;
    double pulseBegin_ = -1;

    // A canvas rectangle in the overlay's coordinates, asked at every step
    // of a drag: the map is made again only when a frame or bounds between
    // the canvas and the scroll view holding both changed.
    draw::Rect rectFromCanvas(const draw::Rect& r, const GraphicView& gv);
    struct CanvasMapKey {
        const kit::View* canvas = nullptr;
        draw::Rect rects[6];
        bool flipped[4] = {};
        bool operator==(const CanvasMapKey&) const = default;
    };
    std::optional<CanvasMapKey> canvasMapKey_;
    // The scroll view holding the overlay, looked up once per superview.
    mutable const kit::View* scrollOf_ = nullptr;
    mutable kit::ScrollView* scroll_ = nullptr;
    draw::AffineTransform canvasMap_;

    std::vector<std::shared_ptr<ZDGuide>> guides_;
    std::vector<draw::Rect> guidesAreas_;  // canvas coordinates: each guide's lines where showGuides last drew
    // The same in the overlay's coordinates, made with the canvas map of
    // that version (0: none kept; the map counts from 1).
    std::vector<draw::Rect> guidesOverlayAreas_;
    unsigned guidesMapVersion_ = 0;
    unsigned canvasMapVersion_ = 0;
    std::optional<draw::Rect> dropRect_;
    std::shared_ptr<const draw::Image> dropImage_;
    void drawDropFeedback(draw::Context& context, const Mapping& mapping) const;
    draw::Rect drawnHandles_;  // overlay coordinates
    // While the handles draw: the rectangles being drawn, in canvas points.
    const std::vector<draw::Rect>* drawnCanvasRects_ = nullptr;
    // While the kept handles' places are drawn afresh with the selection
    // tool: draws the shape's own handles (its points, control points and
    // arms) in place of its handle knobs, from the kept list.
    const std::function<void(draw::Context&)>* handleKnobsFromList_ = nullptr;
    // Of a selection as it was drawn last, which graphics show knobs of
    // their own outside the point editor and which take part in the frame
    // knobs: moves change neither, so a nudge of thousands of graphics does
    // not ask each one again.
    struct HandleGraphics {
        bool valid = false;
        const void* selection = nullptr;
        std::size_t count = 0;
        unsigned long selectionChanges = 0;
        unsigned long besidesMoves = 0;
        std::vector<std::size_t> adjustable;  // indices into the list
        bool anyLocked = false;  // or null: the frame knobs take a list of their own
    };
    HandleGraphics handleGraphics_, handleGraphicsOfOtherList_;
    // For the selection's own list the answers are kept; another list is asked afresh.
    const HandleGraphics& handleGraphicsFor(const std::vector<std::shared_ptr<Graphic>>& selected,
                                            const ZDSelection* selection);
    // The handles kept while a drag reshapes one graphic (OverlayViewKeptHandles.cpp).
    struct KeptHandles;
    struct KeptHandlesDeleter {
        void operator()(KeptHandles* kept) const;
    };
    std::unique_ptr<KeptHandles, KeptHandlesDeleter> keptHandles_;
    std::size_t passesFromKeptHandles_ = 0;
    // Notes the view's drawing matrix at the start of drawRect.
    void noteKeptHandlesViewMatrix(draw::Context& context);
    // Draws the handles of the kept graphic from its picture, when the pass
    // allows it (false: nothing was drawn).
    bool drawHandlesFromKeptPicture(draw::Context& context, const Mapping& mapping, ZDSelection* selection,
                                    double knobScale);
    std::vector<fnd::ObserverToken> observers_;
    FinishedAnimatingHandler finished_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};
