#pragma once
// The pure steps of the canvas view's direct editing, kept apart from the
// loops so that they can be tested with plain values: the delta of one move
// step (grid, Shift axis lock and its hysteresis), the nudge step, the
// graphics a move carries, and the guard that stops periodic events on
// every way out of a loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Font.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"
#include "kit/Application.h"

class Graphic;
class GraphicView;
class TableGroup;
class ZDGuide;
class ZDGuideCache;
class ZDKnobTrackingState;
class ZDModel;
namespace fnd {
class UndoManager;
}
namespace kit {
struct Event;
}
class ZDSelection;

namespace canvasinteraction {

struct MoveStepInput {
    draw::Rect movableBounds;   // where the moving graphics are now
    draw::Point currentPoint;   // the pointer
    draw::Point startPoint;     // the slop-adjusted press point
    draw::Point totalMove;      // the deltas applied so far
    bool gridMixed = false;     // snap the origin
    bool gridEdges = false;     // snap the nearer edge (else the centre)
    bool shift = false;         // lock to the leading axis
    std::function<draw::Point(draw::Point)> gridPoint;  // the canvas's grid snap (none: no grid)
};

struct MoveStepState {
    double xBias = 0, yBias = 0;  // the axis lock holds until the other axis leads by 50 points
    int axisConstraint = 0;       // 0 none, 1 vertical movement only, 2 horizontal only
};

// The delta of one step: grid first, then the axis lock (guides come after).
draw::Point deltaForStep(const MoveStepInput& input, MoveStepState& state);

// The selected graphics a move or nudge carries: unlocked, on unlocked
// layers; a line label only when it is the only one.
std::vector<std::shared_ptr<Graphic>> movableGraphics(const ZDSelection& selection);

// The unlocked graphics on the canvas's other layers that lie inside the
// artboards among movables (those an artboard carries), each once.
std::vector<std::shared_ptr<Graphic>> artboardContents(const ZDModel& model,
                                                      const std::vector<std::shared_ptr<Graphic>>& movables);

// Whether a graphic takes part in smart guides (as the one that moves or as
// one to align to): lines do not, their ends follow what they connect.
bool canBeInvolvedInGuides(const Graphic& graphic);

// One snapping step of a movement: delta, the moving rectangle already moved
// by it, the moving graphic's rotation (degrees) and the view's zoom.
struct GuideSnapInput {
    draw::Point delta;
    draw::Rect proposedFrame;
    double rotation = 0;
    bool canBeInvolved = true;
    double pixelsPerPoint = 1;
    double tripPixels = 4;
    bool gridSnaps = false;
    double smallestDistance = 1;  // the view's snapping step
    bool manualGuidesEnabled = true;
};
struct GuideSnapResult {
    draw::Point delta;
    bool involved = false;  // false: nothing was looked at, the shown guides stay
    std::vector<std::shared_ptr<ZDGuide>> guides;  // to show, in order
};
// Horizontal and vertical guides within reach (trip pixels, in points at
// zoom levels from 100 % up); on an axis neither fixes, an angled guide
// along the moving graphic's rotation; on an axis with no guide at all and
// no snapping grid, the origin moves onto the nearest whole step.
GuideSnapResult snapDeltaToGuides(const GuideSnapInput& input, ZDGuideCache& cache);
// The guides a rectangle already lies on (within half a pixel), in the order
// they are added to the overlay.
std::vector<std::shared_ptr<ZDGuide>> existingGuides(const draw::Rect& frame, double rotation, bool canBeInvolved,
                                                     double pixelsPerPoint, ZDGuideCache& cache);

// The resize knob (1 to 8, the numbering of a graphic's knobs) of a
// rectangle under a point within 4 screen units, or 0.
int knobOfRect(const draw::Rect& rect, draw::Point p, double knobScale);

// The frame the knobs of a multiple selection stand on: unrotated, turned by
// `rotation` about its centre. Graphics that all have one rotation (compared
// exactly) give the smallest box turned like them that holds them; any other
// mix gives the box of their frames, unturned.
struct SelectionFrame {
    draw::Rect frame;
    double rotation = 0;
    // The canvas point of a point given in the unturned frame, and back.
    draw::Point turned(draw::Point p) const;
    draw::Point unturned(draw::Point p) const;
};
double commonRotation(const std::vector<std::shared_ptr<Graphic>>& graphics);
SelectionFrame selectionFrame(const std::vector<std::shared_ptr<Graphic>>& graphics);
// knobOfRect for a point on the canvas against the turned frame.
int knobOfSelectionFrame(const SelectionFrame& frame, draw::Point p, double knobScale);

// Where a rectangle inside `from` goes when `from` becomes `to` (each edge
// keeps its share; a flipped axis mirrors).
draw::Rect mapRect(const draw::Rect& r, const draw::Rect& from, const draw::Rect& to, bool flipH, bool flipV);

// Records, as undoable, that the label's place on its line (position along
// it and offset from it) was position and offset before (the label's
// connection holds the place of now).
void registerLabelPlace(fnd::UndoManager* undo, const std::shared_ptr<Graphic>& label, double position, double offset);

// The size tip of a knob drag, "w: %@ (%ld%%)\nh: %@ (%ld%%)": each
// dimension formatted (with no finer step than a pixel, for editing while
// it still equals its size at the start) and its share of the original
// size, truncated; while creating, "w: %@\nh: %@".
using UnitFormatter = std::function<std::string(double value, double smallestPossible, bool forEditing)>;
std::string mouseTipWhileMovingKnob(const ZDKnobTrackingState& state, draw::Size size, const UnitFormatter& format);
// The canvas's display scale as a formatter (a plain number without one).
UnitFormatter unitFormatterForCanvas(const ZDModel& canvas);
// The graphics a line end may connect to: those of the visible, unlocked
// layers, without the line itself.
std::vector<std::shared_ptr<Graphic>> connectionCandidates(const ZDModel& m, const Graphic& line);
// The layer that holds the graphics added to a layer: a shared layer's live
// on its master canvas's own first layer (none when it has none).
ZDLayer* layerHoldingGraphicsAddedTo(ZDLayer* layer);
// The graphics a dragged end of an existing line may connect to: those of
// the line's own layer, without the line itself.
std::vector<std::shared_ptr<Graphic>> layerConnectionCandidates(const Graphic& line);
// Whether a dragged end (knob 1 the tail, the last knob the head) refuses a
// connection target: the line's own label, or a graphic that hangs on that
// very end of the line.
bool refusesLineEndTarget(const Graphic& line, const Graphic& target, int endKnob);
// The position tip of a move, "x: %@\ny: %@": each coordinate formatted
// with no finer step than smallestPossible, for editing when its flag is set.
std::string mouseTipForPosition(draw::Point position, double smallestPossible, bool forEditingX, bool forEditingY,
                                const UnitFormatter& format);
// Where a graphic stands as the rulers measure it: the top-left of its
// unrotated bounds less the canvas's ruler origin.
draw::Point displayPosition(const Graphic& graphic, const ZDModel* canvas);

// A new label's font: the line's own (named by its font info) only for
// "HelveticaNeue" at a size other than 16 when that font exists, else the
// text tool's (none when it has none).
std::optional<draw::Font> defaultLabelFont(const fnd::Value& lineFontInfo, const std::optional<draw::Font>& textToolFont);
// A new label's text colour: on a canvas that styles itself and has no
// outline style, the colour of the line's font info when it has one; else
// the text tool's; black when neither gives one.
draw::Color defaultLabelFontColor(const fnd::Value& lineFontInfo, bool autoStyleWithoutOutline,
                                  const std::optional<draw::Color>& textToolColor);

// The canvas distance of a nudge of (right, up) steps: the grid spacing when
// the canvas snaps XOR alternate, else one screen point (1 / pixels per point).
draw::Point nudgeDistance(int right, int up, bool snapsToGrid, double gridSpacing, bool alternate, double pixelsPerPoint);

// ---- rotation by the mouse (GraphicViewRotation.cpp)
// The angle of a pointer offset v from the centre, in whole degrees
// (rounded down) in [0, 360), measured from +y towards +x.
double pointerAngle(draw::Point v);
// The snapping reach in whole degrees (rounded up): the angle 4 points
// subtend at the pointer's distance from the centre (90 at the centre).
double rotationSnapTolerance(double distance);
// The angle a tip shows for a rotation: fmod 360 (keeping its sign), less
// 360 above 180 (270 shows as -90).
double rotationTipAngle(double rotation);
// "%ld" of the angle truncated toward zero, then the degree sign.
std::string mouseTipForRotation(double degrees);

struct RotationStepInput {
    double startRotation = 0;  // the graphic's rotation at the press
    double startAngle = 0;     // pointerAngle at the press
    double angle = 0;          // pointerAngle now
    double distance = 0;       // of the pointer from the centre
    bool shift = false;        // 15-degree steps
    bool smartGuides = true;   // snap to 0 and to the candidates
    double tolerance = -1;     // degrees of the snapping reach; below 0: from the distance
};
struct RotationCandidate {
    double rotation = 0;  // another graphic in view, not selected
};
struct RotationStep {
    double rotation = 0;
    std::vector<std::size_t> matched;  // the candidates whose rotation it took
    bool snapped = false;              // took a candidate's rotation or 0
};
// One pass of the rotation: the graphic turns with the pointer, Shift in
// steps of 15 rounding down, else with smart guides snapping to 0 within
// the tolerance and to the nearest candidate closer than that.
RotationStep rotationForStep(const RotationStepInput& input, const std::vector<RotationCandidate>& candidates);

// ---- Bézier handles (GraphicViewCreateLine.cpp)
// The polar form of a point about a centre: degrees in [0, 360) (0 for
// the centre itself) and the distance.
void convertPointToPolar(draw::Point p, draw::Point centre, double& angle, double& length);
draw::Point convertPolarToPoint(double angle, double length, draw::Point centre);
// Where the other handle of a smooth point goes when one handle moves from
// oldHandle to newHandle: turned by the same angle and scaled by the same
// ratio; both collapse onto the point with it; from the point itself the
// other is the new one reflected through the point.
draw::Point mirroredHandle(draw::Point centre, draw::Point oldHandle, draw::Point newHandle, draw::Point other);

// ---- crop editing (GraphicViewCrop.cpp)
// The corner knob (1, 3, 5, 7) of an image rectangle under a point, or 0.
int imageKnobOfRect(const draw::Rect& image, draw::Point p, double knobScale);
// The image scale when its corner is dragged to p (the opposite corner
// stays; the larger of the two proportions wins; at least 0.01).
double imageScaleForCorner(const draw::Rect& image, double scale, int corner, draw::Point p);

// The fractional image offset (-1..1 each, y up) that puts an image
// rectangle's centre where `image` has it inside `bounds`.
draw::Point fractionalOffsetOfRect(const draw::Rect& image, const draw::Rect& bounds, bool tiled);
// One step of sliding the image: `image` is its rectangle at the press, `from`
// the press and `to` the pointer (all in the graphic's own unrotated frame).
// With Shift the move keeps to one axis; the axis chosen last keeps a lead
// of 50 points, carried in `bias` from step to step.
struct ImageMoveBias {
    double x = 0, y = 0;
};
draw::Point imageMoveOffset(const draw::Rect& image, const draw::Rect& bounds, bool tiled, draw::Point from,
                            draw::Point to, bool shift, ImageMoveBias& bias);
// One step of resizing the image's box by one of its eight knobs, numbered in
// the box's own frame (y up: 1 bottom-left, 3 top-left, 5 top-right, 7
// bottom-right, the sides between). `delta` is the pointer's travel in that
// frame; the result is the new offset and (x, y) scale. Without Option the
// edge opposite the knob stays put; with Option the box keeps its centre.
struct ImageResizeStart {
    int knob = 0;
    draw::Size natural;
    draw::Size scale{1, 1};
    draw::Point offset;  // fractional
    draw::Rect bounds;
    bool tiled = false;
};
struct ImageResizeStep {
    draw::Point offset;
    draw::Size scale;
};
ImageResizeStep imageResizeStep(const ImageResizeStart& start, draw::Point delta, bool shift, bool option);
// The image frame's knob number for a knob of the rectangle numbered y down.
int imageFrameKnob(int knob);

// The point a line's point knob keeps its Shift constraint to: for the
// tail (knob 1) the next point (where the head attaches, for a two-point
// line with a head connection); for knob 2 where the tail attaches (the
// tail point when unconnected); otherwise the point before. None for
// knob 0 and knobs beyond the points.
std::optional<draw::Point> lineShiftReference(const std::vector<draw::Point>& points, int knob,
                                              std::optional<draw::Point> tailAttachment,
                                              std::optional<draw::Point> headAttachment);

// ---- tables (GraphicViewTableKnobs.cpp)
// One step of an edge knob (2, 4, 6, 8) of an unrotated table: whole
// columns or rows added or removed so the dragged edge follows p while the
// opposite edge stays; past the opposite edge the state's knob turns to
// the other side. False for corners and rotated tables (the group's resize).
bool trackTableEdgeKnob(TableGroup& table, ZDKnobTrackingState& state, draw::Point p, fnd::UndoManager* undo);

// ---- connected shapes (GraphicViewConnectedKnobs.cpp)
// Whether a connected shape's end knob (2 tail, 6 head) refuses a target:
// a graphic attached to that same end of the shape (through one of the
// shape's own connections, target info knob - 1).
bool rejectsConnectionTarget(const Graphic& shape, const Graphic* target, int endKnob);

// Restarts periodic events and stops them on every way out.
class PeriodicRestart {
public:
    PeriodicRestart() = default;
    PeriodicRestart(double delay, double period) { start(delay, period); }
    PeriodicRestart(const PeriodicRestart&) = delete;
    PeriodicRestart& operator=(const PeriodicRestart&) = delete;
    ~PeriodicRestart() { stop(); }
    void start(double delay, double period) {
        kit::Application::shared().stopPeriodicEvents();
        kit::Application::shared().startPeriodicEvents(delay, period);
        running_ = true;
    }
    void stop() {
        if (running_) kit::Application::shared().stopPeriodicEvents();
        running_ = false;
    }
    bool isRunning() const { return running_; }

private:
    bool running_ = false;
};

// A free end's point: onto the manual guides within reach, then the grid.
draw::Point snappedFreePoint(const ZDModel& canvas, draw::Point p);

// Whether a left press is meant for something other than the canvas: it
// came in another window, or in the view's window beside its visible part
// (a ruler, a scroll bar, the sidebar, the inspector). A line or connected
// shape waiting for its next click is given up for it, and the press put
// back to do what it does.
bool pressBesideCanvas(const GraphicView& view, const kit::Event& press);
// After an interruption that left the view's window no longer key (another
// window of the program activated): whether the press that activated it
// follows within ActivatingPressWait seconds, beside the canvas. The press
// stays queued, to do what it does once the creation has given way.
bool activationForPressBesideCanvas(const GraphicView& view);
inline constexpr double ActivatingPressWait = 0.5;

// The segment of a graphic's outline within padding of p (canvas
// coordinates) as a path of its own; empty when p is on no segment.
draw::BezierPath outlineSegmentAtPoint(const Graphic& graphic, draw::Point p, double padding, std::size_t* segment);

}  // namespace canvasinteraction
