#pragma once
// ZDZoomTool: a click doubles the canvas zoom (Option-click halves it)
// keeping the clicked point under the pointer; a drag draws a rectangle that
// the visible area is fitted to on release. Changes no document content.

#include "gadgets.subproj/ZDTool.h"

namespace draw {
struct Rect;
struct Size;
}

class ZDZoomTool : public ZDTool {
public:
    ZDZoomTool() : ZDTool("Zoom") {}
    bool isReadOnly() const override { return true; }
    bool isAllowedInPresentationMode() const override { return true; }
    std::string toolTip() const override;
    // Zoom to 100 %, then back to the selection tool.
    bool performToolDoubleClickActionForGraphicView(GraphicView& view) override;
    static kit::Cursor zoomInCursor();
    static kit::Cursor zoomOutCursor();
    static kit::Cursor zoomNoneCursor();
    kit::Cursor cursorForGraphicView(GraphicView& view) const override;
    void flagsChanged(const kit::Event& e, GraphicView& view) override;
    bool mouseDown(const kit::Event& e, GraphicView& view) override;

    // The zoom that fits rect into visible at zoom z: by height when the
    // rectangle is the taller one (a tie takes the width), rounded down to
    // whole percent with a tenth of a percent of tolerance, kept in the limits.
    static double fittedZoom(const draw::Rect& rect, draw::Size visible, double z);
    // floor(100 z + 0.1) / 100.
    static double roundedZoom(double z);
};
