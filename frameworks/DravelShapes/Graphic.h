#pragma once
// Graphic: the base of every object on a canvas.
//
// Class tree:
//   Graphic
//     ZDMagneticGraphic        graphics that can carry magnets
//       SolidGraphic           fill, shadow, image fill, text (TextArea)
//         ShapedGraphic        an outline from a Shape
//           ConnectedGraphic   a shape stretched between a tail and a head
//     LineGraphic              points, line style, arrow ends (not solid)
//     Group                    member graphics
//       Subgraph, TableGroup
//
// Geometry is in canvas points with y growing DOWN. geometricBounds() is the
// unrotated box of the graphic; rotation() turns it about its centre
// (positive degrees turn clockwise on the screen, as seen in y-down
// coordinates) after the flips; transform() maps the unrotated box to where
// it is drawn. frame() is the bounding box of the transformed box,
// trueFrame() that of the transformed outline, drawingBounds() adds the
// stroke, arrow ends, shadow and text that overflows.
//
// Structure: a graphic belongs to at most one owner (a layer or a group)
// through a non-owning back pointer to a GraphicOwner; the owner holds the
// graphic by shared_ptr. Make graphics with std::make_shared (undo closures
// keep them alive through shared_from_this).
//
// Changes: every mutator takes an fnd::UndoManager* (null records nothing)
// and brackets its change with willChange()/didChange(code); the owner turns
// these into invalidation and change notifications.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDStyleKinds.h"
#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"

class Connection;
class Graphic;
class GraphicCopier;
class Group;
class ImageFill;
class Link;
class PropertyListExportContext;
class PropertyListImportContext;
class TextArea;
class ZDLayer;
class ZDModel;
class ZDSelection;
struct ZDDrawingViewProperties;

namespace draw {
class Context;
}
namespace fnd {
class UndoManager;
}

// What a graphic's owner (a layer, a group) offers it. The containers of the
// model implement it; groups forward to their own owner.
class GraphicOwner {
public:
    virtual ~GraphicOwner();
    // The layer and canvas the owner belongs to (non-owning; may be null).
    virtual ZDLayer* ownerLayer() const = 0;
    virtual ZDModel* ownerModel() const = 0;
    // The group, when the owner is one.
    virtual Group* ownerGroup() { return nullptr; }
    // The document's undo manager (null off a document).
    virtual fnd::UndoManager* ownerUndoManager() const { return nullptr; }
    // Change notices of a member: before and after; the owner posts the
    // invalidation (old and new drawing bounds) or accumulates it.
    virtual void graphicWillChange(Graphic& graphic) { (void)graphic; }
    virtual void graphicDidChange(Graphic& graphic, int changeCode, const draw::Rect& oldDrawingBounds) {
        (void)graphic; (void)changeCode; (void)oldDrawingBounds;
    }
    // Removes the member from the canvas: the lines and labels attached to it
    // from outside let go of it first, in the same undo group, then it is
    // taken out; false when it is not a member.
    bool removeGraphic(Graphic& graphic, fnd::UndoManager* undoManager);
    // Takes the member out leaving its connections alone (for moves between
    // containers; the owner registers the undo that re-inserts it at the same
    // index); false when it is not a member.
    virtual bool takeOutGraphic(Graphic& graphic, fnd::UndoManager* undoManager) = 0;
    // A fresh unique identifier within the document (0: let the graphic use
    // the process-wide counter).
    virtual long nextUniqueID() { return 0; }
};

class Graphic : public std::enable_shared_from_this<Graphic> {
public:
    Graphic();
    virtual ~Graphic();
    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;

    // The class name written under "Class" ("Graphic" is not instantiable
    // from a list; subclasses answer their names).
    virtual const char* className() const { return "Graphic"; }
    // Kind tests instead of dynamic_cast at call sites that need speed.
    virtual bool isSolidGraphic() const { return false; }
    virtual bool isShapedGraphic() const { return false; }
    virtual bool isLineGraphic() const { return false; }
    virtual bool isGroup() const { return false; }
    virtual bool isMagneticGraphic() const { return false; }
    // The colours of the canvas's feedback for a target graphic: the whole
    // graphic or its text as the target, and a connection to it.
    virtual draw::Color highlightColor() const { return draw::Color::calibratedRGB(0.15, 0.45, 1.0, 1.0); }
    virtual draw::Color magnetHighlightColor() const { return draw::Color::calibratedRGB(1.0, 0.5, 0.0, 1.0); }

