#pragma once
// LineGraphic: a line through two or more points (canvas coordinates; the
// first point is the tail, the last the head). Its stroke style is its line
// style (width, pattern, colour, arrow ends, line type). Here lines are
// drawn straight through their points; curves, orthogonal routing, hops,
// labels and connections come with the connection code through the hooks.

#include <vector>

#include "DravelShapes/Graphic.h"

class LineGraphic : public Graphic {
public:
    LineGraphic();
    static std::shared_ptr<LineGraphic> lineWithPoints(std::vector<draw::Point> points);

    const char* className() const override { return "LineGraphic"; }
    bool isLineGraphic() const override { return true; }
    bool isConsideredALine() const override { return true; }
    bool canRotate() const override { return false; }

    const std::vector<draw::Point>& points() const { return points_; }
    std::size_t pointCount() const { return points_.size(); }
    draw::Point tailPoint() const;
    draw::Point headPoint() const;
    // Undoable; fewer than two points are kept as given (nothing is drawn).
    void setPoints(std::vector<draw::Point> points, fnd::UndoManager* undoManager);
    void setPoint(draw::Point p, std::size_t index, fnd::UndoManager* undoManager);

    std::shared_ptr<const StrokeStyleElement> lineStyle() const { return strokeStyle(); }
    void setHeadArrow(std::shared_ptr<const LineEnd> end, fnd::UndoManager* undoManager);
    void setTailArrow(std::shared_ptr<const LineEnd> end, fnd::UndoManager* undoManager);
    void setHeadScale(double scale, fnd::UndoManager* undoManager);
    void setTailScale(double scale, fnd::UndoManager* undoManager);
    void setLineType(int type, fnd::UndoManager* undoManager);

    // The line's path through its points (canvas coordinates), with the
    // ends cut back for arrowheads when asked.
    virtual draw::BezierPath bezierPath() const;
    draw::BezierPath bezierPathInsetForArrows() const;
    // Whether the line's own path is followed in documents (checked after a
    // paste); nothing to check for straight lines.
    virtual void checkPathAgainstDocumentPath() {}

    draw::Rect frame() const override;
    draw::Rect trueFrame() const override;
    draw::Rect drawingBounds() const override;
    draw::BezierPath untransformedPath() const override;
    bool hasRectangularOutline() const override { return false; }
    draw::BezierPath solidPath() const override;
    draw::BezierPath pathOfType(int type, double lineWidth, const draw::Context* pixelAlignedWithDrawingContext,
                                double backingScale, double cornerRadius, bool defuzz) const override;
    draw::BezierPath selectionHighlightPath() const override;
    std::vector<draw::Point> resizeKnobPoints() const override;

    void moveBy(double dx, double dy, fnd::UndoManager* undoManager) override;
    void setRotation(double degrees, fnd::UndoManager* undoManager) override;
    void scaleStroke(double factor, fnd::UndoManager* undoManager) override;
    bool isHitByPoint(draw::Point p, double padding, bool clickThrough) const override;
    bool isSimilarToGraphic(const Graphic& other, bool filterStyles) const override;
    bool canApplyStyle(std::string_view elementName) const override;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    // Scales the points from the old bounds into the new ones.
    void setBoundsRaw(const draw::Rect& bounds) override;
    void drawGraphic(draw::Context& context, const ZDDrawingViewProperties& properties) const override;
    void updateBoundsFromPoints();
    std::vector<draw::Point> points_;
};
