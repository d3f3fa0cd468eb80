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
    // Where a dragged pane would land: the button at column (the number of
    // columns: the place of a new tab), ringed; -1 for none.
    void setDropTargetColumn(int column);
    int dropTargetColumn() const { return targetColumn_; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

private:
    int targetColumn_ = -1;
};
