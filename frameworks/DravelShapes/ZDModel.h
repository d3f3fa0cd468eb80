#pragma once
// ZDModel: one canvas of a document.
//
// A canvas has its own layers and may show shared layers (ZDLayerClone, each
// the appearance of a master canvas of the portfolio); `combinedLayers` is
// both in order, index 0 first (frontmost). `graphics` is the list of the
// graphics of its own layers, front first, each layer owning a contiguous
// range of it. Master canvases are ZDModels too (in the portfolio's
// masterModels); `dependentModels` of a master are the canvases showing it.
//
// Every change takes an undo manager (null records nothing) and posts its
// notification on the default notification centre with the canvas as object
// (ModelDidChangeNotification, StructuralChangeNotification,
// LayerDidChangeInModelNotification, ModelDidAddLayerCloneNotification,
// ModelRemovedGraphicsNotification, GraphicsInvalidationNotification); the
// portfolio's notification switch and change accumulation apply.
//
// Canvases and layers are made with std::make_shared: the undo steps they
// register keep them alive through shared_from_this.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "DravelShapes/ZDLayer.h"
#include "draw/Color.h"
#include "draw/Geometry.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

class Graphic;
class ZDGuideList;
class ZDManualGuide;
class ZDPositionGuide;
class ZDPortfolio;
class ZDScale;
class ZDSpatialIndex;
class DuplicationContext;
class PropertyListExportContext;
class PropertyListImportContext;

namespace fnd {
class UndoManager;
}

// Where a walk of a canvas's graphics list made in parts stands: the layer
// (of the combined layers) and the graphic within it.
struct ZDGraphicsListPlace {
    std::size_t layer = 0;
    std::size_t graphic = 0;
};

// Grid settings of a canvas (a value).
struct GridInfo {
    bool showsGrid = false;
    double gridSpacing = 18;       // canvas points between minor lines
    int majorGridSpacing = 4;      // minor steps between major lines (0: none)
    bool snapsToGrid = false;
    bool gridAbove = false;        // draw the grid above the graphics
    draw::Color gridColor = draw::Color::calibratedRGB(0.5, 0.5, 1.0, 0.25);
    draw::Color majorGridColor = draw::Color::calibratedRGB(0.5, 0.5, 1.0, 0.5);
    // The grid is printed with the canvas (only while it is shown).
    bool printsGrid = false;
    // Every majorGridSpacing-th line is drawn in the major colour.
    bool drawMajorGrid = true;

    static draw::Color defaultGridColor() { return GridInfo().gridColor; }
    static draw::Color defaultMajorGridColor() { return GridInfo().majorGridColor; }
    bool operator==(const GridInfo& o) const;
    fnd::Value propertyListRepresentation() const;
    static GridInfo fromPropertyList(const fnd::Value& plist);
};

// Automatic layout settings of a canvas (a value): the engine, its options,
// the per-graphic ranks and line lengths (layout/LayoutInfo.cpp; undoable
// setters in layout/LayoutSettings.h).
struct LayoutInfo {
    std::string engine = "dot";
    unsigned flags = 0;
    // Further options of the engine, as the layout code keeps them.
    fnd::Value options;
    // The canvas's outline style is applied by itself as the diagram changes.
    bool autoStyle = false;
    // Automatic layout (the canvas is laid out again as it changes): 0 off,
    // 2 on; setting any other non-zero value turns it on. Kept as the
    // automatic bit (1) of the flags.
    enum : int { AutoLayoutOff = 0, AutoLayoutOn = 2 };
    int autoLayout() const { return (flags & 1u) ? AutoLayoutOn : AutoLayoutOff; }
    void setAutoLayout(int value) { flags = value != 0 ? (flags | 1u) : (flags & ~1u); }
    bool isAutomatic() const { return (flags & 1u) != 0; }
    // 1: only the connected graphics are laid out; any other value: all of them.
    int layoutTarget = 0;
    // 0 left to right, 1 top to bottom, 2 right to left, 3 bottom to top.
    int hierarchicalOrientation = 1;
    // 1: hierarchical: related graphics are placed along the orientation
    // (a new child after its parent, siblings across), as dot lays them out;
    // other values place them by where they already are. The engines keep
    // their own nature either way (imports set 1 whatever the engine).
    int layoutType = 0;
    // Spacings in inches.
    double dotRankSep = 0.5;
    double dotNodeSep = 0.25;
    double neatoLineLength = 1.0;  // lineLengthConstant
    double neatoSeparation = 0;
    // neato, twopi: the graphics may overlap (no overlap removal).
    bool neatoOverlap = false;
    double circoMinDist = 1.0;
    double twoPiRankSep = 1.0;
    // twopi's room kept around each graphic when overlaps are removed, as neatoSeparation.
    double twopiSeparation = 0;
    bool twopiOverlap = false;
    // A layout was asked for by the user (cleared when it is applied).
    bool layoutNow = false;
    // The canvas has had its first layout since it was opened or made.
    bool didFirstLayoutPass = false;
    // Ranks by graphic identifier: -3 any, -2 minimum, -1 maximum, others a shared rank.
    std::map<long, int> ranks;
    // Line lengths in inches by line identifier (none: lineLengthConstant).
    std::map<long, double> lineLengths;

