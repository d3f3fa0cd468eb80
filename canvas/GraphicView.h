#pragma once
// GraphicView: the canvas view of a document window. It shows one canvas:
// the canvas's drawing area as a page on a grey surround, and its visible
// graphics, each drawing itself through draw::Context, at the view model's
// zoom inside a ZoomScrollView. Its coordinates are flipped (y grows
// downward) and its bounds are the canvas's drawing area, so the frame's
// size over the bounds' size is the zoom (1.0 is 100 %), clamped to
// ZDMinZoom .. ZDMaxZoom.
//
// The canvas shown is the view model's current canvas; a view without a
// view model shows the canvas given to setGraphModel.
//
// ZoomScrollView: the scroll view that hosts the canvas view.
//
// Accessibility: the view presents one element per top-level graphic of its
// canvas (AccessibleGraphic), hit-tests them and reports the only selected
// one as focused; it tells the desktop when they or the selection change.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Geometry.h"
#include "foundation/ObserverToken.h"
#include "kit/Accessibility.h"
#include "kit/ScrollView.h"
#include "kit/DragAndDrop.h"
#include "kit/View.h"
#include "canvas/DravelView.h"
#include "canvas/GraphTextView.h"
#include "canvas/ZDCanvasConstants.h"
#include "control.subproj/core/ZDZoomCornerViewClient.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_region cairo_region_t;
class GraphicViewDirectEditing;
class GraphicViewDragging;
namespace canvasdraw {
struct WindowPass;
}
namespace restorepicture {
class Kept;
struct Link;
}
namespace nudgepicture {
class Picture;
}
namespace graphicpictures {
class Pictures;
}
namespace zoomahead {
struct State;
}
namespace sparepixels {
class Spares;
}
class DravelViewModel;
class OverlayView;
class Group;
class ShapedGraphic;
class SolidGraphic;
class ImageReference;
namespace draw {
class Image;
}
class LinkWindowController;
class ZDDocumentWindow;
class ZDWindowCommands;
class Graphic;
class TextArea;
class ZDLayer;
class ZDModel;
class ZDSelection;
namespace fnd {
class Timer;
class UndoManager;
struct Notification;
}
namespace kit {
class Cursor;
class Document;
class Menu;
class MenuItem;
class RulerView;
enum class RulerOrientation;
}
class ZDScale;


namespace kit {
class UserInterfaceItem;
}

// Posted (no object) whenever the graphic whose crop is edited changes.
inline constexpr const char* CropEditingStateChangedNotification = "CropEditingStateChanged";
// Posted by a canvas view (the object) when its innermost open group changed.
inline constexpr const char* GraphicViewOpenGroupDidChangeNotification = "GraphicViewOpenGroupDidChange";

class GraphicView : public DravelView, public kit::AccessibleView, public ZDZoomCornerViewClient {
public:
    explicit GraphicView(const draw::Rect& frame = defaultGraphicViewFrame());
    ~GraphicView() override;

    // The frame of a new canvas view: origin (0, 0), size 100 x 100.
    static draw::Rect defaultGraphicViewFrame();

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // Focuses the view and hands the press to its direct editing
    // (GraphicViewDirectEditing::internalMouseDown); a press that arrives
    // while one is tracked is dropped.
    void mouseDown(const kit::Event& e) override;

    // ---- event entry (GraphicViewMouse.cpp); the tracking, creation,
    // guides, rotation, gestures and crop editing behind it are the view's
    // direct editing (GraphicViewDirectEditing.h)
    void rightMouseDown(const kit::Event& e) override;
    void otherMouseDown(const kit::Event& e) override;
    void keyUp(const kit::Event& e) override;
    void flagsChanged(const kit::Event& e) override;
    bool becomeFirstResponder() override;
    // Forgets the click location a paste might have used.
    bool resignFirstResponder() override;
    // What the view keeps and does while the user works on its graphics with
    // the pointer and the keys: the press, the creation, the guides, the
    // rotation, the gestures and the crop under way.
    GraphicViewDirectEditing& directEditing() { return *directEditing_; }
    const GraphicViewDirectEditing& directEditing() const { return *directEditing_; }
    // The canvas context menu of a press; installed by the canvas commands.
    // Nothing in presentation mode.
    using ContextMenuPresenter = std::function<void(GraphicView& view, const kit::Event& event)>;
    static void setContextMenuPresenter(ContextMenuPresenter presenter);
    // Turns the application's tool tips off (false) for a press and on again
    // (true) after it; installed by the application.
    static void setToolTipSwitch(std::function<void(bool on)> toolTipSwitch);
    // The user's colours of manual guides and of Bezier control handles
    // (none: the selection colour); installed by the application.
    static void setGuideColorSources(std::function<draw::Color()> guides,
                                     std::function<std::optional<draw::Color>()> controlHandles);
    // Escape: closes to the innermost open group's top, else clears the selection.
    void cancelOperation(kit::Object* sender);
    void moveLeft(kit::Object* sender);
    void moveRight(kit::Object* sender);
    void moveUp(kit::Object* sender);
    void moveDown(kit::Object* sender);
    void moveForwardAndModifySelection(kit::Object* sender);
    void moveBackwardAndModifySelection(kit::Object* sender);
    void moveUpAndModifySelection(kit::Object* sender);
    void moveDownAndModifySelection(kit::Object* sender);
    void insertNewline(kit::Object* sender);
    // Delete and forward delete: the view's "delete:" command (the one that
    // knows about selected points), with the same sender.
    void deleteForward(kit::Object* sender);
    void deleteBackward(kit::Object* sender);
    // The View menu's Tools items: the sender's tag picks the tool (1
    // selection, 2 shape, 3 line, 4 text, 5 pen, 6 point editor, 7 hand).
    void chooseToolFromMenu(kit::Object* sender);
    // Adds the context menu's graphic to its tool's favourite styles.
    void copyTargetToToolbar(kit::Object* sender);
    // The context menu's line or connected shape becomes what the line tool
    // draws, and the line tool the current tool (GraphicViewCreateConnected.cpp).
    void useAsLineToolStyle(kit::Object* sender);
    // Nudges the selection by whole steps: the grid spacing when the canvas
    // snaps to the grid XOR alternate, else one screen point. A run of nudges
    // (until 1 s passes without one or the selection changes) is one "Nudge".
    void moveSelectedGraphicsRight(int right, int up, bool alternate);
    bool isNudging() const;
    void endNudgeRun();
    static constexpr double kNudgeRunInterval = 1.0;
    // How far a nudged label may go from its line, either side.
    static constexpr double kMaximumNudgedLabelOffset = 40.0;
    // Whether the point editor is the window's current tool; whether a
    // graphic is a shape with a Bézier outline (its selection highlight
    // gives way to its point handles then).
    bool isPointEditorCurrent() const;
    static bool isBezierShapedGraphic(const Graphic& graphic);
    // Whether a canvas point falls on the rotation knob shown for the graphic.
    bool rotationKnobHit(const Graphic& graphic, draw::Point p) const;
    // The graphic a tool points at while the pointer moves (the browse
    // tool's linked graphic): its link badge shows while the target
    // highlight mode asks for badges. None clears it.
    Graphic* targetGraphic() const override;
    void setHoverTargetGraphic(Graphic* target);
    // The view's one target graphic, whichever form shows it (a line's
    // connection target, a tool's highlight, the browse tool's linked
    // graphic): a graphic is outlined whole; none clears every form.
    void setTargetGraphic(Graphic* target);
    // A change of the shown canvas: the zoom basis, the canvas size and the
    // whole view follow.
    void modelChanged();
    // A layer of the shown canvas changed: once hidden or locked, its
    // graphics are no longer edited or selected (the user could neither see
    // nor reach what a key would act on); shown and unlocked again, the
    // editor of its graphic takes typing again. Changes the handler itself
    // causes are ignored.
    void layerInModelChanged(const fnd::Notification& notification);
    // The ChangeActiveLayerOnSelection user default (off when absent) and
    // the menu item that switches it.
    static bool changesActiveLayerOnSelection();
    void toggleChangeActiveLayerOnSelection(kit::Object* sender);
    // Redraws a rectangle a move dirtied (canvas coordinates), with the
    // margin of selection handles.
    void invalidateMovedRect(const draw::Rect& r);
    // The context menu's line items (GraphicViewLineMenu.cpp): the arrow of
    // the tail or head, a point or a label at the click, one undo step each.
    void contextualSetTail(kit::Object* sender);
    void contextualSetHead(kit::Object* sender);
    void contextualAddPoint(kit::Object* sender);
    void contextualAddLabel(kit::Object* sender);
    // Edit Crop: off when on, else on for the last selected graphic (the
    // canvas background when nothing is selected; GraphicViewCrop.cpp).
    void editCropping(kit::Object* sender);
    void endCropEditing(kit::Object* sender);
    // Trackpad gestures (GraphicViewGestures.cpp): a pinch zooms, a
    // rotation turns the unlocked selection (one "Rotation"). Each event's
    // value is the change since the previous one. A gesture switched off by
    // the defaults, or begun while text is edited, is ignored until it ends.
    void magnify(const kit::Event& e) override;
    void rotate(const kit::Event& e) override;
    void beginGesture(const kit::Event& e) override;
    void endGesture(const kit::Event& e) override;
    // The graphics that act together as the multiple selection: the
    // selection in order, without line labels (they follow their lines).
    std::vector<std::shared_ptr<Graphic>> groupableSelectedGraphics() const;
    // The selected graphics that are not locked.
    std::vector<std::shared_ptr<Graphic>> unlockedSelectedGraphics() const;
    // The group that stands for a multiple selection (refitted as it changes;
    // one moved by nudges is refitted when asked for, or once the keys rest).
    Group* virtualGroup() const;

