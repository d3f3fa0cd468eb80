// Parts of the canvas's drawing pass beside the graphics themselves: the
// image handles of a crop being edited, the graphic being created, and the
// outline of a graphic's text.

#include <cmath>
#include <optional>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/OverlayView.h"
#include "draw/Context.h"
#include "draw/TextLayout.h"

namespace {

// Turns about the graphic's centre by its rotation.
draw::AffineTransform rotationOf(const Graphic& g) {
    draw::AffineTransform t;
    if (g.rotation() == 0) return t;
    const draw::Point c = g.center();
    t = draw::AffineTransform::translation(c.x, c.y);
    t.rotateDegrees(g.rotation());
    t.translate(-c.x, -c.y);
    return t;
}

draw::BezierPath quad(const draw::Rect& r, const draw::AffineTransform& t) {
    draw::BezierPath p;
    p.moveTo(t.transformPoint({r.minX(), r.minY()}));
    p.lineTo(t.transformPoint({r.maxX(), r.minY()}));
    p.lineTo(t.transformPoint({r.maxX(), r.maxY()}));
    p.lineTo(t.transformPoint({r.minX(), r.maxY()}));
    p.closePath();
    return p;
}

// The crop graphic's image rectangle in its own (unrotated) axes.
std::optional<draw::Rect> cropImageRect(const SolidGraphic* g) {
    if (!g) return std::nullopt;
    std::shared_ptr<const ImageFill> fill = g->imageFill();
    if (!fill || fill->isEmpty()) return std::nullopt;
    const draw::Rect image = fill->imageRectInBounds(g->geometricBounds());
    if (!(image.width() > 0) || !(image.height() > 0) || !std::isfinite(image.width()) || !std::isfinite(image.height()))
        return std::nullopt;
    return image;
}

}  // namespace

draw::BezierPath GraphicView::boundingPathOfText(const Graphic& graphic) {
    if (!graphic.isSolidGraphic() || graphic.displayText().empty()) return {};
    TextArea* text = graphic.textArea();
    if (!text) return {};
    const draw::Rect used = text->layout().usedRect();
    if (used.isEmpty()) return {};
    draw::BezierPath p = quad(used, text->textTransform());
    p.setLineJoinStyle(draw::LineJoinStyle::Round);
    return p;
}

draw::Rect GraphicViewDirectEditing::cropImageBounds() const {
    const SolidGraphic* crop = cropEditingGraphic();
    const auto image = cropImageRect(crop);
    if (!image) return {};
    return quad(*image, rotationOf(*crop)).bounds();
}

void GraphicView::drawCropImageHandles(const draw::Rect& r, draw::Context& context) const {
    const SolidGraphic* crop = directEditing_->cropEditingGraphic();
    const auto image = cropImageRect(crop);
    if (!image || !draw::intersectsRect(directEditing_->cropImageBounds(),
                                        draw::insetRect(r, -8 / pixelsPerPoint(), -8 / pixelsPerPoint())))
        return;
    const double u = 1 / std::max(pixelsPerPoint(), 1e-9);
    const draw::AffineTransform turn = rotationOf(*crop);
    const draw::Color knob = draw::Color::alternateSelectedControlColor();
    // The whole image, dashed, where it reaches past the shape.
    draw::BezierPath outline = quad(*image, turn);
    outline.setLineWidth(u);
    outline.setLineDash({3 * u, 3 * u}, 0);
    context.stroke(outline, knob);
    // An image at its natural size or tiled resizes by the eight knobs of its box.
    const int sizing = crop->imageFill()->imageSizing();
    if (sizing != ImageFill::Natural && sizing != ImageFill::Tile) return;
    const double half = 3.5 * u;
    const double xs[3] = {image->minX(), image->midX(), image->maxX()}, ys[3] = {image->minY(), image->midY(), image->maxY()};
    for (int i = 0; i < 9; ++i) {
        if (i == 4) continue;  // the middle is no knob
        const draw::Point c{xs[i % 3], ys[i / 3]};
        const draw::Point p = turn.transformPoint(c);
        const draw::Rect k{p.x - half, p.y - half, 2 * half, 2 * half};
        context.fillRect(k, draw::Color::whiteColor());
        draw::BezierPath edge = draw::BezierPath::rect(k);
        edge.setLineWidth(u);
        context.stroke(edge, knob);
    }
}

void GraphicView::drawCreatingGraphicOnLayer(const ZDLayer& layer, const draw::Rect& r, draw::Context& context,
                                             const ZDDrawingViewProperties& properties) {
    Graphic* g = directEditing_->creatingGraphic_;
    if (!g) return;
    // On the layer that holds it, or the active layer while it is on none.
    if (g->layer() ? g->layer() != &layer : &layer != activeLayer()) return;
    draw::Rect test = g->drawingBounds();
    ZDSelection* sel = selection();
    const OverlayView* overlay = overlayView();
    if (overlay && overlay->isPointEditing() && sel && !sel->selectedKnobs().empty())
        if (const auto* shaped = dynamic_cast<const ShapedGraphic*>(g);
            shaped && dynamic_cast<const BezierShape*>(shaped->shape().get()))
            test = draw::unionRect(test, g->solidPath().controlPointBounds());
    if (!draw::intersectsRect(test, r)) return;
    drawShadowForGraphic(*g, 2, r, context, properties);
    drawGraphicWithAdornments(*g, r, context, properties);
}
