#pragma once
// GraphicViewFeedbackView: a transparent subview over the canvas view that
// draws what a drag shows besides the graphics: the smart guides found and
// the outline of the graphic a line being drawn would connect to. It shares
// the canvas view's coordinates and never takes a press. (The canvas
// overlay takes this over once it draws guides and targets itself.)

#include "kit/View.h"

class GraphicView;

class GraphicViewFeedbackView : public kit::View {
public:
    explicit GraphicViewFeedbackView(GraphicView& canvas);
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return false; }
    kit::View* hitTest(draw::Point) override { return nullptr; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // Follows the canvas view's bounds.
    void matchCanvas();

private:
    GraphicView& canvas_;
};
