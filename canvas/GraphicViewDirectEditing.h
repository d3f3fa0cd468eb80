#pragma once
// GraphicViewDirectEditing: what a canvas view keeps while the user works on
// its graphics with the pointer and the keys: the press being tracked and
// the focusing click's grace, the run of nudges, the smart guides shown, the
// graphic being created and the line target, the rotation and the gestures
// under way, and the image whose crop is edited; and what it does with
// them: the press entered from the view's event methods, the tracking loops,
// creating graphics, smart guides, the selection kept by undo steps, the
// line context items, crop editing, open groups, gestures and rotation. The
// view owns one (GraphicView::directEditing()); the view's own files, the
// tools and the other callers of those steps reach it through the view.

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
class ZDLayer;
class ZDManualGuide;
class ZDSelectionRestorer;
namespace fnd {
class Timer;
class UndoManager;
}
namespace kit {
struct Event;
class Menu;
class MenuItem;
class Object;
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

    // ---- the press (GraphicViewMouse.cpp, GraphicViewTracking.cpp)
    // A press that is not swallowed (focusing click, Control-click, a double
    // click inside the open editor) goes to the window's mode controller.
    void internalMouseDown(const kit::Event& e);
    bool isMouseDown() const { return isMouseDown_; }
    // Ends the focusing click's grace (after the event that focused the view).
    void clearResponderFlag() { becomingFirstResponder_ = false; }
    bool isBecomingFirstResponder() const { return becomingFirstResponder_; }
    // The canvas context menu of the press (the installed presenter's).
    void popupContextMenu(const kit::Event& e);
    // The selection tool's gesture (GraphicViewTracking.cpp): knobs, guides,
    // the ruler origin, link badges, double clicks, selecting, moving and the
    // rubber band; returns once the button is up and all it caused is done.
    void selectAndTrackMouseWithEvent(const kit::Event& e);
    // A double click on a graphic: opens its text (or that of the member hit)
    // for editing; false when it has none to edit.
    bool doubleClickGraphic(Graphic& graphic, const kit::Event& e);
    // A new text label at the middle of the line, selected with its text
    // open (a double click on a line, or the text tool's click), as one "Label".
    Graphic* addLabelToLine(LineGraphic& line, std::optional<draw::Point> at = std::nullopt);

    // ---- moving and knobs (GraphicViewMove.cpp, GraphicViewKnobs.cpp,
    // GraphicViewShapeKnobs.cpp, GraphicViewGuideDrag.cpp)
    // The move loop of a drag that started at down on onto (null: the first
    // selected graphic). One "Move" undo step when anything moved.
    void moveSelectedGraphicsWithCurrentEvent(const kit::Event& current, const kit::Event& down, Graphic* onto);
    // The start point moved from the press at most 1 point per axis towards current.
    static draw::Point slopAdjustedStartPoint(draw::Point mouseDown, draw::Point current);
    // A knob drag of one graphic: resize by the eight knobs (Shift keeps the
    // aspect ratio, Option resizes about the centre), Command-drag of a resize
    // knob rotates, other knobs move the graphic's own handles. One named
    // undo step ("Resize", "Rotation", "Reshape").
    void trackKnob(Graphic& graphic, const ZDKnob& knob, const kit::Event& e);
    // A shape's own handle (GraphicViewShapeKnobs.cpp): a Bézier point or
    // control point (a library shape is converted for it), or an adjust
    // handle; false for knobs it does not take (resize knobs, a handle its
    // shape lacks). One "Reshape" when it moved; a press that moved nothing
    // leaves the shape and the undo stack as they were.
    bool trackShapeKnob(ShapedGraphic& graphic, const ZDKnob& knob, const kit::Event& e);
    // The loops of trackShapeKnob (which records their change): all selected
    // points of the Bézier shape follow the dragged element (Shift: 45-degree
    // steps from the point before); true when they moved.
    bool trackBezierPointKnob(ShapedGraphic& graphic, long element, const kit::Event& e);
    // With the point editor current, a double click on a Bézier shape's
    // outline adds a point there (one "Point") and selects it: true; false
    // when refused inside a group; none when it is an ordinary double click.
    std::optional<bool> insertShapePointWithDoubleClick(ShapedGraphic& graphic, const kit::Event& e);
    // A press on a ruler: pulls a new guide out of it. False when the ruler
    // keeps the click (a read-only document).
    bool dragNewGuideFromRuler(bool vertical, const kit::Event& e);