    // ---- geometry -----------------------------------------------------------
    const draw::Rect& geometricBounds() const { return bounds_; }
    draw::Rect bounds() const { return bounds_; }
    virtual draw::Rect frame() const;
    virtual draw::Rect trueFrame() const;
    virtual draw::Rect drawingBounds() const;
    // drawingBounds without the area only the shadow covers.
    virtual draw::Rect drawingBoundsWithoutShadow() const;
    // Whether a move or drop of this graphic alone snaps its edges to the
    // grid (else its centre).
    virtual bool gridEdges() const { return true; }
    // drawingBounds plus the selection highlight and handles.
    virtual draw::Rect invalidationBounds() const;
    draw::Point center() const { return bounds_.center(); }
    double rotation() const { return rotation_; }
    bool flippedHorizontally() const { return flippedH_; }
    bool flippedVertically() const { return flippedV_; }
    // Unrotated canvas space -> drawn canvas space (flips, then rotation,
    // about the centre).
    draw::AffineTransform transform() const;
    draw::AffineTransform inverseTransform() const;
    virtual draw::Size minimumSize() const { return {1, 1}; }

    // ---- structure ------------------------------------------------------------
    GraphicOwner* owner() const { return owner_; }
    // Called by layers and groups when they take or give up the graphic.
    void setOwner(GraphicOwner* owner) { owner_ = owner; }
    ZDLayer* layer() const;
    ZDModel* model() const;
    Group* group() const;
    // The outermost group holding the graphic, or the graphic itself.
    Graphic* greatestAncestor();
    // The document's undo manager through the owner (null off a document).
    fnd::UndoManager* undoManager() const;
    // Moves the graphic onto another layer of its canvas (undoable); defined
    // by the layer code.
    void setLayer(ZDLayer* layer, fnd::UndoManager* undoManager);

    long uniqueID() const { return uniqueID_; }
    // The identifier, made when the graphic has none yet.
    long getUID();
    void setUniqueID(long uid) { uniqueID_ = uid; }
    // Forgets the identifier (copies get fresh ones).
    void wipeUniqueID() { uniqueID_ = 0; }
    // The free bits the program keeps with a graphic (stored).
    unsigned flags() const { return flags_; }
    void setFlags(unsigned f) { flags_ = f; }

    // ---- predicates -------------------------------------------------------------
    bool isLocked() const { return locked_; }
    virtual bool isMovable() const { return !locked_; }
    virtual bool canRotate() const { return true; }
    // A graphic riding on a line (it has a label connection).
    bool isLineLabel() const { return labelConnection_ != nullptr; }
    bool isCanvasBackgroundGraphic() const { return isCanvasBackground_; }
    void setIsCanvasBackgroundGraphic(bool on) { isCanvasBackground_ = on; }
    virtual bool isConsideredALine() const { return false; }
    bool maintainAspectRatio() const { return maintainAspect_; }
    // Whether a typed frame may be set (graphics placed by others say no).
    virtual bool canSetBounds() const { return true; }
    // How a typed width or height scales (0 that dimension only, 1 both in
    // proportion, 2 also the stroke, 3 also the text, 4 text and stroke).
    // Proportional options keep the aspect ratio of knob drags too.
    int scalingOptions() const { return scaling_; }
    void setScalingOptions(int options, fnd::UndoManager* undoManager);
    bool allowConnections() const { return allowConnections_; }

    // ---- content ---------------------------------------------------------------
    // Notes: attributed (plain text is held as an attributed string with the
    // default attributes).
    const std::optional<draw::AttributedString>& notes() const { return notes_; }
    std::string notesString() const;
    const fnd::Value& userData() const { return userData_; }
    const std::string& graphicName() const { return name_; }
    const std::shared_ptr<const Link>& link() const { return link_; }
    // Text for lists and tool tips: the graphic's text, else its name, else
    // its notes, else empty.
    virtual std::string displayText() const;
    // The text area (solid graphics); null otherwise.
    virtual TextArea* textArea() const { return nullptr; }