    static constexpr int AnyRank = -3;
    static constexpr int MinRank = -2;
    static constexpr int MaxRank = -1;

    const std::string& layoutEngine() const { return engine; }
    bool willAutolayout() const { return isAutomatic(); }
    // Top to bottom or bottom to top.
    bool isVertical() const { return hierarchicalOrientation == 1 || hierarchicalOrientation == 3; }
    double lineLengthConstant() const { return neatoLineLength; }
    int rankForGraphicID(long uid) const;
    std::optional<double> lineLengthForLineID(long uid) const;

    bool operator==(const LayoutInfo& o) const;
    fnd::Value propertyListRepresentation() const;
    static LayoutInfo fromPropertyList(const fnd::Value& plist);
};

// Options of addGraphicsInRect: 1 the graphics met by the rectangle,
// 33 (1 + 32) only the graphics it encloses.
enum : int { ZDRectOptionIntersecting = 1, ZDRectOptionEnclosed = 32 };

// Autosizing bits: the canvas grows in these directions.
enum : int { ZDAutosizeUp = 1, ZDAutosizeRight = 2, ZDAutosizeDown = 4, ZDAutosizeLeft = 8 };

class ZDModel : public std::enable_shared_from_this<ZDModel> {
    // Canvases are made only by create() and makeModel(): every canvas is
    // owned by a shared_ptr, so its undo actions can keep it alive.
    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };

