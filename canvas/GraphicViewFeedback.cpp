/*
 * Draws the active smart guides and a frame around the line target, asking the canvas for both at
 * each draw instead of keeping a copy. Both views must share one coordinate system, so matchCanvas
 * has to run again whenever the canvas's bounds change.
 */
#include "canvas/GraphicViewFeedback.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDGuide.h"
#include "canvas/GraphicView.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"

namespace {
// Smart guides in magenta, as drawing programs show them.
const draw::Color kSmartGuideColor = draw::Color::calibratedRGB(0.9, 0.1, 0.7, 1.0);
const draw::Color kTargetColor = draw::Color::calibratedRGB(0.2, 0.45, 0.95, 0.9);
}  // namespace

GraphicViewFeedbackView::GraphicViewFeedbackView(GraphicView& canvas) : kit::View(canvas.bounds()), canvas_(canvas) {
    matchCanvas();
}

void GraphicViewFeedbackView::matchCanvas() {
    const draw::Rect b = canvas_.bounds();
    if (!(frame() == b)) setFrame(b);
    if (!(bounds() == b)) setBounds(b);
}

void GraphicViewFeedbackView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    // One screen pixel in canvas units: 0.5 at 2 pixels per point. The floor avoids dividing by
    // zero.
    const double lineWidth = 1 / std::max(canvas_.pixelsPerPoint(), 1e-9);
    const draw::Rect visible = canvas_.visibleRect();
    for (const auto& guide : canvas_.activeGuides())
        if (guide) guide->drawWithLineWidth(context, lineWidth, visible, kSmartGuideColor, true);
    if (Graphic* target = canvas_.lineTarget()) {
        // The 2-pixel stroke is centred on this rectangle, so it covers 1 to 3 pixels outside the
        // target.
        const draw::Rect r = draw::insetRect(target->frame(), -2 * lineWidth, -2 * lineWidth);
        if (draw::intersectsRect(r, dirty)) {
            context.saveGState();
            context.setStrokeColor(kTargetColor);
            context.setLineWidth(2 * lineWidth);
            context.strokeRect(r);
            context.restoreGState();
        }
    }
}
