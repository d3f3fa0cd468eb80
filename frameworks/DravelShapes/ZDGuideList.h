#pragma once
// ZDGuideList: the horizontal and vertical manual guides of one canvas.
//
// Adding, removing and moving a guide and changing its colour go through an
// undo manager (nullptr: not undoable). The undo actions hold the list
// weakly when it is owned by a shared_ptr. A canvas keeps one list and
// forwards its guide operations to it.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DravelShapes/ZDGuide.h"
#include "foundation/Value.h"

class ZDGuideList : public std::enable_shared_from_this<ZDGuideList> {
    // Guide lists are made only by create(): every list is owned by a
    // shared_ptr, so its undo actions can hold it weakly.
    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };

public:
    explicit ZDGuideList(ConstructionKey) {}
    static std::shared_ptr<ZDGuideList> create() { return std::make_shared<ZDGuideList>(ConstructionKey{}); }

    using GuideVector = std::vector<std::shared_ptr<ZDManualGuide>>;

    const GuideVector& horizontalGuides() const { return horizontal_; }
    const GuideVector& verticalGuides() const { return vertical_; }
    // Horizontal guides, then vertical ones.
    GuideVector allGuides() const;

    // Adding marks the guide's orientation; a guide already in a list is not added twice.
    void addHorizontalGuide(std::shared_ptr<ZDManualGuide> guide, fnd::UndoManager* undoManager);
    void addVerticalGuide(std::shared_ptr<ZDManualGuide> guide, fnd::UndoManager* undoManager);
    // Removing a guide that is not in the list does nothing.
    void removeHorizontalGuide(const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* undoManager);
    void removeVerticalGuide(const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* undoManager);
    void moveGuide(const std::shared_ptr<ZDManualGuide>& guide, double position, fnd::UndoManager* undoManager);
    void setGuideColor(const std::shared_ptr<ZDManualGuide>& guide, std::optional<draw::Color> color,
                       fnd::UndoManager* undoManager);

    // Called after every change (the canvas posts its change notification).
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    // The guide nearest to position within closerThan, as a new guide whose
    // delta lands on it; with canvasRect given, the canvas's edges and middle
    // count as guides when the flags say so. Null when none is close enough.
    std::shared_ptr<ZDPositionGuide> verticalGuideNearPosition(double x, const std::optional<draw::Rect>& proposedFrame,
                                                               double closerThan,
                                                               const std::optional<draw::Rect>& canvasRect = {},
                                                               bool canvasLeft = false, bool canvasMiddle = false,
                                                               bool canvasRight = false) const;
    std::shared_ptr<ZDPositionGuide> horizontalGuideNearPosition(double y, const std::optional<draw::Rect>& proposedFrame,
                                                                 double closerThan,
                                                                 const std::optional<draw::Rect>& canvasRect = {},
                                                                 bool canvasTop = false, bool canvasMiddle = false,
                                                                 bool canvasBottom = false) const;

    // {"Horizontal": [...], "Vertical": [...]}, each guide's own property list.
    fnd::Value propertyListRepresentation() const;
    // Replaces the guides (not undoable; for reading documents). Entries that
    // are not guides are skipped.
    void setFromPropertyList(const fnd::Value& plist);

private:
    void insert(bool vertical, std::shared_ptr<ZDManualGuide> guide, std::size_t index, fnd::UndoManager* um);
    void erase(bool vertical, const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* um);
    void registerUndo(fnd::UndoManager* um, std::function<void(ZDGuideList&)> action);
    void notify() {
        if (changed_) changed_();
    }

    GuideVector horizontal_, vertical_;
    std::function<void()> changed_;
};