    // ---- styles -----------------------------------------------------------------
    virtual std::shared_ptr<const FillStyleElement> fillStyle() const { return nullptr; }
    virtual std::shared_ptr<const StrokeStyleElement> strokeStyle() const { return stroke_; }
    virtual std::shared_ptr<const ShadowStyleElement> shadowStyle() const { return nullptr; }
    virtual std::shared_ptr<const ImageFill> imageFill() const { return nullptr; }
    virtual void setFillStyle(std::shared_ptr<const FillStyleElement> fill, fnd::UndoManager* undoManager);
    virtual void setStrokeStyle(std::shared_ptr<const StrokeStyleElement> stroke, fnd::UndoManager* undoManager);
    virtual void setShadowStyle(std::shared_ptr<const ShadowStyleElement> shadow, fnd::UndoManager* undoManager);
    void setFillStyleDraws(bool draws, fnd::UndoManager* undoManager);
    void setStrokeStyleDraws(bool draws, fnd::UndoManager* undoManager);
    void setShadowStyleDraws(bool draws, fnd::UndoManager* undoManager);
    // Style dictionaries: what the graphic contributes, which elements it
    // takes, and applying a dictionary (each element it takes, undoable).
    virtual void addStylesToDictionary(StyleDictionary& dictionary) const;
    virtual bool canApplyStyle(std::string_view elementName) const;
    virtual void applyStyle(const StyleDictionary& dictionary, fnd::UndoManager* undoManager);
    // Same class and geometry-independent look; with filterStyles only the
    // styles are compared (not the text, notes, name or link). styleMask
    // holds the style-kind bits compared (ZDStyleKind): without
    // SimilarShapeStyle two shapes of different outlines can be similar.
    static constexpr long SimilarShapeStyle = ZDStyleKind::Shape;
    static constexpr long SimilarAllStyles = ZDStyleKind::All;
    virtual bool isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask = SimilarAllStyles) const;
    // Appends the graphic's elements (groups: their members').
    virtual void addFillStyles(std::vector<std::shared_ptr<const FillStyleElement>>& out) const;
    virtual void addStrokeStyles(std::vector<std::shared_ptr<const StrokeStyleElement>>& out) const;
    virtual void addEditableText(std::vector<TextArea*>& out) const;
    // The style elements the graphic holds itself (not its members'; null
    // for those it has none of).
    struct HeldStyles {
        std::shared_ptr<const StrokeStyleElement> stroke;
        std::shared_ptr<const FillStyleElement> fill;
        std::shared_ptr<const ShadowStyleElement> shadow;
        std::shared_ptr<const FontStyleElement> font;
        std::shared_ptr<const TextPositionStyle> textPosition;
    };
    virtual HeldStyles heldStyles() const;
    // Holds each of the given elements in place of its own where the two
    // hold the same values, every one of them (a graphic read from another
    // one's list then holds that one's very elements, not copies). Nothing
    // it draws or writes changes, so there is no change notice and no undo;
    // for a graphic no other thread sees yet (being built). Answers how
    // many it took.
    virtual int adoptEqualStyles(const HeldStyles& styles);

    // ---- change notices ------------------------------------------------------------
    // Bracket a direct change. Nested brackets notify once, at the outermost.
    void willChange();
    void didChange(int changeCode);
    // Forget cached paths (after a change of geometry or shape).
    virtual void resetPath();
    // After a change that only moved the graphic (its size, rotation, flips
    // and shape kept): forget what is kept in canvas coordinates, keep what
    // is in the graphic's own (the text layout).
    virtual void resetPathAfterTranslation();
    // Measures the reach of the mitred corners' tips and keeps it, as the
    // drawing bounds do on the main thread, for a graphic built on another
    // thread that no other thread sees yet (its members apart: the caller
    // asks each). Leaves kept what was kept and keeps no outline.
    void keepMiterTipsAhead() const;
    // Counts the changes that alter the drawing (for caches).
    unsigned long drawingChangeCount() const { return drawingChangeCount_; }
    // Records a fault (ZDDocumentThread.h) when the graphic is on a canvas
    // of a document and the calling thread does not own the document.
    void assertOnDocumentThread() const;
    // While disallowed, willChange/didChange reach no owner (building,
    // reading). Calls nest.
    void disallowNotifications() { ++notificationsDisallowed_; }
    void allowNotifications() { if (notificationsDisallowed_ > 0) --notificationsDisallowed_; }
    bool notificationsAllowed() const { return notificationsDisallowed_ == 0; }
    // While the change notice of a graphic that only moved goes to its
    // owners (on this thread): the graphic and how far it moved.
    struct NoticedTranslation {
        const Graphic* graphic = nullptr;
        double dx = 0, dy = 0;
    };
    static std::optional<NoticedTranslation> translationBeingNoticed();
    // While one lives, this thread's measurements of bounds are made afresh
    // and none is kept (what is kept is compared with them).
    struct BoundsMeasuredAfresh {
        BoundsMeasuredAfresh();
        ~BoundsMeasuredAfresh();
        BoundsMeasuredAfresh(const BoundsMeasuredAfresh&) = delete;
        BoundsMeasuredAfresh& operator=(const BoundsMeasuredAfresh&) = delete;
    };

    // ---- undoable mutators -----------------------------------------------------------
    virtual void setBounds(const draw::Rect& bounds, fnd::UndoManager* undoManager);
    virtual void moveBy(double dx, double dy, fnd::UndoManager* undoManager);
    virtual void setRotation(double degrees, fnd::UndoManager* undoManager);
    // Mirror the graphic on the screen about its centre (lines mirror their
    // points, groups their members).
    virtual void flipHorizontallyWithUndoManager(fnd::UndoManager* undoManager);
    virtual void flipVerticallyWithUndoManager(fnd::UndoManager* undoManager);
    void setFlippedHorizontally(bool on, fnd::UndoManager* undoManager);
    void setFlippedVertically(bool on, fnd::UndoManager* undoManager);
    // New bounds of `size` around `center`.
    void setCenter(draw::Point center, draw::Size size, fnd::UndoManager* undoManager);
    // Asks the owner to remove the graphic; undo puts it back at its index.
    void deleteGraphicWithUndoManager(fnd::UndoManager* undoManager);
    void setNotes(std::optional<draw::AttributedString> notes, fnd::UndoManager* undoManager);
    void setNotesString(std::string_view text, fnd::UndoManager* undoManager);
    void setUserData(fnd::Value userData, fnd::UndoManager* undoManager);
    void setGraphicName(std::string name, fnd::UndoManager* undoManager);
    void setLink(std::shared_ptr<const Link> link, fnd::UndoManager* undoManager);
    void setIsLocked(bool locked, fnd::UndoManager* undoManager);
    void setMaintainAspectRatio(bool on, fnd::UndoManager* undoManager);
    void setAllowConnections(bool on, fnd::UndoManager* undoManager);
    // Multiplies the stroke width (and arrow sizes follow) / the text size.
    virtual void scaleStroke(double factor, fnd::UndoManager* undoManager);
    virtual void scaleText(double factor, fnd::UndoManager* undoManager);

    // ---- paths ------------------------------------------------------------------------
    // The outline in canvas coordinates (transformed). Type 1: the fill
    // path; type 2: the stroke path (same geometry, the stroke's width, caps,
    // joins and dashes set). With a drawing context and defuzz, straight
    // horizontal and vertical edges are snapped so a stroke of lineWidth
    // covers whole device pixels at backingScale. cornerRadius rounds the
    // corners of rectangular outlines.
    virtual draw::BezierPath pathOfType(int type, double lineWidth, const draw::Context* pixelAlignedWithDrawingContext,
                                        double backingScale, double cornerRadius, bool defuzz) const;
    // pathOfType on a target's pixel grid (none: unsnapped) rather than its
    // context; Graphic's pathOfType makes its outline here. keptPlain, when
    // given, gets the numbers of the path elements whose points the snap
    // moves but which are drawn where the plain outline has them (the points
    // round a sharp corner whose snapped mitre would reach beyond the drawing
    // bounds, or every point of an outline drawn unsnapped whole), in
    // increasing order.
    // What pathOfTypeOnPixels keeps of a long snapped outline with mitred
    // corners, so that the next outline of the graphic on the same grid
    // judges its corners again only round the points that moved since (the
    // same outline, to the bit, as one made afresh).
    struct SnappedOutlineMemo {
        static constexpr std::size_t kFromElements = 64;
        bool valid = false;
        draw::PixelGrid grid;
        double lineWidth = 0, halfWidth = 0, margin = 0, tipRoom = 0;
        // The plain outline's elements, those drawn, and which of them the
        // snap moves but are drawn unmoved.
        std::vector<draw::PathElement> plain, drawn;
        std::vector<std::size_t> keptPlain;
        // How many outlines were redone from it round their moved points.
        std::size_t redoneNear = 0;
        // For a graphic's own: the drawing change count of the point move
        // it was kept for (it answers for that change only).
        unsigned long forChange = 0;
    };
    // memo, when given, is read and kept up to date (main thread, like the
    // graphic).
    virtual draw::BezierPath pathOfTypeOnPixels(int type, double lineWidth, const draw::PixelGrid* grid, double cornerRadius,
                                        bool defuzz, std::vector<std::size_t>* keptPlain = nullptr,
                                        SnappedOutlineMemo* memo = nullptr) const;
    // The filled outline in canvas coordinates (no stroke attributes).
    virtual draw::BezierPath solidPath() const;
    // The outline in the unrotated space (the box of geometricBounds).
    virtual draw::BezierPath untransformedPath() const;
    // Whether the outline is the box itself (a corner radius then rounds it).
    virtual bool hasRectangularOutline() const { return true; }

    // ---- drawing ------------------------------------------------------------------------
    // Draws the shadow (when the style draws), then the graphic, then (when
    // the view asks) its selection highlight.
    virtual void drawWithViewSettings(draw::Context& context, const ZDDrawingViewProperties& properties) const;
    virtual void drawWithViewSettingsAndNoShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const;
    // Only the shadow drawn beneath the graphic itself (level 1).
    virtual void drawShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const;
    // The shadow when the graphic's shadow is drawn at that level (1 beneath
    // the graphic, 2 beneath its layer); a group: its members' shadows.
    virtual void drawShadowAtLevel(draw::Context& context, const ZDDrawingViewProperties& properties, int level) const;
    // The selection highlight path (canvas coordinates).
    virtual draw::BezierPath selectionHighlightPath() const;
    // The resize knob positions (canvas coordinates) numbered 1 to 8:
    // 1 top-left, 2 left, 3 bottom-left, 4 bottom, 5 bottom-right, 6 right,
    // 7 top-right, 8 top. Entry 0 is unused.
    virtual std::vector<draw::Point> resizeKnobPoints() const;
    // Draws the selection highlight and the handles: the resize knobs
    // (squares), then the graphic's own handles: points as squares, control
    // points as dots joined to their point, adjust handles as diamonds.
    virtual void drawSelection(draw::Context& context, const ZDDrawingViewProperties& properties) const;
    virtual void drawHandles(draw::Context& context, const ZDDrawingViewProperties& properties) const;
    // The two halves of drawHandles: the eight resize knobs (none for a
    // line), and the graphic's own handles (the Bezier points and control
    // points, the adjust handles; none while locked).
    void drawResizeKnobs(draw::Context& context, const ZDDrawingViewProperties& properties) const;
    void drawHandleKnobs(draw::Context& context, const ZDDrawingViewProperties& properties, bool points, bool adjust) const;

    // ---- hit testing ----------------------------------------------------------------------
    // Whether p (canvas point) hits the graphic within padding: the filled
    // area (when it draws a fill or text, or clickThrough is off for shapes
    // without fill ... see the .cpp), else the stroke.
    virtual bool isHitByPoint(draw::Point p, double padding, bool clickThrough) const;
    // The graphic hit: this one (groups: the member) or null.
    virtual Graphic* hitGraphic(draw::Point p, double padding, bool clickThrough);
    virtual TextArea* textAreaAtPoint(draw::Point p) const;
    // What a colour dropped at p would change, as a target highlight mode:
    // HighlightWhole (the fill), HighlightStroke or HighlightText.
    static constexpr int HighlightWhole = 2, HighlightStroke = 16, HighlightText = 32;
    virtual int highlightStyleForPoint(draw::Point p) const;

    // ---- connections ---------------------------------------------------------------------
    // The connections whose target is this graphic (owned by their dependents:
    // line ends, labels, connected shapes), live ones only.
    std::vector<std::shared_ptr<Connection>> connections() const;
    // The graphics whose connections target this one (each once).
    std::vector<Graphic*> connectedGraphics() const;
    // Called by a dependent as it attaches or detaches a connection.
    void addConnection(const std::shared_ptr<Connection>& connection);
    void removeConnection(const Connection* connection);
    // Whether the graphic's own ends may attach to others (lines); others
    // attach to it when allowConnections is on.
    bool allowConnectionsToBeMade() const { return allowConnectionsToBeMade_; }
    void setAllowConnectionsToBeMade(bool on, fnd::UndoManager* undoManager);
    // A connection to this graphic at a point; targetInfo is a magnet's
    // index + 1, or 0 for none. The caller attaches it (setHead, setTail, setLabelConnection).
    virtual std::shared_ptr<Connection> createConnectionAtPoint(draw::Point point, int targetInfo);
    // Where a connection meets the graphic for an end whose other side is at
    // `point`: the connection's magnet, else the outline where the line from
    // the centre toward the point leaves it.
    virtual draw::Point connectionPointForOutsidePoint(draw::Point point, const Connection* connection) const;
    // Whether a connection can be made at the point (within padding of the
    // graphic, or on a magnet within the knob size); sets targetInfo (the
    // magnet's index + 1, or 0).
    virtual bool canConnectAtPoint(draw::Point point, int& targetInfo, double knobScale, double padding) const;
    // The frontmost of `graphics` (front first) that accepts a connection at
    // the point (a group's member unless the group connects only to itself);
    // graphics that disallow connections count only with override.
    static Graphic* connectionUnderPoint(draw::Point point, const std::vector<std::shared_ptr<Graphic>>& graphics,
                                         int* targetInfo, double knobScale, bool overrideAllowConnections);
    // Tells the dependents of the connections to this graphic (and of its
    // members) that it changed, so that lines and labels follow it; their
    // changes go to the same undo manager, in the same undo group.
    virtual void resetConnectionsWithUndoManager(fnd::UndoManager* undoManager);
    // A target of one of this graphic's connections changed.
    virtual void connectionTargetDidChange(Connection& connection, fnd::UndoManager* undoManager);
    // Detaches this graphic's own connections that target `target`.
    virtual void detachConnectionsToGraphic(Graphic& target, fnd::UndoManager* undoManager);
    // Before the graphic leaves its canvas: the graphics attached to it (and
    // to its members) let go of it, undoably.
    virtual void prepareForRemovalWithUndoManager(fnd::UndoManager* undoManager);
    // The same for graphics leaving together: connections among them (and
    // their members) stay, the others' attachments to them are detached.
    static void prepareGraphicsForRemoval(const std::vector<Graphic*>& graphics, fnd::UndoManager* undoManager);

    // Labels: the connection placing this graphic on a line (null when none).
    const std::shared_ptr<Connection>& labelConnection() const { return labelConnection_; }
    Graphic* labelConnectionLine() const;
    // Attaches (or, with null, detaches) the graphic as a label and places
    // it on its line.
    void setLabelConnection(std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager);
    // Puts the label at the point and angle its connection names.
    void placeOnLabelConnection(fnd::UndoManager* undoManager);
    // The path the graphic's text runs along: its line's, for a label whose
    // text follows the line (rotation type 10); none otherwise.
    std::optional<draw::BezierPath> followsPath() const;
    // The same with no undo (during a drag).
    void computeLabelLocation() { placeOnLabelConnection(nullptr); }
    // Appends the labels riding on this graphic (lines) or on its members.
    virtual void addLabelGraphics(std::vector<Graphic*>& out) const;
    // The lines attached to this graphic: by their tail (outgoing) or by
    // their head; and both, each once.
    void addConnectedLinesToSet(std::vector<Graphic*>& set, bool outgoing) const;
    std::vector<Graphic*> connectedLinelikeGraphics() const;

    // ---- knobs -----------------------------------------------------------------------------
    // Knob under a point: -1 for none; the numbering of resizeKnobPoints.
    virtual int knobUnderPoint(draw::Point p, double knobScale) const;
    // The knob that a press at p would drag: the graphic's own handles
    // first, then (when it is selected, or selected is true) its resize knobs.
    virtual std::optional<ZDKnob> knobUnderPoint(draw::Point p, double knobScale, bool selected) const;
    // The same, selected meaning selected in `selection` (null: not selected).
    std::optional<ZDKnob> knobUnderPoint(draw::Point p, double knobScale, const ZDSelection* selection) const;
    virtual draw::Point pointForKnob(int knob) const;
    draw::Point pointForKnob(const ZDKnob& knob) const { return pointForKnob(knob.knobNumber); }
    // The handles of the graphic itself (not the resize knobs), as knobs and
    // their canvas points.
    virtual std::vector<std::pair<ZDKnob, draw::Point>> handleKnobs() const { return {}; }
    // The resize knob on the other side after a flip (horizontal: 1<->7,
    // 2<->6, 3<->5; vertical: 1<->3, 7<->5, 8<->4).
    static int flipKnob(int knob, bool horizontal);
    // Bracket a knob drag: the geometry when it began is kept, and the end
    // records one undo step restoring it (endTrackingKnob uses the
    // graphic's own undo manager).
    virtual void beginTrackingKnob(const ZDKnob& knob);
    virtual void endTrackingKnob();
    virtual void endTrackingKnobWithUndoManager(fnd::UndoManager* undoManager);
    bool isTrackingKnob() const { return trackingKnob_.has_value(); }
    // Remembers the geometry before a manipulation of several graphics, and
    // records one undo step back to it (when it changed) at the end.
    virtual void saveGeometricBoundsStateForImpendingManipulation();
    void finishGeometricManipulationWithUndoManager(fnd::UndoManager* undoManager);
    // One step of a resize by a knob (no undo for the bounds; the flips are
    // recorded with undoManager). The knob of the state follows flips.
    virtual void updateGraphicByTrackingKnob(ZDKnobTrackingState& state, draw::Point point, fnd::UndoManager* undoManager);
    // Drags one of the graphic's own handles (not a resize knob) by a delta.
    virtual void moveKnob(const ZDKnob& knob, draw::Point by, fnd::UndoManager* undoManager);

    // Groups: the members, flattened (a graphic alone: itself).
    virtual void addFlattenedGraphics(std::vector<Graphic*>& out);

    // ---- archiving ----------------------------------------------------------------------------
    virtual fnd::Value propertyListRepresentation(PropertyListExportContext* context) const;
    // A graphic of the class named under "Class", loaded from the list; none
    // (and an error in the context) for an unknown class or a list that is
    // not a dictionary. With preserveUniqueID the written identifier is
    // kept, else a fresh one is taken when the graphic is first asked.
    static std::shared_ptr<Graphic> graphicWithPropertyListRepresentation(const fnd::Value& plist,
                                                                          PropertyListImportContext* context,
                                                                          bool preserveUniqueID);
    // Reads this graphic's own keys (subclasses read theirs after the base).
    virtual void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                bool preserveUniqueID);
    // Fix-ups after every graphic of a read exists.
    virtual void restoreFromArchiveWithContext(PropertyListImportContext* context);
    // Binds an archived document jump to the document's canvases.
    void restoreArchivedJump(const std::vector<ZDModel*>& models, const PropertyListImportContext* context = nullptr);
    void restoreArchivedLayerActionLink(PropertyListImportContext* context);
    // A copy through the property list (fresh identifier, no owner).
    std::shared_ptr<Graphic> copy() const;

    // ---- direct copies (GraphicCopies.cpp) ---------------------------------------------------
    // Whether copiedDirectly can copy this graphic: its kind and everything
    // it holds are copied without the property list.
    virtual bool copiesDirectly() const { return false; }
    // What graphicWithPropertyListRepresentation gives for this graphic's
    // written property list read with context (without keeping identifiers),
    // made without the list: the same values, registered in context under
    // this graphic's identifier, with no owner. Only when copiesDirectly().
    virtual std::shared_ptr<Graphic> copiedDirectly(GraphicCopier& copier, PropertyListImportContext* context) const;

    using Factory = std::function<std::shared_ptr<Graphic>()>;
    // Registers a class for graphicWithPropertyListRepresentation.
    static void registerGraphicClass(const std::string& className, Factory factory);
    static bool isGraphicClassRegistered(std::string_view className);

