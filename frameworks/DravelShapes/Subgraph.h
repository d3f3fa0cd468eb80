#pragma once
// Subgraph: a group drawn over a background graphic (its backmost member)
// that can be collapsed to the background alone and expanded back.
//
// Expanded, with two members or more, the subgraph's bounds are the
// members' bounds (the background's aside) grown by its four margins, and
// the background fills them; resizing it by a knob changes the margins only (never below 0),
// never the members. Collapsed, the other members are hidden (not drawn,
// not hit, their lines go to the background), the background takes its
// collapsed size about its centre, and the subgraph resizes like any
// graphic.

#include <cmath>

#include "DravelShapes/Group.h"

class Subgraph : public Group {
public:
    const char* className() const override { return "Subgraph"; }
    bool isCollapsed() const { return collapsed_; }
    void setCollapsedFlag(bool on) { collapsed_ = on; }
    // The margins around the members: left, top, right, bottom.
    struct Margins {
        double left = 10, top = 10, right = 10, bottom = 10;
        bool operator==(const Margins&) const = default;
    };
    const Margins& margins() const { return margins_; }
    // A margin is a finite number of points from 0 to MaxMargin; the setters
    // refuse any other value, and a file's reads as 10.
    static constexpr double MaxMargin = 1000000;
    static bool isValidMargin(double m) { return std::isfinite(m) && m >= 0 && m <= MaxMargin; }
    // The left margin (the one margin of subgraphs with equal margins).
    double margin() const { return margins_.left; }
    // Sets all four (no undo, no notices: building).
    void setMargin(double m) { if (isValidMargin(m)) margins_ = {m, m, m, m}; }
    void setMargin(double m, fnd::UndoManager* undoManager) { setMargins({m, m, m, m}, undoManager); }
    void setMargins(Margins margins, fnd::UndoManager* undoManager);
    // The background: the backmost member once one was made the background
    // (null when the subgraph has none).
    Graphic* backgroundGraphic() const { return hasBackground_ && !graphics_.empty() ? graphics_.back().get() : nullptr; }
    void setBackgroundGraphic(std::shared_ptr<Graphic> background, fnd::UndoManager* undoManager);
    // The size the background takes when collapsed (kept while expanded).
    draw::Size collapsedSize() const { return collapsedSize_; }
    // Undoable; sizes that are not positive are ignored. A collapsed
    // subgraph takes the new size at once.
    void setCollapsedSize(draw::Size size, fnd::UndoManager* undoManager);
    // Undoable; collapsing an empty or collapsed subgraph does nothing.
    void collapseWithUndoManager(fnd::UndoManager* undoManager);
    void expandWithUndoManager(fnd::UndoManager* undoManager);
    // Fits the background around the other members and the margins.
    void fitBackgroundWithUndoManager(fnd::UndoManager* undoManager);

    void recomputeBounds() override;
    // Expanded with members: the knob moves the margins (see above).
    void updateGraphicByTrackingKnob(ZDKnobTrackingState& state, draw::Point point, fnd::UndoManager* undoManager) override;
    bool isHitByPoint(draw::Point p, double padding, bool clickThrough) const override;
    Graphic* hitGraphic(draw::Point p, double padding, bool clickThrough) override;
    void drawWithViewSettingsAndNoShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const override;
    void drawShadowAtLevel(draw::Context& context, const ZDDrawingViewProperties& properties, int level) const override;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    void setCollapsed(bool on, fnd::UndoManager* undoManager);
    void setBoundsRaw(const draw::Rect& bounds) override;
    SavedGeometry saveGeometry() const override;
    void restoreGeometry(const SavedGeometry& saved, fnd::UndoManager* undoManager) override;
    // Whether the bounds are the members' grown by the margins.
    bool framesMembers() const { return !collapsed_ && graphics_.size() >= 2; }
    // The bounds of the members other than the background.
    draw::Rect innerBounds() const;
    void setHasBackground(bool on, fnd::UndoManager* undoManager);
    bool hasBackground_ = false;
    bool collapsed_ = false;
    Margins margins_;
    draw::Size collapsedSize_{72, 36};
};
