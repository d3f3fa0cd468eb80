#pragma once
// ZDCanvasToolTipSource: what the notes pop-up needs from the front
// document's canvas view. The view is looked up again on every poll (the
// last window controller of the current document, when it shows a canvas),
// so no view is kept between polls. The pop-up is shown in the shared
// mouse-tip window with the source as its owner: hideTip leaves a tip of
// someone else (a drag's size or position tip) alone.

#include "app/ZDToolTips.h"

class GraphicView;

class ZDCanvasToolTipSource : public ZDToolTips::Source {
public:
    // The canvas view of the front document's window, or null.
    static GraphicView* frontCanvasView();
    // This source over the front canvas view, or null when there is none.
    ZDToolTips::Source* attachToFrontCanvas();

    // The view the source answers for (non-owning; null for none).
    void setView(GraphicView* view) { view_ = view; }
    GraphicView* view() const { return view_; }

    std::optional<draw::Point> pointerInView() override;
    draw::Point pointerOnScreen() override;
    std::shared_ptr<Graphic> graphicUnderPoint(draw::Point viewPoint) override;
    const Graphic* editedGraphicAncestor() override;
    void showTip(const draw::AttributedString& text, draw::Point screenPoint) override;
    // The pop-up's place: a 10 by 10 rectangle hanging below the pointer;
    // the text wraps at 500 points.
    static constexpr double ActiveSize = 10, MaxWidth = 500;
    void hideTip() override;

    // Option bits of the canvas view's hit test for the pop-up: master
    // canvas layers, locked layers and locked graphics count.
    static constexpr unsigned HitOptions = 7;

private:
    GraphicView* view_ = nullptr;
};
