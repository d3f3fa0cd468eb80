#pragma once
// LineGraphic: a line through two or more points (canvas coordinates; the
// first point is the tail, the last the head). Its stroke style is its line
// style (width, pattern, colour, arrow ends, line type, hops).
//
// Line types: straight through the points; curved (a smooth curve through
// them); orthogonal (right angles between the points, the bar between two
// points placed automatically at the middle unless set); Bézier (each
// segment with two control points stored relative to the points they
// belong to: for the segment from point i to point i+1, control point 2i
// belongs to point i and 2i+1 to point i+1).
//
// Ends: the tail and the head may be attached to graphics through
// connections. Attached ends are placed by their targets (on a magnet or on
// the outline toward the neighbouring point) whenever the points change or a
// target moves, resizes, rotates or flips; the line records that change with
// the same undo manager as the change that caused it.
//
// Knobs of a line are its points, knob k being point k-1 (type 1).

#include <vector>

#include "DravelShapes/Graphic.h"

class ShapedGraphic;

class LineGraphic : public Graphic {
public:
    LineGraphic();
    ~LineGraphic() override;
    static std::shared_ptr<LineGraphic> lineWithPoints(std::vector<draw::Point> points);

    const char* className() const override { return "LineGraphic"; }
    bool isLineGraphic() const override { return true; }
    bool isConsideredALine() const override { return true; }
    bool canRotate() const override { return false; }

    // ---- points ---------------------------------------------------------------------------
    const std::vector<draw::Point>& points() const { return points_; }
    std::size_t pointCount() const { return points_.size(); }
    draw::Point pointAtIndex(std::size_t index) const { return index < points_.size() ? points_[index] : draw::Point{}; }
    draw::Point tailPoint() const;
    draw::Point headPoint() const;
    // Undoable; attached ends are placed by their targets. Fewer than two
    // points are kept as given (nothing is drawn).
    void setPoints(std::vector<draw::Point> points, fnd::UndoManager* undoManager);
    void setPoint(draw::Point p, std::size_t index, fnd::UndoManager* undoManager);
    void setTailPoint(draw::Point tail, draw::Point head, fnd::UndoManager* undoManager);
    void insertPoint(draw::Point p, std::size_t index, fnd::UndoManager* undoManager);
    void removePointAtIndex(std::size_t index, fnd::UndoManager* undoManager);
    // Moves the point at index from `from` to `to` (by the difference).
    void movePointAtIndex(std::size_t index, draw::Point from, draw::Point to, fnd::UndoManager* undoManager);
    // Inserts a point where p lies on the line; answers its index, or -1 when
    // refused (locked, not on the line, or on an orthogonal line).
    int insertKnobAtPoint(draw::Point p, fnd::UndoManager* undoManager);
    // Drops interior points that lie on the straight line between their
    // neighbours (within tolerance) and repeated points.
    void removeExtraPoints(fnd::UndoManager* undoManager, double tolerance = 0.5);
    // The point constrained (Shift) to the nearest multiple of 45 degrees
    // from relativeToPoint.
    static draw::Point constrainPoint(draw::Point point, draw::Point relativeToPoint);
    // The bounds of the points without the one at index.
    draw::Rect boundsExcludingPoint(std::size_t index) const;

    // ---- Bézier control points ------------------------------------------------------------
    const std::vector<draw::Point>& relativeControlPoints() const { return controlPoints_; }
    void setRelativeControlPoints(std::vector<draw::Point> controlPoints, fnd::UndoManager* undoManager);
    draw::Point controlPointAtIndex(std::size_t index, draw::Point centerPoint) const;
    void setControlPoint(draw::Point absolute, draw::Point centerPoint, std::size_t index, fnd::UndoManager* undoManager);
    // The index of the point a control point belongs to.
    static std::size_t pointIndexForControlPoint(std::size_t controlIndex) { return (controlIndex + 1) / 2; }