    // ---- invalidation of graphics (GraphicViewInvalidation.cpp)
    // One graphic: nothing while graphics slide; a removed graphic leaves the
    // selection (and the open groups); a selected one of a multiple
    // selection refits the virtual group, once per accumulation of changes;
    // then its area in the canvas and the overlay.
    void invalidateGraphic(const Graphic* graphic) override;
    // Several: removed ones leave the selection, the virtual group is
    // refitted (once per accumulation), then their union is redrawn.
    void invalidateGraphics(const std::vector<Graphic*>& graphics) override;
    // Refits the virtual group to the groupable selected graphics and
    // redraws its frame, knobs and the open group's area (7 window points
    // around), in the canvas and the overlay; nothing outside a window.
    void invalidateVirtualGroup();
    // The same in the canvas view of every window of the document.
    void invalidateVirtualGroups();
    // The handle size preference changed.
    void defaultKnobSizeChanged();
    bool haveAlreadyInvalidatedVirtualGroup() const { return haveAlreadyInvalidatedVirtualGroup_; }
    // How many times the virtual group was refitted so far.
    std::size_t virtualGroupRefits() const { return virtualGroupRefits_; }
    // The whole selection has just moved by d (a nudge, its undo or redo,
    // before their notices go out): the notices redraw the group where it
    // was and where it went by d, without refitting it to thousands of
    // graphics each batch; it is refitted once the keys rest (or when asked
    // for). Anything else changed since its last refit refits it as before.
    void noteVirtualGroupTranslated(draw::Point d);
    // Around a move of the whole selection by one offset (a nudge, its undo
    // or redo): the extents kept for the selected graphics, when they stand
    // for the graphics as they are before the move, are moved by the offset
    // after it instead of measured again, unless anything but moves changed
    // meanwhile or something else (a label following its line) moved too.
    // They then hold each graphic's extent to within the rounding of the
    // sum, which the margins of those who read them cover.
    struct SelectedExtentsMove {
        bool kept = false;
        unsigned long besidesMoves = 0;
    };
    SelectedExtentsMove selectedExtentsBeforeMove() const;
    void selectedExtentsMoved(const SelectedExtentsMove& before, draw::Point d, bool onlyTheSelectionMoved);
    // The 12 x 12 window-point squares around the points of a single
    // selected shape or the shape being created (view coordinates), none
    // for any other graphic.
    std::vector<draw::Rect> shapePointSquares(const Graphic& graphic) const;
    // A press on the rulers' corner: drags the canvas's ruler origin to where
    // the button goes up (a release back in the corner resets a shown origin).
    void cornerViewHandleMouseDown(kit::View& cornerView, const kit::Event& event) override;

