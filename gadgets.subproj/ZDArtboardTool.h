#pragma once
// ZDArtboardTool: creates artboards (shapes on artboard layers) and moves
// or resizes the artboard under the pointer without a change of tool: a
// press on an artboard's resize knob resizes it, a press on its outline or
// on its movement handle (while the document shows them) moves it; anywhere
// else a new artboard is dragged out. The cursor tells which.

#include "gadgets.subproj/ZDGraphicTools.h"

class ZDModel;
namespace fnd {
class UndoManager;
}

class ZDArtboardTool : public ZDShapeTool {
public:
    ZDArtboardTool();
    std::string toolTip() const override;
    bool graphicAppliesToTool(const Graphic& graphic) const override;
    bool drawsPrototypesAsArtboards() const override { return true; }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    kit::Cursor cursorForGraphicView(GraphicView& view) const override;
    bool acceptsMouseMovedEvents() const override { return true; }
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    // The active layer when it is a visible, unlocked artboard layer; else
    // the first such layer; else a new artboard layer (with undo) after the
    // active one.
    static ZDLayer* artboardLayerToAddGraphics(ZDModel& canvas, fnd::UndoManager* undo);

protected:
    ZDLayer* layerToAddGraphics(GraphicView& view) override;
};