protected:
    // Puts connection into one of this graphic's connection slots inside a
    // change bracket: the old connection lets go of its target and of this
    // graphic, the new one is registered with both. Undo is the caller's.
    void replaceConnectionInSlot(std::shared_ptr<Connection>& slot, std::shared_ptr<Connection> connection);
    // Helpers for subclasses' undoable setters: registers `undo` on the undo
    // manager (when not null) with this graphic as target.
    void registerUndo(fnd::UndoManager* undoManager, std::function<void(Graphic&)> undo);
    std::shared_ptr<Graphic> selfReference();
    // The geometry a knob drag or a manipulation started from (restored by
    // its undo step).
    struct SavedGeometry {
        draw::Rect bounds;
        double rotation = 0;
        bool flippedH = false, flippedV = false;
        fnd::Value extra;  // subclasses' own parts (line points, shape data)
    };
    virtual SavedGeometry saveGeometry() const;
    // The parts every graphic writes, for direct copies: whether they are
    // copied directly (no label connection, no link), and copying them.
    bool basePartsCopyDirectly() const;
    void copyBasePartsInto(Graphic& copy, GraphicCopier& copier, PropertyListImportContext* context) const;
    // What the outline depends on besides the size of the box (a shape);
    // null when it cannot be cached (it depends on more).
    virtual const void* outlineKey() const { return nullptr; }
    // The unrotated outline with the box's origin at (0, 0), flattened:
    // what connection points are found on (cached by size and outline key).
    const draw::BezierPath& outlineForConnections() const;
    // Called when the outline's key object is replaced.
    void invalidateConnectionOutline() { connectionOutlineKey_ = nullptr; connectionOutlineSize_ = {-1, -1}; }
    virtual void restoreGeometry(const SavedGeometry& saved, fnd::UndoManager* undoManager);
    // Measurements kept from one change of the graphic to the next (on the
    // main thread, outside change brackets, for graphics with an owner that
    // are neither groups nor labels): valid while the drawing count and the
    // model's count of changes besides moves hold (for a shape's that follow
    // moves, of the shape alone, its count besides moves and the lists of
    // graphics). A measurement kept as following moves is each coordinate
    // the graphic's place plus a part that does not depend on the place,
    // rounded once: a move keeps it moved by the offset where that gives
    // the same double as measuring again.
    enum KeptMeasure { KeptDrawingBounds = 0, KeptDrawingBoundsWithoutShadow = 1, KeptTrueFrame = 2 };
    bool findKept(KeptMeasure measure, draw::Rect& out) const;
    void keep(KeptMeasure measure, const draw::Rect& r, bool followsMoves) const;
    // A direct copy of a shape, once made, takes the measurements of the
    // shape alone its original keeps (they depend on the box, the outline
    // and the stroke, which the copy holds as the same values), when the two
    // lie in one place with one turn and flips.
    void takeKeptMeasuresOf(const Graphic& original);

