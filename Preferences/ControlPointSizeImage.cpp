// The pictures of the Appearance pane's control point sizes: a selected
// rectangle drawn by a PreferenceCell, with the knobs the canvas draws at
// each size.

#include "Preferences/ControlPointSizeImage.h"

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "Preferences/PreferenceCell.h"
#include "canvas/GraphicView.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"

// Draws one sample rectangle into a 46 by 28 bitmap in two passes. The preference cell paints the
// graphic first, then the graphic paints its own resize knobs on top, sized by GraphicView. The
// sample is built on the first call and shared by later ones, so a call must leave it as it found
// it. A null result means the bitmap or its image could not be made.
std::shared_ptr<const draw::Image> ZDControlPointSizeImage(long size, double scale) {
    static const std::shared_ptr<Graphic> sample = [] {
        std::shared_ptr<ShapedGraphic> g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 32, 18});
        g->disallowNotifications();
        g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor()), nullptr);
        g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(1)->styleWithColor(
                              draw::Color::calibratedGray(0.45)),
                          nullptr);
        g->setShadowStyle(ShadowStyleElement::defaultShadow()
                              ->styleWithShadowVector({0, 1})
                              ->styleWithFuzziness(1)
                              ->styleWithColor(draw::Color::calibratedGray(0, 0.25)),
                          nullptr);
        return g;
    }();
    PreferenceCell cell;
    cell.setGraphic(sample);
    const draw::Size picture = ZDControlPointSizeImageSize;
    draw::BitmapOptions options;
    options.scale = scale;
    options.flipped = true;
    auto target = draw::BitmapTarget::create(picture, options);
    if (!target.ok()) return nullptr;
    draw::Context& c = (*target)->context();
    const draw::Rect frame{0, 0, picture.width, picture.height};
    cell.drawInteriorWithFrame(frame, c);
    // The knobs the canvas draws at this size, over the cell's graphic.
    ZDDrawingViewProperties properties;
    properties.knobSize = GraphicView::knobSizeForControlPointSize(size);
    // drawResizeKnobs works in the graphic's own coordinates, so the context is moved by the
    // offset PreferenceCell computes for this frame. With another offset the knobs would miss the
    // corners of the rectangle already drawn.
    const draw::Point by = PreferenceCell::translationForFrame(frame, sample->drawingBounds());
    c.saveGState();
    c.translate(by.x, by.y);
    sample->drawResizeKnobs(c, properties);
    c.restoreGState();
    auto image = (*target)->makeImage();
    // A failed image becomes null here, like a failed target above, so callers have one case to
    // test.
    return image.ok() ? std::shared_ptr<const draw::Image>(*image) : nullptr;
}