public:
    explicit ZDModel(ConstructionKey);
    ~ZDModel();
    // An empty canvas (no layers).
    static std::shared_ptr<ZDModel> create();
    ZDModel(const ZDModel&) = delete;
    ZDModel& operator=(const ZDModel&) = delete;

    // A canvas with one empty layer named "Layer 1".
    static std::shared_ptr<ZDModel> makeModel();

    ZDPortfolio* portfolio() const { return portfolio_; }
    void setPortfolio(ZDPortfolio* portfolio) { portfolio_ = portfolio; }
    // The document's undo manager (through the portfolio).
    fnd::UndoManager* undoManager() const;

    const std::string& sheetTitle() const { return sheetTitle_; }
    void setSheetTitle(const std::string& title, fnd::UndoManager* undoManager);
    // Identifier of the canvas within its document (masters are referred to by it).
    long uniqueID() const { return uniqueID_; }
    void setUniqueID(long uid) { uniqueID_ = uid; }
    bool isMasterModel() const;
    // The canvases showing this master canvas.
    std::vector<ZDModel*> dependentModels() const;

    // ---- layers ----------------------------------------------------------------------
    std::vector<std::shared_ptr<ZDLayer>> layers() const;
    const std::vector<std::shared_ptr<ZDLayer>>& combinedLayers() const { return combined_; }
    std::vector<std::shared_ptr<ZDLayer>> artboardLayers() const;
    std::vector<std::shared_ptr<ZDLayerClone>> sharedLayers() const;
    long indexOfLayer(const ZDLayer* layer) const;  // combined index, -1 when absent
    ZDLayer* activeLayer() const;
    void setActiveLayer(ZDLayer* layer);

    // Undoable layer operations (StructuralChangeNotification).
    std::shared_ptr<ZDLayer> addLayerAtCombinedIndex(std::size_t index, fnd::UndoManager* undoManager);
    void insertLayer(const std::shared_ptr<ZDLayer>& layer, std::size_t combinedIndex, fnd::UndoManager* undoManager);
    void removeLayer(ZDLayer* layer, fnd::UndoManager* undoManager);
    // A copy of the layer and its graphics in front of it; a shared layer
    // shows the same master once more.
    std::shared_ptr<ZDLayer> duplicateLayer(ZDLayer* layer, fnd::UndoManager* undoManager);
    void moveLayer(ZDLayer* layer, std::size_t toCombinedIndex, fnd::UndoManager* undoManager);
    // Puts the graphics of an own layer in front of those of the own layer
    // behind it and removes the layer. False when there is none behind.
    bool mergeLayerDown(ZDLayer* layer, fnd::UndoManager* undoManager);
    // Turns an own layer into a shared one: a new master canvas (titled with
    // the layer's name) takes the layer's graphics and the layer is replaced
    // by its clone.
    std::shared_ptr<ZDLayerClone> convertLayerToShared(ZDLayer* layer, fnd::UndoManager* undoManager);
    // The reverse, for this canvas only: the shared layer is replaced at its
    // place by an own layer with its name and flags holding copies of the
    // master's graphics. Other canvases keep showing the master; a master
    // that no canvas shows any more leaves the portfolio. One undo step.
    std::shared_ptr<ZDLayer> convertSharedLayerToOwn(ZDLayer* layer, fnd::UndoManager* undoManager);
    void convertLayerToArtboard(ZDLayer* layer, bool artboard, fnd::UndoManager* undoManager);
    // Shows a master canvas of the portfolio as a shared layer at the combined index.
    std::shared_ptr<ZDLayerClone> addMasterModel(const std::shared_ptr<ZDModel>& master, std::size_t combinedIndex,
                                                 fnd::UndoManager* undoManager);
    // base, or base followed by a number, so no other layer has the name
    // (forLayer itself is not counted).
    std::string uniqueName(const std::string& base, const ZDLayer* forLayer) const;

    // ---- graphics ----------------------------------------------------------------------
    // The graphics of the own layers, front first.
    const std::vector<std::shared_ptr<Graphic>>& graphics() const;
    // With the members of groups (each group followed by its members, depth first).
    std::vector<Graphic*> allGraphics() const;
    // The graphic of this canvas (own layers at any depth, or the canvas
    // background) with a unique identifier; null when there is none.
    Graphic* getGraphicForUniqueID(long uniqueID) const;
    // Graphics of visible layers, front first; with includeMasters those of
    // visible shared layers too (in combined order).
    std::vector<std::shared_ptr<Graphic>> visibleGraphics(bool includeMasters) const;
    // Adds the graphics of visible layers met (1) or enclosed (33) by rect.
    void addGraphicsInRect(const draw::Rect& rect, int options, std::set<Graphic*>& set) const;
    // The frontmost graphic of a visible layer hit at point within padding
    // (a group answers itself), null when none; locked layers and shared
    // layers count only when asked for.
    std::shared_ptr<Graphic> graphicAtPoint(draw::Point point, double padding, bool clickThrough, bool includeLocked,
                                            bool includeMasters) const;
    // Graphics of visible layers whose drawing bounds meet rect, front first;
    // with includeMasters those of visible shared layers too (in combined order).
    std::vector<std::shared_ptr<Graphic>> visibleGraphicsInRect(const draw::Rect& rect, bool includeMasters) const;
    // Where the graphics of the own layers lie (ZDSpatialIndex.h).
    ZDSpatialIndex& spatialIndex() const;
    // Drops the index whole (after the graphics changed unheard, as in a read).
    void invalidateSpatialIndex();
    draw::Rect boundsForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) const;
    static draw::Rect integralDrawingBoundsForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    // Without includeHidden the graphics of hidden layers count for nothing
    // (graphics on no layer always count).
    static draw::Rect integralDrawingBoundsForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                       bool includeHidden);
    // The union of the graphics' drawing bounds, with or without their
    // shadows, made integral when asked; the zero rectangle for none.
    static draw::Rect drawingBoundsForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                               bool includeHidden, bool withShadow, bool makeIntegral);

    void addGraphic(const std::shared_ptr<Graphic>& graphic, std::size_t toLayerIndex, fnd::UndoManager* undoManager);
    // On the active layer (the first own layer when there is none), at its front.
    void addGraphic(const std::shared_ptr<Graphic>& graphic, fnd::UndoManager* undoManager);
    void removeGraphics(const std::vector<Graphic*>& graphics, fnd::UndoManager* undoManager);
    // Moves a top-level graphic in front of the graphic at toIndex of the
    // canvas's list, counted before the graphic leaves its place (past the
    // layer's range: its back), on `layer`: its own or another own layer of
    // the canvas. One undoable change.
    void moveGraphic(Graphic& graphic, std::size_t toIndex, ZDLayer* layer, fnd::UndoManager* undoManager);
    // Runs block on each graphic as one undoable manipulation whose notices
    // are reported once.
    void performMultiGraphicManipulationOnBaseGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                       const std::function<void(Graphic& graphic)>& block,
                                                       fnd::UndoManager* undoManager);
    // Moves graphics (front first order kept) to the front of another own layer.
    void moveGraphicsToLayer(const std::vector<Graphic*>& graphics, ZDLayer* layer, fnd::UndoManager* undoManager);

    // ---- canvas background and size ---------------------------------------------------------
    const std::shared_ptr<Graphic>& canvasBackgroundGraphic() const { return background_; }
    void setCanvasBackgroundGraphic(std::shared_ptr<Graphic> graphic, fnd::UndoManager* undoManager);
    // A new background graphic for this canvas (not set): a rectangle over
    // the finite canvas filled with the canvas's colour (white without one),
    // no stroke, no shadow. A background that covers the finite canvas
    // follows it when the canvas's size or origin changes.
    std::shared_ptr<Graphic> makeCanvasBackgroundGraphic() const;
    const std::optional<draw::Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<draw::Color> color, fnd::UndoManager* undoManager);

    draw::Size pageSize() const { return pageSize_; }
    void setPageSize(draw::Size size, fnd::UndoManager* undoManager);
    int horizontalPages() const { return hPages_; }
    int verticalPages() const { return vPages_; }
    void setHorizontalPages(int across, int down, fnd::UndoManager* undoManager);
    bool canvasSizeIsMeasuredInPages() const { return inPages_; }
    void setCanvasSizeIsMeasuredInPages(bool on, fnd::UndoManager* undoManager);
    // Size in points (used when not measured in pages).
    void setCanvasSize(draw::Size size, fnd::UndoManager* undoManager);
    draw::Rect finiteCanvasRect() const;
    // Origin and extent together (whole pages when measured in pages), as
    // the automatic adjustments change them; undone in one step.
    void setFiniteCanvasRect(const draw::Rect& rect, fnd::UndoManager* undoManager);
    int autosizingBehavior() const { return autosizing_; }
    void setAutosizingBehavior(int bits, fnd::UndoManager* undoManager);
    // 0 fixed size, 1 grows with the graphics, 2 unbounded.
    int canvasSizingMode() const { return sizingMode_; }
    void setCanvasSizingMode(int mode, fnd::UndoManager* undoManager);
    int autosizingMargin() const { return autosizingMargin_; }
    void setAutosizingMargin(int margin, fnd::UndoManager* undoManager);
    bool printCanvasOnOnePage() const { return printOnOnePage_; }
    void setPrintCanvasOnOnePage(bool on, fnd::UndoManager* undoManager);
    int pageOrientation() const { return orientation_; }
    void setPageOrientation(int orientation, fnd::UndoManager* undoManager);
    // The area to draw or print: the finite canvas together with the drawing
    // bounds of all graphics; with paginate also the whole pages of pageSize
    // the graphics' frames reach (a shadow or stroke past a page edge adds
    // only its own reach).
    draw::Rect drawingRectWithPageSize(draw::Size pageSize, bool paginate) const;
    // integralDrawingBoundsForGraphics(graphics()), kept until the next change.
    draw::Rect integralDrawingBoundsOfGraphics() const;
    // Fits the canvas (in the directions of the autosizing bits, by whole
    // pages when measured in pages) to the graphics and, unbounded, viewRect.
    // Not undoable: the size follows the content. Answers whether it changed.
    bool updateGeometryForViewRect(const draw::Rect& viewRect);
    // Fits the page count (or, not measured in pages, the size) to the
    // graphics' frames in the autosizing directions, out and back in, at
    // least one page. Without autosizing directions the canvas only grows,
    // right and down, to hold them. Answers whether it changed.
    bool autoAdjustPageCount();
    // Not measured in pages: as autoAdjustPageCount, and with preferRatio the
    // canvas also grows in an autosizing direction until its sides have the
    // viewport's ratio (a fitted canvas then fills the window).
    bool autoAdjustPageCount(draw::Size viewport, bool preferRatio);
    // The empty space an unbounded canvas shows around its drawing, as a
    // fraction of the viewport; 0 on a canvas that is not unbounded.
    double visibleVoidAsAPercentageOfViewportSize() const { return sizingMode_ == 2 ? visibleVoid_ : 0; }
    // Kept between 0 and 10; not undoable.
    void setVisibleVoidAsAPercentageOfViewportSize(double fraction);
    // The same as one undoable change (ZDModelCanvasSettings.cpp).
    void setVisibleVoidAsAPercentageOfViewportSize(double fraction, fnd::UndoManager* undoManager);
    // The basis of the zoom: 0 a zoom of 1 shows one canvas point per screen
    // point, 1 it shows the canvas at its size on paper.
    int zoomWYSIWYG() const { return zoomWYSIWYG_; }
    void setZoomWYSIWYG(int basis, fnd::UndoManager* undoManager);
    // The size, paper or orientation changed: the views and the document's
    // pagination are told (ModelPrintInfoDidChangeNotification, then a model change).
    void printInfoChanged();
    // "1 page", "3 pages" (localized).
    static std::string pageCountString(long count);

    // ---- grid, ruler, layout ------------------------------------------------------------------
    const GridInfo& gridInfo() const { return grid_; }
    void setGridInfo(const GridInfo& grid, fnd::UndoManager* undoManager);
    // The point on the grid nearest p when the canvas snaps to the grid, else p.
    draw::Point gridPoint(draw::Point p) const;
    draw::Point rulerOrigin() const { return rulerOrigin_; }
    void setRulerOrigin(draw::Point origin, fnd::UndoManager* undoManager);
    const LayoutInfo& layoutInfo() const { return layout_; }
    void setLayoutInfo(const LayoutInfo& info, fnd::UndoManager* undoManager);
    // Turns automatic styling of the layout settings on or off (undoable).
    void setAutoStyle(bool on, fnd::UndoManager* undoManager);
    // Whether the canvas has had its first automatic layout since it was
    // opened or made (its layout settings' didFirstLayoutPass). Not document
    // content: set without undo and without a notice.
    bool hasHadFirstLayoutPass() const { return layout_.didFirstLayoutPass; }
    void setHasHadFirstLayoutPass(bool on) { layout_.didFirstLayoutPass = on; }
    // Set for a short while after the canvas's first automatic layout was
    // undone or redone: the changes that brings must not start another.
    bool isUndoingFirstLayoutPass() const { return undoingFirstLayoutPass_; }
    void setIsUndoingFirstLayoutPass(bool on) { undoingFirstLayoutPass_ = on; }
    const std::string& outlineStyleURL() const { return outlineStyleURL_; }
    void setOutlineStyleURL(const std::string& url, fnd::UndoManager* undoManager);
    // The title of the outline style's template, kept for files whose template moved.
    const std::string& outlineStyleName() const { return outlineStyleName_; }
    void setOutlineStyleName(const std::string& name, fnd::UndoManager* undoManager);
    const fnd::Value& userData() const { return userData_; }
    void setUserData(fnd::Value data, fnd::UndoManager* undoManager);

    // ---- arrangement settings (ZDModelArrangement.cpp) --------------------------------------
    // The gaps (points) the spacing commands leave between graphics stacked
    // in a column and placed in a row, and the alignments the make-same-size
    // commands keep (column: 0 left, 1 centre, 2 right; row: 0 top, 1 middle,
    // 2 bottom). Undoable.
    double spaceBetweenObjectsInColumn() const { return columnSpacing_; }
    double spaceBetweenObjectsInRow() const { return rowSpacing_; }
    void setSpaceBetweenObjectsInColumn(double points, fnd::UndoManager* undoManager);
    void setSpaceBetweenObjectsInRow(double points, fnd::UndoManager* undoManager);
    int columnAlignment() const { return columnAlignment_; }
    int rowAlignment() const { return rowAlignment_; }
    void setColumnAlignment(int alignment, fnd::UndoManager* undoManager);
    void setRowAlignment(int alignment, fnd::UndoManager* undoManager);

    // ---- guides and scale ---------------------------------------------------------------------
    // The canvas's manual guides; every change of the list posts ModelDidChangeNotification.
    const std::shared_ptr<ZDGuideList>& guideList() const { return guides_; }
    const std::vector<std::shared_ptr<ZDManualGuide>>& horizontalGuides() const;
    const std::vector<std::shared_ptr<ZDManualGuide>>& verticalGuides() const;
    void addHorizontalGuide(std::shared_ptr<ZDManualGuide> guide, fnd::UndoManager* undoManager);
    void addVerticalGuide(std::shared_ptr<ZDManualGuide> guide, fnd::UndoManager* undoManager);
    void removeHorizontalGuide(const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* undoManager);
    void removeVerticalGuide(const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* undoManager);
    // The manual guide nearest the position within closerThan (null when none),
    // its delta the offset that lands on it. The canvas's edges and middle
    // (of finiteCanvasRect) count as guides where the flags say so.
    std::shared_ptr<ZDPositionGuide> verticalGuideNearPosition(double x, const std::optional<draw::Rect>& proposedFrame,
                                                               double closerThan, bool canvasLeft, bool canvasMiddle,
                                                               bool canvasRight) const;
    std::shared_ptr<ZDPositionGuide> horizontalGuideNearPosition(double y, const std::optional<draw::Rect>& proposedFrame,
                                                                 double closerThan, bool canvasTop, bool canvasMiddle,
                                                                 bool canvasBottom) const;
    // With includeAlignments all three canvas alignments count.
    std::shared_ptr<ZDPositionGuide> verticalGuideNearPosition(double x, const std::optional<draw::Rect>& proposedFrame,
                                                               double closerThan, bool includeAlignments) const;
    std::shared_ptr<ZDPositionGuide> horizontalGuideNearPosition(double y, const std::optional<draw::Rect>& proposedFrame,
                                                                 double closerThan, bool includeAlignments) const;
    // The drawing scale and units of the canvas (never null); its own changes
    // take their undo manager and post UnitChangeNotification.
    const std::shared_ptr<ZDScale>& displayScale() const { return displayScale_; }

    // ---- archiving --------------------------------------------------------------------------------
    // The canvas dictionary (FORMAT.md, "Documents"). Images met are
    // registered with the context.
    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const;
    // The same without the graphics: "GraphicsList" is an empty stand-in,
    // and images the graphics (and the background) use are registered ahead,
    // in the order the whole dictionary would meet them.
    fnd::Value propertyListRepresentationWithoutGraphics(PropertyListExportContext* context) const;
    // The entries of "GraphicsList", one at a time, as the whole dictionary
    // holds them; stops when element answers false. The layers are
    // registered with the context again first.
    bool graphicsPropertyLists(PropertyListExportContext* context,
                               const std::function<bool(const fnd::Value&)>& element) const;
    // The same from a place in the list on, for a walk made in parts: when
    // element answers false, at is left on the entry after the one it was
    // given, and a later call with it goes on from there (the canvas must not
    // change in between). Answers whether the list was handed to its end.
    bool graphicsPropertyLists(PropertyListExportContext* context, ZDGraphicsListPlace& at,
                               const std::function<bool(const fnd::Value&)>& element) const;
    // Loads a canvas dictionary into this (empty) canvas: layers, shared
    // layers (resolved through the portfolio's masters by identifier), graphics
    // and their fix-ups. With merging the read layers and graphics are added
    // to what the canvas has. A damaged entry is skipped and noted in the
    // context's errors; a dictionary that is no canvas answers an error.
    fnd::Status loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context, bool merging);
    // A copy of the canvas (own layers, graphics, settings; shared layers show
    // the same masters), not yet in a portfolio.
    std::shared_ptr<ZDModel> duplicate(DuplicationContext* context = nullptr) const;

    // Keys of the canvas dictionary.
    static constexpr const char* UniqueIDKey = "UniqueID";
    static constexpr const char* GraphicsListKey = "GraphicsList";

    // ---- notices (used by the layers and the portfolio) -----------------------------------------
    void postModelChange();
    void postModelChangeNotification() { postModelChange(); }
    void postStructuralChange();
    // Records, in the open undo group, that the active layer goes from `from`
    // to `to`: undo makes `from` active again and redo `to`. Either may be
    // out of the layer list when its step runs (it comes back in the same step).
    void registerActiveLayerChange(const std::shared_ptr<ZDLayer>& from, const std::shared_ptr<ZDLayer>& to,
                                   fnd::UndoManager* undoManager);
    void postLayerChange(ZDLayer* layer);
    void noteGraphicChanged(Graphic& graphic, const draw::Rect& oldDrawingBounds, int changeCode = 0);
    void noteGraphicsAdded(const std::vector<Graphic*>& graphics);
    void noteGraphicsRemoved(const std::vector<Graphic*>& graphics, const std::vector<draw::Rect>& bounds);
    void invalidateGraphicsCache() {
        // The index's waiting graphics go in while the originals they name
        // are on the canvas.
        if (indexHasWaitingGraphics_) addIndexWaitingGraphics();
        noteListChange();
        graphicsCacheValid_ = false;
        uniqueIDIndexValid_ = false;
        ++structureGeneration_;
    }
    // Counts every change of a graphic on a canvas, of a layer or of a
    // canvas's lists or settings, in every document (any thread): what is
    // worked out from a canvas for one count holds until it moves.
    static unsigned long changeStamp();
    static void noteChange();
    // Counts the same changes but for a graphic moved whole (its size,
    // rotation, flips, style and text as they were): what depends on the
    // graphics but not on where they stand holds until this count moves.
    static unsigned long changeStampBesidesMoves();
    static void noteMove();
    // Counts the same changes but for moves and the changes of the canvases'
    // lists of graphics (graphics added, taken out, put in another order or
    // into groups): what a graphic measures of itself alone holds until
    // this count or the graphic's own drawing count moves.
    static unsigned long changeStampBesidesMovesAndLists();
    static void noteListChange();
    // Counts the changes of the list of graphics (for the spatial index).
    unsigned long structureGeneration() const { return structureGeneration_; }
    // Gives every graphic without a document-wide identifier one of the portfolio's.
    void assignUniqueIDs();
    // A graphic entering the canvas (onto a layer or into a placed group):
    // it and its members at any depth get identifiers of the document now,
    // not lazily when written, so writing twice gives the same file.
    void assignUniqueIDsToGraphic(Graphic& graphic);
    bool notificationsAllowed() const;