public:
    // Copies that took their originals' measurements so far (for tests).
    static std::size_t keptMeasuresTaken();

protected:
    // Within one, a change bracket that leaves the size, the turn and the
    // flips as they were is a move (a line moved by its points, a group by
    // its members).
    struct Translating {
        explicit Translating(Graphic& graphic) : graphic(graphic) { ++graphic.translating_; }
        ~Translating() { --graphic.translating_; }
        Translating(const Translating&) = delete;
        Translating& operator=(const Translating&) = delete;
        Graphic& graphic;
    };
    // The open bracket is not a move after all.
    void changeIsNotAMove() { bracketTranslates_ = false; }
    // Sets the bounds with no undo and no notices (subclasses adjust their parts).
    virtual void setBoundsRaw(const draw::Rect& bounds);
    // How far the drawing reaches beyond trueFrame (stroke, ends).
    virtual double strokeOutset() const;
    // r grown to hold the mitred corners' tips that reach beyond it (sharp
    // corners, up to the miter limit), in canvas points with the margin
    // drawingBounds adds; a tip a rounding away from r's side leaves it as
    // it is (kept bounds moved and measured again agree).
    draw::Rect withMiterTips(const draw::Rect& r) const;
    // The corners the stroke mitres (BezierPath::miterCorners of the outline
    // as it is stroked), in the graphic's own axes; none unless it mitres.
    // keepingThePath: the outline made for them is kept as drawing keeps it;
    // otherwise a kept one is used and none is kept that was not.
    std::vector<draw::BezierPath::MiterCorner> miterCorners(bool keepingThePath) const;
    // Whether the stroke mitres an outline that may have corners.
    bool mayHaveMiterTips() const;
    // untransformedPath, leaving kept what was kept and keeping nothing more.
    virtual draw::BezierPath untransformedPathNotKept() const { return untransformedPath(); }
    // Whether the outline can have corners at all (a straight line has
    // none), and whether they follow from the graphic's own state alone, so
    // that their reach can be kept until it changes.
    virtual bool outlineMayHaveCorners() const { return true; }
    virtual bool outlineFollowsOwnState() const { return true; }
    // Whether p (in the graphic's own axes, before its turn and flips) lies
    // within padding of the paint of a mitred corner beyond the stroke's
    // sides, for a stroke halfWidth wide on each side of the outline.
    bool isMiterCornerHitByPoint(draw::Point p, double halfWidth, double padding) const;
    virtual void drawGraphic(draw::Context& context, const ZDDrawingViewProperties& properties) const;
    // Holds offered in place of held where same(offered, held) (both set,
    // not already one): adoptEqualStyles's step.
    template <class T, class Same>
    static bool adoptEqual(std::shared_ptr<const T>& held, const std::shared_ptr<const T>& offered, Same&& same) {
        if (!held || !offered || held == offered || !same(*offered, *held)) return false;
        held = offered;
        return true;
    }

    draw::Rect bounds_{0, 0, 0, 0};
    double rotation_ = 0;
    bool flippedH_ = false;
    bool flippedV_ = false;
    std::shared_ptr<const StrokeStyleElement> stroke_;
    std::shared_ptr<Connection> labelConnection_;
    std::optional<SavedGeometry> trackingKnob_;
    std::optional<SavedGeometry> savedGeometry_;
    mutable draw::BezierPath connectionOutline_;
    // The box of the mitred tips withMiterTips measures, with the drawing
    // bounds' margin, from the box's origin (turned or flipped: from its
    // centre), and what it was found for: the outline's shape and size, the
    // stroke, the turn and the flips, not the place. Kept through moves (on
    // the main thread, outside change brackets, or by the thread building
    // the graphic: keepMiterTipsAhead); resetPath forgets it.
    struct MiterTips {
        std::shared_ptr<const StrokeStyleElement> stroke;  // null: nothing kept
        const void* outline = nullptr;
        draw::Size size;
        double rotation = 0;
        bool flippedH = false, flippedV = false;
        bool any = false;
        draw::Rect box;
        // Set when only the corners near the sides of the box of the
        // outline's points (vertices, from the same origin) were measured:
        // the others' tips lie within that box, so the tips' box grows only
        // bounds that hold it as these corners' tips do.
        bool nearSidesOnly = false;
        draw::Rect vertices;
    };
    mutable MiterTips miterTips_;
    // The tips' box of the graphic as it is now (its outline not kept);
    // nearSidesOnly: only at the corners near the sides of its points' box.
    MiterTips measureMiterTips(bool nearSidesOnly = true) const;
    // Whether tips grows r as the tips of every corner would.
    static bool tipsServe(const draw::Rect& r, const MiterTips& tips, draw::Point anchor);
    // r grown by the tips' box placed at anchor.
    static draw::Rect withTipsIn(const draw::Rect& r, const MiterTips& tips, draw::Point anchor);
    mutable draw::Size connectionOutlineSize_{-1, -1};
    mutable const void* connectionOutlineKey_ = nullptr;

