#pragma once
// ConnectedGraphic: a shape stretched between a tail point and a head point
// (an arrow shape between two graphics). Its bounds run along the
// tail-to-head direction with the graphic's rotation following it; the
// connection code attaches the ends to graphics.

#include "DravelShapes/ShapedGraphic.h"

class ConnectedGraphic : public ShapedGraphic {
public:
    ConnectedGraphic();
    const char* className() const override { return "ConnectedGraphic"; }

    draw::Point tailPoint() const { return tail_; }
    draw::Point headPoint() const { return head_; }
    // Places the shape between the points (thickness kept), undoable.
    void setTailPoint(draw::Point tail, draw::Point headPoint, fnd::UndoManager* undoManager);
    // Thickness across the tail-to-head direction.
    double thickness() const { return bounds_.height(); }
    void setThickness(double thickness, fnd::UndoManager* undoManager);

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    void setBoundsRaw(const draw::Rect& bounds) override;
    void placeBetweenEnds();
    draw::Point tail_;
    draw::Point head_;
};