    // ---- drag and drop, dragging out, paste state (GraphicViewDragging.h)
    // The types the canvas takes from drags and pastes, built once: graphics,
    // styles, colours, file URLs and URLs, the contents of image files, images,
    // and text.
    static const std::vector<std::string>& graphicViewPasteboardTypes();
    // Registers the view for dragged graphicViewPasteboardTypes.
    void registerForDragTypes();
    // What the view keeps of drags over it, of drags out of it and of
    // copies and pastes.
    GraphicViewDragging& dragging() { return *dragging_; }
    const GraphicViewDragging& dragging() const { return *dragging_; }
    // Drags over the view go to the installed drop handler (none: no drops).
    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override;
    kit::DragOperation draggingUpdated(kit::DraggingInfo& info) override;
    void draggingExited(kit::DraggingInfo* info) override;
    bool prepareForDragOperation(kit::DraggingInfo& info) override;
    bool performDragOperation(kit::DraggingInfo& info) override;
    void concludeDragOperation(kit::DraggingInfo* info) override;
    // The graphic a drop or a tool's hover highlight targets, or none.
    const std::shared_ptr<Graphic>& dropTargetGraphic() const;
    const std::shared_ptr<Graphic>& hoverTargetGraphic() const { return dropTargetGraphic(); }
    // A tool's hover highlight: the graphic under the pointer outlined by the
    // overlay as a drop target is (highlightMode: ZDTargetHighlight bits);
    // none clears it.
    void setHoverTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode);
    // Whether native graphics dragged over the view show where they land.
    bool isPreparedToDropGraphics() const;
    // The data a drag of the graphics would carry (none before start-up installed the writer).
    std::vector<std::pair<std::string, std::string>> dragDataForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);

    // ---- commands that other folders give the view at start-up
    using Command = std::function<void(GraphicView& view, kit::Object* sender)>;
    // Whether the command can act now (menu and toolbar validation).
    using CommandValidator = std::function<bool(GraphicView& view, const kit::UserInterfaceItem& item)>;
    static void registerCommand(const char* selector, Command command, CommandValidator validator = {});

    const kit::ActionTable& actionTable() const override;
    // The key-binding actions of the event entry (GraphicViewMouse.cpp).
    const kit::ActionTable& interactionActionTable() const;
    bool validateUserInterfaceItem(const kit::UserInterfaceItem& item) override;
    bool validateMenuItem(kit::MenuItem& item) override;

    // ---- model
    DravelViewModel* viewModel() const { return viewModel_; }
    // Draws for the view model's current canvas and follows its canvas changes (non-owning).
    void setViewModel(DravelViewModel* viewModel);
    // The canvas the view shows (non-owning; the document owns it).
    ZDModel* graphModel() const override;
    // The canvas to show while there is no view model.
    void setGraphModel(ZDModel* model);
    // The view model's selection of the current canvas.
    ZDSelection* selection() const override;
    // The document shown cannot be changed.
    bool isReadOnly() const;
    // Expires when the view goes: for work that outlives a turn of the run
    // loop and comes back to the view (a submenu's command, a dropped file).
    std::weak_ptr<const bool> lifetime() const { return alive_; }
    // The document window the view belongs to and its commands, handed in
    // by the pane that makes the view (non-owning); null while the view is
    // in no window.
    ZDDocumentWindow* documentWindow() const;
    ZDWindowCommands* windowCommands() const;
    void setDocumentWindow(ZDDocumentWindow* window, ZDWindowCommands* commands);
    // What the view's commands ask of their window beyond those two, wired
    // by the pane that makes the view; all empty for a view of its own.
    struct WindowServices {
        // Follows the links clicked in the text editor (non-owning).
        LinkWindowController* links = nullptr;
        // The canvas views of the document's windows, in the document's
        // order (null for a window that shows none).
        std::function<std::vector<GraphicView*>()> documentCanvasViews;
        // The tool palette: the graphic's style becomes a favourite of the
        // tool that draws it (when no favourite has it yet); a mode menu
        // item's tool becomes current; the graphic becomes the line tool's
        // prototype and the line tool current.
        std::function<void(const std::shared_ptr<Graphic>& graphic)> addToFavorites;
        // The context menu's title for that command ("Add to Favorite Shape
        // Styles" and the like), empty when no tool draws the graphic.
        std::function<std::string(const std::shared_ptr<Graphic>& graphic)> favoritesEntryTitle;
        std::function<void(kit::MenuItem* item)> chooseTool;
        std::function<void(std::shared_ptr<Graphic> prototype)> useAsLineToolPrototype;
        // Whether a script command is running now.
        std::function<bool()> scriptCommandRunning;
        // The accessibility element standing for the graphic in this view.
        std::function<kit::AccessibilityElementRef(const std::shared_ptr<Graphic>& graphic)> accessibleGraphic;
    };
    const WindowServices& windowServices() const { return windowServices_; }
    void setWindowServices(WindowServices services) { windowServices_ = std::move(services); }
    ZDLayer* activeLayer() const;
    void setActiveLayer(ZDLayer* layer);
    // The shown canvas's undo manager (the document's), else the window's.
    fnd::UndoManager* undoManager() const;
    // The layer that receives new graphics: the active layer when it is
    // visible and unlocked, else the first such layer (made active), else on
    // a master canvas the active layer shown and unlocked, else a new layer
    // at the active layer's place. Changes of the model are undoable.
    ZDLayer* layerToAddGraphics();
    // Adds the graphics to layerToAddGraphics with the view's undo manager.
    void addGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    void addGraphic(const std::shared_ptr<Graphic>& graphic);
    // The middle of the visible area in view coordinates (the zero point
    // outside a scroll view).
    draw::Point centerOfVisibleRect() const;

    // ---- hit testing
    // Option bits of graphicUnderPoint.
    enum HitOptions : unsigned {
        HitMasterCanvasLayers = 1,  // also layers shown from a master canvas
        HitLockedLayers = 2,        // also locked layers
        HitLockedGraphics = 4,      // accept locked graphics
        HitLinesOnly = 8,           // accept only lines
        HitDeepestInGroups = 16,    // a hit group answers its deepest hit member
        HitArtboardLayersOnly = 32, // accept only graphics on artboard layers
        HitTextAreasFirst = 64,     // a graphic with a text area under the point is taken at once
    };
    // The tolerance of a hit in canvas units: five screen units, never more
    // than five canvas units when zoomed out.
    double hitPadding() const;
    // The topmost graphic hit at a point (view coordinates) on the visible
    // layers of the shown canvas, front to back, or null. An exact hit or a
    // line ends the search; a graphic hit only within the padding is kept as
    // a fallback unless it is tiny, and the last such fallback is answered
    // when nothing is hit exactly.
    std::shared_ptr<Graphic> graphicUnderPoint(draw::Point point, unsigned options) const;

    // ---- zoom and size
    double zoom() const { return zoom_; }
    // How a zoom of 100 % maps to the screen, by the canvas's zoom basis
    // (zoomWYSIWYG): 1 true size on the screen (1 / its points per inch over
    // 72), 2 one device pixel per point (the backing scale), else 1. Pixels
    // per point are the zoom level divided by it.
    double baseZoomFactor() const;
    // The zoom shown to the user: pixels per point times the base factor.
    double zoomLevel() const { return zoom_ * baseZoomFactor(); }
    // View > True Size Zoom: the canvas's zoom basis between 0 and 1, one undo step.
    void zoomWYSIWYGAction(kit::Object* sender);
    // Clamps to ZDMinZoom .. ZDMaxZoom, stores it in the view model and re-lays the view out.
    void setZoom(double factor);
    double zoomLevelToFit() const;
    double zoomLevelToFitOnCanvasGraphics() const;
    // The view's scale (window points per canvas point); 0 and the current
    // value are ignored. Keeps the visible centre, or when zooming in the
    // selection's visible part, in sight.
    void setPixelsPerPoint(double pixelsPerPoint);
    // Where setPixelsPerPoint(pixelsPerPoint) would leave the view, worked
    // out as it lays the view out (the canvas's rectangle at that scale, the
    // frame and bounds it sets, the visible centre or the selection kept in
    // sight, the clip view's clamping) with the view as it stands; none
    // where it cannot be told ahead (no clip view, nothing visible, the view
    // told not to scroll, fitted to the window). A zoom that resizes the
    // scroll view's content (scrollers shown or hidden) or changes the
    // canvas (an unbounded canvas grown to the view) ends elsewhere: what
    // is drawn for a placement is laid only where the zoom gave it.
    struct ZoomPlacement {
        double pixelsPerPoint = 1;
        draw::Size frameSize;
        draw::Rect bounds, visible, canvasRect, sheetRect;
    };
    std::optional<ZoomPlacement> placementForZoom(double pixelsPerPoint) const;
    // The zoom level Zoom In (up) or Zoom Out goes to from the one shown;
    // none at the end of the zoom list.
    std::optional<double> steppedZoomLevel(bool up) const;
    // The pixels per point setZoom gives a zoom level.
    double pixelsPerPointForZoomLevel(double factor) const;
    // Zoom In, Zoom Out and Actual Size drawn ahead: once the view has
    // rested (no pass) for zoomsAheadRest seconds, the canvas as each of
    // them would show it is drawn in idle turns (a few milliseconds a step,
    // input first) into a picture of the visible area, and the zoom's pass
    // lays it while the view, its drawing and the document are as they
    // were (GraphicViewZoomAhead.cpp). Off, nothing is drawn ahead (to
    // compare); pictures drawn and passes that laid one, by every view.
    static void setDrawsZoomsAhead(bool on);
    static bool drawsZoomsAhead();
    static void setZoomsAheadRest(double seconds);
    static double zoomsAheadRest();
    static std::size_t zoomsDrawnAhead();
    static std::size_t zoomsLaidAhead();
    // Called after each graphic a step draws ahead (tests: input that comes within a step).
    static void setAfterGraphicDrawnAhead(std::function<void()> observer);
    // Whether the pictures wanted now are all drawn, and the bytes they hold.
    bool zoomsAheadDrawn() const;
    long long zoomsAheadBytes() const;
    // The canvas's drawing rectangle (canvas coordinates), without the
    // unbounded canvas's margin.
    draw::Rect drawingBounds() const { return drawingBounds_; }
    draw::Rect canvasDrawingRectWithoutInfiniteCanvasPadding() const { return drawingBounds_; }
    // What the view spans: the drawing rectangle widened to the scroll view
    // and outset by the unbounded canvas's margin.
    draw::Rect canvasRect() const { return canvasRect_; }
    // The white sheet: the finite canvas, reaching the view's edges in the
    // directions an autosizing canvas grows.
    draw::Rect sheetRect() const { return sheetRect_; }
    // The sheet as drawn (the finite canvas until the view is sized).
    draw::Rect shownSheetRect() const;
    // While the ruler origin is dragged: where it is now, and whether its
    // cross-hair shows (once it left its start).
    bool drawsTemporaryOrigin() const { return drawTemporaryOrigin_; }
    draw::Point temporaryOrigin() const { return temporaryOrigin_; }
    void showTemporaryOrigin(draw::Point origin);
    void endTemporaryOrigin();
    // The scroll view's content size less the shown rulers (window points).
    draw::Size enclosingScrollViewContentSizeWithoutRulers() const;
    // The unbounded canvas's margin as a fraction of the viewport.
    double infiniteCanvasMarginPercent() const;
    // Recomputes the drawn area from the canvas (its page count adjusted to
    // the content when it autosizes) and sets the frame and bounds when they
    // are off by more than a rounding; the scroll position stays. Postponed
    // while graphics slide.
    void checkCanvasSize();
    void updateForResize();
    // Shows the visible rect a window stored with its document. The canvas
    // shown then reached over all of it (a shown canvas keeps its extent
    // while graphics move inward), so the canvas takes it in again, until
    // the zoom or the canvas changes; a rect off the canvas is scrolled
    // towards only.
    void showStoredVisibleRect(const draw::Rect& r);
    // The snapping step at this zoom: the display scale's smallest distance
    // worth a device pixel (1 without a canvas).
    double smallestInterestingDistance() const;
    // The grid point when the grid snaps, else the nearest multiple of the
    // snapping step; with the flag, whole numbers in pixel and point units.
    draw::Point nearestInterestingPoint(draw::Point point, bool ignoreScaleForPixelsAndPoints = false) const;
    void snapRectToVisible(const draw::Rect& r);
    bool doNotScrollToCurrentVisibleRect() const { return doNotScroll_; }
    void setDoNotScrollToCurrentVisibleRect(bool on) { doNotScroll_ = on; }
    bool forceRulerViewUpdate() const { return forceRulerUpdate_; }
    void setForceRulerViewUpdate(bool on) { forceRulerUpdate_ = on; }
    bool rulersVisible() const { return rulersVisible_; }
    // Shows or hides the scroll view's rulers; the first showing sets them up
    // (units of the canvas, room for markers and the accessory view).
    void setRulersVisible(bool on);

    // ---- rulers (GraphicViewRulers.cpp)
    // Makes the rulers of the canvas scroll view; installed by the application
    // (kit's plain rulers when none is).
    using RulerViewMaker = std::function<std::unique_ptr<kit::RulerView>(kit::ScrollView*, kit::RulerOrientation)>;
    static void setRulerViewMaker(RulerViewMaker maker);
    // While rulers show and no text is edited: points both rulers at this
    // view, (re)installs the accessory view, drops every marker and sets the
    // canvas's units.
    void updateRulers();
    // The kit ruler unit for a scale: its display units, sized by its
    // representative fraction (registered on first use), so the rulers read
    // world distances.
    static std::string rulerUnitsForScale(const ZDScale& scale);
    // Echo: thin lines in both rulers at the edges and the middle of a rect
    // (canvas coordinates; the zero rect means none) and at a point and its
    // two control points (the zero point means none) while something is
    // moved or resized. Each step moves only the lines whose place changed.
    void beginEchoingMoveToRulers(const draw::Rect& rect);
    void continueEchoingMoveToRulers(const draw::Rect& rect);
    void continueEchoingMoveToRulers(const draw::Rect& rect, draw::Point point, draw::Point controlPoint,
                                     draw::Point controlPoint2);
    void stopEchoingMoveToRulers();
    void updateRulerlines();
    // The lines for a span from origin of the given length along a ruler:
    // floor of the start, the middle rounded half away from zero, ceiling of
    // the end; a line equal to the next one is dropped (-1).
    static std::array<double, 3> rulerLinesForSpan(double origin, double length);
    // Drawn line locations: horizontal min, mid, max, then vertical ones; the
    // points' lines: horizontal point, control point, control point 2, then
    // vertical ones; -1 = no line.
    const std::array<double, 6>& rulerLinePositions() const { return oldRulerLinePositions_; }
    const std::array<double, 6>& rulerLinePointPositions() const { return oldRulerLinePointPositions_; }
    // The rulers' context menu: Hide Rulers, Show or Hide Guides, and Ruler
    // Units with a submenu of units (the current one checked).
    void fillRulerMenu(kit::Menu& menu);
    std::string currentRulerUnitsMenuString() const;
    // The sender's tag is the unit: set on the canvas's display scale, undoable.
    void unitsMenuItemChosen(kit::Object* sender);
    void hideRulers(kit::Object* sender);
    void showRulers(kit::Object* sender);
    // Flips whether guides show (as showGuides does).
    void hideGuides(kit::Object* sender);
    // The stored canvas size; a zero size or the same size is ignored, any
    // other is rounded up to whole points.
    draw::Size canvasSize() const { return canvasSize_; }
    void setCanvasSize(draw::Size size);

    // Marks the whole view for redisplay unless display is deferred (while a
    // script command runs); the deferred redisplay then covers it.
    void setNeedsDisplay(bool flag = true);
    // GraphicsInvalidationNotification of the shown canvas: redraws its
    // rectangles outset by kInvalidationMargin window pixels.
    void invalidateGraphicsNotification(const fnd::Notification& notification) override;
    // The areas of the selected graphics with their highlight and handles,
    // one per graphic, and their redisplay.
    std::vector<draw::Rect> selectedDrawingBounds() const;
    void invalidateSelectedDrawingBounds();
    // Each selected graphic's frame with its invalidation bounds (canvas
    // points), in the selection's order: what its highlight, handles and
    // refits of the virtual group reach. Kept while the selection holds the
    // same graphics and no graphic, layer or canvas changed (a selection
    // change asks for it several times: its old and new places, the virtual
    // group, the overlay's handles before and after they are drawn).
    const std::vector<draw::Rect>& selectedExtents() const;
    // Each selected graphic's invalidation bounds alone, kept likewise.
    const std::vector<draw::Rect>& selectedInvalidationBounds() const;
    // A point drag redraws piecewise: the places of the outline's segments
    // and knobs that moved, and of the frame's highlight and knobs when the
    // frame changed, each before and after the step (canvas points). None
    // when the graphic draws anything that a change elsewhere on it may
    // move (text, a shadow, a gradient or image fill, a patterned or
    // freehand stroke, a turned frame, magnets or badges shown, a group).
    struct OutlinePoints {
        std::vector<draw::Point> points;  // every element's canvas point
        draw::Rect bounds;
    };
    static OutlinePoints outlinePoints(const ShapedGraphic& graphic);
    // moved: the elements whose points differ between before and after, in
    // order, when the caller noted them (else they are found here).
    // keptPlainChanged: the elements of the drawn outline (its path's, as
    // SolidGraphic::outlinePointsKeptPlain numbers them) drawn off their
    // snapped places before and on them after or the other way round, when
    // known; else every corner the snap to pixels may put back is allowed for.
    std::optional<std::vector<draw::Rect>> piecewiseReshapeRects(const ShapedGraphic& graphic, const OutlinePoints& before,
                                                                 const OutlinePoints& after,
                                                                 const std::vector<std::size_t>* moved = nullptr,
                                                                 const std::vector<std::size_t>* keptPlainChanged = nullptr) const;
    // SolidGraphic::outlinePointsKeptPlain for the graphic as this view's
    // passes draw it on the window's pixels: none before a pass has shown the
    // view at its zoom and scroll as they are.
    std::optional<std::vector<std::size_t>> outlinePointsKeptPlain(const SolidGraphic& graphic) const;
    // Whether a point drag of the graphic may redraw piecewise, whatever its
    // points (piecewiseReshapeRects answers none otherwise); known: the
    // view's drawing properties when the caller has them.
    bool mayReshapePiecewise(const ShapedGraphic& graphic, const ZDDrawingViewProperties* known = nullptr) const;
    // Whether a change notice names only the graphic the current point drag
    // redraws piecewise (its redisplay is done already).
    bool isNoticeOfPiecewiseReshape(const fnd::Notification& notification) const;
    // Whether the view shows graphics of the canvas: its own, or a home
    // canvas of one of its shared layers.
    bool showsGraphicsOfModel(const void* model) const;
    // While a script command runs, every redisplay request restarts a 0.1 s
    // one-shot timer and is dropped; when the timer fires the whole view is
    // redrawn once. Answers whether the request was taken that way.
    bool shouldDisplayLater();
    static constexpr double kDelayedDisplayInterval = 0.1;
    // How long a view is left idle after its first pass before it is drawn
    // again to keep its graphics' pictures.
    static constexpr double kPicturesAfterFirstPassDelay = 0.3;
    // Once a view's graphics are kept as pictures, the pictures of their
    // selection highlights are made too, a step of about this long a turn
    // while no input waits, so that the first Select All lays them.
    static constexpr double kHighlightsAheadStep = 0.002;
    // Once a selection a drag would slide has rested this long, the pixels
    // of the pictures a drag of it makes at its first pass are mapped and
    // cleared ahead, one picture a turn while no input waits.
    static constexpr double kSparePixelsDelay = 0.1;
    // After an arrow key or a key's repeat, the Duplicate's pictures and
    // copies made ahead wait this long: longer than a key waits before it
    // repeats (about 0.6 s on most desktops).
    static constexpr double kDuplicateAheadRestAfterAKey = 0.75;
    static constexpr std::size_t kSparePicturesForADrag = 5;
    // The spares held now (for tests).
    std::size_t sparePicturesHeld() const;
    // Drags whose press found their set-up made ahead and took it (for tests).
    static std::size_t dragsSetUpAhead();
    // Drags that found where their graphics paint made ahead for the window's pass (for tests).
    static std::size_t dragsPaintRegionAhead();
    bool holdsMoveSetUpAhead() const { return moveSetUpAhead_ != nullptr; }

    // ---- a Duplicate of a large selection laid from pictures made ahead
    // While a large selection rests, two pictures of the window's pixels are
    // made in idle turns after the drag's spares: the canvas as it shows
    // with nothing selected, and the selected graphics with their
    // highlights beneath as their copies will show after the next
    // Duplicate (drawn moved by the offset it will take, over nothing).
    // When that Duplicate puts its copies in front of every other graphic,
    // by that offset, and nothing else changed, the pass after it lays the
    // two pictures instead of drawing both sets of graphics; otherwise the
    // pass draws as always. The pictures are let go with the selection,
    // and are not used after a change of the canvas, the view's transform
    // or size, or the highlights.
    // Where the next Duplicate puts the copies of graphics from them.
    draw::Point duplicateOffsetFor(const std::vector<std::shared_ptr<Graphic>>& graphics);
    // Just before a Duplicate makes its copies, and once they are on the
    // canvas (originals in the selection's order, copies alike, moved by offset).
    void duplicateWillCopy();
    void duplicateDidCopy(const std::vector<std::shared_ptr<Graphic>>& originals,
                          const std::vector<std::shared_ptr<Graphic>>& copies, draw::Point offset);
    // Whether the two pictures are made and stand for the canvas as it is
    // (for tests); passes of every view that laid them, or of those the
    // ones whose copies' picture held the highlights on top (for tests).
    bool holdsDuplicateAhead() const;
    // The canvas's picture made ahead for the Duplicate, whole (none while
    // it is being made), row by row: for tests.
    std::vector<unsigned char> duplicateAheadCanvasPixels() const;
    static std::size_t duplicatesLaidAhead(bool withHighlightsOnTop = false);
    // Off, nothing is made ahead and every Duplicate's pass draws (to compare).
    static void setLaysDuplicatesAhead(bool on);
    // The copies of a Duplicate made ahead while a large selection rests:
    // made by the maker, in an idle step after the Duplicate's pictures
    // (true: it worked in this turn, ask again next turn), held by the view
    // and let go with the selection (in a turn of their own). The Duplicate
    // takes them when they stand for what it would copy.
    using CopiesAheadMaker = std::function<bool(GraphicView&)>;
    static void setCopiesAheadMaker(CopiesAheadMaker maker);
    const std::shared_ptr<void>& copiesAhead() const { return copiesAhead_; }
    void setCopiesAhead(std::shared_ptr<void> copies) { copiesAhead_ = std::move(copies); }
    std::shared_ptr<void> takeCopiesAhead() { return std::move(copiesAhead_); }
    void dropCopiesAhead();
    // Lets go of what is held in a turn after the next pass, when no input
    // waits (turnsToWait turns on at least).
    static void letGoWhenIdle(std::shared_ptr<void> held, int turnsToWait = 2);
    bool defersDisplay() const { return defersDisplay_; }
    void setDefersDisplay(bool on);

    // ---- presentation, editing, rulers
    // The view shown in the horizontal ruler's accessory area: held here
    // until the next updateRulers gives it to the ruler, which owns it from
    // then on; a ruler dropped takes it along. A null view is ignored.
    void setRulerAccessoryView(std::unique_ptr<kit::View> view) {
        if (!view) return;
        rulerAccessoryView_ = std::move(view);
        accessoryLent_ = false;
    }
    // The accessory view while it is held here or the live horizontal ruler
    // shows it; none once a ruler took it away.
    kit::View* rulerAccessoryView() const;
    // Whether the view is itself adding a layer and moving graphics onto it
    // (New Layer from Selection); the canvas sidebar reads it.
    bool justAddedLayer() const { return justAddedLayer_; }
    void setJustAddedLayer(bool on) { justAddedLayer_ = on; }
    // The graphic whose text is being edited, or none.
    Graphic* editingGraphic() const;
    // The open text editor (its delegate is the edited text area), or none.
    GraphTextView* editorView() const { return editor_; }
    // Opens the text area for editing in this view: ends any other editing,
    // places an editor over the graphic and makes it the window's first
    // responder. None when the text has no graphic.
    GraphTextView* startEditingText(TextArea* text);
    // Ends text editing; nothing when nothing is being edited. An undo or
    // redo of this view's undo manager that the editor did not send ends
    // the editing first, so what was typed is a step of its own.
    void endEditing();
    // Opens the text for editing with all of it selected.
    GraphTextView* editTextArea(TextArea* text);
    // Edits the first editable text of the selection (Return on the canvas);
    // nothing in a read-only document or in presentation mode.
    void selectCurrentText();
    // Tool hot keys first, then arrows, Delete, Return (edits the selection's
    // text) and Escape (GraphicViewMouse.cpp); other keys go on up.
    void keyDown(const kit::Event& e) override;
    // Tab and back-tab (GraphicViewTextWalk.cpp): edits the text after (or
    // before) current among editableTextsOfCanvas, wrapping round; with none
    // given (or one not in the list) the first (or last). Nothing while
    // presenting or in a read-only document.
    void selectNextText(TextArea* current);
    void selectPreviousText(TextArea* current);
    // The editable texts of the visible layers of the canvas, its master
    // canvases' shown layers included, in drawing order.
    std::vector<TextArea*> editableTextsOfCanvas() const;
    // Redraws the open editor when the edited graphic is a solid graphic.
    void updateEditorView();
    std::vector<TextArea*> selectedEditableGraphics() const;
    // Ends editing of the graphic's text when it is edited in view; nothing
    // for a graphic without text or one edited elsewhere.
    static void endEditingInView(Graphic& graphic, GraphicView& view);

    // ---- cursors (GraphicViewCursors.cpp): made once, from the images
    // "HorizontalGuideCursor", "VerticalGuideCursor" and "BiDirectional",
    // hot spot (7, 7)
    static const kit::Cursor& horizontalGuideCursor();
    static const kit::Cursor& verticalGuideCursor();
    static const kit::Cursor& originDragCursor();

    // ---- graphic animations (GraphicViewAnimations.cpp)
    // Starts a batch: the overlay's animations cleared, nothing animating.
    void prepareForGraphicAnimations();
    // Slides the graphic over the canvas from its old frame to its new one
    // (canvas coordinates) when the graphic animation type is 1, the frame
    // changed by a point or more and the graphic is on this canvas. Until
    // the last animation ends the canvas leaves the moved graphics (and the
    // lines joined to them) as drawn, then redraws.
    void animateGraphic(const std::shared_ptr<Graphic>& graphic, const draw::Rect& startFrame, const draw::Rect& endFrame);
    void finishedAnimatingGraphic(Graphic& graphic);
    bool isAnimatingGraphics() const { return !animatingGraphics_.empty(); }
    // Whether the graphic slides, or is a line joined to one that does or a label of such a line.
    bool isAnimatingGraphic(const Graphic* graphic) const;
    // The graphics a model change moved, each with its frame before the
    // move (the graphics have their new frames): every canvas view showing
    // the canvas slides them. The layout manager's move-animation hook.
    using MovedFrames = std::vector<std::pair<std::shared_ptr<Graphic>, draw::Rect>>;
    static void animateMovedGraphics(ZDModel& model, const MovedFrames& oldFrames);
    // Makes the automatic layout slide what it moves (at start-up).
    static void installLayoutMoveAnimations();
    // The canvas's overlay (its zooming scroll view's), or none.
    OverlayView* overlayView() const;

    // ---- open groups
    // The innermost group the user opened to work on its members, or none.
    Group* openGroup() const;
    // Opens the groups enclosing graphic (its group and theirs); none closes
    // them all. Redraws when the innermost open group changed.
    void resetOpenGroups(Graphic* graphic);

    // ---- actions answered here
    void selectAll(kit::Object* sender);
    void deleteSelection(kit::Object* sender);
    void zoomIn(kit::Object* sender);
    void zoomOut(kit::Object* sender);
    void zoomTo100Percent(kit::Object* sender);
    void previousZoom(kit::Object* sender);
    void toggleFitInWindow(kit::Object* sender);
    // The View menu's toggles: the canvas's grid (undoable), the document's
    // page breaks and guides.
    void showsGridMenuAction(kit::Object* sender);
    void togglePageBreaks(kit::Object* sender);
    void showGuides(kit::Object* sender);
    // Format ▸ Font ▸ Baseline over the selected graphics' whole texts (the
    // text editor answers them for its selection while text is edited);
    // one undo step (GraphicViewScripts.cpp).
    void subscript(kit::Object* sender);
    void superscript(kit::Object* sender);
    void unscript(kit::Object* sender);
    // Scrolls the selected graphics into view.
    void scrollSelectionToVisible(kit::Object* sender);
    // Scrolls the rect (canvas coordinates) into view with 5 screen points
    // around it.
    void scrollGraphicsRectToVisible(const draw::Rect& r);
    // The selection's drawing bounds fill the visible area: fit in window
    // goes off, the zoom is the larger one that shows them whole, and they
    // are scrolled into view. Nothing with an empty selection.
    void zoomToSelection(kit::Object* sender);
    // Insert menu: the sender's text tag (a TextTagDefinition as the menu
    // item's represented object) becomes the text of a new text graphic,
    // placed above and left of the middle of the visible area and selected.
    void insertTextTag(kit::Object* sender);
    // Asks the application that made each selected image with live-link
    // data to edit it, the last selected first.
    void editLinkBack(kit::Object* sender);

    // ---- validation and context menu of the canvas commands (GraphicViewCommands.cpp)
    // Three-valued: 0 disabled, 1 enabled, 2 not decided (the view's own
    // rules apply). The item (a menu or toolbar item, or none) may get its
    // state, title or face. Installed by the canvas commands at start-up.
    using SelectorValidator =
        std::function<unsigned(GraphicView& view, kit::Selector action, kit::UserInterfaceItem* item)>;
    static void setSelectorValidator(SelectorValidator validator);
    // The installed rule's answer; 2 when none is installed.
    unsigned validateSelector(kit::Selector action, kit::UserInterfaceItem* item = nullptr);
    // The graphic the open context menu was opened on (none on the canvas);
    // the target forms of the commands act on it.
    std::shared_ptr<Graphic> contextMenuGraphic() const { return contextMenuGraphic_.lock(); }
    void setContextMenuGraphic(const std::shared_ptr<Graphic>& graphic) { contextMenuGraphic_ = graphic; }

    // ---- live links
    // Whether the graphic's image carries live-link data.
    static bool hasLinkBack(const Graphic& graphic);
    // How the document of a canvas is asked to edit one of its images in the
    // application that made it; installed by the application. document: the
    // window's document (may be null); the answer: whether an edit started.
    using LinkBackEditor =
        std::function<bool(kit::Document* document, ZDModel& canvas, const std::shared_ptr<ImageReference>& reference)>;
    static void setLinkBackEditor(LinkBackEditor editor);
    // A double click on a graphic whose image has live-link data edits the
    // image in its source application (whatever the modifiers): whether an
    // edit started; none for other graphics.
    std::optional<bool> doubleClickLinkBack(Graphic& graphic);
    // The text graphic an inserted text tag is written into (a copy is
    // made each time): the window's text tool's prototype, or a plain text
    // shape while the view is in no window.
    std::shared_ptr<Graphic> textToolPrototype();

    // The steps of zoomIn / zoomOut (the canvas area's zoom values).
    void setZoomSteps(std::vector<double> steps) { zoomSteps_ = std::move(steps); }
    const std::vector<double>& zoomSteps() const { return zoomSteps_; }
    // The canvases the stepped zoom acts on: those selected in the window's
    // canvas sidebar; the shown canvas without a sidebar or when it names none.
    std::vector<ZDModel*> zoomedCanvases() const;

    // ---- drawing (one pass of drawRect, back to front: the surround and the
    // sheet, the grid behind, the layers with artboard layers above the
    // others, the grid in front, the rubber band, guides, the ruler origin,
    // the dimming around an open group, the canvas border, then the
    // selection highlights; the overlay draws the handles)
    double pixelsPerPoint() const override;
    ZDDrawingViewProperties drawingProperties() const override;
    bool shouldDrawSelectionHighlights() const override;
    // Whether one-pixel lines and edges snap to device pixels: always on a
    // screen of backing scale 1; above that as the window's defuzz
    // preference says.
    bool shouldDefuzz() const;
    void drawBackgroundInRect(const draw::Rect& r, draw::Context& context);
    // Lays the surround and the sheet's shadow within area from the kept
    // picture of them, made with paint where none stands for them; false
    // when the target keeps none (a vector device, a rotation, a strip).
    bool drawKeptSurround(const draw::Rect& sheet, const draw::Color& surround, const draw::Rect& area,
                          draw::Context& context, const std::function<void(draw::Context&, const draw::Rect&)>& paint);
    // Whether drawBackgroundInRect paints every pixel of its rectangle opaquely.
    bool backgroundIsOpaque() const;
    // The grid and the page breaks behind the graphics (inFront false) or,
    // for a grid set in front, in front of them too.
    void drawGrid(bool inFront, const draw::Rect& r, draw::Context& context);
    void drawModel(ZDModel& model, const draw::Rect& r, draw::Context& context, const ZDDrawingViewProperties& properties);
    void drawLayer(const ZDLayer& layer, const draw::Rect& r, draw::Context& context, const ZDDrawingViewProperties& properties);
    void drawGuides(const draw::Rect& r, draw::Context& context);
    // Whether r leaves the finite canvas (never on a canvas that grows without bound).
    bool isRectOutsideCanvas(const draw::Rect& r) const;
    // What the grid draws at the current zoom: minor lines at least 4 device
    // pixels apart, major lines likewise (even when minor ones are too
    // dense), lines one device pixel wide but never wider than a point.
    struct GridLines {
        bool minor = false;
        bool major = false;
        double lineWidth = 1;
    };
    GridLines gridLines() const;
    // The graphics drawn in the last pass (the number of graphic drawings).
    std::size_t graphicsDrawnInLastPass() const { return graphicsDrawn_; }
    // The drawing passes made so far and the rectangle of the last one.
    std::size_t drawingPasses() const { return drawingPasses_; }
    const draw::Rect& lastDrawnRect() const { return lastDrawnRect_; }
    void drawGraphicWithAdornments(const Graphic& graphic, const draw::Rect& rect, draw::Context& context,
                                   const ZDDrawingViewProperties& properties) override;
    void drawGraphicItself(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties) override;
    // What a pass draws over a graphic after it (magnets, an open group's outline).
    void drawGraphicAdornmentsAbove(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties);
    void drawSelectionHighlightIfNeeded(const Graphic& graphic, draw::Context& context,
                                        const ZDDrawingViewProperties& properties) override;
    // Draws by paint a graphic (or its highlight) the pass's clip cuts as a
    // pass over the whole view draws it (see Pictures::drawCut); false when
    // it is not cut or is to be drawn as before. picturesDrawIt: a graphic
    // the pass's pictures hold is left to them. A group's member is drawn
    // within its group's drawing (cut as a whole), unless memberAlone (its
    // shadow beneath the layer, drawn before the layer's graphics).
    bool drawCutAsWholePass(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties,
                            bool picturesDrawIt, const std::function<void()>& paint, bool memberAlone = false);
    // The shadow beneath the layer of a graphic (of each member of a group
    // drawn member by member that meets r: a plain group, a table, an
    // expanded subgraph), as the layer's shadow loop draws it: where a
    // strip's clip or the view's side cuts it, as a pass over the whole
    // view draws it (the blur sees what the clip lets into its layer).
    // withinGroup: a member of a group that casts its members' shadows
    // itself (Graphic::drawShadowAtLevel), painted as that group paints it.
    void drawShadowBeneathLayer(const Graphic& graphic, const draw::Rect& r, draw::Context& context,
                                const ZDDrawingViewProperties& properties, bool withinGroup = false);
    // The highlight beneath a selected graphic that no picture lays.
    void drawHighlightBeneathAsBefore(const Graphic& graphic, draw::Context& context,
                                      const ZDDrawingViewProperties& properties);
    // ---- drawing while graphics follow the pointer (GraphicViewMoveCache.cpp)
    // Between begin and end the view keeps two pictures of its own pixels,
    // made where a pass first needs them: what is drawn below the lowest
    // moving graphic, and the canvas without the moving graphics. A pass
    // then copies the pictures and draws only, where the moving graphics
    // are, the moving graphics and what is drawn above them, then the
    // highlights. The pictures are dropped when the view's transform, its
    // target or anything drawn in them changes; a pass they cannot serve
    // (shadows that move, badges, a crop, a graphic being made) draws whole.
    void beginDrawingMovingGraphics(const std::vector<std::shared_ptr<Graphic>>& moving);
    void endDrawingMovingGraphics();
    bool isDrawingMovingGraphics() const { return moveCache_ != nullptr; }
    // Once a step: when a graphic drawn in the pictures changed or went away
    // meanwhile (a script, another window; a drag holds the notices), the
    // pictures go and the whole view is drawn again.
    void redrawWhereStillGraphicsChanged();
    // A still graphic's shadow is cast by its whole outline at once: a
    // redraw of only part of the graphic loses the shadow of the part left
    // out. Before the next display pass, the view's damage takes in whole
    // every graphic with a shadow that it meets (and those the places so
    // added meet). The last request before the pass is the one served, so
    // a step asks once its own damage is done.
    void takeWholeShadowedGraphicsIntoDamageBeforeDisplay();
    void takeWholeShadowedGraphicsIntoDamage();
    // On by default; off, every pass of a drag draws whole (to compare).
    static void setKeepsPicturesDuringMoves(bool on);
    // The passes served from the pictures so far, and the times the
    // pictures were dropped (for tests and benchmarks).
    std::size_t movePassesFromPictures() const { return movePassesFromPictures_; }
    std::size_t movePicturesDropped() const { return movePicturesDropped_; }
    // The kept pictures of the surround and the sheet's shadow made, and the
    // times one was laid down, by every view so far (for tests).
    static std::size_t keptSurroundsMade();
    static std::size_t keptSurroundsLaid();
    // A drag of many graphics that only translate: once a pass has drawn
    // them exactly, a picture of them and one of their highlights are kept,
    // and a later step lays these down slid by the whole device pixels
    // nearest the graphics' offset since that pass (each graphic shown
    // within half a pixel of its place; the error never accumulates, every
    // slide starting from the same picture), between what lies below and
    // what lies above them. Still graphics drawn between moving ones show
    // beneath all of them in such a step. One pass draws the moving graphics
    // exactly again when the pointer has rested a moment, at a change of
    // the modifier keys, when the view scrolls or zooms, a still graphic
    // changes or the moving graphics change otherwise than by the drag's
    // moves; the drag's end draws everything.
    // Called by the move loop once the drag's graphics are known, when
    // every line that follows them only translates; shownAtPress: what the
    // press kept of the canvas as shown for the move's undo (may be none).
    void slideMovingGraphicsWhileTheyTranslate(const std::shared_ptr<restorepicture::Link>& shownAtPress = nullptr);
    // The move loop moved every moving graphic by delta.
    void movingGraphicsMovedBy(draw::Point delta);
    // Ends a slid showing at once: the moving graphics drawn exactly in the next pass.
    void settleMovingGraphics();
    // Whether the window shows the moving graphics slid (an exact pass to come).
    bool showsMovingGraphicsSlid() const;
    // Where the window shows the moving graphics against where they are (view units).
    draw::Point movingGraphicsShownOffset() const;
    // Passes of drags that laid the moving graphics down slid so far.
    std::size_t movePassesSlid() const { return movePassesSlid_; }
    // The drags of every view whose moving graphics' picture was the canvas
    // as the window showed it at the press (for tests).
    static std::size_t dragsPicturedAsShown();
    // The fewest graphics a drag moves for its steps to slide.
    static constexpr std::size_t kSlidingMovingGraphics = 24;
    // How long the pointer rests before the moving graphics are drawn exactly (seconds).
    static constexpr double kMovingGraphicsSettleInterval = 0.15;
    // On by default; off, every pass of a drag draws the moving graphics (to compare).
    static void setSlidesMovingGraphics(bool on);
    // On by default; off, the places of a slide where a moving graphic goes
    // under a still one drawn after it draw the still graphics there rather
    // than lay their kept pictures, and stroke the highlights on top rather
    // than lay their slid picture (to compare). Kept pictures the places
    // laid so far (for tests).
    static void setLaysKeptPicturesInPlaces(bool on);
    static std::size_t placesLaidFromKeptPictures();
    // The fewest elements of a point-dragged shape's path for its fill and
    // stroke to be drawn in bands of rows on several threads.
    static constexpr std::size_t kBandedPathElements = 512;
    // On by default; off, a point-dragged shape draws its paths at once (to compare).
    static void setDrawsPointDragInBands(bool on);
    static bool drawsPointDragInBands();
    // ---- badges (view coordinates; a constant size on screen)
    static draw::Point linkDrawingCenter(const Graphic& graphic);
    draw::Rect linkDrawingBoundsInView(const Graphic& graphic) const override;
    draw::Rect noteIndicatorBoundsInView(const Graphic& graphic) const;
    bool areLinksVisible() const override;
    bool areNotesVisible() const;
    // The graphic's own bounds with its shown badges.
    draw::Rect rawInvalidationRectForGraphic(const Graphic& graphic) const override;
    // Action badges where links are shown (else the target's when its mode
    // asks for it) and note badges, over the graphics meeting r.
    void drawActionBadges(const draw::Rect& r, draw::Context& context);
    // The colour of manual guides: the installed source's (the user's
    // guides colour), a blue while none is installed.
    static draw::Color guidesColor();
    // The size of resize handles in screen pixels for the "ControlPointSize"
    // preference (0 small, 1 medium, 2 large; others are clamped).
    static double knobSizeForControlPointSize(long size);
    // The rotated outline of a group (its bounds turned about their centre).
    static draw::BezierPath groupOutlinePath(const Graphic& group);
    // The outline of a solid graphic's laid-out text as drawn unclipped
    // (its text rectangle under the text's transform); empty without text.
    static draw::BezierPath boundingPathOfText(const Graphic& graphic);

    // ---- accessibility
    // The graphic under a screen point; none for the view itself.
    std::shared_ptr<Graphic> accessibilityGraphicAtPoint(draw::Point screenPoint) const;
    // The only selected graphic; none otherwise.
    std::shared_ptr<Graphic> accessibilityFocusedGraphic() const;
    // The desktop's elements of those graphics and of the shown canvas's
    // top-level graphics, made by the window's services (none without them).
    std::vector<kit::AccessibilityElementRef> accessibilityChildElements() const override;
    kit::AccessibilityElementRef accessibilityHitTestElement(draw::Point screenPoint) const override;
    kit::AccessibilityElementRef accessibilityFocusedElement() const override;
    // The desktop sees the view as a canvas named by the canvas it shows.
    kit::AccessibilityRole accessibilityRole() const override;
    std::string accessibilityLabel() const override;