private:
    std::vector<std::weak_ptr<Connection>> connections_;
    bool resettingConnections_ = false;
    bool allowConnectionsToBeMade_ = true;
    GraphicOwner* owner_ = nullptr;
    long uniqueID_ = 0;
    unsigned flags_ = 0;
    bool locked_ = false;
    bool isCanvasBackground_ = false;
    bool maintainAspect_ = false;
    int scaling_ = 0;
    bool allowConnections_ = true;
    std::optional<draw::AttributedString> notes_;
    fnd::Value userData_;
    std::string name_;
    std::shared_ptr<const Link> link_;
    unsigned long drawingChangeCount_ = 0;
    int notificationsDisallowed_ = 0;
    int changeDepth_ = 0;
    draw::Rect oldDrawingBounds_;
    // Whether the open change bracket only translates the graphic: set while
    // setBounds keeps the size, with the state it began with.
    int translating_ = 0;
    bool bracketTranslates_ = false;
    draw::Rect bracketBounds_;
    double bracketRotation_ = 0;
    bool bracketFlippedH_ = false;
    bool bracketFlippedV_ = false;
    // What findKept answers: a rectangle for each KeptMeasure, the bits of
    // those kept and of those following moves, and the counts they hold for.
    mutable draw::Rect kept_[3];
    mutable unsigned long keptCount_ = 0;
    mutable unsigned long keptStamp_ = 0;     // ZDModel::changeStampBesidesMoves()
    mutable unsigned long keptOwnStamp_ = 0;  // ZDModel::changeStampBesidesMovesAndLists()
    mutable unsigned char keptHave_ = 0;
    mutable unsigned char keptFollowsMoves_ = 0;
    mutable unsigned char keptOwn_ = 0;  // of those, the ones of the graphic alone (not a line's)
    // Moves what is kept by a move's offset, or forgets it.
    void moveKept(unsigned long countBefore, const draw::Rect& boundsBefore);
    // The entry of the canvas's spatial index that holds this graphic (set
    // and cleared by the index under its lock), so a move reaches it without
    // a look-up.
    friend class ZDSpatialIndex;
    mutable void* spatialIndexEntry_ = nullptr;
};

// Rectangles in property lists: the "{{x, y}, {w, h}}" string form.
fnd::Value rectPropertyList(const draw::Rect& r);
draw::Rect rectFromPropertyList(const fnd::Value& v, const draw::Rect& fallback = {});
fnd::Value pointPropertyList(draw::Point p);
draw::Point pointFromPropertyList(const fnd::Value& v, draw::Point fallback = {});
