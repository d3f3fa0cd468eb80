#pragma once
// ZDDiagramTool, the diagramming tool: grows a diagram by clicking. A click
// on an unlocked graphic selects it (the point of growth); a click on empty
// canvas asks the window's sidebar controller to add a topic to the canvas's
// outline related to the selected graphic's topic (to the outline's root
// with nothing selected or Command down): a child, a parent with Shift, a
// sibling with Option, a spouse with Option and Shift. Further selected
// graphics are joined to a new child or parent by lines. The new graphic is
// centred on the click, snapped, selected and follows the pointer until the
// button is released. One "Create" step.

#include <vector>

#include "gadgets.subproj/ZDTool.h"

class ZDCanvasSidebar;
class ZDOutlineNode;
namespace draw {
struct Point;
}

class ZDDiagramTool : public ZDTool {
public:
    // The outline relationship a click adds (the sidebar's raw values).
    enum class Relation { Child = 0, Sibling = 1, Parent = 2, Spouse = 3 };
    // The cursor shown for the modifier keys and selection.
    enum class CursorKind { Solo, Child, Parent, Sibling };

    ZDDiagramTool() : ZDTool("Diagramming") {}
    std::string baseImageName() const override { return "Diagram"; }
    std::string toolTip() const override;
    bool allowsGraphicSelectionChanges() const override { return true; }
    bool acceptsMouseMovedEvents() const override { return true; }
    kit::Cursor cursorForGraphicView(GraphicView& view) const override;
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    void flagsChanged(const kit::Event& e, GraphicView& view) override;
    bool mouseDown(const kit::Event& e, GraphicView& view) override;

    static kit::Cursor diagramSoloCursor();
    static kit::Cursor diagramChildCursor();
    static kit::Cursor diagramParentCursor();
    static kit::Cursor diagramSiblingCursor();
    static Relation relationForFlags(unsigned modifierFlags);
    static CursorKind cursorKindForFlags(unsigned modifierFlags, bool hasSelection);

    // The sidebar controller of the view's window; null without one.
    static ZDCanvasSidebar* canvasControllerForGraphicView(GraphicView& view);
    // The selected graphics new topics may hang from: unlocked magnetic
    // graphics of the view's canvas on layers that take topics, in order.
    static std::vector<std::shared_ptr<Graphic>> anchorsForGraphicView(GraphicView& view);
    // Grows the diagram at the canvas point with the modifier keys given;
    // answers the new graphic (null when none was made).
    std::shared_ptr<Graphic> growAtPoint(draw::Point p, unsigned modifierFlags, GraphicView& view);
};
