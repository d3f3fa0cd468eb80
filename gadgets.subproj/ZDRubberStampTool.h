#pragma once
// ZDRubberStampTool: Option-click picks up the graphic under the pointer
// (or the selection when it holds it); every click then stamps a copy
// centred on the pointer, each stamp one "Create" undo step. The stamp is
// also written to the pasteboard "RubberStampPasteboard", and with a loaded
// stamp the pointer over the canvas shows the canvas view's drop preview:
// stamping is a drop of that pasteboard through the canvas view's drag
// destination, the tool standing in for the drag.

#include <memory>
#include <vector>

#include "draw/Geometry.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/DragAndDrop.h"

class ZDToolMenuTarget;

class ZDRubberStampTool : public ZDTool {
public:
    ZDRubberStampTool();
    ~ZDRubberStampTool() override;
    std::string baseImageName() const override { return "RubberStamp"; }
    std::string toolTip() const override;
    // The pick-up cursor while Option is down or the stamp is empty, else
    // the stamp cursor.
    kit::Cursor cursorForGraphicView(GraphicView&) const override;
    static kit::Cursor stampCursor();
    static kit::Cursor stampPickupCursor();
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

    static constexpr const char* PasteboardName = "RubberStampPasteboard";
    // ---- the preview: the drop the next click makes, shown as the pointer moves
    bool acceptsMouseMovedEvents() const override { return true; }
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    void mouseExited(const kit::Event& e, GraphicView& view) override;
    void flagsChanged(const kit::Event& e, GraphicView& view) override;
    void resignActiveToolInView(GraphicView& view) override;
    // The pointer of the last mouse-moved event (window coordinates).
    draw::Point stampLocation() const { return stampLocation_; }

    // ---- as the drag's information
    draw::Point draggingLocation() const override { return stampLocation_; }
    draw::Point draggedImageLocation() const override { return stampLocation_; }
    kit::Pasteboard* draggingPasteboard() const override;
    // A stamp copies.
    kit::DragOperation draggingSourceOperationMask() const override { return kit::DragOperationCopy; }
    // The first stamp graphic's picture; none with an empty stamp.
    std::shared_ptr<const draw::Image> draggedImage() const override;

private:
    // The event's location in the view's window, taken through the screen.
    static draw::Point locationInViewsWindow(const kit::Event& e, const GraphicView& view);
    void updateStamp(const kit::Event& e, GraphicView& view);
    void setCursor(GraphicView& view) const;
    void clearPickUpHighlight(GraphicView& view);
    void endPreview(GraphicView& view);
    // Writes the stamp onto its pasteboard in the canvas's graphics format.
    bool writeStamp(GraphicView& view);
    // The drop of the stamp at the location; false when the view takes no drops.
    bool dropStamp(GraphicView& view);
    draw::Point stampLocation_{};
    bool written_ = false;
    bool highlighting_ = false;  // the view's hover target is the graphic a click would pick up
    std::vector<std::shared_ptr<Graphic>> stamp_;
    std::unique_ptr<ZDToolMenuTarget> menuTarget_;
};