    // ---- smart guides (GraphicViewNudge.cpp)
    // The smart guides shown during a drag, drawn by the overlay.
    const ZDGuideArray& activeGuides() const { return activeGuides_; }
    void showActiveGuides(ZDGuideArray guides);
    void removeActiveGuides();
    // Snaps delta so the moving rectangle (already moved by delta) meets the
    // smart guides within reach screen pixels; the guides found are shown.
    // The moving graphic (the single one, or the selection's group; none for
    // a plain rectangle) decides whether guides take part and gives the
    // angle an angled guide follows. With a moving graphic, no guide on an
    // axis and no snapping grid, the rectangle's origin lands on a whole
    // snapping step.
    draw::Point useGuidesToAdjustDelta(draw::Point delta, const draw::Rect& moving, ZDGuideCache& cache, double reach,
                                       const Graphic* movingGraphic = nullptr);
    // The graphics smart guides may align to: those visible in the view that
    // can take part, without the selection and what moves with it unless
    // includingSelection, plus the members of the selection's group when
    // includingGroupMembers.
    std::vector<std::shared_ptr<Graphic>> applicableGraphicsForGuides(bool includingSelection,
                                                                      bool includingGroupMembers) const;
    std::vector<std::shared_ptr<Graphic>> applicableGraphicsForGuides() const {
        return applicableGraphicsForGuides(false, true);
    }
    // The overlay shows the guides and the line target's feedback
    // (OverlayView.cpp); nothing without an overlay.
    void showGuidesInOverlay();
    void showTargetInOverlay();

    // ---- creating graphics (GraphicViewCreate.cpp, GraphicViewCreateConnected.cpp)
    // The press of a creation tool is bracketed by these. Between them the
    // shown canvas's portfolio gathers the graphics' changes, so the drag's
    // many steps are told as one.
    void beginCreatingGraphic(Graphic* graphic);
    void endCreatingGraphic();
    // Puts the created graphic on the layer (none: the layer for new
    // graphics, with the view's undo manager), shows a shared layer's new
    // graphic as part of the canvas looked at, hands it to the window's
    // mode controller (which selects it) and names the step "Create".
    void insertCreatedGraphicToLayer(ZDLayer* layer, fnd::UndoManager* undoManager);
    void insertCreatedGraphic();
    Graphic* creatingGraphic() const { return creatingGraphic_; }
    // Whether the user cancelled the last creation drag (Escape), as against
    // a press that made nothing because it barely moved: a tool that takes a
    // click as a creation of its own (the text tool) makes nothing after a
    // cancel. Cleared when the next creation begins.
    bool creationCancelled() const { return creationCancelled_; }
    // Sizes a new graphic by dragging from the press (GraphicViewCreate.cpp);
    // false when it ends no larger than 1 point: nothing is created.
    bool createGraphicWithEvent(Graphic& graphic, const kit::Event& e);
    // Draws out a connected shape (GraphicViewCreateConnected.cpp): its tail
    // on the graphic under the press, its head on the one under the release,
    // or placed by the next click when released over empty canvas; Escape
    // or a click elsewhere cancels (false, both ends free).
    bool createConnectedShapeWithEvent(ConnectedGraphic& shape, const kit::Event& e);
    // After the new shape went into the document: undoing its creation
    // detaches its ends as well.
    void connectedShapeWasInserted(ConnectedGraphic& shape);
    // The graphic a line being drawn would connect to (highlighted), or none.
    Graphic* lineTarget() const;
    void setTargetGraphicForLine(Graphic* target);
    // The same with the place on it (a magnet's index + 1, or 0).
    void setTargetGraphicForLine(Graphic* target, int targetInfo);
    int lineTargetInfo() const;
    // The graphic whose action badge is held down under the pointer (drawn
    // pressed), or none.
    Graphic* linkPressedGraphic() const;

    // ---- the selection of undo steps (GraphicViewSelectionState.cpp)
    // Undo of the gesture being recorded puts back the selection of before
    // (and its redo the selection of after). Registered last in the gesture's
    // group; nothing without a view model.
    void registerSelectionRestorer(fnd::UndoManager* undo, const std::vector<std::shared_ptr<Graphic>>& before);
    // Brackets a move's own undo steps (each graphic put back where it was)
    // so that their replay may slide the canvas as it was drawn, as a
    // nudge's undo does: registerMoveSlideEnd before the steps (it runs last
    // when they are undone), registerMoveSlideStart after them, each with
    // the vector the undo moves by. The steps themselves are unchanged; a
    // replay that does not move every graphic shown by that vector draws whole.
    void registerMoveSlideStart(fnd::UndoManager* undo, const std::vector<std::shared_ptr<Graphic>>& moving, draw::Point d);
    void registerMoveSlideEnd(fnd::UndoManager* undo, const std::vector<std::shared_ptr<Graphic>>& moving, draw::Point d);
    // Every outermost undo group of the view's undo manager that records
    // something keeps the selection (knobs included) it opened with, put back
    // on undo, and the one it closed with, put back on redo; none while text
    // is edited.
    void undoGroupOpened(const void* undoManager);
    void undoGroupClosing(const void* undoManager);
    void restoreInitialSelectionWithRestorer(fnd::UndoManager* undo, std::shared_ptr<ZDSelectionRestorer> restorer);
    void registerFinalSelection(fnd::UndoManager* undo, std::shared_ptr<ZDSelectionRestorer> restorer);
    // The first outermost group that closes on a canvas that lays itself out
    // and has not had its first layout pass undoes, in one step, to the canvas
    // as it was when that group opened, layout settings included.
    void registerFirstAutoLayoutUndoIfNeeded();
    void actuallyRegisterFirstAutoLayoutUndoForCurrentModel();
    // A selection change ends crop editing unless the crop-edited graphic
    // alone stays selected, and with ChangeActiveLayerOnSelection one selected
    // graphic (not the one being created) makes its layer the active one.
    void selectionDidChangeEditingState();

