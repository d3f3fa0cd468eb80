#pragma once
// The point editor: with it the points and control points of the one
// selected shape are dragged as knobs (a library shape becomes a Bézier
// shape as its point is pressed), and a double click on a shape's outline
// adds a point there. Every other press is the selection tool's.

#include "gadgets.subproj/ZDTool.h"

class ZDBezierPointsTool : public ZDTool {
public:
    ZDBezierPointsTool() : ZDTool("Point Editor") {}
    std::string baseImageName() const override { return "BezierPoints"; }
    bool isPointsTool() const override { return true; }
    std::string toolTip() const override { return "Point Editor" + parentheticalHotKeyString() + ": manipulate shape points"; }
    // It stays until another tool is chosen, and presses select as the
    // selection tool's do.
    bool alwaysSticky() const override { return true; }
    bool allowsGraphicSelectionChanges() const override { return true; }
    bool acceptsMouseMovedEvents() const override { return true; }
    // Over a point handle of the selected shape the two-way arrow, over its
    // outline the crosshair, elsewhere the arrow.
    kit::Cursor cursorForGraphicView(GraphicView& view) const override;
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    // The selected graphics (all visible ones when none is selected) are
    // redrawn, so their point handles show or go.
    void becomeActiveToolInView(GraphicView& view) override;
    void resignActiveToolInView(GraphicView& view) override;
};
