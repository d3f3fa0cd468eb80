#pragma once
// GraphicViewDirectEditing: what a canvas view keeps while the user works on
// its graphics with the pointer and the keys: the press being tracked and
// the focusing click's grace, the run of nudges, the smart guides shown, the
// graphic being created and the line target, the rotation and the gestures
// under way, and the image whose crop is edited. The view owns one
// (GraphicView::directEditing()) and only the view's own files see it; the
// view's event methods and its direct-editing entry points use it.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "DravelShapes/ZDGuide.h"
#include "draw/Geometry.h"
#include "foundation/ObserverToken.h"

class ConnectedGraphic;
class Graphic;
class GraphicView;
class Group;
class LineGraphic;
class ShapedGraphic;
class Shape;
class SolidGraphic;
class ZDGuideCache;
class ZDKnob;
class ZDManualGuide;
namespace fnd {
class Timer;
class UndoManager;
}
namespace kit {
struct Event;
class View;
}

class GraphicViewDirectEditing {
public:
    explicit GraphicViewDirectEditing(GraphicView& view);
    ~GraphicViewDirectEditing();
    GraphicViewDirectEditing(const GraphicViewDirectEditing&) = delete;
    GraphicViewDirectEditing& operator=(const GraphicViewDirectEditing&) = delete;

    // The state of a pinch (or rotation) while it runs.
    struct ZDGestureTracking {
        bool ignoreGestures = false;
        double startingZoom = 1.0;
        double lastReportedMagnify = 0.0;  // the pinch's total magnification at its last update
        draw::Rect invalidateRect;
    };
    const std::optional<ZDGestureTracking>& gestureTracking() const { return gestureTracking_; }

private:
    friend class GraphicView;

