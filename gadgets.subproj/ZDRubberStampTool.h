#pragma once
// ZDRubberStampTool: Option-click picks up the graphic under the pointer
// (or the selection when it holds it); every click then stamps a copy
// centred on the pointer, each stamp one "Create" undo step.

#include <memory>
#include <vector>

#include "gadgets.subproj/ZDTool.h"

namespace draw {
struct Point;
}

class ZDToolMenuTarget;

class ZDRubberStampTool : public ZDTool {
public:
    ZDRubberStampTool();
    ~ZDRubberStampTool() override;
    std::string baseImageName() const override { return "RubberStamp"; }
    std::string toolTip() const override;
    kit::Cursor cursorForGraphicView(GraphicView&) const override { return stampCursor(); }
    static kit::Cursor stampCursor();
    bool allowsGraphicSelectionChanges() const override { return true; }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    const std::vector<std::shared_ptr<Graphic>>& stampGraphics() const { return stamp_; }
    void setStampGraphics(std::vector<std::shared_ptr<Graphic>> graphics);
    // Copies of the stamp centred on the canvas point, added as one step;
    // answers them (none without a stamp or a layer).
    std::vector<std::shared_ptr<Graphic>> stampAtPoint(draw::Point p, GraphicView& view);
    // Empties the stamp (the next click picks up again).
    void clearContents();
    bool hasPopup() const override { return true; }
    // "Clear Contents", enabled while the stamp holds something.
    void popupMenu(kit::Menu& menu) override;

private:
    std::vector<std::shared_ptr<Graphic>> stamp_;
    std::unique_ptr<ZDToolMenuTarget> menuTarget_;
};
