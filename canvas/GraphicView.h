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
#include "control.subproj/ZDWindowChrome.h"

class AccessibleGraphic;
class DravelViewModel;
class Group;
class ImageReference;
namespace draw {
class Image;
}
class DravelWindowController;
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
class Document;
class Menu;
class MenuItem;
class RulerView;
enum class RulerOrientation;
}
class ZDScale;

extern const float ZDMinZoom;   // 0.05
extern const double ZDMaxZoom;  // 64.0

namespace kit {
class UserInterfaceItem;
}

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
    // Hands the press to the window's current tool.
    void mouseDown(const kit::Event& e) override;
    // The selection tool's gesture: selects the graphic under the press, or nothing.
    void selectAndTrackMouseWithEvent(const kit::Event& e);
    // A press on the rulers' corner: drags the canvas's ruler origin to where
    // the button goes up (a release back in the corner resets a shown origin).
    void cornerViewHandleMouseDown(ZDZoomCornerView& cornerView, const kit::Event& event) override;

    // ---- drag and drop
    // The types the canvas takes from drags and pastes, built once: graphics,
    // styles, colours, file URLs and URLs, the contents of image files, images,
    // and text.
    static const std::vector<std::string>& graphicViewPasteboardTypes();
    // Registers the view for dragged graphicViewPasteboardTypes.
    void registerForDragTypes();

    // What the view does with drags over it; installed at start-up (the
    // pasteboard commands). Without one the view takes no drops.
    class DropHandler {
    public:
        virtual ~DropHandler() = default;
        virtual kit::DragOperation draggingEntered(GraphicView& view, kit::DraggingInfo& info) = 0;
        virtual kit::DragOperation draggingUpdated(GraphicView& view, kit::DraggingInfo& info) = 0;
        virtual void draggingExited(GraphicView& view, kit::DraggingInfo* info) = 0;
        virtual bool performDragOperation(GraphicView& view, kit::DraggingInfo& info) = 0;
        virtual void concludeDragOperation(GraphicView& view, kit::DraggingInfo* info) = 0;
    };
    static void setDropHandler(std::shared_ptr<DropHandler> handler);
    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override;
    kit::DragOperation draggingUpdated(kit::DraggingInfo& info) override;
    void draggingExited(kit::DraggingInfo* info) override;
    bool prepareForDragOperation(kit::DraggingInfo& info) override;
    bool performDragOperation(kit::DraggingInfo& info) override;
    void concludeDragOperation(kit::DraggingInfo* info) override;
    // The graphic a colour, file or link dropped now would go to (none while no drag is over the view).
    const std::shared_ptr<Graphic>& dropTargetGraphic() const { return dropTarget_; }
    void setDropTargetGraphic(std::shared_ptr<Graphic> graphic);

    // ---- dragging out (GraphicViewDragOut.cpp)
    // The data (type, bytes) a drag of the graphics carries; installed at start-up.
    using DragDataWriter = std::function<std::vector<std::pair<std::string, std::string>>(
        GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics)>;
    static void setDragDataWriter(DragDataWriter writer);
    // The half-transparent picture of dragged graphics; installed at start-up.
    using DragImageRenderer = std::function<std::shared_ptr<const draw::Image>(
        GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics)>;
    static DragImageRenderer& dragImageRenderer();
    // Starts dragging the selected graphics with the event that began it (a
    // mouse-down or mouse-dragged event): the mouse tracking calls it when the
    // pointer leaves the window, or on an Option-drag. False when there is
    // nothing to drag. The graphics stay in place; a drop makes copies.
    bool beginDraggingSelection(const kit::Event& event);
    // The graphics of the drag this view started, while it lasts.
    const std::vector<std::shared_ptr<Graphic>>& draggingGraphics() const { return draggingGraphics_; }

    // ---- commands that other folders give the view at start-up
    using Command = std::function<void(GraphicView& view, kit::Object* sender)>;
    // Whether the command can act now (menu and toolbar validation).
    using CommandValidator = std::function<bool(GraphicView& view, const kit::UserInterfaceItem& item)>;
    static void registerCommand(const char* selector, Command command, CommandValidator validator = {});

    // ---- paste, copy and duplicate state (kept for the pasteboard commands)
    struct PasteState {
        long pasteboardChangeCount = -1;         // of the pasteboard at the last copy or paste
        draw::Point lastPasteLocation;           // origin of the last pasted or copied graphics
        const ZDLayer* layerOfLastCopy = nullptr; // compared only, never followed
        long pasteCascadeNumber = 0;             // pastes of the current contents (1 right after a copy)
        draw::Point pasteCascadeDelta;
        bool maybeUseLastMouseClickForPaste = false;
        draw::Point lastMouseClickLocation;
        bool pasteImagesAsAliases = false;
        draw::Point duplicateCascadeDelta;
        unsigned long duplicateChangeCount = 0;  // Duplicates in the current row
        bool doNotResetDuplicateCounter = false;
    };
    PasteState& pasteState() { return pasteState_; }
    // A new row of Duplicates: one grid spacing down and right.
    void resetDuplicateCascade();
    // Where a paste may centre next (a click on the canvas or for its context menu).
    void saveMouseClickPoint(draw::Point point);

    const kit::ActionTable& actionTable() const override;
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
    DravelWindowController* dravelWindowController() const;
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
    // Clamps to ZDMinZoom .. ZDMaxZoom, stores it in the view model and re-lays the view out.
    void setZoom(double factor);
    double zoomLevelToFit() const;
    double zoomLevelToFitOnCanvasGraphics() const;
    // The canvas rectangle the view draws (canvas coordinates).
    draw::Rect drawingBounds() const { return drawingBounds_; }
    draw::Rect canvasDrawingRectWithoutInfiniteCanvasPadding() const { return drawingBounds_; }
    // Recomputes the drawn area from the canvas and re-lays the view out.
    void checkCanvasSize();
    void updateForResize();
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
    // Whether the view shows graphics of the canvas: its own, or a home
    // canvas of one of its shared layers.
    bool showsGraphicsOfModel(const void* model) const;
    // While a script command runs, every redisplay request restarts a 0.1 s
    // one-shot timer and is dropped; when the timer fires the whole view is
    // redrawn once. Answers whether the request was taken that way.
    bool shouldDisplayLater();
    static constexpr double kDelayedDisplayInterval = 0.1;
    bool defersDisplay() const { return defersDisplay_; }
    void setDefersDisplay(bool on);

    // ---- presentation, editing, rulers
    // Owned.
    // The horizontal ruler takes the view into its accessory area on the next
    // updateRulers; a null view is ignored.
    void setRulerAccessoryView(std::unique_ptr<kit::View> view) {
        if (!view) return;
        rulerAccessory_ = view.get();
        rulerAccessoryView_ = std::move(view);
    }
    kit::View* rulerAccessoryView() const { return rulerAccessory_; }
    // The graphic whose text is being edited, or none.
    Graphic* editingGraphic() const;
    // The open text editor (its delegate is the edited text area), or none.
    GraphTextView* editorView() const { return editor_; }
    // Opens the text area for editing in this view: ends any other editing,
    // places an editor over the graphic and makes it the window's first
    // responder. None when the text has no graphic.
    GraphTextView* startEditingText(TextArea* text);
    // Ends text editing; nothing when nothing is being edited.
    void endEditing();
    // Opens the text for editing with all of it selected.
    GraphTextView* editTextArea(TextArea* text);
    // Edits the first editable text of the selection (Return on the canvas);
    // nothing in a read-only document or in presentation mode.
    void selectCurrentText();
    // Return and Enter edit the selection's text; other keys go on up.
    void keyDown(const kit::Event& e) override;
    // Redraws the open editor when the edited graphic is a solid graphic.
    void updateEditorView();
    std::vector<TextArea*> selectedEditableGraphics() const;
    // Ends editing of the graphic's text when it is edited in view; nothing
    // for a graphic without text or one edited elsewhere.
    static void endEditingInView(Graphic& graphic, GraphicView& view);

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
    // Scrolls the selected graphics into view.
    void scrollSelectionToVisible(kit::Object* sender);
    // Insert menu: the sender's text tag (a TextTagDefinition as the menu
    // item's represented object) becomes the text of a new text graphic,
    // placed above and left of the middle of the visible area and selected.
    void insertTextTag(kit::Object* sender);
    // Asks the application that made each selected image with live-link
    // data to edit it, the last selected first.
    void editLinkBack(kit::Object* sender);

    // ---- live links
    // Whether the graphic's image carries live-link data.
    static bool hasLinkBack(const Graphic& graphic);
    // How the document of a canvas is asked to edit one of its images in the
    // application that made it; installed by the application. document: the
    // window's document (may be null); the answer: whether an edit started.
    using LinkBackEditor =
        std::function<bool(kit::Document* document, ZDModel& canvas, const std::shared_ptr<ImageReference>& reference)>;
    static void setLinkBackEditor(LinkBackEditor editor);
    // The text graphic an inserted text tag is written into (a copy is
    // made each time); the tool set installs its text tool's prototype.
    using TextPrototypeSource = std::function<std::shared_ptr<Graphic>(GraphicView& view)>;
    static void setTextPrototypeSource(TextPrototypeSource source);
    std::shared_ptr<Graphic> textToolPrototype();

    // The steps of zoomIn / zoomOut (the canvas area's zoom values).
    void setZoomSteps(std::vector<double> steps) { zoomSteps_ = std::move(steps); }
    const std::vector<double>& zoomSteps() const { return zoomSteps_; }

    // ---- drawing (one pass of drawRect, back to front: the surround and the
    // sheet, the grid behind, the layers with artboard layers above the
    // others, the grid in front, the rubber band, guides, the ruler origin,
    // the dimming around an open group, the canvas border, then the
    // selection highlights and handles)
    double pixelsPerPoint() const override;
    ZDDrawingViewProperties drawingProperties() const override;
    bool shouldDrawSelectionHighlights() const override;
    void drawBackgroundInRect(const draw::Rect& r, draw::Context& context);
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
    // ---- badges (view coordinates; a constant size on screen)
    static draw::Point linkDrawingCenter(const Graphic& graphic);
    draw::Rect linkDrawingBoundsInView(const Graphic& graphic) const;
    draw::Rect noteIndicatorBoundsInView(const Graphic& graphic) const;
    bool areLinksVisible() const override;
    bool areNotesVisible() const;
    // The graphic's own bounds with its shown badges.
    draw::Rect rawInvalidationRectForGraphic(const Graphic& graphic) const override;
    // Action badges where links are shown (else the target's when its mode
    // asks for it) and note badges, over the graphics meeting r.
    void drawActionBadges(const draw::Rect& r, draw::Context& context);
    // The colour of manual guides.
    static draw::Color guidesColor();
    // The rotated outline of a group (its bounds turned about their centre).
    static draw::BezierPath groupOutlinePath(const Graphic& group);

    // ---- accessibility
    // One new element per top-level graphic of the shown canvas, front first.
    std::vector<AccessibleGraphic> accessibilityChildren() const;
    std::vector<AccessibleGraphic> accessibleGraphicsForGraphics(
        const std::vector<std::shared_ptr<Graphic>>& graphics) const;
    // The element of the graphic under a screen point; none for the view itself.
    std::optional<AccessibleGraphic> accessibilityHitTest(draw::Point screenPoint) const;
    // The element of the only selected graphic; none otherwise.
    std::optional<AccessibleGraphic> accessibilityFocusedUIElement() const;
    std::vector<kit::AccessibilityElementRef> accessibilityChildElements() const override;
    kit::AccessibilityElementRef accessibilityHitTestElement(draw::Point screenPoint) const override;
    kit::AccessibilityElementRef accessibilityFocusedElement() const override;