    // ---- the tracking loops of direct editing and their steps, entered
    // from the view's press, knob and creation handling
    // A line label dragged to point: along its line (Shift: its distance
    // from it, within 40 points); false when it is too far from the line to stay.
    bool moveLineLabel(Graphic& label, draw::Point point, bool shift, draw::Point offsetToStartingCenter);
    // Selects what a band dragged from the press encloses (Shift or Command
    // toggles it against the selection of the press).
    void rubberbandSelectWithEvent(const kit::Event& e);
    // A control element follows the pointer; its opposite turns and scales
    // with it unless Option is held; near its point it retracts.
    bool trackBezierControlKnob(ShapedGraphic& graphic, long control, const kit::Event& e);
    // A star's, wedge's or arrow's handle (the tip shows the star's points and the wedge's angles).
    void trackAdjustableKnob(ShapedGraphic& graphic, const ZDKnob& knob, const kit::Event& e);
    // A connected shape's end knob (2 the tail, 6 the head) dragged
    // (GraphicViewConnectedKnobs.cpp): the end attaches to the graphic under
    // the pointer (never with Option, never to a graphic hanging on that end
    // of this shape) or stays free on the grid (Shift: 45-degree steps from
    // the other end). One "Reshape"; false for other knobs.
    bool trackConnectedShapeEnd(ConnectedGraphic& shape, int knob, const kit::Event& e);
    // Turns the graphic about its centre after the pointer from the press
    // until the release (GraphicViewRotation.cpp): Shift in 15-degree steps,
    // smart guides snapping to 0 and to other graphics' rotation. One
    // "Rotation" step when it turned. Always true (the drag is over).
    bool rotateKnob(Graphic& graphic, int knobNumber, const kit::Event& e);
    // A knob of the frame of two or more selected graphics: all of them are
    // resized with the frame (Shift keeps its aspect, Option its centre), one "Resize".
    void trackSelectionKnob(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& frame, int knob,
                            const kit::Event& e);
    // Drags a manual guide (a new one pulled out of a ruler when fromRuler)
    // after a 5-point dead zone, snapped to the interesting points, with a
    // position tip and a line in the other ruler; dropped outside the
    // visible area it is removed. A plain click on a ruler toggles whether
    // guides show and leaves no guide. One "Add Guide", "Move Guide" or
    // "Delete Guide" (GraphicViewGuideDrag.cpp).
    void dragGuide(const std::shared_ptr<ZDManualGuide>& guide, const kit::Event& e, bool fromRuler);
    // The ruler origin dragged from a press near it, or out of the rulers'
    // corner (GraphicViewRulerCorner.cpp): one "Move Origin"; released over
    // the corner it resets a shown origin ("Reset Origin") or shows a hidden
    // one where it was.
    void dragOriginWithEvent(const kit::Event& e, kit::View* cornerView = nullptr);
    // The drag that sizes a new graphic (GraphicViewCreate.cpp); the view's
    // createGraphicWithEvent adds what shapes do after it (GraphicViewShapeKnobs.cpp): a shape that
    // fits its text wraps it when dragged wider than it was made.
    bool sizeGraphicByDragging(Graphic& graphic, const kit::Event& e);
    // Draws a line by dragging (the release ends it) or click by click (each
    // click a bend point; a double click, a click on a graphic, Return or
    // Escape ends it; Delete takes back the last point). Its ends connect to
    // the graphics under them unless Option was held at the press.
    bool createLineWithEvent(LineGraphic& line, const kit::Event& e);
    // A press on a point knob of a selected line (GraphicViewLinePoints.cpp):
    // Shift or Command adds the knob to the knob selection (not with Option
    // on a Bézier line); otherwise an unselected knob becomes the only one.
    void selectLinePointKnob(LineGraphic& line, const ZDKnob& knob, const kit::Event& e);
    // The selected point knobs of the line (numbers 1..n, no repeats).
    std::vector<int> selectedLinePointKnobs(const LineGraphic& line) const;
    // The bar knob of an orthogonal line: Command-click puts the bar back in
    // its automatic place; a drag moves it through the constrained pointer
    // (manual guides, grid, Shift), one "Bar Adjustment" step when it moved.
    void trackOrthogonalBar(LineGraphic& line, const kit::Event& e);
    // Where knob's point goes for the pointer at pt: manual guides, the grid,
    // with Shift 45-degree steps from its reference point, then (when the
    // cache uses smart guides) other graphics' edges and sizes, shown.
    draw::Point constrainedLinePoint(LineGraphic& line, draw::Point pt, int knob, bool shift, ZDGuideCache* cache);
    // The rotation a pinch-rotation gesture gives the only graphic it turns
    // for the proposed angle: Shift in 15-degree steps down, else with smart
    // guides onto 0 and other visible graphics' rotation within 1 degree;
    // shows the rotation guide and the angle tip (GraphicViewRotation.cpp).
    double snappedGestureRotation(Graphic& graphic, double angle, bool shift);
    // The position tip of a move beside the pointer: a position measured
    // from the ruler origin, each coordinate formatted for editing when its
    // flag is set.
    void showMoveTip(draw::Point displayPosition, bool forEditingX, bool forEditingY);

    // The event's point in the view; outside the visible area (for events
    // other than button down and up) the pointer's last known position.
    draw::Point currentPointForMouseEvent(const kit::Event& e) const;
    // The unlocked shape under a point a line end would connect to.
    std::shared_ptr<Graphic> connectableGraphicAtPoint(draw::Point p, const Graphic* except) const;
    // Shows the guides the rectangle already lies on (within half a pixel).
    void displayExistingGuides(const draw::Rect& frame, ZDGuideCache& cache, const Graphic* movingGraphic = nullptr);
    // The overlay shows the targeted magnet (once per magnet and target).
    void animateTargetMagnet(std::size_t magnet, const Graphic& graphic);
    // Hides the origin and puts it back at zero, one "Reset Origin".
    void resetRulerOrigin();
    // A double click on a line (also an Option-double-click on one of its
    // knobs; GraphicViewLineLabels.cpp): its own text under the click opens;
    // else, unlocked, a label at the click (DoubleClickCreatesLabel, Option
    // inverting it) or a point inserted there and selected, one "Point" step
    // (the line turns Bézier when the point editor was the tool before).
    bool doubleClickLine(LineGraphic& line, const kit::Event& e);
    // A new label's font and text colour (defaultLabelFont and
    // defaultLabelFontColor of GraphicViewInteraction.h) from its line and
    // the window's text tool.
    void setDefaultLabelFont(Graphic& label);
    // A new line label takes the look of its line's label in the canvas's
    // diagram style, when the canvas styles itself; otherwise nothing changes.
    void autostyleLabel(Graphic& label);
    // Records a shape drag from the given shape and bounds as one "Reshape".
    void finishShapeDrag(ShapedGraphic& graphic, const std::shared_ptr<const Shape>& shape, const draw::Rect& bounds,
                         fnd::UndoManager* undo);
    // One pinch update for the pinch's total magnification: above 100 % the
    // step grows with the zoom; clamped, rounded to two decimals.
    void normalZoomWithGesture(double magnification);

