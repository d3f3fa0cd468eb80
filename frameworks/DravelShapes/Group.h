#pragma once
// Group: graphics held together. A group owns its members (front first, as
// layers keep theirs) and is their GraphicOwner; its bounds are the union of
// the members' frames. Resizing, moving and rotating a group do so to its
// members (a resize scales them about the group's box).
//
// A virtual group stands for a multiple selection while it is manipulated:
// it does not take the members from their owners and never records undo
// (the members record their own changes when the manipulation ends); its
// canvas is the one set with setVirtualModel.

#include <memory>
#include <vector>

#include "DravelShapes/Graphic.h"

class Group : public Graphic, public GraphicOwner {
public:
    Group();
    ~Group() override;
    static std::shared_ptr<Group> groupWithGraphics(std::vector<std::shared_ptr<Graphic>> graphics);
    // Groups graphics of one layer in place: the group takes the place of the
    // frontmost of them (undoable with the layer's undo manager when given).
    // Null when fewer than two graphics, or they are not all on one layer.
    static std::shared_ptr<Group> groupGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                fnd::UndoManager* undoManager = nullptr);
    // Puts the members back in the group's place in its owner; answers them.
    std::vector<std::shared_ptr<Graphic>> ungroupWithUndoManager(fnd::UndoManager* undoManager);

    bool isVirtual() const { return virtual_; }
    void setIsVirtual(bool on) { virtual_ = on; }
    ZDModel* virtualModel() const { return virtualModel_; }
    void setVirtualModel(ZDModel* model) { virtualModel_ = model; }
    // Lines that connect to a member connect to the group instead.
    bool onlyConnectToTheGroup() const { return onlyConnectToTheGroup_; }
    void setOnlyConnectToTheGroup(bool on, fnd::UndoManager* undoManager);
    // Bracket a change of the group's geometry (a knob drag, a rotation) so
    // that the members' changes are recorded as one step when it stops.
    void startManipulationByGroupWithUndoManager(fnd::UndoManager* undoManager);
    void stopManipulationByGroupWithUndoManager(fnd::UndoManager* undoManager);
    // Whether a member is connected to a graphic outside the group.
    bool _containsExternalConnection() const;
    // A virtual group of cells of a table: the table (and true).
    bool _containsGraphicsFromTableGroup(Group** table) const;
    // Recomputes the bounds from the members, with the change notices.
    void forceRecomputeBounds();
    // The member hit at a point: the direct member, or the innermost graphic.
    Graphic* firstLevelHitGraphic(draw::Point p, double padding = 0);
    Graphic* deepestHitGraphic(draw::Point p, double padding = 0);

    const char* className() const override { return "Group"; }
    bool isGroup() const override { return true; }
    bool canRotate() const override { return true; }

    const std::vector<std::shared_ptr<Graphic>>& graphics() const { return graphics_; }
    // Replaces the members (undoable); members leave their former owner.
    void setGraphics(std::vector<std::shared_ptr<Graphic>> graphics, fnd::UndoManager* undoManager);
    // The bounds of a list of graphics (union of their frames).
    static draw::Rect computeBoundsWithGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    // Recomputes the group's bounds from the members (after a member changed).
    virtual void recomputeBounds();
    // Drawn merged: the members' outlines are drawn as one shape (their
    // union, intersection, difference from the frontmost, or exclusive or:
    // drawMergedType 0 to 3) in the frontmost member's fill and stroke.
    bool drawMerged() const { return drawMerged_; }
    int drawMergedType() const { return drawMergedType_; }
    // Undoable; a type outside 0..3 gives the union.
    void setDrawMerged(bool on, fnd::UndoManager* undoManager);
    void setDrawMergedType(int type, fnd::UndoManager* undoManager);
    // The merged outline (canvas coordinates).
    draw::BezierPath mergedPath() const;

    // GraphicOwner
    ZDLayer* ownerLayer() const override { return layer(); }
    ZDModel* ownerModel() const override { return model(); }
    Group* ownerGroup() override { return this; }
    fnd::UndoManager* ownerUndoManager() const override { return undoManager(); }
    void graphicWillChange(Graphic& member) override;
    void graphicDidChange(Graphic& member, int changeCode, const draw::Rect& oldDrawingBounds) override;
    bool takeOutGraphic(Graphic& member, fnd::UndoManager* undoManager) override;
    long nextUniqueID() override;

    draw::Rect drawingBounds() const override;
    draw::Rect drawingBoundsWithoutShadow() const override;
    draw::BezierPath untransformedPath() const override;
    bool hasRectangularOutline() const override { return false; }
    draw::BezierPath solidPath() const override;
    void setBounds(const draw::Rect& bounds, fnd::UndoManager* undoManager) override;
    void setRotation(double degrees, fnd::UndoManager* undoManager) override;
    // Turns the members by degrees about a fixed point: turns made in steps
    // about the same point add up exactly, where the centre of the group's
    // box moves as its members turn.
    void rotateAbout(double degrees, draw::Point centre, fnd::UndoManager* undoManager);
    void moveBy(double dx, double dy, fnd::UndoManager* undoManager) override;
    void saveGeometricBoundsStateForImpendingManipulation() override;
    // Mirrors the members about the group's centre.
    void flipHorizontallyWithUndoManager(fnd::UndoManager* undoManager) override;
    void flipVerticallyWithUndoManager(fnd::UndoManager* undoManager) override;
    // A virtual group records nothing at the end of a knob drag: its members
    // record their own changes (saveGeometricBoundsStateForImpendingManipulation
    // before, finishGeometricManipulationWithUndoManager after).
    void endTrackingKnobWithUndoManager(fnd::UndoManager* undoManager) override;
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
    bool isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask = SimilarAllStyles) const override;
    std::string displayText() const override;

    bool isHitByPoint(draw::Point p, double padding, bool clickThrough) const override;
    // The frontmost member hit (the member itself, not deeper).
    Graphic* hitGraphic(draw::Point p, double padding, bool clickThrough) override;
    TextArea* textAreaAtPoint(draw::Point p) const override;
    void addFlattenedGraphics(std::vector<Graphic*>& out) override;
    void resetConnectionsWithUndoManager(fnd::UndoManager* undoManager) override;
    void detachConnectionsToGraphic(Graphic& target, fnd::UndoManager* undoManager) override;

    void drawWithViewSettingsAndNoShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const override;
    // A group casts no shadow of its own: its members do, each beneath itself.
    void drawShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const override;
    void drawShadowAtLevel(draw::Context& context, const ZDDrawingViewProperties& properties, int level) const override;
    // The member whose styles a merged group draws with.
    const Graphic* frontmostSolidMember() const;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;
    void restoreFromArchiveWithContext(PropertyListImportContext* context) override;
    // Direct copies of groups of this class whose members copy directly (GraphicCopies.cpp).
    bool copiesDirectly() const override;
    std::shared_ptr<Graphic> copiedDirectly(GraphicCopier& copier, PropertyListImportContext* context) const override;

protected:
    // Maps the members from the old bounds into the new ones.
    void setBoundsRaw(const draw::Rect& bounds) override;
    void adoptGraphics(std::vector<std::shared_ptr<Graphic>> graphics);
    void drawMergedGraphic(draw::Context& context) const;
    void drawMergedShadowAtLevel(draw::Context& context, const ZDDrawingViewProperties& properties, int level) const;
    std::vector<std::shared_ptr<Graphic>> graphics_;
    // Null when virtual: a virtual group records nothing.
    fnd::UndoManager* recorded(fnd::UndoManager* undoManager) const { return virtual_ ? nullptr : undoManager; }
    bool drawMerged_ = false;
    int drawMergedType_ = 0;
    int memberChangeDepth_ = 0;
    // Counts the members' notices heard within the group's own changes that
    // were not moves.
    unsigned long memberChangesBesidesMoves_ = 0;
    bool virtual_ = false;
    ZDModel* virtualModel_ = nullptr;
    bool onlyConnectToTheGroup_ = false;
};