    // ---- style ----------------------------------------------------------------------------
    std::shared_ptr<const StrokeStyleElement> lineStyle() const { return strokeStyle(); }
    int lineType() const;
    void setHeadArrow(std::shared_ptr<const LineEnd> end, fnd::UndoManager* undoManager);
    void setTailArrow(std::shared_ptr<const LineEnd> end, fnd::UndoManager* undoManager);
    void setHeadScale(double scale, fnd::UndoManager* undoManager);
    void setTailScale(double scale, fnd::UndoManager* undoManager);
    void setLineType(int type, fnd::UndoManager* undoManager);
    void setHopType(int type, fnd::UndoManager* undoManager);
    // Orthogonal lines: where the bar between the first two points stands,
    // as a fraction of the way (0..1); negative for automatic (the middle).
    double orthogonalBarPosition() const { return barPosition_; }
    void setOrthogonalBarPosition(double position, fnd::UndoManager* undoManager);
    bool isAutomaticBarPosition() const { return barPosition_ < 0; }
    // On: back to the middle; off: the bar stays where it is now.
    void setAutomaticBarPosition(bool on, fnd::UndoManager* undoManager);
    // The middle of the bar between the first two points, and moving the bar
    // through a point (its position along the bar's span follows, 0..1).
    draw::Point orthogonalBarPoint() const;
    void setOrthogonalBarPoint(draw::Point point, fnd::UndoManager* undoManager);
    // The corner points the line passes through (orthogonal lines: with the
    // elbows; other types: the points).
    std::vector<draw::Point> routedPoints() const;
    // Whether the span from point i to point i + 1 starts across (then a
    // vertical bar, then across again) rather than upright.
    bool spanRunsAcross(std::size_t i) const;

    // ---- paths ----------------------------------------------------------------------------
    // The line's path (canvas coordinates) for its line type.
    virtual draw::BezierPath bezierPath() const;
    draw::BezierPath bezierPathInsetForArrows() const;
    // The path positions are measured along (the line's path).
    draw::BezierPath bezierPathForConnectionPosition() const { return bezierPath(); }
    // The path with hops over the given lines where straight segments cross.
    draw::BezierPath bezierPathWithHopsOverLines(const std::vector<const LineGraphic*>& lines) const;
    virtual void checkPathAgainstDocumentPath() {}

    // ---- positions along the line -----------------------------------------------------
    // 0 at the tail, 1 at the head, by length; of the nearest point of the line.
    double getPositionForPoint(draw::Point p) const;
    // The point at a position, moved offset points across the line (to the
    // right of the direction of travel on the screen for positive offsets).
    draw::Point getPointForPosition(double position, double offset) const;
    // The direction of the line at a position (degrees, y down, 0..360).
    double angleAtPosition(double position) const;
    // The segment of the path hit within padding (1-based, 0 for none) and
    // the position along the whole line where it was hit.
    int segmentHitByPoint(draw::Point p, double* position, double padding) const;

    // ---- ends -----------------------------------------------------------------------------
    const std::shared_ptr<Connection>& head() const { return head_; }
    const std::shared_ptr<Connection>& tail() const { return tail_; }
    Graphic* headGraphic() const;
    Graphic* tailGraphic() const;
    // Attach an end (null detaches), undoable; the end moves onto its target.
    void setHead(std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager);
    void setTail(std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager);
    // Attaches an end to a graphic at a point (a magnet there, or the outline).
    void setHead(Graphic* graphic, fnd::UndoManager* undoManager);
    void setTail(Graphic* graphic, fnd::UndoManager* undoManager);
    // Whether ends attached this way make a proper line: not both to the
    // same graphic unless the line has bends to go round with.
    bool areCompatibleHead(const Connection* head, const Connection* tail, std::size_t pointCount) const;
    // Whether shapes dropped on the line become its labels.
    bool allowShapesToBecomeLabels() const { return allowLabels_; }
    void setAllowShapesToBecomeLabels(bool on, fnd::UndoManager* undoManager);
    // Whether the line's labels cut the line where they sit (stored).
    bool labelsClipDrawing() const { return labelsClip_; }
    void setLabelsClipDrawing(bool on, fnd::UndoManager* undoManager);
    // Whether the line keeps the older path layout (lines from older files);
    // new lines use the current one (stored).
    bool useOldBezierPathLayout() const { return oldPathLayout_; }
    void setUseOldBezierPathLayout(bool on, fnd::UndoManager* undoManager);
    // Whether removeExtraPoints would drop any point (with the same tolerance).
    bool canRemoveExtraPoints(double tolerance = 0.5) const;
    // Head and tail change places: the points run the other way, the ends'
    // attachments swap (each arrow stays with its end) and labels keep their
    // place on the line. Undoable; false for a line of fewer than two points.
    bool reverseLine(fnd::UndoManager* undoManager);
    // A new empty text label at the middle of the line, attached, and added
    // to the line's layer (undoably) when it has one.
    std::shared_ptr<ShapedGraphic> createLabel(fnd::UndoManager* undoManager);

    void connectionTargetDidChange(Connection& connection, fnd::UndoManager* undoManager) override;
    void detachConnectionsToGraphic(Graphic& target, fnd::UndoManager* undoManager) override;
    std::shared_ptr<Connection> createConnectionAtPoint(draw::Point point, int targetInfo) override;
    draw::Point connectionPointForOutsidePoint(draw::Point point, const Connection* connection) const override;
    bool canConnectAtPoint(draw::Point point, int& targetInfo, double knobScale, double padding) const override;