    // ---- nudges (GraphicViewNudge.cpp)
    // The run of nudges goes on for another second.
    void restartNudgeTimer();
    // A lone label's nudge: its place along and beside its line.
    void nudgeLineLabel(Graphic& label, draw::Point distance);
    // The run ends where it is (its timer, guides and slide go); a
    // selection change or an undo during the run comes here.
    void interruptNudgeRun();

    // ---- rotation (GraphicViewGestures.cpp)
    void startRotationWithGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    void updateRotationWithAbsoluteAngle(double degrees);
    void turnRotatingGraphic(double rotation, fnd::UndoManager* undo);
    void endRotation();

    // ---- crop editing (GraphicViewCrop.cpp)
    // Ends crop editing when the selection is no longer the edited graphic
    // alone (or, for the canvas background, empty).
    void endCropEditingUnlessSelectionFits();
    // A press while a crop is edited (the selection tool's): on the image,
    // off its outline, the image slides inside the shape ("Move Image"); on
    // a corner of an image at its natural size it scales about the opposite
    // corner ("Scale Image"). False when the press is an ordinary one.
    bool trackCropEditingPress(const kit::Event& e, draw::Point canvasPoint);

    GraphicView& view_;
    // The press being tracked, and the grace of the click that focused the view.
    bool isMouseDown_ = false;
    bool becomingFirstResponder_ = false;
    double focusingPressTime_ = -1;
    bool isRotating_ = false;
    // The run of nudges.
    bool nudgeGroupOpen_ = false;
    fnd::UndoManager* nudgeUndoManager_ = nullptr;
    std::shared_ptr<fnd::Timer> nudgeTimer_;
    fnd::ObserverToken nudgeSelectionObserver_;
    fnd::ObserverToken nudgeUndoObserver_;
    ZDGuideArray activeGuides_;
    // Creating graphics and the line target.
    Graphic* creatingGraphic_ = nullptr;
    bool creationCancelled_ = false;
    int lineTargetInfo_ = 0;
    std::pair<const Graphic*, long> animatedMagnet_{nullptr, -1};
    std::weak_ptr<Graphic> lineTarget_;  // weak: a script may remove it meanwhile
    std::weak_ptr<Graphic> hoverTarget_;
    // The selection when the press began (for the undo of its gesture).
    std::vector<std::shared_ptr<Graphic>> pressSelection_;
    std::optional<ZDGestureTracking> gestureTracking_;          // of a pinch
    std::optional<ZDGestureTracking> rotationGestureTracking_;  // of a rotation
    double gestureMagnification_ = 0;  // the pinch's total so far
    double gestureRotation_ = 0;       // the rotation's total so far (counter-clockwise)
    // A rotation: what it turns (the only graphic, or the temporary action
    // group), its angle at the start and now, and the point a group turns
    // about (a group keeps no angle of its own).
    std::vector<std::shared_ptr<Graphic>> rotationGraphics_;
    std::shared_ptr<Graphic> rotatingGraphic_;
    double startingRotation_ = 0;
    double rotationNow_ = 0;
    draw::Point rotationPivot_;
    std::shared_ptr<Group> temporaryActionGroup_;
    // The image graphic (or canvas background) whose crop is edited.
    std::weak_ptr<Graphic> cropEditing_;
    // The graphic whose action badge is held down under the pointer.
    std::weak_ptr<Graphic> linkPressed_;
};
