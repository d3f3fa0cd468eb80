#pragma once
// Subgraph: a group drawn over a background graphic (its backmost member)
// that can be collapsed to the background alone and expanded back. When
// expanded, the background encloses the other members with the margin on
// every side; when collapsed, the other members are hidden (not drawn, not
// hit) and the background takes its collapsed size about its centre.

#include "DravelShapes/Group.h"

class Subgraph : public Group {
public:
    const char* className() const override { return "Subgraph"; }
    bool isCollapsed() const { return collapsed_; }
    void setCollapsedFlag(bool on) { collapsed_ = on; }
    double margin() const { return margin_; }
    void setMargin(double m) { margin_ = m; }
    void setMargin(double m, fnd::UndoManager* undoManager);
    // The backmost member (null for an empty subgraph).
    Graphic* backgroundGraphic() const { return graphics_.empty() ? nullptr : graphics_.back().get(); }
    void setBackgroundGraphic(std::shared_ptr<Graphic> background, fnd::UndoManager* undoManager);
    draw::Size collapsedSize() const { return collapsedSize_; }
    // Undoable; collapsing an empty or collapsed subgraph does nothing.
    void collapseWithUndoManager(fnd::UndoManager* undoManager);
    void expandWithUndoManager(fnd::UndoManager* undoManager);
    // Fits the background around the other members.
    void fitBackgroundWithUndoManager(fnd::UndoManager* undoManager);

    // Collapsed: the background's frame alone.
    void recomputeBounds() override;
    bool isHitByPoint(draw::Point p, double padding, bool clickThrough) const override;
    Graphic* hitGraphic(draw::Point p, double padding, bool clickThrough) override;
    void drawWithViewSettingsAndNoShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const override;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    void setCollapsed(bool on, fnd::UndoManager* undoManager);
    bool collapsed_ = false;
    double margin_ = 10;
    draw::Size collapsedSize_{72, 36};
};
