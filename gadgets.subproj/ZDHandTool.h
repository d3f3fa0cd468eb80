#pragma once
// ZDHandTool: scrolls the canvas by dragging it, so the drawing follows the
// hand. It changes nothing in the document (read-only windows and
// presentations may use it). Holding its hot key, the space bar, over any
// tool drags the canvas; the extra mouse button drags it whatever the tool.

#include "gadgets.subproj/ZDTool.h"

namespace draw {
struct Point;
struct Rect;
}

class ZDHandTool : public ZDTool {
public:
    ZDHandTool() : ZDTool("Hand") {}
    bool isReadOnly() const override { return true; }
    std::string toolTip() const override { return "Hand" + parentheticalHotKeyString() + ": Drag the canvas around"; }
    bool isAllowedInPresentationMode() const override { return true; }
    kit::Cursor cursorForGraphicView(GraphicView&) const override { return kit::Cursor::openHand(); }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    void otherMouseDown(const kit::Event& e, GraphicView& view);
    // Follows the pointer from the press until the same button goes up.
    void handScroll(const kit::Event& e, GraphicView& view);
    // The visible rectangle's origin when the pointer moved by the window
    // delta d from the press (window y grows upwards, the canvas downwards).
    static draw::Point scrolledOrigin(draw::Point visibleOrigin, draw::Point windowDelta, double pixelsPerPoint);
};