private:
    const kit::ActionTable& classActionTable() const;
    std::unique_ptr<GraphicViewDragging> dragging_;
    void observeForAccessibility() const;
    void walkText(TextArea* current, bool forward);
    void registerForAnimations(bool on);
    void drawLinkBadge(const Graphic& graphic, draw::Context& context) const;
    // Draws a picture at its screen size centred on the point, aligned to
    // whole window pixels and without smoothing.
    void drawTinyImage(const draw::Image& image, draw::Point center, draw::Context& context) const;
    void drawNoteBadge(const Graphic& graphic, draw::Context& context) const;
    void drawCrossHair(draw::Point p, const draw::Rect& r, draw::Context& context, const draw::Color& color) const;
    // GraphicViewDrawingAdornments.cpp: the crop's image handles, and the
    // graphic being created above the layer it goes to.
    void drawCropImageHandles(const draw::Rect& r, draw::Context& context) const;
    void drawCreatingGraphicOnLayer(const ZDLayer& layer, const draw::Rect& r, draw::Context& context,
                                    const ZDDrawingViewProperties& properties);
    // Menu and toolbar rules of the commands in GraphicViewTextTags.cpp and
    // GraphicViewLinkBack.cpp; null when the action is not theirs.
    std::optional<bool> validateTextTagItem(const kit::UserInterfaceItem& item) const;
    std::optional<bool> validateLinkBackItem(const kit::UserInterfaceItem& item, kit::MenuItem* menuItem) const;
    std::optional<bool> validateDisplayToggle(const kit::UserInterfaceItem& item, kit::MenuItem* menuItem) const;
    void observeViewModel();
    // The area the view spans (steps of checkCanvasSize); with adjust the
    // canvas's page count follows its content first.
    draw::Rect layOutCanvasRect(bool adjust);
    // One step of it at a zoom, without adjusting the canvas: the area the
    // view spans (the stored visible rect aside), the area the canvas fills
    // and the drawing rectangle.
    draw::Rect canvasRectAt(double zoom, bool fits, draw::Rect& filled, draw::Rect& drawing) const;
    // The frame size and bounds checkCanvasSize gives the view for the
    // canvas rectangle R at zoom, from the frame and bounds it has.
    void canvasFrameAndBounds(const draw::Rect& R, double zoom, draw::Size& frameSize, draw::Rect& bounds) const;
    // The white sheet when the view shows the bounds shown.
    draw::Rect sheetRectFor(const draw::Rect& shown) const;
    // What a zoom keeps in sight (the visible parts of the selected
    // graphics, all of them when none shows; the whole drawing when fitted),
    // and where it scrolls: from the visible rect V before the zoom and N
    // after its layout, the centre kept unless zooming in would leave the
    // focus out.
    bool zoomFocus(const draw::Rect& V, bool fits, draw::Rect& focus) const;
    static draw::Rect zoomTarget(const draw::Rect& V, const draw::Rect& N, bool zoomingIn, const draw::Rect* focus);
    // Whether this view adjusts the canvas's size: the first window of the
    // document that shows the canvas.
    bool adjustsCanvasSizeOfCanvas() const;
    // The size checks postponed while graphics slid.
    void runPostponedSizeChecks();
    // Installs the application's rulers in the scroll view before first use.
    void makeRulers(kit::ScrollView& scrollView);
    // The rulers' units and origin from the shown canvas.
    void updateRulerUnits();
    // Event entry and direct editing.
    std::unique_ptr<GraphicViewDirectEditing> directEditing_;
    std::shared_ptr<Group> virtualGroup_;
    bool haveAlreadyInvalidatedVirtualGroup_ = false;
    // Changes posted one by one (outside an accumulation) refit the virtual
    // group at the first and once more before the next display, not at
    // each: undoing a large move outside a turn posts one per graphic.
    void refitVirtualGroupNowAndBeforeDisplay();
    // The view and the overlay redrawn over the group's canvas rectangle r.
    void invalidateVirtualGroupRect(const draw::Rect& r);
    bool virtualGroupRefitQueued_ = false;
    std::size_t virtualGroupRefits_ = 0;
    // The canvas rectangle the last refit invalidated and what it was made
    // from: asked again with nothing changed (a drag's step, where it was),
    // the group is as that refit left it.
    struct VirtualGroupFit {
        bool valid = false;
        unsigned long changeStamp = 0;
        unsigned long groupChangeCount = 0;
        const ZDModel* model = nullptr;
        const Group* open = nullptr;
        std::vector<const Graphic*> graphics;
        draw::Rect rect;
        unsigned long besidesMoves = 0;  // ZDModel::changeStampBesidesMoves() at the refit
        std::size_t selected = 0;        // the selection's count at the refit
        bool shifted = false;            // rect moved by nudges since the refit; the group not refitted
    } virtualGroupFit_;
    // A translation of the whole selection noted before its notices.
    struct VirtualGroupShift {
        bool pending = false;
        draw::Point d{0, 0};
        unsigned long changeStamp = 0;  // ZDModel::changeStamp() once it had moved
    } virtualGroupShift_;
    std::shared_ptr<fnd::Timer> virtualGroupRestTimer_;
    // After a view's first pass, which draws every graphic without keeping
    // pictures, one more pass once the user leaves it idle keeps them.
    std::shared_ptr<fnd::Timer> picturesAfterFirstPassTimer_;
    // The highlights' pictures made ahead wait with the Duplicate's (duplicateAheadNotBefore_).
    std::shared_ptr<fnd::Timer> highlightsAheadTimer_;
    // A step of making pictures ahead (those of what a pass at a new scale
    // drew, the highlights'), while the view keeps the pictures it began with.
    void makePicturesAheadStep(const graphicpictures::Pictures* pictures);
    // The spare pixels of a drag's pictures (SparePixels.h): asked for once
    // the selection rests, let go when it no longer wants them.
    struct SparesDeleter {
        void operator()(sparepixels::Spares* spares) const;
    };
    std::unique_ptr<sparepixels::Spares, SparesDeleter> spares_;
    std::shared_ptr<fnd::Timer> sparesTimer_;
    // After a Duplicate the next one's pictures wait this long (the key a
    // quick user presses next, a nudge, comes first), on a timer of their own.
    static constexpr double kDuplicateAheadRestAfterDuplicate = 0.6;
    double duplicateAheadNotBefore_ = 0;  // on the run loop's clock
    std::shared_ptr<fnd::Timer> duplicateAheadTimer_;
    // Whether idle work made ahead waits now, for a key that may repeat or
    // right after a Duplicate (duplicateAheadNotBefore_): then timer, in
    // place of any it held, calls resume lead seconds before the wait ends.
    bool putOffWhileKeysMayFollow(std::shared_ptr<fnd::Timer>& timer, double lead, std::function<void()> resume);
    bool sparesStepsRunning_ = false;
    bool wantsSparePictures() const;
    void sparePicturesWanted();
    void makeSparePicturesStep();
    void noteWindowPixelsSize(int width, int height);
    // While set, a refit within it leaves the view as it is.
    std::optional<draw::Rect> refitQuietlyWithin_;
    // invalidateGraphics, with the union of what each graphic's rectangle
    // would be when a notice's rectangles already hold it (none: each measured).
    void invalidateGraphicsMeasured(const std::vector<Graphic*>& graphics, const std::optional<draw::Rect>& known);
    // Whether every graphic's rectangle here is its invalidation bounds (no
    // badge, point knob, control point or magnet beyond them): a notice's
    // rectangles, outset by the handles' margin, then hold their union.
    bool invalidationIsGraphicsOwnBounds() const;
    // The pending shift applied to the kept fit (true), or nothing to apply.
    bool shiftVirtualGroupFit();
    // The group refitted now if nudges only moved its kept rectangle.
    void settleVirtualGroup() const;
    struct SelectedExtents {
        bool valid = false;
        unsigned long changeStamp = 0;  // ZDModel::changeStamp() when they were measured
        std::vector<const Graphic*> graphics;
        std::vector<draw::Rect> rects;
        std::vector<draw::Rect> invalidation;  // each one's invalidation bounds alone
    };
    mutable SelectedExtents selectedExtents_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The graphics a model notice names that the view holds (selected, open,
    // being created, the target, its own groups); the others are not resolved.
    std::vector<Graphic*> heldGraphicsNamedIn(const fnd::Notification& notification) const;

    bool justAddedLayer_ = false;
    GraphTextView* editor_ = nullptr;  // a subview while text is edited
    fnd::ObserverToken editingUndoObserver_, editingRedoObserver_;
    bool endingEditing_ = false;       // the text being closed may change the selection
    bool respondingToLayerInModelChange_ = false;
    std::vector<const Graphic*> animatingGraphics_;  // identities only, never dereferenced
    // The graphics whose own slides run; the set above adds their lines and labels.
    std::vector<std::weak_ptr<Graphic>> animatedGraphics_;
    void rebuildAnimatingGraphics();
    DravelViewModel* viewModel_ = nullptr;
    ZDDocumentWindow* documentWindow_ = nullptr;
    ZDWindowCommands* windowCommands_ = nullptr;
    WindowServices windowServices_;
    ZDModel* model_ = nullptr;
    double zoom_ = 1.0;
    int appliedZoomBasis_ = 0;  // the zoom basis the pixels per point were set for
    draw::Rect drawingBounds_{0, 0, 612, 792};
    draw::Rect canvasRect_, sheetRect_, viewFilledRect_;
    std::optional<draw::Rect> storedVisibleRect_;  // taken into the canvas (showStoredVisibleRect)
    bool isCheckingCanvasSize_ = false;
    // The ruler origin being dragged out of the rulers' corner, drawn once it moved.
    bool drawTemporaryOrigin_ = false;
    draw::Point temporaryOrigin_;
    bool checkCanvasSizeAfterAnimation_ = false;
    bool updateForResizeAfterAnimation_ = false;
    draw::Size canvasSize_;
    // The innermost open group first, then those enclosing it (weak: a group
    // that goes away closes).
    std::vector<std::weak_ptr<Graphic>> openGroups_;
    bool rulersSetUp_ = false;
    draw::Rect nextRulerLineRect_;
    draw::Point nextRulerLinePoint_, nextRulerLineControlPoint_, nextRulerLineControlPoint2_;
    std::array<double, 6> oldRulerLinePositions_{};
    std::array<double, 6> oldRulerLinePointPositions_{};
    fnd::ObserverToken unitsObserver_;
    bool doNotScroll_ = false;
    bool forceRulerUpdate_ = false;
    bool rulersVisible_ = false;
    bool defersDisplay_ = false;
    bool deferredDisplay_ = false;
    std::unique_ptr<kit::View> rulerAccessoryView_;  // until a ruler holds it
    bool accessoryLent_ = false;                     // the horizontal ruler holds it
    std::vector<double> zoomSteps_;
    std::size_t graphicsDrawn_ = 0;
    std::size_t drawingPasses_ = 0;
    // The selection highlight's thickness, asked of the screen once a pass (drawCutAsWholePass).
    std::size_t highlightThicknessPass_ = 0;
    double highlightThicknessOfPass_ = 0;
    // Within a pass into the window (drawn rectangle by rectangle, or strip
    // by strip, it asks for the highlights of each) the highlights are
    // tested against the selection's kept invalidation bounds.
    bool inDrawingPass_ = false;
    // The visible area a zoom drawn ahead shows, while a step draws it.
    std::optional<draw::Rect> visibleAhead_;
    // A slid step draws the moving graphics that come in from beyond the
    // window's edges: a frame within half a pixel of a drawing, not one a
    // strip of the whole pass must match (GraphicViewMoveCache.cpp).
    bool drawingComingIn_ = false;
    // A slid step draws the moving graphics where one goes under a still
    // one drawn after it: in order with the still ones, each moving one
    // moved by this much (view coordinates) to where the slide shows it.
    std::optional<draw::Point> movingDrawnOffset_;
    // Whether graphic is drawn so moved, as a moving one in such a step.
    bool drawsMovedAsSlid(const Graphic& graphic) const;
    // While a slide draws the places about the view's sides: whether the
    // graphic's highlight may paint there (always otherwise), and how far
    // beyond a moving graphic's bounds it may paint besides its stroke.
    bool highlightPaintsWhereMovingDrawn(const Graphic& graphic) const;
    double onlyWhereReach() const;
    // The pictures of a drag (GraphicViewMoveCache.cpp).
    struct MoveCache;
    struct MoveCacheDeleter {
        void operator()(MoveCache* cache) const;
    };
    std::unique_ptr<MoveCache, MoveCacheDeleter> moveCache_;
    // The set-up of a drag of the selection (what moves with it, the
    // bookkeeping of the drag's pictures; then, a turn later, where the
    // moving graphics paint), made ahead in idle turns once the selection
    // rests, after the spare pixels. A press takes it while the canvas
    // stands as it was then (the model's change stamp, the same graphics,
    // the window's last pass for where they paint); otherwise it is let go
    // and the press makes its own.
    std::unique_ptr<MoveCache, MoveCacheDeleter> moveSetUpAhead_;
    // The two pictures of a Duplicate made ahead (see duplicateOffsetFor):
    // while the selection rests, and then, between a Duplicate and its
    // pass, armed for that pass.
    struct DuplicateAhead;
    struct DuplicateAheadDeleter {
        void operator()(DuplicateAhead* ahead) const;
    };
    std::unique_ptr<DuplicateAhead, DuplicateAheadDeleter> duplicateAhead_, duplicateArmed_;
    std::shared_ptr<void> copiesAhead_;
    // A step of making them: true while some is left for another turn.
    bool makeDuplicateAheadStep();
    // A step of making the copies ahead (by the maker set): true while it worked.
    bool makeCopiesAheadStep();
    // After a pass laid with the copies' highlights on top, their pictures
    // borrowed from the originals' in idle turns, input first (the next
    // pass, a nudge's, lays them).
    void lendCopiesHighlightsAheadStep(const graphicpictures::Pictures* pictures);
    void dropDuplicateAhead();
    // The spares' idle steps run again once the canvas rests (a picture
    // made ahead waits for the kept pictures, or is made again).
    void resumeSparePicturesSoon();
    void noteDuplicateAheadAfterPass();
    // The pass after the Duplicate laid from them; false: drawn as always.
    bool layDuplicateAhead(const draw::Rect& dirty, draw::Context& context, const ZDDrawingViewProperties& props);
    // Drawing one of them: no highlight (the canvas with nothing
    // selected), and the view's visible area as the drawing's user space
    // has it (scrolled as the Duplicate will scroll it; for the copies'
    // picture, drawn with the context moved by their offset, moved back).
    bool aheadHighlightsOff_ = false;
    draw::Rect aheadVisible_;
    bool drawingAhead_ = false;
    // While the canvas with nothing selected is drawn ahead: the top-level
    // graphics its layers' passes draw (named in the kept canvas when it is laid).
    std::vector<const Graphic*>* aheadDrawn_ = nullptr;
    static std::unique_ptr<MoveCache, MoveCacheDeleter> makeMoveCache(ZDModel& m,
                                                                      const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                                      bool keepsPictures);
    bool makeMoveSetUpAhead();
    // The graphics a press on movables moves with their dependents, as made
    // ahead; empty (and what was made let go) when the canvas changed since.
    std::vector<std::shared_ptr<Graphic>> movePreparedAhead(const std::vector<std::shared_ptr<Graphic>>& movables);
    void dropMoveSetUpAhead();
    // The canvas kept for a nudge that slides it (GraphicViewNudgePicture.cpp).
    friend class nudgepicture::Picture;
    friend class GraphicViewDirectEditing;
    struct NudgePictureDeleter {
        void operator()(nudgepicture::Picture* picture) const;
    };
    std::unique_ptr<nudgepicture::Picture, NudgePictureDeleter> nudgePicture_;
    // The canvas kept for the undo of a change of many graphics (GraphicViewRestorePicture.cpp).
    friend class restorepicture::Kept;
    struct RestorePictureDeleter {
        void operator()(restorepicture::Kept* kept) const;
    };
    std::unique_ptr<restorepicture::Kept, RestorePictureDeleter> restorePicture_;
    // The surround outside the sheet with the sheet's blurred shadow, as a
    // pass drew it in device pixels (GraphicViewDrawing.cpp).
    struct KeptSurround;
    struct KeptSurroundDeleter {
        void operator()(KeptSurround* kept) const;
    };
    std::unique_ptr<KeptSurround, KeptSurroundDeleter> keptSurround_;
    // Pictures of single graphics kept between passes (GraphicViewGraphicPictures.cpp);
    // while a pass may draw from them, picturesInPass_ names them.
    friend class graphicpictures::Pictures;
    struct GraphicPicturesDeleter {
        void operator()(graphicpictures::Pictures* pictures) const;
    };
    std::unique_ptr<graphicpictures::Pictures, GraphicPicturesDeleter> graphicPictures_;
    // The zooms drawn ahead (GraphicViewZoomAhead.cpp).
    friend struct zoomahead::State;
    struct ZoomAheadDeleter {
        void operator()(zoomahead::State* state) const;
    };
    std::unique_ptr<zoomahead::State, ZoomAheadDeleter> zoomAhead_;
    zoomahead::State& zoomAhead();
    // A pass ended (laid from a picture drawn ahead or not): the pictures
    // are for the view before it; drawn again once it rests.
    void zoomAheadPassEnded();
    // The window passes' context settings, noted for the pictures drawn ahead.
    void noteZoomAheadLook(draw::Context& context);
    bool lookKnownForAhead() const;
    void drawZoomsAheadStep();
    // Whether the pass over dirty into context can lay a picture drawn
    // ahead; layZoomAhead lays it (the background, the grid beneath and the
    // graphics, as drawBackgroundInRect, drawGrid and drawModel draw them).
    bool zoomAheadFits(const draw::Rect& dirty, draw::Context& context);
    void layZoomAhead(draw::Context& context);
    // Around setPixelsPerPoint: a picture drawn for the zoom is kept for its pass.
    void zoomAheadBegins(double pixelsPerPoint);
    void zoomAheadEnds();
    void dropZoomsAhead();
    // A display of the view put off (a script command running, display
    // deferred): an edit since may not have marked it yet.
    bool displayPendingLater() const;
    // The graphics of a layer drawLayer draws in r (front first) and their
    // drawing bounds as measured; the artboards presentation mode shows alone.
    void layerGraphicsToDraw(const ZDLayer& layer, const draw::Rect& r, const ZDDrawingViewProperties& properties,
                             std::vector<std::shared_ptr<Graphic>>& list, std::vector<draw::Rect>& listBounds,
                             std::vector<Graphic*>& shownArtboards);
    graphicpictures::Pictures* picturesInPass_ = nullptr;
    unsigned long wholeShadowsRequest_ = 0;  // the latest request before a display pass
    // Which part of the canvas a pass of drawModel draws: all of it, what
    // lies below the lowest moving graphic, what does not move above it, the
    // graphics from the lowest moving one to the highest (where they are),
    // or what lies above the highest.
    // A slid drag's pictures are made with two more: the still graphics from
    // the lowest moving one to the highest (on the below picture), and the
    // moving graphics alone.
    enum class MovePass { All, Below, StillAbove, Middle, Above, Between, Moving };
    MovePass movePass_ = MovePass::All;
    // For as long as it lives, the pass drawModel draws (and, for a slid
    // step's pass in order, how far the moving graphics are drawn moved:
    // movingDrawnOffset_); what stood before stands again at its end,
    // however the drawing ends.
    class MovePassScope {
    public:
        MovePassScope(GraphicView& view, MovePass pass, std::optional<draw::Point> movedBy = std::nullopt);
        ~MovePassScope();
        MovePassScope(const MovePassScope&) = delete;
        MovePassScope& operator=(const MovePassScope&) = delete;

    private:
        GraphicView& view_;
        MovePass pass_;
        std::optional<draw::Point> movedBy_;
    };
    // For as long as it lives, a slid step draws moving graphics coming in
    // from beyond the window's edges (drawingComingIn_); what stood before
    // stands again at its end, however the drawing ends.
    class ComingInScope {
    public:
        explicit ComingInScope(GraphicView& view) : view_(view), was_(view.drawingComingIn_) {
            view_.drawingComingIn_ = true;
        }
        ~ComingInScope() { view_.drawingComingIn_ = was_; }
        ComingInScope(const ComingInScope&) = delete;
        ComingInScope& operator=(const ComingInScope&) = delete;

    private:
        GraphicView& view_;
        bool was_;
    };
    std::size_t movePassesFromPictures_ = 0;
    std::size_t movePassesSlid_ = 0;
    std::size_t movePicturesDropped_ = 0;
    bool drawFromMovePictures(const draw::Rect& dirty, draw::Context& context);
    // After an exact pass of a slid drag: the pictures of the moving graphics
    // and their highlights over everywhere (device pixels, where they paint),
    // made first where the view shows them (and the pass draws: needed).
    // movingLater: the moving graphics' picture is drawn only when a slide
    // first lays it (drawMovingPictureHeldBack), their highlights' now.
    void pictureMovingGraphics(const canvasdraw::WindowPass& pass, cairo_region_t* everywhere,
                               const cairo_region_t* needed, const ZDDrawingViewProperties& props,
                               bool movingLater = false);
    void drawMovingPictureHeldBack();
    // Those pictures' pixels within wanted that the pass left to draw, drawn
    // with the graphics moved back by since (the loop's moves since the pass).
    void completeMovingPictures(const cairo_region_t* wanted, draw::Point since);
    // Before a drag of everything in view over a plain background moves
    // anything: the canvas as the window shows it (its kept canvas, front and
    // highlights on top with it) taken as the moving graphics' picture; false
    // when it cannot stand for it.
    bool pictureMovingGraphicsAsShown(const std::shared_ptr<restorepicture::Link>& shownAtPress);
    // Lays the moving graphics' pictures down slid into the pass, when they
    // stand for them; false: they are to be drawn.
    bool slideMovingPictures(const canvasdraw::WindowPass& pass, const cairo_region_t* needed, cairo_t* cr);
    // The pass's share of a layer's graphics (front first): those to draw and
    // those whose shadows beneath the layer to draw. False: none of either.
    bool takeMovePassShare(const ZDLayer& layer, std::vector<std::shared_ptr<Graphic>>& graphics,
                           std::vector<std::shared_ptr<Graphic>>& shadows);
    // Forgets the pictures' pixels (kept: the drag's graphics).
    void dropMovePictures();
    // Forgets the pictures when the notice names a graphic that does not move.
    void noteChangeDuringMove(const fnd::Notification& notification);
    // While a drag holds the notices: redraws where a still graphic changed
    // since the drag's last step, as it was and as it is.
    void redrawStillGraphicsChangedWhileNoticesAreHeld();
    // The decorations drawn over the graphics, and the selection highlights.
    void drawFrontDecorations(const draw::Rect& dirty, draw::Context& context);
    void drawSelectionHighlights(const draw::Rect& dirty, draw::Context& context, const ZDDrawingViewProperties& props);
    // Calls draw with the context moved to where a held key's slide shows
    // the graphics (by less than a pixel), dirty moved alike; as it is else.
    void shownAsSlid(const nudgepicture::Picture* picture, const draw::Rect& dirty, draw::Context& context,
                     const std::function<void(const draw::Rect&)>& draw);
    draw::Rect lastDrawnRect_;
    const Graphic* piecewiseReshape_ = nullptr;  // during a point drag's piecewise steps
    const Graphic* pointDragged_ = nullptr;      // the shape whose points a drag moves
    // The canvas's space on the pixels of the last pass's target, with the
    // zoom and the visible rectangle it was drawn at.
    struct PassPixelGrid {
        draw::PixelGrid grid;
        double pixelsPerPoint = 0;
        draw::Rect visible;
    };
    std::optional<PassPixelGrid> lastPassGrid_;
    double pointDragHighlightThickness_ = -1;     // during a point drag, when known
    std::shared_ptr<fnd::Timer> delayedDisplayTimer_;
    std::vector<fnd::ObserverToken> observers_;
    // The guide and handle colours and the handle size: redrawn on change.
    std::vector<fnd::ObserverToken> appearanceObservers_;
    void observeUndoGroups();
    std::shared_ptr<char> undoLife_ = std::make_shared<char>();  // undo actions outliving the view do nothing
    std::weak_ptr<Graphic> contextMenuGraphic_;
    // Made when the desktop first asks for the elements.
    mutable std::vector<fnd::ObserverToken> accessibilityObservers_;
    mutable std::vector<const Graphic*> accessibilityGraphics_;  // the top-level graphics last reported
};