    // ---- knobs ----------------------------------------------------------------------------
    std::vector<std::pair<ZDKnob, draw::Point>> handleKnobs() const override;
    void moveKnob(const ZDKnob& knob, draw::Point by, fnd::UndoManager* undoManager) override;

    draw::Rect frame() const override;
    draw::Rect trueFrame() const override;
    draw::Rect drawingBounds() const override;
    // A line's drawing bounds hold no shadow.
    draw::Rect drawingBoundsWithoutShadow() const override { return drawingBounds(); }
    draw::BezierPath untransformedPath() const override;
    bool hasRectangularOutline() const override { return false; }
    // A line bends only through more than two points or elbowed; an elbowed
    // line's route follows the magnets its connected ends sit on.
    bool outlineMayHaveCorners() const override;
    bool outlineFollowsOwnState() const override;
    draw::BezierPath solidPath() const override;
    draw::BezierPath pathOfType(int type, double lineWidth, const draw::Context* pixelAlignedWithDrawingContext,
                                double backingScale, double cornerRadius, bool defuzz) const override;
    // A line is never snapped: its pathOfType, nothing kept plain.
    draw::BezierPath pathOfTypeOnPixels(int type, double lineWidth, const draw::PixelGrid* grid, double cornerRadius,
                                        bool defuzz, std::vector<std::size_t>* keptPlain = nullptr,
                                        SnappedOutlineMemo* memo = nullptr) const override;
    draw::BezierPath selectionHighlightPath() const override;
    std::vector<draw::Point> resizeKnobPoints() const override;

    void moveBy(double dx, double dy, fnd::UndoManager* undoManager) override;
    void setRotation(double degrees, fnd::UndoManager* undoManager) override;
    void flipHorizontallyWithUndoManager(fnd::UndoManager* undoManager) override;
    void flipVerticallyWithUndoManager(fnd::UndoManager* undoManager) override;
    // Dragging a point knob moves that point (the drag's end records the undo).
    void updateGraphicByTrackingKnob(ZDKnobTrackingState& state, draw::Point point, fnd::UndoManager* undoManager) override;
    void scaleStroke(double factor, fnd::UndoManager* undoManager) override;
    bool isHitByPoint(draw::Point p, double padding, bool clickThrough) const override;
    bool isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask = SimilarAllStyles) const override;
    bool canApplyStyle(std::string_view elementName) const override;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;
    // Direct copies of lines whose ends are not attached (GraphicCopies.cpp).
    bool copiesDirectly() const override;
    std::shared_ptr<Graphic> copiedDirectly(GraphicCopier& copier, PropertyListImportContext* context) const override;

    void resetPathAfterTranslation() override;
    // Whether every change of the line since its drawingChangeCount was
    // changeCount only moved it (each point by one offset, nothing else).
    bool onlyTranslatedSince(unsigned long changeCount) const {
        return translationRun_ && drawingChangeCount() == translatedTo_ && changeCount >= translatedFrom_ &&
               changeCount <= translatedTo_;
    }

protected:
    // Scales the points from the old bounds into the new ones.
    void setBoundsRaw(const draw::Rect& bounds) override;
    void drawGraphic(draw::Context& context, const ZDDrawingViewProperties& properties) const override;
    SavedGeometry saveGeometry() const override;
    void restoreGeometry(const SavedGeometry& saved, fnd::UndoManager* undoManager) override;
    void updateBoundsFromPoints();
    // The points with the attached ends placed by their targets.
    std::vector<draw::Point> pointsWithConnectedEnds(std::vector<draw::Point> points) const;
    // Stores the points as given (undoable), then lets dependents follow.
    void assignPoints(std::vector<draw::Point> points, fnd::UndoManager* undoManager);
    void attachEnd(bool head, std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager);
    std::vector<draw::Point> points_;
    std::vector<draw::Point> controlPoints_;
    std::shared_ptr<Connection> head_;
    std::shared_ptr<Connection> tail_;
    double barPosition_ = -1;
    bool allowLabels_ = true;
    bool labelsClip_ = false;
    bool oldPathLayout_ = false;

private:
    // What the hit test needs, made once for the line as it is: the drawing
    // bounds, the path at the width it is hit with and the arrows' paths.
    // It is kept with what it was made from (points, control points, bar
    // position, bounds and stroke style, an immutable value) and made again
    // when any of them differs, so every change of the line is seen.
    struct HitShape;
    const HitShape& hitShape() const;
    mutable std::shared_ptr<const HitShape> hitShape_;
    // The drawing change counts from the start of the latest run of moves
    // to its end (translationRun_: there was one).
    bool translationRun_ = false;
    unsigned long translatedFrom_ = 0, translatedTo_ = 0;
};
