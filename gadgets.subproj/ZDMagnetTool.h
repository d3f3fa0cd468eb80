#pragma once
// ZDMagnetTool: edits the magnets of shapes. A click on a shape adds a
// magnet there (snapped to the outline when near it); Option-click removes
// the magnet nearest the click. Each change is one undo step.

#include "gadgets.subproj/ZDTool.h"

class ZDMagnetTool : public ZDTool {
public:
    ZDMagnetTool() : ZDTool("Magnet") {}
    std::string toolTip() const override;
    kit::Cursor cursorForGraphicView(GraphicView&) const override { return kit::Cursor::crosshair(); }
    bool acceptsMouseMovedEvents() const override { return true; }
    bool allowsGraphicSelectionChanges() const override { return true; }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    // The magnetic graphic under the pointer at the last movement (hover).
    Graphic* hoverGraphic() const { return hover_.lock().get(); }

private:
    std::weak_ptr<Graphic> hover_;
};
