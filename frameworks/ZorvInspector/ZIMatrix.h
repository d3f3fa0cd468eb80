#pragma once
// ZIMatrix: a tab strip's row of tab buttons on kit's matrix: one toggle
// cell per tab, on for the tabs shown. A click reports the column and the
// click's modifiers; the strip decides what is selected and sets the states.

#include <functional>
#include <string>
#include <vector>

#include "kit/Matrix.h"

class ZIMatrix : public kit::Matrix {
public:
    explicit ZIMatrix(const draw::Rect& frame);
    // One cell per title, each cellWidth wide (the row is as high as the matrix).
    void setTabs(const std::vector<std::string>& titles, double cellWidth);
    void setTabShown(int column, bool on);
    bool isTabShown(int column) const;
    std::function<void(int column, unsigned modifiers)> onTabClick;
    void mouseDown(const kit::Event& e) override;
    // The button under the pointer (-1 for none); onHoverChange is told when it changes.
    int hoveredColumn() const { return hovered_; }
    std::function<void()> onHoverChange;
    void mouseMoved(const kit::Event& e) override;
    void mouseEntered(const kit::Event& e) override;
    void mouseExited(const kit::Event& e) override;
    // The desktop sees the buttons as tabs; pressing one clicks it.
    kit::AccessibilityRole accessibilityRole() const override;
    void accessibilityPressCell(int row, int column) override;
    // Where a dragged pane would land: the button at column (the number of
    // columns: the place of a new tab), ringed; -1 for none.
    void setDropTargetColumn(int column);
    int dropTargetColumn() const { return targetColumn_; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

    // Drags of other kinds onto the buttons (a stencil file): the column a
    // drop would go to is the button under the pointer, or the number of
    // columns beside them (a new tab). accepts tells whether that place takes
    // the drag (its button or slot is ringed meanwhile); drop does it;
    // dragging is told when a drag comes over the buttons and when it leaves.
    struct DropHandler {
        std::function<bool(kit::DraggingInfo& info, int column)> accepts;
        std::function<bool(kit::DraggingInfo& info, int column)> drop;
        std::function<void(bool over)> dragging;
    };
    void setDropHandler(std::vector<std::string> types, DropHandler handler);
    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override;
    kit::DragOperation draggingUpdated(kit::DraggingInfo& info) override;
    void draggingExited(kit::DraggingInfo* info) override;
    bool prepareForDragOperation(kit::DraggingInfo& info) override;
    bool performDragOperation(kit::DraggingInfo& info) override;

private:
    int columnForDrag(kit::DraggingInfo& info) const;
    void endDrag();
    void setHoveredColumn(int column);
    int targetColumn_ = -1;
    int hovered_ = -1;
    DropHandler drop_;
    bool dragOver_ = false;
};