private:
    fnd::Value propertyListRepresentation(PropertyListExportContext* context, bool withGraphics) const;
    friend class ZDLayer;
    friend class ZDPortfolio;
    template <class T>
    void setValue(T ZDModel::*member, T value, fnd::UndoManager* undoManager, void (ZDModel::*post)());
    void attachLayer(const std::shared_ptr<ZDLayer>& layer, std::size_t index);
    std::shared_ptr<ZDLayer> detachLayerAt(std::size_t index);
    ZDLayer* ownLayerForGraphics() const;

    ZDPortfolio* portfolio_ = nullptr;
    std::string sheetTitle_;
    long uniqueID_ = 0;
    std::vector<std::shared_ptr<ZDLayer>> combined_;
    ZDLayer* activeLayer_ = nullptr;
    mutable std::vector<std::shared_ptr<Graphic>> graphicsCache_;
    mutable bool graphicsCacheValid_ = false;
    // Identifier to graphic, rebuilt after the canvas's lists change; entries
    // are checked when used, so a graphic that left a group is never answered.
    mutable std::unordered_map<long, std::weak_ptr<Graphic>> uniqueIDIndex_;
    mutable bool uniqueIDIndexValid_ = false;
    unsigned long structureGeneration_ = 0;
    mutable std::unique_ptr<ZDSpatialIndex> spatialIndex_;
    // The index was last seen holding graphics noted but not added.
    bool indexHasWaitingGraphics_ = false;
    void addIndexWaitingGraphics();
    // The graphics' drawing bounds and frames united, as measured at one
    // change stamp: a window taking its size asks for them again and again.
    struct KeptExtent {
        std::mutex lock;
        bool valid = false;
        unsigned long stamp = 0;
        bool any = false;
        draw::Rect drawn;
        draw::Rect frames;
    };
    struct Extent {
        bool any = false;
        draw::Rect drawn;
        draw::Rect frames;
    };
    Extent graphicsExtent() const;
    mutable KeptExtent keptExtent_;

    std::shared_ptr<Graphic> background_;
    // The background graphic's owner: the canvas's undo manager, and its
    // changes reported as changes of the canvas.
    class BackgroundOwner : public GraphicOwner {
    public:
        explicit BackgroundOwner(ZDModel& model) : model_(model) {}
        ZDLayer* ownerLayer() const override { return nullptr; }
        ZDModel* ownerModel() const override { return &model_; }
        fnd::UndoManager* ownerUndoManager() const override { return model_.undoManager(); }
        void graphicDidChange(Graphic&, int, const draw::Rect&) override { model_.postModelChange(); }
        bool takeOutGraphic(Graphic&, fnd::UndoManager*) override { return false; }
        long nextUniqueID() override;

    private:
        ZDModel& model_;
    };
    BackgroundOwner backgroundOwner_{*this};
    void adoptBackground();
    // The finite canvas when the background was last fitted to it.
    draw::Rect backgroundCanvasRect_;
    bool fittingBackground_ = false;
    bool undoingFirstLayoutPass_ = false;
    void noteBackgroundCanvasRect();
    void fitCanvasBackground();
    std::optional<draw::Color> backgroundColor_;
    draw::Size pageSize_{612, 792};
    int hPages_ = 1;
    int vPages_ = 1;
    bool inPages_ = true;
    draw::Size canvasSize_{612, 792};
    draw::Point canvasOrigin_{0, 0};
    int autosizing_ = 0;
    // Moves the finite canvas's autosizing edges to the graphics' frames with
    // the margin and extra (whole pages when measured in pages).
    bool growToHold(const std::optional<draw::Rect>& extra);
    // The canvas rectangle that holds the graphics (and extra) with the given
    // edges following them; the canvas itself when there are no graphics.
    draw::Rect heldRect(const std::optional<draw::Rect>& extra, int autosizing) const;
    // Makes the canvas that rectangle (whole pages when measured in pages).
    bool resizeTo(const draw::Rect& next);
    int sizingMode_ = 0;
    double visibleVoid_ = 0.5;
    int zoomWYSIWYG_ = 0;
    int autosizingMargin_ = 0;
    bool printOnOnePage_ = false;
    int orientation_ = 0;
    GridInfo grid_;
    draw::Point rulerOrigin_{0, 0};
    LayoutInfo layout_;
    double columnSpacing_ = 18;
    double rowSpacing_ = 18;
    int columnAlignment_ = 0;
    int rowAlignment_ = 0;
    std::string outlineStyleURL_;
    std::string outlineStyleName_;
    fnd::Value userData_;
    std::shared_ptr<ZDGuideList> guides_;
    std::shared_ptr<ZDScale> displayScale_;
};
