#pragma once
// ShapedGraphic: a solid graphic whose outline is a Shape stretched over its
// bounds.

#include "DravelShapes/Shape.h"
#include "DravelShapes/SolidGraphic.h"

class ShapedGraphic : public SolidGraphic {
public:
    ShapedGraphic();
    // A shape of the name over the bounds (Rectangle for an unknown name).
    static std::shared_ptr<ShapedGraphic> graphicWithShapeName(std::string_view shapeName, const draw::Rect& bounds);

    const char* className() const override { return "ShapedGraphic"; }
    bool isShapedGraphic() const override { return true; }

    const std::shared_ptr<const Shape>& shape() const { return shape_; }
    // Replaces the shape and the bounds in one undoable change.
    void setShape(std::shared_ptr<const Shape> shape, const draw::Rect& bounds, fnd::UndoManager* undoManager);
    void setShape(std::shared_ptr<const Shape> shape, fnd::UndoManager* undoManager) { setShape(std::move(shape), bounds_, undoManager); }
    // Replaces the shape with a Bézier shape of the same outline.
    void convertToBezierShapeWithUndoManager(fnd::UndoManager* undoManager);
    // For a Bézier shape: its path in canvas coordinates (unrotated) and
    // setting it (bounds become the path's bounds).
    void setBezierPath(const draw::BezierPath& unrotatedCanvasPath, fnd::UndoManager* undoManager);

    // The shapes a shape boolean made this one from, as their property lists
    // (stored; empty for a shape that was not combined), and the boolean
    // that made it (1 union, 2 intersection, 3 subtraction; 0 when not
    // known, as in files written before it was kept). Undoable.
    const fnd::Array& combinedShapes() const { return combinedShapes_; }
    int combinedShapesType() const { return combinedShapesType_; }
    void setCombinedShapes(fnd::Array shapes, int type, fnd::UndoManager* undoManager);

    // ---- handles of the shape ------------------------------------------------------------
    // Bézier shapes: every element (type 1 points, type 2 and 3 control
    // points, numbered e + 11); adjustable shapes: their adjust knobs (type 4).
    std::vector<std::pair<ZDKnob, draw::Point>> handleKnobs() const override;
    // For a Bézier shape: the point of the handle (number, type) that
    // handleKnobs() lists, found from its element alone (nullopt for no such
    // handle), and true. False for any other shape.
    bool bezierHandlePoint(int number, int type, std::optional<draw::Point>& point) const;
    draw::Point pointForKnob(int knob) const override;
    using Graphic::pointForKnob;
    // Moves a handle by a canvas delta (undoable, one step).
    void moveKnob(const ZDKnob& knob, draw::Point by, fnd::UndoManager* undoManager) override;
    // Moves several Bézier knobs (numbers) together.
    void moveBezierKnobs(const std::vector<int>& knobs, draw::Point by, fnd::UndoManager* undoManager);
    // Bézier shapes: a new point where p lies on the outline; its knob number,
    // or -1 when refused (not a Bézier shape, locked, off the outline).
    int insertKnobAtPoint(draw::Point p, fnd::UndoManager* undoManager);
    // Deletes the on-curve points the knobs name (numbers e + 11, as the
    // point editor numbers them); a stock shape becomes a Bézier shape in
    // the same step. False, changing nothing, when there are none to
    // delete, the graphic is locked, or a subpath would keep fewer than two
    // points.
    bool deleteKnobs(const std::vector<int>& knobs, fnd::UndoManager* undoManager);
    // Adjustable shapes: moves an adjust handle to a canvas point; answers
    // whether the shape changed.
    bool moveAdjustableKnob(int knob, draw::Point toPoint, fnd::UndoManager* undoManager);
    // The point or control-point knob (types 1 to 3) of the outline under a
    // canvas point within 4 screen units (knobScale: canvas units per
    // pixel), on points before control points. A shape that is not a
    // Bézier shape answers the knob its outline would have once converted.
    std::optional<ZDKnob> bezierKnobUnderPoint(draw::Point p, double knobScale) const;
    // The point editor's handles: the outline's points as squares (selected
    // ones filled, the others hollow), control points as dots on thin arms; a
    // library shape's outline as the Bézier shape it would become.
    void drawPointEditorHandles(draw::Context& context, const ZDDrawingViewProperties& properties) const;

    draw::BezierPath untransformedPath() const override;
    draw::BezierPath untransformedPathNotKept() const override;
    bool hasRectangularOutline() const override { return shape_->isRectangle(); }
    draw::Rect textRect() const override;
    bool isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask = SimilarAllStyles) const override;
    void resetPath() override;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

    // Direct copies of shapes of this class (GraphicCopies.cpp).
    bool copiesDirectly() const override;
    std::shared_ptr<Graphic> copiedDirectly(GraphicCopier& copier, PropertyListImportContext* context) const override;

protected:
    const void* outlineKey() const override { return shape_.get(); }
    std::shared_ptr<const Shape> shape_;
    mutable std::optional<draw::BezierPath> pathCache_;
    mutable draw::Rect pathCacheBounds_;
    fnd::Array combinedShapes_;
    int combinedShapesType_ = 0;
};