private:
    const kit::ActionTable& classActionTable() const;
    PasteState pasteState_;
    std::shared_ptr<Graphic> dropTarget_;
    std::vector<std::shared_ptr<Graphic>> draggingGraphics_;
    std::shared_ptr<const draw::Image> dragImageForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    void observeForAccessibility() const;
    void drawLinkBadge(const Graphic& graphic, draw::Context& context) const;
    void drawNoteBadge(const Graphic& graphic, draw::Context& context) const;
    void drawCrossHair(draw::Point p, const draw::Rect& r, draw::Context& context, const draw::Color& color) const;
    // Menu and toolbar rules of the commands in GraphicViewTextTags.cpp and
    // GraphicViewLinkBack.cpp; null when the action is not theirs.
    std::optional<bool> validateTextTagItem(const kit::UserInterfaceItem& item) const;
    std::optional<bool> validateLinkBackItem(const kit::UserInterfaceItem& item, kit::MenuItem* menuItem) const;
    std::optional<bool> validateDisplayToggle(const kit::UserInterfaceItem& item, kit::MenuItem* menuItem) const;
    void observeViewModel();
    void relayout(const draw::Rect* keepVisible);
    // Installs the application's rulers in the scroll view before first use.
    void makeRulers(kit::ScrollView& scrollView);
    // The rulers' units and origin from the shown canvas.
    void updateRulerUnits();

    GraphTextView* editor_ = nullptr;  // a subview while text is edited
    DravelViewModel* viewModel_ = nullptr;
    ZDModel* model_ = nullptr;
    double zoom_ = 1.0;
    draw::Rect drawingBounds_{0, 0, 612, 792};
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
    kit::View* rulerAccessory_ = nullptr;
    std::vector<double> zoomSteps_;
    std::size_t graphicsDrawn_ = 0;
    std::size_t drawingPasses_ = 0;
    draw::Rect lastDrawnRect_;
    std::shared_ptr<fnd::Timer> delayedDisplayTimer_;
    std::vector<fnd::ObserverToken> observers_;
    // Made when the desktop first asks for the elements.
    mutable std::vector<fnd::ObserverToken> accessibilityObservers_;
    mutable std::vector<const Graphic*> accessibilityGraphics_;  // the top-level graphics last reported
};

class ZoomScrollView : public kit::ScrollView {
public:
    explicit ZoomScrollView(const draw::Rect& frame);

    GraphicView* graphicView() const;
    double currentZoom() const;
    // A positive factor, clamped, set on the canvas view; with fit-in-window
    // on and a factor other than the fitting one, the view re-fits.
    void setZoom(double zoom);
    void zoomToFitInWindow();
    bool disableScrolling() const { return disableScrolling_; }
    void setDisableScrolling(bool on) { disableScrolling_ = on; }
    // With Ctrl held the wheel zooms in and out through the zoom list.
    void scrollWheel(const kit::Event& e) override;
    void setFrame(const draw::Rect& frame) override;

private:
    bool disableScrolling_ = false;
    double wheelZoom_ = 0;  // wheel notches not yet turned into zoom steps
};
