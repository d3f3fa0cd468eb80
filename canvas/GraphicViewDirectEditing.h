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

class Graphic;
class GraphicView;
class Group;
class SolidGraphic;
namespace fnd {
class Timer;
class UndoManager;
}
namespace kit {
struct Event;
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

    // ---- nudges (GraphicViewNudge.cpp)
    // The run of nudges goes on for another second.
    void restartNudgeTimer();
    // A lone label's nudge: its place along and beside its line.
    void nudgeLineLabel(Graphic& label, draw::Point distance);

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
