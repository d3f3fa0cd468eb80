#pragma once
// ConnectedGraphic: a shape stretched between a tail point and a head point
// (an arrow shape between two graphics). Its bounds run along the
// tail-to-head direction with the graphic's rotation following it. Its ends
// may be attached to graphics (as a line's are) and follow them.

#include "DravelShapes/ShapedGraphic.h"

class ConnectedGraphic : public ShapedGraphic {
public:
    // Its frame follows its two ends.
    bool canSetBounds() const override { return false; }
    ConnectedGraphic();
    ~ConnectedGraphic() override;
    const char* className() const override { return "ConnectedGraphic"; }

    draw::Point tailPoint() const { return tail_; }
    draw::Point headPoint() const { return head_; }
    // Places the shape between the points (thickness kept), undoable.
    void setTailPoint(draw::Point tail, draw::Point headPoint, fnd::UndoManager* undoManager);
    // Thickness across the tail-to-head direction.
    double thickness() const { return bounds_.height(); }
    void setThickness(double thickness, fnd::UndoManager* undoManager);

    // Attached ends (null detaches), undoable; the end moves onto its target.
    const std::shared_ptr<Connection>& tail() const { return tailConnection_; }
    const std::shared_ptr<Connection>& head() const { return headConnection_; }
    Graphic* tailGraphic() const;
    Graphic* headGraphic() const;
    void setTail(std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager);
    void setHead(std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager);
    void connectionTargetDidChange(Connection& connection, fnd::UndoManager* undoManager) override;
    void detachConnectionsToGraphic(Graphic& target, fnd::UndoManager* undoManager) override;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    void setBoundsRaw(const draw::Rect& bounds) override;
    void placeBetweenEnds();
    void attachEnd(bool head, std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager);
    // Places attached ends on their targets.
    void updateConnectedEnds(fnd::UndoManager* undoManager);
    std::shared_ptr<Connection> tailConnection_;
    std::shared_ptr<Connection> headConnection_;
    draw::Point tail_;
    draw::Point head_;
};