    // ---- the line context items (GraphicViewLineMenu.cpp)
    // What a graphic under a context-menu click adds to the menu: an
    // unlocked line the arrow submenu of the end near the click (the first
    // or last tenth, or on the arrow) and Add Point at the click. The items
    // act on the line, one undo step each.
    void addContextualItemsToMenu(Graphic& graphic, kit::Menu& menu, draw::Point canvasPoint);
    void addContextualItemsForLine(LineGraphic& line, kit::Menu& menu, draw::Point canvasPoint);
    // One item per line end and one for none, each pictured, the current one checked.
    std::shared_ptr<kit::Menu> contextualLineEndingMenu(LineGraphic& line, bool tail);
    // The view's commands of those items.
    void contextualSetArrow(kit::Object* sender, bool tail);
    void contextualAddPoint(kit::Object* sender);
    void contextualAddLabel(kit::Object* sender);

    // ---- crop editing (GraphicViewCrop.cpp)
    // The image graphic (or the canvas background graphic) whose crop is
    // edited, or none. Setting another one redraws the view and posts
    // CropEditingStateChangedNotification.
    SolidGraphic* cropEditingGraphic() const;
    // The image bounds of the graphic whose crop is edited (canvas
    // coordinates, its rotation included; zero when none).
    draw::Rect cropImageBounds() const;
    void setCropEditingGraphic(SolidGraphic* graphic);
    // Nothing selected: the canvas background has an image; one selected: an
    // unlocked solid graphic with an image; never for two or more.
    bool canEditCrop() const;
    // The view's Edit Crop and End Crop Editing commands.
    void editCropping();
    void endCropEditing();
    bool validateCropItem(kit::MenuItem& item);

    // ---- open groups (GraphicViewTracking.cpp, GraphicViewState.cpp)
    bool openGroupContains(const Graphic* graphic) const;
    void closeOpenGroup(Group* group);
    // Posts GraphicViewOpenGroupDidChangeNotification when the innermost open
    // group is no longer `before`.
    void noteOpenGroupChange(const Group* before);
    // Selects, for each previously selected graphic, its outermost graphic
    // outside the open groups (nothing for null).
    void selectOpenGroupsForPreviousSelection(const std::vector<std::shared_ptr<Graphic>>* previous);

    // ---- gestures and rotation (GraphicViewGestures.cpp)
    // The view's gesture events.
    void magnifyWithEvent(const kit::Event& e);
    void rotateWithEvent(const kit::Event& e);
    void endGestureWithEvent(const kit::Event& e);
    bool isRotating() const { return isRotating_; }
    // A rotation driven from outside the view (the strip's rotation slider):
    // starts on the unlocked selection, follows absolute angles in degrees
    // and ends as one "Rotation" step.
    void startRotating();
    void updateRotationWithAbsoluteAngleInDegrees(double degrees);
    void endRotationWithGraphics();
    // An explicit smart-zoom request: with nothing selected twice the
    // starting zoom (which then follows), else Zoom to Selection.
    void smartZoomWithGesture(const kit::Event& e);
    // z + (z > 1 ? z * inc : inc), clamped to ZDMinZoom .. ZDMaxZoom, else
    // rounded to two decimals half away from zero.
    static double pinchedZoom(double zoom, double increment);
    // The group standing for the graphics a rotation turns together.
    Group* temporaryActionGroup() const;
    double startingRotationWithGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) const;
    // A graphic (or its group) that turns: a square that holds it at every
    // angle (side the diagonal of its invalidation rect), plus 48 each side
    // (GraphicViewInvalidation.cpp).
    void invalidateRotatingGraphic(const Graphic& graphic);
    static draw::Rect rotatingInvalidationRect(const draw::Rect& r);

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

    // Whether the open text editor has the keyboard (the undo groups of
    // its typing keep no selection).
    bool textEditingHasFirstResponder() const;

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
    // The selection restorer of the open outermost undo group.
    std::shared_ptr<ZDSelectionRestorer> groupRestorer_;
    // The shown canvas as the open outermost group found it, while that
    // canvas lays itself out and has not had its first layout pass.
    struct FirstLayoutSnapshot;
    std::shared_ptr<const FirstLayoutSnapshot> modelUndoSnapshot_;
    // The image graphic (or canvas background) whose crop is edited.
    std::weak_ptr<Graphic> cropEditing_;
    // The graphic whose action badge is held down under the pointer.
    std::weak_ptr<Graphic> linkPressed_;
};
