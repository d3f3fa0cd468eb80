#pragma once
// Group: graphics held together. A group owns its members (front first, as
// layers keep theirs) and is their GraphicOwner; its bounds are the union of
// the members' frames. Resizing, moving, rotating and flipping a group do so
// to its members. Grouping and ungrouping commands, virtual groups, and
// member hit-test variants come with the group code built over this shell.

#include <memory>
#include <vector>

#include "DravelShapes/Graphic.h"

class Group : public Graphic, public GraphicOwner {
public:
    Group();
    ~Group() override;
    static std::shared_ptr<Group> groupWithGraphics(std::vector<std::shared_ptr<Graphic>> graphics);

    const char* className() const override { return "Group"; }
    bool isGroup() const override { return true; }
    bool canRotate() const override { return true; }

    const std::vector<std::shared_ptr<Graphic>>& graphics() const { return graphics_; }
    // Replaces the members (undoable); members leave their former owner.
    void setGraphics(std::vector<std::shared_ptr<Graphic>> graphics, fnd::UndoManager* undoManager);
    // The bounds of a list of graphics (union of their frames).
    static draw::Rect computeBoundsWithGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    // Recomputes the group's bounds from the members (after a member changed).
    void recomputeBounds();
    bool drawMerged() const { return drawMerged_; }

    // GraphicOwner
    ZDLayer* ownerLayer() const override { return layer(); }
    ZDModel* ownerModel() const override { return model(); }
    Group* ownerGroup() override { return this; }
    fnd::UndoManager* ownerUndoManager() const override { return undoManager(); }
    void graphicWillChange(Graphic& member) override;
    void graphicDidChange(Graphic& member, int changeCode, const draw::Rect& oldDrawingBounds) override;
    bool removeGraphic(Graphic& member, fnd::UndoManager* undoManager) override;
    long nextUniqueID() override;

    draw::Rect drawingBounds() const override;
    draw::BezierPath untransformedPath() const override;
    bool hasRectangularOutline() const override { return false; }
    draw::BezierPath solidPath() const override;
    void setRotation(double degrees, fnd::UndoManager* undoManager) override;
    void moveBy(double dx, double dy, fnd::UndoManager* undoManager) override;
    void scaleStroke(double factor, fnd::UndoManager* undoManager) override;
    void scaleText(double factor, fnd::UndoManager* undoManager) override;
    void setFillStyle(std::shared_ptr<const FillStyleElement> fill, fnd::UndoManager* undoManager) override;
    void setStrokeStyle(std::shared_ptr<const StrokeStyleElement> stroke, fnd::UndoManager* undoManager) override;
    void setShadowStyle(std::shared_ptr<const ShadowStyleElement> shadow, fnd::UndoManager* undoManager) override;
    void addFillStyles(std::vector<std::shared_ptr<const FillStyleElement>>& out) const override;
    void addStrokeStyles(std::vector<std::shared_ptr<const StrokeStyleElement>>& out) const override;
    void addEditableText(std::vector<TextArea*>& out) const override;
    bool canApplyStyle(std::string_view elementName) const override;
    void applyStyle(const StyleDictionary& dictionary, fnd::UndoManager* undoManager) override;
    bool isSimilarToGraphic(const Graphic& other, bool filterStyles) const override;
    std::string displayText() const override;

    bool isHitByPoint(draw::Point p, double padding, bool clickThrough) const override;
    // The frontmost member hit (the member itself, not deeper).
    Graphic* hitGraphic(draw::Point p, double padding, bool clickThrough) override;
    TextArea* textAreaAtPoint(draw::Point p) const override;
    void addFlattenedGraphics(std::vector<Graphic*>& out) override;
    void resetConnectionsWithUndoManager(fnd::UndoManager* undoManager) override;

    void drawWithViewSettingsAndNoShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const override;
    void drawShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const override;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;
    void restoreFromArchiveWithContext(PropertyListImportContext* context) override;

protected:
    // Maps the members from the old bounds into the new ones.
    void setBoundsRaw(const draw::Rect& bounds) override;
    void adoptGraphics(std::vector<std::shared_ptr<Graphic>> graphics);
    std::vector<std::shared_ptr<Graphic>> graphics_;
    bool drawMerged_ = false;
    int memberChangeDepth_ = 0;
};
