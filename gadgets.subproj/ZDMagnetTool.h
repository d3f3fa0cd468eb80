#pragma once
// ZDMagnetTool: edits the magnets of graphics. A press on a graphic's body
// adds a magnet there and drags it into place; a press on a magnet drags it;
// Option-click on a magnet deletes it. While dragging, the magnet snaps to
// the quarter lines of the graphic's frame and to its other magnets (within
// 4 points, shown as guides) when smart guides are on and Command is up, or
// off and Command is down; Escape puts the magnets back as they were. Each
// gesture is one undo step ("Add Magnet", "Move Magnet", "Delete Magnet").

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "draw/Geometry.h"
#include "gadgets.subproj/ZDTool.h"

class ZDMagneticGraphic;

class ZDMagnetTool : public ZDTool {
public:
    static constexpr double NearPadding = 5.0;
    static constexpr double ExactPadding = 0.0;
    static constexpr double SnapDistance = 4.0;

    ZDMagnetTool() : ZDTool("Magnet") {}
    std::string toolTip() const override;
    // A crosshair; the disappearing-item cursor while Option is down.
    kit::Cursor cursorForGraphicView(GraphicView&) const override;
    bool acceptsMouseMovedEvents() const override { return true; }
    bool allowsGraphicSelectionChanges() const override { return true; }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    // Highlights the graphic or magnet a click would act on (the view's
    // line target with its target info, connection highlight).
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    void mouseExited(const kit::Event&, GraphicView& view) override { resignActiveToolInView(view); }
    void resignActiveToolInView(GraphicView& view) override;
    // The magnetic graphic under the pointer at the last movement (hover).
    Graphic* hoverGraphic() const { return hover_.lock().get(); }
    // Its target: 0 the body, n >= 1 magnet n - 1.
    int hoverTarget() const { return hoverTarget_; }

    // The graphic at the point among graphics (visible, unlocked layers): an
    // exact hit wins at once, else the last tolerant one; targetInfo gets 0
    // for the body or n for magnet n - 1. None (targetInfo 0) without a hit.
    static Graphic* connectionUnderPoint(draw::Point p, const std::vector<Graphic*>& graphics, int& targetInfo,
                                         double knobScale);
    // The magnet of the graphic at the point, as target info (n for magnet
    // n - 1), or 0 when the point lies on none.
    static int magnetUnderPoint(Graphic& graphic, draw::Point p, double knobScale);
    // Deletes magnet index (from 0) of the graphic as the step "Delete
    // Magnet", with the puff at puffAt (else where it was); false when there is no such
    // magnet or the view's document is read-only. The Option-click on a
    // magnet, and the canvas context menu's "Delete Magnet" (for desktops
    // whose window manager takes Alt-clicks).
    static bool deleteMagnet(ZDMagneticGraphic& graphic, std::size_t index, GraphicView& view,
                             std::optional<draw::Point> puffAt = std::nullopt);
    // The offset from the point to the nearest quarter position of the frame.
    static draw::Point guideDeltaForFrame(const draw::Rect& frame, draw::Point p);
    // The point snapped to the frame's quarter lines or to another magnet
    // (canvas locations, skipping index `excluding`), with its guides shown
    // in the view (when given).
    static draw::Point guidePointForMagnets(const std::vector<draw::Point>& magnetLocations, long excluding,
                                            draw::Point p, const draw::Rect& frame, GraphicView* view);

private:
    std::weak_ptr<Graphic> hover_;
    int hoverTarget_ = 0;
};
