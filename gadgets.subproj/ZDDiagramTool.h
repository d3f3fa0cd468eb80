#pragma once
// ZDDiagramTool, the diagramming tool: grows a diagram by clicking. A click
// on an unlocked graphic selects it (the point of growth); a click on empty
// canvas makes a copy of the selected graphic there (the shape tool's
// prototype when nothing is selected) and connects it with a line: from the
// selected graphic (a child), to it with Shift (a parent), from the
// selected graphic's parent with Option (a sibling). One "Create" step; the
// new graphic becomes the selection.

#include "gadgets.subproj/ZDTool.h"

namespace draw {
struct Point;
}

class ZDDiagramTool : public ZDTool {
public:
    enum class Relation { Solo, Child, Parent, Sibling };
    ZDDiagramTool() : ZDTool("Diagramming") {}
    std::string baseImageName() const override { return "Diagram"; }
    std::string toolTip() const override;
    kit::Cursor cursorForGraphicView(GraphicView& view) const override;
    bool allowsGraphicSelectionChanges() const override { return true; }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    static Relation relationForFlags(unsigned modifierFlags, bool hasSelection);
    // Grows the diagram at the canvas point; answers the new graphic.
    std::shared_ptr<Graphic> growAtPoint(draw::Point p, Relation relation, GraphicView& view);
};