// The user default that makes Command and the wheel scroll instead of zoom
// (read when the scroll view is made).
inline constexpr const char* DisableScrollWheelZoomingKey = "DisableScrollWheelZooming";

class ZoomScrollView : public kit::ScrollView {
public:
    explicit ZoomScrollView(const draw::Rect& frame);
    ~ZoomScrollView() override;

    // The overlay above the clip view (ZoomScrollView.cpp): made by the
    // first tile, kept over the clip view; scrolling clears its animations,
    // and so does a change of the graphic animation type.
    OverlayView* overlayView() const { return overlay_; }
    void tile() override;
    // A graphic's move animation stopped: the canvas view draws it again.
    void finishedAnimatingGraphic(Graphic& graphic);

    GraphicView* graphicView() const;
    double currentZoom() const;
    // A positive factor, clamped, set on the canvas view; with fit-in-window
    // on and a factor other than the fitting one, the view re-fits.
    void setZoom(double zoom);
    void zoomToFitInWindow();
    bool disableScrolling() const { return disableScrolling_; }
    void setDisableScrolling(bool on) { disableScrolling_ = on; }
    // With Ctrl held the wheel zooms (incrementZoom).
    void scrollWheel(const kit::Event& e) override;
    // Zoom times 2^(delta / 30), rounded to two decimals: 30 scroll lines
    // double or halve the zoom.
    void incrementZoom(double delta);
    // The scroll lines of one wheel notch, and the pixels of one line for
    // touchpads' precise deltas.
    static constexpr double LinesPerWheelNotch = 3.0;
    static constexpr double PixelsPerScrollLine = 10.0;
    void setFrame(const draw::Rect& frame) override;

private:
    bool disableScrolling_ = false;
    bool allowZoom_ = false;  // Command was down when the wheel gesture began
    bool disableScrollWheelZooming_ = false;
    OverlayView* overlay_ = nullptr;  // a subview
    std::vector<fnd::ObserverToken> overlayObservers_;
};
