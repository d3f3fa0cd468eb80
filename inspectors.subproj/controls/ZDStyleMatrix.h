#pragma once
// ZDStyleMatrix: style chits in one row (horizontal) or one column. A click
// selects the chit under the pointer and dragging selects a rectangle of
// chits (Shift keeps the chits selected before and adds the run from the
// first selected chit to the pointer; Ctrl toggles one chit). A double click
// shows the inspectors of the chit's kinds. Dragging a chit (along a
// vertical matrix: further sideways than down) drags its styles, or those of
// all selected chits when it is one of them, as one style list under
// GraphicStyleType; drops are copies, inside the program and outside it.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"
#include "foundation/Value.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "kit/DraggingSession.h"
#include "kit/Matrix.h"

class ZDStyleMatrix : public kit::Matrix, public kit::DraggingSource {
public:
    explicit ZDStyleMatrix(const draw::Rect& frame, bool horizontal = true);

    bool isHorizontal() const { return horizontal_; }
    void setIsHorizontal(bool on) { horizontal_ = on; }
    // Replaces the chits (laid out along the matrix) and their tool tips.
    void setChits(std::vector<std::shared_ptr<ZDStyleCell>> chits);
    // Cells, empty ones included, and the chits among them (empty cells hold
    // no graphic: they draw nothing and take no clicks).
    std::size_t chitCount() const { return chits_.size(); }
    std::size_t shownChitCount() const;
    void deselectAllChits();
    ZDStyleCell* chitAtRow(int row, int column) const;
    std::vector<ZDStyleCell*> selectedChits() const;

    // The row and column under a point of the matrix (floor of the point
    // over the cell size, no spacing), and the same clamped to the matrix.
    std::pair<int, int> rowAndColumnAtPoint(draw::Point p) const;
    std::pair<int, int> clampedRowAndColumnAtPoint(draw::Point p) const;

    // The style list a drag from the chit carries (empty when there is no chit).
    fnd::Value stylePropertyListForDragAtRow(int row, int column) const;
    // Starts the drag of the chit's styles; false when there is nothing to drag.
    bool dragCellAtRow(int row, int column, const kit::Event& event, draw::Size offset);

    // The inspector identifiers of a chit's kinds.
    static std::set<std::string> preferredInspectorIdentifiers(unsigned kinds);
    void showPreferredInspectors(const ZDStyleCell& chit);
    // Who shows inspectors (the main window's registry unless set; tests).
    void setShowInspectorsHandler(std::function<void(const std::set<std::string>&)> handler) {
        showInspectors_ = std::move(handler);
    }

    kit::DragOperation sourceOperationMaskForDraggingContext(kit::DraggingSession&, kit::DraggingContext) override {
        return kit::DragOperationCopy;
    }
    bool acceptsFirstResponder() const override { return false; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    void mouseDown(const kit::Event& e) override;

protected:
    // The drag image of one chit, or of the selected ones at their frames.
    std::shared_ptr<const draw::Image> dragImage(const std::vector<ZDStyleCell*>& chits, bool single) const;
    // Waits for the next mouse-up or drag without taking it from the queue.
    static std::optional<kit::Event> peekMouseUpOrDrag();
    void startDrag(const fnd::Value& list, std::shared_ptr<const draw::Image> image, const draw::Rect& frame,
                   const kit::Event& event);
    void updateToolTips();

    std::vector<std::shared_ptr<ZDStyleCell>> chits_;

private:
    void trackSelection(const kit::Event& down, int row, int column);
    bool horizontal_;
    // The chits' pictures are drawn again when the appearance changes.
    fnd::ObserverToken appearanceToken_;
    std::function<void(const std::set<std::string>&)> showInspectors_;
};
