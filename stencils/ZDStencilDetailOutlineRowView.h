#pragma once
// ZDStencilDetailOutlineRowView: the state of one row of the stencil
// detail pane (ZDStencilDetailView), which draws every row itself. A row
// view carries whether its separator is drawn, whether it is selected and
// emphasized (the pane has the keyboard focus in the key window), and
// whether it is part of the drop target; it draws its piece of the drop
// target's frame, so a stencil canvas and its rows are framed together.

#include "draw/Color.h"
#include "draw/Geometry.h"

namespace draw {
class Context;
}
class ZDStencilDetailView;

// Which piece of the drop-target frame a row draws.
enum StencilRowDropTargetOutline : long {
    StencilRowDropTargetOutlineNone = 0,    // nothing
    StencilRowDropTargetOutlineAll = 1,     // a closed rectangle
    StencilRowDropTargetOutlineTop = 2,     // a rectangle open at the bottom
    StencilRowDropTargetOutlineBottom = 3,  // a rectangle open at the top
    StencilRowDropTargetOutlineSides = 4,   // the left and right edges
};

class ZDStencilDetailOutlineRowView {
public:
    ZDStencilDetailOutlineRowView(ZDStencilDetailView* outline, long row) : outline_(outline), row_(row) {}

    long row() const { return row_; }
    // The pane the row belongs to (null for a row outside one).
    ZDStencilDetailView* myOutlineView() const { return outline_; }

    bool drawSeparator() const { return drawSeparator_; }
    void setDrawSeparator(bool on) { drawSeparator_ = on; }

    // Setting it reports the row to the pane's controller, which gives a
    // stencil canvas's rows the same state.
    bool isTargetForDropOperation() const { return target_; }
    void setTargetForDropOperation(bool on);

    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool isEmphasized() const { return emphasized_; }
    void setEmphasized(bool on);
    // What a selected cell or row is drawn with: the selected-control colour
    // while emphasized, else the secondary one.
    draw::Color highlightColor() const;

    // The rectangle stroked (3 points wide) for a piece of the frame around
    // the row's rectangle r (y down); false for no piece.
    static bool dropTargetPiece(long type, const draw::Rect& r, draw::Rect& piece);
    static constexpr double DropTargetLineWidth = 3.0;
    // Draws the row's piece (asked of the pane's controller), clipped to r.
    void drawDraggingDestinationFeedbackInRect(draw::Context& context, const draw::Rect& r) const;
    // A line along the bottom of r, while drawSeparator is on.
    void drawSeparatorInRect(draw::Context& context, const draw::Rect& r, const draw::Color& color) const;

private:
    ZDStencilDetailView* outline_;
    long row_;
    bool drawSeparator_ = true;
    bool target_ = false;
    bool selected_ = false;
    bool emphasized_ = false;
};
